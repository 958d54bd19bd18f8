// The executor's cases over added objects: several merged into one "MERGED" object (an instance
// brings its base object's mesh at its own placement), metaball objects turned back into plain
// ones, the flat drawing toggled, attribute texts cleared, and a selection-context line written
// into the current added object's text.
#include "editor/commands.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/attributekeywords.h"
#include "editor/meshediting.h"
#include "editor/toolbarstate.h"
#include "editor/vertexbuffers.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/frustumtags.h"
#include "scene/attributetext.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace addedmergecmds {

using namespace meshedit;

bool validAdded(int i) { return i >= 0 && i < Scene.NbAddedObjects && Scene.AddedObjects[i]; }

// The base object added object i instances, or null when it instances none.
CObject3D* baseOf(int i)
{
    const int b = Scene.AddedObjects[i]->ImpostorIndex;
    return b != i && validAdded(b) ? Scene.AddedObjects[b] : nullptr;
}

// Added object i released with everything the scene holds for it; the last added object takes its
// slot (its links, buffers and tables following it) with its selection flag.
void releaseIntoLast(int i)
{
    const int last = Scene.NbAddedObjects - 1;
    if (i != last) {
        MoveAddedTo(last, i);
        MoveAddedTo(i + 1, last);
        WorldObjectSelected[i] = WorldObjectSelected[last];
    }
    WorldObjectSelected[last] = 0;
    DeleteAddedbyNum(last);
}

// 15669: the selected added objects (without multi-selection the current and the previous one)
// merged into one added object "MERGED" of kind 2, placed at the centre of its vertices.
void merge(int, int)
{
    // Selection flags and indices name added objects only while the added list is active.
    if (!TOGGLE_ADDED) return nothing();
    const int n = Scene.NbAddedObjects;
    if (!TOGGLE_SELECTION) {
        const int c = Scene.CurrentWorldObject, p = Scene.PreviousWorldObject;
        if (c == p || !validAdded(c) || !validAdded(p)) return;
        std::fill(WorldObjectSelected, WorldObjectSelected + n, 0);
        WorldObjectSelected[c] = WorldObjectSelected[p] = 1;
    } else {
        bool any = false;
        for (int i = 0; i < n; i++) any = any || (WorldObjectSelected[i] && Scene.AddedObjects[i]);
        if (!any) return nothing();
    }
    Scene.ResetWorldObjectsAndTexturesSuperRendu();
    long long V = 0, F = 0;
    for (int i = 0; i < n; i++) {
        if (!WorldObjectSelected[i] || !Scene.AddedObjects[i]) continue;
        FSM_Execute(&Scene, i, 0);
        const CObject3D* source = baseOf(i) ? baseOf(i) : Scene.AddedObjects[i];
        V += source->nVertices;
        F += source->nFaces;
    }
    CGenerator* GT = new CGenerator((int)std::min<long long>(V + 150000, 1 << 30), (int)std::min<long long>(F + 50000, 1 << 30));
    for (int i = 0; i < n; i++) {
        if (!WorldObjectSelected[i] || !Scene.AddedObjects[i]) continue;
        CObject3D* o = Scene.AddedObjects[i];
        if (CObject3D* base = baseOf(i)) {
            CMatrix M;
            M.Id();
            M.RotationDegre(o->Rot);
            M.Translation(o->Coo);
            base->Calculate(&M, &M);
            GT->AddCalc(base);
        } else {
            o->Calculate();
            GT->AddCalc(o);
        }
    }
    for (int i = 0; i < n; i++) {
        DELETEVERTEXBUFFER(Scene.AddedVB[i]);
        Scene.AddedVB[i] = nullptr;
    }
    for (int i = 0; i < Scene.NbAddedObjects;) {
        if (WorldObjectSelected[i] && Scene.AddedObjects[i]) releaseIntoLast(i);
        else i++;
    }
    // The deletion of the last added object leaves the added mode; the merged one comes back.
    TOGGLE_ADDED = 1;
    CObject3D* merged = GT->pResObjet();
    delete GT;
    if (merged) {
        std::snprintf(merged->Name, sizeof merged->Name, "MERGED");
        CObject3D* copy = merged->Duplicate2();
        ReleaseObject(merged);
        resetobjecttags(copy);
        copy->Status = 2;
        Scene.CurrentWorldObject = append(true, copy);
        copy->Coo = copy->Centered();
        copy->Rot = vmake(0, 0, 0);
        copy->Modified = 1;
    } else if (Scene.NbAddedObjects == 0) {
        TOGGLE_ADDED = 0;
    }
    TOGGLE_SELECTION = 0;
    BIDULE_SELECTED = 0;
    if (SendMessage) SendMessage(1, 12, 40179, 1);
    SetEnablingStateToolBar();
    std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
    for (int i = 0; i < Scene.NbWorldObjects; i++)
        if (Scene.WorldObjects[i]) Scene.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < Scene.NbAddedObjects; i++)
        if (Scene.AddedObjects[i]) Scene.AddedObjects[i]->Modified = 1;
}

// 16333 "Convert Metaballs to Objects": metaball targets become exterior plain objects; the
// metaball meshes are computed again.
void metaballsToObjects(int, int)
{
    tooltip("CONVERT FROM METABALLS");
    eachTarget([](int, CObject3D* o) {
        if (o->Status >= 666) o->Status = 2;
    });
    CALC_METABALLS = 1;
}

// 16299 "Toggle Draw Flat": the DRAWFLAT keyword of the targets' texts; a current added object's
// text is read again.
void drawFlat(int, int)
{
    if (TOGGLE_SELECTION) {
        bool any = false;
        eachSelected([&any](int, CObject3D* o) {
            ToggleDrawFlat(o);
            any = true;
        });
        if (any) tooltip("TOGGLE DRAW FLAT");
        return;
    }
    CObject3D* o = current();
    if (!o) return;
    ToggleDrawFlat(o);
    if (TOGGLE_ADDED) FSM_Execute(&Scene, Scene.CurrentWorldObject, 0);
    tooltip("TOGGLE DRAW FLAT");
}

// 513 "Reset all Added scripts": the texts of the selected added objects, or the current one's,
// cleared; the tag cubes keep theirs. Every added object's text is read again.
void resetScripts(int, int)
{
    if (!TOGGLE_ADDED || Scene.NbAddedObjects <= 0) return nothing();
    tooltip("RESET SCRIPT");
    eachTarget([](int, CObject3D* o) {
        if (isTag(o)) return;
        std::free(o->KeyNames);
        o->KeyNames = nullptr;
    });
    for (int i = 0; i < Scene.NbAddedObjects; i++) FSM_Execute(&Scene, i, 0);
}

// 354 "Selection Context": the selected world objects' indices as "INIT : CONTEXT (2 5)" and a
// line end, after the current added object's text. A text that would pass 1,024 bytes is refused.
void selectionContext(int, int)
{
    if (!TOGGLE_ADDED) return;
    const int c = Scene.CurrentWorldObject;
    if (!validAdded(c)) return;
    std::string line = "INIT : CONTEXT (";
    bool first = true;
    for (int i = 0; i < Scene.NbWorldObjects && i < SCENE_OBJECTS; i++) {
        if (!WorldObjectSelected[i]) continue;
        if (!first) line += ' ';
        line += std::to_string(i);
        first = false;
    }
    line += ")\r\n";
    if (!AddAttributeLine(Scene.AddedObjects[c], line.c_str(), 1024, false)) message(ATTRIBUTE_TEXT_FULL);
}

const CommandRow ROWS[] = {
    {15669, merge, false},         {16333, metaballsToObjects, false}, {16299, drawFlat, false},
    {513, resetScripts, false},    {354, selectionContext, false},
};

}  // namespace addedmergecmds

const CommandRow* AddedMergeCommands(int& count) { return meshedit::rows(addedmergecmds::ROWS, count); }
