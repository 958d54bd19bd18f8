// Open plane cuts: the part of a mesh on one side of a plane with the crossing faces clipped and
// the section left open, and the cutting of an object into a 3 x 3 grid of added objects.
#pragma once

#include "core/vector.h"

class CObject3D;

// The part of o where a x + b y + c z + d is 0 or below (local positions), unclosed: vertices
// carry position and mapping only, faces their texture number only; name, position, rotation and
// the environment flag are copied. Null when no face remains. o is not changed.
CObject3D* CutPlane(CObject3D* o, float a, float b, float c, float d);
// Both sides of the plane through p with normal n x s, open: out1 where (n s) . (q - p) is 0 or
// below, out2 the other side; either may be null.
void SplitObjectCUT(CObject3D* o, CVector p, CVector n, float s, CObject3D** out1, CObject3D** out2);
// Cuts o by two planes across x and two across z into three bands each (the box widened by half a
// border on each side) and appends every non-empty cell, in the order 1a, 2a, 3a, 1b, ... 3c, to
// the scene's added objects: scaled to the footprint dimx by dimz about o's origin (an axis along
// which o is flat keeps scale 1), moved by -dy along y, kind 2, added kind 2, turned inside out
// when o's kind is above 0. A full added array stops it with a message. o is not changed.
void Cutting3x3VerticalPlanes(CObject3D* o, float bordx, float bordz, float dimx, float dimz, float dy);
