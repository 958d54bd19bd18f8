#include "pointcloud/retriangulate.h"

#include "mesh/generator.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/cancel.h"
#include "pointcloud/cellgrid.h"
#include "pointcloud/gridfront.h"
#include "pointcloud/trianglegeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// The faces by directed edge: each face once for each of its edges, with the vertex after the
// edge, newest first. The front's tests of the faces made from a slice on (the generator's
// FaceWithEdges and FacePresent scan them all: the square of the faces on a large front).
class DirectedEdges {
public:
    void add(const CFace& f, int face)
    {
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            auto it = newest.emplace(key(v[k], v[(k + 1) % 3]), -1).first;
            runs.push_back({face, v[(k + 2) % 3], it->second});
            it->second = (int)runs.size() - 1;
        }
    }
    // Whether a face from `first` on runs a to b.
    bool run(int a, int b, int first) const
    {
        auto it = newest.find(key(a, b));
        return it != newest.end() && runs[(size_t)it->second].face >= first;
    }
    // Whether a face from `first` on is a, b, c in turn.
    bool present(int a, int b, int c, int first) const
    {
        auto it = newest.find(key(a, b));
        for (int r = it == newest.end() ? -1 : it->second; r >= 0 && runs[(size_t)r].face >= first; r = runs[(size_t)r].older)
            if (runs[(size_t)r].after == c) return true;
        return false;
    }

private:
    struct Run {
        int face, after, older;  // the face, the vertex after the edge, the edge's previous run (-1)
    };
    static uint64_t key(int a, int b) { return (uint64_t)(uint32_t)a << 32 | (uint32_t)b; }
    std::unordered_map<uint64_t, int> newest;  // the newest run of each directed edge
    std::vector<Run> runs;
};

}  // namespace


void FaceSearchFrontTriangulate(CGenerator& b, CloudGrid& g, const int* keys)
{
    FrontEdges edges;
    const int N = b.nVertices;
    const bool foldCheck = keys[330] == 1;
    const float cx = g.d.x / g.nx, cy = g.d.y / g.ny, cz = g.d.z / g.nz;
    const float diag2 = cx * cx + cy * cy + cz * cz;
    const float same2 = g.sameSpot2();
    std::vector<int> firstFace(CLOUD_GRID_SLICES + 1, -1);
    std::vector<std::vector<int>> facesOf((size_t)N);
    DirectedEdges made;
    for (int k = 0; k < b.nFaces; k++) made.add(b.Faces[k], k);
    // A cancelled front leaves its lists of millions of faces and edges to the background frees.
    LeftoversIfStopped later(CloudCancelled, [&] {
        DeleteLater(new DirectedEdges(std::move(made)), (size_t)b.nFaces * 3 * 44);
        const size_t bytes = facesOf.size() * sizeof(std::vector<int>) + (size_t)b.nFaces * 3 * sizeof(int);
        DeleteLater(new std::vector<std::vector<int>>(std::move(facesOf)), bytes);
        const size_t edgeBytes = (size_t)edges.size() * 64;
        DeleteLater(new FrontEdges(std::move(edges)), edgeBytes);
    });
    auto full = [&] { return b.nFaces >= b.nFacesMax; };

    CloudSeedCursor seeds = CloudSeedStart(g);
    int x0 = 0;
    // A cancel of the command worker ends the front where it stands (asked at each seed and each
    // edge: a step scans the faces made so far); the caller drops what was made.
    while (!full() && !CloudCancelled()) {
        // Seed: as the grid front's, with the emptiness factor 0.9.
        int c0, c1, c2;
        if (!CloudGridSeed(b, g, seeds, x0, 0.9f, c0, c1, c2)) break;
        g.cells[c0].used = g.cells[c1].used = g.cells[c2].used = 1;
        edges.AddEdge22(g.cells[c1].count, g.cells[c0].count);

        // Front growth.
        int count = edges.size();
        bool progress = true;
        while (progress && count > 0 && !full()) {
            progress = false;
            int i = 0;
            while (i < count && !full()) {
                if (CloudCancelled()) return;
                const int a = edges.a(i), bb = edges.b(i);
                const CVector pa = b.Vertices[a].Stok, pb = b.Vertices[bb].Stok;
                int ix, iy, iz;
                g.cellOf(pa, ix, iy, iz);
                b.FirstFace = firstFace[ix];
                const int from = std::max(firstFace[ix], 0);
                if (made.run(a, bb, from)) {
                    i++;
                    continue;
                }
                const CVector e = vdirection(b.Vertices[a].Norm);
                int best = -1;
                float bestCos = 10000.0f, bestS = 0;
                for (int dx = -1; dx <= 1; dx++)
                    for (int dy = -1; dy <= 1; dy++)
                        for (int dz = -1; dz <= 1; dz++) {
                            const int X = ix + dx, Y = iy + dy, Z = iz + dz;
                            if (X < 0 || Y < 0 || Z < 0 || X >= g.nx || Y >= g.ny || Z >= g.nz) continue;
                            const int cell = g.index(X, Y, Z);
                            const int c = g.cells[cell].count;
                            if (c == bb || c < 0 || c == a) continue;
                            if (made.present(a, bb, c, from)) continue;
                            CVector pc = g.pos[cell];
                            const float da2 = vdist2(pc, pa), db2 = vdist2(pc, pb);
                            if (!(da2 > same2 && db2 > same2)) continue;
                            const CVector u1 = vdirection(vsub(pc, pa)), u2 = vdirection(vsub(pc, pb));
                            const float cosC = vdot(u1, u2);
                            if (!(cosC < bestCos)) continue;
                            const CVector n = vdirection(vcross(u1, u2));
                            const float s = vdot(n, e);
                            if (!(s > bestS)) continue;
                            // Angle at c strictly between 30 and 150 degrees, area under 0.35 g^2.
                            const CVector cr = vcross(vsub(pb, pa), vsub(pc, pa));
                            const float A = 0.5f * std::sqrt(vdot(cr, cr));
                            if (!(A > 0.25f * std::sqrt(da2) * std::sqrt(db2) && A < 0.35f * diag2)) continue;
                            if (made.run(bb, c, from) || made.run(c, a, from)) continue;
                            CVector centre;
                            float r2;
                            CVector A0 = pa, B0 = pb;
                            circumCenter(A0, B0, pc, centre, r2);
                            if (BandVertexInside(b, g, ix, 4, a, bb, c, centre, r2, 0.9f)) {
                                bool folds = false;
                                if (foldCheck) {
                                    for (int v : {a, bb, c}) {
                                        for (int fi : facesOf[v]) {
                                            const CFace& f = b.Faces[fi];
                                            const CVector centroid = vscale(
                                                vadd(vadd(b.Vertices[f.v0].Stok, b.Vertices[f.v1].Stok), b.Vertices[f.v2].Stok),
                                                1.0f / 3.0f);
                                            if (vdot(f.Norm, n) < -0.7f && vdot(centroid, n) - vdot(pc, n) > 0) {
                                                folds = true;
                                                break;
                                            }
                                        }
                                        if (folds) break;
                                    }
                                }
                                if (folds || !made.run(c, bb, from) || !made.run(a, c, from)) continue;
                            }
                            best = cell;
                            bestCos = cosC;
                            bestS = s;
                        }
                if (best < 0) {
                    i++;
                    continue;
                }
                if (firstFace[ix + 1] == -1) firstFace[ix + 1] = b.nFaces;
                g.cells[best].used = 1;
                const int c = g.cells[best].count;
                edges.AddEdgeD2(a, c);
                edges.AddEdgeD2(c, bb);
                const CVector pc = b.Vertices[c].Stok;
                CFace& f = b.Faces[b.nFaces];
                f = CFace{};
                f.Init(a, bb, c);
                f.Center = vscale(vadd(vadd(pa, pb), pc), 0.33333334f);
                f.Norm = vdirection(vcross(vsub(pb, pa), vsub(pc, pa)));
                facesOf[a].push_back(b.nFaces);
                facesOf[bb].push_back(b.nFaces);
                facesOf[c].push_back(b.nFaces);
                b.Vertices[a].tag = b.Vertices[bb].tag = b.Vertices[c].tag = 1;
                made.add(f, b.nFaces);
                b.nFaces++;
                progress = true;
                count = edges.size();
            }
        }
        edges.clear();
        if (x0 >= g.nx - 1) break;
    }
}
