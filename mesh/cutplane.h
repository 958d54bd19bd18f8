// Plane cut of a mesh: keeps the part on the non-positive side of a*x + b*y + c*z + d (local
// positions), splitting the crossing triangles. The source is only read.
#pragma once

#include "mesh/object3d.h"

// A new object (fresh name, placement and values); its faces' p0..p2 point into its own
// arrays, its normals are not computed.
CObject3D CutPlane(CObject3D obj, float a, float b, float c, float d);
