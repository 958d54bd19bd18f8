// Normal orientation and false-normal selection of point clouds over a voxel grid of their
// local positions.
//
// Grid of resolution N: the box of the vertices pushed out by 0.1 radius on every side (radius:
// the largest distance of a vertex from the origin); N cells on the strictly smallest extent (x
// if below both others, else y if below both, else z) and extent x N / smallest on the others,
// at least 1 each, the total capped at CLOUDSELECT_MAX_CELLS (counts scaled down alike).
// Vertices with a NaN or infinite coordinate are skipped; a cloud without extent (all its
// vertices at the origin) is left unchanged.
#pragma once

#include "core/vector.h"

#include <vector>

class CObject3D;

// Run length of occupied cells from (ix, iy, iz) along the step (dx, dy, dz): 0 when the start
// cell is empty, k when the cell k steps away is empty, k - 1 when it leaves the grid; after
// seven occupied steps 7 when the eighth would leave the grid, else -1 (longer than seven).
int DistanceVoxel(const unsigned char* grid, long long nx, long long ny, long long nz, long long ix, long long iy,
                  long long iz, int dx, int dy, int dz);

// Orients the vertices' normals consistently along the surface the cloud samples: over the graph
// of every point and its ORIENT_NEIGHBOURS nearest, each part's side is carried from its point
// farthest from the cloud's centre, the least doubtful step first (normals in line, the next
// point on the tangent plane), a normal negated where it opposes the one it is carried from; a
// part ends where every step out of it is more doubtful than ORIENT_DOUBT. Each part's side:
// ORIENT_OUTWARD its farthest point's normal turned away from the centre (outward on a closed
// surface); ORIENT_GIVEN the side most (over 60 %) of its given normals had; ORIENT_SURFACE the
// side that most of its points' nearest faces of `surface` show (of up to
// ORIENT_SURFACE_SAMPLES points spread over the part); without such a majority, as
// ORIENT_OUTWARD. Vertices with a non-finite position or
// normal take no part. Returns the count negated.
enum OrientSide { ORIENT_OUTWARD, ORIENT_GIVEN, ORIENT_SURFACE };
constexpr int ORIENT_NEIGHBOURS = 8;
constexpr float ORIENT_DOUBT = 0.8f;
constexpr size_t ORIENT_SURFACE_SAMPLES = 4096;
int OrientNormalsAlongSurface(CObject3D* cloud, OrientSide side, const CObject3D* surface = nullptr);
// The given normals oriented along the surface, each part keeping the side most of them had.
// (A vote over a voxel grid, each normal turned toward the side where the occupied cells end
// sooner, got a third to a half of the normals of real scans wrong, also correct ones: the runs
// of a surface one or two cells thick end as soon on both sides.) Returns the count negated.
int CalculateNormalsVerticesAround(CObject3D* cloud);
// The same vote (stricter); vertices whose normal lies against their cell's sum (dot below
// -0.4) get their selection mark set. Marks are never cleared, normals never changed.
void SelectNormalsVerticesAround(CObject3D* cloud);
// Normals estimated from the 5 nearest vertices, then oriented along the surface with the
// farthest points' normals outward. Returns the count negated by the orientation.
int CalculateNormalsVertices(CObject3D* cloud);

// Tags every vertex 1, then 0 where a local coordinate is NaN (infinities keep 1). Returns cloud.
CObject3D* CleanNaNVertices(CObject3D* cloud);
// Remeshes the cloud (marching cubes at level, or, with Shift held, the cloud triangulation) and
// orients the normals along the surface with each part on the side its nearest faces show
// (ORIENT_SURFACE). Negating every normal against its cell's sum of the surface's face normals
// instead turned correct normals wherever a part was thinner than three cells (a quarter of a
// correct cloud's normals after four calls). Returns the count negated.
int CalculateNormalsVerticesGen(CObject3D* cloud, int level);
// The same over a 50-cell grid, selecting (dot below -0.42) instead of negating.
void SelectNormalsVerticesMeshing(CObject3D* cloud, int level);

// The unit vector along (a, b, -1) of the least-squares plane z = a x + b y + c through the
// vertices whose tag is not 0 (local positions); zero when they do not fix such a plane.
CVector NormalCloud(CObject3D* cloud);
// A fixed 130 x 130 x 130 grid of vertex lists over the box of the cloud: in each cell of several
// vertices the first is a seed when its normal points away from the cell's centre (dot above
// 0.3), with the cell's vertices agreeing with it; then, 32 times, the untagged vertices of the 27
// cells around each vertex tagged in the previous pass whose normals oppose its own (dot below
// -0.3) are negated and tagged. Returns the count negated; non-finite vertices take no part.
int CalculateNormalsOrientationVoxel(CObject3D* cloud);

// Orientation by planar slabs: for 18 directions d (azimuths 0 to 300 degrees by 60, elevations
// -60, 0 and 60), the vertices whose normal has a dot product above 0.7 with d are ordered by
// their position along d and cut into slabs (recursCalculatePlanes, the least squared thickness
// 0.05 x the cloud's radius); the normals of every slab but the farthest along d are negated: a
// surface facing d that lies behind another one facing d faces the other way on a closed object.
// Returns the count negated; non-finite vertices take no part, a cloud without extent is left
// unchanged.
int CalculateOrientationSegmentation(CObject3D* cloud);
// Cuts the ascending positions t into consecutive slabs: a run is split at the boundary that
// gives the smallest summed cost of its two parts, when that sum is below its own cost, and the
// parts are cut in turn (a slab's cost is its squared thickness, at least `least`). Returns the
// index one past each slab's end, in order; empty for an empty t.
std::vector<size_t> recursCalculatePlanes(const std::vector<float>& t, float least);
