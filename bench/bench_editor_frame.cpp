// One frame of the empty editor at 1280 x 800 on llvmpipe (headless EGL), against a bare clear and
// swap of the same window. The editor starts as `kestomar edit --shot` does, with its user data
// folder in a temporary folder. Two editor frames are measured: the idle editor, whose frame ends
// with its pacing sleep (8 ms when the device draws more than 29 frames a second), and the editor
// in selection mode, which does not sleep (the frame's own work). LP_NUM_THREADS sets llvmpipe's
// thread count: run the program once with 2 and once with 8.
//
// The 3D view frame (UpdateFrame) with one world object of 99,904 triangles in the editing view,
// selected, with the selection glow off and on, against drawing the same buffer alone with the
// same effect: the frame's own cost over the object's drawing.
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/objectdrawing.h"
#include "editor/prog.h"
#include "editor/vertexbuffers.h"
#include "editor/viewframe.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "bench/editorstart.h"
#include "platform/app.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

bool started() { return StartedEditor(); }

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

// The big sphere as world object 0, current and selected, in front of the camera; its buffer
// built once.
bool bigScene() {
    static bool ok = [] {
        if (!started()) return false;
        ZOR& z = Scene;
        SphereWorldObject(224);  // 99,904 triangles
        WorldObjectSelected[0] = 1;
        z.RenderMode = 0;
        if (Render.SecondaryWidth[7] == 0) Render.setupRenderTexture(7, Render.WindowWidth, Render.WindowHeight);
        UpdateSceneVertexBuffers();
        return z.WorldBonesVB[0] != nullptr;
    }();
    return ok;
}

// The view as the frame function sets it before the 3D view.
void beginView() { BeginEditorView(vmake(0, 0, 8), vmake(0, 0, -8)); }

void BM_ViewFrameBigObject(benchmark::State& state) {
    if (!bigScene()) {
        state.SkipWithError("the editor did not start headless");
        return;
    }
    TOGGLE_SELECTION = (int)state.range(0);
    TOGGLE_ADDED = 0;
    for (auto _ : state) {
        beginView();
        UpdateFrame(true);
        EndEditorView();
    }
    TOGGLE_SELECTION = 0;
}

void BM_BigObjectBufferAlone(benchmark::State& state) {
    if (!bigScene()) {
        state.SkipWithError("the editor did not start headless");
        return;
    }
    for (auto _ : state) {
        beginView();
        do_aff_wo(0);
        EndEditorView();
    }
}

BENCHMARK(BM_ClearAndSwap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrameIdle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrameSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigObjectBufferAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFrameBigObject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
