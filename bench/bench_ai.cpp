// Navigation and learning: the waypoint solver (its search from the start reaching every point,
// plain, or stopped past the best total) against Boost Graph's Dijkstra on the same graphs, and
// one epoch of perceptron training against FANN's incremental epoch with the same layers and
// samples; the voxel hulls of libcgal-demo's elephant at 24 and 48 cells (no peer), and the
// symbol recogniser's database of 949 samples at the default 2,000 probes (no peer).
//
// Beside Recast and Detour (peer_recast.cpp), on terrains of quads cut in two with hills: the
// waypoint query of `nav path` (the nearest points, the cheapest way) against Detour's whole
// query (the nearest polygons, the polygon path, the straight path), on graphs of 72, about 1,000
// and about 10,000 points, the same start and goal pairs on both sides; and the voxel hulls of
// `nav build` (24 cells) against Recast's whole build at the same cell size (the hull grid's),
// with the hull's face count beside Recast's polygon count. Each side is timed alternately, the
// builds five times by the clock, the queries fifteen times by the thread's processor time, and
// the medians compared (ratio: ours over theirs).
#include "ai/alphanum.h"
#include "ai/navpath.h"
#include "ai/perceptron.h"
#include "ai/voxelnav.h"
#include "ai/waypoints.h"
#include "bench/cgalmesh.h"
#include "bench/peer_recast.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <floatfann.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <time.h>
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
    // Past the scripts' tables (512 points, 128 links a solve), the same search on the arrays.
    const bool tables = g.points.size() <= (size_t)ASTAR_MAX_POINTS && g.links.size() <= (size_t)ASTAR_SOLVE_LINKS;
    std::vector<int> path;
    float cost = 0;
    for (auto _ : state) {
        cost = tables ? AstarPath(0, goal, path)
                      : AstarWay(g.points.data(), (int)g.points.size(), g.links.data(), (int)g.links.size(), 0, goal,
                                 (int)g.links.size(), path);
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

BENCHMARK(BM_AstarPlainLadder)->Arg(10)->Arg(20)->Arg(30)->Arg(60)->Arg(1000);
BENCHMARK(BM_AstarPrunedLadder)->Arg(10)->Arg(20)->Arg(30)->Arg(60)->Arg(1000);
BENCHMARK(BM_BoostDijkstraLadder)->Arg(10)->Arg(20)->Arg(30)->Arg(60)->Arg(1000);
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

// A terrain of n x n unit quads, two triangles each, its hills `hill` high.
struct Terrain {
    std::vector<float> xyz;
    std::vector<int> tri;
    float hill;
    float height(float x, float z, int n) const
    {
        const float k = 6.2831853f / (float)n;
        return hill * std::sin(k * x) * std::cos(0.7f * k * z);
    }
};

Terrain terrain(int n, float hill)
{
    Terrain t;
    t.hill = hill;
    for (int i = 0; i <= n; i++)
        for (int j = 0; j <= n; j++) {
            t.xyz.push_back((float)i);
            t.xyz.push_back(t.height((float)i, (float)j, n));
            t.xyz.push_back((float)j);
        }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const int a = i * (n + 1) + j, b = a + n + 1;
            // Counter-clockwise seen from above, as Recast takes a floor.
            for (int v : {a, b + 1, b, a, a + 1, b + 1}) t.tri.push_back(v);
        }
    return t;
}

CObject3D* objectOf(const Terrain& t)
{
    CObject3D* o = new CObject3D();
    o->Init((int)t.xyz.size() / 3, (int)t.tri.size() / 3);
    for (int i = 0; i < o->nVertices; i++)
        o->Vertices[i].Stok.Init(t.xyz[(size_t)(3 * i)], t.xyz[(size_t)(3 * i + 1)], t.xyz[(size_t)(3 * i + 2)]);
    for (int f = 0; f < o->nFaces; f++)
        o->Faces[f].Init(t.tri[(size_t)(3 * f)], t.tri[(size_t)(3 * f + 1)], t.tri[(size_t)(3 * f + 2)]);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;  // every face walkable
    o->SetFaces();
    o->Calculate();
    return o;
}

template <class F>
double seconds(F f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The calling thread's processor time: a query loop of tens of microseconds a query, timed on a
// machine other work shares, counts only its own time, not the time it waited for a processor.
template <class F>
double threadSeconds(F f)
{
    timespec t0, t1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    f();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    return (double)(t1.tv_sec - t0.tv_sec) + 1e-9 * (double)(t1.tv_nsec - t0.tv_nsec);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The start and goal of each query, on the terrain (x y z each): the same for both sides.
std::vector<float> queryEnds(const Terrain& t, int n, int queries)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(0.5f, (float)n - 0.5f);
    std::vector<float> ends;
    for (int k = 0; k < 2 * queries; k++) {
        const float x = at(rng), z = at(rng);
        for (float v : {x, t.height(x, z, n), z}) ends.push_back(v);
    }
    return ends;
}

// Detour's whole queries: how many found a way, the sum of their lengths in length.
int detourQueries(PeerNavMesh* peer, const std::vector<float>& ends, int queries, double* length)
{
    int found = 0;
    *length = 0;
    for (int k = 0; k < queries; k++) {
        float l;
        if (PeerNavMeshPath(peer, &ends[(size_t)(6 * k)], &ends[(size_t)(6 * k + 3)], &l) > 0) {
            *length += l;
            found++;
        }
    }
    return found;
}

// Quads across: 4 (72 points), 14 (952) and 45 (10,035).
void BM_NavPathBesideDetour(benchmark::State& state)
{
    const int n = (int)state.range(0);
    const Terrain t = terrain(n, 0.3f * (float)n / 14.0f);
    CObject3D* o = objectOf(t);
    NavGraph g;
    const bool built = BuildNavGraph(o, g);
    ReleaseObject(o);
    const double landmarkSeconds = seconds([&] { NavGraphLandmarks(g, 8); });
    int polygons = 0;
    PeerNavMesh* peer = PeerNavMeshBuild(t.xyz.data(), (int)t.xyz.size() / 3, t.tri.data(), (int)t.tri.size() / 3,
                                         0.25f, &polygons);
    if (!built || !peer) {
        state.SkipWithError("a graph or Detour's mesh was not built");
        PeerNavMeshFree(peer);
        return;
    }
    const int QUERIES = 200, ROUNDS = 15;
    const std::vector<float> ends = queryEnds(t, n, QUERIES);
    NavQuery q;
    std::vector<CVector> way;
    double ourLength = 0, theirLength = 0;
    int ourFound = 0, theirFound = 0;
    auto ours = [&] {
        ourLength = 0;
        ourFound = 0;
        for (int k = 0; k < QUERIES; k++) {
            float length;
            if (NavGraphPath(g, q, &ends[(size_t)(6 * k)], &ends[(size_t)(6 * k + 3)], way, &length)) {
                ourLength += length;
                ourFound++;
            }
        }
    };
    auto theirs = [&] { theirFound = detourQueries(peer, ends, QUERIES, &theirLength); };
    // The waypoint solver of the scripts, where the graph is small enough for it.
    const bool solver = g.nlinks <= ASTAR_SOLVE_LINKS;
    auto before = [&] {
        for (int k = 0; k < QUERIES; k++) {
            AstarClearPoints();
            AstarClearLinks();
            for (const CVector& p : g.points) AstarRegisterPoint(p.x, p.y, p.z);
            for (const AstarLink& l : g.links) AstarRegisterLink(l.a, l.b);
            const int a = AstarClosest(&ends[(size_t)(6 * k)]), b = AstarClosest(&ends[(size_t)(6 * k + 3)]);
            std::vector<int> path;
            if (a >= 0 && b >= 0 && a != b) benchmark::DoNotOptimize(AstarPath(a, b, path));
        }
    };
    std::vector<double> us, them, old;
    for (auto _ : state) {
        for (int round = 0; round < ROUNDS; round++) {
            us.push_back(threadSeconds(ours) / QUERIES);
            them.push_back(threadSeconds(theirs) / QUERIES);
            if (solver) old.push_back(threadSeconds(before) / QUERIES);
        }
        state.SetIterationTime(median(us));
    }
    // The ways themselves, point by point (a change of the search must keep them): FNV-1a of
    // their coordinates' bits, cut to 24 bits so the counter holds it exactly.
    uint32_t wayHash = 2166136261u;
    for (int k = 0; k < QUERIES; k++) {
        float length;
        if (!NavGraphPath(g, q, &ends[(size_t)(6 * k)], &ends[(size_t)(6 * k + 3)], way, &length)) continue;
        for (const CVector& p : way)
            for (float c : {p.x, p.y, p.z}) {
                uint32_t bits;
                std::memcpy(&bits, &c, 4);
                wayHash = (wayHash ^ bits) * 16777619u;
            }
    }
    state.counters["way_hash"] = (double)(wayHash & 0xFFFFFFu);
    state.counters["points"] = g.npoints;
    state.counters["links"] = g.nlinks;
    state.counters["landmarks_ms"] = landmarkSeconds * 1e3;
    state.counters["detour_polygons"] = polygons;
    state.counters["us_per_query"] = median(us) * 1e6;
    state.counters["detour_us_per_query"] = median(them) * 1e6;
    state.counters["ratio_to_detour"] = median(us) / median(them);
    if (solver) state.counters["solver_ratio_to_detour"] = median(old) / median(them);
    state.counters["found"] = ourFound;
    state.counters["detour_found"] = theirFound;
    state.counters["mean_length"] = ourFound ? ourLength / ourFound : 0.0;
    state.counters["detour_mean_length"] = theirFound ? theirLength / theirFound : 0.0;
    PeerNavMeshFree(peer);
}

BENCHMARK(BM_NavPathBesideDetour)->Arg(4)->Arg(14)->Arg(45)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The whole query of `nav path` on the mesh it has read (its world positions made, the waypoint
// graph built, the way solved and its lines written) against Detour's whole query on its mesh
// built once, on terrains of 4 quads across (32 faces) and 14 (392); the parts of ours timed
// apart after. The same start and goal pairs, fifteen alternated rounds of 200
// queries by the thread's processor time, the medians compared.
void BM_NavPathWholeBesideDetour(benchmark::State& state)
{
    const int n = (int)state.range(0);
    const Terrain t = terrain(n, 0.3f * (float)n / 14.0f);
    CObject3D* o = objectOf(t);
    int polygons = 0;
    PeerNavMesh* peer = PeerNavMeshBuild(t.xyz.data(), (int)t.xyz.size() / 3, t.tri.data(), (int)t.tri.size() / 3,
                                         0.25f, &polygons);
    if (!peer) {
        state.SkipWithError("Detour's mesh was not built");
        ReleaseObject(o);
        return;
    }
    const int QUERIES = 200, ROUNDS = 15;
    const std::vector<float> ends = queryEnds(t, n, QUERIES);
    std::string text;
    uint32_t textHash = 2166136261u;
    double theirLength = 0;
    int ourFound = 0, theirFound = 0;
    // One query as the command makes it, its parts' times added to part[] when asked.
    double part[4] = {0, 0, 0, 0};
    auto query = [&](int k, bool parts) {
        using clock = std::chrono::steady_clock;
        clock::time_point t[5];
        if (parts) t[0] = clock::now();
        o->Calculate();
        if (parts) t[1] = clock::now();
        NavGraph g;
        const bool built = BuildNavGraph(o, g);
        if (parts) t[2] = clock::now();
        std::vector<CVector> way;
        float length = 0.0f;
        const bool found = built && NavGraphPath(g, &ends[(size_t)(6 * k)], &ends[(size_t)(6 * k + 3)], way, &length);
        if (parts) t[3] = clock::now();
        text.clear();
        NavPathLines(g, found, way, length, text);
        if (parts) {
            t[4] = clock::now();
            for (int i = 0; i < 4; i++) part[i] += std::chrono::duration<double>(t[i + 1] - t[i]).count();
        }
        return found;
    };
    auto ours = [&] {
        ourFound = 0;
        for (int k = 0; k < QUERIES; k++) ourFound += query(k, false);
    };
    auto theirs = [&] { theirFound = detourQueries(peer, ends, QUERIES, &theirLength); };
    std::vector<double> us, them;
    for (auto _ : state) {
        for (int round = 0; round < ROUNDS; round++) {
            us.push_back(threadSeconds(ours) / QUERIES);
            them.push_back(threadSeconds(theirs) / QUERIES);
        }
        state.SetIterationTime(median(us));
    }
    // The printed lines themselves (FNV-1a of their bytes, cut to 24 bits), and the parts by the
    // clock over five more rounds (the lowest of them).
    for (int k = 0; k < QUERIES; k++) {
        query(k, false);
        for (char c : text) textHash = (textHash ^ (uint8_t)c) * 16777619u;
    }
    double least[4] = {1e30, 1e30, 1e30, 1e30};
    for (int round = 0; round < 5; round++) {
        for (double& p : part) p = 0;
        for (int k = 0; k < QUERIES; k++) query(k, true);
        for (int i = 0; i < 4; i++) least[i] = std::min(least[i], part[i]);
    }
    state.counters["text_hash"] = (double)(textHash & 0xFFFFFFu);
    state.counters["faces"] = o->nFaces;
    state.counters["us_per_query"] = median(us) * 1e6;
    state.counters["detour_us_per_query"] = median(them) * 1e6;
    state.counters["ratio_to_detour"] = median(us) / median(them);
    const char* names[4] = {"calculate_us", "graph_us", "solve_us", "lines_us"};
    for (int i = 0; i < 4; i++) state.counters[names[i]] = least[i] / QUERIES * 1e6;
    state.counters["found"] = ourFound;
    state.counters["detour_found"] = theirFound;
    PeerNavMeshFree(peer);
    ReleaseObject(o);
}

BENCHMARK(BM_NavPathWholeBesideDetour)->Arg(4)->Arg(14)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Quads across: 18 (648 faces) and 287 (164,738 faces); hills a twelfth of the side high.
void BM_NavBuildBesideRecast(benchmark::State& state)
{
    const int n = (int)state.range(0);
    const bool oriented = state.range(1) != 0;
    const Terrain t = terrain(n, (float)n / 12.0f);
    int faces = 0, polygons = 0;
    std::vector<double> us, them;
    for (auto _ : state) {
        for (int round = 0; round < 5; round++) {
            CObject3D* o = objectOf(t);
            Scene.WorldObjects[0] = o;
            Scene.NbWorldObjects = 1;
            Scene.CurrentWorldObject = 0;
            TOGGLE_ADDED = 0;
            TOGGLE_SELECTION = 0;
            us.push_back(seconds([&] {
                if (oriented) CreateVoxelNavMesh(24, 0);
                else CreateHorizontalVoxelNavMesh(24, 0);
            }));
            if (Scene.NbWorldObjects == 2) faces = Scene.WorldObjects[1]->nFaces;
            Scene.Clean();
            // The hull grid's cell: 24 cells along the smallest extent (the height).
            const float cell = 2.0f * t.hill * 0.95f / 23.0f;
            them.push_back(seconds([&] {
                PeerNavMeshFree(PeerNavMeshBuild(t.xyz.data(), (int)t.xyz.size() / 3, t.tri.data(),
                                                 (int)t.tri.size() / 3, cell, &polygons));
            }));
        }
        state.SetIterationTime(median(us));
    }
    state.counters["faces"] = (double)t.tri.size() / 3;
    state.counters["hull_faces"] = faces;
    state.counters["recast_polygons"] = polygons;
    state.counters["ms"] = median(us) * 1e3;
    state.counters["recast_ms"] = median(them) * 1e3;
    state.counters["ratio_to_recast"] = median(us) / median(them);
}

BENCHMARK(BM_NavBuildBesideRecast)
    ->Args({18, 1})
    ->Args({18, 0})
    ->Args({287, 1})
    ->Args({287, 0})
    ->ArgNames({"quads", "oriented"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HorizontalVoxelHull)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);

void BM_AlphaNumDatabase(benchmark::State& state)
{
    patternSetting(2000);
    for (auto _ : state) BuildAlphaNumDatabase();
    state.counters["samples/s"] = benchmark::Counter((double)ALPHANUM_SAMPLES, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_AlphaNumDatabase)->Unit(benchmark::kMillisecond);

}  // namespace
