// Segment against a planar convex quadrilateral A, B, C, D (corners in order).
#pragma once

#include "core/maths.h"

// True when P0-P1 crosses the quad's plane strictly between its ends, strictly inside the quad.
// N (the unit normal (C - A) x (B - A)) is always written, I (the crossing) only on a crossing.
bool IntersectABCD(CVector& P0, CVector& P1, CVector& A, CVector& B, CVector& C, CVector& D, CVector& I,
                   CVector& N);
// Distance from P0 to the hit, with s and t its fractions along A-B and A-D; 100000 for a miss
// (s and t then unwritten when the segment misses the quad).
float IntersectionABCD(CVector& P0, CVector& P1, CVector& A, CVector& B, CVector& C, CVector& D, float& s,
                       float& t);
