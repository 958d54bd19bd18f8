// CuttingPlane, the fracture's cut through an object's origin, on spheres of about 100,000 and
// 1,000,000 faces with both cleaning methods (SplitObjectMethod 1 and 0), against CGAL's clip of the
// same sphere by the same plane with the volume closed, once for each side (both sides together are
// what one CuttingPlane makes). CGAL is a benchmark-only dependency.
#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "modelling/split.h"

#include <benchmark/benchmark.h>

#include "peersoup.h"

#include <cmath>
#include <vector>

namespace {

// A sphere of about `faces` faces (the primitive makes 2 n (n - 1)), placed at the origin.
CObject3D* sphere(int faces)
{
    int n = (int)std::lround(std::sqrt(faces / 2.0)) + 1;
    CObject3D* o = new CObject3D;
    o->Sphere(1.0f, n);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    return o;
}

// The cutting plane's normal: off every axis, so the section crosses faces in general position.
constexpr float NX = 1.0f, NY = 0.3f, NZ = 0.2f;

void CutPlane(benchmark::State& state)
{
    CObject3D* s = sphere((int)state.range(0));
    const int saved = SplitObjectMethod;
    SplitObjectMethod = (int)state.range(1);
    int faces = 0;
    for (auto _ : state) {
        CObject3D *a = nullptr, *b = nullptr;
        CuttingPlane(s, NX, NY, NZ, 0.0f, &a, &b);
        faces = (a ? a->nFaces : 0) + (b ? b->nFaces : 0);
        if (a) ReleaseObject(a);
        if (b) ReleaseObject(b);
    }
    SplitObjectMethod = saved;
    state.counters["faces"] = s->nFaces;
    state.counters["faces_out"] = faces;
    ReleaseObject(s);
}

// CGAL's clip keeping the side where the plane value is 0 or less (range 1 = 0) or the other (1).
void CutPlaneCgal(benchmark::State& state)
{
    CObject3D* s = sphere((int)state.range(0));
    const PeerSoup soup = SoupOf(s);
    const double k = state.range(1) == 0 ? 1.0 : -1.0;
    const double plane[4] = {k * NX, k * NY, k * NZ, 0.0};
    CgalClip(state, soup, plane);
    ReleaseObject(s);
}

}  // namespace

BENCHMARK(CutPlane)->Args({100000, 1})->Args({100000, 0})->Args({1000000, 1})->Args({1000000, 0})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CutPlaneCgal)->Args({100000, 0})->Args({100000, 1})->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
