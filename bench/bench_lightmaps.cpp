// Lightmap baking against the face count: rows of unit boxes (12 faces, 6 charts each) of 1k to 64k
// faces in all, lit by four point lights, lightmaps of 16 x 16 texels, baked serially on the main
// thread and on 2, 8 and 32 workers, uploads included. The lights' shadows go into vertex colours
// (unshadowed lightmaps): every box lies in the open, so the texel work is what is measured.
// BakeCurved: one welded sphere of 4,000 to 64,000 faces (a curved world object, charted in smooth
// charts) under the same lights on 0 to 32 workers: its charts are shared out over the workers.
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "scene/tests/levels.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace levels;

namespace {

void Bake(benchmark::State& state) {
    static const bool context = CreateHeadlessContext(64, 64, false) && Render.InitVideoWindowed(64, 64, 0) == 1;
    if (!context) {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    const int faces = (int)state.range(0), workers = (int)state.range(1);
    std::unique_ptr<ZOR> z(new ZOR);
    z->RenderDevice = &Render;
    z->LightmapSize = 16;
    z->ShadowsInLightmap = 0;
    const int boxes = faces / 12, side = 64;
    for (int b = 0; b < boxes; b++) {
        const CVector lo = vmake(2.0f * (b % side), 0, 2.0f * (b / side));
        const int n = AddWorld(*z, Solid(lo, vadd(lo, vmake(1, 1, 1))));
        z->WorldSmoothing[n] = 0;
    }
    for (int l = 0; l < 4; l++) Render.SetLightPoint(l, vmake(32.0f * (l % 2) + 16, -4, 32.0f * (l / 2) + 16), 1, 1, 1, 1, 30);
    Render.NumberOfLights = 4;
    Prepare(*z);
    z->Boxes(-1);
    for (auto _ : state) z->CalculateLightmaps(workers);
    state.counters["faces"] = boxes * 12;
    state.counters["lightmaps"] = Render.LightmapList->count;
    Render.NumberOfLights = 0;
    Render.ReleaseLightmaps();
    z->RenderDevice = nullptr;
    z->Clean();
}

void BakeCurved(benchmark::State& state) {
    static const bool context = CreateHeadlessContext(64, 64, false) && Render.InitVideoWindowed(64, 64, 0) == 1;
    if (!context) {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    const int faces = (int)state.range(0), workers = (int)state.range(1);
    std::unique_ptr<ZOR> z(new ZOR);
    z->RenderDevice = &Render;
    z->LightmapSize = 16;
    z->ShadowsInLightmap = 0;
    CObject3D* sphere = new CObject3D;
    sphere->Sphere(20.0f, (int)std::sqrt(faces / 2.0));  // about 2 n^2 faces
    CObject3D* welded = sphere->ConvertLinear(1.0f);
    sphere->Free();
    delete sphere;
    welded->Coo = vmake(32, -24, 32);
    const int n = AddWorld(*z, welded);
    z->WorldSmoothing[n] = 0;
    for (int l = 0; l < 4; l++) Render.SetLightPoint(l, vmake(32.0f * (l % 2) + 16, -4, 32.0f * (l / 2) + 16), 1, 1, 1, 1, 60);
    Render.NumberOfLights = 4;
    Prepare(*z);
    z->Boxes(-1);
    for (auto _ : state) z->CalculateLightmaps(workers);
    state.counters["faces"] = welded->nFaces;
    state.counters["lightmaps"] = Render.LightmapList->count;
    Render.NumberOfLights = 0;
    Render.ReleaseLightmaps();
    z->RenderDevice = nullptr;
    z->Clean();
}

}  // namespace

BENCHMARK(BakeCurved)
    ->ArgsProduct({{4000, 16000, 64000}, {0, 2, 8, 32}})
    ->ArgNames({"faces", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(Bake)
    ->ArgsProduct({{1000, 4000, 16000, 64000}, {0, 2, 8, 32}})
    ->ArgNames({"faces", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
