// Checks of closed triangle soups made by the booleans: index ranges, volume by the divergence
// theorem, and closure by surface identities (the pieces of a cut meet at T-junctions and keep
// degenerate slivers, so closure is measured on areas rather than on shared edges).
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

// How far a soup is from closed, by two identities of closed surfaces that slivers and
// T-junctions do not disturb: the vector area sum of n dA is zero, and the moment sum of
// x n^T dA is the volume times the identity. A hole of area a shows as an error of about a
// (times its distance from the origin for the moment); the result is the largest deviation.
inline double soupClosureError(const std::vector<SoupTri>& soup)
{
    double A[3] = {0, 0, 0}, M[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (const SoupTri& t : soup) {
        double e1[3], e2[3], c[3];
        for (int k = 0; k < 3; k++) {
            e1[k] = t.p[2][k] - t.p[0][k];
            e2[k] = t.p[1][k] - t.p[0][k];
            c[k] = (t.p[0][k] + t.p[1][k] + t.p[2][k]) / 3.0;
        }
        // Outward area vector of the system's winding: (v2 - v0) x (v1 - v0) / 2.
        double n[3] = {0.5 * (e1[1] * e2[2] - e1[2] * e2[1]), 0.5 * (e1[2] * e2[0] - e1[0] * e2[2]),
                       0.5 * (e1[0] * e2[1] - e1[1] * e2[0])};
        for (int i = 0; i < 3; i++) {
            A[i] += n[i];
            for (int j = 0; j < 3; j++) M[i][j] += c[i] * n[j];
        }
    }
    const double V = (M[0][0] + M[1][1] + M[2][2]) / 3.0;
    double err = 0;
    for (int i = 0; i < 3; i++) {
        err = std::max(err, std::fabs(A[i]));
        for (int j = 0; j < 3; j++) err = std::max(err, std::fabs(M[i][j] - (i == j ? V : 0.0)));
    }
    return err;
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
