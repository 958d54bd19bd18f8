// The sculpt tool: a mesh built and trimmed by hand on a movable square working plane. Clicked
// points on the plane (or on existing vertices) become triangles, or a triangulated polygon while
// the left Shift key is held; the newest stroke can be undone or flipped; Return cuts the mesh by
// the plane. All editing happens on a private work object in world positions, which replaces the
// world object the tool started from (or joins the scene as a new world object) when the tool is
// switched off. The frame function calls DoSculpt once a frame while SCULPT_MANIA is 1 (main
// thread); command 15563 switches the tool (editor/commands.h's SculptCommands).
#pragma once

#include "core/vector.h"

class CObject3D;

// The work object (created on first use with room for SCULPT_VERTICES and SCULPT_FACES, kept for
// the rest of the run; placed at the origin, so its local positions are world positions).
constexpr int SCULPT_VERTICES = 60000;
constexpr int SCULPT_FACES = 20000;
constexpr int SCULPT_STROKE = 512;  // stroke points; further clicks of a stroke are refused
extern CObject3D* SCULPT_OBJECT;
extern int SCULPT_OBJECT_WO;  // the world object replaced when the tool ends; -1: a new one
extern int SCULPT_ST;         // that object's volume kind (non-zero: faces wound the other way)
extern int SCULPT_NT;         // texture number of new faces
extern CVector SCULPT_BASE_COO, SCULPT_BASE, SCULPT_DECAL, SCULPT_OBJECT_ROT;
extern float KSX, KS;         // half-size of the plane, size factor
extern int DOSCULPT_TEXTURE;  // the plane shows the texture selected in the strip
extern CVector SCULPT_POINTS[SCULPT_STROKE];
extern int SCULPT_NUMPOINTS, SCULPT_TRIANGULE;

// Starts the tool on world object wo (copied into the work object in world positions) or, for
// -1, on an empty work object. A world object of more than 20,000 faces or 60,000 vertices is
// refused with a message, and the tool stays off.
void InitSculpt(int wo);
// One frame: draws the work object, the plane and its markers, and handles the mouse and keys.
void DoSculpt();
// The tool switched off: a work object with faces replaces the world object it started from, or
// becomes a new world object (undo record "add object"); without faces the scene is untouched.
void EndSculpt();

// The first work-object vertex, in index order, whose screen position lies less than SMALLFSC
// pixels from p's (view, projection and viewport of the render device), or -1 (SelectVertex);
// AddVertex appends p as a new vertex when none is that close and returns its index.
int SelectVertex(CVector p);
int AddVertex(CVector p);

// The newest stroke's faces removed with the vertices it added (faces without a stroke mark
// stay); the stroke points cleared in any case.
void SculptUndoStroke();
// The work object cut by the plane through SCULPT_BASE with normal n; the side n points away
// from is kept. A failed split says "The mesh is not oriented correctly." and changes nothing; a
// plane that misses the mesh changes nothing silently.
void SculptCut(CVector n);
