// The object bank and replicate commands: the four banks filled from the current object, a file,
// the replicate or a level of detail; the replicate history filled from objects and banks; the
// bank dialogs; the grid replacement; replacements of objects, groups, leaves, quads and selected
// faces by bank or replicate copies; the junction of a bank object onto faces; population of
// volumes, surfaces and vertices; the impostor grouping and the impostor box.
//
// Every use of a bank entry or of the replicate tests it first: an empty bank refuses with "You
// must set up BANK objects first.", a missing replicate or an index outside the lists with "There
// is nothing to do with your selection.", before anything changes.
#include "editor/commands.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "core/random.h"
#include "editor/bankbrowser.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/undo.h"
#include "editor/vertexbuffers.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/genparams.h"
#include "modelling/groups.h"
#include "modelling/holes.h"
#include "modelling/quadreplace.h"
#include "modelling/replicate.h"
#include "modelling/spray.h"
#include "pointcloud/borderedges.h"
#include "procedural/population.h"
#include "procedural/ribbon.h"
#include "procedural/voxelate.h"
#include "scene/banks.h"
#include "scene/deletion.h"
#include "scene/impostors.h"
#include "scene/zor.h"
#include "textures/reshape.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bankrows {

using namespace meshedit;

const char* const BANK_INVALID = "Your bank object is not valid.";

bool left() { return held(KEY_LEFT_SHIFT); }

CVector lower(CVector a, CVector b) { return vmake(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)); }
CVector upper(CVector a, CVector b) { return vmake(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)); }

// A copy of a bank or replicate object to place on `target`: turned inside out for a world object
// of a non-zero kind, else plain.
CObject3D* copyFor(CObject3D* source, const CObject3D* target)
{
    return !TOGGLE_ADDED && target && target->Status != 0 ? source->Inverse2() : source->Duplicate2();
}

// A bank entry released and emptied.
void clearBank(int k)
{
    if (Bank_Object[k]) ReleaseObject(Bank_Object[k]);
    Bank_Object[k] = nullptr;
}

void fillBank(int k, CObject3D* copy, bool kindZero)
{
    clearBank(k);
    copy->Coo = vmake(0, 0, 0);
    copy->Rot = vmake(0, 0, 0);
    if (kindZero) copy->Status = 0;
    Bank_Object[k] = copy;
}

// ------------------------------------------------------------------ banks from the scene
// 254, 258, 259, 260: the current object into bank k, its macro line.
void getObject(int id, int)
{
    const int k = id == 254 ? 0 : id == 258 ? 1 : id == 259 ? 2 : 3;
    CObject3D* o = current();
    if (!o) return nothing();
    BANK_OBJ_NUMBER = k;
    const bool inverted = !TOGGLE_ADDED && o->Status != 0;
    fillBank(k, inverted ? o->Inverse2() : o->Duplicate2(), inverted);
    ADDSCRIPT("GETBANK", k);
}

// 15600 to 15603: the newest replicate into bank 0 to 3.
void getFromReplicate(int id, int)
{
    if (!ReplicateAdded) return nothing();
    const int k = id - 15600;
    BANK_OBJ_NUMBER = k;
    fillBank(k, ReplicateAdded->Duplicate2(), true);
}

// 15610 to 15613: a copy of bank 0 to 3 pushed into the replicate history, of kind 2.
void setToReplicate(int id, int)
{
    CObject3D* b = Bank_Object[id - 15610];
    if (!b) return nothing();
    CObject3D* c = b->Duplicate2();
    c->Status = 2;
    PushReplicate(c);
}

// 496: the current object, or every selected one in order, pushed into the replicate history.
void toReplicate(int, int)
{
    auto push = [](int, CObject3D* o) { PushReplicate(copyFor(o, o)); };
    if (TOGGLE_SELECTION) return eachSelected(push);
    int i = -1;
    if (CObject3D* o = current(i)) push(i, o);
}

// 15879 (bank 1) and 15878, 15880, 15881: the level of detail of the current added object into
// a bank, its macro line.
void getFromLod(int id, int)
{
    const int k = id - 15878;
    if (!TOGGLE_ADDED) return nothing();
    CObject3D* o = current();
    if (!o) return nothing();
    if (!o->Lod) return message("This Additionnal does not have L.O.D.");
    BANK_OBJ_NUMBER = k;
    CObject3D* c = o->Lod->Duplicate2();
    clearBank(k);
    c->Status = 0;
    Bank_Object[k] = c;
    ADDSCRIPT("GETBANKLOD", k);
}

// ------------------------------------------------------------------ bank dialogs
struct DialogRow {
    int first;            // the bank 0 row; banks 1 to 3 follow
    void (**open)();
    bool restartRandom;
    bool needsBank;
};
const DialogRow DIALOGS[] = {
    {534, &ShapedC, false, true},
    {692, &FractalC, true, true},
    {680, &GridC, false, true},
    {40172, &ImporterBankC, false, false},
    {57101, &PopulatedC, true, true},
};

void bankDialog(int id, int)
{
    for (const DialogRow& r : DIALOGS) {
        if (id < r.first || id > r.first + 3) continue;
        const int k = id - r.first;
        BANK_OBJ_NUMBER = k;
        if (r.needsBank && !Bank_Object[k]) return message(NO_BANK);
        if (r.restartRandom) initrandom();
        if (*r.open) (*r.open)();
        return;
    }
}

// 16347: the population dialog on the current object itself.
void populatedFromSelection(int, int)
{
    BANK_OBJ_NUMBER = -1;
    if (Scene.CurrentWorldObject < 0) return nothing();
    initrandom();
    if (PopulatedC) PopulatedC();
}

// 504 to 507: the details dialog on bank entry 0 to 3; the line carries the settings as they stand when
// it opens.
void proceduralDetails(int id, int)
{
    const int k = id - 504;  // 504 to 507: bank entries 0 to 3
    if (TOGGLE_SELECTION) return;
    if (!current()) return nothing();
    if (!Bank_Object[k]) return message("You must set Bank object relative.");
    BANK_OBJ_NUMBER = k;
    char line[128];
    std::snprintf(line, sizeof line, "PROCEDURALBANK%d %d %d %d %d", k + 1, pmesh_var_keepmapping, pmesh_var_scale,
                  pmesh_var_grid, pmesh_var_decal);
    if (PMeshesC) PMeshesC();
    ADDSCRIPT(line);
}

// 57161 to 57164, 15606, 15608, 15618: the bank impostor dialogs over the current world object.
void impostorDialog(int id, int)
{
    const int bank = id >= 57161 && id <= 57164 ? id - 57161 : id == 15606 ? 0 : 2;
    const int c = Scene.CurrentWorldObject;
    if (!Bank_Object[bank]) return message(NO_BANK);
    if (c < 0 || c >= Scene.NbWorldObjects || !Scene.WorldObjects[c]) return nothing();
    CG_BANK = bank;
    impostors_vertical = id >= 57161 && id <= 57164 ? 0 : id == 15618 ? 666 : 1;
    void (*open)() = id == 15618 ? MeshImpSC : MeshImpC;
    if (open) open();
}

// ------------------------------------------------------------------ grid replacement (549)
void boundedGrid(int, int)
{
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject;
    if (TOGGLE_ADDED || TOGGLE_SELECTION || c < 0 || c >= z.NbWorldObjects || !z.WorldObjects[c]) {
        DropRunningUndoRecord();
        return nothing();
    }
    CObject3D* bank = Bank_Object[0];
    if (!bank) {
        DropRunningUndoRecord();
        return message(NO_BANK);
    }
    BANK_OBJ_NUMBER = 0;
    CObject3D* o = z.WorldObjects[c];
    o->Calculate();
    CVector bmin = vmake(1000000, 1000000, 1000000), bmax = vmake(-1000000, -1000000, -1000000);
    CVector omin = bmin, omax = bmax;
    for (int v = 0; v < bank->nVertices; v++) {
        bmin = lower(bmin, bank->Vertices[v].Stok);
        bmax = upper(bmax, bank->Vertices[v].Stok);
    }
    for (int v = 0; v < o->nVertices; v++) {
        omin = lower(omin, o->Vertices[v].Calc);
        omax = upper(omax, o->Vertices[v].Calc);
    }
    const CVector be = vsub(bmax, bmin), oe = vsub(omax, omin);
    // A bank flat along x or z would give no grid step: refused like an oversized grid.
    if (!(be.x > 0) || !(be.z > 0)) {
        DropRunningUndoRecord();
        return message("You can not apply this without overpassing face and vertex limitation.");
    }
    const CVector P = ProcessGenerateParameters();
    const double fx = std::floor(oe.x / be.x) * 0.5, fz = std::floor(oe.z / be.z) * 0.5;
    const int nx = fx < 2048 ? (int)fx : 2048, nz = fz < 2048 ? (int)fz : 2048;
    if ((long long)(2 * nx + 1) * (2 * nz + 1) + z.NbWorldObjects >= 2048) {
        DropRunningUndoRecord();
        return message("You can not apply this without overpassing face and vertex limitation.");
    }
    DeleteWorldSelected();
    for (int i = 0; i < SCENE_OBJECTS; i++) WorldObjectSelected[i] = 0;
    for (int i = -nx; i <= nx; i++)
        for (int j = -nz; j <= nz; j++) {
            CObject3D* g = bank->Duplicate2();
            g->SetRefTexture();
            std::snprintf(g->Name, sizeof g->Name, "GRID");
            g->Rot = vmake(0, 0, 0);
            g->Coo = vmake(P.x + (float)i * be.x, P.y, P.z + (float)j * be.z);
            const int n = append(false, g);
            z.PreviousWorldObject = z.CurrentWorldObject;
            z.CurrentWorldObject = n;
            z.ViewDistance = 10.0f;
            WorldObjectSelected[n] = 1;
        }
}

// ------------------------------------------------------------------ replacement of objects
// A target replaced by a copy of source keeping its name, placement, kind and scene value.
void replaceBy(int i, CObject3D* source, CVector scale = vmake(1, 1, 1), bool scaled = false)
{
    int n = 0;
    CObject3D** l = list(n);
    CObject3D* old = l[i];
    CObject3D* made = copyFor(source, old);
    if (scaled) {
        CMatrix M, I;
        M.Id();
        M.Scaling(scale);
        I.Id();
        made->Apply(M, I);
    }
    replace(i, made, KEEP_PLACEMENT | KEEP_NAME);
    resetobjecttags(made);
}

template <class F>
void eachTarget(F f)
{
    if (TOGGLE_SELECTION) return eachSelected(f);
    int i = -1;
    if (CObject3D* o = current(i)) f(i, o);
}

// 307 to 310: the targets replaced by bank 0 to 3; the line is recorded before any check.
void replaceByBank(int id, int)
{
    static const char* const LINES[4] = {"REPLACE1", "REPLACE2", "REPLACE3", "REPLACE4"};
    static const char* const TIPS[4] = {"REPLACE WITH BANK 1", "REPLACE WITH BANK 2", "REPLACE WITH BANK 3",
                                        "REPLACE WITH BANK 4"};
    const int k = id - 307;
    ADDSCRIPT(LINES[k]);
    CObject3D* b = Bank_Object[k];
    if (!b) return nothing();
    if (!b->Name[0] || std::strlen(b->Name) >= sizeof b->Name)
        std::snprintf(b->Name, sizeof b->Name, "%s", TOGGLE_ADDED ? "ADDED" : "WORLD");
    tooltip(TIPS[k]);
    eachTarget([b](int i, CObject3D*) { replaceBy(i, b); });
}

// 15580, 15715, 15716: the targets replaced by the replicate, standing on the old floor (Up) or
// hanging from the old ceiling (Down).
void replaceByReplicate(int id, int)
{
    CObject3D* r = ReplicateAdded;
    if (!r) return nothing();
    tooltip("REPLACE WITH REPLICATE");
    eachTarget([id, r](int i, CObject3D* old) {
        CVector omin, omax, rmin, rmax;
        if (id != 15580) {
            old->Calculate();
            BoxCalc(old, omin, omax);
        }
        replaceBy(i, r);
        if (id == 15580) return;
        r->Calculate();
        BoxCalc(r, rmin, rmax);
        int n = 0;
        CObject3D* made = list(n)[i];
        made->Coo.y = id == 15715 ? omin.y - rmin.y : omax.y - rmax.y;
    });
}

CVector boxSize(CObject3D* o)
{
    CVector mn = vmake(1e6f, 1e6f, 1e6f), mx = vmake(-1e6f, -1e6f, -1e6f);
    for (int v = 0; v < o->nVertices; v++) {
        mn = lower(mn, o->Vertices[v].Stok);
        mx = upper(mx, o->Vertices[v].Stok);
    }
    return o->nVertices ? vsub(mx, mn) : vmake(0, 0, 0);
}

// 16820: each target replaced by the bank object of its size within 5 % (among several, a later
// one taken on a draw above 70); Shift fits the copy to the target's box.
void replaceByMatchingBank(int, int)
{
    CVector D[4];
    bool any = false;
    for (int b = 0; b < 4; b++)
        if (Bank_Object[b]) D[b] = boxSize(Bank_Object[b]), any = true;
    if (!any) return nothing();
    tooltip("REPLACE WITH ALL BANKS");
    const bool fit = left();
    eachTarget([&](int i, CObject3D* old) {
        const CVector S = boxSize(old);
        const float s = (S).Norme();
        int choice = -1;
        for (int b = 0; b < 4; b++) {
            if (!Bank_Object[b] || !(std::fabs(s - (D[b]).Norme()) < 0.05f * s)) continue;
            if (choice < 0) choice = b;
            else if (std::rand() % 100 > 70) choice = b;
        }
        if (choice < 0) return;
        const CVector d = D[choice];
        const CVector k = vmake(d.x > 0 ? S.x / d.x : 1, d.y > 0 ? S.y / d.y : 1, d.z > 0 ? S.z / d.z : 1);
        replaceBy(i, Bank_Object[choice], k, fit);
    });
}

// 15696 to 15699 (banks 0 to 3) and 16200 (the replicate): the selected faces replaced by a copy
// of the source, moved onto them unless Shift is held.
void replaceFaces(int id, int)
{
    const bool rep = id == 16200;
    if (!rep) BANK_OBJ_NUMBER = id - 15696;
    CObject3D* source = rep ? ReplicateAdded : Bank_Object[id - 15696];
    if (!source) return message(rep ? "You must insert a valid Replicate." : "You must insert a valid Bank Object.");
    int index = -1;
    CObject3D* o = current(index);
    if (!o) return;
    busy();
    tooltip("REPLACE FACE(S)");
    // Counted before the selection is copied into the tags, so that a refusal leaves them.
    int tagged = 0;
    for (int f = 0; f < o->nFaces; f++) tagged += o->Faces[f].tag2 != 0;
    if (tagged == 0) return message(NO_FACES);
    if (tagged == o->nFaces) return message("Too much faces selected.");
    marksFromSelection(o);
    // The selected faces' centre, each face the mean of its corners.
    CVector centre = vmake(0, 0, 0);
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& c = o->Faces[f];
        if (!c.tag) continue;
        centre = vadd(centre, vscale(vadd(vadd(o->Vertices[c.v0].Stok, o->Vertices[c.v1].Stok), o->Vertices[c.v2].Stok),
                                   1.0f / 3.0f));
    }
    centre = vscale(centre, 1.0f / (float)tagged);
    CObject3D* C = copyFor(source, o);
    for (int f = 0; f < C->nFaces; f++) C->Faces[f].tag = 0, C->Faces[f].tag2 = 1;
    if (!left())
        for (int v = 0; v < C->nVertices; v++) C->Vertices[v].Stok = vadd(C->Vertices[v].Stok, centre);
    CObject3D* R = o->DuplicateSelected2(0);
    if (!R) R = o->Duplicate2();
    clearFaceMarks(R);
    R->Add(C);
    replace(index, R, KEEP_PLACEMENT | KEEP_NAME);
    ReleaseObject(C);
}

// ------------------------------------------------------------------ junction onto faces
// 16413 to 16417 (banks 0 to 3, the replicate) and 16418 (the previous object, in place).
void junction(int id, int)
{
    if (TOGGLE_SELECTION) return nothing();
    if (!Scene.FaceSelectionMode) return message("You must select Faces to replace.");
    const bool inPlace = id == 16418;
    int n = 0;
    CObject3D** l = list(n);
    CObject3D* src = nullptr;
    if (inPlace) {
        const int p = Scene.PreviousWorldObject;
        src = p >= 0 && p < n ? l[p] : nullptr;
        if (!src) return;
    } else {
        src = id == 16417 ? ReplicateAdded : Bank_Object[id - 16413];
        if (!src) return message("Object to Add undefined.");
    }
    int index = -1;
    CObject3D* o = current(index);
    if (!o || o == src) return;
    if (!inPlace && !room(TOGGLE_ADDED != 0)) return;
    // The face tags and the vertex tags the copies of the faces write, as they were: given back
    // when the junction is refused.
    std::vector<int> tags((size_t)o->nFaces), vertexTags((size_t)o->nVertices);
    for (int f = 0; f < o->nFaces; f++) tags[(size_t)f] = o->Faces[f].tag;
    for (int v = 0; v < o->nVertices; v++) vertexTags[(size_t)v] = o->Vertices[v].tag;
    auto refuse = [&](const char* text) {
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = tags[(size_t)f];
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = vertexTags[(size_t)v];
        message(text);
    };
    marksFromSelection(o);
    CObject3D* S = o->DuplicateSelected2(1);
    if (!S) return refuse("You must Select Faces to replace.");
    // The side is the current object's, read before the object is replaced by its other faces.
    const float s = !TOGGLE_ADDED && o->Status != 0 ? -1.0f : 1.0f;
    CObject3D* P = inPlace ? src : src->Duplicate2();
    // A graft without an open border (no vertex selected by the flattening) could not be joined:
    // refused before the faces are cut out.
    CVector M = vmake(0, 0, 0);
    if (!inPlace) {
        FlattenEdgesSelect(P, 1, 0);
        int marked = 0;
        for (int v = 0; v < P->nVertices; v++)
            if (P->Vertices[v].tag2) M = vadd(M, P->Vertices[v].Stok), marked++;
        if (!marked) {
            ReleaseObject(P);
            ReleaseObject(S);
            return refuse("No object can be added.");
        }
        M = vscale(M, 1.0f / (float)marked);
    }
    // The other faces replace the current object once the junction is made: a junction that
    // cannot be made leaves the scene as it was.
    CObject3D* R = o->DuplicateSelected2(0);
    S->Calculate();
    CVector C = vmake(0, 0, 0), N = vmake(0, 0, 0);
    for (int f = 0; f < S->nFaces; f++) {
        const CFace& c = S->Faces[f];
        C = vadd(C, vscale(vadd(vadd(S->Vertices[c.v0].Calc, S->Vertices[c.v1].Calc), S->Vertices[c.v2].Calc), 1.0f / 3.0f));
        N = vadd(N, c.Norm);
    }
    if (S->nFaces) C = vscale(C, 1.0f / (float)S->nFaces);
    if (N.Norme() > 0) N.Normalise();
    if (s > 0) S->InverseOrientation();
    FlattenEdgesSelect(S, 1, 0);
    if (inPlace) FlattenEdgesSelect(P, 1, 0);
    const CVector dir = vscale(N, -s);
    auto done = [&](CObject3D* J) {
        ReleaseObject(S);
        if (!J) {
            if (R) ReleaseObject(R);
            if (!inPlace) ReleaseObject(P);
            refuse("No object can be added.");
            return false;
        }
        if (R) replace(index, R, KEEP_PLACEMENT | KEEP_NAME);
        return true;
    };
    if (inPlace) {
        P->Calculate();
        CObject3D* J = CalulatejonctionReplace(S, P, dir);
        if (!done(J)) return;
        if (append(TOGGLE_ADDED != 0, J) >= 0) tooltip("JUNCTION TO OBJECT");
        return;
    }
    CMatrix O;
    O.Id();
    O.Orientation_y(vmake(0, 0, 0), dir);
    O.EulersDegrees(&P->Rot.x, &P->Rot.y, &P->Rot.z);
    P->Coo = vsub(C, vscale(vmulPoint(M, O), 1.2f));
    P->Calculate();
    CObject3D* J = CalulatejonctionReplace(S, P, dir);
    if (!done(J)) return;
    append(TOGGLE_ADDED != 0, P);
    CloseTagTagged(J, P);
    for (int v = 0; v < P->nVertices; v++) P->Vertices[v].tag2 = 1;
    for (int f = 0; f < P->nFaces; f++) P->Faces[f].tag2 = 0;
    for (int f = 0; f < J->nFaces; f++) J->Faces[f].tag2 = 1;
    // J's world positions into P's frame.
    CMatrix Pm, Jm, Pinv;
    Pm.Id();
    Pm.RotationDegre(P->Rot.x, P->Rot.y, P->Rot.z);
    Pm.Translation(P->Coo);
    Pinv.Inverse4x4(Pm);
    Jm.Id();
    Jm.RotationDegre(J->Rot.x, J->Rot.y, J->Rot.z);
    Jm.Translation(J->Coo);
    const CMatrix T = Jm * Pinv;
    for (int v = 0; v < J->nVertices; v++) J->Vertices[v].Stok = vmulPoint(J->Vertices[v].Stok, T);
    J->InverseOrientation();
    P->Add(J);
    ReleaseObject(J);
    P->Modified = 1;
    Scene.FaceSelectionMode = 0;
    Scene.VertexSelection = 1;
    if (SendMessage) SendMessage(1, 12, 40202, 3), SendMessage(1, 12, 40096, 1);
    tooltip("JUNCTION TO OBJECT");
}

// ------------------------------------------------------------------ replacement inside objects
// 16201 to 16210: groups (Shift) or leaves of the current object replaced by bank copies, the
// mapping-coordinate forms by leaves along the mapping, 16205 and 16210 by the replicate.
void insideGroups(int id, int)
{
    const bool rep = id == 16205 || id == 16210;
    const bool mapcoord = id >= 16206;
    const int k = rep ? -1 : (mapcoord ? id - 16206 : id - 16201);
    if (!rep) {
        BANK_OBJ_NUMBER = k;
        if (!Bank_Object[k]) return message(BANK_INVALID);
    }
    if (TOGGLE_SELECTION) return nothing();
    CObject3D* o = current();
    if (!o) return nothing();
    if (rep && !ReplicateAdded) return nothing();
    busy();
    CObject3D* M = rep ? ReplicateAdded : copyFor(Bank_Object[k], o);
    if (mapcoord) ReplaceLeavesByReplicate(o, M, 1);
    else if (left()) ReplaceGroupByReplicate(o, M);
    else ReplaceLeavesByReplicate(o, M, 0);
    o->Modified = 1;
    if (!rep) ReleaseObject(M);
}

// 16388 to 16391: the face groups inside the current object replaced by the replicate or quads.
void insideReplace(int id, int)
{
    if (TOGGLE_SELECTION) return nothing();
    CObject3D* o = current();
    if (!o) return;
    const bool quads = id >= 16390;
    if (!quads && !ReplicateAdded) return nothing();
    busy();
    const int random = (id - 16388) % 2, bottom = left() ? 0 : 1;
    if (quads) ReplaceInsideQuads(o, random, bottom);
    else ReplaceInsideReplicate(o, ReplicateAdded, random, bottom, 0);
    o->Modified = 1;
}

// 16250 to 16254: the tagged quads of the current object replaced by oriented copies of bank 0 to
// 3 or of the replicate.
void quads(int id, int)
{
    if (TOGGLE_SELECTION) return nothing();
    CObject3D* o = current();
    if (!o) return nothing();
    CObject3D* model = id == 16254 ? ReplicateAdded : Bank_Object[id - 16250];
    busy();
    if (!model) return nothing();
    ReplaceQuadsByMeshOriented(o, model, left() ? 1 : 0, side(o));
    o->Modified = 1;
}

// The value dialog's number (0 when cancelled or missing).
float scaleValue(bool prompt) { return askValue(prompt ? "Choose Scale !" : nullptr, ScaleC); }

// The twelve scalings of the groups inside objects.
struct ScaleRow {
    int id;
    void (*tool)(float, int);
    int type;
};
const ScaleRow SCALES[] = {
    {15683, BasicScaleInsideObjects, 0},        {16081, BasicScaleInsideObjects, 1},
    {16377, BasicScaleInsideObjectsVertical, 0}, {16378, BasicScaleInsideObjectsVertical, 1},
    {16431, BasicScaleInsideObjects, 2},        {16445, BasicScaleInsideObjects, 3},
    {15720, BasicScaleInsideObjectsRandom, 0},  {16082, BasicScaleInsideObjectsRandom, 1},
    {16379, BasicScaleInsideObjectsRandomVertical, 0}, {16380, BasicScaleInsideObjectsRandomVertical, 1},
    {16432, BasicScaleInsideObjectsRandom, 2},  {16444, BasicScaleInsideObjectsRandom, 3},
};

void scaleInside(int id, int)
{
    for (const ScaleRow& r : SCALES) {
        if (r.id != id) continue;
        const float v = scaleValue(true);
        if (!(v > 0)) return;
        busy();
        r.tool(v, r.type);
        if (CObject3D* o = current()) o->Modified = 1;
        tooltip("SCALE INSIDE");
        return;
    }
}

// ------------------------------------------------------------------ population
// The bank population, the vertex population and their toolbar state.
void population(int id, int)
{
    const bool vertexRow = id < 15723 || id > 15726;
    // The rows that ask a scale ask it once the guards have passed.
    const bool scaled = id >= 16795 && id <= 16814;
    float v = -1.0f;
    if (vertexRow && scaled && Scene.VertexSelection && ReplicateAdded) {
        v = scaleValue(id >= 16810);
        if (!(v > 0)) return;
    }
    if (!vertexRow && (!Bank_Object[id - 15723] || TOGGLE_SELECTION)) return nothing();
    const int wasVertex = Scene.VertexSelection;
    PopulationCommand(id, v);
    if (!vertexRow || !wasVertex || !ReplicateAdded || Scene.VertexSelection) return;
    if (SendMessage) {
        if (TOGGLE_ADDED && TOGGLE_SELECTION) SendMessage(1, 12, 40164, 3);
        SendMessage(1, 12, 40202, 1);
    }
}

void voxelPopulation(int id, int)
{
    if (TOGGLE_SELECTION || !ReplicateAdded) return nothing();
    VoxelateCommand(id);
}

// 15869, 15872, 16345: the shaped copies along the outline, left selected; 15873, 15875, 15877:
// the shaped object from a fixed figure.
void shaped(int id, int)
{
    if (id == 15869 || id == 15872) BANK_OBJ_NUMBER = id - 15869;
    if (id == 16345 && Scene.CurrentWorldObject < 0) return nothing();
    const int before = TOGGLE_SELECTION;
    RibbonCommand(id);
    if (id <= 15872 || id == 16345)
        if (TOGGLE_SELECTION && !before && SendMessage) SendMessage(1, 12, 40179, 3);
}

// ------------------------------------------------------------------ impostors
void grouping(int, int)
{
    if (!TOGGLE_ADDED || TOGGLE_SELECTION || Scene.RenderMode != 0) return nothing();
    ImpostorsGrouping(Scene.CurrentWorldObject);
    tooltip("GROUPING FOR IMPOSTORS");
}

void groupingAll(int, int)
{
    if (Scene.RenderMode != 0) return nothing();
    ImpostorsGroupingAll();
    tooltip("GROUPING ALL IMPOSTORS");
}

void restore(int, int)
{
    if (Scene.RenderMode == 0) RestoreImpostors();
    else nothing();
    tooltip("RESTORE ALL IMPOSTORS");
}

void markAllModified()
{
    for (int i = 0; i < Scene.NbWorldObjects; i++)
        if (Scene.WorldObjects[i]) Scene.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < Scene.NbAddedObjects; i++)
        if (Scene.AddedObjects[i]) Scene.AddedObjects[i]->Modified = 1;
}

// 57215: the added objects that share the current one's referent selected.
void relativeImpostors(int, int)
{
    ZOR& z = Scene;
    const int n = z.NbAddedObjects;
    int c = z.CurrentWorldObject;
    if (n <= 0 || c < 0 || c >= n || !z.AddedObjects[c]) {
        nothing();
        SET_TOGGLE_SELECTION();
        return;
    }
    if (SendMessage) SendMessage(1, 12, 40179, 3), SendMessage(1, 12, 40164, 3);
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (z.WorldObjects[i]) z.WorldObjects[i]->Modified = 1;
    const int r = z.AddedObjects[c]->Referent;
    if (r >= 0 && r < n) {
        z.PreviousWorldObject = c;
        z.CurrentWorldObject = c = r;
    }
    for (int i = 0; i < n; i++) {
        WorldObjectSelected[i] = 0;
        if (!z.AddedObjects[i]) continue;
        z.AddedObjects[i]->Modified = 1;
        if (z.AddedObjects[i]->Referent == c) {
            WorldObjectSelected[i] = 1;
            TOGGLE_ADDED = TOGGLE_SELECTION = BIDULE_SELECTED = 1;
        }
    }
    WorldObjectSelected[c] = 1;
    SET_TOGGLE_SELECTION();
}

// 15831: an impostor cube at the current added object, naming it in its attribute text.
void impostorBox(int, int)
{
    ZOR& z = Scene;
    if (!TOGGLE_ADDED) return nothing();
    int c = -1;
    CObject3D* cur = current(c);
    if (!cur || !room(true)) return nothing();
    tooltip("CREATE IMPOSTOR");
    CObject3D* o = new CObject3D;
    o->Cube(0.5f, 0.5f, 0.5f);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 1023;
    std::snprintf(o->Name, sizeof o->Name, "IMP%d", c);
    o->nKeys = 0;
    o->Rot = vmake(0, 0, 0);
    o->Coo = cur->Coo;
    char text[sizeof cur->Name + 32];
    std::snprintf(text, sizeof text, "IMPOSTORNAME \"%s\"", cur->Name);
    std::free(o->KeyNames);
    o->KeyNames = strdup(text);
    o->Status = 0;
    const int n = append(true, o);
    z.CurrentWorldObject = n;
    z.ViewDistance = 8.0f;
    markAllModified();
}

const CommandRow BANKS[] = {
    {254, getObject, true}, {258, getObject, true}, {259, getObject, true}, {260, getObject, true},
    {15600, getFromReplicate, false}, {15601, getFromReplicate, false}, {15602, getFromReplicate, false},
    {15603, getFromReplicate, false},
    {15610, setToReplicate, false}, {15611, setToReplicate, false}, {15612, setToReplicate, false},
    {15613, setToReplicate, false},
    {496, toReplicate, true},
    {15878, getFromLod, false}, {15879, getFromLod, false}, {15880, getFromLod, false}, {15881, getFromLod, false},
    {534, bankDialog, true}, {535, bankDialog, true}, {536, bankDialog, true}, {537, bankDialog, true},
    {692, bankDialog, true}, {693, bankDialog, true}, {694, bankDialog, true}, {695, bankDialog, true},
    {680, bankDialog, true}, {681, bankDialog, true}, {682, bankDialog, true}, {683, bankDialog, true},
    {40172, bankDialog, true}, {40173, bankDialog, true}, {40174, bankDialog, true}, {40175, bankDialog, true},
    {57101, bankDialog, true}, {57102, bankDialog, true}, {57103, bankDialog, true}, {57104, bankDialog, true},
    {16347, populatedFromSelection, false},
    {504, proceduralDetails, true}, {505, proceduralDetails, true}, {506, proceduralDetails, true},
    {507, proceduralDetails, true},
    {57161, impostorDialog, true}, {57162, impostorDialog, true}, {57163, impostorDialog, true},
    {57164, impostorDialog, true}, {15606, impostorDialog, false}, {15608, impostorDialog, false},
    {15618, impostorDialog, false},
    {549, boundedGrid, true},
    {307, replaceByBank, true}, {308, replaceByBank, true}, {309, replaceByBank, true}, {310, replaceByBank, true},
    {15580, replaceByReplicate, false}, {15715, replaceByReplicate, false}, {15716, replaceByReplicate, false},
    {16820, replaceByMatchingBank, false},
    {15696, replaceFaces, true}, {15697, replaceFaces, true}, {15698, replaceFaces, true}, {15699, replaceFaces, true},
    {16200, replaceFaces, false},
    {16413, junction, false}, {16414, junction, false}, {16415, junction, false}, {16416, junction, false},
    {16417, junction, false}, {16418, junction, false},
    {16201, insideGroups, true}, {16202, insideGroups, true}, {16203, insideGroups, true}, {16204, insideGroups, true},
    {16205, insideGroups, true}, {16206, insideGroups, true}, {16207, insideGroups, true}, {16208, insideGroups, true},
    {16209, insideGroups, true}, {16210, insideGroups, true},
    {16388, insideReplace, true}, {16389, insideReplace, true}, {16390, insideReplace, true},
    {16391, insideReplace, true},
    {16250, quads, true}, {16251, quads, true}, {16252, quads, true}, {16253, quads, true}, {16254, quads, true},
    {15683, scaleInside, true}, {16081, scaleInside, true}, {16377, scaleInside, true}, {16378, scaleInside, true},
    {16431, scaleInside, true}, {16445, scaleInside, true}, {15720, scaleInside, true}, {16082, scaleInside, true},
    {16379, scaleInside, true}, {16380, scaleInside, true}, {16432, scaleInside, true}, {16444, scaleInside, true},
    {15723, population, true}, {15724, population, true}, {15725, population, true}, {15726, population, true},
    {15888, population, false}, {15807, population, false}, {15808, population, false}, {15809, population, false},
    {15810, population, false},
    {15670, voxelPopulation, true}, {15671, voxelPopulation, true}, {15672, voxelPopulation, true},
    {15673, voxelPopulation, true}, {15674, voxelPopulation, true}, {15675, voxelPopulation, true},
    {15869, shaped, false}, {15872, shaped, false}, {16345, shaped, false}, {15873, shaped, false},
    {15875, shaped, false}, {15877, shaped, false},
    {57213, grouping, true}, {15722, groupingAll, false}, {57003, restore, true}, {57215, relativeImpostors, true},
    {15831, impostorBox, false},
};

// The vertex population rows of five IDs each (5, 10, 25, 50 and 80 %).
const int VERTEX_FIRSTS[] = {16392, 16650, 16655, 16795, 16800, 16805, 16810};

}  // namespace bankrows

void FillBank(int k, CObject3D* copy, bool kindZero) { bankrows::fillBank(k, copy, kindZero); }

const CommandRow* BankCommands(int& count)
{
    static std::vector<CommandRow> rows = [] {
        using namespace bankrows;
        std::vector<CommandRow> r(std::begin(BANKS), std::end(BANKS));
        for (int first : VERTEX_FIRSTS)
            for (int k = 0; k < 5; k++) r.push_back({first + k, population, false});
        return r;
    }();
    count = (int)rows.size();
    return rows.data();
}
