/*
 * Converts the coordinates to CGAL points once, untimed, then builds and destroys a whole
 * triangulation in each timed iteration.
 */
#include "peer_cgaldelaunay.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

void CgalDelaunay2(benchmark::State& state, const std::vector<float>& xy) {
    typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
    typedef CGAL::Delaunay_triangulation_2<K> Triangulation;
    std::vector<K::Point_2> points;
    // The bound i + 1 drops an odd trailing coordinate: five floats give two points.
    for (size_t i = 0; i + 1 < xy.size(); i += 2) points.emplace_back(xy[i], xy[i + 1]);
    size_t faces = 0;
    for (auto _ : state) {
        Triangulation t(points.begin(), points.end());
        faces = t.number_of_faces();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["triangles"] = (double)faces;
}
