// A scene script stepping the 20-row pyramid of bench_physics2d.cpp (210 unit boxes 1.05 apart
// on a ground line, gravity 9.8, 8 iterations, steps of 1/60 s) through the 2D built-ins, beside
// the same world stepped directly by CPhysic2D::process and Box2D 2.4 (8 velocity and 3 position
// iterations) stepping the same boxes. A script's step is its LOOP (`process(1.0 / 60.0);`): the
// run of OPEN (which builds the pyramid through the built-ins) and 100 LOOPs less the run of OPEN
// alone, over 100. Five alternated rounds, medians compared: script_over_direct (goal 1.1) and
// ratio_to_box2d.
#include <benchmark/benchmark.h>

#include "peer_box2d.h"

#include "physics/physic2d.h"
#include "script/program.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const int ROWS = 20, STEPS = 100;
const float STEP = 1.0f / 60.0f;

const char* const SCRIPT = R"(int r;
int i;
void OPEN()
{
	choose2DPhysics(9);
	init2DPhysics();
	setGravity(9.8);
	setIter(8);
	setStaticInstance(addStatic());
	add(100, 0, -100, 0);
	r = 0;
	while (r < 20)
	{
		i = 0;
		while (i < 20 - r)
		{
			setDynamicInstance(addDynamic());
			add(-0.5, 0.5, -0.5, -0.5);
			add(0.5, 0.5, -0.5, 0.5);
			add(0.5, -0.5, 0.5, 0.5);
			add(-0.5, -0.5, 0.5, -0.5);
			setProp((i - (19 - r) * 0.5) * 1.05, 0.5 + r, 0);
			i = i + 1;
		}
		r = r + 1;
	}
}
void LOOP()
{
	process(1.0 / 60.0);
}
void CLOSE()
{
}
)";

std::vector<PeerBox2D> pyramid()
{
    std::vector<PeerBox2D> out;
    for (int r = 0; r < ROWS; r++)
        for (int i = 0; i < ROWS - r; i++) {
            PeerBox2D b;
            b.pos[0] = ((float)i - (float)(ROWS - r - 1) * 0.5f) * 1.05f;
            b.pos[1] = 0.5f + (float)r;
            out.push_back(b);
        }
    return out;
}

template <class F>
double seconds(F f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double scriptStep(Program* p)
{
    const double withSteps = seconds([&] { RunSceneScript(p, STEPS); });
    const double openOnly = seconds([&] { RunSceneScript(p, 0); });
    return (withSteps - openOnly) / STEPS;
}

double directStep(const std::vector<PeerBox2D>& boxes)
{
    std::unique_ptr<CPhysic2D> w(new CPhysic2D);
    w->gravity = 9.8f;
    w->iter = 8;
    w->addStatic()->add(100.0f, 0.0f, -100.0f, 0.0f);
    for (const PeerBox2D& b : boxes) {
        CPhysicObject2D* o = w->addDynamic();
        o->add(-0.5f, 0.5f, -0.5f, -0.5f);
        o->add(0.5f, 0.5f, -0.5f, 0.5f);
        o->add(0.5f, -0.5f, 0.5f, 0.5f);
        o->add(-0.5f, -0.5f, 0.5f, -0.5f);
        o->x = b.pos[0];
        o->y = b.pos[1];
    }
    return seconds([&] {
               for (int s = 0; s < STEPS; s++) w->process(STEP);
           }) /
           STEPS;
}

double box2dStep(const std::vector<PeerBox2D>& boxes)
{
    Box2DScene w(9.8f, boxes, 8, 3);
    return seconds([&] {
               for (int s = 0; s < STEPS; s++) w.step(STEP);
           }) /
           STEPS;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_Script2DPyramid(benchmark::State& state)
{
    InitTranslate();
    std::unique_ptr<Program> p(new Program);
    const std::vector<std::string> m = CompileSceneScript(p.get(), SCRIPT);
    if (!m.empty()) {
        state.SkipWithError(m[0].c_str());
        return;
    }
    const std::vector<PeerBox2D> boxes = pyramid();
    std::vector<double> script, direct, box2d;
    for (auto _ : state) {
        for (int round = 0; round < 5; round++) {
            script.push_back(scriptStep(p.get()));
            direct.push_back(directStep(boxes));
            box2d.push_back(box2dStep(boxes));
        }
        state.SetIterationTime(median(script));
    }
    state.counters["bodies"] = (double)boxes.size();
    state.counters["script_ms_per_step"] = median(script) * 1e3;
    state.counters["direct_ms_per_step"] = median(direct) * 1e3;
    state.counters["box2d_ms_per_step"] = median(box2d) * 1e3;
    state.counters["script_over_direct"] = median(script) / median(direct);
    state.counters["ratio_to_box2d"] = median(script) / median(box2d);
}

}  // namespace

BENCHMARK(BM_Script2DPyramid)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
