// Hinge binding of a copy laid on a region of faces: every vertex of the copy is tied to the
// region's border edges it lies beyond, so that the copy can be folded over them.
//
// A vertex's binding: up to four (matrix of EFQMs, weight) pairs, the entries in its four 16-bit
// values, the weights in its four colour floats, the pair count in its tag. Pair 0 is (0, 1)
// before the weights are divided by their sum; a hinge pair's weight is min(v / EFCBOSF, 1) for
// the vertex's value v > 0 beyond the hinge's side plane, and a pair is added only while the
// vertex has fewer than four. Every test reads world positions (Calc).
#pragma once

#include "core/vector.h"

class CObject3D;

// Border edges the hinge table holds (EFQMs entries 1 to 127).
constexpr int BEND_EDGES_MAX = 127;

// Binds the vertices of copy to the border edges of target's faces whose tag equals tag (edges
// of those faces not shared with another of them, vertices met by position). EFQMs entries
// 0..127 are reset to the identity; entry k (from 1) turns points by -125 degrees about the k-th
// border edge line through its middle, folding them away from the side of the region the copy
// stands on. Every copy vertex gets pair 0 and, for its nearest border edge and the second
// nearest when that one is less than 1.5 times as far, a pair when it lies beyond that edge; the
// second is skipped when target's region vertices straddle both edges' side planes (an inner
// corner of a concave region). target's vertex groups are left 1 on the region, 0 elsewhere.
// A region whose border has more than BEND_EDGES_MAX edges binds nothing (every vertex on pair
// 0 alone, said on stderr). Returns the number of border edges bound.
int EdgesForCutByObjSelectedFacesTag(CObject3D* copy, CObject3D* target, int tag);
// The same with tag 1.
int EdgesForCutByObjSelectedFaces(CObject3D* copy, CObject3D* target);
// The copy folded by its binding: each vertex's world position (Calc) becomes the sum over its
// pairs of weight x (that position through EFQMs[entry]) (an entry past the table counts as 0),
// written into both its world and local positions: the copy is then in world coordinates.
void FoldOverHinges(CObject3D* copy);
// The earlier form: each face of target with tag 1, in index order, binds copy to its own three
// edges, or with its coplanar tagged neighbour across an edge to the four edges of their quad
// (EdgesFromTri, EdgesFromQuad); each face or quad replaces the binding of the one before.
void oldEdgesForCutByObjSelectedFaces(CObject3D* copy, CObject3D* target);
// Resets copy's binding and EFQMs 0 to 4, makes entries 1 to 4 (1 to 3) the hinges of the edges
// c0-c1, c1-c2, c2-c3, c3-c0 (c0-c1, c1-c2, c2-c0) of the polygon with normal N, and gives every
// vertex a pair for each edge it lies beyond ((P - c) . (N x (c' - c)) above 0); weights divided
// by their sum. The second object is not read.
void EdgesFromQuad(CObject3D* copy, CObject3D* unused, CVector& N, CVector& c0, CVector& c1, CVector& c2, CVector& c3);
void EdgesFromTri(CObject3D* copy, CObject3D* unused, CVector& N, CVector& c0, CVector& c1, CVector& c2);
// Distance from P to the segment AB (to A when A = B).
float DistancePtoAB(CVector& P, CVector& A, CVector& B);
// Adds the pair (m, weight) to vertex i when it lies on the positive side of the plane
// a x + b y + c z + d and has a free pair.
void VerticesObjectFarAway(CObject3D* o, int i, float a, float b, float c, float d, int m);
// The same for every vertex; returns how many lie on the positive side. The vectors are not read.
int NbVerticesObjectFarAway(CObject3D* o, float a, float b, float c, float d, int m, CVector& unused1,
                            CVector& unused2);
// True unless o's marked vertices (group not 0) straddle the plane with margin 1 (some at 1 or
// below, some above); true without marked vertices.
bool testinterieurplan(CObject3D* o, float a, float b, float c, float d);
