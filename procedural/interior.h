// Interior tests against the scene's objects: whether a point lies inside a closed mesh, by three
// axis-parallel lines through it. The formula built-ins Scene, World and Added (formula.h) answer
// with these over the global scene, whose world positions InitSalesCommunautes brings up to date.
#pragma once

#include "core/vector.h"

class CObject3D;

// Room of one pass: crossings beyond this many are dropped.
constexpr int INTERIOR_CROSSINGS = 8192;

// CObject3D::Calculate on every world object, then on every added object of the scene.
void InitSalesCommunautes();

// Segment a-b against face `face` of obj (world positions and normals). On a hit, the hit point
// and normal go into obj's Hit fields and, for axis 0, 1 or 2, the crossing's coordinate along the
// axis and its sign (+1 into the solid for outward faces with flag 0; flag 1 swaps them) are
// written at index count of values and signs: the result is count + 1. Otherwise count. The caller
// keeps room at index count.
int RaycastHorizontal(CObject3D* obj, int face, CVector a, CVector b, float* values, int* signs, int count, int flag,
                      int axis);
int RaycastHorizontalx(CObject3D* obj, int face, CVector a, CVector b, float* values, int* signs, int count, int flag);
int RaycastHorizontaly(CObject3D* obj, int face, CVector a, CVector b, float* values, int* signs, int count, int flag);
int RaycastHorizontalz(CObject3D* obj, int face, CVector a, CVector b, float* values, int* signs, int count, int flag);

// True when one of the lines along x, y and z through the point finds it strictly between an
// entry and the exit that pairs with it.
bool Interior(CObject3D* obj, float x, float y, float z, int flag);
