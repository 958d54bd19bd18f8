// Quads replaced by oriented meshes and vertical orientation of groups, over the selected faces
// of one object, group by group (a group: a connected piece, through edge neighbours, holding a
// selected face).
#pragma once

#include "core/maths.h"

class CObject3D;

// Every selected piece of exactly two triangles (a quad) is replaced by a copy of model, its box
// stretched bilinearly over the quad's corners and lifted along the quad's normal (heights scaled
// by the quad's size over the model's when scaleHeights), or, while left Shift is held, only moved
// onto the quad. The object is turned over before and after when invert > 0. A model of no width
// in x or z (no frame to stretch over) leaves the object unchanged; a quad whose corners cannot be
// ordered by their mapping is left in place.
void ReplaceQuadsByMeshOriented(CObject3D* obj, CObject3D* model, int scaleHeights, int invert);

// The quad of the first two faces whose tag is `tag` (they share an edge), corners ordered by
// their mapping (the two of v below 0.5 first), offset the mapping tile (0 or 1 in u and v).
// False, with nothing written, when no rotation of the corners fits that order.
bool QuadFromSelectedTag(CObject3D* obj, int tag, CVector* p0, CVector* p1, CVector* p2, CVector* p3, CVector2* offset);

// Turns each group of selected faces (all faces when none is selected) about its centre so that
// the longest axis of its oriented box stands at pi/2 - acos(-y) from the vertical; a group whose
// box has no strictly longest axis reuses the previous group's axes. Sets Modified.
void OrientationVertical(CObject3D* obj);

// Vertices a and b at one place (squared distance below SMALLF).
bool fv(CObject3D* obj, int a, int b);
// The face's stored normal agrees with (v1 - v0) x (v2 - v0).
bool normie(CObject3D* obj, int face);
