#include "physics/physic.h"
#include "physics/tests/physicstest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using phys_test::TestWorld;
using phys_test::V;

namespace {

const float DT = 0.0035f;  // one sub-step of a 0.035 s step in 10

TEST(Step, FreeFallFollowsTheSubSteps)
{
    TestWorld t;
    CPhysicObject* b = t.sphere(1, V(0, -1000, 0));
    TestWorld::dynamic(b);
    for (int s = 1; s <= 30; s++) {
        t.step();
        const double k = 10.0 * s;
        // Semi-implicit: each sub-step moves with the speed it ends with.
        EXPECT_NEAR(b->Position.y, -1000.0 + 9.81 * DT * DT * k * (k + 1) / 2, 2e-3) << s;
        EXPECT_NEAR(b->Velocity.y, 9.81 * k * DT, 1e-4 * k * DT * 9.81) << s;
        EXPECT_EQ(b->Velocity.x, 0.0f);
    }
}

TEST(Step, NoIterationMovesNothing)
{
    TestWorld t;
    t.w->SetIterations(0);
    CPhysicObject* b = t.sphere(1, V(0, -5, 0));
    TestWorld::dynamic(b);
    b->Velocity = V(1, 0, 0);
    t.step(3);
    phys_test::expectNear(b->Position, V(0, -5, 0), 0);
}

// Without a mesh the floor level is y 20, or 20 below the lowest level plane: a body fallen past
// it is integrated but never resolved, and a body over a floor plane lower down rests on it.
TEST(Step, BodiesBelowTheFloorLevelAreNotResolved)
{
    {
        TestWorld t;
        t.w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f);  // floor at y = 0, the body 25 below it
        CPhysicObject* b = t.sphere(1, V(0, 25, 0));
        TestWorld::dynamic(b);
        t.step();
        EXPECT_EQ(t.w->FloorLevel, 20.0f);
        const float y = b->Position.y;
        t.step(60);
        EXPECT_GT(b->Position.y, y + 1.0f);  // integrated, never pushed back over the floor
    }
    {
        TestWorld t;
        t.w->AddPlan(0, -1, 0, 30, 0.3f, 0.3f);  // floor at y = 30
        CPhysicObject* b = t.sphere(1, V(0, 25, 0));
        TestWorld::dynamic(b);
        t.step();
        EXPECT_EQ(t.w->FloorLevel, 50.0f);
        t.step(300);
        EXPECT_NEAR(b->Position.y, 29.0f, 0.05f);
    }
}

TEST(Step, PushActsForOneSubStep)
{
    TestWorld t;
    t.w->SetGravity(0);
    t.w->SetIterations(1);
    CPhysicObject* b = t.sphere(1, V(0, 0, 0));
    b->Push = V(0, 0, 5);
    b->PushPoint = V(0, -1, 0);
    b->AwakeCount = 1;
    const float dt = t.w->TimeInterval;
    t.step();
    // Force (0, 0, 5/dt) and torque (-5/dt, 0, 0) acted during the first sub-step only.
    EXPECT_NEAR(b->Velocity.z, 5.0f, 1e-4f);
    EXPECT_NEAR(b->Omega.x, -5.0f / 0.4f, 1e-3f);
    phys_test::expectNear(b->Push, V(0, 0, 0), 0);
    const CVector v = b->Velocity, w = b->Omega;
    t.step();
    phys_test::expectNear(b->Velocity, v, 0);
    phys_test::expectNear(b->Omega, w, 0);
    EXPECT_NEAR(b->Position.z, 2.0f * 5.0f * dt, 1e-5f);  // each step moves at the new speed
}

TEST(Step, BroadPhaseCandidates)
{
    TestWorld t;
    t.w->SetGravity(0);
    t.sphere(1, V(0, 0, 0));
    t.sphere(1, V(3, 0, 0));
    t.sphere(1, V(0, 1.9f, 0));
    t.step();
    EXPECT_EQ(t.w->TestBit(0 * 1024 + 1), 0);
    EXPECT_EQ(t.w->TestBit(0 * 1024 + 2), 1);
    EXPECT_EQ(t.w->TestBit(2 * 1024 + 0), 1);
    EXPECT_EQ(t.w->TestBit(1 * 1024 + 1), 1);
}

TEST(Step, RestingBodiesFallAsleep)
{
    // Without gravity nothing pulls a still body: it rests, and sleeps after StaticDetermination
    // resting sub-steps.
    TestWorld t;
    t.w->SetGravity(0);
    t.w->SetIterations(1);
    CPhysicObject* b = t.sphere(1, V(0, 0, 0));
    t.w->StaticDetermination = 0;
    b->AwakeCount = 0;
    t.step();
    EXPECT_TRUE(b->Sleeping);

    t.w->StaticDetermination = 3;
    b->Velocity = V(1, 0, 0);
    t.step();  // given speed: woken, moving with it, three resting sub-steps granted
    EXPECT_FALSE(b->Sleeping);
    EXPECT_NEAR(b->Position.x, t.w->TimeInterval, 1e-6f);
    EXPECT_EQ(b->AwakeCount, 3);
    b->Velocity = V(0, 0, 0);
    for (int i = 0; i < 3; i++) {
        t.step();
        EXPECT_FALSE(b->Sleeping) << i;
    }
    t.step();
    EXPECT_TRUE(b->Sleeping);
}

TEST(Step, NothingSleepsInTheAir)
{
    // Two spheres dropped side by side, touching each other: at the top of each bounce they are
    // slow, but nothing holds them; they sleep only on the floor.
    TestWorld t;
    t.w->AddPlan(0, -1, 0, 0, 0.5f, 0.3f);
    CPhysicObject* a = t.sphere(1, V(-0.999f, -4, 0));
    CPhysicObject* b = t.sphere(1, V(0.999f, -4, 0));
    TestWorld::dynamic(a);
    TestWorld::dynamic(b);
    bool asleep = false;
    for (int s = 0; s < 400; s++) {
        t.step();
        for (CPhysicObject* o : {a, b})
            if (o->Sleeping) {
                asleep = true;
                EXPECT_NEAR(o->Position.y, -1.0f, 0.02f) << s;
            }
    }
    EXPECT_TRUE(asleep);
    // A box, a box tree and a mesh body resting on a floor fall asleep there.
    for (int kind : {PHYSIC_BOX, PHYSIC_POB, PHYSIC_MESH}) {
        TestWorld u;
        u.w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f);
        CPhysicObject* c = kind == PHYSIC_BOX ? u.box(1, 1, 1, V(0, -3, 0))
                           : kind == PHYSIC_POB ? u.boxTree(1, 1, 1, V(0, -3, 0))
                                                : u.meshBody(1, V(0, -3, 0));
        TestWorld::dynamic(c);
        u.step(300);
        EXPECT_TRUE(c->Sleeping) << kind;
        EXPECT_NEAR(c->Position.y, -1.0f, 0.02f) << kind;
    }
}
}  // namespace
