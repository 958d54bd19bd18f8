/*
 * Meshes a sphere known only by its implicit function, starting from an empty triangulation in
 * each timed iteration, and reports the size of the last mesh.
 */
#include "peer_cgalsurface.h"

#include <CGAL/Complex_2_in_triangulation_3.h>
#include <CGAL/Implicit_surface_3.h>
#include <CGAL/Surface_mesh_default_triangulation_3.h>
#include <CGAL/make_surface_mesh.h>

namespace {

typedef CGAL::Surface_mesh_default_triangulation_3 Tr;
typedef CGAL::Complex_2_in_triangulation_3<Tr> C2t3;
typedef Tr::Geom_traits GT;
typedef GT::FT FT;
typedef FT (*Function)(GT::Point_3);
typedef CGAL::Implicit_surface_3<GT, Function> Surface;

// Negative inside, zero on the sphere and positive outside: the origin gives -1 and (2, 0, 0)
// gives 3. The mesher locates the surface by this change of sign.
FT sphere(GT::Point_3 p) { return p.x() * p.x() + p.y() * p.y() + p.z() * p.z() - 1; }

}  // namespace

void CgalSphereSurface(benchmark::State& state, double size) {
    long long faces = 0, vertices = 0;
    for (auto _ : state) {
        Tr tr;
        // The complex refers to tr and marks the surface facets in it, so tr must be declared
        // first and outlive it.
        C2t3 c2t3(tr);
        // Sphere_3 takes the squared radius, hence 4.0 for a radius of 2. Its centre must lie
        // where the function is negative.
        Surface surface(sphere, GT::Sphere_3(CGAL::ORIGIN, 4.0));
        CGAL::Surface_mesh_default_criteria_3<Tr> criteria(30.0, size, size);
        CGAL::make_surface_mesh(c2t3, surface, criteria, CGAL::Manifold_tag());
        faces = (long long)c2t3.number_of_facets();
        vertices = (long long)tr.number_of_vertices();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = (double)faces;
    state.counters["vertices"] = (double)vertices;
}
