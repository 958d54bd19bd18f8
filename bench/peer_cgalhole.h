// CGAL's side of the junction benchmark, behind plain arrays: the hole filling of one closed
// polyline (its headers compile slowly, so they stay in peer_cgalhole.cpp).
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// Times CGAL's triangulate_hole_polyline on the closed polyline xyz (x, y, z per point, the last
// point joined to the first); counters "points" and "faces_out".
void CgalHolePolyline(benchmark::State& state, const std::vector<float>& xyz);
