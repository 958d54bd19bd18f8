// Filling the surface of the editor's current object with copies of up to four replicates: the
// surface is sampled into a grid of occupancy cells sized after the smallest replicate, and runs
// of occupied cells along one axis are filled greedily by a fixed sixteen-entry pattern of
// replicate, run length and quarter turn. Copies ("VOXELATE", enlarged by 1.4) become selected
// added objects. The scaled variant keeps the replicates' relative sizes; the size variant fits
// every copy to its run. Main thread.
#pragma once

#include "core/vector.h"

class CObject3D;

// Cells a grid may hold; larger grids are refused with a message.
constexpr long long VOXELATE_MAX_CELLS = 1LL << 26;

// r1 required, r2 to r4 may be null; factor 1 to 3 multiplies the cells on every axis.
void CreatePopulateVoxel(CObject3D* r1, CObject3D* r2, CObject3D* r3, CObject3D* r4, int factor);
void CreatePopulateVoxelScale(CObject3D* r1, CObject3D* r2, CObject3D* r3, CObject3D* r4, int factor);

// The extent of the local positions, which are rewritten into the unit box and centred on their
// average.
CVector CPV_Bounds(CObject3D* obj);
// Local positions times (a, b, c), kept in BoxMax as the relative factors; returns obj.
CObject3D* CPV_Scale(CObject3D* obj, float a, float b, float c);
// A copy of obj scaled by scale, placed and turned (degrees), stored as a selected added object;
// false, storing nothing, when the added objects are full.
bool CPV_Add(CObject3D* obj, CVector position, CVector rotation, CVector scale);
// Clears the full run from cell (ix, iy, iz) along X, Y or Z (d, 0 to 99, breaks ties) and returns
// its axis (1 X, 2 Y, 3 Z), or 0 when no run is full.
int CPV_VoxelSize(unsigned char* grid, int nx, int ny, int nz, int ix, int iy, int iz, int lenX, int lenY, int lenZ, int d);
int CPV_Voxel(unsigned char* grid, int nx, int ny, int nz, int ix, int iy, int iz, int len, int d);

// The editor's commands 15670 to 15675 (scaled and size variants by factors 1 to 3) with their
// guard. False for another ID.
bool VoxelateCommand(int id);
