// The 2D physics world beside Box2D 2.4 (peer_box2d.cpp) on the same scenes: unit boxes on a
// static ground line, gravity 9.8, steps of 1/60 s; Box2D runs 8 velocity and 3 position
// iterations, ours 8 substeps (its only iteration count). Friction 0.2, restitution 0.3 on both
// sides, Box2D density 1 (ours: the default mass 0.1).
//
// Times (per step, 100 steps timed from the start, the scene built untimed): pyramids of 20 and
// 40 rows (210 and 820 boxes, 0.05 apart side by side); ratio_to_box2d is ours over Box2D's
// (Box2D first); asleep_after_10s counts the boxes at rest (ours: resting; Box2D: not awake)
// after 600 steps, measured once outside the timing.
//
// Piles and pyramids side by side (BM_Side2D): piles of 200 and 1,000 boxes dropped in rows of
// 20 (1.1 apart, each row 1.2 above the one below, every other row shifted by 0.3 and the boxes
// turned by up to 0.25 rad), and pyramids of 10, 20, 30 and 40 rows; 300 steps from the start,
// timed five times on each side, alternately (ours, then Box2D's), the medians per step compared
// (ratio: ours over Box2D's), and the boxes asleep after the 300 steps; no_slow_rest_ figures:
// ours without the slow-rest rule (restSpeed off), timed in the same rounds.
//
// The falling piles (BM_Awake2D): the same piles with no body ever at rest on either side (ours
// with its rest levels below zero, Box2D with sleeping off), so that every one of the 300 steps is
// that of a pile still falling and pressing (ours puts the pile of 200 to rest after about 90
// steps, Box2D after about 190, which the figures above count in); timed and compared as there.
//
// The two sides do not do the same work in a step: Box2D collides once and runs its 8 velocity
// and up to 3 position iterations; ours collides, builds its contacts and runs 4 velocity
// iterations and 1 position iteration in each of its 8 substeps, so 8 collisions, 32 velocity
// and 8 position iterations a step. box2d_same_work_ figures: Box2D given that work (8 steps of
// 1/480 s, 4 velocity and 1 position iterations each), timed in the same rounds; its ratio is
// ours over it.
//
// Figures (BM_Figures2D, measured once; Box2D's beside each, box2d_ prefix): pyramid_spread, the
// largest sideways travel of a box of the 20-row pyramid after 60 s, and pyramid_asleep; stack_
// spread and stack_asleep for a stack of 10 boxes after 10 s; tilted_angle, how far from lying
// flat (radians) a box dropped tilted 0.3 rad ends after 10 s, and tilted_asleep; pendulum03 and
// pendulum10, pin pendulums started at 0.3 and 1 rad: the swing kept at 25 s over the start, and
// the period over the analytic one.
#include <benchmark/benchmark.h>

#include "peer_box2d.h"

#include "physics/physic2d.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const float STEP = 1.0f / 60.0f;
const int ITERATIONS = 8;
const int STEPS = 100;
const int STEPS_10S = 600;

std::vector<PeerBox2D> pyramid(int rows)
{
    std::vector<PeerBox2D> out;
    for (int r = 0; r < rows; r++)
        for (int i = 0; i < rows - r; i++) {
            PeerBox2D b;
            b.pos[0] = ((float)i - (float)(rows - r - 1) * 0.5f) * 1.05f;
            b.pos[1] = 0.5f + (float)r;
            out.push_back(b);
        }
    return out;
}

std::vector<PeerBox2D> pile(int n)
{
    std::vector<PeerBox2D> out;
    for (int k = 0; k < n; k++) {
        const int row = k / 20, col = k % 20;
        PeerBox2D b;
        b.pos[0] = ((float)col - 9.5f) * 1.1f + (row % 2 ? 0.3f : 0.0f);
        b.pos[1] = 0.6f + 1.2f * (float)row;
        b.angle = 0.25f * std::sin(1.7f * (float)k);
        out.push_back(b);
    }
    return out;
}

std::vector<PeerBox2D> stack(int n)
{
    std::vector<PeerBox2D> out;
    for (int i = 0; i < n; i++) {
        PeerBox2D b;
        b.pos[1] = 0.5f + (float)i;
        out.push_back(b);
    }
    return out;
}

std::vector<PeerBox2D> tilted()
{
    PeerBox2D b;
    b.pos[1] = 1.5f;
    b.angle = 0.3f;
    return {b};
}

template <class F>
double timeSteps(int n, F step)
{
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; i++) step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Our world with the same boxes and ground line.
struct Ours {
    std::unique_ptr<CPhysic2D> w{new CPhysic2D};
    std::vector<CPhysicObject2D*> bodies;

    explicit Ours(const std::vector<PeerBox2D>& boxes, bool slowRest = true)
    {
        w->gravity = 9.8f;
        w->iter = ITERATIONS;
        // Without the slow-rest rule (held under its speeds for a while), as the world was.
        if (!slowRest) w->restSpeed = -1.0f;
        CPhysicObject2D* ground = w->addStatic();
        ground->add(100.0f, 0.0f, -100.0f, 0.0f);
        for (const PeerBox2D& b : boxes) {
            CPhysicObject2D* o = w->addDynamic();
            // Clockwise, so the sides' normals point out of the box.
            const float hx = b.half[0], hy = b.half[1];
            o->add(-hx, hy, -hx, -hy);
            o->add(hx, hy, -hx, hy);
            o->add(hx, -hy, hx, hy);
            o->add(-hx, -hy, hx, -hy);
            o->x = b.pos[0];
            o->y = b.pos[1];
            // A positive angle of ours turns clockwise (y up); Box2D's turns counter-clockwise.
            o->w = -b.angle;
            o->friction = b.friction;
            o->restitution = b.restitution;
            bodies.push_back(o);
        }
    }
    void step() { w->process(STEP); }
    PeerBox2DState body(int i) const
    {
        const CPhysicObject2D* o = bodies[(size_t)i];
        return {{o->x, o->y}, -o->w, o->resting != 0};
    }
};

struct Box2D : Box2DScene {
    explicit Box2D(const std::vector<PeerBox2D>& boxes) : Box2DScene(9.8f, boxes, ITERATIONS, 3) {}
    void step() { Box2DScene::step(STEP); }
};

// Box2D stepped as ours is: each step in ITERATIONS substeps, each with our solve's iterations.
struct Box2DSameWork : Box2DScene {
    explicit Box2DSameWork(const std::vector<PeerBox2D>& boxes) : Box2DScene(9.8f, boxes, 4, 1) {}
    void step()
    {
        for (int k = 0; k < ITERATIONS; k++) Box2DScene::step(STEP / (float)ITERATIONS);
    }
};

std::map<int, double>& box2dMs()
{
    static std::map<int, double> m;
    return m;
}

template <class World>
void timePyramid(benchmark::State& state, double* msOut, int* asleepOut)
{
    const int rows = (int)state.range(0);
    const std::vector<PeerBox2D> boxes = pyramid(rows);
    double total = 0.0;
    int asleep = -1;
    for (auto _ : state) {
        World w(boxes);
        const double s = timeSteps(STEPS, [&] { w.step(); });
        state.SetIterationTime(s / STEPS);
        total += s / STEPS;
        if (asleep < 0) {
            state.PauseTiming();
            timeSteps(STEPS_10S - STEPS, [&] { w.step(); });
            asleep = 0;
            for (int i = 0; i < (int)boxes.size(); i++) asleep += w.body(i).asleep ? 1 : 0;
            state.ResumeTiming();
        }
    }
    *msOut = total / (double)state.iterations() * 1000.0;
    *asleepOut = asleep;
    state.counters["ms_per_step"] = *msOut;
    state.counters["bodies"] = (double)boxes.size();
    state.counters["asleep_after_10s"] = asleep;
}

void BM_Box2D(benchmark::State& state)
{
    double ms;
    int asleep;
    timePyramid<Box2D>(state, &ms, &asleep);
    box2dMs()[(int)state.range(0)] = ms;
}

void BM_World2D(benchmark::State& state)
{
    double ms;
    int asleep;
    timePyramid<Ours>(state, &ms, &asleep);
    auto ref = box2dMs().find((int)state.range(0));
    if (ref != box2dMs().end()) state.counters["ratio_to_box2d"] = ms / ref->second;
}

struct OursWithoutSlowRest : Ours {
    explicit OursWithoutSlowRest(const std::vector<PeerBox2D>& boxes) : Ours(boxes, false) {}
};

template <class World>
double stepsTimed(const std::vector<PeerBox2D>& boxes, int steps, int* asleep)
{
    World w(boxes);
    const double s = timeSteps(steps, [&] { w.step(); });
    *asleep = 0;
    for (int i = 0; i < (int)boxes.size(); i++) *asleep += w.body(i).asleep ? 1 : 0;
    return s / steps;
}

double median5(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// 300 steps of ours and of Box2D's from the same start, five rounds alternated (ours, Box2D's,
// then a round's further worlds, `more`), the medians per step compared; their medians.
template <class OurWorld, class TheirWorld, class More>
std::pair<double, double> sideBySide(benchmark::State& state, const std::vector<PeerBox2D>& boxes, More more)
{
    const int steps = 300;
    std::vector<double> ours, theirs;
    int ourAsleep = 0, theirAsleep = 0;
    for (auto _ : state) {
        for (int round = 0; round < 5; round++) {
            ours.push_back(stepsTimed<OurWorld>(boxes, steps, &ourAsleep));
            theirs.push_back(stepsTimed<TheirWorld>(boxes, steps, &theirAsleep));
            more(steps);
        }
        state.SetIterationTime(median5(ours));
    }
    state.counters["bodies"] = (double)boxes.size();
    state.counters["ms_per_step"] = median5(ours) * 1e3;
    state.counters["box2d_ms_per_step"] = median5(theirs) * 1e3;
    state.counters["ratio_to_box2d"] = median5(ours) / median5(theirs);
    state.counters["asleep"] = ourAsleep;
    state.counters["box2d_asleep"] = theirAsleep;
    return {median5(ours), median5(theirs)};
}

// range(0): boxes of a pile, or 0 with range(1) rows of a pyramid.
void BM_Side2D(benchmark::State& state)
{
    const std::vector<PeerBox2D> boxes = state.range(0) ? pile((int)state.range(0)) : pyramid((int)state.range(1));
    std::vector<double> without, sameWork;
    int withoutAsleep = 0, sameWorkAsleep = 0;
    const std::pair<double, double> m = sideBySide<Ours, Box2D>(state, boxes, [&](int steps) {
        without.push_back(stepsTimed<OursWithoutSlowRest>(boxes, steps, &withoutAsleep));
        sameWork.push_back(stepsTimed<Box2DSameWork>(boxes, steps, &sameWorkAsleep));
    });
    state.counters["no_slow_rest_ratio"] = median5(without) / m.second;
    state.counters["no_slow_rest_asleep"] = withoutAsleep;
    state.counters["box2d_same_work_ms_per_step"] = median5(sameWork) * 1e3;
    state.counters["box2d_same_work_ratio"] = m.first / median5(sameWork);
    state.counters["box2d_same_work_asleep"] = sameWorkAsleep;
}

struct OursAwake : Ours {
    explicit OursAwake(const std::vector<PeerBox2D>& boxes) : Ours(boxes, false)
    {
        w->levelMove = -1.0f;
        w->levelTurn = -1.0f;
    }
};

struct Box2DAwake : Box2D {
    explicit Box2DAwake(const std::vector<PeerBox2D>& boxes) : Box2D(boxes) { stayAwake(); }
};

// range(0): boxes of a pile.
void BM_Awake2D(benchmark::State& state)
{
    sideBySide<OursAwake, Box2DAwake>(state, pile((int)state.range(0)), [](int) {});
}

// Largest sideways travel and count asleep after `steps`.
template <class World>
void settle(const std::vector<PeerBox2D>& boxes, int steps, float* spread, int* asleep)
{
    World w(boxes);
    for (int k = 0; k < steps; k++) w.step();
    *spread = 0.0f;
    *asleep = 0;
    for (int i = 0; i < (int)boxes.size(); i++) {
        const PeerBox2DState b = w.body(i);
        *spread = std::fmax(*spread, std::fabs(b.pos[0] - boxes[(size_t)i].pos[0]));
        *asleep += b.asleep ? 1 : 0;
    }
}

template <class World>
void figures(benchmark::State& state, const std::string& prefix)
{
    float spread;
    int asleep;
    settle<World>(pyramid(20), 3600, &spread, &asleep);
    state.counters[prefix + "pyramid_spread"] = spread;
    state.counters[prefix + "pyramid_asleep"] = asleep;
    settle<World>(stack(10), STEPS_10S, &spread, &asleep);
    state.counters[prefix + "stack_spread"] = spread;
    state.counters[prefix + "stack_asleep"] = asleep;
    World w(tilted());
    for (int k = 0; k < STEPS_10S; k++) w.step();
    const float quarter = 1.5707964f, a = w.body(0).angle;
    state.counters[prefix + "tilted_angle"] = std::fabs(a - quarter * std::round(a / quarter));
    state.counters[prefix + "tilted_asleep"] = w.body(0).asleep ? 1 : 0;
}

// Our pin pendulum, as Box2DPendulum.
PeerSwing2D ourPendulum(float g, float r, float L, float a0, float dt, int steps, int lastSteps)
{
    std::unique_ptr<CPhysic2D> w(new CPhysic2D);
    w->gravity = g;
    w->iter = ITERATIONS;
    CPhysicObject2D* b = w->addDynamicBall(r);
    b->x = L * std::sin(a0);
    b->y = -L * std::cos(a0);
    w->addJointFixe(b, 0, 0);
    float widest = 0.0f, px = b->x;
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int s = 1; s <= steps; s++) {
        w->process(dt);
        if (px < 0.0f && b->x >= 0.0f) {
            const double t = ((double)s - 1.0 + px / (px - b->x)) * dt;
            if (first < 0.0) first = t;
            last = t;
            crossings++;
        }
        px = b->x;
        if (s > steps - lastSteps) widest = std::fmax(widest, std::atan2(std::fabs(b->x), -b->y));
    }
    return {widest, crossings > 1 ? (float)((last - first) / (crossings - 1)) : 0.0f};
}

void BM_Figures2D(benchmark::State& state)
{
    for (auto _ : state) {
        figures<Ours>(state, "");
        figures<Box2D>(state, "box2d_");
        // Pin pendulums of length 1 (a ball of radius 0.05) started at 0.3 and 1 rad: the widest
        // swing in the last 2.1 s of 25 s, and the period over its analytic value (the ball's
        // moment about the pin, the elliptic integral of its amplitude).
        for (float a0 : {0.3f, 1.0f}) {
            const std::string name = a0 < 0.5f ? "pendulum03" : "pendulum10";
            double a = 1.0, gm = std::sqrt(1.0 - std::pow(std::sin(0.5 * a0), 2.0));
            for (int i = 0; i < 8; i++) {
                const double m = 0.5 * (a + gm);
                gm = std::sqrt(a * gm);
                a = m;
            }
            const double K = 3.14159265358979 / (2.0 * a);
            // Box2D's disc and ours have the moment m r^2 / 2.
            const double period = 4.0 * std::sqrt((1.0 + 0.5 * 0.05 * 0.05) / 9.8) * K;
            const PeerSwing2D o = ourPendulum(9.8f, 0.05f, 1.0f, a0, STEP, 1500, 126);
            const PeerSwing2D b = Box2DPendulum(9.8f, 0.05f, 1.0f, a0, STEP, 1500, 126, ITERATIONS, 3);
            state.counters[name + "_swing_at_25s"] = o.widest / a0;
            state.counters[name + "_period_over_analytic"] = o.period / period;
            state.counters["box2d_" + name + "_swing_at_25s"] = b.widest / a0;
            state.counters["box2d_" + name + "_period_over_analytic"] = b.period / period;
        }
    }
}

}  // namespace

BENCHMARK(BM_Box2D)->Arg(20)->Arg(40)->ArgName("rows")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_World2D)->Arg(20)->Arg(40)->ArgName("rows")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Side2D)
    ->Args({200, 0})
    ->Args({1000, 0})
    ->Args({0, 10})
    ->Args({0, 20})
    ->Args({0, 30})
    ->Args({0, 40})
    ->ArgNames({"pile", "pyramid"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Awake2D)->Arg(200)->Arg(1000)->ArgName("pile")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Figures2D)->Iterations(1)->Unit(benchmark::kMillisecond);
