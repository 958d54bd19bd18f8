// The executor's cases that work on the selected vertices of the current object (doubling, edge
// splitting, collapsing, hole closing, short-face selection, unused-vertex removal), that merge,
// dissociate, separate and arrange objects, and that duplicate faces, add morph keys, randomise
// vertices and lay dirt overlays.
#include "editor/commands.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "core/random.h"
#include "core/vector.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/meshediting.h"
#include "editor/objectcopies.h"
#include "editor/undo.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/borders.h"
#include "modelling/bumprelief.h"
#include "modelling/cleanup.h"
#include "modelling/genparams.h"
#include "modelling/groups.h"
#include "modelling/holes.h"
#include "modelling/mapping.h"
#include "modelling/parts.h"
#include "modelling/welding.h"
#include "scene/deletion.h"
#include "scene/zor.h"
#include "textures/separation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vertexrows {

using meshedit::KEY_LEFT_COMMAND;
using meshedit::KEY_LEFT_SHIFT;
using meshedit::eachSelected;

const char* const NO_VERTICES = "You can not apply such operation without select vertices.";

// A refusal: the command leaves no line (RefuseCommand).
void noVertices() { RefuseCommand(NO_VERTICES); }

// The current object of a vertex command, or null (and the user told) outside the vertex
// selection mode.
CObject3D* vertexObject(int& index)
{
    if (!Scene.VertexSelection) {
        noVertices();
        return nullptr;
    }
    return meshedit::current(index);
}

CObject3D* vertexObject()
{
    int i = -1;
    return vertexObject(i);
}

int selectedVertices(const CObject3D* o)
{
    int k = 0;
    for (int v = 0; v < o->nVertices; v++) k += o->Vertices[v].tag2 != 0;
    return k;
}

// The morph key records of o rebuilt for its new vertex array: vertex j takes the records of old
// vertex from[j].
void remapKeys(CObject3D* o, const std::vector<int>& from)
{
    const size_t n = from.size();
    for (int k = 0; k < o->nKeys && k < 1024; k++) {
        float* old = o->Keys[k];
        if (!old) continue;
        float* keys = new float[n * 6];
        for (size_t j = 0; j < n; j++) std::memcpy(&keys[6 * j], &old[6 * from[j]], 6 * sizeof(float));
        delete[] old;
        o->Keys[k] = keys;
    }
}

// Appends copies of the selected vertices (selection tag 1) after the others (selection tags and
// working tags of the old ones cleared); the old vertex i records its copy's index in its working
// tag. Returns the old count.
int appendSelectedCopies(CObject3D* o, bool clearGroups)
{
    const int n = o->nVertices, s = selectedVertices(o);
    CVertex* v = new CVertex[(size_t)(n + s)];
    std::vector<int> from((size_t)(n + s));
    int j = n;
    for (int i = 0; i < n; i++) {
        v[i] = o->Vertices[i];
        v[i].tag = v[i].tag2 = 0;
        if (clearGroups) v[i].group = 0;
        from[(size_t)i] = i;
    }
    for (int i = 0; i < n; i++)
        if (o->Vertices[i].tag2) {
            v[j] = o->Vertices[i];
            v[j].tag2 = 1;
            v[i].tag = j;
            from[(size_t)j] = i;
            j++;
        }
    remapKeys(o, from);
    delete[] o->Vertices;
    o->Vertices = v;
    o->nVertices = n + s;
    o->NeighboursValid = 0;
    return n;
}

// ------------------------------------------------------------------ vertices
// 15773 "Double Vertices": the mesh cut open along the selected vertices; the faces on the
// positive side of the plane through them take the copies.
void doubleVertices(int, int)
{
    CObject3D* o = vertexObject();
    if (!o) return;
    const int s = selectedVertices(o);
    if (o->nVertices == 0 || s == 0) {
        noVertices();
        return;
    }
    CVector c = vmake(0, 0, 0);
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag2) c = vadd(c, o->Vertices[v].Stok);
    c = vscale(c, 1.0f / (float)s);
    auto sel = [o](int v) { return o->Vertices[v].tag2 != 0; };
    int P = -1, Q = -1;
    for (int f = 0; f < o->nFaces && P < 0; f++) {
        const CFace& x = o->Faces[f];
        if (sel(x.v0) && sel(x.v1)) P = x.v0, Q = x.v1;
        else if (sel(x.v2) && sel(x.v0)) P = x.v2, Q = x.v0;
        else if (sel(x.v1) && sel(x.v2)) P = x.v1, Q = x.v2;
    }
    // No face with two selected vertices: no plane to cut along.
    if (P < 0) {
        noVertices();
        return;
    }
    const CVector n = vdirection(vcross(vsub(o->Vertices[P].Stok, c), vsub(o->Vertices[Q].Stok, c)));
    const float d = vdot(n, c);
    for (int f = 0; f < o->nFaces; f++) {
        CFace& x = o->Faces[f];
        x.tag = sel(x.v0) || sel(x.v1) || sel(x.v2) ? 1 : 0;
        if (x.tag) {
            const CVector m = vscale(vadd(vadd(o->Vertices[x.v0].Stok, o->Vertices[x.v1].Stok), o->Vertices[x.v2].Stok),
                                     1.0f / 3.0f);
            if (vdot(n, m) - d < 0) x.tag = 0;
        }
        x.tag2 = (short)x.tag;
    }
    appendSelectedCopies(o, true);
    for (int f = 0; f < o->nFaces; f++) {
        CFace& x = o->Faces[f];
        if (!x.tag) continue;
        for (int* k : {&x.v0, &x.v1, &x.v2})
            if (*k < o->nVertices && o->Vertices[*k].tag > 0 && o->Vertices[*k].tag2 == 0) *k = o->Vertices[*k].tag;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Modified = 1;
}

// 268: copies of the selected vertices that no face uses.
void duplicateVertices(int, int)
{
    CObject3D* o = vertexObject();
    if (!o) return;
    if (o->nVertices == 0 || selectedVertices(o) == 0) {
        noVertices();
        return;
    }
    DuplicateSelectedVertices(o);
}

// 266 "Split Edges": the edges between selected vertices split, the object replaced in its slot.
void splitEdges(int, int)
{
    int i = -1;
    CObject3D* o = vertexObject(i);
    if (!o) return;
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = o->Vertices[v].tag2;
    if (o->nVertices == 0 || selectedVertices(o) == 0) {
        noVertices();
        return;
    }
    meshedit::replace(i, o->SplitEdges2(), meshedit::KEEP_PLACEMENT);
}

// The k selected vertices onto their mean position; with `mapping` their mapping pairs onto their
// mean too.
void collapseSelected(CObject3D* o, int k, bool mapping)
{
    CVector m = vmake(0, 0, 0);
    float u = 0, w = 0;
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag2) {
            m = vadd(m, o->Vertices[v].Stok);
            u += o->Vertices[v].Map.x;
            w += o->Vertices[v].Map.y;
        }
    m = vscale(m, 1.0f / (float)k);
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag2) {
            o->Vertices[v].Stok = m;
            if (mapping) {
                o->Vertices[v].Map.x = u / (float)k;
                o->Vertices[v].Map.y = w / (float)k;
            }
        }
}

// 16366 "Close Vertices": the selected vertices onto their mean (not welded).
void closeVertices(int, int)
{
    CObject3D* o = vertexObject();
    if (!o) return;
    const int k = selectedVertices(o);
    if (k > 0 && k < o->nVertices) {
        collapseSelected(o, k, meshedit::held(KEY_LEFT_SHIFT));
    }
    o->Modified = 1;
}

// 16039 "Triangulate Close Selected Topology".
void closeHole(int, int)
{
    if (TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    CObject3D* o = meshedit::current();
    if (!o) return;
    const float side = !TOGGLE_ADDED && o->Status != 0 ? -1.0f : 1.0f;
    // A failed triangulation has already rewritten marks: the command's own record puts them
    // back, and the selection mode stays.
    const uint32_t record = UndoSerial();
    if (CloseObjectSelectedVertex(o, side, meshedit::held(KEY_LEFT_SHIFT)) != 0) {
        UndoOwnRecord(record - 1);
        meshedit::message("Triangulation failed, try to 'flatten', or 'remove artefacts'.");
        return;
    }
    o->Modified = 1;
    Scene.FaceCreationMode = 0;
    Scene.VertexSelection = 0;
    Scene.FaceSelectionMode = 1;
    if (SendMessage) {
        SendMessage(1, 12, 40096, 3);
        SendMessage(1, 12, 40222, 1);
        SendMessage(1, 12, 40202, 1);
    }
    meshedit::tooltip("CLOSE BASIC HOLE");
}

// 16038 "Set Tag Under Length": the faces whose three edges are all shorter than the length.
void facesUnderLength(int, int)
{
    if (TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    std::snprintf(choicevalue_str, sizeof choicevalue_str, "Choose Length !");
    choice_value = 0.0f;
    if (!LenghtC) return;
    RETURNOFTHEREVENANT = 0;
    LenghtC();
    if (!WaitDialogAnswer()) return;
    const float L = choice_value;
    CObject3D* o = meshedit::current();
    if (!(L > 0) || !o || o->nFaces == 0) return;
    for (int f = 0; f < o->nFaces; f++) {
        CFace& x = o->Faces[f];
        x.tag = x.tag2 = 0;
        const CVector& a = o->Vertices[x.v0].Stok;
        const CVector& b = o->Vertices[x.v1].Stok;
        const CVector& c = o->Vertices[x.v2].Stok;
        if (std::sqrt(vdist2(a, b)) < L && std::sqrt(vdist2(b, c)) < L && std::sqrt(vdist2(c, a)) < L) x.tag2 = 1;
    }
}

// 15775 "(CLEAN) Suppress unused Vertices".
void cleanVertices(int, int)
{
    if (Scene.NbWorldObjects == 0 && Scene.NbAddedObjects == 0) {
        meshedit::nothing();
        return;
    }
    if (TOGGLE_SELECTION) {
        meshedit::message("You can not apply this without overpassing face and vertex limitation.");
        return;
    }
    if (CObject3D* o = meshedit::current()) CleanVertices(o);
}

const CommandRow VERTICES[] = {
    {15773, doubleVertices, false}, {268, duplicateVertices, false}, {266, splitEdges, false},
    {16366, closeVertices, false},  {16039, closeHole, false},       {16038, facesUnderLength, false},
    {15775, cleanVertices, false},
};

// ------------------------------------------------------------------ merging and separation
// The merged kind of world objects: 0 over 2 over 1.
int mergedKind(const std::vector<CObject3D*>& objects)
{
    int kind = 1;
    for (CObject3D* o : objects)
        if (o->Status == 2) kind = 2;
    for (CObject3D* o : objects)
        if (o->Status == 0) kind = 0;
    return kind;
}

// The selected objects of the active list merged into one "MERGED" object appended at the end
// and made current; the sources leave the list. False when nothing is selected.
bool mergeSelected()
{
    const bool added = TOGGLE_ADDED != 0;
    int n = 0;
    CObject3D** l = meshedit::list(n);
    std::vector<CObject3D*> objects;
    long long nv = 0, nf = 0;
    for (int i = 0; i < n; i++)
        if (WorldObjectSelected[i] && l[i]) {
            objects.push_back(l[i]);
            nv += l[i]->nVertices;
            nf += l[i]->nFaces;
        }
    if (objects.empty()) return false;
    const int kind = added ? 2 : mergedKind(objects);
    CGenerator* gt = new CGenerator((int)std::min<long long>(nv + 150000, 1 << 30), (int)std::min<long long>(nf + 50000, 1 << 30));
    for (CObject3D* o : objects) {
        o->Set();
        const bool turn = !added && o->Status != 0;
        if (turn) o->InverseOrientation();
        gt->Add(o);
        if (turn) o->InverseOrientation();
    }
    CObject3D* built = gt->pResObjet();
    delete gt;
    for (int i = n - 1; i >= 0; i--)
        if (WorldObjectSelected[i] && l[i]) {
            WorldObjectSelected[i] = 0;
            if (added) DeleteAddedbyNum(i);
            else DeleteWorldbyNum(i);
        }
    if (!built) return true;
    CObject3D* r = !added && kind != 0 ? built->Inverse2() : built->Duplicate2();
    ReleaseObject(built);
    std::snprintf(r->Name, sizeof r->Name, "MERGED");
    if (!added) {
        resetobjecttags(r);
        r->Status = kind;
    }
    r->Coo = r->Centered();  // the vertices' mean, which they were moved by
    r->Rot = vmake(0, 0, 0);
    if (added) r->Status2 = 2;
    const int k = meshedit::append(added, r);
    Scene.CurrentWorldObject = k;
    return true;
}

// The skeleton merge of 40119: b brought into a's space and joined to it; a's bone nodes follow.
void mergeSkeleton(int ia, int ib)
{
    CObject3D* a = Scene.WorldObjects[ia];
    CObject3D* b = Scene.WorldObjects[ib];
    CMatrix m;
    m.Id();
    m.RotationDegre(a->Rot);
    m.Translation(a->Coo);
    const CMatrix mi = m.Inverse4x4();
    b->Calculate();
    for (int v = 0; v < b->nVertices; v++) b->Vertices[v].Stok = vmulPoint(b->Vertices[v].Calc, mi);
    CGenerator* gt = new CGenerator(a->nVertices + b->nVertices + 150000, a->nFaces + b->nFaces + 50000);
    gt->Add(a);
    const bool turn = (a->Status == 0) != (b->Status == 0);
    if (turn) b->InverseOrientation();
    gt->Add(b);
    CObject3D* r = gt->pResObjet();
    delete gt;
    const CVector coo = a->Coo, rot = a->Rot;
    const int kind = a->Status;
    CNode* nodes[1024];
    std::memcpy(nodes, Scene.Nodes[ia], sizeof nodes);
    const int16_t count = Scene.NbNodes[ia];
    std::memset(Scene.Nodes[ia], 0, sizeof nodes);
    Scene.NbNodes[ia] = 0;
    DeleteWorldbyNum(std::max(ia, ib));
    DeleteWorldbyNum(std::min(ia, ib));
    if (!r) return;
    std::snprintf(r->Name, sizeof r->Name, "MERGED");
    r->CalculateNormals(-1);
    r->Coo = coo;
    r->Rot = rot;
    r->Status = kind;
    resetobjecttags(r);
    const int k = meshedit::append(false, r);
    std::memcpy(Scene.Nodes[k], nodes, sizeof nodes);
    Scene.NbNodes[k] = count;
    Scene.CurrentWorldObject = k;
}

void clampAndRefresh()
{
    int n = 0;
    meshedit::list(n);
    if (Scene.CurrentWorldObject >= n) Scene.CurrentWorldObject = n - 1;
    if (Scene.PreviousWorldObject >= n) Scene.PreviousWorldObject = n - 1;
    for (int i = 0; i < Scene.NbWorldObjects; i++) Scene.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < Scene.NbAddedObjects; i++) Scene.AddedObjects[i]->Modified = 1;
}

void endSelection()
{
    std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
    TOGGLE_SELECTION = 0;
    BIDULE_SELECTED = 0;
}

// 40119 "Merge": world objects only.
void merge(int, int)
{
    if (!MergeWorldObjects()) meshedit::nothing();
}

// 15717 "Dissociate Object to Elements".
void dissociateElements(int, int)
{
    meshedit::busy();
    if (TOGGLE_SELECTION) mergeSelected();
    endSelection();
    if (meshedit::current()) DissociateElements();
    if (TOGGLE_SELECTION && SendMessage) SendMessage(1, 12, 40179, 3);
    meshedit::tooltip("DISSOCIATE ELEMENTS");
}

// 40208 "Merge Vertices to Single".
void mergeSingle(int, int)
{
    int i = -1;
    CObject3D* o = vertexObject(i);
    if (!o) return;
    meshedit::busy();
    const int k = selectedVertices(o);
    if (o->nFaces == 0) {
        // A point cloud: the selected points become their mean, in the first of them.
        if (k == 0) {
            noVertices();
            return;
        }
        CVector m = vmake(0, 0, 0);
        float c[4] = {0, 0, 0, 0};
        int first = -1;
        for (int v = 0; v < o->nVertices; v++)
            if (o->Vertices[v].tag2) {
                if (first < 0) first = v;
                m = vadd(m, o->Vertices[v].Stok);
                c[0] += o->Vertices[v].Diffuse.r, c[1] += o->Vertices[v].Diffuse.g;
                c[2] += o->Vertices[v].Diffuse.b, c[3] += o->Vertices[v].Diffuse.a;
            }
        CVertex& f = o->Vertices[first];
        f.Stok = vscale(m, 1.0f / (float)k);
        f.Diffuse.Init(c[0] / (float)k, c[1] / (float)k, c[2] / (float)k, c[3] / (float)k);
        f.tag2 = 0;
        int j = 0;
        for (int v = 0; v < o->nVertices; v++)
            if (!o->Vertices[v].tag2) o->Vertices[j++] = o->Vertices[v];
        o->nVertices = j;
        o->Modified = 1;
        return;
    }
    if (meshedit::held(KEY_LEFT_COMMAND)) {
        // The band between two border loops of the selection, as a new object of the list.
        CObject3D* band = UnselectNonEdgesMergeSingle(o);
        if (!band) {
            noVertices();
            return;
        }
        const bool added = TOGGLE_ADDED != 0;
        if (!meshedit::room(added)) {
            ReleaseObject(band);
            return;
        }
        backup_undo(added ? 5555 : 3666777, 0);
        Scene.CurrentWorldObject = meshedit::append(added, band);
        ResetWO(band);
        return;
    }
    if (k == 0 || k == o->nVertices) {
        noVertices();
        return;
    }
    meshedit::replace(i, MergedSelectedVertices(o, !meshedit::held(KEY_LEFT_SHIFT)), meshedit::KEEP_PLACEMENT);
}

void separationMessage(int r, bool errors)
{
    if (r < 0) meshedit::message("Only single textured mesh.");
    else if (r > 0 && errors) meshedit::message("An error has occured.");
}

// 15839 "Separate Textures Plain Object and Pack".
void separate(int, int)
{
    CObject3D* o = meshedit::current();
    if (!o) return;
    meshedit::busy();
    if (!TOGGLE_SELECTION) {
        // The vertices and faces are sorted along the longest axis before the islands are looked
        // for: when none is found, the command's own record puts the object back, so that the
        // error changes nothing and leaves no record.
        const uint32_t record = UndoSerial();
        const int r = SeparateTexturesObject(o, 1);
        if (r > 0) UndoOwnRecord(record - 1);
        separationMessage(r, true);
        return;
    }
    bool same = true;
    eachSelected([&](int, CObject3D* s) { same = same && s->nFaces == o->nFaces; });
    if (!same) {
        meshedit::message("Selected Objects must have same number of faces and vertices.");
        return;
    }
    const int r = SeparateTexturesObject(o, 0);
    separationMessage(r, true);
    if (r != 0) return;
    eachSelected([o](int, CObject3D* s) {
        if (s == o || s->nFaces == 0) return;
        for (int f = 0; f < s->nFaces; f++) {
            CFace& d = s->Faces[f];
            const CFace& from = o->Faces[f];
            d.nT = from.nT;
            s->Vertices[d.v0].Map = o->Vertices[from.v0].Map;
            s->Vertices[d.v1].Map = o->Vertices[from.v1].Map;
            s->Vertices[d.v2].Map = o->Vertices[from.v2].Map;
        }
        s->Modified = 1;
    });
}

// 16046, 16291, 15840: the multi-texture separations of the current object.
void separateMulti(int id, int)
{
    if (TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    CObject3D* o = meshedit::current();
    if (!o) return;
    meshedit::busy();
    const int r = id == 16046   ? SeparateTexturesObjectMulti(o)
                  : id == 16291 ? SeparateTexturesObjectMultiBlocs(o)
                                : SeparateTexturesObjectParts(o);
    separationMessage(r, id != 15840);
}

// 15641 "Re-organize to grid": the selected added objects on a square grid, largest first.
void organizeGrid(int, int)
{
    if (!TOGGLE_SELECTION || Scene.NbAddedObjects == 0 || !TOGGLE_ADDED) {
        meshedit::nothing();
        return;
    }
    std::vector<CObject3D*> sorted;
    float R = 0;
    eachSelected([&](int, CObject3D* o) {
        sorted.push_back(o);
        R = std::max(R, o->CalculatePlanarRadius());
    });
    if (sorted.empty()) return;
    for (size_t i = 0; i < sorted.size(); i++)
        for (size_t j = i + 1; j < sorted.size(); j++)
            if (sorted[j]->nFaces > sorted[i]->nFaces) std::swap(sorted[i], sorted[j]);
    const int side = std::max(1, (int)std::sqrt((float)sorted.size())), half = side / 2;
    const float spacing = 1.5f * R;
    for (size_t k = 0; k < sorted.size(); k++) {
        const int q = (int)k / side - half, r = (int)k % side - half;
        sorted[k]->Coo = vmake((float)q * spacing, 0, (float)r * spacing);
        sorted[k]->Modified = 1;
    }
}

const CommandRow MERGING[] = {
    {40119, merge, false},          {15717, dissociateElements, false}, {40208, mergeSingle, false},
    {15839, separate, false},       {16046, separateMulti, false},      {16291, separateMulti, false},
    {15840, separateMulti, false},  {15641, organizeGrid, false},
};

// ------------------------------------------------------------------ faces, keys, dirt
// 15695 "Duplicate Faces": copies of the selected faces join the object, selected in their place.
void duplicateFaces(int, int)
{
    CObject3D* o = meshedit::current();
    if (!o) return;
    if (o->nFaces == 0 || meshedit::marksFromSelection(o) == 0) {
        meshedit::message(meshedit::NO_FACES);
        return;
    }
    CObject3D* d = o->DuplicateSelected2(1);
    if (!d) d = o->Duplicate2();
    meshedit::clearFaceMarks(o);
    for (int f = 0; f < d->nFaces; f++) {
        d->Faces[f].tag = 0;
        d->Faces[f].tag2 = 1;
    }
    o->Add(d);
    ReleaseObject(d);
    meshedit::tooltip("DUPLICATE FACES");
}

// 15000 "Double Faces".
void doubleFaces(int, int)
{
    int n = 0;
    meshedit::list(n);
    if (n == 0 || TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    int i = -1;
    CObject3D* o = meshedit::current(i);
    if (!o) return;
    meshedit::replace(i, DoubleSelectedFaces(o), meshedit::KEEP_PLACEMENT);
    ADDSCRIPT("DOUBLE");
}

// 15656 "Detach All Close".
void detachAllClose(int, int)
{
    if (TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    if (meshedit::current()) DetachAllFacesGroupingSelected();
}

// 16829 "Add to selected as Key": the previous object's shape as a morph key of the current one.
void addAsKey(int, int)
{
    int n = 0;
    CObject3D** l = meshedit::list(n);
    const int c = Scene.CurrentWorldObject, p = Scene.PreviousWorldObject;
    if (c == p || c < 0 || c >= n || p < 0 || p >= n || !l[c] || !l[p]) return;
    meshedit::busy();
    meshedit::tooltip("ADD TO SELECTED AS KEY");
    const bool added = TOGGLE_ADDED != 0;
    const bool same = l[c]->nVertices == l[p]->nVertices && l[c]->nFaces == l[p]->nFaces;
    if (same && l[c]->nKeys < 1024) {
        l[c]->AddAsKey(l[p]);
        l[c]->Modified = 1;
    } else {
        meshedit::message("Objects must have same number of Vertices and Faces.");
    }
    if (same != added) std::swap(Scene.CurrentWorldObject, Scene.PreviousWorldObject);
}

// 16830 "Morph as Door selected Vertices": four keys turning about the vertical line through the
// selected vertices' mean, at 22, 45, 67 and 90 degrees.
void doorKeys(int, int)
{
    CObject3D* o = meshedit::current();
    if (!o) return;
    int k = 0;
    float x = 0, z = 0;
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag2) {
            x += o->Vertices[v].Stok.x;
            z += o->Vertices[v].Stok.z;
            k++;
        }
    if (k == 0 || o->nKeys + 4 > 1024) {
        meshedit::nothing();
        return;
    }
    meshedit::busy();
    meshedit::tooltip("MORPH SELECTED AS DOOR KEY");
    const CVector hinge = vmake(x / (float)k, 0, z / (float)k);
    for (int i = 1; i <= 4; i++) {
        const int a = (90 * i) / 4;
        CMatrix m, r, t;
        m.Id();
        m.Translation(vscale(hinge, -1.0f));
        r.Id();
        r.RotationDegre(0, (float)a, 0);
        m.Mul(r);
        t.Id();
        t.Translation(hinge);
        m.Mul(t);
        CMatrix mn;
        mn.Id();
        mn.RotationDegre(0, (float)a, 0);
        for (int v = 0; v < o->nVertices; v++) {
            o->Vertices[v].Calc = vmulPoint(o->Vertices[v].Stok, m);
            o->Vertices[v].NormCalc = vmulDir(o->Vertices[v].Norm, mn);
        }
        o->AddCalcAsKey(o);
    }
    o->Modified = 1;
}

// 15688 to 15691 "Randomize Vertices": the fixed random table restarted, so a replay moves the
// vertices the same way.
void randomize(int id, int)
{
    const float f = id == 15688 ? 1.0f : id == 15691 ? 0.5f : id == 15689 ? 2.0f : 4.0f;
    const char* line = id == 15688 ? "RANDOMIZE" : id == 15691 ? "RANDOMIZE05" : id == 15689 ? "RANDOMIZE2" : "RANDOMIZE4";
    meshedit::busy();
    initrandom();
    if (TOGGLE_SELECTION) {
        meshedit::tooltip("RANDOMIZE");
        eachSelected([f](int, CObject3D* o) {
            Randomize(o, f);
            o->Modified = 1;
        });
    } else if (CObject3D* o = meshedit::current()) {
        meshedit::tooltip("RANDOMIZE");
        Randomize(o, f);
        o->Modified = 1;
    }
    ADDSCRIPT(line);
}

// 16412 "Make Dirty with Texture": a thin copy of the selected faces, textured with the selected
// texture, as a new added object drawn after the others.
void dirt(int, int)
{
    if (TOGGLE_SELECTION) return;
    CObject3D* o = meshedit::current();
    if (!o) return;
    const int slot = SELECTED_TEXTURE >= 0 ? CORRESPONDACE_TEXTURE[SELECTED_TEXTURE] : -1;
    if (slot < 0) {
        meshedit::message("You must Select a Texture.");
        return;
    }
    TEXTURE_NT = slot;
    if (meshedit::marksFromSelection(o) == 0) {
        meshedit::message("You must select Faces to Dirt.");
        return;
    }
    if (!meshedit::room(true)) return;
    meshedit::tooltip("DIRTY");
    CObject3D* d = o->DuplicateSelected2(1);
    if (!d) return;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
    o->Modified = 1;
    const float s = (float)meshedit::side(o) * SMALLF3;
    for (int v = 0; v < d->nVertices; v++) d->Vertices[v].Stok = vadd(d->Vertices[v].Stok, vscale(d->Vertices[v].Norm, s));
    for (int f = 0; f < d->nFaces; f++) {
        d->Faces[f].tag = d->Faces[f].tag2 = 0;
        d->Faces[f].nT = (short)slot;
    }
    CObject3D* n = ConvertLinear(d, SMALLF, 1000.0f);
    ReleaseObject(d);
    if (!n) return;
    n->PlanarMappingBound();
    for (int f = 0; f < n->nFaces; f++) n->Faces[f].Flag = 1;
    n->Coo = o->Coo;
    n->Rot = o->Rot;
    std::free(n->KeyNames);
    n->KeyNames = strdup("DRAW AFTER");
    std::snprintf(n->Name, sizeof n->Name, "DIRT");
    meshedit::append(true, n);
}

const CommandRow FACES[] = {
    {15695, duplicateFaces, false}, {15000, doubleFaces, false}, {15656, detachAllClose, false},
    {16829, addAsKey, false},       {16830, doorKeys, false},    {15688, randomize, false},
    {15691, randomize, false},      {15689, randomize, false},   {15690, randomize, false},
    {16412, dirt, false},
};

}  // namespace vertexrows

void DuplicateSelectedVertices(CObject3D* o)
{
    vertexrows::appendSelectedCopies(o, false);
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag2 == 0) o->Vertices[v].tag = 0;
    o->SetFaces();
    o->Modified = 1;
}

CObject3D* MergedSelectedVertices(CObject3D* o, bool mapping)
{
    const int k = vertexrows::selectedVertices(o);
    if (k == 0 || k == o->nVertices) return nullptr;
    vertexrows::collapseSelected(o, k, mapping);
    CObject3D* r = ConvertLinear(o, SMALLF, SMALLF);
    if (r) ResetWO(r);
    return r;
}

bool MergeWorldObjects()
{
    using namespace vertexrows;
    if (TOGGLE_ADDED) return true;
    if (!TOGGLE_SELECTION) {
        const int c = Scene.CurrentWorldObject, p = Scene.PreviousWorldObject, n = Scene.NbWorldObjects;
        if (c < 0 || c >= n || p < 0 || p >= n || c == p || !Scene.WorldObjects[c] || !Scene.WorldObjects[p]) return true;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        WorldObjectSelected[c] = WorldObjectSelected[p] = 1;
        const bool nc = Scene.NbNodes[c] > 0, np = Scene.NbNodes[p] > 0;
        if (nc != np) {
            if (!meshedit::room(false)) return true;
            mergeSkeleton(nc ? c : p, nc ? p : c);
            clampAndRefresh();
            endSelection();
            if (SendMessage) SendMessage(1, 12, 40179, 1);
            return true;
        }
    }
    Scene.ResetWorldObjectsAndTexturesSuperRendu();
    bool any = false;
    for (int i = 0; i < Scene.NbWorldObjects && !any; i++) any = WorldObjectSelected[i] && Scene.WorldObjects[i];
    if (any) mergeSelected();
    clampAndRefresh();
    endSelection();
    if (SendMessage) SendMessage(1, 12, 40179, 1);
    return any;
}

const CommandRow* VertexCommands(int& count) { return meshedit::rows(vertexrows::VERTICES, count); }
const CommandRow* MergeCommands(int& count) { return meshedit::rows(vertexrows::MERGING, count); }
const CommandRow* FaceCopyCommands(int& count) { return meshedit::rows(vertexrows::FACES, count); }
