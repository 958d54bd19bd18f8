// Script object buffers of a 100,000-face added object: bufferStoreObjectAdded then
// bufferReadObjectAdded (in place of object 1) against the plain record store and read they wrap.
// Apart from bench_net.cpp, whose packet queue's list type has the name of the scene's own.
#include "mesh/object3d.h"
#include "scene/stream/datacontainer.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_buffers.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

CObject3D* BigObject()
{
    static CObject3D* o = nullptr;
    if (!o) {
        o = new CObject3D;
        o->Sphere(10.0f, 224);  // about 100,000 faces
    }
    return o;
}

void BM_ObjectBuffers(benchmark::State& state)
{
    static ZOR scene;
    ActualScene = &scene;
    scene.AddedObjects[0] = BigObject();
    scene.NbAddedObjects = 1;
    Variable s;
    s.name = (char*)"s";
    s.type = VAR_STRING;
    Fonction f;
    f.globals = &s;
    f.nbGlobals = 1;
    function_in_execution = &f;
    for (auto _ : state) {
        const int n = bufferStoreObjectAdded(0, "s");
        benchmark::DoNotOptimize(bufferReadObject("s", 0, n, false, 1));
        scene.AddedObjects[1]->Free();
        delete scene.AddedObjects[1];
        scene.AddedObjects[1] = nullptr;
        scene.NbAddedObjects = 1;
    }
    state.counters["faces"] = BigObject()->nFaces;
    function_in_execution = nullptr;
    std::free(s.text);
    s.text = nullptr;
    s.name = nullptr;
    scene.AddedObjects[0] = nullptr;
    scene.NbAddedObjects = 0;
}

void BM_RecordCopy(benchmark::State& state)
{
    for (auto _ : state) {
        CDataContainer c;
        BigObject()->store(&c);
        CDataReader r;
        r.get(c.getData(), c.getLength());
        r.setRaw();
        CObject3D copy;
        benchmark::DoNotOptimize(copy.read(&r));
        copy.Free();
    }
    state.counters["faces"] = BigObject()->nFaces;
}

}  // namespace

BENCHMARK(BM_ObjectBuffers)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RecordCopy)->Unit(benchmark::kMillisecond)->Iterations(5);
