// Reshaping of terrain-like meshes (heights along y over a footprint in x and z) in place:
// matching opposite borders for tiling, blending the border zone or everything toward a blurred
// height field, snapping close vertices together; and the vertical segment tests.
//
// Participating faces of the two blurring tools: the selected faces (selection mark not 0) when
// some but not all are selected, otherwise every face; their corners get vertex tag 1, every other
// vertex 0. The height field is the N x N depth raster (TriZ) of those faces seen along y over
// the box of the tagged vertices, each pixel the smallest y covering it (max y where none does);
// the blurred value of a vertex is taken at its pixel. Tagged vertices without extent in x or z
// (or no participating face) leave every height as it is.
#pragma once

#include "core/vector.h"

class CFace;
class CObject3D;

// The y of the last hit of IntersectFaceApprox.
extern float upperY;

// Border vertices (within 0.15 of the box in x or z) averaged with the four nearest (along the
// border) of the opposite border: (2 y + their ys) / (2 + found) for all of them; the high borders
// first, then the low ones. Returns the vertex count.
int BorderFit(CObject3D* object);
// Heights in the border zone of a 512 field pulled toward the field blurred with wrap-around
// (radius 24): pixels within 4 of an edge twice by 2/3, within 24 once. cull: TriZ's facing sign.
void MergeBordersFromObject(CObject3D* object, float cull);
// Every participating height pulled 2/3 toward a 256 field blurred with clipping (radius 16).
void SmoothVertical(CObject3D* object, float cull);
// After ReorderY, each vertex pulls onto itself the vertices within twice the fullest slice in
// index order that lie closer than 0.94 of the shortest face edge above 0.01 (9,400 without faces).
void FitCloseVertices(CObject3D* object);
// The shortest face edge longer than SMALLF; 100,000 when there is none.
float minDistanceVerticesFaces(CObject3D* object);
// Segment a-b against the face's plane (its local normal) and, within SMALLF2, its three edges;
// on a hit upperY receives the crossing's y. The object is not read.
bool IntersectFaceApprox(CObject3D* object, CVector& a, CVector& b, CFace* face);
// The smallest crossing y of the vertical segment through (x, z) (from -2 to 2 times the object's
// Radius) with the faces other than skip whose centre lies horizontally within their scratch
// radius (coef); 1,000,000 when none.
float GetUpperObject(CObject3D* object, float x, float z, int skip);
