// Particles against planes, mesh faces and bodies. A particle moves along the segment a, b of its
// sub-step; every test reports whether the segment crosses the thing and appends a contact of
// depth 0 at the crossing, with the thing's own normal.
#include "physics/boxtables.h"
#include "physics/faces.h"
#include "physics/physic.h"

#include "mesh/object3d.h"
#include "mesh/pob.h"

#include <cmath>

namespace {

// The smaller root of A t^2 + B t + C = 0; false without a real root (or for A = 0, a segment
// of no length).
bool smallerRoot(float A, float B, float C, float& t)
{
    if (!(A > 0.0f)) return false;
    const float disc = B * B - 4.0f * A * C;
    if (!(disc >= 0.0f)) return false;
    t = (-B - std::sqrt(disc)) / (2.0f * A);
    return true;
}

// The first crossing t of segment a, b with the sphere (c, R).
bool sphereCrossing(const CVector& a, const CVector& b, const CVector& c, float R, float& t)
{
    const CVector u = vsub(b, a), w = vsub(a, c);
    return smallerRoot(vdot(u, u), 2.0f * vdot(w, u), vdot(w, w) - R * R, t);
}

}  // namespace

CContactPoint* particleContact(CPhysic* w, int slot, const CVector& n, const CVector& p, int kind, int index)
{
    CContactPoint* c = w->NewContact(slot);
    c->depth = 0.0f;
    c->normal = n;
    c->point = p;
    c->kind = kind;
    c->index = index;
    return c;
}

int CPhysic::ParticleCollisionPlane(CVector& a, CVector& b, int plane, int record, int slot)
{
    if (plane < 0 || plane >= nPlans) return 0;
    const CPlane& P = Plans[plane];
    const float sa = P.Distance(a), sb = P.Distance(b);
    // A segment that starts on the plane and leaves it toward the negative side crosses it too:
    // a particle stopped exactly on a wall would otherwise pass through it in its next move.
    if (!(sa * sb < 0.0f) && !(sa == 0.0f && sb < 0.0f)) return 0;
    if (record == 1)
        particleContact(this, slot, vmake(P.a, P.b, P.c), vadd(a, vscale(vsub(b, a), sa / (sa - sb))), 1, plane);
    return 1;
}

int CPhysic::ParticleCollisionMesh(CVector& a, CVector& b, int m, CCollisionMesh* mesh, int record, int slot)
{
    CObject3D* obj = mesh->Object;
    float R = std::sqrt(vdist2(a, b)) + 0.5f;
    if (!obj || !IsPobSphere(a, R, mesh->Extent, mesh->Mat, mesh->Radius)) return 0;
    const std::vector<int>* faces = mesh->Bsp.GetSlotFaces(a, R, mesh->Mat, slot);
    if (!faces) return 0;
    int hit = 0;
    for (const int fi : *faces) {
        if (fi < 0 || fi >= obj->nFaces) continue;
        if (ParticleCollisionFace(a, b, &obj->Faces[fi], 3, m * 16384, record, slot)) hit = 1;
    }
    return hit;
}

int CPhysic::ParticleCollisionFace(CVector& a, CVector& b, CFace* face, int kind, int index, int record, int slot)
{
    const CVector& n = face->NormCalc;
    const float d0 = vdot(n, face->p0->Calc);
    const float sa = vdot(n, a) - d0;
    // Faces are one-sided: a particle starting behind one (or on its plane) passes it.
    if (!(sa > 0.0f)) return 0;
    const float sb = vdot(n, b) - d0;
    CVector X;
    bool hit = false;
    if (sa * sb < 0.0f) {
        X = vadd(a, vscale(vsub(b, a), sa / (sa - sb)));
        hit = InsideFace(face, X, FACE_CLOSED);
    }
    if (!hit) {
        // Close in front of the face: its projection on the face's plane.
        const CVector A = vsub(a, vscale(n, 100.0f)), B = vadd(a, vscale(n, 100.0f));
        const float sA = vdot(n, A) - d0, sB = vdot(n, B) - d0;
        if (sA == sB) return 0;
        X = vadd(A, vscale(vsub(B, A), sA / (sA - sB)));
        if (!(vdist2(X, a) < 0.0025000002f) || !InsideFace(face, X, FACE_OPEN)) return 0;
    }
    if (record == 1) particleContact(this, slot, n, X, kind, index);
    return 1;
}

int CPhysic::ParticleCollisionQuad(CVector& a, CVector& b, CVector& c0, CVector& c1, CVector& c2, CVector& c3,
                                   CVector& n, int kind, int index, int record, int slot)
{
    const float d0 = vdot(n, c0);
    const float sa = vdot(n, a) - d0;
    if (!(sa > 0.0f)) return 0;
    const float sb = vdot(n, b) - d0;
    if (!(sa * sb < 0.0f)) return 0;
    const CVector X = vadd(a, vscale(vsub(b, a), sa / (sa - sb)));
    const CVector* C[4] = {&c0, &c1, &c2, &c3};
    for (int k = 0; k < 4; k++) {
        const CVector& u = *C[k];
        const CVector& v = *C[(k + 1) % 4];
        if (!(vdot(vcross(vsub(X, u), vsub(v, u)), n) >= 0.0f)) return 0;
    }
    if (record == 1) particleContact(this, slot, n, X, kind, index);
    return 1;
}

int CPhysic::ParticleCollisionProp(CVector& a, CVector& b, int body, int record, int slot)
{
    if (body < 0 || body >= nObjects) return 0;
    CPhysicObject* B = Objects[body];
    switch (B->Type) {
    case PHYSIC_SPHERE:
        return ParticleCollisionSphere(a, b, body, record, slot);
    case PHYSIC_POB:
        return B->Pob ? ParticleCollisionPob(a, b, body, B->Pob, record, slot) : 0;
    case PHYSIC_CYLINDER:
        return ParticleCollisionCylinder(a, b, body, record, slot);
    case PHYSIC_MESH:
        return ParticleCollisionObject(a, b, body, record, slot);
    default:
        return 0;
    }
}

int CPhysic::ParticleCollisionSphere(CVector& a, CVector& b, int body, int record, int slot)
{
    const CPhysicObject* B = Objects[body];
    float t;
    if (!sphereCrossing(a, b, B->Position, B->Radius, t) || t < 0.0f || t > 1.0f) return 0;
    if (record == 1) {
        const CVector X = vadd(a, vscale(vsub(b, a), t));
        particleContact(this, slot, unit(vsub(X, B->Position)), X, 2, body);
    }
    return 1;
}

int CPhysic::ParticleCollisionPob(CVector& a, CVector& b, int body, CPOB* pob, int record, int slot)
{
    const CPhysicObject* B = Objects[body];
    const CVector c = vmulPoint(pob->centre, B->World);
    const CVector axes[3] = {vmulDir(pob->axis1, B->Orientation), vmulDir(pob->axis2, B->Orientation),
                             vmulDir(pob->axis3, B->Orientation)};
    const CVector h[3] = {vscale(axes[0], pob->upper[0]), vscale(axes[1], pob->upper[1]),
                          vscale(axes[2], pob->upper[2])};
    CVector P[14];
    boxPoints(c, h, P);
    for (int f = 0; f < 6; f++) {
        const BOX_FACE& F = Faces[f];
        CVector n = vscale(axes[F.axis], F.sign);
        if (ParticleCollisionQuad(a, b, P[F.corners[0]], P[F.corners[1]], P[F.corners[2]], P[F.corners[3]], n, 2, body,
                                  record, slot))
            return 1;
    }
    return 0;
}

int CPhysic::ParticleCollisionCylinder(CVector& a, CVector& b, int body, int record, int slot)
{
    const CPhysicObject* B = Objects[body];
    const CVector& c = B->Position;
    const float R = B->Radius, halfL = 0.5f * B->Length;
    // Every point X of the segment has |X - c| >= |a - c| - |b - a|: when that is already half
    // the length, no crossing can be near enough to the centre.
    if (std::sqrt(vdist2(a, c)) - std::sqrt(vdist2(a, b)) >= halfL) return 0;
    const CVector axis = vmulDir(B->CylinderAxis, B->Orientation);
    CVector e1, e2;
    e1.Base(axis, 0);
    e2.Base(axis, 1);
    e1.Normalise();
    e2.Normalise();
    const CVector pa = vsub(a, c), pb = vsub(b, c);
    const float ax = vdot(pa, e1), ay = vdot(pa, e2);
    const float dx = vdot(pb, e1) - ax, dy = vdot(pb, e2) - ay;
    float t;
    if (!smallerRoot(dx * dx + dy * dy, 2.0f * (ax * dx + ay * dy), ax * ax + ay * ay - R * R, t)) return 0;
    if (t < 0.0f || t > 1.0f) return 0;
    const CVector X = vadd(a, vscale(vsub(b, a), t));
    if (!(std::sqrt(vdist2(X, c)) < halfL)) return 0;
    if (record == 1) particleContact(this, slot, unit(vsub(X, c)), X, 2, body);
    return 1;
}

int CPhysic::ParticleCollisionObject(CVector& a, CVector& b, int body, int record, int slot)
{
    CPhysicObject* B = Objects[body];
    CVector centre = B->Position;
    if (!B->Mesh || !ParticleCollisionBall(a, b, centre, B->Radius)) return 0;
    CObject3D* m = B->Mesh;
    const float L = std::sqrt(vdist2(a, b));
    SPHERE_PARTITION* part = B->Partition;
    if (part) {
        for (int c = 0; c < 64; c++) {
            part->cells[c].marks[slot] = 0;
            if (part->cells[c].used)
                part->cells[c].marks[slot] = ParticleCollisionBall(a, b, part->cells[c].centreWorld, part->cells[c].radius);
        }
    }
    // The marked faces, kept per slot.
    std::vector<int>& marked = SlotFaces[slot][0];
    marked.clear();
    for (int f = 0; f < m->nFaces; f++) {
        const CFace& F = m->Faces[f];
        if (part && !FaceInMarkedCell(m, F, part, slot)) continue;
        if (std::sqrt(vdist2(vmake(F.mp0.x, F.mp0.y, F.mp1.x), a)) < F.coef + L) marked.push_back(f);
    }
    for (int f : marked)
        if (ParticleCollisionFace(a, b, &m->Faces[f], 2, body, record, slot)) return 1;
    return 0;
}

bool CPhysic::ParticleCollisionBall(CVector& a, CVector& b, CVector& centre, float radius)
{
    if (vdist2(centre, a) < radius * radius || vdist2(centre, b) < radius * radius) return true;
    float t;
    return sphereCrossing(a, b, centre, radius, t) && t >= 0.0f && t <= 1.0f;
}
