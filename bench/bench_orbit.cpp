// Orbiting a large scene in the editor's window: the editor at 1280 x 800 on llvmpipe (headless
// EGL, started as `kestomar edit --shot` starts it), a world object of 1,001,112 triangles in the
// view (current, so selected: its glow and selection passes are drawn too), the left button held
// and the mouse moved 4 pixels a frame, so that every frame turns the view. The time of a frame
// is the program's own counter: the render device's rate between two buffer swaps (Render.FPS, the
// "FPS:" of the information panel), read after each frame; the counter frame_ms is the median of
// 1000 / FPS over the measured frames (goal: under 50 ms with LP_NUM_THREADS=8). The second row
// draws every triangle (the kept-triangle lists of render/visibletriangles.h off), the reference
// the frames are compared with: with KESTOMAR_ORBIT_SHOTS=folder each row writes its frames 10, 20
// and 30 there (orbit_kept_10.png, orbit_all_10.png, ...), which are to be the same pixels. The
// frames step the clock by a sixtieth of a second and start from the same view and pulse, so that
// both rows draw the same frames; the counters computed, kept and left count the kept-triangle
// computations and the triangles they kept and left out, over the process.
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/prog.h"
#include "editor/viewframe.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "bench/editorstart.h"
#include "platform/app.h"
#include "platform/shell/clock.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "render/visibletriangles.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The program's heap settings (its main sets them): the driver's per-frame buffers come back
// from the heap instead of fresh pages.
[[maybe_unused]] const bool HEAP_SET = (KeepFreedMemory(), true);

// The sphere as world object 0, framed by the orbit camera.
bool bigScene() {
    static bool ok = [] {
        if (!StartedEditor()) return false;
        ZOR& z = Scene;
        CObject3D* o = SphereWorldObject(708);  // 1,001,112 triangles
        z.ViewDistance = 8;
        // A few frames to build the buffers and settle the start-up's animations.
        for (int i = 0; i < 5; i++) GAMES_PROGRAMME_PRINCIPAL_PLAY();
        return z.WorldObjects[0] == o;
    }();
    return ok;
}

// The window as a PNG, when a folder for the frames is named.
void shot(const char* row) {
    const char* folder = std::getenv("KESTOMAR_ORBIT_SHOTS");
    if (!folder) return;
    const std::string path = std::string(folder) + "/orbit_" + row + ".png";
    AppWriteShot(path.c_str(), "bench");
}

void orbit(benchmark::State& state, bool kept) {
    if (!bigScene()) {
        state.SkipWithError("the editor did not start headless");
        return;
    }
    ZOR& z = Scene;
    VISIBLE_TRIANGLES = kept;
    // Frames of a sixtieth of a second each, whatever they take: the same glow pulse and glides
    // in both rows (the counter reads the real clock).
    UseSteppingFrameClock(true);
    FRAME_CLIGNO = KT = angle = T_MINIPLAY = Ts = 0;
    // The same start for each row: the view angles, then the press in the middle of the view.
    z.ViewAngleA = 0;
    z.ViewAngleB = 300;
    int x = RENDERX / 2, step = 4;
    MyUI.mouseX = x;
    MyUI.mouseY = RENDERY / 2;
    MyUI.buttonLeft = Bouton[0] = 1;
    MyUI.mouseDownLatch = 1;
    for (int i = 0; i < 3; i++) GAMES_PROGRAMME_PRINCIPAL_PLAY();
    std::vector<float> ms;
    const int angle = z.ViewAngleA;
    int frames = 0;
    for (auto _ : state) {
        if (x > RENDERX * 3 / 4 || x < RENDERX / 4) step = -step;
        x += step;
        MyUI.mouseX = x;
        MyUI.buttonLeft = Bouton[0] = 1;
        GAMES_PROGRAMME_PRINCIPAL_PLAY();
        ms.push_back(1000.0f / Render.FPS);
        if (++frames % 10 == 0 && frames <= 30) shot((std::string(kept ? "kept_" : "all_") + std::to_string(frames)).c_str());
    }
    MyUI.buttonLeft = Bouton[0] = 0;
    MyUI.mouseUpLatch = 1;
    GAMES_PROGRAMME_PRINCIPAL_PLAY();
    VISIBLE_TRIANGLES = true;
    UseSteppingFrameClock(false);
    if (z.ViewAngleA == angle) state.SkipWithError("the drag did not orbit the view");
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) state.counters["frame_ms"] = ms[ms.size() / 2];
    state.counters["computed"] = (double)VISIBLE_TRIANGLE_COUNTS.computed;
    state.counters["kept"] = (double)VISIBLE_TRIANGLE_COUNTS.kept;
    state.counters["left"] = (double)VISIBLE_TRIANGLE_COUNTS.left;
}

void BM_OrbitMillionFaces(benchmark::State& state) { orbit(state, true); }
void BM_OrbitMillionFacesAllTriangles(benchmark::State& state) { orbit(state, false); }

BENCHMARK(BM_OrbitMillionFaces)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_OrbitMillionFacesAllTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
