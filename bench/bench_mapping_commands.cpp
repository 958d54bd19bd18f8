// The mapping and tagging commands through the dispatcher (RunCommand(666, id, 0): the frame, the
// case, the common tail) against their bare operations on one object of about 1,000,000 faces:
// four projections ("Planar" 40217, "Spherical" 40216, "Cylindrical" 40220, "Planar mapping bound"
// 40221) and three tagging rules ("Set Tag Y Negative" 15654, "Set Tag NX Positive" 15676, "Invert
// Tags" 57212). The undo snapshot the frame takes is a copy of the object: it is timed apart
// (Snapshot), the command cases run with it switched off. Goal: each command within 1.1x of its
// bare operation. Cancel: the latency from a cancel request to the end of the smoothing
// subdivision (57011) on the command worker, on 500,000 faces; goal under 250 ms.
#include "bench/commandbench.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/vector.h"
#include "editor/commands.h"
#include "editor/macrolog.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/subdivision.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {


CObject3D* source()
{
    static CObject3D* o = commandbench::RollingField(708);  // 2 x 707 x 707 = 999,698 faces
    return o;
}


void place(CObject3D* o) { commandbench::Place(o); }
void clear() { commandbench::ClearPlaced(); }

// The command on one copy in world slot 0 (the mappings and rules run again on their own result:
// the same work every time).
void command(benchmark::State& state, int id)
{
    commandbench::Quiet();
    place(source()->Duplicate2());
    for (auto _ : state) {
        ScriptEditClear();
        RunCommand(666, id, 0);
    }
    clear();
}

template <class Op>
void bare(benchmark::State& state, Op op)
{
    commandbench::Quiet();
    CObject3D* o = source()->Duplicate2();
    for (auto _ : state) op(o);
    ReleaseObject(o);
}

void Planar_Command(benchmark::State& s) { command(s, 40217); }
void Planar_Bare(benchmark::State& s) { bare(s, [](CObject3D* o) { o->PlanarMapping(); }); }
void Spherical_Command(benchmark::State& s) { command(s, 40216); }
void Spherical_Bare(benchmark::State& s) { bare(s, [](CObject3D* o) { o->SphericalMapping(); }); }
void Cylindrical_Command(benchmark::State& s) { command(s, 40220); }
void Cylindrical_Bare(benchmark::State& s) { bare(s, [](CObject3D* o) { o->CylindricalMapping(); }); }
void Bound_Command(benchmark::State& s) { command(s, 40221); }
void Bound_Bare(benchmark::State& s) { bare(s, [](CObject3D* o) { o->PlanarMappingBound(); }); }
void BelowY_Command(benchmark::State& s) { command(s, 15654); }
void BelowY_Bare(benchmark::State& s)
{
    bare(s, [](CObject3D* o) {
        for (int f = 0; f < o->nFaces; f++) {
            CFace& c = o->Faces[f];
            if (c.p0->Stok.y <= 0 && c.p1->Stok.y <= 0 && c.p2->Stok.y <= 0) c.tag2 = 1;
        }
    });
}
void NormalX_Command(benchmark::State& s) { command(s, 15676); }
void NormalX_Bare(benchmark::State& s)
{
    bare(s, [](CObject3D* o) {
        o->CalculateNormals(-1);
        for (int f = 0; f < o->nFaces; f++)
            if (o->Faces[f].Norm.x > 0) o->Faces[f].tag2 = 1;
    });
}
void InvertTags_Command(benchmark::State& s) { command(s, 57212); }
void InvertTags_Bare(benchmark::State& s)
{
    bare(s, [](CObject3D* o) {
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = o->Faces[f].tag2 != 1 ? 1 : 0;
    });
}

// The frame's undo record of one such object.
void Snapshot(benchmark::State& state)
{
    commandbench::Quiet();
    place(source()->Duplicate2());
    for (auto _ : state) {
        backup_undo_editor(40217, 0);
        state.PauseTiming();
        FreeUndo();
        InitUndo();
        state.ResumeTiming();
    }
    clear();
}

// From the cancel request (raised by a watcher thread once the subdivision has run 50 ms) to the
// end of the command: the time the subdivision takes to see it and leave.
void CancelLatency(benchmark::State& state)
{
    commandbench::Quiet();
    InitProgressBar = InitProgressBarEditor;
    SetValueProgressBar = SetValueProgressBarEditor;
    EndProgressBar = EndProgressBarEditor;
    static CObject3D* big = commandbench::RollingField(501);  // 2 x 500 x 500 = 500,000 faces
    for (auto _ : state) {
        state.PauseTiming();
        place(big->Duplicate2());
        std::atomic<bool> done{false};
        std::atomic<long long> raised{0};
        std::thread watcher([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            raised = std::chrono::steady_clock::now().time_since_epoch().count();
            COMMAND_CANCEL = true;
            while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        RunCommand(666, 57011, 0);
        const long long end = std::chrono::steady_clock::now().time_since_epoch().count();
        done = true;
        watcher.join();
        COMMAND_CANCEL = false;
        state.SetIterationTime(raised ? (double)(end - raised) * 1e-9 : 0.0);
        state.ResumeTiming();
    }
    clear();
}

}  // namespace

BENCHMARK(Planar_Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Planar_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Spherical_Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Spherical_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Cylindrical_Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Cylindrical_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Bound_Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Bound_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BelowY_Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BelowY_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NormalX_Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NormalX_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InvertTags_Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InvertTags_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Snapshot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CancelLatency)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
