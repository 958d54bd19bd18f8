// Steps shared by the projection tools of the mapping files: the selection rule, the centre,
// extent and height range of the selected vertices, the angle of a point about an axis, and the
// seam repair of projected face corners.
#pragma once

#include "core/maths.h"
#include "mesh/object3d.h"

// Corner k (0, 1, 2) of a face's mapping.
inline CVector2* FaceCorner(CFace& f, int k) { return k == 0 ? &f.mp0 : k == 1 ? &f.mp1 : &f.mp2; }

// Every vertex tag 0, every face tag its selection mark and, with markVertices, the vertices of
// the marked faces tagged 1; when no face is marked, every vertex and face tag 1. True when some
// face was marked.
bool TagMappedFaces(CObject3D* o, bool markVertices);
// The mean local position of the vertices tagged 1 when some face was marked (any), else the
// origin.
CVector TaggedCentre(CObject3D* o, bool any);
// The ranges of p - C along x, y and z over the vertices tagged 1 (from 10,000,000 and
// -10,000,000).
CVector TaggedExtent(CObject3D* o, const CVector& C);
// The smallest and largest (p - C) . A over the vertices tagged 1 (from 10,000,000 and
// -10,000,000).
void TaggedHeightRange(CObject3D* o, const CVector& C, const CVector& A, float& lo, float& hi);

// (h - lo) / (hi - lo); 0 for an empty range.
inline float RangeFraction(float h, float lo, float hi) { return hi > lo ? (h - lo) / (hi - lo) : 0.0f; }

// The angle in [0, 2 pi) of the point a across, b along a reference direction: atan(a / b), plus
// 2 pi when negative, for b > 0; pi - atan(a / -b) for b < 0; pi / 2 (a > 0) or 3 pi / 2 for b = 0.
float MappingAngle(float a, float b);
// The same angle taken as acos(a / sqrt(a^2 + b^2)), 2 pi minus it when b < 0; pi / 2 (b > 0) or
// 3 pi / 2 when |a| < SMALLF; 0 at the origin.
float MappingAzimuth(float a, float b);

// The seam reference of a wrap about an axis through C: the MappingAngle of (p - C) . U across and
// (p - C) . V along for the first vertex tagged 1 with the largest positive (p - C) . V; 0 when no
// such vertex has one.
float SeamAngle(CObject3D* o, const CVector& C, const CVector& U, const CVector& V);

// Seam repair of the corners of every face with a non-zero tag (in a face whose u spread exceeds
// 0.9, every u below 0.5 gains 1), then the bounds of those corners (from 10,000 and -10,000).
void RepairSeams(CObject3D* o, float& u0, float& u1, float& v0, float& v1);
