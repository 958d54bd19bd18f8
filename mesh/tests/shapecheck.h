// Test helpers: the validity checks every produced mesh passes (meshes: mesh_fixtures.h).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mesh/object3d.h"

namespace shapecheck {

// Face normal as the mesh code defines it: unit (v2 - v0) x (v1 - v0).
inline CVector normalOf(CObject3D* o, const CFace& f)
{
    const CVector &a = o->Vertices[f.v0].Stok, &b = o->Vertices[f.v1].Stok, &c = o->Vertices[f.v2].Stok;
    CVector u{c.x - a.x, c.y - a.y, c.z - a.z}, w{b.x - a.x, b.y - a.y, b.z - a.z};
    return {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
}

// Indices in range and p0..p2 consistent; with noDegenerate, no repeated index and no zero area.
// A zero-area face is one whose area is tiny both absolutely and against its own longest edge, so
// the small, well-shaped faces of a finely subdivided small mesh are not taken for degenerate.
inline void checkValid(CObject3D* o, bool noDegenerate = true)
{
    ASSERT_GE(o->nVertices, 0);
    ASSERT_GE(o->nFaces, 0);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        ASSERT_TRUE(f.v0 >= 0 && f.v0 < o->nVertices && f.v1 >= 0 && f.v1 < o->nVertices && f.v2 >= 0 &&
                    f.v2 < o->nVertices)
            << "face " << j;
        if (noDegenerate) {
            EXPECT_TRUE(f.v0 != f.v1 && f.v1 != f.v2 && f.v0 != f.v2) << "face " << j;
            CVector n = normalOf(o, f);
            const float n2 = n.x * n.x + n.y * n.y + n.z * n.z;
            float e2 = 0;
            const int c[3] = {f.v0, f.v1, f.v2};
            for (int k = 0; k < 3; k++) {
                const CVector &a = o->Vertices[c[k]].Stok, &b = o->Vertices[c[(k + 1) % 3]].Stok;
                const float d = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
                if (d > e2) e2 = d;
            }
            EXPECT_TRUE(n2 > 1e-12f || n2 > 1e-10f * e2 * e2) << "face " << j << ": area " << std::sqrt(n2) * 0.5f;
        }
    }
}

// Closed and consistently wound, comparing positions (regions may have their own vertex copies):
// every directed edge is met once and its reverse once (a gtest failure otherwise). In the
// cgalmeshes test-support library (mesh/tests/support/shapecheck.cpp), compiled optimised: the
// sweeps over large meshes spent much of their time in it at -O0.
void checkClosed(CObject3D* o);

// Summed in double from double edges, so that a mesh of many faces compares within a thousandth.
inline double area(const CObject3D* o)
{
    double s = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector &a = o->Vertices[f.v0].Stok, &b = o->Vertices[f.v1].Stok, &c = o->Vertices[f.v2].Stok;
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        const double x = uy * vz - uz * vy, y = uz * vx - ux * vz, z = ux * vy - uy * vx;
        s += 0.5 * std::sqrt(x * x + y * y + z * z);
    }
    return s;
}

// Signed volume enclosed by the faces, positive for the outward winding (the face normal is
// (v2 - v0) x (v1 - v0)); from local positions (Stok), or world ones (Calc) after Calculate.
inline double volume(const CObject3D* o, bool world = false)
{
    double s = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVertex &va = o->Vertices[f.v0], &vb = o->Vertices[f.v1], &vc = o->Vertices[f.v2];
        const CVector &a = world ? va.Calc : va.Stok, &b = world ? vb.Calc : vb.Stok, &c = world ? vc.Calc : vc.Stok;
        s += (double)a.x * ((double)b.y * c.z - (double)b.z * c.y) - (double)a.y * ((double)b.x * c.z - (double)b.z * c.x) +
             (double)a.z * ((double)b.x * c.y - (double)b.y * c.x);
    }
    return -s / 6.0;
}

// The faces whose corners meet at one point or lie on one line: no area beside their longest edge
// (a measure of shape, so that the small faces of a small mesh are not counted).
inline int facesWithoutArea(const CObject3D* o)
{
    int n = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector &a = o->Vertices[f.v0].Stok, &b = o->Vertices[f.v1].Stok, &c = o->Vertices[f.v2].Stok;
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        const double x = uy * vz - uz * vy, y = uz * vx - ux * vz, z = ux * vy - uy * vx;
        const double e = std::max({ux * ux + uy * uy + uz * uz, vx * vx + vy * vy + vz * vz,
                                   (c.x - b.x) * (double)(c.x - b.x) + (c.y - b.y) * (double)(c.y - b.y) +
                                       (c.z - b.z) * (double)(c.z - b.z)});
        n += !(x * x + y * y + z * z > 1e-14 * e * e);
    }
    return n;
}

}  // namespace shapecheck
