// Axis-aligned boxes of a mesh's vertices: all of them or a tagged part, in local positions or
// in world positions (Calc, as CObject3D::Calculate leaves them).
//
// The minimum corner starts at (10,000,000, ...) and the maximum at (-10,000,000, ...); each
// vertex taken widens them. With no vertex taken the corners keep those start values (minimum
// above maximum). The forms that wake the object first restore a slept or packed object.
#pragma once

#include "core/vector.h"

class CObject3D;

// All vertices, local positions; wakes the object; returns the vertex count.
int Box(CObject3D* object, CVector& min, CVector& max);
// Vertices whose tag is not 0, local positions; wakes the object.
void BoxTag(CObject3D* object, CVector& min, CVector& max);
// All vertices, world positions; wakes the object; returns the vertex count.
int BoxCalc(CObject3D* object, CVector& min, CVector& max);
