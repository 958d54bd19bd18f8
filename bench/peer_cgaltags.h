// CGAL's side of the face-tagging benchmark, behind plain arrays (its headers stay in
// peer_cgaltags.cpp, a library of its own).
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// Times CGAL's way to the connected part of one face of a triangle soup (each corner its own
// point, xyz three floats a point, tri three indices a face): the duplicate points merged, the
// soup made a mesh, the connected component of face `seed` collected; counter "faces_out".
void CgalConnectedPart(benchmark::State& state, const std::vector<float>& xyz, const std::vector<int>& tri, int seed);

// Times CGAL's Polygon_2::bounded_side of every point (xy two floats a point) against the polygon
// (xy two floats a corner); counter "inside".
void CgalPolygonSide(benchmark::State& state, const std::vector<float>& polygon, const std::vector<float>& points);
