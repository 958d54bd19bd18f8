#include "pointcloud/principalaxes.h"

#include "collision/tribox.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "pointcloud/trianglegeometry.h"

CMatrix JacobiRef(CObject3D* reference, CMatrix& view, CVector& viewMin, CVector& viewMax)
{
    const CVector d = vsub(viewMax, viewMin);
    CVector lo = vsub(viewMin, vscale(d, 2.5f)), hi = vadd(viewMax, vscale(d, 2.5f));
    for (int i = 0; i < reference->nVertices; i++) {
        CVertex& v = reference->Vertices[i];
        v.tag = 0;
        v.Calc = vmulPoint(v.Stok, view);
    }
    for (int f = 0; f < reference->nFaces; f++) {
        CFace& F = reference->Faces[f];
        F.tag = 0;
        CVector mn, mx;
        FaceBox(&F, &mn, &mx);
        if (_BoxBox(mn, mx, lo, hi)) F.tag = F.p0->tag = F.p1->tag = F.p2->tag = 1;
    }
    // A flat patch box (d 0 on an axis) gives that coordinate no spread rather than a division by 0.
    auto ratio = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    for (int i = 0; i < reference->nVertices; i++) {
        CVertex& v = reference->Vertices[i];
        if (v.tag == 1) v.Stok2 = vmake(ratio(v.Calc.x - viewMin.x, d.x), ratio(v.Calc.y - viewMin.y, d.y), 0.0f);
    }
    double sum[3] = {0, 0, 0}, n = 0;
    for (int f = 0; f < reference->nFaces; f++) {
        const CFace& F = reference->Faces[f];
        if (F.tag != 1) continue;
        for (CVertex* v : F.vp) {
            sum[0] += v->Stok2.x;
            sum[1] += v->Stok2.y;
            sum[2] += v->Stok2.z;
            n++;
        }
    }
    CMatrix R;
    R.Id();
    if (n > 0) {
        const double mean[3] = {sum[0] / n, sum[1] / n, sum[2] / n};
        double c[3][3] = {};
        for (int f = 0; f < reference->nFaces; f++) {
            const CFace& F = reference->Faces[f];
            if (F.tag != 1) continue;
            for (CVertex* v : F.vp) {
                const double p[3] = {v->Stok2.x - mean[0], v->Stok2.y - mean[1], v->Stok2.z - mean[2]};
                for (int i = 0; i < 3; i++)
                    for (int j = 0; j < 3; j++) c[i][j] += p[i] * p[j];
            }
        }
        CMatrix C;
        C.Id();
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) C.m[i][j] = (float)(c[i][j] / n);
        R = JacobiNew(C);
    }
    CVector a = R.row(0), b = R.row(1);
    a.Normalise();
    b.Normalise();
    CMatrix M;
    M.Id();
    M.m[0][0] = a.x;
    M.m[0][1] = a.y;
    M.m[0][2] = a.z;
    M.m[1][0] = b.x;
    M.m[1][1] = b.y;
    M.m[1][2] = b.z;
    return M.Inverse4x4();
}
