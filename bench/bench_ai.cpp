// Navigation and learning: the waypoint solver (an exhaustive search over the links, plain and
// with branches cut at the best total) against Boost Graph's Dijkstra on the same graphs, and
// one epoch of perceptron training against FANN's incremental epoch with the same layers and
// samples; the voxel hulls of libcgal-demo's elephant at 24 and 48 cells (no peer), and the
// symbol recogniser's database of 949 samples at the default 2,000 probes (no peer).
#include "ai/alphanum.h"
#include "ai/perceptron.h"
#include "ai/voxelnav.h"
#include "ai/waypoints.h"
#include "bench/cgalmesh.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <floatfann.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct Graph {
    std::vector<CVector> points;
    std::vector<AstarLink> links;
};

CVector P(float x, float y)
{
    CVector p;
    p.Init(x, y, 0.0f);
    return p;
}

// A ladder: two rails of k points with a rung between each pair (3k - 2 links), the goal at the
// far end of the second rail.
Graph ladder(int links)
{
    const int k = (links + 2) / 3;
    Graph g;
    for (int i = 0; i < k; i++) g.points.push_back(P((float)i, 0));
    for (int i = 0; i < k; i++) g.points.push_back(P((float)i, 1.0f + 0.01f * (float)(i % 3)));
    for (int i = 0; i + 1 < k; i++) g.links.push_back({i, i + 1});
    for (int i = 0; i + 1 < k; i++) g.links.push_back({k + i, k + i + 1});
    for (int i = 0; i < k; i++) g.links.push_back({i, k + i});
    return g;
}

// A ring of n points, the goal opposite the start.
Graph ring(int n)
{
    Graph g;
    for (int i = 0; i < n; i++) {
        const float a = 6.2831853f * (float)i / (float)n;
        g.points.push_back(P(std::cos(a) * (1.0f + 0.05f * (float)(i % 2)), std::sin(a)));
    }
    for (int i = 0; i < n; i++) g.links.push_back({i, (i + 1) % n});
    return g;
}

void load(const Graph& g)
{
    AstarClearPoints();
    AstarClearLinks();
    for (const CVector& p : g.points) AstarRegisterPoint(p.x, p.y, p.z);
    for (const AstarLink& l : g.links) AstarRegisterLink(l.a, l.b);
}

int goalOf(const Graph& g, bool isRing) { return isRing ? (int)g.points.size() / 2 : (int)g.points.size() - 1; }

void solve(benchmark::State& state, bool isRing, bool prune)
{
    const Graph g = isRing ? ring((int)state.range(0)) : ladder((int)state.range(0));
    load(g);
    ASTAR_PRUNE = prune;
    const int goal = goalOf(g, isRing);
    std::vector<int> path;
    float cost = 0;
    for (auto _ : state) {
        cost = AstarPath(0, goal, path);
        benchmark::DoNotOptimize(cost);
    }
    ASTAR_PRUNE = true;
    state.counters["links"] = (double)g.links.size();
    state.counters["cost"] = cost;
}

void BM_AstarPlainLadder(benchmark::State& state) { solve(state, false, false); }
void BM_AstarPrunedLadder(benchmark::State& state) { solve(state, false, true); }
void BM_AstarPlainRing(benchmark::State& state) { solve(state, true, false); }
void BM_AstarPrunedRing(benchmark::State& state) { solve(state, true, true); }

void dijkstra(benchmark::State& state, bool isRing)
{
    using namespace boost;
    using G = adjacency_list<vecS, vecS, undirectedS, no_property, property<edge_weight_t, float>>;
    const Graph g = isRing ? ring((int)state.range(0)) : ladder((int)state.range(0));
    G bg(g.points.size());
    for (const AstarLink& l : g.links) {
        const float dx = g.points[(size_t)l.a].x - g.points[(size_t)l.b].x, dy = g.points[(size_t)l.a].y - g.points[(size_t)l.b].y;
        add_edge((size_t)l.a, (size_t)l.b, std::sqrt(dx * dx + dy * dy), bg);
    }
    std::vector<float> dist(g.points.size());
    std::vector<size_t> pred(g.points.size());
    const int goal = goalOf(g, isRing);
    for (auto _ : state) {
        dijkstra_shortest_paths(bg, 0, predecessor_map(pred.data()).distance_map(dist.data()));
        benchmark::DoNotOptimize(dist[(size_t)goal]);
    }
    state.counters["links"] = (double)g.links.size();
    state.counters["cost"] = dist[(size_t)goal];
}

void BM_BoostDijkstraLadder(benchmark::State& state) { dijkstra(state, false); }
void BM_BoostDijkstraRing(benchmark::State& state) { dijkstra(state, true); }

BENCHMARK(BM_AstarPlainLadder)->Arg(10)->Arg(20)->Arg(30);
BENCHMARK(BM_AstarPrunedLadder)->Arg(10)->Arg(20)->Arg(30)->Arg(60);
BENCHMARK(BM_BoostDijkstraLadder)->Arg(10)->Arg(20)->Arg(30)->Arg(60);
BENCHMARK(BM_AstarPlainRing)->Arg(30)->Arg(128);
BENCHMARK(BM_AstarPrunedRing)->Arg(30)->Arg(128);
BENCHMARK(BM_BoostDijkstraRing)->Arg(30)->Arg(128);

// Training: 8 inputs, two hidden layers of 16, one output; 200 samples, one epoch a pass.
constexpr int INPUTS = 8, HIDDEN = 16, SAMPLES = 200;

std::vector<float> samples()
{
    std::srand(1);
    std::vector<float> v((size_t)SAMPLES * (INPUTS + 1));
    for (float& x : v) x = (float)(std::rand() % 1000) / 1000.0f;
    return v;
}

void BM_PerceptronEpoch(benchmark::State& state)
{
    const std::vector<float> data = samples();
    MultiLayersPerceptron m;
    m.init(INPUTS, HIDDEN, 2, 1);
    for (auto _ : state)
        for (int s = 0; s < SAMPLES; s++) {
            const float* x = &data[(size_t)s * (INPUTS + 1)];
            m.result(x);
            m.correction(0.5f, x[INPUTS]);
        }
    state.counters["samples/s"] = benchmark::Counter((double)SAMPLES, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FannEpoch(benchmark::State& state)
{
    const std::vector<float> data = samples();
    fann* ann = fann_create_standard(4, INPUTS, HIDDEN, HIDDEN, 1);
    fann_set_training_algorithm(ann, FANN_TRAIN_INCREMENTAL);
    fann_set_learning_rate(ann, 0.5f);
    fann_train_data* train = fann_create_train(SAMPLES, INPUTS, 1);
    for (int s = 0; s < SAMPLES; s++) {
        for (int k = 0; k < INPUTS; k++) train->input[s][k] = data[(size_t)s * (INPUTS + 1) + (size_t)k];
        train->output[s][0] = data[(size_t)s * (INPUTS + 1) + INPUTS];
    }
    for (auto _ : state) benchmark::DoNotOptimize(fann_train_epoch(ann, train));
    state.counters["samples/s"] = benchmark::Counter((double)SAMPLES, benchmark::Counter::kIsIterationInvariantRate);
    fann_destroy_train(train);
    fann_destroy(ann);
}

BENCHMARK(BM_PerceptronEpoch);
BENCHMARK(BM_FannEpoch);

// A hull of the elephant as world object 0 (oriented: on its principal axes; else level).
void hull(benchmark::State& state, bool oriented)
{
    CObject3D* e = benchmesh::cgalMesh("elephant.off");
    if (!e) {
        state.SkipWithError("libcgal-demo's elephant.off is missing");
        return;
    }
    Scene.WorldObjects[0] = e;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = 0;
    TOGGLE_SELECTION = 0;
    int faces = 0;
    for (auto _ : state) {
        if (oriented) CreateVoxelNavMesh((int)state.range(0), 0);
        else CreateHorizontalVoxelNavMesh((int)state.range(0), 0);
        state.PauseTiming();
        if (Scene.NbWorldObjects == 2) {
            faces = Scene.WorldObjects[1]->nFaces;
            ReleaseObject(Scene.WorldObjects[1]);
            Scene.WorldObjects[1] = nullptr;
        }
        Scene.NbWorldObjects = 1;
        state.ResumeTiming();
    }
    state.counters["hull faces"] = faces;
    Scene.Clean();
}

void BM_VoxelHull(benchmark::State& state) { hull(state, true); }
void BM_HorizontalVoxelHull(benchmark::State& state) { hull(state, false); }

BENCHMARK(BM_VoxelHull)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HorizontalVoxelHull)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);

void BM_AlphaNumDatabase(benchmark::State& state)
{
    patternSetting(2000);
    for (auto _ : state) BuildAlphaNumDatabase();
    state.counters["samples/s"] = benchmark::Counter((double)ALPHANUM_SAMPLES, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_AlphaNumDatabase)->Unit(benchmark::kMillisecond);

}  // namespace
