/*
 * Finds the frame of a flat group of faces from its boundary. ChartBoundary fills the edge list,
 * ChartCornerSearch picks from it an edge with the boundary behind it, and ChartRectangle measures
 * the same list from a reference vertex, so the calls go in that order. All measuring uses Stok,
 * and the edge list is the state they share.
 */
#include "mesh/chartframe.h"

#include "mesh/object3d.h"
#include "mesh/refine.h"

#include <cmath>
#include <initializer_list>

void ChartBoundary(CObject3D* o, int g, int m, EdgeListD& el)
{
    // Room for three edges per face; m must not be less than the number of faces tagged g.
    el.Init(3 * m + 3);
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        if (f.tag != g) continue;
        el.AddEdge(f.v0, f.v1);
        el.AddEdge(f.v1, f.v2);
        el.AddEdge(f.v2, f.v0);
    }
}

void ChartBoundary(CObject3D* o, const int* list, int m, EdgeListD& el)
{
    el.Init(3 * m + 3);
    for (int i = 0; i < m; i++) {
        const CFace& f = o->Faces[list[i]];
        el.AddEdge(f.v0, f.v1);
        el.AddEdge(f.v1, f.v2);
        el.AddEdge(f.v2, f.v0);
    }
}

// k is written only when an edge qualifies. The marks set on the two edges under test are put back
// to 0 on every path.
bool ChartCornerSearch(CObject3D* o, EdgeListD& el, const CVector& N, bool best, ChartCorner& k)
{
    const CVertex* V = o->Vertices;
    float bestScore = 0.0f;
    bool found = false;
    for (int e = 0; e < el.nList; e++) {
        const int a = el.List[e].a, b = el.List[e].b;
        el.List[e].mark = 1;
        int nx = el.Next(b);
        if (nx < 0) {
            el.List[e].mark = 0;
            continue;
        }
        el.List[nx].mark = 1;
        const int c = el.List[nx].b;
        // L points to the forbidden side: with N = (0, 0, 1) and an edge along positive x it is
        // (0, 1, 0), so a boundary point above the edge in y rejects it.
        CVector L = vcross(N, vsub(V[b].Stok, V[a].Stok));
        L.Normalise();
        const float la = vdot(L, V[a].Stok);
        bool ok = true;
        for (int i = 0; i < el.nList && ok; i++)
            for (int q : {el.List[i].a, el.List[i].b}) {
                if (q == a || q == b || q == c) continue;
                // The lightmap form measures from a; the planar form compares the projections.
                float side = best ? vdot(L, vsub(V[q].Stok, V[a].Stok)) : vdot(L, V[q].Stok) - la;
                if (side > SMALLF) {
                    ok = false;
                    break;
                }
            }
        el.List[e].mark = 0;
        el.List[nx].mark = 0;
        if (!ok) continue;
        if (!best) {
            k = {a, b, c};
            return true;
        }
        float score = vsub(V[b].Stok, V[a].Stok).Norme() + vsub(V[c].Stok, V[a].Stok).Norme();
        if (score > bestScore) {
            bestScore = score;
            k = {a, b, c};
            found = true;
        }
    }
    return found;
}

void ChartRectangle(CObject3D* o, EdgeListD& el, int b, const CVector& U, const CVector& V, CVector& O, float& W,
                    float& H)
{
    const CVertex* X = o->Vertices;
    const CVector& Pb = X[b].Stok;
    // Starting at 0 counts b itself, so O can only move back from it.
    float minU = 0.0f, minV = 0.0f;
    for (int i = 0; i < el.nList; i++)
        for (int q : {el.List[i].a, el.List[i].b}) {
            CVector d = vsub(X[q].Stok, Pb);
            minU = std::fmin(minU, vdot(d, U));
            minV = std::fmin(minV, vdot(d, V));
        }
    // If the boundary runs from -2 to 3 along U as seen from b, O lies 2 behind b and W becomes 5.
    // This holds for U and V of unit length and at right angles.
    O = vadd(vadd(Pb, vscale(U, minU)), vscale(V, minV));
    W = 0.0f;
    H = 0.0f;
    for (int i = 0; i < el.nList; i++)
        for (int q : {el.List[i].a, el.List[i].b}) {
            CVector d = vsub(X[q].Stok, O);
            W = std::fmax(W, f_abs(vdot(d, U)));
            H = std::fmax(H, f_abs(vdot(d, V)));
        }
}
