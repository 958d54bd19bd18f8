// The executor's cases of the navigation tools: box, voxel and oriented-box navigation meshes of
// the selection, and the box and star impostor hulls and sprite stacks of the current object.
#include "editor/commands.h"

#include "ai/navmesh.h"
#include "ai/pobnav.h"
#include "ai/voxelnav.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/quickedit.h"
#include "mesh/vecops.h"
#include "modelling/shaping.h"
#include "mesh/object3d.h"
#include "scene/zor.h"
#include "editor/hooks.h"
#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "editor/dialogbridges.h"
#include "editor/mirrorfaces.h"
#include "editor/probes.h"
#include "editor/toolbarstate.h"
#include "mesh/generator.h"
#include "pointcloud/retriangulate.h"
#include "scene/attributetext.h"
#include "scene/banks.h"
#include "textures/cloudhooks.h"

int TextureEvictNumber = 0;
void (*NavMeshTextureC)() = nullptr;

namespace {

constexpr int KEY_LEFT_SHIFT = 329;
int shiftHeld() { return TabKeys[KEY_LEFT_SHIFT] ? 1 : 0; }

// "Create Nav Meshes": the box of the vertices, or with Shift of the walkable faces.
void navMeshes(int, int) { NavigationMeshes(shiftHeld() ? -777 : -666); }

// "Create Nav Meshes Texture": the dialog's OK hands its number to the builder; without the
// dialog the command ends as a cancel.
void navMeshesTexture(int, int)
{
    if (!NavMeshTextureC) return;
    TextureEvictNumber = -1;
    NavMeshTextureC();
}

int resolution(int id, int first)
{
    static const int res[4] = {4, 8, 24, 48};
    return res[(id - first) & 3];
}

void voxel(int id, int)
{
    EditorPOK_WAIT();
    InitProgressBar("Voxel...");
    SetValueProgressBar(0.0f);
    CreateVoxelNavMesh(resolution(id, 15660), shiftHeld());
    EndProgressBar();
}

void horizontalVoxel(int id, int)
{
    EditorPOK_WAIT();
    InitProgressBar("Horizontal Voxel...");
    SetValueProgressBar(0.0f);
    CreateHorizontalVoxelNavMesh(resolution(id, 16020), shiftHeld());
    EndProgressBar();
}

CObject3D* objectAt(int i)
{
    const int n = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (i < 0 || i >= n || i >= SCENE_OBJECTS) return nullptr;
    return TOGGLE_ADDED ? Scene.AddedObjects[i] : Scene.WorldObjects[i];
}

// Objects showing another one's mesh are skipped.
void orientedBoxes(int id, int)
{
    const int level = id - 15819;
    auto build = [&](int i) {
        CObject3D* o = objectAt(i);
        if (o && !(TOGGLE_ADDED && o->AddedReference >= 0)) CreateNavMeshPOB(i, o, level, TOGGLE_ADDED);
    };
    if (Scene.VertexSelection) {
        POK_ERRORMESSAGE("There is nothing to do with your selection.");
        return;
    }
    if (!TOGGLE_SELECTION || Scene.FaceSelectionMode) {
        if (!objectAt(Scene.CurrentWorldObject)) {
            POK_ERRORMESSAGE("There is nothing to do with your selection.");
            return;
        }
        build(Scene.CurrentWorldObject);
        return;
    }
    const int n = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    for (int i = 0; i < n && i < SCENE_OBJECTS; i++)
        if (WorldObjectSelected[i]) build(i);
}

// The selected objects of the active list merged into one mesh (null when none has a vertex); in
// world mode the stacks add objects that face inwards turned over.
CObject3D* mergedSelection(bool turnInward)
{
    const int n = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    int V = 0, F = 0;
    for (int i = 0; i < n && i < SCENE_OBJECTS; i++)
        if (WorldObjectSelected[i])
            if (CObject3D* o = objectAt(i)) V += o->nVertices, F += o->nFaces;
    if (V == 0) return nullptr;
    CGenerator g(2 * V, 2 * F > 0 ? 2 * F : 1);
    for (int v = 0; v < g.nVertices; v++) g.Vertices[v].tag = 0;
    for (int i = 0; i < n && i < SCENE_OBJECTS; i++)
        if (WorldObjectSelected[i])
            if (CObject3D* o = objectAt(i)) {
                if (turnInward && !TOGGLE_ADDED && o->Status != 0) g.AddInverse(o);
                else g.Add(o);
            }
    return g.pResObjet();
}

// After an impostor of the selection: the merged mesh released, multi-selection off.
void endMerged(CObject3D* merged)
{
    if (!merged) return;
    ReleaseObject(merged);
    TOGGLE_SELECTION = 0;
    if (SendMessage) SendMessage(1, 12, 40179, 1);
    SetEnablingStateToolBar();
}

// Impostor hulls of the current object (or of the merged selection) at 128 to 1024, made the
// current added object; the star subdivided with Shift.
void impostor(int id, int)
{
    const bool star = id >= 16334 && id <= 16337;
    const int size = 128 << ((id - (star ? 16334 : 16338)) & 3);
    const int i = Scene.CurrentWorldObject;
    CObject3D* o = objectAt(i);
    if (i < 0 || !o) return;
    if (Scene.NbAddedObjects >= SCENE_OBJECTS) {
        POK_ERRORMESSAGE("There is nothing to do with your selection.");
        return;
    }
    CObject3D* merged = TOGGLE_SELECTION ? mergedSelection(false) : nullptr;
    const int slot = ImpostorHull(i, merged ? merged : o, star ? 2 : 1, size, star && shiftHeld());
    endMerged(merged);
    if (slot < 0) return;
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = slot;
}

// Stacks of S / 4 quads textured at 2 S, S / 8 pixels a quad (16661 to 16663 at 128, 256, 512;
// 16681 to 16683 with the object's normals), made the current added object.
void stack(int id, int)
{
    const bool normals = id >= 16681;
    const int S = 128 << ((id - (normals ? 16681 : 16661)) & 3);
    const int i = Scene.CurrentWorldObject;
    CObject3D* o = objectAt(i);
    if (i < 0 || !o) return;
    if (Scene.NbAddedObjects >= SCENE_OBJECTS) {
        POK_ERRORMESSAGE("There is nothing to do with your selection.");
        return;
    }
    EditorPOK_WAIT();
    CObject3D* merged = TOGGLE_SELECTION ? mergedSelection(true) : nullptr;
    CObject3D* S0 = merged ? merged : o;
    const int slot = SpriteStack(i, S0, 2, TOGGLE_ADDED, S / 4);
    if (slot >= 0) {
        // A single world object facing inwards is baked turned outwards.
        const bool turn = !merged && !TOGGLE_ADDED && o->Status != 0;
        if (turn) o->InverseOrientation();
        if (GenerateTextureFromStackColorRefTotal)
            GenerateTextureFromStackColorRefTotal(Scene.AddedObjects[slot], S0, 2 * S, S / 8, normals ? 1 : 0);
        if (turn) o->InverseOrientation();
    }
    endMerged(merged);
    if (slot < 0) return;
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = slot;
}

// The bank impostor dialogs (15607, 15609) and their single-pass forms (15616, 15617, 15619):
// the bank and the mode set for the dialog, which does the work.
void bankImpostors(int id, int)
{
    int bank = 0;
    bool single = false;
    switch (id) {
    case 15607: bank = 1; break;
    case 15609: bank = 3; break;
    case 15616: bank = 0, single = true; break;
    case 15617: bank = 1, single = true; break;
    default: bank = 3, single = true; break;
    }
    if (!Bank_Object[bank]) {
        POK_ERRORMESSAGE("There is nothing to do with your selection.");
        return;
    }
    CG_BANK = bank;
    impostors_vertical = single ? 666 : 1;
    const int c = Scene.CurrentWorldObject;
    if (c < 0 || c >= Scene.NbWorldObjects || c >= SCENE_OBJECTS || !Scene.WorldObjects[c]) {
        POK_ERRORMESSAGE("There is nothing to do with your selection.");
        return;
    }
    if (single) MeshImpSC();
    else MeshImpC();
}

// "Flatten Impostors" (16450): the flatten dialog for the current world object onto the previous.
void flattenImpostors(int, int)
{
    if (TOGGLE_ADDED || TOGGLE_SELECTION || Scene.CurrentWorldObject == Scene.PreviousWorldObject) return;
    FlattenC();
}

// "Create Nav Mesh" of the world objects (16774), the added ones (16775) or both (16776): the
// objects merged facing outwards (an instance with its base object's mesh at its own place),
// re-triangulated on a grid of 8 cells (16 with Shift) into a new world object "NAVMESH".
void triangulatedNavMesh(int id, int)
{
    const bool world = id != 16775, added = id != 16774;
    if (Scene.NbWorldObjects >= SCENE_OBJECTS) {
        POK_ERRORMESSAGE("There is nothing to do with your selection.");
        return;
    }
    ZOR& z = Scene;
    auto meshOf = [&z](int i) -> CObject3D* {
        CObject3D* o = z.AddedObjects[i];
        if (!o) return nullptr;
        const int b = o->AddedReference;
        return b >= 0 && b < z.NbAddedObjects && b < SCENE_OBJECTS && z.AddedObjects[b] ? z.AddedObjects[b] : o;
    };
    if (added)
        for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) FSM_Execute(&z, i, 0);
    long long V = 0, F = 0;
    if (world)
        for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++)
            if (CObject3D* o = z.WorldObjects[i]) V += o->nVertices, F += o->nFaces;
    if (added)
        for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++)
            if (CObject3D* o = meshOf(i)) V += o->nVertices, F += o->nFaces;
    // No face to walk on, or more than one mesh can hold: nothing is made.
    if (F == 0 || 8 * V + 100 > (1LL << 30) || 8 * F + 100 > (1LL << 30)) {
        POK_ERRORMESSAGE("There is nothing to do with your selection.");
        return;
    }
    CObject3D* merged = nullptr;
    {
        CGenerator g((int)(8 * V + 100), (int)(8 * F + 100));
        auto addTurned = [&g](CObject3D* mesh, const CObject3D* placed) {
            CObject3D* copy = mesh->Inverse2();
            if (!copy) return;
            copy->Coo = placed->Coo;
            copy->Rot = placed->Rot;
            copy->Calculate();
            g.AddCalcTess(copy);
            ReleaseObject(copy);
        };
        if (world)
            for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++) {
                CObject3D* o = z.WorldObjects[i];
                if (!o) continue;
                if (o->Status == 0) {
                    addTurned(o, o);
                } else {
                    o->Calculate();
                    g.AddCalcTess(o);
                }
            }
        if (added)
            for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++)
                if (CObject3D* mesh = meshOf(i)) addTurned(mesh, z.AddedObjects[i]);
        merged = g.pResObjet();
    }
    if (!merged) return;
    TabKeys[32] = 1;
    CObject3D* nav = ReModelizeObjectTriangulateMesh(merged, shiftHeld() ? 16 : 8, 0, 1);
    // The grid reads the one-shot option and clears it; one that was not read is cleared here.
    TabKeys[32] = 0;
    ReleaseObject(merged);
    if (!nav) return;
    std::snprintf(nav->Name, sizeof nav->Name, "NAVMESH");
    nav->Status = 2;
    resetobjecttags(nav);
    nav->Modified = 1;
    z.WorldObjects[z.NbWorldObjects++] = nav;
}

// "Create Texture Probe" (15109): a probe texture captured at the current object, or at the mean
// of the selected objects' positions.
void textureProbe(int, int)
{
    const int n = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (n == 0) {
        POK_ERRORMESSAGE("There is nothing to do with your selection.");
        return;
    }
    EditorPOK_WAIT();
    CVector c = vmake(0, 0, 0);
    if (TOGGLE_SELECTION) {
        int k = 0;
        for (int i = 0; i < n && i < SCENE_OBJECTS; i++)
            if (WorldObjectSelected[i])
                if (CObject3D* o = objectAt(i)) c = vadd(c, o->Coo), k++;
        // No selected object has no mean position to capture from.
        if (k == 0) {
            POK_ERRORMESSAGE("There is nothing to do with your selection.");
            return;
        }
        c = vscale(c, 1.0f / (float)k);
    } else {
        CObject3D* o = objectAt(Scene.CurrentWorldObject);
        if (!o) return;
        c = o->Coo;
    }
    CreateNewTextureProbe(-1, c, nullptr, 1);
}

// The active list's switch: entering added mode keeps the world list's current and previous
// indices (given back on leaving it); with added objects a current index i within their count
// becomes the added object nearest to added object i (other than i), any other index 0, both
// current and previous; with none world mode stays. "TOGGLE ADDED" goes to the log either way.
void toggleAdded(int, int)
{
    NORMALEXTRUDE = vmake(0, 0, 0);
    SELECTSHAPE = -1;
    std::snprintf(tooltipmsgstr, sizeof tooltipmsgstr, "%s", "ADDED SELECTION");
    WAIT_TOOLTIP = 50.0f;
    if (TOGGLE_SELECTION || (BIDULE_SELECTED == 1 && !TOGGLE_ADDED)) return;
    ZOR& z = Scene;
    TOGGLE_ADDED = TOGGLE_ADDED ? 0 : 1;
    ScriptEditAppend("TOGGLE ADDED");
    if (!TOGGLE_ADDED) {
        TOGGLE_TEMPNOADDED = 1;
        z.PreviousWorldObject = backup_AWO;
        z.CurrentWorldObject = backup_SWO;
    } else if (z.NbAddedObjects <= 0) {
        TOGGLE_ADDED = 0;
    } else {
        backup_AWO = z.PreviousWorldObject;
        backup_SWO = z.CurrentWorldObject;
        const int i = z.CurrentWorldObject;
        const int n = z.NbAddedObjects;
        int next = i >= 0 && i < n && i < SCENE_OBJECTS && z.AddedObjects[i] ? WorldObjectNearest(i, z.AddedObjects[i]->Coo) : 0;
        if (next < 0) next = 0;
        z.CurrentWorldObject = z.PreviousWorldObject = next;
    }
    if (SendMessage) SendMessage(1, 12, 40164, TOGGLE_ADDED ? 3 : 1);
}

const CommandRow rows[] = {
    {40164, toggleAdded, false},
    {57005, navMeshes, true},       {57006, navMeshesTexture, true},
    {15660, voxel, true},           {15661, voxel, true},           {15662, voxel, true},
    {15663, voxel, true},           {16020, horizontalVoxel, true}, {16021, horizontalVoxel, true},
    {16022, horizontalVoxel, true}, {16023, horizontalVoxel, true}, {15819, orientedBoxes, true},
    {15820, orientedBoxes, true},   {15821, orientedBoxes, true},   {16338, impostor, true},
    {16339, impostor, true},        {16340, impostor, true},        {16341, impostor, true},
    {16334, impostor, true},        {16335, impostor, true},        {16336, impostor, true},
    {16337, impostor, true},
    {16661, stack, true},           {16662, stack, true},           {16663, stack, true},
    {16681, stack, true},           {16682, stack, true},           {16683, stack, true},
    {15607, bankImpostors, false},  {15609, bankImpostors, false},  {15616, bankImpostors, false},
    {15617, bankImpostors, false},  {15619, bankImpostors, false},  {16450, flattenImpostors, false},
    {16774, triangulatedNavMesh, false}, {16775, triangulatedNavMesh, false},
    {16776, triangulatedNavMesh, false}, {15109, textureProbe, false},
};

}  // namespace

const CommandRow* NavigationCommands(int& count)
{
    count = (int)(sizeof rows / sizeof rows[0]);
    return rows;
}
