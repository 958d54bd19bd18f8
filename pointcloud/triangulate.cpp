/*
 * Turns a point cloud, or the vertices of a mesh, into a new triangle mesh. The points are
 * gathered in a grid, reduced to builder vertices, joined by the grid front or by ball pivoting,
 * then oriented and coloured. A run holds one process-wide lock, because the steps pass settings
 * and textures through globals. Cancellation is polled between steps and gives null, while a cloud
 * that yields no faces gives a copy of the source and sets a per-thread failure flag.
 */
#include "pointcloud/triangulate.h"

#include "pointcloud/cancel.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/generator.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/rebuildsettings.h"
#include "mesh/vecops.h"
#include "modelling/facedistances.h"
#include "modelling/welding.h"
#include "pointcloud/bpa.h"
#include "pointcloud/cellgrid.h"
#include "pointcloud/cloudnormals.h"
#include "pointcloud/colorref.h"
#include "pointcloud/colourtextures.h"
#include "pointcloud/gridfront.h"
#include "pointcloud/lightcopies.h"
#include "pointcloud/remeshlock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>


// Coo and Rot are not carried here; the caller sets the pose itself.
void RemeshHeaderTransfer(CObject3D* result, const CObject3D* source)
{
    std::memcpy(result->Name, source->Name, sizeof(result->Name));
    result->Mode = source->Mode;
    CarryRebuildSettings(result, source, CARRY_ALL);
}

// Writes three separate vertices per triangle (triangle 2 takes 6, 7 and 8), then welds those that
// coincide into shared ones. Gives null for no triangles or a cancel; otherwise the caller owns
// the result.
CObject3D* PivotTrianglesToObject(const BPATriangle* tris, int count)
{
    if (count <= 0 || CloudCancelled()) return nullptr;
    CGenerator soup(3 * count, count);
    for (int k = 0; k < count; k++) {
        // Polled once every 65536 triangles, which keeps the check cheap and a cancel quick.
        if ((k & 0xFFFF) == 0 && CloudCancelled()) return nullptr;
        const BPATriangle& t = tris[k];
        const CVector* p[3] = {&t.p0, &t.p1, &t.p2};
        const CRGBA* c[3] = {&t.c0, &t.c1, &t.c2};
        for (int m = 0; m < 3; m++) {
            CVertex& v = soup.Vertices[3 * k + m];
            v = CVertex{};
            v.Stok = *p[m];
            v.Diffuse = *c[m];
        }
        CFace& f = soup.Faces[k];
        f = CFace{};
        f.Init(3 * k, 3 * k + 1, 3 * k + 2);
    }
    // The records were written directly, so the counts are set by hand before the object is made
    // from them.
    soup.nVertices = 3 * count;
    soup.nFaces = count;
    CObject3D* O1 = soup.pResObjet();
    O1->CalculateNormals(-1);
    // The weld gets the cancel test too, and may therefore stop early; the unwelded object is
    // released below on either path.
    CObject3D* O = CloudCancelled() ? nullptr : ConvertLinear(O1, SMALLF, 1000.0f, 1, CloudCancelled);
    O1->Free();
    delete O1;
    return O;
}

void ClearResultFaces(CObject3D* result, short texture)
{
    for (int j = 0; j < result->nFaces; j++) {
        CFace& f = result->Faces[j];
        f.tag = 0;
        f.nT = texture;
        f.ref = 0;
        f.tag2 = 0;
    }
}

// Moves the positions by M and resets the per-vertex and per-face working data. Norm is left as it
// was, so a matrix that turns the mesh calls for new normals afterwards.
void PlaceResultRecords(CObject3D* result, const CMatrix& M, float diffuse, short texture)
{
    for (int i = 0; i < result->nVertices; i++) {
        CVertex& v = result->Vertices[i];
        v.Stok = vmulPoint(v.Stok, M);
        v.tag = 0;
        v.tag2 = 0;
        v.Map.Init(0, 0);
        v.coef = 0;
        for (unsigned short& k : v.Index) k = 0;
        v.Diffuse.Init(diffuse, diffuse, diffuse, diffuse);
    }
    for (int j = 0; j < result->nFaces; j++) {
        CFace& f = result->Faces[j];
        f.Center = vmake(0, 0, 0);
        f.coef = 0;
        f.mp0.Init(0, 0);
        f.mp1.Init(0, 0);
        f.mp2.Init(0, 0);
        f.nT2 = 0;
        f.nL = 0;
        f.nLV = 0;
        f.Flag = 0;
        f.visited = 0;
    }
    ClearResultFaces(result, texture);
}

namespace {

// A result dropped: after a cancel its records are freed behind the command's return.
void dispose(CObject3D* o)
{
    // Null is accepted, so callers can drop a result that was never made.
    if (!o) return;
    if (CloudCancelled()) FreeObjectLater(o);
    else o->Free();
    delete o;
}

// The ball-pivoting settings by case: flags (point normals, edge normals, ball side, skip
// disabled) and the bound of the normal tests.
struct PivotSettings {
    bool b1, b2, b3, b4;
    float f;
};

// The first match wins: method 555 overrides refine, and refine overrides the presence of faces.
// The main function reads b1 again to decide whether the finished mesh is turned over, so a change
// here also changes orientation.
PivotSettings pivotSettings(int method, int refine, bool hasFaces)
{
    if (method == 555) return {true, true, true, true, -0.5f};
    if (refine) return {true, false, true, true, 0.1f};
    if (hasFaces) return {true, false, true, true, 0.0f};
    return {false, true, true, true, 0.3f};
}

CObject3D* pivot(CObject3D* source, CGenerator& builder, const CloudGrid& g, int method, int refine, int cells)
{
    const bool hasFaces = source->nFaces > 0;
    std::vector<BPAInputPoint> pts((size_t)builder.nVertices);
    for (int i = 0; i < builder.nVertices; i++) {
        const CVertex& v = builder.Vertices[i];
        pts[i].pos = v.Stok;
        // Normals of a source with faces are reversed for the pivoting; those of a bare cloud go
        // in as they are.
        pts[i].normal = hasFaces ? vmake(-v.Norm.x, -v.Norm.y, -v.Norm.z) : v.Norm;
        pts[i].color = v.Diffuse;
    }
    if (pts.empty()) return nullptr;
    // Outside method 555 the ball takes the longest cell edge: d = (3, 1, 1) over 20, 10 and 10
    // cells gives 0.15.
    const float radius = method == 555 ? (g.max.y - g.min.y) / (float)cells
                                       : std::max(std::max(g.d.x / g.nx, g.d.y / g.ny), g.d.z / g.nz);
    BPAListPoint list;
    list.points = pts.data();
    list.count = (int)pts.size();
    // Room for 36 triangles a point, so 1000 points get 36000; the capacity is passed along as the
    // limit.
    BPATriangleRoom tris((size_t)36 * pts.size());
    BPAListTriangle out;
    out.items = tris.items;
    out.capacity = (int)tris.size;
    const PivotSettings s = pivotSettings(method, refine, hasFaces);
    reconstructBPA(list, radius, out, s.b1, s.b2, s.b3, s.b4, s.f);
    if (CloudCancelled()) {
        // The caller drops the result: none made, and the points and the room go behind the return.
        FreeLargeLater(pts);
        FreeBlockLater(tris.items, tris.size * sizeof(BPATriangle));
        // The block now belongs to the delayed free, so the room must no longer point to it.
        tris.items = nullptr;
        return nullptr;
    }
    return PivotTrianglesToObject(tris.items, out.count);
}

}  // namespace

namespace {
// One flag per thread: a caller must ask on the thread that ran the triangulation, before its next
// run clears it. A cancel leaves it false.
thread_local bool triangulationFailed = false;
}  // namespace

bool CloudTriangulationFailed() { return triangulationFailed; }

// The result is a new object or null, but the source is written to as well: its vertex tags are
// reset, and normalCheck recomputes its normals.
CObject3D* ReModelizeObjectTriangulateOnlyVertices(CObject3D* source, int cells, int colourMode, int method,
                                                   int normalCheck, int keepColours, int refine)
{
    // Held to the end, since the globals set below are shared between runs; being recursive, it
    // lets a thread that already holds it enter.
    std::lock_guard<std::recursive_mutex> hold(RemeshLock());
    triangulationFailed = false;
    if (normalCheck) ICP_COMPUTE_NORMALS(source, 1);
    for (int i = 0; i < source->nVertices; i++) {
        if ((i & 65535) == 0 && CloudCancelled()) return nullptr;
        CVertex& v = source->Vertices[i];
        // A point with a NaN coordinate is marked 0, the others 1.
        v.tag = std::isnan(v.Stok.x) || std::isnan(v.Stok.y) || std::isnan(v.Stok.z) ? 0 : 1;
    }

    CObject3D* O = nullptr;
    CloudGrid g;
    // Declared after g, so it is destroyed first, while the grid still exists.
    LeftoversIfStopped gridLater(CloudCancelled, [&g] { FreeCloudGridLater(g); });
    const bool binned = cells >= 1 && CloudGridFrame(source, cells, g);
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.01f * g.R;
    if (CloudCancelled()) return nullptr;
    if (binned) {
        // Method 555 resamples the source by layers further down and needs neither the binning nor
        // the filters.
        if (method != 555) {
            if (!CloudGridBin(source, g, normalCheck)) return nullptr;
            CloudGridInteriorFilter(g);
            if (refine) CloudGridIsolatedFilter(g);
        }
        if (SetValueProgressBar) SetValueProgressBar(0.2f);
        if (CloudCancelled()) return nullptr;
        // Computed in 64 bits so that a huge cloud cannot wrap: 50 occupied cells get the minimum
        // of 4000, 100 get 7200, and beyond 3728270 the limit of 2^28 is passed.
        const long long C = method == 555 ? 3LL * ((long long)source->nVertices + source->nFaces)
                                          : std::max(4000LL, 72LL * g.occupied);
        // Capacities past an int (or an allocation that fails) take the failure path.
        if (C <= (1LL << 28)) {
            try {
                CGenerator builder((int)C, (int)C);
                LeftoversIfStopped builderLater(CloudCancelled, [&builder] { builder.FreeLater(); });
                if (method == 555) {
                    PROJECT_COLOREF_POINTCLOUD_NB = 0;
                    CloudLayeredResample(source, g, cells, builder);
                } else if (!CloudGridVertices(g, builder, refine)) {
                    return nullptr;  // cancelled
                }
                if (method == 0) O = GridFrontTriangulate(builder, g);
                else O = pivot(source, builder, g, method, refine, cells);
            } catch (const std::bad_alloc&) {
                O = nullptr;
            }
        }
    }
    if (CloudCancelled()) {
        dispose(O);
        return nullptr;
    }
    // The caller still gets an object of its own to free; only the flag tells this copy from a
    // real result.
    if (!O || O->nFaces == 0) {
        dispose(O);
        POK_INFO("The Point Cloud is not enough defined.");
        triangulationFailed = true;
        return source->Duplicate2();
    }

    ClearResultFaces(O, 0);
    O->CalculateNormals(-1);
    // The grid front's faces, and the pivots that test each new corner's own normal, wind against
    // the point normals. Pivoting without those tests keeps its seed's winding, and the seed is
    // taken facing the other way: turned over too, that mesh came out inside out (under 1 % of
    // its faces along the scan normals of kitten.xyz).
    if (source->nFaces == 0 && (method == 0 || pivotSettings(method, refine, false).b1)) O->InverseOrientation();

    CalculateBumpMapColorRef = 0;
    O->Coo = source->Coo;
    O->Rot = source->Rot;
    const bool placed = colourMode >= 0 && POINTCLOUD_PROJECT_ADDITIONNALS;
    // Must be paired with the restore after the colouring, so nothing in between may return early.
    if (placed) QUADSPosition(O);
    if (colourMode == 1) {
        // Drops a texture left by an earlier run; clearing the pointer prevents a second free.
        std::free(PROJECT_COLOREF_POINTCLOUD_PTRTEX);
        PROJECT_COLOREF_POINTCLOUD_PTRTEX = nullptr;
        if (source->nFaces > 0 || !keepColours) {
            GenerateTextureFromVerticesColorRef(O, source, source->nFaces > 0 ? 0 : 1, 0);
        } else {
            // A bare cloud that keeps its colours first gets a texture made from them, which the
            // projection may read through the global; it is freed right after.
            PROJECT_COLOREF_POINTCLOUD_SIZE = GenerateTextureFromVerticesColorImageDatasValue(O, &PROJECT_COLOREF_POINTCLOUD_PTRTEX);
            GenerateTextureFromVerticesColorRef(O, source, 1, 0);
            std::free(PROJECT_COLOREF_POINTCLOUD_PTRTEX);
            PROJECT_COLOREF_POINTCLOUD_PTRTEX = nullptr;
        }
    } else if (colourMode == 0) {
        GenerateTextureFromVerticesColorImageDatas(O);
    }
    if (placed) QUADSPositionRestore(O);
    if (CloudCancelled()) {
        dispose(O);
        return nullptr;
    }
    // Applies only to a source with faces, the earlier turn only to one without, so a mesh is
    // never turned twice here.
    if (source->nFaces > 0 && TOGGLE_ADDED == 0 && source->Status != 0) O->InverseOrientation();
    RemeshHeaderTransfer(O, source);
    if (SetValueProgressBar) SetValueProgressBar(1.0f);
    return O;
}

// A local static is built on first use, and the language makes that safe when several threads
// arrive together.
std::recursive_mutex& RemeshLock()
{
    static std::recursive_mutex lock;
    return lock;
}
