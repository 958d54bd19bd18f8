// Object merging into another object's frame, wrap-around moves across a zone, grid snapping, and
// the selection mask of the per-frame input pass.
#pragma once

#include "core/maths.h"

class CObject3D;

// The mask switch and its mask, one byte per vertex or face index (non-zero keeps the selection).
extern int DOUBLE_SELECTION;
extern unsigned char tag_faces_selected[65536];

// Rewrites source's positions and normals, placed where source is in the world, into target's
// frame and appends source to target. Source stays the caller's, expressed in target's frame.
void AddCalc(CObject3D* target, CObject3D* source);
// Moves object across the zone between a and b along x (types 0, 1) or z (types 2, 3) when it comes
// within its stored radius of the far boundary; true when it moved.
bool XZWarpObject(CObject3D* object, CVector& a, CVector& b, int type);
// point with each coordinate truncated toward zero to a multiple of step.
CVector Magnet(CVector& point, float step);
// With DOUBLE_SELECTION set, clears the current object's vertex selections (vertex-selection mode)
// and face selection marks (face-selection mode) whose mask byte is 0. Indices past the mask's
// 65536 bytes are left as they are (the mask says nothing about them).
void DoubleSelection();
