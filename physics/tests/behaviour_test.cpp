// Whole-world behaviour: settling, rebound, momentum, friction, floating, and the same results
// on the worker pool as inline.
#include "physics/physic.h"
#include "physics/tests/physicstest.h"

#include "core/parallel.h"
#include "core/tests/oneprocessor.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>

using phys_test::TestWorld;
using phys_test::V;

namespace {

// A floor at y = 0, or at y = level (up is -y), with restitution and friction 0.3, as `kestomar
// physics drop`.
void floor(TestWorld& t, float e = 0.3f, float mu = 0.3f, float level = 0.0f)
{
    t.w->AddPlan(0, -1, 0, level, e, mu);
}

TEST(Behaviour, DroppedShapesSettleAndKeepStill)
{
    struct Case {
        const char* name;
        float half;        // distance from the centre to the floor at rest
    };
    // Each comes to rest on the floor, without sinking, and falls asleep there; on a floor plane
    // far below y 0 too, in a world without a mesh (the bodies past y 20 were dropped from the
    // contact passes and fell through it).
    for (float y : {0.0f, 500.0f})
        for (const Case& c : {Case{"sphere", 1.0f}, Case{"box", 1.0f}, Case{"cylinder", 1.0f}}) {
            SCOPED_TRACE(testing::Message() << c.name << " on a floor at " << y);
            TestWorld t;
            floor(t, 0.3f, 0.3f, y);
            CPhysicObject* b = c.name[0] == 's'   ? t.sphere(1, V(0, y - 10, 0))
                               : c.name[0] == 'b' ? t.box(1, 1, 1, V(0, y - 10, 0))
                                                  : t.cylinder(1, 2, V(0, 1, 0), V(0, y - 10, 0));
            TestWorld::dynamic(b);
            t.step(300);
            EXPECT_NEAR(b->Position.y, y - c.half, 0.05f * c.half);
            EXPECT_LT(b->Position.y, y - c.half + 0.05f);  // penetration below 0.05 radius
            EXPECT_TRUE(b->Sleeping);
            const CVector rest = b->Position;
            t.step(1000);
            phys_test::expectNear(b->Position, rest, 1e-4f);
            EXPECT_NEAR(b->Q.w, 1.0f, 1e-5f);
        }
}

TEST(Behaviour, ReboundIsRestitutionTimesImpactSpeed)
{
    for (float e : {0.3f, 0.5f, 0.8f}) {
        TestWorld t;
        t.w->SetIterations(1);
        t.w->SetTimeInterval(0.002f);
        floor(t, e);
        CPhysicObject* b = t.sphere(1, V(0, -6, 0));
        TestWorld::dynamic(b);
        float impact = 0.0f, rebound = 0.0f;
        for (int i = 0; i < 3000 && rebound == 0.0f; i++) {
            float before = b->Velocity.y;
            t.step();
            if (before > 0.0f && b->Velocity.y < 0.0f) {
                impact = before;
                rebound = -b->Velocity.y;
            }
        }
        ASSERT_GT(impact, 5.0f);
        EXPECT_NEAR(rebound / impact, e, 0.03f) << e;
    }
}

// Restitutions beyond 0 to 1 are clamped into it wherever they are given, so no collision adds
// energy: a ball dropped on a floor of restitution 1.5 (or onto a mesh of 2) rebounds no higher
// than it fell from, and two bodies whose restitution field was set to 3 leave a head-on
// collision with no more kinetic energy than they brought.
TEST(Behaviour, RestitutionNeverAddsEnergy)
{
    TestWorld s;
    CPhysicObject* probe = s.sphere(1, V(0, 0, 0));
    for (auto [given, kept, accepted] : {std::tuple{3.0f, 1.0f, false}, {-1.0f, 0.0f, false}, {0.5f, 0.5f, true}}) {
        EXPECT_EQ(probe->SetRestitution(given), accepted) << given;
        EXPECT_EQ(probe->Restitution, kept) << given;
    }
    for (bool mesh : {false, true}) {
        TestWorld t;
        if (mesh) {
            CCollisionMesh* m = t.floorMesh(20, 0, 2.0f);
            EXPECT_EQ(m->Response, 1.0f);
        } else {
            floor(t, 1.5f);
            EXPECT_EQ(t.w->PlanResponse[0], 1.0f);
        }
        CPhysicObject* b = t.sphere(0.5f, V(0, -5, 0));
        b->Restitution = 0.0f;
        TestWorld::dynamic(b);
        float highest = 0.0f;
        for (int k = 0; k < 600; k++) {
            t.step();
            if (k > 60) highest = std::fmin(highest, b->Position.y);  // after the first impact (up is -y)
        }
        EXPECT_GT(highest, -5.0f - 0.05f) << mesh;
    }
    TestWorld h;
    h.w->SetGravity(0);
    CPhysicObject* a = h.sphere(0.5f, V(-2, 0, 0));
    CPhysicObject* b = h.box(0.5f, 0.5f, 0.5f, V(2, 0.2f, 0));
    for (CPhysicObject* o : {a, b}) {
        o->Restitution = 3.0f;
        o->AwakeCount = 1;
    }
    a->Velocity = V(2, 0, 0);
    b->Velocity = V(-2, 0, 0);
    auto energy = [&] {
        float e = 0.0f;
        for (CPhysicObject* o : {a, b}) e += 0.5f * o->Mass * o->Velocity.Norme2() + 0.5f * vdot(o->Omega, vmulPoint(o->Omega, o->InertiaWorld));
        return e;
    };
    const float before = energy();
    for (int k = 0; k < 100; k++) {
        h.step();
        EXPECT_LE(energy(), before * 1.001f) << k;
    }
    EXPECT_LT(a->Velocity.x, 0.0f);  // they met and parted
}

TEST(Behaviour, HeadOnSpheresKeepTheirMomentum)
{
    const struct {
        float m1, m2, v1, v2;
    } cases[] = {{1, 1, 4, -4}, {1, 3, 4, -1}, {2, 1, 3, 0.5f}};
    for (const auto& c : cases) {
        TestWorld t;
        t.w->SetGravity(0);
        CPhysicObject* a = t.sphere(1, V(-3, 0, 0), c.m1);
        CPhysicObject* b = t.sphere(1, V(3, 0, 0), c.m2);
        for (auto [body, v] : {std::pair{a, c.v1}, std::pair{b, c.v2}}) {
            body->Velocity = V(v, 0, 0);
            body->AwakeCount = 1;
        }
        const float before = c.m1 * c.v1 + c.m2 * c.v2;
        t.step(100);
        const float after = c.m1 * a->Velocity.x + c.m2 * b->Velocity.x;
        EXPECT_NEAR(after, before, 0.02f * (std::fabs(c.m1 * c.v1) + std::fabs(c.m2 * c.v2)));
        EXPECT_LT(a->Velocity.x, b->Velocity.x);  // separating
        EXPECT_GT(b->Position.x - a->Position.x, 1.95f);
    }
}

TEST(Behaviour, SlidingBoxStopsWithFrictionOnly)
{
    for (float mu : {0.0f, 0.3f}) {
        TestWorld t;
        floor(t, 0.3f, mu);
        CPhysicObject* b = t.box(1, 1, 1, V(0, -1, 0));
        TestWorld::dynamic(b);
        t.step(20);
        b->Velocity = V(3, b->Velocity.y, 0);
        t.step(150);
        if (mu == 0.0f) EXPECT_NEAR(b->Velocity.x, 3.0f, 0.05f);
        else EXPECT_LT(std::fabs(b->Velocity.x), 0.05f);
        EXPECT_NEAR(b->Position.y, -1.0f, 0.05f);
    }
}

TEST(Behaviour, BoxTreeFloatsAtTheWaterSurface)
{
    TestWorld t;
    t.w->AddPlanWater(0, 1, 0, 0, 2.0f, 0.3f);  // water below y = 0
    CPhysicObject* b = new CPhysicObject;
    b->IsAPob();
    b->Pob = new CPOB;
    b->Pob->InitCube(2, 2, 2);
    b->InitRadius(1.7320508f);
    // The mass the script library gives a body of this volume (10 x the root of 8).
    t.add(b, 28.28f, V(0, 1.5f, 0));
    TestWorld::dynamic(b);
    // It rises, rocks about its diagonal and comes to rest floating after about 30 s.
    t.step(1000);
    // The lift 4 x area x depth / Dt balances the weight near the depth m g Dt / 4.
    EXPECT_NEAR(b->Position.y, 28.28f * 9.81f * 0.0035f / 4.0f, 0.1f);
    EXPECT_LT(std::fabs(b->Velocity.y), 0.05f);
    const float under = t.w->VolumObjUnderPlane(0, 0);
    EXPECT_GT(under, 0.2f);  // floating: partly under, partly above
    EXPECT_LT(under, 1.0f);
}

// A pile of spheres falling onto each other and the floor; every body's state after the run
// (and the workers the world's pool started, -1 for none).
std::vector<float> pile(int threads, int* started = nullptr)
{
    TestWorld t(threads);
    floor(t);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.5f, 1.5f);
    for (int i = 0; i < 20; i++) {
        CPhysicObject* b = t.sphere(0.5f + 0.02f * (i % 5), V(u(rng), -1.2f - 1.05f * i, u(rng)));
        TestWorld::dynamic(b);
        b->Omega = V(0.1f * u(rng), 0, 0);
    }
    t.step(40);
    std::vector<float> state;
    for (auto& b : t.bodies)
        for (float v : {b->Position.x, b->Position.y, b->Position.z, b->Velocity.x, b->Velocity.y, b->Q.w, b->Q.x})
            state.push_back(v);
    if (started) *started = t.w->Workers ? t.w->Workers->nThreads : -1;
    return state;
}

TEST(Behaviour, WorkerPoolGivesTheInlineResults)
{
    const std::vector<float> inline_ = pile(0);
    for (int threads : {2, 8}) EXPECT_EQ(pile(threads), inline_) << threads;
}

// Held to one processor, a world asked for a pool starts no worker and steps inline.
TEST(Behaviour, PoolOnOneProcessorStepsInline)
{
    OneProcessor one;
    ASSERT_TRUE(one.held);
    int started = -1;
    const std::vector<float> alone = pile(4, &started);
    ASSERT_TRUE(one.release());
    EXPECT_EQ(started, 0);
    EXPECT_EQ(alone, pile(0));
}

// The pool is sized by the processors the program may run on, not by those online: held to one,
// a world left to choose takes the count of one processor (an explicit count stays as set).
TEST(Behaviour, PoolSizeFollowsTheAllowedProcessors)
{
    OneProcessor one;
    ASSERT_TRUE(one.held);
    const int processors = getNumThreads();
    CPhysic chosen, set;
    set.nThreads = 3;
    PhysicThread a, b;
    a.InitThreads(&chosen);
    b.InitThreads(&set);
    a.KillThreads();
    b.KillThreads();
    ASSERT_TRUE(one.release());
    EXPECT_EQ(processors, 1);
    EXPECT_EQ(chosen.nThreads, PhysicWorkerCount(1));
    EXPECT_EQ(set.nThreads, 3);
}

TEST(Behaviour, PoolStartsStopsAndRestarts)
{
    TestWorld t(2);
    floor(t);
    TestWorld::dynamic(t.sphere(1, V(0, -3, 0)));
    t.w->KillTHs();  // never stepped: nothing
    EXPECT_EQ(t.w->Workers, nullptr);
    t.step();
    ASSERT_NE(t.w->Workers, nullptr);
    const int workers = AllowedProcessors() > 1 ? 2 : 0;  // none on a single processor
    EXPECT_EQ(t.w->Workers->nThreads, workers);
    EXPECT_EQ(t.w->Workers->ph_full(), 0);
    EXPECT_FALSE(t.w->Workers->ph_busy());
    t.w->KillTHs();
    EXPECT_EQ(t.w->Workers, nullptr);
    t.step();
    ASSERT_NE(t.w->Workers, nullptr);
    EXPECT_EQ(t.w->Workers->nThreads, workers);
    // Half the processors, at least 2, at most 31 (one contact slot each, slot 0 the stepping thread).
    for (int p : {2, 8, 100}) EXPECT_EQ(PhysicWorkerCount(p), p == 2 ? 2 : p == 8 ? 4 : 31);
}

}  // namespace
