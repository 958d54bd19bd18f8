// The executor's cases of object copies, pieces, pairs and links: Duplicate (40165), Detach (264),
// Extract (687), Add to selected (285), Close (325), Link (45100), Unlink (45101); and the shared
// operations of editor/objectcopies.h.
#include "editor/commands.h"
#include "editor/objectcopies.h"

#include "animation/bones/animclass.h"
#include "animation/bones/tree.h"
#include "animation/bones/treefile.h"
#include "animation/objectlinks.h"
#include "animation/objecttags.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cstdio>
#include <vector>

namespace {

const char* NO_VERTICES = "You can not apply such operation without select vertices.";
const char* NO_LINK = "You can not link/unlink those objects.";
const char* NO_LINK_VERTICES = "You can not link/unlink those objects, you must select vertices.";
const char* NOT_ADDED = "You cannot apply this operation with added objects.";
const char* TWO_OBJECTS = "This apply to two objects.";

// The count handed back is a clamped copy, so loops over it stay within SCENE_OBJECTS and the
// scene's own counter is not changed.
CObject3D** listOf(bool added, int& count)
{
    count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (count > SCENE_OBJECTS) count = SCENE_OBJECTS;
    return added ? Scene.AddedObjects : Scene.WorldObjects;
}

// Null for an index outside the list as well as for an empty slot, so callers can pass the current
// or previous index unchecked, -1 included.
CObject3D* at(bool added, int i)
{
    int n = 0;
    CObject3D** list = listOf(added, n);
    return i >= 0 && i < n ? list[i] : nullptr;
}

// Appends o to a list with the slot defaults (an added copy takes its source's collision byte);
// its index, or -1 (o released) when the list is full.
int append(bool added, CObject3D* o, int source)
{
    ZOR& z = Scene;
    // A reference into the scene: the assignment at the end is what makes the new slot part of the
    // list. With 5 objects the new one goes to index 5 and the count becomes 6.
    int& count = added ? z.NbAddedObjects : z.NbWorldObjects;
    if (count >= SCENE_OBJECTS) {
        DeleteSceneMesh(o);
        return -1;
    }
    const int n = count;
    if (added) {
        z.AddedObjects[n] = o;
        z.AddedCollisionShape[n] = source >= 0 ? z.AddedCollisionShape[source] : 0;
        z.AddedVisible[n] = 1;
    } else {
        z.WorldObjects[n] = o;
        z.WorldSmoothing[n] = source >= 0 ? z.WorldSmoothing[source] : 1;
        z.WorldVisible[n] = 1;
        // A new world slot starts without a tree, whatever it held before. A caller that wants the
        // source's tree must set it after append, as DuplicateObjects does.
        z.WorldTrees[n] = nullptr;
        z.NbNodes[n] = 0;
    }
    o->Modified = 1;
    count = n + 1;
    return n;
}

// Copies a tree by storing it to memory and reading it back into a new one, so the two objects do
// not share nodes. Null when there is no root to copy or nothing was written.
CTree* copyTree(CTree* tree)
{
    if (!tree || !tree->Root) return nullptr;
    int nodes = 0;
    // The node count sizes the buffer, so it must be known before Store writes into it.
    tree->GetNbEntries(tree->Root, &nodes);
    std::vector<char> bytes((size_t)TreeStoredSize(nodes));
    const int written = tree->Store(bytes.data());
    if (written <= 0) return nullptr;
    CTree* copy = new CTree;
    copy->MakeEmpty();
    copy->ResetFlags();
    copy->Read(bytes.data(), written);
    if (copy->Root) return copy;
    // A read that gave no root leaves an empty tree, which is released here so that the caller
    // gets either a usable tree or null.
    DeleteSceneTree(copy);
    return nullptr;
}

void markAll()
{
    for (int i = 0; i < Scene.NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (Scene.WorldObjects[i]) Scene.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < Scene.NbAddedObjects && i < SCENE_OBJECTS; i++)
        if (Scene.AddedObjects[i]) Scene.AddedObjects[i]->Modified = 1;
}

void duplicate(int, int)
{
    // Worked out before the call, because DuplicateObjects moves CurrentWorldObject to the copy.
    const bool tip = TOGGLE_SELECTION != 1 && TOGGLE_ADDED != 1 && at(false, Scene.CurrentWorldObject);
    DuplicateObjects(false);
    if (tip) TooltipMessageEditor("DUPLICATE");
}

// Works on the current object only, not on a selection. The tooltip appears in either case, but
// the macro line is written only when faces were really detached.
void detach(int, int)
{
    const bool added = TOGGLE_ADDED == 1;
    if (TOGGLE_SELECTION) return;
    const char* line = added ? "DETACH ADDED" : "DETACH";
    TooltipMessageEditor(line);
    if (DetachSelectedFaces(added)) ScriptEditAppend(line);
}

void extract(int, int)
{
    const bool added = TOGGLE_ADDED == 1;
    if (TOGGLE_SELECTION) return;
    TooltipMessageEditor("EXTRACT");
    ZOR& z = Scene;
    CObject3D* o = at(added, z.CurrentWorldObject);
    if (!o) return;
    int tagged = 0;
    // Copies the selection mark tag2 into tag as 0 or 1 and counts it in one pass: tag2 values 0,
    // 5, 1 give tags 0, 1, 1 and a count of 2. Tags from earlier work are overwritten.
    for (int f = 0; f < o->nFaces; f++) tagged += (o->Faces[f].tag = o->Faces[f].tag2 != 0 ? 1 : 0);
    if (!tagged) return;
    CObject3D* copy = o->DuplicateSelected2(1);
    if (!copy) return;
    for (int f = 0; f < copy->nFaces; f++) copy->Faces[f].tag = copy->Faces[f].tag2 = 0;
    const int source = z.CurrentWorldObject;
    const int k = append(added, copy, source);
    // When the list is full, append has already released the copy, so there is nothing to delete
    // and the current and previous indices stay as they were.
    if (k < 0) return;
    z.PreviousWorldObject = source;
    z.CurrentWorldObject = k;
    ScriptEditAppend("EXTRACT");
}

void addToSelected(int, int)
{
    if (TOGGLE_ADDED != 0 && TOGGLE_ADDED != 1) return;
    TooltipMessageEditor("ADD TO SELECTED");
    AddPreviousToCurrent(TOGGLE_ADDED == 1);
}

// Refused (no line, no record) in added-object mode, without a previous world object other than
// the current one (a lone object would snap onto itself), or without a selected vertex.
void closeClose(int, int)
{
    if (TOGGLE_ADDED) return RefuseCommand(NOT_ADDED);
    CObject3D* a = at(false, Scene.CurrentWorldObject);
    CObject3D* b = at(false, Scene.PreviousWorldObject);
    if (!a || !b || a == b) return RefuseCommand(TWO_OBJECTS);
    if (!CloseOntoPrevious()) RefuseCommand(NO_VERTICES);
}

// The current and previous added objects, different and in the list, in added mode; null after
// the message otherwise.
bool linkPair(int& parent, int& child)
{
    parent = Scene.PreviousWorldObject;
    child = Scene.CurrentWorldObject;
    if (TOGGLE_ADDED != 1 || parent < 0 || child < 0 || parent == child || !at(true, parent) || !at(true, child)) {
        POK_ERRORMESSAGE(NO_LINK);
        return false;
    }
    return true;
}

// Hangs the current added object on the previous one. All checks come before setlink, so a refused
// pair leaves the links alone, and the macro line is written only after setlink has succeeded.
void link(int, int)
{
    int parent = 0, child = 0;
    if (!linkPair(parent, child)) return;
    // Refuses a pair where one is already the Ancestor of the other; the second test keeps the two
    // from being linked in a circle.
    if (Ancestor(child) == parent || Ancestor(parent) == child) {
        POK_ERRORMESSAGE(NO_LINK);
        return;
    }
    if (!Scene.VertexSelection) {
        POK_ERRORMESSAGE(NO_LINK_VERTICES);
        return;
    }
    CObject3D* o = Scene.AddedObjects[child];
    // Brings the placed positions in Calc up to date, since the average below is taken from them.
    o->Calculate();
    double sx = 0, sy = 0, sz = 0;
    int n = 0;
    for (int v = 0; v < o->nVertices; v++) {
        if (!o->Vertices[v].tag2) continue;
        sx += o->Vertices[v].Calc.x, sy += o->Vertices[v].Calc.y, sz += o->Vertices[v].Calc.z;
        n++;
    }
    if (n == 0) {
        POK_ERRORMESSAGE(NO_VERTICES);
        return;
    }
    const CVector p = Scene.AddedObjects[parent]->Coo;
    // The offset runs from the parent's position to the mean of the child's selected vertices.
    // Selected vertices at x 2 and 4 with the parent at x 1 give 3 - 1 = 2. The n == 0 return
    // above keeps this from dividing by zero.
    const CVector offset = vmake((float)(sx / n) - p.x, (float)(sy / n) - p.y, (float)(sz / n) - p.z);
    if (!Scene.setlink(parent, child, offset)) {
        POK_ERRORMESSAGE(NO_LINK);
        return;
    }
    char text[256];
    std::snprintf(text, sizeof text, "OBJS %d %d VECTOR %.3f %.3f %.3f", parent, child, offset.x, offset.y, offset.z);
    ADDSCRIPT("LINK", text);
}

void unlinkObjects(int, int)
{
    int parent = 0, child = 0;
    if (!linkPair(parent, child)) return;
    Scene.unlink(parent, child);
    char text[64];
    std::snprintf(text, sizeof text, "OBJS %d %d", parent, child);
    ADDSCRIPT("UNLINK", text);
}

const CommandRow ROWS[] = {
    {40165, duplicate, true}, {264, detach, true},     {687, extract, true},          {285, addToSelected, true},
    {325, closeClose, true},  {45100, link, true},     {45101, unlinkObjects, true},
};

}  // namespace

// With a selection, each chosen object is copied in place and the current object stays the same.
// Otherwise the current object is copied, raised by 1 in y unless stay is set, and the copy
// becomes current with its source as previous.
void DuplicateObjects(bool stay)
{
    ZOR& z = Scene;
    const bool added = TOGGLE_ADDED == 1;
    if (TOGGLE_SELECTION == 1) {
        int n = 0;
        CObject3D** list = listOf(added, n);
        // n was read before the loop, so the copies appended during it are not visited and copied
        // again.
        for (int i = 0; i < n; i++) {
            if (!WorldObjectSelected[i] || !list[i]) continue;
            CObject3D* copy = list[i]->Duplicate2();
            resetobjecttags(copy);
            if (added && list[i]->SubObject) copy->SubObject = list[i]->SubObject->Duplicate2();
            // The list is full and this copy is already released; further copies would meet the
            // same end, so the loop stops.
            if (append(added, copy, i) < 0) break;
        }
    } else if (CObject3D* o = at(added, z.CurrentWorldObject)) {
        const int source = z.CurrentWorldObject;
        CObject3D* copy = o->Duplicate2();
        resetobjecttags(copy);
        copy->Coo = stay ? o->Coo : vadd(o->Coo, vmake(0, 1, 0));
        const int k = append(added, copy, source);
        if (k >= 0) {
            // Has to follow append, which sets the new slot's tree to null. The index k is also
            // known only from there.
            if (!added) z.WorldTrees[k] = copyTree(z.WorldTrees[source]);
            z.PreviousWorldObject = source;
            z.CurrentWorldObject = k;
        }
    }
    markAll();
    if (z.AnimContainer && z.AnimContainer->active && z.AnimContainer->frame == 1) FLAG_NEWOBJECT = 888;
}


// Merges a copy of the previous object into the current one; the previous object itself stays in
// the list. Afterwards the two indices are swapped, so the object that was merged in is the
// current one.
bool AddPreviousToCurrent(bool added)
{
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject, p = z.PreviousWorldObject;
    CObject3D* C = at(added, c);
    CObject3D* P = at(added, p);
    if (!C || !P || c == p) return false;
    CObject3D* copy = P->Duplicate2();
    const CMatrix Mi = PlacementMatrix(C).Inverse4x4();
    // Takes a point from P's own space to the world and from there into C's space. With no
    // rotation or scale, P at x 5 and C at x 2, a vertex at x 1 is at 6 in the world and becomes 4
    // in C.
    const CMatrix T = PlacementMatrix(P) * Mi;
    for (int v = 0; v < copy->nVertices; v++) copy->Vertices[v].Stok = vmulPoint(copy->Vertices[v].Stok, T);
    // In the world list, when just one of the two has Status 0, the copy's orientation is turned
    // round before the merge.
    if (!added && ((C->Status == 0) != (copy->Status == 0))) copy->InverseOrientation();
    C->Add(copy);
    DeleteSceneMesh(copy);
    C->Modified = 1;
    z.CurrentWorldObject = p;
    z.PreviousWorldObject = c;
    return true;
}

// Moves the whole current object so that its selected vertex lands on the nearest vertex of the
// previous object. Only Coo changes; the stored vertices are untouched.
bool CloseOntoPrevious()
{
    CObject3D* a = at(false, Scene.CurrentWorldObject);
    CObject3D* b = at(false, Scene.PreviousWorldObject);
    if (!a || !b) return false;
    int last = -1;
    for (int v = 0; v < a->nVertices; v++)
        if (a->Vertices[v].tag2) last = v;
    // Before the placed vertices are computed: a refusal leaves the objects as they were.
    if (last < 0) return false;
    a->Calculate();
    b->Calculate();
    const CVector p = a->Vertices[last].Calc;
    float best = 10000000.0f;
    int found = -1;
    for (int v = 0; v < b->nVertices; v++) {
        const CVector d = vsub(b->Vertices[v].Calc, p);
        const float n = d.Norme();
        // The strict comparison keeps the first of several equally near vertices. A vertex at a
        // distance of 10000000 or more is never taken, and with none found the object does not
        // move.
        if (n < best) best = n, found = v;
    }
    if (found < 0) return false;
    a->Coo = vadd(a->Coo, vsub(b->Vertices[found].Calc, p));
    a->Modified = 1;
    return true;
}

// Splits the current object in two: the unselected faces take over its slot and the selected ones
// are appended as a new object, which becomes current.
bool DetachSelectedFaces(bool added)
{
    ZOR& z = Scene;
    const int i = z.CurrentWorldObject;
    CObject3D* o = at(added, i);
    if (!o || o->nFaces < 1) return false;
    int tagged = 0;
    for (int f = 0; f < o->nFaces; f++) tagged += (o->Faces[f].tag = o->Faces[f].tag2 != 0 ? 1 : 0);
    if (!tagged) return false;
    const int count = added ? z.NbAddedObjects : z.NbWorldObjects;
    // Checked before anything is replaced: once the original is deleted, a piece that found no
    // room would be lost. It also means the append below has a free slot.
    if (count >= SCENE_OBJECTS) return false;
    CObject3D* rest = o->DuplicateSelected2(0);
    CObject3D* piece = o->DuplicateSelected2(1);
    if (!rest || !piece) {
        DeleteSceneMesh(rest);
        DeleteSceneMesh(piece);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
        return false;
    }
    for (CObject3D* part : {rest, piece})
        for (int f = 0; f < part->nFaces; f++) part->Faces[f].tag = part->Faces[f].tag2 = 0;
    // Read while the original still exists, as it is deleted two lines below and both parts need
    // its Status.
    const int kind = o->Status;
    (added ? z.AddedObjects : z.WorldObjects)[i] = rest;
    DeleteSceneMesh(o);
    resetobjecttags(rest);
    rest->Status = kind;
    rest->Modified = 1;
    piece->Status = kind;
    resetobjecttags(piece);
    const int k = append(added, piece, i);
    z.PreviousWorldObject = i;
    z.CurrentWorldObject = k;
    return true;
}

const CommandRow* CopyCommands(int& count)
{
    count = (int)(sizeof ROWS / sizeof ROWS[0]);
    return ROWS;
}
