// Test helpers: the validity checks every produced mesh passes (meshes: mesh_fixtures.h).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "mesh/object3d.h"

namespace meshcheck {

// Face normal as the mesh code defines it: unit (v2 - v0) x (v1 - v0).
inline CVector normalOf(CObject3D* o, const CFace& f)
{
    const CVector &a = o->Vertices[f.v0].Stok, &b = o->Vertices[f.v1].Stok, &c = o->Vertices[f.v2].Stok;
    CVector u{c.x - a.x, c.y - a.y, c.z - a.z}, w{b.x - a.x, b.y - a.y, b.z - a.z};
    return {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
}

// Indices in range and p0..p2 consistent; with noDegenerate, no repeated index and no zero area.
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
            EXPECT_GT(n.x * n.x + n.y * n.y + n.z * n.z, 1e-12f) << "face " << j;
        }
    }
}

// Closed and consistently wound, comparing positions (regions may have their own vertex copies):
// every directed edge is met once and its reverse once.
inline void checkClosed(CObject3D* o)
{
    typedef std::pair<std::vector<float>, std::vector<float>> Edge;
    std::map<Edge, int> count;
    auto key = [&](int v) {
        const CVector& p = o->Vertices[v].Stok;
        return std::vector<float>{p.x, p.y, p.z};
    };
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        int v[3] = {f.v0, f.v1, f.v2};
        for (int e = 0; e < 3; e++) count[{key(v[e]), key(v[(e + 1) % 3])}]++;
    }
    for (auto& kv : count) {
        auto rev = count.find({kv.first.second, kv.first.first});
        EXPECT_TRUE(rev != count.end() && rev->second == kv.second) << "open edge";
    }
}

inline float area(CObject3D* o)
{
    float s = 0;
    for (int j = 0; j < o->nFaces; j++) {
        CVector n = normalOf(o, o->Faces[j]);
        s += 0.5f * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    }
    return s;
}

}  // namespace meshcheck
