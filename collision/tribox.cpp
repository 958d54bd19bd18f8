/*
 * Tests contact between triangles by cutting each edge of one face with the plane of the other,
 * and between boxes axis by axis. The face test looks one way only, so finding contact in either
 * direction takes a second call with the faces swapped. Nothing here keeps state: the results
 * follow from the positions passed in, plus the second face's normal in the face test.
 */
#include "collision/tribox.h"

#include "mesh/vecops.h"

const int ArrFace[3][2] = {{0, 1}, {1, 2}, {2, 0}};

// The sign tests only need a unit vector up to rounding: the reciprocal square root estimate
// with one Newton-Raphson step, as the face pairs of a boolean are many.
static inline float invSqrtOneStep(float s)
{
    int32_t i;
    std::memcpy(&i, &s, sizeof i);
    // Shifting the bits right halves the exponent and the subtraction negates it, which gives the
    // first estimate; s must be above zero, as the caller checks.
    i = 0x5F3759DF - (i >> 1);
    float r;
    std::memcpy(&r, &i, sizeof r);
    return r * (1.5f - 0.5f * s * r * r);
}

bool CalcFacesCollision(CFace* f1, CFace* f2)
{
    const CVector n = f2->NormCalc;
    const CVector w[3] = {f2->vp[0]->Calc, f2->vp[1]->Calc, f2->vp[2]->Calc};
    const CVector p[3] = {f1->vp[0]->Calc, f1->vp[1]->Calc, f1->vp[2]->Calc};
    float nw0 = vdot(n, w[0]);
    float d[3];
    for (int i = 0; i < 3; i++) d[i] = vdot(n, p[i]) - nw0;
    for (int e = 0; e < 3; e++) {
        int u = ArrFace[e][0], v = ArrFace[e][1];
        // Fraction of the edge at which the signed distance reaches zero: distances 2 and -1 give
        // 2 / 3, while 2 and 1 give 2, past the end.
        float t = d[u] / (d[u] - d[v]);
        if (!(t > -SMALLF2 && t < 1.0f + SMALLF2)) continue;  // also skips parallel edges (inf, NaN)
        CVector P = vadd(p[u], vscale(vsub(p[v], p[u]), t));
        bool inside = true;
        for (int k = 0; k < 3 && inside; k++) {
            CVector ek = vcross(vsub(P, w[k]), vsub(w[(k + 1) % 3], w[k]));
            float s = vdot(ek, ek);
            // A zero vector (P on the edge line) does not pass.
            if (!(s > 0.0f)) {
                inside = false;
                break;
            }
            // Unit length keeps the tolerance below independent of the size of the face.
            ek = vscale(ek, invSqrtOneStep(s));
            if (!(vdot(n, ek) > -SMALLF2)) inside = false;
        }
        if (inside) return true;
    }
    return false;
}

static void faceBox(const CFace* f, float x, CVector& mn, CVector& mx)
{
    mn.Init(10000.0f, 10000.0f, 10000.0f);
    mx.Init(-10000.0f, -10000.0f, -10000.0f);
    for (int k = 0; k < 3; k++) {
        const CVector& c = f->vp[k]->Calc;
        if (c.x < mn.x) mn.x = c.x;
        if (c.y < mn.y) mn.y = c.y;
        if (c.z < mn.z) mn.z = c.z;
        if (c.x > mx.x) mx.x = c.x;
        if (c.y > mx.y) mx.y = c.y;
        if (c.z > mx.z) mx.z = c.z;
    }
    CVector C = vscale(vadd(mn, mx), 0.5f);
    // With x = 1.5 a side from 0 to 4 keeps its centre 2 and becomes -1 to 5.
    mn = vadd(vscale(vsub(mn, C), x), C);
    mx = vadd(vscale(vsub(mx, C), x), C);
}

bool CalcFacesCollisionTag(CFace* f1, CFace* f2, float x)
{
    CVector mn1, mx1, mn2, mx2;
    faceBox(f1, x, mn1, mx1);
    faceBox(f2, x, mn2, mx2);
    // The axis loop indexes from x, so it relies on y and z following it directly in CVector.
    const float* a0 = &mn1.x;
    const float* a1 = &mx1.x;
    const float* b0 = &mn2.x;
    const float* b1 = &mx2.x;
    for (int k = 0; k < 3; k++) {
        if (b0[k] > a1[k] && b1[k] > a1[k]) return false;
        if (b0[k] < a0[k] && b1[k] < a0[k]) return false;
    }
    return true;
}

bool _BoxBox(CVector& min1, CVector& max1, CVector& min2, CVector& max2)
{
    const float* a0 = &min1.x;
    const float* a1 = &max1.x;
    const float* b0 = &min2.x;
    const float* b1 = &max2.x;
    for (int k = 0; k < 3; k++)
        if (b0[k] > a1[k] && a1[k] < b1[k]) return false;
    for (int k = 0; k < 3; k++)
        if (b0[k] < a0[k] && a0[k] > b1[k]) return false;
    return true;
}
