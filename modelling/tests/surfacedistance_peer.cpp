// CGAL's AABB tree answers the distance of points to a triangle soup for the reduction tests.
#include "surfacedistance.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Sphere_3.h>

#include <algorithm>
#include <cmath>

namespace surfacedistance {

namespace {
using K = CGAL::Simple_cartesian<double>;
using Triangles = std::vector<K::Triangle_3>;
using CgalTree = CGAL::AABB_tree<CGAL::AABB_traits<K, CGAL::AABB_triangle_primitive<K, Triangles::iterator>>>;
}  // namespace

struct Surface::Tree {
    Triangles triangles;
    CgalTree tree;
};

Surface::Surface(const Soup& soup) : tree(new Tree)
{
    Triangles& t = tree->triangles;
    t.reserve(soup.tri.size() / 3);
    auto P = [&](int k) { return K::Point_3(soup.xyz[3 * (size_t)k], soup.xyz[3 * (size_t)k + 1], soup.xyz[3 * (size_t)k + 2]); };
    for (size_t i = 0; i + 2 < soup.tri.size(); i += 3) t.emplace_back(P(soup.tri[i]), P(soup.tri[i + 1]), P(soup.tri[i + 2]));
    if (t.empty()) return;
    tree->tree.insert(t.begin(), t.end());
    tree->tree.build();
    tree->tree.accelerate_distance_queries();
}

Surface::~Surface() = default;

double Surface::Largest(const std::vector<double>& points) const
{
    if (tree->triangles.empty()) return INFINITY;
    double largest = 0;
    // The last triangle found within the ball, or closest: tested first, alone.
    const K::Triangle_3* near = nullptr;
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        const K::Point_3 p(points[i], points[i + 1], points[i + 2]);
        // A point with a triangle inside the ball of the largest distance so far cannot raise it:
        // finding one such triangle costs a fraction of finding the closest. While that distance
        // is 0 (the vertices one surface keeps of the other) the ball is the point itself.
        if (near) {
            const K::Sphere_3 ball(p, largest);
            if (CGAL::do_intersect(ball, *near)) continue;
            if (const auto hit = tree->tree.any_intersected_primitive(ball)) {
                near = &**hit;
                continue;
            }
        }
        // The tree's squared_distance(p), with the triangle of that closest point.
        const auto closest = tree->tree.closest_point_and_primitive(p);
        largest = std::max(largest, K::Compute_squared_distance_3()(p, closest.first));
        near = &*closest.second;
    }
    return std::sqrt(largest);
}

double Largest(const std::vector<double>& points, const Soup& soup) { return Surface(soup).Largest(points); }

}  // namespace surfacedistance
