// Group tools and mapping tools on grass patches (separate two-triangle blades) and closed
// spheres of about 100,000 and 1,000,000 faces; the per-group box scale (one oriented box per
// group, a pass over the faces each) and the mapping relaxation (each short edge shifts every
// vertex of its group) at 1,000 and 10,000 faces, to show their growth. Each iteration works on
// a fresh copy; the copy is not timed.
#include <benchmark/benchmark.h>

#include "core/random.h"
#include "image/image.h"
#include "mesh/object3d.h"
#include "modelling/bend.h"
#include "modelling/groups.h"
#include "modelling/mapping.h"

#include <cmath>
#include <cstring>
#include <random>

namespace {

// About `faces` faces of upright blades with mapping v = 0 at the foot and 1 at the tip.
CObject3D* grass(int faces)
{
    int n = faces / 2;
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> pos(-100, 100), ang(0, 6.2831853f);
    CObject3D* o = new CObject3D;
    o->Init(4 * n, 2 * n);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 4 * n);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2 * n);
    for (int b = 0; b < n; b++) {
        float a = ang(rng), x = pos(rng), z = pos(rng), cx = 0.2f * std::cos(a), cz = 0.2f * std::sin(a);
        const float c[4][3] = {{x - cx, 0, z - cz}, {x + cx, 0, z + cz}, {x + cx, -2, z + cz}, {x - cx, -2, z - cz}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; k++) {
            o->Vertices[4 * b + k].Stok.Init(c[k][0], c[k][1], c[k][2]);
            o->Vertices[4 * b + k].Map.Init(uv[k][0], uv[k][1]);
        }
        o->Faces[2 * b].Init(4 * b, 4 * b + 2, 4 * b + 1);
        o->Faces[2 * b + 1].Init(4 * b, 4 * b + 3, 4 * b + 2);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

// A closed sphere of about `faces` faces (2 n (n - 1)).
CObject3D* sphere(int faces)
{
    int n = (int)std::sqrt(faces / 2.0) + 1;
    CObject3D* o = new CObject3D;
    o->Sphere(10.0f, n);
    return o;
}

CObject3D* mesh(int kind, int faces) { return kind == 0 ? grass(faces) : sphere(faces); }

void release(CObject3D* o)
{
    o->Free();
    delete o;
}

// Runs op on a fresh copy of the mesh each iteration.
template <class Op>
void run(benchmark::State& state, Op op)
{
    CObject3D* src = mesh((int)state.range(0), (int)state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* o = src->Duplicate2();
        state.ResumeTiming();
        op(o);
        state.PauseTiming();
        release(o);
        state.ResumeTiming();
    }
    state.counters["faces"] = src->nFaces;
    release(src);
}

void BM_GroupBoxes(benchmark::State& s)
{
    run(s, [](CObject3D* o) {
        int n = o->TagSelectingFacesCloseNear();
        delete[] POBsFromBase(o, n);
    });
}
void BM_MappingInsideGroups(benchmark::State& s) { run(s, [](CObject3D* o) { MappingInsideGroups(o, 0); }); }
void BM_ScaleInside(benchmark::State& s) { run(s, [&](CObject3D* o) { ScaleInsideObject(o, 1.1f, (int)s.range(2), false); }); }
void BM_Randomize(benchmark::State& s)
{
    run(s, [](CObject3D* o) {
        initrandom();
        Randomize(o, 1.0f);
    });
}
void BM_WorldMapper(benchmark::State& s) { run(s, [](CObject3D* o) { WorldMapperSingle(o, 0.5f); }); }
void BM_MapAplatir(benchmark::State& s) { run(s, [](CObject3D* o) { MapAplatir(o, 0, 0); }); }
void BM_Butcher(benchmark::State& s)
{
    run(s, [](CObject3D* o) {
        IMAGE_DATAS im;
        ButcherAtlas(o, false, &im);
        delete[] im.data;
    });
}
void BM_ApplyCylindrical(benchmark::State& s) { run(s, [](CObject3D* o) { ApplyCylindrical(o, 180, 1); }); }
void BM_DoubleSelectedFaces(benchmark::State& s)
{
    run(s, [](CObject3D* o) {
        for (int j = 0; j < o->nFaces; j += 2) o->Faces[j].tag2 = 1;
        release(DoubleSelectedFaces(o));
    });
}
void BM_VerticesCloseToFaces(benchmark::State& s)
{
    run(s, [](CObject3D* o) {
        for (int j = 0; j < o->nFaces; j += 7) o->Faces[j].tag2 = 1;
        VerticesCloseToFaces(o, 2);
    });
}
void BM_MappingParadize(benchmark::State& s) { run(s, [](CObject3D* o) { MappingParadize(o); }); }

// Arguments: mesh kind (0 grass, 1 sphere), faces[, type].
void Large(benchmark::internal::Benchmark* b)
{
    for (int kind : {0, 1})
        for (int faces : {100000, 1000000}) b->Args({kind, faces});
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}

}  // namespace

BENCHMARK(BM_GroupBoxes)->Apply(Large);
BENCHMARK(BM_MappingInsideGroups)->Apply(Large);
BENCHMARK(BM_ScaleInside)->Args({0, 100000, 0})->Args({0, 1000000, 0})->Args({1, 100000, 0})->Args({1, 1000000, 0})
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Randomize)->Apply(Large);
BENCHMARK(BM_WorldMapper)->Apply(Large);
BENCHMARK(BM_MapAplatir)->Apply(Large);
BENCHMARK(BM_Butcher)->Apply(Large);
BENCHMARK(BM_ApplyCylindrical)->Apply(Large);
BENCHMARK(BM_DoubleSelectedFaces)->Apply(Large);
BENCHMARK(BM_VerticesCloseToFaces)->Apply(Large);
// Growth of the quadratic ones.
BENCHMARK(BM_ScaleInside)->Args({0, 1000, 3})->Args({0, 10000, 3})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MappingParadize)->Args({0, 1000})->Args({0, 10000})->Args({1, 1000})->Args({1, 10000})
    ->Unit(benchmark::kMillisecond)->Iterations(1);
