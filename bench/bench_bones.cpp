// The weight smoothing of a skinned mesh of about 100,000 vertices (a grid wrapped into a tube
// along x, bound to a chain of 16 nodes by position): one pass of SmoothWeights (the welded copy,
// the linked-vertex table, the edge pairs and the four passes) and of SmoothWeightsBones (the
// joint blend of every node of the chain), against one smoothing pass of four weights over the
// same vertices with Eigen's sparse adjacency product (goal: within 2x each).
#include "animation/bones/tree.h"
#include "editor/bones.h"
#include "mesh/edgeneighbours.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "bonetube.h"
#include "peer_eigenweights.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int AROUND = 256, ALONG = 391, NODES = 16;  // 100,096 vertices
constexpr float LENGTH = 16;

CObject3D* tube() { return bonetube::Tube(AROUND, ALONG, NODES, LENGTH, false); }

CTree* chain() { return bonetube::Chain(NODES, LENGTH, [](CNode*) {}); }

// The smoothing gives the same records whether the linked-vertex table's neighbours come from the
// mesh's own indices or from its welded copy.
bool sameAsWeldedNeighbours(CObject3D* source)
{
    CObject3D* a = source->Duplicate2();
    CObject3D* b = source->Duplicate2();
    SmoothWeights(a);
    NEAR_BY_INDEX = 0;
    SmoothWeights(b);
    NEAR_BY_INDEX = 1;
    bool same = a->nVertices == b->nVertices && a->nFaces == b->nFaces &&
                std::memcmp(a->Vertices, b->Vertices, sizeof(CVertex) * (size_t)a->nVertices) == 0;
    for (int f = 0; same && f < a->nFaces; f++) {
        CFace x = a->Faces[f], y = b->Faces[f];
        for (int k = 0; k < 3; k++) x.vp[k] = y.vp[k] = nullptr;  // each object's own records
        same = std::memcmp(&x, &y, sizeof x) == 0;
    }
    DeleteSceneMesh(a);
    DeleteSceneMesh(b);
    return same;
}

void BM_SmoothWeights(benchmark::State& state)
{
    CObject3D* source = tube();
    if (!sameAsWeldedNeighbours(source)) state.SkipWithError("the smoothing differs from the welded copy's");
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* o = source->Duplicate2();
        state.ResumeTiming();
        SmoothWeights(o);
        benchmark::DoNotOptimize(o->Vertices[0].Weights[1]);
        state.PauseTiming();
        DeleteSceneMesh(o);
        state.ResumeTiming();
    }
    DeleteSceneMesh(source);
}
BENCHMARK(BM_SmoothWeights)->Unit(benchmark::kMillisecond);

void BM_SmoothWeightsBones(benchmark::State& state)
{
    CObject3D* o = tube();
    CTree* t = chain();
    for (auto _ : state) {
        SmoothWeightsBones(o, t, 1);
        benchmark::DoNotOptimize(o->Vertices[0].Weights[1]);
    }
    DeleteSceneTree(t);
    DeleteSceneMesh(o);
}
BENCHMARK(BM_SmoothWeightsBones)->Unit(benchmark::kMillisecond);

void BM_EigenSparseAdjacency(benchmark::State& state)
{
    CObject3D* o = tube();
    std::vector<int> faces;
    for (int f = 0; f < o->nFaces; f++) faces.insert(faces.end(), {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2});
    std::vector<float> weights((size_t)o->nVertices * 4), out;
    for (int v = 0; v < o->nVertices; v++) std::memcpy(&weights[(size_t)v * 4], o->Vertices[v].Weights, 16);
    for (auto _ : state) benchmark::DoNotOptimize(EigenSmoothWeights(o->nVertices, faces, weights, &out));
    DeleteSceneMesh(o);
}
BENCHMARK(BM_EigenSparseAdjacency)->Unit(benchmark::kMillisecond);

}  // namespace
