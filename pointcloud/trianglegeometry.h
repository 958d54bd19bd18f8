// Triangle geometry of the cloud remeshers.
#pragma once

#include "core/maths.h"

// The centre of the circle through a, b and c, in their plane, and the squared distance from a
// to it. Three collinear or coincident points have no such circle: centre and radius2 are then
// NaN, which every "at least r2 away" test reads as inside.
void circumCenter(CVector& a, CVector& b, CVector& c, CVector& centre, float& radius2);

class CFace;

// The componentwise bounds of the world positions of the face's corners, started at +-10000
// (a face wholly beyond them on an axis keeps the start value there).
void FaceBox(CFace* face, CVector* min, CVector* max);
// The foot of the perpendicular from p onto the line through a and b (not clamped).
CVector Intersection(CVector& p, CVector& a, CVector& b);
