// The calculate dialog's baked illumination, as `kestomar scene light` runs it: a room with 199
// boxes hanging from its ceiling (200 objects) lit by 8 point lights (each light's shadow tree,
// the lightmaps of 16 x 16 texels, the lit copies and buffers of every object), on 1, 2 and 8
// workers and serially on the main thread (workers 0).
#include "editor/illumination.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "scene/tests/levels.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

using namespace levels;

namespace {

void Illuminate(benchmark::State& state) {
    static const bool context = CreateHeadlessContext(64, 64, false) && Render.InitVideoWindowed(64, 64, 0) == 1;
    if (!context) {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    const int workers = (int)state.range(0);
    ZOR& z = Scene;
    z.RenderDevice = &Render;
    z.LightmapSize = 16;
    z.ShadowsInLightmap = 0;
    InitTextureZero(0, 128);
    z.BoxParameter = 100;  // every object within the lights' reach
    z.WorldSmoothing[AddWorld(z, Room(vmake(0, 0, 0), vmake(80, 10, 40)))] = 0;
    for (int b = 0; b < 199; b++) {
        const CVector lo = vmake(1.0f + 4.0f * (b % 20), 6, 1.0f + 4.0f * (b / 20));
        z.WorldSmoothing[AddWorld(z, Solid(lo, vadd(lo, vmake(2, 3, 2))))] = 0;
    }
    for (int l = 0; l < 8; l++) Render.SetLightPoint(l, vmake(10.0f + 20.0f * (l % 4), 2, 10.0f + 20.0f * (l / 4)), 1, 1, 1, 0.2f, 100);
    Render.NumberOfLights = z.NbLights = 8;
    IlluminationEvents = nullptr;
    THREADSCALC = workers == 0 ? 0 : 1;
    ILLUMINATION_WORKERS = workers;
    for (auto _ : state) InitThreadProcessing();
    state.counters["objects"] = z.NbWorldObjects;
    state.counters["lightmaps"] = Render.LightmapList->count;
    Render.NumberOfLights = z.NbLights = 0;
    Render.ReleaseLightmaps();
    z.CleanWorldObjects = z.CleanAddedObjects = z.CleanLights = 1;
    z.Clean();
}

}  // namespace

BENCHMARK(Illuminate)->Arg(1)->Arg(2)->Arg(8)->Arg(0)->ArgNames({"workers"})->Unit(benchmark::kMillisecond)->Iterations(1);
