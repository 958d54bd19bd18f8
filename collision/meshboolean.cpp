// Union, difference and intersection of two closed meshes.
//
// Only the faces of one operand that may meet faces of the other (boxes overlap, neither lies
// wholly beyond the other's plane) are cut, each by the planes of those faces, in double
// precision. Cut vertices are keyed by the edge they split and the cutting plane, so every piece
// of one operand shares its vertices with its neighbours. A piece then lies wholly inside,
// outside or on the other surface: pieces on it (coplanar faces) are sorted by the orientation of
// the face they lie on; the others are joined into regions across edges that cannot lie on the
// other surface, and one ray-parity test decides each region. The kept pieces of both operands
// are welded by position, and the vertices one side made on the seam are inserted into the other
// side's edges, so the result is closed. The same path serves every caller of MeshBoolean.
#include "collision/bspvolumic.h"

#include "mesh/vecops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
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

// Bounding volume hierarchy over face boxes: flat nodes, leaves of a few faces, split at the
// median centre along the longest axis. The order of faces in leaves only depends on the input.
struct Bvh {
    struct Node {
        Box box;
        int left = -1, right = -1;  // children; -1 on a leaf
        int first = 0, count = 0;   // faces order[first .. first + count) of a leaf
    };
    std::vector<Node> nodes;
    std::vector<int> order;

    void build(const std::vector<Box>& boxes)
    {
        nodes.clear();
        order.resize(boxes.size());
        for (size_t i = 0; i < boxes.size(); i++) order[i] = (int)i;
        if (boxes.empty()) return;
        nodes.reserve(2 * boxes.size() / 3 + 2);
        std::vector<std::array<int, 3>> stack;  // node, first, count
        nodes.push_back(Node());
        stack.push_back({0, 0, (int)boxes.size()});
        while (!stack.empty()) {
            auto [ni, first, count] = stack.back();
            stack.pop_back();
            Box b = boxes[order[first]];
            for (int i = first + 1; i < first + count; i++)
                for (int k = 0; k < 3; k++) {
                    b.mn[k] = std::min(b.mn[k], boxes[order[i]].mn[k]);
                    b.mx[k] = std::max(b.mx[k], boxes[order[i]].mx[k]);
                }
            nodes[ni].box = b;
            if (count <= 4) {
                nodes[ni].first = first;
                nodes[ni].count = count;
                continue;
            }
            int axis = 0;
            for (int k = 1; k < 3; k++)
                if (b.mx[k] - b.mn[k] > b.mx[axis] - b.mn[axis]) axis = k;
            int half = count / 2;
            auto centre = [&](int f) { return boxes[f].mn[axis] + boxes[f].mx[axis]; };
            std::nth_element(order.begin() + first, order.begin() + first + half, order.begin() + first + count,
                             [&](int x, int y) { return centre(x) < centre(y) || (centre(x) == centre(y) && x < y); });
            int l = (int)nodes.size();
            nodes.push_back(Node());
            nodes.push_back(Node());
            nodes[ni].left = l;
            nodes[ni].right = l + 1;
            stack.push_back({l + 1, first + half, count - half});
            stack.push_back({l, first, half});
        }
    }
};

// One operand: welded vertices (the pieces' new vertices are appended), faces, planes, boxes.
struct Operand {
    CObject3D* obj = nullptr;          // world copy the faces' attributes come from
    std::vector<D3> P;                 // vertex positions
    std::vector<int> source;           // first vertex of obj at each welded position
    std::vector<std::array<int, 3>> T; // faces by welded vertex
    std::vector<D3> N;                 // unit outward normals
    std::vector<double> Dp;            // plane offsets: N . x + Dp = 0
    std::vector<Box> boxes;
    Bvh bvh;
    std::vector<std::vector<int>> near; // faces of the other operand near each face
};

struct KeyHash {
    size_t operator()(const std::array<int, 3>& k) const
    {
        uint64_t h = (uint64_t)(uint32_t)k[0] * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t)(uint32_t)k[1] * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= (uint64_t)(uint32_t)k[2] * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return (size_t)h;
    }
};

// A copy placed in the world: Stok = world position, no rotation, no offset, no morph keys.
CObject3D* worldCopy(CObject3D* o)
{
    CObject3D* w = o->Duplicate2();
    w->Calculate();
    for (int i = 0; i < w->nVertices; i++) w->Vertices[i].Stok = w->Vertices[i].Calc;
    w->Coo.Init(0, 0, 0);
    w->Rot.Init(0, 0, 0);
    for (int k = 0; k < w->nKeys && k < 1024; k++) {
        delete[] w->Keys[k];
        w->Keys[k] = nullptr;
    }
    w->nKeys = 0;  // the keys stay in the source's space; the boolean ignores them
    w->Calculate();
    return w;
}

std::vector<int> weld(const std::vector<D3>& P, const std::vector<char>& candidate, double tol, std::vector<D3>& outP,
                      std::vector<int>& rep);

// Welds vertices closer than tol (the seams of the primitives, which can differ in the last
// bit) and sets up planes and boxes.
void prepare(Operand& m, CObject3D* o, double tol)
{
    m.obj = o;
    std::vector<D3> raw(o->nVertices);
    for (int i = 0; i < o->nVertices; i++) raw[i] = {o->Vertices[i].Stok.x, o->Vertices[i].Stok.y, o->Vertices[i].Stok.z};
    std::vector<int> welded = weld(raw, std::vector<char>(raw.size(), 1), tol, m.P, m.source);
    m.T.reserve(o->nFaces);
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
    m.near.assign(m.T.size(), {});
}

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

// Every pair of faces whose boxes, grown by eps, meet.
void nearPairs(Operand& A, Operand& B, double eps)
{
    if (A.bvh.nodes.empty() || B.bvh.nodes.empty()) return;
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
                    A.near[fa].push_back(fb);
                    B.near[fb].push_back(fa);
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
    for (auto& l : A.near) std::sort(l.begin(), l.end());
    for (auto& l : B.near) std::sort(l.begin(), l.end());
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

// The cutting of one operand's near faces by the planes of the other's.
struct Cutter {
    Operand& M;        // the faces being cut (new vertices go to M.P)
    const Operand& O;  // the other operand
    double eps;
    std::unordered_map<std::array<int, 3>, int, KeyHash> cuts;  // (low, high, plane) -> vertex
    std::vector<std::vector<int>> pieces;  // convex polygons, by vertex
    std::vector<int> pieceFace;            // the face each piece comes from

    Cutter(Operand& m, const Operand& o, double e) : M(m), O(o), eps(e) {}

    double dist(int v, int plane) const { return dot(O.N[plane], M.P[v]) + O.Dp[plane]; }

    // The crossing of edge (u, v) with a plane, from the ends' own plane values, clamped to the
    // edge; the same vertex whichever face asks.
    int crossing(int u, int v, int plane)
    {
        if (u > v) std::swap(u, v);
        auto it = cuts.find({u, v, plane});
        if (it != cuts.end()) return it->second;
        double du = dist(u, plane), dv = dist(v, plane);
        double t = du / (du - dv);
        t = std::min(1.0, std::max(0.0, t));
        D3 a = M.P[u], b = M.P[v];
        int id = (int)M.P.size();
        M.P.push_back(add(a, mul(sub(b, a), t)));
        M.source.push_back(M.source[t < 0.5 ? u : v]);
        cuts.emplace(std::array<int, 3>{u, v, plane}, id);
        return id;
    }

    void cutFace(int f)
    {
        std::vector<std::vector<int>> polys{{M.T[f][0], M.T[f][1], M.T[f][2]}}, next;
        std::vector<int> side;
        for (int plane : M.near[f]) {
            if (O.N[plane][0] == 0 && O.N[plane][1] == 0 && O.N[plane][2] == 0) continue;
            next.clear();
            for (auto& poly : polys) {
                side.resize(poly.size());
                bool pos = false, neg = false;
                for (size_t i = 0; i < poly.size(); i++) {
                    side[i] = sideOf(dist(poly[i], plane), eps);
                    pos |= side[i] > 0;
                    neg |= side[i] < 0;
                }
                if (!pos || !neg) {
                    next.push_back(std::move(poly));
                    continue;
                }
                std::vector<int> front, back;
                for (size_t i = 0; i < poly.size(); i++) {
                    size_t j = (i + 1) % poly.size();
                    if (side[i] >= 0) front.push_back(poly[i]);
                    if (side[i] <= 0) back.push_back(poly[i]);
                    if (side[i] * side[j] < 0) {
                        int x = crossing(poly[i], poly[j], plane);
                        front.push_back(x);
                        back.push_back(x);
                    }
                }
                if (front.size() >= 3) next.push_back(std::move(front));
                if (back.size() >= 3) next.push_back(std::move(back));
            }
            polys.swap(next);
        }
        for (auto& p : polys) {
            pieces.push_back(std::move(p));
            pieceFace.push_back(f);
        }
    }

    // Whether point x lies on face k of the other operand (on its plane, within its edges).
    bool onFace(const D3& x, int k, double margin) const
    {
        const D3& N = O.N[k];
        if (std::fabs(dot(N, x) + O.Dp[k]) > eps) return false;
        const D3* v[3] = {&O.P[O.T[k][0]], &O.P[O.T[k][1]], &O.P[O.T[k][2]]};
        for (int e = 0; e < 3; e++) {
            D3 ed = sub(*v[(e + 1) % 3], *v[e]);
            double el = norm(ed);
            if (el <= 0) continue;
            if (dot(cross(sub(x, *v[e]), ed), N) / el < -margin) return false;
        }
        return true;
    }

    // ON_SAME or ON_OPPOSITE when the piece lies on a face of the other operand, else OUTSIDE
    // (meaning: not on its surface).
    Class onSurface(size_t k) const
    {
        const std::vector<int>& poly = pieces[k];
        D3 c = {0, 0, 0};
        for (int v : poly) c = add(c, M.P[v]);
        c = mul(c, 1.0 / (double)poly.size());
        int f = pieceFace[k];
        for (int plane : M.near[f]) {
            const D3& N = O.N[plane];
            if (N[0] == 0 && N[1] == 0 && N[2] == 0) continue;
            bool on = true;
            for (int v : poly)
                if (sideOf(dist(v, plane), eps) != 0) {
                    on = false;
                    break;
                }
            if (on && onFace(c, plane, eps)) return dot(N, M.N[f]) > 0 ? ON_SAME : ON_OPPOSITE;
        }
        return OUTSIDE;
    }

    // Whether the edge (a, b) of a piece of face f may lie on the other operand's surface, where
    // pieces of different classes meet. Generous: an edge wrongly taken for a seam only costs
    // one more inside test.
    bool onSeam(int a, int b, int f) const
    {
        D3 m = mul(add(M.P[a], M.P[b]), 0.5);
        const double margin = eps * 1e6;
        for (int plane : M.near[f])
            if (sideOf(dist(a, plane), eps) == 0 && sideOf(dist(b, plane), eps) == 0 &&
                (onFace(m, plane, margin) || onFace(M.P[a], plane, margin) || onFace(M.P[b], plane, margin)))
                return true;
        return false;
    }
};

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

// Triangles of a convex polygon whose corners may include straight (collinear) ones: ears are
// cut at corners with area whose removal leaves area behind, so no triangle is flat.
void triangulate(const std::vector<int>& poly, const std::vector<D3>& P, const D3& normal, bool flip, int side, int face,
                 bool cut, int offset, std::vector<OutFace>& out)
{
    std::vector<int> p = poly;
    auto area = [&](int a, int b, int c) { return dot(cross(sub(P[c], P[a]), sub(P[b], P[a])), normal); };
    auto emit = [&](int a, int b, int c) {
        if (flip) std::swap(b, c);
        out.push_back({{a + offset, b + offset, c + offset}, side, face, cut});
    };
    while (p.size() > 3) {
        size_t n = p.size();
        double total = 0;
        for (size_t i = 1; i + 1 < n; i++) total += area(p[0], p[i], p[i + 1]);
        size_t best = n;
        double bestArea = 0;
        for (size_t i = 0; i < n; i++) {
            double a = area(p[(i + n - 1) % n], p[i], p[(i + 1) % n]);
            if (a > bestArea && total - a > 1e-12 * total) {
                best = i;
                bestArea = a;
            }
        }
        if (best == n) break;  // no area left to split: a fan keeps the edges matched
        emit(p[(best + n - 1) % n], p[best], p[(best + 1) % n]);
        p.erase(p.begin() + (long)best);
    }
    for (size_t i = 1; i + 1 < p.size(); i++) emit(p[0], p[i], p[i + 1]);
}

// Union-find root with path halving.
int findRoot(std::vector<int>& parent, int x)
{
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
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
            int ra = findRoot(parent, order[i].second), rb = findRoot(parent, order[j].second);
            if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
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

struct EdgeHash {
    size_t operator()(const std::pair<int, int>& e) const
    {
        return (size_t)((uint64_t)(uint32_t)e.first * 0x9E3779B97F4A7C15ull ^ (uint64_t)(uint32_t)e.second);
    }
};

// Inserts into the faces' unmatched edges the seam vertices lying on them (one side cut the seam
// at points the other side did not), until every directed edge has its reverse or nothing moves.
void closeSeams(std::vector<OutFace>& faces, const std::vector<D3>& P, double tol)
{
    for (int pass = 0; pass < 8; pass++) {
        std::unordered_map<std::pair<int, int>, int, EdgeHash> count;
        count.reserve(faces.size() * 3);
        for (const OutFace& f : faces)
            for (int k = 0; k < 3; k++) count[{f.v[k], f.v[(k + 1) % 3]}]++;
        auto open = [&](int a, int b) {
            auto it = count.find({b, a});
            return (it == count.end() ? 0 : it->second) < count[{a, b}];
        };
        std::vector<int> cand;
        for (const auto& e : count) {
            auto it = count.find({e.first.second, e.first.first});
            if ((it == count.end() ? 0 : it->second) < e.second) {
                cand.push_back(e.first.first);
                cand.push_back(e.first.second);
            }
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
// part of the surface are filled; anything larger is left open, as a real defect. Returns the
// open edges left.
size_t fillSlivers(std::vector<OutFace>& faces, const std::vector<D3>& P, double total)
{
    std::unordered_map<std::pair<int, int>, int, EdgeHash> count;
    for (const OutFace& f : faces)
        for (int k = 0; k < 3; k++) count[{f.v[k], f.v[(k + 1) % 3]}]++;
    std::vector<std::pair<int, int>> open;
    for (const auto& e : count) {
        auto it = count.find({e.first.second, e.first.first});
        int extra = e.second - (it == count.end() ? 0 : it->second);
        for (int k = 0; k < extra; k++) open.push_back(e.first);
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
void collect(Operand& M, const Operand& O, int kind, bool first, double eps, int offset, std::vector<OutFace>& out)
{
    Cutter cut(M, O, eps);
    const size_t nf = M.T.size();
    for (size_t f = 0; f < nf; f++) {
        if (!M.near[f].empty()) cut.cutFace((int)f);
        else {
            cut.pieces.push_back({M.T[f][0], M.T[f][1], M.T[f][2]});
            cut.pieceFace.push_back((int)f);
        }
    }
    // Pieces on the other surface are sorted by orientation; the others form regions joined
    // across edges that do not lie on the other surface, and one ray decides each region.
    const size_t np = cut.pieces.size();
    std::vector<Class> cls(np, OUTSIDE);
    std::vector<char> on(np, 0);
    std::vector<int> parent(np);
    for (size_t k = 0; k < np; k++) {
        parent[k] = (int)k;
        if (!M.near[cut.pieceFace[k]].empty()) {
            cls[k] = cut.onSurface(k);
            on[k] = cls[k] != OUTSIDE;
        }
    }
    // Pieces meeting on an edge, found by sorting the edges by their ends.
    std::vector<std::pair<uint64_t, int>> edges;
    edges.reserve(np * 3);
    for (size_t k = 0; k < np; k++) {
        if (on[k]) continue;
        const std::vector<int>& poly = cut.pieces[k];
        for (size_t i = 0; i < poly.size(); i++) {
            uint32_t a = (uint32_t)poly[i], b = (uint32_t)poly[(i + 1) % poly.size()];
            edges.push_back({(uint64_t)std::min(a, b) << 32 | std::max(a, b), (int)k});
        }
    }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 1; i < edges.size(); i++) {
        if (edges[i].first != edges[i - 1].first) continue;
        int k = edges[i].second, other = edges[i - 1].second;
        int a = (int)(edges[i].first >> 32), b = (int)(edges[i].first & 0xffffffffu);
        int fk = cut.pieceFace[k], fo = cut.pieceFace[other];
        if ((!M.near[fk].empty() && cut.onSeam(a, b, fk)) || (!M.near[fo].empty() && cut.onSeam(a, b, fo))) continue;
        int ra = findRoot(parent, k), rb = findRoot(parent, other);
        if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
    }
    // The region's largest piece carries its test: its centre lies farthest from the seams.
    auto areaOf = [&](size_t k) {
        const std::vector<int>& p = cut.pieces[k];
        D3 s = {0, 0, 0};
        for (size_t i = 1; i + 1 < p.size(); i++) s = add(s, cross(sub(M.P[p[i]], M.P[p[0]]), sub(M.P[p[i + 1]], M.P[p[0]])));
        return norm(s);
    };
    std::vector<int> best(np, -1);
    std::vector<double> bestArea(np, -1);
    for (size_t k = 0; k < np; k++) {
        if (on[k]) continue;
        int r = findRoot(parent, (int)k);
        double a = areaOf(k);
        if (a > bestArea[r]) {
            bestArea[r] = a;
            best[r] = (int)k;
        }
    }
    std::vector<signed char> regionClass(np, -1);
    for (size_t k = 0; k < np; k++) {
        if (on[k]) continue;
        int r = findRoot(parent, (int)k);
        if (regionClass[r] < 0) {
            const std::vector<int>& p = cut.pieces[best[r]];
            D3 c = {0, 0, 0};
            for (int v : p) c = add(c, M.P[v]);
            c = mul(c, 1.0 / (double)p.size());
            regionClass[r] = insideByRays(O, c, eps) ? INSIDE : OUTSIDE;
        }
        cls[k] = (Class)regionClass[r];
    }
    bool flip = kind == MESH_SUBTRACT && !first;
    for (size_t k = 0; k < np; k++)
        if (keep(kind, first, cls[k]))
            triangulate(cut.pieces[k], M.P, M.N[cut.pieceFace[k]], flip, first ? 0 : 1, cut.pieceFace[k],
                        !M.near[cut.pieceFace[k]].empty(), offset, out);
}

// The source face's mapping at point x (barycentric in the face's corners).
CVector2 mapAt(const CObject3D* o, int face, const D3& x, int corner)
{
    const CFace& f = o->Faces[face];
    const CVector2* mp[3] = {&f.mp0, &f.mp1, &f.mp2};
    const CVector& a = o->Vertices[f.v0].Stok;
    const CVector& b = o->Vertices[f.v1].Stok;
    const CVector& c = o->Vertices[f.v2].Stok;
    D3 A = {a.x, a.y, a.z}, B = {b.x, b.y, b.z}, C = {c.x, c.y, c.z};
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
    CObject3D* wa = worldCopy(a);
    CObject3D* wb = worldCopy(b);
    // Tolerances relative to the size of the scene (the larger of the farthest coordinate and
    // the box diagonal): positions arrive in single precision.
    double scale = 0;
    for (const CObject3D* o : {wa, wb}) {
        if (o->nVertices <= 0) continue;
        D3 mn = {1e300, 1e300, 1e300}, mx = {-1e300, -1e300, -1e300};
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            const double c[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; k++) {
                mn[k] = std::min(mn[k], c[k]);
                mx[k] = std::max(mx[k], c[k]);
                scale = std::max(scale, std::fabs(c[k]));
            }
        }
        scale = std::max(scale, norm(sub(mx, mn)));
    }
    if (!(scale < 1e300)) scale = 1e300;  // coordinates that are not numbers
    scale = std::max(scale, 1e-30);
    const double eps = scale * 1e-12;     // on a plane: rounding of the plane tests only
    const double weldTol = scale * 1e-6;  // the two sides' seam vertices, in single precision
    Operand A, B;
    prepare(A, wa, weldTol);
    prepare(B, wb, weldTol);
    nearPairs(A, B, eps);
    std::vector<OutFace> faces;
    collect(A, B, kind, true, eps, 0, faces);
    collect(B, A, kind, false, eps, (int)A.P.size(), faces);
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
    closeSeams(seam, P, weldTol * 2);
    kept.insert(kept.end(), seam.begin(), seam.end());
    // The slivers are found among the open edges of the whole result: among the seam faces
    // alone, every seam edge that a face away from the seam closes looks open too, and the loops
    // of the real slivers got lost among them.
    if (!seam.empty() && fillSlivers(kept, P, total) > 0) {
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
                for (int k = 0; k < 3; k++) *mp[k] = mapAt(M.obj, f.face, P[f.v[k]], k);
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
    ReleaseObject(wa);
    ReleaseObject(wb);
    return R;
}
