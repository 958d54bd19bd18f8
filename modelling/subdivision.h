// Subdivision smoothing: every kept face split into nine (thirds of its edges and its centre) or
// four (edge midpoints), the pieces welded into one mesh and every interior vertex moved twice to
// the mean of its neighbours. Both levels return a new object and leave the source with the
// caller. One subdivision runs at a time: the edge list and neighbour tables are module globals
// (modelling/highlight.h).
#pragma once

class CObject3D;

// Side effects on the source: reordered by ReorderY; face tag 1 on kept faces (all three edges
// longer than sqrt(SMALLF)), 0 on the others. The result carries the source's name, placement,
// reflection planes, first 16 attributes, kind words, vertex-buffer flag and mode, no morph keys;
// its vertex selection marks tell interior (1) from border (0) vertices. A source without any
// kept face gives an object without vertices or faces. Null when a cancel is requested
// (SubdivisionCancelled below), which the subdivision polls before it starts, between its stages
// and every 4,096 faces: the source then as it was, byte for byte.
CObject3D* levelnurbs(CObject3D* source);
CObject3D* levelnurbslow(CObject3D* source);
// The smoothed copy a view draws for an object shown at level 1 (levelnurbs) or 2 (levelnurbslow):
// that level's result, built from a copy of the source, which stays as it was byte for byte
// (drawing changes no scene). Null for another level or when cancelled, as above.
CObject3D* SmoothedCopy(CObject3D* source, int shown);
// The selected faces (tag2 1) subdivided and appended, unwelded, after the unselected ones (the
// whole object when none or all are selected; faces of another non-zero mark are dropped), then
// cleaned of invalid values and of vertices no face uses. The source's face tags end as copies
// of the selection marks when only some are selected. Null when cancelled, as above.
CObject3D* nurbs(CObject3D* source);
CObject3D* nurbslow(CObject3D* source);
// The subdivision's cancel poll: the running command's cancel (COMMAND_CANCEL, core/messages.h)
// unless a test sets another, to stop it at a chosen poll.
extern bool (*SubdivisionCancelled)();
