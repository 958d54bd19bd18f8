// The work queue of objects (AddToProcess, WaitWorkTerminated): 2,000 spheres of 960 faces put
// to sleep, packed and awoken through the queue on 1, 2 and 8 workers, against the same jobs
// (CObject3D::sleep, pack and awake on the same objects) spawned into oneTBB's task_group in an
// arena of as many threads. Each iteration sleeps every object, awakes it, packs it and awakes
// it again: four passes, each waited for.
#include "mesh/object3d.h"
#include "scene/zor.h"
#include "scriptlib/jobqueue.h"
#include "scriptlib/runservices.h"

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <memory>

namespace {

constexpr int MESHES = 2000;

struct Meshes {
    std::unique_ptr<ZOR> scene{new ZOR};
    Meshes() {
        for (int i = 0; i < MESHES; i++) {
            scene->AddedObjects[i] = new CObject3D;
            scene->AddedObjects[i]->Sphere(1.0f + 0.001f * i, 20);
        }
        scene->NbAddedObjects = MESHES;
    }
};

Meshes& meshes() {
    static Meshes m;
    return m;
}

void Queue(benchmark::State& state) {
    ZOR* z = meshes().scene.get();
    StopJobWorkers();
    JOB_WORKERS = (int)state.range(0);
    for (auto _ : state) {
        for (int op : {2, 1, 3, 1}) {
            for (int i = 0; i < MESHES; i++) AddToProcess(z, i, op);
            WaitWorkTerminated();
        }
    }
    StopJobWorkers();
    state.counters["faces"] = (double)z->AddedObjects[0]->nFaces;
}

void TaskGroup(benchmark::State& state) {
    ZOR* z = meshes().scene.get();
    tbb::task_arena arena((int)state.range(0));
    for (auto _ : state) {
        for (int op : {2, 1, 3, 1}) {
            arena.execute([&] {
                tbb::task_group g;
                for (int i = 0; i < MESHES; i++) g.run([z, i, op] { RunObjectJob(z, i, op); });
                g.wait();
            });
        }
    }
}

}  // namespace

BENCHMARK(Queue)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TaskGroup)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
