#include "mesh/pointhash.h"

#include "mesh/largearrays.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

bool PointHash::Build(const CVector *first, size_t stride, int n, float radius, double cellRadii, bool (*stop)())
{
    cells.Clear();
    sorted.clear();
    auto asked = [&](int i) {
        if (!stop || i % 65536 != 0 || !stop()) return false;
        cells.Clear();
        sorted.clear();
        return true;
    };
    if (!(radius > 0.0f) || !std::isfinite(radius) || n <= 0) return true;
    // Cells four radii wide by default: a query then usually looks at one or two cells per axis.
    cell = (cellRadii > 4.0 ? cellRadii : 4.0) * (double)radius;
    margin = 1.5 * (double)radius;
    cells.Start((size_t)n);
    std::vector<int> slot;
    ReserveLarge(slot, (size_t)n);
    slot.assign((size_t)n, -1);
    const char *base = reinterpret_cast<const char *>(first);
    // The points filed in increasing order, so that every cell lists its points in increasing order.
    for (int i = 0; i < n; i++) {
        if (asked(i)) return false;
        const CVector &p = *reinterpret_cast<const CVector *>(base + stride * (size_t)i);
        if (!finite3(p)) continue;
        slot[(size_t)i] = (int)cells.Count(key(cellOf(p.x, cell), cellOf(p.y, cell), cellOf(p.z, cell)));
    }
    const int filed = cells.LayOut();
    ReserveLarge(sorted, (size_t)filed);
    sorted.resize((size_t)filed);
    for (int i = 0; i < n; i++) {
        if (asked(i)) return false;
        if (slot[(size_t)i] >= 0) sorted[(size_t)cells.Place((size_t)slot[(size_t)i])] = i;
    }
    return true;
}

int PointHash::Runs(const CVector &p, int lo, const int **head, const int **end) const
{
    if (sorted.empty() || !finite3(p)) return 0;
    int64_t x0 = cellOf(p.x - margin, cell), x1 = cellOf(p.x + margin, cell);
    int64_t y0 = cellOf(p.y - margin, cell), y1 = cellOf(p.y + margin, cell);
    int64_t z0 = cellOf(p.z - margin, cell), z1 = cellOf(p.z + margin, cell);
    uint64_t seen[RUNS_MAX];
    int nseen = 0, runs = 0;
    for (int64_t x = x0; x <= x1; x++)
        for (int64_t y = y0; y <= y1; y++)
            for (int64_t z = z0; z <= z1; z++) {
                uint64_t k = key(x, y, z);
                // Two of the cells may share a key: list their bucket once.
                bool dup = false;
                for (int s = 0; s < nseen; s++) dup = dup || seen[s] == k;
                if (dup || nseen == RUNS_MAX) continue;
                seen[nseen++] = k;
                const KeyRanges::Range &s = cells.Find(k);
                if (s.begin < 0) continue;
                const int *b = sorted.data() + s.begin;
                const int *e = sorted.data() + s.end;
                head[runs] = std::lower_bound(b, e, lo);
                end[runs] = e;
                runs++;
            }
    return runs;
}

void PointHash::Query(const CVector &p, int lo, int hi, std::vector<int> &out) const
{
    if (lo >= hi) return;
    const int *head[RUNS_MAX], *end[RUNS_MAX];
    const int runs = Runs(p, lo, head, end);
    size_t start = out.size();
    for (int r = 0; r < runs; r++)
        for (const int *q = head[r]; q != end[r] && *q < hi; q++) out.push_back(*q);
    // Distinct cells hold distinct points: sorting is enough.
    if (runs > 1 && out.size() - start > 1) std::sort(out.begin() + (long)start, out.end());
}

// Stable sort of order by its quantised keys: radix sort on 11-bit digits, skipping the digits in
// which all keys agree.
void NearSets::sortByKey()
{
    const size_t n = order.size();
    sortTmp.resize(n);
    for (int shift = 0; shift < 32; shift += 11) {
        size_t count[2049] = {0};
        for (const Keyed &o : order) count[((o.q >> shift) & 0x7FF) + 1]++;
        if (n == 0 || count[((order[0].q >> shift) & 0x7FF) + 1] == n) continue;  // one digit value: order stays
        for (int b = 0; b < 2048; b++) count[b + 1] += count[b];
        for (const Keyed &o : order) sortTmp[count[(o.q >> shift) & 0x7FF]++] = o;
        order.swap(sortTmp);
    }
}

bool NearSets::Build(const CVector *first, size_t stride, int n, float radius, size_t maxPairs)
{
    classOf.assign((size_t)(n > 0 ? n : 0), -1);
    memberStart.assign(1, 0);
    members.clear();
    nearStart.assign(1, 0);
    nearList.clear();
    if (n <= 0) return true;
    const char *base = reinterpret_cast<const char *>(first);
    auto at = [&](int i) -> const CVector & { return *reinterpret_cast<const CVector *>(base + stride * (size_t)i); };
    const double r = std::isfinite(radius) && radius > 0.0f ? (double)radius : 0.0;
    // An uneven direction, so that no common arrangement of points lies across it.
    const double dx = 0.5773502691896258, dy = 0.6172133998483676, dz = 0.5345224838248488;
    order.clear();
    if (order.capacity() < (size_t)n) ReserveLarge(order, (size_t)n);
    auto keyOf = [&](float x, float y, float z) { return dx * x + dy * y + dz * z; };
    double maxAbs = 0.0, kmin = 1e300, kmax = -1e300;
    for (int i = 0; i < n; i++) {
        const CVector &p = at(i);
        if (!finite3(p)) continue;
        order.push_back({0, p.x, p.y, p.z, i});
        const double k = keyOf(p.x, p.y, p.z);
        kmin = std::min(kmin, k), kmax = std::max(kmax, k);
        maxAbs = std::max(maxAbs, (double)std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z))));
    }
    // Float tests of squared distances below radius^2 accept points a few parts in 10^6 farther
    // than the radius; the keys are rounded to parts in 10^16 of the positions.
    const double window = r * 1.0001 + 1e-12 * maxAbs, reach2 = r * r * 1.0004 + 1e-300;
    // Keys quantised in steps of at least the window (32 bits over the whole range): points
    // within the window of each other lie at most one step apart further than the window's
    // own steps.
    const double step = std::max(std::max(window, (kmax - kmin) / 4.0e9), 1e-300);
    const uint32_t reach = (uint32_t)std::min(std::ceil(window / step) + 1.0, 4.0e9);
    for (Keyed &o : order) o.q = (uint32_t)std::min((keyOf(o.x, o.y, o.z) - kmin) / step, 4.2e9);
    // Equal positions have equal keys: sorted by key, then position, then index, each class is
    // a run and lists its members in increasing order. The keys are sorted stably (the points'
    // order stays among equal keys); a run of equal keys holding more than one position is then
    // sorted by position.
    sortByKey();
    for (size_t a = 0; a < order.size();) {
        size_t b = a + 1;
        bool mixed = false;
        while (b < order.size() && order[b].q == order[a].q) {
            mixed = mixed || !(order[b].x == order[a].x && order[b].y == order[a].y && order[b].z == order[a].z);
            b++;
        }
        if (mixed)
            std::sort(order.begin() + (long)a, order.begin() + (long)b, [](const Keyed &u, const Keyed &v) {
                if (u.x != v.x) return u.x < v.x;
                if (u.y != v.y) return u.y < v.y;
                if (u.z != v.z) return u.z < v.z;
                return u.i < v.i;
            });
        a = b;
    }
    if (members.capacity() < order.size()) ReserveLarge(members, order.size());
    std::vector<int> &first1 = runStart;  // the run of each class in order
    first1.clear();
    for (size_t a = 0; a < order.size(); a++) {
        const Keyed &o = order[a];
        if (a == 0 || !(o.x == order[a - 1].x && o.y == order[a - 1].y && o.z == order[a - 1].z)) {
            first1.push_back((int)a);
            if (a > 0) memberStart.push_back((int)members.size());
        }
        classOf[(size_t)o.i] = (int)first1.size() - 1;
        members.push_back(o.i);
    }
    memberStart.push_back((int)members.size());
    const int classes = (int)first1.size();
    pairs.clear();
    // Points crowded along the direction (a set lying across it) would make the comparisons
    // quadratic: past a budget the near classes come from cell lookups instead.
    const size_t budget = 32 * (size_t)classes + 1000000;
    size_t spent = 0;
    for (int c = 0; c < classes && spent <= budget; c++) {
        const Keyed &p = order[first1[(size_t)c]];
        for (int d = c + 1; d < classes && spent <= budget; d++) {
            const Keyed &q = order[first1[(size_t)d]];
            if (q.q - p.q > reach) break;
            spent++;
            const double ex = (double)p.x - q.x, ey = (double)p.y - q.y, ez = (double)p.z - q.z;
            if (ex * ex + ey * ey + ez * ez > reach2) continue;
            pairs.push_back({c, d});
            pairs.push_back({d, c});
            if (pairs.size() > maxPairs) return refuse();
        }
    }
    if (spent > budget) {
        pairs.clear();
        std::vector<CVector> reps((size_t)classes);
        for (int c = 0; c < classes; c++) {
            const Keyed &p = order[first1[(size_t)c]];
            reps[(size_t)c].Init(p.x, p.y, p.z);
        }
        PointHash hash;
        hash.Build(reps.data(), sizeof(CVector), classes, (float)(r * 1.0001) + 1e-30f);
        std::vector<int> cand;
        // Only the classes within the radius are kept, as the comparisons along the direction
        // keep them: the cells, four radii wide, hold many farther ones, which would make most of
        // a dense set's near lists and of their readers' work.
        for (int c = 0; c < classes; c++) {
            cand.clear();
            hash.Query(reps[(size_t)c], 0, classes, cand);
            const Keyed &p = order[first1[(size_t)c]];
            for (int d : cand) {
                const Keyed &q = order[first1[(size_t)d]];
                const double ex = (double)p.x - q.x, ey = (double)p.y - q.y, ez = (double)p.z - q.z;
                if (d != c && ex * ex + ey * ey + ez * ez <= reach2) pairs.push_back({c, d});
            }
            if (pairs.size() > maxPairs) return refuse();
        }
    }
    // Classes numbered by their first point, so that callers walking the points in order walk
    // the classes in order too.
    renum.assign((size_t)classes, -1);
    int next = 0;
    for (int i = 0; i < n; i++) {
        const int c = classOf[(size_t)i];
        if (c >= 0 && renum[(size_t)c] < 0) renum[(size_t)c] = next++;
    }
    {
        byNew.resize((size_t)classes);
        for (int c = 0; c < classes; c++) byNew[(size_t)renum[(size_t)c]] = c;
        std::vector<int> &start2 = work, &members2 = work2;
        start2.assign((size_t)classes + 1, 0);
        members2.resize(members.size());
        for (int c = 0; c < classes; c++) {
            const int o = byNew[(size_t)c];
            start2[(size_t)c + 1] = start2[(size_t)c] + (memberStart[(size_t)o + 1] - memberStart[(size_t)o]);
            std::copy(members.begin() + memberStart[(size_t)o], members.begin() + memberStart[(size_t)o + 1],
                      members2.begin() + start2[(size_t)c]);
        }
        memberStart.swap(start2);
        members.swap(members2);
        for (int &c : classOf)
            if (c >= 0) c = renum[(size_t)c];
    }
    nearStart.assign((size_t)classes + 1, 0);
    for (int c = 0; c < classes; c++) nearStart[(size_t)c + 1] = 1;  // itself
    for (const auto &pr : pairs) nearStart[(size_t)renum[(size_t)pr.first] + 1]++;
    for (int c = 0; c < classes; c++) nearStart[(size_t)c + 1] += nearStart[(size_t)c];
    nearList.resize((size_t)nearStart[(size_t)classes]);
    std::vector<int> &fill = work;
    fill.assign(nearStart.begin(), nearStart.end() - 1);
    for (int c = 0; c < classes; c++) nearList[(size_t)fill[(size_t)c]++] = c;
    for (const auto &pr : pairs) nearList[(size_t)fill[(size_t)renum[(size_t)pr.first]]++] = renum[(size_t)pr.second];
    for (int c = 0; c < classes; c++)
        if (nearStart[(size_t)c + 1] - nearStart[(size_t)c] > 1)
            std::sort(nearList.begin() + nearStart[(size_t)c], nearList.begin() + nearStart[(size_t)c + 1]);
    return true;
}

bool NearSets::refuse()
{
    pairs.clear();
    pairs.shrink_to_fit();
    classOf.assign(classOf.size(), -1);
    memberStart.assign(1, 0);
    members.clear();
    nearStart.assign(1, 0);
    nearList.clear();
    return false;
}
