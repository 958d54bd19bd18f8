// Voxel hulls: the selected object (or every selected object together) sampled into a grid of
// cells, each marked cell a small box, the boxes welded, the faces two neighbouring boxes share
// removed, coplanar faces merged and the corners welded again: a closed hull. The result, "VOXELNAVMESH", is free-standing (linked to no
// object by name) and appended to the world objects, or to the added objects in added mode.
//
// CreateVoxelNavMesh aligns the grid with the principal axes of a single selected object and
// marks cells; CreateHorizontalVoxelNavMesh keeps the world axes (its boxes stay level) and
// counts samples per cell. res is the number of cells along the smallest extent.
//
// Refused with a message (POK_INFO), nothing built: a source with a zero extent along an axis,
// a grid of fewer than 2 cells along an axis or more than 2^27 cells, a full array.
#pragma once

#include "core/vector.h"

#include <cstdint>
#include <vector>

class CObject3D;
class CFace;

void CreateVoxelNavMesh(int res, int fill);
void CreateHorizontalVoxelNavMesh(int res, int fill);

// The cells of a hull before the boxes are made: nx x ny x nz cells, cell (ix, iy, iz) at
// (ix * ny + iy) * nz + iz, box k centred at min + (ix, iy, iz) * e with sizes e. The points are
// those of the working mesh: centred on its centroid and, for the oriented kind, turned onto its
// principal axes (rows of `axes`).
struct VoxelCells {
    int nx = 0, ny = 0, nz = 0;
    CVector min, e, centroid;
    float axes[3][3];
    std::vector<uint8_t> selected;
};

// The cells CreateVoxelNavMesh (oriented) or CreateHorizontalVoxelNavMesh would take for the
// mesh o (computed positions), fill 0; false with the reason in why when the grid is refused.
bool VoxelHullCells(CObject3D* o, int res, bool oriented, VoxelCells& cells, const char** why);

// The hull of cells (as VoxelHullCells gives them): the sides of the selected cells that face an
// unselected cell or the grid's edge, facing inward, the coplanar ones merged, in the source frame
// (turned back by `axes`, placed at `centroid`); closed, every corner a grid corner shared by its
// faces. Null when no cell is selected.
CObject3D* VoxelHull(const VoxelCells& c);

// A new box of a x b x c centred on the origin: 8 corners, 12 faces; a side of one box and the
// same side of a box beside it are cut along the same diagonal.
CObject3D* Cube(float a, float b, float c);
// Half the length of (V1 - V0) x (V2 - V0) over the face's computed positions.
float Area(CFace* f);
// Coplanar faces merged (OptimizeMeshBooleanTag with tags cleared), or a copy when that fails.
CObject3D* Opt(CObject3D* o);
// Whether p lies within the bounds kept in face i's mapping pairs: (min x, min z), (max x,
// max z), (min y, max y); inclusive.
bool BoundFaceXZ(CObject3D* o, int i, CVector& p);
bool BoundFaceXY(CObject3D* o, int i, CVector& p);
bool BoundFaceYZ(CObject3D* o, int i, CVector& p);
