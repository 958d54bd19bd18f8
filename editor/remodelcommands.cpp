// The executor's cases of the remodelling of scanned meshes with a new texture: reductions to a
// share of the faces (plain and by edges), the texture recalculated from the object's own
// topology (whole or by halves), texturing from the previous object or from the additional quads,
// the dome over world objects textured from those quads, the voxel remeshers (a spherical colour
// texture, the texture carried over or a colour mapping), a texture composed from the vertex
// colours; and the depth-thickness copies, the dissociated mapping and the two fillings of empty
// texels (the gallery's texture, the texture of the current object's first face).
#include "editor/commands.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/toolbarstate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/bumprelief.h"
#include "modelling/cleanup.h"
#include "modelling/current.h"
#include "modelling/parts.h"
#include "modelling/shaping.h"
#include "platform/shell/mouse.h"
#include "pointcloud/colorref.h"
#include "pointcloud/dissociate.h"
#include "pointcloud/lightcopies.h"
#include "pointcloud/occupancy.h"
#include "pointcloud/projectors.h"
#include "pointcloud/recombine.h"
#include "pointcloud/reduction.h"
#include "pointcloud/retriangulate.h"
#include "pointcloud/retexture.h"
#include "pointcloud/shading.h"
#include "pointcloud/symmetrydepth.h"
#include "pointcloud/voxelremesh.h"
#include "scene/loadstate.h"
#include "scene/zor.h"
#include "textures/slotreload.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr int KEY_LEFT_SHIFT = 329;
constexpr int SPLATS = 88;         // Gaussian splat objects are of this kind and above
constexpr int LONG_FACES = 131072;  // re-applying a texture warns above this many faces

const char* NOTHING = "There is nothing to do with your selection.";

void nothingToDo() { POK_ERRORMESSAGE(NOTHING); }
void busy() { EditorPOK_WAIT(); }
bool shiftHeld() { return TabKeys[KEY_LEFT_SHIFT] != 0; }

// The decoding of a loaded scene's textures finished first: these rows read texture slots.
void waitForLoadedTextures()
{
    while (ProcessDeferredTextures(Scene)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The refusals the remodel rows share: the active list empty, or multi-selection.
bool refused()
{
    const int n = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (n == 0 || TOGGLE_SELECTION) {
        nothingToDo();
        return true;
    }
    return false;
}

// The current object of the active list and its index; null when the index is not valid.
CObject3D* current(int& index)
{
    int n = 0;
    CObject3D** list = ModeObjects(n);
    index = Scene.CurrentWorldObject;
    return list && index >= 0 && index < n ? list[index] : nullptr;
}

// Puts r in the place of the object at index i of the active list, which is released.
void replace(int i, CObject3D* r)
{
    int n = 0;
    CObject3D** list = ModeObjects(n);
    ReleaseObject(list[i]);
    list[i] = r;
    r->Modified = 1;
}

// Appends o to the active list (world objects with `world`); released when the list is full.
void append(CObject3D* o, bool world)
{
    int& n = world ? Scene.NbWorldObjects : Scene.NbAddedObjects;
    CObject3D** list = world ? Scene.WorldObjects : Scene.AddedObjects;
    if (n >= SCENE_OBJECTS) {
        ReleaseObject(o);
        return;
    }
    o->Modified = 1;
    list[n++] = o;
}

// What a remodel row needs before its work, and the work.
struct Remodel {
    int bump;               // SetBumpOption's argument
    bool refusesSplats;     // splat objects refused in added-object mode
    bool worldOnly;         // refused in added-object mode
    const char* tooltip;
};

// The pattern of the remodel rows: the refusals, the bump option, a valid current object for which
// `ready` holds (else a silent end), the busy cursor; a world object without faces is refused, the
// tooltip still set; otherwise `work` gives the new object (null: the object stays), which takes
// the old one's place.
template <class Work, class Ready>
void remodel(const Remodel& r, Work work, Ready ready)
{
    if (r.worldOnly && TOGGLE_ADDED) {
        nothingToDo();
        return;
    }
    if (refused()) return;
    SetBumpOption(r.bump);
    int i = -1;
    CObject3D* o = current(i);
    if (!o || !ready(o)) return;
    busy();
    if (TOGGLE_ADDED && r.refusesSplats && o->Status >= SPLATS) {
        nothingToDo();
        return;
    }
    if (!TOGGLE_ADDED && !r.worldOnly && o->nFaces == 0) {
        nothingToDo();
    } else if (CObject3D* made = work(o)) {
        // A result that came back after a cancel was asked for is dropped: the slot keeps its
        // object and the command leaves at the cancel poll.
        if (COMMAND_CANCEL.load(std::memory_order_acquire)) {
            ReleaseObject(made);
            CommandCancelled();
            return;
        }
        replace(i, made);
    }
    TooltipMessageEditor(r.tooltip);
}

template <class Work>
void remodel(const Remodel& r, Work work)
{
    remodel(r, work, [](CObject3D*) { return true; });
}

// "Remodelize Reduce" (16452 to 16457) and "... Reduce Edges" (16458 to 16463): each row keeps
// a share of the faces, smaller shares for the lower IDs; the left Shift key narrows the milder
// ones.
void reduce(int id, int)
{
    waitForLoadedTextures();
    static const int PERCENT[6] = {5, 15, 35, 55, 75, 95};
    static const int PERCENT_SHIFT[6] = {5, 15, 25, 35, 45, 55};
    const bool edges = id >= 16458;
    const int level = id - (edges ? 16458 : 16452);
    const int percent = (shiftHeld() ? PERCENT_SHIFT : PERCENT)[level];
    remodel({1, true, false, "RE-MODELIZE REDUCE"},
            [&](CObject3D* o) { return ReModelizeObjectReduce(o, percent, edges ? 1 : 0); });
}

void warnLong(const CObject3D* o)
{
    if (o->nFaces > LONG_FACES) POK_INFO("Processing can take long time.");
}

// "Calculate Texture from Object Topology": the object re-textured from itself, strict patches
// with the left Shift key.
void reapplyTexture(int, int)
{
    waitForLoadedTextures();
    remodel({0, false, false, "RE-MODELIZE"}, [](CObject3D* o) {
        STRICT_MAPPING_COLORREF = shiftHeld() ? 1 : 0;
        warnLong(o);
        return ReModelizeObjectReduce(o, -666, 0);
    });
}

// "Calculate Two Textures from Object Topology": the same on two halves (of the selected faces in
// face-selection mode).
void reapplyTextureByHalves(int, int)
{
    remodel({0, false, false, "RE-MODELIZE"}, [](CObject3D* o) {
        warnLong(o);
        return Scene.FaceSelectionMode ? ReModelizeObjectReduceTwiceSelected(o, -666, 0)
                                       : ReModelizeObjectReduceTwice(o, -666, 0);
    });
}

// "Texturing Selected From Previous": the current object rebuilt and textured from the previous
// current object of the active list; nothing unless both are there and differ.
void textureFromPrevious(int, int)
{
    waitForLoadedTextures();
    auto previous = []() -> CObject3D* {
        int n = 0;
        CObject3D** list = ModeObjects(n);
        const int p = Scene.PreviousWorldObject;
        return list && p >= 0 && p < n ? list[p] : nullptr;
    };
    remodel(
        {1, false, false, "RE-MODELIZE"}, [&](CObject3D* o) { return ReModelizeObjectPrev(o, previous()); },
        [&](CObject3D* o) { return previous() && previous() != o; });
}

// "Texturing Selected From Additionnal Quads": the current world object textured by ray casting
// from the added objects; with the left Shift key the object's own surface hides what lies behind
// it (occupancy voxels of the object, split finer).
void textureFromQuads(int, int)
{
    remodel({0, false, true, "RE-MODELIZE"}, [](CObject3D* o) {
        IntersectVolumQuadsXYMRays = shiftHeld() ? 1 : 0;
        if (IntersectVolumQuadsXYMRays) PrecalcIntersectionMeshx2(o);
        CObject3D* r = ReModelizeObjectPrev(o, nullptr);
        if (IntersectVolumQuadsXYMRays) FreePrecalcVoxel();
        return r;
    });
}

// "Create Dome From Additionnal Quads": a dome over the selected world objects (or the current
// one), above their top by a sixth of their height, textured from the added objects and appended
// to the world objects.
void domeFromQuads(int, int)
{
    // A full world list has no room for the dome: refused before anything changes.
    if (TOGGLE_ADDED || Scene.NbWorldObjects == 0 || Scene.NbWorldObjects >= SCENE_OBJECTS) {
        nothingToDo();
        return;
    }
    SetBumpOption(0);
    busy();
    CVector mn = vmake(1e6f, 1e6f, 1e6f), mx = vmake(-1e6f, -1e6f, -1e6f);
    auto take = [&](CObject3D* o) {
        CVector a, b;
        o->Calculate();
        BoxCalc(o, a, b);
        mn.Init(std::min(mn.x, a.x), std::min(mn.y, a.y), std::min(mn.z, a.z));
        mx.Init(std::max(mx.x, b.x), std::max(mx.y, b.y), std::max(mx.z, b.z));
    };
    if (TOGGLE_SELECTION) {
        for (int i = 0; i < Scene.NbWorldObjects && i < SCENE_OBJECTS; i++)
            if (WorldObjectSelected[i] && Scene.WorldObjects[i]) take(Scene.WorldObjects[i]);
    } else {
        const int c = Scene.CurrentWorldObject;
        if (c < 0 || c >= Scene.NbWorldObjects || !Scene.WorldObjects[c]) return;
        take(Scene.WorldObjects[c]);
    }
    if (mn.x > mx.x) return;  // nothing selected
    const float dx = mx.x - mn.x, dz = mx.z - mn.z;
    CObject3D* D = new CObject3D;
    D->Dome(0.5f * std::sqrt(dx * dx + dz * dz), 12);
    D->Coo = vmake((mn.x + mx.x) / 2, mx.y + (mx.y - mn.y) / 6, (mn.z + mx.z) / 2);
    D->Rot = vmake(0, 0, 0);
    if (CObject3D* made = ReModelizeObjectPrev(D, nullptr)) append(made, true);
    ReleaseObject(D);
    TooltipMessageEditor("DOME QUADS MODELIZE");
}

// "Remodelize Voxel Surfaces" (16235 to 16238, levels 0 to 3): the object rebuilt from its solid
// voxels at 50 to 200 a side with a spherical colour texture painted from its own, after its
// invalid coordinates are mended.
void voxelSurfaces(int id, int)
{
    const int level = id - 16235;
    remodel({1, false, false, "RE-MODELIZE"}, [&](CObject3D* o) -> CObject3D* {
        // The mend (a pass over every vertex and face) asks the cancel as it goes: a cancel
        // during it or at its end ends the command here.
        if (CleanNaN(o, [] { return COMMAND_CANCEL.load(std::memory_order_acquire); }) < 0 ||
            COMMAND_CANCEL.load(std::memory_order_acquire))
            return nullptr;
        return ReModelizeObject(o, level);
    });
}

// "Remodelize Surfaces with Texture" (16287 to 16290) and "... with Color Mapping" (16316 to
// 16319): the closed voxel surface at levels 0 to 3, the texture carried over or a colour texture
// painted from the object.
void voxelSurfacesTextured(int id, int)
{
    const bool colour = id >= 16316;
    const int level = id - (colour ? 16316 : 16287);
    remodel({1, false, false, "RE-MODELIZE TEXTURE"},
            [&](CObject3D* o) { return ReModelizeObjectSurface(o, level, colour ? 1 : 0); });
}

// "Compose Texture from Object Mapping Coordinates": the current world object given a fresh
// texture from its vertex colours, in place; nothing in added-object mode.
void recomposeTexture(int, int)
{
    if (refused() || TOGGLE_ADDED) return;
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    busy();
    ReTexturageMappingDelaunay(o);
    TooltipMessageEditor("RE-COMPOSE TEXTURE");
}

// "Depth Thickness /x", "/y", "/z": a copy of the current object given a thickness along the axis
// and turned inside out (the back half of a shape from its front), appended to the active list.
void depthThickness(int id, int)
{
    if (TOGGLE_SELECTION) {
        nothingToDo();
        return;
    }
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    // A full list takes no copy: refused before the copy is made.
    if ((TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects) >= SCENE_OBJECTS) {
        nothingToDo();
        return;
    }
    CObject3D* copy = o->Duplicate2();
    if (!copy) return;
    busy();
    const int axis = id - 16823;
    SymetryDepthField(copy, axis);
    copy->InverseOrientation();
    resetobjecttags(copy);
    append(copy, !TOGGLE_ADDED);
    static const char* const TIPS[3] = {"SYMETRY /X", "SYMETRY /Y", "SYMETRY /Z"};
    TooltipMessageEditor(TIPS[axis]);
}

// "Mapping Dissociate": islands that never overlap, each in a flat colour, projected onto a flat
// grid behind each island or, with the left Shift key, onto an open sphere round the object
// (twice its radius); world objects seen from inside cast their rays the other way.
void mappingDissociate(int, int)
{
    if (TOGGLE_SELECTION) {
        nothingToDo();
        return;
    }
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    const float r = 2 * o->CalculateRadius();
    CObject3D* H = new CObject3D;
    const bool sphere = shiftHeld();
    if (sphere) H->OpenSphere3(r, 6, 0);
    else H->FlatGrid(r, r, 8);
    H->CalculateNormals(-1);
    const float sign = !TOGGLE_ADDED && o->Status != 0 ? -1.0f : 1.0f;
    if (CalculateDissociateMapping(o, H, sign, sphere ? 0 : 1)) o->Modified = 1;
    else POK_INVALID();  // no free texture slot, or more islands than texture numbers
    ReleaseObject(H);
}

// "Compose": the dark texels of the gallery's texture filled from their surroundings, after a
// backup for the texture undo.
void compose(int, int)
{
    if (SELECTED_TEXTURE < 0 || SELECTED_TEXTURE >= SCENE_TEXTURES) return;
    const int s = CORRESPONDACE_TEXTURE[SELECTED_TEXTURE];
    if (s < 0 || s >= SCENE_TEXTURES) return;
    TEXTURE_NT = s;
    InfoTexture& t = Scene.Textures[s];
    if (t.used != 1 || !t.pixels) return;
    Scene.SaveBackupTexture(s);
    busy();
    ShadingTexture(t.pixels, t.width, t.height);
    ReloadTexture11(s);
    TooltipMessageEditor("COMPOSE");
}

// "Correct Compose Texture for Reduce": the same filling on the texture of the current object's
// first face, reloaded into its slot.
void composeForReduce(int, int)
{
    waitForLoadedTextures();
    int i = -1;
    CObject3D* o = current(i);
    if (!o || o->nFaces < 1) {
        nothingToDo();
        return;
    }
    InitProgressBar("Optimize texture for reduce...");
    SetValueProgressBar(0.0f);
    CompleteShadingTexture(o->Faces[0].nT);
    EndProgressBar();
}

// "Remodelize Delaunay" and its colour, remap and colour-mapping forms (16300 to 16315, 16397 to
// 16404): the object re-triangulated over a grid of `value` cells across its thinnest extent,
// with the row's texture mode.
void delaunay(int id, int)
{
    struct Family {
        int ids[6];
        int values[6];
        int textureMode;
    };
    static const Family FAMILIES[4] = {
        {{16300, 16301, 16302, 16303, 16397, 16398}, {10, 20, 30, 50, 60, 80}, 0},
        {{16304, 16305, 16306, 16307, 16401, 16402}, {10, 20, 30, 40, 50, 60}, 2},
        {{16308, 16309, 16310, 16311, 16403, 16404}, {10, 20, 30, 40, 50, 60}, 1},
        {{16312, 16313, 16314, 16315, 16399, 16400}, {10, 20, 30, 40, 50, 60}, 3},
    };
    int value = 10, mode = 0;
    for (const Family& f : FAMILIES)
        for (int k = 0; k < 6; k++)
            if (f.ids[k] == id) value = f.values[k], mode = f.textureMode;
    remodel({1, true, false, "RE-MODELIZE DELAUNAY"},
            [&](CObject3D* o) { return ReModelizeObjectTriangulateMesh(o, value, mode, 0); });
}

// "ReModelize Mesh among Textures" (15659): the faces regrouped by texture, each group with
// vertices of its own, for the selected objects of the active list or the current one.
void remodelAmongTextures(int, int)
{
    if (!TOGGLE_SELECTION) {
        RemodelizeTex(Scene.CurrentWorldObject, TOGGLE_ADDED);
        return;
    }
    const int n = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    for (int i = 0; i < n && i < SCENE_OBJECTS; i++)
        if (WorldObjectSelected[i]) RemodelizeTex(i, TOGGLE_ADDED);
}

// "ReModelize Mesh Combine Cylindrical Texture" (16497) and "... Planar XZ Texture" (16507): the
// current object's colours recombined with the strip's chosen texture under a new mapping; the
// left Shift key shades by the texture's brightness instead of averaging.
void combineTexture(int id, int)
{
    if (TOGGLE_SELECTION) {
        nothingToDo();
        return;
    }
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    if (SELECTED_TEXTURE < 0 || SELECTED_TEXTURE >= SCENE_TEXTURES) {
        POK_ERRORMESSAGE("You must select a texture to combine.");
        return;
    }
    const int slot = CORRESPONDACE_TEXTURE[SELECTED_TEXTURE];
    const int mode = shiftHeld() ? 1 : 0;
    if (id == 16497) RemodelizeCombineTex(o, slot, mode);
    else RemodelizeCombineTex2(o, slot, mode);
}

// "Select Low Opacity" (16746): the splats of a Gaussian splat set that are nearly transparent.
void selectLowOpacity(int, int)
{
    if (refused()) return;
    int i = -1;
    CObject3D* o = current(i);
    if (!TOGGLE_ADDED || !o) return;
    busy();
    if (o->Status != SPLATS) {
        nothingToDo();
        return;
    }
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].Diffuse.a < 0.2f) o->Vertices[v].tag2 = 1;
    for (int f = 0; f < o->nFaces; f++) {
        CFace& g = o->Faces[f];
        if (o->Vertices[g.v0].Diffuse.a < 0.2f || o->Vertices[g.v1].Diffuse.a < 0.2f ||
            o->Vertices[g.v2].Diffuse.a < 0.2f)
            g.tag2 = 1;
    }
    meshedit::vertexSelectionSwitch();
}

const CommandRow rows[] = {
    {16452, reduce, true},          {16453, reduce, true},         {16454, reduce, true},
    {16455, reduce, true},          {16456, reduce, true},         {16457, reduce, true},
    {16458, reduce, true},          {16459, reduce, true},         {16460, reduce, true},
    {16461, reduce, true},          {16462, reduce, true},         {16463, reduce, true},
    {16480, reapplyTexture, true},  {16773, reapplyTextureByHalves, false},
    {16490, textureFromPrevious, false}, {16601, textureFromQuads, false},
    {16709, domeFromQuads, false},
    {16235, voxelSurfaces, true},   {16236, voxelSurfaces, true},  {16237, voxelSurfaces, true},
    {16238, voxelSurfaces, true},
    {16287, voxelSurfacesTextured, true}, {16288, voxelSurfacesTextured, true},
    {16289, voxelSurfacesTextured, true}, {16290, voxelSurfacesTextured, true},
    {16316, voxelSurfacesTextured, true}, {16317, voxelSurfacesTextured, true},
    {16318, voxelSurfacesTextured, true}, {16319, voxelSurfacesTextured, true},
    {16324, recomposeTexture, true},
    {16823, depthThickness, false}, {16824, depthThickness, false}, {16825, depthThickness, false},
    {16330, mappingDissociate, false},
    {16615, compose, false},        {16037, composeForReduce, false},
    {16300, delaunay, false}, {16301, delaunay, false}, {16302, delaunay, false}, {16303, delaunay, false},
    {16397, delaunay, false}, {16398, delaunay, false}, {16304, delaunay, false}, {16305, delaunay, false},
    {16306, delaunay, false}, {16307, delaunay, false}, {16401, delaunay, false}, {16402, delaunay, false},
    {16308, delaunay, false}, {16309, delaunay, false}, {16310, delaunay, false}, {16311, delaunay, false},
    {16403, delaunay, false}, {16404, delaunay, false}, {16312, delaunay, false}, {16313, delaunay, false},
    {16314, delaunay, false}, {16315, delaunay, false}, {16399, delaunay, false}, {16400, delaunay, false},
    {15659, remodelAmongTextures, false}, {16497, combineTexture, false}, {16507, combineTexture, false},
    {16746, selectLowOpacity, false},
};

}  // namespace

const CommandRow* RemodelCommands(int& count)
{
    count = (int)(sizeof rows / sizeof rows[0]);
    return rows;
}
