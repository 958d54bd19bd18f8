// Hole closing and border junction: open borders filled with new faces by the polygon
// triangulation.
#pragma once

#include "core/maths.h"

class CObject3D;
class CFigure;

// Closes the holes bordered by open edges between selected vertices (tag2 non-zero): the border
// is flattened onto its fitted plane for the triangulation (kept there when keepFlat), the
// outlines are nested into outer outlines and holes, and the caps (selection mark 1) are appended
// to o. s multiplies the flattening normal before it is normalised. 0 when an outline was
// triangulated with success, 1 otherwise (the object then keeps its geometry).
int CloseObjectSelectedVertex(CObject3D* o, float s, bool keepFlat);
// Every open border loop of o in turn (chained as the cap builder chains section borders), its
// vertices alone selected, closed by CloseObjectSelectedVertex(o, 1, false). Returns the loops
// closed with success and the loops found in loops.
int CloseOpenBorders(CObject3D* o, int& loops);
// Chains the open edges of o (by position) from the first one into figure; true when the chain
// comes back to its first edge. The figure stays empty when it does not.
bool CalculateFigureClosingEdges(CObject3D* o, CFigure& figure);
// The band joining the open border of a to that of b (world positions), triangulated across the
// plane of normal N; null when a border does not close or the triangulation fails.
CObject3D* CalulatejonctionReplace(CObject3D* a, CObject3D* b, CVector N);
