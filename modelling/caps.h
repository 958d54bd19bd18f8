// Caps that close the holes a plane cut leaves: the open border edges between section vertices
// (selection value non-zero) are chained into outlines, outlines running the other way inside a
// larger one become its holes, and each outline with its holes is triangulated.
#pragma once

#include "core/vector.h"

#include <vector>

class CObject3D;
class CShortFace;
class CVertex;
class CFigure;
class _EdgeListD;

// The cap closing the section of part (part is unchanged): its open border edges between section
// vertices (selection value non-zero; open: no face runs back along them through points at the
// same positions) chained into loops, the loops turning one way round the
// border's normal its outer outlines and the others holes of the smallest outline around them,
// each outline with its holes triangulated whole (TriangularisationChecked). Vertices copied from
// the section (selection value 1, mapping kept, so a later weld joins them to the section as it
// joins the section's own copies), faces running against the border with selection mark 1; the
// outer outlines, largest first, take the group numbers nl, nl + 1, ... Null when there are fewer
// than three section vertices, no border edge or no triangle.
CObject3D* AddCloseObjectSelectedVertex(CObject3D* part, int nl);

// A cap object of the triangles a triangulation wrote (faces turned against their order, as caps
// face away from the border they close): vertices and faces with selection mark 1, their texture
// and group numbers kept, normals computed.
CObject3D* CapFromTriangles(const CVertex* outV, int nv, const CShortFace* outF, int nf);

// One directed open border edge a -> b (vertex indices) and the texture number of its face.
struct BorderEdge {
    int a, b;
    int texture;
};
// A closed chain of border edges: the start of each edge in order, the texture number of its first
// edge's face, and whether it passes no point twice.
struct BorderLoop {
    std::vector<int> points;
    int texture;
    bool simple;
};
// Chains border edges into loops through points lying within SMALLF of each other. Where several
// edges leave one point, the loop goes on along the edge that turns least away from the side the
// loop encloses (its left, seen along the normal there: normals[e] for edge e, or normals[0] for
// all when one is given), so that loops touching at a point stay apart. Edges that close no loop
// are left out.
std::vector<BorderLoop> ChainBorderLoops(CObject3D* o, const std::vector<BorderEdge>& edges, const std::vector<CVector>& normals);
// The next closed outline of the unmarked open edges of e, walking from each edge's end to the
// unmarked edge starting nearest to it; marks the edges it uses. Null when none is left or the
// walk breaks off (the first edge stays marked). The figure's Extra holds the first edge's
// texture number; the caller frees the figure.
CFigure* GetFigureFromSelected(CObject3D* o, _EdgeListD& e);
// Sets the triangulation's statistics counter back to 0 (before each fracture).
void ResetTriangularisationCount();
