// Pieces shared by the plane selection index and the plane detection (not part of their
// interface).
#pragma once

#include "core/list.h"
#include "core/vector.h"

#include <vector>

class CObject3D;

// A voxel index laid out as OpenCloudSelectPlane's.
struct CloudGrid {
    CVector min, max;
    long long nx, ny, nz;
};

// The cell of p; false outside the grid.
bool CloudGridCell(const CloudGrid& g, const CVector& p, long long& cell);
// Cell counts of a box: smallCells on the strictly smallest extent and the others in proportion,
// or, when thinCells > 0 and the smallest extent is below 1/16 of both others, thinCells on it
// and extent x thinOthers on the others; at least 1 each, the total capped at
// CLOUDSELECT_MAX_CELLS; 1 x 1 x 1 for a box without extent.
void CloudCellCounts(const CVector& extent, float smallCells, float thinCells, float thinOthers, long long& nx,
                     long long& ny, long long& nz);
// The selection growth of AutoCloudSelectPlane (groupTest: only vertices of group 0 count) and
// PlayCloudSelectPlane; the vertices it newly selects are appended to *selected when given.
void CloudGrowSelection(CObject3D* cloud, CList<int>* cells, const CloudGrid& g, float threshold, bool groupTest,
                        std::vector<int>* selected);
