/*
 * Spreads a vertex selection to neighbouring vertices with similar normals, using a voxel grid.
 * Opening files the vertex indices into one list per cell, the growth marks the cells of the
 * selected vertices and probes outward along their common plane, and closing frees the lists. The
 * selection lives in the vertices' tag2, which is both the seed and the result. CloudGridCell
 * serves the filing as well as the probes, so both agree on where a cell lies. The box and the
 * cell counts must reach the later steps unchanged, because they give the lists their meaning and
 * number.
 */
#include "pointcloud/cloudselect.h"

#include "pointcloud/planes.h"
#include "pointcloud/planegrow.h"

#include "mesh/object3d.h"

#include <cmath>
#include <new>
#include <vector>

namespace {

bool valid(const CVector& p) { return !__nanish(p.x) && !__nanish(p.y) && !__nanish(p.z); }

// Grid coordinate of v along one axis of n cells spanning [lo, hi] (cell i at lo + i (hi - lo)
// / (n - 1)); false outside the grid (or not a number).
inline bool axisCell(float v, float lo, float hi, long long n, long long& i)
{
    const float e = hi - lo;
    // With one cell or no extent there is no scale to divide by, so the coordinate only has to lie
    // within the bounds.
    if (n <= 1 || !(e > 0.0f)) {
        i = 0;
        return v >= lo && v <= hi;
    }
    const float t = (v - lo) * (float)(n - 1) / e;
    // The negated comparisons also refuse a NaN t. With lo = 0, hi = 10 and n = 11, v = 3.7 falls
    // in cell 3, and the last cell, 10, is reached only at v = hi.
    if (!(t >= 0.0f) || !(t <= (float)(n - 1))) return false;
    i = (long long)t;
    if (i > n - 1) i = n - 1;
    return true;
}

}  // namespace

bool CloudGridCell(const CloudGrid& g, const CVector& p, long long& cell)
{
    long long ix, iy, iz;
    if (!axisCell(p.x, g.min.x, g.max.x, g.nx, ix) || !axisCell(p.y, g.min.y, g.max.y, g.ny, iy) ||
        !axisCell(p.z, g.min.z, g.max.z, g.nz, iz))
        return false;
    // z runs fastest; CloudGrowSelection takes the number apart again in this order, so the two
    // must change together.
    cell = (ix * g.ny + iy) * g.nz + iz;
    return true;
}

// Extents 1, 2, 4 with smallCells 80 ask for 80 x 160 x 320 = 4,096,000 cells, above 2^20. The
// factor cbrt(1,048,576 / 4,096,000) = 0.635 then brings the counts to 50, 101 and 203.
void CloudCellCounts(const CVector& extent, float smallCells, float thinCells, float thinOthers, long long& nx,
                     long long& ny, long long& nz)
{
    const float e[3] = {extent.x, extent.y, extent.z};
    // Two equal smallest extents satisfy neither strict test when they are x and y: extents 1, 1,
    // 5 leave s at z, and smallCells 80 gives 16, 16 and 80 cells.
    int s = 2;  // the strictly smallest extent: x if below both others, else y if below both, else z
    if (e[0] < e[1] && e[0] < e[2]) s = 0;
    else if (e[1] < e[0] && e[1] < e[2]) s = 1;
    long long n[3] = {1, 1, 1};
    // A box without extent, or with an infinite one, keeps a single cell.
    if (e[s] > 0.0f && std::isfinite(e[0]) && std::isfinite(e[1]) && std::isfinite(e[2])) {
        // Thin means below a sixteenth of both other extents. The thin axis then takes thinCells
        // and the others their extent times thinOthers, independent of the ratio. A thinCells of
        // 0, as OpenCloudSelectPlane passes, turns this case off.
        const bool thin = thinCells > 0.0f && e[s] < 0.0625f * e[(s + 1) % 3] && e[s] < 0.0625f * e[(s + 2) % 3];
        for (int k = 0; k < 3; k++) {
            // Counts follow the extent ratios, which a flat cloud makes huge: clamp before the
            // conversion, then cap the total below.
            double v = k == s ? (thin ? thinCells : smallCells)
                              : (thin ? (double)e[k] * thinOthers : (double)e[k] * smallCells / e[s]);
            if (!(v >= 1.0)) v = 1.0;
            if (v > (double)CLOUDSELECT_MAX_CELLS) v = (double)CLOUDSELECT_MAX_CELLS;
            n[k] = (long long)v;
        }
        const double total = (double)n[0] * (double)n[1] * (double)n[2];
        if (total > (double)CLOUDSELECT_MAX_CELLS) {
            const double f = std::cbrt((double)CLOUDSELECT_MAX_CELLS / total);
            for (long long& c : n) {
                c = (long long)((double)c * f);
                if (c < 1) c = 1;
            }
        }
    }
    nx = n[0];
    ny = n[1];
    nz = n[2];
}

void OpenCloudSelectPlane(CObject3D* cloud, float& radius, CList<int>*& cells, long long& nx, long long& ny,
                          long long& nz, CVector& min, CVector& max)
{
    float r2 = 0.0f;
    min.Init(10000000.0f, 10000000.0f, 10000000.0f);
    max.Init(-10000000.0f, -10000000.0f, -10000000.0f);
    bool any = false;
    for (int i = 0; i < cloud->nVertices; i++) {
        const CVector& p = cloud->Vertices[i].Stok;
        if (!valid(p)) continue;
        any = true;
        r2 = std::max(r2, p.x * p.x + p.y * p.y + p.z * p.z);
        min.Init(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
        max.Init(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
    }
    radius = std::sqrt(r2);
    // The starting box is inverted, so without a valid vertex its extents would be negative; a
    // zero box gives one empty cell instead.
    if (!any) {
        min.Init(0, 0, 0);
        max.Init(0, 0, 0);
    }
    // The radius is measured from the origin, not from the middle of the cloud: a cloud at
    // distance 100 gets a margin of about 10 on each side however small it is.
    const float grow = 0.1f * radius;
    min.Init(min.x - grow, min.y - grow, min.z - grow);
    max.Init(max.x + grow, max.y + grow, max.z + grow);
    CVector extent;
    extent.Init(max.x - min.x, max.y - min.y, max.z - min.z);
    CloudCellCounts(extent, 80.0f, 0.0f, 0.0f, nx, ny, nz);
    cells = new (std::nothrow) CList<int>[(size_t)(nx * ny * nz)];
    if (!cells) return;  // no index: the growth and the closing then do nothing
    const CloudGrid g{min, max, nx, ny, nz};
    long long c;
    for (int i = 0; i < cloud->nVertices; i++) {
        const CVector& p = cloud->Vertices[i].Stok;
        if (valid(p) && CloudGridCell(g, p, c)) cells[c].Add(i);
    }
}

// Works in two phases: the seeds' own cells are searched first, then a stack spreads the region
// from cell to cell. selected, if given, receives the newly selected vertices once each, without
// the seeds. With groupTest, vertices of a nonzero group are neither selected nor counted, though
// they may be seeds.
void CloudGrowSelection(CObject3D* cloud, CList<int>* cells, const CloudGrid& g, float threshold, bool groupTest,
                        std::vector<int>* selected)
{
    const long long total = g.nx * g.ny * g.nz;
    if (!cells || total <= 0) return;
    // 0: not marked; 1: marked, its neighbourhood still to probe; 2: marked and probed. A cell's
    // outcome depends only on its vertices' groups and normals, so the order of the probes does
    // not change the result and each marked cell is probed once.
    std::vector<unsigned char> marks((size_t)total, 0);
    CVector N;
    N.Init(0, 0, 0);
    bool any = false;
    long long c;
    for (int i = 0; i < cloud->nVertices; i++) {
        const CVertex& v = cloud->Vertices[i];
        if (!v.tag2) continue;
        any = true;
        if (CloudGridCell(g, v.Stok, c)) marks[(size_t)c] = 1;
        N.x += v.Norm.x;
        N.y += v.Norm.y;
        N.z += v.Norm.z;
    }
    if (!any) return;
    // The direction is fixed by the seeds and not updated as the selection grows, so the growth
    // cannot drift round a curved surface.
    N.Normalise();
    auto agrees = [&](const CVertex& v) { return N.x * v.Norm.x + N.y * v.Norm.y + N.z * v.Norm.z > threshold; };
    auto select = [&](int i) {
        if (!cloud->Vertices[i].tag2 && selected) selected->push_back(i);
        cloud->Vertices[i].tag2 = 1;
    };
    std::vector<long long> work;
    for (long long k = 0; k < total; k++) {
        // Seed cells belong to the region without a vote, unlike the cells reached later.
        if (marks[(size_t)k] != 1) continue;
        work.push_back(k);
        for (CElement<int>* e = cells[k].first; e; e = e->next) {
            const CVertex& v = cloud->Vertices[e->data];
            if ((!groupTest || v.group == 0) && agrees(v)) select(e->data);
        }
    }
    CVector b0, b1;
    b0.Base(N, 0);
    b1.Base(N, 1);
    // Cell sizes divide by n - 1, matching the scale in axisCell.
    const float csx = g.nx > 1 ? (g.max.x - g.min.x) / (float)(g.nx - 1) : g.max.x - g.min.x;
    const float csy = g.ny > 1 ? (g.max.y - g.min.y) / (float)(g.ny - 1) : g.max.y - g.min.y;
    const float csz = g.nz > 1 ? (g.max.z - g.min.z) / (float)(g.nz - 1) : g.max.z - g.min.z;
    while (!work.empty()) {
        const long long k = work.back();
        work.pop_back();
        if (marks[(size_t)k] != 1) continue;
        marks[(size_t)k] = 2;
        // Undoes (i ny + j) nz + l: with ny = 4 and nz = 5, k = 33 gives i = 33 / 20 = 1, j = 6 %
        // 4 = 2 and l = 3.
        const long long i = k / (g.ny * g.nz), j = (k / g.nz) % g.ny, l = k % g.nz;
        // Probes around the cell's centre: from its corner, which lies on the boundary of the
        // neighbouring cells, float rounding alone would decide whether the one-cell reach lands
        // in the next cell or back in this one, and a flat patch stopped growing on one side.
        const float cx = g.min.x + ((float)i + 0.5f) * csx, cy = g.min.y + ((float)j + 0.5f) * csy,
                    cz = g.min.z + ((float)l + 0.5f) * csz;
        for (int m = -2; m <= 2; m++)
            for (int n = -2; n <= 2; n++)
                for (int h = -1; h <= 1; h++) {
                    const float fm = (float)m * 0.5f, fn = (float)n * 0.5f, fh = (float)h * 0.5f;
                    CVector p;
                    p.Init(cx + fm * (csx * b0.x) + fn * (csx * b1.x) + fh * N.x,
                           cy + fm * (csy * b0.y) + fn * (csy * b1.y) + fh * N.y,
                           cz + fm * (csz * b0.z) + fn * (csz * b1.z) + fh * N.z);
                    long long q;
                    if (!CloudGridCell(g, p, q) || marks[(size_t)q] != 0) continue;
                    int agree = 0, disagree = 0;
                    for (CElement<int>* e = cells[q].first; e; e = e->next) {
                        const CVertex& v = cloud->Vertices[e->data];
                        if (groupTest && v.group != 0) continue;
                        if (agrees(v)) {
                            select(e->data);
                            agree++;
                        } else {
                            disagree++;
                        }
                    }
                    // A tie does not join, and an empty cell is a tie of 0 to 0, so the growth
                    // stops at gaps. A cell that loses the vote keeps its agreeing vertices
                    // selected and its mark at 0; probing it again from elsewhere gives the same
                    // result.
                    if (disagree < agree) {
                        marks[(size_t)q] = 1;
                        work.push_back(q);
                    }
                }
    }
}

void PlayCloudSelectPlane(CObject3D* cloud, float&, CList<int>*& cells, long long& nx, long long& ny, long long& nz,
                          CVector& min, CVector& max)
{
    CloudGrowSelection(cloud, cells, CloudGrid{min, max, nx, ny, nz}, 0.9f, false, nullptr);
}

void CloseCloudSelectPlane(CObject3D*, float&, CList<int>*& cells, long long& nx, long long& ny, long long& nz,
                           CVector&, CVector&)
{
    if (cells) {
        const long long total = nx * ny * nz;
        for (long long c = 0; c < total; c++) cells[c].Free();
        delete[] cells;
    }
    // Null makes a second close, or a growth after it, do nothing.
    cells = nullptr;
}

void CloudSelectPlane(CObject3D* cloud)
{
    float radius;
    CList<int>* cells = nullptr;
    long long nx, ny, nz;
    CVector min, max;
    OpenCloudSelectPlane(cloud, radius, cells, nx, ny, nz, min, max);
    PlayCloudSelectPlane(cloud, radius, cells, nx, ny, nz, min, max);
    CloseCloudSelectPlane(cloud, radius, cells, nx, ny, nz, min, max);
}

// The same growth over an index built beforehand, with the caller's threshold and with grouped
// vertices left out.
void AutoCloudSelectPlane(CObject3D* cloud, CList<int>* cells, CVector& min, CVector& max, float, long long nx,
                          long long ny, long long nz, float threshold)
{
    CloudGrowSelection(cloud, cells, CloudGrid{min, max, nx, ny, nz}, threshold, true, nullptr);
}
