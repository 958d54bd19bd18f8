// The tileability of a tile over XZ: a 2 x 2 block of copies, shifted by the tile's period in x
// and in z, welded by position; the open edges left along the shared rims (none when the tile
// repeats).
#pragma once

#include "mesh/object3d.h"
#include "modelling/boxes.h"

#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace tilecheck {

// ex, ez: the periods (the tile's extents); tol: how near two points are one, and how near a rim
// line an edge's ends must lie. Edges are counted by the welded points of their ends, whichever
// way they run and whatever the mapping.
inline int SeamOpenEdges(CObject3D* tile, float ex, float ez, float tol)
{
    CVector mn, mx;
    Box(tile, mn, mx);
    std::vector<CVector> points;
    std::map<std::array<long, 3>, std::vector<int>> cells;
    auto cellOf = [&](const CVector& p) {
        return std::array<long, 3>{std::lround(p.x / (4 * tol)), std::lround(p.y / (4 * tol)), std::lround(p.z / (4 * tol))};
    };
    auto weld = [&](const CVector& p) {
        const std::array<long, 3> c = cellOf(p);
        for (long dx = -1; dx <= 1; dx++)
            for (long dy = -1; dy <= 1; dy++)
                for (long dz = -1; dz <= 1; dz++) {
                    auto it = cells.find({c[0] + dx, c[1] + dy, c[2] + dz});
                    if (it == cells.end()) continue;
                    for (int k : it->second)
                        if (std::fabs(points[(size_t)k].x - p.x) < tol && std::fabs(points[(size_t)k].y - p.y) < tol &&
                            std::fabs(points[(size_t)k].z - p.z) < tol)
                            return k;
                }
        points.push_back(p);
        cells[c].push_back((int)points.size() - 1);
        return (int)points.size() - 1;
    };
    std::map<std::pair<int, int>, int> edges;
    for (int c = 0; c < 4; c++) {
        const float sx = (float)(c & 1) * ex, sz = (float)(c >> 1) * ez;
        std::vector<int> at((size_t)tile->nVertices);
        for (int i = 0; i < tile->nVertices; i++) {
            CVector p = tile->Vertices[i].Stok;
            p.x += sx;
            p.z += sz;
            at[(size_t)i] = weld(p);
        }
        for (int j = 0; j < tile->nFaces; j++) {
            const CFace& f = tile->Faces[j];
            const int v[3] = {at[(size_t)f.v0], at[(size_t)f.v1], at[(size_t)f.v2]};
            for (int k = 0; k < 3; k++) {
                const int a = v[k], b = v[(k + 1) % 3];
                if (a != b) edges[{std::min(a, b), std::max(a, b)}]++;
            }
        }
    }
    const float seamX = mn.x + ex, seamZ = mn.z + ez;
    auto onSeam = [&](const CVector& a, const CVector& b) {
        return (std::fabs(a.x - seamX) < tol && std::fabs(b.x - seamX) < tol) ||
               (std::fabs(a.z - seamZ) < tol && std::fabs(b.z - seamZ) < tol);
    };
    int open = 0;
    for (const auto& e : edges)
        if (e.second == 1 && onSeam(points[(size_t)e.first.first], points[(size_t)e.first.second])) open++;
    return open;
}

}  // namespace tilecheck
