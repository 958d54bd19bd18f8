// Skinned objects and their skeletons. A skinned vertex keeps four bone references (node ids) in
// its four shorts and their weights in its diffuse colour (red for reference 0 to alpha for 3).
// A world object may hold two skeletons: its bone tree (WorldTrees) and its node list (Nodes,
// NbNodes: entry 0 the root, every node before its descendants); the operations whose names end
// in Noding, and the reductions, work on the node list and renumber it so that every node's id
// is its position.
//
// The walk lists below are globals of the main thread; they hold 1,024 nodes, so skeletons with
// more nodes are refused (the operations change nothing), as are node ids of 256 or more in the
// mark table of Shared.
#pragma once

#include "animation/bones/tree.h"

class CObject3D;

constexpr int WALK_NODES = 1024;

extern CNode* REC_NODES[WALK_NODES];
extern int REC_NB_NODES;
extern CNode* NODENEXTS[WALK_NODES];
extern int N_NODENEXTS, NODENEXTS_DEPTH;

// ------------------------------------------------------------------------ skinning.cpp
// Appends node and its descendants (depth first, once each, never the root again) to REC_NODES;
// false when more than 1,024 nodes would be listed.
bool recursSkinNode(CTree* tree, CNode* node);
// Adds v to every node's pivot; the number of nodes.
int ApplyTranslationTree(CObject3D* obj, CTree* tree, CVector v);
void ApplyTranslationNoding(int n, CVector v);
// Bakes the object's rotation into its mesh and every key of its skeleton.
void ApplyTransformTree(CObject3D* obj, CTree* tree);
void ApplyTransformNoding(int n);
// Scales mesh and skeleton by s, mirroring key rotations for a negative factor.
void ApplyScalingTreeMulM(CObject3D* obj, CTree* tree, CVector s);
// marks[id] = 1 for node and its descendants (ids below 256 only).
void recursTreeObject(CObject3D* obj, CNode* node, int* marks);
// Whether some vertex of the group has both first references inside node's subtree; those get
// tag 1.
bool Shared(CObject3D* obj, CNode* node, int group);

// ------------------------------------------------------------------------ reduction.cpp
void nodingSkinNode(CNode* node);
void nodingSkinNodeSel(CNode* node, int id, int mark);
void nodingSkinNodeSelP(CNode* node, CNode* parent, int id, int mark);
void NEXTS(int depth, CNode* node);
CNode* PREV_RECNODES(int i);
int CountNextNode(CNode* node);
float HauteurNextNode(CNode* node);
float DistanceNextNode(CNode* node);
void DistanceNextNodeP(CNode* node, float* best, const CVector& from, float acc);
void ReplaceIndexC(CObject3D* obj, int a, int b);
float SizeIndex(CObject3D* obj, int id);
void MergeNode(int n, CNode* a, CNode* b);
void DeletePivotAndReplace(int n, int k);
void DeleteFirstNode(int n);
void ReduceTreeStrictClose(int n);
void ReduceTreeEnding(int n, bool copyKeys, int count);
void ReduceTreeEndingFromSelected(int n, bool copyKeys, int count, int id);
void ReduceTreeEndingFromSelectedLast(int n, bool copyKeys, int count, int id);
void ReduceTreeSons(int n);

// ------------------------------------------------------------------------ strict.cpp
// Reduces the skeleton below root to fewer than count nodes when candidates allow (a negative
// count: the walk's own count); the final walk stays in REC_NODES; returns the node count.
int ReduceTreeStrict(CObject3D* obj, CNode* root, int count);
int ReduceTreeStrict(int n, int count);
int ReduceTreeStrict(CObject3D* obj, CTree* tree, int count);

// Shared by the reductions: moves node r into node a (bone references, children); false, with
// nothing changed, when a would get more than 128 children.
bool AbsorbNode(CObject3D* obj, CNode* a, CNode* r);
