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

// Builds the index (cells: new[] of nx x ny x nz lists, freed by the caller with delete[]).
void OpenCloudSelectPlane(CObject3D* cloud, float& radius, CList<int>*& cells, long long& nx, long long& ny,
                          long long& nz, CVector& min, CVector& max);
// Grows the current selection over the index: from the cells of the selected vertices to
// neighbouring cells, within the plane of their mean normal, where more vertices agree with
// that normal (dot above 0.9) than not.
void PlayCloudSelectPlane(CObject3D* cloud, float& radius, CList<int>*& cells, long long& nx, long long& ny,
                          long long& nz, CVector& min, CVector& max);
