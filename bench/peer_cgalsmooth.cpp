/*
 * Builds the mesh and the flags of the moving vertices once, then times a single smoothing step on
 * a fresh copy, so that every iteration starts from the same unsmoothed shape.
 */
#include "peer_cgalsmooth.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/smooth_shape.h>
#include <CGAL/Surface_mesh.h>

void CgalSmoothShape(benchmark::State& state, const std::vector<float>& xyz, const std::vector<int>& tri,
                     const std::vector<int>& free)
{
    typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
    typedef CGAL::Surface_mesh<K::Point_3> Mesh;
    Mesh base;
    std::vector<Mesh::Vertex_index> v;
    for (size_t i = 0; i + 2 < xyz.size(); i += 3) v.push_back(base.add_vertex(K::Point_3(xyz[i], xyz[i + 1], xyz[i + 2])));
    // CGAL refuses a face that would make the mesh non-manifold, so base can hold fewer faces than
    // tri lists.
    for (size_t j = 0; j + 2 < tri.size(); j += 3) base.add_face(v[(size_t)tri[j]], v[(size_t)tri[j + 1]], v[(size_t)tri[j + 2]]);
    std::vector<bool> moving(v.size(), false);
    // An index listed twice frees its vertex once but counts twice in "moving".
    for (int i : free) moving[(size_t)i] = true;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = base;
        // The map belongs to the copy m, so it is added again each time. The indices in v were
        // made for base but stay valid, since copying keeps them.
        auto constrained = m.add_property_map<Mesh::Vertex_index, bool>("v:constrained", true).first;
        for (size_t i = 0; i < v.size(); i++) constrained[v[i]] = !moving[i];
        state.ResumeTiming();
        CGAL::Polygon_mesh_processing::smooth_shape(
            m, 1e-4, CGAL::parameters::number_of_iterations(1).vertex_is_constrained_map(constrained));
        benchmark::DoNotOptimize(m.points().begin());
    }
    state.counters["moving"] = (double)free.size();
}
