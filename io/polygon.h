// Polygons of any corner count cut into triangles for the readers: convex and concave outlines
// by ear clipping in the plane the polygon faces, a fan where the outline gives no ear (a
// polygon folded on itself, repeated corners).
#pragma once

#include "core/vector.h"

#include <array>
#include <vector>

// The triangles of the polygon whose corners are `points`, as corner positions 0..n-1, wound as
// the outline is; n - 2 triangles (none for fewer than three corners).
std::vector<std::array<int, 3>> TriangulatePolygon(const std::vector<CVector>& points);
