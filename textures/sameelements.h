// Per-object tools on the elements of a mesh (parts joined by edges, faces touching by position
// counting as joined): faces reordered for drawing, every element shaped like the selection
// selected, and one cylindrical mapping per selected element or an adjustment of its mapping.
// Main thread.
#pragma once

#include "core/matrix.h"

class CObject3D;

// Reorders the faces by a key, largest first: 0 the face's mean height above the lowest point,
// 1 its depth below the highest, 2 its centroid's distance from the origin. Types 0 and 1 on a
// flat object (one height) keep the order.
void SortingFaces(CObject3D* object, int type);
// Selects every unselected element with as many faces as the selection (tolerant: within one).
void TagObjSameElements(CObject3D* object, int tolerant);
// Cylindrical mapping around the frame's y axis of the corners of the faces whose tag equals tag:
// u the angle over 2 pi, v the height stretched onto 0..1 (kept when every corner has one height).
void CylindricalMapping22(CObject3D* object, int tag, CMatrix m);
// One cylindrical mapping per selected element, around the element's centre.
void CylindricalMappingTagSameElements(CObject3D* object);
// Pulls in the corners of a face whose u (or v) spread is above the face's mean spread, 0.025
// beyond the previous corner.
void AdjustMapping(CObject3D* object, int tag);
void AdjustMappingTagSameElements(CObject3D* object);
