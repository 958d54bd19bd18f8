// Edge lengths, vertex masses (summed lengths of the edges at a vertex) and the centring of a
// mesh on its mass-weighted centre, all on the local positions.
#include "mesh/object3d.h"
#include "mesh/refine.h"

#include <cmath>

float CObject3D::MinimalDistance()
{
    float m = 100000.0f;
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        const CVector &a = f.vp[0]->Stok, &b = f.vp[1]->Stok, &c = f.vp[2]->Stok;
        m = std::fmin(m, std::fmin(vdist2(b, a), std::fmin(vdist2(c, b), vdist2(a, c))));
    }
    return std::sqrt(m);
}

float CObject3D::MaximalDistance()
{
    float m = 0.0f;
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        const CVector &a = f.vp[0]->Stok, &b = f.vp[1]->Stok, &c = f.vp[2]->Stok;
        m = std::fmax(m, std::fmax(vdist2(b, a), std::fmax(vdist2(c, b), vdist2(a, c))));
    }
    return std::sqrt(m);
}

void CObject3D::CalculateVertexMasses()
{
    for (int i = 0; i < nVertices; i++) Vertices[i].coef = 0.0f;
    for (int i = 0; i < nFaces; i++) {
        CFace& f = Faces[i];
        float a = vsub(f.vp[1]->Stok, f.vp[0]->Stok).Norme();
        float b = vsub(f.vp[2]->Stok, f.vp[1]->Stok).Norme();
        float c = vsub(f.vp[0]->Stok, f.vp[2]->Stok).Norme();
        f.vp[0]->coef += c + a;
        f.vp[1]->coef += b + a;
        f.vp[2]->coef += c + b;
    }
    CalculateNormals(-1);
}

void CObject3D::GravityCenter()
{
    float M = 0.0f;
    CVector S = vmake(0, 0, 0);
    for (int i = 0; i < nVertices; i++) {
        M += Vertices[i].coef;
        S = vadd(S, vscale(Vertices[i].Stok, Vertices[i].coef));
    }
    // Without mass there is no centre: the mesh stays where it is.
    if (!(M != 0.0f) || !std::isfinite(M)) return;
    CVector C = vscale(S, 1.0f / M);
    for (int i = 0; i < nVertices; i++) Vertices[i].Stok = vsub(Vertices[i].Stok, C);
}
