// Small meshes for the probe, binding and automatic skeleton tests.
#pragma once

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>
#include <functional>

// A mesh of rows x n vertices laid out by place(row, i), triangles between consecutive rows
// (closed around in i). Open at both ends.
inline CObject3D* MakeRingMesh(int rows, int n, const std::function<CVector(int, int)>& place)
{
    CObject3D* o = new CObject3D;
    o->Init(rows * n, 2 * n * (rows - 1));
    for (int r = 0; r < rows; r++)
        for (int i = 0; i < n; i++) {
            CVertex& v = o->Vertices[r * n + i];
            v.Stok = place(r, i);
            v.Map.x = (float)i / n;
            v.Map.y = (float)r / rows;
        }
    int f = 0;
    for (int r = 0; r + 1 < rows; r++)
        for (int i = 0; i < n; i++) {
            int i1 = (i + 1) % n;
            int a = r * n + i, b = r * n + i1, c = (r + 1) * n + i, d = (r + 1) * n + i1;
            o->Faces[f++].Init(a, b, c);
            o->Faces[f++].Init(b, d, c);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

// An open tube along y of radius r from y0 to y1.
inline CObject3D* MakeTube(float r, float y0, float y1, int n, int rows)
{
    return MakeRingMesh(rows, n, [=](int row, int i) {
        float a = 6.2831853f * (float)i / (float)n;
        float y = y0 + (y1 - y0) * (float)row / (float)(rows - 1);
        return vmake(r * std::cos(a), y, r * std::sin(a));
    });
}

// A closed sphere of radius r centred at c.
inline CObject3D* MakeSphere(float r, CVector c, int n)
{
    CObject3D* o = new CObject3D;
    o->Sphere(r, n);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vadd(o->Vertices[i].Stok, c);
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

inline void FreeObject(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}
