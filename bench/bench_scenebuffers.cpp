// Scene buffers: world-object buffers with three lights' shadow trees baked in, for walls of 2k to
// 32k faces (the most an object buffer takes) behind a floating box (one CreateVertexBuffer in mode 1 each); and the splat merge
// sort of 10^6 keys beside libstdc++'s std::stable_sort of the same keys (descending).
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

bool Context() {
    static bool ok = [] {
        if (!CreateHeadlessContext(1024, 768, false)) return false;
        return Render.InitVideoWindowed(1024, 768, 0) == 1;
    }();
    return ok;
}

// A wall of n x n cells (2 n^2 faces) at depth 10 facing -z, placed at its centre.
CObject3D* Wall(int n) {
    CObject3D* o = new CObject3D;
    const int v = (n + 1) * (n + 1);
    o->Init(v, 2 * n * n);
    for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++) {
            o->Vertices[j * (n + 1) + i].Stok = vmake(-8 + 16.0f * i / n, -8 + 16.0f * j / n, 0);
            o->Vertices[j * (n + 1) + i].Map.Init(0, 0);
        }
    int f = 0;
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            o->Faces[f++].Init(a, c, b);
            o->Faces[f++].Init(a, d, c);
        }
    for (int k = 0; k < o->nFaces; k++) o->Faces[k].nT = 0;
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo = vmake(0, 0, 10);
    o->Attribut[0] = 1;
    return o;
}

CObject3D* Box() {
    CObject3D* o = new CObject3D;
    o->Cube(2, 2, 2);
    o->Coo = vmake(0, 0, 7);
    o->Attribut[0] = 1;
    return o;
}

void WorldBuffers(benchmark::State& state) {
    if (!Context()) {
        state.SkipWithError("no headless context");
        return;
    }
    std::unique_ptr<ZOR> z{new ZOR};
    z->RenderDevice = &Render;
    const int n = (int)state.range(0);
    z->WorldObjects[0] = Wall(n);
    z->WorldObjects[1] = Box();
    z->NbWorldObjects = 2;
    const CVector lights[3] = {vmake(0.7f, 0, 2), vmake(-2, 1.5f, 3), vmake(3, -3, 1)};
    for (int k = 0; k < 3; k++) Render.SetLightPoint(k, lights[k], 1, 1, 1, 1, 12);
    Render.NumberOfLights = 3;
    for (int i = 0; i < 2; i++) z->WorldObjects[i]->Calculate();
    z->CalcLinks();
    z->Boxes(-1);
    for (int k = 0; k < 3; k++) z->CalculeBSPLight(k);
    for (int k = 0; k < 3; k++) z->WorldObjects[0]->LightSlots[k] = k;
    z->WorldSmoothing[0] = 0;
    for (auto _ : state) {
        z->CreateVertexBuffer(0, 1);
        benchmark::DoNotOptimize(z->WorldBonesVB[0]);
    }
    state.counters["faces"] = 2.0 * n * n;
    state.counters["drawn_faces"] = z->WorldParts[0] ? z->WorldParts[0]->nFaces : 0;
    Render.NumberOfLights = 0;
    z->Clean();
    z->RenderDevice = nullptr;
}
BENCHMARK(WorldBuffers)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

std::vector<sort_value> Keys() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(0, 1000);
    std::vector<sort_value> v(1000000);
    for (size_t i = 0; i < v.size(); i++) v[i] = {d(rng), (int32_t)i};
    return v;
}

void SplatMergeSort(benchmark::State& state) {
    std::unique_ptr<ZOR> z{new ZOR};
    const std::vector<sort_value> keys = Keys();
    std::vector<sort_value> work;
    z->SplatMergeLeft[0] = static_cast<sort_value*>(malloc(sizeof(sort_value) * keys.size()));
    z->SplatMergeRight[0] = static_cast<sort_value*>(malloc(sizeof(sort_value) * keys.size()));
    for (auto _ : state) {
        work = keys;
        z->MergeSort(0, work.data(), 0, (int)work.size() - 1);
        benchmark::DoNotOptimize(work.data());
    }
    free(z->SplatMergeLeft[0]);
    free(z->SplatMergeRight[0]);
    z->SplatMergeLeft[0] = z->SplatMergeRight[0] = nullptr;
}
BENCHMARK(SplatMergeSort)->Unit(benchmark::kMillisecond);

void StdStableSort(benchmark::State& state) {
    const std::vector<sort_value> keys = Keys();
    std::vector<sort_value> work;
    for (auto _ : state) {
        work = keys;
        std::stable_sort(work.begin(), work.end(), [](const sort_value& a, const sort_value& b) { return a.key > b.key; });
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(StdStableSort)->Unit(benchmark::kMillisecond);

}  // namespace
