// CGAL's side of the brushing benchmark, behind plain arrays: one iteration of the shape smoothing
// restricted to some vertices (its headers compile slowly, so they stay in peer_cgalsmooth.cpp).
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// Times one iteration of CGAL's Polygon_mesh_processing::smooth_shape on the triangle mesh xyz (x,
// y, z per vertex) with triangles tri (three indices each), every vertex not listed in `free`
// constrained; the mesh is copied again outside the timing before each iteration. Counter
// "moving" (the free vertices).
void CgalSmoothShape(benchmark::State& state, const std::vector<float>& xyz, const std::vector<int>& tri,
                     const std::vector<int>& free);
