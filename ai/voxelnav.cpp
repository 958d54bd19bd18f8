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
#include <cstring>
#include <map>
#include <memory>

namespace {

constexpr long long MAX_CELLS = 1LL << 27;
// The working mesh's capacities (the selected objects together).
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
    CObject3D* F = VoxelHull(c);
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
    F->Calculate();  // its normals are VoxelHull's (made from these positions; tags play no part)
    if (added) Scene.AddedObjects[Scene.NbAddedObjects++] = F;
    else Scene.WorldObjects[Scene.NbWorldObjects++] = F;
    SetValueProgressBar(1.0f);
}

}  // namespace

namespace {

// The first k in [from, n) with row[k] & bits set, else n; eight bytes at a time over the runs
// without any (most of a grid's cells and sides).
int NextWith(const uint8_t* row, int from, int n, uint8_t bits)
{
    const uint64_t spread = 0x0101010101010101ull * bits;
    int k = from;
    for (; k + 8 <= n; k += 8) {
        uint64_t w;
        std::memcpy(&w, row + k, 8);
        if (w & spread) break;
    }
    while (k < n && !(row[k] & bits)) k++;
    return k;
}

}  // namespace

// The sides a selected cell shows to an unselected one are those of its box that no
// neighbouring box shares, facing inward as the boxes' sides do.
// The sides of one plane facing one way are covered by rectangles (each grown along the plane's
// first axis, then its second, as far as whole rows of sides allow). A rectangle is a convex
// polygon of its corners and of every corner of any rectangle, in any plane, that lies on its
// edges: two faces that meet along a line then have the same corners along it, so the hull is
// closed, with no corner inside another face's edge, and every corner is a grid corner, shared.
CObject3D* VoxelHull(const VoxelCells& c)
{
    const int N[3] = {c.nx, c.ny, c.nz};
    const long long L[3] = {(long long)c.nx + 1, (long long)c.ny + 1, (long long)c.nz + 1};
    // Grid corner (jx, jy, jz), 0 to n along each axis.
    auto corner = [&](const int j[3]) { return ((long long)j[0] * L[1] + j[1]) * L[2] + j[2]; };
    struct Rect {
        int8_t axis, out;  // the plane's normal axis; out: the side faces the cells' + side
        int plane, u0, v0, u1, v1;
    };
    std::vector<Rect> rects;
    std::vector<long long> corners;
    // Along one axis at a time, every plane's sides (bit 0: facing the cells' - side, bit 1: the
    // + side), found in one pass over the cells in their order.
    std::vector<uint8_t> sides;
    const long long stride[3] = {(long long)c.ny * c.nz, (long long)c.nz, 1};
    for (int a = 0; a < 3; a++) {
        const int ua = (a + 1) % 3, va = (a + 2) % 3;
        const int nu = N[ua], nv = N[va];
        const size_t area = (size_t)nu * nv;
        sides.assign((size_t)(N[a] + 1) * area, 0);
        int at[3];
        for (at[0] = 0; at[0] < c.nx; at[0]++)
            for (at[1] = 0; at[1] < c.ny; at[1]++) {
                const size_t base = ((size_t)at[0] * c.ny + at[1]) * c.nz;
                const uint8_t* row = c.selected.data() + base;
                for (at[2] = NextWith(row, 0, c.nz, 0xff); at[2] < c.nz; at[2] = NextWith(row, at[2] + 1, c.nz, 0xff)) {
                    const size_t idx = base + at[2];
                    const int i = at[a];
                    const bool below = i > 0 && c.selected[idx - (size_t)stride[a]];
                    const bool above = i + 1 < N[a] && c.selected[idx + (size_t)stride[a]];
                    const size_t uv = (size_t)at[va] * nu + at[ua];
                    if (!below) sides[(size_t)i * area + uv] |= 1;
                    if (!above) sides[(size_t)(i + 1) * area + uv] |= 2;
                }
            }
        for (int out = 0; out < 2; out++)
            for (int p = 0; p <= N[a]; p++) {
                const uint8_t bit = (uint8_t)(1 << out);
                uint8_t* mask = sides.data() + (size_t)p * area;
                auto on = [&](int iu, int iv) { return (mask[(size_t)iv * nu + iu] & bit) != 0; };
                for (int iv = 0; iv < nv; iv++)
                    for (int iu = NextWith(mask + (size_t)iv * nu, 0, nu, bit); iu < nu;
                         iu = NextWith(mask + (size_t)iv * nu, iu + 1, nu, bit)) {
                        int w = 1;
                        while (iu + w < nu && on(iu + w, iv)) w++;
                        int h = 1;
                        for (;;) {
                            if (iv + h >= nv) break;
                            bool row = true;
                            for (int k = 0; k < w && row; k++) row = on(iu + k, iv + h);
                            if (!row) break;
                            h++;
                        }
                        for (int r = 0; r < h; r++)
                            for (int k = 0; k < w; k++) mask[(size_t)(iv + r) * nu + iu + k] &= (uint8_t)~bit;
                        rects.push_back({(int8_t)a, (int8_t)out, p, iu, iv, iu + w, iv + h});
                        for (int cu : {iu, iu + w})
                            for (int cv : {iv, iv + h}) {
                                int j[3];
                                j[a] = p, j[ua] = cu, j[va] = cv;
                                corners.push_back(corner(j));
                            }
                    }
            }
    }
    if (rects.empty()) return nullptr;
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    // A corner's vertex: looked up in a table of every grid corner when the grid is not too
    // large for one (rectangle edges look up every grid corner along them), else searched.
    const long long gridCorners = L[0] * L[1] * L[2];
    std::vector<int> vertexAt;
    if (gridCorners <= ((long long)1 << 22)) {
        vertexAt.assign((size_t)gridCorners, -1);
        for (size_t k = 0; k < corners.size(); k++) vertexAt[(size_t)corners[k]] = (int)k;
    }
    auto vertexOf = [&](long long key) {
        if (!vertexAt.empty()) return vertexAt[(size_t)key];
        const auto it = std::lower_bound(corners.begin(), corners.end(), key);
        return it != corners.end() && *it == key ? (int)(it - corners.begin()) : -1;
    };

    // Each rectangle's polygon, counter-clockwise about its plane's + axis, then triangulated by
    // cutting off corners that turn (a convex polygon's corners on its straight edges never do).
    std::vector<std::array<int, 3>> faces;
    std::vector<int> ring;
    struct P2 {
        int u, v, vertex;
    };
    std::vector<P2> poly;
    for (const Rect& r : rects) {
        const int a = r.axis, ua = (a + 1) % 3, va = (a + 2) % 3;
        poly.clear();
        auto add = [&](int u, int v) {
            int j[3];
            j[a] = r.plane, j[ua] = u, j[va] = v;
            const int k = vertexOf(corner(j));
            if (k >= 0) poly.push_back({u, v, k});
        };
        for (int u = r.u0; u < r.u1; u++) add(u, r.v0);
        for (int v = r.v0; v < r.v1; v++) add(r.u1, v);
        for (int u = r.u1; u > r.u0; u--) add(u, r.v1);
        for (int v = r.v1; v > r.v0; v--) add(r.u0, v);
        ring.resize(poly.size());
        for (size_t i = 0; i < poly.size(); i++) ring[i] = (int)i;
        size_t i = 0, idle = 0;
        while (ring.size() > 3 && idle <= ring.size()) {
            const size_t n = ring.size();
            const P2 &A = poly[(size_t)ring[(i + n - 1) % n]], &B = poly[(size_t)ring[i % n]], &C = poly[(size_t)ring[(i + 1) % n]];
            auto cross = [](const P2& p, const P2& q, const P2& r) {
                return (long long)(q.u - p.u) * (r.v - p.v) - (long long)(q.v - p.v) * (r.u - p.u);
            };
            bool ear = cross(A, B, C) > 0;
            // No other corner in the triangle or on its edges (one on the chord A C would be a
            // corner inside that face's edge).
            for (size_t k = 0; k < n && ear; k++) {
                const P2& P = poly[(size_t)ring[k]];
                if (k == (i + n - 1) % n || k == i % n || k == (i + 1) % n) continue;
                ear = !(cross(A, B, P) >= 0 && cross(B, C, P) >= 0 && cross(C, A, P) >= 0);
            }
            if (ear) {
                faces.push_back({A.vertex, B.vertex, C.vertex});
                ring.erase(ring.begin() + (long)(i % n));
                idle = 0;
            } else {
                i++;
                idle++;
            }
            i %= ring.size();
        }
        faces.push_back({poly[(size_t)ring[0]].vertex, poly[(size_t)ring[1]].vertex, poly[(size_t)ring[2]].vertex});
        // Counter-clockwise about + axis faces that way; the sides face inward: a side on the
        // cells' + side turns the other way.
        if (r.out) {
            for (size_t f = faces.size() - (poly.size() - 2); f < faces.size(); f++) std::swap(faces[f][1], faces[f][2]);
        }
    }

    CObject3D* o = new CObject3D();
    if (!o->InitUncleared((int)corners.size(), (int)faces.size())) {
        ReleaseObject(o);
        return nullptr;
    }
    // Every record starts cleared whole (a stored hull holds no leftover bytes), copied from a
    // cleared one.
    CVertex blankVertex;
    std::memset(static_cast<void*>(&blankVertex), 0, sizeof blankVertex);
    CFace blankFace;
    std::memset(static_cast<void*>(&blankFace), 0, sizeof blankFace);
    for (size_t k = 0; k < corners.size(); k++) {
        const long long key = corners[k];
        const int j[3] = {(int)(key / (L[1] * L[2])), (int)(key / L[2] % L[1]), (int)(key % L[2])};
        CVertex& v = o->Vertices[k];
        std::memcpy(static_cast<void*>(&v), &blankVertex, sizeof v);
        // Box i spans min + i e -/+ e / 2.
        v.Stok = vadd(c.min, vmake(((float)j[0] - 0.5f) * c.e.x, ((float)j[1] - 0.5f) * c.e.y, ((float)j[2] - 0.5f) * c.e.z));
        v.Map.Init(0, 0);
        v.Diffuse.Init(1, 1, 1, 1);
        v.tag = 0;
    }
    for (size_t f = 0; f < faces.size(); f++) {
        CFace& F = o->Faces[f];
        std::memcpy(static_cast<void*>(&F), &blankFace, sizeof F);
        F.Init(faces[f][0], faces[f][1], faces[f][2]);
        F.mp0.Init(0, 0);
        F.mp1.Init(0, 0);
        F.mp2.Init(0, 0);
        F.nT = 0;
        F.tag = 0;
        F.tag2 = 0;
        F.Flag = 0;
    }
    o->SetFaces();
    o->SetRefTexture();
    CMatrix B;
    B.Id();
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++) B.m[r][k] = c.axes[r][k];
    o->Apply(B, B);
    o->CalculateNormals(-1);
    o->Coo = c.centroid;
    o->Rot.Init(0, 0, 0);
    return o;
}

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
