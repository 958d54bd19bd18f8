#include "collision/castercopy.h"

#include "mesh/positionnumbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <queue>
#include <vector>

namespace {

struct D3 {
    double x, y, z;
};
D3 sub(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 cross(const D3& a, const D3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Symmetric 4 x 4: a11 a12 a13 a14 a22 a23 a24 a33 a34 a44.
using Quadric = std::array<double, 10>;

void addPlane(Quadric& q, const D3& n, double d, double w)
{
    const double a = n.x, b = n.y, c = n.z;
    const double t[10] = {a * a, a * b, a * c, a * d, b * b, b * c, b * d, c * c, c * d, d * d};
    for (int k = 0; k < 10; k++) q[(size_t)k] += w * t[k];
}

double error(const Quadric& q, const D3& p)
{
    return q[0] * p.x * p.x + 2 * q[1] * p.x * p.y + 2 * q[2] * p.x * p.z + 2 * q[3] * p.x + q[4] * p.y * p.y +
           2 * q[5] * p.y * p.z + 2 * q[6] * p.y + q[7] * p.z * p.z + 2 * q[8] * p.z + q[9];
}

struct Candidate {
    double cost, length;  // length: squared
    int a, b;
    unsigned stampA, stampB;
    bool operator<(const Candidate& o) const
    {
        // The least cost first; equal costs (a flat floor's are all none) the shortest edge first,
        // else one point took in its neighbours one after the other; then by the vertices.
        if (cost != o.cost) return cost > o.cost;
        if (length != o.length) return length > o.length;
        if (a != o.a) return a > o.a;
        return b > o.b;
    }
};

class Reducer {
public:
    std::vector<D3> P;
    std::vector<std::array<int, 3>> F;
    std::vector<unsigned char> alive, border;
    std::vector<std::vector<int>> around;  // faces by vertex
    std::vector<Quadric> Q;
    std::vector<unsigned> stamp;
    std::priority_queue<Candidate> heap;
    std::vector<int> seen;  // by vertex: mark when a neighbour of a, mark - 1 once counted
    int mark = 0;
    int faces = 0;

    D3 normalOf(const std::array<int, 3>& f) const { return cross(sub(P[(size_t)f[1]], P[(size_t)f[0]]), sub(P[(size_t)f[2]], P[(size_t)f[0]])); }

    void Start()
    {
        const size_t nv = P.size();
        around.assign(nv, {});
        Q.assign(nv, Quadric{});
        stamp.assign(nv, 0);
        border.assign(nv, 0);
        seen.assign(nv, 0);
        alive.assign(F.size(), 1);
        faces = (int)F.size();
        for (size_t i = 0; i < F.size(); i++) {
            const D3 n = normalOf(F[i]);
            const double l = std::sqrt(dot(n, n));
            for (int c : F[i]) around[(size_t)c].push_back((int)i);
            if (!(l > 0)) continue;
            const D3 u = {n.x / l, n.y / l, n.z / l};
            for (int c : F[i]) addPlane(Q[(size_t)c], u, -dot(u, P[(size_t)F[i][0]]), 0.5 * l);
        }
        // Open borders: each edge met once is held by the plane through it across its face.
        // The edges in one sorted array (a map's node an edge cost more than the reduction).
        std::vector<uint64_t> edges;
        edges.reserve(3 * F.size());
        auto key = [](int a, int b) { return (uint64_t)(uint32_t)std::min(a, b) << 32 | (uint32_t)std::max(a, b); };
        for (const auto& f : F)
            for (int k = 0; k < 3; k++) edges.push_back(key(f[(size_t)k], f[(size_t)(k + 1) % 3]));
        std::sort(edges.begin(), edges.end());
        auto once = [&](uint64_t e) {
            const auto at = std::lower_bound(edges.begin(), edges.end(), e);
            return at + 1 != edges.end() ? at[1] != e : true;
        };
        for (const auto& f : F) {
            const D3 n = normalOf(f);
            for (int k = 0; k < 3; k++) {
                const int a = f[(size_t)k], b = f[(size_t)(k + 1) % 3];
                if (!once(key(a, b))) continue;
                border[(size_t)a] = border[(size_t)b] = 1;
                const D3 e = sub(P[(size_t)b], P[(size_t)a]);
                D3 m = cross(e, n);
                const double l = std::sqrt(dot(m, m));
                if (!(l > 0)) continue;
                m = {m.x / l, m.y / l, m.z / l};
                const double w = 10.0 * dot(e, e);
                addPlane(Q[(size_t)a], m, -dot(m, P[(size_t)a]), w);
                addPlane(Q[(size_t)b], m, -dot(m, P[(size_t)a]), w);
            }
        }
        // The first candidates made into a heap at once rather than pushed one by one (the same
        // order of taking: no two candidates compare equal but copies of one).
        std::vector<Candidate> first;
        first.reserve(3 * F.size() / 2 + 1);
        for (size_t i = 0; i < F.size(); i++)
            for (int k = 0; k < 3; k++) {
                const int a = F[i][(size_t)k], b = F[i][(size_t)(k + 1) % 3];
                if (a < b) first.push_back(candidate(a, b));
            }
        heap = std::priority_queue<Candidate>(std::less<Candidate>(), std::move(first));
    }

    // The point the edge collapses to: an end or its middle, the least error.
    D3 target(int a, int b, double& cost) const
    {
        Quadric q = Q[(size_t)a];
        for (int k = 0; k < 10; k++) q[(size_t)k] += Q[(size_t)b][(size_t)k];
        const D3 &A = P[(size_t)a], &B = P[(size_t)b];
        const D3 M = {(A.x + B.x) / 2, (A.y + B.y) / 2, (A.z + B.z) / 2};
        D3 best = A;
        cost = error(q, A);
        for (const D3& p : {B, M}) {
            const double e = error(q, p);
            if (e < cost) cost = e, best = p;
        }
        return best;
    }

    Candidate candidate(int a, int b) const
    {
        double cost;
        target(a, b, cost);
        const D3 e = sub(P[(size_t)a], P[(size_t)b]);
        return {cost, dot(e, e), a, b, stamp[(size_t)a], stamp[(size_t)b]};
    }
    void push(int a, int b) { heap.push(candidate(a, b)); }

    bool has(int f, int v) const { return F[(size_t)f][0] == v || F[(size_t)f][1] == v || F[(size_t)f][2] == v; }

    // Whether a and b may become one point at p: their common neighbours are the far corners of
    // the faces they share (else the edges would join more than two faces), the edge is on a
    // border or not both its ends are (else it would pinch the border), and no other face of
    // either turns over or loses its area.
    bool allowed(int a, int b, const D3& p)
    {
        int shared = 0;
        for (int f : around[(size_t)a])
            if (alive[(size_t)f] && has(f, b)) shared++;
        if (shared == 0) return false;
        if (border[(size_t)a] && border[(size_t)b] && shared != 1) return false;
        mark += 2;
        for (int f : around[(size_t)a])
            if (alive[(size_t)f])
                for (int c : F[(size_t)f])
                    if (c != a) seen[(size_t)c] = mark;
        int common = 0;
        for (int f : around[(size_t)b])
            if (alive[(size_t)f])
                for (int c : F[(size_t)f])
                    if (c != b && c != a && seen[(size_t)c] == mark) {
                        seen[(size_t)c] = mark - 1;  // once
                        common++;
                    }
        if (common != shared) return false;
        for (int v : {a, b})
            for (int f : around[(size_t)v]) {
                if (!alive[(size_t)f] || (has(f, a) && has(f, b))) continue;
                std::array<int, 3> g = F[(size_t)f];
                const D3 n0 = normalOf(g);
                std::array<D3, 3> q;
                for (int k = 0; k < 3; k++) q[(size_t)k] = g[(size_t)k] == v ? p : P[(size_t)g[(size_t)k]];
                const D3 n1 = cross(sub(q[1], q[0]), sub(q[2], q[0]));
                const double l0 = std::sqrt(dot(n0, n0)), l1 = std::sqrt(dot(n1, n1));
                if (!(l1 > 1e-12 * (l0 + 1e-30)) || dot(n0, n1) < 0.3 * l0 * l1) return false;
            }
        return true;
    }

    void collapse(int a, int b, const D3& p)
    {
        for (int f : around[(size_t)a])
            if (alive[(size_t)f] && has(f, b)) {
                alive[(size_t)f] = 0;
                faces--;
            }
        for (int f : around[(size_t)b])
            if (alive[(size_t)f]) {
                for (int& c : F[(size_t)f])
                    if (c == b) c = a;
                around[(size_t)a].push_back(f);
            }
        around[(size_t)b].clear();
        std::vector<int>& list = around[(size_t)a];
        list.erase(std::remove_if(list.begin(), list.end(), [&](int f) { return !alive[(size_t)f]; }), list.end());
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        P[(size_t)a] = p;
        for (int k = 0; k < 10; k++) Q[(size_t)a][(size_t)k] += Q[(size_t)b][(size_t)k];
        border[(size_t)a] = border[(size_t)a] || border[(size_t)b];
        stamp[(size_t)a]++;
        stamp[(size_t)b]++;
        // Each neighbour's edge once: a neighbour is the corner of two faces about a, and the
        // second candidate, the same in every field, only came off the heap after the first to
        // be refused again or found stale (half the heap's work).
        mark += 2;
        for (int f : list)
            for (int c : F[(size_t)f])
                if (c != a && seen[(size_t)c] != mark) {
                    seen[(size_t)c] = mark;
                    push(std::min(a, c), std::max(a, c));
                }
    }

    void Run(int maxFaces)
    {
        while (faces > maxFaces && !heap.empty()) {
            const Candidate c = heap.top();
            heap.pop();
            if (c.stampA != stamp[(size_t)c.a] || c.stampB != stamp[(size_t)c.b]) continue;
            double cost;
            const D3 p = target(c.a, c.b, cost);
            if (allowed(c.a, c.b, p)) collapse(c.a, c.b, p);
        }
    }
};

}  // namespace

CObject3D* ReducedCaster(const CObject3D* obj, int maxFaces)
{
    Reducer r;
    // Welded by the bits of the world positions.
    std::vector<int> index, heads;
    PositionNumbers(obj->nVertices, [obj](int i) -> const CVector& { return obj->Vertices[i].Calc; }, index, &heads);
    for (int h : heads) {
        const CVector& c = obj->Vertices[h].Calc;
        r.P.push_back({c.x, c.y, c.z});
    }
    for (int i = 0; i < obj->nFaces; i++) {
        const CFace& f = obj->Faces[i];
        if (f.v0 < 0 || f.v1 < 0 || f.v2 < 0 || f.v0 >= obj->nVertices || f.v1 >= obj->nVertices || f.v2 >= obj->nVertices) continue;
        const std::array<int, 3> g = {index[(size_t)f.v0], index[(size_t)f.v1], index[(size_t)f.v2]};
        if (g[0] == g[1] || g[1] == g[2] || g[2] == g[0]) continue;
        const D3 n = r.normalOf(g);
        if (!(dot(n, n) > 0)) continue;
        r.F.push_back(g);
    }
    r.Start();
    r.Run(maxFaces);
    std::vector<int> used(r.P.size(), -1);
    int nv = 0, nf = 0;
    for (size_t i = 0; i < r.F.size(); i++)
        if (r.alive[i]) {
            nf++;
            for (int c : r.F[i])
                if (used[(size_t)c] < 0) used[(size_t)c] = nv++;
        }
    CObject3D* copy = new CObject3D;
    copy->Init(nv, nf);
    std::memset(static_cast<void*>(copy->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    std::memset(static_cast<void*>(copy->Faces), 0, sizeof(CFace) * (size_t)nf);
    for (size_t i = 0; i < r.P.size(); i++)
        if (used[i] >= 0) {
            CVertex& v = copy->Vertices[used[i]];
            v.Stok.Init((float)r.P[i].x, (float)r.P[i].y, (float)r.P[i].z);
            v.Calc = v.Stok;
        }
    int k = 0;
    for (size_t i = 0; i < r.F.size(); i++)
        if (r.alive[i]) {
            CFace& f = copy->Faces[k++];
            f.v0 = used[(size_t)r.F[i][0]];
            f.v1 = used[(size_t)r.F[i][1]];
            f.v2 = used[(size_t)r.F[i][2]];
        }
    copy->Coo.Init(0, 0, 0);
    copy->Rot.Init(0, 0, 0);
    copy->SetFaces();
    copy->CalculateNormals(-1);
    copy->Calculate();
    return copy;
}

void AddCaster(CGenerator* g, CObject3D* obj)
{
    if (obj->nFaces <= kCasterFaces) {
        g->AddCalc(obj);
        return;
    }
    CObject3D* copy = ReducedCaster(obj, kCasterFaces);
    g->AddCalc(copy);
    copy->Free();
    delete copy;
}
