// The edge neighbours CObject3D::Face_01, Face_12 and Face_20 answer, for every face at once.
#pragma once

#include <vector>

class CObject3D;

// Entry 3 i + k: the lowest face other than i that runs back along edge k of face i (v0-v1,
// v1-v2, v2-v0), -1 none, as Face_01/12/20 find it; the faces' f01, f12, f20 are left alone.
// One pass over the faces around each vertex instead of a search of every face per edge.
std::vector<int> EdgeNeighboursByIndex(const CObject3D* o);

// SetF012Near, SetF012MapNear and SetF012NearInv answer from the object's own indices where that
// gives the welded copy's answer (1, the default); 0 always welds the copy (tests and benchmarks
// compare the two).
extern int NEAR_BY_INDEX;
