// Vertical pose flattening: every vertex dropped onto the lowest surface of the same object found
// just below it (y grows downwards), flattening doubled layers of a scanned pose onto one.
#pragma once

class CObject3D;
class CVector;

// The largest y at which the vertical segment from p.y - d to p.y + d (at p.x, p.z) hits a face
// of the object (world positions Calc and normals NormCalc; faces prepared by PrecalcDistFaces);
// -10000 when nothing is hit.
float yDown(CObject3D* obj, CVector& p, float d);
// Every vertex's local y becomes its yDown within a tenth of the object's radius, the queries
// seeing the surface as it was before the call; a vertex whose query hits nothing keeps its
// height. Sets RAYON_MINIMAL_COLLIDE_REMODEL to 0 and leaves it so; sets the changed flag.
void FlattenVerticalPose(CObject3D* obj);
