// Highlight fins along the silhouette edges of an object seen from a light, the lookups of the
// render object's lights nearest to a point, and the small global tables of the smoothing
// subdivision (a directed edge list, neighbour averages and a vertex closeness test).
#pragma once

#include "core/maths.h"
#include "mesh/edges.h"

class CObject3D;
class CVertex;

// Light selector of the highlight commands: 666 the day light, 0 the first, 1 the second light.
extern int CHOOSE_LIGHT_FOR_HIGHLIGHT;

// Fins of height width along the light direction over the silhouette edges of the selected faces
// (tag2 == 1; all faces when none is). Clears the source's selection marks. A new object named
// "HIGHLIGHT" in world coordinates, or null when no edge is a silhouette.
CObject3D* GenHighlightObj(CObject3D* o, int light, float width);
// Index of the render light nearest to p (-1 without lights); the second skips light skip.
int GetLightAdded1(CVector p);
int GetLightAdded2(CVector p, int skip);

// The global directed edge list: records (a, b, 0, ..., key a + b).
extern EDGE* EDGELIST_List;
extern int EDGELIST_nList;
extern int EDGELIST_Max;
extern CObject3D* EDGELIST_obj;
EDGE* EDGELIST_Init(CObject3D* o, int max);
int EDGELIST_WitchEdge(int a, int b);
// Appends a-b unless present; refused with a message once EDGELIST_Max edges are held.
void EDGELIST_AddEdge(int a, int b);
void EDGELIST_Free();

// Neighbour tables of the smoothing subdivision: rows of vertices by their second-position y.
// A vertex's list holds the indices of its neighbours in the object (as many as it has: a vertex
// with many faces around it never overflows it); the lists point into storage the caller owns.
struct MEDIUM2_NEIGHBOURS {
    int* list;
    int count;
};
extern float yminmedium2, ymaxmedium2;
extern int medium2listverticesyrows[128][2];  // [start, end) of the vertices of each row
extern MEDIUM2_NEIGHBOURS* medium2listvertices;  // one record per vertex (not owned here)

// Average local position of the vertices sharing a face with v; v's own position without any.
CVector medium(CObject3D* o, int v);
// Average of v's neighbour list into out and the neighbour count; out = v's own position and 0
// when v lies outside its row, outside the tables or has no neighbour.
int medium2(CObject3D* o, int v, CVector& out);
// Equal scratch values, squared position and mapping distances below SMALLF.
bool closy(CObject3D* o, int i, int j);
