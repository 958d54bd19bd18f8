// Face bounds, closeness tests, face coordinates and texels, and flood fills over face
// neighbours: what the remeshers use to carry an old object's texture over to a new mesh. The
// face bounds themselves (PrecalcDistFaces) and their margin RAYON_MINIMAL_COLLIDE_REMODEL are
// in modelling/facedistances.h.
#pragma once

#include "core/maths.h"

class CObject3D;

// Marked faces found by TagCloseFaceMapCoord; the caller resets the count. Appends past 8192
// are dropped.
constexpr int MAP_COORD_FACES = 8192;
extern int MapCoordFaces[MAP_COORD_FACES];
extern int nbMapCoordFaces;

// PrecalcDistFaces from the world positions.
void PrecalcDistFacesCalc(CObject3D* obj);
// 1 when the face's centre lies within its radius + RAYON_MINIMAL_COLLIDE_REMODEL of p on each
// tested axis (inclusive): ClosieFace and ClosieFaceZ x and y, ClosieFaceX y and z, ClosieFaceY
// x and z, ClosieFaceXYZ all three.
int ClosieFace(CObject3D* obj, int face, CVector& p);
int ClosieFaceX(CObject3D* obj, int face, CVector& p);
int ClosieFaceY(CObject3D* obj, int face, CVector& p);
int ClosieFaceZ(CObject3D* obj, int face, CVector& p);
int ClosieFaceXYZ(CObject3D* obj, int face, CVector& p);
// Mapping at p from the corners' world positions and per-vertex mapping: the solution of
// p = w0 P0 + w1 P1 + w2 P2, normalised by the weights' sum; not clamped.
CVector2 FaceMapCoord(CObject3D* obj, int face, CVector& p);
// The same, and the largest normalised weight in *weight.
CVector2 FaceMapCoordRemap(CObject3D* obj, int face, CVector& p, float* weight);
// The texel of the face's scene texture at p (world positions), 0xRRGGBB; white when the slot
// is not in use or the texel falls outside.
int FaceColorie(CObject3D* obj, int face, CVector p);
// The same from the local positions, into r, g, b (0-255).
void FaceColorieStok(CObject3D* obj, int face, CVector p, int& r, int& g, int& b);
// Tags 1 the face and the faces reached through neighbours whose centres lie closer than
// sqrt(r2) to p, -1 the neighbours outside; at most 256 levels deep. The caller clears the tags.
void TagCloseFaceDistance(int depth, CObject3D*& obj, int& face, CVector& p, float& r2);
// Collects into MapCoordFaces the marked faces (remap mark: the `visited` short) bordering the unmarked region
// connected to the face.
void TagCloseFaceMapCoord(CObject3D* obj, int face);
// Numbers the groups of faces touching by position 1, 2, ...; returns the count plus 1.
int TagSelectingFacesCloseNear(CObject3D* obj);
// Spherical mapping of a non-zero direction: v from the bottom (0) to the top (1), u the angle
// about y from +z toward +x, over 2 pi.
CVector2 MapSpherie(float x, float y, float z);
