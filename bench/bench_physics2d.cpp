// The 2D physics world against Box2D 2.4 on a pyramid of unit boxes (20 or 40 rows: 210 or 820
// boxes) standing on a static ground line. Gravity 9.8, steps of 1/60 s; Box2D runs 8 velocity
// and 3 position iterations, ours 8 substeps (its only iteration count). Friction 0.2,
// restitution 0.3 on both sides, Box2D density 1 (ours: the default mass 0.1). Each run builds
// the scene (not timed) and times 100 steps from the start; the time reported is per step, and
// ratio_to_box2d is ours over Box2D's (Box2D runs first). asleep_after_10s counts the boxes at
// rest (ours: resting; Box2D: not awake) after 600 steps, measured once outside the timing.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include "physics/physic2d.h"

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace {

const float STEP = 1.0f / 60.0f;
const int ITERATIONS = 8;
const int STEPS = 100;
const int STEPS_10S = 600;

struct Box {
    float x, y;
};

std::vector<Box> pyramid(int rows)
{
    std::vector<Box> out;
    for (int r = 0; r < rows; r++)
        for (int i = 0; i < rows - r; i++) out.push_back({(i - (rows - r - 1) * 0.5f) * 1.05f, 0.5f + (float)r});
    return out;
}

template <class F>
double timeSteps(int n, F step)
{
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; i++) step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::map<int, double>& box2dMs()
{
    static std::map<int, double> m;
    return m;
}

void BM_Box2D(benchmark::State& state)
{
    const int rows = (int)state.range(0);
    const std::vector<Box> boxes = pyramid(rows);
    double total = 0.0;
    int asleep = -1;
    for (auto _ : state) {
        std::unique_ptr<b2World> w(new b2World(b2Vec2(0.0f, -9.8f)));
        b2BodyDef gd;
        b2Body* ground = w->CreateBody(&gd);
        b2EdgeShape edge;
        edge.SetTwoSided(b2Vec2(-100.0f, 0.0f), b2Vec2(100.0f, 0.0f));
        ground->CreateFixture(&edge, 0.0f);
        std::vector<b2Body*> bodies;
        for (const Box& b : boxes) {
            b2BodyDef bd;
            bd.type = b2_dynamicBody;
            bd.position.Set(b.x, b.y);
            b2Body* body = w->CreateBody(&bd);
            b2PolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f);
            b2FixtureDef fd;
            fd.shape = &shape;
            fd.density = 1.0f;
            fd.friction = 0.2f;
            fd.restitution = 0.3f;
            body->CreateFixture(&fd);
            bodies.push_back(body);
        }
        auto step = [&] { w->Step(STEP, ITERATIONS, 3); };
        const double s = timeSteps(STEPS, step);
        state.SetIterationTime(s / STEPS);
        total += s / STEPS;
        if (asleep < 0) {
            state.PauseTiming();
            timeSteps(STEPS_10S - STEPS, step);
            asleep = 0;
            for (b2Body* b : bodies) asleep += b->IsAwake() ? 0 : 1;
            state.ResumeTiming();
        }
    }
    const double ms = total / (double)state.iterations() * 1000.0;
    box2dMs()[rows] = ms;
    state.counters["ms_per_step"] = ms;
    state.counters["bodies"] = (double)boxes.size();
    state.counters["asleep_after_10s"] = asleep;
}

void BM_World2D(benchmark::State& state)
{
    const int rows = (int)state.range(0);
    const std::vector<Box> boxes = pyramid(rows);
    double total = 0.0;
    int asleep = -1;
    for (auto _ : state) {
        std::unique_ptr<CPhysic2D> w(new CPhysic2D);
        w->gravity = 9.8f;
        w->iter = ITERATIONS;
        CPhysicObject2D* ground = w->addStatic();
        ground->add(100.0f, 0.0f, -100.0f, 0.0f);
        std::vector<CPhysicObject2D*> bodies;
        for (const Box& b : boxes) {
            CPhysicObject2D* o = w->addDynamic();
            // Clockwise, so the sides' normals point out of the box.
            o->add(-0.5f, 0.5f, -0.5f, -0.5f);
            o->add(0.5f, 0.5f, -0.5f, 0.5f);
            o->add(0.5f, -0.5f, 0.5f, 0.5f);
            o->add(-0.5f, -0.5f, 0.5f, -0.5f);
            o->x = b.x;
            o->y = b.y;
            o->friction = 0.2f;
            o->restitution = 0.3f;
            bodies.push_back(o);
        }
        auto step = [&] { w->process(STEP); };
        const double s = timeSteps(STEPS, step);
        state.SetIterationTime(s / STEPS);
        total += s / STEPS;
        if (asleep < 0) {
            state.PauseTiming();
            timeSteps(STEPS_10S - STEPS, step);
            asleep = 0;
            for (CPhysicObject2D* b : bodies) asleep += b->resting ? 1 : 0;
            state.ResumeTiming();
        }
    }
    const double ms = total / (double)state.iterations() * 1000.0;
    state.counters["ms_per_step"] = ms;
    state.counters["bodies"] = (double)boxes.size();
    state.counters["asleep_after_10s"] = asleep;
    auto ref = box2dMs().find(rows);
    if (ref != box2dMs().end()) state.counters["ratio_to_box2d"] = ms / ref->second;
}

}  // namespace

BENCHMARK(BM_Box2D)->Arg(20)->Arg(40)->ArgName("rows")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_World2D)->Arg(20)->Arg(40)->ArgName("rows")->UseManualTime()->Unit(benchmark::kMillisecond);
