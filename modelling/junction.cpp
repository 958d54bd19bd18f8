// The junction of border loops (modelling/junction.h): loop extraction, the triangle tests, the
// stitching of one loop to one loop, the branch bridge and filling of one loop to two, the split of
// two loops each, and the entries that pick the operands.
#include "modelling/junction.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "modelling/borders.h"
#include "modelling/boxes.h"
#include "modelling/ringselect.h"
#include "modelling/welding.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <array>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

Junction JUNK;

void JunctionBoxes::clear(float cellSize)
{
    cells.clear();
    wide.clear();
    size = std::isfinite(cellSize) && cellSize > 0 ? cellSize : 0.0f;
}

bool JunctionBoxes::range(const float lo[3], const float hi[3], long long a[3], long long b[3]) const
{
    if (!(size > 0)) return false;
    for (int k = 0; k < 3; k++) {
        const float l = lo[k] / size, h = hi[k] / size;
        // Far or not finite coordinates: no cells (the caller reads the item with every query).
        if (!(l > -1e15f && h < 1e15f && l <= h)) return false;
        a[k] = (long long)std::floor(l);
        b[k] = (long long)std::floor(h);
    }
    return true;
}

void JunctionBoxes::add(const float lo[3], const float hi[3], int item)
{
    long long a[3], b[3];
    if (!range(lo, hi, a, b) || covered(a, b, MAX_CELLS) > MAX_CELLS) {
        wide.push_back(item);
        return;
    }
    for (long long x = a[0]; x <= b[0]; x++)
        for (long long y = a[1]; y <= b[1]; y++)
            for (long long z = a[2]; z <= b[2]; z++) cells[key(x, y, z)].push_back(item);
}

void JunctionTree::build(const float* bounds, int n)
{
    nodes.clear();
    order.resize((size_t)(n > 0 ? n : 0));
    for (int i = 0; i < n; i++) order[(size_t)i] = i;
    if (n <= 0) return;
    auto centre = [&](int item, int axis) {
        const float* b = bounds + (size_t)item * 6;
        return b[2 * axis] + b[2 * axis + 1];
    };
    nodes.push_back(Node{{0, 0, 0, 0, 0, 0}, 0, n, -1});
    // Nodes are split in the order they were made (a node's children come after it).
    for (size_t at = 0; at < nodes.size(); at++) {
        Node node = nodes[at];
        float* nb = node.b;
        for (int k = 0; k < 3; k++) nb[2 * k] = 1e30f, nb[2 * k + 1] = -1e30f;
        for (int k = node.first; k < node.first + node.count; k++) {
            const float* b = bounds + (size_t)order[(size_t)k] * 6;
            for (int c = 0; c < 3; c++) {
                nb[2 * c] = std::fmin(nb[2 * c], b[2 * c]);
                nb[2 * c + 1] = std::fmax(nb[2 * c + 1], b[2 * c + 1]);
            }
        }
        if (node.count > 4) {
            int axis = 0;
            for (int c = 1; c < 3; c++)
                if (nb[2 * c + 1] - nb[2 * c] > nb[2 * axis + 1] - nb[2 * axis]) axis = c;
            const int half = node.count / 2;
            int* begin = order.data() + node.first;
            std::nth_element(begin, begin + half, begin + node.count,
                             [&](int x, int y) { return centre(x, axis) < centre(y, axis); });
            node.left = (int)nodes.size();
            nodes.push_back(Node{{0, 0, 0, 0, 0, 0}, node.first, half, -1});
            nodes.push_back(Node{{0, 0, 0, 0, 0, 0}, node.first + half, node.count - half, -1});
        }
        nodes[at] = node;
    }
}

namespace {

// The box of a triangle, grown by a margin that covers the tests' tolerances: the coincidence
// distance and the rounding of a crossing point at the coordinates' scale.
void boxOf(const CVector& A, const CVector& B, const CVector& C, float lo[3], float hi[3])
{
    lo[0] = std::fmin(A.x, std::fmin(B.x, C.x));
    lo[1] = std::fmin(A.y, std::fmin(B.y, C.y));
    lo[2] = std::fmin(A.z, std::fmin(B.z, C.z));
    hi[0] = std::fmax(A.x, std::fmax(B.x, C.x));
    hi[1] = std::fmax(A.y, std::fmax(B.y, C.y));
    hi[2] = std::fmax(A.z, std::fmax(B.z, C.z));
    for (int k = 0; k < 3; k++) {
        const float m = 2.0f * std::sqrt(SMALLF) + 1e-5f * (std::fabs(lo[k]) + std::fabs(hi[k]));
        lo[k] -= m;
        hi[k] += m;
    }
}

}  // namespace

namespace {

void faceBounds(const CObject3D* object, int j, float b[6]);

// One junction at a time: the boolean workers and the editor share JUNK. Recursive, because the
// entries call one another (and Do calls itself in the two-loops-each case).
std::recursive_mutex& junctionLock()
{
    static std::recursive_mutex m;
    return m;
}

bool co(const CVector& a, const CVector& b) { return vdist2(a, b) < SMALLF; }

float dist(const CVector& a, const CVector& b) { return std::sqrt(vdist2(a, b)); }

CVector unit(CVector v)
{
    v.Normalise();
    return v;
}

CVector normalOf(const CVector& a, const CVector& b, const CVector& c) { return unit(vcross(vsub(b, a), vsub(c, a))); }

CVector centroid(const CVector* p, int n)
{
    CVector s = vmake(0, 0, 0);
    for (int i = 0; i < n; i++) s = vadd(s, p[i]);
    return n > 0 ? vscale(s, 1.0f / (float)n) : s;
}

using Tri = Junction::Triangle;

// f(t) once for each triangle of the list with a corner near p, through the triangle cells when
// they index this list as it stands; false when they do not (the caller then scans the list).
template <class F>
bool eachTriangleNear(Junction& J, const Tri* list, int n, const CVector& p, F f)
{
    if (J.IndexedList != list || J.IndexedCount != n) return false;
    const int mark = ++J.StampMark;
    J.TriangleCells.near(p, [&](int t) {
        if (t >= n || J.Stamp[(size_t)t] == mark) return;
        J.Stamp[(size_t)t] = mark;
        f(t);
    });
    return true;
}

// The number of triangles with the edge p-q; *some the first of them.
int countEdge(Junction& J, Tri* list, int n, const CVector& p, const CVector& q, int* some)
{
    int c = 0;
    auto test = [&](int i) {
        if (!J.Tri2Tri(list[i][0], list[i][1], list[i][2], p, q)) return;
        if (c == 0 || i < *some) *some = i;
        c++;
    };
    if (!eachTriangleNear(J, list, n, p, test))
        for (int i = 0; i < n; i++) test(i);
    return c;
}

// The cells of the triangles' boxes: twice the mean length of the border edge records, about the
// size of a junction triangle.
float triangleCell(const Junction& J)
{
    double sum = 0;
    for (int i = 0; i < J.nEdges; i++) sum += std::sqrt(vdist2(J.Edges[i].start, J.Edges[i].end));
    return J.nEdges > 0 ? (float)(2.0 * sum / J.nEdges) : 0.0f;
}

// The triangle list of one level of Do, with the writes the stitching cases make. A write past the
// capacity is refused and remembered: the level then gives no junction.
struct Band {
    Junction& J;
    Tri* list;
    int n = 0;
    bool full = false;

    Band(Junction& j, Tri* l) : J(j), list(l)
    {
        J.TriangleCells.clear(2.0f * std::sqrt(SMALLF));
        J.TriangleBoxes.clear(triangleCell(J));
        J.IndexedList = list;
        J.IndexedCount = 0;
        J.Stamp.assign(Junction::MAX_TRIANGLES, 0);
    }
    ~Band() { J.IndexedList = nullptr; }
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    // Writes the candidate at position n (not yet kept); false when there is no room.
    bool write(const CVector& a, const CVector& b, const CVector& c)
    {
        if (n >= Junction::MAX_TRIANGLES) {
            full = true;
            return false;
        }
        list[n][0] = a;
        list[n][1] = b;
        list[n][2] = c;
        return true;
    }
    // Keeps the candidate written last when the condition holds and it is valid.
    bool retain(bool condition)
    {
        if (!condition || J.triexist(list, n)) return false;
        keep();
        return true;
    }
    // Files triangle n in the lookups and counts it.
    void keep()
    {
        for (int k = 0; k < 3; k++) J.TriangleCells.add(list[n][k], n);
        float lo[3], hi[3];
        boxOf(list[n][0], list[n][1], list[n][2], lo, hi);
        J.TriangleBoxes.add(lo, hi, n);
        J.TriangleBounds.resize((size_t)(n + 1) * 6);
        for (int k = 0; k < 3; k++) {
            J.TriangleBounds[(size_t)n * 6 + 2 * k] = lo[k];
            J.TriangleBounds[(size_t)n * 6 + 2 * k + 1] = hi[k];
        }
        noteCorners();
        n++;
        J.IndexedCount = n;
    }
    // The lookups filed again after triangles were dropped.
    void reindex()
    {
        const int m = n;
        n = 0;
        J.TriangleCells.clear(2.0f * std::sqrt(SMALLF));
        J.TriangleBoxes.clear(triangleCell(J));
        J.IndexedList = list;
        J.IndexedCount = 0;
        while (n < m) keep();
    }
    bool add(const CVector& a, const CVector& b, const CVector& c) { return write(a, b, c) && retain(true); }
    // The loop points at the corners of triangle n.
    void noteCorners()
    {
        if ((size_t)n >= J.Corners.size()) J.Corners.resize((size_t)n + 1);
        Junction::CornerPoints& c = J.Corners[(size_t)n];
        c.many = false;
        for (int k = 0; k < 3; k++)
            for (int a = 0; a < 2; a++)
                for (int l = 0; l < 2; l++) {
                    int* at = c.at[k][a][l];
                    at[0] = at[1] = -1;
                    if (J.nPoints[a][l] <= 0) continue;
                    if (J.HashedCount[a][l] != J.nPoints[a][l]) {
                        c.many = true;
                        continue;
                    }
                    // A corner beyond the loop's box (grown by the coincidence distance) is none of its points.
                    const float* box = J.LoopBox[a][l];
                    const CVector& p = list[n][k];
                    if (!(p.x >= box[0] && p.x <= box[1] && p.y >= box[2] && p.y <= box[3] && p.z >= box[4] &&
                          p.z <= box[5]))
                        continue;
                    J.Found.clear();
                    J.Joined[a][l].Query(list[n][k], 0, J.nPoints[a][l], J.Found);
                    int m = 0;
                    for (int i : J.Found) {
                        if (!co(J.Points[a][l][i], list[n][k])) continue;
                        if (m == 2) c.many = true;
                        else at[m++] = i;
                    }
                }
    }
    // Some triangle has the edge p-q (either direction).
    bool has(const CVector& p, const CVector& q)
    {
        int some = -1;
        return countEdge(J, list, n, p, q, &some) > 0;
    }
    bool directed(const CVector& p, const CVector& q) { return J.edgeexistnext(list, n, p, q); }
    // Drops the triangles with two coinciding corners, keeping the order.
    void dropDegenerate()
    {
        int w = 0;
        for (int i = 0; i < n; i++) {
            const Tri& t = list[i];
            if (co(t[1], t[2]) || co(t[0], t[1]) || co(t[2], t[0])) continue;
            if (w != i)
                for (int k = 0; k < 3; k++) list[w][k] = t[k];
            w++;
        }
        // The lookups stand only while no triangle moved.
        if (w != n) J.IndexedList = nullptr;
        n = w;
    }
};

// Index of loop (a, l)'s point nearest to q among those accepted (squared distances below 1000000,
// first of equals), or -1: among the points the loop's cells list near q when the nearest of them
// lies well within the cells' reach (then no farther point can be nearer), else among all.
template <class Accept>
int nearestPoint(Junction& J, int a, int l, const CVector& q, Accept accept)
{
    const int c = J.nPoints[a][l];
    float best = 1000000.0f;
    int k = -1;
    if (J.HashedCount[a][l] == c && J.NearRadius[a][l] > 0) {
        // The cells list points in no order (some twice): the smaller index wins a tie, as in a scan.
        J.Near[a][l].near(q, [&](int i) {
            const float d = vdist2(J.Points[a][l][i], q);
            if ((d < best || (d == best && i < k)) && accept(i)) best = d, k = i;
        });
        const float r = 0.9f * J.NearRadius[a][l];
        if (k >= 0 && best < r * r) return k;
        best = 1000000.0f;
        k = -1;
    }
    // The distance first: a point no nearer than the best so far cannot win, accepted or not.
    for (int i = 0; i < c; i++) {
        const float d = vdist2(J.Points[a][l][i], q);
        if (d < best && accept(i)) best = d, k = i;
    }
    return k;
}

// A loop of JUNK with indices that wrap round its count.
struct LoopRef {
    Junction& J;
    int a, l;
    int count() const { return J.nPoints[a][l]; }
    const CVector& p(int i) const
    {
        const int c = count();
        return J.Points[a][l][((i % c) + c) % c];
    }
    const CVector& nrm(int i) const
    {
        const int c = count();
        return J.Normals[a][l][((i % c) + c) % c];
    }
    int* flag(int i) const
    {
        const int c = count();
        return &J.Flags[a][l][((i % c) + c) % c];
    }
    // Index of the point nearest to q (squared distances below 1000000, first of equals; only
    // available points when flagged), or -1.
    int nearest(const CVector& q, bool available = false) const
    {
        return nearestPoint(J, a, l, q, [&](int i) { return !available || J.Flags[a][l][i] != 0; });
    }
};

// The points of the prepared loops by position: within the coincidence distance, and within a
// radius that holds the nearest point of most searches (twice the farthest of the nearest
// distances from a sample of the other loops' points, plus the loop's mean edge).
void hashLoops(Junction& J, std::initializer_list<std::pair<int, int>> loops)
{
    const float coincide = std::sqrt(SMALLF);
    for (const auto& x : loops) {
        const int a = x.first, l = x.second, c = J.nPoints[a][l];
        const CVector* P = J.Points[a][l];
        double edge = 0;
        for (int i = 0; i < c; i++) edge += std::sqrt(vdist2(P[i], P[(i + 1) % c]));
        float far = 0;
        for (const auto& y : loops) {
            if (y == x) continue;
            const int cy = J.nPoints[y.first][y.second];
            for (int s = 0; s < 16 && cy > 0; s++) {
                const CVector& q = J.Points[y.first][y.second][(long long)s * cy / 16];
                float best = 1e30f;
                for (int i = 0; i < c; i++) best = std::fmin(best, vdist2(P[i], q));
                far = std::fmax(far, std::sqrt(best));
            }
        }
        J.NearRadius[a][l] = 2.0f * far + (c > 0 ? (float)(edge / c) : 0.0f);
        J.Joined[a][l].Build(P, sizeof(CVector), c, coincide);
        float* box = J.LoopBox[a][l];
        for (int k = 0; k < 3; k++) box[2 * k] = 1e30f, box[2 * k + 1] = -1e30f;
        for (int i = 0; i < c; i++) {
            const float v[3] = {P[i].x, P[i].y, P[i].z};
            for (int k = 0; k < 3; k++) {
                box[2 * k] = std::fmin(box[2 * k], v[k]);
                box[2 * k + 1] = std::fmax(box[2 * k + 1], v[k]);
            }
        }
        for (int k = 0; k < 3; k++) box[2 * k] -= 2 * coincide, box[2 * k + 1] += 2 * coincide;
        // Cells twice the radius across reach every point within the radius. No cells (every
        // search scans the loop) for a radius of nothing or points too far for the cells' numbers.
        const float cell = 2.0f * J.NearRadius[a][l];
        bool cells = std::isfinite(cell) && cell > 0;
        for (int i = 0; i < c && cells; i++)
            cells = std::fabs(P[i].x / cell) < 1e15f && std::fabs(P[i].y / cell) < 1e15f &&
                    std::fabs(P[i].z / cell) < 1e15f;
        if (!cells) J.NearRadius[a][l] = 0;
        J.Near[a][l].clear(cells ? cell : 1.0f);
        for (int i = 0; i < c && cells; i++) J.Near[a][l].add(P[i], i);
        J.HashedCount[a][l] = c;
    }
}

void forgetLoops(Junction& J)
{
    for (int a = 0; a < 2; a++)
        for (int l = 0; l < 2; l++) J.HashedCount[a][l] = -1;
}

// The least index above `after` of loop (a, l) whose point may be a corner of a triangle of the
// list that also has a corner at x or at y, or the loop's count when there is none. A filling
// sweep's candidate needs an edge of the list between its point and x or y, so the sweeps step
// from one such index to the next instead of through every point (the same triangles result).
int nextJoined(Junction& J, const Junction::Triangle* list, int n, int a, int l, const CVector& x, const CVector& y,
               int after)
{
    const int c = J.nPoints[a][l];
    if (after + 1 >= c) return c;
    if (J.HashedCount[a][l] != c) return after + 1;
    Junction::JoinedPoints& m = J.Joins;
    const bool same = m.list == list && m.n == n && m.a == a && m.l == l && std::memcmp(&m.x, &x, sizeof x) == 0 &&
                      std::memcmp(&m.y, &y, sizeof y) == 0;
    if (!same) {
        m.items.clear();
        auto visit = [&](int t) {
            const Junction::CornerPoints& p = J.Corners[(size_t)t];
            for (int k = 0; k < 3; k++) {
                if (p.many) J.Joined[a][l].Query(list[t][k], 0, c, m.items);
                else
                    for (int i : p.at[k][a][l])
                        if (i >= 0) m.items.push_back(i);
            }
        };
        m.list = nullptr;
        if (!eachTriangleNear(J, list, n, x, visit)) return after + 1;
        eachTriangleNear(J, list, n, y, visit);
        std::sort(m.items.begin(), m.items.end());
        m.items.erase(std::unique(m.items.begin(), m.items.end()), m.items.end());
        m.list = list;
        m.n = n;
        m.a = a;
        m.l = l;
        m.x = x;
        m.y = y;
    }
    const auto it = std::upper_bound(m.items.begin(), m.items.end(), after);
    return it == m.items.end() ? c : *it;
}

// Drops a loop's closing point and repeats its first two points after the last.
void prepareLoop(Junction& J, int a, int l)
{
    int& c = J.nPoints[a][l];
    c -= 1;
    J.Points[a][l][c] = J.Points[a][l][0];
    J.Points[a][l][c + 1] = J.Points[a][l][1];
}

void repeatNormals(Junction& J, int a, int l)
{
    const int c = J.nPoints[a][l];
    J.Normals[a][l][c] = J.Normals[a][l][0];
    J.Normals[a][l][c + 1] = J.Normals[a][l][1];
}

// The second object's box lies behind the first along D: no junction this way.
bool facesAway(const CVector& D, const CVector boxes[2][2])
{
    const CVector c0 = vscale(vadd(boxes[0][0], boxes[0][1]), 0.5f);
    const CVector c1 = vscale(vadd(boxes[1][0], boxes[1][1]), 0.5f);
    const CVector V = vsub(c1, c0), E = vsub(boxes[1][1], boxes[1][0]);
    return vdot(V, D) < 0 && vdot(E, D) < 0;
}

// One loop to one loop: a band walked along the larger loop, then filling passes.
bool stitchOneOne(Junction& J, Band& T, const CVector boxes[2][2])
{
    for (int i = 0; i < J.nEdges; i++) J.Edges[i].taken = 0;
    const CVector c0 = centroid(J.Points[0][0], J.nPoints[0][0]);
    const CVector c1 = centroid(J.Points[1][0], J.nPoints[1][0]);
    if (facesAway(vsub(c1, c0), boxes)) return false;
    const int bigObject = J.nPoints[1][0] > J.nPoints[0][0] ? 1 : 0;
    prepareLoop(J, 0, 0);
    prepareLoop(J, 1, 0);
    J.CalcNormals(J.First, 0, 0);
    J.CalcNormals(J.Second, 1, 0);
    repeatNormals(J, 0, 0);
    repeatNormals(J, 1, 0);
    hashLoops(J, {{0, 0}, {1, 0}});
    const LoopRef B{J, bigObject, 0}, S{J, 1 - bigObject, 0};
    // The points of B (of S) after `after` that may share an edge of the list with x or y. A
    // sweep whose inner loop stops once its edge is covered looks none up for a covered edge.
    auto nextB = [&](const CVector& x, const CVector& y, int after) {
        return nextJoined(J, T.list, T.n, bigObject, 0, x, y, after);
    };
    auto nextS = [&](const CVector& x, const CVector& y, int after) {
        return nextJoined(J, T.list, T.n, 1 - bigObject, 0, x, y, after);
    };
    const int nB = B.count(), nS = S.count();
    const int sObject = 1 - bigObject;
    // Phase 1: each edge of B gets an apex on S.
    for (int i = 0; i < nB; i++) {
        const CVector P = B.p(i), Q = B.p(i + 1), R = B.p(i + 2);
        const int m = S.nearest(P);
        // No point of S within 1000 of P: no reference distance, so no apex for this edge.
        if (m < 0) continue;
        const CVector M = S.p(m);
        if (T.has(P, Q)) continue;
        int x1 = J.ARRgetCloserNADX(sObject, 0, P, B.nrm(i), Q, T.list, T.n);
        int x2 = J.ARRgetCloserNADX(sObject, 0, Q, B.nrm(i + 1), P, T.list, T.n);
        if (x1 < 0 && x2 < 0) continue;
        if (x1 < 0) x1 = x2;
        if (x2 < 0) x2 = x1;
        CVector C = S.p(x1);
        if (dist(Q, S.p(x2)) < dist(P, S.p(x1))) C = S.p(x2);
        if (dist(C, P) >= 1.5f * dist(M, P)) continue;
        if (vdot(normalOf(P, Q, C), normalOf(Q, R, C)) <= 0) continue;
        T.add(P, Q, C);
    }
    // Phase 2: the edges of B left get the point of S nearest to their midpoint.
    for (int i = 0; i < nB; i++) {
        const CVector P = B.p(i), Q = B.p(i + 1);
        if (T.has(P, Q)) continue;
        const int c = S.nearest(vscale(vadd(P, Q), 0.5f));
        if (c >= 0) T.add(P, Q, S.p(c));
    }
    // Phase 3.
    for (int before = -1; before != T.n && !T.full;) {
        before = T.n;
        for (int j = 0; j < nS; j++)
            for (int i = T.has(S.p(j), S.p(j + 1)) ? nB : nextB(S.p(j), S.p(j + 1), -1); i < nB;
                 i = nextB(S.p(j), S.p(j + 1), i)) {
                if (T.has(S.p(j), S.p(j + 1))) break;
                if (!J.incorrect(T.list, T.n, S.p(j), S.p(j + 1), B.p(i))) T.add(S.p(j), S.p(j + 1), B.p(i));
            }
        for (int j = 0; j < nS; j++)
            for (int i = T.has(S.p(j), S.p(j + 1)) ? nB : nextB(S.p(j), S.p(j + 1), -1); i < nB;
                 i = nextB(S.p(j), S.p(j + 1), i)) {
                const CVector &Qa = S.p(j), &Qb = S.p(j + 1), &P = B.p(i);
                if (T.has(Qa, Qb)) break;
                if (T.directed(P, Qb) == T.directed(Qa, P)) continue;
                if (J.complet(T.list, T.n, Qa, Qb, P)) continue;
                if (J.Intersect(J.Second, Qa, Qb, P)) continue;
                T.add(Qa, Qb, P);
            }
        for (int i = 0; i < nB; i++)
            for (int j = T.has(B.p(i), B.p(i + 1)) ? nS : nextS(B.p(i), B.p(i), -1); j < nS;
                 j = nextS(B.p(i), B.p(i), j)) {
                const CVector &Pa = B.p(i), &Pb = B.p(i + 1), &Q = S.p(j);
                if (T.has(Pa, Pb)) break;
                if (T.has(Pa, Q) && T.has(Q, Pb)) T.add(Pa, Pb, Q);
            }
    }
    // The first step of Phases 4 and 5.
    auto notchOfS = [&]() {
        for (int j = 0; j < nS; j++) {
            if (T.has(S.p(j), S.p(j + 1))) continue;
            for (int i = T.has(S.p(j), S.p(j + 1)) ? nB : nextB(S.p(j), S.p(j + 1), -1); i < nB;
                 i = nextB(S.p(j), S.p(j + 1), i))
                if (!J.incorrect(T.list, T.n, S.p(j), S.p(j + 1), B.p(i))) T.add(S.p(j), S.p(j + 1), B.p(i));
        }
    };
    auto closeB = [&]() {
        for (int i = 0; i < nB; i++)
            for (int j = T.has(B.p(i), B.p(i + 1)) ? nS : nextS(B.p(i), B.p(i), -1); j < nS;
                 j = nextS(B.p(i), B.p(i), j)) {
                const CVector &Pa = B.p(i), &Pb = B.p(i + 1), &Q = S.p(j);
                if (T.has(Pa, Pb)) break;
                if (T.has(Pa, Q) && T.has(Q, Pb)) T.add(Pa, Pb, Q);
            }
    };
    // Phase 4.
    for (int before = -1; before != T.n && !T.full;) {
        before = T.n;
        notchOfS();
        for (int i = 0; i < nB; i++)
            for (int j = nextS(B.p(i), B.p(i), -1); j < nS; j = nextS(B.p(i), B.p(i), j)) {
                const CVector &P = B.p(i), &Q0 = S.p(j), &Q1 = S.p(j + 1), &Q2 = S.p(j + 2);
                if (T.has(Q0, Q1) || T.has(Q1, Q2)) continue;
                if (T.has(Q0, P) && T.has(P, Q2)) {
                    T.add(P, Q0, Q2);
                    T.add(Q0, Q1, Q2);
                }
            }
    }
    // Phase 5.
    for (int before = -1; before != T.n && !T.full;) {
        before = T.n;
        notchOfS();
        for (int i = 0; i < nB; i++)
            for (int j = T.has(B.p(i), B.p(i + 1)) ? nS : nextS(B.p(i), B.p(i + 1), -1); j < nS;
                 j = nextS(B.p(i), B.p(i + 1), j)) {
                const CVector &Pa = B.p(i), &Pb = B.p(i + 1), &Q = S.p(j);
                if (T.has(Pa, Pb)) break;
                if (T.has(Q, Pa) || T.has(Q, Pb)) T.add(Pa, Pb, Q);
            }
        closeB();
    }
    // Phase 6.
    for (int j = 0; j < nS; j++)
        for (int i = T.has(S.p(j), S.p(j + 1)) ? nB : nextB(S.p(j), S.p(j), -1); i < nB; i = nextB(S.p(j), S.p(j), i)) {
            const CVector &Qa = S.p(j), &Qb = S.p(j + 1), &P = B.p(i);
            if (T.has(Qa, Qb)) break;
            if (T.has(Qa, P) && T.has(P, Qb)) T.add(Qa, Qb, P);
        }
    T.dropDegenerate();
    return true;
}

float cosAt(const CVector& at, const CVector& a, const CVector& b) { return vdot(unit(vsub(a, at)), unit(vsub(b, at))); }

// One loop (S, the first object's) to two branch loops (L0, L1, the second's): the bridge at the
// crotch. False when the junction is refused; *nb tells whether the bridge normal exists.
bool branchBridge(Junction& J, Band& T, const CVector boxes[2][2], CVector& Nb, bool& hasNb)
{
    for (int i = 0; i < J.nEdges; i++) J.Edges[i].taken = 0;
    prepareLoop(J, 0, 0);
    prepareLoop(J, 1, 0);
    prepareLoop(J, 1, 1);
    J.CalcNormals(J.First, 0, 0);
    J.CalcNormals(J.Second, 1, 0);
    J.CalcNormals(J.Second, 1, 1);
    repeatNormals(J, 0, 0);
    repeatNormals(J, 1, 0);
    repeatNormals(J, 1, 1);
    hashLoops(J, {{0, 0}, {1, 0}, {1, 1}});
    const LoopRef L0{J, 1, 0}, L1{J, 1, 1};
    const CVector c00 = centroid(J.Points[0][0], J.nPoints[0][0]);
    const CVector c10 = centroid(J.Points[1][0], J.nPoints[1][0]);
    const CVector c11 = centroid(J.Points[1][1], J.nPoints[1][1]);
    const CVector D = vsub(vscale(vadd(c10, c11), 0.5f), c00);
    if (facesAway(D, boxes)) return false;
    const CVector Dn = unit(D);
    // The points where a branch loop faces the other are not bridge ends.
    for (const LoopRef* L : {&L0, &L1}) {
        const int c = L->count();
        for (int i = 0; i < c; i++) *L->flag(i) = 1;
        for (int i = 0; i < c; i++) {
            const CVector& A = L->p(i - 1);
            const CVector& Bp = L->p(i);
            const CVector& C = L->p(i + 2);
            const CVector w = unit(vcross(Dn, vsub(Bp, A)));
            if (vdot(w, vsub(C, A)) > SMALLF2) *L->flag(i) = *L->flag(i - 1) = 0;
        }
    }
    // The bridge search: the edge of a branch nearest to the other branch.
    float best = 10000.0f;
    int bridge = -1, k = -1;
    for (int side = 0; side < 2; side++) {
        const LoopRef& L = side == 0 ? L0 : L1;
        const LoopRef& O = side == 0 ? L1 : L0;
        const CVector& cO = side == 0 ? c11 : c10;
        const CVector dir = unit(vsub(side == 0 ? c10 : c11, c00));
        for (int i = 0; i < L.count(); i++) {
            if (*L.flag(i) == 0) continue;
            const CVector &A = L.p(i), &Bp = L.p(i + 1);
            const CVector E = dist(A, cO) <= dist(Bp, cO) ? A : Bp;
            const int t = O.nearest(E, true);
            if (t < 0) continue;
            const CVector& Tp = O.p(t);
            if (dist(E, Tp) >= best) continue;
            if (vdot(unit(vcross(vsub(A, Tp), vsub(Bp, Tp))), dir) <= 0) continue;
            best = dist(E, Tp);
            bridge = side;
            k = i;
        }
    }
    hasNb = false;
    if (bridge < 0) return true;
    const LoopRef& L = bridge == 0 ? L0 : L1;
    const LoopRef& O = bridge == 0 ? L1 : L0;
    const CVector cO = bridge == 0 ? c11 : c10;
    const CVector A = L.p(k), B = L.p(k + 1), C2 = L.p(k + 2);
    const CVector E = dist(A, cO) <= dist(B, cO) ? A : B;
    const int j = O.nearest(E, true);
    // No available partner point: no bridge can be made.
    if (j < 0) return false;
    const CVector Tp = O.p(j);
    const CVector nL = vscale(normalOf(A, B, C2), -1.0f);
    auto crosses = [&]() {
        const Tri& t = T.list[T.n];
        return J.Intersect(J.Second, t[0], t[1], t[2]) || J.Intersect(J.First, t[0], t[1], t[2]);
    };
    // Writes a bridge triangle; false when the junction is refused (no room, or it crosses an object).
    auto bridgeTri = [&](const CVector& a, const CVector& b, const CVector& c, bool keep) {
        if (!T.write(a, b, c) || crosses()) return false;
        T.retain(keep);
        return true;
    };
    if (!bridgeTri(B, Tp, A, vdot(normalOf(B, Tp, A), nL) > -0.7f)) return false;
    const CVector Tq = O.p(j - 1);
    if (!bridgeTri(B, Tq, Tp, vdot(normalOf(B, Tq, Tp), nL) > -0.7f)) return false;
    const CVector Nabt = normalOf(A, B, Tp);
    const int n0 = L0.count(), n1 = L1.count();
    const CVector U = L.p(k + 2);
    if (n0 < 5 && n1 < 5) {
        if (n0 == 4 && n1 == 4 && vdot(normalOf(B, U, Tq), Nabt) > 0)
            if (!bridgeTri(B, U, Tq, true)) return false;
    } else {
        if (!bridgeTri(B, U, Tq, vdot(normalOf(B, U, Tq), nL) > -0.7f)) return false;
        // The zipper runs close the crotch; each stops at a sharp angle, a turned triangle or after
        // as many steps as the two branch loops hold points.
        const int limit = n0 + n1;
        CVector prev = Nabt;
        for (int s = 0, p = j, q = k; s < limit; s++, p++, q--) {
            const CVector a = O.p(p), a1 = O.p(p + 1), b = L.p(q), b1 = L.p(q - 1);
            if (cosAt(a, b1, b) > 0.9f || cosAt(b1, a, a1) > 0.9f) break;
            const CVector m1 = normalOf(a, b1, b);
            const bool first = vdot(m1, prev) > 0;
            if (first) {
                if (!bridgeTri(a, b1, b, vdot(normalOf(a, a1, b), nL) > -0.7f)) return false;
                prev = m1;
            }
            const CVector m2 = normalOf(a, a1, b1);
            const bool second = vdot(m2, prev) > 0;
            if (second) {
                if (!bridgeTri(a, a1, b1, vdot(m2, nL) > -0.7f)) return false;
                prev = m2;
            }
            if (!first || !second) break;
        }
        prev = Nabt;
        for (int s = 0, p = j - 2, q = k + 2; s < limit; s++, p--, q++) {
            const CVector a = O.p(p), a1 = O.p(p + 1), b1 = L.p(q - 1), b = L.p(q);
            if (cosAt(a1, b, b1) > 0.9f || cosAt(b, a1, a) > 0.9f) break;
            const CVector m1 = normalOf(a1, b1, b);
            const bool first = vdot(m1, prev) > 0;
            if (first) {
                if (!bridgeTri(a1, b1, b, vdot(m1, nL) > -0.7f)) return false;
                prev = m1;
            }
            const CVector m2 = normalOf(a1, b, a);
            const bool second = vdot(m2, prev) > 0;
            if (second) {
                if (!bridgeTri(a1, b, a, vdot(m2, nL) > -0.7f)) return false;
                prev = m2;
            }
            if (!first || !second) break;
        }
    }
    if (T.n > 0) {
        Nb = normalOf(T.list[0][0], T.list[0][1], T.list[0][2]);
        hasNb = true;
    }
    return true;
}

// The walks along the two branch loops and the filling phases of the one-to-two case.
void branchFill(Junction& J, Band& T, const CVector& Nb, bool hasNb)
{
    const LoopRef S{J, 0, 0}, L0{J, 1, 0}, L1{J, 1, 1};
    const LoopRef* branches[2] = {&L0, &L1};
    auto markTaken = [&](const CVector& p, const CVector& q) {
        const int e = J.getArr(p, q);
        if (e >= 0) J.Edges[e].taken = 1;
    };
    // The walks.
    for (const LoopRef* L : branches)
        for (int i = 0; i < L->count(); i++) {
            const CVector P = L->p(i), Q = L->p(i + 1), N = L->nrm(i);
            const int m = S.nearest(P);
            if (m < 0) continue;
            const CVector M = S.p(m);
            if (T.has(P, Q)) continue;
            int x1 = J.ARRgetCloserNADX(0, 0, P, N, Q, T.list, T.n);
            int x2 = J.ARRgetCloserNADX(0, 0, Q, N, P, T.list, T.n);
            if (x1 < 0 && x2 < 0) continue;
            if (x1 < 0) x1 = x2;
            if (x2 < 0) x2 = x1;
            CVector C = S.p(x1);
            if (dist(Q, S.p(x2)) < dist(P, S.p(x1))) C = S.p(x2);
            if (dist(C, P) >= 2 * dist(M, P)) continue;
            markTaken(P, Q);
            markTaken(Q, C);
            markTaken(C, P);
            if (!T.write(P, Q, C)) return;
            const CVector n = normalOf(P, Q, C);
            // Without a bridge there is no bridge normal to fall back on.
            T.retain(vdot(n, N) > -0.5f || (hasNb && vdot(n, Nb) > -0.5f));
        }
    const int nS = S.count();
    // Phases B and C, pass 0 with the distance condition, pass 1 without.
    for (int pass = 0; pass < 2 && !T.full; pass++)
        for (int before = -1; before != T.n && T.n > 0 && !T.full;) {
            before = T.n;
            for (int i = 0; i < nS; i++) {
                const CVector P = S.p(i), P1 = S.p(i + 1), N = S.nrm(i);
                const int near0 = L0.nearest(P);
                const float d = near0 >= 0 ? dist(P, L0.p(near0)) : 0.0f;
                for (const LoopRef* L : branches)
                    for (int q = 0; q < L->count(); q++) {
                        const CVector& Q = L->p(q);
                        if (T.has(P, P1)) break;
                        if (pass == 0 && (dist(Q, P) < 2 * d || dist(Q, P1) < 2 * d)) continue;
                        if (J.incorrect(T.list, T.n, P, P1, Q)) continue;
                        if (T.write(P, P1, Q)) T.retain(vdot(normalOf(P, P1, Q), N) > 0);
                    }
            }
            for (int i = 0; i < nS; i++) {
                const CVector P = S.p(i), P1 = S.p(i + 1), P2 = S.p(i + 2);
                const int near0 = L0.nearest(P);
                const float d = near0 >= 0 ? dist(P, L0.p(near0)) : 0.0f;
                for (int b = 0; b < 2; b++) {
                    const LoopRef& L = *branches[b];
                    const int other = b == 0 ? 1 : 0;
                    if (!J.getOcc(T.list, T.n, P, 1, other) || !J.getOcc(T.list, T.n, P1, 1, other)) continue;
                    for (int q = 0; q < L.count(); q++) {
                        const CVector& Q = L.p(q);
                        if (T.has(P, P1)) break;
                        if (pass == 0 && (dist(Q, P) < 2 * d || dist(Q, P1) < 2 * d)) continue;
                        if (T.directed(Q, P1) == T.directed(P, Q)) continue;
                        if (J.complet(T.list, T.n, P, P1, Q)) continue;
                        if (T.write(P, P1, Q)) T.retain(vdot(normalOf(P, P1, Q), normalOf(P1, P2, Q)) > 0);
                    }
                }
            }
        }
    if (T.n == 0) {
        T.dropDegenerate();
        return;
    }
    // Phase D.
    for (const LoopRef* L : branches)
        for (int i = 0; i < L->count(); i++) {
            const CVector P = L->p(i), P1 = L->p(i + 1);
            if (T.has(P, P1)) continue;
            for (int q = 0; q < nS; q++)
                if (!J.complet(T.list, T.n, P, P1, S.p(q))) T.add(P, P1, S.p(q));
        }
    // Phase E.
    for (int i = 0; i < nS; i++) {
        const CVector P = S.p(i), P1 = S.p(i + 1), P2 = S.p(i + 2);
        for (const LoopRef* L : branches)
            for (int q = 0; q < L->count(); q++) {
                const CVector& Q = L->p(q);
                if (T.has(P, P1) || T.has(P1, P2)) break;
                if (T.has(P, Q) && T.has(P2, Q) && !T.has(P1, Q)) {
                    T.add(P, P1, Q);
                    T.add(P1, P2, Q);
                }
            }
    }
    // Phase F.
    for (int outer = -1; outer != T.n && !T.full;) {
        outer = T.n;
        for (int before = -1; before != T.n && !T.full;) {
            before = T.n;
            for (int i = 0; i < L0.count(); i++)
                for (int q = 0; q < L1.count(); q++) {
                    const CVector P = L0.p(i), Pn = L0.p(i + 1), Q = L1.p(q), Qn = L1.p(q + 1);
                    if (T.directed(Q, P)) {
                        if (T.write(P, Q, Pn)) T.retain(!T.has(P, Pn));
                        if (T.write(P, Q, Qn)) T.retain(!T.has(Q, Qn));
                    } else if (T.directed(P, Q)) {
                        if (T.write(Q, P, Pn)) T.retain(!T.has(P, Pn));
                        if (T.write(Q, P, Qn)) T.retain(!T.has(Q, Qn));
                    }
                }
        }
        for (int before = -1; before != T.n && !T.full;) {
            before = T.n;
            for (int i = 0; i < L0.count(); i++)
                for (int q = 0; q < L1.count(); q++) {
                    const CVector P = L0.p(i), Q = L1.p(q);
                    const bool qp = T.directed(Q, P);
                    if (!qp && !T.directed(P, Q)) continue;
                    for (int r = 0; r < nS; r++) {
                        const CVector& R = S.p(r);
                        if (T.has(R, P) && T.has(Q, R)) {
                            if (qp) T.add(P, Q, R);
                            else T.add(Q, P, R);
                        }
                    }
                }
        }
    }
    // Phase G.
    for (const LoopRef* L : branches)
        for (int i = 0; i < L->count(); i++) {
            const CVector P = L->p(i), P1 = L->p(i + 1);
            if (T.directed(P1, P)) continue;
            for (int r = 0; r < nS; r++) {
                const CVector &R = S.p(r), &R1 = S.p(r + 1);
                if (T.directed(P1, P)) break;
                if (T.has(P, R) && T.has(P1, R1)) {
                    T.add(P, P1, R);
                    T.add(P1, R, R1);
                }
            }
        }
    // Phase H.
    for (int i = 0; i < nS; i++) {
        const CVector P = S.p(i), P1 = S.p(i + 1);
        for (int q = 0; q < L0.count(); q++)
            for (int q2 = 0; q2 < L1.count(); q2++) {
                if (T.has(P, P1)) break;
                const CVector &Q = L0.p(q), &Q2 = L1.p(q2);
                if (!T.has(Q, Q2)) continue;
                if (T.has(P, Q2) && T.has(P1, Q)) {
                    T.add(P, P1, Q);
                    T.add(P, Q, Q2);
                }
                if (T.has(P, Q) && T.has(P1, Q2)) {
                    T.add(P, P1, Q);
                    T.add(P1, Q2, Q);
                }
            }
    }
    // Phase I.
    for (const LoopRef* L : branches)
        for (int i = 0; i < nS; i++) {
            const CVector P = S.p(i), P1 = S.p(i + 1);
            for (int q = 0; q < L->count(); q++) {
                if (T.has(P, P1)) break;
                const CVector &Q = L->p(q), &Q1 = L->p(q + 1);
                if (T.has(Q, Q1)) continue;
                if (T.has(P, Q1) && T.has(P1, Q)) {
                    T.add(P, P1, Q);
                    T.add(P, Q, Q1);
                }
                if (T.has(P, Q) && T.has(P1, Q1) && !T.has(Q, Q1)) {
                    T.add(P, P1, Q);
                    T.add(P1, Q1, Q);
                }
            }
        }
    T.dropDegenerate();
}

// Turns the triangles so that the joined surface is wound one way: a triangle on a border edge
// runs along it against the owning face's winding, and the others follow their neighbours in the
// list. (The stitching's own orders would leave the junction wound against one object or both.)
void orientLikeInputs(Junction& J, Band& T)
{
    const float orientation[2] = {J.First && J.First->Status != 0 ? 1.0f : -1.0f,
                                  J.Second && J.Second->Status != 0 ? 1.0f : -1.0f};
    std::vector<char> done((size_t)T.n, 0);
    auto flip = [&](int t) { std::swap(T.list[t][1], T.list[t][2]); };
    for (int t = 0; t < T.n; t++)
        for (int k = 0; k < 3 && !done[(size_t)t]; k++) {
            const CVector &p = T.list[t][k], &q = T.list[t][(k + 1) % 3];
            const int e = J.getArr(p, q);
            if (e < 0) continue;
            const JunctionEdge& r = J.Edges[e];
            const bool stored = orientation[r.object & 1] < 0;  // the record runs as its face does
            const CVector& from = stored ? r.start : r.end;
            const CVector& to = stored ? r.end : r.start;
            if (co(p, from) && co(q, to)) flip(t);
            done[(size_t)t] = 1;
        }
    for (bool changed = true; changed;) {
        changed = false;
        for (int t = 0; t < T.n; t++) {
            if (done[(size_t)t]) continue;
            for (int u = 0; u < T.n && !done[(size_t)t]; u++) {
                if (!done[(size_t)u]) continue;
                for (int k = 0; k < 3; k++) {
                    const CVector &p = T.list[t][k], &q = T.list[t][(k + 1) % 3];
                    if (!J.Tri2Tri(T.list[u][0], T.list[u][1], T.list[u][2], p, q)) continue;
                    if (J.Tri2TriOR(T.list[u][0], T.list[u][1], T.list[u][2], p, q)) flip(t);
                    done[(size_t)t] = 1;
                    changed = true;
                    break;
                }
            }
        }
    }
}

// Segment pq crosses the inside of triangle abc, away from its edges and from the segment's ends
// (a relative margin of 1e-6; in double precision, so that rounding does not decide).
bool segmentThrough(const CVector& p, const CVector& q, const CVector& a, const CVector& b, const CVector& c)
{
    const double e = 1e-6;
    const double d[3] = {(double)q.x - p.x, (double)q.y - p.y, (double)q.z - p.z};
    const double e1[3] = {(double)b.x - a.x, (double)b.y - a.y, (double)b.z - a.z};
    const double e2[3] = {(double)c.x - a.x, (double)c.y - a.y, (double)c.z - a.z};
    const double h[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
    const double det = e1[0] * h[0] + e1[1] * h[1] + e1[2] * h[2];
    const double scale = std::sqrt((e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]) *
                                   (e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]) *
                                   (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    if (!(std::fabs(det) > 1e-9 * scale)) return false;
    const double w[3] = {(double)p.x - a.x, (double)p.y - a.y, (double)p.z - a.z};
    const double u = (w[0] * h[0] + w[1] * h[1] + w[2] * h[2]) / det;
    const double r[3] = {w[1] * e1[2] - w[2] * e1[1], w[2] * e1[0] - w[0] * e1[2], w[0] * e1[1] - w[1] * e1[0]};
    const double v = (d[0] * r[0] + d[1] * r[1] + d[2] * r[2]) / det;
    const double t = (e2[0] * r[0] + e2[1] * r[1] + e2[2] * r[2]) / det;
    return u > e && v > e && u + v < 1 - e && t > e && t < 1 - e;
}

// All of u lies strictly on one side of t's plane (then no edge of either can pass through the other).
bool apart(const CVector* t, const CVector* u)
{
    const double e1[3] = {(double)t[1].x - t[0].x, (double)t[1].y - t[0].y, (double)t[1].z - t[0].z};
    const double e2[3] = {(double)t[2].x - t[0].x, (double)t[2].y - t[0].y, (double)t[2].z - t[0].z};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(len > 0)) return false;
    int above = 0, below = 0;
    for (int k = 0; k < 3; k++) {
        const double d = (n[0] * ((double)u[k].x - t[0].x) + n[1] * ((double)u[k].y - t[0].y) +
                          n[2] * ((double)u[k].z - t[0].z)) / len;
        const double m =
            1e-6 * (std::fabs((double)u[k].x) + std::fabs((double)u[k].y) + std::fabs((double)u[k].z) + 1.0);
        above += d > m;
        below += d < -m;
    }
    return above == 3 || below == 3;
}

// Two triangles without a common corner cross each other (an edge of one through the other).
bool trianglesCross(const CVector* t, const CVector* u)
{
    for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++)
            if (co(t[a], u[b])) return false;
    if (apart(t, u) || apart(u, t)) return false;
    for (int k = 0; k < 3; k++)
        if (segmentThrough(t[k], t[(k + 1) % 3], u[0], u[1], u[2]) ||
            segmentThrough(u[k], u[(k + 1) % 3], t[0], t[1], t[2]))
            return true;
    return false;
}

// Triangle t crosses one of the first `limit` triangles of the list other than `self`, or (with
// inputs) a face of First or Second.
bool crossesAny(Junction& J, Band& T, const CVector* t, int limit, int self, bool inputs)
{
    float lo[3], hi[3];
    boxOf(t[0], t[1], t[2], lo, hi);
    bool found = false;
    for (int k = 0; k < 2 && !found && inputs; k++) {
        CObject3D* o = k == 0 ? J.First : J.Second;
        if (!o || J.FaceBoxesOf[k] != o) continue;
        J.FaceBoxes[k].near(lo, hi, J.FaceBounds[k].data(), [&](int j) {
            if (found) return;
            const CFace& f = o->Faces[j];
            const CVector u[3] = {o->Vertices[f.v0].Calc, o->Vertices[f.v1].Calc, o->Vertices[f.v2].Calc};
            found = trianglesCross(t, u);
        });
    }
    auto test = [&](int i) {
        if (found || i >= limit || i == self) return;
        const float* b = &J.TriangleBounds[(size_t)i * 6];
        if (b[1] < lo[0] || b[0] > hi[0] || b[3] < lo[1] || b[2] > hi[1] || b[5] < lo[2] || b[4] > hi[2]) return;
        found = trianglesCross(t, T.list[i]);
    };
    if (!found && !(J.IndexedList == T.list && J.IndexedCount == T.n && J.TriangleBoxes.near(lo, hi, test)))
        for (int i = 0; i < limit && !found; i++) test(i);
    return found;
}

// Drops the triangles marked, keeping the order, and files the rest again.
void dropMarked(Band& T, const std::vector<char>& drop)
{
    int w = 0;
    const int m = T.n;
    for (int i = 0; i < m; i++) {
        if (drop[(size_t)i]) continue;
        if (w != i)
            for (int k = 0; k < 3; k++) T.list[w][k] = T.list[i][k];
        w++;
    }
    T.n = w;
    T.reindex();
}

// The edges of the seam and their faces: the edges of First and Second between two loop points
// (a rim edge has one face, a chord across a face strip two) and the triangles'.
struct SeamEdges {
    JunctionCells cells;  // the points so far; coinciding points are one
    std::vector<CVector> at;
    std::unordered_map<uint64_t, int> uses;

    // The first point so far that coincides with p, or -1.
    int known(const CVector& p) const
    {
        int found = -1;
        cells.near(p, [&](int i) {
            if (co(at[(size_t)i], p) && (found < 0 || i < found)) found = i;
        });
        return found;
    }
    int id(const CVector& p)
    {
        const int k = known(p);
        if (k >= 0) return k;
        cells.add(p, (int)at.size());
        at.push_back(p);
        return (int)at.size() - 1;
    }
    static uint64_t key(int a, int b)
    {
        return a < b ? ((uint64_t)a << 32) | (uint32_t)b : ((uint64_t)b << 32) | (uint32_t)a;
    }
    int count(int a, int b) const
    {
        auto it = uses.find(key(a, b));
        return it == uses.end() ? 0 : it->second;
    }
    SeamEdges(Junction& J, const Band& T, std::initializer_list<std::pair<int, int>> loops)
    {
        cells.clear(2.0f * std::sqrt(SMALLF));
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (const auto& x : loops) {
            const LoopRef L{J, x.first, x.second};
            for (int i = 0; i < L.count(); i++) {
                id(L.p(i));
                const float c[3] = {L.p(i).x, L.p(i).y, L.p(i).z};
                for (int k = 0; k < 3; k++) lo[k] = std::fmin(lo[k], c[k]), hi[k] = std::fmax(hi[k], c[k]);
            }
        }
        // A vertex beyond the loops' box (grown by the coincidence distance) is no loop point.
        const float m = 2.0f * std::sqrt(SMALLF);
        auto inBox = [&](const CVector& p) {
            return p.x >= lo[0] - m && p.x <= hi[0] + m && p.y >= lo[1] - m && p.y <= hi[1] + m && p.z >= lo[2] - m &&
                   p.z <= hi[2] + m;
        };
        std::vector<int> point;
        for (CObject3D* o : {J.First, J.Second}) {
            if (!o) continue;
            point.resize((size_t)o->nVertices);
            for (int i = 0; i < o->nVertices; i++)
                point[(size_t)i] = inBox(o->Vertices[i].Calc) ? known(o->Vertices[i].Calc) : -1;
            for (int j = 0; j < o->nFaces; j++) {
                const CFace& f = o->Faces[j];
                const int v[3] = {point[(size_t)f.v0], point[(size_t)f.v1], point[(size_t)f.v2]};
                for (int k = 0; k < 3; k++)
                    if (v[k] >= 0 && v[(k + 1) % 3] >= 0 && v[k] != v[(k + 1) % 3]) {
                        uses[key(v[k], v[(k + 1) % 3])]++;
                        ofInputs[key(v[k], v[(k + 1) % 3])] = 1;
                    }
            }
        }
        corners.resize((size_t)T.n);
        for (int t = 0; t < T.n; t++) {
            for (int k = 0; k < 3; k++) corners[(size_t)t][(size_t)k] = id(T.list[t][k]);
            const std::array<int, 3>& c = corners[(size_t)t];
            for (int k = 0; k < 3; k++) uses[key(c[(size_t)k], c[(size_t)(k + 1) % 3])]++;
        }
    }
    std::vector<std::array<int, 3>> corners;  // the triangles' points
    std::unordered_map<uint64_t, char> ofInputs;  // the edges of First and Second
};

// The least area triangulation of the polygon of points p (closed by its last edge to its first)
// whose triangles cross nothing and whose inner edges are new edges; false when there is none.
bool fillHole(Junction& J, Band& T, SeamEdges& E, const std::vector<int>& p)
{
    const int k = (int)p.size();
    const float inf = 1e30f;
    std::vector<float> W((size_t)k * k, inf);
    std::vector<int> Mid((size_t)k * k, -1);
    for (int i = 0; i + 1 < k; i++) W[(size_t)i * k + i + 1] = 0;
    auto diagonalFree = [&](int i, int j) {
        const int a = p[(size_t)i], b = p[(size_t)j];
        return j - i < 2 || (i == 0 && j == k - 1) || (a != b && E.count(a, b) == 0);
    };
    for (int len = 2; len < k; len++)
        for (int i = 0; i + len < k; i++) {
            const int j = i + len;
            if (!diagonalFree(i, j)) continue;
            for (int m = i + 1; m < j; m++) {
                const float c = W[(size_t)i * k + m] + W[(size_t)m * k + j];
                if (!(c < W[(size_t)i * k + j])) continue;
                const CVector tri[3] = {E.at[(size_t)p[(size_t)i]], E.at[(size_t)p[(size_t)m]],
                                        E.at[(size_t)p[(size_t)j]]};
                const CVector n = vcross(vsub(tri[1], tri[0]), vsub(tri[2], tri[0]));
                const float area = 0.5f * std::sqrt(vdot(n, n));
                if (!(area > 0) || co(tri[0], tri[1]) || co(tri[1], tri[2]) || co(tri[2], tri[0])) continue;
                if (!(c + area < W[(size_t)i * k + j])) continue;
                if (crossesAny(J, T, tri, T.n, -1, true)) continue;
                W[(size_t)i * k + j] = c + area;
                Mid[(size_t)i * k + j] = m;
            }
        }
    if (!(W[(size_t)k - 1] < inf)) return false;
    std::vector<std::array<int, 3>> made;
    std::vector<std::pair<int, int>> todo{{0, k - 1}};
    while (!todo.empty()) {
        const auto r = todo.back();
        todo.pop_back();
        const int m = Mid[(size_t)r.first * k + r.second];
        if (m < 0) continue;
        made.push_back({p[(size_t)r.first], p[(size_t)m], p[(size_t)r.second]});
        todo.push_back({r.first, m});
        todo.push_back({m, r.second});
    }
    // No room left in the list: the hole stays open. Nor when two of its triangles cross, or would
    // give an edge a third face (a hole that passes a point twice).
    if (T.n + (int)made.size() > Junction::MAX_TRIANGLES) return false;
    std::unordered_map<uint64_t, int> more;
    for (const auto& t : made)
        for (int e = 0; e < 3; e++) {
            const int a = t[(size_t)e], b = t[(size_t)(e + 1) % 3];
            if (E.count(a, b) + ++more[SeamEdges::key(a, b)] > 2) return false;
        }
    for (size_t x = 0; x < made.size(); x++)
        for (size_t y = x + 1; y < made.size(); y++) {
            const CVector t[3] = {E.at[(size_t)made[x][0]], E.at[(size_t)made[x][1]], E.at[(size_t)made[x][2]]};
            const CVector u[3] = {E.at[(size_t)made[y][0]], E.at[(size_t)made[y][1]], E.at[(size_t)made[y][2]]};
            if (trianglesCross(t, u)) return false;
        }
    for (const auto& t : made) {
        T.write(E.at[(size_t)t[0]], E.at[(size_t)t[1]], E.at[(size_t)t[2]]);
        T.keep();
        for (int e = 0; e < 3; e++) E.uses[SeamEdges::key(t[(size_t)e], t[(size_t)(e + 1) % 3])]++;
    }
    return true;
}

// A hole that passes a point twice is two holes that touch there: each is filled by itself.
bool fillHoles(Junction& J, Band& T, SeamEdges& E, std::vector<int> p)
{
    std::vector<std::vector<int>> parts;
    for (bool split = true; split;) {
        split = false;
        for (size_t i = 0; i < p.size() && !split; i++)
            for (size_t j = i + 1; j < p.size() && !split; j++)
                if (p[i] == p[j]) {
                    parts.emplace_back(p.begin() + (long)i, p.begin() + (long)j);
                    p.erase(p.begin() + (long)i, p.begin() + (long)j);
                    split = true;
                }
    }
    parts.push_back(p);
    bool all = true;
    for (const std::vector<int>& q : parts)
        if (q.size() >= 3) all = fillHole(J, T, E, q) && all;
        else all = all && q.size() != 1;
    return all;
}

// The seam's repair after the filling phases, which leave gaps between rims of unlike shape, may
// give an edge three faces, and keep triangles that cross each other within their margins. The
// crossing triangles go, and those on an edge of three or more faces; then every hole of the seam (a cycle
// of edges met once, counting each rim edge's own face) of at most 96 points is filled by the
// triangulation of least area whose triangles cross nothing and add no third face to an edge; the
// triangles along a hole that cannot be filled so (or a chain of such edges that does not close)
// go, and the larger hole is tried again, four rounds at most. A seam the phases closed cleanly is
// left as it is.
void closeSeam(Junction& J, Band& T, std::initializer_list<std::pair<int, int>> loops)
{
    // The stitching is over: the loops' lookups go (so the triangles kept from here on note no
    // corner points), the triangles' stay or are filed again.
    forgetLoops(J);
    if (T.n == 0) return;
    if (J.IndexedList != T.list || J.IndexedCount != T.n) T.reindex();
    {
        std::vector<char> drop((size_t)T.n, 0);
        bool any = false;
        // (Each was tested against the objects when it was kept, with margins that hold there.)
        for (int i = 0; i < T.n; i++) any |= (drop[(size_t)i] = crossesAny(J, T, T.list[i], i, i, false)) != 0;
        if (any) dropMarked(T, drop);
    }
    for (int round = 0; round < 5; round++) {
        SeamEdges E(J, T, loops);
        std::vector<char> drop((size_t)T.n, 0);
        bool any = false;
        // The triangles with an edge of more than two faces, or along one of the edges listed.
        auto dropAlong = [&](const std::vector<uint64_t>& edges, bool overfull) {
            std::unordered_map<uint64_t, char> bad;
            for (uint64_t e : edges) bad[e] = 1;
            for (int t = 0; t < (int)E.corners.size(); t++)
                for (int k = 0; k < 3; k++) {
                    const std::array<int, 3>& c = E.corners[(size_t)t];
                    const uint64_t e = SeamEdges::key(c[(size_t)k], c[(size_t)(k + 1) % 3]);
                    if (bad.count(e) || (overfull && E.uses[e] > 2)) any |= (drop[(size_t)t] = 1) != 0;
                }
        };
        bool overfull = false;
        for (const auto& u : E.uses) overfull = overfull || u.second > 2;
        if (overfull) dropAlong({}, true);
        if (any) {
            if (round == 4) break;
            dropMarked(T, drop);
            continue;
        }
        std::map<int, std::vector<int>> open;
        for (const auto& u : E.uses)
            if (u.second == 1) {
                const int a = (int)(u.first >> 32), b = (int)(u.first & 0xffffffffu);
                open[a].push_back(b);
                open[b].push_back(a);
            }
        if (open.empty()) return;
        for (auto& o : open) std::sort(o.second.begin(), o.second.end());
        std::unordered_map<uint64_t, char> walked;
        std::vector<uint64_t> failed;
        for (const auto& start : open) {
            const int s0 = start.first;
            for (int first : start.second) {
                if (walked.count(SeamEdges::key(s0, first))) continue;
                // The chain through edge s0-first, turning at each point to its first edge not walked.
                std::vector<int> cycle{s0};
                std::vector<uint64_t> chain{SeamEdges::key(s0, first)};
                walked[chain.back()] = 1;
                int prev = s0, cur = first;
                bool closed = false;
                while ((int)cycle.size() <= 96) {
                    if (cur == s0) {
                        closed = true;
                        break;
                    }
                    cycle.push_back(cur);
                    int next = -1;
                    for (int nb : open[cur])
                        if (nb != prev && !walked.count(SeamEdges::key(cur, nb))) {
                            next = nb;
                            break;
                        }
                    if (next < 0) break;
                    chain.push_back(SeamEdges::key(cur, next));
                    walked[chain.back()] = 1;
                    prev = cur;
                    cur = next;
                }
                // A cycle of the objects' edges alone (a rim the band does not reach) is no hole of
                // the seam: the junction does not cap a rim.
                bool band = false;
                for (uint64_t e : chain) band = band || !E.ofInputs.count(e);
                if (!band) continue;
                if (closed && fillHoles(J, T, E, cycle)) continue;
                failed.insert(failed.end(), chain.begin(), chain.end());
            }
        }
        if (failed.empty() || round == 4) return;
        drop.assign((size_t)T.n, 0);
        dropAlong(failed, false);
        if (!any) return;
        dropMarked(T, drop);
    }
}

// The result object of a triangle list (the corners are world positions; the object stands at the
// origin without rotation).
CObject3D* junctionObject(const Tri* list, int n, short texture)
{
    CObject3D* R = new CObject3D;
    R->Init(3 * n, n);
    // The allocation leaves the records as they come: every field the junction does not set is
    // that of a cleared record (mapping, colour, marks), not whatever the memory held.
    if (n > 0) {
        std::memset(static_cast<void*>(R->Vertices), 0, sizeof(CVertex) * (size_t)R->nVertices);
        std::memset(static_cast<void*>(R->Faces), 0, sizeof(CFace) * (size_t)R->nFaces);
    }
    for (int t = 0; t < n; t++) {
        for (int k = 0; k < 3; k++) R->Vertices[3 * t + k].Stok = list[t][k];
        CFace& f = R->Faces[t];
        f.Init(3 * t, 3 * t + 1, 3 * t + 2);  // tags and flag bytes stay cleared
        f.nT = texture;
    }
    R->SetFaces();
    R->CalculateNormals(-1);
    R->Status = 2;
    R->Coo.Init(0, 0, 0);
    R->Rot.Init(0, 0, 0);
    std::strcpy(R->Name, "JUNCTION");
    resetobjecttags(R);
    for (int i = 0; i < R->nVertices; i++) R->Vertices[i].tag = R->Vertices[i].tag2 = 0;
    R->Status2 = 2;
    R->Group = Scene.SceneId;
    R->Modified = 1;
    R->Calculate();
    return R;
}

// Selects the vertices of o whose world position coincides with a point of the list.
void selectOn(CObject3D* o, const std::vector<CVector>& points)
{
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        for (const CVector& p : points)
            if (co(v.Calc, p)) {
                v.tag2 = 1;
                break;
            }
    }
}

void clearSelection(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 0;
}

// Box b overlaps box a shrunk by 0.9 towards its centre.
bool overlapsShrunk(const CVector a[2], const CVector b[2])
{
    const float amin[3] = {a[0].x, a[0].y, a[0].z}, amax[3] = {a[1].x, a[1].y, a[1].z};
    const float bmin[3] = {b[0].x, b[0].y, b[0].z}, bmax[3] = {b[1].x, b[1].y, b[1].z};
    for (int k = 0; k < 3; k++) {
        const float c = (amin[k] + amax[k]) * 0.5f;
        const float lo = (amin[k] - c) * 0.9f + c, hi = (amax[k] - c) * 0.9f + c;
        if (!((bmin[k] <= hi || bmax[k] <= hi) && (lo <= bmin[k] || lo <= bmax[k]))) return false;
    }
    return true;
}

void freeWhole(CObject3D* o)
{
    if (o) ReleaseObject(o);
}

// The lookups of one stitch of First and Second: the border records by their ends, the faces by
// their boxes, a new generation of getArr's answers.
void indexStitch(Junction& J)
{
    J.EdgeCells.clear(2.0f * std::sqrt(SMALLF));
    for (int i = 0; i < J.nEdges; i++) {
        J.EdgeCells.add(J.Edges[i].start, i);
        J.EdgeCells.add(J.Edges[i].end, i);
    }
    J.EdgeCellsFor = J.nEdges;
    CObject3D* const objects[2] = {J.First, J.Second};
    for (int k = 0; k < 2; k++) {
        CObject3D* o = objects[k];
        J.FaceBounds[k].resize((size_t)o->nFaces * 6);
        for (int j = 0; j < o->nFaces; j++) faceBounds(o, j, &J.FaceBounds[k][(size_t)j * 6]);
        J.FaceBoxes[k].build(J.FaceBounds[k].data(), o->nFaces);
        J.FaceBoxesOf[k] = o;
    }
    if (J.ArrAnswers.empty()) J.ArrAnswers.assign((size_t)1 << 16, Junction::ArrAnswer{{0, 0, 0, 0, 0, 0}, -1, 0});
    J.ArrGeneration++;
}

// Whatever the stitch answers, its lookups are of that stitch only.
struct Unindex {
    Junction& J;
    ~Unindex()
    {
        J.EdgeCellsFor = -1;
        J.FaceBoxesOf[0] = J.FaceBoxesOf[1] = nullptr;
        forgetLoops(J);
        J.Joins.list = nullptr;
    }
};

// The two halves of a junction of two loops each are stitched apart, so where they touch an edge
// may get a third face, or a triangle of one cross one of the other. The seam of both is mended
// at once (with both loops of each object uploaded again); a seam the halves left clean is left as
// it was. Null when the mending would pass the list's capacity (then the halves stand).
CObject3D* mendHalves(Junction& J, CObject3D* first, CObject3D* second, const std::vector<CVector> (&copy)[2][2],
                      CObject3D* R1, CObject3D* R2, short texture)
{
    CObject3D* const objects[2] = {first, second};
    std::vector<int> tags[2], selection[2];
    for (int k = 0; k < 2; k++) {
        for (int j = 0; j < objects[k]->nFaces; j++) tags[k].push_back(objects[k]->Faces[j].tag);
        for (int i = 0; i < objects[k]->nVertices; i++) selection[k].push_back(objects[k]->Vertices[i].tag2);
        clearSelection(objects[k]);
        selectOn(objects[k], copy[k][0]);
        selectOn(objects[k], copy[k][1]);
    }
    J.nEdges = 0;
    J.nPoints[0][0] = J.nPoints[0][1] = J.nPoints[1][0] = J.nPoints[1][1] = 0;
    CObject3D* R = nullptr;
    if (J.ARRupload(first, 0, first->Status != 0 ? 1.0f : -1.0f) == 2 &&
        J.ARRupload(second, 1, second->Status != 0 ? 1.0f : -1.0f) == 2) {
        indexStitch(J);
        Unindex forget{J};
        std::unique_ptr<Tri[]> storage(new Tri[Junction::MAX_TRIANGLES]);
        Band T(J, storage.get());
        for (CObject3D* h : {R1, R2})
            for (int f = 0; f < h->nFaces && !T.full; f++) {
                const CFace& F = h->Faces[f];
                if (T.write(h->Vertices[F.v0].Stok, h->Vertices[F.v1].Stok, h->Vertices[F.v2].Stok)) T.keep();
            }
        const std::vector<std::array<CVector, 3>> before = [&] {
            std::vector<std::array<CVector, 3>> b;
            for (int t = 0; t < T.n; t++) b.push_back({T.list[t][0], T.list[t][1], T.list[t][2]});
            return b;
        }();
        if (!T.full) closeSeam(J, T, {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
        bool changed = T.n != (int)before.size();
        for (int t = 0; t < T.n && !changed; t++)
            for (int k = 0; k < 3; k++)
                changed = changed || std::memcmp(&T.list[t][k], &before[(size_t)t][(size_t)k], sizeof(CVector)) != 0;
        if (!T.full && changed) {
            orientLikeInputs(J, T);
            R = junctionObject(T.list, T.n, texture);
        }
    }
    // The objects as the second half left them.
    for (int k = 0; k < 2; k++) {
        for (int j = 0; j < objects[k]->nFaces; j++) objects[k]->Faces[j].tag = tags[k][(size_t)j];
        for (int i = 0; i < objects[k]->nVertices; i++) objects[k]->Vertices[i].tag2 = selection[k][(size_t)i];
    }
    return R;
}


}  // namespace

// ------------------------------------------------------------------------- the triangle tests

bool Junction::Tri2Tri(const CVector& A, const CVector& B, const CVector& C, const CVector& P, const CVector& Q)
{
    return (co(A, P) && co(B, Q)) || (co(B, P) && co(C, Q)) || (co(C, P) && co(A, Q)) || (co(B, P) && co(A, Q)) ||
           (co(C, P) && co(B, Q)) || (co(A, P) && co(C, Q));
}

bool Junction::Tri2TriOR(const CVector& A, const CVector& B, const CVector& C, const CVector& P, const CVector& Q)
{
    return (co(A, P) && co(B, Q)) || (co(B, P) && co(C, Q)) || (co(C, P) && co(A, Q));
}

bool Junction::edgeexistnext(Triangle* list, int n, const CVector& P, const CVector& Q)
{
    bool found = false;
    auto test = [&](int i) { found = found || Tri2TriOR(list[i][0], list[i][1], list[i][2], P, Q); };
    if (!eachTriangleNear(*this, list, n, P, test))
        for (int i = 0; i < n && !found; i++) test(i);
    return found;
}

int Junction::getArr(const CVector& P, const CVector& Q)
{
    auto two = [&](int i) {
        const JunctionEdge& e = Edges[i];
        return co(P, e.start) + co(P, e.end) + co(Q, e.start) + co(Q, e.end) == 2;
    };
    if (EdgeCellsFor != nEdges) {
        for (int i = 0; i < nEdges; i++)
            if (two(i)) return i;
        return -1;
    }
    const float key[6] = {P.x, P.y, P.z, Q.x, Q.y, Q.z};
    uint32_t bits[6];
    std::memcpy(bits, key, sizeof bits);
    uint64_t h = 1469598103934665603ULL;
    for (uint32_t b : bits) h = (h ^ b) * 1099511628211ULL;
    ArrAnswer& memo = ArrAnswers[(size_t)(h & (ArrAnswers.size() - 1))];
    if (memo.generation == ArrGeneration && std::memcmp(memo.key, key, sizeof key) == 0) return memo.value;
    // A record two of whose coincidences hold has an end at P or at Q: the first such record.
    int best = -1;
    auto test = [&](int i) {
        if ((best < 0 || i < best) && i < nEdges && two(i)) best = i;
    };
    EdgeCells.near(P, test);
    EdgeCells.near(Q, test);
    std::memcpy(memo.key, key, sizeof key);
    memo.value = best;
    memo.generation = ArrGeneration;
    return best;
}

bool Junction::getOcc(Triangle* list, int n, const CVector& P, int a, int l)
{
    if (a < 0 || a > 1 || l < 0 || l > 1) return true;
    for (int i = 0; i < n; i++) {
        if (!(co(list[i][0], P) || co(list[i][1], P) || co(list[i][2], P)) || nPoints[a][l] <= 0) continue;
        for (int k = 0; k < nPoints[a][l]; k++)
            if (co(Points[a][l][k], list[i][1]) || co(Points[a][l][k], list[i][2])) return false;
    }
    return true;
}

namespace {

// The crossing of segment PQ with the plane of ABC and its three edge measures, n being
// normalOf(A, B, C) (the tests of one triangle against several segments make it once); false when
// the triangle is degenerate or the ends do not lie strictly on opposite sides.
bool crossingN(const CVector& n, const CVector& A, const CVector& B, const CVector& C, const CVector& P,
               const CVector& Q, float m[3])
{
    if (n.x == 0 && n.y == 0 && n.z == 0) return false;
    const float sP = vdot(n, P) - vdot(n, A), sQ = vdot(n, Q) - vdot(n, A);
    if (!(sP * sQ < 0)) return false;
    const CVector X = vadd(P, vscale(vsub(Q, P), sP / (sP - sQ)));
    // Each measure is the crossing's distance from an edge's line (the cross product divided by the
    // edge's length), so that the margins mean the same at every scale: measured raw, the margin
    // of the two-sided test let triangles of a small mesh overlap by a good part of their size.
    const CVector e[3] = {vsub(B, A), vsub(C, B), vsub(A, C)};
    const CVector* o[3] = {&A, &B, &C};
    for (int k = 0; k < 3; k++) {
        const float l = std::sqrt(vdot(e[k], e[k]));
        m[k] = l > 0 ? vdot(vcross(vsub(X, *o[k]), e[k]), n) / l : 0.0f;
    }
    return true;
}

// Intersect3 and TriArr with the triangle's normal given.
bool intersect3N(const CVector& n, const CVector& A, const CVector& B, const CVector& C, const CVector& P,
                 const CVector& Q)
{
    float m[3];
    if (!crossingN(n, A, B, C, P, Q, m)) return false;
    return m[0] < -SMALLF && m[1] < -SMALLF && m[2] < -SMALLF;
}

bool triArrN(const CVector& n, const CVector& A, const CVector& B, const CVector& C, const CVector& P,
             const CVector& Q)
{
    float m[3];
    if (!crossingN(n, A, B, C, P, Q, m)) return false;
    return (m[0] > SMALLF2 && m[1] > SMALLF2 && m[2] > SMALLF2) || (m[0] < -SMALLF2 && m[1] < -SMALLF2 && m[2] < -SMALLF2);
}

}  // namespace

bool Junction::Intersect3(const CVector& A, const CVector& B, const CVector& C, const CVector& P, const CVector& Q)
{
    return intersect3N(normalOf(A, B, C), A, B, C, P, Q);
}

bool Junction::TriArr(const CVector& A, const CVector& B, const CVector& C, const CVector& P, const CVector& Q)
{
    return triArrN(normalOf(A, B, C), A, B, C, P, Q);
}

bool Junction::TriTri(const CVector& A, const CVector& B, const CVector& C, const CVector& P, const CVector& Q,
                      const CVector& R)
{
    int same = 0;
    for (const CVector* x : {&A, &B, &C})
        for (const CVector* y : {&P, &Q, &R}) same += co(*x, *y);
    if (same == 3) return true;
    const CVector n = normalOf(A, B, C);
    if (triArrN(n, A, B, C, P, Q) || triArrN(n, A, B, C, Q, R) || triArrN(n, A, B, C, R, P)) return true;
    const CVector m = normalOf(P, Q, R);
    return triArrN(m, P, Q, R, A, B) || triArrN(m, P, Q, R, B, C) || triArrN(m, P, Q, R, C, A);
}

namespace {

// The face's box, bounds (min x, max x, min y, ...) as fmin and fmax give them.
void faceBounds(const CObject3D* object, int j, float b[6])
{
    const CFace& f = object->Faces[j];
    const CVector& V0 = object->Vertices[f.v0].Calc;
    const CVector& V1 = object->Vertices[f.v1].Calc;
    const CVector& V2 = object->Vertices[f.v2].Calc;
    b[0] = std::fmin(V0.x, std::fmin(V1.x, V2.x));
    b[1] = std::fmax(V0.x, std::fmax(V1.x, V2.x));
    b[2] = std::fmin(V0.y, std::fmin(V1.y, V2.y));
    b[3] = std::fmax(V0.y, std::fmax(V1.y, V2.y));
    b[4] = std::fmin(V0.z, std::fmin(V1.z, V2.z));
    b[5] = std::fmax(V0.z, std::fmax(V1.z, V2.z));
}

// Face j of the object, of bounds b, pierces triangle ABC (or ABC pierces it); lo and hi bound ABC,
// nt is its normal.
bool piercedBy(const CVector& nt, CObject3D* object, int j, const float b[6], const float lo[3], const float hi[3],
               const CVector& A, const CVector& B, const CVector& C)
{
    if (b[1] < lo[0] || b[0] > hi[0] || b[3] < lo[1] || b[2] > hi[1] || b[5] < lo[2] || b[4] > hi[2]) return false;
    const CFace& f = object->Faces[j];
    const CVector& V0 = object->Vertices[f.v0].Calc;
    const CVector& V1 = object->Vertices[f.v1].Calc;
    const CVector& V2 = object->Vertices[f.v2].Calc;
    // Intersect3 both ways, each triangle's normal made once.
    const CVector nf = normalOf(V0, V1, V2);
    if (intersect3N(nf, V0, V1, V2, A, B) || intersect3N(nf, V0, V1, V2, B, C) || intersect3N(nf, V0, V1, V2, C, A))
        return true;
    return intersect3N(nt, A, B, C, V0, V1) || intersect3N(nt, A, B, C, V1, V2) || intersect3N(nt, A, B, C, V2, V0);
}

}  // namespace

bool Junction::Intersect(CObject3D* object, const CVector& A, const CVector& B, const CVector& C)
{
    if (!object) return false;
    // A piercing point lies in both triangles, so faces whose box misses the candidate's are skipped.
    const float lo[3] = {std::fmin(A.x, std::fmin(B.x, C.x)), std::fmin(A.y, std::fmin(B.y, C.y)),
                         std::fmin(A.z, std::fmin(B.z, C.z))};
    const float hi[3] = {std::fmax(A.x, std::fmax(B.x, C.x)), std::fmax(A.y, std::fmax(B.y, C.y)),
                         std::fmax(A.z, std::fmax(B.z, C.z))};
    bool pierced = false;
    const CVector nt = normalOf(A, B, C);
    const int k = object == FaceBoxesOf[0] ? 0 : object == FaceBoxesOf[1] ? 1 : -1;
    if (k >= 0) {
        auto face = [&](int j) {
            pierced = pierced || piercedBy(nt, object, j, &FaceBounds[k][(size_t)j * 6], lo, hi, A, B, C);
        };
        float glo[3], ghi[3];
        boxOf(A, B, C, glo, ghi);
        FaceBoxes[k].near(glo, ghi, FaceBounds[k].data(), face);
        return pierced;
    }
    for (int j = 0; j < object->nFaces && !pierced; j++) {
        float b[6];
        faceBounds(object, j, b);
        pierced = piercedBy(nt, object, j, b, lo, hi, A, B, C);
    }
    return pierced;
}


bool Junction::triexist(Triangle* list, int n)
{
    const CVector &A = list[n][0], &B = list[n][1], &C = list[n][2];
    // The corner tests come first: they are the cheapest, and the answer is the same.
    if (co(A, B) || co(B, C) || co(C, A)) return true;
    if (Intersect(Second, A, B, C) || Intersect(First, A, B, C)) return true;
    bool found = false;
    float lo[3], hi[3];
    boxOf(A, B, C, lo, hi);
    // Triangles that cross or share their corners have grown boxes that meet.
    auto meets = [&](int i) {
        const float* b = &TriangleBounds[(size_t)i * 6];
        return !(b[1] < lo[0] || b[0] > hi[0] || b[3] < lo[1] || b[2] > hi[1] || b[5] < lo[2] || b[4] > hi[2]);
    };
    auto test = [&](int i) {
        found = found || (i < n && meets(i) && TriTri(list[i][0], list[i][1], list[i][2], A, B, C));
    };
    if (IndexedList == list && IndexedCount == n && TriangleBoxes.near(lo, hi, test)) return found;
    for (int i = 0; i < n && !found; i++) found = TriTri(list[i][0], list[i][1], list[i][2], A, B, C);
    return found;
}

namespace {

// Two different triangles i and j, i with edge p-q and j with edge r-s.
bool pairWith(Junction& J, Tri* list, int n, const CVector& p, const CVector& q, const CVector& r, const CVector& s)
{
    int i = -1, j = -1;
    const int ci = countEdge(J, list, n, p, q, &i), cj = countEdge(J, list, n, r, s, &j);
    if (ci == 0 || cj == 0) return false;
    return !(ci == 1 && cj == 1 && i == j);
}

}  // namespace

bool Junction::incorrect(Triangle* list, int n, const CVector& A, const CVector& B, const CVector& C)
{
    if (getArr(A, B) >= 0 && pairWith(*this, list, n, A, C, B, C)) return false;
    if (getArr(B, C) >= 0 && pairWith(*this, list, n, A, B, A, C)) return false;
    if (getArr(C, A) >= 0 && pairWith(*this, list, n, C, B, A, B)) return false;
    return true;
}

bool Junction::complet(Triangle* list, int n, const CVector& A, const CVector& B, const CVector& C)
{
    int c1 = 0, c2 = 0, some = 0;
    const CVector* steps[3][4] = {{&A, &C, &B, &C}, {&A, &B, &A, &C}, {&C, &B, &A, &B}};
    const bool border[3] = {getArr(A, B) >= 0, getArr(B, C) >= 0, getArr(C, A) >= 0};
    for (int s = 0; s < 3; s++) {
        if (!border[s]) continue;
        const int k1 = countEdge(*this, list, n, *steps[s][0], *steps[s][1], &some);
        const int k2 = countEdge(*this, list, n, *steps[s][2], *steps[s][3], &some);
        c1 += k1;
        c2 += k2;
        // Every pair of different triangles is looked at: with two or more, one that has either
        // edge makes a pair.
        if (c1 < 2 && c2 < 2 && n >= 2 && (k1 > 0 || k2 > 0)) return false;
    }
    return true;
}

int Junction::ARRgetCloserNADX(int a, int l, const CVector& P, const CVector& N, const CVector& Q, Triangle*, int)
{
    if (a < 0 || a > 1 || l < 0 || l > 1) return -1;
    const CVector v = unit(vsub(Q, P));
    return nearestPoint(*this, a, l, P, [&](int i) {
        return vdot(N, Normals[a][l][i]) > -0.5f && vdot(unit(vsub(Points[a][l][i], P)), v) < 0.97f;
    });
}

// ------------------------------------------------------------------------- loops

namespace {

// Chains loop (index, l) from the edge record r; true when it closes within the step budget and
// the loop's capacity (the stitching adds one point once the closing point is dropped).
bool chain(Junction& J, int index, int l, int r, int budget, const PointHash& starts, const PointHash& ends)
{
    JunctionEdge& e = J.Edges[r];
    e.taken = 1;
    e.loop = l;
    CVector* P = J.Points[index][l];
    CVector* N = J.Normals[index][l];
    int& c = J.nPoints[index][l];
    P[0] = e.start;
    P[1] = e.end;
    N[0] = N[1] = e.normal;
    c = 2;
    const CVector origin = e.start;
    J.ChainPoint = e.end;
    for (int step = 0; step < budget; step++) {
        int found = -1;
        bool forward = true;
        // The first record not taken that starts (else ends) at the chain point.
        J.Found.clear();
        starts.Query(J.ChainPoint, 0, J.nEdges, J.Found);
        for (size_t k = 0; k < J.Found.size() && found < 0; k++) {
            const int i = J.Found[k];
            if (!J.Edges[i].taken && co(J.Edges[i].start, J.ChainPoint)) found = i;
        }
        J.Found.clear();
        if (found < 0) ends.Query(J.ChainPoint, 0, J.nEdges, J.Found);
        for (size_t k = 0; k < J.Found.size() && found < 0; k++) {
            const int i = J.Found[k];
            if (!J.Edges[i].taken && co(J.Edges[i].end, J.ChainPoint)) found = i, forward = false;
        }
        if (found < 0) return false;
        if (c >= Junction::MAX_POINTS - 1) return false;
        JunctionEdge& f = J.Edges[found];
        f.taken = 1;
        f.loop = l;
        J.ChainPoint = forward ? f.end : f.start;
        J.ChainNormal = f.normal;
        P[c] = J.ChainPoint;
        N[c] = f.normal;
        c++;
        if (co(J.ChainPoint, origin)) return true;
    }
    return false;
}

}  // namespace

namespace {

// Appends the object's open edges between selected vertices as object `index` (see ARRupload):
// their number, or -1 when they would pass the table.
int uploadEdges(Junction& J, CObject3D* object, int index, float orientation)
{
    J.EdgeCellsFor = -1;
    object->Calculate();
    int k = 0;
    for (int j = 0; j < object->nFaces; j++) {
        CFace& f = object->Faces[j];
        const int c[3] = {f.v0, f.v1, f.v2};
        const int nb[3] = {f.f01, f.f12, f.f20};
        f.tag = object->Vertices[c[0]].tag2 != 0 || object->Vertices[c[1]].tag2 != 0 || object->Vertices[c[2]].tag2 != 0;
        for (int e = 0; e < 3; e++) {
            const CVertex& a = object->Vertices[c[e]];
            const CVertex& b = object->Vertices[c[(e + 1) % 3]];
            if (nb[e] >= 0 || a.tag2 == 0 || b.tag2 == 0) continue;
            if (J.nEdges >= Junction::MAX_EDGES) return -1;
            JunctionEdge& r = J.Edges[J.nEdges++];
            r.start = orientation < 0 ? a.Calc : b.Calc;
            r.end = orientation < 0 ? b.Calc : a.Calc;
            r.normal = f.NormCalc;
            r.taken = 0;
            r.loop = -1;
            r.object = index;
            k++;
        }
    }
    return k;
}

}  // namespace

int Junction::ARRupload(CObject3D* object, int index, float orientation)
{
    std::lock_guard<std::recursive_mutex> hold(junctionLock());
    if (!object || index < 0 || index > 1) return 0;
    const int first = nEdges;
    // More border edges than the table holds: no junction.
    const int k = uploadEdges(*this, object, index, orientation);
    if (k <= 0) return 0;
    nPoints[index][1] = 0;
    PointHash starts, ends;
    starts.Build(&Edges[0].start, sizeof(JunctionEdge), nEdges, std::sqrt(SMALLF));
    ends.Build(&Edges[0].end, sizeof(JunctionEdge), nEdges, std::sqrt(SMALLF));
    if (!chain(*this, index, 0, first, 2 * k, starts, ends)) return 0;
    int next = -1;
    for (int i = first; i < nEdges && next < 0; i++)
        if (!Edges[i].taken) next = i;
    if (next < 0) return 1;
    return chain(*this, index, 1, next, 2 * k, starts, ends) ? 2 : 0;
}

int Junction::ARRuploadVoid(CObject3D* object, int index, float orientation)
{
    return ARRupload(object, index, orientation);
}

void Junction::CalcNormals(CObject3D* object, int index, int loop)
{
    if (!object || index < 0 || index > 1 || loop < 0 || loop > 1) return;
    const float sign = object->Status != 0 ? -1.0f : 1.0f;
    // The vertices at each point, in increasing order (the sums are those of a scan of all).
    PointHash at;
    if (object->nVertices > 0)
        at.Build(&object->Vertices[0].Calc, sizeof(CVertex), object->nVertices, std::sqrt(SMALLF));
    for (int i = 0; i < nPoints[index][loop]; i++) {
        CVector s = vmake(0, 0, 0);
        Found.clear();
        at.Query(Points[index][loop][i], 0, object->nVertices, Found);
        for (int v : Found) {
            const CVertex& x = object->Vertices[v];
            if (x.tag2 != 0 && co(x.Calc, Points[index][loop][i])) s = vadd(s, x.NormCalc);
        }
        Normals[index][loop][i] = vscale(unit(s), sign);
    }
}

namespace {

// The scale of the running junction's operands (0: none running).
float activeScale = 0.0f;

// The junction's tolerances (the coincidence distance, the tests' margins, the weld of the
// neighbour tables) are lengths and areas of their own: on a fine or small mesh the coincidence
// distance passed the length of its border edges, and the same halves were refused at one size
// and joined at ten times that size. So the operands are scaled for the run, by the power of two
// that brings their mean edge length to between MEAN_EDGE and twice that, and the result scaled
// back: a shape gives the same junction at any scale (by a power of two, bit for bit), and the
// operands come back bit for bit (a power of two scales a float exactly). The outermost entry
// scales; the calls it makes see the scale standing.
struct Normalised {
    static constexpr float MEAN_EDGE = 0.5f;
    std::vector<CObject3D*> objects;
    float k = 1.0f;
    bool owner = false;

    explicit Normalised(std::initializer_list<CObject3D*> list)
    {
        if (activeScale != 0.0f) return;
        owner = true;
        double sum = 0;
        long long n = 0;
        for (CObject3D* o : list) {
            // An object given twice is scaled once.
            if (std::find(objects.begin(), objects.end(), o) != objects.end()) continue;
            objects.push_back(o);
            for (int j = 0; j < o->nFaces; j++) {
                const CFace& f = o->Faces[j];
                const CVector& a = o->Vertices[f.v0].Stok;
                const CVector& b = o->Vertices[f.v1].Stok;
                const CVector& c = o->Vertices[f.v2].Stok;
                sum += std::sqrt((double)vdist2(a, b)) + std::sqrt((double)vdist2(b, c)) + std::sqrt((double)vdist2(c, a));
                n += 3;
            }
        }
        const double mean = n > 0 ? sum / (double)n : 0.0;
        if (std::isfinite(mean) && mean > 0) {
            int e = 0;
            std::frexp(MEAN_EDGE / mean, &e);  // MEAN_EDGE / mean in [2^(e-1), 2^e)
            e = std::max(-60, std::min(60, e));
            k = std::ldexp(1.0f, e);
        }
        activeScale = k;
        scale(k);
    }
    ~Normalised()
    {
        if (!owner) return;
        scale(1.0f / k);
        activeScale = 0.0f;
    }
    void scale(float f)
    {
        if (f == 1.0f) return;
        for (CObject3D* o : objects) {
            for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vscale(o->Vertices[i].Stok, f);
            o->Coo = vscale(o->Coo, f);
            o->Calculate();
        }
    }
    // The result at the operands' own scale.
    CObject3D* out(CObject3D* r) const
    {
        if (!r || !owner || k == 1.0f) return r;
        for (int i = 0; i < r->nVertices; i++) r->Vertices[i].Stok = vscale(r->Vertices[i].Stok, 1.0f / k);
        r->Calculate();
        return r;
    }
};

}  // namespace

// ------------------------------------------------------------------------- the stitcher

CObject3D* Junction::Do(CObject3D* first, CObject3D* second)
{
    std::lock_guard<std::recursive_mutex> hold(junctionLock());
    nEdges = 0;
    EdgeCellsFor = -1;
    nPoints[0][0] = nPoints[0][1] = nPoints[1][0] = nPoints[1][1] = 0;
    if (!first || !second) return nullptr;
    if (activeScale == 0.0f) {
        Normalised scaled{first, second};
        return scaled.out(Do(first, second));
    }
    First = first;
    Second = second;
    CVector boxes[2][2];
    first->Calculate();
    second->Calculate();
    BoxCalc(first, boxes[0][0], boxes[0][1]);
    BoxCalc(second, boxes[1][0], boxes[1][1]);
    const short texture = first->nFaces > 0 ? first->Faces[0].nT : 0;
    first->SetF012Near();
    second->SetF012Near();
    const int r0 = ARRupload(first, 0, first->Status != 0 ? 1.0f : -1.0f);
    const int r1 = ARRupload(second, 1, second->Status != 0 ? 1.0f : -1.0f);
    if (r0 == 2 && r1 == 2) {
        const CVector c00 = centroid(Points[0][0], nPoints[0][0]);
        const CVector c10 = centroid(Points[1][0], nPoints[1][0]);
        const CVector c11 = centroid(Points[1][1], nPoints[1][1]);
        std::vector<CVector> copy[2][2];
        CVector box[2][2][2];
        for (int a = 0; a < 2; a++)
            for (int l = 0; l < 2; l++) {
                // Loops longer than the copies hold: no junction.
                if (nPoints[a][l] > MAX_COPY) return nullptr;
                copy[a][l].assign(Points[a][l], Points[a][l] + nPoints[a][l]);
                CVector& mn = box[a][l][0];
                CVector& mx = box[a][l][1];
                mn = vmake(10000000, 10000000, 10000000);
                mx = vmake(-10000000, -10000000, -10000000);
                for (const CVector& p : copy[a][l]) {
                    mn.Init(std::fmin(mn.x, p.x), std::fmin(mn.y, p.y), std::fmin(mn.z, p.z));
                    mx.Init(std::fmax(mx.x, p.x), std::fmax(mx.y, p.y), std::fmax(mx.z, p.z));
                }
            }
        if (overlapsShrunk(box[0][0], box[0][1]) || overlapsShrunk(box[1][0], box[1][1]) ||
            overlapsShrunk(box[0][1], box[0][0]) || overlapsShrunk(box[1][1], box[1][0]))
            return nullptr;
        const int pair0 = dist(c00, c10) >= dist(c00, c11) ? 1 : 0;
        clearSelection(first);
        clearSelection(second);
        selectOn(first, copy[0][0]);
        selectOn(second, copy[1][pair0]);
        CObject3D* R1 = Do(first, second);
        clearSelection(first);
        clearSelection(second);
        selectOn(first, copy[0][1]);
        selectOn(second, copy[1][1 - pair0]);
        CObject3D* R2 = Do(first, second);
        if (R1 && R2) {
            if (CObject3D* R = mendHalves(*this, first, second, copy, R1, R2, texture)) {
                freeWhole(R1);
                freeWhole(R2);
                return R;
            }
            R1->Add(R2);
            freeWhole(R2);
            return R1;
        }
        return R1 ? R1 : R2;
    }
    const bool one = r0 == 1 && r1 == 1, branches = r0 == 1 && r1 == 2;
    if (!one && !branches) return nullptr;
    indexStitch(*this);
    Unindex forget{*this};
    std::unique_ptr<Triangle[]> storage(new Triangle[MAX_TRIANGLES]);
    Band T(*this, storage.get());
    if (one) {
        if (!stitchOneOne(*this, T, boxes)) return nullptr;
    } else {
        CVector Nb = vmake(0, 0, 0);
        bool hasNb = false;
        if (!branchBridge(*this, T, boxes, Nb, hasNb)) return nullptr;
        if (!T.full) branchFill(*this, T, Nb, hasNb);
    }
    if (!T.full) {
        if (one) closeSeam(*this, T, {{0, 0}, {1, 0}});
        else closeSeam(*this, T, {{0, 0}, {1, 0}, {1, 1}});
    }
    // A band that would pass the list's capacity gives no junction rather than a partial one.
    if (T.full) return nullptr;
    orientLikeInputs(*this, T);
    return junctionObject(T.list, T.n, texture);
}

// ------------------------------------------------------------------------- the entries

CObject3D* JunctionEdgesClose()
{
    std::lock_guard<std::recursive_mutex> hold(junctionLock());
    const bool added = TOGGLE_ADDED == 1;
    CObject3D** list = added ? Scene.AddedObjects : Scene.WorldObjects;
    const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    const int index[2] = {Scene.CurrentWorldObject, Scene.SecondSelectedObject};
    if (!list) return nullptr;
    CObject3D* operands[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; k++) {
        operands[k] = index[k] >= 0 && index[k] < count ? list[index[k]] : nullptr;
        if (!operands[k]) return nullptr;
    }
    // Welded at the junction's scale, as the stitching works.
    Normalised scaled{operands[0], operands[1]};
    CObject3D* copies[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; k++) {
        CObject3D* o = operands[k];
        copies[k] = ConvertLinearTag2(o);
        if (!copies[k]) {
            freeWhole(copies[0]);
            return nullptr;
        }
    }
    UnselectNonEdges(copies[0]);
    UnselectNonEdges(copies[1]);
    CObject3D* r = JUNK.Do(copies[0], copies[1]);
    if (!r) r = JUNK.Do(copies[1], copies[0]);
    freeWhole(copies[0]);
    freeWhole(copies[1]);
    return scaled.out(r);
}

float distminiU(CObject3D* object, CVector U)
{
    float m = 1000000.0f;
    for (int i = 0; object && i < object->nVertices; i++) m = std::fmin(m, vdot(object->Vertices[i].Calc, U));
    return m;
}

float distmaxiU(CObject3D* object, CVector U)
{
    float m = -1000000.0f;
    for (int i = 0; object && i < object->nVertices; i++) m = std::fmax(m, vdot(object->Vertices[i].Calc, U));
    return m;
}

namespace {

// An object's border loops, copied out of JUNK (closing point dropped), with their centroids.
struct Loops {
    std::vector<std::vector<CVector>> points;
    std::vector<CVector> centre;
    int chosen = 0;
    int count() const { return (int)points.size(); }
};

// Every closed loop of the object's open edges, chained as Junction::ARRupload chains its first
// two (a chain that does not close is left out). Only the loops chosen are joined, so an object
// with more than two holes keeps the others open: extracted two at a time, the holes past the
// second stayed selected and Do joined one rim to two holes (a web across the body). False when
// the object has no closed loop, its border passes the table or a loop passes the copies.
bool extract(CObject3D* o, Loops& L)
{
    SelectVerticesCut(o);
    o->Calculate();
    CVector mn, mx;
    BoxCalc(o, mn, mx);
    JUNK.nEdges = 0;
    JUNK.nPoints[0][0] = JUNK.nPoints[0][1] = 0;
    const int k = uploadEdges(JUNK, o, 0, o->Status != 0 ? 1.0f : -1.0f);
    if (k <= 0) return false;
    PointHash starts, ends;
    starts.Build(&JUNK.Edges[0].start, sizeof(JunctionEdge), JUNK.nEdges, std::sqrt(SMALLF));
    ends.Build(&JUNK.Edges[0].end, sizeof(JunctionEdge), JUNK.nEdges, std::sqrt(SMALLF));
    for (int r = 0; r < JUNK.nEdges; r++) {
        if (JUNK.Edges[r].taken) continue;
        if (!chain(JUNK, 0, 0, r, 2 * k, starts, ends)) continue;
        const int c = JUNK.nPoints[0][0] - 1;
        if (c <= 0) continue;
        if (c > Junction::MAX_COPY) return false;
        L.points.emplace_back(JUNK.Points[0][0], JUNK.Points[0][0] + c);
        L.centre.push_back(centroid(L.points.back().data(), c));
    }
    JUNK.nPoints[0][0] = 0;
    return L.count() > 0;
}

// Only the chosen loop stays selected (of the border vertices SelectVerticesCut selected).
void keepChosen(CObject3D* o, const Loops& L)
{
    const std::vector<CVector>& kept = L.points[(size_t)L.chosen];
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        if (v.tag2 == 0) continue;
        bool on = false;
        for (size_t p = 0; p < kept.size() && !on; p++) on = co(v.Calc, kept[p]);
        if (!on) v.tag2 = 0;
    }
}

// A junction without a triangle joins nothing: no junction (the caller says it could not apply it).
CObject3D* bridged(CObject3D* r)
{
    if (r && r->nFaces == 0) {
        ReleaseObject(r);
        return nullptr;
    }
    return r;
}

int sumVertices(CObject3D* const* objects, int n)
{
    int s = 0;
    for (int i = 0; i < n; i++) s += objects[i]->nVertices;
    return s;
}

int sumFaces(CObject3D* const* objects, int n)
{
    int s = 0;
    for (int i = 0; i < n; i++) s += objects[i]->nFaces;
    return s;
}

// The keys of the objects along the largest axis U of one oriented box round all of them.
void axisKeys(CObject3D* const* objects, int n, float* keys)
{
    CObject3D* all;
    {
        CGenerator gen(sumVertices(objects, n) + 10000, sumFaces(objects, n) + 10000);
        for (int i = 0; i < n; i++) gen.AddCalc(objects[i]);
        all = gen.pResObjet();
    }
    for (int j = 0; j < all->nFaces; j++) all->Faces[j].tag = 0;
    CPOBGenerator pg;
    CPOB* box = pg.POBFrom2(all, 0, 0);
    CVector U = vmake(1, 0, 0);
    if (box) {
        const CVector axes[3] = {box->axis1, box->axis2, box->axis3};
        float best = -1.0f;
        for (int k = 0; k < 3; k++) {
            const float e = box->upper[k] - box->lower[k];
            if (e >= best) best = e, U = axes[k];
        }
        delete box;
    }
    ReleaseObject(all);
    U = unit(U);
    for (int i = 0; i < n; i++) {
        const float mn = distminiU(objects[i], U), mx = distmaxiU(objects[i], U);
        keys[i] = (mn + mx) * 0.5f < mn ? -mn : mn;
    }
}

}  // namespace

CObject3D* JunctionEdgesClose2(CObject3D* a, CObject3D* b)
{
    std::lock_guard<std::recursive_mutex> hold(junctionLock());
    if (!a || !b) return nullptr;
    Normalised scaled{a, b};
    Loops la, lb;
    if (!extract(a, la) || !extract(b, lb)) return nullptr;
    float best = 10000.0f;
    for (int i = 0; i < la.count(); i++)
        for (int j = 0; j < lb.count(); j++) {
            const CVector m = vscale(vadd(la.centre[(size_t)i], lb.centre[(size_t)j]), 0.5f);
            const float d = dist(m, la.centre[(size_t)i]);
            if (d < best) best = d, la.chosen = i, lb.chosen = j;
        }
    keepChosen(a, la);
    keepChosen(b, lb);
    CObject3D* const objects[2] = {a, b};
    float keys[2];
    axisKeys(objects, 2, keys);
    return scaled.out(bridged(keys[0] > keys[1] ? JUNK.Do(a, b) : JUNK.Do(b, a)));
}

CObject3D* JunctionEdgesClose3(CObject3D* a, CObject3D* b, CObject3D* c)
{
    std::lock_guard<std::recursive_mutex> hold(junctionLock());
    if (!a || !b || !c) return nullptr;
    Normalised scaled{a, b, c};
    Loops L[3];
    CObject3D* const objects[3] = {a, b, c};
    for (int k = 0; k < 3; k++)
        if (!extract(objects[k], L[k])) return nullptr;
    float best[3] = {10000.0f, 10000.0f, 10000.0f};
    for (int i = 0; i < L[0].count(); i++)
        for (int j = 0; j < L[1].count(); j++)
            for (int k = 0; k < L[2].count(); k++) {
                const int pick[3] = {i, j, k};
                const CVector m = vscale(
                    vadd(vadd(L[0].centre[(size_t)i], L[1].centre[(size_t)j]), L[2].centre[(size_t)k]), 0.33333334f);
                for (int o = 0; o < 3; o++) {
                    const float d = dist(L[o].centre[(size_t)pick[o]], m);
                    if (d < best[o]) best[o] = d, L[o].chosen = pick[o];
                }
            }
    for (int k = 0; k < 3; k++) keepChosen(objects[k], L[k]);
    // The lone object stands at one end of the axis, apart from the other two: of the two objects
    // at the ends of the keys' order, the one farther from the middle key. Read as "the key above
    // both others" the choice turned on the sign of the box's axis and on the slightest tilt of it
    // (two branches starting level differ by a rounding), so a fork was joined branch to pipe.
    float keys[3];
    axisKeys(objects, 3, keys);
    int order[3] = {0, 1, 2};
    for (int i = 0; i < 3; i++)
        for (int j = i + 1; j < 3; j++)
            if (keys[order[j]] < keys[order[i]]) std::swap(order[i], order[j]);
    const float low = keys[order[1]] - keys[order[0]], high = keys[order[2]] - keys[order[1]];
    int lone = high > low ? order[2] : low > high ? order[0] : 0;
    // Level ends (equal gaps): the first object.
    if (std::fabs(high - low) <= SMALLF2 * (std::fabs(keys[order[2]] - keys[order[0]]) + 1.0f)) lone = 0;
    CObject3D* merged;
    {
        CGenerator gen(sumVertices(objects, 3) + 10000, sumFaces(objects, 3) + 10000);
        for (int k = 0; k < 3; k++)
            if (k != lone) gen.AddCalc(objects[k]);
        merged = gen.pResObjet();
    }
    CObject3D* r = JUNK.Do(objects[lone], merged);
    ReleaseObject(merged);
    return scaled.out(bridged(r));
}
