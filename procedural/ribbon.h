// Meshes derived from a strip of faces, from the shaping path or from a surface: ribbons rebuilt
// along a chain of edge-connected faces (MakeRibbon) or handed to the shaping path
// (MakeRibbonShape), copies of an object along the path (CreateShapedObjectSampled), a flat
// outline swept along the path (GenerateShapedObjectFromFig) and a surface given a thickness
// (MakeThickNessRaw, MakeThickNess). Main thread.
#pragma once

#include "core/vector.h"

class CObject3D;

// One entry of the chain's centre line: the middle of the crossed edge and its mean normal.
struct RibbonEntry {
    CVector point, direction;
};
// The centre line of the current call (2 x faces + 1 entries), its written count, and 1 while the
// chain is taken as a loop.
extern RibbonEntry* ribbon;
extern int nribbon;
extern int ribbonclosed;

// Walks from face (arriving from previous) across unmarked edge neighbours, appending an entry
// per crossing; marks faces with tag 1.
void ParseRecObj(CObject3D* object, int face, int previous);
// One smoothing pass: 0 the odd entries, 1 the even ones (each between its written neighbours:
// the first even entry of a loop between the last and the second, that of an open chain kept).
void SmoothRibbon(int pass);
// The ribbon of half width width x the mean edge length along the object's chain of faces (a new
// welded object), or null for an object without faces or a chain shorter than two entries.
CObject3D* MakeRibbon(CObject3D* object, float width);
// The smoothed centre points of one walk from a random face (new[] array, *count points; null
// and 0 for an object without faces).
CVector* MakeRibbonShape(CObject3D* object, int* count);
// One copy of object per segment of the shaping path, turned across it, named "SMAPLE%d" with the
// added count before the run; then TOGGLE_SELECTION = 1. Nothing when the copies would not fit.
void CreateShapedObjectSampled(CObject3D* object);
// outline (room for n + 1 points, point n overwritten with point 0) swept along the shaping path
// into "SHAPEDFIG"; the new added count (unchanged when the path has fewer than two points, the
// outline fewer than two, or the array is full).
int GenerateShapedObjectFromFig(CVector* outline, int n);
// The surface and an offset copy with reversed winding, joined along the open edges (a new object),
// or null when the object has no edge longer than SMALLF3. MakeThickNess first turns an object of
// status word 0 over (the object itself).
CObject3D* MakeThickNessRaw(CObject3D* object, float factor);
CObject3D* MakeThickNess(CObject3D* object, float factor);

// The editor's ribbon, shaped-object and thickness commands (15865 to 15877, 15884 to 15887,
// 16345) on the selected object, with their guards and messages; shift and control are the left
// Shift and Control keys of the figure commands. False for another ID.
bool RibbonCommand(int id);
