// The morph compilation (command 269's work, CompileMorphObject) of 100 objects of 10,000
// vertices into one object of 100 keys, against copying the same positions and normals into 100
// key arrays of the same layout (the copy the compilation cannot do without). Both make and free
// their arrays in the timed loop; the compilation also copies the base object and writes the key
// names.
#include "editor/morphcompile.h"
#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int OBJECTS = 100;

struct Objects {
    std::vector<CObject3D*> list;
    Objects()
    {
        for (int k = 0; k < OBJECTS; k++) {
            CObject3D* o = fixtures::squares(99, 99);  // 100 x 100 = 10,000 vertices
            for (int v = 0; v < o->nVertices; v++) {
                CVertex& x = o->Vertices[v];
                x.Stok.z = 0.01f * (float)k * std::sin(0.1f * (float)v);
            }
            o->CalculateNormals(-1);
            list.push_back(o);
        }
    }
    ~Objects()
    {
        for (CObject3D* o : list) {
            o->Free();
            delete o;
        }
    }
};

Objects& objects()
{
    static Objects o;
    return o;
}

void BM_MorphCompile(benchmark::State& state)
{
    Objects& s = objects();
    for (auto _ : state) {
        CObject3D* m = CompileMorphObject(s.list[0], s.list.data(), OBJECTS, 0);
        benchmark::DoNotOptimize(m);
        m->Free();
        delete m;
    }
    state.counters["vertices"] = (double)s.list[0]->nVertices;
}
BENCHMARK(BM_MorphCompile)->Unit(benchmark::kMillisecond);

// The peer: the same records copied into new arrays, nothing else.
void BM_CopyIntoKeyArrays(benchmark::State& state)
{
    Objects& s = objects();
    for (auto _ : state) {
        std::vector<float*> keys(OBJECTS);
        for (int k = 0; k < OBJECTS; k++) {
            const CObject3D* o = s.list[(size_t)k];
            float* key = new float[(size_t)o->nVertices * 6];
            for (int j = 0; j < o->nVertices; j++) {
                const CVertex& v = o->Vertices[j];
                float* r = key + 6 * j;
                r[0] = v.Stok.x, r[1] = v.Stok.y, r[2] = v.Stok.z;
                r[3] = v.Norm.x, r[4] = v.Norm.y, r[5] = v.Norm.z;
            }
            keys[(size_t)k] = key;
        }
        benchmark::DoNotOptimize(keys.data());
        for (float* key : keys) delete[] key;
    }
}
BENCHMARK(BM_CopyIntoKeyArrays)->Unit(benchmark::kMillisecond);

}  // namespace
