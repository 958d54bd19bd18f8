// The editor's mesh brushing and inflate tools on libcgal-demo's bunny00 (75,408 faces) and
// refined_elephant (88,928 faces), in the headless editor on llvmpipe: one frame of the brushing
// tool with the pointer on the mesh (the hover: footprint and preview), the same frame with the
// button held (the stroke step: footprint, preview, stroke and commit), and one click of the
// inflate brush (its undo snapshot, the swell and the normals), each followed by the rebuild of
// the object's buffers that the change asks of the next frame. The mesh is set back between
// iterations (untimed), so that each one strokes the same mesh. Run on one core (taskset): the
// rows are then the processor time of the step, drawing threads included; the frame's own part
// (the view's clear and finish) is the row of the view alone.
#include "cgalmesh.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/prog.h"
#include "editor/tool_brushing.h"
#include "editor/vertexbuffers.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/brushing.h"
#include "modelling/replicate.h"
#include "bench/editorstart.h"
#include "platform/app.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The program's heap settings (its main sets them): freed blocks come back from the heap
// instead of fresh pages, for ours and the references alike.
[[maybe_unused]] const bool HEAP_SET = (KeepFreedMemory(), true);

// The view of the frame function before the 3D view: the camera on +z, 3 radii away.
void beginView(float radius) { BeginEditorView(vmake(0, 0, 3 * radius), vmake(0, 0, -1)); }

struct Mesh {
    CObject3D* o = nullptr;
    std::vector<CVertex> vertices;
    std::vector<CFace> faces;
    float radius = 1;
};

// The mesh as world object 0, current, its buffers built, the pointer on its face nearest the
// camera; its records kept to set it back.
Mesh* scene(const char* name) {
    static std::string current;
    static Mesh m;
    if (!StartedEditor()) return nullptr;
    if (current == name) return m.o ? &m : nullptr;
    current = name;
    ZOR& z = Scene;
    z.WorldObjects[0] = nullptr;
    z.NbWorldObjects = 0;
    if (m.o) ReleaseObject(m.o);
    m.o = benchmesh::cgalMesh(name);
    if (!m.o) return nullptr;
    CObject3D* o = m.o;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 0;
    o->Calculate();
    m.radius = o->CalculateRadius();
    z.WorldObjects[0] = o;
    z.NbWorldObjects = 1;
    z.CurrentWorldObject = z.PreviousWorldObject = 0;
    z.RenderMode = 0;
    TOGGLE_ADDED = 0;
    UpdateSceneVertexBuffers();
    int front = 0;
    for (int j = 1; j < o->nFaces; j++)
        if (o->Faces[j].p0->Calc.z > o->Faces[front].p0->Calc.z) front = j;
    const CFace& f = o->Faces[front];
    const CVector p = vscale(vadd(vadd(f.p0->Calc, f.p1->Calc), f.p2->Calc), 1.0f / 3);
    beginView(m.radius);
    Render.LoadWorldMatrixId();
    const CVector2 s = Render.Project2D(p);
    EndEditorView();
    xMouse = (int)s.x;
    yMouse = (int)s.y;
    m.vertices.assign(o->Vertices, o->Vertices + o->nVertices);
    m.faces.assign(o->Faces, o->Faces + o->nFaces);
    return &m;
}

// The object now in the slot (a stroke's split puts a new one there) kept as the mesh to set back.
void keep(Mesh& m) {
    m.o = Scene.WorldObjects[0];
    m.vertices.assign(m.o->Vertices, m.o->Vertices + m.o->nVertices);
    m.faces.assign(m.o->Faces, m.o->Faces + m.o->nFaces);
}

// A hash of what a step leaves on the object: every vertex's positions (local, second, world),
// normals (local, world) and marks, every face's normals and marks; the low 32 bits of FNV-1a.
double stateHash(const CObject3D* o) {
    uint64_t h = 1469598103934665603ull;
    auto take = [&](const void* p, size_t n) {
        for (size_t k = 0; k < n; k++) h = (h ^ static_cast<const unsigned char*>(p)[k]) * 1099511628211ull;
    };
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        for (const CVector* c : {&v.Stok, &v.Stok2, &v.Calc, &v.Norm, &v.NormCalc}) take(c, sizeof *c);
        take(&v.tag, sizeof v.tag);
        take(&v.group, sizeof v.group);
        take(&v.coef, sizeof v.coef);
    }
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        take(&f.Norm, sizeof f.Norm);
        take(&f.NormCalc, sizeof f.NormCalc);
        take(&f.tag, sizeof f.tag);
        take(&f.coef, sizeof f.coef);
    }
    return (double)(uint32_t)h;
}

// The mesh back as it was; false when the step changed its size (a split).
bool setBack(Mesh& m) {
    CObject3D* o = Scene.WorldObjects[0];
    if (o != m.o || o->nVertices != (int)m.vertices.size() || o->nFaces != (int)m.faces.size()) {
        keep(m);
        return false;
    }
    std::memcpy(static_cast<void*>(o->Vertices), m.vertices.data(), sizeof(CVertex) * m.vertices.size());
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        f = m.faces[(size_t)j];
    }
    o->SetFaces();
    o->Modified = 1;
    UpdateSceneVertexBuffers();
    return true;
}

void brushStep(benchmark::State& state, const char* name, bool down) {
    Mesh* m = scene(name);
    if (!m) {
        state.SkipWithError("the editor did not start headless, or the mesh is missing");
        return;
    }
    BRUSH_MANIA = 1;
    SCALE_BRUSH = 0.1f;
    FORCE_BRUSH = 1e-5f;
    BRUSH_DONT_CREATE_MORE_FACES = 1;  // the mesh keeps its faces: every iteration strokes the same
    BRUSH_UPDATE_OBJ = 1;
    count_undo_zozizuzaze = 0;
    void (*undo)(int, int) = backup_undo;
    backup_undo = nullptr;
    Bouton[0] = down ? 1 : 0;
    // The press's first frames split the faces longer than the brush's detail size anywhere on
    // the mesh: done before the timing, the split mesh kept.
    auto step = [&] {
        beginView(m->radius);
        Zozizuzaze();
        EndEditorView();
        UpdateSceneVertexBuffers();
    };
    for (int k = 0; k < 8; k++) {
        step();
        if (setBack(*m)) break;
    }
    int splits = 0;
    for (auto _ : state) {
        step();
        state.PauseTiming();
        splits += !setBack(*m);
        state.ResumeTiming();
    }
    state.counters["splits"] = splits;
    // The state one more step leaves: equal before and after a change meant only for speed.
    step();
    state.counters["hash"] = stateHash(Scene.WorldObjects[0]);
    setBack(*m);
    Bouton[0] = 0;
    BRUSH_MANIA = 0;
    backup_undo = undo;
    state.counters["faces"] = (double)Scene.WorldObjects[0]->nFaces;
}

void inflateClick(benchmark::State& state, const char* name) {
    Mesh* m = scene(name);
    if (!m) {
        state.SkipWithError("the editor did not start headless, or the mesh is missing");
        return;
    }
    RADIUS_IMPOSTORS_PATCH = 0.3f * m->radius;
    for (auto _ : state) {
        Bouton[0] = 1;
        beginView(m->radius);
        DrawInflate();
        EndEditorView();
        UpdateSceneVertexBuffers();
        state.PauseTiming();
        setBack(*m);
        state.ResumeTiming();
    }
    Bouton[0] = 1;
    beginView(m->radius);
    DrawInflate();
    EndEditorView();
    UpdateSceneVertexBuffers();
    state.counters["hash"] = stateHash(Scene.WorldObjects[0]);
    setBack(*m);
    Bouton[0] = 0;
    state.counters["faces"] = (double)Scene.WorldObjects[0]->nFaces;
}

// The frame's own part of the rows: the view begun and ended and the buffers' update, no tool.
void BM_ViewAloneBunny(benchmark::State& state) {
    Mesh* m = scene("bunny00.off");
    if (!m) {
        state.SkipWithError("the editor did not start headless, or the mesh is missing");
        return;
    }
    for (auto _ : state) {
        beginView(m->radius);
        EndEditorView();
        UpdateSceneVertexBuffers();
    }
}

void BM_BrushHoverBunny(benchmark::State& state) { brushStep(state, "bunny00.off", false); }
void BM_BrushStrokeStepBunny(benchmark::State& state) { brushStep(state, "bunny00.off", true); }
void BM_InflateClickBunny(benchmark::State& state) { inflateClick(state, "bunny00.off"); }
void BM_BrushStrokeStepElephant(benchmark::State& state) { brushStep(state, "refined_elephant.off", true); }
void BM_InflateClickElephant(benchmark::State& state) { inflateClick(state, "refined_elephant.off"); }

BENCHMARK(BM_ViewAloneBunny)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrushHoverBunny)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrushStrokeStepBunny)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateClickBunny)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrushStrokeStepElephant)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateClickElephant)->Unit(benchmark::kMillisecond);

}  // namespace
