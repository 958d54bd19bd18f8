// Orientation tools for scanned objects: they change the object's Euler rotation (degrees),
// never its vertices, except OrientationPlaneGrid, which builds a new square object, and
// MappingCoordClosed, which changes the face selection.
//
// The plane tools fit z = a x + b y + c (local positions) over the chosen vertices: the selected
// vertices (tag2), else the vertices of the selected faces (face tag2), else all. A fit that
// does not fix a plane (fewer than three vertices, collinear ones, a plane holding z) leaves the
// object unchanged.
#pragma once

#include "core/maths.h"

class CObject3D;

// Rotates the object so that its fitted plane becomes horizontal (normal onto +y).
void OrientationPlane(CObject3D* object);
// Fits the same plane and returns a new square object "PLANE" (kind 2, side 2 x the object's
// radius) lying in it, centred over the object's box, for the caller to add to the scene; null
// when no plane is fitted or the object has no extent. The object's own pose is not changed.
CObject3D* OrientationPlaneGrid(CObject3D* object);
// Gives the object the rotation of the view matrix of a camera at the origin looking along
// direction (roll 0); a zero direction changes nothing.
void OrientationView(CObject3D* object, CVector direction);
// Searches 1,008 view directions for the one under which the object's inner faces (those with
// three neighbours) overlap least when projected, applies it, then turns the object about the
// view axis by the principal axes of its projection. An object of radius 0 is left as it is.
// Returns the object.
CObject3D* OrientationProj(CObject3D* object);
// Rasterises the triangle (one winding only: the other is skipped) into the size x size grid,
// setting empty cells to 1 and counting cells already set in overlap. Nothing outside the grid
// is touched.
void TriSuper(CVector2& a, CVector2& b, CVector2& c, char* grid, int size, int& overlap);
// Extends the face selection to whole mapping islands (faces joined by edges whose mapping
// agrees on both sides); returns the face count.
int MappingCoordClosed(CObject3D* object);
