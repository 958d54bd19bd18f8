// The point-cloud commands on the command worker: how long a threaded meshing command takes to
// leave once Escape asked it to (goal: under 250 ms on a cloud of 2,000,000 points), and ball
// pivoting run through RunCommand against the bare operation (goal: within 1.1 times).
#include "bench/commandbench.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/commands.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/meshingfrontends.h"
#include "pointcloud/patchatlas.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// n points spread evenly over a unit sphere (a Fibonacci spiral), normals outwards, grey.
CObject3D* SphereCloud(int n)
{
    CObject3D* o = new CObject3D;
    o->Init(n, 0);
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; i++) {
        const double y = 1.0 - 2.0 * (i + 0.5) / n, r = std::sqrt(1.0 - y * y), t = golden * i;
        CVertex& v = o->Vertices[i];
        std::memset(static_cast<void*>(&v), 0, sizeof v);
        v.Stok.Init((float)(r * std::cos(t)), (float)y, (float)(r * std::sin(t)));
        v.Norm = v.Stok;
        v.Diffuse.Init(0.5f, 0.5f, 0.5f, 1);
    }
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    std::snprintf(o->Name, sizeof o->Name, "cloud");
    return o;
}

CObject3D* bigCloud()
{
    static CObject3D* o = SphereCloud(2000000);
    return o;
}


void place(CObject3D* o) { commandbench::Place(o); }
void clear() { commandbench::ClearPlaced(); }

void quiet()
{
    commandbench::Quiet();
    InitProgressBar = InitProgressBarEditor;
    SetValueProgressBar = SetValueProgressBarEditor;
    EndProgressBar = EndProgressBarEditor;
    ATLAS_LARGEST_SIDE = 2048;
}

// A rolling height field of 2,002,225 vertices and 4,000,000 faces, for the commands on meshes.
CObject3D* bigField()
{
    static CObject3D* o = commandbench::RollingField(1415);
    return o;
}

// What the command runs on: the cloud alone; the cloud and a copy of it moved a little, both
// selected, the copy the previous object (the fits); the field alone; the field with the cloud
// as the previous object (the texturing from a previous object).
enum Fixture { CLOUD, TWO_CLOUDS, FIELD, FIELD_AND_CLOUD };

// From the cancel request (raised by a watcher thread once the command has run the third
// argument's milliseconds) to the end of RunCommand: the time the command takes to see it, free
// what it built and leave. With a second argument of 1 the command takes its undo record as in
// the editor (the splat builds copy the whole cloud into it first).
void cancelLatency(benchmark::State& state, Fixture fixture)
{
    quiet();
    const int id = (int)state.range(0);
    const bool undo = state.range(1) != 0;
    const auto delay = std::chrono::milliseconds(state.range(2));
    if (undo) {
        backup_undo = backup_undo_editor;
        InitUndo();
    }
    // The splat builds need an added object (a marker; this one sees nothing, so every splat
    // worker still visits its points); the texturing from added quads and the commands through
    // the added objects one to project onto.
    const bool marker = id == 16684 || id == 16703 || id == 16601 || (id >= 16586 && id <= 16591) || (id >= 16602 && id <= 16605);
    if (marker) {
        Scene.AddedObjects[0] = SphereCloud(8);
        Scene.NbAddedObjects = 1;
    }
    for (auto _ : state) {
        state.PauseTiming();
        TOGGLE_ADDED = 0;
        place((fixture == FIELD || fixture == FIELD_AND_CLOUD ? bigField() : bigCloud())->Duplicate2());
        if (fixture == FIELD_AND_CLOUD) {
            Scene.WorldObjects[1] = bigCloud()->Duplicate2();
            Scene.NbWorldObjects = 2;
            Scene.PreviousWorldObject = 1;
        }
        if (fixture == TWO_CLOUDS) {
            CObject3D* second = bigCloud()->Duplicate2();
            second->Coo = vmake(0.01f, 0.02f, 0);
            Scene.WorldObjects[1] = second;
            Scene.NbWorldObjects = 2;
            Scene.PreviousWorldObject = Scene.SecondSelectedObject = 1;
            TOGGLE_SELECTION = 1;
            WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
        }
        std::atomic<bool> done{false};
        std::atomic<long long> raised{0};
        const auto due = std::chrono::steady_clock::now() + delay;
        std::thread watcher([&] {
            while (!done && std::chrono::steady_clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (done) return;
            raised = std::chrono::steady_clock::now().time_since_epoch().count();
            COMMAND_CANCEL = true;
        });
        RunCommand(666, id, 0);
        const long long end = std::chrono::steady_clock::now().time_since_epoch().count();
        done = true;
        watcher.join();
        COMMAND_CANCEL = false;
        state.SetIterationTime(raised ? (double)(end - raised) * 1e-9 : 0.0);
        state.counters["cancelled"] = LastCommandCancelled ? 1 : 0;
        // A build that ended before the cancel added its splats: they go.
        while (Scene.NbAddedObjects > (marker ? 1 : 0)) ReleaseObject(Scene.AddedObjects[--Scene.NbAddedObjects]);
        while (Scene.NbWorldObjects > 1) ReleaseObject(Scene.WorldObjects[--Scene.NbWorldObjects]);
        TOGGLE_SELECTION = 0;
        WorldObjectSelected[0] = WorldObjectSelected[1] = 0;
        if (undo) {
            FreeUndo();
            InitUndo();
        }
        state.ResumeTiming();
    }
    if (undo) FreeUndo();
    clear();
    if (marker) {
        ReleaseObject(Scene.AddedObjects[0]);
        Scene.AddedObjects[0] = nullptr;
        Scene.NbAddedObjects = 0;
    }
}

void CancelLatency(benchmark::State& state) { cancelLatency(state, CLOUD); }
void CancelLatencyTwoClouds(benchmark::State& state) { cancelLatency(state, TWO_CLOUDS); }
void CancelLatencyField(benchmark::State& state) { cancelLatency(state, FIELD); }
void CancelLatencyFieldAndCloud(benchmark::State& state) { cancelLatency(state, FIELD_AND_CLOUD); }

// "Convert to Mesh by Ball Pivoting (low)" through the dispatch and its worker, and the same
// operation called bare on the same cloud of 2,000,000 points.
void BallPivoting_Command(benchmark::State& state)
{
    quiet();
    for (auto _ : state) {
        state.PauseTiming();
        place(bigCloud()->Duplicate2());
        state.ResumeTiming();
        RunCommand(666, 16524, 0);
    }
    clear();
}

void BallPivoting_Bare(benchmark::State& state)
{
    quiet();
    CObject3D* cloud = bigCloud()->Duplicate2();
    for (auto _ : state) {
        CObject3D* made = ModelizePointCloudBPA(cloud, 30, 0, 1);
        state.PauseTiming();
        ReleaseObject(made);
        state.ResumeTiming();
    }
    ReleaseObject(cloud);
}

}  // namespace

// The quads projection meshing by Delaunay (with its occupancy voxels), the twelfth ball
// pivoting row, the grid triangulation, both ball pivotings, marching cubes (its iso-surface step
// is not polled: its latency is that step's length), the splats without and with the background wall
// cancelled 40 ms in; the splats again with their undo record, and cancelled later, in the steps
// of their driver over the whole cloud (on one loaded core they run for about 2 s). The texturing
// from added quads, and the rebuilds at scales 7, 15 and 50 (a cloud's rebuild is its copy: on a
// quiet machine it ends in about 40 ms, so also cancelled 10 ms in), without and with the record;
// the finest ball pivotings (160 cells, plain and refined) cancelled later too: in their grid
// vertices, their pivoting and the weld of its triangles; the ball pivoting of points snapped onto
// the added objects and marching cubes through them, lowest and highest levels.
BENCHMARK(CancelLatency)
    ->Args({16598, 0, 40})
    ->Args({16562, 0, 40})
    ->Args({16509, 0, 40})
    ->Args({16524, 0, 40})
    ->Args({16549, 0, 40})
    ->Args({16521, 0, 40})
    ->Args({16684, 0, 40})
    ->Args({16703, 0, 40})
    ->Args({16684, 1, 40})
    ->Args({16703, 1, 40})
    ->Args({16684, 0, 250})
    ->Args({16703, 0, 250})
    ->Args({16684, 0, 500})
    ->Args({16703, 0, 500})
    ->Args({16684, 0, 750})
    ->Args({16703, 0, 750})
    ->Args({16601, 0, 40})
    ->Args({16601, 1, 40})
    ->Args({304, 0, 10})
    ->Args({304, 0, 40})
    ->Args({304, 1, 10})
    ->Args({304, 1, 40})
    ->Args({315, 0, 10})
    ->Args({315, 0, 40})
    ->Args({316, 0, 10})
    ->Args({316, 0, 40})
    ->Args({16561, 0, 40})
    ->Args({16561, 0, 400})
    ->Args({16561, 0, 800})
    ->Args({16562, 0, 400})
    ->Args({16562, 0, 800})
    ->Args({16559, 0, 400})
    ->Args({16586, 0, 40})
    ->Args({16591, 0, 40})
    ->Args({16602, 0, 40})
    ->Args({16605, 0, 40})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
// The fits of the selected clouds (translation, full, by colour).
BENCHMARK(CancelLatencyTwoClouds)
    ->Args({16293, 0, 40})
    ->Args({16481, 0, 40})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
// The commands on meshes: the ball-pivoting re-mesh of surfaces, the voxel and surface remodellings,
// the Delaunay remodellings plain and with colour maps, the re-applied texture and the reduction;
// the reduction again in its weld, its simplifier's load and its passes (on one loaded core the
// weld of the field takes about a second), the re-applied texture in its copy and its texturing,
// the Delaunay remodelling at 60 cells in its front (after the weld and the sampling), and the
// degenerate-face clean-up in its weld, its region clean-ups, its repair and its second
// re-triangulation (whose output on the field is over a gigabyte of records).
BENCHMARK(CancelLatencyField)
    ->Args({16539, 0, 40})
    ->Args({16235, 0, 40})
    ->Args({16287, 0, 40})
    ->Args({16300, 0, 40})
    ->Args({16316, 0, 40})
    ->Args({16480, 0, 40})
    ->Args({16452, 0, 40})
    ->Args({16452, 0, 400})
    ->Args({16452, 0, 2000})
    ->Args({16452, 0, 8000})
    ->Args({16480, 0, 400})
    ->Args({16480, 0, 1000})
    ->Args({16397, 0, 40})
    ->Args({16397, 0, 15000})
    ->Args({302, 0, 40})
    ->Args({302, 0, 5000})
    ->Args({302, 0, 15000})
    ->Args({302, 0, 25000})
    ->Args({302, 0, 36000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
// The texturing of the field from the cloud as the previous object: in the field's weld, its
// neighbours by position, and the patches (on one loaded core the whole command takes about 4 minutes).
BENCHMARK(CancelLatencyFieldAndCloud)
    ->Args({16490, 0, 40})
    ->Args({16490, 0, 1000})
    ->Args({16490, 0, 2500})
    ->Args({16490, 0, 5000})
    ->Args({16490, 0, 15000})
    ->Args({16490, 0, 60000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BallPivoting_Command)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BallPivoting_Bare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
