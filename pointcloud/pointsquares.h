// Point squares: the marked points of a scanned cloud turned into small squares across their
// normals, sized by the spacing of the points around them, so that tools fitting boxes to a
// cloud (the oriented point-cloud boxes of the texture tools) have a surface where the cloud only
// has points.
#pragma once

class CObject3D;

// Most cells the neighbour grid may have; a larger grid is refused.
constexpr long long POINT_SQUARES_MAX_CELLS = 1LL << 28;

// The texture tools reach it through their hook ModelizePointCloudSLAMBasic (textures/cloudhooks.h).
// One square (4 vertices mapped (0, 0), (1, 0), (1, 1), (0, 1); faces (k0, k1, k2), (k0, k2, k3),
// texture 0) for every marked vertex (non-zero tag) that shares its grid cell with another: side
// 3.4 times the mean distance to those (local positions), centred on the world position, across
// the world normal. The grid: 80 cells across the thinnest extent of the marked points' box
// widened by a tenth of their radius, or 4 across it and 10 a unit along the others for a cloud
// thinner than an eighth of both. The result takes the object's name, settings and group at the
// origin; the object gets its world positions. Sets RAYON_MINIMAL_COLLIDE_REMODEL to 0.01 x the
// radius. No marked vertex, a box without extent, a grid count of 0 or a grid over
// POINT_SQUARES_MAX_CELLS: an object without vertices. The caller owns the result.
CObject3D* ModelizePointCloudSquares(CObject3D* object);

// The grid counts of a box's extents by the rule above; false when a count comes out below 1 or
// the grid is too large.
bool PointSquareGrid(float dx, float dy, float dz, long long& nx, long long& ny, long long& nz);
