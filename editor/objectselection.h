// Selection of world objects (or added objects in the added mode) by a rectangle or lasso dragged
// from empty space in the 3D view, the drawing of the region, and the view frame's drag that
// starts, draws and ends it while Space is held. The lasso is editor/vertexselection.h's polygon
// and scan-line rule. Main thread.
#pragma once

// Sets (SelectObjectsFromVoid) or flips (SelectObjects) WorldObjectSelected of every shown object
// with a vertex or a face sample (centre, and halfway from it to each corner) strictly inside the
// rectangle; each such object is marked for a buffer rebuild. True when one was selected.
bool SelectObjectsFromVoid(int x1, int y1, int x2, int y2);
void SelectObjects(int x1, int y1, int x2, int y2);
// Adds the mouse point to the lasso (not to a full one), draws it, then selects every shown object
// with a vertex inside. x0 and y0 are not read.
bool SelectObjectsFromVoidLasso(int x0, int y0, int x, int y);
void DrawSelectedObjectQuad(int x1, int y1, int x2, int y2);
void DrawObjectsFromVoidLasso(int x0, int y0, int x, int y);

extern int TOGGLE_SEL;  // a Space selection drag is in progress
// The view frame's phase over the finished view: draws the multi-selection mode's region drag
// (SELECT_OBJECT), and outside the excluded modes and keys starts, draws and ends a drag made with
// Space held: a lasso with left Shift at each frame, else a rectangle. A selection switches the
// multi-selection mode on (TOGGLE_SELECTION 1, its toolbar button pressed).
void ObjectSelectionDrag();
