// Ray and point tests on the faces of a placed mesh (Calc positions written by Calculate), with
// their results left in the object's Hit fields.
#include "mesh/facemapping.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>

namespace {

enum class Positions { World, Second };

// Segment AB as the triangle tests take it: its start, unit direction and length, worked out once
// for every face it is tested against. `approx`: the unit direction and the length come from the
// reciprocal square-root estimate (vrsqrt), as the collision built-ins of scripts take them; a
// zero-length segment then has a zero direction and no hit.
struct Segment {
    CVector A, d;
    float L;
};

Segment segmentOf(const CVector &A, const CVector &B, bool approx = false)
{
    Segment s;
    s.A = A;
    CVector D = vsub(B, A);
    if (approx) {
        const float len2 = vdot(D, D), inv = vrsqrt(len2);
        s.L = len2 * inv;
        s.d = vscale(D, inv);
    } else {
        s.L = D.Norme();
        s.d = vmake(D.x / s.L, D.y / s.L, D.z / s.L);
    }
    return s;
}

// The segment against the triangle V0 V1 V2 (Moller-Trumbore). `slack` widens the accepted range
// of t at both ends; the edge tests have no tolerance. *t receives the distance along the segment
// once the edge tests pass, *hit the crossing point when the result is true.
bool segmentTriangle(const Segment &s, const CVector &V0, const CVector &V1, const CVector &V2, float slack, float *t,
                     CVector *hit)
{
    const CVector &A = s.A, &d = s.d;
    CVector E1 = vsub(V1, V0), E2 = vsub(V2, V0);
    CVector p = vcross(d, E2);
    float det = vdot(E1, p);
    if (!(f_abs(det) >= SMALLF)) return false;  // parallel, or a zero-length segment
    CVector T = vsub(A, V0);
    float u = vdot(T, p) / det;
    if (u < 0.0f || u > 1.0f) return false;
    CVector q = vcross(T, E1);
    float v = vdot(d, q) / det;
    if (v < 0.0f || u + v > 1.0f) return false;
    *t = vdot(E2, q) / det;
    if (*t < -slack || *t > s.L + slack) return false;
    *hit = vadd(A, vscale(d, *t));
    return true;
}

bool segmentHits(CObject3D *o, const Segment &s, CFace *face, Positions which, float slack, const CVector &hitNorm)
{
    const CVector &V0 = which == Positions::World ? face->p0->Calc : face->p0->Stok2;
    const CVector &V1 = which == Positions::World ? face->p1->Calc : face->p1->Stok2;
    const CVector &V2 = which == Positions::World ? face->p2->Calc : face->p2->Stok2;
    float t = o->Rare->HitDistance;
    CVector hit;
    bool ok = segmentTriangle(s, V0, V1, V2, slack, &t, &hit);
    o->Rare->HitDistance = t;
    if (!ok) return false;
    o->Rare->HitPoint = hit;
    o->Rare->HitFraction = t / s.L;
    o->Rare->HitNorm = hitNorm;
    return true;
}

} // namespace

bool CFace::Inside(CVector &P)
{
    // Side vectors stored by PrecomputeSides: side 0 in Center, side 1 in mp0 and mp1.x, side 2
    // in mp1.y and mp2.
    CVector S0 = Center;
    CVector S1 = vmake(mp0.x, mp0.y, mp1.x);
    CVector S2 = vmake(mp1.y, mp2.x, mp2.y);
    if (vdot(vsub(P, p0->Calc), S0) >= 0.0f) return false;
    if (vdot(vsub(P, p1->Calc), S1) >= 0.0f) return false;
    if (vdot(vsub(P, p2->Calc), S2) >= 0.0f) return false;
    return true;
}

bool CObject3D::FaceApprox(CVector &P, CFace *face)
{
    const CVector &V0 = face->p0->Calc, &V1 = face->p1->Calc, &V2 = face->p2->Calc;
    const CVector &N = face->NormCalc;
    if (vdot(vcross(vsub(P, V0), vsub(V1, V0)), N) < -SMALLF2) return false;
    if (vdot(vcross(vsub(P, V1), vsub(V2, V1)), N) < -SMALLF2) return false;
    if (vdot(vcross(vsub(P, V2), vsub(V0, V2)), N) < -SMALLF2) return false;
    return true;
}

bool CObject3D::IntersectFace(CVector &A, CVector &B, CFace *face)
{
    return segmentHits(this, segmentOf(A, B), face, Positions::World, 0.0f, face->NormCalc);
}

bool CObject3D::IntersectFaceApprox(CVector &A, CVector &B, CFace *face)
{
    return segmentHits(this, segmentOf(A, B), face, Positions::World, SMALLF, face->NormCalc);
}

bool SegmentCrossesFace(const CVector &A, const CVector &B, const CFace *face, CVector *hit)
{
    float t;
    return segmentTriangle(segmentOf(A, B), face->p0->Calc, face->p1->Calc, face->p2->Calc, SMALLF, &t, hit);
}

bool CObject3D::IntersectFaceMatrix(CVector &A, CVector &B, CFace *face, CVector &N)
{
    return segmentHits(this, segmentOf(A, B, true), face, Positions::Second, 0.0f, N);
}

bool CObject3D::IntersectObjet(CVector &A, CVector &B, CVector &P)
{
    float limit = vsub(P, A).Norme();
    const Segment s = segmentOf(A, B);
    for (int i = 0; i < nFaces; i++) {
        if (!segmentHits(this, s, &Faces[i], Positions::World, 0.0f, Faces[i].NormCalc)) continue;
        if (vsub(Rare->HitPoint, A).Norme() > limit) {
            Rare->HitFace = i;
            return true;
        }
    }
    return false;
}

bool CObject3D::IntersectObjetApprox(CVector &A, CVector &B, CVector &P)
{
    float limit = vdist2(P, A);
    const Segment s = segmentOf(A, B);
    for (int i = 0; i < nFaces; i++) {
        if (!segmentHits(this, s, &Faces[i], Positions::World, SMALLF, Faces[i].NormCalc)) continue;
        Rare->HitFace = i;
        if (vdist2(Rare->HitPoint, A) > limit) return true;
    }
    return false;
}

FaceMapping MappingOfFace(const CObject3D &o, int i)
{
    FaceMapping m;
    if (i < 0 || i >= o.nFaces) return m;
    m.face = true;
    const CFace &f = o.Faces[i];
    const CVertex &A = o.Vertices[f.v0], &B = o.Vertices[f.v1], &C = o.Vertices[f.v2];
    m.mapA = A.Map;
    m.mapB = B.Map;
    m.mapC = C.Map;
    CMatrix M;
    M.Id();
    const CVector *rows[3] = {&A.Calc, &B.Calc, &C.Calc};
    for (int k = 0; k < 3; k++) {
        M.m[k][0] = rows[k]->x;
        M.m[k][1] = rows[k]->y;
        M.m[k][2] = rows[k]->z;
    }
    // A face whose plane passes through the origin of the frame gives no inverse: its weights
    // are then the barycentric coordinates of P projected into the face's plane.
    float det = M.Determinant3x3();
    float scale = A.Calc.Norme() * B.Calc.Norme() * C.Calc.Norme();
    m.inverse = f_abs(det) > 1e-6f * scale;
    if (m.inverse) m.inv.Inverse3x3(M.Transpose());
    m.a = A.Calc;
    m.e1 = vsub(B.Calc, A.Calc);
    m.e2 = vsub(C.Calc, A.Calc);
    m.d11 = vdot(m.e1, m.e1);
    m.d12 = vdot(m.e1, m.e2);
    m.d22 = vdot(m.e2, m.e2);
    m.den = m.d11 * m.d22 - m.d12 * m.d12;
    return m;
}

CVector2 MapPointOnFace(const FaceMapping &m, const CVector &P)
{
    CVector2 r;
    r.Init(0, 0);
    if (!m.face) return r;
    if (m.inverse) {
        CVector w = vmulPoint(P, m.inv);
        float s = 1.0f / (w.x + w.y + w.z);
        if (std::isfinite(s)) {
            r.Init(s * (w.x * m.mapA.x + w.y * m.mapB.x + w.z * m.mapC.x), s * (w.x * m.mapA.y + w.y * m.mapB.y + w.z * m.mapC.y));
            if (std::isfinite(r.x) && std::isfinite(r.y)) return r;
        }
    }
    if (!(m.den != 0.0f)) {
        r = m.mapA;  // a face without area: every point maps like its first corner
        return r;
    }
    CVector ep = vsub(P, m.a);
    float dp1 = vdot(ep, m.e1), dp2 = vdot(ep, m.e2);
    float w1 = (m.d22 * dp1 - m.d12 * dp2) / m.den;
    float w2 = (m.d11 * dp2 - m.d12 * dp1) / m.den;
    float w0 = 1.0f - w1 - w2;
    r.Init(w0 * m.mapA.x + w1 * m.mapB.x + w2 * m.mapC.x, w0 * m.mapA.y + w1 * m.mapB.y + w2 * m.mapC.y);
    return r;
}

CVector2 CObject3D::CalculateMappingFromPointAndFace(int i, CVector &P) { return MapPointOnFace(MappingOfFace(*this, i), P); }
