// Oriented-box trees of a sphere of about 20,000 faces. Every node makes about sixteen passes
// over the whole face array whatever the size of its own face set, so the time grows with the
// node count (2^(D+1) - 1 for a full tree), not with the faces per node.
#include <benchmark/benchmark.h>

#include "mesh/pobgenerator.h"
#include "mesh/object3d.h"
#include "mesh/physicobject.h"

namespace {

CObject3D* sphere()
{
    CObject3D* o = new CObject3D;
    o->Sphere(1.0f, 100);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    return o;
}

template <CPOB* (CPOBGenerator::*Build)(CObject3D*, int, int)>
void BM_Tree(benchmark::State& state)
{
    CObject3D* o = sphere();
    CPhysicObject body;
    for (auto _ : state) {
        CPOBGenerator g;
        CPOB* t = (g.*Build)(o, 0, (int)state.range(0));
        benchmark::DoNotOptimize(t->centre);
        body.FreePob(t);
    }
    state.counters["faces"] = o->nFaces;
    o->Free();
    delete o;
}

void BM_Jacobi(benchmark::State& state)
{
    CMatrix A;
    A.Id();
    A.m[0][0] = 4.0f;
    A.m[1][1] = 2.0f;
    A.m[2][2] = 1.0f;
    A.m[0][1] = A.m[1][0] = 0.7f;
    A.m[0][2] = A.m[2][0] = -0.3f;
    A.m[1][2] = A.m[2][1] = 0.5f;
    for (auto _ : state) benchmark::DoNotOptimize(Jacobi(A));
}

}  // namespace

BENCHMARK_TEMPLATE(BM_Tree, &CPOBGenerator::POBFrom2)->Arg(0)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Tree, &CPOBGenerator::POBFrom2F)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jacobi);
