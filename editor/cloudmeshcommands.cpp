// The executor's cases that turn a point cloud into a mesh: the grid triangulation at four
// densities (plain, projected, projected through the added objects' quads), ball pivoting at six
// radii (plain and refined, each with its projecting form), ball pivoting of the points snapped
// onto the added objects, marching cubes at four levels, the ball-pivoting re-mesh of surfaces
// ("Remodelize Surfaces", and the layered form of 16609 to 16612), and the conversion of a world
// object into a point cloud. Most run on the command worker: a cancel keeps the old object.
#include "editor/commands.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "editor/vertexbuffers.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "modelling/cleanup.h"
#include "modelling/current.h"
#include "modelling/vertexcolours.h"
#include "pointcloud/lightcopies.h"
#include "pointcloud/marchingcubes.h"
#include "pointcloud/meshingfrontends.h"
#include "pointcloud/occupancy.h"
#include "pointcloud/projectors.h"
#include "pointcloud/triangulate.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
namespace cloudmesh {

constexpr int KEY_LEFT_SHIFT = 329;
constexpr int SPLATS = 88;  // Gaussian splat sets are added objects of this kind

void nothingToDo() { POK_ERRORMESSAGE("There is nothing to do with your selection."); }
void busy() { EditorPOK_WAIT(); }
bool shiftHeld() { return TabKeys[KEY_LEFT_SHIFT] != 0; }

// The refusal every row shares: the active list empty, or object multi-selection.
bool refused()
{
    if ((TOGGLE_ADDED && Scene.NbAddedObjects == 0) || (!TOGGLE_ADDED && Scene.NbWorldObjects == 0) ||
        TOGGLE_SELECTION) {
        nothingToDo();
        return true;
    }
    return false;
}

// The current world object's index, -1 in added-object mode or when there is none.
int currentWorld()
{
    const int c = Scene.CurrentWorldObject;
    if (TOGGLE_ADDED || c < 0 || c >= Scene.NbWorldObjects || c >= SCENE_OBJECTS || !Scene.WorldObjects[c]) return -1;
    return c;
}

// An object of millions of records released with its records freed behind the command's
// return: handing them back took the worker 13 ms for a cloud of 2,000,000 points, more on a
// machine short of memory (the next command waits for them first).
void releaseBehind(CObject3D* o)
{
    if (!o) return;
    FreeObjectLater(o);
    delete o;
}

// A result that came back after a cancel was asked for is dropped: the slot keeps its object,
// and the command leaves at the cancel poll (on the worker). True when it was dropped.
bool droppedOnCancel(CObject3D* made)
{
    if (!COMMAND_CANCEL.load(std::memory_order_acquire)) return false;
    releaseBehind(made);
    CommandCancelled();
    return true;
}

// The mesh takes slot `slot` of `list`; the old object is released (its records behind the
// return). With `smooth`, its normals follow smoothing groups and its face marks are cleared.
void intoSlot(CObject3D** list, int slot, CObject3D* made, bool smooth)
{
    releaseBehind(list[slot]);
    list[slot] = made;
    if (smooth) {
        made->SceneValues[5] = 1;
        for (int f = 0; f < made->nFaces; f++) made->Faces[f].tag = 0;
        made->CalculateNormalsSmoothingGroups2();
    }
    made->Modified = 1;
}

// The occupancy voxels of the cloud for the quads projections, when `use`: the flag says so to
// the projection (and stays as set) and the voxels stand until the meshing is done.
struct QuadsOcclusion {
    bool use;
    QuadsOcclusion(CObject3D* cloud, bool u) : use(u)
    {
        IntersectVolumQuadsXYMRays = use ? 1 : 0;
        if (use) PrecalcIntersectionMeshx2(cloud);
    }
    ~QuadsOcclusion()
    {
        if (use) FreePrecalcVoxel();
    }
};

int levelOf(int id, const int* ids, int n)
{
    for (int k = 0; k < n; k++)
        if (ids[k] == id) return k;
    return 0;
}

// The vertex and face tags of an object, which the meshing overwrites (CleanNaN marks what it
// keeps).
struct Tags {
    std::vector<int> vertices, faces;
};
Tags tagsOf(const CObject3D* o)
{
    Tags t{std::vector<int>((size_t)o->nVertices), std::vector<int>((size_t)o->nFaces)};
    for (int v = 0; v < o->nVertices; v++) t.vertices[(size_t)v] = o->Vertices[v].tag;
    for (int f = 0; f < o->nFaces; f++) t.faces[(size_t)f] = o->Faces[f].tag;
    return t;
}

// A meshing that made nothing ("The Point Cloud is not enough defined.") returns a copy of its
// object: the copy is dropped and the object gets its tags back, so that the scene is as it was.
bool keptAfterFailure(CObject3D* o, const Tags& t, CObject3D* made)
{
    if (!made || !CloudTriangulationFailed()) return false;
    releaseBehind(made);
    for (int v = 0; v < o->nVertices && (size_t)v < t.vertices.size(); v++) o->Vertices[v].tag = t.vertices[(size_t)v];
    for (int f = 0; f < o->nFaces && (size_t)f < t.faces.size(); f++) o->Faces[f].tag = t.faces[(size_t)f];
    return true;
}

// The grid triangulations and both ball pivotings (16509 ... 16701): the meshing front end with
// the keys as they were when the command was posted.
void pointCloudMeshing(int id, int)
{
    const bool snapped = id >= 16586 && id <= 16591;
    if (refused()) return;
    if (snapped && (TOGGLE_ADDED || Scene.NbAddedObjects == 0)) {
        nothingToDo();
        return;
    }
    const int c = currentWorld();
    if (c < 0) return;
    busy();
    const bool ball = (id >= 16524 && id <= 16533) || (id >= 16549 && id <= 16562) || snapped;
    CObject3D* o = Scene.WorldObjects[c];
    const Tags tags = tagsOf(o);
    CObject3D* made = PointCloudMeshingCommand(id, o, TabKeys);
    if (!made || droppedOnCancel(made) || keptAfterFailure(o, tags, made)) return;
    intoSlot(Scene.WorldObjects, c, made, true);
    TooltipMessageEditor(snapped ? "MODELIZE POINT CLOUD BALL PIVOTING WITH SNAPS"
                                 : ball ? "MODELIZE POINT CLOUD BALL PIVOTING" : "MODELIZE POINT CLOUD");
}

// Marching cubes (16518 to 16521) and its quads projection (16602 to 16605), which uses the
// occupancy voxels only while the left Shift key is held.
void marchingCubes(int id, int)
{
    const bool quads = id >= 16602;
    if (refused()) return;
    if (quads && Scene.NbAddedObjects == 0) {
        nothingToDo();
        return;
    }
    const int c = currentWorld();
    if (c < 0) return;
    busy();
    CObject3D* cloud = Scene.WorldObjects[c];
    CObject3D* made = nullptr;
    if (quads) {
        QuadsOcclusion occlusion(cloud, shiftHeld());
        made = MarchingCubesPointCloud(cloud, id - 16602, 666);
    } else {
        made = MarchingCubesPointCloud(cloud, id - 16518, 1);
    }
    if (!made || droppedOnCancel(made)) return;
    intoSlot(Scene.WorldObjects, c, made, false);
    TooltipMessageEditor("MODELIZE POINT CLOUD");
}

// The remesh of an added object that is not a splat set: the points within a third of its
// radius, visible enough and not facing every axis, pivoted with twice the radius.
CObject3D* remodelAddedPoints(CObject3D* o, int radius)
{
    const float R = o->CalculateRadius() * (1.0f / 3.0f);
    for (int v = 0; v < o->nVertices; v++) {
        const CVertex& p = o->Vertices[v];
        const float len = std::sqrt(p.Stok.x * p.Stok.x + p.Stok.y * p.Stok.y + p.Stok.z * p.Stok.z);
        const float least = std::min(p.Norm.x, std::min(p.Norm.y, p.Norm.z));
        o->Vertices[v].tag = len < R && p.Diffuse.a > 0.2f && least < 1.0f ? 1 : 0;
    }
    for (int f = 0; f < o->nFaces; f++) {
        CFace& g = o->Faces[f];
        g.tag = o->Vertices[g.v0].tag && o->Vertices[g.v1].tag && o->Vertices[g.v2].tag ? 1 : 0;
    }
    CObject3D* copy = o->DuplicateSelected2(1);
    if (!copy) return nullptr;
    delete[] copy->Faces;
    copy->Faces = nullptr;
    copy->nFaces = 0;
    copy->Status = 0;
    CObject3D* made = ModelizePointCloudBPA(copy, 2 * radius, 1, 1);
    ReleaseObject(copy);
    if (made) made->Status = 0;
    return made;
}

// "Remodelize Surfaces" (16539 to 16542, 16613) and the layered re-mesh (16609 to 16612): a world
// object with faces, or an added splat set, pivoted again; other added objects by their points.
void remodelSurfaces(int id, int)
{
    if (refused()) return;
    SetBumpOption(0);
    static const int REMODEL[5] = {16539, 16540, 16541, 16542, 16613};
    static const int RADIUS[5] = {15, 25, 40, 60, 80};
    const bool layered = id >= 16609 && id <= 16612;
    const int c = Scene.CurrentWorldObject;
    if (TOGGLE_ADDED) {
        if (c < 0 || c >= Scene.NbAddedObjects || c >= SCENE_OBJECTS || !Scene.AddedObjects[c]) return;
        busy();
        CObject3D* o = Scene.AddedObjects[c];
        const Tags tags = tagsOf(o);
        CObject3D* made = layered || o->Status == SPLATS
                              ? PointCloudMeshingCommand(id, o, TabKeys)
                              : remodelAddedPoints(o, RADIUS[levelOf(id, REMODEL, 5)]);
        if (droppedOnCancel(made)) return;
        if (keptAfterFailure(o, tags, made)) return;
        // The former object is released here too, whichever branch made the mesh.
        if (made) intoSlot(Scene.AddedObjects, c, made, false);
    } else {
        if (currentWorld() < 0) return;
        busy();
        CObject3D* o = Scene.WorldObjects[c];
        if (o->nFaces == 0) {
            nothingToDo();
        } else {
            const Tags tags = tagsOf(o);
            CObject3D* made = PointCloudMeshingCommand(id, o, TabKeys);
            if (!made || droppedOnCancel(made) || keptAfterFailure(o, tags, made)) return;
            if (made->Status != 0) made->InverseOrientation();
            intoSlot(Scene.WorldObjects, c, made, false);
        }
    }
    TooltipMessageEditor("RE-MODELIZE BALL PIVOTING");
}

// "Convert to Point Cloud" (16534): the current world object keeps its vertices, coloured from
// its texture, facing outwards, and loses its faces.
void convertToPointCloud(int, int)
{
    const int c = currentWorld();
    if (TOGGLE_SELECTION || c < 0) return;
    CObject3D* o = Scene.WorldObjects[c];
    Colories(o);
    if (o->Status == 0) o->InverseOrientation();
    DELETEVERTEXBUFFER(Scene.WorldBonesVB[c]);
    if (Scene.WorldEdgesVB[c] != Scene.WorldBonesVB[c]) DELETEVERTEXBUFFER(Scene.WorldEdgesVB[c]);
    Scene.WorldBonesVB[c] = Scene.WorldEdgesVB[c] = nullptr;
    o->Status = 0;
    o->nFaces = 0;
    delete[] o->Faces;
    o->Faces = nullptr;
    TooltipMessageEditor("CONVERT TO POINT CLOUD");
}

const CommandRow rows[] = {
    // Grid triangulation: plain, projected, through the quads.
    {16509, pointCloudMeshing, false}, {16510, pointCloudMeshing, false}, {16563, pointCloudMeshing, false},
    {16699, pointCloudMeshing, false}, {16514, pointCloudMeshing, false}, {16515, pointCloudMeshing, false},
    {16564, pointCloudMeshing, false}, {16700, pointCloudMeshing, false}, {16598, pointCloudMeshing, false},
    {16599, pointCloudMeshing, false}, {16600, pointCloudMeshing, false}, {16701, pointCloudMeshing, false},
    // Ball pivoting, plain and projecting, by pairs.
    {16524, pointCloudMeshing, false}, {16525, pointCloudMeshing, false}, {16526, pointCloudMeshing, false},
    {16527, pointCloudMeshing, false}, {16528, pointCloudMeshing, false}, {16529, pointCloudMeshing, false},
    {16530, pointCloudMeshing, false}, {16531, pointCloudMeshing, false}, {16532, pointCloudMeshing, false},
    {16533, pointCloudMeshing, false}, {16561, pointCloudMeshing, false}, {16562, pointCloudMeshing, false},
    // Refined ball pivoting without the depth test, by pairs.
    {16549, pointCloudMeshing, false}, {16550, pointCloudMeshing, false}, {16551, pointCloudMeshing, false},
    {16552, pointCloudMeshing, false}, {16553, pointCloudMeshing, false}, {16554, pointCloudMeshing, false},
    {16555, pointCloudMeshing, false}, {16556, pointCloudMeshing, false}, {16557, pointCloudMeshing, false},
    {16558, pointCloudMeshing, false}, {16559, pointCloudMeshing, false}, {16560, pointCloudMeshing, false},
    // Snapped onto the added objects.
    {16586, pointCloudMeshing, false}, {16587, pointCloudMeshing, false}, {16588, pointCloudMeshing, false},
    {16589, pointCloudMeshing, false}, {16590, pointCloudMeshing, false}, {16591, pointCloudMeshing, false},
    // Marching cubes.
    {16518, marchingCubes, false}, {16519, marchingCubes, false}, {16520, marchingCubes, false},
    {16521, marchingCubes, false}, {16602, marchingCubes, false}, {16603, marchingCubes, false},
    {16604, marchingCubes, false}, {16605, marchingCubes, false},
    // Surfaces pivoted again.
    {16539, remodelSurfaces, false}, {16540, remodelSurfaces, false}, {16541, remodelSurfaces, false},
    {16542, remodelSurfaces, false}, {16613, remodelSurfaces, false}, {16609, remodelSurfaces, false},
    {16610, remodelSurfaces, false}, {16611, remodelSurfaces, false}, {16612, remodelSurfaces, false},
    {16534, convertToPointCloud, false},
};

}  // namespace cloudmesh
}  // namespace

const CommandRow* CloudMeshingCommands(int& count)
{
    count = (int)(sizeof cloudmesh::rows / sizeof cloudmesh::rows[0]);
    return cloudmesh::rows;
}
