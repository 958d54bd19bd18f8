// Face tagging and the lasso test: TAGCLOSE through coinciding positions (the neighbours rebuilt)
// on a grid of 200,000 faces whose squares have corners of their own, against CGAL's way to the
// same connected part (duplicate points merged, soup to mesh, connected component); and a lasso of
// 200 points over 100,000 mapping points against CGAL's Polygon_2::bounded_side.
#include "editor/editmodes.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/facetags.h"

#include <benchmark/benchmark.h>

#include "peer_cgaltags.h"

#include <cmath>
#include <vector>

namespace {

// n x n squares, two faces each, every face with three corners of its own (a soup).
CObject3D* soupGrid(int n)
{
    CObject3D* o = new CObject3D;
    o->Init(6 * n * n, 2 * n * n);
    int v = 0, f = 0;
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            const CVector a = vmake((float)i, (float)j, 0), b = vmake((float)i + 1, (float)j, 0),
                          c = vmake((float)i, (float)j + 1, 0), d = vmake((float)i + 1, (float)j + 1, 0);
            for (const CVector& p : {a, c, b, b, c, d}) o->Vertices[v++].Stok = p;
            o->Faces[f++].Init(v - 6, v - 5, v - 4);
            o->Faces[f++].Init(v - 3, v - 2, v - 1);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

constexpr int GRID = 316;  // 199,712 faces

void BM_TagCloseByPositions(benchmark::State& state)
{
    CObject3D* o = soupGrid(GRID);
    int tagged = 0;
    for (auto _ : state) {
        TAGCLOSE(o, 0, 0);
        state.PauseTiming();
        tagged = 0;
        for (int f = 0; f < o->nFaces; f++) tagged += o->Faces[f].tag == 1;
        state.ResumeTiming();
    }
    state.counters["faces"] = o->nFaces;
    state.counters["faces_out"] = tagged;
    o->Free();
    delete o;
}

void BM_CgalConnectedPart(benchmark::State& state)
{
    CObject3D* o = soupGrid(GRID);
    std::vector<float> xyz;
    std::vector<int> tri;
    for (int i = 0; i < o->nVertices; i++) xyz.insert(xyz.end(), {o->Vertices[i].Stok.x, o->Vertices[i].Stok.y, o->Vertices[i].Stok.z});
    for (int f = 0; f < o->nFaces; f++) tri.insert(tri.end(), {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2});
    state.counters["faces"] = o->nFaces;
    o->Free();
    delete o;
    CgalConnectedPart(state, xyz, tri, 0);
}

// A star of 200 points about (500, 500) and 100,000 points of a spiral over it.
void lassoAndPoints(std::vector<float>& polygon, std::vector<float>& points)
{
    for (int k = 0; k < 200; k++) {
        const float a = (float)k * 6.2831853f / 200, r = k % 2 ? 300.0f : 450.0f;
        polygon.insert(polygon.end(), {500 + r * std::cos(a), 500 + r * std::sin(a)});
    }
    for (int k = 0; k < 100000; k++) {
        const float a = (float)k * 0.01f, r = 480.0f * (float)k / 100000;
        points.insert(points.end(), {500 + r * std::cos(a), 500 + r * std::sin(a)});
    }
}

void BM_LassoTest(benchmark::State& state)
{
    std::vector<float> polygon, points;
    lassoAndPoints(polygon, points);
    nLASSO = 0;
    for (size_t i = 0; i + 1 < polygon.size(); i += 2, nLASSO++) {
        LASSO[nLASSO][0] = (int)polygon[i];
        LASSO[nLASSO][1] = (int)polygon[i + 1];
    }
    size_t inside = 0;
    for (auto _ : state) {
        LassoTest test;
        inside = 0;
        for (size_t i = 0; i + 1 < points.size(); i += 2) inside += test.inside(points[i], points[i + 1]);
        benchmark::DoNotOptimize(inside);
    }
    state.counters["inside"] = (double)inside;
    nLASSO = 0;
}

void BM_CgalPolygonSide(benchmark::State& state)
{
    std::vector<float> polygon, points;
    lassoAndPoints(polygon, points);
    for (float& c : polygon) c = (float)(int)c;  // the lasso's integer pixels
    CgalPolygonSide(state, polygon, points);
}

}  // namespace

BENCHMARK(BM_TagCloseByPositions)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CgalConnectedPart)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LassoTest)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CgalPolygonSide)->Unit(benchmark::kMillisecond)->Iterations(20);
