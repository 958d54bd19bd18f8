// The mapping window's interaction ("Mapping Edition", drawn by editor/toolwindows.h's
// Window_MapperMania): selection of the face set's vertices by click, rectangle or lasso, the
// scale and rotation handles of the selection box, moves of the selected mappings, the camera
// orbit from outside the window, the faces picked in the 3D view into the face set (recorded as
// macro lines), and the window's keyboard commands. The vertices' marks: tag2 the selection, tag
// the work mark (a vertex of the face set), Stok2.x, y the mapping origin; the faces': tag2 the
// face set, Tag3 the marked faces, Flag2 the window's own mark. Main thread.
#pragma once

#include "core/vector.h"

class CObject3D;

extern CVector2 SaveCoo;               // the stored mapping point (S, R, A)
extern int MOVING_CAMERA_MAPPEREDIT;   // the right button orbits the camera from outside the window

// One frame of the window's mouse and keys (the input dispatcher's call while MAPPEREDIT_MANIA).
void Mappermania();
// The window's keyboard commands on the current object, which D may replace (o follows it).
void MapperManiaCommands(CObject3D*& o);
// The mouse over the window's square grown by 32 pixels on every side, while the window is open.
bool MapperManiaEdition();
// The rectangle of a selection drag, restricted to the window.
void DrawSelectedVerticesQuadMappermania(int x1, int y1, int x2, int y2);
// The lasso of a selection drag with (x, y) added, and the face set's vertices inside it selected.
void DrawSelectedVerticesLassoMappermania(int x, int y);
// Command 40232's opening of the window on the current object: every vertex's marks cleared and
// its origin set from its mapping, the vertices of the face set selected and marked.
void MapperEditOpen(CObject3D* o);
