// Transforms of whole objects with their skeletons.
#pragma once

#include "core/vector.h"

class CObject3D;
class CTree;

// Scales the object's local vertex positions and, unless the left Shift key is held, every node of
// its bone tree (pivot, translation and the 1,024 translation keys) by s; an odd number of
// negative factors reverses the faces' winding so that they keep facing out. Normals are
// recomputed and the rebuild flag set. A tree of more than 1,024 nodes is left as it is.
void ApplyScalingTree(CObject3D* object, CTree* tree, CVector s);
