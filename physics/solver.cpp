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

#include <immintrin.h>
#include <sched.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int CPhysicLanes = 8;

// 3 x 3 part of a world inertia matrix (symmetric, by its rows), applied to a vector.
CVector mul3(const SolverVec (&m)[3], const CVector& v)
{
    return vmake(v.x * m[0].x + v.y * m[1].x + v.z * m[2].x, v.x * m[0].y + v.y * m[1].y + v.z * m[2].y,
                 v.x * m[0].z + v.y * m[1].z + v.z * m[2].z);
}

CVector cv(const SolverVec& v) { return vmake(v.x, v.y, v.z); }
SolverVec sv(const CVector& v) { return {v.x, v.y, v.z, 0.0f}; }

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
            s.invI[r] = s.moves ? SolverVec{B->InertiaInvWorld.m[r][0], B->InertiaInvWorld.m[r][1], B->InertiaInvWorld.m[r][2], 0.0f}
                                : SolverVec{0.0f, 0.0f, 0.0f, 0.0f};
        if (B->Sleeping) {
            s.v = s.w = SolverVec{0.0f, 0.0f, 0.0f, 0.0f};
        } else {
            s.v = sv(vadd(B->Velocity, vscale(B->Force, dt * s.invMass)));
            s.w = sv(vadd(B->Omega, vscale(mul3(s.invI, B->Torque), dt)));
        }
        s.pv = s.pw = s.J = s.T = SolverVec{0.0f, 0.0f, 0.0f, 0.0f};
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
            const CVector n = c.normal;
            k.n = sv(n);
            k.depth = c.depth;
            const CVector rA = vsub(c.point, A->Position);
            const CVector rB = k.b >= 0 ? vsub(c.point, k.other->Position) : vmake(0, 0, 0);
            k.rA = sv(rA);
            k.rB = sv(rB);
            const float imB = bMoves ? sb->invMass : 0.0f;
            auto effectiveMass = [&](const CVector& d) {
                float w = sa.invMass + imB + vdot(vcross(mul3(sa.invI, vcross(rA, d)), rA), d);
                if (bMoves) w += vdot(vcross(mul3(sb->invI, vcross(rB, d)), rB), d);
                return w > 0.0f ? 1.0f / w : 0.0f;
            };
            k.massN = effectiveMass(n);
            if (!(k.massN > 0.0f)) continue;  // two immovable things: nothing to solve
            CVector vrel = vadd(cv(sa.v), vcross(cv(sa.w), rA));
            if (sb) vrel = vsub(vrel, vadd(cv(sb->v), vcross(cv(sb->w), rB)));
            const float vn = vdot(vrel, n);
            const CVector vt = vsub(vrel, vscale(n, vn));
            const float vt2 = vt.Norme2();
            const CVector t1 = vt2 > 1e-12f ? vscale(vt, 1.0f / std::sqrt(vt2)) : perpendicular(n);
            const CVector t2 = vcross(n, t1);
            k.t1 = sv(t1);
            k.t2 = sv(t2);
            k.massT1 = effectiveMass(t1);
            k.massT2 = effectiveMass(t2);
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
                k.massS = angularMass(n);
                CVector w = A->Omega;
                if (k.other && !k.other->Sleeping) w = vsub(w, k.other->Omega);
                const CVector roll = vsub(w, vscale(n, vdot(w, n)));
                const bool held = roll.Norme2() * ball * ball <= CONSTANT_STATIC_VELOCITY_SQUARE;
                k.massR1 = held ? angularMass(t1) : 0.0f;
                k.massR2 = held ? angularMass(t2) : 0.0f;
                if (!(k.massS > 0.0f)) k.spin = 0.0f;
            }
            // Restitution from the approach speed; slow approaches (resting) do not bounce.
            // The rebound answers the speed the bodies met with, not that speed plus the force of
            // the sub-step to come: a ball of restitution 1 then rises back to where it fell from.
            CVector met = vadd(A->Velocity, vcross(A->Omega, rA));
            if (k.other && !k.other->Sleeping) met = vsub(met, vadd(k.other->Velocity, vcross(k.other->Omega, rB)));
            const float approach = vdot(met, n);
            k.bias = approach < -RESTITUTION_SPEED ? -k.e * approach : 0.0f;
            k.Pn = k.Pt1 = k.Pt2 = k.Pp = k.Ps = k.Pr1 = k.Pr2 = 0.0f;
            k.slop = std::min(0.005f, 0.05f * std::min(A->Radius, k.other ? k.other->Radius : A->Radius));
            k.local = toLocal(A, rA);
            // Warm start from the same contact of the sub-step before.
            if (a < (int)previousOwner.size() && previousOwner[(size_t)a] == A) {
                const float tol = 0.05f * A->Radius + 1e-3f;
                for (int p = previousFirst[(size_t)a], e = p + previousCount[(size_t)a]; p < e; p++) {
                    const SolverContact& o = previousContacts[(size_t)p];
                    if (o.other != k.other || o.kind != k.kind || o.index != k.index) continue;
                    if (vdist2(o.local, k.local) > tol * tol || vdot(cv(o.n), n) < 0.95f) continue;
                    k.Pn = o.Pn * scale;
                    // The tangential impulse keeps its direction, in the new tangents.
                    const CVector T = vadd(vscale(cv(o.t1), o.Pt1), vscale(cv(o.t2), o.Pt2));
                    k.Pt1 = vdot(T, t1) * scale;
                    k.Pt2 = vdot(T, t2) * scale;
                    k.Ps = o.Ps * scale;
                    const CVector R = vadd(vscale(cv(o.t1), o.Pr1), vscale(cv(o.t2), o.Pr2));
                    k.Pr1 = k.massR1 > 0.0f ? vdot(R, t1) * scale : 0.0f;
                    k.Pr2 = k.massR2 > 0.0f ? vdot(R, t2) * scale : 0.0f;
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
    // Islands whose solve outweighs four passes the pool pays for are shared by the pool's
    // threads (solveShared), each thread taking first the manifolds of its own share of the
    // bodies; the others are solved each by one thread.
    const int members = PhysicMultithreadToggle && Workers && Workers->nThreads > 0 ? Workers->nThreads + 1 : 1;
    auto shared = [&](int i) {
        const long cost = (long)(islandStart[(size_t)i + 1] - islandStart[(size_t)i]) * (solvePasses + 2);
        return members > 1 && cost >= 4L * PoolWork;
    };
    // Each island's manifolds by wave (a counting sort, stable within a wave).
    bodyWave.assign((size_t)n, 0);
    manifoldOrder.clear();
    manifoldStart.resize((size_t)islands + 1);
    solveItems.clear();
    solveItemStart.resize((size_t)islands + 1);
    solveWaveStart.clear();
    solveWaveFirst.resize((size_t)islands + 1);
    laneGroups.clear();
    int slotCount = 0;
    auto sameManifold = [&](const SolverContact& x, const SolverContact& y) {
        return x.a == y.a && x.b == y.b && x.kind == y.kind && x.index == y.index;
    };
    for (int i = 0; i < islands; i++) {
        manifoldStart[(size_t)i] = (int)manifoldOrder.size();
        manifoldScratch.clear();
        manifoldWave.clear();
        int waves = 0;
        for (int p = islandStart[(size_t)i], last = islandStart[(size_t)i + 1]; p < last;) {
            const SolverContact& k = contacts[(size_t)islandOrder[(size_t)p]];
            int e = p + 1;
            while (e < last && sameManifold(contacts[(size_t)islandOrder[(size_t)e]], k)) e++;
            const bool aMoves = bodies[(size_t)k.a].moves;
            int w = aMoves ? bodyWave[(size_t)k.a] : 0;
            if (k.bMoves) w = std::max(w, bodyWave[(size_t)k.b]);
            w++;
            if (aMoves) bodyWave[(size_t)k.a] = w;
            if (k.bMoves) bodyWave[(size_t)k.b] = w;
            waves = std::max(waves, w);
            manifoldScratch.push_back({p, e - p});
            manifoldWave.push_back(w);
            p = e;
        }
        waveCount.assign((size_t)waves + 1, 0);
        for (int w : manifoldWave) waveCount[(size_t)w]++;
        waveFirst.resize((size_t)waves + 1);
        for (int w = 0, sum = (int)manifoldOrder.size(); w <= waves; w++) {
            const int c = waveCount[(size_t)w];
            waveFirst[(size_t)w] = waveCount[(size_t)w] = sum;
            sum += c;
        }
        manifoldOrder.resize(manifoldOrder.size() + manifoldScratch.size());
        for (size_t m = 0; m < manifoldScratch.size(); m++) manifoldOrder[(size_t)waveCount[(size_t)manifoldWave[m]]++] = manifoldScratch[m];
        // The island's items, wave by wave: the wave's manifolds of one to four contacts without
        // a patch, by their number of contacts, eight side by side (three at least, or alone),
        // then the others alone; in a shared island, so for each thread's share in turn.
        solveItemStart[(size_t)i] = (int)solveItems.size();
        auto lanesFit = [&](const Manifold& mf) {
            if (mf.count > 4) return false;
            for (int p = mf.first; p < mf.first + mf.count; p++)
                if (contacts[(size_t)islandOrder[(size_t)p]].spin > 0.0f) return false;
            return true;
        };
        solveWaveFirst[(size_t)i] = (int)solveWaveStart.size();
        const int shares = shared(i) ? members : 1;
        auto shareOf = [&](const Manifold& mf) { return (int)((long)contacts[(size_t)islandOrder[(size_t)mf.first]].a * shares / n); };
        for (int w = 1; w <= waves; w++)
            for (int share = 0; share < shares; share++) {
                solveWaveStart.push_back((int)solveItems.size());
                const int wFirst = waveFirst[(size_t)w], wEnd = waveCount[(size_t)w];
                for (int c = 1; c <= 4; c++) {
                    int chunk[LANES], lanes = 0;
                    auto flush = [&] {
                        if (lanes >= 3) {
                            solveItems.push_back((int)laneGroups.size());
                            LaneGroup& g = laneGroups.emplace_back();
                            g.lanes = lanes;
                            g.count = c;
                            g.slot = slotCount;
                            slotCount += c;
                            for (int l = 0; l < lanes; l++) g.manifold[l] = chunk[l];
                        } else {
                            for (int l = 0; l < lanes; l++) solveItems.push_back(-1 - chunk[l]);
                        }
                        lanes = 0;
                    };
                    for (int m = wFirst; m < wEnd; m++) {
                        const Manifold& mf = manifoldOrder[(size_t)m];
                        if (mf.count != c || !lanesFit(mf) || shareOf(mf) != share) continue;
                        chunk[lanes++] = m;
                        if (lanes == LANES) flush();
                    }
                    flush();
                }
                for (int m = wFirst; m < wEnd; m++)
                    if (!lanesFit(manifoldOrder[(size_t)m]) && shareOf(manifoldOrder[(size_t)m]) == share) solveItems.push_back(-1 - m);
            }
        solveWaveStart.push_back((int)solveItems.size());
    }
    manifoldStart[(size_t)islands] = (int)manifoldOrder.size();
    solveItemStart[(size_t)islands] = (int)solveItems.size();
    solveWaveFirst[(size_t)islands] = (int)solveWaveStart.size();
    laneSlots.resize((size_t)slotCount);
    // The largest islands first, so that the pool's threads finish together; islands of one size
    // in their order (a sort that needs no buffer).
    islandJobs.resize((size_t)islands);
    for (int i = 0; i < islands; i++) islandJobs[(size_t)i] = i;
    std::sort(islandJobs.begin(), islandJobs.end(), [&](int x, int y) {
        const int sx = islandStart[(size_t)x + 1] - islandStart[(size_t)x];
        const int sy = islandStart[(size_t)y + 1] - islandStart[(size_t)y];
        return sx > sy || (sx == sy && x < y);
    });
    sharedIslands.clear();
    int alone = 0;
    for (int i : islandJobs) {
        if (shared(i)) sharedIslands.push_back(i);
        else islandJobs[(size_t)alone++] = i;
    }
    runPass(PhysicThread::SOLVE, islandJobs.data(), alone);
    for (int i : sharedIslands) {
        shareIsland(i, members);
        solveIslandPart(i, 0, 0);
        sharedMembers.resize((size_t)members);
        for (int m = 0; m < members; m++) sharedMembers[(size_t)m] = m;
        Workers->Run(PhysicThread::SOLVE_SHARED, sharedMembers.data(), (int)sharedMembers.size());
        solveIslandPart(i, 2, 0);
    }

    // The impulses become force and torque of the next integration.
    for (int i = 0; i < n; i++) {
        SolverBody& s = bodies[(size_t)i];
        if (!s.moves) continue;
        CPhysicObject* B = Objects[i];
        B->Force = vadd(B->Force, vscale(cv(s.J), 1.0f / dt));
        B->Torque = vadd(B->Torque, vscale(cv(s.T), 1.0f / dt));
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

// The solve's vector operations, four lanes at once: each lane takes the operations of its
// component that the three-float forms take, in the same order, so the same values.
inline __m128 ld(const SolverVec& v) { return _mm_load_ps(&v.x); }
inline void st(SolverVec& v, __m128 x) { _mm_store_ps(&v.x, x); }
inline __m128 splat(float s) { return _mm_set1_ps(s); }
inline __m128 cross4(__m128 a, __m128 b)
{
    const __m128 a1 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)), b1 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 a2 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2)), b2 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    return _mm_sub_ps(_mm_mul_ps(a1, b1), _mm_mul_ps(a2, b2));
}
// x a.x + y a.y, then + z a.z.
inline float dot4(__m128 a, __m128 b)
{
    const __m128 p = _mm_mul_ps(a, b);
    return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(p, _mm_shuffle_ps(p, p, 1)), _mm_movehl_ps(p, p)));
}
// v.x row 0 + v.y row 1, then + v.z row 2.
inline __m128 mulI(const SolverVec (&m)[3], __m128 v)
{
    const __m128 x = _mm_shuffle_ps(v, v, 0x00), y = _mm_shuffle_ps(v, v, 0x55), z = _mm_shuffle_ps(v, v, 0xaa);
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, ld(m[0])), _mm_mul_ps(y, ld(m[1]))), _mm_mul_ps(z, ld(m[2])));
}
// a x + (b y + c z).
inline __m128 combine(__m128 a, float x, __m128 b, float y, __m128 c, float z)
{
    return _mm_add_ps(_mm_mul_ps(a, splat(x)), _mm_add_ps(_mm_mul_ps(b, splat(y)), _mm_mul_ps(c, splat(z))));
}

// (x, y) scaled back onto the disc of radius `limit` when it lies beyond it.
inline void clampToDisc(float& x, float& y, float limit)
{
    const float len2 = x * x + y * y;
    if (len2 > limit * limit) {
        const float s = len2 > 0.0f ? limit / std::sqrt(len2) : 0.0f;
        x *= s;
        y *= s;
    }
}

// Eight lanes as two vectors of four, so that the two halves' chains of operations run side by
// side: the same operations on each lane as on one float.
struct L8 {
    __m128 lo, hi;
};
inline L8 load8(const float* p) { return {_mm_load_ps(p), _mm_load_ps(p + 4)}; }
inline L8 mask8(const unsigned* p) { return load8(reinterpret_cast<const float*>(p)); }
inline void store8(float* p, L8 x)
{
    _mm_store_ps(p, x.lo);
    _mm_store_ps(p + 4, x.hi);
}
inline L8 operator+(L8 x, L8 y) { return {_mm_add_ps(x.lo, y.lo), _mm_add_ps(x.hi, y.hi)}; }
inline L8 operator-(L8 x, L8 y) { return {_mm_sub_ps(x.lo, y.lo), _mm_sub_ps(x.hi, y.hi)}; }
inline L8 operator*(L8 x, L8 y) { return {_mm_mul_ps(x.lo, y.lo), _mm_mul_ps(x.hi, y.hi)}; }
inline L8 operator/(L8 x, L8 y) { return {_mm_div_ps(x.lo, y.lo), _mm_div_ps(x.hi, y.hi)}; }
inline L8 operator&(L8 x, L8 y) { return {_mm_and_ps(x.lo, y.lo), _mm_and_ps(x.hi, y.hi)}; }
inline L8 sqrt8(L8 x) { return {_mm_sqrt_ps(x.lo), _mm_sqrt_ps(x.hi)}; }
inline L8 less8(L8 x, L8 y) { return {_mm_cmplt_ps(x.lo, y.lo), _mm_cmplt_ps(x.hi, y.hi)}; }
// m ? t : f, lane by lane (m all ones or all zeros).
inline L8 pick8(L8 m, L8 t, L8 f)
{
    return {_mm_or_ps(_mm_and_ps(m.lo, t.lo), _mm_andnot_ps(m.lo, f.lo)), _mm_or_ps(_mm_and_ps(m.hi, t.hi), _mm_andnot_ps(m.hi, f.hi))};
}
// std::max(x, 0.0f): 0 where x < 0, else x.
inline L8 notBelowZero(L8 x)
{
    const __m128 z = _mm_setzero_ps();
    return {_mm_andnot_ps(_mm_cmplt_ps(x.lo, z), x.lo), _mm_andnot_ps(_mm_cmplt_ps(x.hi, z), x.hi)};
}
struct V8 {
    L8 x, y, z;
};
inline V8 loadV8(const float (&p)[3][CPhysicLanes]) { return {load8(p[0]), load8(p[1]), load8(p[2])}; }
inline V8 operator+(const V8& a, const V8& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V8 operator-(const V8& a, const V8& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V8 operator*(const V8& a, L8 s) { return {a.x * s, a.y * s, a.z * s}; }
inline V8 cross8(const V8& a, const V8& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline L8 dot8(const V8& a, const V8& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V8 pick8(L8 m, const V8& t, const V8& f) { return {pick8(m, t.x, f.x), pick8(m, t.y, f.y), pick8(m, t.z, f.z)}; }
// The inverse inertia (row r column c at 3 r + c) applied: v.x row 0 + v.y row 1, then + v.z row 2.
inline V8 mulI8(const L8 (&I)[9], const V8& v)
{
    return {v.x * I[0] + v.y * I[3] + v.z * I[6], v.x * I[1] + v.y * I[4] + v.z * I[7], v.x * I[2] + v.y * I[5] + v.z * I[8]};
}
// The x, y and z of eight solver vectors (a null pointer for zero), lane by lane, and back.
inline V8 gatherV8(const SolverVec* const (&p)[CPhysicLanes])
{
    static const SolverVec none = {0.0f, 0.0f, 0.0f, 0.0f};
    __m128 r[8];
    for (int l = 0; l < 8; l++) r[l] = _mm_load_ps(&(p[l] ? *p[l] : none).x);
    _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
    _MM_TRANSPOSE4_PS(r[4], r[5], r[6], r[7]);
    return {{r[0], r[4]}, {r[1], r[5]}, {r[2], r[6]}};
}
inline void scatterV8(const V8& v, SolverVec* const (&p)[CPhysicLanes])
{
    __m128 r[8] = {v.x.lo, v.y.lo, v.z.lo, _mm_setzero_ps(), v.x.hi, v.y.hi, v.z.hi, _mm_setzero_ps()};
    _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
    _MM_TRANSPOSE4_PS(r[4], r[5], r[6], r[7]);
    for (int l = 0; l < 8; l++)
        if (p[l]) _mm_store_ps(&p[l]->x, r[l]);
}

// Impulse P at contact k: +P on body a, -P on body b when it moves; on the velocities (pseudo
// false) or on the position-correction velocities (pseudo true).
// A body that takes no impulses is never written: islands solved at once may share it.
// These three run in the solve's innermost loops: inlined there, each call site keeps only its
// own branch.
template <class Contact, class Body>
inline __attribute__((always_inline)) void apply(std::vector<Body>& bodies, const Contact& k, __m128 P, bool pseudo)
{
    Body& sa = bodies[(size_t)k.a];
    if (sa.moves) {
        SolverVec& va = pseudo ? sa.pv : sa.v;
        SolverVec& wa = pseudo ? sa.pw : sa.w;
        st(va, _mm_add_ps(ld(va), _mm_mul_ps(P, splat(sa.invMass))));
        st(wa, _mm_add_ps(ld(wa), mulI(sa.invI, cross4(ld(k.rA), P))));
    }
    if (k.bMoves) {
        Body& sb = bodies[(size_t)k.b];
        SolverVec& vb = pseudo ? sb.pv : sb.v;
        SolverVec& wb = pseudo ? sb.pw : sb.w;
        st(vb, _mm_sub_ps(ld(vb), _mm_mul_ps(P, splat(sb.invMass))));
        st(wb, _mm_sub_ps(ld(wb), mulI(sb.invI, cross4(ld(k.rB), P))));
    }
}

// Velocity of a's point relative to b's.
template <class Contact, class Body>
inline __attribute__((always_inline)) __m128 relative(const std::vector<Body>& bodies, const Contact& k, bool pseudo)
{
    const Body& sa = bodies[(size_t)k.a];
    __m128 v = _mm_add_ps(ld(pseudo ? sa.pv : sa.v), cross4(ld(pseudo ? sa.pw : sa.w), ld(k.rA)));
    if (k.b >= 0) {
        const Body& sb = bodies[(size_t)k.b];
        v = _mm_sub_ps(v, _mm_add_ps(ld(pseudo ? sb.pv : sb.v), cross4(ld(pseudo ? sb.pw : sb.w), ld(k.rB))));
    }
    return v;
}

// Angular impulse L (a vector): +L on body a, -L on body b when it moves.
template <class Contact, class Body>
inline __attribute__((always_inline)) void turn(std::vector<Body>& bodies, const Contact& k, __m128 L)
{
    Body& sa = bodies[(size_t)k.a];
    if (sa.moves) st(sa.w, _mm_add_ps(ld(sa.w), mulI(sa.invI, L)));
    if (k.bMoves) {
        Body& sb = bodies[(size_t)k.b];
        st(sb.w, _mm_sub_ps(ld(sb.w), mulI(sb.invI, L)));
    }
}

}  // namespace

void CPhysic::solveIslandPart(int island, int part, int item)
{
    const float dt = Dt;
    const int* first = islandOrder.data() + islandStart[(size_t)island];
    const int* last = islandOrder.data() + islandStart[(size_t)island + 1];
    auto at = [&](const int* p) -> SolverContact& { return contacts[(size_t)*p]; };
    const int* items = solveItems.data() + solveItemStart[(size_t)island];
    const int* itemsEnd = solveItems.data() + solveItemStart[(size_t)island + 1];
    // Sequential impulses, manifold by manifold (the contacts of one pair with one thing, which
    // lie one after the other): the normal impulses (never pulling) in two sweeps each way, so
    // that a patch held at several points, such as a box face on a box face, holds without
    // turning the bodies as the points taken one after the other do; then the manifold's
    // friction. A long sub-step takes more passes, up to four times as many, so that the passes
    // per second of a tall stack stay as they are at a fine step. The passes take the island's
    // items: lane groups, and manifolds alone, whose two bodies are held in registers through
    // the manifold's work (its contacts share them), read before and written after.
    const int* order = islandOrder.data();
    const __m128 zero = _mm_setzero_ps();
    auto solo = [&](const Manifold* mf) {
        const int* m = order + mf->first;
        const int* end = m + mf->count;
        const SolverContact& k0 = at(m);
        SolverBody& sa = bodies[(size_t)k0.a];
        const bool aMoves = sa.moves, bMoves = k0.bMoves, hasB = k0.b >= 0;
        SolverBody& sb = bodies[(size_t)(hasB ? k0.b : k0.a)];
        __m128 va = ld(sa.v), wa = ld(sa.w);
        __m128 vb = hasB ? ld(sb.v) : zero, wb = hasB ? ld(sb.w) : zero;
        const float ima = sa.invMass, imb = sb.invMass;
        // Velocity of a's point relative to b's.
        auto relative = [&](const SolverContact& k) {
            const __m128 v = _mm_add_ps(va, cross4(wa, ld(k.rA)));
            return hasB ? _mm_sub_ps(v, _mm_add_ps(vb, cross4(wb, ld(k.rB)))) : v;
        };
        // Impulse P: +P on a, -P on b, each when it takes impulses.
        auto apply = [&](const SolverContact& k, __m128 P) {
            if (aMoves) {
                va = _mm_add_ps(va, _mm_mul_ps(P, splat(ima)));
                wa = _mm_add_ps(wa, mulI(sa.invI, cross4(ld(k.rA), P)));
            }
            if (bMoves) {
                vb = _mm_sub_ps(vb, _mm_mul_ps(P, splat(imb)));
                wb = _mm_sub_ps(wb, mulI(sb.invI, cross4(ld(k.rB), P)));
            }
        };
        auto normal = [&](SolverContact& k) {
            const __m128 v = relative(k);
            const float Pn = std::max(k.Pn - k.massN * (dot4(v, ld(k.n)) - k.bias), 0.0f);
            apply(k, _mm_mul_ps(ld(k.n), splat(Pn - k.Pn)));
            k.Pn = Pn;
        };
        // Friction within the cone of the normal impulse, and for a sphere against turning
        // about the normal.
        auto friction = [&](SolverContact& k) {
            if (!(k.mu > 0.0f)) return;
            const __m128 v = relative(k);
            const __m128 t1 = ld(k.t1), t2 = ld(k.t2);
            float n1 = k.Pt1 - k.massT1 * dot4(v, t1), n2 = k.Pt2 - k.massT2 * dot4(v, t2);
            clampToDisc(n1, n2, k.mu * k.Pn);
            apply(k, _mm_add_ps(_mm_mul_ps(t1, splat(n1 - k.Pt1)), _mm_mul_ps(t2, splat(n2 - k.Pt2))));
            k.Pt1 = n1;
            k.Pt2 = n2;
            if (k.spin > 0.0f) {
                const __m128 w = hasB ? _mm_sub_ps(wa, wb) : wa;
                // Turning about the normal, held by the patch's friction.
                const float lim = k.mu * k.Pn * k.spin;
                const float Ps = std::max(-lim, std::min(lim, k.Ps - k.massS * dot4(w, ld(k.n))));
                // Rolling, held by the patch's lever: the normal force acts ahead of the centre.
                float r1 = k.Pr1 - k.massR1 * dot4(w, t1), r2 = k.Pr2 - k.massR2 * dot4(w, t2);
                clampToDisc(r1, r2, k.Pn * k.spin);
                const __m128 L = combine(ld(k.n), Ps - k.Ps, t1, r1 - k.Pr1, t2, r2 - k.Pr2);
                if (aMoves) wa = _mm_add_ps(wa, mulI(sa.invI, L));
                if (bMoves) wb = _mm_sub_ps(wb, mulI(sb.invI, L));
                k.Ps = Ps;
                k.Pr1 = r1;
                k.Pr2 = r2;
            }
        };
        if (end - m == 1) {
            normal(at(m));
        } else {
            for (int sweep = 0; sweep < 2; sweep++) {
                for (const int* p = m; p < end; p++) normal(at(p));
                for (const int* p = end - 1; p >= m; p--) normal(at(p));
            }
        }
        for (const int* p = m; p < end; p++) friction(at(p));
        if (aMoves) {
            st(sa.v, va);
            st(sa.w, wa);
        }
        if (bMoves) {
            st(sb.v, vb);
            st(sb.w, wb);
        }
    };
    // A lane group's work: its manifolds' contacts solved side by side, each lane as the manifold
    // alone (the same operations in the same order on its values; a lane that takes no part in
    // an operation keeps its values).
    auto lanes = [&](const LaneGroup& g) {
        const SolverVec* pa[LANES];
        const SolverVec* pb[LANES];
        for (int l = 0; l < LANES; l++) {
            pa[l] = g.a[l] >= 0 ? &bodies[(size_t)g.a[l]].v : nullptr;
            pb[l] = g.b[l] >= 0 ? &bodies[(size_t)g.b[l]].v : nullptr;
        }
        const SolverVec* qa[LANES];
        const SolverVec* qb[LANES];
        for (int l = 0; l < LANES; l++) {
            qa[l] = g.a[l] >= 0 ? &bodies[(size_t)g.a[l]].w : nullptr;
            qb[l] = g.b[l] >= 0 ? &bodies[(size_t)g.b[l]].w : nullptr;
        }
        V8 va = gatherV8(pa), wa = gatherV8(qa), vb = gatherV8(pb), wb = gatherV8(qb);
        const L8 aM = mask8(g.aMask), bM = mask8(g.bMask), ima = load8(g.ima), imb = load8(g.imb);
        L8 Ia[9], Ib[9];
        for (int e = 0; e < 9; e++) {
            Ia[e] = load8(g.Ia[e]);
            Ib[e] = load8(g.Ib[e]);
        }
        // Without a body b, vb, wb and rB are zero and the relative velocity takes off +0: the
        // same value as without the term.
        auto relative = [&](const LaneSlot& q) {
            return (va + cross8(wa, loadV8(q.rA))) - (vb + cross8(wb, loadV8(q.rB)));
        };
        auto apply = [&](const LaneSlot& q, const V8& P, L8 am, L8 bm) {
            va = pick8(am, va + P * ima, va);
            wa = pick8(am, wa + mulI8(Ia, cross8(loadV8(q.rA), P)), wa);
            vb = pick8(bm, vb - P * imb, vb);
            wb = pick8(bm, wb - mulI8(Ib, cross8(loadV8(q.rB), P)), wb);
        };
        auto normal = [&](LaneSlot& q) {
            const L8 old = load8(q.Pn);
            const L8 Pn = notBelowZero(old - load8(q.massN) * (dot8(relative(q), loadV8(q.n)) - load8(q.bias)));
            apply(q, loadV8(q.n) * (Pn - old), aM, bM);
            store8(q.Pn, Pn);
        };
        auto friction = [&](LaneSlot& q) {
            const L8 on = mask8(q.fMask);
            const V8 v = relative(q), t1 = loadV8(q.t1), t2 = loadV8(q.t2);
            const L8 o1 = load8(q.Pt1), o2 = load8(q.Pt2);
            L8 n1 = o1 - load8(q.massT1) * dot8(v, t1), n2 = o2 - load8(q.massT2) * dot8(v, t2);
            const L8 limit = load8(q.mu) * load8(q.Pn), len2 = n1 * n1 + n2 * n2;
            const L8 over = less8(limit * limit, len2);
            const L8 zero8 = {_mm_setzero_ps(), _mm_setzero_ps()};
            const L8 s = pick8(less8(zero8, len2), limit / sqrt8(len2), zero8);
            n1 = pick8(over, n1 * s, n1);
            n2 = pick8(over, n2 * s, n2);
            apply(q, t1 * (n1 - o1) + t2 * (n2 - o2), aM & on, bM & on);
            store8(q.Pt1, pick8(on, n1, o1));
            store8(q.Pt2, pick8(on, n2, o2));
        };
        LaneSlot* q = laneSlots.data() + g.slot;
        if (g.count == 1) {
            normal(q[0]);
        } else {
            for (int sweep = 0; sweep < 2; sweep++) {
                for (int j = 0; j < g.count; j++) normal(q[j]);
                for (int j = g.count - 1; j >= 0; j--) normal(q[j]);
            }
        }
        for (int j = 0; j < g.count; j++) friction(q[j]);
        SolverVec* sa[LANES];
        SolverVec* sb[LANES];
        for (int l = 0; l < LANES; l++) {
            sa[l] = g.aMask[l] ? &bodies[(size_t)g.a[l]].v : nullptr;
            sb[l] = g.bMask[l] ? &bodies[(size_t)g.b[l]].v : nullptr;
        }
        scatterV8(va, sa);
        scatterV8(vb, sb);
        for (int l = 0; l < LANES; l++) {
            sa[l] = g.aMask[l] ? &bodies[(size_t)g.a[l]].w : nullptr;
            sb[l] = g.bMask[l] ? &bodies[(size_t)g.b[l]].w : nullptr;
        }
        scatterV8(wa, sa);
        scatterV8(wb, sb);
    };
    if (part == 1) {
        if (items[item] >= 0) lanes(laneGroups[(size_t)items[item]]);
        else solo(manifoldOrder.data() + (-1 - items[item]));
        return;
    }
    if (part == 0) {
        // Warm start.
        for (const int* p = first; p < last; p++) {
            const SolverContact& k = at(p);
            apply(bodies, k, combine(ld(k.n), k.Pn, ld(k.t1), k.Pt1, ld(k.t2), k.Pt2), false);
            if (k.spin > 0.0f) turn(bodies, k, combine(ld(k.n), k.Ps, ld(k.t1), k.Pr1, ld(k.t2), k.Pr2));
        }
        // The lane groups' values, lane by lane (an empty lane all zeros).
        for (const int* item = items; item < itemsEnd; item++) {
            if (*item < 0) continue;
            LaneGroup& g = laneGroups[(size_t)*item];
            for (int l = 0; l < LANES; l++) {
                const bool on = l < g.lanes;
                const Manifold& mf = manifoldOrder[(size_t)g.manifold[on ? l : 0]];
                const SolverContact& k0 = contacts[(size_t)order[mf.first]];
                const SolverBody* sa = on ? &bodies[(size_t)k0.a] : nullptr;
                const SolverBody* sb = on && k0.b >= 0 ? &bodies[(size_t)k0.b] : nullptr;
                g.a[l] = on ? k0.a : -1;
                g.b[l] = sb ? k0.b : -1;
                g.aMask[l] = sa && sa->moves ? ~0u : 0u;
                g.bMask[l] = on && k0.bMoves ? ~0u : 0u;
                g.ima[l] = sa ? sa->invMass : 0.0f;
                g.imb[l] = sb ? sb->invMass : 0.0f;
                for (int r = 0; r < 3; r++) {
                    const SolverVec none = {0.0f, 0.0f, 0.0f, 0.0f};
                    const SolverVec& ra = sa ? sa->invI[r] : none;
                    const SolverVec& rb = sb ? sb->invI[r] : none;
                    g.Ia[3 * r][l] = ra.x, g.Ia[3 * r + 1][l] = ra.y, g.Ia[3 * r + 2][l] = ra.z;
                    g.Ib[3 * r][l] = rb.x, g.Ib[3 * r + 1][l] = rb.y, g.Ib[3 * r + 2][l] = rb.z;
                }
                for (int j = 0; j < g.count; j++) {
                    LaneSlot& q = laneSlots[(size_t)(g.slot + j)];
                    const int c = on ? order[mf.first + j] : -1;
                    const SolverContact* k = on ? &contacts[(size_t)c] : nullptr;
                    const SolverVec none = {0.0f, 0.0f, 0.0f, 0.0f};
                    const SolverVec* vecs[5] = {k ? &k->n : &none, k ? &k->rA : &none, k ? &k->rB : &none, k ? &k->t1 : &none, k ? &k->t2 : &none};
                    float(*dst[5])[LANES] = {q.n, q.rA, q.rB, q.t1, q.t2};
                    for (int v = 0; v < 5; v++) {
                        dst[v][0][l] = vecs[v]->x;
                        dst[v][1][l] = vecs[v]->y;
                        dst[v][2][l] = vecs[v]->z;
                    }
                    q.massN[l] = k ? k->massN : 0.0f;
                    q.bias[l] = k ? k->bias : 0.0f;
                    q.massT1[l] = k ? k->massT1 : 0.0f;
                    q.massT2[l] = k ? k->massT2 : 0.0f;
                    q.mu[l] = k ? k->mu : 0.0f;
                    q.fMask[l] = k && k->mu > 0.0f ? ~0u : 0u;
                    q.Pn[l] = k ? k->Pn : 0.0f;
                    q.Pt1[l] = k ? k->Pt1 : 0.0f;
                    q.Pt2[l] = k ? k->Pt2 : 0.0f;
                    q.contact[l] = c;
                }
            }
        }
        return;
    }
    // The impulses the lanes accumulated, back to their contacts.
    for (const int* item = items; item < itemsEnd; item++) {
        if (*item < 0) continue;
        const LaneGroup& g = laneGroups[(size_t)*item];
        for (int j = 0; j < g.count; j++) {
            const LaneSlot& q = laneSlots[(size_t)(g.slot + j)];
            for (int l = 0; l < g.lanes; l++) {
                SolverContact& k = contacts[(size_t)q.contact[l]];
                k.Pn = q.Pn[l];
                k.Pt1 = q.Pt1[l];
                k.Pt2 = q.Pt2[l];
            }
        }
    }
    // Position correction on separate velocities: a fifth of the depth beyond the slop per
    // sub-step, never pulling.
    for (int it = 0; it < solvePositionPasses; it++)
        for (const int* p = first; p < last; p++) {
            SolverContact& k = at(p);
            if (!(k.depth > k.slop)) continue;
            const float target = 0.2f * (k.depth - k.slop) / dt;
            const float Pp = std::max(k.Pp + k.massN * (target - dot4(relative(bodies, k, true), ld(k.n))), 0.0f);
            apply(bodies, k, _mm_mul_ps(ld(k.n), splat(Pp - k.Pp)), true);
            k.Pp = Pp;
        }
    // The impulses each body received.
    for (const int* p = first; p < last; p++) {
        const SolverContact& k = at(p);
        const __m128 P = combine(ld(k.n), k.Pn, ld(k.t1), k.Pt1, ld(k.t2), k.Pt2);
        SolverBody& sa = bodies[(size_t)k.a];
        const __m128 L = combine(ld(k.n), k.Ps, ld(k.t1), k.Pr1, ld(k.t2), k.Pr2);
        if (sa.moves) {
            st(sa.J, _mm_add_ps(ld(sa.J), P));
            st(sa.T, _mm_add_ps(ld(sa.T), _mm_add_ps(cross4(ld(k.rA), P), L)));
        }
        if (k.bMoves) {
            SolverBody& sb = bodies[(size_t)k.b];
            st(sb.J, _mm_sub_ps(ld(sb.J), P));
            st(sb.T, _mm_sub_ps(ld(sb.T), _mm_add_ps(cross4(ld(k.rB), P), L)));
        }
    }
}

void CPhysic::shareIsland(int i, int members)
{
    sharedIsland = i;
    sharedShares = members;
    const int n = nObjects;
    // Each share's items, wave by wave.
    const int* waveStart = solveWaveStart.data() + solveWaveFirst[(size_t)i];
    const int waves = (solveWaveFirst[(size_t)i + 1] - solveWaveFirst[(size_t)i] - 1) / members;
    const int itemFirst = solveItemStart[(size_t)i], items = solveItemStart[(size_t)i + 1] - itemFirst;
    sharedOrder.resize((size_t)items);
    sharedOrderStart.resize((size_t)members + 1);
    sharedShareOf.resize((size_t)items);
    for (int share = 0, at = 0; share < members; share++) {
        sharedOrderStart[(size_t)share] = at;
        for (int w = 0; w < waves; w++)
            for (int t = waveStart[w * members + share]; t < waveStart[w * members + share + 1]; t++) {
                sharedOrder[(size_t)at++] = t - itemFirst;
                sharedShareOf[(size_t)(t - itemFirst)] = share;
            }
    }
    sharedOrderStart[(size_t)members] = items;
    // The waits: in the island's order, each item's bodies taking impulses with the item before it
    // on each (of another share: a wait in the same pass), and the first item on a body with the
    // last one on it (of another share: a wait on the pass before).
    auto forBodies = [&](int item, auto&& f) {
        const int v = solveItems[(size_t)(itemFirst + item)];
        const int lanes = v < 0 ? 1 : laneGroups[(size_t)v].lanes;
        for (int l = 0; l < lanes; l++) {
            const int m = v < 0 ? -1 - v : laneGroups[(size_t)v].manifold[l];
            const SolverContact& k = contacts[(size_t)islandOrder[(size_t)manifoldOrder[(size_t)m].first]];
            if (bodies[(size_t)k.a].moves) f(k.a);
            if (k.bMoves) f(k.b);
        }
    };
    sharedFirstOn.assign((size_t)n, -1);
    sharedLastOn.assign((size_t)n, -1);
    sharedFound.clear();
    for (int item = 0; item < items; item++)
        forBodies(item, [&](int body) {
            const int before = sharedLastOn[(size_t)body];
            if (before < 0) sharedFirstOn[(size_t)body] = item;
            else if (sharedShareOf[(size_t)before] != sharedShareOf[(size_t)item]) sharedFound.push_back({item, before, 1});
            sharedLastOn[(size_t)body] = item;
        });
    for (int body = 0; body < n; body++) {
        const int f = sharedFirstOn[(size_t)body], l = sharedLastOn[(size_t)body];
        if (f >= 0 && sharedShareOf[(size_t)f] != sharedShareOf[(size_t)l]) sharedFound.push_back({f, l, 0});
    }
    // By item (a counting sort).
    sharedWaitStart.assign((size_t)items + 1, 0);
    for (const SharedFound& x : sharedFound) sharedWaitStart[(size_t)x.item + 1]++;
    for (int t = 0; t < items; t++) sharedWaitStart[(size_t)t + 1] += sharedWaitStart[(size_t)t];
    sharedWaits.resize(sharedFound.size());
    sharedFill.assign(sharedWaitStart.begin(), sharedWaitStart.end() - 1);
    for (const SharedFound& x : sharedFound) sharedWaits[(size_t)sharedFill[(size_t)x.item]++] = {x.wait, x.samePass};
    if (items > sharedCapacity) {
        sharedCapacity = 2 * items;
        sharedDone.reset(new std::atomic<int>[(size_t)sharedCapacity]);
    }
    for (int t = 0; t < items; t++) sharedDone[(size_t)t].store(0, std::memory_order_relaxed);
    for (int share = 0; share < members; share++) {
        sharedState[share].owner.store(-1, std::memory_order_relaxed);
        sharedState[share].pass = sharedState[share].at = 0;
    }
}

bool CPhysic::sharedAdvance(int share)
{
    SharedShare& st = sharedState[share];
    const int* order = sharedOrder.data() + sharedOrderStart[(size_t)share];
    const int count = sharedOrderStart[(size_t)share + 1] - sharedOrderStart[(size_t)share];
    bool moved = false;
    while (st.pass < solvePasses && count > 0) {
        const int item = order[st.at];
        for (int t = sharedWaitStart[(size_t)item]; t < sharedWaitStart[(size_t)item + 1]; t++) {
            const SharedWait& x = sharedWaits[(size_t)t];
            if (sharedDone[(size_t)x.item].load(std::memory_order_acquire) < st.pass + x.samePass) return moved;
        }
        solveIslandPart(sharedIsland, 1, item);
        sharedDone[(size_t)item].store(st.pass + 1, std::memory_order_release);
        moved = true;
        if (++st.at == count) {
            st.at = 0;
            st.pass++;
        }
    }
    return moved;
}

void CPhysic::solveShared(int member)
{
    // Its own share first; then, whenever its shares wait, a share no thread has taken.
    bool mine[PhysicThread::MAX + 1] = {};
    auto take = [&](int share) {
        int none = -1;
        if (!sharedState[share].owner.compare_exchange_strong(none, member, std::memory_order_acq_rel)) return false;
        mine[share] = true;
        return true;
    };
    take(member % sharedShares);
    for (int spin = 0;;) {
        bool moved = false, left = false;
        for (int share = 0; share < sharedShares; share++) {
            if (!mine[share]) continue;
            moved = sharedAdvance(share) || moved;
            left = left || (sharedState[share].pass < solvePasses && sharedOrderStart[(size_t)share + 1] > sharedOrderStart[(size_t)share]);
        }
        if (moved) {
            spin = 0;
            continue;
        }
        bool took = false;
        for (int share = 0; share < sharedShares && !took; share++) took = take(share);
        if (took) continue;
        if (!left) return;
        if (++spin % 256 == 0) sched_yield();
#if defined(__x86_64__) || defined(__i386__)
        else __builtin_ia32_pause();
#endif
    }
}

void CPhysic::solveIsland(int island)
{
    const int items = solveItemStart[(size_t)island + 1] - solveItemStart[(size_t)island];
    solveIslandPart(island, 0, 0);
    for (int it = 0; it < solvePasses; it++)
        for (int i = 0; i < items; i++) solveIslandPart(island, 1, i);
    solveIslandPart(island, 2, 0);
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
    const float reach = CONSTANT_STATIC_VELOCITY * PlaceWindow, reach2 = reach * reach;
    const float turnCos = std::cos(0.5f * CONSTANT_STATIC_TORQUE * PlaceWindow);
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
        const bool moving = cv(s.v).Norme2() > CONSTANT_STATIC_VELOCITY_SQUARE ||
                            cv(s.w).Norme2() > CONSTANT_STATIC_TORQUE_SQUARE || B->Push.Norme2() > SMALLF;
        B->RestTime = moving ? 0.0f : B->RestTime + Dt;
        bool rests = false;
        if (moving) {
            if (B->AwakeCount < StaticDetermination) B->AwakeCount = StaticDetermination;
        } else if (B->AwakeCount > 0) {
            B->AwakeCount--;
        } else {
            rests = !s.pulled || B->RestTime >= RestWindow;
        }
        // In place: touching all along, it has gone no farther from where it was than the rest
        // speeds take it in PlaceWindow. A tall stack rocks on its contacts long after the pile
        // has come to rest (a slender stack loses little at each rock), its top faster than the
        // rest speed, but it goes nowhere.
        const bool touching = (B->ContactBits & 3) != 0 && B->Push.Norme2() <= SMALLF;
        if (!touching || vdist2(B->Position, B->PlacePosition) > reach2 || std::fabs(B->Q.Dot(B->PlaceQ)) < turnCos) {
            B->PlacePosition = B->Position;
            B->PlaceQ = B->Q;
            B->PlaceTime = 0.0f;
        } else {
            B->PlaceTime += Dt;
            rests = rests || B->PlaceTime >= PlaceWindow;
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
        B->PlaceTime = 0.0f;
        B->SleepGroup = r == i ? group : Objects[r]->SleepGroup;
        B->Velocity.Init(0, 0, 0);
        B->Omega.Init(0, 0, 0);
        B->Force.Init(0, 0, 0);
        B->Torque.Init(0, 0, 0);
        bodies[(size_t)i].pv = bodies[(size_t)i].pw = SolverVec{0.0f, 0.0f, 0.0f, 0.0f};
    }
}
