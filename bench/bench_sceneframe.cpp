// One view pass of the stencil-shadow frame (ZOR::Draw) at 1024 x 768 on llvmpipe (headless EGL):
// an exterior floor of 3,200 faces, 3 rooms, 30 added cubes and spheres, 200 clones of them, 4
// point lights and the sun, with shadows on and off. LP_NUM_THREADS sets llvmpipe's thread
// count: run the program once with 2 and once with 8. No other program draws this frame; the
// shadow-off frame is the reference the shadows' cost is read against.
#include "benchscene.h"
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
    void Draw(bool shadows) {
        SetFrameView(*z, EYE, TARGET, W, H);
        for (int i = 0; i < z->NbWorldObjects; i++) z->WorldFrame[i].FrameVisible = 1;
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0.25f, 0.25f, 0.3f, 1.0f);
        Render.ClearStencilBuffer();
        z->Draw(EYE, TARGET, (float)W, (float)H, 0, false, true, shadows, true, shadows ? 2 : 0, false);
        Render.END();
        glFinish();
    }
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

}  // namespace

BENCHMARK(BM_SceneFrameNoShadows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrameShadows)->Unit(benchmark::kMillisecond);
