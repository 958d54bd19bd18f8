/*
 * Runs two surface reconstructions and a normal estimation on points given as flat floats, and
 * hands the results back as flat arrays. The advancing front's triangles index the caller's
 * points, so its mesh reuses them, while scale space moves the points and returns its own. The
 * normals come back in the caller's order although CGAL permutes the points on the way.
 */
#include "peer_cgalrecon.h"

#include <CGAL/Advancing_front_surface_reconstruction.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Scale_space_reconstruction_3/Advancing_front_mesher.h>
#include <CGAL/Scale_space_reconstruction_3/Jet_smoother.h>
#include <CGAL/Scale_space_surface_reconstruction_3.h>

#include <CGAL/mst_orient_normals.h>
#include <CGAL/pca_estimate_normals.h>
#include <CGAL/property_map.h>

#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;

// Makes one point of every three floats and keeps their order, so a facet index from CGAL also
// names a vertex of the caller's array. One or two floats left over are ignored.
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
        // Without the clear the facets of all iterations would pile up; the capacity stays, so
        // later iterations need not grow the vector again.
        facets.clear();
        CGAL::advancing_front_surface_reconstruction(pts.begin(), pts.end(), std::back_inserter(facets));
        benchmark::DoNotOptimize(facets.data());
    }
    // The points are returned as they came, including those that no facet uses, because dropping
    // any would shift the facet indices.
    out.xyz = points;
    out.tri.clear();
    for (const auto& f : facets) out.tri.insert(out.tri.end(), {(int)f[0], (int)f[1], (int)f[2]});
    state.counters["faces"] = (double)facets.size();
}

void CgalScaleSpace(benchmark::State& state, const std::vector<float>& points, PeerReconMesh& out)
{
    const std::vector<Point> pts = toPoints(points);
    for (auto _ : state) {
        // Smoothing moves the points held by this object, so it is built anew each time; a reused
        // one would be smoothed four more times in every iteration.
        CGAL::Scale_space_surface_reconstruction_3<Kernel> reconstruct(pts.begin(), pts.end());
        reconstruct.increase_scale(4, CGAL::Scale_space_reconstruction_3::Jet_smoother<Kernel>());
        reconstruct.reconstruct_surface(CGAL::Scale_space_reconstruction_3::Advancing_front_mesher<Kernel>());
        // The object dies with the iteration, so the result is copied out here, with the clock
        // stopped to keep the copying out of the measurement.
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

void CgalPcaMstNormals(benchmark::State& state, const std::vector<float>& points, int k, std::vector<float>& normals)
{
    using PointNormal = std::pair<Point, Kernel::Vector_3>;
    std::vector<PointNormal> pn;
    for (auto _ : state) {
        // Both CGAL calls below write into pn, so the pairs are rebuilt in input order with zero
        // normals, outside the timing.
        state.PauseTiming();
        pn.clear();
        for (size_t i = 0; i + 2 < points.size(); i += 3)
            pn.emplace_back(Point(points[i], points[i + 1], points[i + 2]), Kernel::Vector_3(0, 0, 0));
        state.ResumeTiming();
        // The estimation must come first: it fits a plane to the neighbours, which leaves the sign
        // of the normal open, and the orientation then flips signs so that neighbouring normals
        // agree.
        CGAL::pca_estimate_normals<CGAL::Sequential_tag>(
            pn, k,
            CGAL::parameters::point_map(CGAL::First_of_pair_property_map<PointNormal>())
                .normal_map(CGAL::Second_of_pair_property_map<PointNormal>()));
        CGAL::mst_orient_normals(pn, k,
                                 CGAL::parameters::point_map(CGAL::First_of_pair_property_map<PointNormal>())
                                     .normal_map(CGAL::Second_of_pair_property_map<PointNormal>()));
    }
    // The orientation reorders the points (oriented first): the normals go back by position.
    std::map<std::array<float, 3>, std::array<float, 3>> byPoint;
    // The kernel's doubles hold a float exactly, so the cast back gives the very key that is
    // looked up below. Points at one position share an entry, and the normal of the last one in pn
    // serves them all.
    for (const auto& q : pn) {
        const double l = std::sqrt(q.second.squared_length());
        byPoint[{(float)q.first.x(), (float)q.first.y(), (float)q.first.z()}] = {
            (float)(q.second.x() / l), (float)(q.second.y() / l), (float)(q.second.z() / l)};
    }
    normals.clear();
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        // If the timing loop never ran, the map is empty and operator[] supplies zero normals, so
        // the output still has three floats a point.
        const auto& n = byPoint[{points[i], points[i + 1], points[i + 2]}];
        normals.insert(normals.end(), n.begin(), n.end());
    }
}
