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
        EXPECT_NEAR(b->Position.y, -1000.0 + 9.81 * DT * DT * k * (k - 1) / 2, 2e-3) << s;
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

TEST(Step, BodiesBelowTheFloorLevelAreNotResolved)
{
    TestWorld t;
    t.w->AddPlan(0, -1, 0, 30, 0.3f, 0.3f);  // floor at y = 30
    CPhysicObject* b = t.sphere(1, V(0, 25, 0));
    TestWorld::dynamic(b);
    t.step();
    EXPECT_EQ(t.w->FloorLevel, 20.0f);
    t.step(60);
    EXPECT_GT(b->Position.y, 31.0f);  // integrated, never held by the floor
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
    EXPECT_NEAR(b->Position.z, 5.0f * dt, 1e-5f);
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
    TestWorld t;
    CPhysicObject* b = t.sphere(1, V(0, 0, 0));
    b->Force = V(0, 0, 0);
    t.w->StaticDetermination = 0;
    b->AwakeCount = 0;
    t.w->Calculate(b, DT);
    EXPECT_TRUE(b->Sleeping);

    t.w->StaticDetermination = 3;
    b->Velocity = V(1, 0, 0);
    t.w->Calculate(b, DT);  // moving and asleep: woken, motion cleared
    EXPECT_FALSE(b->Sleeping);
    b->Velocity = V(1, 0, 0);
    t.w->Calculate(b, DT);  // moving: integrated, three resting sub-steps granted
    EXPECT_EQ(b->AwakeCount, 3);
    b->Velocity = V(0, 0, 0);
    for (int i = 0; i < 3; i++) {
        t.w->Calculate(b, DT);
        EXPECT_FALSE(b->Sleeping) << i;
    }
    t.w->Calculate(b, DT);
    EXPECT_TRUE(b->Sleeping);

    // A slow body under its weight that touches nothing (the top of a bounce) stays awake.
    b->Sleeping = false;
    b->AwakeCount = 0;
    b->ContactBits = 0;
    b->Velocity = V(0, 0.01f, 0);
    b->Force = V(0, 9.81f, 0);
    t.w->Calculate(b, DT);
    EXPECT_FALSE(b->Sleeping);
}

}  // namespace
