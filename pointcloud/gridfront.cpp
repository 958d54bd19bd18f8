#include "pointcloud/gridfront.h"

#include "mesh/edges.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/cellgrid.h"
#include "pointcloud/delaunaycorrections.h"
#include "pointcloud/trianglegeometry.h"

#include <cstdint>
#include <unordered_set>

namespace {

// The directed edges used by a face. A set rather than an N x N bit mask: the mask of 100,000
// vertices would take 1.25 GB, the set grows with the faces made.
class DirectedEdges {
public:
    bool has(int u, int v) const { return set.count(key(u, v)) != 0; }
    void add(int u, int v) { set.insert(key(u, v)); }

private:
    static uint64_t key(int u, int v) { return ((uint64_t)(uint32_t)u << 32) | (uint32_t)v; }
    std::unordered_set<uint64_t> set;
};

// Whether a builder vertex of [begin, end) other than the three lies nearer the centre than
// factor x r2 (or cannot be compared: a NaN centre makes every vertex count as inside).
bool someoneInside(const CGenerator& b, int begin, int end, int i0, int i1, int i2, const CVector& centre, float r2,
                   float factor)
{
    const float limit = factor * r2;
    for (int v = begin; v < end; v++) {
        if (v == i0 || v == i1 || v == i2) continue;
        if (!(vdist2(b.Vertices[v].Stok, centre) >= limit)) return true;
    }
    return false;
}

struct Front {
    CGenerator& b;
    CloudGrid& g;
    EdgeListD& edges;
    DirectedEdges used;
    int N;

    bool full() const { return b.nFaces >= b.nFacesMax; }

    // The seed search from slice x0; true with the three cells of a seed.
    bool seed(int& x0, int& c0, int& c1, int& c2)
    {
        for (int x = x0; x < g.nx - 1; x++)
            for (int y = 0; y < g.ny - 1; y++)
                for (int z = 0; z < g.nz - 1; z++) {
                    c0 = g.index(x, y, z);
                    c1 = g.index(x + 1, y, z);
                    if (g.cells[c0].count < 0 || g.cells[c1].count < 0) continue;
                    const int third[6] = {g.index(x, y + 1, z),     g.index(x + 1, y + 1, z), g.index(x, y, z + 1),
                                          g.index(x + 1, y, z + 1), g.index(x, y + 1, z + 1), g.index(x + 1, y + 1, z + 1)};
                    c2 = -1;
                    for (int c : third)
                        if (g.cells[c].count >= 0) {
                            c2 = c;
                            break;
                        }
                    if (c2 < 0) continue;
                    if (g.cells[c0].used || g.cells[c1].used || g.cells[c2].used) continue;
                    CVector centre;
                    float r2;
                    circumCenter(g.pos[c0], g.pos[c1], g.pos[c2], centre, r2);
                    int begin, end;
                    g.band(x, 2, N, begin, end);
                    x0 = x > 1 ? x - 1 : 0;
                    if (someoneInside(b, begin, end, g.cells[c0].count, g.cells[c1].count, g.cells[c2].count, centre, r2, 0.8f))
                        continue;
                    return true;
                }
        return false;
    }

    void grow()
    {
        int count = edges.nList;
        bool progress = true;
        while (progress && count > 0 && !full()) {
            progress = false;
            int i = 0;
            while (i < count && !full()) {
                const int a = edges.List[i].a, bb = edges.List[i].b;
                if (used.has(a, bb)) {
                    i++;
                    continue;
                }
                const CVector pa = b.Vertices[a].Stok, pb = b.Vertices[bb].Stok;
                const CVector na = b.Vertices[a].Norm, nb = b.Vertices[bb].Norm;
                const CVector m = vscale(vadd(pa, pb), 0.5f);
                int ix, iy, iz;
                g.cellOf(m, ix, iy, iz);
                int begin, end;
                g.band(ix, 4, N, begin, end);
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
                            if (!(vdist2(pc, pa) > SMALLF && vdist2(pc, pb) > SMALLF)) continue;
                            const CVector u1 = vdirection(vsub(pc, pa)), u2 = vdirection(vsub(pc, pb));
                            const float cosC = vdot(u1, u2);
                            if (!(cosC < bestCos * 3.2f)) continue;
                            const CVector n = vdirection(vcross(u1, u2));
                            if (!(vdot(n, na) > 0.2f || vdot(n, nb) > 0.2f)) continue;
                            const float s = vdot(n, e);
                            if (!(s > bestS)) continue;
                            CVector centre;
                            float r2;
                            CVector A = pa, B = pb;
                            circumCenter(A, B, pc, centre, r2);
                            if (someoneInside(b, begin, end, a, bb, c, centre, r2, 0.99f) &&
                                !(used.has(c, bb) && used.has(a, c)))
                                continue;
                            best = cell;
                            bestCos = cosC;
                            bestS = s;
                        }
                if (best < 0) {
                    count = edges.nList;
                    i++;
                    continue;
                }
                g.cells[best].used = 1;
                const int c = g.cells[best].count;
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
                count = edges.nList;
            }
        }
    }
};

}  // namespace

CObject3D* GridFrontTriangulate(CGenerator& builder, CloudGrid& g, EdgeListD& edges)
{
    Front front{builder, g, edges, {}, builder.nVertices};
    int x0 = 0;
    while (!front.full()) {
        int c0, c1, c2;
        if (!front.seed(x0, c0, c1, c2)) break;
        g.cells[c0].used = g.cells[c1].used = g.cells[c2].used = 1;
        edges.AddEdge22(g.cells[c1].count, g.cells[c0].count);
        front.grow();
        edges.nList = edges.nListD = 0;
        if (x0 >= g.nx - 1) break;
    }
    CObject3D* O1 = builder.pResObjet();
    O1->CalculateNormals(-1);
    CObject3D* O2 = DelaunayDoublesCorrections(O1, 0);
    if (O2)
        for (int k = 0; k < 4; k++) CompleteEdgesFaces(O2);
    return O2;
}
