// Planar mapping by face groups: the selected faces grouped by coplanarity or by connection,
// each group laid flat on its own plane and its boundary fitted into the unit square.
#include "mesh/chartframe.h"
#include "mesh/object3d.h"
#include "mesh/refine.h"

using namespace refine;

namespace {

void planar(CObject3D* o, bool connected, bool radial)
{
    bool sel = false;
    for (int i = 0; i < o->nFaces; i++) {
        o->Faces[i].tag = 0;
        if (o->Faces[i].tag2 != 0) sel = true;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    if (connected) o->SetF012();
    if (sel)
        for (int i = 0; i < o->nFaces; i++)
            if (o->Faces[i].tag2 == 0) o->Faces[i].tag = -666;
    int g = 0;
    for (int seed = 0;;) {
        while (seed < o->nFaces && o->Faces[seed].tag != 0) seed++;
        if (seed >= o->nFaces) break;
        ++g;
        if (connected) o->TagCloseToCloseFaces2(seed, seed, g);
        else o->TagCoplanarFaces(seed, seed, g);
        o->Faces[seed].tag = g;

        CVector N = o->Faces[seed].Norm;
        int m = 0;
        for (int i = 0; i < o->nFaces; i++) {
            const CFace& f = o->Faces[i];
            if (f.tag != g) continue;
            m++;
            if (f.Norm.Norme() > 0.5f) N = f.Norm;
        }
        EdgeListD el;
        ChartBoundary(o, g, m, el);
        ChartCorner k;
        if (el.nList < 3 || !ChartCornerSearch(o, el, N, false, k)) {
            el.Free();
            continue;
        }
        const CVertex* X = o->Vertices;
        CVector U = vsub(X[k.a].Stok, X[k.b].Stok);
        U.Normalise();
        CVector V;
        auto markGroup = [o, g]() {
            for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
            for (int i = 0; i < o->nFaces; i++) {
                CFace& f = o->Faces[i];
                if (f.tag != g) continue;
                f.vp[0]->tag = 1;
                f.vp[1]->tag = 1;
                f.vp[2]->tag = 1;
            }
        };
        if (!radial) {
            V = vcross(N, U);
            V.Normalise();
        } else {
            markGroup();
            CVector S = vmake(0, 0, 0), NS = vmake(0, 0, 0);
            for (int i = 0; i < o->nVertices; i++)
                if (X[i].tag == 1) {
                    S = vadd(S, X[i].Stok);
                    NS = vadd(NS, X[i].Norm);
                }
            NS.Normalise();
            V = vcross(NS, U);
            V.Normalise();
            CVector R = vmake(S.x, 0, S.z);
            R.Normalise();
            if (f_abs(vdot(R, U)) > f_abs(vdot(R, V))) {
                // The v axis becomes the quarter turn most nearly along the outward direction.
                float best = -10000.0f;
                const CVector U0 = U, V0 = V;
                for (int l = 0; l < 4; l++) {
                    CMatrix M;
                    M.Id();
                    M.RotationAngleVecteur(NS, (float)l * 1.57079637f);
                    CVector Ul = vmulDir(U0, M), Vl = vmulDir(V0, M);
                    if (f_abs(vdot(R, Vl)) > best) {
                        U = Ul;
                        V = Vl;
                        best = f_abs(vdot(R, Vl));
                    }
                }
            }
            if (vdot(R, V) < 0.0f) V = vscale(V, -1.0f);
        }
        CVector O;
        float W, H;
        ChartRectangle(o, el, k.b, U, V, O, W, H);
        el.Free();
        markGroup();
        // A group whose boundary lies on one line has no rectangle to fit.
        if (!(W > 0.0f) || !(H > 0.0f)) continue;
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            if (v.tag != 1) continue;
            CVector d = vsub(v.Stok, O);
            v.Map.Init(vdot(d, U) / W, vdot(d, V) / H);
        }
    }
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].tag = 0;
        o->Vertices[i].tag2 = 0;
    }
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        f.tag2 = sel ? (f.tag != -666 ? 1 : 0) : 0;
        f.tag = 0;
    }
    if (!radial) o->InvertYMap();
}

}  // namespace

void CObject3D::PlanarMapping() { planar(this, false, false); }
void CObject3D::PlanarMappingClose() { planar(this, true, false); }
void CObject3D::PlanarMappingRadial() { planar(this, false, true); }
void CObject3D::PlanarMappingCloseRadial() { planar(this, true, true); }
