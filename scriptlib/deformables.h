// World objects whose bone tree follows physics bodies of the running script (deformables,
// scriptlib/physics_deformables.h).
#pragma once

#include "core/maths.h"

class CNode;
class CTree;

// The node matrices of the edited scene's world object wo from the bodies of its deformable:
// each node's palette entry moves a vertex from the node's rest pivot to the origin, turns it by
// the object's rotation at conversion and places it with the node's body. Nothing for a number
// outside the world objects, an object without a tree, a tree not linked or whose link was
// dropped (`DEFORMABLE_DELETED`); a tree linked to no deformable of the table follows its pose.
// Waits for a threaded step of the deformable's environment first.
void MappingWOTree(int wo);
// Whether MappingWOTree gives world object wo's palette from bodies (of the edited scene): the
// skinned drawing then takes the palette as it stands (world placements), never from the pose.
bool TreeFollowsBodies(int wo);
// The same walk from node on, for the scene in hand (ActualScene); the matrix is not used.
void recursMappingTree(int wo, CTree* tree, CNode* node, CMatrix parent);
