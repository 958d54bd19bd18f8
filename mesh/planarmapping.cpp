// Planar mapping by face groups: the selected faces grouped by coplanarity or by connection,
// each group laid flat on its own plane and its boundary fitted into the unit square.
#include "mesh/chartframe.h"
#include "mesh/floodfill.h"
#include "mesh/object3d.h"
#include "mesh/refine.h"

#include <algorithm>
#include <vector>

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
    // Each group's faces and vertices are listed (in index order, as a pass over the whole object
    // would meet them), so that a mesh of many small groups costs its size, not its size times
    // its group count.
    CoplanarFills fills(o);
    std::vector<int> faces, vertices;
    int g = 0;
    for (int seed = 0;;) {
        while (seed < o->nFaces && o->Faces[seed].tag != 0) seed++;
        if (seed >= o->nFaces) break;
        ++g;
        faces.clear();
        if (connected) {
            o->TagCloseToCloseFaces2(seed, seed, g);
            o->Faces[seed].tag = g;
            for (int i = seed; i < o->nFaces; i++)
                if (o->Faces[i].tag == g) faces.push_back(i);
        } else {
            fills.TagCoplanarFaces(seed, seed, g, &faces);
            if (o->Faces[seed].tag != g) faces.push_back(seed);
            o->Faces[seed].tag = g;
            std::sort(faces.begin(), faces.end());
        }
        vertices.clear();
        for (int i : faces) {
            const CFace& f = o->Faces[i];
            vertices.push_back(f.v0);
            vertices.push_back(f.v1);
            vertices.push_back(f.v2);
        }
        std::sort(vertices.begin(), vertices.end());
        vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());

        CVector N = o->Faces[seed].Norm;
        const int m = (int)faces.size();
        for (int i : faces) {
            const CFace& f = o->Faces[i];
            if (f.Norm.Norme() > 0.5f) N = f.Norm;
        }
        EdgeListD el;
        ChartBoundary(o, faces.data(), m, el);
        ChartCorner k;
        if (el.nList < 3 || !ChartCornerSearch(o, el, N, false, k)) {
            el.Free();
            continue;
        }
        const CVertex* X = o->Vertices;
        CVector U = vsub(X[k.a].Stok, X[k.b].Stok);
        U.Normalise();
        CVector V;
        if (!radial) {
            V = vcross(N, U);
            V.Normalise();
        } else {
            CVector S = vmake(0, 0, 0), NS = vmake(0, 0, 0);
            for (int i : vertices) {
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
        // A group whose boundary lies on one line has no rectangle to fit.
        if (!(W > 0.0f) || !(H > 0.0f)) continue;
        for (int i : vertices) {
            CVertex& v = o->Vertices[i];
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
