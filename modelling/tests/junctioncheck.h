// Fixtures and checks of the junction tests: open tubes along x, and the continuity check of two
// (or three) objects with their junction: welded by position, the open edges left, crossings
// found by a triangle test of its own (not the junction's), degenerate triangles.
#pragma once

#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace jfix {

// A tube of `around` points per ring and `rings` rings from x0 to x1, radius r, axis through
// (x, y, z); capped with a fan at the start or the end when asked (an uncapped end is an open
// rim). Faces wound outwards (normal (v2 - v0) x (v1 - v0)); every vertex selected.
inline CObject3D* tube(int around, float r, float x0, float x1, int rings = 3, bool capStart = false,
                       bool capEnd = false, float y = 0, float z = 0, float r1 = -1)
{
    if (r1 < 0) r1 = r;
    const int nv = around * rings + (capStart ? 1 : 0) + (capEnd ? 1 : 0);
    const int nf = 2 * around * (rings - 1) + (capStart ? around : 0) + (capEnd ? around : 0);
    CObject3D* o = new CObject3D;
    o->Init(nv, nf);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)nf);
    auto at = [&](int i, int j) { return i * around + (j % around); };
    for (int i = 0; i < rings; i++) {
        const float t = (float)i / (float)(rings - 1);
        const float x = x0 + (x1 - x0) * t, rr = r + (r1 - r) * t;
        for (int j = 0; j < around; j++) {
            const float a = 6.2831853f * (float)j / (float)around;
            o->Vertices[at(i, j)].Stok.Init(x, y + rr * std::cos(a), z + rr * std::sin(a));
        }
    }
    int f = 0;
    const bool forward = x1 > x0;
    auto face = [&](int a, int b, int c) {
        if (forward) o->Faces[f++].Init(a, b, c);
        else o->Faces[f++].Init(a, c, b);
    };
    for (int i = 0; i + 1 < rings; i++)
        for (int j = 0; j < around; j++) {
            face(at(i, j), at(i + 1, j), at(i, j + 1));
            face(at(i, j + 1), at(i + 1, j), at(i + 1, j + 1));
        }
    int v = around * rings;
    if (capStart) {
        o->Vertices[v].Stok.Init(x0, y, z);
        for (int j = 0; j < around; j++) face(v, at(0, j), at(0, j + 1));
        v++;
    }
    if (capEnd) {
        o->Vertices[v].Stok.Init(x1, y, z);
        for (int j = 0; j < around; j++) face(v, at(rings - 1, j + 1), at(rings - 1, j));
    }
    for (int i = 0; i < nv; i++) o->Vertices[i].tag2 = 1;
    for (int j = 0; j < nf; j++) o->Faces[j].nT = 3;
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    return o;
}

struct Soup {
    std::vector<std::array<CVector, 3>> tris;
    std::vector<int> owner;  // 0.. the inputs, the last index the junction
};

inline void addWorld(Soup& s, CObject3D* o, int owner)
{
    o->Calculate();
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        s.tris.push_back({o->Vertices[f.v0].Calc, o->Vertices[f.v1].Calc, o->Vertices[f.v2].Calc});
        s.owner.push_back(owner);
    }
}

// Position ids: equal within a tenth of the junction's tolerance grid.
struct Ids {
    std::map<std::tuple<long, long, long>, int> ids;
    int of(const CVector& p)
    {
        const auto k = std::make_tuple(std::lround(p.x * 2000.0), std::lround(p.y * 2000.0), std::lround(p.z * 2000.0));
        auto it = ids.find(k);
        if (it != ids.end()) return it->second;
        const int n = (int)ids.size();
        ids[k] = n;
        return n;
    }
};

struct Report {
    int open = 0;          // edges met by one face
    int overfull = 0;      // edges met by more than two faces
    int misoriented = 0;   // edges two faces run along the same way
    int crossings = 0;     // junction triangles crossing another triangle
    int crossingsInputs = 0;  // of those, crossings of an input's triangle
    int degenerate = 0;    // junction triangles of repeated corners or no area
    int nan = 0;
    std::vector<std::pair<CVector, CVector>> openEdges, overfullEdges;
};

// Strict crossing of segment pq with the inside of triangle abc (Moller-Trumbore, margins eps).
inline bool segmentCrosses(const CVector& p, const CVector& q, const CVector& a, const CVector& b, const CVector& c)
{
    const double e = 1e-6;
    const double d[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
    const double e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    const double h[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
    const double det = e1[0] * h[0] + e1[1] * h[1] + e1[2] * h[2];
    if (std::fabs(det) < 1e-14) return false;
    const double s[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
    const double u = (s[0] * h[0] + s[1] * h[1] + s[2] * h[2]) / det;
    const double qv[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
    const double v = (d[0] * qv[0] + d[1] * qv[1] + d[2] * qv[2]) / det;
    const double t = (e2[0] * qv[0] + e2[1] * qv[1] + e2[2] * qv[2]) / det;
    return u > e && v > e && u + v < 1 - e && t > e && t < 1 - e;
}

// The inputs and the junction (the last object) welded by position.
inline Report check(const std::vector<CObject3D*>& inputs, CObject3D* junction)
{
    Soup s;
    for (size_t i = 0; i < inputs.size(); i++) addWorld(s, inputs[i], (int)i);
    const int J = (int)inputs.size();
    addWorld(s, junction, J);
    Ids ids;
    std::map<std::pair<int, int>, int> edges, forward;
    std::vector<std::array<int, 3>> tid;
    Report r;
    for (size_t t = 0; t < s.tris.size(); t++) {
        std::array<int, 3> k;
        for (int c = 0; c < 3; c++) {
            k[c] = ids.of(s.tris[t][c]);
            if (s.tris[t][c].isNan()) r.nan++;
        }
        tid.push_back(k);
        if (k[0] == k[1] || k[1] == k[2] || k[2] == k[0]) {
            if (s.owner[t] == J) r.degenerate++;
            continue;
        }
        if (s.owner[t] == J) {
            const CVector& a = s.tris[t][0];
            const CVector n = vcross(vsub(s.tris[t][1], a), vsub(s.tris[t][2], a));
            if (vdot(n, n) < 1e-16f) r.degenerate++;
        }
        for (int c = 0; c < 3; c++) {
            int a = k[c], b = k[(c + 1) % 3];
            const bool up = a < b;
            if (a > b) std::swap(a, b);
            edges[{a, b}]++;
            if (up) forward[{a, b}]++;
        }
    }
    std::vector<CVector> at(ids.ids.size());
    for (size_t t = 0; t < s.tris.size(); t++)
        for (int c = 0; c < 3; c++) at[(size_t)tid[t][c]] = s.tris[t][c];
    for (const auto& e : edges) {
        if (e.second == 1) {
            r.open++;
            r.openEdges.push_back({at[(size_t)e.first.first], at[(size_t)e.first.second]});
        }
        if (e.second > 2) {
            r.overfull++;
            r.overfullEdges.push_back({at[(size_t)e.first.first], at[(size_t)e.first.second]});
        }
        if (e.second == 2 && forward[e.first] != 1) r.misoriented++;
    }
    for (size_t t = 0; t < s.tris.size(); t++) {
        if (s.owner[t] != J) continue;
        const auto& T = s.tris[t];
        CVector lo = T[0], hi = T[0];
        for (int c = 1; c < 3; c++) {
            lo.Init(std::fmin(lo.x, T[c].x), std::fmin(lo.y, T[c].y), std::fmin(lo.z, T[c].z));
            hi.Init(std::fmax(hi.x, T[c].x), std::fmax(hi.y, T[c].y), std::fmax(hi.z, T[c].z));
        }
        for (size_t u = 0; u < s.tris.size(); u++) {
            if (u == t) continue;
            const CVector* U = s.tris[u].data();
            if ((U[0].x < lo.x && U[1].x < lo.x && U[2].x < lo.x) || (U[0].x > hi.x && U[1].x > hi.x && U[2].x > hi.x) ||
                (U[0].y < lo.y && U[1].y < lo.y && U[2].y < lo.y) || (U[0].y > hi.y && U[1].y > hi.y && U[2].y > hi.y) ||
                (U[0].z < lo.z && U[1].z < lo.z && U[2].z < lo.z) || (U[0].z > hi.z && U[1].z > hi.z && U[2].z > hi.z))
                continue;
            bool shares = false;
            for (int a = 0; a < 3; a++)
                for (int b = 0; b < 3; b++) shares = shares || tid[t][a] == tid[u][b];
            if (shares) continue;
            bool x = false;
            for (int c = 0; c < 3 && !x; c++)
                x = segmentCrosses(T[c], T[(c + 1) % 3], U[0], U[1], U[2]) ||
                    segmentCrosses(U[c], U[(c + 1) % 3], T[0], T[1], T[2]);
            if (x) r.crossings++;
            if (x && s.owner[u] != J) r.crossingsInputs++;
        }
    }
    return r;
}

// The mesh without the faces whose centre lies beyond the plane n.p = d; every vertex selected.
inline CObject3D* opened(const char* name, CVector n, float d)
{
    CObject3D* o = cgalmesh::Load(name);
    int w = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector c = vscale(vadd(vadd(o->Vertices[f.v0].Stok, o->Vertices[f.v1].Stok), o->Vertices[f.v2].Stok), 1.0f / 3);
        if (vdot(c, n) > d) continue;
        o->Faces[w++] = f;
    }
    o->nFaces = w;
    o->SetFaces();
    o->CalculateNormals(-1);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 1;
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    return o;
}

// A mirror copy of o across the plane axis = m (faces turned so that they still face outwards).
inline CObject3D* mirrored(CObject3D* o, int axis, float m)
{
    CObject3D* r = o->Duplicate2();
    for (int i = 0; i < r->nVertices; i++) {
        CVector& p = r->Vertices[i].Stok;
        float* c = axis == 0 ? &p.x : axis == 1 ? &p.y : &p.z;
        *c = 2 * m - *c;
    }
    for (int j = 0; j < r->nFaces; j++) std::swap(r->Faces[j].v1, r->Faces[j].v2);
    r->SetFaces();
    r->CalculateNormals(-1);
    r->Calculate();
    return r;
}

// The libcgal-demo mesh without the faces whose centre lies in the slab lo < p[axis] < hi, cut
// into its connected pieces (by shared corners), the largest first; placed at the origin.
inline std::vector<CObject3D*> slabParts(const char* name, int axis, float lo, float hi)
{
    CObject3D* o = cgalmesh::Load(name);
    std::vector<int> up((size_t)o->nVertices);
    for (int i = 0; i < o->nVertices; i++) up[(size_t)i] = i;
    auto root = [&](int a) {
        while (up[(size_t)a] != a) a = up[(size_t)a] = up[(size_t)up[(size_t)a]];
        return a;
    };
    std::vector<int> kept;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector c = vscale(vadd(vadd(o->Vertices[f.v0].Stok, o->Vertices[f.v1].Stok), o->Vertices[f.v2].Stok), 1.0f / 3);
        const float v = axis == 0 ? c.x : axis == 1 ? c.y : c.z;
        if (v > lo && v < hi) continue;
        kept.push_back(j);
        up[(size_t)root(f.v1)] = root(f.v0);
        up[(size_t)root(f.v2)] = root(f.v0);
    }
    std::map<int, std::vector<int>> pieces;
    for (int j : kept) pieces[root(o->Faces[j].v0)].push_back(j);
    std::vector<std::vector<int>> order;
    for (auto& p : pieces) order.push_back(p.second);
    std::stable_sort(order.begin(), order.end(), [](const std::vector<int>& a, const std::vector<int>& b) { return a.size() > b.size(); });
    std::vector<CObject3D*> parts;
    for (const std::vector<int>& faces : order) {
        std::map<int, int> at;
        for (int j : faces)
            for (int v : {o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2}) at.emplace(v, (int)at.size());
        CObject3D* r = new CObject3D;
        r->Init((int)at.size(), (int)faces.size());
        std::memset(static_cast<void*>(r->Vertices), 0, sizeof(CVertex) * at.size());
        std::memset(static_cast<void*>(r->Faces), 0, sizeof(CFace) * faces.size());
        for (const auto& v : at) r->Vertices[v.second].Stok = o->Vertices[v.first].Stok;
        for (size_t k = 0; k < faces.size(); k++) {
            const CFace& f = o->Faces[faces[k]];
            r->Faces[k].Init(at[f.v0], at[f.v1], at[f.v2]);
            r->Faces[k].nT = f.nT;
        }
        r->SetFaces();
        r->CalculateNormals(-1);
        r->Coo.Init(0, 0, 0);
        r->Rot.Init(0, 0, 0);
        r->Calculate();
        parts.push_back(r);
    }
    o->Free();
    delete o;
    return parts;
}

// The loops of open edges of a report: the pieces of its open edges joined by their ends.
inline int openLoops(const Report& r, std::vector<std::pair<int, CVector>>* each = nullptr)
{
    Ids ids;
    std::vector<int> up;
    auto root = [&](int a) {
        while (up[(size_t)a] != a) a = up[(size_t)a] = up[(size_t)up[(size_t)a]];
        return a;
    };
    for (const auto& e : r.openEdges) {
        const int a = ids.of(e.first), b = ids.of(e.second);
        while ((int)up.size() <= std::max(a, b)) up.push_back((int)up.size());
        up[(size_t)root(b)] = root(a);
    }
    int loops = 0;
    for (size_t i = 0; i < up.size(); i++) loops += root((int)i) == (int)i;
    if (each) {
        std::map<int, std::pair<int, CVector>> m;
        for (const auto& e : r.openEdges) {
            auto& x = m[root(ids.of(e.first))];
            x.first++;
            x.second = vadd(x.second, e.first);
        }
        for (auto& x : m) each->push_back({x.second.first, vscale(x.second.second, 1.0f / x.second.first)});
    }
    return loops;
}

// The faces of o whose box meets the box of j grown by a tenth of its size (for a check of the
// seam alone on a large mesh).
inline CObject3D* near(CObject3D* o, CObject3D* j)
{
    j->Calculate();
    o->Calculate();
    CVector lo = j->Vertices[0].Calc, hi = lo;
    for (int i = 1; i < j->nVertices; i++) {
        const CVector& p = j->Vertices[i].Calc;
        lo.Init(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi.Init(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    const CVector m = vscale(vsub(hi, lo), 0.1f);
    lo = vsub(lo, m);
    hi = vadd(hi, m);
    CObject3D* r = o->Duplicate2();
    int w = 0;
    for (int f = 0; f < r->nFaces; f++) {
        const CFace& F = r->Faces[f];
        bool in = false;
        for (int v : {F.v0, F.v1, F.v2}) {
            const CVector& p = o->Vertices[v].Calc;
            in = in || (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z);
        }
        if (in) r->Faces[w++] = F;
    }
    r->nFaces = w;
    r->SetFaces();
    r->Calculate();
    return r;
}

// The open edges of the report that are open edges of one of the objects alone (by its indices:
// the objects share corners), matched by their ends' positions.
inline int stillOpen(const Report& r, const std::vector<CObject3D*>& objects)
{
    auto key = [](const CVector& a, const CVector& b) {
        auto k = [](const CVector& p) {
            return std::make_tuple(std::lround(p.x * 2000.0), std::lround(p.y * 2000.0), std::lround(p.z * 2000.0));
        };
        const auto p = k(a), q = k(b);
        return p < q ? std::make_pair(p, q) : std::make_pair(q, p);
    };
    std::map<decltype(key(CVector(), CVector())), int> open;
    for (CObject3D* o : objects) {
        o->SetF012();
        o->Calculate();
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = o->Faces[f];
            const int v[3] = {F.v0, F.v1, F.v2}, nb[3] = {F.f01, F.f12, F.f20};
            for (int k = 0; k < 3; k++)
                if (nb[k] < 0) open[key(o->Vertices[v[k]].Calc, o->Vertices[v[(k + 1) % 3]].Calc)] = 1;
        }
    }
    int n = 0;
    for (const auto& e : r.openEdges) n += open.count(key(e.first, e.second)) ? 1 : 0;
    return n;
}

inline void release(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

}  // namespace jfix
