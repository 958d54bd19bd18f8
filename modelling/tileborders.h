// Tileable borders of grid meshes: a height field over XZ made into a tile that repeats in x and
// z. Its four borders are straightened onto lines of constant x or z, then a strip as wide as the
// mean border edge is added beyond one z border and one x border, its outer rim a copy of the
// opposite border (positions and heights), and two triangles close the corner between the strips.
// Copies of the result shifted by its x or z extent meet rim to rim.
#pragma once

#include "core/vector.h"

class CObject3D;

// In place, on local positions (world positions and normals are first overwritten by the local
// ones, which the segment tests read). invert non-zero reverses the added faces' winding; mode 0
// takes every open edge as border for the centre, any other value only the free ones
// (CheckFaceEdge), which the side pass always asks. Refusals go to POK_INFO: "Cannot make
// raccordable other sort of grid mesh." (no face, a vertical probe over the box missing the mesh,
// or wider than 10,000 in x or z, beyond the match search), "nb==0" (no border vertex), "nd==0"
// (no free border edge). Vertex work marks (tag) keep the side bits: 1 low z, 2 high z, 4 high x,
// 8 low x. A side pair with fewer than two vertices on its strip's side or none on the other gets
// no strip, and then there is no corner. The strip vertices are separate (not welded), with zero
// mapping and colours; they take the first face's texture. The rebuild flag is set.
void FlattenEdgesRaccordable(CObject3D* obj, int invert, int mode);

// The index of the first entry with the smallest |x - p.x| (z: |z - p.z|), only differences below
// 10000 counted; -1 when none is.
int FER_closestX(CVector* list, int n, CVector& p);
int FER_closestZ(CVector* list, int n, CVector& p);
// The same with differences below 1000.
int indexTabSupX(CVector& p, CVector* list, int n);
int indexTabSupZ(CVector& p, CVector* list, int n);
// Ascending by x (z), in place: each position in turn takes, by swaps, every later entry that is
// smaller than it holds.
void sortVX(CVector* list, int n);
void sortVZ(CVector* list, int n);
// Whether the segment a b crosses a face of obj (CObject3D::IntersectFaceApprox on world
// positions, faces in order, the first hit ends the search).
bool IntersectObjectApprox(CObject3D* obj, CVector& a, CVector& b);
