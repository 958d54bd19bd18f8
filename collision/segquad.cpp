/*
 * Intersects the segment P0-P1 with a convex quad: one function finds the hit point and normal,
 * and the other builds on it to return the distance from P0, or 100000 for a miss.
 */
#include "collision/segquad.h"

#include "mesh/vecops.h"

bool IntersectABCD(CVector& P0, CVector& P1, CVector& A, CVector& B, CVector& C, CVector& D, CVector& I,
                   CVector& N)
{
    N = vcross(vsub(C, A), vsub(B, A));
    // A degenerate quad (A, B, C on one line) has no plane: no normal, no hit.
    if (!(N.Norme2() > 0.0f)) {
        N.Init(0.0f, 0.0f, 0.0f);
        return false;
    }
    N.Normalise();
    float d = vdot(N, A), d0 = vdot(N, P0), d1 = vdot(N, P1);
    // The ends must lie strictly on opposite sides, which also keeps the divisor d0 - d1 from
    // being zero: d = 0, d0 = 3 and d1 = -1 give t = 0.75.
    if (!((d1 - d) * (d0 - d) < 0.0f)) return false;
    float t = (d0 - d) / (d0 - d1);
    I = vadd(P0, vscale(vsub(P1, P0), t));
    const CVector* Q[4] = {&A, &B, &C, &D};
    for (int k = 0; k < 4; k++) {
        const CVector& a = *Q[k];
        const CVector& b = *Q[(k + 1) % 4];
        if (!(vdot(vcross(vsub(I, a), vsub(b, a)), N) > 0.0f)) return false;
    }
    return true;
}

float IntersectionABCD(CVector& P0, CVector& P1, CVector& A, CVector& B, CVector& C, CVector& D, float& s,
                       float& t)
{
    CVector I, N;
    // A miss here leaves s and t unwritten.
    if (!IntersectABCD(P0, P1, A, B, C, D, I, N)) return 100000.0f;
    CVector IP = vsub(I, P0);
    float dist = IP.Norme2() == 0.0f ? 0.0f : IP.Norme();
    CVector u = vsub(B, A), w = vsub(D, A), v = vsub(I, A);
    float lu = u.Normalise2();
    float lw = w.Normalise2();
    s = vdot(u, v) / lu;
    t = vdot(w, v) / lw;
    if (s >= 0.0f && s < 1.0f && t > 0.0f && t < 1.0f) return dist;
    return 100000.0f;
}
