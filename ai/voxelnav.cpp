// Voxel hulls of the selection.
#include "ai/voxelnav.h"

#include "ai/navmesh.h"
#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "core/messages.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "modelling/welding.h"
#include "pointcloud/remeshlock.h"
#include "pointcloud/triangulate.h"
#include "scene/zor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr long long MAX_CELLS = 1LL << 27;
// The builder's capacities: boxes past them are dropped by the capped append.
constexpr int MAX_VERTICES = 1500000, MAX_FACES = 500000;

struct Deleter {
    void operator()(CObject3D* o) const { ReleaseObject(o); }
};
using Owned = std::unique_ptr<CObject3D, Deleter>;

bool inRange(bool added, int i)
{
    const int n = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (i < 0 || i >= n || i >= SCENE_OBJECTS) return false;
    return (added ? Scene.AddedObjects[i] : Scene.WorldObjects[i]) != nullptr;
}

// The working mesh: every selected object merged (multiple selection), or a copy of the selected
// one (its point cloud triangulated when it has no faces); null when there is none.
CObject3D* workingMesh(bool added, bool* single)
{
    *single = !TOGGLE_SELECTION;
    if (*single) {
        const int i = Scene.CurrentWorldObject;
        if (!inRange(added, i)) return nullptr;
        CObject3D* o = added ? Scene.AddedObjects[i] : Scene.WorldObjects[i];
        if (o->nFaces == 0) {
            if (o->nVertices < 3) return nullptr;
            std::lock_guard<std::recursive_mutex> lock(RemeshLock());
            return ReModelizeObjectTriangulateOnlyVertices(o, 20, -1, 0, 0, 0, 0);
        }
        return !added && o->Status != 0 ? o->Inverse2() : o->Duplicate2();
    }
    long long nv = 0, nf = 0;
    const int count = std::min(added ? Scene.NbAddedObjects : Scene.NbWorldObjects, SCENE_OBJECTS);
    for (int i = 0; i < count; i++)
        if (WorldObjectSelected[i] && inRange(added, i)) {
            CObject3D* o = added ? Scene.AddedObjects[i] : Scene.WorldObjects[i];
            nv += o->nVertices;
            nf += o->nFaces;
        }
    if (nf == 0) return nullptr;
    CGenerator gen((int)std::min<long long>(nv, MAX_VERTICES), (int)std::min<long long>(nf, MAX_FACES));
    for (int i = 0; i < count; i++) {
        if (!WorldObjectSelected[i] || !inRange(added, i)) continue;
        CObject3D* o = added ? Scene.AddedObjects[i] : Scene.WorldObjects[i];
        o->Calculate();
        const bool turn = !added && o->Status == 0;
        if (turn) o->InverseOrientation();
        gen.AddCalc(o);
        if (turn) o->InverseOrientation();
    }
    CObject3D* m = gen.pResObjet();
    if (!m) return nullptr;
    m->Coo.Init(0, 0, 0);
    m->Rot.Init(0, 0, 0);
    m->Status = 2;
    m->Status2 = 2;
    return m;
}

// The cell of a point, each index clamped into the grid (a rounding at the maximum corner
// would otherwise land one past it).
int cellOf(const VoxelCells& c, const CVector& p, const CVector& d)
{
    auto index = [](float v, float lo, float extent, int n) {
        const int i = (int)((v - lo) * (float)(n - 1) / extent);
        return std::max(0, std::min(n - 1, i));
    };
    const CVector lo = c.min;
    const int ix = index(p.x, lo.x, d.x, c.nx), iy = index(p.y, lo.y, d.y, c.ny), iz = index(p.z, lo.z, d.z, c.nz);
    return (ix * c.ny + iy) * c.nz + iz;
}

// Centres w on its centroid and, for the oriented kind, turns it onto its principal axes; fills
// the grid of cells (fill 0: marked cells; fill 1: the cells whose value is not 1 after the
// boundary start).
bool buildCells(CObject3D* w, int res, bool oriented, bool horizontal, int fill, VoxelCells& c, const char** why)
{
    w->Calculate();
    w->Coo.Init(0, 0, 0);
    w->Rot.Init(0, 0, 0);
    CVector centroid = vmake(0, 0, 0);
    for (int i = 0; i < w->nVertices; i++) centroid = vadd(centroid, w->Vertices[i].Calc);
    if (w->nVertices > 0) centroid = vscale(centroid, 1.0f / (float)w->nVertices);
    for (int i = 0; i < w->nVertices; i++) w->Vertices[i].Stok = vsub(w->Vertices[i].Calc, centroid);
    for (int i = 0; i < w->nFaces; i++) w->Faces[i].tag = 0;
    c.centroid = centroid;
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++) c.axes[r][k] = r == k ? 1.0f : 0.0f;
    if (oriented) {
        w->CalculateRadius();
        CPOBGenerator gen;
        CPOB* box = gen.POBFrom2(w, 0, 0);
        const CVector a[3] = {box->axis1, box->axis2, box->axis3};
        for (int r = 0; r < 3; r++) c.axes[r][0] = a[r].x, c.axes[r][1] = a[r].y, c.axes[r][2] = a[r].z;
        w->Physic->FreePob(box);
        // Rows of B are the axes: a point's coordinates along them are p . axis.
        CMatrix Bi;
        Bi.Id();
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < 3; k++) Bi.m[k][r] = c.axes[r][k];
        w->Apply(Bi, Bi);
    }
    w->CalculateNormals(-1);
    w->Calculate();

    CVector lo = vmake(1e7f, 1e7f, 1e7f), hi = vmake(-1e7f, -1e7f, -1e7f);
    for (int i = 0; i < w->nVertices; i++) {
        const CVector& p = w->Vertices[i].Calc;
        lo.Init(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi.Init(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    const CVector d = vsub(hi, lo);
    if (!(d.x > 0.0f && d.y > 0.0f && d.z > 0.0f)) {
        *why = "The object is flat along an axis: no voxel hull.";
        return false;
    }
    const int n = !horizontal && fill ? res + 2 : res;
    const float ext[3] = {d.x, d.y, d.z};
    long long cnt[3];
    float s;
    int smallest = -1;
    for (int k = 0; k < 3; k++)
        if (ext[k] < ext[(k + 1) % 3] && ext[k] < ext[(k + 2) % 3]) smallest = k;
    if (smallest >= 0) {
        for (int k = 0; k < 3; k++) {
            const double v = k == smallest ? (double)n : (double)ext[k] * n / ext[smallest];
            cnt[k] = v > (double)MAX_CELLS ? MAX_CELLS + 1 : (long long)v;
        }
        s = ext[smallest] / (float)res;
    } else {
        cnt[0] = cnt[1] = cnt[2] = n;
        s = d.y / (float)n;
    }
    for (long long& k : cnt) k = std::max(1LL, k);
    if (cnt[0] < 2 || cnt[1] < 2 || cnt[2] < 2) {
        *why = "The voxel grid needs at least 2 cells along each axis.";
        return false;
    }
    if (cnt[0] * cnt[1] > MAX_CELLS || cnt[0] * cnt[1] * cnt[2] > MAX_CELLS) {
        *why = "The voxel grid would have more than 2^27 cells: no voxel hull.";
        return false;
    }
    c.nx = (int)cnt[0], c.ny = (int)cnt[1], c.nz = (int)cnt[2];
    c.min = lo;
    c.e = vmake(d.x / (float)(c.nx - 1), d.y / (float)(c.ny - 1), d.z / (float)(c.nz - 1));

    const size_t total = (size_t)c.nx * c.ny * c.nz;
    std::vector<uint32_t> grid(total, 0);
    if (fill) {
        for (int ix = 0; ix < c.nx; ix++)
            for (int iy = 0; iy < c.ny; iy++)
                for (int iz = 0; iz < c.nz; iz++) {
                    const bool edge = ix == 0 || iy == 0 || iz == 0 || ix == c.nx - 1 || iy == c.ny - 1 || iz == c.nz - 1;
                    grid[((size_t)ix * c.ny + iy) * c.nz + iz] = edge ? 0 : 1;
                }
    }
    auto mark = [&](const CVector& p) {
        uint32_t& g = grid[(size_t)cellOf(c, p, d)];
        if (horizontal) g++;
        else g = 1;
    };
    const float T = (s / 3.0f) * (s / 3.0f);
    const int nf = w->nFaces;
    for (int i = 0; i < nf; i++) {
        CFace* f = &w->Faces[i];
        const CVector V0 = f->p0->Calc, V1 = f->p1->Calc, V2 = f->p2->Calc;
        const float a = Area(f);
        if (!(a > T)) {
            mark(vscale(vadd(vadd(V0, V1), V2), 1.0f / 3.0f));
        } else {
            // Samples a third of a cell apart along the longest edge reach every cell the face
            // crosses; more (the area ratio alone) only repeats marks at quadratic cost.
            const float edge = std::sqrt(std::max({vdist2(V0, V1), vdist2(V1, V2), vdist2(V2, V0)}));
            const long long k = std::max(1LL, std::min((long long)(a / T), (long long)std::ceil(3.0f * edge / s) + 1));
            const CVector A = vsub(V1, V0), B = vsub(V2, V1);
            for (long long u = 0; u <= k; u++)
                for (long long v = 0; v <= k; v++) {
                    const float fu = (float)u / (float)k, fv = (float)v / (float)k;
                    mark(vadd(V0, vscale(vadd(A, vscale(B, fv)), fu)));
                }
        }
        if (nf >= 10 && i % (nf / 10) == 0) SetValueProgressBar(0.8f * (float)i / (float)nf);
    }
    c.selected.assign(total, 0);
    for (size_t k = 0; k < total; k++) {
        const uint32_t g = grid[k];
        bool take;
        if (fill) take = g != 1;
        else if (horizontal && w->Status == 88) take = g < 16;  // splat objects: the sparse cells
        else take = g != 0;
        c.selected[k] = take ? 1 : 0;
    }
    return true;
}

// The boxes of the selected cells, welded, shared faces removed, back in the source frame and
// merged; null when no face is left.
CObject3D* hullOf(const VoxelCells& c)
{
    long long boxes = 0;
    for (uint8_t s : c.selected) boxes += s;
    if (boxes == 0) return nullptr;
    CObject3D* U = Cube(c.e.x, c.e.y, c.e.z);
    U->InverseOrientation();
    Owned unit(U);
    CGenerator gen((int)std::min<long long>(boxes * 8, MAX_VERTICES), (int)std::min<long long>(boxes * 12, MAX_FACES));
    for (int ix = 0; ix < c.nx; ix++)
        for (int iy = 0; iy < c.ny; iy++)
            for (int iz = 0; iz < c.nz; iz++) {
                if (!c.selected[((size_t)ix * c.ny + iy) * c.nz + iz]) continue;
                U->Coo = vadd(c.min, vmake((float)ix * c.e.x, (float)iy * c.e.y, (float)iz * c.e.z));
                U->Rot.Init(0, 0, 0);
                U->Calculate();
                gen.AddCalc(U);
            }
    Owned M(gen.pResObjet());
    if (!M) return nullptr;
    SetValueProgressBar(0.85f);
    for (int i = 0; i < M->nFaces; i++) M->Faces[i].tag2 = 0, M->Faces[i].tag = 0;
    Owned W(ConvertLinear(M.get(), SMALLF2, 100.0f, 1));
    SetValueProgressBar(0.93f);
    if (!W) return nullptr;

    // Faces met twice (two boxes' copies of their common side) go, both copies.
    std::map<std::array<int, 3>, std::vector<int>> byCorners;
    for (int i = 0; i < W->nFaces; i++) {
        CFace& f = W->Faces[i];
        f.tag = 0;
        std::array<int, 3> k = {f.v0, f.v1, f.v2};
        std::sort(k.begin(), k.end());
        byCorners[k].push_back(i);
    }
    for (const auto& e : byCorners)
        if (e.second.size() > 1)
            for (int i : e.second) W->Faces[i].tag = 1;
    Owned R(W->DuplicateSelected2(0));
    if (!R || R->nFaces == 0) return nullptr;

    CMatrix B;
    B.Id();
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++) B.m[r][k] = c.axes[r][k];
    R->Apply(B, B);
    R->CalculateNormals(-1);
    R->Coo = c.centroid;
    R->Rot.Init(0, 0, 0);
    for (int i = 0; i < R->nFaces; i++) {
        CFace& f = R->Faces[i];
        f.tag = 0;
        f.Flag = 0;
        f.nT = 0;
        f.tag2 = 0;
    }
    // The merge gives each merged face corners of its own: welded again, the hull is closed.
    Owned F(Opt(R.get()));
    CObject3D* welded = F ? ConvertLinear(F.get(), SMALLF2, 100.0f, 1) : nullptr;
    return welded ? welded : F.release();
}

void build(int res, int fill, bool horizontal)
{
    const bool added = TOGGLE_ADDED != 0;
    bool single = true;
    Owned w(workingMesh(added, &single));
    if (!w) return;
    VoxelCells c;
    const char* why = nullptr;
    if (!buildCells(w.get(), res, !horizontal && single, horizontal, fill, c, &why)) {
        POK_INFO(why);
        return;
    }
    w.reset();
    CObject3D* F = hullOf(c);
    if (!F) return;
    const bool room = added ? NavRoomForAdded("voxel hull") : Scene.NbWorldObjects < SCENE_OBJECTS;
    if (!room) {
        if (!added) POK_INFO("The scene cannot hold more than 8192 world objects: no voxel hull was built.");
        ReleaseObject(F);
        return;
    }
    std::snprintf(F->Name, sizeof F->Name, "VOXELNAVMESH");
    F->Coo = c.centroid;
    F->Status = 0;
    F->Status2 = 2;
    F->SceneGroup = Scene.SceneId;
    F->Modified = 1;
    resetobjecttags(F);
    F->CalculateNormals(-1);
    F->Calculate();
    if (added) Scene.AddedObjects[Scene.NbAddedObjects++] = F;
    else Scene.WorldObjects[Scene.NbWorldObjects++] = F;
    SetValueProgressBar(1.0f);
}

}  // namespace

bool VoxelHullCells(CObject3D* o, int res, bool oriented, VoxelCells& cells, const char** why)
{
    Owned w(o->Duplicate2());
    w->Coo = o->Coo;
    w->Rot = o->Rot;
    return buildCells(w.get(), res, oriented, !oriented, 0, cells, why);
}

void CreateVoxelNavMesh(int res, int fill) { build(res, fill ? 1 : 0, false); }
void CreateHorizontalVoxelNavMesh(int res, int fill) { build(res, fill ? 1 : 0, true); }

CObject3D* Cube(float a, float b, float c)
{
    // Every side cut along the diagonal that the same side of a neighbouring box uses too, so
    // two boxes' copies of their common side have the same corners.
    static const float corners[8][3] = {{-1, 1, 1},  {1, 1, 1},  {1, -1, 1},  {-1, -1, 1},
                                        {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
    static const int faces[12][3] = {{6, 2, 7}, {7, 2, 3}, {5, 4, 1}, {4, 0, 1}, {4, 5, 6}, {4, 6, 7},
                                     {1, 0, 2}, {0, 3, 2}, {0, 4, 7}, {0, 7, 3}, {1, 6, 5}, {1, 2, 6}};
    CObject3D* o = new CObject3D();
    o->Init(8, 12);
    for (int i = 0; i < 8; i++) {
        CVertex& v = o->Vertices[i];
        v.Stok.Init(corners[i][0] * a / 2, corners[i][1] * b / 2, corners[i][2] * c / 2);
        v.Map.Init(0, 0);
        v.Diffuse.Init(1, 1, 1, 1);
        v.tag = 0;
    }
    for (int i = 0; i < 12; i++) {
        CFace& f = o->Faces[i];
        f.Init(faces[i][0], faces[i][1], faces[i][2]);
        f.mp0.Init(0, 0);
        f.mp1.Init(0, 0);
        f.mp2.Init(0, 0);
        f.nT = 0;
        f.tag = 0;
        f.tag2 = 0;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->SetRefTexture();
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    return o;
}

float Area(CFace* f)
{
    const CVector a = vsub(f->p1->Calc, f->p0->Calc), b = vsub(f->p2->Calc, f->p0->Calc);
    const CVector n = vcross(a, b);
    return 0.5f * std::sqrt(vdot(n, n));
}

CObject3D* Opt(CObject3D* o)
{
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = 0, o->Faces[i].tag = 0;
    CObject3D* r = o->OptimizeMeshBooleanTag(1, false);
    return r ? r : o->Duplicate2();
}

bool BoundFaceXZ(CObject3D* o, int i, CVector& p)
{
    const CFace& f = o->Faces[i];
    return f.mp0.x <= p.x && p.x <= f.mp1.x && f.mp0.y <= p.z && p.z <= f.mp1.y;
}

bool BoundFaceXY(CObject3D* o, int i, CVector& p)
{
    const CFace& f = o->Faces[i];
    return f.mp0.x <= p.x && p.x <= f.mp1.x && f.mp2.x <= p.y && p.y <= f.mp2.y;
}

bool BoundFaceYZ(CObject3D* o, int i, CVector& p)
{
    const CFace& f = o->Faces[i];
    return f.mp2.x <= p.y && p.y <= f.mp2.y && f.mp0.y <= p.z && p.z <= f.mp1.y;
}
