// CGAL's side of the forms benchmark, behind plain arrays: the Delaunay triangulation of a point
// set in the plane (its headers compile slowly, so they stay in peer_cgaldelaunay.cpp).
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// Times CGAL 5.5's Delaunay_triangulation_2 of the points xy (x, y per point); counter
// "triangles" (the finite faces).
void CgalDelaunay2(benchmark::State& state, const std::vector<float>& xy);
