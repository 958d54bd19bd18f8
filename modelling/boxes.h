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
// The same asking stop (when not null) every 65,536 vertices: -1 once it answered true (the
// corners then as far as it came).
int Box(CObject3D* object, CVector& min, CVector& max, bool (*stop)());
// Vertices whose tag is not 0, local positions; wakes the object.
void BoxTag(CObject3D* object, CVector& min, CVector& max);
// All vertices, world positions; wakes the object; returns the vertex count.
int BoxCalc(CObject3D* object, CVector& min, CVector& max);
// The same asking stop (when not null) every 65,536 vertices: -1 once it answered true (the
// corners then as far as it came).
int BoxCalc(CObject3D* object, CVector& min, CVector& max, bool (*stop)());
// Vertices whose local y is below (BoxY) or above (BoxYP) y, local positions; wakes the object.
void BoxY(CObject3D* object, CVector& min, CVector& max, float y);
void BoxYP(CObject3D* object, CVector& min, CVector& max, float y);
// Vertices whose selection value (tag2) is not 0, world positions after Calculate; the caller
// wakes the object.
void BoxCalcSel(CObject3D* object, CVector& min, CVector& max);
// Moves the selected vertices (tag2 not 0) along y so that their top (smallest y) meets the top
// of the whole object; returns the object (unchanged without vertices or selected vertices).
CObject3D* SetToUpper(CObject3D* object);
// Places an added object on the ground objects below it (y only): the bottom of the measured
// object's box (the added object it is linked to, else itself) comes to rest on the last face hit,
// in scan order, by the segment from its radius above its origin to 1000 below; the ground
// objects are the selected objects of the active kind in selection mode, else the current one.
void ResetToGround(CObject3D* object);
// The placement above for the linked added objects of the scene and the objects they are linked
// to, in index order (a later object may land on one placed earlier).
void ResetToGround();
