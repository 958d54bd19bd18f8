// The executor's cases of the per-object texture tools: island repacking and vertex deletion,
// colour-class cutting, mirrored selections, bone star impostors, box pastes, vertex impostors,
// face sorting and mappings by same elements, and the deeper selection.
#include "editor/commands.h"

#include "core/framestate.h"
#include "core/editorhooks.h"
#include "core/messages.h"
#include "editor/hooks.h"
#include "editor/messages.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "modelling/current.h"
#include "scene/zor.h"
#include "textures/bonestars.h"
#include "textures/boxpaste.h"
#include "textures/optimize.h"
#include "textures/preview.h"
#include "textures/reshape.h"
#include "textures/sameelements.h"
#include "textures/verteximpostors.h"

namespace {

const char* NOTHING = "There is nothing to do with your selection.";

// The current object of the mode's list; null (after the message) when the list is empty or
// several objects are selected.
CObject3D* single()
{
    int count = 0;
    ModeObjects(count);
    CObject3D* o = count > 0 && !TOGGLE_SELECTION ? CurrentObject() : nullptr;
    if (!o) POK_ERRORMESSAGE(NOTHING);
    return o;
}

void optimizeTexture(int, int)
{
    CObject3D* o = single();
    if (!o || o->nFaces < 1) return;
    // On the command worker: the repacking posts its progress and its slot upload, and the
    // tooltip waits for the frame.
    OptimizeTexture(o);
    CommandCancelled();  // a cancel that stopped the repacking ends the command here
    TooltipMessageEditor("OPTIMIZE TEXTURE FROM MAPPING");
}

void deleteVertices(int, int)
{
    if (CObject3D* o = single()) DeleteVerticesSelected(o);
}

void shapeTexture(int id, int)
{
    int count = 0;
    CObject3D** list = ModeObjects(count);
    CObject3D* o = single();
    if (!o) return;
    CObject3D* shaped = ShapeTheTexture(o, id - 16568);
    if (!shaped) return;
    list[Scene.CurrentWorldObject] = shaped;
    o->Free();
    delete o;
    shaped->Modified = 1;
}

void symmetric(int id, int)
{
    CObject3D* o = single();
    if (!o) return;
    if (id == 16478) {
        SymetricX(o);
        ToolTipC("SYMETRIC /X VERTICES");
    } else {
        SymetricZ(o);
        ToolTipC("SYMETRIC /Z VERTICES");
    }
}

void boneStars(int id, int)
{
    const int sizes[4] = {256, 512, 1024, 1536};
    const int w = Scene.CurrentWorldObject;
    if (w < 0) return;
    if (TOGGLE_ADDED) {
        POK_ERRORMESSAGE(NOTHING);
        return;
    }
    if (w >= Scene.NbWorldObjects || !Scene.WorldObjects[w]) return;
    if (!Scene.WorldTrees || !Scene.WorldTrees[w]) {
        POK_ERRORMESSAGE("This processing can be done only on Bones Tree Meshes.");
        return;
    }
    CObject3D* mesh = Scene.WorldObjects[w];
    CObject3D* merged = nullptr;
    if (TOGGLE_SELECTION) {
        // The marked world objects merged into one mesh stand for the object.
        int nv = 0, nf = 0;
        for (int i = 0; i < Scene.NbWorldObjects; i++)
            if (WorldObjectSelected[i] && Scene.WorldObjects[i])
                nv += Scene.WorldObjects[i]->nVertices, nf += Scene.WorldObjects[i]->nFaces;
        CGenerator g(nv > 0 ? nv : 1, nf > 0 ? nf : 1);
        for (int i = 0; i < Scene.NbWorldObjects; i++)
            if (WorldObjectSelected[i] && Scene.WorldObjects[i]) g.Add(Scene.WorldObjects[i]);
        merged = g.pResObjet();
        if (merged) mesh = merged;
    }
    const int made = StarImpostorBonesTexture(w, mesh, sizes[id - 16501]);
    if (merged) {
        merged->Free();
        delete merged;
    }
    if (made >= 0) Scene.CurrentWorldObject = made;
}

void pasteBox(int id, int)
{
    CObject3D* o = single();
    if (!o) return;
    switch (id) {
    case 16571: PastaBox(o); break;
    case 16572: PastaBoxOriented(o); break;
    case 16688: PastaBoxHorizontalOriented(o); break;
    case 16685: PCPastaBox(o); break;
    case 16686: PCPastaBoxOriented(o); break;
    case 16687: PCPastaBoxOrientedHorizontal(o); break;
    default: break;
    }
}

void vertexImpostors(int id, int)
{
    CObject3D* o = single();
    if (!o) return;
    const int level = (id - 16712) % 3;
    if (id <= 16714) CreateAddedVertexImpostorStar(o, level);
    else if (id <= 16717) CreateAddedVertexImpostorVerticalStar(o, level);
    else CreateAddedVertexImpostorQuad(o, level);
}

// The tools of same elements act on the current world object.
CObject3D* currentWorld()
{
    CObject3D* o = CurrentWorld();
    if (!o) POK_ERRORMESSAGE(NOTHING);
    return o;
}

void sameElements(int id, int)
{
    // The face sorts act on one object.
    if (TOGGLE_SELECTION && id >= 16759 && id <= 16761) return (void)POK_ERRORMESSAGE(NOTHING);
    CObject3D* o = currentWorld();
    if (!o) return;
    switch (id) {
    case 16759: SortingFaces(o, 0); break;
    case 16760: SortingFaces(o, 1); break;
    case 16761: SortingFaces(o, 2); break;
    case 16769: TagObjSameElements(o, TabKeys[329] ? 1 : 0); break;
    default: break;
    }
}

// The mappings by same elements of the selected faces: refused in multi-selection or outside
// face selection; on the current object of the active list.
void sameElementsMapping(int id, int)
{
    if (TOGGLE_SELECTION || !Scene.FaceSelectionMode) {
        POK_ERRORMESSAGE(NOTHING);
        return;
    }
    CObject3D* o = CurrentObject();
    if (!o) return;
    if (POK_WAIT) POK_WAIT();
    if (id == 16770) CylindricalMappingTagSameElements(o);
    else AdjustMappingTagSameElements(o);
    o->Modified = 1;
}

void selectDeeper(int, int)
{
    if (CObject3D* o = currentWorld()) SelectDeeper(o);
}

const CommandRow rows[] = {
    {16634, optimizeTexture, true}, {16635, deleteVertices, true},
    {16568, shapeTexture, true},    {16569, shapeTexture, true},    {16570, shapeTexture, true},
    {16478, symmetric, false},      {16479, symmetric, false},
    {16501, boneStars, true},       {16502, boneStars, true},       {16503, boneStars, true},
    {16504, boneStars, true},
    {16571, pasteBox, true},        {16572, pasteBox, true},        {16688, pasteBox, true},
    {16685, pasteBox, true},        {16686, pasteBox, true},        {16687, pasteBox, true},
    {16712, vertexImpostors, true}, {16713, vertexImpostors, true}, {16714, vertexImpostors, true},
    {16715, vertexImpostors, true}, {16716, vertexImpostors, true}, {16717, vertexImpostors, true},
    {16718, vertexImpostors, true}, {16719, vertexImpostors, true}, {16720, vertexImpostors, true},
    {16759, sameElements, true},    {16760, sameElements, true},    {16761, sameElements, true},
    {16769, sameElements, false},   {16770, sameElementsMapping, true}, {16771, sameElementsMapping, true},
    {16407, selectDeeper, false},
};

}  // namespace

const CommandRow* TextureToolCommands(int& count)
{
    count = (int)(sizeof rows / sizeof rows[0]);
    return rows;
}
