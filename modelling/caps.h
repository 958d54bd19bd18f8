// Caps that close the holes a plane cut leaves: the open border edges between section vertices
// (selection value non-zero) are chained into outlines, outlines running the other way inside a
// larger one become its holes, and each outline with its holes is triangulated.
#pragma once

class CObject3D;
class CFigure;
class _EdgeListD;

// The cap closing the section of part (part is unchanged): vertices copied from the section
// (selection value 1, mapping 0), faces wound against the outlines' normals with selection mark
// 1; the outer outlines, largest first, take the group numbers nl, nl + 1, ... Null when there are
// fewer than three section vertices, no border edge or no triangle.
CObject3D* AddCloseObjectSelectedVertex(CObject3D* part, int nl);
// The next closed outline of the unmarked open edges of e, walking from each edge's end to the
// unmarked edge starting nearest to it; marks the edges it uses. Null when none is left or the
// walk breaks off (the first edge stays marked). The figure's Extra holds the first edge's
// texture number; the caller frees the figure.
CFigure* GetFigureFromSelected(CObject3D* o, _EdgeListD& e);
// Sets the triangulation's statistics counter back to 0 (before each fracture).
void ResetTriangularisationCount();
