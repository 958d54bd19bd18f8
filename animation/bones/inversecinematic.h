// Bone chains and inverse kinematics. The chain of a node runs from the node (entry 0) up through
// its fathers to the tree's root (the last entry); the globals below hold the last chain and are
// used from the main thread only.
#pragma once

#include "animation/bones/tree.h"

constexpr int CHAIN_MAX = 127;  // nodes of a chain: _Ms needs the entry after the last

extern CNode* _listnode[128];
extern int _nlist;
extern CMatrix _Ms[128];        // per entry its matrix composed down from the root
extern CVector _positions[128]; // per entry its pivot through its matrix
extern float _lengths[128];     // distance between consecutive positions

// Fills _listnode and _nlist with the chain of node id; false (and _nlist 0) when the tree has no
// such node, a father is missing before the root, or the chain is longer than 127 nodes.
bool CollectChain(CTree* tree, int id);
// _Ms, _positions and _lengths of the chain, each node's whole local transform (scale and swing
// included, root included).
void CalcMatricesAndLengths();
// The same for the solver: no scale, no swing, the root's transform left out.
void CalcMatricesAndLengthsIC();
// Turns the chain's joints (their quaternions) so that node id reaches its position plus
// 8 x (x, y, z) (NoScale: minus (x, y, z)); returns the chain length, 0 for a refused chain.
int DoInverseCinematic(CTree* tree, int id, float x, float y, float z);
int DoInverseCinematicNoScale(CTree* tree, int id, float x, float y, float z);
// -1 for a value <= 0, else 1.
int sign(int v);
int sign(float v);
