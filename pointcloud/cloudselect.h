// The voxel index of the plane selection over a cloud's local positions, and the growth of the
// selection over it.
//
// Index: the box of the vertices enlarged by 0.1 radius on every side (radius: the largest
// distance of a vertex from the origin); the strictly smallest extent gets 80 cells and the
// others proportionally more, the total capped at CLOUDSELECT_MAX_CELLS (counts scaled down
// alike, at least 1 each); cell (ix, iy, iz) at (ix ny + iy) nz + iz with
// ix = trunc((x - min.x) (nx - 1) / (max.x - min.x)), clamped to the grid. Vertices with a NaN
// coordinate are left out.
#pragma once

#include "core/list.h"
#include "core/vector.h"
#include "modelling/facedistances.h"  // RAYON_MINIMAL_COLLIDE_REMODEL, the face radius margin

class CObject3D;


constexpr long long CLOUDSELECT_MAX_CELLS = 1LL << 20;

// Builds the index (cells: nx x ny x nz lists, released by CloseCloudSelectPlane; null when it
// cannot be allocated).
void OpenCloudSelectPlane(CObject3D* cloud, float& radius, CList<int>*& cells, long long& nx, long long& ny,
                          long long& nz, CVector& min, CVector& max);
// Grows the current selection over the index: the vertices of the selected vertices' cells
// agreeing with their mean normal m (dot above 0.9), then, cell by cell, the 5 x 5 x 3 samples
// around each region cell's centre (half cell steps along m's two tangents, half units of
// object space along m): a sampled cell outside the region has its agreeing vertices selected and
// joins the region when they outnumber the others; until no cell joins. Marks only ever set; the
// index is left as it was, so it serves further growths from other seeds.
void PlayCloudSelectPlane(CObject3D* cloud, float& radius, CList<int>*& cells, long long& nx, long long& ny,
                          long long& nz, CVector& min, CVector& max);
// Frees every list node and the list array; cells becomes null.
void CloseCloudSelectPlane(CObject3D* cloud, float& radius, CList<int>*& cells, long long& nx, long long& ny,
                           long long& nz, CVector& min, CVector& max);
// Open, grow from the current selection, close.
void CloudSelectPlane(CObject3D* cloud);
