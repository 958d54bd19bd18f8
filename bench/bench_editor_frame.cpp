// One frame of the empty editor at 1280 x 800 on llvmpipe (headless EGL), against a bare clear and
// swap of the same window. The editor starts as `kestomar edit --shot` does, with its user data
// folder in a temporary folder. Two editor frames are measured: the idle editor, whose frame ends
// with its pacing sleep (8 ms when the device draws more than 29 frames a second), and the editor
// in selection mode, which does not sleep (the frame's own work). LP_NUM_THREADS sets llvmpipe's
// thread count: run the program once with 2 and once with 8.
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/prog.h"
#include "platform/app.h"
#include "render/3d_api_base.h"
#include "render/gl.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

bool started() {
    static bool ok = [] {
        char folder[] = "/tmp/kestomar-bench-XXXXXX";
        if (!mkdtemp(folder)) return false;
        setenv("XDG_DATA_HOME", folder, 1);
        EditRun run;
        run.shot = "unused.png";
        run.width = 1280;
        run.height = 800;
        // The stand-ins' notices go to stderr once each; the benchmark's table stays readable.
        std::FILE* err = std::freopen("/dev/null", "w", stderr);
        bool up = AppStart(run) && AppInit();
        (void)err;
        return up;
    }();
    return ok;
}

void editorFrames(benchmark::State& state, bool selection) {
    if (!started()) {
        state.SkipWithError("the editor did not start headless");
        return;
    }
    TOGGLE_SELECTION = selection ? 1 : 0;
    for (auto _ : state) {
        GAMES_PROGRAMME_PRINCIPAL_PLAY();
        glFinish();
    }
    TOGGLE_SELECTION = 0;
}

void BM_EditorFrameIdle(benchmark::State& state) { editorFrames(state, false); }
void BM_EditorFrameSelection(benchmark::State& state) { editorFrames(state, true); }

void BM_ClearAndSwap(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("the editor did not start headless");
        return;
    }
    for (auto _ : state) {
        Render.BEGIN();
        Render.ClearVideoAndZBuffer();
        Render.END();
        Render.FlipDoubleBuffer();
        glFinish();
    }
}

BENCHMARK(BM_ClearAndSwap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrameIdle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrameSelection)->Unit(benchmark::kMillisecond);

}  // namespace
