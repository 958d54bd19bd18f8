// Clean-up of the cloud triangulators' raw triangles: faces that cover a quad a second time (by
// its other diagonal) or span a fan of three faces are removed, and small gaps along the open
// borders are closed.
#pragma once

#include "core/maths.h"

class CObject3D;

// Welds `object` (ConvertLinear, SMALLF), tags every face that covers again a quad already
// covered by two adjacent faces, or that spans a fan of three adjacent faces, and returns a new
// object of the other faces (null when none remains), with the fields the extraction does not
// copy cleared (vertex scratch float and tag, face centre, scratch float and flag). `object` is
// consumed (freed and deleted).
// orientation >= 0 looks for doubles wound (B, q, r), negative for (B, r, q).
CObject3D* DelaunayDoublesCorrections(CObject3D* object, int orientation);

// Adds, in place, the face (a, b, c) over every run of three unused reversed border edges
// a -> b, b -> c, c -> ...; a triangular hole closes at once, longer borders a face per call.
void CompleteEdgesFaces(CObject3D* object);

// Whether the segment p -> q crosses the face (a, b, c) of normal n (end points strictly on
// opposite sides of its plane, the crossing inside or on the face).
bool IntersectFaceVector(CVector& p, CVector& q, CVector& a, CVector& b, CVector& c, CVector& n);
