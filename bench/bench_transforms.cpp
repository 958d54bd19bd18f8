// The selection transforms on 1,000 selected objects of 1,000 vertices each: the common-centre
// rotation that bakes each object's placement (script_RotSelectedWOm, normals recomputed) and the
// growth by size increments (script_ScaleSelectedWO, each object current in turn), against the
// same transforms written with Eigen's fixed-size algebra over plain arrays (goal: within 1.5x
// each); and one undo of each as the step commands take it (snapshot and undo of the 1,000).
#include "bench/benchgrid.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/macrolog.h"
#include "editor/selectiontransforms.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "peer_eigentransforms.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int OBJECTS = 1000, W = 25, H = 40;  // W x H = 1,000 vertices an object

void scene()
{
    static bool made = false;
    if (made) return;
    made = true;
    POK_INFO = [](const char*) {};
    for (int k = 0; k < OBJECTS; k++) {
        Scene.WorldObjects[k] = benchgrid::Grid(k, W, H, 40);
        WorldObjectSelected[k] = 1;
    }
    Scene.NbWorldObjects = OBJECTS;
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = 0;
    TOGGLE_SELECTION = 1;
}

std::vector<PeerObject> peerScene()
{
    scene();
    std::vector<PeerObject> out((size_t)OBJECTS);
    for (int k = 0; k < OBJECTS; k++) {
        const CObject3D* o = Scene.WorldObjects[k];
        PeerObject& p = out[(size_t)k];
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& s = o->Vertices[v].Stok;
            p.positions.insert(p.positions.end(), {s.x, s.y, s.z});
            p.normals.insert(p.normals.end(), {0, 0, 0});
        }
        for (int f = 0; f < o->nFaces; f++) p.faces.insert(p.faces.end(), {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2});
        p.position[0] = o->Coo.x, p.position[1] = o->Coo.y, p.position[2] = o->Coo.z;
        CMatrix R;
        R.Id();
        R.RotationDegre(o->Rot);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) p.rotation[3 * i + j] = R.m[i][j];
    }
    return out;
}

void RotateCommonCentre(benchmark::State& state)
{
    scene();
    for (auto _ : state) script_RotSelectedWOm(&Scene, 0, 1, 0);
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}

void RotateCommonCentreEigen(benchmark::State& state)
{
    std::vector<PeerObject> objects = peerScene();
    CMatrix R;
    R.Id();
    R.RotationDegre(0, 1, 0);
    float r[9];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) r[3 * i + j] = R.m[i][j];
    for (auto _ : state) EigenRotateAboutCommonCentre(objects, r);
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}

void ScaleByIncrements(benchmark::State& state)
{
    scene();
    for (auto _ : state) {
        for (int k = 0; k < OBJECTS; k++) {
            Scene.CurrentWorldObject = k;
            script_ScaleSelectedWO(&Scene, 0.001f, 0.001f, 0.001f);
        }
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}

void ScaleByIncrementsEigen(benchmark::State& state)
{
    std::vector<PeerObject> objects = peerScene();
    for (auto _ : state) EigenScaleByIncrements(objects, 0.001f, 0.001f, 0.001f);
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}

// The snapshot the frame takes before the command (the selection's copies) and its undo.
void UndoOf(benchmark::State& state, int id)
{
    scene();
    ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
    for (auto _ : state) {
        ScriptEditClear();
        backup_undo_editor(id, 0);
        execute_undo();
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}

void UndoRotate(benchmark::State& state) { UndoOf(state, 40066); }
void UndoScale(benchmark::State& state) { UndoOf(state, 40075); }

}  // namespace

BENCHMARK(RotateCommonCentre)->Unit(benchmark::kMillisecond);
BENCHMARK(RotateCommonCentreEigen)->Unit(benchmark::kMillisecond);
BENCHMARK(ScaleByIncrements)->Unit(benchmark::kMillisecond);
BENCHMARK(ScaleByIncrementsEigen)->Unit(benchmark::kMillisecond);
BENCHMARK(UndoRotate)->Unit(benchmark::kMillisecond);
BENCHMARK(UndoScale)->Unit(benchmark::kMillisecond);
