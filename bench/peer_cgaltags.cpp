/*
 * Times two selections: the faces connected to a seed face, and the points inside a polygon. The
 * first rebuilds its input in every iteration because the merge rewrites it, while the second
 * builds its polygon once and converts the tested points inside the timing.
 */
#include "peer_cgaltags.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <iterator>

namespace {
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;
}  // namespace

void CgalConnectedPart(benchmark::State& state, const std::vector<float>& xyz, const std::vector<int>& tri, int seed)
{
    size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<K::Point_3> points;
        points.reserve(xyz.size() / 3);
        for (size_t i = 0; i + 2 < xyz.size(); i += 3) points.emplace_back(xyz[i], xyz[i + 1], xyz[i + 2]);
        std::vector<std::array<std::size_t, 3>> faces;
        faces.reserve(tri.size() / 3);
        for (size_t j = 0; j + 2 < tri.size(); j += 3)
            faces.push_back({(std::size_t)tri[j], (std::size_t)tri[j + 1], (std::size_t)tri[j + 2]});
        state.ResumeTiming();
        // Connectivity goes by shared vertices, so without the merge every triangle would be a
        // component of its own. The call shrinks points and renumbers the corners in faces to
        // match.
        PMP::merge_duplicate_points_in_polygon_soup(points, faces);
        Mesh m;
        // The merged soup must form an orientable manifold, a precondition of this conversion.
        PMP::polygon_soup_to_polygon_mesh(points, faces, m);
        std::vector<Mesh::Face_index> part;
        // Faces enter the empty mesh in soup order, so the soup's index seed names the same face
        // here. With an empty soup there is no face to start from, and the count stays 0.
        if (m.number_of_faces() > 0)
            PMP::connected_component(Mesh::Face_index((Mesh::size_type)seed), m, std::back_inserter(part));
        found = part.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["faces_out"] = (double)found;
}

void CgalPolygonSide(benchmark::State& state, const std::vector<float>& polygon, const std::vector<float>& points)
{
    // The polygon must be simple, as bounded_side requires; the edge from the last corner to the
    // first is implied.
    CGAL::Polygon_2<K> p;
    for (size_t i = 0; i + 1 < polygon.size(); i += 2) p.push_back(K::Point_2(polygon[i], polygon[i + 1]));
    size_t inside = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the counter holds the result of one pass and not a running
        // total.
        inside = 0;
        // Points exactly on the outline don't count: for the unit square (0.5, 0.5) does, (1, 0.5)
        // doesn't.
        for (size_t i = 0; i + 1 < points.size(); i += 2)
            inside += p.bounded_side(K::Point_2(points[i], points[i + 1])) == CGAL::ON_BOUNDED_SIDE;
        benchmark::DoNotOptimize(inside);
    }
    state.counters["inside"] = (double)inside;
}
