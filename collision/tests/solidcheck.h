// Checks of closed triangle soups made by the booleans: index ranges, volume by the divergence
// theorem, and the length of boundary left open. The open length tolerates T-junctions: along
// every line that edges share, the edges met in one direction must cover the same stretches as
// those met in the other.
#pragma once

#include "core/maths.h"
#include "mesh/object3d.h"

#include <algorithm>
#include <cmath>
#include <vector>

struct SoupTri {
    double p[3][3];
};

// Appends the faces of o (local positions), turned over when flip is set. False when a face
// names a vertex out of range.
inline bool appendSoup(std::vector<SoupTri>& soup, const CObject3D* o, bool flip = false)
{
    if (!o) return true;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        int v[3] = {f.v0, f.v1, f.v2};
        if (flip) std::swap(v[1], v[2]);
        SoupTri t;
        for (int k = 0; k < 3; k++) {
            if (v[k] < 0 || v[k] >= o->nVertices) return false;
            const CVector& s = o->Vertices[v[k]].Stok;
            t.p[k][0] = s.x;
            t.p[k][1] = s.y;
            t.p[k][2] = s.z;
        }
        soup.push_back(t);
    }
    return true;
}

// Enclosed volume, positive for the system's outward faces (normal (v2 - v0) x (v1 - v0)).
inline double soupVolume(const std::vector<SoupTri>& soup)
{
    double v = 0;
    for (const SoupTri& t : soup) {
        const double* a = t.p[0];
        const double* b = t.p[1];
        const double* c = t.p[2];
        v += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    return -v / 6.0;
}

// Total length of edges whose stretches are not matched by opposite edges on the same line.
inline double soupOpenLength(const std::vector<SoupTri>& soup, double eps = 1e-4)
{
    struct Seg {
        double a[3], b[3];
    };
    std::vector<Seg> segs;
    for (const SoupTri& t : soup)
        for (int k = 0; k < 3; k++) {
            Seg s;
            for (int c = 0; c < 3; c++) {
                s.a[c] = t.p[k][c];
                s.b[c] = t.p[(k + 1) % 3][c];
            }
            segs.push_back(s);
        }
    double open = 0;
    for (const Seg& s : segs) {
        double u[3] = {s.b[0] - s.a[0], s.b[1] - s.a[1], s.b[2] - s.a[2]};
        double L = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        if (L < eps) continue;
        for (double& c : u) c /= L;
        auto param = [&](const double* p, double& dist) {
            double w[3] = {p[0] - s.a[0], p[1] - s.a[1], p[2] - s.a[2]};
            double t = w[0] * u[0] + w[1] * u[1] + w[2] * u[2];
            double r[3] = {w[0] - t * u[0], w[1] - t * u[1], w[2] - t * u[2]};
            dist = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            return t;
        };
        struct Iv {
            double lo, hi;
            int sign;
        };
        std::vector<Iv> ivs;
        std::vector<double> cuts = {0.0, L};
        for (const Seg& o : segs) {
            double da, db;
            double ta = param(o.a, da), tb = param(o.b, db);
            if (da > eps || db > eps) continue;
            double lo = std::min(ta, tb), hi = std::max(ta, tb);
            if (hi <= eps || lo >= L - eps || hi - lo < eps) continue;
            ivs.push_back({lo, hi, tb > ta ? 1 : -1});
            if (lo > 0 && lo < L) cuts.push_back(lo);
            if (hi > 0 && hi < L) cuts.push_back(hi);
        }
        std::sort(cuts.begin(), cuts.end());
        for (size_t i = 0; i + 1 < cuts.size(); i++) {
            double len = cuts[i + 1] - cuts[i];
            if (len < eps) continue;
            double m = 0.5 * (cuts[i] + cuts[i + 1]);
            int cover = 0;
            for (const Iv& iv : ivs)
                if (m > iv.lo && m < iv.hi) cover += iv.sign;
            if (cover != 0) open += len;
        }
    }
    return open;
}

// Moves every local position of o by (x, y, z).
inline void shiftMesh(CObject3D* o, float x, float y, float z)
{
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].Stok.x += x;
        o->Vertices[i].Stok.y += y;
        o->Vertices[i].Stok.z += z;
    }
    o->Calculate();
}

inline CObject3D* makeBox(float sx, float sy, float sz, float x, float y, float z)
{
    CObject3D* o = new CObject3D;
    o->Cube2(sx, sy, sz);
    shiftMesh(o, x, y, z);
    o->CalculateNormals(-1);
    return o;
}

inline CObject3D* makeSphere(float r, int n, float x, float y, float z)
{
    CObject3D* o = new CObject3D;
    o->Sphere(r, n);
    shiftMesh(o, x, y, z);
    o->CalculateNormals(-1);
    return o;
}

inline void dropMesh(CObject3D*& o)
{
    if (!o) return;
    o->Free();
    delete o;
    o = nullptr;
}
