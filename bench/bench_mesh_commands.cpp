// The mesh commands through the dispatcher (RunCommand(666, id, 0): the frame, the case, the
// replacement of the object with the fields it keeps, the common tail; 302 on the command worker)
// against their bare operations on the same object of about 200,000 faces: "Reduce" (297),
// "Linear" (40153), "(DEF) Degenerated Face Elimination" (302), "RTPatch" (704) on 24 selected
// faces and "Extrude Faces" (608) on the same. The undo snapshot the frame takes before each case
// is a copy of the object: it is timed apart (Snapshot), the command cases run with it switched
// off. Goal: each command within 1.1x of its bare operation. "Bevel" (519: the bevel, its weld,
// the re-triangulation and the repairs of faces without area, on a field whose every face is a
// flat region of its own) has no bare peer. Two small commands with their records show what the
// record costs them (Scale_WithRecord, NothingToDo_WithRecord). "Impostor Mesh 3" (16714) on
// fields of 6,889 and 89,042 faces.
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
#include "modelling/degen.h"
#include "modelling/faceextrude.h"
#include "modelling/simplify.h"
#include "modelling/welding.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int SIDE = 317;  // 2 x 316 x 316 = 199,712 faces


CObject3D* source()
{
    static CObject3D* o = [] {
        CObject3D* f = commandbench::RollingField(SIDE);
        const int middle = (SIDE / 2) * 2 * (SIDE - 1);
        for (int k = 0; k < 24; k++) f->Faces[middle + k].tag2 = 1;
        return f;
    }();
    return o;
}


// The command on a fresh copy in world slot 0 each iteration (the copy made and the result
// released outside the timing).
void command(benchmark::State& state, int id, bool faces)
{
    commandbench::Quiet();
    for (auto _ : state) {
        state.PauseTiming();
        if (Scene.NbWorldObjects > 0 && Scene.WorldObjects[0]) ReleaseObject(Scene.WorldObjects[0]);
        Scene.WorldObjects[0] = source()->Duplicate2();
        Scene.NbWorldObjects = 1;
        Scene.CurrentWorldObject = 0;
        Scene.FaceSelectionMode = faces ? 1 : 0;
        ScriptEditClear();
        state.ResumeTiming();
        RunCommand(666, id, 0);
    }
    ReleaseObject(Scene.WorldObjects[0]);
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
}

template <class Op>
void bare(benchmark::State& state, Op op)
{
    commandbench::Quiet();
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* o = source()->Duplicate2();
        state.ResumeTiming();
        CObject3D* r = op(o);
        state.PauseTiming();
        if (r && r != o) ReleaseObject(r);
        ReleaseObject(o);
        state.ResumeTiming();
    }
}

void Reduce_Command(benchmark::State& s) { command(s, 297, false); }
void Reduce_Bare(benchmark::State& s) { bare(s, [](CObject3D* o) { return ReduceSimplyfier(o, 85); }); }
void Linear_Command(benchmark::State& s) { command(s, 40153, false); }
void Linear_Bare(benchmark::State& s) { bare(s, [](CObject3D* o) { return ConvertLinear(o, SMALLF, SMALLF2 * 0.1f); }); }
void Degenerate_Command(benchmark::State& s) { command(s, 302, false); }
void Degenerate_Bare(benchmark::State& s) { bare(s, [](CObject3D* o) { return Degen(o); }); }
void Bevel_Command(benchmark::State& s) { command(s, 519, false); }
void RTPatch_Command(benchmark::State& s) { command(s, 704, false); }
void RTPatch_Bare(benchmark::State& s)
{
    bare(s, [](CObject3D* o) {
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2;
        return o->RTPatchSelected2(1, -1.0f);
    });
}
void Extrude_Command(benchmark::State& s) { command(s, 608, true); }
void Extrude_Bare(benchmark::State& s) { bare(s, [](CObject3D* o) { return Extrude(o); }); }
// The frame's undo record of one such object.
void Snapshot(benchmark::State& state)
{
    commandbench::Quiet();
    backup_undo = backup_undo_editor;
    Scene.WorldObjects[0] = source()->Duplicate2();
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    for (auto _ : state) {
        backup_undo_editor(297, 0);
        state.PauseTiming();
        FreeUndo();
        InitUndo();
        state.ResumeTiming();
    }
    ReleaseObject(Scene.WorldObjects[0]);
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
}

// A small command through the dispatcher with its undo record: the scale step (40075), and the
// coplanar dissociation (15682), which has nothing to do on the field and leaves no record. The
// record's copy, and the hashes of what it keeps after the snapshot and at the command's end, are
// in the timing.
void withRecord(benchmark::State& state, int id)
{
    commandbench::Quiet();
    backup_undo = backup_undo_editor;
    for (auto _ : state) {
        state.PauseTiming();
        FreeUndo();
        InitUndo();
        if (Scene.NbWorldObjects > 0 && Scene.WorldObjects[0]) ReleaseObject(Scene.WorldObjects[0]);
        Scene.WorldObjects[0] = source()->Duplicate2();
        Scene.NbWorldObjects = 1;
        Scene.CurrentWorldObject = 0;
        ScriptEditClear();
        state.ResumeTiming();
        RunCommand(666, id, 0);
    }
    FreeUndo();
    InitUndo();
    ReleaseObject(Scene.WorldObjects[0]);
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
}
// "Impostor Mesh 3" (16714, the star on every vertex of the mesh subdivided twice) through the
// dispatcher on a field of 6,889 and of 89,042 faces; counter "hash": the built object's vertex
// positions, mappings and faces (printed in full on stderr).
void Impostors3_Command(benchmark::State& state)
{
    commandbench::Quiet();
    const int side = (int)state.range(0);
    CObject3D* field = commandbench::RollingField(side);
    uint64_t h = 0;
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        commandbench::Place(field->Duplicate2());
        state.ResumeTiming();
        RunCommand(666, 16714, 0);
        state.PauseTiming();
        CObject3D* made = Scene.NbAddedObjects > 0 ? Scene.AddedObjects[Scene.NbAddedObjects - 1] : nullptr;
        h = 1469598103934665603ull;
        auto mix = [&h](const void* p, size_t n) {
            for (size_t k = 0; k < n; k++) h = (h ^ static_cast<const unsigned char*>(p)[k]) * 1099511628211ull;
        };
        faces = made ? made->nFaces : 0;
        for (int i = 0; made && i < made->nVertices; i++) {
            mix(&made->Vertices[i].Stok, sizeof(CVector));
            mix(&made->Vertices[i].Map, sizeof(CVector2));
        }
        for (int j = 0; made && j < made->nFaces; j++) {
            const int c[3] = {made->Faces[j].v0, made->Faces[j].v1, made->Faces[j].v2};
            mix(c, sizeof c);
        }
        for (int k = 0; k < Scene.NbAddedObjects; k++) ReleaseObject(Scene.AddedObjects[k]);
        Scene.NbAddedObjects = 0;
        state.ResumeTiming();
    }
    ReleaseObject(field);
    commandbench::ClearPlaced();
    state.counters["faces"] = faces;
    state.counters["hash"] = (double)(h >> 12);
    std::fprintf(stderr, "impostors %d: faces %d hash %016llx\n", side, faces, (unsigned long long)h);
}

void Scale_WithRecord(benchmark::State& s) { withRecord(s, 40075); }
void NothingToDo_WithRecord(benchmark::State& s) { withRecord(s, 15682); }

}  // namespace

BENCHMARK(Scale_WithRecord)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NothingToDo_WithRecord)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Reduce_Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Reduce_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Linear_Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Linear_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Degenerate_Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Degenerate_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Bevel_Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RTPatch_Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RTPatch_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Extrude_Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Extrude_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Snapshot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Impostors3_Command)->Arg(60)->Arg(212)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
