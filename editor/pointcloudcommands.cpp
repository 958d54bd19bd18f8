// The executor's cases of the point-cloud tools: the fits of scans onto one another (sequences of
// selected world objects, the current object onto the previous one, feature fits), the stitch and
// decal tools of scans, the normal estimates and the selections of clouds, and the clean-up of
// scans (border fits, vertical smoothing, unseen faces, average planes), and the splat
// reconstructions from camera markers with the markers' depth alpha.
#include "editor/commands.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/vertexselection.h"
#include "modelling/current.h"
#include "modelling/orientedboxes.h"
#include "modelling/shaping.h"
#include "modelling/welding.h"
#include "platform/shell/mouse.h"
#include "pointcloud/averageplanes.h"
#include "pointcloud/borderedges.h"
#include "pointcloud/cloudclean.h"
#include "pointcloud/cloudselect.h"
#include "pointcloud/closevertices.h"
#include "pointcloud/colouredges.h"
#include "pointcloud/densify.h"
#include "pointcloud/depthalpha.h"
#include "pointcloud/frustumfits.h"
#include "pointcloud/heightfield.h"
#include "pointcloud/objectfits.h"
#include "pointcloud/occupancy.h"
#include "pointcloud/opposednormals.h"
#include "pointcloud/scanregistration.h"
#include "pointcloud/siftfit.h"
#include "pointcloud/splatops.h"
#include "pointcloud/splats.h"
#include "pointcloud/unseenfaces.h"
#include "pointcloud/voxelnormals.h"
#include "scene/deletion.h"
#include "scene/zor.h"
#include "textures/preview.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

int SPLAT_COMMAND_POINTS = 2097152;

namespace {

constexpr int KEY_LEFT_SHIFT = 329;

void nothingToDo() { POK_ERRORMESSAGE("There is nothing to do with your selection."); }
void busy() { EditorPOK_WAIT(); }
int shiftHeld() { return TabKeys[KEY_LEFT_SHIFT] ? 1 : 0; }

// The object at index i of the active list, null when the index is not valid.
CObject3D* activeAt(int i)
{
    int n = 0;
    CObject3D** list = ModeObjects(n);
    return list && i >= 0 && i < n ? list[i] : nullptr;
}

// The sign of an object's facing: 1 for added objects and world objects of kind 0, -1 for the
// other world objects (they face inwards).
float objectSign(const CObject3D* o) { return TOGGLE_ADDED || o->Status == 0 ? 1.0f : -1.0f; }

// After a selecting command: the vertex-selection mode, its toolbar button pressed.
void enterVertexSelection()
{
    Scene.VertexSelection = 1;
    Scene.FaceSelectionMode = 0;
    TOGGLE_SELECTSHAPE = 0;
    TOGGLE_SELECTPATHS = 0;
    if (SendMessage) SendMessage(1, 12, 40202, 3);
}

// ------------------------------------------------------------------ fits of selected scans
// The selected world objects fitted onto one another; refused in added-object mode or without
// object multi-selection.
void sequenceFit(int id, int)
{
    if (TOGGLE_ADDED || !TOGGLE_SELECTION) {
        nothingToDo();
        return;
    }
    const char* caption = nullptr;
    switch (id) {
    case 16293: case 16754: caption = "Fit Full..."; break;
    case 16726: case 16729: caption = "Fit with Frustum..."; break;
    case 16727: case 16730: caption = "Fit with Walls Frustum..."; break;
    case 16481: caption = "Fit Color with Frustum..."; break;
    case 16728: caption = "Fit Color Walls with Frustum..."; break;
    case 16731: case 16733: case 16734: caption = "Fit Frustum Selected..."; break;
    case 16732: caption = "Fit Selected with Walls Frustum..."; break;
    default: busy(); break;
    }
    if (caption) {
        InitProgressBar(caption);
        SetValueProgressBar(0.0f);
    }
    CObject3D** o = Scene.WorldObjects;
    const int n = Scene.NbWorldObjects;
    const int* s = WorldObjectSelected;
    const int shift = shiftHeld();
    switch (id) {
    case 16294: ApplyFitPointCloud(o, n, s); break;
    case 16293: ApplyFitPointCloudTranslate(o, n, s, 0); break;
    case 16726: ApplyFitPointCloudTranslate(o, n, s, 1); break;
    case 16727: ApplyFitPointCloudTranslate(o, n, s, 2); break;
    case 16481: ApplyFitPointCloudTranslateColor(o, n, s, 1); break;
    case 16728: ApplyFitPointCloudTranslateColor(o, n, s, 2); break;
    case 16729: ApplyFitPointCloudTranslateFull(o, n, s, 1, shift); break;
    case 16730: ApplyFitPointCloudTranslateFull(o, n, s, 2, shift); break;
    case 16731: ApplyFitPointCloudTranslateSelected(o, n, s, shift ? -1 : 1, 0); break;
    case 16732: ApplyFitPointCloudTranslateSelected(o, n, s, shift ? -2 : 2, 0); break;
    case 16733: ApplyFitPointCloudTranslateSelected(o, n, s, 1, 1); break;
    case 16734: ApplyFitPointCloudTranslateSelected(o, n, s, 2, 1); break;
    case 16754: ApplyFitPointCloudFull(o, n, s); break;
    case 16755: ApplyFitPointCloudMisc(o, n, s, 0, 0); break;
    case 16756: ApplyFitPointCloudMisc(o, n, s, 0, 1); break;
    case 16757: ApplyFitPointCloudMisc(o, n, s, 1, 0); break;
    case 16758: ApplyFitPointCloudMisc(o, n, s, 1, 1); break;
    }
    if (caption) EndProgressBar();
}

// ------------------------------------------------------------------ current onto previous
// The current object A of the active list onto the previous current object B.
void pairFit(int id, int)
{
    busy();
    if (TOGGLE_SELECTION) {
        nothingToDo();
        return;
    }
    if (id == 16342 && !Scene.VertexSelection) {
        nothingToDo();
        return;
    }
    CObject3D* A = CurrentObject();
    CObject3D* B = activeAt(Scene.PreviousWorldObject);
    if (!A || !B || A == B) {
        if (id != 16342) POK_CANNOT();
        return;
    }
    const bool faces = Scene.FaceSelectionMode != 0;
    switch (id) {
    case 16243:
        if (faces) ICP_FIT_SEL(A, B);
        else ICP_FIT(A, B);
        TooltipMessageEditor("APPLY ICP ORIENTATION");
        break;
    case 16292:
        if (faces) ICP_FIT2_SEL(A, B, 0, 0, 0);
        else ICP_FIT2(A, B, 0, 0, 0);
        TooltipMessageEditor("APPLY ICP TRANSLATION");
        break;
    case 16295:
        ICP_FIT2_COLOR(A, B, 0, 0, 0);
        TooltipMessageEditor("APPLY ICP TRANSLATION COLOR");
        break;
    case 16296:
        ICP_FIT2_FRUSTUM(A, B, true, false);
        TooltipMessageEditor("APPLY ICP TRANSLATION FRUSTUM");
        break;
    case 16342:
        FitFromSelectedVertices(A, B);
        TooltipMessageEditor("FIT SELECTED");
        break;
    }
}

// Feature fits of the current object (onto the previous one, or onto every overlapping one).
void siftFit(int id, int)
{
    busy();
    if (id == 16752) {
        if (!TOGGLE_SELECTION) {
            POK_ERRORMESSAGE("No object selection.");
            return;
        }
        InitProgressBar("Fit Sift...");
        SetValueProgressBar(0.0f);
        int n = 0;
        CObject3D** list = ModeObjects(n);
        FitSiftSelection(list, n, WorldObjectSelected);
        EndProgressBar();
        return;
    }
    if (TOGGLE_SELECTION) {
        nothingToDo();
        return;
    }
    TooltipMessageEditor("FIT SIFT");
    CObject3D* A = CurrentObject();
    if (!A) return;
    if (id == 16751) {
        int n = 0;
        CObject3D** list = ModeObjects(n);
        FitSiftSel(list, n, Scene.CurrentWorldObject);
        return;
    }
    CObject3D* B = activeAt(Scene.PreviousWorldObject);
    if (!B) return;
    FitSift(A, B);
    if (id == 16753) {
        FitSiftTF(A, B);
        FitSift(A, B);
        FitSiftTF(A, B);
        FitSift(A, B);
    }
}

// The current object takes the previous one's position, its vertices moved so that it stays.
void fitPreviousVertices(int, int)
{
    if (TOGGLE_SELECTION) {
        nothingToDo();
        return;
    }
    CObject3D* A = CurrentObject();
    CObject3D* B = activeAt(Scene.PreviousWorldObject);
    if (!A || !B) return;
    if (A == B) {
        nothingToDo();
        return;
    }
    const CVector d = vmake(A->Coo.x - B->Coo.x, A->Coo.y - B->Coo.y, A->Coo.z - B->Coo.z);
    for (int i = 0; i < A->nVertices; i++) {
        A->Vertices[i].Stok.x += d.x;
        A->Vertices[i].Stok.y += d.y;
        A->Vertices[i].Stok.z += d.z;
    }
    A->Coo = B->Coo;
    A->Modified = 1;
    TooltipMessageEditor("FIT OBJECT VERTICES");
}

// ------------------------------------------------------------------ scan stitching and decals
void justAnEye(int, int)
{
    if (TOGGLE_SELECTION) return;
    // a cancel leaves the object as it was
    if (CObject3D* o = CurrentObject())
        if (!RepositionneDAZ(o)) CommandCancelled();
}

void realSenseDecals(int, int)
{
    int n = 0;
    CObject3D** list = ModeObjects(n);
    if (TOGGLE_SELECTION) {
        for (int i = 0; i < n; i++)
            if (WorldObjectSelected[i] && list[i]) DecalRealSense(list[i]);
        if (n > 0) TooltipMessageEditor("REAL SENSE");
        return;
    }
    CObject3D* o = CurrentObject();
    if (!o) return;
    DecalRealSense(o);
    TooltipMessageEditor("REAL SENSE");
}

void edgeVertices(int, int)
{
    busy();
    if (TOGGLE_SELECTION) {
        nothingToDo();
        return;
    }
    if (CObject3D* o = CurrentObject()) FlattenEdgesSelect(o, 1 - shiftHeld(), Scene.FaceSelectionMode);
    Scene.VertexSelection = 1;
    Scene.FaceSelectionMode = 0;
    if (SendMessage) {
        SendMessage(1, 12, 40096, 1);
        SendMessage(1, 12, 40202, 3);
    }
    TooltipMessageEditor("ON EDGES VERTICES");
}

// The close vertices of opposed normals at the scale of the selection (15863: over every vertex).
void sameScale(int id, int)
{
    CObject3D* o = CurrentObject();
    if (!o) return;
    SVCCalcFull = id == 15863 ? 1 : 0;
    busy();
    CVector mn = vmake(100000, 100000, 100000), mx = vmake(-100000, -100000, -100000);
    int selected = 0;
    if (Scene.VertexSelection)
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            if (!o->Vertices[i].tag2) continue;
            selected++;
            mn = vmake(std::fmin(mn.x, p.x), std::fmin(mn.y, p.y), std::fmin(mn.z, p.z));
            mx = vmake(std::fmax(mx.x, p.x), std::fmax(mx.y, p.y), std::fmax(mx.z, p.z));
        }
    if (selected > 0) {
        const float size = std::fmax(mx.x - mn.x, std::fmax(mx.y - mn.y, mx.z - mn.z));
        SelectVerticesFromRadiusCLoseAndCompletion(o, size);
        TooltipMessageEditor("Select Same Scale");
        return;
    }
    SelectVerticesFromRadiusCLoseAndCompletion(o, o->CalculateRadius() * 0.01f);
    // Not a refusal: the radius taken, in the information window.
    POK_INFO("Object Radius x 0.01 Select Vertices");
}

// Vertices at the same place as others: of a cloud by its own selection, of a mesh by its edges.
void justClose(int id, int)
{
    if (TOGGLE_SELECTION) {
        nothingToDo();
        return;
    }
    CObject3D* o = CurrentObject();
    if (!o) return;
    busy();
    const bool only = id == 16248;
    if (o->nFaces == 0) JustClosePCSelect(o, only ? 1 : 0);
    else if (only) JustOnlyCloseEdgesSelect(o);
    else JustCloseEdgesSelect(o);
    TooltipMessageEditor(only ? "JUST ONLY CLOSE VERTICES" : "JUST CLOSE VERTICES");
}

// ------------------------------------------------------------------ clouds
// The current world object for a point-cloud command: the refusal when the active list is empty
// or with multi-selection, silently none in added-object mode or without a current world object.
CObject3D* currentCloud()
{
    busy();
    int n = 0;
    ModeObjects(n);
    if (n == 0 || TOGGLE_SELECTION) {
        nothingToDo();
        return nullptr;
    }
    if (TOGGLE_ADDED) return nullptr;
    const int c = Scene.CurrentWorldObject;
    if (c < 0 || c >= Scene.NbWorldObjects) return nullptr;
    busy();
    return Scene.WorldObjects[c];
}

void cloudNormals(int id, int)
{
    CObject3D* cloud = currentCloud();
    if (!cloud) return;
    switch (id) {
    case 16516:
        CalculateNormalsVertices(cloud);
        TooltipMessageEditor("NORMALS POINT CLOUD");
        return;
    case 16517:
        CalculateNormalsVerticesAround(cloud);
        TooltipMessageEditor("VOXEL NORMALS CORRECTION");
        return;
    case 16536:
    case 16546:
        for (int k = 0; k < 4; k++) CalculateNormalsVerticesGen(cloud, id == 16536 ? 1 : 2);
        TooltipMessageEditor("MESH NORMALS CORRECTION");
        return;
    case 16548:
        // The normals cleared leave the buffers as they are: no changed mark.
        for (int v = 0; v < cloud->nVertices; v++) cloud->Vertices[v].Norm.Init(0, 0, 0);
        TooltipMessageEditor("RESET NORMALS POINT CLOUD");
        return;
    case 16580:
        for (int v = 0; v < cloud->nVertices; v++) cloud->Vertices[v].Norm.x = -cloud->Vertices[v].Norm.x;
        cloud->Modified = 1;
        TooltipMessageEditor("INV NORMS X");
        return;
    }
}

void cloudSelect(int id, int)
{
    CObject3D* cloud = currentCloud();
    if (!cloud) return;
    const char* tip = "FALSE NORMALS POINT CLOUD";
    switch (id) {
    case 16537: SelectNormalsVerticesAround(cloud); break;
    case 16544: SelectNormalsVerticesMeshing(cloud, 1); break;
    case 16547: SelectNormalsVerticesMeshing(cloud, 2); break;
    case 16538: SelectDensityVertices(cloud, 7, shiftHeld()); tip = "DENSITY POINT CLOUD"; break;
    case 16543: SelectDensityVertices(cloud, 13, shiftHeld()); tip = "DENSITY POINT CLOUD"; break;
    case 16625: SelectDensityVertices(cloud, 25, shiftHeld()); tip = "DENSITY POINT CLOUD"; break;
    default: {
        const float t[] = {0.1f, 0.25f, 0.4f, 0.55f};
        SelectIntensityVertices(cloud, t[id - 16576]);
        tip = "COLOR INTENSITY POINT CLOUD";
    }
    }
    enterVertexSelection();
    TooltipMessageEditor(tip);
}

// The plane grown from the selected base vertices.
void planeFromSelected(int, int)
{
    if (TOGGLE_SELECTION) {
        nothingToDo();
        return;
    }
    if (!Scene.VertexSelection) {
        POK_ERRORMESSAGE("You must select base vertices.");
        return;
    }
    if (CObject3D* o = CurrentObject()) CloudSelectPlane(o);
}

void averagePlane(int, int)
{
    if (TOGGLE_SELECTION || TOGGLE_ADDED) {
        nothingToDo();
        return;
    }
    const int c = Scene.CurrentWorldObject;
    if (c < 0 || c >= Scene.NbWorldObjects || !Scene.WorldObjects[c]) return;
    busy();
    AveragePlane(Scene.WorldObjects[c], 0.5f);
}

// ------------------------------------------------------------------ scans: borders and faces
void scanCleanUp(int id, int)
{
    const bool deletion = (id >= 16069 && id <= 16078) || id == 16215 || id == 16216 || id == 16244;
    if (deletion) busy();
    if (TOGGLE_SELECTION) {
        nothingToDo();
        return;
    }
    CObject3D* o = CurrentObject();
    if (!o) return;
    const float s = objectSign(o);
    switch (id) {
    case 16064:
        BorderFit(o);
        TooltipMessageEditor("BORDER FIT");
        break;
    case 16327:
        MergeBordersFromObject(o, s);
        TooltipMessageEditor("BORDER FIT");
        break;
    case 16447:
        SmoothVertical(o, s);
        TooltipMessageEditor("SMOOTH VERTICAL");
        break;
    case 16448:
        FitCloseVertices(o);
        TooltipMessageEditor("FIT CLOSE VERTICES");
        break;
    case 16077:
    case 16078:
        InitProgressBar("...");
        SetValueProgressBar(0.0f);
        OptimizeVerticalUpper360(o, s, id - 16077);
        EndProgressBar();
        TooltipMessageEditor(id == 16077 ? "UNSEEN INTERIOR" : "UNSEEN EXTERIOR");
        break;
    case 16069:
        OptimizeVerticalUpper(o, s);
        TooltipMessageEditor("VERTICAL UPPER UNSEEN");
        break;
    case 16215:
        OptimizeVerticalUpperView(o, s);
        TooltipMessageEditor("VIEW UPPER UNSEEN");
        break;
    case 16216:
        OptimizeVerticalUpperOrientation(o, s);
        TooltipMessageEditor("ORIENTATION UPPER UNSEEN");
        break;
    case 16244:
        OptimizeVerticalUpperAround(o, s);
        TooltipMessageEditor("AROUND UPPER UNSEEN");
        break;
    default: {
        // The six axis views: the Euler angles that turn the default view (along y) and the tip.
        struct View {
            float a, b, c;
            const char* tip;
        };
        static const View views[] = {{0, 0, -90, "UNSEEN X NEG"}, {0, 0, 90, "UNSEEN X POS"},
                                     {0, 0, 0, "UNSEEN Y NEG"},   {180, 0, 0, "UNSEEN Y POS"},
                                     {90, 0, 0, "UNSEEN Z NEG"},  {-90, 0, 0, "UNSEEN Z POS"}};
        const View& v = views[id - 16070];
        OptimizeUnseenProj(o, v.a, v.b, v.c, s);
        TooltipMessageEditor(v.tip);
    }
    }
}

// ------------------------------------------------------------------ clouds: figures, density
void normalDensity(int id, int)
{
    CObject3D* cloud = currentCloud();
    if (!cloud) return;
    // Clouds above the splat limit are thinned to it first.
    ThinPointCloud(cloud, SPLAT_COMMAND_POINTS);
    if (id == 16704) SelectNormalDensityVertices(cloud, 40, 2);
    else SelectNormalDensityVertices(cloud, 28, 4);
    enterVertexSelection();
    TooltipMessageEditor("NORMAL DENSITY POINT CLOUD");
}

// A planar figure fitted to the current object, appended as a new world object of kind 2.
void pasteFigure(int, int)
{
    int n = 0;
    ModeObjects(n);
    if (n == 0 || TOGGLE_SELECTION) {
        nothingToDo();
        return;
    }
    CObject3D* o = CurrentObject();
    if (!o) return;
    busy();
    CObject3D* figure = PCPastaFigure(o, 6);
    if (!figure) return;
    if (Scene.NbWorldObjects >= SCENE_OBJECTS) {  // no free world slot: the figure is dropped
        figure->Free();
        delete figure;
        return;
    }
    figure->Status = 2;
    for (int i = 0; i < figure->nVertices; i++) figure->Vertices[i].tag = figure->Vertices[i].tag2 = 0;
    for (int f = 0; f < figure->nFaces; f++) figure->Faces[f].tag = figure->Faces[f].tag2 = 0;
    Scene.WorldObjects[Scene.NbWorldObjects++] = figure;
}

// Denser clouds: new points between the current world cloud's points.
void addVertices(int id, int)
{
    if (TOGGLE_SELECTION || TOGGLE_ADDED) {
        nothingToDo();
        return;
    }
    const int c = Scene.CurrentWorldObject;
    if (c < 0 || c >= Scene.NbWorldObjects || !Scene.WorldObjects[c]) return;
    busy();
    PopulateAddVerticesPC(Scene.WorldObjects[c], id == 16793 ? 8 : 4);
}

// ------------------------------------------------------------------ Gaussian splats
constexpr int SPLATS = 88;

void splats(int id, int)
{
    const int c = Scene.CurrentWorldObject;
    const bool valid = TOGGLE_ADDED && c >= 0 && c < Scene.NbAddedObjects && Scene.AddedObjects[c];
    switch (id) {
    case 16743: {
        if (!TOGGLE_ADDED) return;
        busy();
        int a, b, d;
        if (TOGGLE_SELECTION) {
            // The split appends objects: the count is read once, the new quarters are not split.
            const int n = Scene.NbAddedObjects;
            for (int i = 0; i < n; i++)
                if (WorldObjectSelected[i]) SplitQuarter(i, a, b, d);
        } else if (valid) {
            SplitQuarter(c, a, b, d);
        }
        TooltipMessageEditor("SPLIT QUARTER");
        return;
    }
    case 16747:
        if (!valid) return;
        if (Scene.AddedObjects[c]->Status != SPLATS) {
            POK_ERRORMESSAGE("This is not Gaussian Splats.");
            return;
        }
        ConvertSplatsToPointCloud(Scene.AddedObjects[c]);
        TooltipMessageEditor("SPLATS TO POINT CLOUD");
        return;
    case 16744:
        if (Scene.NbAddedObjects == 0) {
            nothingToDo();
            return;
        }
        if (!valid) return;
        if (Scene.AddedObjects[c]->Status != SPLATS) {
            nothingToDo();
            return;
        }
        busy();
        DecimateSplats(c, 20);
        TooltipMessageEditor("DECIMATE SPLATS");
        return;
    }
}

// ------------------------------------------------------------------ splats from camera markers

// Stores o as a new added object, made the current (and previous) one, in added-object mode; its
// index, or -1 when the list is full (o released).
int addAdded(CObject3D* o)
{
    if (Scene.NbAddedObjects >= SCENE_OBJECTS) {
        ReleaseObject(o);
        return -1;
    }
    ResetWO(o);
    o->SceneGroup = Scene.SceneId;
    const int k = Scene.NbAddedObjects++;
    Scene.AddedObjects[k] = o;
    WorldObjectSelected[k] = 0;
    Scene.CurrentWorldObject = Scene.PreviousWorldObject = k;
    TOGGLE_ADDED = 1;
    return k;
}

void markAllChanged()
{
    for (int i = 0; i < Scene.NbWorldObjects; i++)
        if (Scene.WorldObjects[i]) Scene.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < Scene.NbAddedObjects; i++)
        if (Scene.AddedObjects[i]) Scene.AddedObjects[i]->Modified = 1;
}

// The world cloud of the splat commands: refused without added objects (the markers), without
// world objects in world mode, or in multi-selection; silent in added-object mode or without a
// valid current world object. Its index, or -1.
int splatCloud()
{
    int n = 0;
    ModeObjects(n);
    if (Scene.NbAddedObjects == 0 || n == 0 || TOGGLE_SELECTION) {
        nothingToDo();
        return -1;
    }
    const int c = Scene.CurrentWorldObject;
    if (TOGGLE_ADDED || c < 0 || c >= Scene.NbWorldObjects || !Scene.WorldObjects[c]) return -1;
    return c;
}

// A driver's result for world object c, which the driver frees when it gives one: the slot leaves
// the world list. A refusal (null) leaves the cloud in its place.
bool cloudTaken(int c, CObject3D* made)
{
    if (!made) return false;
    Scene.WorldObjects[c] = nullptr;
    DeleteWorldbyNum(c);
    return true;
}

// "Convert Point Cloud to Splats" (16684), "... to Scaled Splats" (16741) and the same with the
// background wall (16703, 16742): the current world cloud (thinned to SPLAT_COMMAND_POINTS) turned
// into a new added splat object, the wall around it as a further one. The cloud leaves the world
// list only once everything is built (the splat driver frees what it is given), so a cancel of the
// worker, which the drivers poll, leaves it in its slot and frees what was partly built; the undo
// record then sees the world list whole. With the wall, the splats are made from a copy (the
// driver consumes it) and the wall from the cloud itself, which it only tags: both see the same
// points, and a cancel during the wall still finds the cloud.
void splatsFromMarkers(int id, int)
{
    const int c = splatCloud();
    if (c < 0) return;
    const bool background = id == 16703 || id == 16742;
    const int mode = id == 16741 || id == 16742 ? 1 : 0;
    CObject3D* cloud = Scene.WorldObjects[c];
    ThinPointCloud(cloud, SPLAT_COMMAND_POINTS);
    busy();
    // The wall's copy is made in pieces and the voxels read the cloud where it stands, both
    // polling the worker's cancel; a cancelled step leaves the rest undone.
    auto cancelled = [] { return COMMAND_CANCEL.load(std::memory_order_acquire); };
    CObject3D* copy = nullptr;
    if (background && (copy = cloud->Duplicate2(cancelled)))
        Attribs(copy, cloud);  // the settings Duplicate2 leaves out, which the splat object takes
    if (!cancelled()) PrecalcIntersectionMesh(cloud);
    CObject3D* made = cancelled() ? nullptr : ModelizePointCloudSPLATS(copy ? copy : cloud, mode);
    CObject3D* wall = nullptr;
    if (made && copy) {
        copy = nullptr;  // freed by the driver
        wall = ModelizePointCloudSPLATSBackground(cloud);
        if (!wall) {  // cancelled
            ReleaseObject(made);
            made = nullptr;
        }
    }
    if (made) {
        // The driver freed the cloud it was given; with the wall, the cloud is freed here.
        if (background) ReleaseObject(cloud);
        cloudTaken(c, made);
        addAdded(made);
        if (wall) {
            const int current = Scene.CurrentWorldObject;
            if (addAdded(wall) >= 0) Scene.CurrentWorldObject = current;
        }
        markAllChanged();
    }
    FreePrecalcVoxel();
    if (copy) ReleaseObject(copy);
    CommandCancelled();  // a cancelled build ends here, the cloud in its slot
    TooltipMessageEditor(background ? "MODELIZE BACKGROUND SPLATS" : "MODELIZE POINT CLOUD SPLATS");
}

// "Convert Point Cloud to Packed Texture Splats": the packed driver on the current world cloud,
// in four quarters (by x-z quadrant) from SPLAT_COMMAND_POINTS on; refused above four times as
// many less one.
void packedSplats(int, int)
{
    const int c = splatCloud();
    if (c < 0) return;
    CObject3D* cloud = Scene.WorldObjects[c];
    if ((long long)cloud->nVertices > 4LL * SPLAT_COMMAND_POINTS - 1) {
        POK_ERRORMESSAGE("Too Many Vertices, must be < 4M");
        return;
    }
    busy();
    PrecalcIntersectionMesh(cloud);
    if (cloud->nVertices < SPLAT_COMMAND_POINTS) {
        CObject3D* made = ModelizePointCloudSPLATS_PAK(cloud);
        if (cloudTaken(c, made)) addAdded(made);
    } else {
        int a = -1, b = -1, d = -1;
        SplitQuarterPointCloud(c, a, b, d);
        if (a >= 0) {
            // The quarters leave the world list from the highest slot down (a removal moves the
            // later slots); a quarter the driver refuses stays, unless it holds no point.
            int parts[4] = {c, a, b, d};
            std::sort(parts, parts + 4);
            for (int k = 3; k >= 0; k--) {
                CObject3D* part = Scene.WorldObjects[parts[k]];
                CObject3D* made = part->nVertices > 0 ? ModelizePointCloudSPLATS_PAK(part) : nullptr;
                if (cloudTaken(parts[k], made)) addAdded(made);
                else if (part->nVertices == 0) DeleteWorldbyNum(parts[k]);  // an empty quarter
            }
        }
    }
    FreePrecalcVoxel();
    markAllChanged();
    TooltipMessageEditor("MODELIZE POINT CLOUD");
}

// "Quads ZBuffer from Point Cloud": the current world cloud's depth behind each marker's picture
// in the picture's alpha.
void markerDepthAlpha(int, int)
{
    if (Scene.NbAddedObjects == 0 || (!TOGGLE_ADDED && Scene.NbWorldObjects == 0)) {
        nothingToDo();
        return;
    }
    const int c = Scene.CurrentWorldObject;
    if (TOGGLE_ADDED || c < 0 || c >= Scene.NbWorldObjects || !Scene.WorldObjects[c]) return;
    busy();
    Create5QuadsAlphaZBuffers(c);
}

const CommandRow rows[] = {
    // Sequences of selected scans.
    {16294, sequenceFit, false}, {16293, sequenceFit, false}, {16726, sequenceFit, false},
    {16727, sequenceFit, false}, {16481, sequenceFit, false}, {16728, sequenceFit, false},
    {16729, sequenceFit, false}, {16730, sequenceFit, false}, {16731, sequenceFit, false},
    {16732, sequenceFit, false}, {16733, sequenceFit, false}, {16734, sequenceFit, false},
    {16754, sequenceFit, false}, {16755, sequenceFit, false}, {16756, sequenceFit, false},
    {16757, sequenceFit, false}, {16758, sequenceFit, false},
    // Current onto previous.
    {16243, pairFit, false}, {16292, pairFit, false}, {16295, pairFit, false}, {16296, pairFit, false},
    {16342, pairFit, false}, {16750, siftFit, false}, {16751, siftFit, false}, {16752, siftFit, false},
    {16753, siftFit, false}, {16449, fitPreviousVertices, true},
    // Stitching, decals and same-scale vertices.
    {15851, justAnEye, true}, {16660, realSenseDecals, false}, {16012, edgeVertices, false},
    {15862, sameScale, false}, {15863, sameScale, false}, {16013, justClose, false},
    {16248, justClose, false},
    // Clouds.
    {16516, cloudNormals, true}, {16517, cloudNormals, true}, {16536, cloudNormals, false},
    {16546, cloudNormals, false}, {16548, cloudNormals, false}, {16580, cloudNormals, false}, {16537, cloudSelect, false}, {16544, cloudSelect, false},
    {16547, cloudSelect, false}, {16538, cloudSelect, false}, {16543, cloudSelect, false},
    {16625, cloudSelect, false}, {16576, cloudSelect, false}, {16577, cloudSelect, false},
    {16578, cloudSelect, false}, {16579, cloudSelect, false}, {16706, planeFromSelected, false},
    {16707, averagePlane, true},
    // Scans.
    {16064, scanCleanUp, true}, {16327, scanCleanUp, true}, {16447, scanCleanUp, true},
    {16448, scanCleanUp, true}, {16077, scanCleanUp, true}, {16078, scanCleanUp, true},
    {16069, scanCleanUp, true}, {16070, scanCleanUp, true}, {16071, scanCleanUp, true},
    {16072, scanCleanUp, true}, {16073, scanCleanUp, true}, {16074, scanCleanUp, true},
    {16075, scanCleanUp, true}, {16215, scanCleanUp, true}, {16216, scanCleanUp, true},
    {16244, scanCleanUp, true},
    // Figures, density, splats.
    {16704, normalDensity, false}, {16705, normalDensity, false}, {16736, pasteFigure, false},
    {16793, addVertices, false}, {16794, addVertices, false}, {16743, splats, false},
    {16744, splats, false}, {16747, splats, false},
    // Splats from camera markers.
    {16684, splatsFromMarkers, true}, {16741, splatsFromMarkers, false}, {16703, splatsFromMarkers, true},
    {16742, splatsFromMarkers, false}, {16739, packedSplats, false}, {16740, markerDepthAlpha, false},
};

}  // namespace

const CommandRow* PointCloudCommands(int& count)
{
    count = (int)(sizeof rows / sizeof rows[0]);
    return rows;
}
