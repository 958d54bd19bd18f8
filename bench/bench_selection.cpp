// Vertex selection on a 99,856-vertex grid facing the camera (1024 x 768 headless view): the
// rectangle selection and the 200-point lasso selection (the lasso's vertex pass with nothing
// drawn), each with the world positions, candidates and projection they compute, against a plain
// crossing-number point-in-polygon loop over the same projected points (projection done before).
// The face regions on a 100,352-face grid: the rectangle, and the 200-point lasso (its drawing
// included, as the face mode draws it every frame), against the same plain loop over each face's
// four projected samples (centroid, and halfway to each corner), stopping at the first inside.
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/projection.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int W = 1024, H = 768;

// The headless view, once: 1024 x 768, the camera on +z looking at the origin.
bool view() {
    static const bool ok = [] {
        if (!CreateHeadlessContext(W, H, false) || Render.InitVideoWindowed(W, H, 0) != 1) return false;
        Camera = vmake(0, 0, 10);
        Target = vmake(0, 0, 0);
        MVIEW.Id();
        MVIEW.View(Camera, vmake(0, 0, -10), 0);
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection(W, H);
        Render.LoadViewMatrix(MVIEW);
        RENDERX = W;
        RENDERY = H;
        TOGGLE_ADDED = 0;
        return true;
    }();
    return ok;
}

// A flat grid of n x n cells facing the camera in world slot `slot`, made current.
CObject3D* grid(int n, int slot) {
    if (!view()) return nullptr;
    CObject3D*& g = Scene.WorldObjects[slot];
    if (!g) {
        g = new CObject3D;
        g->FlatGrid(10, 10, n);
        g->Rot = vmake(90, 0, 0);
        g->Status5 = 1;
        g->Calculate();
        Scene.NbWorldObjects = std::max(Scene.NbWorldObjects, slot + 1);
    }
    Scene.CurrentWorldObject = slot;
    return g;
}

// 99,856 vertices (316 x 316).
CObject3D* grid() { return grid(315, 0); }
// 100,352 faces (225 x 225 vertices).
CObject3D* faceGrid() { return grid(224, 1); }

// A 200-point star around the view's centre.
void star() {
    nLASSO = 200;
    for (int k = 0; k < 200; k++) {
        const double a = 2 * M_PI * k / 200, r = k % 2 ? 150 : 300;
        LASSO[k][0] = (int)(W / 2 + r * std::cos(a));
        LASSO[k][1] = (int)(H / 2 + r * std::sin(a));
    }
}

void BM_RectangleSelection(benchmark::State& state) {
    CObject3D* o = grid();
    if (!o) return state.SkipWithError("no headless GL context");
    for (auto _ : state) SelectVertices(W / 4, H / 4, 3 * W / 4, 3 * H / 4);
    state.counters["vertices"] = o->nVertices;
}

void BM_LassoSelection200(benchmark::State& state) {
    CObject3D* o = grid();
    if (!o) return state.SkipWithError("no headless GL context");
    star();
    DONT_DRAW_REGION_SELECT = 1;  // replace mode: the vertex pass alone
    LASTQ = 0;
    for (auto _ : state) DrawSelectedVerticesLasso(0, 0, LASSO[0][0], LASSO[0][1]);
    DONT_DRAW_REGION_SELECT = 0;
    int selected = 0;
    for (int k = 0; k < o->nVertices; k++) selected += o->Vertices[k].tag2 != 0;
    state.counters["selected"] = selected;
}

// The peer: the crossing-number test of each projected point against every edge of the lasso.
void BM_PlainCrossingNumber200(benchmark::State& state) {
    CObject3D* o = grid();
    if (!o) return state.SkipWithError("no headless GL context");
    star();
    std::vector<float> xs((size_t)o->nVertices), ys((size_t)o->nVertices);
    for (int k = 0; k < o->nVertices; k++) {
        const WindowPoint p = ProjectToWindow(Render, o->Vertices[k].Calc);
        xs[(size_t)k] = p.x;
        ys[(size_t)k] = p.y;
    }
    std::vector<unsigned char> in((size_t)o->nVertices);
    for (auto _ : state) {
        for (size_t k = 0; k < xs.size(); k++) {
            bool c = false;
            for (int i = 0, j = nLASSO - 1; i < nLASSO; j = i++) {
                const float xi = (float)LASSO[i][0], yi = (float)LASSO[i][1];
                const float xj = (float)LASSO[j][0], yj = (float)LASSO[j][1];
                if ((yi > ys[k]) != (yj > ys[k]) && xs[k] < (xj - xi) * (ys[k] - yi) / (yj - yi) + xi) c = !c;
            }
            in[k] = c;
        }
        benchmark::DoNotOptimize(in.data());
    }
}

int tagged(const CObject3D* o) {
    int n = 0;
    for (int f = 0; f < o->nFaces; f++) n += o->Faces[f].tag != 0;
    return n;
}

void BM_FaceRectangle(benchmark::State& state) {
    CObject3D* o = faceGrid();
    if (!o) return state.SkipWithError("no headless GL context");
    for (auto _ : state) SelectVerticesSelectingFaces(W / 4, H / 4, 3 * W / 4, 3 * H / 4);
    state.counters["faces"] = o->nFaces;
    state.counters["tagged"] = tagged(o);
}

void BM_FaceLasso200(benchmark::State& state) {
    CObject3D* o = faceGrid();
    if (!o) return state.SkipWithError("no headless GL context");
    star();
    Render.BEGIN();
    // The mouse on the last point: the lasso keeps its 200 points.
    for (auto _ : state) SelectVerticesSelectingFacesLasso(0, 0, LASSO[199][0], LASSO[199][1]);
    Render.END();
    state.counters["tagged"] = tagged(o);
}

// The peer: the crossing-number test of each face's samples against every edge of the lasso.
void BM_FacePlainCrossingNumber200(benchmark::State& state) {
    CObject3D* o = faceGrid();
    if (!o) return state.SkipWithError("no headless GL context");
    star();
    std::vector<float> xs, ys;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& face = o->Faces[f];
        const CVector G = vscale(vadd(vadd(face.p0->Calc, face.p1->Calc), face.p2->Calc), 1.0f / 3.0f);
        const CVector samples[4] = {G, vscale(vadd(G, face.p0->Calc), 0.5f), vscale(vadd(G, face.p1->Calc), 0.5f),
                                    vscale(vadd(G, face.p2->Calc), 0.5f)};
        for (const CVector& p : samples) {
            const WindowPoint w = ProjectToWindow(Render, p);
            xs.push_back(w.x);
            ys.push_back(w.y);
        }
    }
    std::vector<unsigned char> in((size_t)o->nFaces);
    for (auto _ : state) {
        for (size_t f = 0; f < in.size(); f++) {
            bool any = false;
            for (size_t s = 4 * f; s < 4 * f + 4 && !any; s++) {
                bool c = false;
                for (int i = 0, j = nLASSO - 1; i < nLASSO; j = i++) {
                    const float xi = (float)LASSO[i][0], yi = (float)LASSO[i][1];
                    const float xj = (float)LASSO[j][0], yj = (float)LASSO[j][1];
                    if ((yi > ys[s]) != (yj > ys[s]) && xs[s] < (xj - xi) * (ys[s] - yi) / (yj - yi) + xi) c = !c;
                }
                any = c;
            }
            in[f] = any;
        }
        benchmark::DoNotOptimize(in.data());
    }
    int n = 0;
    for (unsigned char c : in) n += c;
    state.counters["tagged"] = n;
}

}  // namespace

BENCHMARK(BM_RectangleSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LassoSelection200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCrossingNumber200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceRectangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceLasso200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacePlainCrossingNumber200)->Unit(benchmark::kMillisecond);
