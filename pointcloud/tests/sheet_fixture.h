// A bumpy open sheet, the scan of the registration tests: (n + 1)^2 vertices over [0, size]^2 in
// x and z, heights in y whose bumps fix a translation on every axis; faces wound so that their
// normals point up (-y, the system's up); placed at the origin, world positions calculated.
#pragma once

#include "mesh/object3d.h"

#include <cmath>
#include <cstring>

inline CObject3D* BumpySheet(int n, float size)
{
    CObject3D* o = new CObject3D();
    const int nv = (n + 1) * (n + 1), nf = 2 * n * n;
    o->Init(nv, nf);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)nf);
    for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++) {
            const float x = size * i / n, z = size * j / n;
            const float y = -0.15f * size * std::sin(6.0f * x / size) * std::cos(5.0f * z / size);
            o->Vertices[j * (n + 1) + i].Stok.Init(x, y, z);
        }
    int f = 0;
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            o->Faces[f++].Init(a, b, c);
            o->Faces[f++].Init(b, d, c);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    return o;
}
