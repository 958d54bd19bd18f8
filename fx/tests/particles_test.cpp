// The particle step: ageing, colours and sizes by kind, removals, limits, the noise steering and
// the repeatability of the random choices whatever the threads do.
#include "fx/particles.h"
#include "script/variable.h"
// The script reader has a member named TEST, which gtest defines as a macro.
#pragma push_macro("TEST")
#undef TEST
#include "script/fonction.h"
#pragma pop_macro("TEST")

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

const CVector ORIGIN = {0, 0, 0};

std::unique_ptr<particules> fires(int n) {
    auto s = std::make_unique<particules>(n);
    for (int i = 0; i < n; i++) s->addfire((float)i, 0, 0, 1, 1, 1, 0);
    return s;
}

}  // namespace

TEST(ParticleStep, FireRecordAfterOneAndTwoSteps) {
    auto s = fires(1);
    s->anim(1, ORIGIN, 0);
    const particule& p = s->items[0];
    EXPECT_FLOAT_EQ(p.life, 199);
    EXPECT_FLOAT_EQ(p.color.x, 1);
    EXPECT_FLOAT_EQ(p.color.y, 1);
    EXPECT_FLOAT_EQ(p.color.z, 1);
    EXPECT_FLOAT_EQ(p.size, 1);
    s->anim(1, ORIGIN, 0);
    EXPECT_FLOAT_EQ(p.life, 198);
    EXPECT_NEAR(p.color.x, 0.997, 1e-6);
    EXPECT_NEAR(p.color.y, 0.9955, 1e-6);
    EXPECT_NEAR(p.color.z, 0.99525, 1e-6);
    EXPECT_NEAR(p.size, 0.995, 1e-6);
    // It rose: y falls (y points down), and its history follows.
    EXPECT_LT(p.pos.y, 0.0f);
    EXPECT_EQ(p.prevPos2.y, 0.0f);
    EXPECT_LT(p.prevPos.y, 0.0f);
}

TEST(ParticleStep, RemovalMovesTheLastRecordAndStepsIt) {
    struct Case {
        int dying;           // index of the record whose life ends in this step
        int countAfter;
        float xAt0;          // x of the record then at index 0
        float lifeOfMoved;   // life of the record moved into the freed slot (stepped once)
    } cases[] = {{2, 2, 0, -1}, {0, 2, 2, 199}};
    for (const Case& c : cases) {
        auto s = fires(3);
        s->items[c.dying].life = 1;
        s->anim(1, ORIGIN, 0);
        EXPECT_EQ(s->count, c.countAfter) << c.dying;
        EXPECT_EQ(s->items[0].pos.x, c.xAt0) << c.dying;
        if (c.lifeOfMoved > 0) {
            EXPECT_FLOAT_EQ(s->items[c.dying].life, c.lifeOfMoved);
        }
    }
}

TEST(ParticleStep, LimitsOnYAreExclusive) {
    struct Case {
        float y, vy;
        bool survives;
    } cases[] = {{100, 0, true}, {-100, 0, true}, {101, 0, false}, {-101, 0, false}};
    for (const Case& c : cases) {
        particules s(1);
        s.addpart(0, c.y, 0, 1, 1, 1, 0, c.vy, 0, 1, 0);
        // A velocity that one step's gravity cancels: the record stays where it starts.
        s.items[0].vel.y = -0.34335002f;
        s.anim(1, ORIGIN, 0);
        EXPECT_EQ(s.count, c.survives ? 1 : 0) << c.y;
    }
}

TEST(ParticleStep, FixedKindsNeverChangeAndGroovesNeverDie) {
    particules s(6);
    s.defaultAlphaStep = 0.05f;
    s.addfixed(1, 2, 3, 1, 1, 1, 2, 0);
    s.addfixed2(1, 2, 3, 1, 1, 1, 2, 0);
    s.addgroovy(0, 0, 0, 1, 1, 1, 2, 0);
    s.addgroovy2(0, 0, 0, 1, 1, 1, 2, 0);
    s.addgroovyG(0, 0, 0, 1, -2, 0, 1, 1, 1, 2, 0, 1);
    s.addgroovylapse(0, 0, 0, 1, 1, 1, 2, 0);
    for (int k = 0; k < 2000; k++) s.anim(1, ORIGIN, 0);
    ASSERT_EQ(s.count, 6);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(s.items[i].alpha, 0.3f);
        EXPECT_EQ(s.items[i].life, 200.0f);
        EXPECT_EQ(s.items[i].pos.x, 1.0f);
        EXPECT_EQ(s.items[i].pos.z, 3.0f);
    }
    for (int i = 2; i < 6; i++) EXPECT_EQ(s.items[i].alpha, 1.0f) << i;
    // Kind 13 respawned many times: its random offsets stay in [0, 0.99].
    const CVector& e = s.items[3].extra;
    for (float v : {e.x, e.y, e.z}) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 0.99f);
    }
    EXPECT_GT(s.items[3].life, 0.0f);
    EXPECT_LE(s.items[3].life, 200.0f);
}

TEST(ParticleStep, GrooveRespawnDrawsNewOffsets) {
    particules s(1);
    s.seed(7);
    s.addgroovy2(0, 0, 0, 1, 1, 1, 2, 0);
    s.items[0].life = 0.1f;
    s.anim(1, ORIGIN, 0);
    EXPECT_FLOAT_EQ(s.items[0].life, 199.85f);
    const CVector& e = s.items[0].extra;
    EXPECT_TRUE(e.x != 0 || e.y != 0 || e.z != 0);
}

TEST(ParticleStep, AlphaStaysInUnitRange) {
    for (float step : {-0.7f, 0.7f}) {
        particules s(2);
        s.defaultAlphaStep = step;
        s.addfire(0, 0, 0, 1, 1, 1, 0);
        s.addgroovy(0, 0, 0, 1, 1, 1, 2, 0);
        for (int k = 0; k < 3; k++) {
            s.anim(1, ORIGIN, 0);
            for (int i = 0; i < s.count; i++) {
                EXPECT_GE(s.items[i].alpha, 0.0f);
                EXPECT_LE(s.items[i].alpha, 1.0f);
            }
        }
    }
}

TEST(ParticleStep, RangeLeavesFarRecordsUntouched) {
    particules s(2);
    s.addfire(0, 0, 0, 1, 1, 1, 0);
    s.addfire(50, 0, 0, 1, 1, 1, 0);
    s.anim(1, ORIGIN, 10);
    EXPECT_FLOAT_EQ(s.items[0].life, 199);
    EXPECT_FLOAT_EQ(s.items[1].life, 200);
    EXPECT_EQ(s.items[1].prevPos.x, 50.0f);
    s.anim(1, ORIGIN, -1);  // no range: every record steps
    EXPECT_FLOAT_EQ(s.items[1].life, 199);
}

TEST(ParticleStep, SteeringAlwaysWritesAVelocity) {
    particules s(0);
    const float points[][3] = {{0, 0, 0}, {1, 2, 3}, {-40, 7.5f, 0.25f}, {1000, -1000, 3}};
    for (const auto& q : points) {
        float vx = 99, vy = 99, vz = 99;
        s.derivate(q[0], q[1], q[2], &vx, &vy, &vz);
        EXPECT_NEAR(std::sqrt(vx * vx + vy * vy + vz * vz), 0.15, 1e-5);
    }
}

TEST(ParticleStep, ChaosDriftsAndDiesAfterItsLapse) {
    particules s(1);
    s.start = {0, 0, 0};
    s.addfiredt2(1, 0, 0, 1, 1, 1, 0.5f, 0);
    for (int k = 0; k < 99; k++) s.anim(1, ORIGIN, 0);
    ASSERT_EQ(s.count, 1);
    EXPECT_GT(s.items[0].pos.x, 1.0f);  // pushed away from the origin
    s.anim(1, ORIGIN, 0);
    EXPECT_EQ(s.count, 0);
}

// Systems seeded alike give the same records whether they step one after the other or all at
// once on workers.
TEST(ParticleStep, SameSeedSameRecordsWhateverTheThreads) {
    const int N = 6;
    auto make = [](int slot) {
        auto s = std::make_unique<particules>(300);
        s->seed(particleSeed(42, 0, slot));
        for (int i = 0; i < 100; i++) {
            s->addfiredt2((float)(i % 10), 0, (float)(i / 10), 1, 0.5f, 0.2f, 1, 0);
            s->addpartrand(0, 0, (float)i, 1, 1, 1, 0, -1, 0, 3, 1, 0);
            s->addgroovy2((float)i, 0, 0, 1, 1, 1, 2, 0);
        }
        return s;
    };
    std::vector<std::unique_ptr<particules>> alone, together;
    for (int k = 0; k < N; k++) {
        alone.push_back(make(k));
        together.push_back(make(k));
    }
    for (auto& s : alone)
        for (int t = 0; t < 50; t++) s->anim(1, ORIGIN, 0);
    std::vector<std::thread> workers;
    for (auto& s : together)
        workers.emplace_back([&s] {
            for (int t = 0; t < 50; t++) s->anim(1, ORIGIN, 0);
        });
    for (auto& w : workers) w.join();
    for (int k = 0; k < N; k++) {
        ASSERT_EQ(alone[k]->count, together[k]->count);
        for (int i = 0; i < alone[k]->count; i++) {
            EXPECT_EQ(alone[k]->items[i].pos.x, together[k]->items[i].pos.x);
            EXPECT_EQ(alone[k]->items[i].pos.z, together[k]->items[i].pos.z);
        }
    }
    // Different slots draw different sequences.
    EXPECT_NE(alone[0]->items[0].pos.x, alone[1]->items[0].pos.x);
}

// Emissions on the main thread wait for a step running on a worker (and the other way round):
// no record is lost or half written, whatever the interleaving.
TEST(ParticleStep, EmittingWhileAWorkerSteps) {
    particules s(5000);
    std::thread worker([&s] {
        for (int t = 0; t < 100; t++) s.anim(1, ORIGIN, 0);
    });
    for (int i = 0; i < 5000; i++) s.addfire((float)(i % 50), 0, 0, 1, 1, 1, 0);
    worker.join();
    ASSERT_EQ(s.count, 5000);  // 100 steps never end a life of 200
    for (int i = 0; i < s.count; i++) {
        EXPECT_GE(s.items[i].life, 100.0f);
        EXPECT_EQ(s.items[i].kind, 1);
    }
}

namespace {

// Stands for a script motion function: moves p by 1 along x, gives size 2.
int driftEntry(Variable* a) {
    if (a[0].floatData) a[0].floatData[0] += 1.0f;
    return 2;
}

}  // namespace

TEST(ParticleStep, SystemsSharingAMotionFunctionTakeTurns) {
    // The function's parameter records are one place: two systems stepping on their workers at
    // once would bind them to each other's records.
    Fonction drift;
    drift.builtinKind = 1;
    drift.intEntry = driftEntry;
    drift.params[0].type = VAR_BLOCK;
    std::vector<std::unique_ptr<particules>> systems;
    for (int k = 0; k < 4; k++) {
        systems.push_back(std::make_unique<particules>(200));
        for (int i = 0; i < 200; i++) systems[k]->addpart((float)i, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0);
        systems[k]->animFunction = &drift;
    }
    const int steps = 20;
    for (int t = 0; t < steps; t++)
        for (auto& s : systems) s->requestStep(1.0f, CVector{0, 0, 0}, -1.0f);
    for (auto& s : systems) {
        s->waitSteps();
        ASSERT_EQ(s->count, 200);
        for (int i = 0; i < s->count; i++) {
            EXPECT_EQ(s->items[i].pos.x, (float)(i + steps));
            EXPECT_EQ(s->items[i].size, 2.0f);
        }
    }
}
