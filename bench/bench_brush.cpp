// The close-face brush and the light's floor walk. TagCloseToCloseFacesVertexSelect runs every
// frame while the brush is shown: on a 100,352-face flat grid, from its middle face, at radii that
// tag about 100 and 5,000 faces (the "faces" counter tells), by its flood and by the passes. RecursPositionLight on a closed
// 20,000-face sphere whose faces all look down (no floor: the walk covers the mesh), against the
// same walk with each neighbour found by CObject3D::Face_01/12/20's search of every face.
#include "core/framestate.h"
#include "editor/closefaces.h"
#include "editor/lightsplants.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

CObject3D* grid() {
    static CObject3D* g = [] {
        CObject3D* o = new CObject3D;
        o->FlatGrid(10, 10, 224);
        o->Coo = vmake(0, 0, 0);
        o->Rot = vmake(0, 0, 0);
        o->SetF012Near();
        o->Calculate();
        Camera = vmake(0, -10, 0.01f);
        Target = vmake(0, 0, 0);
        return o;
    }();
    return g;
}

int middleFace(CObject3D* o) {
    int best = 0;
    float d = 1e30f;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        const CVector c = vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3.0f);
        const float e = c.x * c.x + c.y * c.y + c.z * c.z;
        if (e < d) d = e, best = i;
    }
    return best;
}

void BM_CloseFaces(benchmark::State& state) {
    CObject3D* o = grid();
    const int start = middleFace(o);
    const float r = (float)state.range(0) / 1000.0f;
    for (auto _ : state) TagCloseToCloseFacesVertexSelect(o, start, r, 1.0f);
    int tagged = 0;
    for (int i = 0; i < o->nFaces; i++) tagged += o->Faces[i].tag != 0;
    state.counters["faces"] = tagged;
    state.counters["mesh"] = o->nFaces;
}
BENCHMARK(BM_CloseFaces)->Arg(180)->Arg(1260)->Unit(benchmark::kMillisecond);

// The passes over the face array (what a table with a link not returned gets).
void BM_CloseFacesByPasses(benchmark::State& state) {
    CObject3D* o = grid();
    const int start = middleFace(o);
    const float r = (float)state.range(0) / 1000.0f;
    for (auto _ : state) TagCloseToCloseFacesByPasses(o, start, r, 1.0f);
}
BENCHMARK(BM_CloseFacesByPasses)->Arg(180)->Arg(1260)->Unit(benchmark::kMillisecond);

CObject3D* sphere() {
    static CObject3D* s = [] {
        CObject3D* o = new CObject3D;
        o->Sphere(1, 100);
        o->Coo = vmake(0, 0, 0);
        o->Rot = vmake(0, 0, 0);
        o->Calculate();
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].NormCalc = vmake(0, 1, 0);
        return o;
    }();
    return s;
}

int searchedWalk(CObject3D* o, int f) {
    // The recursion of the walk with the one-edge searches, as an explicit stack (the recursion
    // would nest 20,000 deep).
    struct Step {
        int face, edge;
    };
    std::vector<Step> stack = {{f, 0}};
    o->Faces[f].tag = 1;
    while (!stack.empty()) {
        Step& s = stack.back();
        if (s.edge == 3) {
            stack.pop_back();
            continue;
        }
        const int k = s.edge++;
        const int n = k == 0 ? o->Face_01(s.face) : k == 1 ? o->Face_12(s.face) : o->Face_20(s.face);
        if (n < 0 || o->Faces[n].tag) continue;
        o->Faces[n].tag = 1;
        stack.push_back({n, 0});
    }
    return 0;
}

void BM_FloorWalk(benchmark::State& state) {
    CObject3D* o = sphere();
    for (auto _ : state) {
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
        benchmark::DoNotOptimize(RecursPositionLight(o, 0));
    }
    state.counters["mesh"] = o->nFaces;
}
BENCHMARK(BM_FloorWalk)->Unit(benchmark::kMillisecond);

void BM_FloorWalkSearched(benchmark::State& state) {
    CObject3D* o = sphere();
    for (auto _ : state) {
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
        benchmark::DoNotOptimize(searchedWalk(o, 0));
    }
}
BENCHMARK(BM_FloorWalkSearched)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
