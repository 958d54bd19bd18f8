// Tagging by frustum and normal (which vertices of two objects take part in the point-cloud fits),
// growing of face selections, and the flat-drawing keyword of the attribute text.
//
// The frustum of interest (a service of the point-cloud fits, kept here below them because these
// taggers call it): a viewpoint above the object along its mean world normal, at the distance of
// its farthest vertex from its centre, and the four corners of the rectangle, in the plane through
// the centre across the view, that holds the central projection of every vertex, enlarged about
// its middle by the margin.
#pragma once

#include "core/maths.h"

class CObject3D;
class CFace;

// Fills frustum[0] (viewpoint) and frustum[1..4] (corners in turn). An object whose normals cancel
// out is viewed from above (-y); one without vertices gives five points at the origin.
void FrustumOfInterest(CObject3D* obj, CVector* frustum, float margin);
// True unless all three world corners of the face lie outside one of the four side planes.
bool InsideFrustum(CFace* face, CVector* frustum, float unused);

// Selection mark 1 (after clearing every tag and mark of a's vertices) on the vertices of a's
// faces inside b's frustum of interest (and, for OnlyPlane, with |normal y| > 0.7); the count.
int TagObjectFromFrustum(CObject3D* a, CObject3D* b, float margin);
int TagObjectFromFrustumOnlyPlane(CObject3D* a, CObject3D* b, float margin);
// The same by the face normal alone: |y| > 0.7; |y| < 0.2 or > 0.8; |y| < 0.4. The count.
int TagObjectFromForm(CObject3D* a, CObject3D* b, float unused);
int TagObjectFromForm2(CObject3D* a, CObject3D* b, float unused);
int TagObjectFromForm3(CObject3D* a, CObject3D* b, float unused);

// Every connected group holding a selected face becomes wholly selected (neighbours by position
// when welded). Sets Modified; returns the object.
CObject3D* CloseFaceGroups(CObject3D* obj, int welded);
// The selection spreads to neighbours whose normal is within a dot product of 0.8, pass after
// pass until none is added. Sets Modified.
void CloseFaceForms(CObject3D* obj, int welded);

// Adds the line "DRAWFLAT\n" to the object's attribute text, or removes its first occurrence
// (with the character after it) when one is followed by a character. A text of any length is
// handled whole; an object with morph keys keeps its key-name block in front and the keyword
// goes into the text after it.
void ToggleDrawFlat(CObject3D* obj);
