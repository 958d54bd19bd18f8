// The quick edit: while "t" (move), "s" (scale) or "r" (rotate) is held, three axis handles are
// drawn at the selection; a press on one (the nearest, where their tolerances overlap) and a drag
// moves, scales or turns the current object, the selected objects or the selected vertices along
// that axis, with snapping (left Shift), duplication (left Shift and Space in the move mode) and
// one undo record a drag. The same keys act on the selected node of the current object's bone
// tree. Called by the frame function after the 3D view, with the view's projection loaded. Main
// thread.
#pragma once

#include "core/vector.h"

class CObject3D;

// The handle being dragged: 0 none, 1 X, 2 Y, 3 Z, 4 uniform scale, -1 a uniform scale just
// released (ACTIVATE_TRANSFORM: editor/globals.h). PROCESS_QUICK_EDIT: editor/editmodes.h.
// Size factor and pixel scale of the handles (0.6 in vertex mode, 0.4 for bones; view width x 16
// / 1920), and what the last hit test found: CircleOrientation 1 when the handle runs more up and
// down than across the view (dragged by vertical motion), CircleOrientationSign the sign that
// makes horizontal motion along the handle's screen direction move toward its positive end.
extern float SizePrimitive3D, SDD;
extern int CircleOrientation, CircleOrientationSign;
// Mouse position at the end of the previous call.
extern int axMouseQE, ayMouseQE;
// The snapping snapshot: its object (null when no mode key is held), its box and extent, and the
// unsnapped placement that follows the mouse meanwhile.
extern CObject3D* activated_quickedit;
extern CVector quickmini, quickmaxi, quickbound, quickSavedPosition, quickSavedRotation;
// "TRS Mode fitting": 0 "Normal Bound", 1 "Ground Bound" (snapping by the extent of the band
// nearest the ground).
extern int quickedit_bounding_ground;
// Frames until the next duplication is allowed.
extern int quickedit_delay;
// The extrusion normal the frame keeps (vertex moves with left Option follow its frame).
extern CVector NORMALEXTRUDE;

// The bone handles: the axis dragged (0 none) and the drag origin (-1: none; while either is 0 or
// more, ProcessQuickEdit does nothing).
extern int ACTIVATE_TRANSFORM_BONES, BONES_TREE_QDX, BONES_TREE_QDY;

// Undo records of the three modes.
constexpr int UNDO_QUICK_MOVE = 40045, UNDO_QUICK_ROTATE = 40062, UNDO_QUICK_SCALE = 616616;

void ProcessQuickEdit();
void BonesTreeQuickEdit();
