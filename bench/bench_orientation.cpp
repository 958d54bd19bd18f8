// The re-orientation along the principal axes (OrientationHighVertical: bake, centre, oriented
// box, rotation of every vertex) of libcgal-demo's refined elephant and of a sphere sampled with
// 1,000,000 vertices, against CGAL's optimal oriented bounding box of the same points (the box
// alone). CGAL is a benchmark-only dependency.
#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/reorientation.h"

#include <benchmark/benchmark.h>

#include "cgalmesh.h"
#include "peer_cgalobb.h"

#include <cmath>
#include <vector>

namespace {

// A latitude-longitude sphere of radius 3 with rows x columns vertices (poles included as rows),
// squashed to 3 x 2 x 1.5 and turned, so that its box has a clear longest axis off the world axes.
CObject3D* sampledSphere(int rows, int columns)
{
    CObject3D* o = new CObject3D;
    o->Init(rows * columns, 2 * (rows - 1) * columns);
    for (int j = 0; j < rows; j++)
        for (int i = 0; i < columns; i++) {
            const float t = 3.14159265f * (float)j / (float)(rows - 1), p = 6.2831853f * (float)i / (float)columns;
            CVertex& v = o->Vertices[j * columns + i];
            v.Stok = vmake(3 * std::sin(t) * std::cos(p), 2 * std::cos(t), 1.5f * std::sin(t) * std::sin(p));
        }
    int f = 0;
    for (int j = 0; j + 1 < rows; j++)
        for (int i = 0; i < columns; i++) {
            const int a = j * columns + i, b = j * columns + (i + 1) % columns, c = a + columns, d = b + columns;
            o->Faces[f++].Init(a, c, b);
            o->Faces[f++].Init(b, c, d);
        }
    o->SetFaces();
    o->Rot = vmake(20, 30, 40);
    return benchmesh::placed(o);
}

CObject3D* subject(int which)
{
    if (which == 0) return benchmesh::cgalMesh("refined_elephant.off");
    return sampledSphere(1000, 1000);
}

void Orientation(benchmark::State& state)
{
    CObject3D* o = subject((int)state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* c = o->Duplicate2();
        c->Coo = o->Coo;
        c->Rot = o->Rot;
        state.ResumeTiming();
        OrientationHighVertical(c);
        state.PauseTiming();
        ReleaseObject(c);
        state.ResumeTiming();
    }
    state.counters["points"] = o->nVertices;
    ReleaseObject(o);
}

void Cgal(benchmark::State& state)
{
    CObject3D* o = subject((int)state.range(0));
    o->Calculate();
    std::vector<float> xyz;
    for (int i = 0; i < o->nVertices; i++) xyz.insert(xyz.end(), {o->Vertices[i].Calc.x, o->Vertices[i].Calc.y, o->Vertices[i].Calc.z});
    ReleaseObject(o);
    CgalOrientedBox(state, xyz);
}

}  // namespace

BENCHMARK(Orientation)->Name("OrientationHighVertical/refined_elephant")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Cgal)->Name("CgalOrientedBox/refined_elephant")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Orientation)->Name("OrientationHighVertical/sphere1M")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Cgal)->Name("CgalOrientedBox/sphere1M")->Arg(1)->Unit(benchmark::kMillisecond);
