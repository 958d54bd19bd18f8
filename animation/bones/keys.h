// Key poses of bone trees: the CTree members (tree.h) and the free helpers of the conversions.
#pragma once

#include "animation/bones/tree.h"

// x - trunc(x) for x > 0, x + 1 - trunc(x) otherwise: in [0, 1) above 0, in (0, 1] at 0 and below.
float mod1(float x);
// The Euler angles in degrees of R(e) x Q(q).
void CNVEulers(const CVector& e, const CQuaternion& q, CVector* out);
// The Euler angles in degrees of inverse(b) x a: the rotation of a relative to b.
void CNVEulers2(const CMatrix& a, const CMatrix& b, CVector* out);
