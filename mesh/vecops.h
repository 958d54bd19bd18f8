// Inline vector arithmetic of the mesh code. The core value types carry no operators (they are
// plain records), so the mesh units share these few helpers instead of spelling the components
// out in every formula. Component order and operation order are fixed here, because several
// results are compared bit for bit.
#pragma once

#include "core/maths.h"

#include <cmath>
#include <xmmintrin.h>

inline CVector vmake(float x, float y, float z)
{
    CVector r;
    r.Init(x, y, z);
    return r;
}
inline CVector vadd(const CVector &a, const CVector &b) { return vmake(a.x + b.x, a.y + b.y, a.z + b.z); }
inline CVector vsub(const CVector &a, const CVector &b) { return vmake(a.x - b.x, a.y - b.y, a.z - b.z); }
inline CVector vscale(const CVector &a, float s) { return vmake(a.x * s, a.y * s, a.z * s); }
inline float vdot(const CVector &a, const CVector &b) { return a.dot(b); }
// a x b, by CVector::cross.
inline CVector vcross(const CVector &a, const CVector &b)
{
    CVector r;
    r.cross(a, b);
    return r;
}
inline float vdist2(const CVector &a, const CVector &b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}
// Squared distance of two mapping coordinates.
inline float vdist2(const CVector2 &a, const CVector2 &b)
{
    float du = a.x - b.x, dv = a.y - b.y;
    return du * du + dv * dv;
}
// a divided by its length; a zero vector comes back as it is.
inline CVector vdirection(CVector a)
{
    const float l = std::sqrt(vdot(a, a));
    if (l > 0) a.Init(a.x / l, a.y / l, a.z / l);
    return a;
}
// 1 / sqrt(x): the processor's reciprocal square-root estimate refined by one Newton step,
// r (3 - x r^2) / 2, so results agree within about 1e-6 relative whichever processor runs it; 0
// for x = 0.
inline float vrsqrt(float x)
{
    if (x == 0.0f) return 0.0f;
    const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    return r * 0.5f * (3.0f - x * r * r);
}
inline void vaccum(CVector &a, const CVector &b)
{
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
}

// Closest point of triangle (a, b, c) to p, by the Voronoi regions of its corners and edges; a
// degenerate triangle answers its first corner where the regions do not tell.
inline CVector vclosest(const CVector& p, const CVector& a, const CVector& b, const CVector& c)
{
    const CVector ab = vsub(b, a), ac = vsub(c, a), ap = vsub(p, a);
    const float d1 = vdot(ab, ap), d2 = vdot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const CVector bp = vsub(p, b);
    const float d3 = vdot(ab, bp), d4 = vdot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return vadd(a, vscale(ab, d1 / (d1 - d3)));
    const CVector cp = vsub(p, c);
    const float d5 = vdot(ab, cp), d6 = vdot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return vadd(a, vscale(ac, d2 / (d2 - d6)));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return vadd(b, vscale(vsub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const float den = va + vb + vc;
    if (!(std::fabs(den) > 0)) return a;  // degenerate face: its first corner
    const float v = vb / den, w = vc / den;
    return vadd(a, vadd(vscale(ab, v), vscale(ac, w)));
}

// Row vector times matrix, translation row included: p' = p.M.
inline CVector vmulPoint(const CVector &p, const CMatrix &M)
{
    return vmake(p.x * M.m[0][0] + p.y * M.m[1][0] + p.z * M.m[2][0] + M.m[3][0],
                 p.x * M.m[0][1] + p.y * M.m[1][1] + p.z * M.m[2][1] + M.m[3][1],
                 p.x * M.m[0][2] + p.y * M.m[1][2] + p.z * M.m[2][2] + M.m[3][2]);
}
// Direction times the upper-left 3x3 part only.
inline CVector vmulDir(const CVector &d, const CMatrix &M)
{
    return vmake(d.x * M.m[0][0] + d.y * M.m[1][0] + d.z * M.m[2][0],
                 d.x * M.m[0][1] + d.y * M.m[1][1] + d.z * M.m[2][1],
                 d.x * M.m[0][2] + d.y * M.m[1][2] + d.z * M.m[2][2]);
}
