// Leaf tests of the oriented-box trees: one box node of body a (half sizes enlarged by the contact
// envelope) against another node, a box body, a sphere body or a ball, with the box manifolds'
// contacts (kind 2, index b, normals from b toward a, penetration depths). The least overlap of
// the axis pass against a box body or a ball is left per slot in CollideValue and CollideAxis.
#include "physics/boxtables.h"
#include "physics/manifold.h"
#include "physics/physic.h"

namespace {

// The node of body `owner` as a solid box in the world: centre, unit axes, half axes (axis times
// upper + COEF_ENVELOPPE).
struct NodeBox {
    CVector c;
    CVector axis[3];
    CVector half[3];
    float h[3];
};

void nodeBox(const CPhysicObject* owner, const CPOB* P, NodeBox& x)
{
    x.c = vmulPoint(P->centre, owner->World);
    const CVector* local[3] = {&P->axis1, &P->axis2, &P->axis3};
    for (int k = 0; k < 3; k++) {
        x.h[k] = P->upper[k] + COEF_ENVELOPPE;
        x.axis[k] = vmulDir(*local[k], owner->Orientation);
        x.half[k] = vscale(x.axis[k], x.h[k]);
    }
}

}  // namespace

BoxShape NodeBoxShape(const CPhysicObject* owner, const CPOB* P)
{
    BoxShape s;
    s.c = vmulPoint(P->centre, owner->World);
    const CVector* local[3] = {&P->axis1, &P->axis2, &P->axis3};
    for (int k = 0; k < 3; k++) {
        s.u[k] = unit(vmulDir(*local[k], owner->Orientation));
        s.h[k] = P->upper[k] + COEF_ENVELOPPE;
    }
    return s;
}

int CPhysic::IsPobClosing1CollidingPobClosing2(int a, int b, CPOB* P, CPOB* Q, int record, int slot)
{
    CollideValue[slot] = 0.0f;
    if (!P || !Q) return 0;
    const BoxShape p = NodeBoxShape(Objects[a], P), q = NodeBoxShape(Objects[b], Q);
    if (record != 1) return BoxBoxApart(p, q) ? 0 : 1;
    ContactManifold m;
    if (!BoxBoxContacts(p, q, m)) return 0;
    appendManifold(m, b, slot);
    return m.count > 0 ? 1 : 0;
}

// The axis pass of the tests against one thing: the least overlap m along the axes (starting
// from |d|) and its axis w; false when an axis separates. `otherHalf` is the box body's half
// axes (null for a sphere or ball, whose reach is `radius`).
static bool axisPass(const NodeBox& x, const CVector& d, const CVector* otherHalf, float radius, float* m, CVector* w)
{
    CVector axes[7];
    int n;
    if (otherHalf) {
        for (int k = 0; k < 3; k++) {
            axes[k] = x.half[k];
            axes[3 + k] = otherHalf[k];
        }
        n = 6;
    } else {
        axes[0] = x.half[0];
        axes[1] = x.half[1];
        axes[2] = x.half[2];
        axes[3] = vadd(x.half[0], x.half[1]);
        axes[4] = vadd(x.half[0], x.half[2]);
        axes[5] = vadd(x.half[1], x.half[2]);
        axes[6] = vadd(axes[3], x.half[2]);
        n = 7;
    }
    *m = length(d);
    w->Init(0, 0, 0);
    for (int k = 0; k < n; k++) {
        // A zero half size gives a zero axis, which never separates.
        const CVector u = unit(axes[k]);
        float reach = otherHalf ? f_abs(vdot(otherHalf[0], u)) + f_abs(vdot(otherHalf[1], u)) + f_abs(vdot(otherHalf[2], u))
                                : radius;
        float s = f_abs(vdot(x.half[0], u)) + f_abs(vdot(x.half[1], u)) + f_abs(vdot(x.half[2], u)) + reach - f_abs(vdot(d, u));
        if (s < 0.0f) return false;
        if (s < *m) {
            *m = s;
            *w = (otherHalf && k >= 2) ? vscale(u, -1.0f) : u;
        }
    }
    return true;
}

int CPhysic::IsPobClosing1CollidingCube2(int a, int b, CPOB* P, int record, int slot)
{
    if (!P) return 0;
    const CPhysicObject* B = Objects[b];
    NodeBox x;
    nodeBox(Objects[a], P, x);
    CVector bAxis[3], bHalf[3];
    for (int k = 0; k < 3; k++) {
        bAxis[k] = vmulDir(B->Axis[k], B->Orientation);
        bHalf[k] = vscale(bAxis[k], B->Size[k] + COEF_ENVELOPPE);
    }
    float m;
    CVector w;
    if (!axisPass(x, vsub(B->Position, x.c), bHalf, 0.0f, &m, &w)) return 0;
    if (P->type == 2 || P->type == 3) {
        CollideValue[slot] = m;
        CollideAxis[slot] = w;
    }
    if (record != 1) return 1;

    ContactManifold contacts;
    if (!BoxBoxContacts(NodeBoxShape(Objects[a], P), BodyBoxShape(B), contacts)) return 0;
    appendManifold(contacts, b, slot);
    return contacts.count > 0 ? 1 : 0;
}

// The box against a sphere of centre s and radius r whose reach is R (r plus the envelope for a
// sphere body, r for a ball).
static int pobBall(CPhysic* w, int a, int b, CPOB* P, const CVector& s, float r, float R, int record, int slot)
{
    if (!P) return 0;
    NodeBox x;
    nodeBox(w->Objects[a], P, x);
    float m;
    CVector axis;
    if (!axisPass(x, vsub(s, x.c), nullptr, R, &m, &axis)) return 0;
    if (P->type == 2 || P->type == 3) {
        w->CollideValue[slot] = m;
        w->CollideAxis[slot] = axis;
    }
    if (record != 1) return record == 0 ? 1 : 0;

    ContactManifold contact;
    if (!BoxSphereContact(NodeBoxShape(w->Objects[a], P), s, r, contact)) return 0;
    w->appendManifold(contact, b, slot);
    return 1;
}

int CPhysic::IsPobClosing1CollidingSphere2(int a, int b, CPOB* P, int record, int slot)
{
    const CPhysicObject* B = Objects[b];
    return pobBall(this, a, b, P, B->Position, B->Radius, B->Radius + COEF_ENVELOPPE, record, slot);
}

int CPhysic::IsPobClosing1CollidingBall2(int a, int b, CPOB* P, CVector& c, float r, int record, int slot)
{
    return pobBall(this, a, b, P, c, r, r, record, slot);
}
