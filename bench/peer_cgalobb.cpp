/*
 * Times the box search alone over points converted beforehand, then derives the volume from the
 * corners the last iteration left.
 */
#include "peer_cgalobb.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/optimal_bounding_box.h>

#include <array>

namespace {
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = K::Point_3;
}  // namespace

void CgalOrientedBox(benchmark::State& state, const std::vector<float>& xyz)
{
    std::vector<Point> points;
    points.reserve(xyz.size() / 3);
    for (size_t i = 0; i + 2 < xyz.size(); i += 3) points.emplace_back(xyz[i], xyz[i + 1], xyz[i + 2]);
    std::array<Point, 8> corners;
    for (auto _ : state) {
        // The search needs only the vertices of the convex hull, since no inner point can touch
        // the box; building the hull is part of the timed work.
        CGAL::oriented_bounding_box(points, corners, CGAL::parameters::use_convex_hull(true));
        benchmark::DoNotOptimize(corners);
    }
    // Corners 0, 1, 3 and 5 span the box (CGAL's order of the eight).
    const double a = std::sqrt(CGAL::squared_distance(corners[0], corners[1]));
    const double b = std::sqrt(CGAL::squared_distance(corners[0], corners[3]));
    const double c = std::sqrt(CGAL::squared_distance(corners[0], corners[5]));
    state.counters["points"] = (double)points.size();
    // The three edges leave corner 0 at right angles, so lengths 2, 3 and 4 give 24.
    state.counters["volume"] = a * b * c;
}
