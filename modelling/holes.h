// Hole closing and border junction: open borders filled with new faces by the polygon
// triangulation.
#pragma once

#include "core/maths.h"

#include <string>
#include <vector>

class CObject3D;
class CFigure;

// Closes the holes bordered by open edges between selected vertices (tag2 non-zero): the border
// is flattened onto its fitted plane for the triangulation (kept there when keepFlat), the
// outlines are nested into outer outlines and holes, and the caps (selection mark 1) are appended
// to o. s multiplies the flattening normal before it is normalised. 0 when an outline was
// triangulated with success, 1 otherwise (the object then keeps its geometry).
int CloseObjectSelectedVertex(CObject3D* o, float s, bool keepFlat);
// A border loop CloseOpenBorders left open: its points (vertex indices) and why, in words.
struct OpenLoop {
    std::vector<int> points;
    std::string why;
};
// Closes every open border loop of o (open edges by exact position, chained as the cap builder
// chains section borders, loops touching at a point kept apart) that passes no point twice with
// a cap of its own: the loop triangulated across its mean plane (TriangularisationSimple, every
// point kept) or, where seen so it crosses itself, a fan round its centre; caps appended with new
// vertices and selection mark 1. Returns the loops closed and
// the loops found in loops; the loops left open, with the reason, go to left when given.
int CloseOpenBorders(CObject3D* o, int& loops, std::vector<OpenLoop>* left = nullptr);
// Chains the open edges of o (by position) from the first one into figure; true when the chain
// comes back to its first edge. The figure stays empty when it does not.
bool CalculateFigureClosingEdges(CObject3D* o, CFigure& figure);
// The band joining the open border of a to that of b (world positions), triangulated across the
// plane of normal N; null when a border does not close or the triangulation fails.
CObject3D* CalulatejonctionReplace(CObject3D* a, CObject3D* b, CVector N);
