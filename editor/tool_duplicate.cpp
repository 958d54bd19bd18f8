/*
 * Duplicates faces, vertices or whole objects according to the selection mode, and counts the
 * textures an object uses. The face and vertex paths read the selection from tag2 and change the
 * current object itself. The object path leaves the copying to DuplicateObjects, once the bone
 * numbers of a single source are in order.
 */
#include "editor/tool_duplicate.h"

#include "animation/bones/tree.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/meshediting.h"
#include "editor/objectcopies.h"
#include "mesh/object3d.h"
#include "modelling/current.h"
#include "scene/zor.h"

#include <vector>

namespace {

void tooltip(const char* text)
{
    if (TooltipMessage) TooltipMessage(text);
}

void duplicateFaces(CObject3D* o)
{
    int selected = 0;
    for (int j = 0; j < o->nFaces; j++) selected += o->Faces[j].tag2 != 0;
    if (selected == 0) {
        POK_INFO("You must select Faces.");
        return;
    }
    tooltip("DUPLICATE FACE(S)");
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = o->Faces[j].tag2;
    if (selected == o->nFaces) {
        POK_INFO("Too much faces selected.");
        return;
    }
    CObject3D* copy = o->DuplicateSelected2(1);
    if (!copy) return;
    copy->Coo = o->Coo;
    copy->Rot = o->Rot;
    copy->Status = o->Status;
    // The source marks are cleared before Add, so that afterwards only the appended faces carry
    // tag2 and a second duplication starts from the copies.
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = o->Faces[j].tag2 = 0;
    for (int j = 0; j < copy->nFaces; j++) {
        copy->Faces[j].tag = 0;
        copy->Faces[j].tag2 = 1;
    }
    o->Add(copy);
    o->Modified = 1;
    ReleaseObject(copy);
}

void duplicateVertices(CObject3D* o)
{
    int selected = 0;
    for (int i = 0; i < o->nVertices; i++) selected += o->Vertices[i].tag2 != 0;
    if (selected == 0) {
        POK_INFO("You must select Vertices.");
        return;
    }
    DuplicateSelectedVertices(o);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
}

// The bones of world object n numbered without gaps, its vertices' matrix slots following.
void sanitizeBones(int n)
{
    ZOR& z = Scene;
    if (TOGGLE_ADDED || n < 0 || n >= z.NbWorldObjects || !z.WorldTrees || !z.WorldTrees[n] || !z.WorldObjects[n]) return;
    CTree* t = z.WorldTrees[n];
    CObject3D* o = z.WorldObjects[n];
    std::vector<int> map((size_t)TREE_VISITED, 0);
    for (int round = 0; round < 64 && t->Sanitize(map.data()); round++) {
        for (int v = 0; v < o->nVertices; v++)
            for (int j = 0; j < 4; j++) {
                const int i = o->Vertices[v].Index[j];
                if (i < TREE_VISITED) o->Vertices[v].Index[j] = (unsigned short)map[(size_t)i];
            }
        o->Modified = 1;
    }
}

void duplicateObjects()
{
    ZOR& z = Scene;
    int count = 0;
    CObject3D** list = ModeObjects(count);
    const int current = z.CurrentWorldObject;
    // False in multi-selection, which therefore skips both the bone renumbering and the change of
    // view distance.
    const bool one = !TOGGLE_SELECTION && current >= 0 && current < count && list[current];
    if (TOGGLE_SELECTION ? count > 0 : one) tooltip("DUPLICATE");
    if (one) sanitizeBones(current);
    const int before = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
    DuplicateObjects(true);
    const int after = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
    // The list must have grown: the view distance stays as it was when no copy was appended.
    if (one && after > before) z.ViewDistance = 10.0f;
    for (int i = 0; i < SCENE_OBJECTS; i++) z.WorldVisible[i] = z.AddedVisible[i] = 1;
}

}  // namespace

void ActDuplcate()
{
    ZOR& z = Scene;
    // Face mode wins if both are on, and neither falls through to duplicating objects, even
    // without a current object.
    if (z.FaceSelectionMode || z.VertexSelection) {
        CObject3D* o = CurrentObject();
        if (!o) return;
        if (z.FaceSelectionMode) duplicateFaces(o);
        else duplicateVertices(o);
        return;
    }
    duplicateObjects();
}

// Marks each number in range once, then counts the marks: faces with nT 3, 3, 7 and -1 give 2.
int numberTex(CObject3D* obj)
{
    if (!obj) return 0;
    bool used[448] = {};
    for (int j = 0; j < obj->nFaces; j++) {
        const int t = obj->Faces[j].nT;
        if (t >= 0 && t < 448) used[t] = true;
    }
    int n = 0;
    for (bool u : used) n += u;
    return n;
}
