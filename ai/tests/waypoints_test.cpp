#include "ai/waypoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <queue>
#include <random>
#include <vector>

namespace {

struct P {
    float x, y, z;
};

void load(const std::vector<P>& points, const std::vector<std::pair<int, int>>& links)
{
    AstarClearPoints();
    AstarClearLinks();
    for (const P& p : points) ASSERT_EQ(AstarRegisterPoint(p.x, p.y, p.z), 0);
    for (auto l : links) ASSERT_EQ(AstarRegisterLink(l.first, l.second), 0);
}

int solve(P a, P b)
{
    const float s[3] = {a.x, a.y, a.z}, d[3] = {b.x, b.y, b.z};
    return AstarSolve(s, d);
}

// Shortest distances by Dijkstra over the registered graph.
double dijkstra(int from, int to)
{
    const int n = AstarNbPoints();
    std::vector<double> dist((size_t)n, std::numeric_limits<double>::infinity());
    using Q = std::pair<double, int>;
    std::priority_queue<Q, std::vector<Q>, std::greater<Q>> q;
    dist[(size_t)from] = 0;
    q.push({0, from});
    while (!q.empty()) {
        auto [d, u] = q.top();
        q.pop();
        if (d > dist[(size_t)u]) continue;
        for (int k = 0; k < AstarNbLinks(); k++) {
            const int a = AstarLinkA(k), b = AstarLinkB(k);
            const int v = a == u ? b : b == u ? a : -1;
            if (v < 0) continue;
            const double nd = d + lenlink(k);
            if (nd < dist[(size_t)v]) {
                dist[(size_t)v] = nd;
                q.push({nd, v});
            }
        }
    }
    return dist[(size_t)to];
}

// The exhaustive enumeration the solver answers as: every walk that uses each link at most once,
// at most 127 links deep, links tried in order at each point, the first found kept among equal
// totals; a walk is cut once its cost reaches the best total found (it cannot then win).
struct Enumeration {
    int dest;
    std::vector<char> used;
    float bestTotal = 1000000.0f;

    float recurse(int depth, int node, float cost, std::vector<int>& way)
    {
        if (depth > 127) return -1.0f;
        if (node == dest) {
            if (cost < bestTotal) bestTotal = cost;
            return cost;
        }
        if (cost >= bestTotal) return -1.0f;
        float best = 1000000.0f;
        int next = -1;
        std::vector<int> sub;
        for (int k = 0; k < AstarNbLinks(); k++) {
            if (used[(size_t)k]) continue;
            const int a = AstarLinkA(k), b = AstarLinkB(k);
            const int other = a == node ? b : b == node ? a : -1;
            if (other < 0) continue;
            used[(size_t)k] = 1;
            sub.clear();
            const float c = recurse(depth + 1, other, cost + lenlink(k), sub);
            used[(size_t)k] = 0;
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

float enumeratedWay(int a, int b, std::vector<int>& way)
{
    way.clear();
    if (a == b) return -1.0f;
    Enumeration e;
    e.dest = b;
    e.used.assign((size_t)AstarNbLinks(), 0);
    return e.recurse(0, a, 0.0f, way);
}

struct PruneRestore {
    ~PruneRestore() { ASTAR_PRUNE = true; }
};

TEST(Waypoints, SolverCases)
{
    struct Case {
        const char* name;
        std::vector<P> points;
        std::vector<std::pair<int, int>> links;
        P start, dest;
        int expected;
    };
    const std::vector<Case> cases = {
        {"no points", {}, {}, {0, 0, 0}, {1, 0, 0}, -1},
        {"A-B-C: B first", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1}, {1, 2}}, {0, 0, 0}, {2, 0, 0}, 1},
        {"start and goal at one point", {{0, 0, 0}, {1, 0, 0}}, {{0, 1}}, {0.1f, 0, 0}, {-0.1f, 0, 0}, -1},
        {"unreachable", {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}}, {{0, 1}}, {0, 0, 0}, {5, 0, 0}, -1},
        // Two equal routes 0-1-3 and 0-2-3: the one whose first link comes first wins.
        {"equal routes, first link order", {{0, 0, 0}, {1, 1, 0}, {1, -1, 0}, {2, 0, 0}},
         {{0, 2}, {0, 1}, {1, 3}, {2, 3}}, {0, 0, 0}, {2, 0, 0}, 2},
        // Two detours, the second one shorter.
        {"shorter second route", {{0, 0, 0}, {4, 0, 0}, {2, 2, 0}, {2, 0.1f, 0}}, {{0, 2}, {2, 1}, {0, 3}, {3, 1}},
         {0, 0, 0}, {4, 0, 0}, 3},
    };
    for (bool prune : {false, true}) {
        PruneRestore restore;
        ASTAR_PRUNE = prune;
        for (const Case& c : cases) {
            load(c.points, c.links);
            EXPECT_EQ(solve(c.start, c.dest), c.expected) << c.name << " prune " << prune;
            EXPECT_EQ(resultAstar, c.expected) << c.name;
        }
    }
}

TEST(Waypoints, PrunedSearchAnswersAsThePlainOneOnRandomGraphs)
{
    std::mt19937 rng(87);
    std::uniform_real_distribution<float> coord(0.0f, 10.0f);
    PruneRestore restore;
    for (int g = 0; g < 60; g++) {
        const int n = 4 + g % 6, m = n + g % 9;
        std::vector<P> points;
        for (int i = 0; i < n; i++) points.push_back({coord(rng), coord(rng), (g % 3) == 0 ? 0.0f : coord(rng)});
        // Every fourth graph on a lattice: many equal-cost routes test the order of ties.
        if (g % 4 == 0)
            for (int i = 0; i < n; i++) points[(size_t)i] = {(float)(i % 3), (float)(i / 3), 0};
        std::vector<std::pair<int, int>> links;
        for (int k = 0; k < m; k++) links.push_back({(int)(rng() % n), (int)(rng() % n)});
        load(points, links);
        const P a = points[0], b = points[(size_t)n - 1];
        ASTAR_PRUNE = false;
        std::vector<int> plainPath;
        const float plainCost = AstarPath(0, n - 1, plainPath);
        const int plain = solve(a, b);
        ASTAR_PRUNE = true;
        std::vector<int> prunedPath;
        const float prunedCost = AstarPath(0, n - 1, prunedPath);
        EXPECT_EQ(solve(a, b), plain) << "graph " << g;
        EXPECT_EQ(prunedPath, plainPath) << "graph " << g;
        EXPECT_EQ(prunedCost, plainCost) << "graph " << g;
        if (plainCost >= 0) EXPECT_NEAR(plainCost, dijkstra(0, n - 1), 1e-4) << "graph " << g;
        else EXPECT_TRUE(std::isinf(dijkstra(0, n - 1)) || n - 1 == 0) << "graph " << g;
    }
}

// Graphs where many ways tie or nearly tie: lattices, points given twice (links of no length),
// links from a point to itself, points far out whose short links vanish in the sums, links given
// twice; every pair of ends against the enumeration, the same cost and the same way.
TEST(Waypoints, WaysAsTheEnumerationFindsThem)
{
    std::mt19937 rng(2024);
    PruneRestore restore;
    int compared = 0, found = 0;
    for (int g = 0; g < 400; g++) {
        const int kind = g % 5, n = 3 + (int)(rng() % 7), m = n - 1 + (int)(rng() % 7);
        std::vector<P> points;
        for (int i = 0; i < n; i++) {
            P p{(float)(rng() % 1000) / 100.0f, (float)(rng() % 1000) / 100.0f, 0.0f};
            if (kind == 1) p = {(float)(i % 3), (float)(i / 3), 0.0f};
            if (kind == 2 && i > 0 && rng() % 3 == 0) p = points[rng() % (size_t)i];
            if (kind == 3) p = {500000.0f + (float)(rng() % 8) * 0.01f, (float)(rng() % 4) * 0.02f, 0.0f};
            if (kind == 4) p = {(float)(i % 2), (float)(rng() % 3) * 0.5f, (float)(i / 4)};
            points.push_back(p);
        }
        std::vector<std::pair<int, int>> links;
        for (int i = 1; i < n; i++)
            if (rng() % 4) links.push_back({(int)(rng() % (unsigned)i), i});
        while ((int)links.size() < m) {
            const int a = (int)(rng() % (unsigned)n);
            links.push_back({a, rng() % 6 == 0 ? a : (int)(rng() % (unsigned)n)});
        }
        std::shuffle(links.begin(), links.end(), rng);
        if (g % 7 == 0 && !links.empty()) links.push_back(links[0]);
        load(points, links);
        for (int a = 0; a < n; a++)
            for (int b = 0; b < n; b++) {
                std::vector<int> want, got;
                const float cost = enumeratedWay(a, b, want);
                for (bool prune : {false, true}) {
                    ASTAR_PRUNE = prune;
                    EXPECT_EQ(AstarPath(a, b, got), cost) << "graph " << g << " from " << a << " to " << b;
                    EXPECT_EQ(got, want) << "graph " << g << " from " << a << " to " << b;
                }
                compared++;
                found += cost >= 0.0f;
            }
    }
    EXPECT_GT(found, compared / 3);
}

// The longest way followed is 127 links. A link from the start to itself, of no length and first
// in order, is taken first (the start is then its own first waypoint) unless that makes the way
// too long.
TEST(Waypoints, WaysOfAtMost127Links)
{
    struct Case {
        const char* name;
        int chain;
        bool loop;
        float cost;
        int first;
    };
    const Case cases[] = {
        {"127 links", 127, false, 127.0f, 1},
        {"128 links", 128, false, -1.0f, -1},
        {"a loop, then 10 links", 10, true, 10.0f, 0},
        {"a loop, then 127 links", 127, true, 127.0f, 1},
    };
    for (const Case& c : cases) {
        std::vector<P> points;
        for (int i = 0; i <= c.chain; i++) points.push_back({(float)i, 0, 0});
        std::vector<std::pair<int, int>> links;
        if (c.loop) links.push_back({0, 0});
        for (int i = 0; i < c.chain; i++) links.push_back({i, i + 1});
        load(points, links);
        std::vector<int> way, want;
        EXPECT_EQ(AstarPath(0, c.chain, way), c.cost) << c.name;
        EXPECT_EQ(way.empty() ? -1 : way[0], c.first) << c.name;
        EXPECT_EQ(enumeratedWay(0, c.chain, want), c.cost) << c.name;
        EXPECT_EQ(way, want) << c.name;
    }
}

TEST(Waypoints, ClosestTiesAndDistanceLimit)
{
    load({{1, 0, 0}, {-1, 0, 0}, {3e6f, 0, 0}}, {});
    const float o[3] = {0, 0, 0}, far[3] = {3e6f + 1, 0, 0}, nowhere[3] = {-5e6f, 0, 0};
    EXPECT_EQ(AstarClosest(o), 0);  // equal distances: the lower index
    EXPECT_EQ(AstarClosest(far), 2);
    EXPECT_EQ(AstarClosest(nowhere), -1);  // nothing within 1,000,000
}

TEST(Waypoints, NormalizeSplitsLongLinks)
{
    // Lengths 1 and 3, unit 0.5: 2 and 6 pieces, new points after the old ones in link order.
    load({{0, 0, 0}, {1, 0, 0}, {1, 3, 0}}, {{0, 1}, {1, 2}});
    ASSERT_EQ(AstarNormalize(), 0);
    EXPECT_EQ(AstarNbPoints(), 3 + 1 + 5);
    ASSERT_EQ(AstarNbLinks(), 2 + 6);
    const int chain[][2] = {{0, 3}, {3, 1}, {1, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 2}};
    for (int k = 0; k < 8; k++) {
        EXPECT_EQ(AstarLinkA(k), chain[k][0]) << k;
        EXPECT_EQ(AstarLinkB(k), chain[k][1]) << k;
        EXPECT_NEAR(lenlink(k), 0.5f, 1e-5f) << k;
    }
    float v[3];
    ASSERT_EQ(AstarGetPoint(4, v), 0);
    EXPECT_NEAR(v[1], 0.5f, 1e-6f);

    // Coefficient 0 is the plain subdivision; 2 halves the spacing.
    load({{0, 0, 0}, {1, 0, 0}, {1, 3, 0}}, {{0, 1}, {1, 2}});
    ASSERT_EQ(AstarNormalizeCoef(0), 0);
    EXPECT_EQ(AstarNbLinks(), 8);
    load({{0, 0, 0}, {1, 0, 0}, {1, 3, 0}}, {{0, 1}, {1, 2}});
    ASSERT_EQ(AstarNormalizeCoef(2), 0);
    EXPECT_EQ(AstarNbLinks(), 4 + 12);
}

TEST(Waypoints, RefusedIndicesAndLimits)
{
    load({{0, 0, 0}, {1, 0, 0}}, {{0, 1}});
    float v[3];
    struct Case {
        const char* name;
        int result;
    };
    const Case cases[] = {
        {"point past the count", AstarGetPoint(2, v)},
        {"negative point", AstarGetPoint(-1, v)},
        {"link past the count", AstarLinkA(1)},
        {"negative link", AstarLinkB(-1)},
        {"link to an unregistered point", AstarRegisterLink(0, 2)},
        {"bank 64", AstarPushBank(64)},
        {"bank -1", AstarPopBank(-1)},
        {"coefficient -2", AstarNormalizeCoef(-2)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, -1) << c.name;
    EXPECT_EQ(AstarNbLinks(), 1);

    // 512 points fit, the 513th is refused.
    AstarClearPoints();
    for (int i = 0; i < ASTAR_MAX_POINTS; i++) ASSERT_EQ(AstarRegisterPoint((float)i, 0, 0), 0);
    EXPECT_EQ(AstarRegisterPoint(0, 0, 0), -1);

    // A chain of 129 links: past the solver's one-byte list, refused rather than wrapped.
    AstarClearLinks();
    for (int i = 0; i < 129; i++) ASSERT_EQ(AstarRegisterLink(i, i + 1), 0);
    const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0};
    EXPECT_EQ(AstarSolve(a, b), -1);
    AstarClearLinks();
    for (int i = 0; i < 128; i++) ASSERT_EQ(AstarRegisterLink(i, i + 1), 0);
    EXPECT_EQ(AstarSolve(a, b), 1);

    // A subdivision past 512 points leaves the graph as it was.
    load({{0, 0, 0}, {0.01f, 0, 0}, {100, 0, 0}}, {{0, 1}, {1, 2}});
    EXPECT_EQ(AstarNormalize(), -1);
    EXPECT_EQ(AstarNbPoints(), 3);
    EXPECT_EQ(AstarNbLinks(), 2);
}

TEST(Waypoints, BanksKeepIndependentCopies)
{
    load({{0, 0, 0}, {1, 0, 0}}, {{0, 1}});
    ASSERT_EQ(AstarPushBank(5), 0);
    load({{9, 9, 9}}, {});
    ASSERT_EQ(AstarPopBank(5), 0);
    EXPECT_EQ(AstarNbPoints(), 2);
    EXPECT_EQ(AstarNbLinks(), 1);
    AstarRegisterPoint(3, 0, 0);  // the graph changes, the bank does not
    ASSERT_EQ(AstarPopBank(5), 0);
    EXPECT_EQ(AstarNbPoints(), 2);
}

}  // namespace
