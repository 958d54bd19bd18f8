// Buckets of point indices by cubic cell, so that the points lying within a radius of a position
// can be listed without comparing against every point. The welds, the coincident-vertex table and
// the smoothing of seams use it to give exactly the answers of their all-pairs definitions (they
// still apply their own tests, in index order, to the candidates) in close to linear time.
#pragma once

#include "core/maths.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class PointHash {
public:
    // Files n points read at `first`, `stride` bytes apart. Every point closer than `radius` to a
    // query position is listed by Query; farther ones may be listed too. Points with a
    // coordinate that is not finite are not filed (no distance test can accept them). A radius
    // that is not above 0 or not finite files nothing: Query then lists nothing. Cells are
    // `cellRadii` radii wide: where the points lie far apart compared with the radius (copies of
    // points matched within a small tolerance), wide cells let most queries look at one cell.
    void Build(const CVector *first, size_t stride, int n, float radius, double cellRadii = 4.0);
    // Appends to out, in increasing order, the filed indices in [lo, hi) that may lie within the
    // radius of p.
    void Query(const CVector &p, int lo, int hi, std::vector<int> &out) const;
    bool Empty() const { return cells.empty(); }

private:
    double cell = 0.0;
    double margin = 0.0;
    std::vector<int> sorted;  // point indices grouped by cell key, increasing within a cell
    std::unordered_map<uint64_t, std::pair<int, int>> cells;  // key -> [begin, end) in sorted

    static uint64_t key(int64_t x, int64_t y, int64_t z);
};
