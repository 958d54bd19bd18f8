// Occupancy voxels for occlusion tests: one coarse grid of a mesh's vertices, built once before a
// run that colours surface points from camera-like sources (the projectors of the colour transfer,
// the views of the splat reconstruction), telling whether the mesh itself blocks the segment from
// a source to a point. Built and freed on the command's thread; read by any number of threads at
// once while it stands.
#pragma once

#include "core/maths.h"

class CObject3D;

// Cells per axis (64 at start).
extern int DIMVOXEL;
// The grid's box: the bounds of the voxelised mesh's world positions.
extern CVector occmini, occmaxi;
// DIMVOXEL^3 bytes, 1 occupied, cell (x, y, z) at x + DIMVOXEL (y + DIMVOXEL z); null without a grid.
extern unsigned char* occvoxel;
// The voxelised copy, owned by the grid; null without a grid and for a grid made where the mesh
// stands.
extern CObject3D* occobj;

// Voxelises the mesh (its world positions from its own placement) into the globals and takes it
// as occobj: each vertex's cell and its six face neighbours inside the grid are occupied. A grid
// standing already is freed first. The command worker's cancel is polled along the vertices (the
// grid is then partial, for the cancelled run only).
void InitPrecalcVoxel(CObject3D* mesh);
// Voxelises the mesh's world positions without changing it and without a copy (the grid holds
// only occupancy: a copy of a 2,000,000-point cloud would be 216 MB written where no cancel can
// reach); the grid is the one a deep copy would give. Returns null (occobj stays null).
CObject3D* PrecalcIntersectionMesh(CObject3D* mesh);
// Voxelises a copy with every triangle split in four at its edge midpoints (four times the
// samples) and returns it (owned by the grid). A mesh without faces (a cloud) has no midpoint to
// add: its grid is made where it stands, as by PrecalcIntersectionMesh, and null is returned.
CObject3D* PrecalcIntersectionMeshx2(CObject3D* mesh);
// Frees the grid and its mesh; both globals become null.
void FreePrecalcVoxel();

// The cell of p on each axis, int((p - occmini) (DIMVOXEL - 1) / (occmaxi - occmini)); on an axis of
// no extent (a flat mesh) 0 on the mesh's plane and -1 off it; a coordinate beyond any cell (or
// not a number) gives -1.
void CellPrecalcVoxel(const CVector& p, int cell[3]);
// The first step n (from 0, while n < 0.79 DIMVOXEL) of the walk a + (b - a) n / DIMVOXEL that
// meets a blocking cell, or -1. With b's cell inside the grid, an occupied cell blocks unless it
// lies within 2 of b's cell on every axis (the surface around b never blocks); with b outside, a
// cell blocks when it and its six face neighbours are all occupied, away from the grid's border.
// Without a grid: -1.
int IntersectPrecalcVoxel(CVector& a, CVector& b);
// The same walk from step `start`: -1 at once when start reaches the walk limit.
int IntersectPrecalcVoxel(CVector& a, CVector& b, int start);
