// Overlap relaxation (two overlapping bodies nudged apart by a small share of their overlap, by
// shape kinds) and the speed checks (does a displacement over a time step exceed the smallest size
// of a shape). The world offers them; its step does not call them. They use slot 0.
#include "physics/boxtables.h"
#include "physics/physic.h"
#include "physics/spherewalk.h"

#include <cstring>

namespace {

// |v| with the fast reciprocal square root refined by one Newton step; |0| = 0.
float fastLength(const CVector& v)
{
    // Norme2 gives the squared length, so y approximates 1/|v| and x * y gives |v| without a
    // division. For x = 4, y starts near 0.483, one step brings it to about 0.4992, and the result
    // is about 1.997, slightly short of 2.
    float x = v.Norme2();
    // The negated test also sends a NaN to 0, so the speed checks built on this then answer false.
    if (!(x > 0.0f)) return 0.0f;
    int32_t i;
    std::memcpy(&i, &x, sizeof i);
    i = 0x5F3759DF - (i >> 1);
    float y;
    std::memcpy(&y, &i, sizeof y);
    y = y * (1.5f - 0.5f * x * y * y);
    return x * y;
}

// The half axes of a box body in the world.
void halfAxes(const CPhysicObject* b, CVector h[3])
{
    for (int k = 0; k < 3; k++) h[k] = vscale(vmulDir(b->Axis[k], b->Orientation), b->Size[k]);
}

// The least overlap along the given unit axes (starting from |d|), or -1 when one separates.
float leastOverlap(const CVector* axes, int n, const CVector* h1, const CVector* h2, float radius, const CVector& d)
{
    // Starting from |d| caps the result at the distance between centres, so coinciding centres
    // give 0 and no push.
    float m = length(d);
    for (int k = 0; k < n; k++) {
        const CVector L = unit(axes[k]);
        // Overlap on L is the sum of both shapes' projected half extents less the projected centre
        // distance. Two aligned boxes of half size 1 with centres 1.5 apart along L give 1 + 1 -
        // 1.5 = 0.5. The absolute value makes the direction of d irrelevant.
        float s = -f_abs(vdot(d, L)) + radius;
        for (int j = 0; j < 3; j++) {
            s += f_abs(vdot(h1[j], L));
            if (h2) s += f_abs(vdot(h2[j], L));
        }
        if (s < 0.0f) return -1.0f;
        if (s < m) m = s;
    }
    return m;
}

}  // namespace

// At most one kind pair applies per call; pairs not listed, such as two PHYSIC_POB bodies or a
// cylinder with a box, stay where they are. Only positions change: velocity, mass and sleep state
// are neither read nor written.
void CPhysic::ApproximateTimeCollision(int a, int b)
{
    CollideValue[0] = 0.0f;
    CPhysicObject* A = Objects[a];
    CPhysicObject* B = Objects[b];
    const CVector d = vsub(A->Position, B->Position);
    const CVector nd = unit(d);
    const float len = length(d);
    const float e = (A->Radius < B->Radius ? A->Radius : B->Radius) * 0.00333f;
    const int ta = A->Type, tb = B->Type;
    // d runs from B to A, so adding to A and subtracting from B parts them. Each body moves by s,
    // so along the centre line the gap grows by 2 s.
    auto push = [&](float s, const CVector& ua, const CVector& ub) {
        A->Position = vadd(A->Position, vscale(ua, s));
        B->Position = vsub(B->Position, vscale(ub, s));
    };
    // v turned to face along d (v . d) v, normalised.
    auto facing = [&](const CVector& v) { return unit(vscale(v, vdot(v, nd))); };

    // Radii of 1 and 1 act only below a distance of 1.98; at 1.9 each sphere moves 0.1 / 256,
    // about 0.0004.
    if (ta == PHYSIC_SPHERE && tb == PHYSIC_SPHERE && len < 0.99f * (A->Radius + B->Radius))
        push((A->Radius + B->Radius - len) / 256.0f, nd, nd);
    if (ta == PHYSIC_CYLINDER && tb == PHYSIC_CYLINDER && IsCylinder1CollidingCylinder2(a, b, 0, 0) &&
        len < A->Radius + B->Radius)
        push((A->Radius + B->Radius - len) / 64.0f, nd, nd);
    if (ta == PHYSIC_BOX && tb == PHYSIC_BOX) {
        CVector ha[3], hb[3];
        halfAxes(A, ha);
        halfAxes(B, hb);
        const CVector axes[6] = {ha[0], ha[1], ha[2], hb[0], hb[1], hb[2]};
        float m = leastOverlap(axes, 6, ha, hb, 0.0f, d);
        // Zero or more means no axis separated the boxes; the -1 of a separated pair must not
        // reach push.
        if (m >= 0.0f) push(m / 64.0f, nd, nd);
    }
    if ((ta == PHYSIC_BOX && tb == PHYSIC_SPHERE) || (ta == PHYSIC_SPHERE && tb == PHYSIC_BOX)) {
        const CPhysicObject* box = ta == PHYSIC_BOX ? A : B;
        const CPhysicObject* ball = ta == PHYSIC_BOX ? B : A;
        CVector h[3];
        halfAxes(box, h);
        float m = leastOverlap(h, 3, h, nullptr, ball->Radius, d);
        if (m >= 0.0f) push(m / 128.0f, nd, nd);
    }
    // The tests below report through these slot 0 fields, so they start from zero, and each test
    // must run before its value is compared with e.
    CollideValue[0] = 0.0f;
    CollideAxis[0].Init(0, 0, 0);
    for (float& t : ToiData) t = 0.0f;
    if (ta == PHYSIC_POB && tb == PHYSIC_SPHERE && IsPob1CollidingSphere2(a, b, A->Pob, 0, 0) && CollideValue[0] > e)
        push((CollideValue[0] - e) / 256.0f, facing(CollideAxis[0]), nd);
    else if (ta == PHYSIC_SPHERE && tb == PHYSIC_POB && IsSphere1CollidingPob2(a, b, B->Pob, 0, 0) && CollideValue[0] > e)
        push((CollideValue[0] - e) / 256.0f, nd, facing(CollideAxis[0]));
    if (((ta == PHYSIC_POB && tb == PHYSIC_BOX && IsPob1CollidingCube2(a, b, A->Pob, 0, 0)) ||
         (ta == PHYSIC_BOX && tb == PHYSIC_POB && IsCube1CollidingPob2(a, b, B->Pob, 0, 0))) &&
        CollideValue[0] > e)
        push((CollideValue[0] - e) / 64.0f, nd, nd);
}

bool CPhysic::IsObjVelocityTooHigh(int body, float dt, CVector& v, CVector&)
{
    // Spin is not counted: speed 60 over dt 0.02 travels 1.2, too high for a radius of 1 but not
    // for 1.5.
    return fastLength(v) * dt > Objects[body]->Radius;
}

bool CPhysic::IsBallVelocityTooHigh(CVector&, float radius, float dt, CVector& v, CVector&)
{
    return fastLength(v) * dt > radius;
}

bool CPhysic::IsPOBClosingVelocityTooHigh(int, CPOB* node, float dt, CVector& v, CVector&)
{
    if (!node) return false;
    const float s = fastLength(v) * dt;
    // Exceeding any one of the three sizes is enough, so the smallest decides.
    return s > node->upper[0] || s > node->upper[1] || s > node->upper[2];
}

bool CPhysic::IsPOBVelocityTooHigh(int body, CPOB* node, float dt, CVector& v, CVector& w)
{
    if (!node) return false;
    // The type selects what is measured: the node itself (2), itself and child1 (3), child1 alone
    // (4) or both children (1). The first hit ends the descent, and a null child counts as not too
    // high.
    switch (node->type) {
    case 2:
        return IsPOBClosingVelocityTooHigh(body, node, dt, v, w);
    case 3:
        return IsPOBClosingVelocityTooHigh(body, node, dt, v, w) || IsPOBVelocityTooHigh(body, node->child1, dt, v, w);
    case 4:
        return IsPOBVelocityTooHigh(body, node->child1, dt, v, w);
    case 1:
        return IsPOBVelocityTooHigh(body, node->child1, dt, v, w) || IsPOBVelocityTooHigh(body, node->child2, dt, v, w);
    default:
        return false;
    }
}

bool CPhysic::IsSphereTreeVelocityTooHigh(int body, int node, float dt, CVector& v, CVector& w)
{
    (void)w;
    // The travel is the same for the whole tree, so it is computed once and compared with each
    // visited node's radius.
    const float travel = fastLength(v) * dt;
    return WalkSphereTree(
               Objects[body]->Tree, node, [](const CSphereTreeNode& s) { return s.level <= 1; },
               [&](int, const CSphereTreeNode& s) { return travel > s.radius; },
               [](int, const CSphereTreeNode&) { return true; }) != 0;
}
