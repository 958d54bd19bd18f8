// Lookups of the vertex grid: the vertices listed around a point or over a box. Cell coordinates
// follow the listing rule of Affect (coordinate clamped to the box, then truncated); an axis of
// zero size maps to cell 0 rather than dividing by zero. An axis that Affect left with no cell
// folds its rows onto the same entries; the lookups read that axis as one cell and visit each
// folded entry once, so they find every vertex Affect listed.
#include "mesh/grid.h"

#include <algorithm>
#include <unordered_set>

namespace {

// One formula for listing and both lookups: a box lookup rounding with the reciprocal of the
// size put a vertex at the box's corner in another cell than the one it was listed in.
int cellOn(float c, float mn, float mx, int n, float size)
{
    if (n <= 1 || !(size > 0.0f)) return 0;
    if (c < mn) c = mn;
    if (c > mx) c = mx;
    float f = (c - mn) * (float)(n - 1) / size;
    if (!(f >= 0.0f)) return 0;  // not a number
    int k = (int)f;
    return k < n - 1 ? k : n - 1;
}

// Appends the lists of the cells of the ranges, x outer and z inner, up to capacity entries;
// -1 once `stop` (null: never asked; asked every 65,536 entries) says so.
int gather(GridObject3D &g, int *out, int capacity, const int lo[3], const int hi[3], bool (*stop)() = nullptr)
{
    int n = 0;
    const bool folded = g.nx <= 0 || g.ny <= 0 || g.nz <= 0;
    std::unordered_set<int> seen;
    for (int x = lo[0]; x <= hi[0]; x++)
        for (int y = lo[1]; y <= hi[1]; y++)
            for (int z = lo[2]; z <= hi[2]; z++) {
                const int entry = (z * g.ny + y) * g.nx + x;
                if (folded && !seen.insert(entry).second) continue;
                for (int v : g.Cell(entry)) {
                    if (n >= capacity) return n;
                    if (stop && n % 65536 == 0 && stop()) return -1;
                    out[n++] = v;
                }
            }
    return n;
}

}  // namespace

int GridObject3D::GetList(int *out, CVector &p, int capacity)
{
    const int c[3] = {cellOn(p.x, Min.x, Max.x, nx, Size.x), cellOn(p.y, Min.y, Max.y, ny, Size.y),
                      cellOn(p.z, Min.z, Max.z, nz, Size.z)};
    const int n[3] = {std::max(nx, 1), std::max(ny, 1), std::max(nz, 1)};
    int lo[3], hi[3];
    for (int k = 0; k < 3; k++) {
        lo[k] = std::max(c[k] - 1, 0);
        hi[k] = std::min(c[k] + 1, n[k] - 1);
        if (hi[k] < lo[k]) return 0;
    }
    return gather(*this, out, capacity, lo, hi);
}

int GridObject3D::GetList(int *out, CVector &a, CVector &b, int capacity) { return GetList(out, a, b, capacity, nullptr); }

int GridObject3D::GetList(int *out, CVector &a, CVector &b, int capacity, bool (*stop)())
{
    const int n[3] = {std::max(nx, 1), std::max(ny, 1), std::max(nz, 1)};
    const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    const float mn[3] = {Min.x, Min.y, Min.z}, mx[3] = {Max.x, Max.y, Max.z}, sz[3] = {Size.x, Size.y, Size.z};
    int lo[3], hi[3];
    for (int k = 0; k < 3; k++) {
        lo[k] = cellOn(pa[k], mn[k], mx[k], n[k], sz[k]);
        hi[k] = cellOn(pb[k], mn[k], mx[k], n[k], sz[k]);
        if (lo[k] > hi[k]) return 0;
    }
    return gather(*this, out, capacity, lo, hi, stop);
}
