// Skin weights from bone trees: the vertices of a world object are bound to the nodes of its bone
// tree (the scene's node table of that object, Scene.Nodes[i] with Scene.NbNodes[i] entries), and
// the face-group numberings these tools use.
//
// Vertex skin data: Index[0..3] are node ids, Weights[0..3] (the colour floats) their weights;
// bone index 6666 (BONE_UNBOUND) marks a vertex not bound yet. Face centres here are the mean of
// the three local positions (sum times 0.33333334). The walks keep the order a recursive walk
// would take (depth first, neighbours across edges 0, 1, 2) on stacks of their own, so a mesh of
// a million faces does not exhaust a worker thread's stack.
#pragma once

#include "core/maths.h"

class CObject3D;
class CNode;

// Squared distance under which a node counts as near a point (nodes closer than 100 units).
constexpr float SKIN_NODE_REACH2 = 10000.0f;

// Binds every face of world object i to one or two nodes, growing from the selected faces (second
// tag set) along the tree, leaves first claiming the faces past their ends, the rest taking the
// node nearest to them (any distance when none lies within 100 units). Rebuilds the nodes' parent
// links and the object's neighbours by position; sets the object's Modified flag. Null, with
// nothing changed, when i is no world object or its node table is empty or has no node 0.
CObject3D* CalculateWeightsTree(int i);

// Binds face f of world object i (unless visited) to N or one of N's children, then grows to the
// neighbours whose level (face tag) exceeds depth. Uses the levels and visited marks that
// CalculateWeightsTree sets up.
void recursnodeaffectweights(int i, int f, int depth, CNode* N);

// One bone per connected face group (mode 0: neighbours by shared vertex indices; other modes by
// position; mode 2 groups also through shared vertices): the group's most frequent bone index 0,
// the lowest on ties, 0 when none below 1024 is counted. Slots 1 to 3 become 0, weights (1, 0,
// 0, 0). Sets Modified.
void RecalculateIndexAndWeightsGroups(CObject3D* obj, int mode);

// One bone for the selected vertices (mode 0: their selection marks tag2; other modes: the
// corners of the selected faces): their most frequent bone index 0 as above. Every vertex gets
// slots 1 to 3 at 0 and weights (1, 0, 0, 0). Sets Modified.
void RecalculateIndexAndWeightsMore(CObject3D* obj, int mode);

// Floods group number g from face f (when its tag is 0) over the faces of tag 0 reached through
// edge neighbours or shared vertex indices. `start` is not used.
void TagCloseToCloseFacesFull(CObject3D* obj, int f, int start, int g);

// Clear the face tags and number the face groups from 1 (edge neighbours as they are built, and
// for the Full form shared vertices too); the next free group number.
int TagGroupCloseToCloseObjectTag(CObject3D* obj);
int TagGroupCloseToCloseObjectTagFull(CObject3D* obj);

// The node of world object i's table whose pivot lies nearest p, strictly within 100 units (the
// first in table order among equals); null when none.
CNode* NodeClose(int i, CVector p);
