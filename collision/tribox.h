// Contact tests between two faces or two boxes, in world positions: the faces' corners are read
// through their vertex pointers `vp` (each vertex's Calc) and the face test also reads the second
// face's NormCalc, so callers run CObject3D::Calculate (and the normals) first.
#pragma once

#include "mesh/object3d.h"

// The three edges of a triangle as corner pairs: (0, 1), (1, 2), (2, 0).
extern const int ArrFace[3][2];

// True when an edge of f1 crosses the plane of f2 at a point inside f2 (one direction only).
bool CalcFacesCollision(CFace* f1, CFace* f2);
// True when the boxes of f1 and f2, each scaled by x about its centre, overlap or touch.
bool CalcFacesCollisionTag(CFace* f1, CFace* f2, float x);
// True when the boxes [min1, max1] and [min2, max2] overlap, touching included.
bool _BoxBox(CVector& min1, CVector& max1, CVector& min2, CVector& max2);
