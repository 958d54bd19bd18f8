// Union, difference and intersection of two closed meshes.
//
// Only the faces of one operand that may meet faces of the other (boxes overlap, neither lies
// wholly beyond the other's plane) are cut, in double precision, and each only where the other
// operand's faces cross it: every such face crosses the face's plane along a segment, and the
// segment's plane splits the convex pieces of the face that the segment reaches (a small binary
// partition of the face routes each segment to them). A cut vertex lies on an edge of the mesh or
// on an earlier cut line of the face and is keyed by that line and the cutting plane, so the
// pieces of one operand share their vertices with their neighbours; each piece's edges then take
// in the vertices that the pieces beyond them made. A piece lies wholly inside, outside or on the
// other surface: pieces on it (coplanar faces) are sorted by the orientation of the face they lie
// on; the others are joined into regions across edges that cannot lie on the other surface and
// through the vertices of uncut faces, and one ray-parity test decides each region. The kept
// pieces of a face are joined again and triangulated once, on the vertices where their outline
// turns (cut lines that only kept the pieces convex leave no vertex behind). The kept faces of
// both operands are welded by position, and the vertices one side made on the seam are inserted
// into the other side's edges, so the result is closed. The same path serves every caller of
// MeshBoolean.
#include "collision/bspvolumic.h"

#include "mesh/vecops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using D3 = std::array<double, 3>;

inline D3 sub(const D3& a, const D3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline D3 add(const D3& a, const D3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline D3 mul(const D3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline double dot(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline D3 cross(const D3& a, const D3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double norm(const D3& a) { return std::sqrt(dot(a, a)); }

struct Box {
    double mn[3], mx[3];
};

inline bool overlap(const Box& a, const Box& b)
{
    for (int k = 0; k < 3; k++)
        if (a.mn[k] > b.mx[k] || b.mn[k] > a.mx[k]) return false;
    return true;
}

// Bounding volume hierarchy over face boxes: flat nodes, leaves of a few faces. The faces are
// sorted along a space-filling curve through their box centres (Morton order, ties by index) and
// each node halves its run of them; boxes are gathered from the leaves up. The order of faces in
// leaves only depends on the input.
struct Bvh {
    struct Node {
        Box box;
        int left = -1, right = -1;  // children; -1 on a leaf
        int first = 0, count = 0;   // faces order[first .. first + count) of a leaf
    };
    std::vector<Node> nodes;
    std::vector<int> order;

    // 21 bits of each coordinate, interleaved.
    static uint64_t spread(uint64_t x)
    {
        x &= 0x1fffff;
        x = (x | x << 32) & 0x1f00000000ffffull;
        x = (x | x << 16) & 0x1f0000ff0000ffull;
        x = (x | x << 8) & 0x100f00f00f00f00full;
        x = (x | x << 4) & 0x10c30c30c30c30c3ull;
        x = (x | x << 2) & 0x1249249249249249ull;
        return x;
    }

    void build(const std::vector<Box>& boxes)
    {
        nodes.clear();
        const size_t n = boxes.size();
        order.resize(n);
        if (n == 0) return;
        double mn[3] = {INFINITY, INFINITY, INFINITY}, mx[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (const Box& b : boxes)
            for (int k = 0; k < 3; k++) {
                mn[k] = std::min(mn[k], b.mn[k] + b.mx[k]);
                mx[k] = std::max(mx[k], b.mn[k] + b.mx[k]);
            }
        std::vector<std::pair<uint64_t, int>> keyed(n), other(n);
        for (size_t i = 0; i < n; i++) {
            uint64_t code = 0;
            for (int k = 0; k < 3; k++) {
                const double span = mx[k] - mn[k];
                const double t = span > 0 ? (boxes[i].mn[k] + boxes[i].mx[k] - mn[k]) / span : 0;
                // Not a number (a face of such coordinates) goes to 0.
                const uint64_t q = t > 0 ? (uint64_t)std::min(t * 2097151.0, 2097151.0) : 0;
                code |= spread(q) << k;
            }
            keyed[i] = {code, (int)i};
        }
        // Radix sort by the code, 11 bits a pass; stable, so equal codes keep the faces' order.
        for (int shift = 0; shift < 66; shift += 11) {
            size_t counts[2049] = {0};
            for (const auto& k : keyed) counts[((k.first >> shift) & 2047) + 1]++;
            for (int d = 0; d < 2048; d++) counts[d + 1] += counts[d];
            for (const auto& k : keyed) other[counts[(k.first >> shift) & 2047]++] = k;
            keyed.swap(other);
        }
        for (size_t i = 0; i < n; i++) order[i] = keyed[i].second;
        nodes.reserve(2 * n / 3 + 2);
        nodes.push_back(Node());
        nodes[0].first = 0;
        nodes[0].count = (int)n;
        // Children follow their parents, so boxes are gathered in reverse.
        for (size_t ni = 0; ni < nodes.size(); ni++) {
            const int first = nodes[ni].first, count = nodes[ni].count;
            if (count <= 4) continue;
            const int half = count / 2;
            const int l = (int)nodes.size();
            nodes.push_back(Node());
            nodes.push_back(Node());
            nodes[(size_t)l].first = first;
            nodes[(size_t)l].count = half;
            nodes[(size_t)l + 1].first = first + half;
            nodes[(size_t)l + 1].count = count - half;
            nodes[ni].left = l;
            nodes[ni].right = l + 1;
        }
        for (size_t ni = nodes.size(); ni-- > 0;) {
            Node& nd = nodes[ni];
            if (nd.left >= 0) {
                const Box &a = nodes[(size_t)nd.left].box, &b = nodes[(size_t)nd.right].box;
                for (int k = 0; k < 3; k++) {
                    nd.box.mn[k] = std::min(a.mn[k], b.mn[k]);
                    nd.box.mx[k] = std::max(a.mx[k], b.mx[k]);
                }
                continue;
            }
            nd.box = boxes[(size_t)order[(size_t)nd.first]];
            for (int i = nd.first + 1; i < nd.first + nd.count; i++)
                for (int k = 0; k < 3; k++) {
                    nd.box.mn[k] = std::min(nd.box.mn[k], boxes[(size_t)order[(size_t)i]].mn[k]);
                    nd.box.mx[k] = std::max(nd.box.mx[k], boxes[(size_t)order[(size_t)i]].mx[k]);
                }
        }
    }
};

// A map from 64-bit keys to ints by open addressing (no key here is all ones).
struct KeyMap {
    std::vector<uint64_t> keys;
    std::vector<int> values;
    size_t mask = 0, count = 0;

    static constexpr uint64_t kEmpty = ~0ull;

    explicit KeyMap(size_t expected = 8) { rehash(2 * expected); }

    size_t slot(uint64_t k) const
    {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdull;
        k ^= k >> 33;
        return (size_t)k & mask;
    }
    void rehash(size_t n)
    {
        size_t cap = 16;
        while (cap < n) cap <<= 1;
        std::vector<uint64_t> oldKeys(cap, kEmpty);
        std::vector<int> oldValues(cap, 0);
        oldKeys.swap(keys);
        oldValues.swap(values);
        mask = cap - 1;
        count = 0;
        for (size_t i = 0; i < oldKeys.size(); i++)
            if (oldKeys[i] != kEmpty) insert(oldKeys[i], oldValues[i]);
    }
    // The value at k, or -1.
    int find(uint64_t k) const
    {
        for (size_t i = slot(k);; i = (i + 1) & mask) {
            if (keys[i] == kEmpty) return -1;
            if (keys[i] == k) return values[i];
        }
    }
    // The value at k, put as 0 when k is not there (valid until the next insertion).
    int& operator[](uint64_t k)
    {
        if (2 * (count + 1) > keys.size()) rehash(2 * keys.size());
        for (size_t i = slot(k);; i = (i + 1) & mask) {
            if (keys[i] == kEmpty) {
                keys[i] = k;
                values[i] = 0;
                count++;
                return values[i];
            }
            if (keys[i] == k) return values[i];
        }
    }
    // The count of k, 0 when it is not there.
    int countOf(uint64_t k) const
    {
        const int v = find(k);
        return v < 0 ? 0 : v;
    }
    // Puts k -> v unless k is there; returns the value k holds.
    int insert(uint64_t k, int v)
    {
        if (2 * (count + 1) > keys.size()) rehash(2 * keys.size());
        for (size_t i = slot(k);; i = (i + 1) & mask) {
            if (keys[i] == kEmpty) {
                keys[i] = k;
                values[i] = v;
                count++;
                return v;
            }
            if (keys[i] == k) return values[i];
        }
    }
};

inline uint64_t pairKey(int a, int b) { return (uint64_t)(uint32_t)a << 32 | (uint32_t)b; }

// One operand: welded vertices (the pieces' new vertices are appended), faces, planes, boxes.
struct Operand {
    const CObject3D* obj = nullptr;     // the source, whose attributes the result takes
    std::vector<D3> W;                  // world positions of obj's vertices
    std::vector<D3> P;                  // vertex positions
    std::vector<int> source;            // first vertex of obj at each welded position
    std::vector<std::array<int, 3>> T;  // faces by welded vertex
    std::vector<D3> N;                  // unit outward normals
    std::vector<double> Dp;             // plane offsets: N . x + Dp = 0
    std::vector<Box> boxes;
    Bvh bvh;
    // Faces of the other operand near each face f: nearList[nearStart[f] .. nearStart[f + 1]), sorted.
    std::vector<int> nearStart, nearList;

    int nearCount(int f) const { return nearStart[(size_t)f + 1] - nearStart[(size_t)f]; }
};

// Union-find root with path halving.
int findRoot(std::vector<int>& parent, int x)
{
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

inline void join(std::vector<int>& parent, int a, int b)
{
    int ra = findRoot(parent, a), rb = findRoot(parent, b);
    if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
}

// Joins the candidate vertices closer than tol to one another (chains included); each set keeps
// its first vertex. The other vertices are distinct already and keep their own. A sweep along x
// finds the close pairs.
std::vector<int> weld(const std::vector<D3>& P, const std::vector<char>& candidate, double tol, std::vector<D3>& outP,
                      std::vector<int>& rep)
{
    // Swept along an oblique direction: meshes often have many vertices of one x (rings).
    const D3 dir = {1.0, 0.61803398875, 0.41421356237};
    const double window = tol * norm(dir);
    std::vector<std::pair<double, int>> order;
    for (size_t i = 0; i < P.size(); i++)
        if (candidate[i]) order.push_back({dot(P[i], dir), (int)i});
    std::sort(order.begin(), order.end());
    std::vector<int> parent(P.size());
    for (size_t i = 0; i < P.size(); i++) parent[i] = (int)i;
    for (size_t i = 0; i < order.size(); i++)
        for (size_t j = i + 1; j < order.size() && order[j].first - order[i].first <= window; j++) {
            D3 d = sub(P[order[j].second], P[order[i].second]);
            if (dot(d, d) > tol * tol) continue;
            join(parent, order[i].second, order[j].second);
        }
    std::vector<int> map(P.size());
    for (size_t i = 0; i < P.size(); i++) {
        int r = findRoot(parent, (int)i);
        if (r != (int)i) {
            map[i] = map[r];  // the root is the set's smallest index, numbered already
            continue;
        }
        map[i] = (int)outP.size();
        outP.push_back(P[i]);
        rep.push_back((int)i);
    }
    return map;
}

// The world positions of o's vertices, in single precision as its own calculation places them
// (the morph keys stay in the source's space; the boolean ignores them).
void worldPositions(Operand& m, const CObject3D* o)
{
    m.obj = o;
    CMatrix place;
    place.Id();
    place.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    place.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    m.W.resize((size_t)std::max(o->nVertices, 0));
    for (int i = 0; i < o->nVertices; i++) {
        const CVector c = vmulPoint(o->Vertices[i].Stok, place);
        m.W[(size_t)i] = {c.x, c.y, c.z};
    }
}

// Welds the world positions closer than tol (the seams of the primitives, which can differ in the
// last bit) and sets up planes and boxes.
void prepare(Operand& m, double tol)
{
    const CObject3D* o = m.obj;
    std::vector<int> welded = weld(m.W, std::vector<char>(m.W.size(), 1), tol, m.P, m.source);
    m.T.reserve((size_t)std::max(o->nFaces, 0));
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        auto ok = [&](int v) { return v >= 0 && v < o->nVertices; };
        if (!ok(f.v0) || !ok(f.v1) || !ok(f.v2)) m.T.push_back({0, 0, 0});
        else m.T.push_back({welded[f.v0], welded[f.v1], welded[f.v2]});
    }
    m.N.resize(m.T.size());
    m.Dp.resize(m.T.size());
    m.boxes.resize(m.T.size());
    for (size_t j = 0; j < m.T.size(); j++) {
        const D3& a = m.P[m.T[j][0]];
        const D3& b = m.P[m.T[j][1]];
        const D3& c = m.P[m.T[j][2]];
        D3 n = cross(sub(c, a), sub(b, a));  // the system's outward winding
        double l = norm(n);
        m.N[j] = l > 0 ? mul(n, 1.0 / l) : D3{0, 0, 0};
        m.Dp[j] = -dot(m.N[j], a);
        Box& bx = m.boxes[j];
        for (int k = 0; k < 3; k++) {
            bx.mn[k] = std::min(a[k], std::min(b[k], c[k]));
            bx.mx[k] = std::max(a[k], std::max(b[k], c[k]));
        }
    }
    m.bvh.build(m.boxes);
    m.nearStart.assign(m.T.size() + 1, 0);
    m.nearList.clear();
}

inline bool zero(const D3& n) { return n[0] == 0 && n[1] == 0 && n[2] == 0; }
// Whether face f of M lies strictly on one side of the plane of face g of O (then the two faces
// cannot meet, however their boxes overlap).
inline bool apart(const Operand& M, int f, const Operand& O, int g, double eps)
{
    const D3& N = O.N[g];
    if (N[0] == 0 && N[1] == 0 && N[2] == 0) return false;
    int pos = 0, neg = 0;
    for (int k = 0; k < 3; k++) {
        double d = dot(N, M.P[M.T[f][k]]) + O.Dp[g];
        pos += d > eps;
        neg += d < -eps;
    }
    return pos == 3 || neg == 3;
}

inline double extent(const Box& b) { return (b.mx[0] - b.mn[0]) + (b.mx[1] - b.mn[1]) + (b.mx[2] - b.mn[2]); }


// The lists of near faces of M from the pairs (face of the first operand, face of the second).
void nearLists(Operand& M, const std::vector<std::pair<int, int>>& pairs, bool second)
{
    const size_t nf = M.T.size();
    M.nearStart.assign(nf + 1, 0);
    for (const auto& p : pairs) M.nearStart[(size_t)(second ? p.second : p.first) + 1]++;
    for (size_t f = 0; f < nf; f++) M.nearStart[f + 1] += M.nearStart[f];
    M.nearList.resize(pairs.size());
    std::vector<int> at(M.nearStart.begin(), M.nearStart.end() - 1);
    for (const auto& p : pairs) {
        const int f = second ? p.second : p.first;
        M.nearList[(size_t)at[(size_t)f]++] = second ? p.first : p.second;
    }
    for (size_t f = 0; f < nf; f++) std::sort(M.nearList.begin() + M.nearStart[f], M.nearList.begin() + M.nearStart[f + 1]);
}

// Every pair of faces whose boxes, grown by eps, meet.
void nearPairs(Operand& A, Operand& B, double eps)
{
    std::vector<std::pair<int, int>> pairs;
    if (!A.bvh.nodes.empty() && !B.bvh.nodes.empty()) {
        auto grown = [eps](Box b) {
            for (int k = 0; k < 3; k++) {
                b.mn[k] -= eps;
                b.mx[k] += eps;
            }
            return b;
        };
        std::vector<std::pair<int, int>> stack{{0, 0}};
        while (!stack.empty()) {
            auto [ia, ib] = stack.back();
            stack.pop_back();
            const Bvh::Node& na = A.bvh.nodes[ia];
            const Bvh::Node& nb = B.bvh.nodes[ib];
            if (!overlap(grown(na.box), nb.box)) continue;
            bool leafA = na.left < 0, leafB = nb.left < 0;
            if (leafA && leafB) {
                for (int i = na.first; i < na.first + na.count; i++) {
                    int fa = A.bvh.order[i];
                    Box ba = grown(A.boxes[fa]);
                    for (int j = nb.first; j < nb.first + nb.count; j++) {
                        int fb = B.bvh.order[j];
                        if (!overlap(ba, B.boxes[fb])) continue;
                        if (apart(A, fa, B, fb, eps) || apart(B, fb, A, fa, eps)) continue;
                        pairs.push_back({fa, fb});
                    }
                }
            } else if (leafB || (!leafA && extent(na.box) >= extent(nb.box))) {
                stack.push_back({na.right, ib});
                stack.push_back({na.left, ib});
            } else {
                stack.push_back({ia, nb.right});
                stack.push_back({ia, nb.left});
            }
        }
    }
    nearLists(A, pairs, false);
    nearLists(B, pairs, true);
}
// Side of a point against a face plane of the other operand: +1 front, -1 back, 0 within eps.
inline int sideOf(double d, double eps) { return d > eps ? 1 : (d < -eps ? -1 : 0); }

enum Class { OUTSIDE, INSIDE, ON_SAME, ON_OPPOSITE };

// Inside test by ray parity against the faces of O. Rays that graze an edge or a face plane are
// cast again in another direction.
bool insideByRays(const Operand& O, const D3& p, double eps)
{
    static const D3 dirs[] = {{0.5773, 0.6031, 0.5505},  {-0.6130, 0.5227, 0.5926}, {0.4921, -0.7133, 0.4990},
                              {0.6689, 0.4172, -0.6152}, {-0.5110, -0.6263, 0.5887}, {0.7012, -0.3989, -0.5908},
                              {-0.4432, 0.6581, -0.6086}, {-0.6427, -0.5017, -0.5789}};
    if (O.bvh.nodes.empty()) return false;
    bool result = false;
    for (const D3& d0 : dirs) {
        D3 d = mul(d0, 1.0 / norm(d0));
        D3 inv = {1.0 / d[0], 1.0 / d[1], 1.0 / d[2]};
        int hits = 0;
        bool clean = true;
        std::vector<int> stack{0};
        while (!stack.empty() && clean) {
            const Bvh::Node& n = O.bvh.nodes[stack.back()];
            stack.pop_back();
            double t0 = 0, t1 = 1e300;
            for (int k = 0; k < 3 && t0 <= t1; k++) {
                double a = (n.box.mn[k] - eps - p[k]) * inv[k], b = (n.box.mx[k] + eps - p[k]) * inv[k];
                if (a > b) std::swap(a, b);
                t0 = std::max(t0, a);
                t1 = std::min(t1, b);
            }
            if (t0 > t1) continue;
            if (n.left >= 0) {
                stack.push_back(n.right);
                stack.push_back(n.left);
                continue;
            }
            for (int i = n.first; i < n.first + n.count && clean; i++) {
                int f = O.bvh.order[i];
                const D3& N = O.N[f];
                if (N[0] == 0 && N[1] == 0 && N[2] == 0) continue;  // no area, no crossing
                double dist = dot(N, p) + O.Dp[f];
                double den = dot(N, d);
                if (std::fabs(den) < 1e-9) {
                    if (std::fabs(dist) <= eps) clean = false;  // the ray runs in the face's plane
                    continue;
                }
                double t = -dist / den;
                if (t < -eps) continue;
                D3 x = add(p, mul(d, t));
                // Barycentric position of x in the face, measured as distances from the edges.
                const D3* v[3] = {&O.P[O.T[f][0]], &O.P[O.T[f][1]], &O.P[O.T[f][2]]};
                double minEdge = 1e300;
                bool in = true;
                for (int k = 0; k < 3 && in; k++) {
                    D3 e = sub(*v[(k + 1) % 3], *v[k]);
                    D3 c = cross(sub(x, *v[k]), e);  // along N for points inside (outward winding)
                    double el = norm(e);
                    if (el <= 0) continue;
                    double s = dot(c, N) / el;  // distance of x from the edge, positive inside
                    if (s < -eps) in = false;
                    minEdge = std::min(minEdge, s);
                }
                if (!in) continue;
                if (minEdge <= eps || t <= eps) {
                    clean = false;  // grazes an edge or starts on the surface
                    continue;
                }
                hits++;
            }
        }
        result = (hits & 1) != 0;
        if (clean) return result;
    }
    return result;
}


// Whether a class of the operand (first or second) is kept by the operation.
bool keep(int kind, bool first, Class c)
{
    switch (kind) {
    case MESH_UNION: return c == OUTSIDE || (first && c == ON_SAME);
    case MESH_INTERSECT: return c == INSIDE || (first && c == ON_SAME);
    default: return first ? (c == OUTSIDE || c == ON_OPPOSITE) : c == INSIDE;
    }
}

struct OutFace {
    std::array<int, 3> v;  // indices into the joined vertex list
    int side;              // 0 first operand, 1 second
    int face;              // source face of that operand
    bool cut;              // a piece of a face near the other operand
};

inline uint64_t reversed(uint64_t key) { return key >> 32 | key << 32; }

// The directed edges of the seam faces, counted, with those of the other faces between the ends of
// a seam edge that no seam face matches: the edges the result has between those vertices. (The
// rest of the result is closed: an edge with an end outside the seam lies between uncut faces.)
KeyMap resultEdges(const std::vector<OutFace>& faces, const std::vector<OutFace>& others, size_t vertices)
{
    KeyMap count(faces.size() * 3);
    for (const OutFace& f : faces)
        for (int k = 0; k < 3; k++) count[pairKey(f.v[k], f.v[(k + 1) % 3])]++;
    std::vector<char> mark(vertices, 0);
    bool any = false;
    for (size_t i = 0; i < count.keys.size(); i++) {
        const uint64_t e = count.keys[i];
        if (e == KeyMap::kEmpty || count.countOf(reversed(e)) >= count.values[i]) continue;
        mark[(size_t)(e >> 32)] = mark[(size_t)(e & 0xffffffffu)] = 1;
        any = true;
    }
    if (!any) return count;
    for (const OutFace& f : others) {
        if (!mark[(size_t)f.v[0]] && !mark[(size_t)f.v[1]] && !mark[(size_t)f.v[2]]) continue;
        for (int k = 0; k < 3; k++) {
            const uint64_t e = pairKey(f.v[k], f.v[(k + 1) % 3]);
            if (count.find(e) >= 0 || count.find(reversed(e)) >= 0) count[e]++;
        }
    }
    return count;
}

// Inserts into the seam faces' unmatched edges the seam vertices lying on them (one side cut the
// seam at points the other side did not), until every directed edge has its reverse or nothing
// moves.
void closeSeams(std::vector<OutFace>& faces, const std::vector<OutFace>& others, const std::vector<D3>& P, double tol)
{
    for (int pass = 0; pass < 8; pass++) {
        const KeyMap count = resultEdges(faces, others, P.size());
        auto open = [&](int a, int b) { return count.countOf(pairKey(b, a)) < count.countOf(pairKey(a, b)); };
        std::vector<int> cand;
        for (size_t i = 0; i < count.keys.size(); i++) {
            const uint64_t e = count.keys[i];
            if (e == KeyMap::kEmpty || count.countOf(reversed(e)) >= count.values[i]) continue;
            cand.push_back((int)(e >> 32));
            cand.push_back((int)(e & 0xffffffffu));
        }
        if (cand.empty()) return;
        // Searched along an oblique direction: meshes often have many vertices of one x.
        const D3 dir = {1.0, 0.61803398875, 0.41421356237};
        std::sort(cand.begin(), cand.end());
        cand.erase(std::unique(cand.begin(), cand.end()), cand.end());
        std::sort(cand.begin(), cand.end(), [&](int a, int b) {
            double pa = dot(P[a], dir), pb = dot(P[b], dir);
            return pa < pb || (pa == pb && a < b);
        });
        std::vector<double> xs(cand.size());
        for (size_t i = 0; i < cand.size(); i++) xs[i] = dot(P[cand[i]], dir);
        const double slack = tol * norm(dir);
        std::vector<OutFace> next;
        next.reserve(faces.size());
        bool changed = false;
        for (const OutFace& f : faces) {
            int split = -1;
            std::vector<std::pair<double, int>> on;
            for (int k = 0; k < 3 && split < 0; k++) {
                int a = f.v[k], b = f.v[(k + 1) % 3];
                if (!open(a, b)) continue;
                D3 ab = sub(P[b], P[a]);
                double l2 = dot(ab, ab);
                if (!(l2 > 0)) continue;
                double pa = dot(P[a], dir), pb = dot(P[b], dir);
                double lo = std::min(pa, pb) - slack, hi = std::max(pa, pb) + slack;
                size_t i = (size_t)(std::lower_bound(xs.begin(), xs.end(), lo) - xs.begin());
                double len = std::sqrt(l2);
                for (; i < xs.size() && xs[i] <= hi; i++) {
                    int w = cand[i];
                    if (w == a || w == b) continue;
                    double s = dot(sub(P[w], P[a]), ab) / l2;
                    if (s * len <= tol || (1 - s) * len <= tol) continue;
                    D3 q = sub(P[w], add(P[a], mul(ab, s)));
                    if (dot(q, q) <= tol * tol) on.push_back({s, w});
                }
                if (!on.empty()) split = k;
            }
            if (split < 0) {
                next.push_back(f);
                continue;
            }
            std::sort(on.begin(), on.end());
            int a = f.v[split], b = f.v[(split + 1) % 3], c = f.v[(split + 2) % 3];
            int prev = a;
            for (const auto& p : on) {
                if (p.second == prev) continue;
                next.push_back({{prev, p.second, c}, f.side, f.face, f.cut});
                prev = p.second;
            }
            next.push_back({{prev, b, c}, f.side, f.face, f.cut});
            changed = true;
        }
        faces.swap(next);
        if (!changed) return;
    }
}

// Closes what the seam insertion leaves: thin holes where the two sides computed an ill-conditioned
// seam point (planes meeting at a grazing angle) a little apart. Only loops whose area is a tiny
// part of the surface are filled; anything larger is left open, as a real defect. The open edges
// are those of the whole result (a seam edge that a face away from the seam closes is not open).
// Returns the open edges left.
size_t fillSlivers(std::vector<OutFace>& faces, const std::vector<OutFace>& others, const std::vector<D3>& P, double total)
{
    const KeyMap count = resultEdges(faces, others, P.size());
    std::vector<std::pair<int, int>> open;
    for (size_t i = 0; i < count.keys.size(); i++) {
        const uint64_t e = count.keys[i];
        if (e == KeyMap::kEmpty) continue;
        const int extra = count.values[i] - count.countOf(reversed(e));
        for (int k = 0; k < extra; k++) open.push_back({(int)(e >> 32), (int)(e & 0xffffffffu)});
    }
    if (open.empty()) return 0;
    size_t left = open.size();
    std::sort(open.begin(), open.end());
    std::vector<char> used(open.size(), 0);
    for (size_t s0 = 0; s0 < open.size(); s0++) {
        if (used[s0]) continue;
        std::vector<int> loop;
        size_t cur = s0;
        bool closed = false;
        for (size_t guard = 0; guard < open.size(); guard++) {
            used[cur] = 1;
            loop.push_back(open[cur].first);
            int next = open[cur].second;
            if (next == open[s0].first) {
                closed = true;
                break;
            }
            auto it = std::lower_bound(open.begin(), open.end(), std::make_pair(next, -1));
            while (it != open.end() && it->first == next && used[(size_t)(it - open.begin())]) ++it;
            if (it == open.end() || it->first != next) break;
            cur = (size_t)(it - open.begin());
        }
        if (!closed || loop.size() < 3) continue;
        D3 area = {0, 0, 0};
        for (size_t i = 1; i + 1 < loop.size(); i++)
            area = add(area, cross(sub(P[loop[i]], P[loop[0]]), sub(P[loop[i + 1]], P[loop[0]])));
        if (!(norm(area) < 1e-6 * total)) continue;
        const OutFace like = faces.front();  // a copy: the pushes below may move the array
        for (size_t i = 1; i + 1 < loop.size(); i++)
            faces.push_back({{loop[0], loop[i + 1], loop[i]}, like.side, like.face, true});
        left -= loop.size();
    }
    return left;
}

// Whether segment p q passes through the inside of face g of M (not merely touching its plane,
// edges or corners).
bool segmentThrough(const Operand& M, int g, const D3& p, const D3& q, double eps)
{
    const D3& N = M.N[g];
    const double dp = dot(N, p) + M.Dp[g], dq = dot(N, q) + M.Dp[g];
    if (!((dp > eps && dq < -eps) || (dp < -eps && dq > eps))) return false;
    const D3 x = add(p, mul(sub(q, p), dp / (dp - dq)));
    int pos = 0, neg = 0;
    for (int k = 0; k < 3; k++) {
        const D3& a = M.P[M.T[g][k]];
        const D3& b = M.P[M.T[g][(k + 1) % 3]];
        const double side = dot(cross(sub(b, a), sub(x, a)), N);
        pos += side > eps * norm(sub(b, a));
        neg += side < -eps * norm(sub(b, a));
    }
    return pos == 3 || neg == 3;
}

// A pair of faces of M that cross each other (an edge of one passes through the inside of the
// other), faces sharing a corner left aside; false when there is none. Such a mesh may be closed
// and still bound no solid: its inside is not defined where the faces cross.
bool crossingFaces(const Operand& M, double eps, int& f, int& g)
{
    if (M.bvh.nodes.empty()) return false;
    std::vector<int> stack;
    for (f = 0; f < (int)M.T.size(); f++) {
        const std::array<int, 3>& t = M.T[f];
        stack.assign(1, 0);
        while (!stack.empty()) {
            const Bvh::Node& n = M.bvh.nodes[(size_t)stack.back()];
            stack.pop_back();
            if (!overlap(n.box, M.boxes[(size_t)f])) continue;
            if (n.left >= 0) {
                stack.push_back(n.left);
                stack.push_back(n.right);
                continue;
            }
            for (int i = n.first; i < n.first + n.count; i++) {
                g = M.bvh.order[(size_t)i];
                if (g <= f || !overlap(M.boxes[(size_t)g], M.boxes[(size_t)f])) continue;
                const std::array<int, 3>& u = M.T[(size_t)g];
                bool shared = false;
                for (int a : t)
                    for (int b : u) shared = shared || a == b;
                if (shared || apart(M, f, M, g, eps) || apart(M, g, M, f, eps)) continue;
                for (int k = 0; k < 3; k++)
                    if (segmentThrough(M, g, M.P[t[k]], M.P[t[(k + 1) % 3]], eps) ||
                        segmentThrough(M, f, M.P[u[k]], M.P[u[(k + 1) % 3]], eps))
                        return true;
            }
        }
    }
    return false;
}


// The kept faces of one operand, appended to out with vertices numbered from offset.

// Triangles of a planar region given by its outlines in a 2D frame: outer outlines counter-
// clockwise, holes clockwise. Each hole is joined to the outline holding it by a bridge to a
// corner it sees (holes rightmost first, so that no bridge crosses a hole not joined yet), then
// ears are cut. Corners on a straight run stay (a neighbour has them): an ear needs area, so they
// end up inside triangles that have some. n corners and h holes give n + 2h - 2 triangles.
struct RegionFill {
    std::vector<double> x, y;
    std::vector<int> id, prv, nxt;  // nodes of the circular outlines
    std::vector<int> rings;         // a node of each outline
    std::vector<double> areas;      // twice each outline's signed area
    std::vector<int> tris;          // the result: vertex ids, three a triangle

    void clear()
    {
        x.clear();
        y.clear();
        id.clear();
        prv.clear();
        nxt.clear();
        rings.clear();
        areas.clear();
        tris.clear();
    }

    double area2(int a, int b, int c) const { return (x[b] - x[a]) * (y[c] - y[a]) - (y[b] - y[a]) * (x[c] - x[a]); }

    // A node after node `after` (-1: a new outline of one node).
    int node(double px, double py, int v, int after)
    {
        const int n = (int)x.size();
        x.push_back(px);
        y.push_back(py);
        id.push_back(v);
        if (after < 0) {
            prv.push_back(n);
            nxt.push_back(n);
        } else {
            prv.push_back(after);
            nxt.push_back(nxt[after]);
            prv[nxt[after]] = n;
            nxt[after] = n;
        }
        return n;
    }

    void remove(int n)
    {
        nxt[prv[n]] = nxt[n];
        prv[nxt[n]] = prv[n];
    }

    // Ends an outline begun with node(..., -1) and continued after its last node.
    void closeRing(int first)
    {
        double a = 0;
        int p = first;
        do {
            const int q = nxt[p];
            a += x[p] * y[q] - x[q] * y[p];
            p = q;
        } while (p != first);
        rings.push_back(first);
        areas.push_back(a);
    }

    bool coincident(int a, int b) const { return id[a] == id[b] || (x[a] == x[b] && y[a] == y[b]); }

    // An ear: a corner turning counter-clockwise whose triangle holds no other corner. In the first
    // rounds an ear must be stout (its tip off the new edge) and keep clear of other corners by a
    // little (a corner on the new edge, as on a straight run of seam corners, would leave a sliver
    // that rounding to single precision can turn over); then any ear with area will do.
    bool isEar(int e, bool strict) const
    {
        const int a = prv[e], c = nxt[e];
        const double area = area2(a, e, c);
        if (area <= 0) return false;
        double reach[3] = {0, 0, 0};  // per edge: twice the area of a triangle on it 1e-7 of it high
        if (strict) {
            const int ends[3][2] = {{a, e}, {e, c}, {c, a}};
            for (int k = 0; k < 3; k++) {
                const double dx = x[ends[k][1]] - x[ends[k][0]], dy = y[ends[k][1]] - y[ends[k][0]];
                reach[k] = 1e-7 * (dx * dx + dy * dy);
            }
            if (area <= 10 * reach[2]) return false;
        }
        for (int p = nxt[c]; p != a; p = nxt[p]) {
            if (coincident(p, a) || coincident(p, e) || coincident(p, c)) continue;
            if (!strict && area2(prv[p], p, nxt[p]) > 0) continue;  // only corners that turn back can lie inside
            if (area2(a, e, p) >= -reach[0] && area2(e, c, p) >= -reach[1] && area2(c, a, p) >= -reach[2]) return false;
        }
        return true;
    }

    void emit(int a, int b, int c)
    {
        tris.push_back(id[a]);
        tris.push_back(id[b]);
        tris.push_back(id[c]);
    }

    void clip(int start)
    {
        int n = 1;
        for (int p = nxt[start]; p != start; p = nxt[p]) n++;
        // Corners at one point (two cut lines met there) first: their triangle has no area, and the
        // weld joins the two.
        for (int p = start, seen = 0; n > 3 && seen < n;) {
            const int q = nxt[p];
            if (x[p] == x[q] && y[p] == y[q]) {
                emit(prv[p], p, q);
                if (p == start) start = q;
                remove(p);
                n--;
                seen = 0;
            } else {
                seen++;
            }
            p = q;
        }
        int ear = start, stop = start;
        bool strict = true;
        while (n > 3) {
            const int c = nxt[ear];
            if (isEar(ear, strict)) {
                emit(prv[ear], ear, c);
                remove(ear);
                n--;
                ear = stop = nxt[c];
                strict = true;
                continue;
            }
            ear = c;
            if (ear != stop) continue;
            if (strict) {
                strict = false;  // a round without a stout ear
                continue;
            }
            // No ear left (an outline that rounding made cross itself): the corner of most area.
            int best = ear;
            double bestArea = area2(prv[ear], ear, nxt[ear]);
            for (int p = nxt[ear]; p != ear; p = nxt[p]) {
                const double a = area2(prv[p], p, nxt[p]);
                if (a > bestArea) {
                    best = p;
                    bestArea = a;
                }
            }
            emit(prv[best], best, nxt[best]);
            ear = stop = nxt[best];
            remove(best);
            n--;
        }
        if (n == 3) emit(prv[ear], ear, nxt[ear]);
    }

    static bool inTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py)
    {
        const double d1 = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        const double d2 = (cx - bx) * (py - by) - (cy - by) * (px - bx);
        const double d3 = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
        return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
    }

    // Whether the direction from node a to node b points into the outline at a.
    bool locallyInside(int a, int b) const
    {
        const int p = prv[a], n = nxt[a];
        if (area2(p, a, n) >= 0) return area2(a, n, b) >= 0 && area2(a, b, p) >= 0;
        return !(area2(a, p, b) > 0 && area2(a, b, n) > 0);
    }

    // The node of the outline holding `outer` that hole node h sees first along +x, or -1.
    int findBridge(int h, int outer) const
    {
        const double hx = x[h], hy = y[h];
        double qx = INFINITY;
        int m = -1;
        int p = outer;
        do {
            const int q = nxt[p];
            if (y[p] != y[q] && ((y[p] <= hy && hy <= y[q]) || (y[q] <= hy && hy <= y[p]))) {
                const double xi = x[p] + (hy - y[p]) * (x[q] - x[p]) / (y[q] - y[p]);
                if (xi >= hx && xi < qx) {
                    qx = xi;
                    m = x[p] > x[q] ? p : q;
                    if (xi == hx) return hy == y[p] ? p : (hy == y[q] ? q : m);
                }
            }
            p = q;
        } while (p != outer);
        if (m < 0) return -1;
        // A corner inside the triangle (h, the hit, m) would hide m: the one seen at the smallest angle.
        const int stop = m;
        const double mx = x[m], my = y[m];
        double best = INFINITY;
        p = m;
        do {
            if (hx <= x[p] && x[p] <= mx && hx != x[p] && inTriangle(hx, hy, qx, hy, mx, my, x[p], y[p])) {
                const double tan = std::fabs(hy - y[p]) / (x[p] - hx);
                if (locallyInside(p, h) && (tan < best || (tan == best && x[p] > x[m]))) {
                    m = p;
                    best = tan;
                }
            }
            p = nxt[p];
        } while (p != stop);
        return m;
    }

    void bridge(int hole, int outer)
    {
        int h = hole;
        for (int p = nxt[hole]; p != hole; p = nxt[p])
            if (x[p] > x[h] || (x[p] == x[h] && y[p] < y[h])) h = p;
        int m = findBridge(h, outer);
        if (m < 0) {
            // Not inside by rounding: the nearest corner.
            double bestD = INFINITY;
            int p = outer;
            do {
                const double d = (x[p] - x[h]) * (x[p] - x[h]) + (y[p] - y[h]) * (y[p] - y[h]);
                if (d < bestD) {
                    bestD = d;
                    m = p;
                }
                p = nxt[p];
            } while (p != outer);
        }
        // m -> h ... (the hole) ... -> h2 -> m2 -> the rest of the outline.
        const int m2 = node(x[m], y[m], id[m], -1), h2 = node(x[h], y[h], id[h], -1);
        const int mn = nxt[m], hp = prv[h];
        nxt[m] = h;
        prv[h] = m;
        nxt[m2] = mn;
        prv[mn] = m2;
        nxt[h2] = m2;
        prv[m2] = h2;
        nxt[hp] = h2;
        prv[h2] = hp;
    }

    bool insideRing(int ring, double px, double py) const
    {
        bool in = false;
        int p = ring;
        do {
            const int q = nxt[p];
            if ((y[p] > py) != (y[q] > py)) {
                const double xi = x[p] + (py - y[p]) * (x[q] - x[p]) / (y[q] - y[p]);
                if (px < xi) in = !in;
            }
            p = q;
        } while (p != ring);
        return in;
    }

    // Triangulates the outlines added so far.
    void fill()
    {
        std::vector<int> outers, holes;
        for (size_t r = 0; r < rings.size(); r++) (areas[r] >= 0 ? outers : holes).push_back((int)r);
        if (outers.empty()) {
            outers.swap(holes);  // only holes: rounding turned the outline over; fill them as they are
        }
        std::vector<std::vector<int>> held(outers.size());
        for (int h : holes) {
            const int a = rings[(size_t)h], b = nxt[a];
            const double px = 0.5 * (x[a] + x[b]), py = 0.5 * (y[a] + y[b]);
            size_t best = 0;
            double bestArea = INFINITY;
            for (size_t o = 0; o < outers.size(); o++) {
                const double ar = areas[(size_t)outers[o]];
                if (outers.size() > 1 && !insideRing(rings[(size_t)outers[o]], px, py)) continue;
                if (ar < bestArea) {
                    bestArea = ar;
                    best = o;
                }
            }
            held[best].push_back(h);
        }
        for (size_t o = 0; o < outers.size(); o++) {
            const int outer = rings[(size_t)outers[o]];
            std::vector<std::pair<double, int>> order;
            for (int h : held[o]) {
                const int r = rings[(size_t)h];
                double mx = x[r];
                for (int p = nxt[r]; p != r; p = nxt[p]) mx = std::max(mx, x[p]);
                order.push_back({-mx, r});
            }
            std::sort(order.begin(), order.end());
            for (const auto& h : order) bridge(h.second, outer);
            clip(outer);
        }
    }
};

// The cutting of one operand's near faces by the other's, the classes of the pieces, and the
// triangles kept.
struct Cutter {
    Operand& M;        // the faces being cut (new vertices go to M.P)
    const Operand& O;  // the other operand
    double eps;        // on a plane: the rounding of the plane tests
    double margin;     // how near a segment passes a piece to cut it (generous: a cut too many only
                       // leaves a vertex that the triangulation drops)

    // A line that piece edges lie on: an edge of M (ends a < b, label its own index) or a cut
    // line in a face (ends those of its first chord, label -1 - the cutting plane).
    struct Line {
        int a, b, label;
        int faces;  // of an edge of M: the cut faces that have it
    };
    std::vector<Line> lines;
    KeyMap edgeLine;                     // M's edge (low, high) -> line
    KeyMap crossings;                    // (line, plane) -> vertex
    int firstNew = 0;                    // M.P's first cut vertex
    std::vector<double> crossT;          // each cut vertex's parameter on the line it was made on
    std::vector<int> crossLine;          // and that line
    KeyMap atPoint;                      // (line, position) -> vertex: planes that cross a line at
                                         // one point (through an edge of O) make one vertex there
    std::vector<std::array<int, 2>> onLine;  // (line, vertex) of each cut vertex, sorted by line then t

    // Convex pieces of one face, by edges: start vertex, line, parameters of its ends on the line.
    struct Edge {
        int v, line;
        double t0, t1;
    };
    std::vector<int> pieceFace, pieceStart;
    std::vector<Edge> pieceEdges;
    std::vector<int> facePiece;  // each face's first piece, -1 when uncut
    // The pieces after their edges took in the vertices made on them: vertices, and the label of
    // the line each vertex's outgoing edge lies on.
    std::vector<int> polyStart, polyV, polyL;

    // One face's binary partition: a leaf (plane -1) holds pool[first, first + count).
    struct Node {
        int plane, front, back, first, count;
    };
    std::vector<Node> nodes;
    std::vector<Edge> pool, frontEdges, backEdges;
    struct Entry {
        int v, i;  // vertex, the edge of the piece it starts or lies on
        bool crossing;
        double t;  // its parameter on that edge's line
    };
    std::vector<Entry> frontEntries, backEntries;
    std::vector<double> dist;
    std::vector<int> side, stack;
    mutable std::vector<int> found, bvhStack;  // the face queries' scratch

    Cutter(Operand& m, const Operand& o, double e, double mg)
        : M(m), O(o), eps(e), margin(mg), edgeLine(m.nearList.size()), crossings(m.nearList.size())
    {
    }

    double dist3(const D3& x, int plane) const { return dot(O.N[plane], x) + O.Dp[plane]; }
    double distV(int v, int plane) const { return dot(O.N[plane], M.P[v]) + O.Dp[plane]; }

    int edgeLineOf(int u, int v)
    {
        const int lo = std::min(u, v), hi = std::max(u, v);
        const int l = edgeLine.insert(pairKey(lo, hi), (int)lines.size());
        if (l == (int)lines.size()) lines.push_back({lo, hi, l, 0});
        return l;
    }

    // The crossing of line l with a plane, from the line's ends' plane values, kept within [t0, t1];
    // the same vertex whichever piece asks.
    int crossing(int l, int plane, double t0, double t1, double& t)
    {
        const uint64_t key = pairKey(l, plane);
        int x = crossings.find(key);
        if (x >= 0) {
            t = crossT[(size_t)(x - firstNew)];
            return x;
        }
        const D3 a = M.P[(size_t)lines[(size_t)l].a], b = M.P[(size_t)lines[(size_t)l].b];
        const double da = dist3(a, plane), db = dist3(b, plane);
        double s = da != db ? da / (da - db) : 0.5 * (t0 + t1);
        s = std::min(std::max(t0, t1), std::max(std::min(t0, t1), s));
        const D3 p = add(a, mul(sub(b, a), s));
        uint64_t at = (uint64_t)(uint32_t)l * 0x9E3779B97F4A7C15ull;
        for (double c : p) {
            uint64_t bits;
            std::memcpy(&bits, &c, sizeof bits);
            at = (at ^ bits) * 0xff51afd7ed558ccdull;
        }
        if (at == KeyMap::kEmpty) at = 0;
        const int same = atPoint.find(at);
        if (same >= 0 && crossLine[(size_t)(same - firstNew)] == l && M.P[(size_t)same] == p) {
            crossings.insert(key, same);
            t = crossT[(size_t)(same - firstNew)];
            return same;
        }
        x = (int)M.P.size();
        M.P.push_back(p);
        M.source.push_back(M.source[(size_t)(s < 0.5 ? lines[(size_t)l].a : lines[(size_t)l].b)]);
        crossT.push_back(s);
        crossLine.push_back(l);
        if (same < 0) atPoint.insert(at, x);
        onLine.push_back({l, x});
        crossings.insert(key, x);
        t = s;
        return x;
    }

    // The segment where face g of O crosses the plane of face f; false when it only touches it at
    // a point or lies in it (then its neighbours' planes bound the part they share).
    bool segmentIn(int f, int g, D3& A, D3& B) const
    {
        const D3& Nf = M.N[(size_t)f];
        double d[3];
        int s[3];
        const D3* w[3];
        for (int k = 0; k < 3; k++) {
            w[k] = &O.P[(size_t)O.T[(size_t)g][k]];
            d[k] = dot(Nf, *w[k]) + M.Dp[(size_t)f];
            s[k] = sideOf(d[k], eps);
        }
        if (s[0] == 0 && s[1] == 0 && s[2] == 0) return false;
        D3 pts[3];
        int n = 0;
        for (int k = 0; k < 3; k++) {
            const int j = (k + 1) % 3;
            if (s[k] == 0) pts[n++] = *w[k];
            else if (s[k] * s[j] < 0) pts[n++] = add(*w[k], mul(sub(*w[j], *w[k]), d[k] / (d[k] - d[j])));
        }
        if (n < 2) return false;
        A = pts[0];
        B = pts[1];
        return !(A == B);
    }

    double chordT(int l, int v) const
    {
        const Line& L = lines[(size_t)l];
        if (v == L.a) return 0;
        if (v == L.b) return 1;
        const D3 ab = sub(M.P[(size_t)L.b], M.P[(size_t)L.a]);
        const double l2 = dot(ab, ab);
        return l2 > 0 ? dot(sub(M.P[(size_t)v], M.P[(size_t)L.a]), ab) / l2 : 0;
    }

    // The edges of one side of a split piece from its entries (first, count: the piece).
    void sideEdges(const std::vector<Entry>& E, int first, int count, int chord, std::vector<Edge>& out)
    {
        out.clear();
        const size_t m = E.size();
        for (size_t k = 0; k < m; k++) {
            const Entry& a = E[k];
            const Entry& b = E[(k + 1) % m];
            const Edge& pe = pool[(size_t)(first + a.i)];
            const int nextEdge = (a.i + 1) % count;
            if (!a.crossing && b.crossing && b.i == a.i) out.push_back({a.v, pe.line, a.t, b.t});
            else if (!b.crossing && b.i == nextEdge) out.push_back({a.v, pe.line, a.t, pe.t1});
            else {
                Line& L = lines[(size_t)chord];
                if (L.a < 0) {
                    L.a = a.v;
                    L.b = b.v;
                }
                out.push_back({a.v, chord, chordT(chord, a.v), chordT(chord, b.v)});
            }
        }
    }

    // Splits leaf n by the plane of face g of O when segment A B passes through it.
    void split(int n, int g, const D3& A, const D3& B)
    {
        const int first = nodes[(size_t)n].first, count = nodes[(size_t)n].count;
        dist.resize((size_t)count);
        side.resize((size_t)count);
        bool pos = false, neg = false;
        for (int i = 0; i < count; i++) {
            const double d = distV(pool[(size_t)(first + i)].v, g);
            dist[(size_t)i] = d;
            side[(size_t)i] = sideOf(d, eps);
            pos |= side[(size_t)i] > 0;
            neg |= side[(size_t)i] < 0;
        }
        if (!pos || !neg) return;
        // The part of the plane's line inside the piece, against the segment.
        const D3 ab = sub(B, A);
        const double len = norm(ab);
        const D3 u = mul(ab, 1.0 / len);
        double lo = INFINITY, hi = -INFINITY;
        for (int i = 0; i < count; i++) {
            const int j = (i + 1) % count;
            const D3& p = M.P[(size_t)pool[(size_t)(first + i)].v];
            double s;
            if (side[(size_t)i] == 0) s = dot(sub(p, A), u);
            else if (side[(size_t)i] * side[(size_t)j] < 0) {
                const D3& q = M.P[(size_t)pool[(size_t)(first + j)].v];
                s = dot(sub(add(p, mul(sub(q, p), dist[(size_t)i] / (dist[(size_t)i] - dist[(size_t)j]))), A), u);
            } else continue;
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
        if (hi < -margin || lo > len + margin) return;
        const int chord = (int)lines.size();
        lines.push_back({-1, -1, -1 - g, 0});
        frontEntries.clear();
        backEntries.clear();
        for (int i = 0; i < count; i++) {
            const int j = (i + 1) % count;
            const Edge& e = pool[(size_t)(first + i)];
            const int si = side[(size_t)i], sj = side[(size_t)j];
            if (si >= 0) frontEntries.push_back({e.v, i, false, e.t0});
            if (si <= 0) backEntries.push_back({e.v, i, false, e.t0});
            if (si * sj < 0) {
                double t;
                const int x = crossing(e.line, g, e.t0, e.t1, t);
                frontEntries.push_back({x, i, true, t});
                backEntries.push_back({x, i, true, t});
            }
        }
        sideEdges(frontEntries, first, count, chord, frontEdges);
        sideEdges(backEntries, first, count, chord, backEdges);
        const int fi = (int)pool.size();
        pool.insert(pool.end(), frontEdges.begin(), frontEdges.end());
        const int bi = (int)pool.size();
        pool.insert(pool.end(), backEdges.begin(), backEdges.end());
        const int fn = (int)nodes.size();
        nodes.push_back({-1, -1, -1, fi, (int)frontEdges.size()});
        nodes.push_back({-1, -1, -1, bi, (int)backEdges.size()});
        nodes[(size_t)n] = {g, fn, fn + 1, 0, 0};
    }

    // Cuts face f by the segments of its near faces; its pieces are appended.
    void cutFace(int f)
    {
        nodes.clear();
        pool.clear();
        const std::array<int, 3>& t = M.T[(size_t)f];
        for (int k = 0; k < 3; k++) {
            const int u = t[(size_t)k], v = t[(size_t)(k + 1) % 3];
            const int l = edgeLineOf(u, v);
            lines[(size_t)l].faces++;
            const double tu = u == lines[(size_t)l].a ? 0 : 1;
            pool.push_back({u, l, tu, 1 - tu});
        }
        nodes.push_back({-1, -1, -1, 0, 3});
        if (!zero(M.N[(size_t)f]))
            for (int i = M.nearStart[(size_t)f]; i < M.nearStart[(size_t)f + 1]; i++) {
                const int g = M.nearList[(size_t)i];
                D3 A, B;
                if (zero(O.N[(size_t)g]) || !segmentIn(f, g, A, B)) continue;
                stack.assign(1, 0);
                while (!stack.empty()) {
                    const int n = stack.back();
                    stack.pop_back();
                    const Node nd = nodes[(size_t)n];
                    if (nd.plane < 0) {
                        split(n, g, A, B);
                        continue;
                    }
                    const double dA = dist3(A, nd.plane), dB = dist3(B, nd.plane);
                    if (std::max(dA, dB) > -margin) stack.push_back(nd.front);
                    if (std::min(dA, dB) < margin) stack.push_back(nd.back);
                }
            }
        facePiece[(size_t)f] = (int)pieceFace.size();
        for (const Node& n : nodes) {
            if (n.plane >= 0) continue;
            pieceFace.push_back(f);
            pieceStart.push_back((int)pieceEdges.size());
            pieceEdges.insert(pieceEdges.end(), pool.begin() + n.first, pool.begin() + n.first + n.count);
        }
    }

    // Every near face cut; the uncut faces beyond an edge that a cut ended on become one piece
    // each, so that the pieces on both sides of every edge share its vertices. Then each piece's
    // edges take in the vertices made on them.
    void cutAll()
    {
        const size_t nf = M.T.size();
        facePiece.assign(nf, -1);
        firstNew = (int)M.P.size();
        for (size_t f = 0; f < nf; f++)
            if (M.nearCount((int)f) > 0) cutFace((int)f);
        // Edges with cut vertices that only one cut face has.
        KeyMap lonely;
        for (const auto& o : onLine) {
            const Line& L = lines[(size_t)o[0]];
            if (L.label >= 0 && L.faces < 2) lonely.insert(pairKey(L.a, L.b), 1);
        }
        if (lonely.count > 0) {
            for (size_t f = 0; f < nf; f++) {
                if (facePiece[f] >= 0) continue;
                bool touched = false;
                for (int k = 0; k < 3 && !touched; k++) {
                    const int u = M.T[f][(size_t)k], v = M.T[f][(size_t)(k + 1) % 3];
                    touched = lonely.find(pairKey(std::min(u, v), std::max(u, v))) >= 0;
                }
                if (!touched) continue;
                facePiece[f] = (int)pieceFace.size();
                pieceFace.push_back((int)f);
                pieceStart.push_back((int)pieceEdges.size());
                for (int k = 0; k < 3; k++) {
                    const int u = M.T[f][(size_t)k], v = M.T[f][(size_t)(k + 1) % 3];
                    const int l = edgeLineOf(u, v);
                    lines[(size_t)l].faces++;
                    const double tu = u == lines[(size_t)l].a ? 0 : 1;
                    pieceEdges.push_back({u, l, tu, 1 - tu});
                }
            }
        }
        pieceStart.push_back((int)pieceEdges.size());
        // The vertices on each line in order.
        std::sort(onLine.begin(), onLine.end(), [&](const std::array<int, 2>& a, const std::array<int, 2>& b) {
            if (a[0] != b[0]) return a[0] < b[0];
            const double ta = crossT[(size_t)(a[1] - firstNew)], tb = crossT[(size_t)(b[1] - firstNew)];
            return ta < tb || (ta == tb && a[1] < b[1]);
        });
        std::vector<int> lineStart(lines.size() + 1, 0);
        for (const auto& o : onLine) lineStart[(size_t)o[0] + 1]++;
        for (size_t l = 0; l < lines.size(); l++) lineStart[l + 1] += lineStart[l];
        const size_t np = pieceFace.size();
        polyStart.assign(1, 0);
        polyV.clear();
        polyL.clear();
        for (size_t k = 0; k < np; k++) {
            const int e0 = pieceStart[k], e1 = pieceStart[k + 1];
            for (int e = e0; e < e1; e++) {
                const Edge& E = pieceEdges[(size_t)e];
                const int w = pieceEdges[(size_t)(e + 1 < e1 ? e + 1 : e0)].v;
                const int label = lines[(size_t)E.line].label;
                polyV.push_back(E.v);
                polyL.push_back(label);
                const int s0 = lineStart[(size_t)E.line], s1 = lineStart[(size_t)E.line + 1];
                if (s0 == s1) continue;
                const double lo = std::min(E.t0, E.t1), hi = std::max(E.t0, E.t1);
                auto tOf = [&](int i) { return crossT[(size_t)(onLine[(size_t)i][1] - firstNew)]; };
                // First entry past lo.
                int a = s0, b = s1;
                while (a < b) {
                    const int mid = (a + b) / 2;
                    if (tOf(mid) <= lo) a = mid + 1;
                    else b = mid;
                }
                int z = a;
                while (z < s1 && tOf(z) < hi) z++;
                for (int i = 0; i < z - a; i++) {
                    const int at = E.t0 <= E.t1 ? a + i : z - 1 - i;
                    const int v = onLine[(size_t)at][1];
                    if (v == E.v || v == w) continue;
                    polyV.push_back(v);
                    polyL.push_back(label);
                }
            }
            polyStart.push_back((int)polyV.size());
        }
    }

    // Whether point x lies on face k of the other operand (on its plane, within its edges).
    bool onFace(const D3& x, int k, double reach) const
    {
        const D3& N = O.N[(size_t)k];
        if (std::fabs(dot(N, x) + O.Dp[(size_t)k]) > eps) return false;
        const D3* v[3] = {&O.P[(size_t)O.T[(size_t)k][0]], &O.P[(size_t)O.T[(size_t)k][1]], &O.P[(size_t)O.T[(size_t)k][2]]};
        for (int e = 0; e < 3; e++) {
            D3 ed = sub(*v[(e + 1) % 3], *v[e]);
            double el = norm(ed);
            if (el <= 0) continue;
            if (dot(cross(sub(x, *v[e]), ed), N) / el < -reach) return false;
        }
        return true;
    }

    // The faces of O whose boxes meet box q, to visit (their indices in increasing order), when
    // the near list of face f is long; else f's near list.
    template <class Visit>
    void candidates(int f, const Box& q, Visit&& visit) const
    {
        const int i0 = M.nearStart[(size_t)f], i1 = M.nearStart[(size_t)f + 1];
        if (i1 - i0 <= 24) {
            for (int i = i0; i < i1; i++)
                if (visit(M.nearList[(size_t)i])) return;
            return;
        }
        found.clear();
        std::vector<int>& st = bvhStack;
        st.assign(1, 0);
        while (!st.empty()) {
            const Bvh::Node& n = O.bvh.nodes[(size_t)st.back()];
            st.pop_back();
            if (!overlap(n.box, q)) continue;
            if (n.left >= 0) {
                st.push_back(n.left);
                st.push_back(n.right);
                continue;
            }
            for (int i = n.first; i < n.first + n.count; i++)
                if (overlap(O.boxes[(size_t)O.bvh.order[(size_t)i]], q)) found.push_back(O.bvh.order[(size_t)i]);
        }
        std::sort(found.begin(), found.end());
        for (int g : found)
            if (visit(g)) return;
    }

    // ON_SAME or ON_OPPOSITE when piece k lies on a face of the other operand, else OUTSIDE
    // (meaning: not on its surface).
    Class onSurface(size_t k) const
    {
        const int* v0 = &polyV[(size_t)polyStart[k]];
        const int n = polyStart[k + 1] - polyStart[k];
        D3 c = {0, 0, 0};
        for (int i = 0; i < n; i++) c = add(c, M.P[(size_t)v0[i]]);
        c = mul(c, 1.0 / (double)n);
        const int f = pieceFace[k];
        Box q;
        for (int a = 0; a < 3; a++) {
            q.mn[a] = c[a] - 2 * eps;
            q.mx[a] = c[a] + 2 * eps;
        }
        Class result = OUTSIDE;
        candidates(f, q, [&](int g) {
            const D3& N = O.N[(size_t)g];
            if (zero(N)) return false;
            for (int i = 0; i < n; i++)
                if (sideOf(distV(v0[i], g), eps) != 0) return false;
            if (!onFace(c, g, eps)) return false;
            result = dot(N, M.N[(size_t)f]) > 0 ? ON_SAME : ON_OPPOSITE;
            return true;
        });
        return result;
    }

    // Whether the edge (a, b) of a piece of face f may lie on the other operand's surface, where
    // pieces of different classes meet. Generous: an edge wrongly taken for a seam only costs
    // one more inside test.
    bool onSeam(int a, int b, int f) const
    {
        const D3 m = mul(add(M.P[(size_t)a], M.P[(size_t)b]), 0.5);
        const double reach = eps * 1e6;
        Box q;
        for (int k = 0; k < 3; k++) {
            q.mn[k] = std::min(M.P[(size_t)a][k], M.P[(size_t)b][k]) - 2 * reach;
            q.mx[k] = std::max(M.P[(size_t)a][k], M.P[(size_t)b][k]) + 2 * reach;
        }
        bool seam = false;
        candidates(f, q, [&](int g) {
            seam = sideOf(distV(a, g), eps) == 0 && sideOf(distV(b, g), eps) == 0 &&
                   (onFace(m, g, reach) || onFace(M.P[(size_t)a], g, reach) || onFace(M.P[(size_t)b], g, reach));
            return seam;
        });
        return seam;
    }
};

// The kept faces of one operand, appended to out with vertices numbered from offset.
void collect(Operand& M, const Operand& O, int kind, bool first, double eps, double margin, int offset, std::vector<OutFace>& out)
{
    Cutter cut(M, O, eps, margin);
    cut.cutAll();
    const size_t nf = M.T.size(), np = cut.pieceFace.size();
    const int nv0 = cut.firstNew;
    // Pieces on the other surface are sorted by orientation. The others form regions, joined
    // across edges that do not lie on the other surface and through the corners of faces that
    // meet nothing (no such corner lies on the other surface, so the pieces and faces around it
    // lie on its side); one ray decides each region.
    std::vector<Class> cls(np, OUTSIDE);
    std::vector<char> on(np, 0);
    for (size_t k = 0; k < np; k++)
        if (M.nearCount(cut.pieceFace[k]) > 0) {
            cls[k] = cut.onSurface(k);
            on[k] = cls[k] != OUTSIDE;
        }
    std::vector<int> parent(np + (size_t)nv0);
    for (size_t i = 0; i < parent.size(); i++) parent[i] = (int)i;
    std::vector<char> freeCorner((size_t)nv0, 0);
    for (size_t f = 0; f < nf; f++) {
        if (M.nearCount((int)f) > 0) continue;
        const std::array<int, 3>& t = M.T[f];
        for (int v : t) freeCorner[(size_t)v] = 1;
        if (cut.facePiece[f] >= 0) continue;
        join(parent, (int)np + t[0], (int)np + t[1]);
        join(parent, (int)np + t[0], (int)np + t[2]);
    }
    std::vector<std::pair<uint64_t, int>> edges;
    edges.reserve(cut.polyV.size());
    for (size_t k = 0; k < np; k++) {
        if (on[k]) continue;
        const int p0 = cut.polyStart[k], p1 = cut.polyStart[k + 1];
        for (int i = p0; i < p1; i++) {
            const int a = cut.polyV[(size_t)i], b = cut.polyV[(size_t)(i + 1 < p1 ? i + 1 : p0)];
            if (a < nv0 && freeCorner[(size_t)a]) join(parent, (int)k, (int)np + a);
            edges.push_back({pairKey(std::min(a, b), std::max(a, b)), (int)k});
        }
    }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 1; i < edges.size(); i++) {
        if (edges[i].first != edges[i - 1].first) continue;
        const int k = edges[i].second, other = edges[i - 1].second;
        const int a = (int)(edges[i].first >> 32), b = (int)(edges[i].first & 0xffffffffu);
        const int fk = cut.pieceFace[(size_t)k], fo = cut.pieceFace[(size_t)other];
        if ((M.nearCount(fk) > 0 && cut.onSeam(a, b, fk)) || (M.nearCount(fo) > 0 && cut.onSeam(a, b, fo)))
            continue;
        join(parent, k, other);
    }
    // A region's test starts at the centre of an uncut face of it (away from the other surface),
    // else of its largest piece (farthest from the seams).
    const size_t ne = parent.size();
    std::vector<int> wholeOf(ne, -1), best(ne, -1);
    std::vector<double> bestArea(ne, -1);
    for (size_t f = 0; f < nf; f++) {
        if (cut.facePiece[f] >= 0) continue;
        const int r = findRoot(parent, (int)np + M.T[f][0]);
        if (wholeOf[(size_t)r] < 0) wholeOf[(size_t)r] = (int)f;
    }
    auto polyArea = [&](size_t k) {
        const int p0 = cut.polyStart[k], p1 = cut.polyStart[k + 1];
        const D3& o = M.P[(size_t)cut.polyV[(size_t)p0]];
        D3 s = {0, 0, 0};
        for (int i = p0 + 1; i + 1 < p1; i++)
            s = add(s, cross(sub(M.P[(size_t)cut.polyV[(size_t)i]], o), sub(M.P[(size_t)cut.polyV[(size_t)i + 1]], o)));
        return norm(s);
    };
    for (size_t k = 0; k < np; k++) {
        if (on[k]) continue;
        const int r = findRoot(parent, (int)k);
        if (wholeOf[(size_t)r] >= 0) continue;
        const double a = polyArea(k);
        if (a > bestArea[(size_t)r]) {
            bestArea[(size_t)r] = a;
            best[(size_t)r] = (int)k;
        }
    }
    std::vector<signed char> regionClass(ne, -1);
    auto classOf = [&](int element) {
        const int r = findRoot(parent, element);
        if (regionClass[(size_t)r] < 0) {
            D3 c = {0, 0, 0};
            if (wholeOf[(size_t)r] >= 0) {
                for (int v : M.T[(size_t)wholeOf[(size_t)r]]) c = add(c, M.P[(size_t)v]);
                c = mul(c, 1.0 / 3);
            } else {
                const size_t k = (size_t)best[(size_t)r];
                const int p0 = cut.polyStart[k], p1 = cut.polyStart[k + 1];
                for (int i = p0; i < p1; i++) c = add(c, M.P[(size_t)cut.polyV[(size_t)i]]);
                c = mul(c, 1.0 / (double)(p1 - p0));
            }
            regionClass[(size_t)r] = insideByRays(O, c, eps) ? INSIDE : OUTSIDE;
        }
        return (Class)regionClass[(size_t)r];
    };
    for (size_t k = 0; k < np; k++)
        if (!on[k]) cls[k] = classOf((int)k);
    const bool flip = kind == MESH_SUBTRACT && !first;
    const int side = first ? 0 : 1;
    auto emit = [&](int a, int b, int c, int f, bool cutFace) {
        if (flip) std::swap(b, c);
        out.push_back({{a + offset, b + offset, c + offset}, side, f, cutFace});
    };
    for (size_t f = 0; f < nf; f++)
        if (cut.facePiece[f] < 0 && keep(kind, first, classOf((int)np + M.T[f][0])))
            emit(M.T[f][0], M.T[f][1], M.T[f][2], (int)f, false);

    // The outline of each cut face's kept pieces: their edges less those two kept pieces share.
    // A vertex stays where the outline turns from one line to another in some face (or is
    // branched); elsewhere it lies on a straight run and goes.
    struct BEdge {
        int x, y, label;
    };
    std::vector<BEdge> bnd;
    std::vector<int> bndStart(1, 0), bndFace;
    std::vector<char> needed(M.P.size(), 0);
    for (int v = 0; v < nv0; v++) needed[(size_t)v] = 1;
    std::vector<std::pair<uint64_t, int>> es;
    std::vector<BEdge> all;
    for (size_t k0 = 0; k0 < np;) {
        const int f = cut.pieceFace[k0];
        size_t k1 = k0;
        while (k1 < np && cut.pieceFace[k1] == f) k1++;
        all.clear();
        for (size_t k = k0; k < k1; k++) {
            if (!keep(kind, first, cls[k])) continue;
            const int p0 = cut.polyStart[k], p1 = cut.polyStart[k + 1];
            for (int i = p0; i < p1; i++) {
                const int a = cut.polyV[(size_t)i], b = cut.polyV[(size_t)(i + 1 < p1 ? i + 1 : p0)];
                if (a != b) all.push_back({a, b, cut.polyL[(size_t)i]});
            }
        }
        k0 = k1;
        if (all.empty()) continue;
        es.clear();
        for (size_t i = 0; i < all.size(); i++)
            es.push_back({pairKey(std::min(all[i].x, all[i].y), std::max(all[i].x, all[i].y)) * 2 + (all[i].x > all[i].y), (int)i});
        std::sort(es.begin(), es.end());
        const size_t before = bnd.size();
        for (size_t i = 0; i < es.size();) {
            size_t j = i;
            while (j < es.size() && es[j].first >> 1 == es[i].first >> 1) j++;
            size_t forward = i;
            while (forward < j && !(es[forward].first & 1)) forward++;
            const size_t nForward = forward - i, nBack = j - forward;
            for (size_t q = 0; q + nBack < nForward; q++) bnd.push_back(all[(size_t)es[i + q].second]);
            for (size_t q = 0; q + nForward < nBack; q++) bnd.push_back(all[(size_t)es[forward + q].second]);
            i = j;
        }
        if (bnd.size() == before) continue;
        // Turns: the edge leaving each end vertex.
        std::sort(bnd.begin() + (long)before, bnd.end(), [](const BEdge& a, const BEdge& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        const bool flat = zero(M.N[(size_t)f]);
        for (size_t i = before; i < bnd.size(); i++) {
            const int y = bnd[i].y;
            auto it = std::lower_bound(bnd.begin() + (long)before, bnd.end(), y, [](const BEdge& e, int v) { return e.x < v; });
            const size_t lo = (size_t)(it - bnd.begin());
            size_t hi = lo;
            while (hi < bnd.size() && bnd[hi].x == y) hi++;
            if (flat || hi - lo != 1 || bnd[lo].label != bnd[i].label) needed[(size_t)y] = 1;
        }
        bndFace.push_back(f);
        bndStart.push_back((int)bnd.size());
    }

    // Each cut face's outline, on the vertices that stay, triangulated once in the face's plane.
    RegionFill fill;
    std::vector<char> used;
    std::vector<int> cycle;
    for (size_t r = 0; r + 1 < bndStart.size(); r++) {
        const int f = bndFace[r];
        const size_t b0 = (size_t)bndStart[r], b1 = (size_t)bndStart[r + 1];
        const D3& n = M.N[(size_t)f];
        // The plane's 2D frame: the two axes across its largest normal component, ordered so that
        // the face's own winding turns counter-clockwise.
        int axis = 0;
        for (int k = 1; k < 3; k++)
            if (std::fabs(n[k]) > std::fabs(n[axis])) axis = k;
        int ax = (axis + 1) % 3, ay = (axis + 2) % 3;
        if (n[axis] > 0) std::swap(ax, ay);
        auto X = [&](int v) { return M.P[(size_t)v][ax]; };
        auto Y = [&](int v) { return M.P[(size_t)v][ay]; };
        fill.clear();
        used.assign(b1 - b0, 0);
        for (size_t s = b0; s < b1; s++) {
            if (used[s - b0]) continue;
            cycle.clear();
            size_t cur = s;
            for (size_t guard = 0; guard <= b1 - b0; guard++) {
                used[cur - b0] = 1;
                if (needed[(size_t)bnd[cur].x]) cycle.push_back(bnd[cur].x);
                const int y = bnd[cur].y;
                // The edge leaving y: of several (the outline touches itself there), the one
                // turning farthest counter-clockwise from the way back keeps the region whole.
                const size_t e0 = (size_t)(std::lower_bound(bnd.begin() + (long)b0, bnd.begin() + (long)b1, y,
                                                            [](const BEdge& e, int v) { return e.x < v; }) -
                                           bnd.begin());
                size_t next = b1, count = 0;
                for (size_t e = e0; e < b1 && bnd[e].x == y; e++)
                    if (!used[e - b0] || e == s) {
                        next = e;
                        count++;
                    }
                if (count > 1) {
                    double bestTurn = -1;
                    const double bx = X(bnd[cur].x) - X(y), by = Y(bnd[cur].x) - Y(y);
                    for (size_t e = e0; e < b1 && bnd[e].x == y; e++) {
                        if (used[e - b0] && e != s) continue;
                        const double cx = X(bnd[e].y) - X(y), cy = Y(bnd[e].y) - Y(y);
                        double turn = std::atan2(bx * cy - by * cx, bx * cx + by * cy);
                        if (turn <= 0) turn += 6.283185307179586;
                        if (turn > bestTurn) {
                            bestTurn = turn;
                            next = e;
                        }
                    }
                }
                if (next == b1 || next == s) break;
                cur = next;
            }
            // A vertex twice in a row (a spike of no width between them) is one corner.
            cycle.erase(std::unique(cycle.begin(), cycle.end()), cycle.end());
            while (cycle.size() > 1 && cycle.front() == cycle.back()) cycle.pop_back();
            if (cycle.size() < 3) continue;
            int firstNode = -1, last = -1;
            for (int v : cycle) {
                last = fill.node(X(v), Y(v), v, last);
                if (firstNode < 0) firstNode = last;
            }
            fill.closeRing(firstNode);
        }
        if (fill.rings.empty()) continue;
        if (zero(n)) {
            // No plane to turn in: fans keep the edges matched.
            for (size_t q = 0; q < fill.rings.size(); q++) {
                const int r0 = fill.rings[q];
                for (int p = fill.nxt[(size_t)r0]; fill.nxt[(size_t)p] != r0; p = fill.nxt[(size_t)p])
                    emit(fill.id[(size_t)r0], fill.id[(size_t)p], fill.id[(size_t)fill.nxt[(size_t)p]], f, true);
            }
            continue;
        }
        fill.fill();
        for (size_t i = 0; i + 2 < fill.tris.size(); i += 3) emit(fill.tris[i], fill.tris[i + 1], fill.tris[i + 2], f, true);
    }
}
// The source face's mapping at point x (barycentric in the face's world corners).
CVector2 mapAt(const Operand& M, int face, const D3& x, int corner)
{
    const CFace& f = M.obj->Faces[face];
    const CVector2* mp[3] = {&f.mp0, &f.mp1, &f.mp2};
    const D3& A = M.W[(size_t)f.v0];
    const D3& B = M.W[(size_t)f.v1];
    const D3& C = M.W[(size_t)f.v2];
    D3 n = cross(sub(B, A), sub(C, A));
    double n2 = dot(n, n);
    CVector2 r = *mp[corner % 3];
    if (!(n2 > 0)) return r;
    double wa = dot(cross(sub(B, x), sub(C, x)), n) / n2;
    double wb = dot(cross(sub(C, x), sub(A, x)), n) / n2;
    double wc = 1.0 - wa - wb;
    r.x = (float)(wa * mp[0]->x + wb * mp[1]->x + wc * mp[2]->x);
    r.y = (float)(wa * mp[0]->y + wb * mp[1]->y + wc * mp[2]->y);
    return r;
}


}  // namespace

CObject3D* MeshBoolean(CObject3D* a, CObject3D* b, int kind, std::string* refused)
{
    if (refused) refused->clear();
    Operand A, B;
    // World positions first: the tolerances are relative to the size of the scene (the larger of
    // the farthest coordinate and the box diagonal), and positions arrive in single precision.
    worldPositions(A, a);
    worldPositions(B, b);
    double scale = 0;
    for (const Operand* o : {&A, &B}) {
        if (o->W.empty()) continue;
        D3 mn = {1e300, 1e300, 1e300}, mx = {-1e300, -1e300, -1e300};
        for (const D3& c : o->W)
            for (int k = 0; k < 3; k++) {
                mn[k] = std::min(mn[k], c[k]);
                mx[k] = std::max(mx[k], c[k]);
                scale = std::max(scale, std::fabs(c[k]));
            }
        scale = std::max(scale, norm(sub(mx, mn)));
    }
    if (!(scale < 1e300)) scale = 1e300;  // coordinates that are not numbers
    scale = std::max(scale, 1e-30);
    const double eps = scale * 1e-12;     // on a plane: rounding of the plane tests only
    const double weldTol = scale * 1e-6;  // the two sides' seam vertices, in single precision
    prepare(A, weldTol);
    prepare(B, weldTol);
    nearPairs(A, B, eps);
    std::vector<OutFace> faces;
    collect(A, B, kind, true, eps, weldTol, 0, faces);
    collect(B, A, kind, false, eps, weldTol, (int)A.P.size(), faces);
    std::vector<D3> all(A.P);
    all.insert(all.end(), B.P.begin(), B.P.end());
    std::vector<D3> P;
    std::vector<int> rep;  // the first joined vertex of each welded one
    // Seams can only run through the pieces of cut faces: their vertices are the ones to weld,
    // and only faces with two of them can have an unmatched edge.
    std::vector<char> active(all.size(), 0);
    for (const OutFace& f : faces)
        if (f.cut)
            for (int v : f.v) active[v] = 1;
    std::vector<int> map = weld(all, active, weldTol, P, rep);
    std::vector<char> activeP(P.size(), 0);
    for (size_t i = 0; i < all.size(); i++)
        if (active[i]) activeP[map[i]] = 1;
    std::vector<OutFace> kept, seam;
    kept.reserve(faces.size());
    double total = 0;
    for (OutFace f : faces) {
        for (int& v : f.v) v = map[v];
        if (f.v[0] == f.v[1] || f.v[1] == f.v[2] || f.v[2] == f.v[0]) continue;
        total += norm(cross(sub(P[f.v[1]], P[f.v[0]]), sub(P[f.v[2]], P[f.v[0]])));
        if (activeP[f.v[0]] + activeP[f.v[1]] + activeP[f.v[2]] >= 2) seam.push_back(f);
        else kept.push_back(f);
    }
    closeSeams(seam, kept, P, weldTol * 2);
    const size_t left = seam.empty() ? 0 : fillSlivers(seam, kept, P, total);
    kept.insert(kept.end(), seam.begin(), seam.end());
    if (left > 0) {
        // Seams left open: when an operand's faces cross each other it bounds no solid (by the
        // parity of crossings its parts pushed into each other are outside, yet face outwards),
        // and no closed result exists. Refused, naming the faces; other open results (an operand
        // that is open itself) are returned as they are.
        const Operand* ops[2] = {&A, &B};
        for (int k = 0; k < 2; k++) {
            int f = -1, g = -1;
            if (!crossingFaces(*ops[k], eps, f, g)) continue;
            if (refused) {
                *refused = std::string("the faces of the ") + (k == 0 ? "first" : "second") + " object cross each other (faces " +
                           std::to_string(f) + " and " + std::to_string(g) + "): it bounds no solid, so the result would not be closed";
            }
            kept.clear();
            break;
        }
    }
    CObject3D* R = nullptr;
    if (!kept.empty()) {
        // Only the vertices the faces use, in order of first use.
        std::vector<int> used(P.size(), -1), order;
        int nv = 0;
        for (const OutFace& f : kept)
            for (int v : f.v)
                if (used[v] < 0) {
                    used[v] = nv++;
                    order.push_back(v);
                }
        R = new CObject3D;
        R->Init(nv, (int)kept.size());
        const int nA = (int)A.P.size();
        for (int i = 0; i < nv; i++) {
            int v = order[i], j = rep[v];
            // The source vertex (the nearer end of a cut edge) carries the other vertex fields.
            const CObject3D* o = j < nA ? A.obj : B.obj;
            int src = j < nA ? A.source[j] : B.source[j - nA];
            CVertex& dst = R->Vertices[i];
            dst = o->Vertices[src];
            dst.Stok = vmake((float)P[v][0], (float)P[v][1], (float)P[v][2]);
        }
        for (size_t i = 0; i < kept.size(); i++) {
            const OutFace& f = kept[i];
            const Operand& M = f.side == 0 ? A : B;
            CFace& dst = R->Faces[i];
            dst = M.obj->Faces[f.face];
            dst.Init(used[f.v[0]], used[f.v[1]], used[f.v[2]]);
            if (!f.cut) {
                // A whole face: its own corners, turned over in a difference's second operand.
                if (kind == MESH_SUBTRACT && f.side == 1) std::swap(dst.mp1, dst.mp2);
            } else {
                CVector2* mp[3] = {&dst.mp0, &dst.mp1, &dst.mp2};
                for (int k = 0; k < 3; k++) *mp[k] = mapAt(M, f.face, P[f.v[k]], k);
            }
            dst.tag = 0;
        }
        R->SetFaces();
        CopyObjectName(R, a);
        R->Coo.Init(0, 0, 0);
        R->Rot.Init(0, 0, 0);
        R->CalculateNormals(-1);
        R->Calculate();
    }
    return R;
}
