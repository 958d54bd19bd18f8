// A point through one of the render device's matrices (row vectors), divided by its w: the steps
// by which the scene places sprites and picking circles on the screen.
#pragma once

#include "core/maths.h"

inline CVector4 ThroughMatrix(const CVector4& v, const CMatrix& M) {
    CVector4 o;
    o.x = v.x * M.m[0][0] + v.y * M.m[1][0] + v.z * M.m[2][0] + v.w * M.m[3][0];
    o.y = v.x * M.m[0][1] + v.y * M.m[1][1] + v.z * M.m[2][1] + v.w * M.m[3][1];
    o.z = v.x * M.m[0][2] + v.y * M.m[1][2] + v.z * M.m[2][2] + v.w * M.m[3][2];
    o.w = v.x * M.m[0][3] + v.y * M.m[1][3] + v.z * M.m[2][3] + v.w * M.m[3][3];
    if (o.w != 0) {
        o.x /= o.w;
        o.y /= o.w;
        o.z /= o.w;
        o.w = 1;
    }
    return o;
}
