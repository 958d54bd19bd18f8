// Cutting overlapping faces: the faces of one mesh that pass through faces of another (the cutter)
// are split along the cutter faces' planes, and the pieces behind every plane that cut them are
// dropped. World positions (CObject3D::Calculate) throughout.
#pragma once

#include "core/maths.h"

class CObject3D;
class CFace;

// The trimmed copy of obj (the caller owns it), or the working copy when no face is kept. The
// working arrays grow with the cuts (they start at the object's size instead of a fixed 64 times
// it). Pieces of no area are left out of the result. Settings are carried over from obj.
CObject3D* TreatmentFacesOverlap(CObject3D* obj, CObject3D* cutter);

// Splits face `face` of obj by the plane of cutter face `cutterFace` (threshold SMALLF x factor)
// when one or two of its corners lie above it: two vertices and three faces (tag 1) appended,
// the face's tag set to 0. The object's arrays are reallocated to make room.
void CutFaceObject(CObject3D* obj, int face, CObject3D* cutter, int cutterFace, float factor);
// All three corners strictly above SMALLF x factor on the cutter face's plane.
bool InOutFaceObject(CObject3D* obj, int face, CObject3D* cutter, int cutterFace, float factor);
// The box of the face's world corners, from (10000, ...) and (-10000, ...).
void TBoxObj(CFace* face, CVector* min, CVector* max);
// 1 when the closed boxes overlap on every axis.
int TBoxBox(CVector& min1, CVector& max1, CVector& min2, CVector& max2);
// Faces whose tag is value.
int NbCountFacesTag(CObject3D* obj, int value);
// The local position (mapping) of the face's corner off the directed edge b -> a of its cycle;
// zero when the face has no such edge.
CVector FaceCompletion(CObject3D* obj, int face, int a, int b);
CVector2 FaceCompletionMap(CObject3D* obj, int face, int a, int b);
