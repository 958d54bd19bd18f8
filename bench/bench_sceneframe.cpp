// One view pass of the stencil-shadow frame (ZOR::Draw) at 1024 x 768 on llvmpipe (headless EGL):
// an interior floor of 3,200 faces, 3 rooms, 30 added cubes and spheres, 200 clones of them, 4
// point lights and the sun, with shadows on and off; and the same scene's view pass by each
// shadow method (0 stencil volumes, 1 single maps marked in the stencil, 2 directional maps, 3
// soft maps; the maps on the secondary surfaces the editor makes for the window). LP_NUM_THREADS
// sets llvmpipe's thread count: run the program once with 2 and once with 8. No other program
// draws this frame; the shadow-off frame is the reference the shadows' cost is read against. The
// dynamic-light frames add 8 lights carried by added objects, drawn after the shadowed frame, in
// each shadow mode of the dynamic lights (0 stencil volumes, 1 four maps into the stencil, 2 and 3
// sampled maps).
#include "benchscene.h"
#include "editor/init.h"
#include "render/gl.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace benchscene;

struct Frame {
    std::unique_ptr<ZOR> z;
    bool ok = false;
    Frame() {
        z = Build(false);
        ok = z != nullptr;
    }
    ~Frame() {
        if (!z) return;
        Render.NumberOfLights = 0;
        z->RenderDevice = nullptr;
        z->Clean();
    }
    void Draw(bool shadows, int dynamicMode = -1) {
        SetFrameView(*z, EYE, TARGET, W, H);
        for (int i = 0; i < z->NbWorldObjects; i++) z->WorldFrame[i].FrameVisible = 1;
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0.25f, 0.25f, 0.3f, 1.0f);
        Render.ClearStencilBuffer();
        z->Draw(EYE, TARGET, (float)W, (float)H, 0, false, true, shadows, true, shadows ? 2 : 0, false);
        if (dynamicMode >= 0) {
            z->DynamicShadowMode = dynamicMode;
            z->DrawDynamicLighting(true);
        }
        Render.END();
        glFinish();
    }
    // Eight of the added objects carry a light each; the map surfaces and effects of the maps.
    void Carry() {
        if (carried) return;
        carried = true;
        z->full_shaders_init();
        for (int t = 50047; t < 50059; t++) Render.setupRenderTexture(t - SURFACE_SECONDARY, 512, 512);
        for (int k = 0; k < 8; k++) {
            CObjectLight& l = z->AddedObjects[3 * k]->ObjectLights[0];
            l.Position = vmake(0, -2.5f, 0);
            l.Color = CRGBA{0.9f, 0.8f, 0.7f, 1};
            l.Attenuation = 0.2f;
            l.Range = 20.0f;
            l.Kind = 0;
            l.Quality = 8;  // always on
        }
    }
    bool carried = false;
};

Frame& TheFrame() {
    static Frame f;
    return f;
}

void frames(benchmark::State& state, bool shadows) {
    Frame& f = TheFrame();
    if (!f.ok) {
        state.SkipWithError("no headless OpenGL context with a stencil buffer");
        return;
    }
    f.Draw(shadows);  // first use compiles the effects
    for (auto _ : state) f.Draw(shadows);
    state.counters["lightPasses"] = (double)f.z->LightPassLog.size();
}

void BM_SceneFrameShadows(benchmark::State& state) { frames(state, true); }
void BM_SceneFrameNoShadows(benchmark::State& state) { frames(state, false); }

void BM_SceneFrameDynamicLights(benchmark::State& state) {
    Frame& f = TheFrame();
    if (!f.ok) {
        state.SkipWithError("no headless OpenGL context with a stencil buffer");
        return;
    }
    f.Carry();
    const int mode = (int)state.range(0);
    f.Draw(true, mode);  // first use compiles the effects
    for (auto _ : state) f.Draw(true, mode);
    state.counters["dynamicPasses"] = (double)DRAWDYNAMICLIGHTS_NB;
    state.counters["shadowedPasses"] = (double)DRAWDYNAMICLIGHTSSHADOWS_NB;
}

// The scene with every method's effects and the secondary surfaces; the method is chosen per frame.
struct Methods {
    std::unique_ptr<ZOR> z;
    bool ok = false;
    Methods() {
        z = Build(false);
        if (!z) return;
        int sizes[21][2];
        SecondarySurfaceSizes(W, H, sizes);
        for (int k = 0; k < 21; k++)
            if (!Render.setupRenderTexture(k, sizes[k][0], sizes[k][1])) return;
        z->shadowMethod = 3;
        z->shaders_init();
        ok = true;
    }
    ~Methods() {
        for (int k = 0; k < 21; k++) Render.cleanRenderTexture(k);
        if (!z) return;
        Render.NumberOfLights = 0;
        z->RenderDevice = nullptr;
        z->Clean();
    }
    void Draw(int method) {
        z->shadowMethod = method;
        z->ShadowLevel = z->ShadowLevelMapPass = z->ShadowLevelLight = method == 0 ? 2 : method;
        SetFrameView(*z, EYE, TARGET, W, H);
        for (int i = 0; i < z->NbWorldObjects; i++) z->WorldFrame[i].FrameVisible = 1;
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0.25f, 0.25f, 0.3f, 1.0f);
        Render.ClearStencilBuffer();
        z->Draw(EYE, TARGET, (float)W, (float)H, 0, false, true, true, true, 2, false);
        Render.END();
        glFinish();
    }
};

void BM_SceneFrameByMethod(benchmark::State& state) {
    static Methods m;
    if (!m.ok) {
        state.SkipWithError("no headless OpenGL context with a stencil buffer and the secondary surfaces");
        return;
    }
    const int method = (int)state.range(0);
    m.Draw(method);
    for (auto _ : state) m.Draw(method);
    int mapped = 0;
    for (const auto& pass : m.z->LightPassLog) mapped += pass.second;
    state.counters["lightPasses"] = (double)m.z->LightPassLog.size();
    state.counters["shadowed"] = (double)mapped;
}

}  // namespace

BENCHMARK(BM_SceneFrameNoShadows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrameShadows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrameDynamicLights)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrameByMethod)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
