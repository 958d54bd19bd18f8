// The sweep of fast bodies, on the stepping thread after each integration: a body that moved
// more than half its inner size in the sub-step could have passed through something thin. Its
// inner sphere (the sphere itself, or the largest ball inside the shape) is swept along the whole
// path, relative to the motion of each candidate body, and against the planes and the faces of
// the meshes near the path; at the first hit the body is put back to where that sphere just
// reaches into what it hit, keeping its velocity, so that the contact pass finds the contact and
// the solve answers it with the body's full speed (its rebound included).
#include "physics/boxtables.h"
#include "physics/faces.h"
#include "physics/physic.h"
#include "physics/spherewalk.h"

#include "mesh/object3d.h"

#include <cmath>

namespace {

// The first t in [0, 1] at which p + t d comes within r of c; false when it never does. A start
// already within r counts as no hit: the contact pass handles what touches now.
bool rayBall(const CVector& p, const CVector& d, const CVector& c, float r, float& t)
{
    const CVector m = vsub(p, c);
    const float a = vdot(d, d), b = vdot(m, d), cc = vdot(m, m) - r * r;
    if (cc <= 0.0f || !(a > 0.0f) || b >= 0.0f) return false;
    const float disc = b * b - a * cc;
    if (disc < 0.0f) return false;
    const float s = (-b - std::sqrt(disc)) / a;
    if (s < 0.0f || s > 1.0f) return false;
    t = s;
    return true;
}

// The first t in [0, 1] at which p + t d enters the box (centre c, unit axes u, half sizes h);
// false when it never does or starts inside.
bool rayBox(const CVector& p, const CVector& d, const CVector& c, const CVector u[3], const float h[3], float& t)
{
    const CVector m = vsub(p, c);
    float enter = 0.0f, leave = 1.0f;
    bool inside = true;
    for (int k = 0; k < 3; k++) {
        const float o = vdot(m, u[k]), v = vdot(d, u[k]);
        if (f_abs(o) > h[k]) inside = false;
        if (f_abs(v) < 1e-12f) {
            if (f_abs(o) > h[k]) return false;
            continue;
        }
        float t0 = (-h[k] - o) / v, t1 = (h[k] - o) / v;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) enter = t0;
        if (t1 < leave) leave = t1;
        if (enter > leave) return false;
    }
    if (inside) return false;
    t = enter;
    return true;
}

}  // namespace

float CPhysic::sweepRadius(const CPhysicObject* b) const
{
    switch (b->Type) {
    case PHYSIC_SPHERE:
        return b->Radius;
    case PHYSIC_BOX:
        return std::fmin(b->Size[0], std::fmin(b->Size[1], b->Size[2]));
    case PHYSIC_CYLINDER:
        return std::fmin(b->Radius, 0.5f * b->Length);
    default:
        if (b->Pob) return std::fmin(b->Pob->upper[0], std::fmin(b->Pob->upper[1], b->Pob->upper[2]));
        return 0.5f * b->Radius;
    }
}

// The first t at which the ball p + t d of radius r meets body o (placed as it is now); the
// shapes without a ball test are met as their boxes.
bool CPhysic::sweepBody(const CVector& p, const CVector& d, float r, int o, float& t)
{
    const CPhysicObject* O = Objects[o];
    switch (O->Type) {
    case PHYSIC_SPHERE:
        return rayBall(p, d, O->Position, O->Radius + r, t);
    case PHYSIC_BOX: {
        const BoxShape s = BodyBoxShape(O);
        const float h[3] = {s.h[0] + r, s.h[1] + r, s.h[2] + r};
        return rayBox(p, d, s.c, s.u, h, t);
    }
    case PHYSIC_CYLINDER: {
        CVector u[3];
        u[2] = unit(vmulDir(O->CylinderAxis, O->Orientation));
        u[0].Base(u[2], 0);
        u[0] = unit(u[0]);
        u[1] = vcross(u[2], u[0]);
        const float h[3] = {O->Radius + r, O->Radius + r, 0.5f * O->Length + r};
        return rayBox(p, d, O->Position, u, h, t);
    }
    case PHYSIC_SPHERETREE: {
        if (!O->Tree || O->Tree->nNodes <= 0) return false;
        float best = 2.0f;
        WalkSphereTree(
            O->Tree, O->Tree->nNodes - 1, [&](const CSphereTreeNode& s) { return s.level < Lod; },
            [&](int, const CSphereTreeNode& s) {
                float h;
                if (rayBall(p, d, vmulPoint(s.pos, O->World), s.radius + r, h) && h < best) best = h;
                return 0;
            },
            [&](int, const CSphereTreeNode& s) {
                // A coarse sphere is entered if the path meets it or starts in it.
                const CVector c = vmulPoint(s.pos, O->World);
                float h;
                return vdist2(p, c) < (s.radius + r) * (s.radius + r) || rayBall(p, d, c, s.radius + r, h);
            });
        if (best > 1.0f) return false;
        t = best;
        return true;
    }
    default: {
        // Box trees (and mesh bodies through theirs): the first closing box the path enters.
        if (!O->Pob) return rayBall(p, d, O->Position, O->Radius + r, t);
        float best = 2.0f;
        WalkStack<const CPOB*> stack;
        stack.push(O->Pob);
        for (const CPOB* N; stack.pop(N);) {
            if (!N) continue;
            const BoxShape s = NodeBoxShape(O, N);
            const float h[3] = {s.h[0] + r, s.h[1] + r, s.h[2] + r};
            float hit;
            const bool leaf = N->type == 2 || N->type == 3;
            if (leaf) {
                if (rayBox(p, d, s.c, s.u, h, hit) && hit < best) best = hit;
                if (N->type == 3) stack.push(N->child1);
                continue;
            }
            // A bounding node is entered when the path meets it or starts in it.
            bool inside = true;
            for (int k = 0; k < 3 && inside; k++) inside = f_abs(vdot(vsub(p, s.c), s.u[k])) <= h[k];
            if (!inside && !rayBox(p, d, s.c, s.u, h, hit)) continue;
            stack.push(N->child2);
            stack.push(N->child1);
        }
        if (best > 1.0f) return false;
        t = best;
        return true;
    }
    }
}

bool CPhysic::sweepMoves(const CPhysicObject* b) const
{
    return !b->Jointed && !b->Sleeping && b->InvMass > 0.0f;
}

bool CPhysic::sweepFast(const CPhysicObject* b) const
{
    const float r = sweepRadius(b);
    return sweepMoves(b) && r > 0.0f && vdist2(b->Position, b->PrevPosition) > 0.25f * r * r;
}

void CPhysic::sweepFastBodies(int n)
{
    // First every body's earliest hit, from the motions of the sub-step alone (no body is put
    // back before all are swept), then every body put back to its earliest hit: a pair of fast
    // bodies meeting head on is found in the motion of each relative to the other, and both go
    // back to where they meet, whichever of them is swept first.
    sweepFirst.assign((size_t)n, 2.0f);
    fastList.clear();
    for (int i = 0; i < n; i++)
        if (sweepFast(Objects[i])) fastList.push_back(i);
    if (fastList.empty()) return;
    for (std::vector<SweepHit>& h : sweepHits) h.clear();
    runPass(PhysicThread::SWEEP, fastList.data(), (int)fastList.size());
    // The other bodies of the hits (min is the same in any order).
    for (const std::vector<SweepHit>& hits : sweepHits)
        for (const SweepHit& h : hits) sweepFirst[(size_t)h.body] = std::fmin(sweepFirst[(size_t)h.body], h.t);
    for (int i = 0; i < n; i++) {
        const float t = sweepFirst[(size_t)i];
        if (!(t <= 1.0f)) continue;
        CPhysicObject* A = Objects[i];
        A->Position = vadd(A->PrevPosition, vscale(vsub(A->Position, A->PrevPosition), t));
        A->Predicted = A->Position;
        A->Displacement = vsub(A->Position, A->PrevPosition);
    }
}

void CPhysic::sweepBodyPath(int i, int slot)
{
    const CPhysicObject* A = Objects[i];
    const float r = sweepRadius(A);
    const CVector p = A->PrevPosition;
    const CVector d = vsub(A->Position, p);
    const float travel2 = d.Norme2();
    // The ball reaches a twentieth of its radius into what it meets, so that the contact is
    // found at once.
    const float reach = 0.95f * r;
    float first = 2.0f;
    auto take = [&](float t) { first = std::fmin(first, t); };
    // Bodies, each in its own motion: the path relative to the other body's move, against the
    // other where it ends the sub-step. A fast other sweeps the pair too; the lower slot's sweep
    // stands for both. The other body's share of a hit goes to the slot's list.
    if (A->NoCollide == 0)
        for (int o : nearBySlot[(size_t)i]) {
            const CPhysicObject* O = Objects[o];
            if (O->Jointed && A->Jointed && O->Group == A->Group) continue;
            if (TestPairC(i, o)) continue;
            const bool both = sweepFast(O) && O->NoCollide == 0;
            if (both && o < i) continue;
            const CVector dO = vsub(O->Position, O->PrevPosition);
            float t;
            if (!sweepBody(vadd(p, dO), vsub(d, dO), reach, o, t)) continue;
            take(t);
            if (sweepMoves(O)) sweepHits[(size_t)slot].push_back({o, t});
        }
    if (A->CollideStatic) {
        for (int k = 0; k < nPlans; k++) {
            if (!(PlanResponse[k] >= 0.0f)) continue;
            const float s0 = Plans[k].Distance(p), s1 = Plans[k].Distance(A->Position);
            if (s0 > reach && s1 < reach) take((s0 - reach) / (s0 - s1));
        }
        const CVector mid = vadd(p, vscale(d, 0.5f));
        const float around = 0.5f * std::sqrt(travel2) + r;
        for (int k = 0; k < nMeshes; k++) {
            CCollisionMesh& mesh = Meshes[k];
            if (!(mesh.Response >= 0.0f) || !mesh.Object) continue;
            CVector c = mid;
            if (!IsPobSphere(c, around, mesh.Extent, mesh.Mat, mesh.Radius)) continue;
            const std::vector<int>* faces = mesh.Bsp.GetSlotFaces(c, around, mesh.Mat, slot);
            if (!faces) continue;
            const CObject3D* obj = mesh.Object;
            for (const int fi : *faces) {
                if (fi < 0 || fi >= obj->nFaces) continue;
                const CFace* f = &obj->Faces[fi];
                const CVector& nf = f->NormCalc;
                const float base = vdot(nf, f->p0->Calc);
                const float s0 = vdot(nf, p) - base, s1 = vdot(nf, A->Position) - base;
                // From in front of the face to within reach of it (faces are one-sided).
                if (!(s0 > reach && s1 < reach)) continue;
                const float t = (s0 - reach) / (s0 - s1);
                const CVector at = vsub(vadd(p, vscale(d, t)), vscale(nf, reach));
                if (InsideFace(f, at, FACE_TOLERANT)) take(t);
            }
        }
    }
    sweepFirst[(size_t)i] = std::fmin(sweepFirst[(size_t)i], first);
}
