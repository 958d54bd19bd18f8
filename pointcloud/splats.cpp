/*
 * Covers a point cloud with small quads textured from the pictures of the scene's camera markers.
 * Prepare tags the usable points, reorders them by height and builds a hash grid; RunWorkers then
 * gives each thread a slice, in which a point gets up to two quads from the markers that see it
 * best, and the workers' quads are merged into one object. One driver maps the quads straight onto
 * the picture slots, the other cuts a small texture for each quad and packs them into an atlas.
 * The background driver runs a similar search on the calling thread for a wall of points it makes
 * around the cloud. The run's markers, the progress counter and the collision radius are globals,
 * so runs must not overlap.
 */
#include "pointcloud/splats.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "image/textureatlas.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/atlastiles.h"
#include "modelling/facedistances.h"
#include "pointcloud/cancel.h"
#include "pointcloud/occupancy.h"
#include "pointcloud/projectors.h"
#include "render/3d_api_base.h"
#include "scene/textureslots.h"
#include "scene/zor.h"
#include "textures/atlas.h"
#include "textures/preview.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

// Eighths of the first worker's slice that are done, 0 to 7. That worker writes it and RunWorkers
// turns it into the bar's value.
std::atomic<int> progress_splats{0};
// Zero or less means one worker per core; either way the number is held between 1 and 16.
int SPLATS_THREADS = 0;
// Lowers the number of textures the atlas driver accepts. A value above TEXCOO_ROWS has no effect,
// as the driver takes the smaller of the two.
int SPLATS_TEXTURE_LIMIT = TEXCOO_ROWS;

// Counts cells from one base side so that cells are roughly cubic. Extents 2, 1, 4 take y as base:
// 110 cells there, 220 in x and 440 in z. A side under a sixteenth of both others gets 4 cells and
// the others a fixed density: 10, 0.1, 10 gives 68, 4, 68. The outputs are written only on
// success.
bool SplatGridCounts(float ex, float ey, float ez, long long& nx, long long& ny, long long& nz)
{
    const float e[3] = {ex, ey, ez};
    // Written as a negation so that a NaN is refused along with zero and negative extents, which
    // could not be divided by.
    for (float v : e)
        if (!(v > 0) || !std::isfinite(v)) return false;
    // x or y is chosen only when strictly shorter than both other sides; each remaining case, ties
    // included, takes z.
    const int s = ex < ey && ex < ez ? 0 : (ey < ex && ey < ez ? 1 : 2);
    const int a = (s + 1) % 3, b = (s + 2) % 3;
    long long n[3];
    if (e[s] < e[a] / 16 && e[s] < e[b] / 16) {
        n[s] = 4;
        n[a] = (long long)(6.875 * (double)e[a]);
        n[b] = (long long)(6.875 * (double)e[b]);
    } else {
        n[s] = 110;
        n[a] = (long long)((double)e[a] * 110.0 * (1.0 / (double)e[s]));
        n[b] = (long long)((double)e[b] * 110.0 * (1.0 / (double)e[s]));
    }
    for (long long v : n)
        if (v < 1 || v > SPLAT_GRID_MAX_CELLS) return false;
    // The product of two counts is bounded before the third is multiplied in, so the full product
    // is not formed from an already excessive one.
    if (n[0] * n[1] > SPLAT_GRID_MAX_CELLS || n[0] * n[1] * n[2] > SPLAT_GRID_MAX_CELLS) return false;
    nx = n[0];
    ny = n[1];
    nz = n[2];
    return true;
}

namespace {

uint64_t mixKey(int64_t k)
{
    // The table index uses the low bits, and the multiplication carries information upwards only;
    // the shift folds high bits back down so that neighbouring cells spread out.
    uint64_t x = (uint64_t)k * 0x9E3779B97F4A7C15ull;
    return x ^ (x >> 29);
}

// Points between two polls of the worker's cancel inside a step over the whole cloud.
constexpr int POLL_POINTS = 1 << 16;

// The order std::sort gives distinct records, made in pieces the worker's cancel reaches: runs
// of POLL_POINTS sorted, then merged pairwise pass by pass (a merge keeps the order of equal
// records, and there are none). False once the cancel came (the records then in no order).
template <class T>
bool sortPolled(std::vector<T>& a)
{
    const size_t n = a.size(), run = POLL_POINTS;
    // 200,000 records make four runs, the last one short, and then two merge passes with widths
    // 65,536 and 131,072.
    for (size_t i = 0; i < n; i += run) {
        if (CloudCancelled()) return false;
        std::sort(a.begin() + (ptrdiff_t)i, a.begin() + (ptrdiff_t)std::min(n, i + run));
    }
    std::vector<T> b;
    for (size_t w = run; w < n; w *= 2) {
        b.resize(n);
        for (size_t i = 0; i < n; i += 2 * w) {
            if (CloudCancelled()) return false;
            // Both bounds are clamped to n: a run without a partner is merged with an empty range,
            // which copies it to b. Without that copy the swap below would lose it.
            const auto first = a.begin() + (ptrdiff_t)i, middle = a.begin() + (ptrdiff_t)std::min(n, i + w),
                       last = a.begin() + (ptrdiff_t)std::min(n, i + 2 * w);
            std::merge(first, middle, middle, last, b.begin() + (ptrdiff_t)i);
        }
        a.swap(b);
    }
    return true;
}

}  // namespace

// Keeps the point indexes sorted by cell in one array, with a hash table from cell key to its
// range there. The tags must be set first, since points of tag 0 are left out. The grid stores
// indexes, so reordering the cloud's vertices afterwards makes it stale. After false the grid may
// be half built and is not for lookups.
bool SplatGrid::Build(const CObject3D* cloud, const CVector& boxMin, const CVector& boxMax)
{
    extent = vsub(boxMax, boxMin);
    long long cx, cy, cz;
    if (!SplatGridCounts(extent.x, extent.y, extent.z, cx, cy, cz)) return false;
    nx = (int)cx;
    ny = (int)cy;
    nz = (int)cz;
    min = boxMin;
    cellsPerUnit = vmake((float)nx / extent.x, (float)ny / extent.y, (float)nz / extent.z);
    std::vector<std::pair<int64_t, int>> byCell;
    for (int i = 0; i < cloud->nVertices; i++) {
        if (i % POLL_POINTS == 0 && CloudCancelled()) return false;
        if (cloud->Vertices[i].tag == 0) continue;
        int x, y, z;
        CellOf(cloud->Vertices[i].Stok, x, y, z);
        // The box's margin keeps every valid point inside; the rounding at the top is kept in.
        x = std::min(std::max(x, 0), nx - 1);
        y = std::min(std::max(y, 0), ny - 1);
        z = std::min(std::max(z, 0), nz - 1);
        // The key runs along x first, then y, then z, in 64 bits. The point index makes each pair
        // distinct, as sortPolled expects, and orders the points within a cell.
        byCell.push_back({((int64_t)z * ny + y) * nx + x, i});
    }
    // The command worker's cancel is polled along the long steps (a large cloud's sort takes long).
    if (!sortPolled(byCell)) return false;
    // A power of two, so that a mask can replace the modulo, and at least twice the number of
    // points: 100 points need 202 and get 256. At least half the slots stay empty, which is what
    // ends a probe.
    size_t cap = 16;
    while (cap < 2 * byCell.size() + 2) cap *= 2;
    // Real keys are never negative, so -1 marks an empty slot.
    table.assign(cap, Slot{-1, 0, 0});
    points.resize(byCell.size());
    for (size_t k = 0; k < byCell.size(); k++) points[k] = byCell[k].second;
    for (size_t a = 0, polled = 0; a < byCell.size();) {
        if (a >= polled) {
            if (CloudCancelled()) return false;
            polled = a + POLL_POINTS;
        }
        size_t b = a;
        while (b < byCell.size() && byCell[b].first == byCell[a].first) b++;
        // Each cell is inserted once, so the probe only looks for an empty slot and need not
        // compare keys.
        size_t h = mixKey(byCell[a].first) & (cap - 1);
        while (table[h].key >= 0) h = (h + 1) & (cap - 1);
        // The range is half-open: points[a] up to, but not including, points[b].
        table[h] = {byCell[a].first, (uint32_t)a, (uint32_t)b};
        a = b;
    }
    return true;
}

void SplatGrid::CellOf(const CVector& p, int& x, int& y, int& z) const
{
    auto axis = [](float c, float lo, float k) {
        const float f = (c - lo) * k;
        // Far outside (or not a number): a cell no lookup finds.
        if (!(f > -1e9f && f < 1e9f)) return -1000000000;
        // Truncates towards zero: a coordinate less than one cell below the box gives cell 0, not
        // -1.
        return (int)f;
    };
    x = axis(p.x, min.x, cellsPerUnit.x);
    y = axis(p.y, min.y, cellsPerUnit.y);
    z = axis(p.z, min.z, cellsPerUnit.z);
}

// The returned pointer leads into the grid's own array and holds until the grid is rebuilt. An
// empty or outside cell gives null with count 0, so callers can loop over the count without
// testing the pointer.
const int* SplatGrid::Cell(int x, int y, int z, int& count) const
{
    count = 0;
    // Callers ask for neighbours beyond the edge. Without the range test x = nx would produce the
    // key of cell 0 in the next row.
    if (x < 0 || y < 0 || z < 0 || x >= nx || y >= ny || z >= nz || table.empty()) return nullptr;
    const int64_t key = ((int64_t)z * ny + y) * nx + x;
    const size_t mask = table.size() - 1;
    for (size_t h = mixKey(key) & mask;; h = (h + 1) & mask) {
        const Slot& s = table[h];
        if (s.key < 0) return nullptr;
        if (s.key == key) {
            count = (int)(s.last - s.first);
            return points.data() + s.first;
        }
    }
}

// Intersects segment S-T with the plane through P0, then checks that the crossing lies on the
// inner side of the four edges. With signed heights 3 and -1 the crossing is at t = 3 / 4. An end
// exactly on the plane is a miss, a crossing exactly on an edge is a hit. The sign of N must suit
// the corner order, or the edge tests reject points inside. The outputs are untouched on a miss.
bool QuadTest(CVector S, CVector T, CVector P0, CVector P1, CVector P2, CVector P3, CVector N, CVector& I, CVector& Nout,
              float& t)
{
    const float k = vdot(N, P0);
    const float s0 = vdot(N, S) - k, s1 = vdot(N, T) - k;
    if (!(s0 * s1 < 0)) return false;
    const float tt = s0 / (vdot(N, S) - vdot(N, T));
    const CVector X = vadd(S, vscale(vsub(T, S), tt));
    // The first corner is repeated so that the loop can form the closing edge.
    const CVector P[5] = {P0, P1, P2, P3, P0};
    for (int e = 0; e < 4; e++)
        if (vdot(vcross(vsub(X, P[e]), vsub(P[e + 1], P[e])), N) < 0) return false;
    I = X;
    Nout = N;
    t = tt;
    return true;
}

void QuadColorieXYM(CObject3D* object, CVector& A, CVector& B, float& u, float& v)
{
    // There is no early exit: when several faces are hit, the last in face order decides u and v.
    // Without a hit they keep the caller's values.
    for (int f = 0; f < object->nFaces; f++) {
        float t;
        CVector hit, normal;
        if (ObjIntersectFace(object, A, B, &object->Faces[f], t, hit, normal)) FaceColorieXYM(object, f, hit, u, v);
    }
}

// Finds how far the neighbours reach around the splat and returns a world matrix that shrinks the
// splat to fit. Its 21 trial turns about B run from 0 to 90 in steps of 4.5. The turn with the
// smallest one-sided reach wins, and the scales come from that turn's ranges. With no neighbours
// the reaches are 0, so both scales are 0 and the corners collapse onto the splat's axis.
CMatrix OrientationVoxel(CObject3D* cloud, int self, CVector& P, CVector& B, float d, const SplatGrid& grid, int ix, int iy,
                         int iz)
{
    CVector U, V;
    U.Base(B, 0);
    V.Base(B, 1);
    CMatrix F;
    // F takes the splat's frame (U, B, V, origin P) to the world and its inverse G brings world
    // points into it, so y in the local frame is the height along B.
    F.Base(U, B, V);
    F.m[3][0] = P.x;
    F.m[3][1] = P.y;
    F.m[3][2] = P.z;
    const CMatrix G = F.Inverse4x4();
    const float half = 0.5f * d;
    // The neighbours in the splat's frame, those above half a splat left out, in visiting order.
    std::vector<CVector> local;
    for (int dz = -1; dz <= 1; dz++)
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                int count;
                const int* list = grid.Cell(ix + dx, iy + dy, iz + dz, count);
                for (int k = 0; k < count; k++) {
                    const int e = list[k];
                    if (e == self) continue;
                    // The grid was built from object positions but is used here for its indexes
                    // alone; the distances are taken from the world positions, as P is one.
                    const CVector L = vmulPoint(cloud->Vertices[e].Calc, G);
                    if (L.y >= half) continue;
                    local.push_back(L);
                }
            }
    float best = 100000.0f;
    CMatrix keptR;
    keptR.Id();
    float kept[4] = {0, 0, 0, 0};
    for (int A = 0; A <= 20; A++) {
        CMatrix R;
        R.Id();
        R.Rotation(0, (float)A * 4.5f, 0);
        // Starting from 0 puts the splat's own centre inside the box, so -minX and maxX cannot be
        // negative.
        float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
        for (const CVector& L : local) {
            const CVector r = vmulPoint(L, R);
            minX = std::min(minX, r.x);
            maxX = std::max(maxX, r.x);
            minZ = std::min(minZ, r.z);
            maxZ = std::max(maxZ, r.z);
        }
        const float score = std::min(std::min(-minX, maxX), std::min(-minZ, maxZ));
        // The strict comparison keeps the smallest turn among equal scores.
        if (score < best) {
            best = score;
            keptR = R;
            kept[0] = minX;
            kept[1] = maxX;
            kept[2] = minZ;
            kept[3] = maxZ;
        }
    }
    // The shorter side of each axis sets its scale: an x range of -0.2 to 0.5 with d = 0.5 gives
    // 0.2 x 0.7 / 0.5 = 0.28.
    const float sx = std::min(-kept[0], kept[1]) * 0.7f / d, sz = std::min(-kept[2], kept[3]) * 0.7f / d;
    CMatrix S;
    S.Id();
    S.Scaling(sx, 1, sz);
    // Read from left to right: into the splat's frame, turned to the best angle, scaled in x and
    // z, turned back, and out to the world again.
    return G * keptR * S * keptR.Inverse4x4() * F;
}

namespace {

// A camera marker of the scene, its corners by mapping quadrant.
struct Marker {
    // Borrowed from the scene, not owned. The other fields are copied from calculated world
    // values, so the scene's added objects must have been through Calculate before the markers are
    // collected.
    CObject3D* object = nullptr;
    CVector E, Q[4];     // the eye and the corners A, B, C, D (world)
    CVector normal;      // the picture face's world normal
    int slot = -1;       // the picture face's texture slot
    float sign = 1;      // +1 when the corners A, B, C, D are vertices 1, 2, 3, 4
};

// The added objects of the edited scene that are markers: at least five vertices, vertices 1 to
// 4 in all four mapping quadrants (the last in a quadrant its corner), at least one face.
std::vector<Marker> SceneMarkers()
{
    std::vector<Marker> markers;
    for (int k = 0; k < Scene.NbAddedObjects && k < SCENE_OBJECTS; k++) {
        CObject3D* o = Scene.AddedObjects[k];
        if (!o || o->nVertices < 5 || !o->Vertices || o->nFaces < 1 || !o->Faces) continue;
        int label[4] = {-1, -1, -1, -1};
        for (int i = 1; i <= 4; i++) {
            const CVector2& m = o->Vertices[i].Map;
            // Strict on both sides: a vertex with a mapping coordinate of exactly 0.5 belongs to
            // no quadrant, and a marker left without one of its four labels is skipped.
            if (m.x < 0.5f && m.y < 0.5f) label[0] = i;
            if (m.x > 0.5f && m.y < 0.5f) label[1] = i;
            if (m.x > 0.5f && m.y > 0.5f) label[2] = i;
            if (m.x < 0.5f && m.y > 0.5f) label[3] = i;
        }
        if (label[0] < 0 || label[1] < 0 || label[2] < 0 || label[3] < 0) continue;
        Marker mk;
        mk.object = o;
        mk.E = o->Vertices[0].Calc;
        for (int c = 0; c < 4; c++) mk.Q[c] = o->Vertices[label[c]].Calc;
        mk.normal = o->Faces[0].NormCalc;
        mk.slot = o->Faces[0].nT;
        // QuadTest needs a normal that suits the corner order. Any order other than 1, 2, 3, 4
        // gets -1, which callers multiply into the normal.
        mk.sign = label[0] == 1 && label[1] == 2 && label[2] == 3 && label[3] == 4 ? 1.0f : -1.0f;
        markers.push_back(mk);
    }
    return markers;
}

// The picture mapping of corner c seen from the marker's eye: the last face of the marker hit.
void CornerMapping(const Marker& m, CVector& c, float& u, float& v)
{
    // u and v are left as they came when no face is hit, so the caller has to initialise them.
    CVector E = m.E;
    for (int f = 0; f < m.object->nFaces; f++) {
        float t;
        CVector hit, normal;
        if (ObjIntersectFace(m.object, E, c, &m.object->Faces[f], t, hit, normal)) FaceColorieXYM(m.object, f, hit, u, v);
    }
}

// Whether the marker sees all four corners through its picture; their mappings in u, v.
bool CornersSeen(const Marker& m, const CVector& quadNormal, const CVector corners[4], float u[4], float v[4])
{
    int seen = 0;
    // Goes through the four corners even after a miss: their mappings are refreshed each time, and
    // the next call for the same point starts from these values.
    for (int k = 0; k < 4; k++) {
        CVector I, Nout;
        float t;
        if (QuadTest(m.E, corners[k], m.Q[0], m.Q[1], m.Q[2], m.Q[3], quadNormal, I, Nout, t)) seen++;
        CVector c = corners[k];
        CornerMapping(m, c, u[k], v[k]);
    }
    return seen == 4;
}

// The best view found so far in one search. A marker or slot of -1 means none, and the starting
// distance doubles as a limit: a picture farther than that from the point is not accepted.
struct View {
    int marker = -1, slot = -1;
    CVector B;
    float u[4] = {0, 0, 0, 0}, v[4] = {0, 0, 0, 0};
    float shade = 0;
    float distance = 10000.0f;
};

// The 32 x 32 texture of a quad cut out of its picture, and the quad's mapping normalised to it.
SPLAT_TEXTURE* CutTexture(int slot, float u[5], float v[5])
{
    // The caller owns the texture. Its pixels start opaque white, which is what remains where the
    // picture is absent or the sampled position falls outside it.
    SPLAT_TEXTURE* t = new SPLAT_TEXTURE();
    t->pixels.assign(32 * 32 * 4, 255);
    float uMin = 1, uMax = 0, vMin = 1, vMax = 0;
    // Only the four corners set the range; entry 4, the centre, is merely normalised with it at
    // the end.
    for (int k = 0; k < 4; k++) {
        uMin = std::min(uMin, u[k]);
        uMax = std::max(uMax, u[k]);
        vMin = std::min(vMin, v[k]);
        vMax = std::max(vMax, v[k]);
    }
    const InfoTexture* pic = slot >= 0 && slot < SCENE_TEXTURES ? &Scene.Textures[slot] : nullptr;
    if (pic && pic->pixels && pic->width > 0 && pic->height > 0) {
        const int W = pic->width, H = pic->height;
        // For a picture 640 wide and u from 0.25 to 0.5, x0 is 160 and xs is 161, so columns 0, 16
        // and 31 read picture columns 160, 240 and 315.
        const int x0 = (int)((float)W * uMin), y0 = (int)((float)H * vMin);
        const int xs = (int)((float)W * (uMax - uMin) + 1), ys = (int)((float)H * (vMax - vMin) + 1);
        for (int r = 0; r < 32; r++) {
            const int sy = y0 + (r * ys) / 32;
            if (sy < 0 || sy >= H) continue;
            for (int c = 0; c < 32; c++) {
                const int sx = x0 + (c * xs) / 32;
                if (sx < 0 || sx >= W) continue;
                const unsigned char* s = pic->pixels + 4 * ((size_t)sy * W + sx);
                unsigned char* d = &t->pixels[4 * ((size_t)r * 32 + c)];
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 255;
            }
        }
    }
    // A quad scaled to nothing has no range: a minimum keeps its mapping finite.
    const float du = std::max(uMax - uMin, 1e-6f), dv = std::max(vMax - vMin, 1e-6f);
    for (int k = 0; k < 5; k++) {
        u[k] = (u[k] - uMin) / du;
        v[k] = (v[k] - vMin) / dv;
    }
    return t;
}

// Appends quad q: centre and corners (already placed), mappings, colour, the faces' slot and
// second index.
void AppendQuad(std::vector<CVertex>& vertices, std::vector<CFace>& faces, const CVector pos[5], const float u[5],
                const float v[5], const CRGBA* colour, int slot, int second)
{
    // Face indexes are relative to this vector, and MergeWorkers shifts them later. Vertex 0 of a
    // quad is its centre, so the four faces form a fan: 0-1-2, 0-2-3, 0-3-4, 0-4-1.
    const int base = (int)vertices.size();
    for (int k = 0; k < 5; k++) {
        CVertex w{};
        w.Stok = pos[k];
        w.Map.Init(u[k], v[k]);
        if (colour) w.Diffuse = *colour;
        else w.Diffuse.Init(1, 1, 1, 1);
        vertices.push_back(w);
    }
    for (int k = 0; k < 4; k++) {
        CFace f{};
        f.Init(base, base + 1 + k, base + 1 + (k + 1) % 4);
        f.nT = (short)slot;
        f.nL = second;
        faces.push_back(f);
    }
}

// The markers of the run, shared read-only by the workers.
std::vector<Marker> RunMarkers;

}  // namespace

// Handles the points first to last - 1: sizes a splat from the spacing of its neighbours, searches
// the markers twice for a view, and appends a quad for each view found. The cloud, grid and
// markers are only read. Quads go to vectors of this worker alone, and texture entries are chosen
// by point index, which belongs to one slice, so no lock is needed.
void SPLATS_thread(SPLATS_PARAMS* p)
{
    const CObject3D* src = p->source;
    const SplatGrid& grid = *p->grid;
    const std::vector<Marker>& markers = RunMarkers;
    float largest = std::max(grid.extent.x, std::max(grid.extent.y, grid.extent.z));
    for (int h = p->first; h < p->last; h++) {
        // A cancel leaves the slice where it stands: the driver drops what the workers made.
        if (CloudCancelled()) break;
        const CVertex& pt = src->Vertices[h];
        if (pt.tag == 0) continue;
        if (p->reportProgress) progress_splats.store(((h - p->first) * 8) / (p->last - p->first), std::memory_order_release);
        // The half-size from the points of the own cell, or of the 27 around when it holds three or fewer.
        int ix, iy, iz;
        grid.CellOf(pt.Stok, ix, iy, iz);
        float sum = 0;
        int k = 0;
        int count;
        const int* own = grid.Cell(ix, iy, iz, count);
        // Mean distance to the other points of the cell: 0.1, 0.1, 0.2 and 0.2 are four neighbours
        // with mean 0.15, which becomes d = 0.21 after the factor 1.4.
        for (int j = 0; j < count; j++)
            if (own[j] != h) {
                sum += vsub(src->Vertices[own[j]].Stok, pt.Stok).Norme();
                k++;
            }
        float d;
        if (k > 3) {
            d = sum / (float)k;
        } else {
            for (int dz = -1; dz <= 1; dz++)
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) {
                        // The own cell is already in sum and k, which carry on from above;
                        // counting it again would weigh its points twice.
                        if (!dx && !dy && !dz) continue;
                        const int* list = grid.Cell(ix + dx, iy + dy, iz + dz, count);
                        for (int j = 0; j < count; j++)
                            if (list[j] != h) {
                                sum += vsub(src->Vertices[list[j]].Stok, pt.Stok).Norme();
                                k++;
                            }
                    }
            // A point with no neighbour in the 27 cells has no spacing to measure and takes the
            // size derived from the grid's cells.
            d = k >= 1 ? sum / (float)k : p->defaultSize;
        }
        d *= 1.4f;
        CVector Pw = pt.Calc;
        const CVector Nw = pt.NormCalc;
        View views[2];
        // The corner mappings are kept from one evaluation to the next within a point.
        float cu[4] = {0, 0, 0, 0}, cv[4] = {0, 0, 0, 0};
        // The first search takes the marker whose picture is nearest to the point. The second does
        // the same among the other markers, but wants a clearly different direction, so that two
        // quads of one point do not nearly coincide.
        for (int search = 0; search < 2; search++) {
            View& view = views[search];
            for (size_t mi = 0; mi < markers.size(); mi++) {
                const Marker& m = markers[mi];
                if (search == 1 && (int)mi == views[0].marker) continue;
                // Both searches take the corner order's sign.
                const CVector Ns = vscale(m.normal, m.sign);
                CVector E = m.E;
                // With the ray test on, a result of 0 or more rejects the marker. With it off, a
                // plain limit stands in: the eye may be no farther than a third of the cloud's
                // largest extent.
                if (IntersectVolumQuadsXYMRays) {
                    if (IntersectPrecalcVoxel(E, Pw) >= 0) continue;
                } else if (vsub(Pw, E).Norme() > largest / 3) {
                    continue;
                }
                CVector I, Nout;
                float t;
                if (!QuadTest(E, Pw, m.Q[0], m.Q[1], m.Q[2], m.Q[3], Ns, I, Nout, t) || !(t > 0)) continue;
                // Measured from the crossing on the picture, not from the eye. Comparing it here
                // spares markers that cannot win the costlier orientation and corner tests.
                const float dist = vsub(I, Pw).Norme();
                if (!(dist < view.distance)) continue;
                // The splat's axis lies halfway between the picture's normal and the reversed
                // normal of the point.
                CVector Bc = vscale(vsub(m.normal, Nw), 0.5f);
                Bc.Normalise();
                // Both axes are normalised, so 0.5 is the cosine of 60 degrees: a second view
                // within 60 degrees of the first is refused.
                if (search == 1 && views[0].marker >= 0 && vdot(views[0].B, Bc) >= 0.5f) continue;
                CVector T1, T2;
                T1.Base(Bc, 0);
                T2.Base(Bc, 1);
                CMatrix M;
                M.Id();
                if (p->orient) M = OrientationVoxel(const_cast<CObject3D*>(src), h, Pw, Bc, d, grid, ix, iy, iz);
                const CVector a = vscale(T1, d), b = vscale(T2, d);
                const CVector corners[4] = {vmulPoint(vsub(vsub(Pw, a), b), M), vmulPoint(vsub(vadd(Pw, a), b), M),
                                            vmulPoint(vadd(vadd(Pw, a), b), M), vmulPoint(vadd(vsub(Pw, a), b), M)};
                // The view is changed only after this last test, so a marker that fails leaves the
                // previous best intact.
                if (!CornersSeen(m, Ns, corners, cu, cv)) continue;
                view.distance = dist;
                view.marker = (int)mi;
                view.slot = m.slot;
                view.B = Bc;
                std::memcpy(view.u, cu, sizeof cu);
                std::memcpy(view.v, cv, sizeof cv);
                const CVector C = vscale(vadd(vadd(m.Q[0], m.Q[1]), vadd(m.Q[2], m.Q[3])), 0.25f);
                CMatrix Vw;
                Vw.Id();
                Vw.View(m.E, vsub(C, m.E), 0);
                const float f = vsub(C, m.E).Norme();
                // Depth of the point in the marker's view, the third coordinate of Pw times Vw.
                const float z = Pw.x * Vw.m[0][2] + Pw.y * Vw.m[1][2] + Pw.z * Vw.m[2][2] + Vw.m[3][2];
                // Full brightness at the picture's distance f, falling linearly to 0 at fadeDepth:
                // with f = 1 and fadeDepth = 11, z = 6 gives 0.5. The clamp covers points nearer
                // than f or beyond the fade.
                view.shade = std::min(1.0f, std::max(0.0f, 1 + (f - z) / (p->fadeDepth - f)));
            }
        }
        for (int s = 0; s < 2; s++) {
            const View& view = views[s];
            if (view.slot < 0) continue;
            CVector T1, T2;
            CVector B = view.B;
            T1.Base(B, 0);
            T2.Base(B, 1);
            // The centre is raised by 0.12 d along the axis and the corners are lowered by 0.4 d,
            // so the quad is a shallow pyramid and not flat.
            const CVector a = vscale(T1, d), b = vscale(T2, d), lift = vscale(B, 0.4f * d);
            CVector pos[5] = {vadd(Pw, vscale(B, 0.12f * d)), vsub(vsub(vsub(Pw, a), b), lift), vsub(vsub(vadd(Pw, a), b), lift),
                              vsub(vadd(vadd(Pw, a), b), lift), vsub(vadd(vsub(Pw, a), b), lift)};
            float u[5], v[5];
            u[0] = v[0] = 0;
            for (int c = 0; c < 4; c++) {
                u[c + 1] = view.u[c];
                v[c + 1] = view.v[c];
                u[0] += 0.25f * view.u[c];
                v[0] += 0.25f * view.v[c];
            }
            if (!p->textures) {
                CMatrix M;
                M.Id();
                // Computed again from the stored axis with the same inputs as in the search, so
                // the corners are shaped like the ones whose mappings were kept.
                if (p->orient) M = OrientationVoxel(const_cast<CObject3D*>(src), h, Pw, B, d, grid, ix, iy, iz);
                for (CVector& q : pos) q = vmulPoint(q, M);
                CRGBA shade;
                shade.Init(view.shade, view.shade, view.shade, 1);
                AppendQuad(p->vertices, p->faces, pos, u, v, &shade, view.slot, 0);
            } else {
                // The corners' mappings first, the centre's their mean, as for the quad's own texture.
                float tu[5] = {u[1], u[2], u[3], u[4], u[0]}, tv[5] = {v[1], v[2], v[3], v[4], v[0]};
                // Entry 2h + s is unique to this point and view. The faces carry the same number
                // in nL until the driver replaces it with an atlas row.
                p->textures[2 * (size_t)h + s] = CutTexture(view.slot, tu, tv);
                // CutTexture has normalised the mappings in place; they go back to centre-first
                // order, which AppendQuad expects.
                const float nu[5] = {tu[4], tu[0], tu[1], tu[2], tu[3]}, nv[5] = {tv[4], tv[0], tv[1], tv[2], tv[3]};
                AppendQuad(p->vertices, p->faces, pos, nu, nv, nullptr, view.slot, 2 * h + s);
            }
        }
    }
    // Reached after a cancel too, otherwise the driver would wait forever. The release order pairs
    // with the driver's acquire.
    p->done.store(1, std::memory_order_release);
}

namespace {

int SplatWorkerCount()
{
    const int n = SPLATS_THREADS > 0 ? SPLATS_THREADS : getNumCores();
    return std::max(1, std::min(n, 16));
}

// The result's header: winding reversed for a cloud of kind 0, at the origin, named "SPLATS",
// the cloud's display settings, kind 99.
void FinishSplats(CObject3D* result, CObject3D* cloud)
{
    if (cloud->Status == 0 && result->nFaces > 0) result->InverseOrientation();
    Attribs(result, cloud);
    result->Coo.Init(0, 0, 0);
    result->Rot.Init(0, 0, 0);
    std::memcpy(result->Name, cloud->Name, sizeof result->Name);
    // The seven bytes include the terminator, so the name reads "SPLATS" whatever the rest of the
    // copied field holds.
    std::memcpy(result->Name, "SPLATS", 7);
    result->Status = 99;
}

// The workers' quads in one object, in worker order.
CObject3D* MergeWorkers(std::vector<std::unique_ptr<SPLATS_PARAMS>>& jobs)
{
    size_t nv = 0, nf = 0;
    for (auto& j : jobs) {
        nv += j->vertices.size();
        nf += j->faces.size();
    }
    CObject3D* r = new CObject3D();
    // With no quads the result is an object that never went through Init; callers still get a
    // valid pointer.
    if (nv == 0) return r;
    r->Init((int)nv, (int)nf);
    size_t v = 0, f = 0;
    for (auto& j : jobs) {
        // Each worker numbered its vertices from 0. If the workers before it made 10, its face 0,
        // 1, 2 becomes 10, 11, 12.
        const int offset = (int)v;
        for (const CVertex& w : j->vertices) r->Vertices[v++] = w;
        for (CFace face : j->faces) {
            face.Init(face.v0 + offset, face.v1 + offset, face.v2 + offset);
            r->Faces[f++] = face;
        }
        // Swapping with an empty vector gives the memory back at once, which clear would not, and
        // so limits the peak while the merged copy fills.
        std::vector<CVertex>().swap(j->vertices);
        std::vector<CFace>().swap(j->faces);
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    r->Modified = 1;
    return r;
}

// Workers hold a pointer to the grid in here, so the object must outlive RunWorkers.
struct Prepared {
    SplatGrid grid;
    float R = 0;
    CVector min, max;
};

// Steps common to both drivers up to the grid: valid points, radius and box, the ordering into
// horizontal bands, the world positions. False (the cloud unchanged but for its tags) when the box
// or its grid is refused; false too when the command worker's cancel stopped it (the points may
// then be in their bands).
bool Prepare(CObject3D* cloud, Prepared& pr)
{
    if (!cloud || cloud->nVertices <= 0) return false;
    float r2 = 0;
    CVector lo = vmake(1e7f, 1e7f, 1e7f), hi = vmake(-1e7f, -1e7f, -1e7f);
    int valid = 0;
    for (int i = 0; i < cloud->nVertices; i++) {
        CVertex& v = cloud->Vertices[i];
        v.tag = !(std::isnan(v.Stok.x) || std::isnan(v.Stok.y) || std::isnan(v.Stok.z));
        if (!v.tag) continue;
        valid++;
        // The radius is measured from the object's origin, not from the middle of the cloud.
        r2 = std::max(r2, vdot(v.Stok, v.Stok));
        lo = vmake(std::min(lo.x, v.Stok.x), std::min(lo.y, v.Stok.y), std::min(lo.z, v.Stok.z));
        hi = vmake(std::max(hi.x, v.Stok.x), std::max(hi.y, v.Stok.y), std::max(hi.z, v.Stok.z));
    }
    // The worker's cancel is polled between the steps over the whole cloud.
    if (valid == 0 || CloudCancelled()) return false;
    pr.R = std::sqrt(r2);
    // The margin gives a flat cloud a thickness. If the valid points all sit at the origin it is
    // 0, and the grid counts refuse the box.
    const float m = 0.1f * pr.R;
    pr.min = vsub(lo, vmake(m, m, m));
    pr.max = vadd(hi, vmake(m, m, m));
    const CVector e = vsub(pr.max, pr.min);
    long long nx, ny, nz;
    if (!SplatGridCounts(e.x, e.y, e.z, nx, ny, nz)) return false;
    // Horizontal bands, the highest first, so that each worker's slice is one region.
    std::vector<std::vector<int>> buckets(256);
    for (int i = 0; i < cloud->nVertices; i++) {
        if (i % POLL_POINTS == 0 && CloudCancelled()) return false;
        // The box height is spread over bands 0 to 255: y at 4 of 10 gives band 102. A NaN fails
        // the range test and goes to band 128, so points without a valid position are kept in the
        // array.
        const float f = (cloud->Vertices[i].Stok.y - pr.min.y) * 255.0f / (pr.max.y - pr.min.y);
        const int key = f >= 0 && f < 256 ? (int)f : 128;
        buckets[(size_t)(key > 255 ? 128 : key)].push_back(i);
    }
    CVertex* ordered = new CVertex[(size_t)cloud->nVertices];
    int n = 0;
    for (int b = 255; b >= 0; b--)
        for (int i : buckets[(size_t)b]) {
            if (n % POLL_POINTS == 0 && CloudCancelled()) {
                delete[] ordered;  // the points as they were
                return false;
            }
            // The cloud's own array is only read until the copy is complete, which is why a cancel
            // here can simply drop the copy.
            ordered[n++] = cloud->Vertices[i];
        }
    delete[] cloud->Vertices;
    cloud->Vertices = ordered;
    if (cloud->Faces) cloud->SetFaces();
    if (CloudCancelled()) return false;
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.01f * pr.R;
    // Fills the world positions and normals the workers read, so it has to follow the swap of the
    // vertex array. The added objects are calculated next because the markers are read from them.
    cloud->Calculate();
    for (int k = 0; k < Scene.NbAddedObjects && k < SCENE_OBJECTS; k++)
        if (Scene.AddedObjects[k]) Scene.AddedObjects[k]->Calculate();
    // Comes last because the grid records indexes into the final vertex order.
    return pr.grid.Build(cloud, pr.min, pr.max);
}

// Starts the workers over the cloud's points, waits for them (progress on the bar) and joins them.
// False when the command worker's cancel stopped them (their quads are partial).
bool RunWorkers(std::vector<std::unique_ptr<SPLATS_PARAMS>>& jobs, CObject3D* cloud, const SplatGrid& grid, int orient,
                float fadeDepth, SPLAT_TEXTURE** textures)
{
    const int W = SplatWorkerCount();
    const int n = cloud->nVertices;
    // Slices are one longer than n / W, so that the remainder is covered: 10 points for 4 workers
    // give 0-3, 3-6, 6-9 and 9-10. The clamps leave late workers with empty slices when there are
    // few points.
    const int slice = n / W;
    const CVector& c = grid.cellsPerUnit;
    // The diagonal of a block two cells wide on each axis.
    const float s2 = (2 / c.x) * (2 / c.x) + (2 / c.y) * (2 / c.y) + (2 / c.z) * (2 / c.z);
    const float defaultSize = s2 > 0 ? std::sqrt(s2) : 0.0f;
    // Filled before the first thread starts and cleared after the last has joined; between these
    // points the workers read it without a lock.
    RunMarkers = SceneMarkers();
    progress_splats.store(0, std::memory_order_relaxed);
    InitProgressBar("SPLATS...");
    if (!CloudCancelled()) SetValueProgressBar(0.1f);
    std::vector<std::thread> threads;
    for (int i = 0; i < W; i++) {
        auto j = std::make_unique<SPLATS_PARAMS>();
        j->first = std::min(i * (slice + 1), n);
        j->last = std::min(j->first + slice + 1, n);
        j->reportProgress = i == 0;
        j->source = cloud;
        j->grid = &grid;
        j->defaultSize = defaultSize;
        j->fadeDepth = fadeDepth;
        j->orient = orient;
        j->textures = textures;
        jobs.push_back(std::move(j));
    }
    // Each job is allocated on its own, so the pointer a thread receives stays valid however the
    // vector grew.
    for (auto& j : jobs) threads.emplace_back(SPLATS_thread, j.get());
    int shown = -1;
    for (;;) {
        const int now = progress_splats.load(std::memory_order_acquire);
        if (now != shown && !CloudCancelled()) {
            // Steps 0 to 7 move the bar from 0.1 to 0.8875. The calling thread alone touches the
            // bar; workers only store the counter.
            SetValueProgressBar((float)now * 0.1125f + 0.1f);
            shown = now;
        }
        bool all = true;
        for (auto& j : jobs) all = all && j->done.load(std::memory_order_acquire);
        if (all) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& t : threads) t.join();
    EndProgressBar();
    RunMarkers.clear();
    return !CloudCancelled();
}

}  // namespace

// Thins in place to evenly spaced points of the order ReorderY leaves, and frees the old vertex
// array, so pointers into it go stale. A cloud already at or below count is left alone.
void ThinPointCloud(CObject3D* cloud, int count)
{
    // Faces would name points that go: only clouds without faces are thinned.
    if (!cloud || count < 1 || cloud->nVertices <= count || cloud->nFaces > 0) return;
    cloud->ReorderY();
    for (int i = 0; i < cloud->nVertices; i++) cloud->Vertices[i].tag = 0;
    // More points than count makes the step larger than 1, so no point is picked twice: 10 points
    // thinned to 4 give a step of 2.5 and indexes 0, 2, 5 and 7.
    const double step = (double)cloud->nVertices / (double)count;
    for (int k = 0; k < count; k++) {
        const int i = (int)std::floor((double)k * step);
        if (i < cloud->nVertices) cloud->Vertices[i].tag = 1;
    }
    CVertex* kept = new CVertex[(size_t)count];
    int n = 0;
    for (int i = 0; i < cloud->nVertices && n < count; i++)
        if (cloud->Vertices[i].tag == 1) kept[n++] = cloud->Vertices[i];
    delete[] cloud->Vertices;
    cloud->Vertices = kept;
    cloud->nVertices = n;
    cloud->Modified = 1;
}

// On success the cloud is released and the result replaces it. On null it still belongs to the
// caller, though its tags and the order of its points may have changed.
CObject3D* ModelizePointCloudSPLATS(CObject3D* cloud, int mode)
{
    Prepared pr;
    if (!Prepare(cloud, pr)) return nullptr;
    std::vector<std::unique_ptr<SPLATS_PARAMS>> jobs;
    if (!RunWorkers(jobs, cloud, pr.grid, mode, 0.5f * cloud->CalculateRadius(), nullptr)) return nullptr;
    CObject3D* result = MergeWorkers(jobs);
    // Must precede the release, as the name, settings and kind are read from the cloud.
    FinishSplats(result, cloud);
    ReleaseObject(cloud);
    return result;
}

CObject3D* ModelizePointCloudSPLATS_PAK(CObject3D* cloud)
{
    // Asked for first, so that a lack of slots is reported before the cloud is reordered or a
    // worker started.
    const int slot = Scene.GetIndexTextureNotUsed();
    if (slot < 0) {
        POK_INFO("There is no free texture slot for the splat atlas.");
        return nullptr;
    }
    Prepared pr;
    if (!Prepare(cloud, pr)) return nullptr;
    // Two entries for each point, one per view; those without a quad stay null. The vector must
    // not be resized while the workers write through its data pointer.
    std::vector<SPLAT_TEXTURE*> textures(2 * (size_t)cloud->nVertices, nullptr);
    std::vector<std::unique_ptr<SPLATS_PARAMS>> jobs;
    // Packed splats stay square: their texture is cut from the rectangle the quad spans.
    const bool whole = RunWorkers(jobs, cloud, pr.grid, 0, 0, textures.data());
    auto release = [&textures] {
        for (SPLAT_TEXTURE*& t : textures) {
            delete t;
            t = nullptr;
        }
    };
    // The cancelled workers may already have cut textures, and nobody else owns them.
    if (!whole) {
        release();
        return nullptr;
    }
    size_t count = 0;
    for (SPLAT_TEXTURE* t : textures) count += t != nullptr;
    // Each texture takes one row of texcoo, so this check also keeps the writes below within the
    // table. It comes before the merge, and a refusal leaves the cloud with the caller.
    const int limit = std::min(SPLATS_TEXTURE_LIMIT, TEXCOO_ROWS);
    if (count > (size_t)std::max(limit, 0)) {
        release();
        char text[96];
        std::snprintf(text, sizeof text, "Too many splat textures for one atlas (at most %d).", limit);
        POK_INFO(text);
        return nullptr;
    }
    CObject3D* result = MergeWorkers(jobs);
    if (count > 0) {
        TexturePacker* packer = createTexturePacker();
        packer->setTextureCount((int)count);
        for (SPLAT_TEXTURE* t : textures)
            if (t) packer->addTexture(t->width, t->height);
        int W = 0, H = 0;
        packer->packTextures(W, H, true, false, 0);
        // Allocated with calloc because the slot's pixels are released with free. The zero fill
        // leaves the gaps between textures transparent black.
        unsigned char* atlas = (unsigned char*)std::calloc((size_t)W * H * 4, 1);
        std::vector<int> index(textures.size(), -1);
        // k counts in the order the textures were added to the packer, so both loops must skip the
        // same null entries.
        int k = 0;
        for (size_t i = 0; i < textures.size(); i++) {
            SPLAT_TEXTURE* t = textures[i];
            if (!t) continue;
            int x, y, w, h;
            const bool turned = packer->getTextureLocation(k, x, y, w, h);
            texcoo[k] = {(float)x / (float)W, (float)y / (float)H, (float)w / (float)W, (float)h / (float)H, (unsigned char)turned};
            for (int r = 0; r < h; r++)
                for (int c = 0; c < w; c++) {
                    // w and h are the size as placed. For a turned texture the rows and columns of
                    // the source are exchanged.
                    const int sx = turned ? r : c, sy = turned ? c : r;
                    if (sx >= t->width || sy >= t->height) continue;
                    std::memcpy(atlas + 4 * ((size_t)(y + r) * W + (x + c)), &t->pixels[4 * ((size_t)sy * t->width + sx)], 4);
                }
            // Turns the sparse entry number into a dense row: textures at entries 0, 1 and 4 get
            // rows 0, 1 and 2.
            index[i] = k++;
        }
        releaseTexturePacker(packer);
        InfoTexture& s = Scene.Textures[slot];
        std::free(s.pixels);
        s.pixels = atlas;
        s.width = W;
        s.height = H;
        s.used = 1;
        for (int f = 0; f < result->nFaces; f++) {
            const int i = result->Faces[f].nL;
            // Replaced before PTTS_remapNL is called, so that it meets atlas rows and not entry
            // numbers; -1 marks a face without a row.
            result->Faces[f].nL = i >= 0 && i < (int)index.size() ? index[(size_t)i] : -1;
        }
        PTTS_remapNL(result, slot);
        for (int f = 0; f < result->nFaces; f++) result->Faces[f].nT = (short)slot;
        UploadTextureDeferred.store(slot);
    }
    release();
    FinishSplats(result, cloud);
    ReleaseObject(cloud);
    return result;
}

// The cloud is not released here, unlike in the other two drivers, and its tags are all set to 1.
// The result may be empty; null is returned only after a cancel.
CObject3D* ModelizePointCloudSPLATSBackground(CObject3D* cloud)
{
    CObject3D* result = new CObject3D();
    if (!cloud || cloud->nVertices <= 0) {
        if (cloud) FinishSplats(result, cloud);
        return result;
    }
    CVector G = vmake(0, 0, 0);
    for (int i = 0; i < cloud->nVertices; i++) {
        cloud->Vertices[i].tag = 1;
        vaccum(G, cloud->Vertices[i].Stok);
    }
    G = vscale(G, 1.0f / (float)cloud->nVertices);
    float R = 0;
    CVector lo = vmake(10000000, 10000000, 10000000), hi = vmake(-10000000, -10000000, -10000000);
    for (int i = 0; i < cloud->nVertices; i++) {
        const CVector p = vsub(cloud->Vertices[i].Stok, G);
        R = std::max(R, p.Norme());
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    // The wall rises above the cloud by half its height (up is -y).
    const float ext = lo.y + 0.5f * (lo.y - hi.y);
    constexpr int RINGS = 96, RING = 256;
    std::vector<CVector> local((size_t)RINGS * RING), normal((size_t)RINGS * RING);
    for (int i = 0; i < RINGS; i++)
        for (int j = 0; j < RING; j++) {
            // The angle runs through half a turn over the 96 rings, so the radius is R / 2 at the
            // first ring, R at the middle one and close to R / 2 again at the last.
            const float r = (0.5f * std::sin((float)i * 0.0327249244f) + 0.5f) * R;
            const float a = (float)j * 0.0245436933f;
            // The height factor is 1 / 96, so the last ring stops one step short of hi.y. The 256
            // points of a ring likewise stop one step before closing the circle.
            local[(size_t)(RING * i + j)] = vadd(G, vmake(r * std::cos(a), (hi.y - ext) * (float)i * 0.010416667f + ext, r * std::sin(a)));
            normal[(size_t)(RING * i + j)] = vmake(std::cos(a), 0, std::sin(a));
        }
    float R2 = 0;
    CVector wlo = vmake(1e7f, 1e7f, 1e7f), whi = vmake(-1e7f, -1e7f, -1e7f);
    for (const CVector& p : local) {
        R2 = std::max(R2, p.Norme());
        wlo = vmake(std::min(wlo.x, p.x), std::min(wlo.y, p.y), std::min(wlo.z, p.z));
        whi = vmake(std::max(whi.x, p.x), std::max(whi.y, p.y), std::max(whi.z, p.z));
    }
    const float m = 0.1f * R2;
    const CVector e = vsub(vadd(whi, vmake(m, m, m)), vsub(wlo, vmake(m, m, m)));
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.01f * R2;
    long long nx, ny, nz;
    if (!SplatGridCounts(e.x, e.y, e.z, nx, ny, nz)) {
        FinishSplats(result, cloud);
        return result;
    }
    const float cx = (float)nx / e.x, cy = (float)ny / e.y, cz = (float)nz / e.z;
    // One half-size for the whole wall: twice the diagonal of a two-cell block. No neighbours are
    // searched, and the grid counts serve for this size alone.
    const float L = 2 * std::sqrt((2 / cx) * (2 / cx) + (2 / cy) * (2 / cy) + (2 / cz) * (2 / cz));
    CMatrix M;
    // The wall points are not vertices of the cloud, so its rotation and translation are applied
    // here by hand; normals go through vmulDir, without the translation.
    M.Id();
    M.RotationDegre(cloud->Rot);
    M.Translation(cloud->Coo);
    for (int k = 0; k < Scene.NbAddedObjects && k < SCENE_OBJECTS; k++)
        if (Scene.AddedObjects[k]) Scene.AddedObjects[k]->Calculate();
    const std::vector<Marker> markers = SceneMarkers();
    std::vector<CVertex> vertices;
    std::vector<CFace> faces;
    InitProgressBar("SPLATS Background...");
    SetValueProgressBar(0.1f);
    CVector w1 = vmake(0.1f, 0.1f, 0.1f);
    int step = -1;
    for (size_t rec = 0; rec < local.size() && !markers.empty(); rec++) {
        if (CloudCancelled()) break;
        // 3072 points are 12 rings, so the 24,576 points make 8 steps and the bar moves from 0.1
        // to 0.8875.
        if ((int)(rec / 3072) != step) {
            step = (int)(rec / 3072);
            SetValueProgressBar(0.1f + 0.1125f * (float)step);
        }
        CVector P = vmulPoint(local[rec], M);
        const CVector N = vmulDir(normal[rec], M);
        View views[2];
        float cu[4] = {0, 0, 0, 0}, cv[4] = {0, 0, 0, 0};
        for (int pass = 0; pass < 2; pass++) {
            View& view = views[pass];
            for (size_t mi = 0; mi < markers.size(); mi++) {
                const Marker& mk = markers[mi];
                if (pass == 1 && (int)mi == views[0].marker) continue;
                // Both passes take the corner order's sign.
                const CVector Ns = vscale(mk.normal, mk.sign);
                CVector E = mk.E;
                // While TabKeys[329] is set the ray test is skipped and markers count whether or
                // not something stands between.
                if (!TabKeys[329] && IntersectPrecalcVoxel(E, P) >= 0) continue;
                CVector I, Nout;
                float t;
                if (!QuadTest(E, P, mk.Q[0], mk.Q[1], mk.Q[2], mk.Q[3], Ns, I, Nout, t) || !(t > 0)) continue;
                const float d = vsub(I, P).Norme();
                if (!(d < view.distance)) continue;
                // Multiplying by the sign again cancels it, leaving the marker's own normal. The
                // wall's reversed normal weighs three times as much, so quads lean mostly along
                // the wall.
                CVector w = vscale(vsub(vscale(Ns, mk.sign), vscale(N, 3)), 0.25f);
                w.Normalise();
                // Limits the second view to directions more than 60 degrees from w1, which the
                // first pass sets when it accepts a marker.
                if (pass == 1 && !(vdot(w, w1) < 0.5f)) continue;
                CVector b1, b2;
                b1.Base(w, 0);
                b2.Base(w, 1);
                const CVector a = vscale(b1, L), b = vscale(b2, L);
                const CVector corners[4] = {vsub(vsub(P, a), b), vsub(vadd(P, a), b), vadd(vadd(P, a), b), vadd(vsub(P, a), b)};
                if (!CornersSeen(mk, Ns, corners, cu, cv)) continue;
                view.marker = (int)mi;
                view.slot = mk.slot;
                view.distance = d;
                view.B = w;
                std::memcpy(view.u, cu, sizeof cu);
                std::memcpy(view.v, cv, sizeof cv);
                if (pass == 0) w1 = w;
            }
        }
        for (const View& view : views) {
            if (view.marker < 0) continue;
            CVector b1, b2;
            CVector w = view.B;
            b1.Base(w, 0);
            b2.Base(w, 1);
            const CVector a = vscale(b1, L), b = vscale(b2, L);
            // A flat quad with its centre at the wall point, without the raised centre of the
            // cloud's splats.
            const CVector pos[5] = {P, vsub(vsub(P, a), b), vsub(vadd(P, a), b), vadd(vadd(P, a), b), vadd(vsub(P, a), b)};
            float u[5], v[5];
            u[0] = v[0] = 0;
            for (int c = 0; c < 4; c++) {
                u[c + 1] = view.u[c];
                v[c + 1] = view.v[c];
                u[0] += 0.25f * view.u[c];
                v[0] += 0.25f * view.v[c];
            }
            AppendQuad(vertices, faces, pos, u, v, nullptr, view.slot, 0);
        }
    }
    EndProgressBar();
    // A cancel leaves the loop early with part of the wall, so the result is dropped before any
    // vertices are copied into it.
    if (CloudCancelled()) {
        ReleaseObject(result);
        return nullptr;
    }
    if (!vertices.empty()) {
        result->Init((int)vertices.size(), (int)faces.size());
        std::copy(vertices.begin(), vertices.end(), result->Vertices);
        std::copy(faces.begin(), faces.end(), result->Faces);
        result->SetFaces();
        result->CalculateNormals(-1);
    }
    result->Modified = 1;
    FinishSplats(result, cloud);
    return result;
}
