// Triangulation growth: a circular outline of N points with two small square holes bridged into
// it; a wavy (non-convex) outline of N points, where every ear is tried; and a square plate
// perforated by H square holes. Long outlines and many holes go through the spatial index.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "mesh/object3d.h"
#include "mesh/triangularisation.h"

namespace {

void BM_TriangulationWithHoles(benchmark::State& state)
{
    const int n = (int)state.range(0);
    // Circle edges (about 1.26 long for large N) stay longer than the hole edges, so the circle
    // is taken as the outer outline; the holes sit near its rim so that every bridge is short.
    const float R = n * 0.2f > 100.0f ? n * 0.2f : 100.0f;
    std::vector<CVertex> V(n + 8);
    std::memset(V.data(), 0, V.size() * sizeof(CVertex));
    // Clockwise seen from +z: decreasing angle.
    for (int i = 0; i < n; i++) {
        float a = -6.2831853f * (float)i / (float)n;
        V[i].Stok.Init(R * std::cos(a), R * std::sin(a), 0.0f);
    }
    // Two holes of side 0.5, counter-clockwise.
    const float hx[2] = {-R + 5.0f, R - 5.0f};
    for (int h = 0; h < 2; h++) {
        float x = hx[h], y = -0.25f, s = 0.5f;
        V[n + 4 * h + 0].Stok.Init(x, y, 0);
        V[n + 4 * h + 1].Stok.Init(x + s, y, 0);
        V[n + 4 * h + 2].Stok.Init(x + s, y + s, 0);
        V[n + 4 * h + 3].Stok.Init(x, y + s, 0);
    }
    std::vector<CVertex> outV(n + 16);
    std::vector<CShortFace> outF(2 * n + 32);
    CVector N{0.0f, 0.0f, 1.0f};
    int faces = 0;
    for (auto _ : state) {
        CList<CFigure> list;
        CFigure* outer = list.InsertLast();
        for (int i = 0; i < n; i++) outer->List.Add(i);
        for (int h = 0; h < 2; h++) {
            CFigure* hole = list.InsertLast();
            for (int k = 0; k < 4; k++) hole->List.Add(n + 4 * h + k);
        }
        int nv = 0, nf = 0;
        bool ok = Triangularisation(V.data(), &list, N, outV.data(), outF.data(), &nv, &nf, 0, 0,
                                    0, 0);
        benchmark::DoNotOptimize(ok);
        faces = nf;
    }
    state.counters["faces"] = faces;
}

// A star of N points whose radius alternates, so no edge is a hull edge and ears are tried.
void BM_TriangulationWavyOutline(benchmark::State& state)
{
    const int n = (int)state.range(0);
    std::vector<CVertex> V(n);
    std::memset(V.data(), 0, V.size() * sizeof(CVertex));
    for (int i = 0; i < n; i++) {
        float a = -6.2831853f * (float)i / (float)n;
        float r = 1000.0f + (i % 2 ? 3.0f : 0.0f);
        V[i].Stok.Init(r * std::cos(a), r * std::sin(a), 0.0f);
    }
    std::vector<CVertex> outV(n + 8);
    std::vector<CShortFace> outF(2 * n + 8);
    CVector N{0.0f, 0.0f, 1.0f};
    int faces = 0;
    for (auto _ : state) {
        CList<CFigure> list;
        CFigure* outer = list.InsertLast();
        for (int i = 0; i < n; i++) outer->List.Add(i);
        int nv = 0, nf = 0;
        bool ok = Triangularisation(V.data(), &list, N, outV.data(), outF.data(), &nv, &nf, 0, 0, 0, 0);
        benchmark::DoNotOptimize(ok);
        faces = nf;
    }
    state.counters["faces"] = faces;
}

// A square plate with H square holes on a grid (a perforated plate).
void BM_TriangulationPerforatedPlate(benchmark::State& state)
{
    const int holes = (int)state.range(0);
    int k = 1;
    while (k * k < holes) k++;
    const float side = 2.0f * k + 1;
    std::vector<CVertex> V(4 + 4 * holes);
    std::memset(V.data(), 0, V.size() * sizeof(CVertex));
    V[0].Stok.Init(-1, -1, 0);
    V[1].Stok.Init(-1, side - 1, 0);
    V[2].Stok.Init(side - 1, side - 1, 0);
    V[3].Stok.Init(side - 1, -1, 0);
    for (int h = 0; h < holes; h++) {
        float x = 2.0f * (h % k), y = 2.0f * (h / k);
        V[4 + 4 * h + 0].Stok.Init(x, y, 0);
        V[4 + 4 * h + 1].Stok.Init(x + 1, y, 0);
        V[4 + 4 * h + 2].Stok.Init(x + 1, y + 1, 0);
        V[4 + 4 * h + 3].Stok.Init(x, y + 1, 0);
    }
    std::vector<CVertex> outV(V.size() + 8);
    std::vector<CShortFace> outF(4 * V.size() + 8);
    CVector N{0.0f, 0.0f, 1.0f};
    int faces = 0;
    for (auto _ : state) {
        CList<CFigure> list;
        CFigure* outer = list.InsertLast();
        for (int i = 0; i < 4; i++) outer->List.Add(i);
        for (int h = 0; h < holes; h++) {
            CFigure* hole = list.InsertLast();
            for (int c = 0; c < 4; c++) hole->List.Add(4 + 4 * h + c);
        }
        int nv = 0, nf = 0;
        bool ok = Triangularisation(V.data(), &list, N, outV.data(), outF.data(), &nv, &nf, 0, 0, 0, 0);
        benchmark::DoNotOptimize(ok);
        faces = nf;
    }
    state.counters["faces"] = faces;
}

}  // namespace

BENCHMARK(BM_TriangulationWithHoles)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangulationWavyOutline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangulationPerforatedPlate)->Arg(10)->Arg(100)->Arg(400)->Arg(900)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangulationWithHoles)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
