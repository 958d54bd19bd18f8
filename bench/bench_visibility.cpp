// Scene visibility and light choice: the links and the partition pass, then the potentially
// visible set with its shadowing grid, for square grids of 16, 64 and 256 rooms joined by wide
// openings (one light per room); the shadow trees of one light over 1k to 64k occluding faces (the
// generator keeps 50,000); and one call of the occlusion test and of the three-light choice.
#include "collision/bsplight.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "scene/tests/levels.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace levels;

namespace {

// An n x n grid of 10-unit rooms, 0.05 apart, with an opening towards every neighbour and a light
// at every room's centre.
void Rooms(ZOR& z, int n) {
    const float step = 10.05f;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            std::vector<Opening> holes;
            if (i > 0) holes.push_back({0, -1, 1, 9, 1, 9});
            if (i < n - 1) holes.push_back({0, 1, 1, 9, 1, 9});
            if (j > 0) holes.push_back({2, -1, 1, 9, 1, 9});
            if (j < n - 1) holes.push_back({2, 1, 1, 9, 1, 9});
            const CVector lo = vmake(step * i, 0, step * j);
            AddWorld(z, Room(lo, vadd(lo, vmake(10, 10, 10)), holes));
            const int l = i * n + j;
            Render.SetLightPoint(l, vadd(lo, vmake(5, 5, 5)), 1, 1, 1, 1, 12);
        }
    Render.NumberOfLights = n * n;
    for (int i = 0; i < z.NbWorldObjects; i++) z.WorldObjects[i]->Calculate();
}

void LinksAndBoxes(benchmark::State& state) {
    const int n = (int)state.range(0);
    std::unique_ptr<ZOR> z(new ZOR);
    z->RenderDevice = &Render;
    Rooms(*z, n);
    for (auto _ : state) {
        z->CalcLinks();
        z->Boxes(-1);
    }
    state.counters["rooms"] = n * n;
    Render.NumberOfLights = 0;
    z->Clean();
}

// A crowd of n solid boxes pushed into one another along a row, every box holding the centres
// of the boxes up to six places away (a furnished room's pieces, as a scan's parts), and a light
// at every box: the links are many, and the partition pass asks each lit object's link distance
// to each light's holder.
void LinksAndBoxesCrowded(benchmark::State& state) {
    const int n = (int)state.range(0);
    std::unique_ptr<ZOR> z(new ZOR);
    z->RenderDevice = &Render;
    for (int i = 0; i < n; i++) {
        const CVector lo = vmake(0.5f * i, 0, 0);
        AddWorld(*z, Solid(lo, vadd(lo, vmake(6.5f, 2, 2))));
        Render.SetLightPoint(i % NUMBER_OF_LIGHTS, vadd(lo, vmake(1, 1, 1)), 1, 1, 1, 1, 12);
    }
    Render.NumberOfLights = std::min(n, (int)NUMBER_OF_LIGHTS);
    for (int i = 0; i < z->NbWorldObjects; i++) z->WorldObjects[i]->Calculate();
    long long links = 0;
    for (auto _ : state) {
        z->CalcLinks();
        z->Boxes(-1);
    }
    for (int i = 0; i < z->NbWorldObjects; i++) links += z->ZoneNeighbours[i].NbNeighbours;
    state.counters["objects"] = n;
    state.counters["links"] = (double)links;
    Render.NumberOfLights = 0;
    z->Clean();
}

void PVS(benchmark::State& state) {
    const int n = (int)state.range(0);
    std::unique_ptr<ZOR> z(new ZOR);
    z->RenderDevice = &Render;
    Rooms(*z, n);
    z->CalcLinks();
    z->Boxes(-1);
    int visible = 0;
    for (auto _ : state) {
        z->CreatePVS(3, 100);
        visible = 0;
        for (int e = 0; e < z->PVSSize * z->PVSSize; e++) visible += z->PVS[e];
    }
    state.counters["rooms"] = n * n;
    state.counters["visible"] = visible;
    Render.NumberOfLights = 0;
    z->Clean();
}

// A room holding the light and a floor below it of `faces` faces turned away from the light: one
// coplanar region of occluders, cut into portions of six faces.
void ShadowTrees(benchmark::State& state) {
    const int faces = (int)state.range(0);
    const int cells = (int)std::lround(std::sqrt(faces / 2.0));
    std::unique_ptr<ZOR> z(new ZOR);
    z->RenderDevice = &Render;
    AddWorld(*z, Room(vmake(0, 0, 0), vmake(30, 10, 30)));
    std::vector<Tri> t;
    for (int i = 0; i < cells; i++)
        for (int j = 0; j < cells; j++) {
            const float a0 = 2 + 26.0f * i / cells, a1 = 2 + 26.0f * (i + 1) / cells;
            const float b0 = 2 + 26.0f * j / cells, b1 = 2 + 26.0f * (j + 1) / cells;
            Quad(t, vmake(a0, 8, b0), vmake(a1, 8, b0), vmake(a1, 8, b1), vmake(a0, 8, b1), vmake(0, 1, 0));
        }
    AddWorld(*z, Mesh(t, vmake(15, 8, 15), 0));
    Render.SetLightPoint(0, vmake(15, 4, 15), 1, 1, 1, 1, 12);
    Render.NumberOfLights = 1;
    for (int i = 0; i < z->NbWorldObjects; i++) z->WorldObjects[i]->Calculate();
    z->CalcLinks();
    int trees = 0;
    for (auto _ : state) {
        z->CalculeBSPLight(0);
        trees = z->LightBSPs[0]->Trees.count;
    }
    state.counters["faces"] = 2 * cells * cells;
    state.counters["trees"] = trees;
    Render.NumberOfLights = 0;
    z->Clean();
}

void Occlusion(benchmark::State& state) {
    // The test reads the render device's matrices, set up on a headless context.
    static const bool context = CreateHeadlessContext(64, 64, false) && Render.InitVideoWindowed(64, 64, 0) == 1;
    if (!context) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    std::unique_ptr<ZOR> z(new ZOR);
    z->RenderDevice = &Render;
    Render.Focal = 384;
    Render.SetProjection();
    z->SetCamera(vmake(0, 0, 0), vmake(0, 0, 10));
    Render.LoadViewMatrix(z->CameraViewMatrix);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-100, 100);
    std::vector<CVector> centres(4096);
    for (CVector& c : centres) c = vmake(u(rng), u(rng), u(rng));
    size_t k = 0;
    int visible = 0;
    for (auto _ : state) {
        visible += z->Occlusion(centres[k++ & 4095], 3.0f);
    }
    benchmark::DoNotOptimize(visible);
    z->Clean();
}

void LightSort(benchmark::State& state) {
    std::unique_ptr<ZOR> z(new ZOR);
    z->RenderDevice = &Render;
    for (int l = 0; l < 16; l++) Render.SetLightPoint(l, vmake(3.0f * l, 0, 0), 1, 1, 1, 1, 40);
    Render.NumberOfLights = 16;
    AddWorld(*z, Solid(vmake(-1, -1, -1), vmake(1, 1, 1)));
    z->VisibleLightCount = 16;
    for (int l = 0; l < 16; l++) {
        z->VisibleLights[l] = l;
        z->VisibleLightSpheres[l] = {3.0f * l, 0, 0, 1.2f * 1600};
    }
    int* slots = z->WorldObjects[0]->LightSlots.data();
    slots[0] = 5, slots[1] = -1, slots[2] = -1;  // two lights to find in the visible list
    int l0, l1, l2, sum = 0;
    for (auto _ : state) {
        z->LightSort(nullptr, vmake(10, 0, 0), 0, &l0, &l1, &l2, z.get());
        sum += l1 + l2;
    }
    benchmark::DoNotOptimize(sum);
    Render.NumberOfLights = 0;
    z->Clean();
}

}  // namespace

BENCHMARK(LinksAndBoxes)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(LinksAndBoxesCrowded)->Arg(7)->Arg(14)->Arg(28)->Arg(56)->Unit(benchmark::kMillisecond);
BENCHMARK(PVS)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ShadowTrees)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(Occlusion);
BENCHMARK(LightSort);
