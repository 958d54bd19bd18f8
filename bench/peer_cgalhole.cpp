/*
 * Builds the polyline once before the timing, then times the hole filling into a fresh patch
 * vector in each iteration.
 */
#include "peer_cgalhole.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>

#include <iterator>
#include <tuple>

void CgalHolePolyline(benchmark::State& state, const std::vector<float>& xyz)
{
    typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
    std::vector<K::Point_3> polyline;
    for (size_t i = 0; i + 2 < xyz.size(); i += 3) polyline.emplace_back(xyz[i], xyz[i + 1], xyz[i + 2]);
    size_t faces = 0;
    for (auto _ : state) {
        std::vector<CGAL::Triple<int, int, int>> patch;
        CGAL::Polygon_mesh_processing::triangulate_hole_polyline(polyline, std::back_inserter(patch));
        // A boundary of n points is filled with n - 2 triangles, so six points give 4; the count
        // is 0 when CGAL finds no patch.
        faces = patch.size();
        benchmark::DoNotOptimize(patch.data());
    }
    state.counters["points"] = (double)polyline.size();
    state.counters["faces_out"] = (double)faces;
}
