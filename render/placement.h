// Placement of an object by the shadow and light-projection operations (internal to render/):
// the physics body's matrices when the mode word has bit 0x100; the stored matrices (MatrixObj,
// MatrixObj2) when it has bit 0x200 and the caller accepts them; otherwise the Euler angles in
// degrees, the orientation copied before the translation to the position (its translation row
// stays zero).
#pragma once

#include "core/matrix.h"
#include "mesh/object3d.h"

constexpr int MODE_PHYSICS = 0x100;
constexpr int MODE_STORED_PLACEMENT = 0x200;

inline void objectPlacement(CObject3D* o, CMatrix* M, CMatrix* R, bool stored) {
    if (o->Mode & MODE_PHYSICS) {
        *M = o->Physic->ActualMatrix();
        *R = o->Physic->ActualOrientationMatrix();
    } else if (stored && (o->Mode & MODE_STORED_PLACEMENT)) {
        *M = o->MatrixObj;
        *R = o->Rare->MatrixObj2;
    } else {
        M->Id();
        M->RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
        *R = *M;
        M->Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    }
}

// p x M (row vector, translation applied) and n x R (the 3 x 3 part and the fourth row).
inline CVector placePoint(const CVector& p, const CMatrix& M) {
    return CVector{p.x * M.m[0][0] + p.y * M.m[1][0] + p.z * M.m[2][0] + M.m[3][0],
                   p.x * M.m[0][1] + p.y * M.m[1][1] + p.z * M.m[2][1] + M.m[3][1],
                   p.x * M.m[0][2] + p.y * M.m[1][2] + p.z * M.m[2][2] + M.m[3][2]};
}
