// Camera calibration XML: the cameras of a photogrammetry project as pyramids textured with
// their photos, where the photos were taken.
#pragma once

#include "core/maths.h"

class BASIC3D;
class CObject3D;

// True when the file holds a calibration and a sensor: each camera then becomes mesh n ("Camera
// n") with its photo "<label>.bmp" as texture and material n. False for any other file.
bool LOAD_XML_CAMERA(const char* path, BASIC3D* model);
// A camera pyramid: apex (0, 0, -c), base rectangle of half-sides a and b at z = 0 mapped with
// the whole photo, placed by M (row vectors) then y and z negated; faces of texture t.
CObject3D* FiveObj(float a, float b, float c, const CMatrix& M, int t);
