// The contact solve of a sub-step, on the stepping thread after the contact pass: every contact
// the pass found becomes a constraint between its two bodies (or a body and a plane or mesh),
// solved by sequential impulses with Coulomb friction, restitution from the approach speed, and
// warm starting from the matching contact of the sub-step before. Each impulse acts on both
// bodies of a pair, equal and opposite, so collisions keep momentum. The impulses reach the
// bodies as force for the next integration (impulse / Dt); penetration is removed by a separate
// position correction that adds no speed (applied by the time pass). Islands of touching bodies
// then fall asleep together, when every body of the island rests and the island lies on
// something (or nothing pulls it).
#include "physics/physic.h"

#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>

namespace {

// 3 x 3 part of a world inertia matrix (symmetric), applied to a vector.
CVector mul3(const float (&m)[3][3], const CVector& v)
{
    return vmake(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                 v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
}

// A unit vector perpendicular to n.
CVector perpendicular(const CVector& n)
{
    CVector t = f_abs(n.x) < 0.57735f ? vmake(0, n.z, -n.y) : vmake(n.y, -n.x, 0);
    const float l = std::sqrt(t.Norme2());
    return l > 0.0f ? vscale(t, 1.0f / l) : vmake(1, 0, 0);
}

// The body's point r (from its centre) in its own axes, for matching contacts between sub-steps.
CVector toLocal(const CPhysicObject* b, const CVector& r)
{
    const CMatrix& R = b->Orientation;
    return vmake(r.x * R.m[0][0] + r.y * R.m[0][1] + r.z * R.m[0][2], r.x * R.m[1][0] + r.y * R.m[1][1] + r.z * R.m[1][2],
                 r.x * R.m[2][0] + r.y * R.m[2][1] + r.z * R.m[2][2]);
}

// Union-find root, with path halving.
int root(std::vector<int>& parent, int i)
{
    while (parent[(size_t)i] != i) {
        parent[(size_t)i] = parent[(size_t)parent[(size_t)i]];
        i = parent[(size_t)i];
    }
    return i;
}

}  // namespace

bool CPhysic::ownsPair(int i, int o) const
{
    // The pair is tested once, by a body that may test bodies: the one of lower slot when both may.
    auto tests = [&](int k) { return !Objects[k]->Sleeping && Objects[k]->NoCollide == 0; };
    if (!tests(i)) return false;
    return !tests(o) || i < o;
}

void CPhysic::SolveContacts()
{
    const int n = nObjects;
    const float dt = Dt;
    if ((int)found.size() < n || !(dt > 0.0f)) return;

    // Bodies: the velocities the next integration would give them without contacts.
    bodies.resize((size_t)n);
    for (int i = 0; i < n; i++) {
        CPhysicObject* B = Objects[i];
        SolverBody& s = bodies[(size_t)i];
        s.moves = !B->Sleeping && B->InvMass > 0.0f;
        s.invMass = s.moves ? B->InvMass : 0.0f;
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) s.invI[r][c] = s.moves ? B->InertiaInvWorld.m[r][c] : 0.0f;
        if (B->Sleeping) {
            s.v = s.w = vmake(0, 0, 0);
        } else {
            s.v = vadd(B->Velocity, vscale(B->Force, dt * s.invMass));
            s.w = vadd(B->Omega, vscale(mul3(s.invI, B->Torque), dt));
        }
        s.pv = s.pw = s.J = s.T = vmake(0, 0, 0);
        s.pulled = B->Force.Norme2() > 0.0f || B->Torque.Norme2() > 0.0f;
    }

    // Constraints, in body order and in the order each body's pass found them. A body touching
    // anything takes its Support anew: the last body below it that it touches.
    for (int a = 0; a < n; a++)
        for (const CContactPoint& c : found[(size_t)a]) {
            Objects[a]->Support = nullptr;
            if (c.kind == 2 && c.index >= 0 && c.index < n) Objects[c.index]->Support = nullptr;
        }
    contacts.clear();
    const float scale = previousDt > 0.0f ? dt / previousDt : 1.0f;
    for (int a = 0; a < n; a++) {
        CPhysicObject* A = Objects[a];
        if (found[(size_t)a].empty()) continue;
        for (const CContactPoint& c : found[(size_t)a]) {
            SolverContact k;
            k.a = a;
            k.b = -1;
            k.kind = c.kind;
            k.index = c.index;
            k.other = nullptr;
            if (c.kind == 2) {
                if (c.index < 0 || c.index >= n || c.index == a) continue;
                k.b = c.index;
                CPhysicObject* O = Objects[c.index];
                k.other = O;
                k.e = std::max(A->Restitution, O->Restitution);
                k.mu = std::sqrt(std::max(A->Friction, 0.0f) * std::max(O->Friction, 0.0f));
                if (O->Position.y > A->Position.y) A->Support = O;
                if (A->Position.y > O->Position.y) O->Support = A;
                // The other body touched a body too (once per sub-step, as its own pass counts).
                if (!(O->ContactBits & 2)) {
                    O->ContactBits |= 2;
                    O->nContacts++;
                }
            } else if (c.kind == 1) {
                if (c.index < 0 || c.index >= nPlans || PlanResponse[c.index] < 0.0f) continue;
                k.e = PlanResponse[c.index];
                k.mu = PlanFriction[c.index];
            } else if (c.kind == 3) {
                const int m = c.index / 16384;
                if (m < 0 || m >= nMeshes || Meshes[m].Response < 0.0f) continue;
                k.e = Meshes[m].Response;
                k.mu = Meshes[m].Friction;
            } else {
                continue;
            }
            // The fields are public: a restitution set beyond 0 to 1 still gives no energy.
            k.e = k.e < 0.0f ? 0.0f : (k.e > 1.0f ? 1.0f : k.e);
            // A body that makes no tests against others is a wall to them.
            const bool bMoves = k.b >= 0 && bodies[(size_t)k.b].moves && k.other->NoCollide == 0;
            const SolverBody& sa = bodies[(size_t)a];
            const SolverBody* sb = k.b >= 0 ? &bodies[(size_t)k.b] : nullptr;
            k.bMoves = bMoves;
            k.n = c.normal;
            k.depth = c.depth;
            k.rA = vsub(c.point, A->Position);
            k.rB = k.b >= 0 ? vsub(c.point, k.other->Position) : vmake(0, 0, 0);
            const float imB = bMoves ? sb->invMass : 0.0f;
            auto effectiveMass = [&](const CVector& d) {
                float w = sa.invMass + imB + vdot(vcross(mul3(sa.invI, vcross(k.rA, d)), k.rA), d);
                if (bMoves) w += vdot(vcross(mul3(sb->invI, vcross(k.rB, d)), k.rB), d);
                return w > 0.0f ? 1.0f / w : 0.0f;
            };
            k.massN = effectiveMass(k.n);
            if (!(k.massN > 0.0f)) continue;  // two immovable things: nothing to solve
            CVector vrel = vadd(sa.v, vcross(sa.w, k.rA));
            if (sb) vrel = vsub(vrel, vadd(sb->v, vcross(sb->w, k.rB)));
            const float vn = vdot(vrel, k.n);
            const CVector vt = vsub(vrel, vscale(k.n, vn));
            const float vt2 = vt.Norme2();
            k.t1 = vt2 > 1e-12f ? vscale(vt, 1.0f / std::sqrt(vt2)) : perpendicular(k.n);
            k.t2 = vcross(k.n, k.t1);
            k.massT1 = effectiveMass(k.t1);
            k.massT2 = effectiveMass(k.t2);
            // A sphere touches at a point, which alone holds nothing against turning about the
            // normal nor against rolling: its contact patch (a hundredth of its radius) does, so
            // that a ball spun on the floor, or in a pile whose balls turn together like gears,
            // or rolling slowly along a wall, comes to rest. The patch holds a roll only once it
            // is slower than the rest speed: a ball rolling faster rolls freely (down a slope at
            // 5/7 g sin(angle), on a floor at the speed friction left it), as a lever held
            // against every roll took speed from it at every sub-step.
            float ball = 0.0f;  // the radius of the ball (the smaller of two)
            if (A->Type == PHYSIC_SPHERE) ball = A->Radius;
            if (k.other && k.other->Type == PHYSIC_SPHERE) ball = ball > 0.0f ? std::min(ball, k.other->Radius) : k.other->Radius;
            k.spin = 0.01f * ball;
            if (k.spin > 0.0f) {
                auto angularMass = [&](const CVector& d) {
                    float w = vdot(mul3(sa.invI, d), d);
                    if (bMoves) w += vdot(mul3(sb->invI, d), d);
                    return w > 0.0f ? 1.0f / w : 0.0f;
                };
                k.massS = angularMass(k.n);
                CVector w = A->Omega;
                if (k.other && !k.other->Sleeping) w = vsub(w, k.other->Omega);
                const CVector roll = vsub(w, vscale(k.n, vdot(w, k.n)));
                const bool held = roll.Norme2() * ball * ball <= CONSTANT_STATIC_VELOCITY_SQUARE;
                k.massR1 = held ? angularMass(k.t1) : 0.0f;
                k.massR2 = held ? angularMass(k.t2) : 0.0f;
                if (!(k.massS > 0.0f)) k.spin = 0.0f;
            }
            // Restitution from the approach speed; slow approaches (resting) do not bounce.
            // The rebound answers the speed the bodies met with, not that speed plus the force of
            // the sub-step to come: a ball of restitution 1 then rises back to where it fell from.
            CVector met = vadd(A->Velocity, vcross(A->Omega, k.rA));
            if (k.other && !k.other->Sleeping) met = vsub(met, vadd(k.other->Velocity, vcross(k.other->Omega, k.rB)));
            const float approach = vdot(met, k.n);
            k.bias = approach < -RESTITUTION_SPEED ? -k.e * approach : 0.0f;
            k.Pn = k.Pt1 = k.Pt2 = k.Pp = k.Ps = k.Pr1 = k.Pr2 = 0.0f;
            k.slop = std::min(0.005f, 0.05f * std::min(A->Radius, k.other ? k.other->Radius : A->Radius));
            k.local = toLocal(A, k.rA);
            // Warm start from the same contact of the sub-step before.
            if (a < (int)previousOwner.size() && previousOwner[(size_t)a] == A) {
                const float tol = 0.05f * A->Radius + 1e-3f;
                for (int p = previousFirst[(size_t)a], e = p + previousCount[(size_t)a]; p < e; p++) {
                    const SolverContact& o = previousContacts[(size_t)p];
                    if (o.other != k.other || o.kind != k.kind || o.index != k.index) continue;
                    if (vdist2(o.local, k.local) > tol * tol || vdot(o.n, k.n) < 0.95f) continue;
                    k.Pn = o.Pn * scale;
                    // The tangential impulse keeps its direction, in the new tangents.
                    const CVector T = vadd(vscale(o.t1, o.Pt1), vscale(o.t2, o.Pt2));
                    k.Pt1 = vdot(T, k.t1) * scale;
                    k.Pt2 = vdot(T, k.t2) * scale;
                    k.Ps = o.Ps * scale;
                    const CVector R = vadd(vscale(o.t1, o.Pr1), vscale(o.t2, o.Pr2));
                    k.Pr1 = k.massR1 > 0.0f ? vdot(R, k.t1) * scale : 0.0f;
                    k.Pr2 = k.massR2 > 0.0f ? vdot(R, k.t2) * scale : 0.0f;
                    break;
                }
            }
            if (vn < 0.0f) {
                const int evKind = c.kind == 1 ? 2 : c.kind == 3 ? 3 : 1;
                const int other = c.kind == 3 ? c.index / 16384 : c.index;
                recordEvent(0, evKind, c.point, a, other, vn);
                if (c.kind == 2) recordEvent(0, 1, c.point, k.b, a, vn);
            }
            contacts.push_back(k);
        }
    }

    // Islands: the contacts that share a body taking impulses are solved together, each island
    // apart from the others (in their own order, so a pooled solve gives the inline results).
    std::vector<int>& parent = islandParent;
    parent.resize((size_t)n);
    for (int i = 0; i < n; i++) parent[(size_t)i] = i;
    for (const SolverContact& k : contacts)
        if (k.bMoves && bodies[(size_t)k.a].moves) {
            const int ra = root(parent, k.a), rb = root(parent, k.b);
            if (ra != rb) parent[(size_t)std::max(ra, rb)] = std::min(ra, rb);
        }
    std::vector<int>& islandOf = islandNumber;
    islandOf.assign((size_t)n, -1);
    islandStart.clear();
    std::vector<int>& contactIsland = contactIslands;
    contactIsland.resize(contacts.size());
    int islands = 0;
    for (size_t c = 0; c < contacts.size(); c++) {
        const SolverContact& k = contacts[c];
        const int r = root(parent, bodies[(size_t)k.a].moves ? k.a : k.b);
        if (islandOf[(size_t)r] < 0) {
            islandOf[(size_t)r] = islands++;
            islandStart.push_back(0);
        }
        contactIsland[c] = islandOf[(size_t)r];
        islandStart[(size_t)contactIsland[c]]++;
    }
    // Counts to starts (one entry more than islands), then the contacts island by island.
    islandStart.push_back(0);
    for (int i = islands, sum = (int)contacts.size(); i >= 0; i--) {
        sum -= i < islands ? islandStart[(size_t)i] : 0;
        islandStart[(size_t)i] = i < islands ? sum : (int)contacts.size();
    }
    islandOrder.resize(contacts.size());
    islandFill.assign(islandStart.begin(), islandStart.end() - 1);
    for (size_t c = 0; c < contacts.size(); c++) islandOrder[(size_t)islandFill[(size_t)contactIsland[c]]++] = (int)c;
    const float longer = dt / FINE_SUBSTEP;
    solvePasses = longer > 1.0f ? (int)std::ceil((float)ContactIterations * std::min(longer, 4.0f)) : ContactIterations;
    solvePositionPasses =
        longer > 1.0f ? (int)std::ceil((float)PositionIterations * std::min(longer, 4.0f)) : PositionIterations;
    // The largest islands first, so that the pool's threads finish together; islands of one size
    // in their order (a sort that needs no buffer).
    islandJobs.resize((size_t)islands);
    for (int i = 0; i < islands; i++) islandJobs[(size_t)i] = i;
    std::sort(islandJobs.begin(), islandJobs.end(), [&](int x, int y) {
        const int sx = islandStart[(size_t)x + 1] - islandStart[(size_t)x];
        const int sy = islandStart[(size_t)y + 1] - islandStart[(size_t)y];
        return sx > sy || (sx == sy && x < y);
    });
    runPass(PhysicThread::SOLVE, islandJobs.data(), islands);

    // The impulses become force and torque of the next integration.
    for (int i = 0; i < n; i++) {
        SolverBody& s = bodies[(size_t)i];
        if (!s.moves) continue;
        CPhysicObject* B = Objects[i];
        B->Force = vadd(B->Force, vscale(s.J, 1.0f / dt));
        B->Torque = vadd(B->Torque, vscale(s.T, 1.0f / dt));
    }

    // Keep the contacts for the next sub-step's warm start, by owner.
    previousContacts.swap(contacts);
    previousOwner.assign((size_t)n, nullptr);
    previousFirst.assign((size_t)n, 0);
    previousCount.assign((size_t)n, 0);
    for (size_t p = 0; p < previousContacts.size(); p++) {
        const int a = previousContacts[p].a;
        if (previousCount[(size_t)a] == 0) previousFirst[(size_t)a] = (int)p;
        previousCount[(size_t)a]++;
        previousOwner[(size_t)a] = Objects[a];
    }
    previousDt = dt;

    sleepIslands();
}

namespace {

// Impulse P at contact k: +P on body a, -P on body b when it moves; on the velocities (pseudo
// false) or on the position-correction velocities (pseudo true).
// A body that takes no impulses is never written: islands solved at once may share it.
// These three run in the solve's innermost loops: inlined there, each call site keeps only its
// own branch.
template <class Contact, class Body>
inline __attribute__((always_inline)) void apply(std::vector<Body>& bodies, const Contact& k, const CVector& P, bool pseudo)
{
    Body& sa = bodies[(size_t)k.a];
    if (sa.moves) {
        CVector& va = pseudo ? sa.pv : sa.v;
        CVector& wa = pseudo ? sa.pw : sa.w;
        va = vadd(va, vscale(P, sa.invMass));
        wa = vadd(wa, mul3(sa.invI, vcross(k.rA, P)));
    }
    if (k.bMoves) {
        Body& sb = bodies[(size_t)k.b];
        CVector& vb = pseudo ? sb.pv : sb.v;
        CVector& wb = pseudo ? sb.pw : sb.w;
        vb = vsub(vb, vscale(P, sb.invMass));
        wb = vsub(wb, mul3(sb.invI, vcross(k.rB, P)));
    }
}

// Velocity of a's point relative to b's.
template <class Contact, class Body>
inline __attribute__((always_inline)) CVector relative(const std::vector<Body>& bodies, const Contact& k, bool pseudo)
{
    const Body& sa = bodies[(size_t)k.a];
    CVector v = pseudo ? vadd(sa.pv, vcross(sa.pw, k.rA)) : vadd(sa.v, vcross(sa.w, k.rA));
    if (k.b >= 0) {
        const Body& sb = bodies[(size_t)k.b];
        v = vsub(v, pseudo ? vadd(sb.pv, vcross(sb.pw, k.rB)) : vadd(sb.v, vcross(sb.w, k.rB)));
    }
    return v;
}

// Angular impulse L (a vector): +L on body a, -L on body b when it moves.
template <class Contact, class Body>
inline __attribute__((always_inline)) void turn(std::vector<Body>& bodies, const Contact& k, const CVector& L)
{
    Body& sa = bodies[(size_t)k.a];
    if (sa.moves) sa.w = vadd(sa.w, mul3(sa.invI, L));
    if (k.bMoves) {
        Body& sb = bodies[(size_t)k.b];
        sb.w = vsub(sb.w, mul3(sb.invI, L));
    }
}

}  // namespace

void CPhysic::solveIsland(int island)
{
    const float dt = Dt;
    const int* first = islandOrder.data() + islandStart[(size_t)island];
    const int* last = islandOrder.data() + islandStart[(size_t)island + 1];
    auto at = [&](const int* p) -> SolverContact& { return contacts[(size_t)*p]; };
    // Warm start.
    for (const int* p = first; p < last; p++) {
        const SolverContact& k = at(p);
        apply(bodies, k, vadd(vscale(k.n, k.Pn), vadd(vscale(k.t1, k.Pt1), vscale(k.t2, k.Pt2))), false);
        if (k.spin > 0.0f) turn(bodies, k, vadd(vscale(k.n, k.Ps), vadd(vscale(k.t1, k.Pr1), vscale(k.t2, k.Pr2))));
    }
    auto normal = [&](SolverContact& k) {
        const CVector v = relative(bodies, k, false);
        const float Pn = std::max(k.Pn - k.massN * (vdot(v, k.n) - k.bias), 0.0f);
        apply(bodies, k, vscale(k.n, Pn - k.Pn), false);
        k.Pn = Pn;
    };
    // Friction within the cone of the normal impulse, and for a sphere against turning about the
    // normal.
    auto friction = [&](SolverContact& k) {
        if (!(k.mu > 0.0f)) return;
        const CVector v = relative(bodies, k, false);
        float n1 = k.Pt1 - k.massT1 * vdot(v, k.t1), n2 = k.Pt2 - k.massT2 * vdot(v, k.t2);
        const float limit = k.mu * k.Pn, len2 = n1 * n1 + n2 * n2;
        if (len2 > limit * limit) {
            const float s = len2 > 0.0f ? limit / std::sqrt(len2) : 0.0f;
            n1 *= s;
            n2 *= s;
        }
        apply(bodies, k, vadd(vscale(k.t1, n1 - k.Pt1), vscale(k.t2, n2 - k.Pt2)), false);
        k.Pt1 = n1;
        k.Pt2 = n2;
        if (k.spin > 0.0f) {
            CVector w = bodies[(size_t)k.a].w;
            if (k.b >= 0) w = vsub(w, bodies[(size_t)k.b].w);
            // Turning about the normal, held by the patch's friction.
            const float lim = k.mu * k.Pn * k.spin;
            const float Ps = std::max(-lim, std::min(lim, k.Ps - k.massS * vdot(w, k.n)));
            // Rolling, held by the patch's lever: the normal force acts ahead of the centre.
            float r1 = k.Pr1 - k.massR1 * vdot(w, k.t1), r2 = k.Pr2 - k.massR2 * vdot(w, k.t2);
            const float roll = k.Pn * k.spin, len2 = r1 * r1 + r2 * r2;
            if (len2 > roll * roll) {
                const float s = len2 > 0.0f ? roll / std::sqrt(len2) : 0.0f;
                r1 *= s;
                r2 *= s;
            }
            turn(bodies, k, vadd(vscale(k.n, Ps - k.Ps), vadd(vscale(k.t1, r1 - k.Pr1), vscale(k.t2, r2 - k.Pr2))));
            k.Ps = Ps;
            k.Pr1 = r1;
            k.Pr2 = r2;
        }
    };
    // The contacts of one pair with one thing (a manifold) lie one after the other.
    auto sameManifold = [&](const SolverContact& x, const SolverContact& y) {
        return x.a == y.a && x.b == y.b && x.kind == y.kind && x.index == y.index;
    };
    // Sequential impulses, manifold by manifold: the normal impulses (never pulling) in two
    // sweeps each way, so that a patch held at several points, such as a box face on a box
    // face, holds without turning the bodies as the points taken one after the other do; then
    // the manifold's friction. A long sub-step takes more passes, up to four times as many, so
    // that the passes per second of a tall stack stay as they are at a fine step.
    for (int it = 0; it < solvePasses; it++)
        for (const int* m = first; m < last;) {
            const int* end = m + 1;
            while (end < last && sameManifold(at(end), at(m))) end++;
            if (end - m == 1) {
                normal(at(m));
            } else {
                for (int sweep = 0; sweep < 2; sweep++) {
                    for (const int* p = m; p < end; p++) normal(at(p));
                    for (const int* p = end - 1; p >= m; p--) normal(at(p));
                }
            }
            for (const int* p = m; p < end; p++) friction(at(p));
            m = end;
        }
    // Position correction on separate velocities: a fifth of the depth beyond the slop per
    // sub-step, never pulling.
    for (int it = 0; it < solvePositionPasses; it++)
        for (const int* p = first; p < last; p++) {
            SolverContact& k = at(p);
            if (!(k.depth > k.slop)) continue;
            const float target = 0.2f * (k.depth - k.slop) / dt;
            const float Pp = std::max(k.Pp + k.massN * (target - vdot(relative(bodies, k, true), k.n)), 0.0f);
            apply(bodies, k, vscale(k.n, Pp - k.Pp), true);
            k.Pp = Pp;
        }
    // The impulses each body received.
    for (const int* p = first; p < last; p++) {
        const SolverContact& k = at(p);
        const CVector P = vadd(vscale(k.n, k.Pn), vadd(vscale(k.t1, k.Pt1), vscale(k.t2, k.Pt2)));
        SolverBody& sa = bodies[(size_t)k.a];
        const CVector L = vadd(vscale(k.n, k.Ps), vadd(vscale(k.t1, k.Pr1), vscale(k.t2, k.Pr2)));
        if (sa.moves) {
            sa.J = vadd(sa.J, P);
            sa.T = vadd(sa.T, vadd(vcross(k.rA, P), L));
        }
        if (k.bMoves) {
            SolverBody& sb = bodies[(size_t)k.b];
            sb.J = vsub(sb.J, P);
            sb.T = vsub(sb.T, vadd(vcross(k.rB, P), L));
        }
    }
}

void CPhysic::sleepIslands()
{
    const int n = nObjects;
    if (StaticDetermination < 0) return;
    // Bodies the step integrates take part; jointed bodies rest by their chain's own test.
    auto member = [&](int i) { return bodies[(size_t)i].moves && !Objects[i]->Jointed; };
    std::vector<int>& parent = islandParent;
    parent.resize((size_t)n);
    for (int i = 0; i < n; i++) parent[(size_t)i] = i;
    // Per island: bit 0 every body rests, bit 1 it is held (by a plane, a mesh, water, or a body
    // outside the islands: immovable, asleep or jointed), bit 2 a force pulls it.
    std::vector<unsigned char>& flags = islandFlags;
    flags.assign((size_t)n, 1);
    std::vector<unsigned char>& held = islandHeld;
    held.assign((size_t)n, 0);
    for (const SolverContact& k : previousContacts) {
        const bool ma = member(k.a), mb = k.b >= 0 && member(k.b);
        if (ma && mb) {
            const int ra = root(parent, k.a), rb = root(parent, k.b);
            if (ra != rb) parent[(size_t)std::max(ra, rb)] = std::min(ra, rb);
        } else if (ma) {
            held[(size_t)k.a] = 1;
        } else if (mb) {
            held[(size_t)k.b] = 1;
        }
    }
    for (int i = 0; i < n; i++) {
        if (!member(i)) continue;
        CPhysicObject* B = Objects[i];
        const SolverBody& s = bodies[(size_t)i];
        // Still: the velocities the body leaves the sub-step with are below the rest thresholds.
        // A body pulled by a force rests only once it has been still for RestWindow: a body slow
        // for a moment (at the top of a bounce or a swing, or starting to slide) is not at rest,
        // while the solver's small jitter in a pile or a tower does not keep it awake.
        const bool moving = s.v.Norme2() > CONSTANT_STATIC_VELOCITY_SQUARE ||
                            s.w.Norme2() > CONSTANT_STATIC_TORQUE_SQUARE || B->Push.Norme2() > SMALLF;
        B->RestTime = moving ? 0.0f : B->RestTime + Dt;
        bool rests = false;
        if (moving) {
            if (B->AwakeCount < StaticDetermination) B->AwakeCount = StaticDetermination;
        } else if (B->AwakeCount > 0) {
            B->AwakeCount--;
        } else {
            rests = !s.pulled || B->RestTime >= RestWindow;
        }
        unsigned char& f = flags[(size_t)root(parent, i)];
        if (!rests) f &= (unsigned char)~1;
        if (held[(size_t)i] || (B->ContactBits & 4)) f |= 2;
        if (s.pulled) f |= 4;
    }
    int group = 0;
    for (int i = 0; i < n; i++) {
        if (!member(i)) continue;
        const int r = root(parent, i);
        const unsigned char f = flags[(size_t)r];
        if (!(f & 1) || ((f & 4) && !(f & 2))) continue;
        if (r == i) group = ++sleepGroups;
        CPhysicObject* B = Objects[i];
        B->Sleeping = true;
        B->SleepGroup = r == i ? group : Objects[r]->SleepGroup;
        B->Velocity.Init(0, 0, 0);
        B->Omega.Init(0, 0, 0);
        B->Force.Init(0, 0, 0);
        B->Torque.Init(0, 0, 0);
        bodies[(size_t)i].pv = bodies[(size_t)i].pw = vmake(0, 0, 0);
    }
}
