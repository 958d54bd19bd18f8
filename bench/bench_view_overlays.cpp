// The view's overlay primitives on llvmpipe (headless EGL) at 1280 x 800: one frame of 10,000
// point markers, 2,000 thick lines, 200 screen circles and 500 coordinate labels, against Dear
// ImGui 1.86 drawing the same squares, lines, circles and texts through its draw list on the same
// context (goal within twice its time). Both frames end with glFinish.
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/overlays.h"
#include "editor/projection.h"
#include "mesh/vecops.h"
#include "peer_imgui.h"
#include "userfolder.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/gl.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>


namespace {

// The context, the window, the projection and the ImGui peer all take this one size, so both
// frames cover the same pixels.
constexpr int W = 1280, H = 800;
constexpr int POINTS = 10000, LINES = 2000, CIRCLES = 200, TEXTS = 500;

// The lambda runs on the first call and its result is kept: the two benchmarks share one context,
// and a failed start is reported again rather than retried.
bool context() {
    static const bool ok = [] {
        if (!CreateHeadlessContext(W, H, false)) return false;
        if (Render.InitVideoWindowed(W, H, 0) != 1) return false;
        // The editor font from the fonts folder's stand-in typeface.
        benchfolder::UserFolder("overlays");
        MAIN_INIT_SCENE_TEXTURES();
        RENDERX = W;
        RENDERY = H;
        return true;
    }();
    return ok;
}

// The scene's points: a cloud in front of the camera, the same every run.
struct Scene3D {
    // lineEnds holds pairs: line i runs from element 2i to 2i + 1, hence 4,000 entries for 2,000
    // lines.
    std::vector<CVector> points, lineEnds, circles, texts;
    Scene3D() {
        // One generator with a fixed seed feeds the four lists in turn, so changing a count also
        // moves the points of the lists filled after it.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> u(-1, 1);
        auto point = [&] { return vmake(6 * u(random), 4 * u(random), 2 * u(random)); };
        for (int i = 0; i < POINTS; i++) points.push_back(point());
        for (int i = 0; i < 2 * LINES; i++) lineEnds.push_back(point());
        for (int i = 0; i < CIRCLES; i++) circles.push_back(point());
        for (int i = 0; i < TEXTS; i++) texts.push_back(point());
    }
};
const Scene3D& scene() {
    static const Scene3D s;
    return s;
}

void view() {
    CMatrix v;
    v.Id();
    v.View(vmake(0, 0, -10), vmake(0, 0, 1), 0);
    Render.SetViewport(0, 0, W, H);
    Render.SetProjection(W, H);
    Render.LoadViewMatrix(v);
    Render.LoadWorldMatrixId();
    // These globals are products of Render's current matrices, so they come after the loads above.
    MATRIXWORLDVIEW = Render.World * Render.View;
    MATRIXPROJVIEWPORT = Render.Projection * Render.Viewport;
}

// Opens a frame, and the caller closes it with Render.END(). The camera is set again on every
// call, so that cost is part of the timed overlay frame.
void begin() {
    Render.BEGIN();
    Render.SetParams(9, SURFACE_WINDOW);
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    view();
    Render.SetParams(1, 0);
    Render.SetParams(4, 0);
    Render.SetParams(6, 1);
}

void BM_OverlaysFrame(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const Scene3D& s = scene();
    for (auto _ : state) {
        begin();
        for (const CVector& p : s.points) Point(p, 1, 0.5f, 0);
        for (int i = 0; i < LINES; i++) Line(s.lineEnds[2 * i], s.lineEnds[2 * i + 1], 0, 1, 1);
        for (const CVector& c : s.circles) DrawCircle(c, 0.3f, 1, 1, 0, 0);
        for (const CVector& t : s.texts) TextPoint(t);
        Render.Flush();
        // Waits until GL has executed the commands, so the time includes the rasterising and not
        // just the submission.
        glFinish();
        Render.END();
    }
    state.counters["pieces"] = POINTS + LINES + CIRCLES + TEXTS;
}
BENCHMARK(BM_OverlaysFrame)->Unit(benchmark::kMillisecond);

// The same pieces at the same places on the screen, through ImGui's background draw list.
void BM_ImguiFrame(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    if (!ImguiPeerInit(W, H)) {
        state.SkipWithError("Dear ImGui's OpenGL 3 back end did not start");
        return;
    }
    const Scene3D& s = scene();
    // An empty frame, run for its camera: ProjectToWindow below reads Render's matrices, which
    // must be set even when this benchmark runs alone.
    begin();
    Render.END();
    std::vector<float> squares, lines, circles, at;
    std::vector<std::string> labels;
    for (const CVector& p : s.points) {
        const WindowPoint w = ProjectToWindow(Render, p);
        // Six floats a square: left, top, side, then colour. A point at (640, 400) gives 632, 392,
        // 16, which centres the square on it.
        if (w.front) squares.insert(squares.end(), {w.x - 8, w.y - 8, 16, 1, 0.5f, 0});
    }
    for (int i = 0; i < LINES; i++) {
        const WindowPoint a = ProjectToWindow(Render, s.lineEnds[2 * i]), b = ProjectToWindow(Render, s.lineEnds[2 * i + 1]);
        // Seven floats a line; one with either end behind the camera is dropped whole, not
        // clipped.
        if (a.front && b.front) lines.insert(lines.end(), {a.x, a.y, b.x, b.y, 0, 1, 1});
    }
    for (const CVector& c : s.circles) {
        const WindowPoint w = ProjectToWindow(Render, c);
        // The world radius of 0.3 shrinks with depth: with a Focal of 1000, a circle at depth 10
        // gets 30 pixels.
        if (w.front) circles.insert(circles.end(), {w.x, w.y, 0.3f * Render.Focal / w.viewZ, 1, 1, 0});
    }
    for (const CVector& t : s.texts) {
        const WindowPoint w = ProjectToWindow(Render, t);
        // Skipping before both pushes keeps the lists in step: label i sits at at[2i], at[2i + 1].
        if (!w.front) continue;
        char text[128];
        std::snprintf(text, sizeof text, "%3.3f %3.3f %3.3f", t.x, t.y, t.z);
        labels.push_back(text);
        at.insert(at.end(), {w.x, w.y});
    }
    std::vector<const char*> texts;
    // Pointers are taken once labels is complete, since its growth could move the strings and
    // leave them dangling.
    for (const std::string& l : labels) texts.push_back(l.c_str());
    for (auto _ : state) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The divisors 6, 7 and 6 are the floats per piece packed above and must change with them.
        ImguiPeerFrame(squares.data(), (int)squares.size() / 6, lines.data(), (int)lines.size() / 7, circles.data(),
                       (int)circles.size() / 6, at.data(), texts.data(), (int)texts.size());
        glFinish();
    }
    // Counts what survived the front test; it equals the other benchmark's 12,700 when nothing was
    // dropped.
    state.counters["pieces"] = (double)(squares.size() / 6 + lines.size() / 7 + circles.size() / 6 + texts.size());
}
BENCHMARK(BM_ImguiFrame)->Unit(benchmark::kMillisecond);

}  // namespace
