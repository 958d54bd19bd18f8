// CGAL's optimal oriented bounding box behind plain arrays (its headers, with Eigen's, stay in
// peer_cgalobb.cpp).
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// Times CGAL's oriented_bounding_box of the points xyz (x, y, z each); counters "points" and
// "volume" (of the box found).
void CgalOrientedBox(benchmark::State& state, const std::vector<float>& xyz);
