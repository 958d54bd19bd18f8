// Lightmap charts: connected groups of coplanar faces (or gently bending ones, the smooth form),
// each projected on its own bounding rectangle and mapped onto the unit square in Map2.
#include "mesh/chartframe.h"
#include "mesh/object3d.h"
#include "mesh/refine.h"

using namespace refine;

namespace {

CVector* lightmapCharts(CObject3D* o, int mode, bool smooth)
{
    const int K = mode != 0 ? 6 : 4;
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    o->SetFaces();
    o->CalculateNormals(-1);
    if (smooth) o->SetF012();
    auto fill = [o, smooth](int seed, int g) {
        if (smooth) o->TagCoplanarFacesCool2(seed, seed, g);
        else o->TagCoplanarFaces(seed, seed, g);
        o->Faces[seed].tag = g;
    };
    // Counting pass: the charts come out in the same order and numbers in the chart pass.
    int G = 0;
    for (int seed = 0;;) {
        while (seed < o->nFaces && o->Faces[seed].tag != 0) seed++;
        if (seed >= o->nFaces) break;
        fill(seed, ++G);
    }
    CVector* frames = new CVector[(size_t)(G + 2) * K];
    std::memset(static_cast<void*>(frames), 0, sizeof(CVector) * (size_t)(G + 2) * K);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;

    int g = 0;
    for (int seed = 0;;) {
        while (seed < o->nFaces && o->Faces[seed].tag != 0) seed++;
        if (seed >= o->nFaces) break;
        fill(seed, ++g);
        CVector N = o->Faces[seed].Norm;
        CVector sum = vmake(0, 0, 0);
        int m = 0;
        for (int i = 0; i < o->nFaces; i++) {
            const CFace& f = o->Faces[i];
            if (f.tag != g) continue;
            m++;
            if (f.Norm.Norme() > 0.5f) {
                N = f.Norm;
                sum = vadd(sum, f.Norm);
            }
        }
        if (smooth) {
            N = sum;
            N.Normalise();
        }
        EdgeListD el;
        ChartBoundary(o, g, m, el);
        ChartCorner k;
        if (el.nList < 3 || !ChartCornerSearch(o, el, N, true, k)) {
            el.Free();
            continue;
        }
        const CVertex* X = o->Vertices;
        CVector U, V;
        if (smooth) {
            U.Base(N, 0);
            U.Normalise();
        } else {
            U = vsub(X[k.a].Stok, X[k.b].Stok);
            U.Normalise();
        }
        V = vcross(N, U);
        V.Normalise();
        CVector O;
        float W, H;
        ChartRectangle(o, el, k.b, U, V, O, W, H);
        el.Free();
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
        for (int i = 0; i < o->nFaces; i++) {
            CFace& f = o->Faces[i];
            if (f.tag != g) continue;
            f.vp[0]->tag = 1;
            f.vp[1]->tag = 1;
            f.vp[2]->tag = 1;
        }
        CVector* F = frames + (size_t)K * g;
        F[0] = O;
        F[1] = vadd(O, vscale(U, W));
        F[2] = vadd(O, vscale(V, H));
        F[3] = N;
        if (K == 6) {
            F[4] = vmake(X[k.a].Map.x - X[k.b].Map.x, X[k.a].Map.y - X[k.b].Map.y, 0);
            F[5] = vmake(X[k.c].Map.x - X[k.b].Map.x, X[k.c].Map.y - X[k.b].Map.y, 0);
        }
        // A chart without width or height (all on one line) has no square to map onto.
        if (!(W > 0.0f) || !(H > 0.0f)) continue;
        const float S = (float)SIZE_LIGHTMAPS;
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            if (v.tag == 0) continue;
            CVector d = vsub(v.Stok, O);
            float s = vdot(d, U) / W, t = vdot(d, V) / H;
            if (mode != 0) v.Map2.Init(s, t);
            else v.Map2.Init((s * (S - 1.0f)) / S + 0.5f / S, (t * (S - 1.0f)) / S + 0.5f / S);
        }
    }
    return frames;
}

}  // namespace

CVector* CObject3D::CalculateLightmapCoordinates(int mode) { return lightmapCharts(this, mode, false); }
CVector* CObject3D::CalculateLightmapCoordinates() { return lightmapCharts(this, 0, false); }
CVector* CObject3D::CalculateLightmapCoordinatesAvg(int mode) { return lightmapCharts(this, mode, true); }
