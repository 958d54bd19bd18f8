// The fusion merge's melt family: face tags mark what each object keeps (-1), what lies inside the
// other (0), the melt zone near the other (666) and faces merged away (1). The kept borders are
// tidied and the junction builder bridges them into a third object.
#pragma once

#include "core/vector.h"

class CObject3D;
class CFace;

// o tessellated (every face in four; by edge length l; by length l twice); o is freed.
CObject3D* MeltTess(CObject3D* o);
CObject3D* MeltTess(CObject3D* o, float l);
CObject3D* MeltTessLength(CObject3D* o, float l);
// Some face edge longer than x; the shortest (10000 without faces), mean (0) and longest (0) edge.
bool MeltShort(CObject3D* o, float x);
float MeltShortSize(CObject3D* o);
float MeltAverageSize(CObject3D* o);
float MeltLargeSize(CObject3D* o);
// The segment p-q crosses face f (world positions and normal), borders included.
bool MeltIntersectFace(CVector& p, CVector& q, CFace* f);
// Box of the face's world positions (start values 10000 and -10000).
void MeltBox(CFace* f, CVector* min, CVector* max);
// Welding and re-triangulation that keeps the vertex marks carried in the fourth bone index.
CObject3D* Optimize2(CObject3D* o);
// Faces tagged a; volume of the oriented box round the faces not tagged v.
int MeltTag(CObject3D* o, int a);
float MeltVolum(CObject3D* o, int v);
// Removes the faces whose three corners are border vertices (marked); o is freed.
CObject3D* MeltScies(CObject3D* o);
// Smallest half size of the oriented box round the faces tagged 0 or 1.
float SizeFormMeltObj(CObject3D* o);
// Grows the tag-0 region by the neighbouring face that keeps its box flattest, when that box's
// smallest half size stays below x (returned), else -1.
float FormMeltObj(CObject3D* o, float x);
// Neighbours of face f tagged a.
int MeltChiasseMolle(CObject3D* o, int f, int a);
// Marks the faces of A's region v near B (666), erodes the region's thin parts and marks its
// border vertices (selection value 1).
void CloseMeltObj(CObject3D* A, CObject3D* B, int v, bool flag);
// Open edges of face f; the corner of f opposite the edge (a, b), -1 when (a, b) is not an edge.
int MeltOpen(CObject3D* o, int f);
int MeltOther(CObject3D* o, int f, int a, int b);
// Merges pairs of nearly coplanar border triangles, in place.
void MeltTopo(CObject3D* o);
// The part of A outside B inflated by x along its vertex normals, welded and re-triangulated, as a
// new object: its vertices on the seam with the part inside (within the squared distance SMALLF,
// world positions) have mark 1 (tag2) and tag 0, its other used vertices tag 1; face tags and
// marks cleared. A cutter needing 13 planes or more stands in as the elliptic cylinder filling its
// world box. Null when nothing of A lies outside or B does not reach A.
CObject3D* PrepareForFusionMerge(CObject3D* A, CObject3D* B, float x);
// The fusion merge of the current and the previous current world object (command 15806): false,
// with a message where there is one, when it cannot be made; the scene then keeps both objects.
bool FusionMerge();
