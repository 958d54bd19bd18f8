// The bench scenes' grid objects: w x h vertices in a gentle wave, two faces a cell, normals made,
// object k placed and turned by its number (columns objects a row of 3 apart).
#pragma once

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace benchgrid {

inline CObject3D* Grid(int k, int w, int h, int columns)
{
    CObject3D* o = new CObject3D;
    o->Init(w * h, 2 * (w - 1) * (h - 1));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            CVertex& v = o->Vertices[y * w + x];
            std::memset(static_cast<void*>(&v), 0, sizeof v);
            v.Stok.Init((float)x * 0.1f - 1.2f, std::sin((float)(x + y + k)) * 0.2f, (float)y * 0.1f - 2.0f);
        }
    int f = 0;
    for (int y = 0; y + 1 < h; y++)
        for (int x = 0; x + 1 < w; x++) {
            const int a = y * w + x, b = a + 1, c = a + w, d = c + 1;
            for (CFace* face : {&o->Faces[f], &o->Faces[f + 1]}) std::memset(static_cast<void*>(face), 0, sizeof *face);
            o->Faces[f++].Init(a, c, d);
            o->Faces[f++].Init(a, d, b);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo = vmake((float)(k % columns) * 3.0f, (float)(k / columns) * 0.5f, (float)(k % 7));
    o->Rot = vmake((float)(k % 13), (float)(k % 29), 0);
    std::snprintf(o->Name, sizeof o->Name, "g%d", k);
    return o;
}

}  // namespace benchgrid
