// Skeletons built automatically from a mesh: from the selected faces of a world object (the base)
// a probe sphere, the marker, walks through the mesh and puts a node wherever the mesh continues,
// following tube-like limbs node by node and branching where the mesh branches; the spike form
// puts one node per opening of the mesh around the base. Both replace the object's node list
// (Nodes, NbNodes) and bind every vertex of the object to one node (first bone reference, weight
// 1); parts the probe never reaches are bound by the voxel binding. The object's bone tree is not
// touched.
//
// The node table RNT_Nodes (animation/bones/voxelbind.h) is filled in creation order, ids equal
// to indices; a build makes at most 1,024 nodes (a branch ends when the table is full). A build
// without base faces, or of an object that is not there, changes nothing.
#pragma once

#include "core/maths.h"

class CNode;
class CObject3D;
class ZOR;

// General build of world object n of scene; mode is the depth limit (the editor passes 1, 2, 3,
// 4 or 32; above 15 the build starts from both ends of the object's longest axis).
void NodalFromSelectedFaces(int n, ZOR* scene, int mode);
// Spike build: one node per opening around the base (mode 1), and one more along each (mode 2).
void NodalForSpike(int n, ZOR* scene, int mode);
// One step of the general recursion at node (walk 2: the top step may lay a chain of nodes
// along a tube; -1 below; show has no effect).
void RecursNodalTree(int depth, int limit, CNode* node, CObject3D* marker, CObject3D* object, CVector centre,
                     float size, CVector direction, int walk, int show);
// The spike recursion at the root, and one extension step along a spike.
void RecursNodalSpike(int depth, int limit, CNode* node, CObject3D* marker, CObject3D* object, CVector centre,
                      float size, int, int);
void RecursNodalTreeSpike(int depth, int, CNode* node, CObject3D* marker, CObject3D* object, CVector centre,
                          float size, CVector direction, int, int);
// Merges a copy of another object (consumed: freed and deleted) into world object n of the edited
// scene, in n's frame, and binds its vertices to n's nodes by the voxel binding.
void AddObjectToBones(int n, CObject3D* added);
