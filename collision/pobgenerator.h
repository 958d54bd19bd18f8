// Builder of oriented-box trees: boxes along the principal axes (covariance eigenvectors) of the
// faces that bear a tag, split across their longest axis for the tree levels.
#pragma once

#include "collision/pob.h"
#include "core/maths.h"

class CObject3D;

class CPOBGenerator {
public:
    int depth = 0;  // remaining depth of the last leaf made because the split failed
    int count = 0;  // leaves made; reset by a build for tag 0

    // Tree of the faces whose tag is T, D levels deep at most (a new tree the caller releases
    // with CPhysicObject::FreePob, or delete for a single node). Every vertex tag is rewritten
    // (1 on the corners of the last fitted face set); the face tags T + 1 .. T + D serve as
    // scratch during the build and every face of tag T has it again afterwards.
    CPOB* POBFrom2(CObject3D* obj, int T, int D);
};

// Eigenvectors of the symmetric upper-left 3 x 3 part of A, as the first three rows of the
// result (cyclic pivoting over the upper elements, at most 500 rotations).
CMatrix Jacobi(CMatrix A);
