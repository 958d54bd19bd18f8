// Border selection: reducing a vertex selection (the selection value, tag2) to the vertices on
// open edges, walking one border loop apart from the others, and zipping two border loops into a
// band of triangles (the merge single of two rims).
//
// Two positions coincide when their squared distance is below SMALLF; the loop walk calls a
// position near another when their distance (not squared) is below SMALLF3. An open edge is a face
// edge without a neighbour face after the neighbour tables were rebuilt (by vertex index with
// SetF012, by position with SetF012Near).
#pragma once

#include "core/vector.h"

class CObject3D;

// Rebuilds the neighbours by vertex index (SetF012), then keeps selected (1) only the selected
// vertices on an open edge whose two ends are selected; every selection value becomes 0 or 1 and
// the work marks (tag) are overwritten.
void UnselectNonEdges(CObject3D* object);
// The same with the neighbours by position (SetF012Near): an edge shared only by position is not
// open.
void UnselectNonEdgesNear(CObject3D* object);
// Marks 2 every vertex of selection value 1 on the open-edge loop through p (local position),
// following the neighbour tables the caller built last. Iterative: the walk visits what a
// depth-first recursion would, in the same order, without nesting as deep as the loop.
void recursTag2(CObject3D* object, CVector& p);
// The band between two border loops of the selection: border filter by position, one loop walked
// apart (B) from the rest (A), both sorted by angle round their centroids in the plane across the
// flattest axis of their box, and zipped into nA + nB triangles of vertices of their own. A new
// object (the caller owns it; the source's scene id, position and rotation, kind 0), or null when
// no border vertex is left or A or B is empty. The source keeps its marks (0, 1, 2) and neighbour
// tables.
CObject3D* UnselectNonEdgesMergeSingle(CObject3D* object);
// The vertex's local position coincides with a corner of the face.
bool IsInFace(CObject3D* object, int face, int vertex);
// False when some face has a corner coinciding with vertex a and one coinciding with vertex b.
bool NonLinkNonEdgesMergeSingle(CObject3D* object, int a, int b);
// Unselects every selected vertex whose world position (Calc) coincides with p.
void UnSelect(CObject3D* object, CVector& p);
// A welded copy (ConvertLinear, SMALLF, mapping tolerance 100, mode 1) in which a selected vertex
// never merges with an unselected one; the copy carries the selection. The source's groups are
// overwritten and the second tag of its first faces (as many as the copy has) cleared. Null when
// the weld leaves no face.
CObject3D* ConvertLinearTag2(CObject3D* object);
