// Impostor grouping and restoring of the added objects of Scene.
#include "scene/impostors.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "scene/attributetext.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Swaps duplicate added objects of Scene for small cube placeholders and back. Grouping finds
// duplicates with OBJ_Compare, renames their source, lets ReplaceAdddedWithTag put a cube in each
// duplicate's slot and then runs FSM_Execute, which links each cube to its source through
// ImpostorIndex. Later grouping and RestoreImpostors read that link. Objects are replaced within
// their slot, so an object keeps its index throughout. Added turns an index out of range or an
// empty slot into null, which the callers test.
CObject3D* Added(int i) {
    ZOR& z = Scene;
    return i >= 0 && i < z.NbAddedObjects && i < SCENE_OBJECTS ? z.AddedObjects[i] : nullptr;
}

// The name field holds 128 bytes: longer names are cut at 127 characters.
void SetName(CObject3D* o, const std::string& name) {
    const size_t n = name.size() < sizeof o->Name - 1 ? name.size() : sizeof o->Name - 1;
    memcpy(o->Name, name.data(), n);
    o->Name[n] = 0;
}

// Bounded by the field size, so a name that fills the field without a closing zero is still read
// within it.
std::string NameOf(const CObject3D* o) { return std::string(o->Name, strnlen(o->Name, sizeof o->Name)); }

// An impostor's source, when it names an existing added object other than itself.
int SourceOf(int i) {
    CObject3D* o = Added(i);
    if (!o) return -1;
    const int m = o->ImpostorIndex;
    return m != i && Added(m) ? m : -1;
}

}  // namespace

bool OBJ_Compare(CObject3D* a, CObject3D* b) {
    if (!a || !b) return false;
    if (a->Env != b->Env) return false;
    if (a->nFaces != b->nFaces || a->nVertices != b->nVertices) return false;
    for (int f = 0; f < a->nFaces; f++) {
        // Faces are compared in stored order: the same shape with its faces listed in another
        // order does not match.
        const CFace& p = a->Faces[f];
        const CFace& q = b->Faces[f];
        if (p.v0 != q.v0 || p.v1 != q.v1 || p.v2 != q.v2 || p.nT != q.nT) return false;
    }
    for (int v = 0; v < a->nVertices; v++) {
        const CVector& p = a->Vertices[v].Stok;
        const CVector& q = b->Vertices[v].Stok;
        // The negated equality makes a NaN coordinate count as different, even when an object is
        // compared with itself.
        if (!(p.x == q.x && p.y == q.y && p.z == q.z)) return false;  // exact, no tolerance
    }
    return true;
}

void ReplaceAdddedWithTag(int source, int i, int t) {
    ZOR& z = Scene;
    CObject3D* old = Added(i);
    CObject3D* s = Added(source);
    // With source equal to i the source would be deleted while its name is still needed below.
    if (!old || !s || source == i) return;
    // Copied out now because old is deleted before the placeholder that takes these values exists.
    const CVector coo = old->Coo, rot = old->Rot;
    const int status = old->Status2;
    DeleteReferentOntheFly(&z, i);  // a virtual object's row goes with the object it stood for
    DeleteSceneMesh(z.AddedObjects[i]);
    CObject3D* o = new CObject3D;
    z.AddedObjects[i] = o;
    o->Cube(0.5f, 0.5f, 0.5f);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)t;
    SetName(o, "TAG" + NameOf(s));
    o->nKeys = 0;
    o->Env = 0;
    o->SceneGroup = z.SceneId;
    o->Rot = rot;
    o->Coo = coo;
    o->Status2 = status;
    o->Modified = 1;
    free(o->KeyNames);
    // The old text goes to free and the new one comes from strdup, so KeyNames has to stay a
    // malloc-family block.
    o->KeyNames = strdup(("IMPOSTORNAME \"" + NameOf(s) + "\"").c_str());
}

void ReplaceAdddedWithTag(int i, int t) { ReplaceAdddedWithTag(Scene.CurrentWorldObject, i, t); }

namespace {

// Groups the identical objects around r; base: rename r "BASEIMP<r>", else append r to its name.
void GroupAround(int r, bool base) {
    ZOR& z = Scene;
    CObject3D* src = Added(r);
    if (!src || src->ImpostorIndex >= 0) return;
    // Indices are collected before anything is replaced, so every comparison is made against the
    // untouched scene.
    std::vector<int> marked;
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = Added(i);
        if (i != r && o && o->ImpostorIndex < 0 && OBJ_Compare(o, src)) marked.push_back(i);
    }
    // Leaving before the rename keeps the name of an object without duplicates as it was.
    if (marked.empty()) return;
    // The rename must precede the replacements, which copy the source's name. With r = 7 and base
    // set, the source becomes "BASEIMP7", the cubes "TAGBASEIMP7" and their text IMPOSTORNAME
    // "BASEIMP7"; without base, "Chair" becomes "Chair7".
    SetName(src, (base ? std::string("BASEIMP") : NameOf(src)) + std::to_string(r));
    // The cubes take the texture of the source's first face, or texture 0 when it has no faces.
    const int t = src->nFaces > 0 ? src->Faces[0].nT : 0;
    for (int i : marked) ReplaceAdddedWithTag(r, i, t);
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (Added(i)) FSM_Execute(&z, i, 0);
}

}  // namespace

void ImpostorsGrouping(int) { GroupAround(Scene.CurrentWorldObject, false); }

void ImpostorsGroupingBase(int n) { GroupAround(n, true); }

void ImpostorsGroupingAll() {
    ZOR& z = Scene;
    z.ResetWorldObjectsAndTexturesSuperRendu();
    std::vector<char> candidate;
    for (int i = 0; i < z.NbAddedObjects; i++) {
        const int n = z.NbAddedObjects;
        // Rebuilt for each i, because grouping around an earlier object changes the ImpostorIndex
        // links. If 0 and 2 match, and 1 and 3 match, pass 0 turns 2 into a cube, pass 1 turns 3
        // into one, and passes 2 and 3 find impostors and do nothing.
        candidate.assign((size_t)n, 1);
        for (int k = 0; k < n; k++) {
            CObject3D* o = Added(k);
            if (!o) continue;
            const int m = o->ImpostorIndex;
            if (m >= 0) {
                candidate[(size_t)k] = 0;
                if (m < n) candidate[(size_t)m] = 0;
            }
            // Selection only stops an object from becoming a source; GroupAround does not look at
            // it, so a selected object can still be replaced as a duplicate of another.
            if (TOGGLE_SELECTION && WorldObjectSelected[k]) candidate[(size_t)k] = 0;
        }
        CObject3D* o = Added(i);
        if (o && o->ImpostorIndex < 0 && candidate[(size_t)i]) ImpostorsGroupingBase(i);
    }
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (z.WorldObjects[i]) z.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (Added(i)) Added(i)->Modified = 1;
}

void ImpostorsGroupingSelect() {
    ZOR& z = Scene;
    const int n = z.NbAddedObjects < SCENE_OBJECTS ? z.NbAddedObjects : SCENE_OBJECTS;
    if (n <= 0) return;
    memset(WorldObjectSelected, 0, sizeof(int) * (size_t)n);
    const int sel = z.CurrentWorldObject;
    CObject3D* selected = Added(sel);
    for (int i = 0; i < n; i++) {
        CObject3D* o = Added(i);
        if (!o) continue;
        o->Modified = 1;
        // OBJ_Compare returns false for a null selected, so without a valid current object nothing
        // gets marked.
        if (i == sel || OBJ_Compare(o, selected)) WorldObjectSelected[i] = 1;
    }
    TOGGLE_SELECTION = 1;
    if (SendMessage) SendMessage(1, 12, 40179, 3);
}

void RestoreImpostors() {
    ZOR& z = Scene;
    int restored = 0;
    for (int i = 0; i < z.NbAddedObjects; i++) {
        if (TOGGLE_SELECTION && !WorldObjectSelected[i]) continue;
        CObject3D* old = Added(i);
        const int m = SourceOf(i);
        // Ordinary objects are passed over, and so are impostors whose source slot is empty or is
        // their own.
        if (!old || old->ImpostorIndex < 0 || m < 0) continue;
        // The copy is made and placed before the placeholder is deleted, since position and
        // rotation are read from old.
        CObject3D* copy = z.AddedObjects[m]->Duplicate2();
        copy->Coo = old->Coo;
        copy->Rot = old->Rot;
        copy->Modified = 1;
        DeleteReferentOntheFly(&z, i);
        DeleteSceneMesh(z.AddedObjects[i]);
        z.AddedObjects[i] = copy;
        restored++;
    }
    if (restored == 0) POK_NOTHING();
}
