// Waypoint graphs, banks, the path solver and link subdivision.
#include "ai/waypoints.h"

#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

AstarGraph Astar;
int resultAstar = -1;
bool ASTAR_PRUNE = true;

namespace {

AstarGraph BanksAstar[ASTAR_BANKS];

constexpr float FAR_AWAY = 1000000.0f;

float distance(const CVector& a, const CVector& b) { return std::sqrt(vdist2(a, b)); }

bool pointIndex(int n) { return n >= 0 && n < Astar.npoints; }
bool linkIndex(int n) { return n >= 0 && n < Astar.nlinks; }

// One end of a link as a point's search sees it: the point at the other end, the link, its length.
struct Arc {
    int other, link;
    float length;
};

// Points by a key, the least on top, four children a node; a point is held once, at the place
// kept for it, so a key that falls moves it up rather than adding it again.
struct Queue {
    std::vector<std::pair<float, int>> heap;
    std::vector<int> at;  // each point's place in heap; -1 none

    void reset(size_t n)
    {
        heap.clear();
        at.assign(n, -1);
    }
    // Queues v at key, or moves it up to key (never above its current key).
    void lower(int v, float key)
    {
        size_t i = at[(size_t)v] < 0 ? heap.size() : (size_t)at[(size_t)v];
        if (i == heap.size()) heap.emplace_back();
        std::pair<float, int>* H = heap.data();
        while (i > 0) {
            const size_t p = (i - 1) / 4;
            if (!(key < H[p].first)) break;
            H[i] = H[p];
            at[(size_t)H[i].second] = (int)i;
            i = p;
        }
        H[i] = {key, v};
        at[(size_t)v] = (int)i;
    }
    std::pair<float, int> pop()
    {
        const std::pair<float, int> top = heap[0], last = heap.back();
        at[(size_t)top.second] = -1;
        heap.pop_back();
        const size_t n = heap.size();
        if (n == 0) return top;
        std::pair<float, int>* H = heap.data();
        size_t i = 0;
        for (;;) {
            const size_t c0 = 4 * i + 1;
            if (c0 >= n) break;
            size_t c = c0;
            const size_t end = std::min(n, c0 + 4);
            for (size_t k = c0 + 1; k < end; k++)
                if (H[k].first < H[c].first) c = k;
            if (!(H[c].first < last.first)) break;
            H[i] = H[c];
            at[(size_t)H[i].second] = (int)i;
            i = c;
        }
        H[i] = last;
        at[(size_t)last.second] = (int)i;
        return top;
    }
};

// A solve's tables, kept from one solve to the next: once grown to a graph's size, a solve
// allocates nothing.
struct Work {
    std::vector<CVector> points;  // the graph the tables below are of
    std::vector<AstarLink> links;
    std::vector<int> first, fill;  // the arcs of point p: [first[p], first[p + 1]), in link order
    std::vector<Arc> arcs;
    std::vector<float> length;  // each link's
    std::vector<float> cost;    // the least cost from the start (FAR_AWAY: not reached)
    // The highest cost a walk may have at the point and still reach the destination at the best
    // total, over any walk (-1: none); the links a walk has used may forbid it, never allow more.
    std::vector<float> latest;
    std::vector<int> order, rank;  // the points in the order the search settled them; each one's place
    std::vector<unsigned char> used, failed;
    Queue queue;
    std::vector<float> layer, next;
};

thread_local Work work;

// The tables of a graph of more points or links than this are freed after the solve, not kept.
constexpr int KEPT_GRAPH = 1 << 16;

struct FreeLarge {
    Work& w;
    bool large;
    ~FreeLarge()
    {
        if (large) w = Work();
    }
};

constexpr float NONE = std::numeric_limits<float>::infinity();

// The float after and before x (0 <= x, finite; before: 0 < x), by its bits.
float after(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    bits++;
    std::memcpy(&x, &bits, 4);
    return x;
}
float before(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    bits--;
    std::memcpy(&x, &bits, 4);
    return x;
}

// The highest cost c with c + length <= limit as the floats sum (0 <= length <= limit, finite).
// Mostly the difference itself, as the floats subtract. Else: the sums up to limit are those of
// the reals below the midpoint of limit and the float after it, so c is the float below the
// midpoint less the length (that difference, in double, is exact unless the length is too short
// to matter) or the one before it when the sum ties at the midpoint and rounds up; the float
// comparisons check it, and settle it in any other case.
float latestBefore(float limit, float length)
{
    float c = limit - length;
    if (c + length <= limit && !(after(c) + length <= limit)) return c;
    const double x = 0.5 * ((double)limit + (double)after(limit)) - (double)length;
    c = (float)x;
    if ((double)c > x) c = before(c);
    while (c + length > limit) c = before(c);
    for (;;) {
        const float up = after(c);
        if (!(up + length <= limit)) return c;
        c = up;
    }
}

// The least cost at dest of the walks of at most hops links from v at cost c over the links
// not used, none going on from dest (NONE: no such walk). By layers, a link more each: a walk
// that uses a link twice holds a loop, and without the loop it costs no more and has fewer
// links, so this is also the least of the walks that use each link once.
float leastWithin(Work& w, const AstarLink* links, int nlinks, int dest, int v, float c, int hops)
{
    std::fill(w.layer.begin(), w.layer.end(), NONE);
    w.layer[(size_t)v] = c;
    for (int h = 0; h < hops; h++) {
        w.next = w.layer;
        bool changed = false;
        for (int k = 0; k < nlinks; k++) {
            if (w.used[(size_t)k]) continue;
            const int ends[2] = {links[k].a, links[k].b};
            for (int e = 0; e < 2; e++) {
                const float from = w.layer[(size_t)ends[e]];
                if (ends[e] == dest || from == NONE) continue;
                const float t = from + w.length[(size_t)k];
                if (t < FAR_AWAY && t < w.next[(size_t)ends[1 - e]]) {
                    w.next[(size_t)ends[1 - e]] = t;
                    changed = true;
                }
            }
        }
        w.layer.swap(w.next);
        if (!changed) break;
    }
    return w.layer[(size_t)dest];
}

// The search within a number of links, for the few walks the bound cannot settle (a way of more
// than maxLinks links, or links of no length, or too short to change a sum, that the bound lets
// a walk take and then leaves it no way on): the least total of the walks of at most maxLinks
// links, then at each point the first free link from which that total can still be reached. A
// link refused at a point stays refused there: back at the point, the cost is no lower and no
// more links are free.
float exactWay(Work& w, const AstarLink* links, int nlinks, int a, int b, int maxLinks, std::vector<int>& path)
{
    path.clear();
    w.used.assign((size_t)nlinks, 0);
    w.layer.resize(w.cost.size());
    const float best = leastWithin(w, links, nlinks, b, a, 0.0f, maxLinks);
    if (!(best < FAR_AWAY)) return -1.0f;
    w.failed.assign(w.arcs.size(), 0);
    int u = a;
    float c = 0.0f;
    while (u != b) {
        int pick = -1;
        float cost = 0.0f;
        for (int e = w.first[(size_t)u]; e < w.first[(size_t)u + 1] && pick < 0; e++) {
            const Arc& A = w.arcs[(size_t)e];
            if (w.used[(size_t)A.link] || w.failed[(size_t)e]) continue;
            const float t = c + A.length;
            bool reaches = false;
            if (A.other == b) {
                reaches = t <= best;
            } else if ((int)path.size() + 1 < maxLinks) {
                w.used[(size_t)A.link] = 1;
                reaches = leastWithin(w, links, nlinks, b, A.other, t, maxLinks - (int)path.size() - 1) <= best;
                w.used[(size_t)A.link] = 0;
            }
            if (reaches) {
                pick = e;
                cost = t;
            } else {
                w.failed[(size_t)e] = 1;
            }
        }
        if (pick < 0) {  // not expected: best is reached from here
            path.clear();
            return -1.0f;
        }
        w.used[(size_t)w.arcs[(size_t)pick].link] = 1;
        u = w.arcs[(size_t)pick].other;
        path.push_back(u);
        c = cost;
    }
    return c;
}

int copyGraph(AstarGraph& to, const AstarGraph& from)
{
    to.npoints = from.npoints;
    std::memcpy(to.points, from.points, sizeof(CVector) * (size_t)from.npoints);
    to.nlinks = from.nlinks;
    std::memcpy(to.links, from.links, sizeof(AstarLink) * (size_t)from.nlinks);
    return 0;
}

// Subdivides every link of length L into N = pieces(L) equal links (N < 2: unchanged).
template <class Pieces>
int subdivide(Pieces pieces)
{
    std::vector<CVector> points(Astar.points, Astar.points + Astar.npoints);
    std::vector<AstarLink> links;
    for (int k = 0; k < Astar.nlinks; k++) {
        const AstarLink L = Astar.links[k];
        const float n = std::floor(pieces(lenlink(k)));
        if (!(n >= 2.0f)) {
            links.push_back(L);
            continue;
        }
        if (n > (float)ASTAR_MAX_POINTS) return -1;  // no way to stay within the tables
        const int N = (int)n;
        const CVector a = Astar.points[L.a], b = Astar.points[L.b];
        int previous = L.a;
        for (int i = 1; i < N; i++) {
            points.push_back(vadd(a, vscale(vsub(b, a), (float)i / (float)N)));
            const int p = (int)points.size() - 1;
            links.push_back({previous, p});
            previous = p;
        }
        links.push_back({previous, L.b});
        if (points.size() > (size_t)ASTAR_MAX_POINTS || links.size() > (size_t)ASTAR_MAX_LINKS) return -1;
    }
    Astar.npoints = (int)points.size();
    std::memcpy(Astar.points, points.data(), sizeof(CVector) * points.size());
    Astar.nlinks = (int)links.size();
    std::memcpy(Astar.links, links.data(), sizeof(AstarLink) * links.size());
    return 0;
}

float shortestLink()
{
    float m = FAR_AWAY;
    for (int k = 0; k < Astar.nlinks; k++) m = std::fmin(m, lenlink(k));
    return m;
}

}  // namespace

float lenlink(int n)
{
    if (!linkIndex(n)) return 0.0f;
    const AstarLink& L = Astar.links[n];
    return distance(Astar.points[L.a], Astar.points[L.b]);
}

int AstarRegisterPoint(float x, float y, float z)
{
    if (Astar.npoints >= ASTAR_MAX_POINTS) return -1;
    Astar.points[Astar.npoints++].Init(x, y, z);
    return 0;
}

int AstarRegisterPointV(const float* v) { return v ? AstarRegisterPoint(v[0], v[1], v[2]) : -1; }

int AstarClearPoints()
{
    Astar.npoints = 0;
    return 0;
}

int AstarRegisterLink(int a, int b)
{
    if (Astar.nlinks >= ASTAR_MAX_LINKS || !pointIndex(a) || !pointIndex(b)) return -1;
    Astar.links[Astar.nlinks++] = {a, b};
    return 0;
}

int AstarClearLinks()
{
    Astar.nlinks = 0;
    return 0;
}

int AstarNbPoints() { return Astar.npoints; }
int AstarNbLinks() { return Astar.nlinks; }

int AstarGetPoint(int n, float* v)
{
    if (!pointIndex(n) || !v) return -1;
    v[0] = Astar.points[n].x;
    v[1] = Astar.points[n].y;
    v[2] = Astar.points[n].z;
    return 0;
}

int AstarLinkA(int n) { return linkIndex(n) ? Astar.links[n].a : -1; }
int AstarLinkB(int n) { return linkIndex(n) ? Astar.links[n].b : -1; }

int AstarClosest(const float* p)
{
    if (!p) return -1;
    const CVector q = vmake(p[0], p[1], p[2]);
    float best = FAR_AWAY;
    int found = -1;
    for (int i = 0; i < Astar.npoints; i++) {
        const float d = distance(Astar.points[i], q);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

float AstarWay(const CVector* points, int npoints, const AstarLink* links, int nlinks, int a, int b, int maxLinks,
               std::vector<int>& path)
{
    path.clear();
    if (npoints < 1 || a < 0 || b < 0 || a >= npoints || b >= npoints || a == b || nlinks < 0 || maxLinks < 1)
        return -1.0f;
    Work& w = work;
    const FreeLarge release{w, npoints > KEPT_GRAPH || nlinks > KEPT_GRAPH};
    const size_t n = (size_t)npoints;

    // Each point's links in link order (a link from a point to itself once), with their lengths;
    // kept with a copy of the graph they were made from, for the next solves on the same graph
    // (a script solves on one graph again and again).
    const bool same = w.points.size() == n && w.links.size() == (size_t)nlinks &&
                      std::memcmp(w.points.data(), points, sizeof(CVector) * n) == 0 &&
                      (nlinks == 0 || std::memcmp(w.links.data(), links, sizeof(AstarLink) * (size_t)nlinks) == 0);
    if (!same) {
        w.points.clear();
        w.links.clear();
        for (int k = 0; k < nlinks; k++)
            if (links[k].a < 0 || links[k].a >= npoints || links[k].b < 0 || links[k].b >= npoints) return -1.0f;
        w.first.assign(n + 1, 0);
        for (int k = 0; k < nlinks; k++) {
            w.first[(size_t)links[k].a + 1]++;
            if (links[k].b != links[k].a) w.first[(size_t)links[k].b + 1]++;
        }
        for (size_t i = 0; i < n; i++) w.first[i + 1] += w.first[i];
        w.arcs.resize((size_t)w.first[n]);
        w.fill.assign(w.first.begin(), w.first.end() - 1);
        w.length.resize((size_t)nlinks);
        for (int k = 0; k < nlinks; k++) {
            const AstarLink& L = links[k];
            const float len = distance(points[L.a], points[L.b]);
            w.length[(size_t)k] = len;
            w.arcs[(size_t)w.fill[(size_t)L.a]++] = Arc{L.b, k, len};
            if (L.b != L.a) w.arcs[(size_t)w.fill[(size_t)L.b]++] = Arc{L.a, k, len};
        }
        w.points.assign(points, points + n);
        w.links.assign(links, links + nlinks);
    }

    // The least cost of every point from a (Dijkstra's search; a walk ends at b, and none is
    // followed at FAR_AWAY). Cut past the best total (ASTAR_PRUNE), it still settles every point
    // that costs no more: one of them may lead on to b by links of no length.
    w.cost.assign(n, FAR_AWAY);  // FAR_AWAY: not reached (a walk is given up there)
    w.rank.assign(n, -1);
    w.order.resize(n);
    Queue& q = w.queue;
    q.reset(n);
    float* cost = w.cost.data();
    int* rank = w.rank.data();
    int* order = w.order.data();
    const int* first = w.first.data();
    const Arc* arcs = w.arcs.data();
    q.lower(a, 0.0f);
    cost[a] = 0.0f;
    bool reached = false;
    int settled = 0;
    while (!q.heap.empty()) {
        if (ASTAR_PRUNE && reached && q.heap[0].first > cost[b]) break;
        const int u = q.pop().second;
        const float c = cost[u];
        rank[u] = settled;
        order[settled++] = u;
        if (u == b) {
            reached = true;
            continue;
        }
        for (int e = first[u]; e < first[u + 1]; e++) {
            const float t = c + arcs[e].length;
            const int v = arcs[e].other;
            if (t < cost[v]) {
                cost[v] = t;
                q.lower(v, t);
            }
        }
    }
    w.order.resize((size_t)settled);
    if (!reached) return -1.0f;
    const float best = w.cost[(size_t)b];

    // Back from b, the latest cost at each point that still reaches b at best: over the points
    // in the reverse of the order the search settled them, from their links to points settled
    // later and to b. A walk that goes on to a point settled earlier gets there later than that
    // point's least cost by the link's length, which puts it past that point's latest in all but
    // graphs with links of no length (or too short to change a sum); where it does not, the exact
    // search finds the way.
    w.latest.assign(n, -1.0f);
    w.latest[(size_t)b] = best;
    for (size_t i = w.order.size(); i-- > 0;) {
        const int y = w.order[i];
        if (y == b) continue;
        const float c = w.cost[(size_t)y];
        const int e0 = w.first[(size_t)y], e1 = w.first[(size_t)y + 1];
        float m = -1.0f;
        for (int e = e0; e < e1; e++) {
            const Arc& A = w.arcs[(size_t)e];
            if (A.other != b && w.rank[(size_t)A.other] <= (int)i) continue;
            const float z = w.latest[(size_t)A.other];
            if (c + A.length <= z) m = std::max(m, latestBefore(z, A.length));
        }
        w.latest[(size_t)y] = m;
        if (m < 0.0f) continue;
        for (int e = e0; e < e1; e++) {
            const Arc& A = w.arcs[(size_t)e];
            if (A.other != b && w.rank[(size_t)A.other] > (int)i && w.cost[(size_t)A.other] + A.length <= m)
                return exactWay(w, links, nlinks, a, b, maxLinks, path);
        }
    }

    // From a, the first free link in order whose end is reached in time, each step: the first
    // way in link order among those of the best total. The bound is over any walk, so a link it
    // refuses leads to no way at best; one it lets pass almost always does, and a walk left with
    // no way on, or over maxLinks links, is settled by the exact search.
    w.used.assign((size_t)nlinks, 0);
    int u = a;
    float c = 0.0f;
    while (u != b) {
        int pick = -1;
        float t = 0.0f;
        for (int e = w.first[(size_t)u]; e < w.first[(size_t)u + 1]; e++) {
            const Arc& A = w.arcs[(size_t)e];
            if (w.used[(size_t)A.link]) continue;
            t = c + A.length;
            if (A.other == b ? t <= best : t <= w.latest[(size_t)A.other]) {
                pick = e;
                break;
            }
        }
        if (pick < 0 || (int)path.size() == maxLinks) return exactWay(w, links, nlinks, a, b, maxLinks, path);
        w.used[(size_t)w.arcs[(size_t)pick].link] = 1;
        u = w.arcs[(size_t)pick].other;
        path.push_back(u);
        c = t;
    }
    return c;
}

float AstarPath(int a, int b, std::vector<int>& path)
{
    path.clear();
    if (!pointIndex(a) || !pointIndex(b) || Astar.nlinks > ASTAR_SOLVE_LINKS) return -1.0f;
    return AstarWay(Astar.points, Astar.npoints, Astar.links, Astar.nlinks, a, b, ASTAR_WAY_LINKS, path);
}

int AstarSolve(const float* start, const float* dest)
{
    resultAstar = -1;
    const int a = AstarClosest(start), b = AstarClosest(dest);
    if (a < 0 || b < 0) return -1;
    std::vector<int> path;
    if (AstarPath(a, b, path) >= 0.0f && !path.empty()) resultAstar = path.front();
    return resultAstar;
}

int AstarNormalize()
{
    const float lmin = shortestLink();
    // Without links the unit is 500,000: nothing is long enough to split.
    const float unit = 0.5f * lmin;
    return subdivide([unit](float L) { return L / unit; });
}

int AstarNormalizeCoef(int prm)
{
    // prm + 2 pieces per shortest length; prm below -1 would ask for none or negative pieces.
    if (prm < -1 || prm > 1000) return -1;
    const float lmin = shortestLink();
    return subdivide([prm, lmin](float L) { return L * (float)(prm + 2) / lmin; });
}

int AstarPushBank(int bank)
{
    if (bank < 0 || bank >= ASTAR_BANKS) return -1;
    return copyGraph(BanksAstar[bank], Astar);
}

int AstarPopBank(int bank)
{
    if (bank < 0 || bank >= ASTAR_BANKS) return -1;
    return copyGraph(Astar, BanksAstar[bank]);
}
