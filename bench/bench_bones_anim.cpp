// The morph compilation of a skinned body of 50,000 vertices (a grid wrapped into a tube along x,
// each vertex blended between the two nodes of a chain of 16 around it) over 100 keys of random
// turns: "Compile Morphing" (a posed copy of the body per key, the source and its tree removed)
// against the same linear blend skinning of those keys computed with Eigen's matrix products from
// the same palettes (goal: within 1.5x).
#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/bones.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "bonetube.h"
#include "peer_eigenskin.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int AROUND = 200, ALONG = 250, NODES = 16, KEYS = 100;  // 50,000 vertices
constexpr float LENGTH = 16;

CObject3D* body() { return bonetube::Tube(AROUND, ALONG, NODES, LENGTH, true); }

// The chain with the same random turns at every key slot of every run.
CTree* chain()
{
    std::mt19937 rng(19);
    std::uniform_real_distribution<float> u(-30, 30);
    CTree* t = bonetube::Chain(NODES, LENGTH, [&](CNode* n) {
        for (int s = 0; s < KEYS; s++) n->KeyEuler[s] = vmake(u(rng), u(rng), u(rng));
    });
    t->Palette = new CMatrix[NODES];
    t->Reference = new CMatrix[NODES];
    for (int k = 0; k < NODES; k++) t->Palette[k].Id(), t->Reference[k].Id();
    return t;
}

void clearScene()
{
    ZOR& z = Scene;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        DeleteSceneTree(z.WorldTrees[i]);
        DeleteSceneMesh(z.WorldObjects[i]);
    }
    z.NbWorldObjects = 0;
    z.CurrentWorldObject = -1;
}

void BM_CompileMorphing(benchmark::State& state)
{
    CObject3D* source = body();
    for (auto _ : state) {
        state.PauseTiming();
        clearScene();
        Scene.WorldObjects[0] = source->Duplicate2();
        Scene.WorldTrees[0] = chain();
        Scene.NbWorldObjects = 1;
        Scene.CurrentWorldObject = 0;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        KEYFRAMER_KEYNUM = KEYS - 1;
        state.ResumeTiming();
        command_wotree(8706);
        benchmark::DoNotOptimize(Scene.WorldObjects[KEYS - 1]->Vertices[0].Stok.x);
    }
    if (Scene.NbWorldObjects != KEYS) state.SkipWithError("the compilation did not make a copy per key");
    clearScene();
    DeleteSceneMesh(source);
}
BENCHMARK(BM_CompileMorphing)->Unit(benchmark::kMillisecond);

void BM_EigenSkinning(benchmark::State& state)
{
    CObject3D* o = body();
    CTree* t = chain();
    std::vector<float> positions, weights;
    std::vector<int> indices;
    for (int v = 0; v < o->nVertices; v++) {
        const CVertex& x = o->Vertices[v];
        positions.insert(positions.end(), {x.Stok.x, x.Stok.y, x.Stok.z});
        for (int j = 0; j < 4; j++) indices.push_back(x.Index[j]), weights.push_back(x.Weights[j]);
    }
    std::vector<std::vector<float>> palettes, out;
    for (int k = 0; k < KEYS; k++) {
        t->ReadKey(k);
        t->MatrixPalette();
        palettes.emplace_back((size_t)NODES * 16);
        for (int b = 0; b < NODES; b++) std::memcpy(&palettes.back()[(size_t)b * 16], t->Palette[b].m, 64);
    }
    for (auto _ : state) benchmark::DoNotOptimize(EigenSkinKeys(positions, indices, weights, palettes, NODES, &out));
    DeleteSceneTree(t);
    DeleteSceneMesh(o);
}
BENCHMARK(BM_EigenSkinning)->Unit(benchmark::kMillisecond);

}  // namespace
