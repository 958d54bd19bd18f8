// Inline vector arithmetic of the mesh code. The core value types carry no operators (they are
// plain records), so the mesh units share these few helpers instead of spelling the components
// out in every formula. Component order and operation order are fixed here, because several
// results are compared bit for bit.
#pragma once

#include "core/maths.h"

#include <cmath>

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
inline void vaccum(CVector &a, const CVector &b)
{
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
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
