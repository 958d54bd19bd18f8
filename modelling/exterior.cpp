// Exterior face selection.
#include "modelling/exterior.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

int neighbourOf(const CFace& f, int k) { return k == 0 ? f.f01 : k == 1 ? f.f12 : f.f20; }

// The corner where edge k of f starts and the one where it ends (v0 -> v1, v1 -> v2, v2 -> v0).
int edgeStart(const CFace& f, int k) { return k == 0 ? f.v0 : k == 1 ? f.v1 : f.v2; }
int edgeEnd(const CFace& f, int k) { return k == 0 ? f.v1 : k == 1 ? f.v2 : f.v0; }

// The neighbours CObject3D::Face_01QZ, Face_12QZ and Face_20QZ find over the whole object (the
// nearest face below i that runs back along the edge, by index or by points within SMALLF of its
// ends, else the nearest above), found through the faces of each vertex and a grid of the edges'
// starting points instead of a scan of every face per edge.
void linkNeighbours(CObject3D* o)
{
    const int nf = o->nFaces, nv = o->nVertices;
    // The faces holding each vertex (compressed rows).
    std::vector<int> start((size_t)nv + 1, 0), faces((size_t)nf * 3);
    for (int j = 0; j < nf; j++)
        for (int k = 0; k < 3; k++) start[(size_t)edgeStart(o->Faces[j], k) + 1]++;
    for (int i = 0; i < nv; i++) start[(size_t)i + 1] += start[(size_t)i];
    {
        std::vector<int> at(start.begin(), start.end() - 1);
        for (int j = 0; j < nf; j++)
            for (int k = 0; k < 3; k++) faces[(size_t)at[(size_t)edgeStart(o->Faces[j], k)]++] = j;
    }
    // Edge starts by grid cell: a point within the tolerance of Q (squared distances are compared
    // with it) lies in a cell that the box of Q +- reach meets, two cells per axis at most since a
    // cell is a little wider than twice the reach (which itself allows for the float rounding of the
    // distance test). Cells are hashed; a shared hash only adds candidates, which the distance test
    // then refuses.
    const float tol = SMALLF;
    const double reach = tol > 0 ? std::sqrt((double)tol) * 1.001 : 0;
    const double cell = 2.02 * reach;
    auto coord = [&](double x) { return (int64_t)std::fmax(-1e15, std::fmin(1e15, std::floor(x / cell))); };
    auto key = [](int64_t x, int64_t y, int64_t z) {
        return (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full ^ (uint64_t)z * 0x165667B19E3779F9ull;
    };
    auto finite = [](const CVector& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    std::vector<std::pair<uint64_t, int>> grid;  // (cell key, 3 * face + edge)
    if (cell > 0) {
        grid.reserve((size_t)nf * 3);
        for (int j = 0; j < nf; j++)
            for (int k = 0; k < 3; k++) {
                const CVector& p = o->Vertices[edgeStart(o->Faces[j], k)].Stok;
                if (finite(p)) grid.push_back({key(coord(p.x), coord(p.y), coord(p.z)), 3 * j + k});
            }
        std::sort(grid.begin(), grid.end());
    }
    // Each cell's run of the sorted grid, found by one hashed lookup.
    std::unordered_map<uint64_t, std::pair<int, int>> runs;
    runs.reserve(grid.size());
    for (size_t r = 0; r < grid.size();) {
        size_t e = r + 1;
        while (e < grid.size() && grid[e].first == grid[r].first) e++;
        runs.emplace(grid[r].first, std::make_pair((int)r, (int)e));
        r = e;
    }
    std::vector<int> found;
    for (int i = 0; i < nf; i++)
        for (int k = 0; k < 3; k++) {
            const CFace& f = o->Faces[i];
            const int p = edgeStart(f, k), q = edgeEnd(f, k);
            const CVector &P = o->Vertices[p].Stok, &Q = o->Vertices[q].Stok;
            found.clear();
            for (int r = start[(size_t)q]; r < start[(size_t)q + 1]; r++) {
                const CFace& g = o->Faces[faces[(size_t)r]];
                if ((g.v0 == q && g.v1 == p) || (g.v1 == q && g.v2 == p) || (g.v2 == q && g.v0 == p))
                    found.push_back(faces[(size_t)r]);
            }
            if (cell > 0 && finite(Q)) {
                const int64_t x0 = coord((double)Q.x - reach), x1 = coord((double)Q.x + reach);
                const int64_t y0 = coord((double)Q.y - reach), y1 = coord((double)Q.y + reach);
                const int64_t z0 = coord((double)Q.z - reach), z1 = coord((double)Q.z + reach);
                for (int64_t x = x0; x <= x1; x++)
                    for (int64_t y = y0; y <= y1; y++)
                        for (int64_t z = z0; z <= z1; z++) {
                            const auto run = runs.find(key(x, y, z));
                            if (run == runs.end()) continue;
                            for (int r = run->second.first; r < run->second.second; r++) {
                                const CFace& g = o->Faces[grid[(size_t)r].second / 3];
                                const int m = grid[(size_t)r].second % 3;
                                if (vdist2(o->Vertices[edgeStart(g, m)].Stok, Q) < tol &&
                                    vdist2(o->Vertices[edgeEnd(g, m)].Stok, P) < tol)
                                    found.push_back(grid[(size_t)r].second / 3);
                            }
                        }
            }
            int below = -1, above = -1;
            for (int j : found) {
                if (j < i) below = std::max(below, j);
                else if (j > i && (above < 0 || j < above)) above = j;
            }
            const int n = below >= 0 ? below : above;
            (k == 0 ? o->Faces[i].f01 : k == 1 ? o->Faces[i].f12 : o->Faces[i].f20) = n;
        }
}

// A tree of boxes round the faces' world corners, for segment casts: a segment is tested only
// against the faces whose box it crosses. The boxes are widened well past the rounding of the
// segment-triangle test, so the casts find the faces a test of every face finds.
class FaceTree {
public:
    explicit FaceTree(CObject3D* o)
    {
        std::vector<int> faces;
        boxes.resize((size_t)o->nFaces);
        double scene = 0;
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            const CVector* P[3] = {&f.p0->Calc, &f.p1->Calc, &f.p2->Calc};
            Box& b = boxes[(size_t)j];
            bool ok = true;
            for (int a = 0; a < 3; a++) {
                b.lo[a] = b.hi[a] = (&P[0]->x)[a];
                for (int k = 1; k < 3; k++) {
                    b.lo[a] = std::fmin(b.lo[a], (double)(&P[k]->x)[a]);
                    b.hi[a] = std::fmax(b.hi[a], (double)(&P[k]->x)[a]);
                }
                ok = ok && std::isfinite(b.lo[a]) && std::isfinite(b.hi[a]);
            }
            // A face with a corner not finite is never hit.
            if (!ok) continue;
            for (int a = 0; a < 3; a++) scene = std::fmax(scene, std::fmax(std::fabs(b.lo[a]), std::fabs(b.hi[a])));
            faces.push_back(j);
        }
        for (int j : faces) {
            Box& b = boxes[(size_t)j];
            double extent = 0;
            for (int a = 0; a < 3; a++) extent = std::fmax(extent, b.hi[a] - b.lo[a]);
            const double widen = 1e-2 * extent + 1e-5 * scene + 1e-6;
            for (int a = 0; a < 3; a++) {
                b.lo[a] -= widen;
                b.hi[a] += widen;
            }
        }
        order = faces;
        if (order.empty()) return;
        nodes.push_back({});
        build(0, 0, (int)order.size());
    }

    // Whether hit(g) holds for a face g whose box the segment A B crosses (the faces are offered
    // until one does). The face in `last` (the one that blocked an earlier segment, -1 for none)
    // is offered first: the segments of a face and of its neighbours are mostly blocked by the
    // same face. It receives the face found.
    template <class Hit>
    bool Any(const CVector& A, const CVector& B, int& last, Hit&& hit) const
    {
        if (nodes.empty()) return false;
        const Segment sg(A, B);
        if (last >= 0 && crosses(boxes[(size_t)last], sg) && hit(last)) return true;
        int stack[128];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& n = nodes[(size_t)stack[--top]];
            if (!crosses(n.box, sg)) continue;
            if (n.count > 0) {
                for (int i = n.first; i < n.first + n.count; i++) {
                    const int g = order[(size_t)i];
                    if (g != last && crosses(boxes[(size_t)g], sg) && hit(g)) {
                        last = g;
                        return true;
                    }
                }
            } else {
                // The child nearer the segment's start is looked at first: a blocked segment
                // usually meets a face near its start.
                const Box &l = nodes[(size_t)n.left].box, &r = nodes[(size_t)n.left + 1].box;
                double sl = 0, sr = 0;
                for (int k = 0; k < 3; k++) {
                    sl += ((l.lo[k] + l.hi[k]) / 2 - sg.a[k]) * sg.d[k];
                    sr += ((r.lo[k] + r.hi[k]) / 2 - sg.a[k]) * sg.d[k];
                }
                const bool leftFirst = sl <= sr;
                stack[top++] = leftFirst ? n.left + 1 : n.left;
                stack[top++] = leftFirst ? n.left : n.left + 1;
            }
        }
        return false;
    }

private:
    struct Box {
        double lo[3], hi[3];
    };
    struct Node {
        Box box;
        int left;  // first of the two children (the second follows it); unused by a leaf
        int first, count;  // the leaf's faces in order; count 0 for an inner node
    };

    // A segment a + t d, t in [0, 1], with the reciprocals of d (0 where d is 0).
    struct Segment {
        double a[3], d[3], inv[3];
        Segment(const CVector& A, const CVector& B)
            : a{A.x, A.y, A.z}, d{(double)B.x - A.x, (double)B.y - A.y, (double)B.z - A.z}
        {
            for (int k = 0; k < 3; k++) inv[k] = d[k] != 0 ? 1 / d[k] : 0;
        }
    };

    // The segment against a box (slabs). Products with the reciprocals round differently from
    // quotients; the boxes are widened far beyond that.
    static bool crosses(const Box& b, const Segment& s)
    {
        double t0 = 0, t1 = 1;
        for (int k = 0; k < 3; k++) {
            if (s.d[k] == 0) {
                if (s.a[k] < b.lo[k] || s.a[k] > b.hi[k]) return false;
                continue;
            }
            double u = (b.lo[k] - s.a[k]) * s.inv[k], v = (b.hi[k] - s.a[k]) * s.inv[k];
            if (u > v) std::swap(u, v);
            // Plain comparisons (no library call in the innermost loop): the values are finite.
            if (u > t0) t0 = u;
            if (v < t1) t1 = v;
            if (t0 > t1) return false;
        }
        return true;
    }

    // The node at index at over order[from, to), split at the median of the box centres along
    // the longest side of their box; leaves of up to four faces. A median split keeps the depth
    // (and the stack of Any) about log2 of the face count.
    void build(int at, int from, int to)
    {
        Box box = boxes[(size_t)order[(size_t)from]], centres;
        for (int a = 0; a < 3; a++) centres.lo[a] = centres.hi[a] = centre(order[(size_t)from], a);
        for (int i = from + 1; i < to; i++) {
            const Box& b = boxes[(size_t)order[(size_t)i]];
            for (int a = 0; a < 3; a++) {
                box.lo[a] = std::fmin(box.lo[a], b.lo[a]);
                box.hi[a] = std::fmax(box.hi[a], b.hi[a]);
                centres.lo[a] = std::fmin(centres.lo[a], centre(order[(size_t)i], a));
                centres.hi[a] = std::fmax(centres.hi[a], centre(order[(size_t)i], a));
            }
        }
        nodes[(size_t)at].box = box;
        if (to - from <= 4) {
            nodes[(size_t)at].first = from;
            nodes[(size_t)at].count = to - from;
            return;
        }
        int axis = 0;
        for (int a = 1; a < 3; a++)
            if (centres.hi[a] - centres.lo[a] > centres.hi[axis] - centres.lo[axis]) axis = a;
        const int mid = (from + to) / 2;
        std::nth_element(order.begin() + from, order.begin() + mid, order.begin() + to,
                         [&](int x, int y) { return centre(x, axis) < centre(y, axis); });
        const int left = (int)nodes.size();
        nodes.push_back({});
        nodes.push_back({});
        nodes[(size_t)at].left = left;
        nodes[(size_t)at].count = 0;
        build(left, from, mid);
        build(left + 1, mid, to);
    }
    double centre(int j, int a) const { return (boxes[(size_t)j].lo[a] + boxes[(size_t)j].hi[a]) / 2; }

    std::vector<Box> boxes;
    std::vector<int> order;
    std::vector<Node> nodes;
};

// Grows the marks: an unmarked face whose missing plus marked neighbours reach 2 is marked, until
// none is left to mark. (Marks only grow, so the faces marked in the end do not depend on the
// order they are visited in: each face is looked at again when a face it names is marked.)
class Growth {
public:
    explicit Growth(const CObject3D* o) : start((size_t)o->nFaces + 1, 0)
    {
        const int nf = o->nFaces;
        for (int j = 0; j < nf; j++)
            for (int k = 0; k < 3; k++) {
                const int g = neighbourOf(o->Faces[j], k);
                if (g >= 0 && g < nf) start[(size_t)g + 1]++;
            }
        for (int j = 0; j < nf; j++) start[(size_t)j + 1] += start[(size_t)j];
        users.resize((size_t)start[(size_t)nf]);
        std::vector<int> at(start.begin(), start.end() - 1);
        for (int j = 0; j < nf; j++)
            for (int k = 0; k < 3; k++) {
                const int g = neighbourOf(o->Faces[j], k);
                if (g >= 0 && g < nf) users[(size_t)at[(size_t)g]++] = j;
            }
    }

    void Run(CObject3D* o) const
    {
        std::vector<int> work;
        for (int j = o->nFaces; j-- > 0;)
            if (!o->Faces[j].tag2) work.push_back(j);
        while (!work.empty()) {
            const int j = work.back();
            work.pop_back();
            CFace& f = o->Faces[j];
            if (f.tag2) continue;
            int n = 0;
            for (int k = 0; k < 3; k++) {
                const int g = neighbourOf(f, k);
                n += g < 0 || o->Faces[g].tag2 != 0;
            }
            if (n < 2) continue;
            f.tag2 = 1;
            for (int r = start[(size_t)j]; r < start[(size_t)j + 1]; r++)
                if (!o->Faces[users[(size_t)r]].tag2) work.push_back(users[(size_t)r]);
        }
    }

private:
    std::vector<int> start, users;  // the faces naming each face as a neighbour (compressed rows)
};

// Marks the unmarked faces lying in the plane of a marked face, facing its way, with their centre
// within 1 of its centre; faces marked so pass it on to the faces after them in index order, as
// a scan of every face for each marked face in index order does. Unmarked faces are filed by
// their normal on a grid of 0.15: a normal within 0.99 of another (both of unit length) lies
// less than 0.142 from it, so in a neighbouring cell.
void markCoplanar(CObject3D* o)
{
    const int nf = o->nFaces;
    constexpr int SIDE = 16;  // cells per axis, over -1.2 .. 1.2
    auto unitish = [](const CVector& n) {
        const float l = vdot(n, n);
        return l <= 1.0001f && std::isfinite(l);
    };
    auto cellOf = [](float x) { return std::min(SIDE - 1, std::max(0, (int)std::floor((x + 1.2f) / 0.15f))); };
    std::vector<std::vector<int>> cells((size_t)SIDE * SIDE * SIDE);
    std::vector<int> odd;  // normals longer than 1 or not finite: looked at for every face
    for (int g = 0; g < nf; g++) {
        const CFace& h = o->Faces[g];
        if (h.tag2) continue;
        const CVector& n = h.NormCalc;
        if (unitish(n)) cells[(size_t)((cellOf(n.x) * SIDE + cellOf(n.y)) * SIDE + cellOf(n.z))].push_back(g);
        else odd.push_back(g);
    }
    auto visit = [&](std::vector<int>& list, const CVector& nfj, const CVector& cf, float d) {
        size_t keep = 0;
        for (size_t r = 0; r < list.size(); r++) {
            CFace& h = o->Faces[list[r]];
            if (h.tag2) continue;  // marked since: dropped from the list
            if (vdot(h.NormCalc, nfj) > 0.99f && std::fabs(vdot(nfj, h.Center) - d) < SMALLF && vdist2(h.Center, cf) < 1.0f)
                h.tag2 = 1;
            else list[keep++] = list[r];
        }
        list.resize(keep);
    };
    for (int j = 0; j < nf; j++) {
        if (!o->Faces[j].tag2) continue;
        const CVector nfj = o->Faces[j].NormCalc, cf = o->Faces[j].Center;
        const float d = vdot(nfj, cf);
        if (unitish(nfj)) {
            const int x = cellOf(nfj.x), y = cellOf(nfj.y), z = cellOf(nfj.z);
            for (int a = std::max(0, x - 1); a <= std::min(SIDE - 1, x + 1); a++)
                for (int b = std::max(0, y - 1); b <= std::min(SIDE - 1, y + 1); b++)
                    for (int c = std::max(0, z - 1); c <= std::min(SIDE - 1, z + 1); c++)
                        visit(cells[(size_t)((a * SIDE + b) * SIDE + c)], nfj, cf, d);
        } else {
            for (std::vector<int>& list : cells) visit(list, nfj, cf, d);
        }
        visit(odd, nfj, cf, d);
    }
}

}  // namespace

void SelectExterior(CObject3D* o)
{
    const int nf = o->nFaces;
    o->Calculate();
    linkNeighbours(o);
    CVector gmin, gmax;
    BoxCalc(o, gmin, gmax);
    gmin = vsub(gmin, vmake(10, 10, 10));
    gmax = vadd(gmax, vmake(10, 10, 10));
    for (int j = 0; j < nf; j++) {
        CFace& f = o->Faces[j];
        f.tag2 = 0;
        f.Center = vscale(vadd(vadd(f.p0->Calc, f.p1->Calc), f.p2->Calc), 1.0f / 3.0f);
    }
    const float s = (!TOGGLE_ADDED && o->Status != 0) ? -1.0f : 1.0f;
    const FaceTree tree(o);
    int blocker = -1;  // the face that blocked the last blocked segment

    for (int j = 0; j < nf; j++) {
        CFace& f = o->Faces[j];
        const CVector P[3] = {f.p0->Calc, f.p1->Calc, f.p2->Calc};
        const CVector c = f.Center, n = f.NormCalc;
        float ext[3];
        for (int a = 0; a < 3; a++) {
            float lo = (&P[0].x)[a], hi = lo;
            for (int k = 1; k < 3; k++) {
                lo = std::fmin(lo, (&P[k].x)[a]);
                hi = std::fmax(hi, (&P[k].x)[a]);
            }
            ext[a] = hi - lo;
        }
        float e = -1;
        for (int a = 0; a < 3; a++)
            if (ext[a] > ext[(a + 1) % 3] && ext[a] > ext[(a + 2) % 3]) e = ext[a];
        const float half = 2 * e;  // negative for two equal largest extents: the corners swap
        const float reach = half + 12;

        if (std::fabs(n.y) > 0.5f) {
            // Blocked along the normal from the centre and from three points towards the corners:
            // by any other face.
            const CVector along = vscale(n, 100 * s);
            CVector from[4] = {c, vscale(vadd(vscale(P[0], 3), c), 0.25f), vscale(vadd(vscale(P[1], 3), c), 0.25f),
                               vscale(vadd(vscale(P[2], 3), c), 0.25f)};
            bool all = true;
            for (int k = 0; k < 4 && all; k++) {
                CVector A = from[k], B = vadd(from[k], along);
                all = tree.Any(A, B, blocker, [&](int g) { return g != j && o->IntersectFace(A, B, &o->Faces[g]); });
            }
            if (all) continue;
        }
        // Free when a segment from the centre or a point towards a corner to a corner above or
        // below, leaving on the face's outer side, meets none of the faces whose centre lies
        // within reach across x and z.
        const CVector origins[4] = {c, vscale(vadd(c, P[0]), 0.5f), vscale(vadd(c, P[1]), 0.5f),
                                    vscale(vadd(c, P[2]), 0.5f)};
        const float xs[2] = {c.x - half, c.x + half}, zs[2] = {c.z - half, c.z + half};
        auto occluder = [&](int g) {
            if (g == j) return false;
            const CVector& q = o->Faces[g].Center;
            return q.x > c.x - reach && q.x < c.x + reach && q.z > c.z - reach && q.z < c.z + reach;
        };
        bool free = false;
        for (int k = 0; k < 4 && !free; k++) {
            CVector O = origins[k];
            for (int xi = 0; xi < 2 && !free; xi++)
                for (int zi = 0; zi < 2 && !free; zi++)
                    for (int yi = 0; yi < 2 && !free; yi++) {
                        CVector E = vmake(xs[xi], yi ? gmax.y : gmin.y, zs[zi]);
                        if (vdot(vsub(O, E), n) * s >= 0) continue;
                        free = !tree.Any(O, E, blocker, [&](int g) { return occluder(g) && o->IntersectFace(O, E, &o->Faces[g]); });
                    }
        }
        if (free) f.tag2 = 1;
    }

    const Growth growth(o);
    growth.Run(o);
    markCoplanar(o);
    growth.Run(o);
    for (int j = 0; j < nf; j++) {
        CFace& f = o->Faces[j];
        if (!f.tag2) continue;
        int n = 0;
        for (int k = 0; k < 3; k++) {
            const int g = neighbourOf(f, k);
            n += g < 0 || o->Faces[g].tag2 == 0;
        }
        if (n == 3) f.tag2 = 0;
    }
}
bool RecursTagExt(int depth, CObject3D* o, int f)
{
    if (f < 0 || f >= o->nFaces) return false;
    CFace& face = o->Faces[f];
    if (depth > 0 || face.tag) return face.tag2 != 0;
    face.tag = 1;
    for (int k = 0; k < 3; k++) {
        const int g = neighbourOf(face, k);
        if (g >= 0 && g < o->nFaces && o->Faces[g].tag2) return true;
    }
    return false;
}
