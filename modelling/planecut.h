// Faces of an object cut by a plane, the pieces on the plane's positive side kept.
#pragma once

class CObject3D;

// A new object of every face of o cut by the plane a x + b y + c z + d = 0 (world positions), the
// pieces whose centre lies where the plane expression is positive kept; vertices at their world
// positions (local and world), white, mapping interpolated; faces keep their texture numbers.
// Null when nothing is kept.
CObject3D* CutByPlaneSelectedFaces(CObject3D* o, float a, float b, float c, float d);
