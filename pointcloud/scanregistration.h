// Registration of a set of overlapping scans into one frame. The scans are the objects whose
// `selected` entry is non-zero (at most 8192, in index order). The greedy forms place the scan
// with the largest box diagonal first, then repeatedly fit the unplaced scan whose box overlaps a
// placed one's (enlarged by a quarter of that diagonal) the most onto it; only positions change
// (rotations too for the full form).
#pragma once

#include "core/maths.h"

class CObject3D;

// Greedy placement by ICP_FIT_FRUSTUM(candidate, placed, type).
void ApplyFitPointCloudTranslate(CObject3D** objects, int count, const int* selected, int type);
// Greedy placement by the rigid ICP_FIT(candidate, placed).
void ApplyFitPointCloudFull(CObject3D** objects, int count, const int* selected);
// Greedy placement by the colour fit ICP_FIT_COLOR(candidate, placed, type).
void ApplyFitPointCloudTranslateColor(CObject3D** objects, int count, const int* selected, int type);
// Passes over the placed scans, each fitting candidates onto them by ICP_FIT_FRUSTUM: the best
// candidate of each placed scan (immediate 0), or the first overlapping one in list order
// (immediate non-zero); fitted candidates count as placed, and the passes end when one fits none.
void ApplyFitPointCloudTranslateFull(CObject3D** objects, int count, const int* selected, int type, int immediate);
// Every selected scan is fitted (ICP_FIT_COLOR with colour, else ICP_FIT_FRUSTUM) onto every
// unselected object whose box, enlarged by a quarter of the largest selected diagonal, its box
// meets, in index order.
void ApplyFitPointCloudTranslateSelected(CObject3D** objects, int count, const int* selected, int type, int colour);

// A ring of scans (the selected ones with faces, in index order; the last one's successor is the
// first) made consistent: all re-centred about their common face centre (no scan moves in the
// world), each fitted onto its predecessor by a rigid fit taken 13 % of the way (rotation baked
// into the vertices), the faces each scan repeats of its predecessor removed (normals voxelised
// on a grid of 128 cells along the longest axis) and its new border welded onto the predecessor's
// nearest vertex within 1.5 % of its diagonal. Normals are recomputed.
void ApplyFitPointCloud(CObject3D** objects, int count, const int* selected);
// The stitch of the ring: S's border vertices (FlattenEdgesSelect) that lie within 1.5 % of S's
// face-box diagonal of a face vertex of C take that vertex's world position (the earliest of
// equally near ones).
void WeldBorderOnto(CObject3D* S, CObject3D* C);
// The cells of the overlap grid over a box of extents (dx, dy, dz): 128 along the longest axis,
// the others in proportion, at least 8 (at most 128 on every axis).
void OverlapGridSize(float dx, float dy, float dz, int& nx, int& ny, int& nz);

// Five passes in which every selected scan with faces (L[0] held fixed) moves by a tenth of the
// mean half-shift towards its nearest-centred partners, the pairwise translation fits of their
// contour regions running on `slots` worker threads at a time (1 to 8). Scans end with their
// placement baked into their vertices (position and rotation zero).
void ApplyFitPointCloudTranslateAverage(CObject3D** objects, int count, const int* selected, int slots = 8);
// Bakes A's placement into its vertices and face normals (position and rotation become zero,
// Modified set) and returns its face centre (the origin without faces).
CVector SetToCalc(CObject3D* A);
// The reduction of a scan's working copy in the averaged registration: 0 for a plain copy (below
// 30001 faces), else the ReduceSimplyfierEdges parameter max(10, 2000000 / faces).
int AverageReduction(int faces);
