// The executor's cases of mesh editing, ribbons and shapes, of the edge, border and surface tools,
// and of morph expansion, double tessellation, bevels, point insertion and generated shapes.
// Lists are appended to only after their room is tested; an invalid current index or a full list
// refuses with the shared message before anything changes.
#include "editor/commands.h"

#include "animation/keyframes.h"
#include "animation/objecttags.h"
#include "animation/poses.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "core/messages.h"
#include "core/vector.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/meshediting.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/borderfit.h"
#include "modelling/artefacts.h"
#include "modelling/boxes.h"
#include "modelling/coplanar.h"
#include "modelling/degen.h"
#include "modelling/extrusion.h"
#include "modelling/flatten.h"
#include "modelling/tileborders.h"
#include "modelling/genparams.h"
#include "modelling/orientedboxes.h"
#include "modelling/parts.h"
#include "modelling/relief.h"
#include "modelling/shaping.h"
#include "modelling/welding.h"
#include "pointcloud/splatops.h"
#include "procedural/medialaxis.h"
#include "procedural/ribbon.h"
#include "scene/banks.h"
#include "scene/deletion.h"
#include "scene/vegetal.h"
#include "scene/zor.h"
#include "textures/cloudhooks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>


namespace shaperows {

using namespace meshedit;

bool hasObjects() { return Scene.NbWorldObjects > 0 || Scene.NbAddedObjects > 0; }

// ------------------------------------------------------------------ mesh editing, ribbons, shapes
// 46010 "Tesselate Length".
void tesselateLength(int, int)
{
    const float v = askValue("Choose Length !", LenghtC);
    if (!(v > 0)) return;
    ADDSCRIPT("TESSELATELENGTH", v);
    meshedit::busy();
    if (TOGGLE_SELECTION) {
        meshedit::tooltip("TESSELATE LENGTH");
        eachSelected([v](int i, CObject3D* o) { meshedit::replace(i, o->TesselateLength2(v), KEEP_PLACEMENT); });
        return;
    }
    int i = -1;
    CObject3D* o = meshedit::current(i);
    if (!o) return;
    meshedit::tooltip("TESSELATE LENGTH");
    CObject3D* r = meshedit::marksFromSelection(o) > 0 ? o->TesselateLengthSelected2(1, v) : o->TesselateLength2(v);
    if (meshedit::replace(i, r, KEEP_PLACEMENT)) meshedit::clearFaceMarks(r);
}

// 57276 "Set Tag Normal Radius": the faces facing away from the local origin (towards it on a
// world object of positive kind).
void tagNormalRadius(int, int)
{
    if (!hasObjects() || TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    CObject3D* o = meshedit::current();
    if (!o) return;
    const float s = TOGGLE_ADDED || o->Status <= 0 ? 1.0f : -1.0f;
    meshedit::busy();
    ADDSCRIPT("SETTAGNORMALRADIUS");
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        face.tag2 = 0;
        const CVector& a = o->Vertices[face.v0].Stok;
        const CVector& b = o->Vertices[face.v1].Stok;
        const CVector& c = o->Vertices[face.v2].Stok;
        const CVector d = vdirection(vscale(vadd(vadd(a, b), c), 0.3333333f));
        if (s * vdot(d, face.Norm) > 0.9f) face.tag2 = 1;
    }
    o->Modified = 1;
    meshedit::faceSelectionSwitch();
}

// 57105 "(CLEAN) Buggy Faces for Degenerated".
void buggyFaces(int, int)
{
    meshedit::busy();
    meshedit::tooltip("BUGGY FACES DEGEN");
    EraseBuggyFaces();
}

// 15685 "Extrude Edges".
void extrudeEdges(int, int)
{
    if (!Scene.VertexSelection) {
        meshedit::nothing();
        return;
    }
    ExtrudeEdges();
}

// 16357 "Merge Group": the selected faces welded together; objects with morph keys are left.
void mergeGroup(int, int)
{
    int i = -1;
    CObject3D* o = meshedit::current(i);
    if (!Scene.FaceSelectionMode || !o) {
        meshedit::nothing();
        return;
    }
    if (o->nKeys > 0) return;
    meshedit::tooltip("MERGE GROUP");
    meshedit::replace(i, ConvertLinearSel(o, SMALLF, 100.0f), KEEP_PLACEMENT);
}

// The ribbons 15865 to 15867: appended to the added list whatever the active list.
void ribbon(int id, int)
{
    if (TOGGLE_SELECTION) {
        meshedit::nothing();
        if (id != 15865) return;  // the thinnest ribbon goes on with the current object
    }
    if (!meshedit::current()) {
        meshedit::nothing();
        return;
    }
    if (!meshedit::room(true)) return;
    RibbonCommand(id);
}

// 15870, 15871: copies of bank object 1 or 2 along the shaping path, selected.
void shapedSample(int id, int)
{
    BANK_OBJ_NUMBER = id - 15869;
    if (!Bank_Object[BANK_OBJ_NUMBER]) {
        meshedit::message("You must set up BANK objects first.");
        return;
    }
    if (!meshedit::room(true)) return;
    RibbonCommand(id);
    TOGGLE_SELECTION = 1;
    if (SendMessage) SendMessage(1, 12, 40179, 3);
}

// 15874 "With Triangle", 15876 "With Circle 8": a figure swept along the shaping path.
void shapedFigure(int id, int)
{
    if (!meshedit::room(true)) return;
    RibbonCommand(id);
}

// 16343 "From Selected", 16344: the grid and shape dialogs.
void shapeDialogs(int id, int)
{
    BANK_OBJ_NUMBER = -1;
    if (Scene.CurrentWorldObject < 0) {
        meshedit::nothing();
        return;
    }
    void (*dialog)() = id == 16343 ? GridC : ShapedC;
    if (dialog) dialog();
}

const CommandRow MESH_EDITING[] = {
    {46010, tesselateLength, false}, {57276, tagNormalRadius, false}, {57105, buggyFaces, false},
    {15685, extrudeEdges, false},    {16357, mergeGroup, false},      {15866, ribbon, false},
    {15867, ribbon, false},          {15870, shapedSample, false},    {15871, shapedSample, false},
    {15874, shapedFigure, false},    {15876, shapedFigure, false},    {16343, shapeDialogs, false},
    {16344, shapeDialogs, false},
};

// ------------------------------------------------------------------ edge, border, surface tools
// 16010, 16011 "Stretch Up / Down from Selected".
void stretch(int id, int)
{
    meshedit::busy();
    if (!Scene.VertexSelection) {
        meshedit::message("You must select a volum of vertices");
        return;
    }
    CObject3D* o = meshedit::current();
    if (!o) return;
    if (id == 16010) StretchUp(o);
    else StretchDown(o);
    o->Modified = 1;
    meshedit::tooltip("APPLY STRETCH");
}

// 15843, 15844, 16009, 16485, 16486: the edge flattenings of the current object, Shift their
// free-border filter (the average: its third-way flag).
void flattenEdges(int id, int)
{
    meshedit::busy();
    if (TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    CObject3D* o = meshedit::current();
    if (!o) return;
    const int shift = meshedit::held(meshedit::KEY_LEFT_SHIFT) ? 1 : 0;
    switch (id) {
    case 15843:
        FlattenEdges(o, shift);
        meshedit::tooltip("APPLY FLATTEN");
        break;
    case 15844:
        FlattenEdgesPob(o, shift);
        meshedit::tooltip("APPLY FLATTEN ORIENTATION");
        break;
    case 16009:
        FlattenEdgesAverage(o, shift, 0);
        meshedit::tooltip("APPLY FLATTEN");
        break;
    case 16485:
        FlattenEdgesT(o, 1.0f, shift, 0.5f);
        meshedit::tooltip("APPLY FLATTEN HALF");
        break;
    default:
        FlattenEdgesT(o, 1.0f, shift, 0.25f);
        meshedit::tooltip("APPLY FLATTEN QUART");
        break;
    }
}

// 16328, 16329: the current object's borders fitted for tiling, the rim first snapped onto the
// box sides (16328) or not.
void borderFit(int id, int)
{
    if (TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    CObject3D* o = meshedit::current();
    if (!o) return;
    BordersDetect(o, (float)meshedit::side(o), id == 16328 ? 0 : 1);
    meshedit::tooltip("BORDER FIT");
}

// 16016: the current object's borders made tileable, Shift keeping only the free border edges;
// the strips are wound as the object's faces (reversed for a world object of non-zero kind).
void edgesRaccordable(int, int)
{
    meshedit::busy();
    if (TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    CObject3D* o = meshedit::current();
    if (!o) return;
    FlattenEdgesRaccordable(o, meshedit::side(o) == 1 ? 1 : 0, meshedit::held(meshedit::KEY_LEFT_SHIFT) ? 1 : 0);
    meshedit::tooltip("ON EDGES RACCORDABLE");
}

// 15714 "Set To Upper".
void setToUpper(int, int)
{
    if (!Scene.VertexSelection) {
        meshedit::nothing();
        return;
    }
    CObject3D* o = meshedit::current();
    if (!o) return;
    SetToUpper(o);
    o->Modified = 1;
    meshedit::tooltip("SET TO UPPER");
}

// 15006 "UnKeys Morph Object(s)": added objects back to their first key, keys freed.
void unkeying(int, int)
{
    if (Scene.NbAddedObjects == 0 || !TOGGLE_ADDED) {
        meshedit::nothing();
        return;
    }
    if (TOGGLE_SELECTION) {
        eachSelected([](int, CObject3D* o) {
            Unkeying(o);
            o->Modified = 1;
        });
    } else if (CObject3D* o = meshedit::current()) {
        Unkeying(o);
        o->Modified = 1;
    }
}

// 15682 "Dissociate Coplanars".
void dissociateCoplanars(int, int)
{
    if (!TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    meshedit::busy();
    if (TOGGLE_ADDED) DissociateCoplanarsAdded();
    else DissociateCoplanarsWorld();
    meshedit::tooltip("DISSOCIATE COPLANARS");
}

// 15816 "Substract Diff": the current world object against the previous one.
void substractDiff(int, int)
{
    const int c = Scene.CurrentWorldObject, p = Scene.PreviousWorldObject, n = Scene.NbWorldObjects;
    if (TOGGLE_ADDED || c < 0 || c >= n || p < 0 || p >= n || c == p || !Scene.WorldObjects[c] ||
        !Scene.WorldObjects[p]) {
        meshedit::nothing();
        return;
    }
    SubstractDiff(Scene.WorldObjects[c], Scene.WorldObjects[p]);
    Scene.WorldObjects[c]->Modified = 1;
}

// 16723 "Split Quarter": the current world point cloud into four.
void splitQuarter(int, int)
{
    if (TOGGLE_SELECTION || (!TOGGLE_ADDED && Scene.NbWorldObjects == 0)) {
        meshedit::nothing();
        return;
    }
    const int i = Scene.CurrentWorldObject;
    if (TOGGLE_ADDED || i < 0 || i >= Scene.NbWorldObjects || !Scene.WorldObjects[i]) return;
    // The three new quarters are appended to the world list.
    if (Scene.NbWorldObjects + 3 > SCENE_OBJECTS) {
        meshedit::nothing();
        return;
    }
    meshedit::busy();
    int a = -1, b = -1, c = -1;
    SplitQuarterPointCloud(i, a, b, c);
    meshedit::tooltip("SPLIT QUARTER");
}

// 16640, 16641, 16642: the medial-axis populations.
void medialAxis(int id, int) { MedialAxisCommand(id); }

// 16320, 16321, 16323 "Projection Fake": the current object textured from the previous one's
// colours.
void projectionTexture(int id, int)
{
    int n = 0;
    CObject3D** l = meshedit::list(n);
    const int c = Scene.CurrentWorldObject, p = Scene.PreviousWorldObject;
    if (!l || c < 0 || c >= n || p < 0 || p >= n || !l[c] || !l[p]) return;
    const int size = id == 16320 ? 128 : id == 16321 ? 256 : 1024;
    if (GenerateTextureFromVerticesColorRefTotal) GenerateTextureFromVerticesColorRefTotal(l[c], l[p], size);
    meshedit::tooltip(id == 16323 ? "PROJECT TEXTURE FORM" : "PROECT TEXTURE FORM");
}

// 15865: the thinnest ribbon (multi-selection shows the message and goes on).
// 15868 "Create Shape": the shaping outline from a walk over the object's faces.
void ribbonShape(int, int)
{
    if (TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    if (meshedit::current()) RibbonCommand(15868);
}

// 15658 "Create Grid of Partials": each object replaced by its coplanar quads, which are selected.
void detachQuads(int, int)
{
    int n = 0;
    meshedit::list(n);
    std::vector<CObject3D*> targets;
    if (TOGGLE_SELECTION) {
        eachSelected([&](int, CObject3D* o) { targets.push_back(o); });
    } else if (CObject3D* o = meshedit::current()) {
        targets.push_back(o);
    }
    if (targets.empty()) return;
    int m = n;
    for (CObject3D* o : targets) {
        int count = 0;
        CObject3D** l = meshedit::list(count);
        for (int i = 0; i < count; i++)
            if (l[i] == o) {
                DetachQuads(i, TOGGLE_ADDED);
                m--;
                break;
            }
    }
    int now = 0;
    meshedit::list(now);
    std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
    for (int i = m < 0 ? 0 : m; i < now; i++) WorldObjectSelected[i] = 1;
    TOGGLE_SELECTION = 1;
    if (SendMessage) SendMessage(1, 12, 40179, 3);
}

// 327 "Detach leaves": every part mesh of the plant at the current index becomes a world object of
// kind 2 at the plant's place, textured as the plant drew it; then the plant goes. The leaves'
// room is tested first; the frame's record takes the world list back, the plant's deletion takes
// a record of its own (two undos give back the plant and remove the parts).
void detachLeaves(int, int)
{
    ZOR& z = Scene;
    const int p = z.CurrentWorldObject;
    CVegetal* plant = p >= 0 && p < z.NbVegetals && p < SCENE_OBJECTS ? z.Vegetals[p][0] : nullptr;
    if (!plant) {
        meshedit::nothing();
        return;
    }
    std::vector<int> parts;
    for (int k = 0; k <= plant->lastLevel(); k++)
        if (plant->Levels[k] && plant->Levels[k]->nFaces > 0) parts.push_back(k);
    if (z.NbWorldObjects + (int)parts.size() > SCENE_OBJECTS) {
        meshedit::nothing();
        return;
    }
    for (int k : parts) {
        CObject3D* c = plant->Levels[k]->Inverse2();
        if (!c) continue;
        c->Rot = vmake(0, 0, 0);
        c->Coo = plant->position;
        for (int f = 0; f < c->nFaces; f++) {
            CFace& face = c->Faces[f];
            face.tag = face.tag2 = 0;
            face.Flag = 0;
            face.nT = (short)plant->Textures[k];
            face.nT2 = 0;
        }
        c->Status = 2;
        meshedit::append(false, c);
    }
    backup_undo(-222, 0);
    z.CurrentWorldObject = p;
    DeleteVegetal();
}

const CommandRow TOOLS[] = {
    {16010, stretch, false},          {16011, stretch, false},           {15714, setToUpper, false},
    {15006, unkeying, false},         {15682, dissociateCoplanars, false}, {15816, substractDiff, false},
    {16723, splitQuarter, false},     {16640, medialAxis, false},        {16641, medialAxis, false},
    {16642, medialAxis, false},       {16320, projectionTexture, false}, {16321, projectionTexture, false},
    {16323, projectionTexture, false}, {15865, ribbon, false},           {15868, ribbonShape, false},
    {15658, detachQuads, false},      {327, detachLeaves, false},        {15843, flattenEdges, false},
    {15844, flattenEdges, false},     {16009, flattenEdges, false},      {16485, flattenEdges, false},
    {16486, flattenEdges, false},     {16328, borderFit, false},         {16329, borderFit, false},
    {16016, edgesRaccordable, false},
};

// ------------------------------------------------------------------ morphs, bevels, shapes
// 15331: one world object per morph key, in a row along z; the object itself goes. Each copy
// takes its own undo record, and so does the deletion.
void expandMorph(int, int)
{
    int index = -1;
    CObject3D* o = meshedit::current(index);
    if (TOGGLE_SELECTION || !o || o->nKeys <= 0) {
        if (TOGGLE_SELECTION || o) meshedit::nothing();
        return;
    }
    if (Scene.NbWorldObjects + o->nKeys > SCENE_OBJECTS) {
        meshedit::nothing();
        return;
    }
    meshedit::tooltip("EXPAND MORPH");
    const float step = 1.2f * o->CalculateRadius();
    const int keys = o->nKeys, first = Scene.NbWorldObjects;
    o->nKeys = 0;
    std::vector<CVector> kept((size_t)o->nVertices);
    for (int v = 0; v < o->nVertices; v++) kept[(size_t)v] = o->Vertices[v].Stok;
    for (int k = 0; k < keys && k < 1024; k++) {
        const float* key = o->Keys[k];
        if (key)
            for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vmake(key[6 * v], key[6 * v + 1], key[6 * v + 2]);
        backup_undo(3666777, 0);
        CObject3D* c = o->Duplicate2();
        c->Status = 2;
        c->InverseOrientation();
        resetobjecttags(c);
        c->Coo = o->Coo;
        c->Coo.z = o->Coo.z + (float)k * step;
        c->Rot = o->Rot;
        c->SetFaces();
        c->CalculateNormals(-1);
        c->Radius = c->CalculateRadius();
        std::snprintf(c->Name, sizeof c->Name, "MORPH %d", k);
        const int slot = meshedit::append(false, c);
        Scene.WorldSmoothing[slot] = 1;
    }
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = kept[(size_t)v];
    o->nKeys = keys;
    for (int i = 0; i < Scene.NbWorldObjects; i++) Scene.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < Scene.NbAddedObjects; i++) Scene.AddedObjects[i]->Modified = 1;
    backup_undo(40110, 0);
    const bool world = !TOGGLE_ADDED;
    if (world) DeleteWorldbyNum(index);
    else DeleteAddedbyNum(index);
    TOGGLE_ADDED = 0;
    // The copy of the first key is current: a world object's removal moved the copies down one.
    Scene.CurrentWorldObject = world ? first - 1 : first;
    Scene.PreviousWorldObject = -1;
    ANIM_KillReset();
}

// 15861 "Tesselate 2x": every face (or the selected ones) in sixteen.
void tesselate2x(int, int)
{
    meshedit::busy();
    auto twice = [](CObject3D* o, bool part) -> CObject3D* {
        CObject3D* a = part ? o->TesselateSelected2(1) : o->Tesselate2();
        if (!a) return nullptr;
        if (part) a->SetFaces();
        CObject3D* b = part ? a->TesselateSelected2(1) : a->Tesselate2();
        ReleaseObject(a);
        return b;
    };
    if (TOGGLE_SELECTION) {
        eachSelected([&](int i, CObject3D* o) { meshedit::replace(i, twice(o, false), KEEP_PLACEMENT); });
        meshedit::tooltip("TESSELATE 2X");
        return;
    }
    int i = -1;
    CObject3D* o = meshedit::current(i);
    if (!o) return;
    CObject3D* r = twice(o, meshedit::marksFromSelection(o) > 0);
    if (meshedit::replace(i, r, KEEP_PLACEMENT)) meshedit::clearFaceMarks(r);
    meshedit::tooltip("TESSELATE 2X");
}

// 519 "Bevel": 0.4, or with Shift a fifth of the object's smallest extent.
CObject3D* bevelled(CObject3D* t)
{
    float b = 0.4f;
    if (meshedit::held(KEY_LEFT_SHIFT)) {
        CVector mn = vmake(100000, 100000, 100000), mx = vmake(-100000, -100000, -100000);
        for (int v = 0; v < t->nVertices; v++) {
            const CVector& p = t->Vertices[v].Stok;
            mn = vmake(std::fmin(mn.x, p.x), std::fmin(mn.y, p.y), std::fmin(mn.z, p.z));
            mx = vmake(std::fmax(mx.x, p.x), std::fmax(mx.y, p.y), std::fmax(mx.z, p.z));
        }
        b = 0.2f * std::fmin(mx.x - mn.x, std::fmin(mx.y - mn.y, mx.z - mn.z));
    }
    t->InverseOrientation();
    CObject3D* a = t->ApplyBevel2(b);
    if (!a) {
        t->InverseOrientation();
        return nullptr;
    }
    // The weld joins the strips and fans to the inset regions. The faces it leaves laid on each
    // other back to back, and the faces of no area that the re-triangulation of the coplanar
    // regions leaves, are repaired so that a closed mesh stays closed.
    CObject3D* w = ConvertLinear(a);
    ReleaseObject(a);
    CObject3D* u = w ? RepairDegenerateFaces(w, nullptr) : nullptr;
    if (!u || u->nFaces == 0) {
        if (u) ReleaseObject(u);
        t->InverseOrientation();
        return nullptr;
    }
    CObject3D* o = Optimize(u);
    ReleaseObject(u);
    CObject3D* n = o ? RepairDegenerateFaces(o, nullptr) : nullptr;
    if (!n || n->nFaces == 0) {
        if (n) ReleaseObject(n);
        t->InverseOrientation();
        return nullptr;
    }
    n->Status2 = t->Status2;
    n->Status3 = t->Status3;
    n->Status4 = t->Status4;
    n->Env = t->Env;
    for (int f = 0; f < n->nFaces; f++) n->Faces[f].tag2 = 0;
    resetobjecttags(n);
    return n;
}

void bevel(int, int)
{
    meshedit::busy();
    meshedit::tooltip("BEVEL");
    if (TOGGLE_SELECTION) {
        eachSelected([](int i, CObject3D* t) { meshedit::replace(i, bevelled(t), KEEP_PLACEMENT | KEEP_NAME); });
        return;
    }
    ADDSCRIPT("BEVEL");
    int i = -1;
    if (CObject3D* t = meshedit::current(i)) meshedit::replace(i, bevelled(t), KEEP_PLACEMENT | KEEP_NAME);
}

// Morph key records follow a new vertex order: new vertex j takes old vertex from[j]'s records,
// or (from[j] negative) its own position and normal.
void remapKeys(CObject3D* o, const std::vector<int>& from, const CVertex* fresh)
{
    const int n = (int)from.size();
    for (int k = 0; k < o->nKeys && k < 1024; k++) {
        float* old = o->Keys[k];
        if (!old) continue;
        float* keys = new float[(size_t)n * 6];
        for (int j = 0; j < n; j++) {
            if (from[(size_t)j] >= 0) {
                std::memcpy(&keys[6 * j], &old[6 * from[(size_t)j]], 6 * sizeof(float));
            } else {
                const CVertex& v = fresh[j];
                const float r[6] = {v.Stok.x, v.Stok.y, v.Stok.z, v.Norm.x, v.Norm.y, v.Norm.z};
                std::memcpy(&keys[6 * j], r, sizeof r);
            }
        }
        delete[] old;
        o->Keys[k] = keys;
    }
}

// 16593 "Point Zero with Camera", 16594 "... with Target": a vertex 0 that no face uses.
void pointZero(int id, int)
{
    if (TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    CObject3D* o = meshedit::current();
    if (!o) return;
    CMatrix m;
    m.Id();
    m.RotationDegre(o->Rot);
    m.Translation(o->Coo);
    const CMatrix mi = m.Inverse4x4();
    const CVector p = id == 16593 ? Camera : vadd(o->Coo, Decalage);
    const CVector q = vmulPoint(p, mi);
    const int n = o->nVertices;
    CVertex* v = new CVertex[(size_t)n + 1];
    std::memset(&v[0], 0, sizeof(CVertex));
    v[0].Stok = q;
    std::vector<int> from((size_t)n + 1);
    from[0] = -1;
    for (int k = 0; k < n; k++) {
        v[k + 1] = o->Vertices[k];
        from[(size_t)k + 1] = k;
    }
    remapKeys(o, from, v);
    for (int f = 0; f < o->nFaces; f++) {
        o->Faces[f].v0++;
        o->Faces[f].v1++;
        o->Faces[f].v2++;
    }
    delete[] o->Vertices;
    o->Vertices = v;
    o->nVertices = n + 1;
    o->NeighboursValid = 0;
    o->SetFaces();
    o->Modified = 1;
    meshedit::tooltip("POINT ZERO");
}

// 16735 "Replace Oriented Object by 5-Quad".
void fiveQuad(int, int)
{
    if (TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    int i = -1;
    CObject3D* o = meshedit::current(i);
    if (!o) return;
    const float r = o->CalculateRadius();
    const int t = o->nFaces > 0 ? o->Faces[0].nT : 0;
    CObject3D* q = new CObject3D;
    q->Init(5, 2);
    const float pos[5][3] = {{0, 0, -r}, {-r, -r, 0}, {r, -r, 0}, {r, r, 0}, {-r, r, 0}};
    const float map[5][2] = {{0.5f, 0.5f}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int v = 0; v < 5; v++) {
        std::memset(&q->Vertices[v], 0, sizeof(CVertex));
        q->Vertices[v].Stok = vmake(pos[v][0], pos[v][1], pos[v][2]);
        q->Vertices[v].Map.x = map[v][0];
        q->Vertices[v].Map.y = map[v][1];
        q->Vertices[v].tag = v == 0 ? 1 : 0;
    }
    const int faces[2][3] = {{1, 2, 3}, {1, 3, 4}};
    for (int f = 0; f < 2; f++) {
        std::memset(&q->Faces[f], 0, sizeof(CFace));
        q->Faces[f].Init(faces[f][0], faces[f][1], faces[f][2]);
        q->Faces[f].nT = (short)t;
    }
    q->SetFaces();
    q->CalculateNormals(-1);
    meshedit::replace(i, q, KEEP_NOTHING);
}

// 16018 "Interpolate two Objects": halfway between the current and the previous object.
void interpolate(int, int)
{
    if (TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    meshedit::busy();
    int n = 0;
    CObject3D** l = meshedit::list(n);
    const int c = Scene.CurrentWorldObject, p = Scene.PreviousWorldObject;
    CObject3D* a = c >= 0 && c < n ? l[c] : nullptr;
    CObject3D* b = p >= 0 && p < n ? l[p] : nullptr;
    if (!a || !b || a == b) {
        meshedit::message("You must select two different objects.");
        return;
    }
    if (a->nFaces != b->nFaces || a->nVertices != b->nVertices) {
        meshedit::message("The interpolation can not be applied to such different meshes.");
        return;
    }
    if (!meshedit::room(TOGGLE_ADDED != 0)) return;
    meshedit::tooltip("INTERPOLATE");
    CObject3D* m = a->Duplicate2();
    for (int v = 0; v < m->nVertices; v++)
        m->Vertices[v].Stok = vscale(vadd(a->Vertices[v].Stok, b->Vertices[v].Stok), 0.5f);
    m->CalculateNormals(-1);
    m->Coo = vscale(vadd(a->Coo, b->Coo), 0.5f);
    m->Rot = a->Rot;
    resetobjecttags(m);
    const int k = meshedit::append(TOGGLE_ADDED != 0, m);
    Scene.PreviousWorldObject = c;
    Scene.CurrentWorldObject = k;
}

const CommandRow GENERATED[] = {
    {15331, expandMorph, false}, {15861, tesselate2x, false}, {519, bevel, false},
    {16593, pointZero, false},   {16594, pointZero, false},   {16735, fiveQuad, false},
    {16018, interpolate, false},
};

}  // namespace shaperows

CObject3D* BevelledCopy(CObject3D* t) { return shaperows::bevelled(t); }

const CommandRow* MeshEditingCommands(int& count) { return meshedit::rows(shaperows::MESH_EDITING, count); }
const CommandRow* SurfaceToolCommands(int& count) { return meshedit::rows(shaperows::TOOLS, count); }
const CommandRow* GeneratedShapeCommands(int& count) { return meshedit::rows(shaperows::GENERATED, count); }
