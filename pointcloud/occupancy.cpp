#include "pointcloud/occupancy.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/cancel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

int DIMVOXEL = 64;
CVector occmini{0, 0, 0}, occmaxi{0, 0, 0};
unsigned char* occvoxel = nullptr;
CObject3D* occobj = nullptr;

namespace {

bool inside(const int c[3])
{
    return c[0] >= 0 && c[1] >= 0 && c[2] >= 0 && c[0] < DIMVOXEL && c[1] < DIMVOXEL && c[2] < DIMVOXEL;
}

bool occupied(int x, int y, int z)
{
    return occvoxel[(size_t)x + (size_t)DIMVOXEL * ((size_t)y + (size_t)DIMVOXEL * (size_t)z)] != 0;
}

}  // namespace

void CellPrecalcVoxel(const CVector& p, int cell[3])
{
    const float q[3] = {p.x, p.y, p.z}, lo[3] = {occmini.x, occmini.y, occmini.z}, hi[3] = {occmaxi.x, occmaxi.y, occmaxi.z};
    const float widest = std::max(hi[0] - lo[0], std::max(hi[1] - lo[1], hi[2] - lo[2]));
    for (int k = 0; k < 3; k++) {
        const float e = hi[k] - lo[k];
        if (!(e > 0)) {
            // A flat grid on this axis: its one layer of cells holds the plane of the mesh, and a
            // point off that plane lies in no cell (were it given layer 0, a walk passing above a
            // flat cloud would meet the cloud's cells all along and be blocked by it).
            const float tolerance = 1e-6f * (std::max(widest, 0.0f) + std::fabs(lo[k]));
            cell[k] = std::fabs(q[k] - lo[k]) <= tolerance ? 0 : -1;
            continue;
        }
        const float f = (q[k] - lo[k]) * (float)(DIMVOXEL - 1) / e;
        cell[k] = f > -1.0f && f < (float)DIMVOXEL ? (int)f : -1;
    }
}

namespace {

// Fills the grid (freed first when one stands) from the world positions of the mesh's vertices,
// its placement applied as Calculate applies it, reading the mesh without changing it. The
// command worker's cancel is polled every 65,536 vertices: a cancelled fill leaves a partial grid,
// which only the cancelled run would read (its caller frees it).
void fillGrid(const CObject3D* mesh)
{
    if (occvoxel || occobj) FreePrecalcVoxel();
    CMatrix M;
    M.Id();
    M.RotationDegre(mesh->Rot.x, mesh->Rot.y, mesh->Rot.z);
    M.Translation(mesh->Coo.x, mesh->Coo.y, mesh->Coo.z);
    constexpr int POLL = 1 << 16;
    // The bounds as BoxCalc takes them over the world positions.
    occmini.Init(10000000.0f, 10000000.0f, 10000000.0f);
    occmaxi.Init(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int v = 0; v < mesh->nVertices; v++) {
        if (v % POLL == 0 && CloudCancelled()) return;
        const CVector p = vmulPoint(mesh->Vertices[v].Stok, M);
        if (p.x < occmini.x) occmini.x = p.x;
        if (p.y < occmini.y) occmini.y = p.y;
        if (p.z < occmini.z) occmini.z = p.z;
        if (p.x > occmaxi.x) occmaxi.x = p.x;
        if (p.y > occmaxi.y) occmaxi.y = p.y;
        if (p.z > occmaxi.z) occmaxi.z = p.z;
    }
    const size_t n = (size_t)DIMVOXEL * DIMVOXEL * DIMVOXEL;
    occvoxel = static_cast<unsigned char*>(std::calloc(n, 1));
    if (!occvoxel) return;
    static const int AROUND[7][3] = {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int v = 0; v < mesh->nVertices; v++) {
        if (v % POLL == 0 && CloudCancelled()) return;
        int c[3];
        CellPrecalcVoxel(vmulPoint(mesh->Vertices[v].Stok, M), c);
        if (!inside(c)) continue;
        for (const auto& d : AROUND) {
            const int e[3] = {c[0] + d[0], c[1] + d[1], c[2] + d[2]};
            if (inside(e)) occvoxel[(size_t)e[0] + (size_t)DIMVOXEL * ((size_t)e[1] + (size_t)DIMVOXEL * (size_t)e[2])] = 1;
        }
    }
}

}  // namespace

void InitPrecalcVoxel(CObject3D* mesh)
{
    fillGrid(mesh);
    // The mesh's own world positions, which the grid was made from, as Calculate leaves them.
    mesh->Calculate();
    occobj = mesh;
}

CObject3D* PrecalcIntersectionMesh(CObject3D* mesh)
{
    fillGrid(mesh);
    return nullptr;
}

CObject3D* PrecalcIntersectionMeshx2(CObject3D* mesh)
{
    // Without faces the tessellation adds no midpoint: its copy would hold the mesh's own vertices
    // at the mesh's placement, so the grid is made where the mesh stands, as above.
    if (mesh->nFaces <= 0) return PrecalcIntersectionMesh(mesh);
    CObject3D* copy = mesh->Tesselate2();
    copy->Coo = mesh->Coo;
    copy->Rot = mesh->Rot;
    InitPrecalcVoxel(copy);
    return copy;
}

void FreePrecalcVoxel()
{
    std::free(occvoxel);
    occvoxel = nullptr;
    if (occobj) ReleaseObject(occobj);
    occobj = nullptr;
}

int IntersectPrecalcVoxel(CVector& a, CVector& b) { return IntersectPrecalcVoxel(a, b, 0); }

int IntersectPrecalcVoxel(CVector& a, CVector& b, int start)
{
    const float L = 0.79f * (float)DIMVOXEL;
    if (!occvoxel || start < 0 || (float)start >= L) return -1;
    int cb[3];
    CellPrecalcVoxel(b, cb);
    const bool bInside = inside(cb);
    const CVector d{b.x - a.x, b.y - a.y, b.z - a.z};
    for (int n = start; (float)n < L; n++) {
        const float t = (float)n / (float)DIMVOXEL;
        const CVector q{a.x + d.x * t, a.y + d.y * t, a.z + d.z * t};
        int c[3];
        CellPrecalcVoxel(q, c);
        if (bInside) {
            if (!inside(c)) continue;
            if (std::abs(c[0] - cb[0]) <= 2 && std::abs(c[1] - cb[1]) <= 2 && std::abs(c[2] - cb[2]) <= 2) continue;
            if (occupied(c[0], c[1], c[2])) return n;
        } else {
            bool inner = true;
            for (int k = 0; k < 3; k++) inner = inner && c[k] >= 1 && c[k] <= DIMVOXEL - 2;
            if (!inner) continue;
            if (occupied(c[0], c[1], c[2]) && occupied(c[0] + 1, c[1], c[2]) && occupied(c[0] - 1, c[1], c[2]) &&
                occupied(c[0], c[1] + 1, c[2]) && occupied(c[0], c[1] - 1, c[2]) && occupied(c[0], c[1], c[2] + 1) &&
                occupied(c[0], c[1], c[2] - 1))
                return n;
        }
    }
    return -1;
}
