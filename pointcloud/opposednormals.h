// Selection of the vertices of a scan that lie close to a vertex with an opposed normal: the two
// sides of a thin part or a fold of the scan.
#pragma once

class CObject3D;

// The half-width of the index window searched around every vertex (set by the selection) and
// the complete mode (set by the caller before it).
extern int SVCCalcROW;
extern unsigned char SVCCalcFull;

// Selects (tag2) A's vertices with a vertex of opposed local normal (dot below -0.9) within
// radius, among the vertices of the same coarse cell (kept in the tags) and within SVCCalcROW
// places in the order CObject3D::ReorderY leaves; in complete mode only those that also have one
// of perpendicular normal (|dot| below 0.1; the mark is kept in `group`). Reorders A's vertices
// and faces and sets Modified. Above 8192 vertices the search runs on one worker per processor
// (at most 32, or `workers` when given above 0), each on its own slice; the result does not
// depend on their number.
void SelectVerticesFromRadiusCLoseAndCompletion(CObject3D* A, float radius, int workers = 0);
