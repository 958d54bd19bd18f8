#include "cmake/test_paths.h"
#include "physics/physic.h"
#include "physics/tests/physicstest.h"

#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using phys_test::TestWorld;
using phys_test::V;

namespace {

// A world with a pool of n particles and the kernel of radius h.
struct FluidWorld : TestWorld {
    explicit FluidWorld(int n, float h = 1.0f)
    {
        w->ParticlesInit(n);
        w->SetConstantsSPH(h);
    }
    CPhysicParticle& p(int i) { return w->Particles[i]; }
    bool add(const CVector& pos, const CVector& vel = V(0, 0, 0), float mass = 1.0f, bool recycle = false)
    {
        CVector a = pos, v = vel;
        return w->ParticlesAdd(a, v, mass, recycle);
    }
};

TEST(Particles, KernelPoolAndJobs)
{
    FluidWorld f(3);
    EXPECT_FLOAT_EQ(f.w->SphKernel, 7.6394372f);
    f.w->SetConstantsSPH(2.0f);
    EXPECT_FLOAT_EQ(f.w->SphKernel, 0.47746483f);
    EXPECT_FLOAT_EQ(f.w->SphKernel2, 0.47746483f);
    EXPECT_FLOAT_EQ(f.w->SphRadius2, 4.0f);

    // Fresh records.
    EXPECT_FALSE(f.p(0).Alive);
    EXPECT_EQ(f.p(0).Mass, 1.0f);
    EXPECT_EQ(f.p(0).Viscosity, 0.2f);
    EXPECT_TRUE(f.p(0).UseGravity && f.p(0).YDep);

    // Three particles: the quarters [0,0), [0,1), [1,2), [2,3); the threads start and join.
    f.w->ParticlesThreads();
    const int ranges[4][2] = {{0, 0}, {0, 1}, {1, 2}, {2, 3}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(f.w->ParticleJobs[k].first, ranges[k][0]);
        EXPECT_EQ(f.w->ParticleJobs[k].end, ranges[k][1]);
    }
    f.w->ParticlesThreadsEnd();

    // Counts the pool refuses.
    CPhysic w;
    w.ParticlesInit(0);
    EXPECT_EQ(w.nParticles, 0);
    w.ParticlesInit(CPhysic::MAX_PARTICLES + 1);
    EXPECT_EQ(w.nParticles, 0);
    EXPECT_EQ(w.Particles, nullptr);
}

TEST(Particles, AddTakesDeadThenOldest)
{
    FluidWorld f(2);
    f.w->ParticleDt = 0.5f;
    EXPECT_TRUE(f.add(V(1, 2, 3), V(4, 5, 6), 2.0f));
    EXPECT_TRUE(f.add(V(0, 0, 0)));
    phys_test::expectNear(f.p(0).FreePos, V(1, 2, 3), 0);
    phys_test::expectNear(f.p(0).StartVelocity, V(4, 5, 6), 0);
    EXPECT_EQ(f.p(0).Mass, 2.0f);
    EXPECT_EQ(f.p(0).DtScale, 0.5f);

    // Full: without recycling, or with every age 0, nothing is taken.
    EXPECT_FALSE(f.add(V(9, 9, 9)));
    EXPECT_FALSE(f.add(V(9, 9, 9), V(0, 0, 0), 1.0f, true));
    phys_test::expectNear(f.p(0).Pos, V(1, 2, 3), 0);

    // The oldest is reused and keeps its state of its previous life.
    f.p(0).Age = 1.0f;
    f.p(1).Age = 3.0f;
    f.p(1).AtRest = true;
    f.p(1).Push = V(0, 1, 0);
    f.p(1).PushKeeps = true;
    f.p(1).UseGravity = false;
    CVector pos = V(7, 7, 7), vel = V(0, 0, 0);
    EXPECT_TRUE(f.w->ParticlesAdd(pos, vel, 1.0f, 0.9f, true));
    phys_test::expectNear(f.p(1).Pos, V(7, 7, 7), 0);
    EXPECT_EQ(f.p(1).Age, 0.0f);
    EXPECT_EQ(f.p(1).Viscosity, 0.9f);
    EXPECT_TRUE(f.p(1).AtRest && f.p(1).PushKeeps && !f.p(1).UseGravity);
    EXPECT_EQ(f.p(1).Push.y, 1.0f);

    // A mass that would give an infinite speed is refused.
    f.p(0).Alive = false;
    EXPECT_FALSE(f.add(V(0, 0, 0), V(0, 0, 0), 0.0f));
    EXPECT_FALSE(f.p(0).Alive);
}

// Density, gradient and viscosity of small sets, on the step's grid and the particle threads.
TEST(Particles, DensityGradientViscosity)
{
    struct Case {
        CVector q;       // position of the second particle (the first sits at the origin)
        float m1, m2;
    };
    const float h = 1.0f;
    const Case cases[] = {{V(0.5f, 0, 0), 1.0f, 1.0f}, {V(0, 0.3f, 0.4f), 2.0f, 0.5f}, {V(0, 0, 0), 1.0f, 3.0f}};
    for (const Case& c : cases) {
        FluidWorld f(3, h);
        f.add(V(0, 0, 0), V(0, 0, 0), c.m1);
        f.add(c.q, V(1, 0, 0), c.m2);
        f.add(V(50, 0, 0), V(0, 0, 0), 1.0f);  // alone within h
        f.w->ParticleStep = -1.0f;
        f.w->CalculateScene();
        // Binned but not moved.
        phys_test::expectNear(f.p(1).Pos, c.q, 0);
        EXPECT_GE(f.p(0).CellIndex, 0);
        f.w->ParticleStep = 1.0f;
        f.w->ParticleIter = 1;
        const float r = std::sqrt(c.q.Norme2());
        // One sub-step with no time runs the passes and moves nothing.
        f.w->SetTimeInterval(0.0f);
        f.w->CalculateScene();
        const float k = f.w->SphKernel;
        EXPECT_NEAR(f.p(0).Density, k * (h - r) * c.m1, 1e-4f);
        EXPECT_NEAR(f.p(1).Density, k * (h - r) * c.m2, 1e-4f);
        EXPECT_EQ(f.p(2).Density, 0.0f);
        phys_test::expectNear(f.p(2).Gradient, V(0, 0, 0), 0);
        phys_test::expectNear(f.p(2).ViscosityForce, V(0, 0, 0), 0);
        if (r > 0) {
            // d (1 / Density_j) m_i (h - r) k / r along the first particle's d = -q.
            const float g = c.m1 * (h - r) * k / (r * f.p(1).Density);
            phys_test::expectNear(f.p(0).Gradient, V(-c.q.x * g, -c.q.y * g, -c.q.z * g), 1e-3f);
        } else {
            // Coincident particles give no direction and no gradient (no division by zero).
            phys_test::expectNear(f.p(0).Gradient, V(0, 0, 0), 0);
        }
        EXPECT_NEAR(f.p(0).ViscosityForce.x, 0.2f * (h - r) * k, 1e-4f);
        EXPECT_NEAR(f.p(1).ViscosityForce.x, -0.2f * (h - r) * k, 1e-4f);
    }
}

// A fluid much wider than GridDim cells of the kernel radius: the grid's cells shrink toward the
// radius (so each particle searches a few particles, not a slab of the fluid), and every pair
// within the radius is still found: each density equals the sum over all pairs.
TEST(Particles, WideFluidFindsEveryNeighbourInSmallCells)
{
    const int n = 1500;
    const float h = 1.0f;
    FluidWorld f(n, h);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-30.0f, 30.0f), thin(-1.5f, 1.5f);
    for (int i = 0; i < n; i++) f.add(V(u(rng), thin(rng), u(rng) * 0.5f));
    f.w->ParticleStep = 1.0f;
    f.w->ParticleIter = 1;
    f.w->SetTimeInterval(0.0f);
    f.w->CalculateScene();
    // Extents about 68, 11 and 38 with the margins: cells of one radius or a little more along x
    // and z, where GridDim's 20 would have been over three; GridDim's count along y.
    EXPECT_GE(f.w->GridCount[0], 66);
    EXPECT_EQ(f.w->GridCount[1], 20);
    EXPECT_GE(f.w->GridCount[2], 36);
    for (int k : {0, 2}) {
        EXPECT_GE(f.w->CellSize[k], h);
        EXPECT_LT(f.w->CellSize[k], 1.1f * h);
        EXPECT_EQ(f.w->KernelCells[k], 1);
    }
    int pairs = 0;
    for (int i = 0; i < n; i++) {
        float expected = 0.0f;
        for (int j = 0; j < n; j++) {
            if (j == i) continue;
            const CVector d = V(f.p(i).Pos.x - f.p(j).Pos.x, f.p(i).Pos.y - f.p(j).Pos.y, f.p(i).Pos.z - f.p(j).Pos.z);
            const float r2 = d.Norme2();
            if (!(r2 < h * h)) continue;
            expected += f.w->SphKernel * (h - std::sqrt(r2)) * f.p(i).Mass;
            pairs++;
        }
        ASSERT_NEAR(f.p(i).Density, expected, 1e-4f * std::max(1.0f, expected)) << i;
    }
    EXPECT_GT(pairs, 100);
}

TEST(Particles, LoneParticleFallsUnderPressureMinusOne)
{
    FluidWorld f(1);
    f.add(V(0, 0, 0), V(1, 0, 0));
    f.w->ParticleStep = 1.0f;
    f.w->ParticleIter = 2;
    f.w->SetIterations(1);
    f.w->SetTimeInterval(0.1f);
    f.w->CalculateScene();
    // p = -1 times a zero gradient: the particle moves by its velocity and its weight only.
    // Each sub-step moves it by its velocity twice (free move and pressure move): 4 x 0.05.
    EXPECT_NEAR(f.p(0).Pos.x, 0.2f, 1e-5f);
    EXPECT_EQ(f.p(0).Density, 0.0f);
    EXPECT_GT(f.p(0).Pos.y, 0.0f);  // +y is down in the test worlds
    EXPECT_NEAR(f.p(0).Age, 0.2f, 1e-5f);  // the iteration's time at each sub-step
}

// Segment tests against planes, faces, boxes, spheres and cylinders.
TEST(ParticleCollisions, Planes)
{
    TestWorld t;
    CPhysic& w = *t.w;
    const int pl = w.AddPlan(0, -1, 0, 0, 0.5f, 0.0f);  // floor y = 0, positive side y < 0
    struct Case {
        CVector a, b;
        int hit;
    };
    const Case cases[] = {
        {V(0, -1, 0), V(0, 1, 0), 1},   // from the positive side
        {V(0, 1, 0), V(0, -1, 0), 1},   // from the negative side: the same normal
        {V(0, -1, 0), V(0, 0, 0), 0},   // ends on the plane
        {V(0, -1, 0), V(0, -0.5f, 0), 0},
    };
    for (const Case& c : cases) {
        CVector a = c.a, b = c.b;
        w.Contacts[0].Free();
        EXPECT_EQ(w.ParticleCollisionPlane(a, b, pl, 1, 0), c.hit);
        ASSERT_EQ(w.Contacts[0].count, c.hit);
        if (c.hit) {
            const CContactPoint& k = w.Contacts[0].first->data;
            phys_test::expectNear(k.normal, V(0, -1, 0), 0);
            phys_test::expectNear(k.point, V(0, 0, 0), 1e-6f);
            EXPECT_EQ(k.kind, 1);
            EXPECT_EQ(k.depth, 0.0f);
        }
    }
    w.Contacts[0].Free();
}

TEST(ParticleCollisions, FacesAreOneSidedAndNear)
{
    TestWorld t;
    CCollisionMesh* m = t.floorMesh(10, 0);
    m->Actualise(1);
    CPhysic& w = *t.w;
    CObject3D* o = m->Object;
    ASSERT_GT(o->nFaces, 0);
    // Which faces of the square hold the point (1, 0, 0.5).
    int near = 0, behind = 0, through = 0;
    for (int i = 0; i < o->nFaces; i++) {
        CFace* F = &o->Faces[i];
        ASSERT_LT(F->NormCalc.y, 0.0f);  // the square faces up (-y)
        CVector a = V(1, -1, 0.5f), b = V(1, 1, 0.5f);
        through += w.ParticleCollisionFace(a, b, F, 3, 0, 0, 0);
        CVector up = V(1, 1, 0.5f), down = V(1, -1, 0.5f);
        behind += w.ParticleCollisionFace(up, down, F, 3, 0, 0, 0);
        CVector s = V(1, -0.03f, 0.5f), e = V(1.2f, -0.03f, 0.7f);
        if (w.ParticleCollisionFace(s, e, F, 3, 7, 1, 0)) {
            near++;
            const CContactPoint& k = w.Contacts[0].last->data;
            phys_test::expectNear(k.point, V(1, 0, 0.5f), 1e-5f);
            EXPECT_EQ(k.index, 7);
        }
    }
    EXPECT_EQ(through, 1);
    EXPECT_EQ(behind, 0);
    EXPECT_EQ(near, 1);
    w.Contacts[0].Free();

    // Through the mesh test: kind 3 and the mesh's tag.
    CVector a = V(1, -1, 0.5f), b = V(1, 1, 0.5f);
    EXPECT_EQ(w.ParticleCollisionMesh(a, b, 0, m, 1, 0), 1);
    ASSERT_EQ(w.Contacts[0].count, 1);
    EXPECT_EQ(w.Contacts[0].first->data.kind, 3);
    EXPECT_EQ(w.Contacts[0].first->data.index, 0);
    w.Contacts[0].Free();
}

TEST(ParticleCollisions, Bodies)
{
    TestWorld t;
    CPhysic& w = *t.w;
    CPhysicObject* s = t.sphere(1.0f, V(0, 0, 0));
    CPhysicObject* bt = t.boxTree(1, 1, 1, V(10, 0, 0));
    for (CPhysicObject* b : {s, bt}) {
        CMatrix R = b->ActualOrientationMatrix();
        b->Orientation = R;
        b->World = R;
        b->World.Translation(b->Position.x, b->Position.y, b->Position.z);
    }
    // Sphere: the nearer crossing, normal out of the centre.
    CVector a = V(-3, 0, 0), b = V(0, 0, 0);
    EXPECT_EQ(w.ParticleCollisionProp(a, b, 0, 1, 0), 1);
    ASSERT_EQ(w.Contacts[0].count, 1);
    phys_test::expectNear(w.Contacts[0].first->data.point, V(-1, 0, 0), 1e-5f);
    phys_test::expectNear(w.Contacts[0].first->data.normal, V(-1, 0, 0), 1e-5f);
    EXPECT_EQ(w.Contacts[0].first->data.kind, 2);
    w.Contacts[0].Free();
    // Box: one contact, from the first face crossed, even through the whole box.
    CVector c = V(10, -3, 0), d = V(10, 3, 0);
    EXPECT_EQ(w.ParticleCollisionProp(c, d, 1, 1, 0), 1);
    ASSERT_EQ(w.Contacts[0].count, 1);
    EXPECT_NEAR(std::fabs(w.Contacts[0].first->data.point.y), 1.0f, 1e-5f);
    w.Contacts[0].Free();
    // A segment inside the box crosses no face.
    CVector e = V(10, -0.5f, 0), f = V(10, 0.5f, 0);
    EXPECT_EQ(w.ParticleCollisionProp(e, f, 1, 1, 0), 0);
    // Ball prefilter.
    CVector centre = V(0, 0, 0);
    CVector g = V(0.5f, 0, 0), h = V(5, 0, 0), i = V(-5, 0.5f, 0), j = V(5, 0.5f, 0), k = V(-5, 2, 0), l = V(5, 2, 0);
    EXPECT_TRUE(w.ParticleCollisionBall(g, h, centre, 1));
    EXPECT_TRUE(w.ParticleCollisionBall(i, j, centre, 1));
    EXPECT_FALSE(w.ParticleCollisionBall(k, l, centre, 1));
}

// The cylinder's quick rejection never drops a segment that its crossing test accepts.
TEST(ParticleCollisions, CylinderRejectionKeepsEveryCrossing)
{
    TestWorld t;
    CPhysic& w = *t.w;
    CPhysicObject* cy = t.cylinder(0.7f, 3.0f, V(0, 1, 0), V(0.3f, -0.2f, 0.1f));
    cy->Q.Init(0.9f, 0.3f, 0.2f, 0.1f);
    cy->Q.Normalise();
    cy->Orientation = cy->ActualOrientationMatrix();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    int hits = 0;
    for (int n = 0; n < 20000; n++) {
        CVector a = V(u(rng), u(rng), u(rng));
        CVector b = vadd(a, vscale(V(u(rng), u(rng), u(rng)), n % 2 ? 1.0f : 0.2f));
        // The crossing test alone.
        const CVector c = cy->Position, axis = vmulDir(cy->CylinderAxis, cy->Orientation);
        CVector e1, e2;
        e1.Base(axis, 0);
        e2.Base(axis, 1);
        e1.Normalise();
        e2.Normalise();
        const CVector pa = vsub(a, c), pb = vsub(b, c);
        const float ax = vdot(pa, e1), ay = vdot(pa, e2), dx = vdot(pb, e1) - ax, dy = vdot(pb, e2) - ay;
        const float A = dx * dx + dy * dy, B = 2 * (ax * dx + ay * dy), C = ax * ax + ay * ay - 0.49f;
        const float disc = B * B - 4 * A * C;
        bool expect = false;
        if (A > 0 && disc >= 0) {
            const float tt = (-B - std::sqrt(disc)) / (2 * A);
            const CVector X = vadd(a, vscale(vsub(b, a), tt));
            expect = tt >= 0 && tt <= 1 && std::sqrt(vdist2(X, c)) < 1.5f;
        }
        const int got = w.ParticleCollisionCylinder(a, b, 0, 0, 0);
        EXPECT_EQ(got, expect ? 1 : 0) << n;
        hits += got;
    }
    EXPECT_GT(hits, 300);
}

// The two collision passes of a sub-step against a floor plane.
TEST(ParticleCollisions, PassesAgainstPlane)
{
    for (int side = 0; side < 2; side++) {
        FluidWorld f(1);
        f.w->AddPlan(0, -1, 0, 0, 0.5f, 0.0f);
        f.w->ParticleStep = 1.0f;
        f.w->ParticleIter = 1;
        f.w->SetIterations(1);
        f.w->SetTimeInterval(0.1f);
        f.w->SetGravity(0.0f);
        // From above (y < 0) moving down 0.2 in the sub-step, or from below moving up.
        const float y0 = side == 0 ? -0.1f : 0.1f, vy = side == 0 ? 2.0f : -2.0f;
        f.add(V(0, y0, 0), V(0.5f, vy, 0));
        f.w->CalculateScene();
        CPhysicParticle& p = f.p(0);
        if (side == 0) {
            // The move loses its part into the floor: the particle stays above it, slides on.
            EXPECT_EQ(p.Hit, 1);
            EXPECT_NEAR(p.Pos.y, -0.1f, 1e-5f);
            EXPECT_NEAR(p.Pos.x, 0.05f, 1e-5f);
            // An impulse out of the floor: (1 + e) v m / T.
            EXPECT_NEAR(p.Force.y, -(1.5f * 2.0f) / 0.1f, 1e-3f);
        } else {
            // Planes stop motion only toward their negative side.
            EXPECT_NEAR(p.Pos.y, 0.1f - 0.2f, 1e-5f);
        }
        EXPECT_EQ(f.w->Contacts[0].count, 0);
    }
    // Slowly into the floor: the force is cleared, the velocity kept.
    FluidWorld f(1);
    f.w->AddPlan(0, -1, 0, 0.0f, 0.5f, 0.0f);
    f.w->ParticleStep = 1.0f;
    f.w->ParticleIter = 1;
    f.w->SetIterations(1);
    f.w->SetTimeInterval(1.0f);
    f.w->SetGravity(0.0f);
    f.add(V(0, -1e-6f, 0), V(1, 0.000005f, 0));
    f.p(0).Force = V(0, 0.5f, 0);
    f.w->CalculateScene();
    EXPECT_EQ(f.p(0).Hit, 1);
    EXPECT_EQ(f.p(0).Force.y, 0.0f);
    // At rest (still, no force): pass 1 keeps it out of the floor, pass 2 skips it. A fast
    // neighbour drags it into the floor by viscosity.
    FluidWorld r(2);
    r.w->AddPlan(0, -1, 0, 0, 0.5f, 0.0f);
    r.w->ParticleStep = 1.0f;
    r.w->ParticleIter = 1;
    r.w->SetIterations(1);
    r.w->SetTimeInterval(0.1f);
    r.add(V(0, -0.01f, 0), V(0, 0, 0));
    r.add(V(0.1f, -0.01f, 0), V(0, 50.0f, 0));
    r.w->CalculateScene();
    EXPECT_TRUE(r.p(0).AtRest);
    EXPECT_EQ(r.p(0).Hit, 0);
    EXPECT_NEAR(r.p(0).Pos.y, -0.01f, 1e-6f);
    EXPECT_FALSE(r.p(1).AtRest);
    EXPECT_EQ(r.p(1).Hit, 1);
}

// A particle strikes a resting sphere: the sphere wakes and takes the reaction.
TEST(ParticleCollisions, BodyTakesReaction)
{
    FluidWorld f(1);
    f.w->SetGravity(0.0f);
    CPhysicObject* s = f.sphere(1.0f, V(0, 0, 0), 1.0f);
    s->Sleeping = true;
    f.w->ParticleStep = 1.0f;
    f.w->ParticleIter = 1;
    f.add(V(-1.1f, 0, 0), V(5, 0, 0), 1.0f);
    f.step(3);
    EXPECT_FALSE(s->Sleeping);
    EXPECT_GT(s->Velocity.x, 0.0f);
    EXPECT_LT(f.p(0).Velocity.x, 5.0f);
}

// A dam-break in a box of planes keeps every particle above the floor and in the box.
TEST(ParticleCollisions, DamBreakInBoxOfPlanes)
{
    const int steps = KESTOMAR_SANITIZED ? 150 : 1000;
    const int n = 200;
    FluidWorld f(n, 0.4f);
    f.w->SetTimeInterval(0.02f);
    f.w->SetIterations(2);
    f.w->ParticleStep = 1.0f;
    f.w->ParticleIter = 2;
    f.w->AddPlan(0, -1, 0, 0, 0.2f, 0.1f);   // floor y = 0 (up is -y)
    f.w->AddPlan(1, 0, 0, 2, 0.2f, 0.1f);    // x >= -2
    f.w->AddPlan(-1, 0, 0, 2, 0.2f, 0.1f);   // x <= 2
    f.w->AddPlan(0, 0, 1, 1, 0.2f, 0.1f);    // z >= -1
    f.w->AddPlan(0, 0, -1, 1, 0.2f, 0.1f);   // z <= 1
    for (int i = 0; i < n; i++)
        ASSERT_TRUE(f.add(V(-1.9f + 0.2f * (i % 5), -0.1f - 0.2f * ((i / 5) % 10), -0.9f + 0.2f * (i / 50)), V(0, 0, 0),
                          0.05f));
    for (int s = 0; s < steps; s++) {
        f.w->CalculateScene();
        int alive = 0;
        for (int i = 0; i < n; i++) {
            const CPhysicParticle& p = f.p(i);
            alive += p.Alive;
            ASSERT_TRUE(std::isfinite(p.Pos.x) && std::isfinite(p.Pos.y) && std::isfinite(p.Pos.z)) << s;
            ASSERT_LE(p.Pos.y, 0.0f) << "particle " << i << " below the floor at step " << s;
            ASSERT_GE(p.Pos.x, -2.0f);
            ASSERT_LE(p.Pos.x, 2.0f);
        }
        ASSERT_EQ(alive, n);
    }
    // The column (x up to -1.1) spread over the floor.
    float right = -2.0f;
    for (int i = 0; i < n; i++) right = std::max(right, f.p(i).Pos.x);
    EXPECT_GT(right, -0.5f);
}

// The four particle threads give the states of the passes run on the stepping thread.
TEST(Particles, ThreadsMatchInline)
{
    std::vector<CPhysicParticle> result[2];
    for (int threaded = 0; threaded < 2; threaded++) {
        FluidWorld f(150, 0.4f);
        PhysicMultithreadToggle = threaded;
        f.w->ParticleStep = 1.0f;
        f.w->SetIterations(2);
        f.w->AddPlan(0, -1, 0, 0, 0.2f, 0.1f);
        for (int i = 0; i < 150; i++) f.add(V(0.15f * (i % 6), -0.1f - 0.15f * (i / 30), 0.15f * ((i / 6) % 5)));
        for (int s = 0; s < 10; s++) f.w->CalculateScene();
        result[threaded].assign(f.w->Particles, f.w->Particles + 150);
    }
    for (int i = 0; i < 150; i++) {
        EXPECT_EQ(result[0][i].Pos.x, result[1][i].Pos.x) << i;
        EXPECT_EQ(result[0][i].Pos.y, result[1][i].Pos.y) << i;
        EXPECT_EQ(result[0][i].Density, result[1][i].Density) << i;
    }
}

}  // namespace
