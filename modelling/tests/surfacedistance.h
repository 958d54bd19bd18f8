// The distance referee of the reduction tests: CGAL's AABB tree of a triangle soup, behind plain
// arrays (its headers are slow to compile, so only surfacedistance_peer.cpp includes them).
#pragma once

#include <memory>
#include <vector>

namespace surfacedistance {

struct Soup {
    std::vector<double> xyz;  // x y z per vertex
    std::vector<int> tri;     // three vertex indices per triangle
};

// A soup's surface with its search tree, built once for many distance queries.
class Surface {
public:
    explicit Surface(const Soup& soup);
    ~Surface();
    // The largest distance from the points (x y z each) to the surface; infinite for no triangle.
    double Largest(const std::vector<double>& points) const;

private:
    struct Tree;
    std::unique_ptr<Tree> tree;
};

// The largest distance from the points (x y z each) to the surface of the soup.
double Largest(const std::vector<double>& points, const Soup& soup);

}  // namespace surfacedistance
