// Midpoint and length-driven subdivision of a 100,000-face grid (a 224 x 224 cell flat grid:
// 100,352 faces), and of a 10,000-face one (71 x 71 cells) for the scaling. Both are one pass
// over the faces with edge look-ups on the per-vertex lists; on the large grid much of the time
// is the first touch of the result's fresh pages (about 80 MB of vertex and face records).
#include <benchmark/benchmark.h>

#include "mesh/object3d.h"

namespace {

CObject3D* grid(int cells)
{
    CObject3D* o = new CObject3D;
    o->FlatGrid((float)cells, (float)cells, cells);  // unit cells
    return o;
}

// Times one refinement of a grid of range(0) squares a side.
template <class Refine>
void timeRefinement(benchmark::State& state, Refine refine)
{
    CObject3D* o = grid((int)state.range(0));
    for (auto _ : state) {
        CObject3D* r = refine(o);
        benchmark::DoNotOptimize(r->nFaces);
        r->Free();
        delete r;
    }
    state.counters["faces"] = o->nFaces;
    o->Free();
    delete o;
}

void BM_Tesselate2(benchmark::State& state)
{
    timeRefinement(state, [](CObject3D* o) { return o->Tesselate2(); });
}

// Length 1.2: the diagonals (1.41) are long, the sides (1) short, so every face splits in three.
void BM_TesselateLength2(benchmark::State& state)
{
    timeRefinement(state, [](CObject3D* o) { return o->TesselateLength2(1.2f); });
}

// Length 0.5: every edge is long, every face splits in four.
void BM_TesselateLength2All(benchmark::State& state)
{
    timeRefinement(state, [](CObject3D* o) { return o->TesselateLength2(0.5f); });
}

}  // namespace

BENCHMARK(BM_Tesselate2)->Arg(71)->Arg(224)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TesselateLength2)->Arg(71)->Arg(224)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TesselateLength2All)->Arg(71)->Arg(224)->Unit(benchmark::kMillisecond);
