// Solids for the modelling tests (cube, sphere, torus, L-shaped block), their measures, and the
// validity checks every produced mesh passes (mesh/tests/shapecheck.h).
#pragma once

#include "../../mesh/tests/shapecheck.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mfix {

inline CObject3D* placed(CObject3D* o)
{
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    return o;
}

inline CObject3D* cube(float a = 1.0f)
{
    CObject3D* o = new CObject3D;
    o->Cube(a, a, a);
    return placed(o);
}

inline CObject3D* sphere(float r = 1.0f, int n = 16)
{
    CObject3D* o = new CObject3D;
    o->Sphere(r, n);
    return placed(o);
}

inline CObject3D* torus(float a = 1.0f, float b = 0.35f, int n = 16)
{
    CObject3D* o = new CObject3D;
    o->Tore(a, b, n);
    return placed(o);
}

// An L-shaped block: the union of [0, 2] x [0, 1] x [0, 1] and [0, 1] x [0, 2] x [0, 1].
inline CObject3D* lshape()
{
    CObject3D* a = new CObject3D;
    a->Cube(2, 1, 1);
    a->Coo.Init(1, 0.5f, 0.5f);
    a->Rot.Init(0, 0, 0);
    a->Calculate();
    CObject3D* b = new CObject3D;
    b->Cube(1, 2, 1);
    b->Coo.Init(0.5f, 1, 0.5f);
    b->Rot.Init(0, 0, 0);
    b->Calculate();
    CObject3D* r = MeshBoolean(a, b, MESH_UNION);
    ReleaseObject(a);
    ReleaseObject(b);
    std::strcpy(r->Name, "LSHAPE");
    return placed(r);
}

// A grid of n x m quads (two triangles each) of side s over the XZ plane from (x0, z0), heights
// h(i, j) along y, facing up (face normals with negative y); mapping (i / n, j / m), white; every
// face tagged `tag`.
inline CObject3D* heightGrid(int n, int m, float s, const std::function<float(int, int)>& h, float x0 = 0.0f,
                             float z0 = 0.0f, int tag = 0)
{
    CObject3D* o = new CObject3D;
    o->Init((n + 1) * (m + 1), 2 * n * m);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * o->nFaces);
    auto at = [m](int i, int j) { return i * (m + 1) + j; };
    for (int i = 0; i <= n; i++)
        for (int j = 0; j <= m; j++) {
            CVertex& v = o->Vertices[at(i, j)];
            v.Stok = vmake(x0 + i * s, h(i, j), z0 + j * s);
            v.Map.x = (float)i / n;
            v.Map.y = (float)j / m;
            v.Diffuse.Init(1, 1, 1, 1);
        }
    int f = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++) {
            o->Faces[f++].Init(at(i, j), at(i, j + 1), at(i + 1, j));
            o->Faces[f++].Init(at(i + 1, j), at(i, j + 1), at(i + 1, j + 1));
        }
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = tag;
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

struct Solid {
    const char* name;
    std::function<CObject3D*()> make;
};

inline std::vector<Solid> solids()
{
    return {{"cube", [] { return cube(); }},
            {"sphere", [] { return sphere(); }},
            {"torus", [] { return torus(); }},
            {"lshape", [] { return lshape(); }}};
}

// Volume enclosed by the faces (local positions), and the same from world positions.
inline double volume(const CObject3D* o) { return shapecheck::volume(o); }
inline double worldVolume(CObject3D* o)
{
    o->Calculate();
    return shapecheck::volume(o, true);
}

inline double area(CObject3D* o) { return shapecheck::area(o); }

// Indices in range, no repeated index, no zero-area face.
inline void valid(CObject3D* o, bool noDegenerate = true) { shapecheck::checkValid(o, noDegenerate); }
// Every local position finite.
inline bool allFinite(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    }
    return true;
}
inline void closed(CObject3D* o) { shapecheck::checkClosed(o); }

// Open edges by position (directed edges without their reverse).
inline int openEdges(CObject3D* o)
{
    struct Key {
        float a[6];
        bool operator<(const Key& k) const { return std::memcmp(a, k.a, sizeof a) < 0; }
    };
    std::map<Key, int> count;
    auto key = [&](int u, int v) {
        const CVector &p = o->Vertices[u].Stok, &q = o->Vertices[v].Stok;
        return Key{{p.x, p.y, p.z, q.x, q.y, q.z}};
    };
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        int v[3] = {f.v0, f.v1, f.v2};
        for (int e = 0; e < 3; e++) count[key(v[e], v[(e + 1) % 3])]++;
    }
    int open = 0;
    for (auto& kv : count) {
        Key r{{kv.first.a[3], kv.first.a[4], kv.first.a[5], kv.first.a[0], kv.first.a[1], kv.first.a[2]}};
        auto it = count.find(r);
        int back = it == count.end() ? 0 : it->second;
        if (kv.second > back) open += kv.second - back;
    }
    return open;
}

// Open edges once vertices within eps of each other count as one point and every edge is split
// at the points lying on it: a T-junction, where the faces on one side of a seam have a vertex the
// other side runs past, counts as closed.
// Compiled optimised, in modelling/tests/optimisedloops.cpp.
int openEdgesSplit(CObject3D* o, float eps = 1e-5f);

inline void release(CObject3D* o)
{
    if (o) ReleaseObject(o);
}

// The scene's world objects become `objects` (those there released), none selected, with the
// current and second objects and no added-list, selection or key state left from an earlier case.
inline void setWorld(std::vector<CObject3D*> objects, int current, int previous)
{
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        release(Scene.WorldObjects[i]);
        Scene.WorldObjects[i] = nullptr;
    }
    Scene.NbWorldObjects = (int)objects.size();
    for (size_t i = 0; i < objects.size(); i++) {
        Scene.WorldObjects[i] = objects[i];
        WorldObjectSelected[i] = 0;
    }
    Scene.CurrentWorldObject = current;
    Scene.SecondSelectedObject = previous;
    TOGGLE_ADDED = 0;
    TOGGLE_SELECTION = 0;
    TabKeys[329] = 0;
}

// Every face its own three vertices (positions and mapping of its corners).
inline CObject3D* soup(CObject3D* o)
{
    CObject3D* r = new CObject3D;
    r->Init(o->nFaces * 3, o->nFaces);
    std::memset(static_cast<void*>(r->Vertices), 0, sizeof(CVertex) * (size_t)o->nFaces * 3);
    std::memset(static_cast<void*>(r->Faces), 0, sizeof(CFace) * (size_t)o->nFaces);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            r->Vertices[3 * j + k].Stok = o->Vertices[v[k]].Stok;
            r->Vertices[3 * j + k].Map = o->Vertices[v[k]].Map;
        }
        r->Faces[j] = f;
        r->Faces[j].Init(3 * j, 3 * j + 1, 3 * j + 2);
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    std::strcpy(r->Name, o->Name);
    return placed(r);
}

// The calls at which a stop test has its computation stopped, of the `calls` it asks when never
// stopped: each of them; in the race-checked build, where a run costs ten times as much and what
// it looks at is the threads that see the answer, every fourth from the first, and the last.
inline std::vector<int> stopCalls(int calls)
{
#if defined(__SANITIZE_THREAD__)
    const int step = 4;
#else
    const int step = 1;
#endif
    std::vector<int> at;
    for (int c = 1; c <= calls; c += step) at.push_back(c);
    if (!at.empty() && at.back() != calls) at.push_back(calls);
    return at;
}

}  // namespace mfix
