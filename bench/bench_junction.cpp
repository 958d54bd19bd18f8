// The junction of two facing open tubes with rims of 64, 256 and 1,024 points (JunctionEdgesClose
// on the scene's two objects, welded copies included) against CGAL's hole filling of the band
// between the same two rims as one polyline: rim A, the shortest link to rim B, rim B reversed.
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "modelling/junction.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include "peer_cgalhole.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// An open tube along x from x0 to x1 of `around` points per ring (two rings), radius r, the ring
// at x1 selected (the rim to join; the other stays open and out of the junction).
CObject3D* tube(int around, float r, float x0, float x1)
{
    CObject3D* o = new CObject3D;
    o->Init(2 * around, 2 * around);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)o->nFaces);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < around; j++) {
            const float a = 6.2831853f * (float)j / (float)around;
            o->Vertices[i * around + j].Stok.Init(i ? x1 : x0, r * std::cos(a), r * std::sin(a));
            o->Vertices[i * around + j].tag2 = i == 1;
        }
    const bool forward = x1 > x0;
    for (int j = 0; j < around; j++) {
        const int a = j, b = (j + 1) % around, c = around + j, d = around + (j + 1) % around;
        if (forward) {
            o->Faces[2 * j].Init(a, c, b);
            o->Faces[2 * j + 1].Init(b, c, d);
        } else {
            o->Faces[2 * j].Init(a, b, c);
            o->Faces[2 * j + 1].Init(b, d, c);
        }
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Calculate();
    return o;
}

// Rims of n points, radius growing with n so that the points stay 0.1 apart; a gap of 0.5.
float radius(int n) { return 0.1f * (float)n / 6.2831853f; }

void BM_Junction(benchmark::State& state)
{
    const int n = (int)state.range(0);
    const float r = radius(n);
    CObject3D* a = tube(n, r, -0.25f - r, -0.25f);
    CObject3D* b = tube(n, r, 0.25f + r, 0.25f);
    Scene.Clean();
    Scene.WorldObjects[0] = a;
    Scene.WorldObjects[1] = b;
    Scene.NbWorldObjects = 2;
    Scene.CurrentWorldObject = 0;
    Scene.SecondSelectedObject = 1;
    TOGGLE_ADDED = 0;
    int faces = 0;
    for (auto _ : state) {
        CObject3D* j = JunctionEdgesClose();
        faces = j ? j->nFaces : -1;
        if (j) ReleaseObject(j);
    }
    state.counters["points"] = n;
    state.counters["faces_out"] = faces;
    Scene.WorldObjects[0] = Scene.WorldObjects[1] = nullptr;
    Scene.NbWorldObjects = 0;
    ReleaseObject(a);
    ReleaseObject(b);
}

void BM_CgalBand(benchmark::State& state)
{
    const int n = (int)state.range(0);
    const float r = radius(n);
    std::vector<float> xyz;
    // Rim A at x = -0.25, then rim B at x = 0.25 from the same angle, the other way round.
    for (int j = 0; j <= n; j++) {
        const float t = 6.2831853f * (float)(j % n) / (float)n;
        xyz.insert(xyz.end(), {-0.25f, r * std::cos(t), r * std::sin(t)});
    }
    for (int j = 0; j <= n; j++) {
        const float t = -6.2831853f * (float)(j % n) / (float)n;
        xyz.insert(xyz.end(), {0.25f, r * std::cos(t), r * std::sin(t)});
    }
    CgalHolePolyline(state, xyz);
}

}  // namespace

BENCHMARK(BM_Junction)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalBand)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
