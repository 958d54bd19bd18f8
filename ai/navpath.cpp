// Waypoint graphs over walkable faces.
#include "ai/navpath.h"

#include "ai/walkable.h"
#include "ai/waypoints.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <emmintrin.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Nothing at or beyond this distance or cost counts, as for the waypoint solver.
constexpr float FAR_AWAY = 1000000.0f;
constexpr float NAV_NONE = std::numeric_limits<float>::infinity();

float distance(const CVector& a, const CVector& b) { return std::sqrt(vdist2(a, b)); }

// The estimate of the cost left from a point stays under the cost left, whatever the rounding
// of the sums, which keeps the cheapest way exact. On a graph whose links all have a length the
// rounding a way's sums gather is bounded (see stopSlack), and the estimate is the bound itself
// less the rounding of its own arithmetic; otherwise it is a little under the bound.
constexpr float ESTIMATE = 0.999f;
constexpr float ESTIMATE_BOUNDED = 1.0f - 1e-6f;

// How far above the goal's cost c the least queued sum may be before the search stops. A way of
// cost c has at most c / shortest links (each at least that long), and each sum along it is
// rounded by at most 2^-24 c, so the cost a point has on it plus the true cost left falls short
// of c by at most 2^-24 c * c / shortest (doubled for the bound's own rounding), and the queued
// sum itself is rounded by another 2^-24 c. Past that slack no queued point can still lead to
// the goal at cost c. Without a shortest length, no slack (the estimate then keeps the margin).
float stopSlack(float c, float shortest)
{
    if (!(shortest > 0.0f)) return 0.0f;
    const double d = std::ldexp((double)c, -24);
    if (!(d < 0.5 * shortest)) return std::numeric_limits<float>::infinity();
    return (float)(2.0 * d * (double)c / ((double)shortest - d) + 4.0 * d);
}

// The open list is a heap of four children a node: half the levels of a binary one, and a
// node's children share a cache line.
void pushOpen(std::vector<NavQuery::Open>& h, NavQuery::Open e)
{
    size_t i = h.size();
    h.push_back(e);
    NavQuery::Open* H = h.data();
    while (i > 0) {
        const size_t p = (i - 1) / 4;
        if (!(e.f < H[p].f)) break;
        H[i] = H[p];
        i = p;
    }
    H[i] = e;
}

NavQuery::Open popOpen(std::vector<NavQuery::Open>& h)
{
    const NavQuery::Open top = h[0];
    const NavQuery::Open last = h.back();
    h.pop_back();
    const size_t n = h.size();
    if (n == 0) return top;
    NavQuery::Open* H = h.data();
    size_t i = 0;
    for (;;) {
        const size_t c0 = 4 * i + 1;
        if (c0 >= n) break;
        size_t c;
        if (c0 + 4 <= n) {
            // Two pairs and their winners, by selection rather than jumps: which child is least
            // is not predictable.
            // (Written as sums and masks: the compiler turns the conditional forms into jumps.)
            const size_t x = c0 + (size_t)(H[c0 + 1].f < H[c0].f);
            const size_t y = c0 + 2 + (size_t)(H[c0 + 3].f < H[c0 + 2].f);
            c = x ^ ((x ^ y) & ((size_t)0 - (size_t)(H[y].f < H[x].f)));
        } else {
            c = c0;
            for (size_t k = c0 + 1; k < n; k++)
                if (H[k].f < H[c].f) c = k;
        }
        if (!(H[c].f < last.f)) break;
        H[i] = H[c];
        i = c;
    }
    H[i] = last;
    return top;
}

// The graph build's working tables, kept from one build to the next.
struct BuildWork {
    // An edge by its corners (the lower id in the high half) and the first two places of it
    // (3 f + e: face f's edge from corner e to the next), with the count of its places.
    struct Edge {
        uint64_t key;
        int first, second, count;
    };
    std::vector<int> slot, id, centroid, edgeSlot, shared;
    std::vector<Edge> edge;  // in the order first met
    std::vector<CVector> points;
    std::vector<AstarLink> links;
    std::vector<NavEdge> edges;
    std::vector<int> fill, entry, cellOf;  // IndexNavGraph's
};

// A table of 2^bits slots for n keys: at least twice as many slots, at least 16.
int tableBits(size_t n)
{
    int bits = 4;
    while (((size_t)1 << bits) < 2 * n) bits++;
    return bits;
}

// The slot a hash starts at: its high bits, which a product mixes best.
size_t slotOf(uint64_t h, int bits) { return (size_t)((h * 0x9E3779B97F4A7C15ull) >> (64 - bits)); }

thread_local BuildWork buildWork;

// A working table of more entries than this is freed after a build, not kept for the next.
constexpr size_t KEPT_ENTRIES = 1 << 16;

template <class T>
void freeLarge(std::vector<T>& v)
{
    if (v.capacity() > KEPT_ENTRIES) std::vector<T>().swap(v);
}

void freeLarge(BuildWork& w)
{
    freeLarge(w.slot);
    freeLarge(w.id);
    freeLarge(w.centroid);
    freeLarge(w.edgeSlot);
    freeLarge(w.shared);
    freeLarge(w.edge);
    freeLarge(w.points);
    freeLarge(w.links);
    freeLarge(w.edges);
    freeLarge(w.fill);
    freeLarge(w.entry);
    freeLarge(w.cellOf);
}

}  // namespace

bool BuildNavGraph(CObject3D* o, NavGraph& g, int maxPoints, int maxLinks)
{
    g = NavGraph();
    MarkWalkableFaces(o);
    const size_t nv = (size_t)std::max(o->nVertices, 0), nf = (size_t)std::max(o->nFaces, 0);
    // Corners by position, numbered in the order they first appear (meshes that repeat a corner
    // for its mapping still share the edge): a table of the first vertex at each position, open
    // addressing on the coordinates' bits (a zero of either sign hashed as one, as they compare).
    BuildWork& w = buildWork;
    const int cornerBits = tableBits(nv);
    const size_t cornerMask = ((size_t)1 << cornerBits) - 1;
    w.slot.assign(cornerMask + 1, -1);
    w.id.resize(nv);
    int corners = 0;
    for (size_t i = 0; i < nv; i++) {
        const CVector p = o->Vertices[i].Calc;
        uint32_t bits[3];
        const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
        std::memcpy(bits, c, sizeof bits);
        const uint64_t h = ((uint64_t)bits[0] << 32 | bits[1]) ^ ((uint64_t)bits[2] * 0xC2B2AE3D27D4EB4Full);
        for (size_t at = slotOf(h, cornerBits);; at = (at + 1) & cornerMask) {
            const int v = w.slot[at];
            if (v < 0) {
                w.slot[at] = (int)i;
                w.id[i] = corners++;
                break;
            }
            const CVector& q = o->Vertices[v].Calc;
            if (q.x == p.x && q.y == p.y && q.z == p.z) {
                w.id[i] = w.id[(size_t)v];
                break;
            }
        }
    }

    // A point at each walkable face's centroid, in face order, and each face's edges by their
    // corners, found again by a table of them (open addressing), with the faces that have them.
    std::vector<int>& centroid = w.centroid;
    centroid.assign(nf, -1);
    size_t np = 0;
    for (size_t f = 0; f < nf; f++) np += o->Faces[f].tag ? 1 : 0;
    // At most a point a face and one an edge two faces share, two links each of those.
    const size_t mostPoints = np + 3 * np / 2;
    if (w.points.size() < mostPoints) w.points.resize(mostPoints);
    if (w.links.size() < 3 * np) w.links.resize(3 * np);
    const int edgeBits = tableBits(3 * np);
    const size_t edgeMask = ((size_t)1 << edgeBits) - 1;
    w.edgeSlot.assign(edgeMask + 1, -1);
    w.edge.clear();
    CVector* point = w.points.data();
    int* slot = w.edgeSlot.data();
    np = 0;
    for (size_t f = 0; f < nf; f++) {
        const CFace& F = o->Faces[f];
        if (!F.tag) continue;
        centroid[f] = (int)np;
        point[np++] = vscale(vadd(vadd(F.p0->Calc, F.p1->Calc), F.p2->Calc), 1.0f / 3.0f);
        const int v[3] = {w.id[(size_t)F.v0], w.id[(size_t)F.v1], w.id[(size_t)F.v2]};
        for (int e = 0; e < 3; e++) {
            int a = v[e], b = v[e == 2 ? 0 : e + 1];
            if (a == b) continue;
            if (a > b) std::swap(a, b);
            const uint64_t key = (uint64_t)a << 32 | (uint32_t)b;
            const int place = 3 * (int)f + e;
            for (size_t at = slotOf(key, edgeBits);; at = (at + 1) & edgeMask) {
                if (slot[at] < 0) {
                    slot[at] = (int)w.edge.size();
                    w.edge.push_back({key, place, -1, 1});
                    break;
                }
                BuildWork::Edge& E = w.edge[(size_t)slot[at]];
                if (E.key == key) {
                    if (E.count++ == 1) E.second = place;
                    break;
                }
            }
        }
    }
    // The edges shared by exactly two walkable faces (a seam of three or more is no floor), in
    // the order of their corners.
    const BuildWork::Edge* edge = w.edge.data();
    w.shared.clear();
    for (size_t i = 0; i < w.edge.size(); i++)
        if (edge[i].count == 2 && edge[i].first / 3 != edge[i].second / 3) w.shared.push_back((int)i);
    std::sort(w.shared.begin(), w.shared.end(), [edge](int x, int y) { return edge[x].key < edge[y].key; });
    // A point at the midpoint of each, linked to both faces' centroids.
    AstarLink* link = w.links.data();
    size_t nl = 0;
    for (int i : w.shared) {
        const BuildWork::Edge& E = edge[i];
        // The edge's ends as the first face has them.
        const int f0 = E.first / 3, e = E.first % 3;
        const CFace& F = o->Faces[f0];
        const CVertex* corner[3] = {F.p0, F.p1, F.p2};
        const int m = (int)np;
        point[np++] = vscale(vadd(corner[e]->Calc, corner[e == 2 ? 0 : e + 1]->Calc), 0.5f);
        link[nl++] = {centroid[(size_t)f0], m};
        link[nl++] = {centroid[(size_t)(E.second / 3)], m};
    }
    g.points.assign(point, point + np);
    g.links.assign(link, link + nl);
    g.npoints = (int)g.points.size();
    g.nlinks = (int)g.links.size();
    if (g.npoints > maxPoints || g.nlinks > maxLinks) {
        g.points.clear();
        g.links.clear();
        freeLarge(w);
        return false;
    }
    IndexNavGraph(g);
    return true;
}

void IndexNavGraph(NavGraph& g)
{
    const size_t n = g.points.size();
    g.first.assign(n + 1, 0);
    for (const AstarLink& l : g.links) {
        g.first[(size_t)l.a + 1]++;
        if (l.b != l.a) g.first[(size_t)l.b + 1]++;
    }
    for (size_t i = 0; i < n; i++) g.first[i + 1] += g.first[i];
    const size_t m = (size_t)g.first[n];
    std::vector<NavEdge>& scratch = buildWork.edges;
    if (scratch.size() < m) scratch.resize(m);
    std::vector<int>& fill = buildWork.fill;
    fill.assign(g.first.begin(), g.first.end() - 1);
    // Each link's entries: at its first point, and at its second (the same for a link from a
    // point to itself).
    std::vector<int>& entry = buildWork.entry;
    entry.resize(2 * g.links.size());
    NavEdge* edges = scratch.data();
    float shortest = 0.0f;
    bool lengths = !g.links.empty();
    // Links in their order, so each point's run keeps the order the solver tries them in.
    for (int k = 0; k < (int)g.links.size(); k++) {
        const AstarLink& l = g.links[(size_t)k];
        const float len = distance(g.points[(size_t)l.a], g.points[(size_t)l.b]);
        if (!(len > 0.0f) || !std::isfinite(len)) lengths = false;
        else if (k == 0 || len < shortest) shortest = len;
        const int at = fill[(size_t)l.a]++;
        edges[at] = NavEdge{l.b, k, len, -1};
        entry[2 * (size_t)k] = entry[2 * (size_t)k + 1] = at;
        if (l.b != l.a) {
            const int back = fill[(size_t)l.b]++;
            edges[back] = NavEdge{l.a, k, len, -1};
            entry[2 * (size_t)k + 1] = back;
        }
    }
    g.shortestLink = lengths ? shortest : 0.0f;
    // The way on through a point of two links: for the entry that arrives by one link, the
    // point's entry of the other.
    for (size_t v = 0; v < n; v++) {
        const int p = g.first[v];
        if (g.first[v + 1] - p != 2) continue;
        for (int q = p; q < p + 2; q++) {
            const int k = edges[q].link;
            const int next = edges[p].link == k ? p + 1 : p;
            const AstarLink& l = g.links[(size_t)k];
            if ((size_t)l.b == v) edges[entry[2 * (size_t)k]].next = next;
            if ((size_t)l.a == v) edges[entry[2 * (size_t)k + 1]].next = next;
        }
    }
    g.edges.assign(edges, edges + m);

    // The grid: about two points a cell, cells as near to cubes as the box allows; none for a
    // graph a scan searches.
    g.cellFirst.clear();
    g.cellPoints.clear();
    g.gridSize[0] = g.gridSize[1] = g.gridSize[2] = 0;
    if (n <= NAV_SCAN_POINTS) {
        freeLarge(buildWork);
        return;
    }
    CVector lo = vmake(0, 0, 0), hi = vmake(0, 0, 0);
    bool any = false;
    for (const CVector& p : g.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        if (!any) lo = hi = p;
        any = true;
        lo = vmake(p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y, p.z < lo.z ? p.z : lo.z);
        hi = vmake(p.x > hi.x ? p.x : hi.x, p.y > hi.y ? p.y : hi.y, p.z > hi.z ? p.z : hi.z);
    }
    if (!any) {
        freeLarge(buildWork);
        return;
    }
    const double extent[3] = {(double)hi.x - lo.x, (double)hi.y - lo.y, (double)hi.z - lo.z};
    double volume = 1.0;
    int axes = 0;
    for (double e : extent)
        if (e > 0.0) volume *= e, axes++;
    const double side = axes ? std::pow(volume / std::fmax(1.0, 0.5 * (double)n), 1.0 / axes) : 1.0;
    float cell[3];
    for (int a = 0; a < 3; a++) {
        const int dim = extent[a] > 0.0 ? (int)std::fmin(1024.0, std::fmax(1.0, std::ceil(extent[a] / side))) : 1;
        g.gridSize[a] = dim;
        cell[a] = extent[a] > 0.0 ? (float)(extent[a] / dim) : 1.0f;
    }
    g.gridLow = lo;
    g.gridCell = vmake(cell[0], cell[1], cell[2]);
    const size_t cells = (size_t)g.gridSize[0] * (size_t)g.gridSize[1] * (size_t)g.gridSize[2];
    std::vector<int>& cellOf = buildWork.cellOf;
    cellOf.assign(n, -1);
    g.cellFirst.assign(cells + 1, 0);
    for (size_t i = 0; i < n; i++) {
        const CVector& p = g.points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        int c[3];
        const float v[3] = {p.x - lo.x, p.y - lo.y, p.z - lo.z};
        for (int a = 0; a < 3; a++) c[a] = std::min(g.gridSize[a] - 1, std::max(0, (int)(v[a] / cell[a])));
        cellOf[i] = (c[0] * g.gridSize[1] + c[1]) * g.gridSize[2] + c[2];
        g.cellFirst[(size_t)cellOf[i] + 1]++;
    }
    for (size_t c = 0; c < cells; c++) g.cellFirst[c + 1] += g.cellFirst[c];
    g.cellPoints.resize((size_t)g.cellFirst[cells]);
    std::vector<int>& put = buildWork.fill;
    put.assign(g.cellFirst.begin(), g.cellFirst.end() - 1);
    for (size_t i = 0; i < n; i++)
        if (cellOf[i] >= 0) g.cellPoints[(size_t)put[(size_t)cellOf[i]]++] = (int)i;
    freeLarge(buildWork);
}

void NavGraphLandmarks(NavGraph& g, int k)
{
    const size_t n = g.points.size();
    k = std::max(0, std::min({k, 16, (int)n}));
    g.landmarks = 0;
    g.landmarkCost.clear();
    if (k == 0 || g.first.size() != n + 1) return;
    const double INF = std::numeric_limits<double>::infinity();
    // Costs in double precision: their own rounding then stays far inside the estimate's margin.
    std::vector<double> dist(n), nearest(n, INF);
    using Item = std::pair<double, int>;
    std::vector<Item> heap;
    auto search = [&](int from) {
        std::fill(dist.begin(), dist.end(), INF);
        dist[(size_t)from] = 0.0;
        heap.assign(1, {0.0, from});
        auto later = [](const Item& x, const Item& y) { return x.first > y.first; };
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const Item t = heap.back();
            heap.pop_back();
            if (t.first > dist[(size_t)t.second]) continue;
            for (int e = g.first[(size_t)t.second]; e < g.first[(size_t)t.second + 1]; e++) {
                const double c = t.first + (double)g.edges[(size_t)e].length;
                const size_t v = (size_t)g.edges[(size_t)e].other;
                if (c < dist[v]) {
                    dist[v] = c;
                    heap.push_back({c, (int)v});
                    std::push_heap(heap.begin(), heap.end(), later);
                }
            }
        }
    };
    // The farthest point reached (the lowest index among equals), or -1.
    auto farthest = [&](const std::vector<double>& d) {
        int best = -1;
        for (size_t i = 0; i < n; i++)
            if (std::isfinite(d[i]) && (best < 0 || d[i] > d[(size_t)best])) best = (int)i;
        return best;
    };
    search(0);
    int next = farthest(dist);
    g.landmarkCost.assign(n * (size_t)k, std::numeric_limits<float>::infinity());
    for (int l = 0; l < k && next >= 0; l++) {
        search(next);
        for (size_t i = 0; i < n; i++) {
            // Rounded down: a cost never grows by its storage.
            float c = (float)dist[i];
            if ((double)c > dist[i]) c = std::nextafter(c, 0.0f);
            g.landmarkCost[i * (size_t)k + (size_t)l] = std::isfinite(dist[i]) ? c : std::numeric_limits<float>::infinity();
            nearest[i] = std::fmin(nearest[i], dist[i]);
        }
        next = farthest(nearest);
        if (next >= 0 && nearest[(size_t)next] == 0.0) next = -1;  // every point is a landmark
        g.landmarks = l + 1;
    }
    // Fewer landmarks than asked (a small graph): the table keeps k columns, the unused ones
    // unbounded, which the estimate skips.
    if (g.landmarks < k) {
        std::vector<float> packed(n * (size_t)g.landmarks);
        for (size_t i = 0; i < n; i++)
            for (int l = 0; l < g.landmarks; l++)
                packed[i * (size_t)g.landmarks + (size_t)l] = g.landmarkCost[i * (size_t)k + (size_t)l];
        g.landmarkCost.swap(packed);
    }
}

int NavGraphNearest(const NavGraph& g, const float* p)
{
    if (!p || g.first.size() != g.points.size() + 1) return -1;
    const CVector q = vmake(p[0], p[1], p[2]);
    if (g.points.size() <= NAV_SCAN_POINTS) {
        // The squares of the distances, four points at a time (the same operations in the same
        // order as one at a time: x, y and z apart, then x^2 + y^2 + z^2), their least (a minimum
        // is exact in any order, and a square is never -0), then the first point whose distance
        // is the least square's root.
        const CVector* pts = g.points.data();
        const size_t n = g.points.size();
        alignas(16) float d2[NAV_SCAN_POINTS];
        const __m128 q0 = _mm_setr_ps(q.x, q.y, q.z, q.x), q1 = _mm_setr_ps(q.y, q.z, q.x, q.y),
                     q2 = _mm_setr_ps(q.z, q.x, q.y, q.z);
        __m128 least = _mm_set1_ps(NAV_NONE);
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const float* f = &pts[i].x;
            __m128 s0 = _mm_sub_ps(_mm_loadu_ps(f), q0), s1 = _mm_sub_ps(_mm_loadu_ps(f + 4), q1),
                   s2 = _mm_sub_ps(_mm_loadu_ps(f + 8), q2);
            s0 = _mm_mul_ps(s0, s0);
            s1 = _mm_mul_ps(s1, s1);
            s2 = _mm_mul_ps(s2, s2);
            // s0 = x0 y0 z0 x1, s1 = y1 z1 x2 y2, s2 = z2 x3 y3 z3 (squared): by axis.
            const __m128 x = _mm_shuffle_ps(s0, _mm_shuffle_ps(s1, s2, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
            const __m128 y = _mm_shuffle_ps(_mm_shuffle_ps(s0, s1, _MM_SHUFFLE(0, 0, 1, 1)),
                                            _mm_shuffle_ps(s1, s2, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 z = _mm_shuffle_ps(_mm_shuffle_ps(s0, s1, _MM_SHUFFLE(1, 1, 2, 2)),
                                            _mm_shuffle_ps(s2, s2, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 d = _mm_add_ps(_mm_add_ps(x, y), z);
            _mm_store_ps(d2 + i, d);
            least = _mm_min_ps(d, least);  // d < least ? d : least, lane by lane
        }
        alignas(16) float lane[4];
        _mm_store_ps(lane, least);
        float best2 = std::min(std::min(lane[0], lane[1]), std::min(lane[2], lane[3]));
        for (; i < n; i++) {
            d2[i] = vdist2(pts[i], q);
            best2 = d2[i] < best2 ? d2[i] : best2;
        }
        const float best = std::sqrt(best2);
        if (!(best < FAR_AWAY)) return -1;
        // Squares within a millionth of the least may share its root.
        const float near = best2 * 1.000001f;
        const __m128 near4 = _mm_set1_ps(near);
        for (i = 0; i + 4 <= n; i += 4)
            for (int m = _mm_movemask_ps(_mm_cmple_ps(_mm_load_ps(d2 + i), near4)); m; m &= m - 1) {
                const size_t k = i + (size_t)__builtin_ctz((unsigned)m);
                if (std::sqrt(d2[k]) == best) return (int)k;
            }
        for (; i < n; i++)
            if (d2[i] <= near && std::sqrt(d2[i]) == best) return (int)i;
        return -1;  // not reached: the least square's own point is found
    }
    if (g.cellFirst.empty()) return -1;
    // The nearest by the distances the solver compares (two squares may have one root), the
    // lowest index among equals: the point its scan in index order keeps.
    float best = FAR_AWAY, best2 = std::numeric_limits<float>::infinity();
    int found = -1;
    const CVector* pts = g.points.data();
    const float qv[3] = {q.x, q.y, q.z}, low[3] = {g.gridLow.x, g.gridLow.y, g.gridLow.z},
                cell[3] = {g.gridCell.x, g.gridCell.y, g.gridCell.z};
    int c[3];
    for (int a = 0; a < 3; a++) {
        const float v = (qv[a] - low[a]) / cell[a];
        c[a] = !(v > 0.0f) ? 0 : v >= (float)(g.gridSize[a] - 1) ? g.gridSize[a] - 1 : (int)v;
    }
    // Points may sit a rounding off their cell's bounds.
    const float slack = 1e-4f * std::fmax(cell[0], std::fmax(cell[1], cell[2])) +
                        1e-6f * (std::fabs(qv[0]) + std::fabs(qv[1]) + std::fabs(qv[2]));
    for (int r = 0;; r++) {
        int lo[3], hi[3];
        bool whole = true;
        for (int a = 0; a < 3; a++) {
            lo[a] = std::max(0, c[a] - r);
            hi[a] = std::min(g.gridSize[a] - 1, c[a] + r);
            whole = whole && lo[a] == 0 && hi[a] == g.gridSize[a] - 1;
        }
        for (int x = lo[0]; x <= hi[0]; x++)
            for (int y = lo[1]; y <= hi[1]; y++) {
                const bool inside = std::abs(x - c[0]) < r && std::abs(y - c[1]) < r;
                // Inside the shell's first two axes, only its two cells along the third are new.
                const int step = inside ? std::max(1, 2 * r) : 1;
                for (int z = inside ? c[2] - r : lo[2]; z <= hi[2]; z += step) {
                    if (z < lo[2]) continue;
                    const int id = (x * g.gridSize[1] + y) * g.gridSize[2] + z;
                    for (int k = g.cellFirst[(size_t)id]; k < g.cellFirst[(size_t)id + 1]; k++) {
                        const int i = g.cellPoints[(size_t)k];
                        const float d2 = vdist2(pts[i], q);
                        if (found >= 0 && d2 > best2 * 1.000001f) continue;
                        const float d = std::sqrt(d2);
                        if (d < best || (d == best && found >= 0 && i < found)) {
                            best = d;
                            best2 = d2;
                            found = i;
                        }
                    }
                }
            }
        if (whole) break;
        // Every point outside the cells searched lies beyond the nearest face of their block
        // that has cells behind it.
        float reach = std::numeric_limits<float>::infinity();
        for (int a = 0; a < 3; a++) {
            if (lo[a] > 0) reach = std::fmin(reach, qv[a] - (low[a] + (float)lo[a] * cell[a]));
            if (hi[a] < g.gridSize[a] - 1) reach = std::fmin(reach, low[a] + (float)(hi[a] + 1) * cell[a] - qv[a]);
        }
        if (found >= 0 && best + slack < reach) break;
    }
    return found;
}

bool NavGraphPath(const NavGraph& g, NavQuery& q, const float* start, const float* goal, std::vector<CVector>& way,
                  float* length)
{
    way.clear();
    *length = 0.0f;
    const int a = NavGraphNearest(g, start), b = NavGraphNearest(g, goal);
    if (a < 0 || b < 0) return false;
    way.push_back(g.points[(size_t)a]);
    if (a == b) return true;

    const size_t n = g.points.size();
    if (q.point.size() < n) q.point.resize(n, NavQuery::Point{0.0f, -1, 0, -1.0f});
    if (q.onWay.size() < n) q.onWay.resize(n, 0);
    if (++q.stamp == 0) {
        for (NavQuery::Point& p : q.point) p.seen = 0;
        std::fill(q.onWay.begin(), q.onWay.end(), 0u);
        q.stamp = 1;
    }
    const uint32_t stamp = q.stamp;
    const CVector* pts = g.points.data();
    const CVector target = pts[b];
    NavQuery::Point* P = q.point.data();
    uint32_t* onWay = q.onWay.data();
    const int* first = g.first.data();
    const NavEdge* edges = g.edges.data();

    // Cheapest costs by A* with the estimate above; a point whose cost falls is taken again, so
    // every point that can lie on a cheapest way has its exact cost once the search stops.
    const int K = g.landmarks;
    const float* landmark = g.landmarkCost.data();
    for (int l = 0; l < K; l++) q.goalCost[l] = landmark[(size_t)b * (size_t)K + (size_t)l];
    // Without landmarks, the straight distance; with them, the largest difference of the costs
    // from a landmark to the point and to the goal (the cost left is at least that), less their
    // storage's rounding. Both scaled by the factor above.
    const float shortest = g.shortestLink;
    const float scale = shortest > 0.0f ? ESTIMATE_BOUNDED : ESTIMATE;
    // Four landmarks at a time: the same operations on each (and a maximum is exact whatever its
    // order); MAXPS keeps its second operand when the first is not a number, as the scalar
    // comparison does.
    const __m128 absolute = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), storage = _mm_set1_ps(1e-6f);
    auto estimate = [&](int v) {
        if (K == 0) return scale * distance(pts[v], target);
        const float* d = landmark + (size_t)v * (size_t)K;
        int l = 0;
        __m128 h4 = _mm_setzero_ps();
        for (; l + 4 <= K; l += 4) {
            const __m128 x = _mm_loadu_ps(d + l), y = _mm_loadu_ps(q.goalCost + l);
            const __m128 t = _mm_sub_ps(_mm_and_ps(_mm_sub_ps(x, y), absolute), _mm_mul_ps(storage, _mm_add_ps(x, y)));
            h4 = _mm_max_ps(t, h4);
        }
        float lane[4];
        _mm_storeu_ps(lane, h4);
        float h = 0.0f;
        for (float t : lane)
            if (t > h) h = t;
        for (; l < K; l++) {
            const float x = d[l], y = q.goalCost[l];
            const float t = std::fabs(x - y) - 1e-6f * (x + y);
            if (t > h) h = t;  // not a number (unreachable from the landmark) is skipped
        }
        return scale * h;
    };
    q.open.clear();
    P[a].seen = stamp;
    P[a].cost = 0.0f;
    P[a].from = -1;
    P[a].estimate = estimate(a);
    pushOpen(q.open, {P[a].estimate, a});
    // The stop bound of the goal's cost, made again only when that cost changes.
    float boundOf = std::numeric_limits<float>::quiet_NaN(), bound = 0.0f;
    while (!q.open.empty()) {
        if (P[b].seen == stamp) {
            if (!(P[b].cost == boundOf)) {
                boundOf = P[b].cost;
                bound = P[b].cost + stopSlack(P[b].cost, shortest);
            }
            if (q.open[0].f > bound) break;
        }
        const NavQuery::Open top = popOpen(q.open);
        const int u = top.point;
        const float g0 = P[u].cost;
        // Reached more cheaply since. (Two costs whose sums with the estimate round alike both
        // pass: the point is then taken twice at its one cost, which changes nothing.)
        if (top.f != g0 + P[u].estimate) continue;
        if (u == b) continue;  // a way ends at the goal
        // The solver gives up on a walk at FAR_AWAY.
        if (!(g0 < FAR_AWAY)) continue;
        for (int e = first[u]; e < first[u + 1]; e++) {
            const NavEdge* E = &edges[e];
            int at = u, v = E->other;
            float c = g0 + E->length;
            for (;;) {
                if (P[v].seen != stamp) {
                    P[v].seen = stamp;
                    P[v].estimate = -1.0f;
                } else if (!(c < P[v].cost)) {
                    break;
                }
                P[v].cost = c;
                P[v].from = at;
                // A point of two links (an edge's midpoint) is passed through at once: the
                // search would take it next to go on by its other link, with the same sums.
                if (E->next < 0 || v == a || v == b || !(c < FAR_AWAY)) {
                    if (P[v].estimate < 0.0f) P[v].estimate = estimate(v);
                    pushOpen(q.open, {c + P[v].estimate, v});
                    break;
                }
                E = &edges[E->next];
                at = v;
                c = c + E->length;
                v = E->other;
            }
        }
    }
    if (P[b].seen != stamp || !(P[b].cost < FAR_AWAY)) {
        way.clear();
        return false;
    }

    // The points from which the goal is reached at its cost over links that each keep the cost
    // exact (the cost of a point plus the link's length is the next point's cost).
    q.stack.clear();
    q.stack.push_back(b);
    onWay[b] = stamp;
    while (!q.stack.empty()) {
        const int v = q.stack.back();
        q.stack.pop_back();
        for (int e = first[v]; e < first[v + 1]; e++) {
            const int u = edges[e].other;
            if (P[u].seen != stamp || onWay[u] == stamp || u == b) continue;
            if (P[u].cost + edges[e].length == P[v].cost) {
                onWay[u] = stamp;
                q.stack.push_back(u);
            }
        }
    }
    // Among those ways, the one whose first differing link comes first: the solver tries the
    // links in their order and keeps the first way found at the cheapest cost.
    int u = a;
    bool walked = onWay[a] == stamp;
    while (walked && u != b) {
        onWay[u] = 0;  // never taken twice (links of length 0)
        int next = -1;
        for (int e = first[u]; e < first[u + 1]; e++) {
            const int v = edges[e].other;
            if (onWay[v] == stamp && P[u].cost + edges[e].length == P[v].cost) {
                next = v;
                break;
            }
        }
        if (next < 0) walked = false;
        else {
            way.push_back(pts[next]);
            u = next;
        }
    }
    if (!walked) {
        // Not expected: the links each point was last reached by.
        q.stack.clear();
        for (int v = b; v != a; v = P[v].from) q.stack.push_back(v);
        way.resize(1);
        for (size_t i = q.stack.size(); i-- > 0;) way.push_back(pts[q.stack[i]]);
    }
    *length = P[b].cost;
    return true;
}

bool NavGraphPath(const NavGraph& g, const float* start, const float* goal, std::vector<CVector>& way,
                  float* length)
{
    if (g.points.size() <= NAV_KEPT_QUERY_POINTS) {
        thread_local NavQuery kept;
        return NavGraphPath(g, kept, start, goal, way, length);
    }
    NavQuery q;
    return NavGraphPath(g, q, start, goal, way, length);
}

namespace {

// v as printf writes it by "%.6f" (its exact decimal value rounded to six places, half to
// even), written at d; the end returned. By integers: a finite float is m 2^e with m below 2^24,
// so m 10^6 and its shifts fit in 64 bits; values of 2^43 and over, and infinities and NaNs, go
// to printf itself.
char* fixed6(char* d, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    const int E = (int)((bits >> 23) & 255);
    if (E >= 170) return d + std::snprintf(d, 64, "%.6f", (double)v);
    if (bits >> 31) *d++ = '-';
    const uint64_t m = (bits & 0x7FFFFFu) | (E ? 0x800000u : 0u);
    const int e = E ? E - 150 : -149;
    const uint64_t P = m * 1000000u;
    uint64_t N = 0;
    if (e >= 0) {
        N = P << e;
    } else if (e > -64) {
        const int k = -e;
        N = P >> k;
        const uint64_t r = P & ((1ull << k) - 1), half = 1ull << (k - 1);
        if (r > half || (r == half && (N & 1))) N++;
    }
    uint64_t whole = N / 1000000u;
    uint32_t fraction = (uint32_t)(N % 1000000u);
    char digits[20];
    int n = 0;
    do {
        digits[n++] = (char)('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (n) *d++ = digits[--n];
    *d++ = '.';
    for (int i = 5; i >= 0; i--) {
        d[i] = (char)('0' + fraction % 10);
        fraction /= 10;
    }
    return d + 6;
}

char* decimal(char* d, int v) { return std::to_chars(d, d + 12, v).ptr; }

}  // namespace

void NavPathLines(const NavGraph& g, bool found, const std::vector<CVector>& way, float length, std::string& out)
{
    // A line is at most 9 + 3 * 64 bytes.
    char line[256];
    char* d = line;
    d = decimal(std::strcpy(d, "points ") + 7, g.npoints);
    d = decimal(std::strcpy(d, "\nlinks ") + 7, g.nlinks);
    *d++ = '\n';
    out.append(line, (size_t)(d - line));
    if (!found) {
        out += "no path\n";
        return;
    }
    out.reserve(out.size() + 48 * (way.size() + 1));
    for (const CVector& p : way) {
        d = std::strcpy(line, "waypoint ") + 9;
        d = fixed6(d, p.x);
        *d++ = ' ';
        d = fixed6(d, p.y);
        *d++ = ' ';
        d = fixed6(d, p.z);
        *d++ = '\n';
        out.append(line, (size_t)(d - line));
    }
    d = fixed6(std::strcpy(line, "length ") + 7, length);
    *d++ = '\n';
    out.append(line, (size_t)(d - line));
}
