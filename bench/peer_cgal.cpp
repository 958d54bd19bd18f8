/*
 * Times CGAL's mesh operations on triangle soups inside Google Benchmark loops. Each function
 * first turns its soups into surface meshes, outside the loop. The operations change the meshes
 * they are given, so each run works on fresh copies made while the clock is paused. Face counts
 * from the last iteration are reported as counters after the loop.
 */
#include "peer_cgal.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Subdivision_method_3/subdivision_methods_3.h>
#include <CGAL/Surface_mesh.h>

#include <sys/resource.h>

#include <map>
#include <tuple>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// Vertices of equal position joined (the primitives' seams), faces in CGAL's counter-clockwise
// winding, faces that collapse left out.
Mesh toCgal(const PeerSoup& s)
{
    Mesh m;
    // Keyed by exact coordinates: vertices that differ in the last bit stay apart, and no
    // tolerance is applied. v then maps each soup index to its joined vertex.
    std::map<std::tuple<float, float, float>, Mesh::Vertex_index> at;
    const size_t nv = s.xyz.size() / 3;
    std::vector<Mesh::Vertex_index> v(nv);
    for (size_t i = 0; i < nv; i++) {
        const float x = s.xyz[3 * i], y = s.xyz[3 * i + 1], z = s.xyz[3 * i + 2];
        auto key = std::make_tuple(x, y, z);
        auto it = at.find(key);
        if (it == at.end()) it = at.emplace(key, m.add_vertex(Kernel::Point_3(x, y, z))).first;
        v[i] = it->second;
    }
    for (size_t j = 0; j + 2 < s.tri.size(); j += 3) {
        const Mesh::Vertex_index a = v[(size_t)s.tri[j]], b = v[(size_t)s.tri[j + 1]], c = v[(size_t)s.tri[j + 2]];
        // Joining can give two corners of a thin triangle the same vertex, and such a face has no
        // area.
        if (a == b || b == c || c == a) continue;
        // The last two corners are swapped to reverse the soup's winding; CGAL takes the side a
        // face turns to as the outside, and the volume operations depend on it.
        m.add_face(a, c, b);
    }
    return m;
}

// The highest resident size of the whole process so far, in kilobytes on Linux. It never goes
// down, so a benchmark also shows the peak of those run before it in the same process.
long peakKb()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

// op 0 is the union, 1 is a minus b, and any other value the intersection.
void CgalBoolean(benchmark::State& state, const PeerSoup& a, const PeerSoup& b, int op)
{
    const Mesh A = toCgal(a), B = toCgal(b);
    double volume = 0;
    size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh x = A, y = B, out;
        state.ResumeTiming();
        const bool ok = op == 0 ? PMP::corefine_and_compute_union(x, y, out)
                        : op == 1 ? PMP::corefine_and_compute_difference(x, y, out)
                                  : PMP::corefine_and_compute_intersection(x, y, out);
        // When CGAL cannot build the result, a volume of -1 with 0 faces marks it in the table.
        volume = ok ? CGAL::to_double(PMP::volume(out)) : -1;
        faces = ok ? out.number_of_faces() : 0;
    }
    // Counted after the conversion, so collapsed faces are not included.
    state.counters["faces"] = (double)(A.number_of_faces() + B.number_of_faces());
    state.counters["faces_out"] = (double)faces;
    state.counters["volume"] = volume;
    state.counters["peak_kb"] = (double)peakKb();
}

void CgalClip(benchmark::State& state, const PeerSoup& s, const double plane[4])
{
    const Mesh m = toCgal(s);
    // The plane is ax + by + cz + d = 0, and clip keeps its negative side, where the sum is below
    // 0. With clip_volume the cut is closed by new faces, so faces_out includes the cap.
    const Kernel::Plane_3 p(plane[0], plane[1], plane[2], plane[3]);
    size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh c = m;
        state.ResumeTiming();
        PMP::clip(c, p, CGAL::parameters::clip_volume(true));
        faces = c.number_of_faces();
    }
    state.counters["faces"] = (double)m.number_of_faces();
    state.counters["faces_out"] = (double)faces;
}

void CgalClipByClosedMeshes(benchmark::State& state, const PeerSoup& s, const std::vector<PeerSoup>& clippers)
{
    const Mesh m = toCgal(s);
    std::vector<Mesh> volumes;
    for (const PeerSoup& c : clippers) volumes.push_back(toCgal(c));
    size_t faces = 0;
    for (auto _ : state) {
        // Reset on every iteration, so that the counter is the sum over the clippers for one pass
        // and does not grow with the number of iterations.
        faces = 0;
        for (const Mesh& v : volumes) {
            state.PauseTiming();
            Mesh c = m, clipper = v;
            state.ResumeTiming();
            // Without clip_volume the mesh is treated as a surface: the parts inside the closed
            // clipper stay and the cut is left open. Each clipper starts from the full mesh, not
            // from the previous result.
            PMP::clip(c, clipper, CGAL::parameters::clip_volume(false));
            faces += c.number_of_faces();
        }
    }
    state.counters["faces"] = (double)m.number_of_faces();
    state.counters["clippers"] = (double)volumes.size();
    state.counters["faces_out"] = (double)faces;
}

void CgalLoop(benchmark::State& state, const PeerSoup& s)
{
    const Mesh m = toCgal(s);
    size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh c = m;
        state.ResumeTiming();
        // One Loop step cuts each triangle into 4, so 100 faces become 400.
        CGAL::Subdivision_method_3::Loop_subdivision(c, CGAL::parameters::number_of_iterations(1));
        faces = c.number_of_faces();
    }
    state.counters["faces"] = (double)m.number_of_faces();
    state.counters["faces_out"] = (double)faces;
}

void CgalSplit(benchmark::State& state, const PeerSoup& s, const PeerSoup& splitter)
{
    const Mesh m = toCgal(s), k = toCgal(splitter);
    size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh c = m, cut = k;
        state.ResumeTiming();
        // Cuts the faces along the splitter and removes nothing. The splitter is refined too,
        // hence its own copy; its faces are in neither counter.
        PMP::split(c, cut);
        faces = c.number_of_faces();
    }
    state.counters["faces"] = (double)m.number_of_faces();
    state.counters["faces_out"] = (double)faces;
}
