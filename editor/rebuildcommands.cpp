// The executor's cases that rebuild meshes: the degenerate face elimination and the pack
// preparation, the curved patches, rebuild, flat and rounded tessellation and face extrusion, the
// reductions and face optimisers, the linearisations (welds) and the face clean-ups. Each builds
// the new object first and puts it in the old one's slot with the fields it keeps
// (editor/meshediting.h); a null result leaves the object as it was.
#include "editor/commands.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/vector.h"
#include "editor/globals.h"
#include "editor/macrolog.h"
#include "editor/meshediting.h"
#include "editor/sceneload.h"
#include "editor/selectionkeywords.h"
#include "editor/undo.h"
#include "io/textureload.h"
#include "mesh/object3d.h"
#include "modelling/alphatess.h"
#include "modelling/artefacts.h"
#include "modelling/degen.h"
#include "modelling/doubles.h"
#include "modelling/extrusion.h"
#include "modelling/faceextrude.h"
#include "modelling/simplify.h"
#include "modelling/welding.h"
#include "platform/shell/events.h"
#include "pointcloud/heightfield.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace rebuildrows {

using namespace meshedit;

bool hasKeys(const CObject3D* o) { return o->nKeys > 0; }

// ------------------------------------------------------------------ degenerate faces, packing
bool cancelRaised() { return COMMAND_CANCEL.load(std::memory_order_acquire); }

// The object without its degenerate faces, welded and re-triangulated, with its name; an object
// that is nothing but degenerate faces gives an object without faces. The clean-up asks the
// worker's cancel as it goes: once it came, the command ends here (the object as it was).
CObject3D* withoutDegenerateFaces(CObject3D* o)
{
    CObject3D* r = Degen(o, cancelRaised);
    if (!r) CommandCancelled();
    if (!r) {
        r = new CObject3D;
        r->Init(0, 0);
    }
    std::memcpy(r->Name, o->Name, sizeof r->Name);
    for (int v = 0; v < r->nVertices; v++) r->Vertices[v].tag = r->Vertices[v].tag2 = 0;
    meshedit::clearFaceMarks(r);
    return r;
}

// 302 "(DEF) Degenerated Face Elimination", on the command worker: a cancel between objects
// leaves those already done replaced, and its line names them alone, as it does after a run over
// part of the world objects.
void degenerate(int, int)
{
    if (TOGGLE_SELECTION && TOGGLE_ADDED) {
        meshedit::nothing();
        return;
    }
    meshedit::busy();
    const int at = ScriptEdit_Log.count;
    ADDSCRIPT("DEGEN");
    meshedit::tooltip("D.E.F.");
    if (TOGGLE_SELECTION && Scene.NbWorldObjects > 0) {
        // The progress is the worker's cancel point too: a cancel stops before the next object.
        InitProgressBar("Degenerated faces...");
        const int n = Scene.NbWorldObjects;
        std::vector<int> done;
        done.reserve((size_t)n);
        int objects = 0;
        for (int i = 0; i < n; i++) objects += Scene.WorldObjects[i] != nullptr;
        try {
            for (int i = 0; i < n; i++) {
                CommandCancelled();
                CObject3D* o = Scene.WorldObjects[i];
                if (WorldObjectSelected[i] && o) {
                    meshedit::replace(i, withoutDegenerateFaces(o), KEEP_PLACEMENT);
                    done.push_back(i);
                }
                SetValueProgressBar((float)(i + 1) / (float)n);
            }
        } catch (...) {
            ScriptEditNameObjectsDone(at, "DEGEN", done);
            throw;
        }
        EndProgressBar();
        // What is left without faces goes (the tables of the objects after it move with them).
        const int before = Scene.NbWorldObjects;
        DeleteFacelessWorldObjects();
        // The plain line does every world object and moves the last into a removed one's slot:
        // unless this run did every object and removed none, the line names the objects done,
        // then "DEGEN REMOVE" removes as this run did.
        if ((int)done.size() == objects && Scene.NbWorldObjects == before) return;
        if (done.empty()) ScriptEditTurnLast(at, "DEGEN", "DEGEN REMOVE");
        else if (ScriptEditNameObjectsDone(at, "DEGEN", done) && Scene.NbWorldObjects != before)
            ScriptEditAppend("DEGEN REMOVE");
        return;
    }
    // The plain line does every world object: the line names the current object alone, in its
    // list, and goes when there is none.
    int i = -1;
    CObject3D* o = meshedit::current(i);
    if (!o) {
        ScriptEditDropIfLast(at, "DEGEN");
        return;
    }
    meshedit::replace(i, withoutDegenerateFaces(o), KEEP_PLACEMENT);
    char line[32];
    std::snprintf(line, sizeof line, TOGGLE_ADDED ? "DEGEN ADDED %d" : "DEGEN %d", i);
    ScriptEditTurnLast(at, "DEGEN", line);
}

// Positions snapped onto 65,536 even steps over their box widened by 0.5 % on each side.
void snap16(float* first, int count, int stride)
{
    CVector mn = {1000000, 1000000, 1000000}, mx = {-1000000, -1000000, -1000000};
    for (int k = 0; k < count; k++) {
        const float* p = first + (size_t)k * stride;
        mn.x = std::fmin(mn.x, p[0]), mn.y = std::fmin(mn.y, p[1]), mn.z = std::fmin(mn.z, p[2]);
        mx.x = std::fmax(mx.x, p[0]), mx.y = std::fmax(mx.y, p[1]), mx.z = std::fmax(mx.z, p[2]);
    }
    float lo[3] = {mn.x, mn.y, mn.z}, hi[3] = {mx.x, mx.y, mx.z};
    for (int a = 0; a < 3; a++) {
        const float d = (hi[a] - lo[a]) * 0.005f;
        lo[a] -= d;
        hi[a] += d;
    }
    for (int k = 0; k < count; k++) {
        float* p = first + (size_t)k * stride;
        for (int a = 0; a < 3; a++) {
            const float e = hi[a] - lo[a];
            // A flat axis keeps its value (q 0 gives the minimum, which is the value itself).
            const unsigned short q = e > 0 ? (unsigned short)((p[a] - lo[a]) / e * 65535.0f) : 0;
            p[a] = lo[a] + e * (1.0f / 65535.0f) * (float)q;
        }
    }
}

// 614 "PACK pre-Processing": the faceless objects of both lists go, every position is snapped.
void readyToPack(int, int)
{
    meshedit::busy();
    for (int i = 0; i < Scene.NbWorldObjects;) {
        if (!Scene.WorldObjects[i] || Scene.WorldObjects[i]->nFaces == 0) DeleteWorldbyNum(i);
        else i++;
    }
    for (int i = 0; i < Scene.NbAddedObjects;) {
        if (!Scene.AddedObjects[i] || Scene.AddedObjects[i]->nFaces == 0) DeleteAddedbyNum(i);
        else i++;
    }
    static_assert(sizeof(CVertex) % sizeof(float) == 0, "vertex records are whole floats");
    const int vstride = (int)(sizeof(CVertex) / sizeof(float));
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        CObject3D* o = Scene.WorldObjects[i];
        snap16(&o->Vertices[0].Stok.x, o->nVertices, vstride);
        o->Modified = 1;
    }
    for (int i = 0; i < Scene.NbAddedObjects; i++) {
        CObject3D* o = Scene.AddedObjects[i];
        if (o->nKeys > 0) {
            for (int k = 0; k < o->nKeys && k < 1024; k++)
                if (o->Keys[k]) snap16(o->Keys[k], o->nVertices, 6);
        } else {
            snap16(&o->Vertices[0].Stok.x, o->nVertices, vstride);
        }
        o->Modified = 1;
    }
}

const CommandRow DEGENERATE[] = {
    {302, degenerate, false},
    {614, readyToPack, false},
};

// ------------------------------------------------------------------ rebuilds
// 704 "RTPatch": the selected objects whole, or the current one (its selected faces when any).
void rtpatch(int, int)
{
    // The frame records "RTPATCH" (the keyword table holds 704): a second line would patch twice on
    // replay.
    meshedit::busy();
    if (TOGGLE_SELECTION) {
        meshedit::tooltip("RTPATCH");
        eachSelected([](int i, CObject3D* o) { meshedit::replace(i, o->RTPatch2(-1.0f), KEEP_PLACEMENT); });
        return;
    }
    int i = -1;
    CObject3D* o = meshedit::current(i);
    if (!o) return;
    meshedit::tooltip("RTPATCH");
    CObject3D* r = meshedit::marksFromSelection(o) > 0 ? o->RTPatchSelected2(1, -1.0f) : o->RTPatch2(-1.0f);
    if (!r) return;
    meshedit::clearFaceMarks(r);
    meshedit::replace(i, r, KEEP_PLACEMENT);
}

// 305 "Rebuild".
void rebuild(int, int)
{
    ADDSCRIPT("REMESH");
    int i = -1;
    CObject3D* o = meshedit::current(i);
    if (!o) return;
    meshedit::tooltip("RE-BUILD");
    if (meshedit::replace(i, Rebuild(o), KEEP_PLACEMENT)) meshedit::clearFaceMarks(meshedit::current());
}

// 40151 "Tesselate": every face in four (the selected faces of the current object when any).
void tesselate(int, int)
{
    meshedit::busy();
    if (TOGGLE_SELECTION) {
        meshedit::tooltip("TESSELATE");
        eachSelected([](int i, CObject3D* o) { meshedit::replace(i, o->Tesselate2(), KEEP_PLACEMENT); });
        return;
    }
    int i = -1;
    CObject3D* o = meshedit::current(i);
    if (!o) return;
    meshedit::tooltip("TESSELATE");
    meshedit::replace(i, meshedit::marksFromSelection(o) > 0 ? o->TesselateSelected2(1) : o->Tesselate2(), KEEP_PLACEMENT);
}

// The height image's displacement of the rounded tessellation: each vertex along its normal by
// (byte / 255 - 0.5) k + 1, the byte under its mapping pair (wrapped into the image).
void displaceByHeights(CObject3D* o, float k)
{
    const int w = InfosRaw_x, h = InfosRaw_y;
    if (!InfosRaw_raw || w <= 0 || h <= 0) return;
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        int px = (int)((float)w * x.Map.x), py = (int)((float)h * x.Map.y);
        px %= w, py %= h;
        if (px < 0) px += w;
        if (py < 0) py += h;
        const float p = InfosRaw_raw[(size_t)py * w + px];
        const float d = (p / 255.0f - 0.5f) * k + 1.0f;
        x.Stok.x += x.Norm.x * d;
        x.Stok.y += x.Norm.y * d;
        x.Stok.z += x.Norm.z * d;
    }
    o->CalculateNormals(-1);
}

// 40210 "Tesselate Round": the strength from its dialog; a height image loaded there moves the
// vertices of the result along their normals.
void tesselateRound(int, int)
{
    if (TOGGLE_SELECTION) return;
    std::free(InfosRaw_raw);
    InfosRaw_raw = nullptr;
    pv_var = 0;
    if (!TessRoundC) return;
    TessRoundDialog = 1;
    TessRoundC();
    while (TessRoundDialog != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ReadEvents(1);
    }
    meshedit::busy();
    const bool heights = InfosRaw_raw != nullptr;
    const float a = heights ? 0.0f : (float)(pv_var_scale - 1000) * 0.0005f;
    if (pv_var == 0) return;
    ADDSCRIPT("TESSELATEROUND", a);
    int i = -1;
    CObject3D* o = meshedit::current(i);
    if (o) {
        meshedit::tooltip("TESSELATE ROUND");
        CObject3D* r = setTagsBeforeApply(o) > 0 ? o->TesselateInfSelected2(-a) : o->TesselateInf2(-a);
        const int kind = TOGGLE_ADDED ? 0 : o->Status;
        if (meshedit::replace(i, r, KEEP_PLACEMENT)) r->Status = kind;
    }
    rawload = false;
    if (heights)
        if (CObject3D* c = meshedit::current()) displaceByHeights(c, (float)(pv_var_scale - 1000) * 0.00125f);
}

// 608 "Extrude Faces": the selected faces, or (vertex selection without Shift) the edges between
// the selected vertices; each takes a further undo record.
void extrudeFaces(int, int)
{
    if (Scene.VertexSelection && !meshedit::held(KEY_LEFT_SHIFT)) {
        backup_undo(-666, 0);
        ExtrudeEdges();
        meshedit::tooltip("EXTRUDE VERTICES");
        return;
    }
    int i = -1;
    CObject3D* o = meshedit::current(i);
    if (!o) return;
    bool any = false;
    for (int f = 0; f < o->nFaces && !any; f++) any = o->Faces[f].tag2 != 0;
    if (!any) {
        meshedit::message(NO_FACES);
        return;
    }
    backup_undo(-666, 0);
    if (!meshedit::replace(i, Extrude(o), KEEP_PLACEMENT)) return;
    ScriptEditAppend("EXTRUSION");
    Scene.FaceSelectionMode = 0;
    Scene.VertexSelection = 1;
    SELECT_VERTICES_COUNT_UNLOAD = 0;
    if (SendMessage) {
        SendMessage(1, 12, 40202, 3);
        SendMessage(1, 12, 40096, 1);
    }
    meshedit::tooltip("EXTRUDE FACES");
}

const CommandRow REBUILDS[] = {
    {704, rtpatch, false},
    {305, rebuild, false},
    {40151, tesselate, false},
    {40210, tesselateRound, false},
    {608, extrudeFaces, false},
};

// ------------------------------------------------------------------ reductions and optimisers
// 297 "Reduce" (85 % of the faces kept, 95 % with Shift), 16045 "Reduce Edges More" (50 %).
void reduce(int id, int)
{
    StartTimeProcess();
    const bool edges = id == 16045;
    const int p = edges ? 50 : meshedit::held(KEY_LEFT_SHIFT) ? 95 : 85;
    const char* word = edges ? "REDUCE EDGES MORE" : "REDUCE";
    auto whole = [edges, p](CObject3D* o) { return edges ? ReduceSimplyfierEdges(o, p) : ReduceSimplyfier(o, p); };
    if (TOGGLE_SELECTION) {
        eachSelected([&](int i, CObject3D* o) { meshedit::replace(i, whole(o), KEEP_PLACEMENT); });
        ADDSCRIPT(word);
    } else {
        int i = -1;
        if (CObject3D* o = meshedit::current(i)) {
            meshedit::busy();
            meshedit::tooltip(word);
            CObject3D* r = !Scene.FaceSelectionMode ? whole(o)
                           : edges                  ? ReduceSimplyfierEdgesSelect(o, p)
                                                    : ReduceSimplyfierSelect(o, p);
            if (meshedit::replace(i, r, KEEP_PLACEMENT)) meshedit::clearFaceMarks(r);
        }
    }
    EndTimeProcess("Reduce done");
}

CObject3D* optimiser(int id, CObject3D* o)
{
    switch (id) {
    case 16062: return o->PlanarOptimize();
    case 40085: return Optimize(o);
    default: return o->Triangles();
    }
}

// The result in slot i with the old object's name and cleared tags.
void putOptimised(int i, CObject3D* r)
{
    int n = 0;
    CObject3D** l = meshedit::list(n);
    if (r && l[i]) std::memcpy(r->Name, l[i]->Name, sizeof r->Name);
    if (meshedit::replace(i, r, KEEP_PLACEMENT)) resetobjecttags(r);
}

// 16062 "Coplanars", 40085 "Optimize", 16608 "Triangles": the selected objects, the current one,
// or its selected faces only in face-selection mode.
void optimise(int id, int)
{
    const char* caption = id == 16062 ? "Coplanars..." : id == 40085 ? "Optimize..." : "Triangles...";
    const char* tip = id == 16062 ? "COPLANARS" : id == 40085 ? "OPTIMIZE" : "TRIANGLES";
    if (TOGGLE_SELECTION) {
        InitProgressBar(caption);
        SetValueProgressBar(0);
        meshedit::busy();
        int n = 0;
        meshedit::list(n);
        eachSelected([&](int i, CObject3D* o) {
            putOptimised(i, optimiser(id, o));
            SetValueProgressBar((float)i / (float)n);
        });
        EndProgressBar();
        meshedit::tooltip(tip);
        meshedit::idle();
        return;
    }
    int i = -1;
    CObject3D* o = meshedit::current(i);
    if (!o) {
        meshedit::idle();
        return;
    }
    meshedit::busy();
    meshedit::tooltip(tip);
    if (Scene.FaceSelectionMode) {
        if (meshedit::marksFromSelection(o) == 0) {
            meshedit::message("You must selct faces in order to optimize.");
            meshedit::idle();
            return;
        }
        CObject3D* a = o->DuplicateSelected2(0);
        CObject3D* b = o->DuplicateSelected2(1);
        CObject3D* c = b ? optimiser(id, b) : nullptr;
        if (b) ReleaseObject(b);
        if (!c) {
            if (a) ReleaseObject(a);
            meshedit::idle();
            return;
        }
        // Every face selected: the optimised faces are the object.
        if (a) {
            a->Add(c);
            ReleaseObject(c);
        } else {
            a = c;
        }
        putOptimised(i, a);
    } else {
        putOptimised(i, optimiser(id, o));
    }
    meshedit::idle();
}

const CommandRow REDUCTIONS[] = {
    {297, reduce, false},
    {16045, reduce, false},
    {16062, optimise, false},
    {40085, optimise, false},
    {16608, optimise, false},
};

// ------------------------------------------------------------------ linearisation, clean-ups
// 40153 "Linear" and 265 "Linear Mesh": the welds; objects with morph keys are left.
void linear(int id, int)
{
    meshedit::busy();
    const bool mesh = id == 265;
    // The frame records "LINEAR" for 40153 (the keyword table holds it): only 265 records its own.
    if (mesh) ADDSCRIPT("LINEARMESH");
    if (TOGGLE_SELECTION) {
        eachSelected([mesh](int i, CObject3D* o) {
            if (hasKeys(o)) return;
            CObject3D* r = mesh                 ? ConvertLinear(o, SMALLF, 100.0f)
                           : TOGGLE_ADDED       ? ConvertLinear(o, SMALLF, SMALLF2 * 0.1f)
                                                : ConvertLinear(o);
            if (r) r->Lod = o->Lod;
            if (meshedit::replace(i, r, KEEP_PLACEMENT)) resetobjecttags(r);
        });
        meshedit::tooltip("LINEAR");
    } else {
        int i = -1;
        CObject3D* o = meshedit::current(i);
        if (o && !hasKeys(o)) {
            // Shift welds at SMALLF3 on the current object, on a world object in face selection
            // too; an added object's face selection keeps SMALLF.
            const bool shift = meshedit::held(KEY_LEFT_SHIFT) && !(TOGGLE_ADDED && Scene.FaceSelectionMode);
            const float w = shift && mesh ? SMALLF3 : SMALLF;
            const float b = mesh ? 100.0f : SMALLF2 * 0.1f;
            CObject3D* r = Scene.FaceSelectionMode ? ConvertLinearSel(o, w, b) : ConvertLinear(o, w, b);
            if (r) r->Lod = o->Lod;
            meshedit::replace(i, r, KEEP_PLACEMENT);
        }
        meshedit::tooltip(mesh ? "LINEAR MESH" : "LINEAR");
    }
    meshedit::idle();
}

// 263 "Linear Approx", 16297 "Linearize Approximate", 16298 "Linearize Approximate More", 16607
// "Linearize Topology Correction": welds at a looser second threshold.
void linearApprox(int id, int)
{
    meshedit::busy();
    const bool zephyr = id == 16607;
    ADDSCRIPT(id == 263 ? "LINEARAPPROX" : zephyr ? "LINEARIZE ZEPHYR ERRORS" : "LINEARIZE");
    const float base = id == 263 ? SMALLF2 : id == 16297 ? 4 * SMALLF3 : id == 16298 ? 8 * SMALLF3 : 100.0f;
    auto weld = [zephyr](CObject3D* o, float w, float a) { return zephyr ? zConvertLinear(o, w, a) : ConvertLinear(o, w, a); };
    auto zephyrWeld = [](CObject3D* o) { return 0.175f * std::sqrt(AverageArea(o)); };
    if (TOGGLE_SELECTION) {
        eachSelected([&](int i, CObject3D* o) {
            if (hasKeys(o)) return;
            CObject3D* r = weld(o, zephyr ? zephyrWeld(o) : SMALLF, base);
            if (meshedit::replace(i, r, KEEP_PLACEMENT)) resetobjecttags(r);
        });
        meshedit::tooltip(zephyr ? "LINEARIZE ZEPHYR ERRORS" : "LINEAR");
        meshedit::idle();
        return;
    }
    int i = -1;
    CObject3D* o = meshedit::current(i);
    if (o && !hasKeys(o)) {
        float w = zephyr ? zephyrWeld(o) : SMALLF, a = base;
        CObject3D* r = nullptr;
        if (Scene.FaceSelectionMode && !zephyr) {
            r = ConvertLinearSel(o, w, a);
        } else {
            if (meshedit::held(KEY_LEFT_COMMAND) && !zephyr)
                a = id == 263 ? 10 * SMALLF2 : id == 16297 ? 40 * SMALLF3 : 80 * SMALLF3;
            if (meshedit::held(KEY_LEFT_SHIFT)) w = 0.99f * minDistanceVerticesFaces(o);
            r = weld(o, w, a);
        }
        meshedit::replace(i, r, KEEP_PLACEMENT);
    }
    meshedit::tooltip(zephyr ? "LINEARIZE ZEPHYR ERRORS" : "LINEAR APPROX");
    meshedit::idle();
}

// 40152 "Delete Faces": the selected faces go; refused with none or all of them selected (no line).
void deleteFaces(int, int)
{
    int i = -1;
    CObject3D* o = meshedit::current(i);
    if (!o) return;
    int k = 0;
    for (int f = 0; f < o->nFaces; f++) k += o->Faces[f].tag2 != 0;
    if (k == 0) {
        RefuseCommand(NO_FACES);
        return;
    }
    if (k == o->nFaces) {
        RefuseCommand("Too much faces selected.");
        return;
    }
    meshedit::marksFromSelection(o);
    meshedit::tooltip("DELETE FACE(S)");
    CObject3D* r = o->DuplicateSelected2(0);
    if (!r) r = o->Duplicate2();
    meshedit::clearFaceMarks(r);
    r->CalculateNormals(-1);
    meshedit::replace(i, r, KEEP_PLACEMENT);
}

// 16041, 16042 "Until None", 16043: the clean-ups in place.
void cleanUp(int id, int)
{
    if (TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    CObject3D* o = meshedit::current();
    if (!o) return;
    if (id == 16043) {
        DeleteDegenNormals(o);
        meshedit::tooltip("DELETE DEGEN NORMALS");
    } else if (id == 16041) {
        DeleteDoubleEdgesVoid(o);
        meshedit::tooltip("DELETE DOUBLE EDGES");
    } else {
        // Until a pass removes nothing more.
        for (;;) {
            const int before = o->nFaces;
            DeleteDoubleEdgesVoid(o);
            if (o->nFaces >= before) break;
        }
        meshedit::tooltip("DELETE DOUBLE EDGES FULL");
    }
    o->Modified = 1;
}

// 57001 "Alpha Tess(hi) Faces".
void alphaTessHigh(int, int)
{
    int i = -1;
    CObject3D* o = meshedit::current(i);
    if (!o) return;
    meshedit::marksFromSelection(o);
    meshedit::replace(i, AlphaTess2(o), KEEP_PLACEMENT);
    meshedit::tooltip("ALPHA TESS FACE(S)");
}

const CommandRow LINEARISATIONS[] = {
    {40153, linear, false},
    {265, linear, false},
    {263, linearApprox, false},
    {16297, linearApprox, false},
    {16298, linearApprox, false},
    {16607, linearApprox, false},
    {40152, deleteFaces, false},
    {16041, cleanUp, false},
    {16042, cleanUp, false},
    {16043, cleanUp, false},
    {57001, alphaTessHigh, false},
};

}  // namespace rebuildrows

CObject3D* WithoutDegenerateFaces(CObject3D* o) { return rebuildrows::withoutDegenerateFaces(o); }

const CommandRow* DegenerateCommands(int& count) { return meshedit::rows(rebuildrows::DEGENERATE, count); }
const CommandRow* RebuildCommands(int& count) { return meshedit::rows(rebuildrows::REBUILDS, count); }
const CommandRow* ReductionCommands(int& count) { return meshedit::rows(rebuildrows::REDUCTIONS, count); }
const CommandRow* LinearisationCommands(int& count) { return meshedit::rows(rebuildrows::LINEARISATIONS, count); }
