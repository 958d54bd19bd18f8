// Triangle geometry of the cloud remeshers.
#pragma once

#include "core/maths.h"

// The centre of the circle through a, b and c, in their plane, and the squared distance from a
// to it. Three collinear or coincident points have no such circle: centre and radius2 are then
// NaN, which every "at least r2 away" test reads as inside.
void circumCenter(CVector& a, CVector& b, CVector& c, CVector& centre, float& radius2);
