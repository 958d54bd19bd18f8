// Box bodies (shape kind 1) against boxes and spheres: a bounding-sphere rejection, then the box
// manifolds (separating axes, faces clipped on faces, penetration depths). The first body owns
// the contacts: kind 2, index b, normals from b toward a.
#include "physics/boxtables.h"
#include "physics/manifold.h"
#include "physics/physic.h"


// The box of a box body in the world.
BoxShape BodyBoxShape(const CPhysicObject* b)
{
    BoxShape s;
    s.c = b->Position;
    for (int k = 0; k < 3; k++) {
        s.u[k] = unit(vmulDir(b->Axis[k], b->Orientation));
        s.h[k] = b->Size[k] + COEF_ENVELOPPE;
    }
    return s;
}

// Appends the manifold's points as contacts of the given kind naming `index`.
void CPhysic::appendManifold(const ContactManifold& m, int index, int slot, int kind)
{
    for (int k = 0; k < m.count; k++) {
        CContactPoint* c = NewContact(slot);
        c->depth = m.depth[k];
        c->normal = m.normal;
        c->point = m.point[k];
        c->kind = kind;
        c->index = index;
    }
}

int CPhysic::IsCube1CollidingCube2(int a, int b, int record, int slot)
{
    CPhysicObject* A = Objects[a];
    CPhysicObject* B = Objects[b];
    const CVector d = vsub(B->Position, A->Position);
    const float rr = A->Radius + B->Radius;
    if (d.Norme2() > rr * rr) return 0;
    const BoxShape sa = BodyBoxShape(A), sb = BodyBoxShape(B);
    if (record != 1) return BoxBoxApart(sa, sb) ? 0 : 1;
    ContactManifold m;
    if (!BoxBoxContacts(sa, sb, m)) return 0;
    appendManifold(m, b, slot);
    return m.count > 0 ? 1 : 0;
}

// The box of body `box` against the sphere of body `ball`; contact normals are multiplied by
// `sign` (1 when the box is the first body, -1 when the sphere is) and name `index`.
static int boxSphere(CPhysic* w, CPhysicObject* box, CPhysicObject* ball, int index, float sign, int record, int slot)
{
    const CVector d = vsub(ball->Position, box->Position);
    const float rr = box->Radius + ball->Radius;
    if (d.Norme2() > rr * rr) return 0;
    ContactManifold m;
    if (!BoxSphereContact(BodyBoxShape(box), ball->Position, ball->Radius, m)) return 0;
    if (record == 1) {
        m.normal = vscale(m.normal, sign);
        w->appendManifold(m, index, slot);
    }
    return 1;
}

int CPhysic::IsCube1CollidingSphere2(int a, int b, int record, int slot)
{
    return boxSphere(this, Objects[a], Objects[b], b, 1.0f, record, slot);
}

int CPhysic::IsSphere1CollidingCube2(int a, int b, int record, int slot)
{
    // The box-first contact turned over: its normal points from the box toward the sphere.
    return boxSphere(this, Objects[b], Objects[a], b, -1.0f, record, slot);
}
