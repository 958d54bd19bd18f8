// The mesh brushing stroke on libcgal-demo's refined_elephant (88,928 faces): one stroke frame
// (footprint, movement, the stretched-face test) with a brush of about 5,000 vertices, in the
// average-normal kind against one iteration of CGAL's smooth_shape restricted to the same
// vertices, and the other kinds and InflateObj (a sphere over about as many vertices) beside them.
#include "cgalmesh.h"
#include "peer_cgalsmooth.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/brushes.h"
#include "modelling/brushing.h"
#include "modelling/replicate.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

struct Setup {
    CObject3D* o = nullptr;
    int F = 0;
    CVector P{0, 0, 0};
    float scale = 0.1f;
    std::vector<int> inside;
};

int faceNearestTop(CObject3D* o) {
    int best = 0;
    for (int j = 1; j < o->nFaces; j++)
        if (o->Faces[j].p0->Calc.z > o->Faces[best].p0->Calc.z) best = j;
    return best;
}

// The elephant and the brush scale that puts about 5,000 vertices under the disc.
Setup& setup() {
    static Setup s = [] {
        Setup r;
        r.o = benchmesh::cgalMesh("refined_elephant.off");
        if (!r.o) return r;
        r.F = faceNearestTop(r.o);
        const CFace& f = r.o->Faces[r.F];
        r.P = vscale(vadd(vadd(f.p0->Calc, f.p1->Calc), f.p2->Calc), 1.0f / 3);
        float lo = 0.05f, hi = 1.0f;
        BrushFrame fr;
        for (int k = 0; k < 30; k++) {
            SCALE_BRUSH = 0.5f * (lo + hi);
            BrushFootprint(r.o, r.P, r.F, 1, false, false, false, fr);
            int n = 0;
            for (int i = 0; i < r.o->nVertices; i++) n += r.o->Vertices[i].tag == 0;
            (n > 5000 ? hi : lo) = SCALE_BRUSH;
        }
        r.scale = SCALE_BRUSH;
        BrushFootprint(r.o, r.P, r.F, 1, false, false, false, fr);
        for (int i = 0; i < r.o->nVertices; i++)
            if (r.o->Vertices[i].tag == 0) r.inside.push_back(i);
        return r;
    }();
    return s;
}

void reset() {
    BRUSH_WITH_SLIDE = BRUSH_WITH_TWIST = BRUSH_WITH_THICK = BRUSH_WITH_COLLAPSE = BRUSH_WITH_AVGNORMALS = 0;
    BRUSH_WITH_REPLICATE = BRUSH_WITH_JOINED = 0;
    BRUSH_DONT_CREATE_MORE_FACES = 1;  // the mesh stays the same size from one iteration to the next
    FORCE_BRUSH = 1e-5f;
    BRUSH_UPDATE_OBJ = 1;
    count_undo_zozizuzaze = 0;
}

// Every grey level black: the stroke moves each vertex under the disc.
brush black = [] {
    brush b{};
    static unsigned char g[16] = {};
    b.grey = g;
    b.width = b.height = 4;
    return b;
}();

// Stroke frames of one kind at the same place with brush image b (null: every level white).
void strokeFrame(benchmark::State& state, const std::function<void()>& kind, const brush* b = &black) {
    Setup& s = setup();
    if (!s.o) {
        state.SkipWithError("libcgal-demo's refined_elephant.off is missing");
        return;
    }
    reset();
    kind();
    SCALE_BRUSH = s.scale;
    BrushInput in;
    if (BRUSH_WITH_SLIDE) in.S = vmake(1, 0, 0);
    for (auto _ : state) {
        BrushFrame fr;
        BrushFootprint(s.o, s.P, s.F, 1, true, false, false, fr);
        BrushSelectionRestriction(s.o);
        CObject3D* w = BrushStroke(s.o, fr, b, in);
        if (w != s.o) {
            // A welded copy (joined): measured, then dropped.
            w->Free();
            delete w;
        }
        SCALE_BRUSH = s.scale;
    }
    state.counters["moving"] = (double)s.inside.size();
}

void BM_AverageNormalFrame(benchmark::State& state) { strokeFrame(state, [] { BRUSH_WITH_AVGNORMALS = 1; }); }
void BM_PushFrame(benchmark::State& state) { strokeFrame(state, [] {}); }
void BM_SlideFrame(benchmark::State& state) { strokeFrame(state, [] { BRUSH_WITH_SLIDE = 1; }); }
void BM_ThicknessFrame(benchmark::State& state) { strokeFrame(state, [] { BRUSH_WITH_THICK = 1; }); }
void BM_TwistFrame(benchmark::State& state) { strokeFrame(state, [] { BRUSH_WITH_TWIST = 1; }); }
void BM_CollapseFrame(benchmark::State& state) { strokeFrame(state, [] { BRUSH_WITH_COLLAPSE = 1; }); }
void BM_JoinedFrame(benchmark::State& state) { strokeFrame(state, [] { BRUSH_WITH_JOINED = 1; }); }
void BM_WhiteFrame(benchmark::State& state) { strokeFrame(state, [] { BRUSH_WITH_AVGNORMALS = 1; }, nullptr); }

void BM_InflateObj(benchmark::State& state) {
    Setup& s = setup();
    if (!s.o) {
        state.SkipWithError("libcgal-demo's refined_elephant.off is missing");
        return;
    }
    const float radius = s.scale * s.o->CalculateRadius();
    for (auto _ : state) InflateObj(s.o, s.P, radius, 1e-6f);
    state.counters["moving"] = (double)s.inside.size();
}

void BM_CgalSmoothShape(benchmark::State& state) {
    Setup& s = setup();
    if (!s.o) {
        state.SkipWithError("libcgal-demo's refined_elephant.off is missing");
        return;
    }
    std::vector<float> xyz;
    std::vector<int> tri;
    for (int i = 0; i < s.o->nVertices; i++) {
        const CVector& p = s.o->Vertices[i].Stok;
        xyz.insert(xyz.end(), {p.x, p.y, p.z});
    }
    for (int j = 0; j < s.o->nFaces; j++) tri.insert(tri.end(), {s.o->Faces[j].v0, s.o->Faces[j].v1, s.o->Faces[j].v2});
    CgalSmoothShape(state, xyz, tri, s.inside);
}

BENCHMARK(BM_AverageNormalFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalSmoothShape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlideFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThicknessFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwistFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollapseFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinedFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhiteFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateObj)->Unit(benchmark::kMillisecond);

}  // namespace
