/*
 * Selects vertices to clean out of a cloud: those in sparse surroundings, those whose normal is
 * rare in their cell, and dark ones. The functions set tag2 and never clear it, so their results
 * add to a selection already there. The first two bin the vertices in a voxel grid, change nothing
 * when it cannot be built, and pass over vertices whose position is not finite.
 */
#include "pointcloud/cloudclean.h"

#include "pointcloud/voxelgrid.h"

#include "core/framestate.h"
#include "mesh/object3d.h"

#include <cmath>
#include <new>
#include <vector>

void SelectDensityVertices(CObject3D* cloud, int n, int shift)
{
    // An integer division: n = 9 gives 9 without shift and 4 with shift = 1.
    const int t = n / (shift + 1);
    VoxelGrid g;
    if (!BuildVoxelGrid(cloud, nullptr, 100, g)) return;
    std::vector<int> counts;
    try {
        counts.assign((size_t)g.cells(), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    long long ix, iy, iz;
    for (int i = 0; i < cloud->nVertices; i++) {
        if (!VoxelFinite(cloud->Vertices[i].Stok)) continue;
        VoxelCellOf(g, cloud->Vertices[i].Stok, ix, iy, iz);
        counts[(size_t)VoxelLinear(g, ix, iy, iz)]++;
    }
    for (int i = 0; i < cloud->nVertices; i++) {
        if (!VoxelFinite(cloud->Vertices[i].Stok)) continue;
        VoxelCellOf(g, cloud->Vertices[i].Stok, ix, iy, iz);
        int& own = counts[(size_t)VoxelLinear(g, ix, iy, iz)];
        if (own <= 0) continue;
        int dense = 0;
        for (long long x = ix - 1; x <= ix + 1; x++)
            for (long long y = iy - 1; y <= iy + 1; y++)
                for (long long z = iz - 1; z <= iz + 1; z++) {
                    if ((x == ix && y == iy && z == iz) || x < 0 || y < 0 || z < 0 || x >= g.nx || y >= g.ny ||
                        z >= g.nz)
                        continue;
                    if (counts[(size_t)VoxelLinear(g, x, y, z)] > t) dense++;
                }
        // own refers into counts, so a dropped cell reads as 0 when its neighbours are tested
        // later, and the result depends on the vertex order. A kept cell is tested again for each
        // further vertex in it.
        if (shift ? dense < 8 : dense == 0) own = 0;
    }
    for (int i = 0; i < cloud->nVertices; i++) {
        if (!VoxelFinite(cloud->Vertices[i].Stok)) continue;
        VoxelCellOf(g, cloud->Vertices[i].Stok, ix, iy, iz);
        if (counts[(size_t)VoxelLinear(g, ix, iy, iz)] == 0) cloud->Vertices[i].tag2 = 1;
    }
}

void SelectNormalDensityVertices(CObject3D* cloud, int n, int k)
{
    VoxelGrid g;
    if (!BuildVoxelGrid(cloud, nullptr, 65, g)) return;
    std::vector<std::vector<int>> cells;
    // -1 stays for a vertex without a finite position, which the direction loop then skips.
    std::vector<long long> cellOfVertex((size_t)cloud->nVertices, -1);
    try {
        cells.resize((size_t)g.cells());
    } catch (const std::bad_alloc&) {
        return;
    }
    long long ix, iy, iz;
    for (int i = 0; i < cloud->nVertices; i++) {
        if (!VoxelFinite(cloud->Vertices[i].Stok)) continue;
        VoxelCellOf(g, cloud->Vertices[i].Stok, ix, iy, iz);
        cellOfVertex[(size_t)i] = VoxelLinear(g, ix, iy, iz);
        cells[(size_t)cellOfVertex[(size_t)i]].push_back(i);
    }
    const float pi = 3.14159265358979f;
    for (int a = 0; a < 8; a++)
        for (int b = 0; b < 6; b++) {
            // Eight headings 45 degrees apart, at six elevations from -90 to 60 degrees. Straight
            // up has no direction of its own, but the highest ring catches it: sin 60 = 0.866 is
            // above the limit of 0.8.
            const float th = (float)a * pi / 4.0f, ph = (float)b * pi / 6.0f - pi / 2.0f;
            CVector d;
            d.Init(std::cos(ph) * std::cos(th), std::sin(ph), std::cos(ph) * std::sin(th));
            for (int i = 0; i < cloud->nVertices; i++) {
                const CVector& m = cloud->Vertices[i].Norm;
                cloud->Vertices[i].tag = m.x * d.x + m.y * d.y + m.z * d.z > 0.8f ? 1 : 0;
            }
            for (int i = 0; i < cloud->nVertices; i++) {
                CVertex& v = cloud->Vertices[i];
                if (v.tag != 1 || cellOfVertex[(size_t)i] < 0) continue;
                int same = 0, other = 0;
                for (int j : cells[(size_t)cellOfVertex[(size_t)i]]) {
                    if (j == i) continue;
                    if (cloud->Vertices[j].tag) same++;
                    else other++;
                }
                // The vertex itself is in neither count, so one alone in its cell is selected for
                // any k above 0. The ratio is an integer division: n = 4 and other = 14 give 3, so
                // same = 2 is too few. n = 0 turns that test off and avoids dividing by zero.
                if (same < k || (n != 0 && same < other / n)) {
                    v.tag2 = 1;
                    // Shift pulls the rare normal toward the direction, as the editor's command does.
                    if (TabKeys[329]) {
                        // The tags of this direction are already set, so the turned normal counts
                        // only from the next direction on.
                        v.Norm.Init(v.Norm.x + d.x, v.Norm.y + d.y, v.Norm.z + d.z);
                        v.Norm.Normalise();
                    }
                }
            }
        }
}

void SelectIntensityVertices(CObject3D* cloud, float threshold)
{
    for (int i = 0; i < cloud->nVertices; i++) {
        const CVertex& v = cloud->Vertices[i];
        // The weights add up to 1: a grey of 0.5 gives 0.5, pure green gives 0.6. A NaN colour
        // fails the comparison and is not selected.
        if (0.3f * v.Diffuse.r + 0.6f * v.Diffuse.g + 0.1f * v.Diffuse.b < threshold) cloud->Vertices[i].tag2 = 1;
    }
}
