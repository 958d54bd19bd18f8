// The mesh searches that were linear scans, now keyed: the packed edge table, the builder's
// planar append, the bevel and the collision preparation of a mesh (edge table and weld
// classes), each at 10,000, 100,000 and 1,000,000 faces. Near linear growth is the goal.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>

#include "mesh/edges.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"

namespace {

// A grid of about `faces` triangles in the xz plane whose heights vary from point to point, so
// that nearly every quad lies in a plane of its own.
CObject3D* bumpyGrid(int faces)
{
    static std::map<int, CObject3D*> made;
    CObject3D*& o = made[faces];
    if (o) return o;
    int w = 1;
    while (2 * w * w < faces) w++;
    const int h = faces / (2 * w) > 0 ? faces / (2 * w) : 1;
    o = new CObject3D;
    o->Init((w + 1) * (h + 1), 2 * w * h);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * o->nFaces);
    for (int j = 0; j <= h; j++)
        for (int i = 0; i <= w; i++)
            o->Vertices[j * (w + 1) + i].Stok.Init((float)i, (float)((i * 7 + j * 3) % 5) * 0.1f, (float)j);
    int f = 0;
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            int a = j * (w + 1) + i, b = a + 1, c = a + w + 1, d = c + 1;
            o->Faces[f++].Init(a, c, b);
            o->Faces[f++].Init(b, c, d);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
}

void BM_EdgeList2Fill(benchmark::State& state)
{
    CObject3D* o = bumpyGrid((int)state.range(0));
    for (auto _ : state) {
        EdgeList2 t;
        t.Init(3 * o->nFaces);
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            t.AddEdge(f.v0, f.v1);
            t.AddEdge(f.v1, f.v2);
            t.AddEdge(f.v2, f.v0);
        }
        benchmark::DoNotOptimize(t.nList);
        t.Free();
    }
    state.counters["faces"] = o->nFaces;
}
BENCHMARK(BM_EdgeList2Fill)->Apply(sizes);

void BM_AddPlanar(benchmark::State& state)
{
    CObject3D* o = bumpyGrid((int)state.range(0));
    for (auto _ : state) {
        CGenerator g(3 * o->nFaces, o->nFaces);
        g.AddPlanar(o);
        benchmark::DoNotOptimize(g.nVertices);
    }
    state.counters["faces"] = o->nFaces;
}
BENCHMARK(BM_AddPlanar)->Apply(sizes);

void BM_ApplyBevel2(benchmark::State& state)
{
    CObject3D* src = bumpyGrid((int)state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* o = src->Duplicate2();  // the bevel rebuilds the object it runs on
        state.ResumeTiming();
        CObject3D* r = o->ApplyBevel2(0.1f);
        benchmark::DoNotOptimize(r->nFaces);
        state.PauseTiming();
        r->Free();
        delete r;
        o->Free();
        delete o;
        state.ResumeTiming();
    }
    state.counters["faces"] = src->nFaces;
}
BENCHMARK(BM_ApplyBevel2)->Apply(sizes);

void BM_CalculateSphereFaceOnCoef1(benchmark::State& state)
{
    CObject3D* o = bumpyGrid((int)state.range(0));
    for (auto _ : state) {
        o->CalculateSphereFaceOnCoef1();
        benchmark::DoNotOptimize(o->EdgesD->nList);
    }
    state.counters["faces"] = o->nFaces;
}
BENCHMARK(BM_CalculateSphereFaceOnCoef1)->Apply(sizes);

}  // namespace
