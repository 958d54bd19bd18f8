// Small meshes built in code for the mesh tests (and the modelling and editor tests): a
// tetrahedron, a cube (optionally with one triangle turned over), a seam of two triangles that
// meet by position only and a flat grid of squares.
#pragma once

#include "mesh/object3d.h"

#include <cstring>
#include <initializer_list>

namespace fixtures {

inline CVector V(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

// A new object whose vertex and face records start as zero bytes, so comparisons of whole
// records are meaningful.
inline CObject3D* make(std::initializer_list<std::initializer_list<float>> pts,
                       std::initializer_list<std::initializer_list<int>> tris) {
    CObject3D* o = new CObject3D;
    o->Init((int)pts.size(), (int)tris.size());
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * pts.size());
    if (o->Faces) std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * tris.size());
    int i = 0;
    for (auto& p : pts) {
        auto it = p.begin();
        float x = *it++, y = *it++, z = *it;
        o->Vertices[i++].Stok.Init(x, y, z);
    }
    i = 0;
    for (auto& t : tris) {
        auto it = t.begin();
        int a = *it++, b = *it++, c = *it;
        o->Faces[i].Init(a, b, c);
        o->Faces[i].f01 = o->Faces[i].f12 = o->Faces[i].f20 = -1;
        i++;
    }
    o->SetFaces();
    return o;
}

inline void destroy(CObject3D* o) {
    if (!o) return;
    o->Free();
    delete o;
}

// Consistently oriented: every edge is met once in each direction.
inline CObject3D* tetrahedron() {
    return make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {0, 2, 3}});
}

// Unit cube of eight shared vertices (index x + 2y + 4z) and twelve triangles, two per side;
// faces 10 and 11 are the +x side. With flip, face 0 is turned over.
inline CObject3D* cube(bool flip = false) {
    CObject3D* o = make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                         {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}},
                        {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                         {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}});
    if (flip) {
        o->Faces[0].Init(0, 3, 2);
        o->SetFaces();
    }
    return o;
}

// Two triangles of a unit square that share the diagonal's positions but not its indices.
inline CObject3D* seam() {
    return make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}},
                {{0, 1, 2}, {3, 4, 5}});
}

// A grid of n x m unit squares in the plane z = 0 from the origin, two triangles a square
// sharing its corners, vertices row by row along x (vertex j * (n + 1) + i at (i, j, 0)); the
// records start as zero bytes and the faces point at their vertices; nothing else is computed,
// so a caller may move the vertices before its normals.
inline CObject3D* squares(int n, int m) {
    CObject3D* o = new CObject3D;
    o->Init((n + 1) * (m + 1), 2 * n * m);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)o->nFaces);
    for (int j = 0; j <= m; j++)
        for (int i = 0; i <= n; i++) o->Vertices[j * (n + 1) + i].Stok.Init((float)i, (float)j, 0);
    int f = 0;
    for (int j = 0; j < m; j++)
        for (int i = 0; i < n; i++) {
            const int v = j * (n + 1) + i;
            o->Faces[f++].Init(v, v + n + 1, v + 1);
            o->Faces[f++].Init(v + 1, v + n + 1, v + n + 2);
        }
    o->SetFaces();
    return o;
}

}  // namespace fixtures
