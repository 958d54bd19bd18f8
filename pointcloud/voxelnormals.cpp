#include "pointcloud/voxelnormals.h"

#include "pointcloud/cloudnormals.h"
#include "pointcloud/cloudselect.h"
#include "pointcloud/marchingcubes.h"
#include "pointcloud/meshdistance.h"
#include "pointcloud/triangulate.h"
#include "pointcloud/voxelgrid.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/kdtree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <queue>
#include <vector>

namespace {

float dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Every vertex votes its normal into its cell's sum, turned by the occupancy runs around it
// (kept when o . n >= threshold, negated otherwise). False when the grid has no extent or cannot
// be allocated.
bool voteSums(CObject3D* cloud, float threshold, VoxelGrid& g, std::vector<CVector>& sums)
{
    if (!BuildVoxelGrid(cloud, nullptr, 100, g)) return false;
    std::vector<unsigned char> occ;
    try {
        occ.assign((size_t)g.cells(), 0);
        sums.resize((size_t)g.cells());
    } catch (const std::bad_alloc&) {
        return false;
    }
    long long ix, iy, iz;
    for (int i = 0; i < cloud->nVertices; i++) {
        if (!VoxelFinite(cloud->Vertices[i].Stok)) continue;
        VoxelCellOf(g, cloud->Vertices[i].Stok, ix, iy, iz);
        const long long c = VoxelLinear(g, ix, iy, iz);
        occ[(size_t)c] = 1;
        sums[(size_t)c].Init(0, 0, 0);
    }
    static const int steps[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < cloud->nVertices; i++) {
        const CVertex& v = cloud->Vertices[i];
        if (!VoxelFinite(v.Stok)) continue;
        VoxelCellOf(g, v.Stok, ix, iy, iz);
        int r[6];
        for (int k = 0; k < 6; k++)
            r[k] = DistanceVoxel(occ.data(), g.nx, g.ny, g.nz, ix, iy, iz, steps[k][0], steps[k][1], steps[k][2]);
        const int a[3] = {std::min(r[0], r[1]), std::min(r[2], r[3]), std::min(r[4], r[5])};
        float o[3];
        for (int k = 0; k < 3; k++) {
            const int w = a[k] < a[(k + 1) % 3] && a[k] < a[(k + 2) % 3] ? 3 : 1;
            const int p = r[2 * k], m = r[2 * k + 1];
            o[k] = p < m ? (float)w : (m < p ? -(float)w : 0.0f);
        }
        CVector dir;
        dir.Init(o[0], o[1], o[2]);
        dir.Normalise();
        CVector& s = sums[(size_t)VoxelLinear(g, ix, iy, iz)];
        if (dot(dir, v.Norm) >= threshold) s.Init(s.x + v.Norm.x, s.y + v.Norm.y, s.z + v.Norm.z);
        else s.Init(s.x - v.Norm.x, s.y - v.Norm.y, s.z - v.Norm.z);
    }
    for (CVector& s : sums) s.Normalise();
    return true;
}

// The temporary surface of the remesh orientation, disposed of whole.
struct SurfaceDeleter {
    void operator()(CObject3D* o) const
    {
        o->Free();
        delete o;
    }
};

// A cell met by a face's samples, and how many of them fell in it.
struct SampledCell {
    long long x, y, z;
    int n;
};

// Sums of the surface's face normals spread over the 27 cells around samples × samples points of
// every face; false for a cloud without extent or storage that cannot be allocated.
bool spreadSurface(CObject3D* cloud, const CObject3D* surface, int N, int samples, VoxelGrid& g,
                   std::vector<CVector>& sums)
{
    if (!BuildVoxelGrid(cloud, surface, N, g)) return false;
    try {
        sums.resize((size_t)g.cells());
    } catch (const std::bad_alloc&) {
        return false;
    }
    long long ix, iy, iz;
    for (auto& s : sums) s.Init(0, 0, 0);
    const float step = 1.0f / (float)samples;
    std::vector<SampledCell> cells;
    for (int f = 0; f < surface->nFaces; f++) {
        const CFace& F = surface->Faces[f];
        if (F.v0 < 0 || F.v1 < 0 || F.v2 < 0 || F.v0 >= surface->nVertices || F.v1 >= surface->nVertices ||
            F.v2 >= surface->nVertices)
            continue;
        const CVector &p0 = surface->Vertices[F.v0].Stok, &p1 = surface->Vertices[F.v1].Stok,
                      &p2 = surface->Vertices[F.v2].Stok;
        if (!VoxelFinite(p0) || !VoxelFinite(p1) || !VoxelFinite(p2)) continue;
        const CVector& m = F.Norm;
        // A face's samples fall in few cells: each cell is spread once with the normal times its
        // sample count, rather than 27 additions per sample.
        cells.clear();
        for (int i = 0; i < samples; i++)
            for (int j = 0; j < samples; j++) {
                const float a = (float)i * step, b = (float)j * step;
                CVector s;
                s.Init(p0.x + a * ((p1.x - p0.x) + b * (p2.x - p1.x)), p0.y + a * ((p1.y - p0.y) + b * (p2.y - p1.y)),
                       p0.z + a * ((p1.z - p0.z) + b * (p2.z - p1.z)));
                VoxelCellOf(g, s, ix, iy, iz);
                // The last cell met is the likeliest: look there first, then through the few others.
                size_t k = cells.size();
                if (k && cells[k - 1].x == ix && cells[k - 1].y == iy && cells[k - 1].z == iz) {
                    cells[k - 1].n++;
                    continue;
                }
                for (k = 0; k < cells.size(); k++)
                    if (cells[k].x == ix && cells[k].y == iy && cells[k].z == iz) break;
                if (k < cells.size()) {
                    cells[k].n++;
                    std::swap(cells[k], cells.back());
                } else {
                    cells.push_back({ix, iy, iz, 1});
                }
            }
        for (const SampledCell& c : cells) {
            const float n = (float)c.n;
            const CVector w = {m.x * n, m.y * n, m.z * n};
            for (long long x = c.x - 1; x <= c.x + 1; x++)
                for (long long y = c.y - 1; y <= c.y + 1; y++)
                    for (long long z = c.z - 1; z <= c.z + 1; z++) {
                        if (x < 0 || y < 0 || z < 0 || x >= g.nx || y >= g.ny || z >= g.nz) continue;
                        CVector& t = sums[(size_t)VoxelLinear(g, x, y, z)];
                        t.Init(t.x + w.x, t.y + w.y, t.z + w.z);
                    }
        }
    }
    for (CVector& s : sums) s.Normalise();
    return true;
}

std::unique_ptr<CObject3D, SurfaceDeleter> remesh(CObject3D* cloud, int level)
{
    // Shift chooses the cloud triangulation over marching cubes, as the editor's commands do.
    CObject3D* s = TabKeys[329] ? ReModelizeObjectTriangulateOnlyVertices(cloud, level, 666, 1, 0, 0, 0)
                                : MarchingCubesPointCloud(cloud, level, 0);
    return std::unique_ptr<CObject3D, SurfaceDeleter>(s);
}

// Negates (mark false) or selects (mark true) the normals whose dot with their cell's sum lies
// below limit; returns how many.
int againstSums(CObject3D* cloud, const VoxelGrid& g, const std::vector<CVector>& sums, float limit, bool mark)
{
    int count = 0;
    long long ix, iy, iz;
    for (int i = 0; i < cloud->nVertices; i++) {
        CVertex& v = cloud->Vertices[i];
        if (!VoxelFinite(v.Stok)) continue;
        VoxelCellOf(g, v.Stok, ix, iy, iz);
        if (dot(sums[(size_t)VoxelLinear(g, ix, iy, iz)], v.Norm) >= limit) continue;
        if (mark) v.tag2 = 1;
        else v.Norm.Init(-v.Norm.x, -v.Norm.y, -v.Norm.z);
        count++;
    }
    return count;
}

}  // namespace

int DistanceVoxel(const unsigned char* grid, long long nx, long long ny, long long nz, long long ix, long long iy,
                  long long iz, int dx, int dy, int dz)
{
    auto inside = [&](long long x, long long y, long long z) {
        return x >= 0 && y >= 0 && z >= 0 && x < nx && y < ny && z < nz;
    };
    if (!inside(ix, iy, iz) || !grid[(ix * ny + iy) * nz + iz]) return 0;
    for (int k = 1; k <= 7; k++) {
        const long long x = ix + k * dx, y = iy + k * dy, z = iz + k * dz;
        if (!inside(x, y, z)) return k - 1;
        if (!grid[(x * ny + y) * nz + z]) return k;
    }
    return inside(ix + 8 * dx, iy + 8 * dy, iz + 8 * dz) ? -1 : 7;
}

int CalculateNormalsVerticesAround(CObject3D* cloud)
{
    VoxelGrid g;
    if (!BuildVoxelGrid(cloud, nullptr, 100, g)) return 0;  // a cloud without extent stays as it is
    return OrientNormalsAlongSurface(cloud, ORIENT_GIVEN);
}

void SelectNormalsVerticesAround(CObject3D* cloud)
{
    VoxelGrid g;
    std::vector<CVector> sums;
    if (!voteSums(cloud, -0.7f, g, sums)) return;
    againstSums(cloud, g, sums, -0.4f, true);
}

int CalculateNormalsVertices(CObject3D* cloud)
{
    VoxelGrid g;
    if (!BuildVoxelGrid(cloud, nullptr, 100, g)) return 0;
    ICP_COMPUTE_NORMALS(cloud, 11);
    return OrientNormalsAlongSurface(cloud, ORIENT_OUTWARD);
}

int OrientNormalsAlongSurface(CObject3D* cloud, OrientSide side, const CObject3D* surface)
{
    const int n = cloud->nVertices;
    std::vector<int> ids;
    std::vector<float> pts;
    for (int i = 0; i < n; i++) {
        const CVertex& v = cloud->Vertices[i];
        if (!VoxelFinite(v.Stok) || !VoxelFinite(v.Norm)) continue;
        ids.push_back(i);
        pts.insert(pts.end(), {v.Stok.x, v.Stok.y, v.Stok.z});
    }
    const int m = (int)ids.size();
    if (m < 2) return 0;
    if (side == ORIENT_SURFACE && (!surface || surface->nFaces == 0)) return 0;
    // The graph: every point with its K nearest, both ways. The points are numbered in the
    // tree's order, so that neighbours lie near each other in memory and the searches follow
    // one another through the tree.
    const int K = std::min(ORIENT_NEIGHBOURS, m - 1);
    std::vector<int> start((size_t)m + 1, 0), edges;
    std::vector<float> reach2((size_t)m, 0.0f);  // squared distance to the farthest of a point's K nearest
    {
        kdtree::KDTreeArray array{pts.data(), m, 3};
        kdtree::KDTree tree(array, true, -1);
        std::vector<int> rank((size_t)m), byRank((size_t)m);
        for (int r = 0; r < m; r++) {
            rank[(size_t)tree.index[r]] = r;
            byRank[(size_t)r] = ids[(size_t)tree.index[r]];
        }
        kdtree::KDTreeResultVector res(K + 1);
        std::vector<int> near((size_t)m * K, -1);
        for (int a = 0; a < m; a++) {
            const int original = tree.index[a];
            tree.n_nearest(&pts[3 * (size_t)original], K + 1, res);
            int k = 0;
            for (int r = 0; r < res.len && k < K; r++)
                if (res.items[r].idx != original) {
                    near[(size_t)a * K + k++] = rank[(size_t)res.items[r].idx];
                    reach2[(size_t)a] = std::max(reach2[(size_t)a], res.items[r].dist2);
                }
        }
        ids.swap(byRank);
        for (int a = 0; a < m; a++)
            for (int k = 0; k < K; k++)
                if (near[(size_t)a * K + k] >= 0) start[(size_t)a + 1]++, start[(size_t)near[(size_t)a * K + k] + 1]++;
        for (int a = 0; a < m; a++) start[(size_t)a + 1] += start[(size_t)a];
        edges.resize((size_t)start[(size_t)m]);
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int a = 0; a < m; a++)
            for (int k = 0; k < K; k++) {
                const int b = near[(size_t)a * K + k];
                if (b < 0) continue;
                edges[(size_t)fill[(size_t)a]++] = b;
                edges[(size_t)fill[(size_t)b]++] = a;
            }
    }
    auto P = [&](int a) { return cloud->Vertices[ids[(size_t)a]].Stok; };
    auto N = [&](int a) -> CVector& { return cloud->Vertices[ids[(size_t)a]].Norm; };
    std::vector<CVector> before((size_t)m);
    for (int a = 0; a < m; a++) before[(size_t)a] = N(a);
    // How doubtful it is to carry the side of a over to b: their normals out of line, or b off a's
    // tangent plane (the step crosses to another sheet of a thin part, whose side is the other).
    // Points on one spot (far nearer than the neighbourhood) have no direction between them.
    auto doubt = [&](int a, int b) {
        const CVector &na = N(a), &nb = N(b);
        const float inLine = 1.0f - std::fabs(dot(na, nb));
        const CVector step = vsub(P(b), P(a));
        if (!(vdot(step, step) > 1e-4f * reach2[(size_t)a])) return inLine;
        const CVector d = vdirection(step);
        return inLine + 0.5f * (std::fabs(dot(d, na)) + std::fabs(dot(d, nb)));
    };
    CVector centre = vmake(0, 0, 0);
    for (int a = 0; a < m; a++) vaccum(centre, P(a));
    centre = vscale(centre, 1.0f / (float)m);
    // Points by decreasing distance from the centre: each part starts at its farthest point,
    // whose normal faces away from the centre (on a closed surface exactly).
    std::vector<float> far2((size_t)m);
    for (int a = 0; a < m; a++) far2[(size_t)a] = vdist2(P(a), centre);
    std::vector<int> order((size_t)m);
    for (int a = 0; a < m; a++) order[(size_t)a] = a;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return far2[(size_t)a] > far2[(size_t)b]; });
    std::vector<char> done((size_t)m, 0);
    std::vector<int> parts;       // the points part by part, in the order they were reached
    std::vector<size_t> partEnd;  // where each part ends in it
    struct Step {
        float doubt;
        int to, from;
        bool operator<(const Step& o) const { return doubt > o.doubt || (doubt == o.doubt && to > o.to); }
    };
    std::priority_queue<Step> queue;
    std::vector<float> least((size_t)m, 3.0e38f);  // the least doubt a step to each point was queued with
    for (int seed : order) {
        if (done[(size_t)seed]) continue;
        if (side == ORIENT_OUTWARD && dot(N(seed), vsub(P(seed), centre)) < 0) N(seed) = vscale(N(seed), -1.0f);
        queue = std::priority_queue<Step>();
        queue.push({0.0f, seed, -1});
        // Prim's order: the least doubtful step first, so each side is carried along the surface;
        // the part ends where every step left is doubtful.
        while (!queue.empty() && queue.top().doubt <= ORIENT_DOUBT) {
            const Step s = queue.top();
            queue.pop();
            if (done[(size_t)s.to]) continue;
            done[(size_t)s.to] = 1;
            parts.push_back(s.to);
            if (s.from >= 0 && dot(N(s.to), N(s.from)) < 0) N(s.to) = vscale(N(s.to), -1.0f);
            for (int e = start[(size_t)s.to]; e < start[(size_t)s.to + 1]; e++) {
                const int b = edges[(size_t)e];
                if (done[(size_t)b]) continue;
                const float d = doubt(s.to, b);
                if (!(d < least[(size_t)b])) continue;  // a surer step to b is queued already
                least[(size_t)b] = d;
                queue.push({d, b, s.to});
            }
        }
        partEnd.push_back(parts.size());
    }
    if (side != ORIENT_OUTWARD) {
        // Each part takes the side most of its points had (given), or that most of their nearest
        // faces of the surface show (up to ORIENT_SURFACE_SAMPLES points of a part, spread over
        // it, are looked up); when they split about evenly (every other normal turned), its
        // farthest point's normal faces away from the centre.
        std::vector<int> probe;
        std::vector<float> probePts;
        std::vector<size_t> probeEnd;
        for (size_t k = 0, from = 0; k < partEnd.size(); from = partEnd[k++]) {
            const size_t size = partEnd[k] - from, stride = side == ORIENT_SURFACE ? (size + ORIENT_SURFACE_SAMPLES - 1) / ORIENT_SURFACE_SAMPLES : 1;
            for (size_t i = from; i < partEnd[k]; i += stride) {
                probe.push_back(parts[i]);
                const CVector q = P(parts[i]);
                if (side == ORIENT_SURFACE) probePts.insert(probePts.end(), {q.x, q.y, q.z});
            }
            probeEnd.push_back(probe.size());
        }
        std::vector<MeshNearest> onSurface;
        if (side == ORIENT_SURFACE) onSurface = PointsToMeshNearest(probePts, surface);
        for (size_t k = 0, from = 0, pfrom = 0; k < partEnd.size(); from = partEnd[k], pfrom = probeEnd[k], k++) {
            size_t same = 0;
            for (size_t i = pfrom; i < probeEnd[k]; i++) {
                const int a = probe[i];
                const CVector ref = side == ORIENT_GIVEN ? before[(size_t)a] : surface->Faces[onSurface[i].face].Norm;
                same += dot(N(a), ref) > 0;
            }
            const double share = (double)same / (double)(probeEnd[k] - pfrom);
            const int seed = parts[from];
            if (share < 0.4 || (share <= 0.6 && dot(N(seed), vsub(P(seed), centre)) < 0))
                for (size_t i = from; i < partEnd[k]; i++) N(parts[i]) = vscale(N(parts[i]), -1.0f);
        }
    }
    int flipped = 0;
    for (int a = 0; a < m; a++) flipped += dot(N(a), before[(size_t)a]) < 0;
    return flipped;
}

CObject3D* CleanNaNVertices(CObject3D* cloud)
{
    for (int i = 0; i < cloud->nVertices; i++) {
        const CVector& p = cloud->Vertices[i].Stok;
        cloud->Vertices[i].tag = std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z) ? 0 : 1;
    }
    return cloud;
}

int CalculateNormalsVerticesGen(CObject3D* cloud, int level)
{
    VoxelGrid g;
    if (!BuildVoxelGrid(cloud, nullptr, 128, g)) return 0;
    auto surface = remesh(cloud, level);
    if (!surface) return 0;  // cancelled
    return OrientNormalsAlongSurface(cloud, ORIENT_SURFACE, surface.get());
}

void SelectNormalsVerticesMeshing(CObject3D* cloud, int level)
{
    CleanNaNVertices(cloud);
    VoxelGrid g;
    if (!BuildVoxelGrid(cloud, nullptr, 50, g)) return;
    auto surface = remesh(cloud, level);
    std::vector<CVector> sums;
    if (!surface || !spreadSurface(cloud, surface.get(), 50, 8, g, sums)) return;
    againstSums(cloud, g, sums, -0.42f, true);
}

CVector NormalCloud(CObject3D* cloud)
{
    // Normal equations of z = a x + b y + c, accumulated in double.
    double m[3][3] = {}, r[3] = {};
    for (int i = 0; i < cloud->nVertices; i++) {
        const CVertex& v = cloud->Vertices[i];
        if (!v.tag || !VoxelFinite(v.Stok)) continue;
        const double row[3] = {v.Stok.x, v.Stok.y, 1.0};
        for (int a = 0; a < 3; a++) {
            for (int b = 0; b < 3; b++) m[a][b] += row[a] * row[b];
            r[a] += row[a] * v.Stok.z;
        }
    }
    auto det = [](double q[3][3]) {
        return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) - q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
               q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
    };
    CVector n;
    n.Init(0, 0, 0);
    const double d = det(m);
    double scale = 0.0;
    for (auto& row : m)
        for (double e : row) scale = std::max(scale, std::fabs(e));
    if (!(std::fabs(d) > 1e-12 * scale * scale * scale)) return n;
    double sol[2];
    for (int k = 0; k < 2; k++) {
        double q[3][3];
        for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++) q[a][b] = b == k ? r[a] : m[a][b];
        sol[k] = det(q) / d;
    }
    n.Init((float)sol[0], (float)sol[1], -1.0f);
    n.Normalise();
    return n;
}

int CalculateNormalsOrientationVoxel(CObject3D* cloud)
{
    const int N = 130;
    CVector lo, hi;
    lo.Init(10000000.0f, 10000000.0f, 10000000.0f);
    hi.Init(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int i = 0; i < cloud->nVertices; i++) {
        const CVector& p = cloud->Vertices[i].Stok;
        if (!VoxelFinite(p)) continue;
        lo.Init(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi.Init(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    if (!(hi.x >= lo.x)) return 0;  // no finite vertex
    const float e[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}, l[3] = {lo.x, lo.y, lo.z};
    // Cell per axis trunc((p - min) (N - 1) / extent); an axis without extent is cell 0.
    auto cellOf = [&](const CVector& p, int c[3]) {
        const float q[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; k++) c[k] = e[k] > 0 ? std::min(N - 1, std::max(0, (int)((q[k] - l[k]) * (float)(N - 1) / e[k]))) : 0;
    };
    auto linear = [&](const int c[3]) { return ((size_t)c[0] * N + (size_t)c[1]) * N + (size_t)c[2]; };
    // Vertex lists per cell in vertex order, packed: cell k's vertices at list[start[k] .. start[k + 1]).
    std::vector<int> start((size_t)N * N * N + 1, 0), list;
    std::vector<int> cellOfVertex((size_t)cloud->nVertices, -1);
    try {
        int c[3];
        for (int i = 0; i < cloud->nVertices; i++) {
            if (!VoxelFinite(cloud->Vertices[i].Stok)) continue;
            cellOf(cloud->Vertices[i].Stok, c);
            cellOfVertex[(size_t)i] = (int)linear(c);
            start[linear(c) + 1]++;
        }
        for (size_t k = 1; k < start.size(); k++) start[k] += start[k - 1];
        list.resize((size_t)start.back());
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < cloud->nVertices; i++)
        if (cellOfVertex[(size_t)i] >= 0) list[(size_t)fill[(size_t)cellOfVertex[(size_t)i]]++] = i;
    std::vector<char> tagged((size_t)cloud->nVertices, 0);
    std::vector<int> frontier;
    // Seeds: in a cell of several vertices, the first when its normal points away from the cell's
    // centre (dot above 0.3), with the cell's vertices whose normals agree with it.
    for (size_t k = 0; k + 1 < start.size(); k++) {
        if (start[k + 1] - start[k] < 2) continue;
        const int f = list[(size_t)start[k]];
        const CVertex& s = cloud->Vertices[f];
        const int c[3] = {(int)(k / ((size_t)N * N)), (int)((k / N) % N), (int)(k % N)};
        CVector d;
        d.Init(s.Stok.x - (l[0] + ((float)c[0] + 0.5f) * e[0] / (float)(N - 1)),
               s.Stok.y - (l[1] + ((float)c[1] + 0.5f) * e[1] / (float)(N - 1)),
               s.Stok.z - (l[2] + ((float)c[2] + 0.5f) * e[2] / (float)(N - 1)));
        d.Normalise();
        if (dot(s.Norm, d) <= 0.3f) continue;
        for (int j = start[k]; j < start[k + 1]; j++) {
            const int v = list[(size_t)j];
            if (v == f || dot(cloud->Vertices[v].Norm, s.Norm) > 0) {
                tagged[(size_t)v] = 1;
                frontier.push_back(v);
            }
        }
    }
    // 32 passes: around each vertex tagged in the previous pass, the untagged vertices of the 27
    // cells whose normals oppose its own (dot below -0.3) are negated and tagged.
    int negated = 0;
    std::vector<int> next;
    for (int pass = 0; pass < 32 && !frontier.empty(); pass++) {
        next.clear();
        for (int v : frontier) {
            const CVertex& t = cloud->Vertices[v];
            int c[3];
            cellOf(t.Stok, c);
            for (int x = c[0] - 1; x <= c[0] + 1; x++)
                for (int y = c[1] - 1; y <= c[1] + 1; y++)
                    for (int z = c[2] - 1; z <= c[2] + 1; z++) {
                        if (x < 0 || y < 0 || z < 0 || x >= N || y >= N || z >= N) continue;
                        const int q[3] = {x, y, z};
                        const size_t k = linear(q);
                        for (int j = start[k]; j < start[k + 1]; j++) {
                            const int u = list[(size_t)j];
                            CVertex& w = cloud->Vertices[u];
                            if (tagged[(size_t)u] || dot(w.Norm, t.Norm) >= -0.3f) continue;
                            w.Norm.Init(-w.Norm.x, -w.Norm.y, -w.Norm.z);
                            tagged[(size_t)u] = 1;
                            next.push_back(u);
                            negated++;
                        }
                    }
        }
        frontier.swap(next);
    }
    return negated;
}

std::vector<size_t> recursCalculatePlanes(const std::vector<float>& t, float least)
{
    auto cost = [&](size_t lo, size_t hi) {  // the run [lo, hi)
        const float d = t[hi - 1] - t[lo];
        return std::max(d * d, least);
    };
    std::vector<size_t> ends;
    // Runs still to cut, the leftmost on top, so that slabs come out in order; an explicit stack
    // because a spread-out run can be cut many times over.
    std::vector<std::pair<size_t, size_t>> runs;
    if (!t.empty()) runs.emplace_back(0, t.size());
    while (!runs.empty()) {
        const auto [lo, hi] = runs.back();
        runs.pop_back();
        float best = cost(lo, hi);
        size_t at = 0;
        for (size_t k = lo + 1; k < hi; k++) {
            const float c = cost(lo, k) + cost(k, hi);
            if (c < best) {
                best = c;
                at = k;
            }
        }
        if (at == 0) {
            ends.push_back(hi);
            continue;
        }
        runs.emplace_back(at, hi);
        runs.emplace_back(lo, at);
    }
    return ends;
}

int CalculateOrientationSegmentation(CObject3D* cloud)
{
    float radius = 0.0f;
    for (int i = 0; i < cloud->nVertices; i++)
        if (VoxelFinite(cloud->Vertices[i].Stok)) radius = std::max(radius, cloud->Vertices[i].Stok.Norme());
    if (!(radius > 0.0f)) return 0;
    const float least = 0.05f * radius, deg = 3.14159265f / 180.0f;
    int negated = 0;
    std::vector<std::pair<float, int>> along;
    std::vector<float> t;
    for (int e = -60; e <= 60; e += 60)
        for (int a = 0; a < 360; a += 60) {
            CVector d;
            d.Init(std::cos(e * deg) * std::cos(a * deg), std::sin(e * deg), std::cos(e * deg) * std::sin(a * deg));
            along.clear();
            for (int i = 0; i < cloud->nVertices; i++) {
                const CVertex& v = cloud->Vertices[i];
                if (!VoxelFinite(v.Stok) || !VoxelFinite(v.Norm)) continue;
                if (v.Norm.x * d.x + v.Norm.y * d.y + v.Norm.z * d.z > 0.7f)
                    along.emplace_back(v.Stok.x * d.x + v.Stok.y * d.y + v.Stok.z * d.z, i);
            }
            std::stable_sort(along.begin(), along.end(),
                             [](const std::pair<float, int>& p, const std::pair<float, int>& q) { return p.first < q.first; });
            t.clear();
            for (const auto& p : along) t.push_back(p.first);
            const std::vector<size_t> ends = recursCalculatePlanes(t, least);
            if (ends.size() < 2) continue;
            for (size_t k = 0; k < ends[ends.size() - 2]; k++) {
                CVertex& v = cloud->Vertices[along[k].second];
                v.Norm.Init(-v.Norm.x, -v.Norm.y, -v.Norm.z);
                negated++;
            }
        }
    return negated;
}
