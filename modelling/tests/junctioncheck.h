// Fixtures and checks of the junction tests: open tubes along x, and the continuity check of two
// (or three) objects with their junction: welded by position, the open edges left, crossings
// found by a triangle test of its own (not the junction's), degenerate triangles.
#pragma once

#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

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
            const auto& U = s.tris[u];
            bool shares = false;
            for (int a = 0; a < 3; a++)
                for (int b = 0; b < 3; b++) shares = shares || tid[t][a] == tid[u][b];
            if (shares) continue;
            if (std::fmax(U[0].x, std::fmax(U[1].x, U[2].x)) < lo.x || std::fmin(U[0].x, std::fmin(U[1].x, U[2].x)) > hi.x ||
                std::fmax(U[0].y, std::fmax(U[1].y, U[2].y)) < lo.y || std::fmin(U[0].y, std::fmin(U[1].y, U[2].y)) > hi.y ||
                std::fmax(U[0].z, std::fmax(U[1].z, U[2].z)) < lo.z || std::fmin(U[0].z, std::fmin(U[1].z, U[2].z)) > hi.z)
                continue;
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

inline void release(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

}  // namespace jfix
