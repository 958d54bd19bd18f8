// An open n x n grid of 2 n^2 faces over [0, side]^2 in XZ at heights y(x, z), faces facing +y:
// the ground of the procedural tests and benchmarks.
#pragma once

#include "mesh/object3d.h"

#include <cstring>

template <class Height>
CObject3D* heightGrid(int n, float side, Height y)
{
    CObject3D* o = new CObject3D;
    o->Init((n + 1) * (n + 1), 2 * n * n);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)o->nFaces);
    for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++) {
            const float x = side * (float)i / (float)n, z = side * (float)j / (float)n;
            o->Vertices[j * (n + 1) + i].Stok.Init(x, y(x, z), z);
        }
    for (int j = 0, f = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            o->Faces[f++].Init(a, c, b);
            o->Faces[f++].Init(b, c, d);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}
