#include "mesh/pointhash.h"

#include <algorithm>
#include <cmath>

uint64_t PointHash::key(int64_t x, int64_t y, int64_t z)
{
    // Distinct cells may share a key; they then share a bucket, which only adds candidates.
    uint64_t h = (uint64_t)x * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t)y * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= (uint64_t)z * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
}

static bool finite3(const CVector &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Cell coordinate, clamped so that far-away coordinates cannot overflow the conversion.
static int64_t cellOf(double c, double cell)
{
    double f = std::floor(c / cell);
    if (f > 4.0e18) f = 4.0e18;
    if (f < -4.0e18) f = -4.0e18;
    return (int64_t)f;
}

void PointHash::Build(const CVector *first, size_t stride, int n, float radius, double cellRadii)
{
    cells.clear();
    sorted.clear();
    if (!(radius > 0.0f) || !std::isfinite(radius) || n <= 0) return;
    // Cells four radii wide by default: a query then usually looks at one or two cells per axis.
    cell = (cellRadii > 4.0 ? cellRadii : 4.0) * (double)radius;
    margin = 1.5 * (double)radius;
    std::vector<std::pair<uint64_t, int>> keyed;
    keyed.reserve((size_t)n);
    const char *base = reinterpret_cast<const char *>(first);
    for (int i = 0; i < n; i++) {
        const CVector &p = *reinterpret_cast<const CVector *>(base + stride * (size_t)i);
        if (!finite3(p)) continue;
        keyed.emplace_back(key(cellOf(p.x, cell), cellOf(p.y, cell), cellOf(p.z, cell)), i);
    }
    std::sort(keyed.begin(), keyed.end());
    sorted.resize(keyed.size());
    cells.reserve(keyed.size());
    size_t b = 0;
    for (size_t i = 0; i < keyed.size(); i++) {
        sorted[i] = keyed[i].second;
        if (i + 1 == keyed.size() || keyed[i + 1].first != keyed[i].first) {
            cells[keyed[i].first] = std::make_pair((int)b, (int)(i + 1));
            b = i + 1;
        }
    }
}

void PointHash::Query(const CVector &p, int lo, int hi, std::vector<int> &out) const
{
    if (cells.empty() || lo >= hi || !finite3(p)) return;
    int64_t x0 = cellOf(p.x - margin, cell), x1 = cellOf(p.x + margin, cell);
    int64_t y0 = cellOf(p.y - margin, cell), y1 = cellOf(p.y + margin, cell);
    int64_t z0 = cellOf(p.z - margin, cell), z1 = cellOf(p.z + margin, cell);
    size_t start = out.size();
    uint64_t seen[8];
    int nseen = 0;
    for (int64_t x = x0; x <= x1; x++)
        for (int64_t y = y0; y <= y1; y++)
            for (int64_t z = z0; z <= z1; z++) {
                uint64_t k = key(x, y, z);
                // Two of the (at most eight) cells may share a key: list their bucket once.
                bool dup = false;
                for (int s = 0; s < nseen; s++) dup = dup || seen[s] == k;
                if (dup) continue;
                if (nseen < 8) seen[nseen++] = k;
                auto it = cells.find(k);
                if (it == cells.end()) continue;
                const int *b = sorted.data() + it->second.first;
                const int *e = sorted.data() + it->second.second;
                for (const int *q = std::lower_bound(b, e, lo); q != e && *q < hi; q++) out.push_back(*q);
            }
    if (out.size() - start > 1) {
        std::sort(out.begin() + (long)start, out.end());
        out.erase(std::unique(out.begin() + (long)start, out.end()), out.end());
    }
}
