// Levels of detail and populations at scale: the halving of "Half from Actual" (16052: the
// aggressive edge reduction to 50 % and its two welds) on a 200,000-face sphere, beside
// meshoptimizer's meshopt_simplify to the same face count on the same welded mesh; and a
// population of 10,000 replicates (a small cone) over 80 % of 500,000 selected vertices of a grid
// (the tool places one copy per 40 vertices taken on a target ten times the copy's size), gathered
// into one added object. meshoptimizer is a benchmark-only dependency.
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/vector.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/simplify.h"
#include "modelling/welding.h"
#include "procedural/population.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <meshoptimizer.h>

#include <cstdlib>
#include <vector>

namespace {

CObject3D* sphere()
{
    static CObject3D* s = [] {
        CObject3D* o = new CObject3D;
        o->Sphere(1.0f, 316);  // 2 x 316 x 316 faces, about 200,000
        o->Coo = o->Rot = vmake(0, 0, 0);
        o->CalculateNormals(-1);
        return o;
    }();
    return s;
}

int halvedFaces = 0;

// The command's level of detail: reduced to half, welded twice.
void LodHalf(benchmark::State& state)
{
    CObject3D* s = sphere();
    CObject3D* lod = nullptr;
    for (auto _ : state) {
        if (lod) {
            state.PauseTiming();
            ReleaseObject(lod);
            state.ResumeTiming();
        }
        CObject3D* r = ReduceSimplyfierAgressiveEdgesSelect(s, 50);
        CObject3D* a = ConvertLinear(r, SMALLF, SMALLF2);
        lod = ConvertLinear(a, SMALLF, SMALLF2);
        ReleaseObject(a);
        ReleaseObject(r);
    }
    halvedFaces = lod->nFaces;
    state.counters["faces"] = s->nFaces;
    state.counters["faces_out"] = lod->nFaces;
    ReleaseObject(lod);
}

void MeshoptHalf(benchmark::State& state)
{
    CObject3D* copy = sphere()->Duplicate2();
    CObject3D* w = ConvertLinear(copy, SMALLF, 100.0f, 1);
    std::vector<float> xyz;
    for (int i = 0; i < w->nVertices; i++)
        xyz.insert(xyz.end(), {w->Vertices[i].Stok.x, w->Vertices[i].Stok.y, w->Vertices[i].Stok.z});
    std::vector<unsigned int> idx;
    for (int j = 0; j < w->nFaces; j++)
        idx.insert(idx.end(), {(unsigned)w->Faces[j].v0, (unsigned)w->Faces[j].v1, (unsigned)w->Faces[j].v2});
    const size_t target = 3 * (size_t)(halvedFaces ? halvedFaces : w->nFaces / 2);
    std::vector<unsigned int> out(idx.size());
    size_t n = 0;
    for (auto _ : state) {
        n = meshopt_simplify(out.data(), idx.data(), idx.size(), xyz.data(), xyz.size() / 3, 12, target, 1.0f, 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["faces"] = w->nFaces;
    state.counters["faces_out"] = (double)(n / 3);
    ReleaseObject(w);
    ReleaseObject(copy);
}

// 10,000 copies of a cone on 80 % of the first 500,000 vertices (selected) of a grid.
void Population(benchmark::State& state)
{
    CObject3D* cone = new CObject3D;
    cone->Cone(0.05f, 0.02f, 8);
    cone->CalculateNormals(-1);
    int copies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scene.Clean();
        CObject3D* g = new CObject3D;
        g->FlatGrid(10.0f, 10.0f, 800);
        g->Coo = g->Rot = vmake(0, 0, 0);
        g->CalculateNormals(-1);
        for (int v = 0; v < g->nVertices; v++) g->Vertices[v].tag2 = v < 500000 ? 1 : 0;
        Scene.WorldObjects[0] = g;
        Scene.NbWorldObjects = 1;
        Scene.CurrentWorldObject = 0;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::srand(1);
        state.ResumeTiming();
        PopulateVertices(cone, 80, 0, 0, -1.0f);
        state.PauseTiming();
        int faces = 0;
        for (int i = 0; i < Scene.NbAddedObjects; i++) faces += Scene.AddedObjects[i] ? Scene.AddedObjects[i]->nFaces : 0;
        copies = cone->nFaces ? faces / cone->nFaces : 0;
        state.ResumeTiming();
    }
    state.counters["copies"] = copies;
    Scene.Clean();
    ReleaseObject(cone);
}

}  // namespace

BENCHMARK(LodHalf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MeshoptHalf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Population)->Unit(benchmark::kMillisecond)->Iterations(2);
