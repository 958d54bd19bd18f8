// Cylindrical bend: an object rolled into an arc of a cylinder.
#pragma once

class CObject3D;

// Re-centres the object on its box (the position keeps it in place), cuts it along x (dir +1:
// the longer of x and z; dir -1: the shorter; a square bends along z) into 32 slices and lays
// the plane of smallest y on a circle of radius a third of that length, turning by `angle`
// degrees in all. An object with no length along the bend axis keeps its shape (every vertex in
// the first slice).
void ApplyCylindrical(CObject3D* o, float angle, int dir);
