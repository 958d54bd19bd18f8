// Vertex ring and open-edge selection: from a picked vertex, the closed loop of vertices around
// the object through it, the most level one (SelectVerticesRing) or the most upright one
// (SelectVerticesRingY), walking only across edges whose sideways direction on the surface stays
// within about 25.8 degrees of the previous step's; and the vertices of open edges.
//
// Positions and normals are the world ones (CObject3D::Calculate). The object's normal sign
// would flip both sideways directions alike, so the walk does not depend on it. The walk keeps
// its path in `ring` and the longest closed ring in `retainedring` (maxring entries); both grow
// with the path instead of stopping at a fixed size, and the walk runs on a stack of its own.
#pragma once

#include "core/maths.h"

#include <vector>

class CObject3D;
class EdgeList;

extern std::vector<int> ring;
extern std::vector<int> retainedring;
extern int maxring;

// Select (selection mark 1) the ring found from every vertex lying on the picked one, when it has
// at least three vertices; nothing otherwise. Vertex tags are left holding the last ring (1).
void SelectVerticesRing(CObject3D* o, int p);
void SelectVerticesRingY(CObject3D* o, int p);

// The first step from s: the untagged edge neighbour nearest in height (StartingPointRingY), or
// the one farthest in height, nearest horizontally on ties (StartingPointRingYM; s itself when
// none differs in height). -1 without an untagged neighbour. ring[0] = s, s tagged 1.
int StartingPointRingY(CObject3D* o, int s, EdgeList* edges);
int StartingPointRingYM(CObject3D* o, int s, EdgeList* edges);

// Walks the rings from `current` at `depth` (previous step direction d), keeping the longest
// closed one; vertices keep the depth + 1 of their visit in their tag.
void recursEdges(int depth, CObject3D* o, int start, int current, EdgeList* edges, CVector d);

// Clears the vertex selection, then selects both vertices of every edge with no face across it
// (neighbours by position).
void SelectVerticesCut(CObject3D* o);
