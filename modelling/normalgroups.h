// Groups of edge-connected faces whose normals agree, and the mean normal of such a group: the
// texture bakers project each group on its own plane.
#pragma once

#include "core/maths.h"

class CObject3D;

// Gives `value` to the tag of `face` and of every face reachable from it through edge neighbours
// (f01, f12, f20, which must be current) whose local normals agree with the face they are
// reached from (dot product strictly above minDot); faces already tagged (non-zero) stop the
// fill, the start face included.
void TagCloseToCloseFacesN(CObject3D* object, int face, int value, float minDot);
// The same fill, which also leaves out faces whose normal turns from the start face's by as much
// as coneDot or more (dot product not above coneDot): on a smooth surface the step-by-step test
// alone lets a group wrap all the way round.
void TagCloseToCloseFacesNCone(CObject3D* object, int face, int value, float minDot, float coneDot);
// The same asking `stop` every 65,536 faces taken: false once it says so, the fill then part-made.
bool TagCloseToCloseFacesNCone(CObject3D* object, int face, int value, float minDot, float coneDot, bool (*stop)());
// The unit vector along the sum of the local normals of the faces tagged `value`; zero when no
// face carries it.
CVector NormalPlane(CObject3D* object, int value);
