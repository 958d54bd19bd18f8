// Waypoint graphs, banks, the exhaustive path solver and link subdivision.
#include "ai/waypoints.h"

#include "mesh/vecops.h"

#include <cmath>
#include <cstring>

AstarGraph Astar;
int resultAstar = -1;
bool ASTAR_PRUNE = true;

namespace {

AstarGraph BanksAstar[ASTAR_BANKS];

constexpr float FAR_AWAY = 1000000.0f;

float distance(const CVector& a, const CVector& b) { return std::sqrt(vdist2(a, b)); }

bool pointIndex(int n) { return n >= 0 && n < Astar.npoints; }
bool linkIndex(int n) { return n >= 0 && n < Astar.nlinks; }

// One search: the links still free on the current walk (the solver's link list, in its order),
// the destination and the best total found so far (for the cut).
struct Search {
    int dest;
    bool used[ASTAR_SOLVE_LINKS];
    float bestTotal = FAR_AWAY;

    // Smallest total cost from node to dest over the free links, or -1; way gets the points
    // after node on that way.
    float recurse(int depth, int node, float cost, std::vector<int>& way)
    {
        if (depth > 127) return -1.0f;
        if (node == dest) {
            if (cost < bestTotal) bestTotal = cost;
            return cost;
        }
        // Lengths are never negative: a walk that already costs the best total cannot beat it,
        // and the first walk found at that total is kept anyway.
        if (ASTAR_PRUNE && cost >= bestTotal) return -1.0f;
        float best = FAR_AWAY;
        int next = -1;
        std::vector<int> sub;
        for (int k = 0; k < Astar.nlinks; k++) {
            if (used[k]) continue;
            const AstarLink& L = Astar.links[k];
            int other;
            if (L.a == node) other = L.b;
            else if (L.b == node) other = L.a;
            else continue;
            used[k] = true;
            sub.clear();
            const float c = recurse(depth + 1, other, cost + lenlink(k), sub);
            used[k] = false;
            if (c >= 0.0f && c < best) {
                best = c;
                next = other;
                way.assign(1, other);
                way.insert(way.end(), sub.begin(), sub.end());
            }
        }
        if (next < 0) way.clear();
        return next >= 0 ? best : -1.0f;
    }
};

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

float AstarPath(int a, int b, std::vector<int>& path)
{
    path.clear();
    // Points and links of the graph may have been cleared under the links: a link to a point
    // no longer registered is not followed.
    if (!pointIndex(a) || !pointIndex(b) || Astar.nlinks > ASTAR_SOLVE_LINKS) return -1.0f;
    for (int k = 0; k < Astar.nlinks; k++)
        if (!pointIndex(Astar.links[k].a) || !pointIndex(Astar.links[k].b)) return -1.0f;
    Search s;
    s.dest = b;
    std::memset(s.used, 0, sizeof s.used);
    const float c = s.recurse(0, a, 0.0f, path);
    // At the destination already: no first step to take.
    if (a == b) {
        path.clear();
        return -1.0f;
    }
    return c;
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
