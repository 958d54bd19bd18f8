// Face and vertex marking tools of the scan commands: regions grown by normals, the large smooth
// regions and the contour vertices outside them, connected face groups, the border of a tagged
// region, and voxel rasterisers that mark which faces of one scan another already covers.
#pragma once

#include "core/maths.h"

class CObject3D;

// Face tag 1 on A's faces inside B's frustum of interest (margin 1.0), 0 on the others.
void TagFacesObjectInside(CObject3D* A, CObject3D* B);
// From face start (when its tag is 0): value on it and, breadth first over the edge neighbours,
// on every untagged neighbour within a normal dot product above 0.94; then one dilation pass in
// index order writes value into every edge neighbour of a face tagged value (a neighbour of
// higher index tagged in the pass spreads further).
void TagFacesNormals(CObject3D* A, int start, int value);
// Segments A (edge neighbours built) into normal regions, sorts them by size and marks (face
// tag2 1) the large ones: those before the first region that is more than four times smaller
// than the one before it or smaller than a sixteenth of the faces. With no such cut every region
// is marked. Returns the number of regions.
int TagWithNormals(CObject3D* A);
// Selection (vertex tag2) on the vertices outside the large smooth regions of A welded: creases,
// borders and small pieces. A's tags are kept; its coef values end at 0.
void SelectVerticesOnContours(CObject3D* A);
// Face tags 1, 2, ... on the connected face groups; returns the next free number.
int TagGroupCloseToCloseObject(CObject3D* A);
// Selection on the vertices of the edges between tagged and untagged faces (by position).
void Tag2VerticesWithSelected(CObject3D* A);
// Rasterises A's faces (13 x 13 samples each, world positions) into the nx x ny x nz grid over
// [min, max] (cell ix + nx (iy + ny iz)): test 0 marks the cells; otherwise every face tag
// becomes 1 and is cleared on the faces all of whose samples fall in marked cells. Samples
// outside the box are clamped to its border cells. B is not read.
void patchvoxel(CObject3D* A, CObject3D* B, char* grid, int nx, int ny, int nz, int test, CVector& min, CVector& max);
// The same on a grid of vectors: test 0 adds the face's world normal into the cells of its
// samples; otherwise the tag is cleared on the faces whose normal agrees (dot above 0.2) with the
// cells of all their samples.
void patchvoxel2(CObject3D* A, CObject3D* B, CVector* grid, int nx, int ny, int nz, int test, CVector& min, CVector& max);
// Box of the world positions of the vertices used by faces (from +/-10000000).
void BoxCalcFace(CObject3D* A, CVector& min, CVector& max);
// World positions := the local positions scaled to unit length.
void UnitMesh(CObject3D* A);
float fnvoc(float x);
