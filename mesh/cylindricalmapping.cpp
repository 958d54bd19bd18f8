// Cylindrical and spherical mapping: u is the angle about an axis through the local origin, v
// the height along it or the latitude. Coordinates are computed per face so that a face across
// the seam keeps small differences (u beyond 1 on the near side) instead of spanning the texture.
#include "mesh/object3d.h"
#include "mesh/refine.h"

#include <cmath>

using namespace refine;

namespace {

// Angle of (a, b) from the b axis towards the a axis, in 0..2pi; (0, 0) gives 3pi/2.
float theta(float a, float b)
{
    if (b > 0.0f) {
        float t = std::atan(a / b);
        return t < 0.0f ? t + TWO_PI : t;
    }
    if (b == 0.0f) return a > 0.0f ? HALF_PI : THREE_HALF_PI;
    return PI - std::atan(a / (-b));
}

void clearTags(CObject3D* o)
{
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].tag = 0;
        o->Vertices[i].tag2 = 0;
    }
}

// For every selected face: (u, v) of its three corners, the seam rule, then the vertices' Map.
template <class F>
void faceLoop(CObject3D* o, F uv)
{
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        if (f.tag == 0) continue;
        const int v[3] = {f.v0, f.v1, f.v2};
        float u[3], w[3];
        for (int c = 0; c < 3; c++) uv(o->Vertices[v[c]].Stok, u[c], w[c]);
        if (u[0] > 0.85f || u[1] > 0.85f || u[2] > 0.85f)
            for (int c = 0; c < 3; c++)
                if (u[c] < 0.15f) u[c] += 1.0f;
        for (int c = 0; c < 3; c++) o->Vertices[v[c]].Map.Init(u[c], w[c]);
    }
}

// Height within a range; a range of no extent maps every height to 0.
inline float height(float c, float lo, float hi) { return hi > lo ? (c - lo) / (hi - lo) : 0.0f; }

inline float comp(const CVector& p, int k) { return k == 0 ? p.x : (k == 1 ? p.y : p.z); }

}  // namespace

void CObject3D::SphericalMapping()
{
    selectFaces(this);
    faceLoop(this, [](const CVector& P, float& u, float& v) {
        u = theta(P.x, P.z) * INV_TWO_PI;
        float r = P.Norme();
        // The origin has no direction: it takes the equator.
        float lat = r > 0.0f ? std::asin(std::fmax(-1.0f, std::fmin(1.0f, P.y / r))) : 0.0f;
        v = (lat + HALF_PI) * INV_PI;
    });
    clearTags(this);
}

void CObject3D::CylindricalMapping()
{
    selectFaces(this);
    float ymin = 10000000.0f, ymax = -10000000.0f;
    for (int i = 0; i < nVertices; i++) {
        float y = Vertices[i].Stok.y;
        if (y < ymin) ymin = y;
        if (y > ymax) ymax = y;
    }
    faceLoop(this, [ymin, ymax](const CVector& P, float& u, float& v) {
        u = theta(P.x, P.z) * INV_TWO_PI;
        v = height(P.y, ymin, ymax);
    });
    clearTags(this);
}

void CObject3D::CylindricalMappingOrtho()
{
    CVector mn, mx;
    StokBox(this, mn, mx);
    CVector E = vsub(mx, mn);
    int k = 0;
    if (E.z > E.y && E.z > E.x) k = 2;
    else if (E.y > E.x && E.y > E.z) k = 1;
    selectFaces(this);
    float lo = 10000000.0f, hi = -10000000.0f;
    for (int i = 0; i < nVertices; i++) {
        float c = comp(Vertices[i].Stok, k);
        if (c < lo) lo = c;
        if (c > hi) hi = c;
    }
    faceLoop(this, [k, lo, hi](const CVector& P, float& u, float& v) {
        u = theta(comp(P, (k + 2) % 3), comp(P, (k + 1) % 3)) * INV_TWO_PI;
        v = height(comp(P, k), lo, hi);
    });
    clearTags(this);
}

void CObject3D::CylindricalMappingCenter()
{
    CVector m = Centered();
    CylindricalMapping();
    // Positions and morph keys go back, so only the mapping changes.
    for (int i = 0; i < nVertices; i++) Vertices[i].Stok = vadd(Vertices[i].Stok, m);
    for (int k = 0; k < nKeys && k < 1024; k++)
        if (Keys[k])
            for (int i = 0; i < nVertices; i++) {
                float* r = keyRecord(this, k, i);
                r[0] += m.x;
                r[1] += m.y;
                r[2] += m.z;
            }
}
