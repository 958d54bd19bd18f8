#include "modelling/edgecollapse.h"

#include "mesh/object3d.h"
#include "modelling/edgetable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

double dist2(const CVector& a, const CVector& b)
{
    const double x = (double)a.x - b.x, y = (double)a.y - b.y, z = (double)a.z - b.z;
    return x * x + y * y + z * z;
}

// (b - a) x (c - a) in double.
std::array<double, 3> crossOf(const CVector& a, const CVector& b, const CVector& c)
{
    const double ux = (double)b.x - a.x, uy = (double)b.y - a.y, uz = (double)b.z - a.z;
    const double vx = (double)c.x - a.x, vy = (double)c.y - a.y, vz = (double)c.z - a.z;
    return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

uint64_t edgeKey(int a, int b) { return (uint64_t)(uint32_t)a << 32 | (uint32_t)b; }

class Collapse {
public:
    Collapse(CObject3D* o, bool (*stop)()) : o(o), stop(stop) {}

    bool Run(float length)
    {
        bool cut = false;
        id = positionIds(o, stop, &cut);
        if (cut) return false;
        const int nv = o->nVertices, nf = o->nFaces;
        rep.resize((size_t)nv);
        pos.resize((size_t)nv);
        for (int v = 0; v < nv; v++) {
            rep[(size_t)v] = v;
            pos[(size_t)v] = o->Vertices[v].Stok;
        }
        faces.resize((size_t)nf);
        alive.assign((size_t)nf, 1);
        around.resize((size_t)nv);
        frozen.assign((size_t)nv, 0);
        std::unordered_map<uint64_t, int> met;
        met.reserve((size_t)nf * 3);
        for (int j = 0; j < nf; j++) {
            const CFace& f = o->Faces[j];
            std::array<int, 3>& c = faces[(size_t)j];
            c = {name(f.v0), name(f.v1), name(f.v2)};
            if (c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) {
                // A face with a bad or repeated corner freezes its points: nothing here to reason on.
                alive[(size_t)j] = 0;
                for (int v : c)
                    if (v >= 0) frozen[(size_t)v] = 1;
                continue;
            }
            for (int k = 0; k < 3; k++) {
                around[(size_t)c[k]].push_back(j);
                met[edgeKey(c[k], c[(k + 1) % 3])]++;
            }
        }
        // Points on a border or on an edge met more than once a way stay where they are.
        for (int j = 0; j < nf; j++) {
            if (!alive[(size_t)j]) continue;
            const std::array<int, 3>& c = faces[(size_t)j];
            for (int k = 0; k < 3; k++) {
                const int a = c[k], b = c[(k + 1) % 3];
                const auto back = met.find(edgeKey(b, a));
                if (met[edgeKey(a, b)] != 1 || back == met.end() || back->second != 1) frozen[(size_t)a] = frozen[(size_t)b] = 1;
            }
        }
        const double limit = (double)length * length;
        for (;;) {
            if (stop && stop()) return false;
            // The live edges shorter than the length, each once, the shortest first.
            std::vector<std::tuple<double, int, int>> edges;
            for (int j = 0; j < nf; j++) {
                if (!alive[(size_t)j]) continue;
                const std::array<int, 3>& c = faces[(size_t)j];
                for (int k = 0; k < 3; k++) {
                    const int a = c[k], b = c[(k + 1) % 3];
                    if (a > b) continue;  // the other face of the edge lists it the other way
                    const double d = dist2(P(a), P(b));
                    if (d < limit) edges.emplace_back(d, a, b);
                }
            }
            std::sort(edges.begin(), edges.end());
            int done = 0;
            for (size_t e = 0; e < edges.size(); e++) {
                if (stop && e % 65536 == 65535 && stop()) return false;
                const int a = std::get<1>(edges[e]), b = std::get<2>(edges[e]);
                if (rep[(size_t)a] == a && rep[(size_t)b] == b && collapse(a, b)) done++;
            }
            if (done == 0) break;
        }
        finish();
        return true;
    }

private:
    CObject3D* o;
    bool (*stop)();
    std::vector<int> id, rep;
    std::vector<CVector> pos;  // by point
    std::vector<std::array<int, 3>> faces;
    std::vector<unsigned char> alive, frozen;
    std::vector<std::vector<int>> around;  // the faces at each point, dead ones dropped lazily

    int name(int v) const { return v >= 0 && v < o->nVertices ? id[(size_t)v] : -1; }
    const CVector& P(int n) const { return pos[(size_t)n]; }

    // The live faces at point n.
    const std::vector<int>& at(int n)
    {
        std::vector<int>& l = around[(size_t)n];
        l.erase(std::remove_if(l.begin(), l.end(), [this](int j) { return !alive[(size_t)j]; }), l.end());
        return l;
    }

    // The points that share a face with n, n itself left out.
    std::vector<int> neighbours(int n)
    {
        std::vector<int> r;
        for (int j : at(n))
            for (int v : faces[(size_t)j])
                if (v != n) r.push_back(v);
        std::sort(r.begin(), r.end());
        r.erase(std::unique(r.begin(), r.end()), r.end());
        return r;
    }

    // Collapses b onto a (a < b) when the surface stays a surface around them.
    bool collapse(int a, int b)
    {
        if (frozen[(size_t)a] || frozen[(size_t)b]) return false;
        // The two faces of the edge, one running a -> b, the other b -> a.
        int pair[2] = {-1, -1}, third[2] = {-1, -1}, count = 0;
        for (int j : at(b)) {
            const std::array<int, 3>& c = faces[(size_t)j];
            for (int k = 0; k < 3; k++) {
                if (c[k] != a && c[k] != b) continue;
                const int next = c[(k + 1) % 3];
                if (!((c[k] == a && next == b) || (c[k] == b && next == a))) continue;
                const int side = c[k] == a ? 0 : 1;
                if (pair[side] >= 0) return false;
                pair[side] = j;
                third[side] = c[(k + 2) % 3];
                count++;
            }
        }
        if (count != 2 || pair[0] < 0 || pair[1] < 0 || third[0] == third[1]) return false;
        // Only the two points across the edge may be neighbours of both ends, else the surface
        // pinches there (a tetrahedron of the faces left, a handle's neck closed).
        const std::vector<int> na = neighbours(a), nb = neighbours(b);
        std::vector<int> both;
        std::set_intersection(na.begin(), na.end(), nb.begin(), nb.end(), std::back_inserter(both));
        if (both.size() != 2) return false;
        // Every other face at b keeps its turn and some area with a in b's place.
        for (int j : at(b)) {
            if (j == pair[0] || j == pair[1]) continue;
            const std::array<int, 3>& c = faces[(size_t)j];
            CVector p[3], q[3];
            for (int k = 0; k < 3; k++) {
                p[k] = P(c[k]);
                q[k] = c[k] == b ? P(a) : p[k];
            }
            const std::array<double, 3> n0 = crossOf(p[0], p[1], p[2]), n1 = crossOf(q[0], q[1], q[2]);
            const double turn = n0[0] * n1[0] + n0[1] * n1[1] + n0[2] * n1[2];
            const double l2 = std::max({dist2(q[0], q[1]), dist2(q[1], q[2]), dist2(q[2], q[0])});
            const double area2 = n1[0] * n1[0] + n1[1] * n1[1] + n1[2] * n1[2];
            if (!(turn > 0) || !(area2 > 1e-12 * l2 * l2)) return false;
        }
        if (folds(a, b, pair)) return false;
        alive[(size_t)pair[0]] = alive[(size_t)pair[1]] = 0;
        for (int j : at(b)) {
            for (int& v : faces[(size_t)j])
                if (v == b) v = a;
            around[(size_t)a].push_back(j);
        }
        around[(size_t)b].clear();
        rep[(size_t)b] = a;
        return true;
    }

    // The normal of face j with b read as a (unit, in double).
    std::array<double, 3> normalWith(int j, int a, int b) const
    {
        CVector q[3];
        for (int k = 0; k < 3; k++) q[k] = P(faces[(size_t)j][k] == b ? a : faces[(size_t)j][k]);
        std::array<double, 3> n = crossOf(q[0], q[1], q[2]);
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& c : n) c = l > 0 ? c / l : 0;
        return n;
    }
    // Whether collapsing b onto a folds the surface onto itself somewhere around them: two faces
    // across an edge turned nearly back onto each other (a thin part pressed flat, its two sides
    // on each other), where they were not before.
    bool folds(int a, int b, const int pair[2])
    {
        std::vector<int> moved;
        for (int n : {a, b})
            for (int j : at(n))
                if (j != pair[0] && j != pair[1]) moved.push_back(j);
        auto corner = [a, b](int v) { return v == b ? a : v; };
        const double fold = -0.95;
        for (int j : moved) {
            const std::array<double, 3> nj = normalWith(j, a, b), oj = normalWith(j, -1, -1);
            for (int k = 0; k < 3; k++) {
                const int u = corner(faces[(size_t)j][k]), v = corner(faces[(size_t)j][(k + 1) % 3]);
                // The faces running back along u -> v once b is a: at u, or at b when u is a.
                for (int from : {u, u == a ? b : -1}) {
                    if (from < 0) continue;
                    for (int g : at(from)) {
                        if (g == j || g == pair[0] || g == pair[1]) continue;
                        const std::array<int, 3>& c = faces[(size_t)g];
                        bool back = false;
                        for (int e = 0; e < 3; e++) back |= corner(c[e]) == v && corner(c[(e + 1) % 3]) == u;
                        if (!back) continue;
                        const std::array<double, 3> ng = normalWith(g, a, b), og = normalWith(g, -1, -1);
                        const double now = nj[0] * ng[0] + nj[1] * ng[1] + nj[2] * ng[2];
                        const double was = oj[0] * og[0] + oj[1] * og[1] + oj[2] * og[2];
                        if (now < fold && now < was) return true;
                    }
                }
            }
        }
        return false;
    }

    // Moves every vertex to the place of the point its own point was collapsed into and marks
    // the faces that went (tag 1, the others 0).
    void finish()
    {
        auto root = [this](int n) {
            while (rep[(size_t)n] != n) n = rep[(size_t)n];
            return n;
        };
        for (int v = 0; v < o->nVertices; v++) {
            o->Vertices[v].Stok = pos[(size_t)root(id[(size_t)v])];
        }
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = alive[(size_t)j] ? 0 : 1;
    }
};

}  // namespace

CObject3D* CollapseShortEdges(CObject3D* o, float length, bool (*stop)())
{
    CObject3D* c = o->Duplicate2();
    if (!c) return nullptr;
    if (!Collapse(c, stop).Run(length)) {
        c->Free();
        delete c;
        return nullptr;
    }
    int gone = 0;
    for (int j = 0; j < c->nFaces; j++) gone += c->Faces[j].tag;
    if (gone == 0) return c;
    CObject3D* r = c->DuplicateSelected2(0);
    c->Free();
    delete c;
    if (!r) {
        r = new CObject3D;
        r->Init(0, 0);
    }
    return r;
}
