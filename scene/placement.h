// Group placement and object frames. The group is the objects of the edited scene of the kind
// TOGGLE_ADDED chooses whose WorldObjectSelected flag is set; the four group operations move them
// so that a reference point of the group becomes their common position, baking their old
// positions and rotations into the vertices (world up is -y: a larger y is lower).
#pragma once

#include "core/maths.h"

class CObject3D;

// The mean of the group's world vertices (the selected object's position while key 329 is held).
void CenterGroupObjects();
// The centre of the group's box of world vertices.
void BoundCenterGroupObjects();
// x, z the box centre; y the largest y (the lowest point) / the smallest y (the highest point).
void GroundGroupObjects();
void UpperGroupObjects();
// ((xmin + xmax) / 2, 0, (zmin + zmax) / 2) of the local vertices.
CVector BoundingCenterH(CObject3D* obj);
// Moves the vertices (and the morph-key positions) so that BoundingCenterH becomes the origin;
// returns the vector moved by.
CVector BoundingCenteredH(CObject3D* obj);
// The stored bounds of the object's lower band: the y range of the vertices of faces whose
// texture is not t, the x and z ranges of those within 1.5 of the lowest point.
void BoundsDown(CObject3D* obj, int t);
// The Euler angles of a matrix in degrees, into the object's rotation or a vector.
void ConvertMatrixToEulers(CMatrix m, CObject3D* obj);
void ConvertMatrixToEulersVector(CMatrix m, CVector* v);
// The principal axes of an object scaled by their half extents: b the longest, c the next in
// cyclic order, a the remaining one.
void CalcJacobiAxes(CObject3D* obj, CVector& a, CVector& b, CVector& c);
