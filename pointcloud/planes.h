// Plane detection and flattening in point clouds of built places (floors, ceilings, walls), and
// the plane operations on an object's selected vertices (local positions, selection flag tag2).
#pragma once

#include "core/list.h"
#include "core/vector.h"

class CObject3D;

// Finds planes one after the other, seeded from vertices whose normals are nearly vertical or
// nearly horizontal (groups: -1 a NaN vertex, 0 may seed, 1 may only join), grows each over the
// cloud and pulls its points 80 % of the way onto it. A cloud without valid vertices, or all at
// the origin, is left unchanged.
void AutoSelectionPlaning(CObject3D* cloud);
// Moves the selected vertices to 0.2 p + 0.8 q, q their projection on the plane of unit normal n
// through their centroid. Nothing changes when n or the centroid is not a number.
void AutoAveragePlane(CObject3D* cloud, CVector n);
// The same toward the selected vertices' least-squares plane z = a x + b y + c; nothing changes
// when the fit is singular (fewer than three vertices, collinear ones, a plane holding z).
void AutoAveragePlane(CObject3D* cloud);
// Deselects the selected vertices lying more than x on the positive side of their least-squares
// plane (normal (a, b, -1)); nothing changes when the fit is singular.
void DisableNonAveragePlane(CObject3D* cloud, float x);
// Grows the selection over an index laid out as OpenCloudSelectPlane's, among vertices of
// group 0, with the normal threshold given; spare is not read.
void AutoCloudSelectPlane(CObject3D* cloud, CList<int>* cells, CVector& min, CVector& max, float spare, long long nx,
                          long long ny, long long nz, float threshold);

// The least-squares plane z = a x + b y + c through n points (normal equations); false when they
// do not fix one (singular or not finite).
bool PlaneFitLeastSquares(const CVector* points, int n, float& a, float& b, float& c);
