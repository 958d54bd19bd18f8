#include "pointcloud/frustumfits.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/frustumtags.h"
#include "modelling/vertexcolours.h"
#include "pointcloud/icp.h"
#include "pointcloud/icpfit.h"
#include "pointcloud/objectfits.h"

#include <cmath>
#include <vector>

namespace {

void selectAll(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 1;
    o->Calculate();
}

// Keeps the selection on the vertices whose world normal is near horizontal.
void keepWalls(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        if (v.tag2) v.tag2 = std::fabs(v.NormCalc.y) < 0.3f ? 1 : 0;
    }
}

std::vector<float> selectedPoints(CObject3D* o)
{
    std::vector<float> p;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        if (v.tag2) p.insert(p.end(), {v.Calc.x, v.Calc.y, v.Calc.z});
    }
    return p;
}

float boxDiagonal(CObject3D* o)
{
    CVector mn, mx;
    BoxCalc(o, mn, mx);
    return vsub(mx, mn).Norme();
}

// One translation fit of T onto M: the residual and the translation.
float translateFit(const std::vector<float>& M, const std::vector<float>& T, bool avoidVertical, CVector& shift)
{
    IcpPointTranslate icp(M.data(), (int)(M.size() / 3), 3);
    icp.iterationCap = 10;
    if (avoidVertical) icp.setupAvoidDir(0.0f, 1.0f, 0.0f);
    Matrix R = Matrix::eye(3), t(3, 1);
    const float r = icp.fit(T.data(), (int)(T.size() / 3), R, t, -1.0f);
    shift = vmake(t(0, 0), t(1, 0), t(2, 0));
    return r;
}

}  // namespace

void ICP_FIT_FRUSTUM(CObject3D* A, CObject3D* B, int type)
{
    if (type == 0) {
        selectAll(A);
        selectAll(B);
    } else if (type == 1 || type == -1 || type == 2 || type == -2) {
        TagObjectFromFrustum(A, B, 1.5f);
        TagObjectFromFrustum(B, A, 1.5f);
        if (type == 2 || type == -2) {
            keepWalls(A);
            keepWalls(B);
        }
    } else {
        // The marks as they are; the world positions refreshed for them.
        A->Calculate();
        B->Calculate();
    }
    const std::vector<float> TB = selectedPoints(B);
    const float diagonal = boxDiagonal(A);
    const std::vector<float> TA = selectedPoints(A);
    CVector t1, t2;
    const float r1 = translateFit(TA, TB, type >= 2, t1);
    const float r2 = translateFit(TB, TA, type >= 2, t2);
    // Fit 1 carries B onto A, so A moves the other way; fit 2 carries A onto B.
    const CVector v = std::fabs(r1) < std::fabs(r2) ? vscale(t1, -1.0f) : t2;
    if (type < 0 || v.Norme() < 0.16666667f * diagonal) A->Coo = vadd(A->Coo, v);
}

void ICP_FIT2_FRUSTUM(CObject3D* A, CObject3D* B, bool allSelected, bool limitDistance)
{
    Intensity(A);
    Intensity(B);
    int (*const tagger[4])(CObject3D*, CObject3D*, float) = {TagObjectFromFrustum, TagObjectFromForm,
                                                             TagObjectFromForm2, TagObjectFromForm3};
    float residual[4];
    Matrix R[4] = {Matrix::eye(3), Matrix::eye(3), Matrix::eye(3), Matrix::eye(3)};
    Matrix t[4] = {Matrix(3, 1), Matrix(3, 1), Matrix(3, 1), Matrix(3, 1)};
    auto tagFaceVertices = [](CObject3D* o) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = o->Faces[f];
            o->Vertices[F.v0].tag = o->Vertices[F.v1].tag = o->Vertices[F.v2].tag = 1;
        }
    };
    auto points = [](CObject3D* o) {
        std::vector<float> p;
        for (int i = 0; i < o->nVertices; i++) {
            const CVertex& v = o->Vertices[i];
            if (v.tag && v.tag2 == 1) p.insert(p.end(), {v.Calc.x, v.Calc.y, v.Calc.z});
        }
        return p;
    };
    for (int k = 0; k < 4; k++) {
        tagger[k](A, B, 1.0f);
        tagger[k](B, A, 1.0f);
        tagFaceVertices(B);
        if (allSelected)
            for (int i = 0; i < B->nVertices; i++) B->Vertices[i].tag2 = 1;
        if (limitDistance) {
            float dmin = 100000.0f, dmax = 0.0f;
            for (int i = 0; i < B->nVertices; i++) {
                if (!B->Vertices[i].tag) continue;
                const float d = B->Vertices[i].Stok.Norme();
                dmin = std::fmin(dmin, d);
                dmax = std::fmax(dmax, d);
            }
            for (int i = 0; i < B->nVertices; i++) {
                CVertex& v = B->Vertices[i];
                if (v.tag && v.Stok.Norme() > (dmin + dmax) * 0.5f) v.tag2 = 0;
            }
        }
        tagFaceVertices(A);
        A->Calculate();
        B->Calculate();
        const std::vector<float> M = points(A), T = points(B);
        IcpPointTranslate icp(M.data(), (int)(M.size() / 3), 3);
        residual[k] = icp.fit(T.data(), (int)(T.size() / 3), R[k], t[k], -1.0f);
        // A trial that selected too few points to fit would win with its residual of 0.
        if (T.size() / 3 < 5 || !icp.modelTree || icp.failure) residual[k] = INFINITY;
    }
    int order[4] = {0, 1, 2, 3};
    for (int p = 0; p < 4; p++)
        for (int q = p + 1; q < 4; q++)
            if (residual[order[p]] > residual[order[q]]) std::swap(order[p], order[q]);
    CMatrix Rr, Tn;
    FitterMatrices(R[order[0]], t[order[0]], Rr, Tn);
    A->Coo = (ObjectPlacement(A) * Rr * Tn).getTranslation();
}
