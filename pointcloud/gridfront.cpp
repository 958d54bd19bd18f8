/*
 * Turns the vertices binned in a cell grid into a triangle mesh by growing fronts of open edges.
 * GridFrontTriangulate asks CloudGridSeed for a starting edge, lets Front::grow add faces until a
 * whole pass adds none, then asks for the next seed, and finally cleans the collected faces.
 * FrontEdges holds the edges of the current front and is emptied between seeds, while the set of
 * edges used by faces and the cells' used marks last for the whole run. A cell's count field is
 * read here as its vertex index, negative when the cell is empty.
 */
#include "pointcloud/gridfront.h"

#include "pointcloud/cancel.h"

#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/cellgrid.h"
#include "pointcloud/delaunaycorrections.h"
#include "pointcloud/trianglegeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The working state of one triangulation. It holds the builder and the grid by reference, so both
// must outlive it, and faces go straight into the builder.
struct Front {
    CGenerator& b;
    CloudGrid& g;
    FrontEdges edges;
    // The directed edges used by a face. A set rather than an N x N bit mask: the mask of 100,000
    // vertices would take 1.25 GB, the set grows with the faces made.
    EdgeSet used;
    int N;

    // Tested before each new face, which keeps the write to b.Faces[b.nFaces++] below nFacesMax.
    bool full() const { return b.nFaces >= b.nFacesMax; }

    void grow()
    {
        const float same2 = g.sameSpot2();
        int count = edges.size();
        bool progress = true;
        // Passes repeat because an edge refused earlier can succeed later: once neighbouring faces
        // use the two other sides of its triangle, the sphere test no longer blocks it.
        while (progress && count > 0 && !full()) {
            progress = false;
            int i = 0;
            while (i < count && !full()) {
                const int a = edges.a(i), bb = edges.b(i);
                // An edge stays in the open list after its own face is made; this test is what
                // retires it.
                if (used.has(a, bb)) {
                    i++;
                    continue;
                }
                const CVector pa = b.Vertices[a].Stok, pb = b.Vertices[bb].Stok;
                const CVector na = b.Vertices[a].Norm, nb = b.Vertices[bb].Norm;
                const CVector m = vscale(vadd(pa, pb), 0.5f);
                int ix, iy, iz;
                g.cellOf(m, ix, iy, iz);
                const CVector e = vdirection(vadd(na, nb));
                int best = -1;
                float bestCos = 10000.0f, bestS = 0;
                for (int dx = -1; dx <= 1; dx++)
                    for (int dy = -1; dy <= 1; dy++)
                        for (int dz = -1; dz <= 1; dz++) {
                            const int X = ix + dx, Y = iy + dy, Z = iz + dz;
                            if (X < 0 || Y < 0 || Z < 0 || X >= g.nx || Y >= g.ny || Z >= g.nz) continue;
                            const int cell = g.index(X, Y, Z);
                            const int c = g.cells[cell].count;
                            if (c == a || c == bb || c < 0) continue;
                            if (used.has(bb, c) && used.has(c, a)) continue;
                            CVector pc = g.pos[cell];
                            // The tests from here on are negated acceptances, so a NaN distance,
                            // cosine or normal drops the candidate.
                            if (!(vdist2(pc, pa) > same2 && vdist2(pc, pb) > same2)) continue;
                            const CVector u1 = vdirection(vsub(pc, pa)), u2 = vdirection(vsub(pc, pb));
                            const float cosC = vdot(u1, u2);
                            // cosC is the cosine of the angle at c, so smaller means wider. After
                            // a best of 0.2 a candidate below 0.64 still passes if its normal
                            // agrees better (s > bestS); after -0.4 the bound is -1.28 and no
                            // later candidate can pass.
                            if (!(cosC < bestCos * 3.2f)) continue;
                            const CVector n = vdirection(vcross(u1, u2));
                            // Agreement with one end's normal is enough, within about 78 degrees,
                            // so a front can turn where the two normals differ.
                            if (!(vdot(n, na) > 0.2f || vdot(n, nb) > 0.2f)) continue;
                            const float s = vdot(n, e);
                            if (!(s > bestS)) continue;
                            CVector centre;
                            float r2;
                            CVector A = pa, B = pb;
                            circumCenter(A, B, pc, centre, r2);
                            // The factor 0.99 leaves out vertices on the sphere itself, such as
                            // the fourth corner of a square: with r2 = 2 only squared distances
                            // below 1.98 count. A triangle whose other two sides already border
                            // faces (c -> bb and a -> c used) fills a gap and is taken whatever
                            // the sphere holds.
                            if (BandVertexInside(b, g, ix, 4, a, bb, c, centre, r2, 0.99f) &&
                                !(used.has(c, bb) && used.has(a, c)))
                                continue;
                            best = cell;
                            bestCos = cosC;
                            bestS = s;
                        }
                if (best < 0) {
                    count = edges.size();
                    i++;
                    continue;
                }
                g.cells[best].used = 1;
                const int c = g.cells[best].count;
                // The face runs a -> bb, bb -> c, c -> a. The front receives the two new sides
                // reversed, as a neighbouring face will run them; a side already waiting the other
                // way round is closed instead.
                edges.AddEdgeD2(a, c);
                edges.AddEdgeD2(c, bb);
                CFace& f = b.Faces[b.nFaces++];
                f = CFace{};
                f.Init(a, bb, c);
                f.Center = vscale(vadd(vadd(pa, pb), b.Vertices[c].Stok), 0.33333334f);
                used.add(a, bb);
                used.add(bb, c);
                used.add(c, a);
                b.Vertices[a].tag = b.Vertices[bb].tag = b.Vertices[c].tag = 1;
                progress = true;
                // i is not advanced: closing edges may have shortened the list or put another edge
                // in this slot, so the slot is read again against the fresh count.
                count = edges.size();
            }
        }
    }
};

}  // namespace

int FrontEdges::firstOpen(int a, int b) const
{
    // closeSlot leaves empty sets in the map, so a key that is found does not prove an open edge.
    // The same directed edge can be open more than once, hence a set of slots.
    auto it = slots.find(key(a, b));
    return it == slots.end() || it->second.empty() ? -1 : *it->second.begin();
}

void FrontEdges::append(int a, int b)
{
    // The slot number is the size before the edge is added, so this line has to come first.
    slots[key(a, b)].insert((int)open.size());
    open.emplace_back(a, b);
}

void FrontEdges::closeSlot(int i)
{
    const auto e = open[(size_t)i];
    closed.add(e.first, e.second);
    closed.add(e.second, e.first);
    slots[key(e.first, e.second)].erase(i);
    // The last edge fills the gap so that open stays dense, and its slot entry must follow: with
    // five open edges, closing slot 1 moves the edge of slot 4 there. This also sets the order in
    // which grow meets the edges.
    const int last = (int)open.size() - 1;
    if (i != last) {
        const auto m = open[(size_t)last];
        std::set<int>& s = slots[key(m.first, m.second)];
        s.erase(last);
        s.insert(i);
        open[(size_t)i] = m;
    }
    open.pop_back();
}

void FrontEdges::AddEdge22(int a, int b)
{
    const int i = firstOpen(b, a);
    if (i >= 0) closeSlot(i);
    else append(a, b);
}

void FrontEdges::AddEdgeD2(int a, int b)
{
    const int i = firstOpen(b, a);
    if (i >= 0) closeSlot(i);
    else if (!closed.has(a, b)) append(a, b);
}

void FrontEdges::clear()
{
    open.clear();
    slots.clear();
    closed.clear();
}

bool BandVertexInside(const CGenerator& b, const CloudGrid& g, int x, int w, int i0, int i1, int i2, const CVector& centre,
                      float r2, float factor)
{
    int begin, end;
    g.band(x, w, b.nVertices, begin, end);
    const float limit = factor * r2;
    auto inside = [&](int v) { return v != i0 && v != i1 && v != i2 && !(vdist2(b.Vertices[v].Stok, centre) >= limit); };
    // A vertex inside lies within sqrt(limit) of the centre, so only the cells around the sphere
    // can hold one (one more cell on each side for the rounding of the binning): when they are
    // fewer than the band's vertices, they are what is looked at, with the same answer.
    if (std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z) && std::isfinite(limit)) {
        // A negative limit would give a NaN root; clamping is harmless, as no squared distance
        // lies below such a limit.
        const float r = std::sqrt(std::max(limit, 0.0f));
        auto range = [](float lo, float hi, float min, float k, int n, int& a, int& z) {
            // Clamped as floats before the cast, so a huge sphere cannot overflow int. Bounds at
            // 3.4 and 5.2 cells give 2 and 6, or 2 and 4 when n is 5.
            const float fa = (lo - min) * k - 1, fz = (hi - min) * k + 1;
            a = fa <= 0 ? 0 : (fa >= (float)(n - 1) ? n - 1 : (int)fa);
            z = fz <= 0 ? 0 : (fz >= (float)(n - 1) ? n - 1 : (int)fz);
        };
        int x0, x1, y0, y1, z0, z1;
        range(centre.x - r, centre.x + r, g.min.x, g.kx, g.nx, x0, x1);
        range(centre.y - r, centre.y + r, g.min.y, g.ky, g.ny, y0, y1);
        range(centre.z - r, centre.z + r, g.min.z, g.kz, g.nz, z0, z1);
        // The upper slice is excluded: x = 10 and w = 4 keep slices 6 to 13. If x0 then exceeds
        // x1, the sphere does not reach the band.
        x0 = std::max(x0, x - w);
        x1 = std::min(x1, x + w - 1);
        const long long cells = (long long)(x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1);
        if (x0 > x1) return false;
        if (cells < end - begin) {
            for (int X = x0; X <= x1; X++)
                for (int Y = y0; Y <= y1; Y++)
                    for (int Z = z0; Z <= z1; Z++) {
                        const int v = g.cells[g.index(X, Y, Z)].count;
                        if (v >= begin && v < end && inside(v)) return true;
                    }
            return false;
        }
    }
    for (int v = begin; v < end; v++)
        if (inside(v)) return true;
    return false;
}

CloudSeedCursor CloudSeedStart(const CloudGrid& g)
{
    CloudSeedCursor at;
    // Listed in memory order (z, y, x), then put in the search's order.
    std::vector<std::pair<long long, int>> keyed;
    for (int z = 0; z < g.nz - 1; z++)
        for (int y = 0; y < g.ny - 1; y++)
            for (int x = 0; x < g.nx - 1; x++) {
                const int c = g.index(x, y, z);
                // The key sorts by x, then y, then z: with ny = 4 and nz = 5, cell (2, 1, 3) gets
                // 48.
                if (g.cells[c].count >= 0) keyed.emplace_back(((long long)x * g.ny + y) * g.nz + z, c);
            }
    std::sort(keyed.begin(), keyed.end());
    at.cells.reserve(keyed.size());
    for (const auto& k : keyed) at.cells.push_back(k.second);
    return at;
}

bool CloudGridSeed(const CGenerator& b, CloudGrid& g, CloudSeedCursor& at, int& x0, float factor, int& c0, int& c1,
                   int& c2)
{
    for (;; at.next = 0, at.alongY = true) {
        for (; at.next < at.cells.size(); at.next++) {
            c0 = at.cells[at.next];
            const int x = c0 % g.nx, y = c0 / g.nx % g.ny, z = c0 / g.nx / g.ny;
            if (x < x0) continue;
            c1 = at.alongY ? g.index(x, y + 1, z) : g.index(x + 1, y, z);
            if (g.cells[c0].count < 0 || g.cells[c1].count < 0) continue;
            // Set before the used and sphere tests, so a pair that is refused afterwards still
            // rules out the round along y.
            at.pairs = true;
            const int third[6] = {g.index(x, y + 1, z),     g.index(x + 1, y + 1, z), g.index(x, y, z + 1),
                                  g.index(x + 1, y, z + 1), g.index(x, y + 1, z + 1), g.index(x + 1, y + 1, z + 1)};
            const int thirdY[2] = {g.index(x, y, z + 1), g.index(x, y + 1, z + 1)};
            c2 = -1;
            const int* candidates = at.alongY ? thirdY : third;
            // Only the first occupied cell is tried: if it is used or its sphere is not empty, the
            // candidate is dropped without testing the next one.
            for (int k = 0; k < (at.alongY ? 2 : 6); k++)
                if (g.cells[candidates[k]].count >= 0) {
                    c2 = candidates[k];
                    break;
                }
            if (c2 < 0 || g.cells[c0].used || g.cells[c1].used || g.cells[c2].used) continue;
            CVector centre;
            float r2;
            circumCenter(g.pos[c0], g.pos[c1], g.pos[c2], centre, r2);
            x0 = x > 1 ? x - 1 : 0;
            // On success at.next stays on this cell, so the caller must mark the three cells used
            // or the same seed comes back.
            if (!BandVertexInside(b, g, x, 2, g.cells[c0].count, g.cells[c1].count, g.cells[c2].count, centre, r2, factor))
                return true;
        }
        // A cloud lying in one x-slice has no two occupied cells side by side along x, and gave
        // no seed at all (a flat scan across x came out "not enough defined"): its seeds pair
        // neighbours along y instead, in the same order.
        if (at.alongY || at.pairs) return false;
        x0 = 0;
    }
}

CObject3D* GridFrontTriangulate(CGenerator& builder, CloudGrid& g)
{
    Front front{builder, g, {}, {}, builder.nVertices};
    CloudSeedCursor seeds = CloudSeedStart(g);
    int x0 = 0;
    CloudProgress progress(0.3f, 0.9f);
    while (!front.full()) {
        // Checked once per front, so a cancel takes effect only after the current grow has ended.
        if (CloudCancelled()) return nullptr;
        progress(g.nx > 1 ? (double)x0 / (g.nx - 1) : 1.0);
        int c0, c1, c2;
        if (!CloudGridSeed(builder, g, seeds, x0, 0.8f, c0, c1, c2)) break;
        g.cells[c0].used = g.cells[c1].used = g.cells[c2].used = 1;
        // Only the edge is handed over, not the seed's triangle: grow chooses the third vertex
        // itself, and it may differ from c2. The list is empty here, so the edge is simply opened.
        front.edges.AddEdge22(g.cells[c1].count, g.cells[c0].count);
        front.grow();
        // Forgets the closed edges too, but front.used survives, so later fronts still know which
        // sides are taken.
        front.edges.clear();
        if (x0 >= g.nx - 1) break;
    }
    CObject3D* O1 = builder.pResObjet();
    O1->CalculateNormals(-1);
    CObject3D* O2 = DelaunayDoublesCorrections(O1, 0);
    if (O2)
        for (int k = 0; k < 4; k++) CompleteEdgesFaces(O2);
    return O2;
}
