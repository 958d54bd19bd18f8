// Builder of oriented-box trees: boxes along the principal axes (covariance eigenvectors) of the
// faces that bear a tag, split across their longest axis for the tree levels.
//
// Every builder returns a new tree the caller owns (release it with CPhysicObject::FreePob, or
// delete for a single node); none fails. A face set that no face bears gives an open box: origin
// centre, identity axes and the start values of the extents, so its half sizes are negative.
// Tree levels are walked with an explicit stack, so a large depth costs heap, not call stack.
#pragma once

#include "mesh/pob.h"
#include "core/maths.h"

class CObject3D;

class CPOBGenerator {
public:
    int depth = 0;  // remaining depth of the last leaf made because the split failed (every leaf of POBFrom2F)
    int count = 0;  // leaves made; reset by POBFrom2, POBFrom2zero and POBFrom2Topo for tag 0

    // Tree of the faces whose tag is T, D levels deep at most. Every vertex tag is rewritten
    // (1 on the corners of the last fitted face set); the face tags T + 1 .. T + D serve as
    // scratch during the build and every face of tag T has it again afterwards. For tag 0 the
    // root's number is the leaf count.
    CPOB* POBFrom2(CObject3D* obj, int T, int D);
    // As POBFrom2, split through the box centre: faces wholly above the plane make child2,
    // faces wholly below make child1, faces touching it are in neither; a set of fewer than 8
    // faces not wholly above stays a leaf.
    CPOB* POBFrom2zero(CObject3D* obj, int T, int D);
    // Full tree of depth D about the centre of the corners' bounds; every leaf is numbered from
    // count in creation order (child1 side first). count is never reset.
    CPOB* POBFrom2F(CObject3D* obj, int T, int D);
    // One box with extents taken symmetric about the corner mean (the largest projection).
    CPOB* POBFrom2Topo(CObject3D* obj, int T);
    // One box around the faces whose texture number is not N, in world positions; lower keeps
    // the negative-side extents and centre is the corner mean.
    CPOB* POBFromEvictNT(CObject3D* obj, int N);
    // One box whose covariance weighs each face by 0.5 + 0.5 * (y of its local normal).
    CPOB* POBFromPoints(CObject3D* obj, int T);
    // Tree of boxes along the world axes, split by face centroids against the corner mean
    // (child1 the positive side). Vertex tags are left alone.
    CPOB* POBFrom1(CObject3D* obj, int T, int D);
    // POBFrom2 for tag 0 over a copy of the whole mesh refined five times to edges of about
    // 0.05 of its radius; the given mesh is unchanged.
    CPOB* POBFrom(CObject3D* obj, int D);
};

// Eigenvectors of the symmetric upper-left 3 x 3 part of A, as the first three rows of the
// result (cyclic pivoting over the upper elements, at most 500 rotations).
CMatrix Jacobi(CMatrix A);
// The same, pivoting on the largest off-diagonal element (classic Jacobi).
CMatrix JacobiNew(CMatrix A);
