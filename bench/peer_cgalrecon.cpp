#include "peer_cgalrecon.h"

#include <CGAL/Advancing_front_surface_reconstruction.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Scale_space_reconstruction_3/Advancing_front_mesher.h>
#include <CGAL/Scale_space_reconstruction_3/Jet_smoother.h>
#include <CGAL/Scale_space_surface_reconstruction_3.h>

#include <array>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;

std::vector<Point> toPoints(const std::vector<float>& p)
{
    std::vector<Point> out;
    out.reserve(p.size() / 3);
    for (size_t i = 0; i + 2 < p.size(); i += 3) out.emplace_back(p[i], p[i + 1], p[i + 2]);
    return out;
}

}  // namespace

void CgalAdvancingFront(benchmark::State& state, const std::vector<float>& points, PeerReconMesh& out)
{
    const std::vector<Point> pts = toPoints(points);
    std::vector<std::array<std::size_t, 3>> facets;
    for (auto _ : state) {
        facets.clear();
        CGAL::advancing_front_surface_reconstruction(pts.begin(), pts.end(), std::back_inserter(facets));
        benchmark::DoNotOptimize(facets.data());
    }
    out.xyz = points;
    out.tri.clear();
    for (const auto& f : facets) out.tri.insert(out.tri.end(), {(int)f[0], (int)f[1], (int)f[2]});
    state.counters["faces"] = (double)facets.size();
}

void CgalScaleSpace(benchmark::State& state, const std::vector<float>& points, PeerReconMesh& out)
{
    const std::vector<Point> pts = toPoints(points);
    for (auto _ : state) {
        CGAL::Scale_space_surface_reconstruction_3<Kernel> reconstruct(pts.begin(), pts.end());
        reconstruct.increase_scale(4, CGAL::Scale_space_reconstruction_3::Jet_smoother<Kernel>());
        reconstruct.reconstruct_surface(CGAL::Scale_space_reconstruction_3::Advancing_front_mesher<Kernel>());
        state.PauseTiming();
        out.xyz.clear();
        out.tri.clear();
        for (auto it = reconstruct.points_begin(); it != reconstruct.points_end(); ++it)
            out.xyz.insert(out.xyz.end(), {(float)it->x(), (float)it->y(), (float)it->z()});
        for (auto it = reconstruct.facets_begin(); it != reconstruct.facets_end(); ++it)
            out.tri.insert(out.tri.end(), {(int)(*it)[0], (int)(*it)[1], (int)(*it)[2]});
        state.ResumeTiming();
    }
    state.counters["faces"] = (double)(out.tri.size() / 3);
}
