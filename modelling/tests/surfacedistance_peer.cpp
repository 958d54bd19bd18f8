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
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        const K::Point_3 p(points[i], points[i + 1], points[i + 2]);
        // A point with a triangle inside the ball of the largest distance so far cannot raise it:
        // finding one such triangle costs a fraction of finding the closest.
        if (largest > 0 && tree->tree.do_intersect(K::Sphere_3(p, largest))) continue;
        largest = std::max(largest, tree->tree.squared_distance(p));
    }
    return std::sqrt(largest);
}

double Largest(const std::vector<double>& points, const Soup& soup) { return Surface(soup).Largest(points); }

}  // namespace surfacedistance
