// Solid BSP trees: the boolean of two 20,000-face spheres (the one-sided operation and the whole
// union) and the tree build of one such sphere.
#include <benchmark/benchmark.h>

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

namespace {

// Sphere(r, 100) has 2 * 100 * 99 = 19,800 faces.
CObject3D* sphere(float x, float r)
{
    CObject3D* o = new CObject3D;
    o->Sphere(r, 100);
    CMatrix M;
    M.Id();
    M.RotationDegre(13.7f, 27.1f, 41.3f);
    // Each vertex is turned about the sphere's own centre first and shifted along x after, so
    // spheres of equal r are the same tilted mesh, only moved.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vadd(vmulPoint(o->Vertices[i].Stok, M), vmake(x, 0, 0));
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    // Comes after the loop because the turn changes the directions the normals must follow.
    o->CalculateNormals(-1);
    return o;
}

// Two unit spheres with centres 0.8 apart, less than the 2.0 at which they would only touch, so
// the surfaces cross. The argument, 1 or 0, becomes the last parameter of Boolean.
void BM_BooleanSpheresOneSided(benchmark::State& state)
{
    CObject3D* a = sphere(0.0f, 1.0f);
    CObject3D* b = sphere(0.8f, 1.0f);
    int faces = 0;
    for (auto _ : state) {
        // A new tree per iteration, so no iteration starts from the last one's nodes.
        CBSPVolumic t;
        CObject3D* r = t.Boolean(a, b, 2, 1.0f, 1.0f, state.range(0) != 0);
        // A null result is counted as 0 faces.
        faces = r ? r->nFaces : 0;
        ReleaseObject(r);
    }
    state.counters["faces_in"] = a->nFaces;
    state.counters["faces_out"] = faces;
    ReleaseObject(a);
    ReleaseObject(b);
}
BENCHMARK(BM_BooleanSpheresOneSided)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_UnionSpheres(benchmark::State& state)
{
    CObject3D* a = sphere(0.0f, 1.0f);
    CObject3D* b = sphere(0.8f, 1.0f);
    int faces = 0;
    for (auto _ : state) {
        CObject3D* r = MeshBoolean(a, b, MESH_UNION);
        faces = r ? r->nFaces : 0;
        // The release falls inside the timed part, as in the one-sided row.
        ReleaseObject(r);
    }
    state.counters["faces_out"] = faces;
    ReleaseObject(a);
    ReleaseObject(b);
}
BENCHMARK(BM_UnionSpheres)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BuildSolidTree(benchmark::State& state)
{
    CObject3D* a = sphere(0.0f, 1.0f);
    for (auto _ : state) {
        for (int i = 0; i < a->nFaces; i++) a->Faces[i].tag = 0;
        CBSPVolumic t;
        t.Coplanar = state.range(0) != 0;
        t.Build(a, 1.0f, 1.0f);
        benchmark::DoNotOptimize(t.root);
        // The clock stops here so that the row leaves out freeing the tree, while the tag reset
        // above is counted.
        state.PauseTiming();
        t.Free();
        state.ResumeTiming();
    }
    ReleaseObject(a);
}
BENCHMARK(BM_BuildSolidTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
