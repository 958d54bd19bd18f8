/*
 * Turns editor commands and direct calls into runs of one triangulation routine that differ in
 * cell count, colour mode, method, refinement and winding. PointCloudMeshingCommand looks the
 * command number up in small tables, cleans the cloud or prepares the ray grid where that command
 * needs it, and ends in the same internal front end as the Modelize functions. That front end
 * triangulates under the remesh lock, then reverses and doubles the result as asked.
 */
#include "pointcloud/meshingfrontends.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/cleanup.h"
#include "pointcloud/cancel.h"
#include "pointcloud/colorref.h"
#include "pointcloud/occupancy.h"
#include "pointcloud/projectors.h"
#include "pointcloud/remeshlock.h"
#include "pointcloud/triangulate.h"
#include "scene/zor.h"

#include <cstring>

namespace {

constexpr int LEFT_SHIFT = 329, RIGHT_SHIFT = 330;

void prepareAdded()
{
    for (int i = 0; i < Scene.NbAddedObjects; i++)
        if (Scene.AddedObjects && Scene.AddedObjects[i]) Scene.AddedObjects[i]->Calculate();
}

// One front end: the triangulation's call, the winding and the doubling.
CObject3D* frontEnd(CObject3D* cloud, int cells, int colour, int method, int refine, bool added, bool reverse,
                    const int* keys)
{
    // Held until the return, so that another run taking the same lock cannot meet the global
    // projection switch set for this one. Being recursive, it may already be held by this thread.
    std::lock_guard<std::recursive_mutex> hold(RemeshLock());
    // Left Shift counts only for methods other than 0, so the grid front passes 0 here whatever
    // the keys say.
    const int keep = keys[LEFT_SHIFT] == 1 && method != 0 ? 1 : 0;
    if (added) {
        prepareAdded();
        POINTCLOUD_PROJECT_ADDITIONNALS = 1;
    }
    CObject3D* o = ReModelizeObjectTriangulateOnlyVertices(cloud, cells, colour, method, 0, keep, refine);
    // Cleared before the null test, so that a cancelled run does not leave projection switched on
    // for the next one.
    if (added) POINTCLOUD_PROJECT_ADDITIONNALS = 0;
    if (!o) return nullptr;  // cancelled
    // Reversal comes before doubling, so the first half of a doubled mesh has the requested
    // winding and the copies the opposite one.
    if (reverse) o->InverseOrientation();
    if (keys[RIGHT_SHIFT] == 1) DoubleFaces(o);
    return o;
}

CObject3D* grid(CObject3D* cloud, int cells, int colour, const int* keys)
{
    if (colour == 666) return frontEnd(cloud, cells, 1, 0, 0, true, true, keys);
    return frontEnd(cloud, cells, colour, 0, 0, false, true, keys);
}

// The ray tests of the added objects that colour 666 and the projecting commands prepare.
void prepareRays(CObject3D* object, const int* keys)
{
    if (keys[LEFT_SHIFT] == 1) {
        IntersectVolumQuadsXYMRays = 0;
    } else {
        IntersectVolumQuadsXYMRays = 1;
        // The returned copy can be dropped: when one is made, the occupancy grid keeps it and
        // FreePrecalcVoxel releases it, which the caller must therefore run after the
        // triangulation.
        PrecalcIntersectionMeshx2(object);
    }
}

}  // namespace

CObject3D* ModelizePointCloudGrid(CObject3D* cloud, int cells, int colour) { return grid(cloud, cells, colour, TabKeys); }

CObject3D* ModelizePointCloudBPA(CObject3D* cloud, int cells, int colour, int method)
{
    return frontEnd(cloud, cells, colour, method, 0, false, false, TabKeys);
}

CObject3D* ModelizePointCloudBPANZAdded(CObject3D* cloud, int cells, int colour)
{
    return frontEnd(cloud, cells, colour, 1, 1, true, true, TabKeys);
}

CObject3D* ModelizePointCloudBPANZ(CObject3D* cloud, int cells, int colour)
{
    return frontEnd(cloud, cells, colour, 1, 1, false, true, TabKeys);
}

void DoubleFaces(CObject3D* o)
{
    const int n = o->nVertices, m = o->nFaces;
    CVertex* v = new CVertex[2 * (size_t)n];
    CFace* f = new CFace[2 * (size_t)m];
    std::memcpy(static_cast<void*>(v), o->Vertices, sizeof(CVertex) * (size_t)n);
    std::memcpy(static_cast<void*>(v + n), o->Vertices, sizeof(CVertex) * (size_t)n);
    std::memcpy(static_cast<void*>(f), o->Faces, sizeof(CFace) * (size_t)m);
    std::memcpy(static_cast<void*>(f + m), o->Faces, sizeof(CFace) * (size_t)m);
    for (int i = 0; i < n; i++) v[n + i].Norm = vscale(v[n + i].Norm, -1.0f);
    for (int k = 0; k < m; k++) {
        CFace& g = f[m + k];
        // The copies index the second half of the vertex array, and exchanging the last two
        // corners turns the winding: with n = 4, face (0, 1, 2) gives (4, 6, 5).
        const int i0 = g.v0, i1 = g.v1, i2 = g.v2;
        g.v0 = i0 + n;
        g.v1 = i2 + n;
        g.v2 = i1 + n;
        g.Norm = vscale(g.Norm, -1.0f);
    }
    delete[] o->Vertices;
    delete[] o->Faces;
    o->Vertices = v;
    o->Faces = f;
    o->nVertices = 2 * n;
    o->nFaces = 2 * m;
    o->SetFaces();
    o->Modified = 1;
}

CObject3D* PointCloudMeshingCommand(int command, CObject3D* object, const int* keys)
{
    // The grid front at 30, 45, 60 and 90 cells: colour 0, 1 and 666 in each row.
    static const int gridRows[4][4] = {{16509, 16514, 16598, 30}, {16510, 16515, 16599, 45},
                                       {16563, 16564, 16600, 60}, {16699, 16700, 16701, 90}};
    // Column k of a row goes with colours[k]: command 16599 is row 1, k = 2, so 45 cells with
    // colour 666.
    static const int colours[3] = {0, 1, 666};
    for (const auto& row : gridRows)
        for (int k = 0; k < 3; k++)
            if (command == row[k]) {
                if (colours[k] != 666) return grid(object, row[3], colours[k], keys);
                prepareRays(object, keys);
                CObject3D* o = grid(object, row[3], colours[k], keys);
                // Reached with a null result as well, so the grid does not outlive a cancelled
                // command.
                FreePrecalcVoxel();
                return o;
            }
    // Pairs (colour 0, colour 1) of ball pivoting and of its refined form.
    static const int pivotCells[6] = {30, 40, 65, 100, 130, 160};
    static const int pivotPairs[6] = {16524, 16526, 16528, 16530, 16532, 16561};
    for (int i = 0; i < 6; i++)
        for (int c = 0; c < 2; c++)
            if (command == pivotPairs[i] + c) return frontEnd(object, pivotCells[i], c, 1, 0, false, false, keys);
    // These numbers run without a gap, so no table is needed: 16554 is i = 2, c = 1, hence 65
    // cells and colour 1.
    for (int i = 0; i < 6; i++)
        for (int c = 0; c < 2; c++)
            if (command == 16549 + 2 * i + c) return frontEnd(object, pivotCells[i], c, 1, 1, false, true, keys);
    static const int addedCells[6] = {14, 24, 30, 40, 65, 100};
    if (command >= 16586 && command <= 16591) {
        prepareRays(object, keys);
        CObject3D* o = frontEnd(object, addedCells[command - 16586], 1, 1, 1, true, true, keys);
        FreePrecalcVoxel();
        return o;
    }
    static const int cleanCommands[5] = {16539, 16540, 16541, 16542, 16613};
    static const int cleanCells[5] = {15, 25, 40, 60, 80};
    for (int i = 0; i < 5; i++)
        if (command == cleanCommands[i]) {
            if (CleanNaN(object, CloudCancelled) < 0) return nullptr;
            return frontEnd(object, cleanCells[i], 1, 1, 0, false, false, keys);
        }
    if (command >= 16609 && command <= 16612) {
        static const int layered[4] = {15, 25, 40, 60};
        if (CleanNaN(object, CloudCancelled) < 0) return nullptr;
        return frontEnd(object, layered[command - 16609], 2, 555, 0, false, false, keys);
    }
    return nullptr;
}
