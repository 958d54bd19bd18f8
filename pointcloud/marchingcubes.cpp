#include "pointcloud/marchingcubes.h"

#include "core/messages.h"
#include "mesh/bounds.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/facedistances.h"
#include "modelling/welding.h"
#include "pointcloud/colorref.h"
#include "pointcloud/cancel.h"
#include "pointcloud/colourtextures.h"
#include "pointcloud/lightcopies.h"
#include "pointcloud/remeshlock.h"
#include "pointcloud/triangulate.h"
#include "procedural/volum.h"

#include <algorithm>
#include <cmath>
#include <vector>

const int MARCHING_CUBES_RESOLUTION[6] = {30, 60, 80, 110, 150, 200};

namespace {

int Root(std::vector<int>& parent, int v)
{
    while (parent[(size_t)v] != v) v = parent[(size_t)v] = parent[(size_t)parent[(size_t)v]];
    return v;
}

// Marks occupied the empty voxels the grid's border cannot reach through empty faces (the
// inside of a closed shell of points): the surface around the occupied voxels is then the outer
// wall alone. Their directions stay zero.
void FillEnclosedVoxels(std::vector<unsigned char>& occupancy, int n)
{
    std::vector<char> outside(occupancy.size(), 0);
    std::vector<size_t> stack;
    auto reach = [&](int x, int y, int z) {
        const size_t c = ((size_t)z * n + y) * n + x;
        if (occupancy[c] || outside[c]) return;
        outside[c] = 1;
        stack.push_back(c);
    };
    for (int z = 0; z < n; z++)
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++)
                if (x == 0 || y == 0 || z == 0 || x == n - 1 || y == n - 1 || z == n - 1) reach(x, y, z);
    while (!stack.empty()) {
        const size_t c = stack.back();
        stack.pop_back();
        const int x = (int)(c % (size_t)n), y = (int)(c / (size_t)n % (size_t)n), z = (int)(c / ((size_t)n * n));
        if (x > 0) reach(x - 1, y, z);
        if (x < n - 1) reach(x + 1, y, z);
        if (y > 0) reach(x, y - 1, z);
        if (y < n - 1) reach(x, y + 1, z);
        if (z > 0) reach(x, y, z - 1);
        if (z < n - 1) reach(x, y, z + 1);
    }
    for (size_t c = 0; c < occupancy.size(); c++)
        if (!outside[c]) occupancy[c] = 255;
}

// The coarsest grid is the watertight remesher: its voxels are large enough for the points to
// fill a shell, and the iso-surface around the occupied voxels (empty border) is closed. The
// direction filter alone punches holes in it wherever a cell's directions lie across the
// surface (staircase corners, thin parts). Here the filter picks whole pieces instead: a
// connected piece of the unfiltered surface stays whole when the filter keeps more of its
// triangles than it drops, else it goes (the inner wall of a hollow shell faces away from the
// directions). `volume` holds the
// filtered extraction; it is run again without directions. Welded result, null without faces.
CObject3D* ClosedFilteredSurface(CVolum& volume, unsigned char* occupancy, int n)
{
    // Both runs make the same vertices in the same order (the filter only skips faces), so the
    // filtered faces are a subsequence of the unfiltered ones.
    const int nKept = volume.Object.nFaces;
    std::vector<int> kept((size_t)nKept * 3);
    for (int j = 0; j < nKept; j++) {
        const CFace& f = volume.Object.Faces[j];
        kept[(size_t)j * 3] = f.v0;
        kept[(size_t)j * 3 + 1] = f.v1;
        kept[(size_t)j * 3 + 2] = f.v2;
    }
    CVector* directions = volume.vectors;
    volume.SetVolum(occupancy, n);
    volume.Init();
    volume.Calculate();
    volume.vectors = directions;
    CObject3D& all = volume.Object;
    int next = 0;
    for (int j = 0; j < all.nFaces; j++) {
        CFace& f = all.Faces[j];
        const bool same = next < nKept && f.v0 == kept[(size_t)next * 3] && f.v1 == kept[(size_t)next * 3 + 1] &&
                          f.v2 == kept[(size_t)next * 3 + 2];
        f.tag = same ? 1 : 0;
        next += same;
    }
    CObject3D* welded = all.nFaces > 0 ? ConvertLinear(&all, 10 * SMALLF, 10000.0f, 1) : nullptr;
    if (!welded) return nullptr;
    std::vector<int> parent((size_t)welded->nVertices);
    for (int i = 0; i < welded->nVertices; i++) parent[(size_t)i] = i;
    for (int j = 0; j < welded->nFaces; j++) {
        const CFace& f = welded->Faces[j];
        parent[(size_t)Root(parent, f.v1)] = Root(parent, f.v0);
        parent[(size_t)Root(parent, f.v2)] = Root(parent, f.v0);
    }
    // Per piece: triangles the filter keeps minus those it drops.
    std::vector<int> vote((size_t)welded->nVertices, 0);
    for (int j = 0; j < welded->nFaces; j++) vote[(size_t)Root(parent, welded->Faces[j].v0)] += welded->Faces[j].tag == 1 ? 1 : -1;
    for (int j = 0; j < welded->nFaces; j++) welded->Faces[j].tag = vote[(size_t)Root(parent, welded->Faces[j].v0)] > 0 ? 1 : 0;
    CObject3D* O = welded->DuplicateSelected2(1);
    welded->Free();
    delete welded;
    return O;
}

}  // namespace

CObject3D* MarchingCubesPointCloud(CObject3D* cloud, int quality, int textureMode)
{
    std::lock_guard<std::recursive_mutex> hold(RemeshLock());
    if (quality < 0 || quality > 5) return cloud->Duplicate2();
    const float R = CalculateRadius(cloud, CloudCancelled);
    CVector lo, hi;
    if (R < 0 || Box(cloud, lo, hi, CloudCancelled) < 0) return nullptr;
    const float m = 0.1f * R;
    const CVector min = vsub(lo, vmake(m, m, m)), max = vadd(hi, vmake(m, m, m));
    const CVector size = vsub(max, min);
    // A box without size cannot be gridded (the voxel index divides by it).
    if (cloud->nVertices == 0 || !(size.x > 0 && size.y > 0 && size.z > 0) || !std::isfinite(size.x) ||
        !std::isfinite(size.y) || !std::isfinite(size.z)) {
        POK_INFO("The Point Cloud is not enough defined.");
        return cloud->Duplicate2();
    }
    // The passes below over the millions of points of a large cloud take a tenth of a second
    // before the volume is made: a cancel is seen before and within them.
    if (CloudCancelled()) return nullptr;
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.01f * R;
    PrecalcDistFaces(cloud);
    const int n = MARCHING_CUBES_RESOLUTION[quality];
    CMatrix M;
    M.Id();
    M.Scaling(size.x / n, size.y / n, size.z / n);
    M.Translation(min.x, min.y, min.z);

    const size_t n3 = (size_t)n * n * n;
    std::vector<unsigned char> occupancy(n3, 0);
    std::vector<CVector> normals(n3, vmake(0, 0, 0));
    for (int i = 0; i < cloud->nVertices; i++) {
        if ((i & 65535) == 0 && CloudCancelled()) return nullptr;
        cloud->Vertices[i].Calc = cloud->Vertices[i].Stok;
        cloud->Vertices[i].NormCalc = cloud->Vertices[i].Norm;
    }
    auto axis = [n](float v, float lo, float s) {
        const float f = (v - lo) * (float)(n - 1) / s;
        return f >= 0 && f < (float)n ? (int)f : (f >= (float)n ? n - 1 : 0);
    };
    if (CloudCancelled()) return nullptr;
    for (int i = 0; i < cloud->nVertices; i++) {
        if ((i & 65535) == 0 && CloudCancelled()) return nullptr;
        const CVertex& v = cloud->Vertices[i];
        const size_t c = ((size_t)axis(v.Calc.z, min.z, size.z) * n + axis(v.Calc.y, min.y, size.y)) * n +
                         axis(v.Calc.x, min.x, size.x);
        vaccum(normals[c], v.NormCalc);
        occupancy[c] = 255;
    }
    for (size_t c = 0; c < n3; c++) {
        if ((c & 65535) == 0 && CloudCancelled()) return nullptr;
        normals[c].Normalise();
    }
    if (SetValueProgressBar) SetValueProgressBar(0.2f);
    if (CloudCancelled()) return nullptr;

    if (quality == 0) FillEnclosedVoxels(occupancy, n);
    CVolum volume;
    volume.SetVolum(occupancy.data(), normals.data(), n);
    volume.SetEquipotentielle(100.0f, 0.0001f);
    volume.step = 1.0f;
    volume.Init();
    VOLUM_K_ITERATIONS = 16;
    volume.Calculate();
    if (SetValueProgressBar) SetValueProgressBar(0.6f);
    if (CloudCancelled()) {
        VOLUM_K_ITERATIONS = 3;
        volume.Free();
        return nullptr;
    }
    CObject3D* O = nullptr;
    if (quality == 0 && volume.Object.nFaces > 0) {
        O = ClosedFilteredSurface(volume, occupancy.data(), n);
    } else if (volume.Object.nFaces > 0) {
        O = ConvertLinear(&volume.Object, 10 * SMALLF, 10000.0f, 1, CloudCancelled);
    }
    VOLUM_K_ITERATIONS = 3;
    // No surface: an object without faces is still the result.
    if (!O) O = new CObject3D();
    // The weld fills only positions and normals.
    PlaceResultRecords(O, M, 0.0f, 0);
    O->CalculateNormals(-1);
    volume.Free();
    O->Modified = 1;
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.1f * R;

    if (textureMode != 0 && O->nFaces > 0) {
        CalculateBumpMapColorRef = 0;
        PrecalcDistFaces(O);
        if (textureMode == 666) {
            POINTCLOUD_PROJECT_ADDITIONNALS = 111;
            O->Coo = cloud->Coo;
            O->Rot = cloud->Rot;
            QUADSPosition(O);
        }
        if (!GenerateTextureFromVerticesColorRef(O, cloud, 1, 0) && !CloudCancelled())
            POK_INFO("Object is obsolete with this triangulation");
        if (textureMode == 666) {
            POINTCLOUD_PROJECT_ADDITIONNALS = 0;
            O->InverseOrientation();
            QUADSPositionRestore(O);
        }
    }
    if (CloudCancelled()) {
        O->Free();
        delete O;
        return nullptr;
    }
    RemeshHeaderTransfer(O, cloud);
    return O;
}
