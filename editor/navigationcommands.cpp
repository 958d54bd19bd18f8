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
    InitProgressBar("Voxel...");
    CreateVoxelNavMesh(resolution(id, 15660), shiftHeld());
    EndProgressBar();
}

void horizontalVoxel(int id, int)
{
    InitProgressBar("Horizontal Voxel...");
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
    if (!TOGGLE_SELECTION) {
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

// Impostor hulls of the current object at 128 to 1024, made the selection in added mode.
void impostor(int id, int)
{
    const bool star = id >= 16334 && id <= 16337;
    const int size = 128 << ((id - (star ? 16334 : 16338)) & 3);
    const int i = Scene.CurrentWorldObject;
    CObject3D* o = objectAt(i);
    if (!o) {
        POK_ERRORMESSAGE("There is nothing to do with your selection.");
        return;
    }
    const int slot = ImpostorHull(i, o, star ? 2 : 1, size, star && shiftHeld());
    if (slot < 0) return;
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = slot;
}

// Stacks of S / 4 quads textured at 2 S, S / 8 pixels a quad (16661 to 16663 at 128, 256, 512;
// 16681 to 16683 with the object's normals), made the selection in added mode.
void stack(int id, int)
{
    const bool normals = id >= 16681;
    const int S = 128 << ((id - (normals ? 16681 : 16661)) & 3);
    const int i = Scene.CurrentWorldObject;
    CObject3D* o = objectAt(i);
    if (!o) {
        POK_ERRORMESSAGE("There is nothing to do with your selection.");
        return;
    }
    const int slot = SpriteStack(i, o, 2, TOGGLE_ADDED, S / 4);
    if (slot < 0) return;
    if (GenerateTextureFromStackColorRefTotal)
        GenerateTextureFromStackColorRefTotal(Scene.AddedObjects[slot], o, 2 * S, S / 8, normals ? 1 : 0);
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = slot;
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
};

}  // namespace

const CommandRow* NavigationCommands(int& count)
{
    count = (int)(sizeof rows / sizeof rows[0]);
    return rows;
}
