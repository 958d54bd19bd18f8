// One box node against one face of a collision mesh: the straddle pre-test and the contact test
// (kind 3, index the face's tag, the face's world normal, the points of the box's lowest face
// over the triangle and behind its plane with their depths).
#include "physics/boxtables.h"
#include "physics/faces.h"
#include "physics/manifold.h"
#include "physics/physic.h"

namespace {

// The eight world corners of the node's test box and their distances to the face's plane.
void cornerDistances(const CPhysicObject* owner, const CPOB* P, const CFace* face, CVector C[8], float D[8])
{
    const CVector local[3] = {P->axis1, P->axis2, P->axis3};
    const CVector& n = face->NormCalc;
    const float c = vdot(n, face->p0->Calc);
    for (int k = 0; k < 8; k++) {
        CVector p = P->centre;
        for (int i = 0; i < 3; i++) p = vadd(p, vscale(local[i], Cube[k][i] * (P->upper[i] + COEF_ENVELOPPE)));
        C[k] = vmulPoint(p, owner->World);
        D[k] = vdot(n, C[k]) - c;
    }
}

}  // namespace

int CPhysic::TrivialTestPobFace(int a, CPOB* P, CFace* face)
{
    if (!P) return 0;
    CVector C[8];
    float D[8];
    cornerDistances(Objects[a], P, face, C, D);
    int below = 0, above = 0;
    for (float d : D) {
        if (d < 0.0f) below++;
        if (d > 0.0f) above++;
    }
    return (below != 8 && above != 8) ? 1 : 0;
}

int CPhysic::IsPobClosingCollidingFace(int a, CPOB* P, CFace* face, int record, int slot)
{
    if (!P) return 0;
    const CVector v[3] = {face->p0->Calc, face->p1->Calc, face->p2->Calc};
    ContactManifold m;
    if (!BoxTriangleContacts(NodeBoxShape(Objects[a], P), v, face->NormCalc, m)) return 0;
    if (record == 1) appendManifold(m, face->tag, slot, 3);
    return 1;
}
