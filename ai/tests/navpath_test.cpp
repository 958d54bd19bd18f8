/*
 * Checks the nav graph's path search by putting the same question to several solvers and demanding
 * the same answer. Graphs come from lists of points and links or from a generated terrain;
 * NavGraphPath then runs with a reused query, a fresh one or landmarks, against the waypoint
 * solver, or against a double-precision Dijkstra where the terrain outgrows that solver. The
 * waypoint solver holds its points and links in global state, so it is cleared and refilled for
 * each graph. Separate tests cover the nearest-point lookup, the build limits and the text output.
 */
#include "ai/navpath.h"
#include "ai/waypoints.h"
#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

NavGraph graphOf(const std::vector<CVector>& points, const std::vector<AstarLink>& links)
{
    NavGraph g;
    g.points = points;
    g.links = links;
    g.npoints = (int)points.size();
    g.nlinks = (int)links.size();
    // Indexing comes last, once the points, the links and both counts are in place.
    IndexNavGraph(g);
    return g;
}

// The waypoint solver's answer on the same graph: the way's points and its cost (-1: none).
float solverWay(const NavGraph& g, const CVector& s, const CVector& e, std::vector<CVector>& way)
{
    AstarClearPoints();
    AstarClearLinks();
    // Points go in in the graph's order, so index i means the same point on both sides and the
    // links' a and b can be passed on unchanged.
    for (const CVector& p : g.points) AstarRegisterPoint(p.x, p.y, p.z);
    for (const AstarLink& l : g.links) AstarRegisterLink(l.a, l.b);
    const float sv[3] = {s.x, s.y, s.z}, ev[3] = {e.x, e.y, e.z};
    const int a = AstarClosest(sv), b = AstarClosest(ev);
    way.clear();
    if (a < 0 || b < 0) return -1.0f;
    // AstarPath's result leaves out the starting point, so it is stored here first; when both ends
    // snap to one point, the way is that single point at cost 0.
    way.push_back(Astar.points[a]);
    if (a == b) return 0.0f;
    std::vector<int> path;
    const float c = AstarPath(a, b, path);
    if (c < 0.0f) {
        way.clear();
        return -1.0f;
    }
    for (int p : path) way.push_back(Astar.points[p]);
    return c;
}

void expectSameWays(const std::vector<CVector>& got, const std::vector<CVector>& want, const char* what, int n)
{
    // A fatal assertion in a void helper leaves only the helper: it keeps the loop from reading
    // past the shorter way, while the calling test goes on. The coordinates below are compared
    // without tolerance, since both ways pick their points from the same graph.
    ASSERT_EQ(got.size(), want.size()) << what << " " << n;
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].x, want[i].x) << what << " " << n << " point " << i;
        EXPECT_EQ(got[i].y, want[i].y) << what << " " << n << " point " << i;
        EXPECT_EQ(got[i].z, want[i].z) << what << " " << n << " point " << i;
    }
}

// A terrain of n x n quads, two triangles each, over the XZ plane with gentle hills.
CObject3D* terrain(int n)
{
    CObject3D* o = new CObject3D();
    o->Init((n + 1) * (n + 1), 2 * n * n);
    for (int i = 0; i <= n; i++)
        for (int j = 0; j <= n; j++)
            o->Vertices[i * (n + 1) + j].Stok.Init((float)i, 0.3f * std::sin(0.4f * (float)i) * std::cos(0.3f * (float)j),
                                                  (float)j);
    int f = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            // a is the quad's corner at (i, j) and b the one at (i + 1, j). With n = 4, i = 1, j =
            // 2: a = 7 and b = 12, giving faces (7, 12, 13) and (7, 13, 8), which share the
            // diagonal 7-13.
            const int a = i * (n + 1) + j, b = a + n + 1;
            o->Faces[f++].Init(a, b, b + 1);
            o->Faces[f++].Init(a, b + 1, a + 1);
        }
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;  // every face walkable
    o->SetFaces();
    o->Calculate();
    return o;
}

// Shortest cost in double precision over the graph's links.
double dijkstra(const NavGraph& g, int from, int to)
{
    // Infinity marks a point not reached yet, and is also the result when no links lead to the
    // target.
    std::vector<double> dist(g.points.size(), std::numeric_limits<double>::infinity());
    using Q = std::pair<double, int>;
    std::priority_queue<Q, std::vector<Q>, std::greater<Q>> q;
    dist[(size_t)from] = 0;
    q.push({0, from});
    while (!q.empty()) {
        auto [d, u] = q.top();
        q.pop();
        // The queue cannot lower an entry's cost, so an improved point is pushed again; its older,
        // dearer entries surface later and are dropped here.
        if (d > dist[(size_t)u]) continue;
        for (int e = g.first[(size_t)u]; e < g.first[(size_t)u + 1]; e++) {
            const int v = g.edges[(size_t)e].other;
            const double nd = d + std::sqrt((double)vdist2(g.points[(size_t)u], g.points[(size_t)v]));
            if (nd < dist[(size_t)v]) dist[(size_t)v] = nd, q.push({nd, v});
        }
    }
    return dist[(size_t)to];
}

}  // namespace

TEST(NavGraphPath, AnswersAsTheWaypointSolverOnRandomGraphs)
{
    std::mt19937 rng(162);
    std::uniform_real_distribution<float> coord(0.0f, 10.0f);
    NavQuery reused;  // one query's arrays across graphs of every size
    for (int t = 0; t < 300; t++) {
        // Lattices (many ways of equal cost: the order of ties), scattered points, and links of
        // length 0 between repeated points.
        const int kind = t % 3;
        // Small enough for the solver, which follows every walk (links once each, points again).
        const int n = 3 + t % 10, m = n + (t * 7) % 9;
        std::vector<CVector> points;
        for (int i = 0; i < n; i++) {
            if (kind == 0) points.push_back(vmake((float)(i % 4), (float)(i / 4), 0.0f));
            else points.push_back(vmake(coord(rng), coord(rng), kind == 2 ? 0.0f : coord(rng)));
        }
        // The repeated point also makes a tie for the nearest point to a query's end, which both
        // solvers must settle alike.
        if (kind == 2 && n > 4) points[3] = points[1];
        std::vector<AstarLink> links;
        // No link from a point to itself (a nav graph has none; the solver's way would pass the
        // point twice).
        while ((int)links.size() < m) {
            const int a = (int)(rng() % n), b = (int)(rng() % n);
            if (a != b) links.push_back({a, b});
        }
        const NavGraph g = graphOf(points, links);
        // The landmarks go into a copy, so that the plain graph stays without them for comparison.
        NavGraph marked = g;
        NavGraphLandmarks(marked, 1 + t % 4);
        const CVector s = vmake(coord(rng), coord(rng), coord(rng)), e = vmake(coord(rng), coord(rng), coord(rng));
        std::vector<CVector> want, got, fresh, guided;
        const float cost = solverWay(g, s, e, want);
        float length = -1.0f, freshLength = -1.0f, guidedLength = -1.0f;
        const float sv[3] = {s.x, s.y, s.z}, ev[3] = {e.x, e.y, e.z};
        const bool found = NavGraphPath(g, reused, sv, ev, got, &length);
        EXPECT_EQ(found, cost >= 0.0f) << "graph " << t;
        EXPECT_EQ(NavGraphPath(g, sv, ev, fresh, &freshLength), found) << "graph " << t;
        EXPECT_EQ(NavGraphPath(marked, reused, sv, ev, guided, &guidedLength), found) << "graph " << t;
        if (!found) {
            EXPECT_TRUE(got.empty()) << "graph " << t;
            continue;
        }
        // No tolerance is given: between ways of nearly equal cost, another choice or another
        // order of adding could already change the float sum.
        EXPECT_EQ(length, cost) << "graph " << t;
        EXPECT_EQ(freshLength, cost) << "graph " << t;
        EXPECT_EQ(guidedLength, cost) << "graph " << t;
        expectSameWays(got, want, "graph", t);
        expectSameWays(fresh, want, "graph", t);
        expectSameWays(guided, want, "landmarks, graph", t);
    }
}

TEST(NavGraphPath, TerrainWaysAreTheSolversAndStayShortestPastItsLimits)
{
    // A terrain of 4 x 4 quads fits the solver's 128 links; one of 60 x 60 (7,200 faces) does not.
    std::mt19937 rng(7);
    for (int n : {4, 60}) {
        CObject3D* o = terrain(n);
        NavGraph g;
        ASSERT_TRUE(BuildNavGraph(o, g));
        // The mesh goes before the first query, so the graph must not depend on it from here on.
        ReleaseObject(o);
        // There are 2n² faces and 3n² - 2n edges shared by two faces. For n = 4 that is 32 + 40 =
        // 72 points.
        EXPECT_EQ(g.npoints, 2 * n * n + (3 * n * n - 2 * n));
        NavGraph marked = g;
        NavGraphLandmarks(marked, 8);
        EXPECT_EQ(marked.landmarks, 8);
        std::uniform_real_distribution<float> at(0.0f, (float)n);
        NavQuery q;
        for (int k = 0; k < 40; k++) {
            // The ends lie at height 0 while the hills rise and fall by up to 0.3, so an end is
            // usually off the graph and the way starts and stops at the nearest points.
            const float s[3] = {at(rng), 0.0f, at(rng)}, e[3] = {at(rng), 0.0f, at(rng)};
            std::vector<CVector> way;
            float length = -1.0f;
            ASSERT_TRUE(NavGraphPath(g, q, s, e, way, &length)) << n << " query " << k;
            // The landmarks' estimates search fewer points for the same way.
            std::vector<CVector> guided;
            float guidedLength = -1.0f;
            ASSERT_TRUE(NavGraphPath(marked, q, s, e, guided, &guidedLength));
            EXPECT_EQ(guidedLength, length) << n << " query " << k;
            expectSameWays(guided, way, "landmarks, query", k);
            if (n == 4) {
                std::vector<CVector> want;
                EXPECT_EQ(length, solverWay(g, vmake(s[0], s[1], s[2]), vmake(e[0], e[1], e[2]), want));
                expectSameWays(way, want, "query", k);
                continue;
            }
            // The reference must run between the same two graph points that the path search snaps
            // to. Only costs are compared, because dijkstra keeps no way, and with a relative
            // tolerance, because it adds in double precision.
            const int a = NavGraphNearest(g, s), b = NavGraphNearest(g, e);
            EXPECT_NEAR(length, dijkstra(g, a, b), 1e-4 * (1.0 + length)) << "query " << k;
            // The steps add up to the length.
            double sum = 0.0;
            for (size_t i = 1; i < way.size(); i++) sum += std::sqrt((double)vdist2(way[i - 1], way[i]));
            EXPECT_NEAR(sum, length, 1e-3 * (1.0 + length)) << "query " << k;
        }
    }
}

TEST(NavGraphPath, NearestPointIsTheSolversWithItsTies)
{
    // Lattices with repeated points, flat and in space, and scattered points; queries at
    // lattice points, between them (equal distances) and far outside the points' box.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-2.0f, 12.0f);
    for (int t = 0; t < 40; t++) {
        std::vector<CVector> points;
        const int n = 1 + (t * 37) % 300;
        for (int i = 0; i < n; i++) {
            if (t % 3 == 2) points.push_back(vmake(coord(rng), coord(rng), coord(rng)));
            else points.push_back(vmake((float)(i % 7), t % 3 ? (float)((i / 7) % 5) : 0.0f, (float)(i / 35)));
        }
        if (n > 10) points[9] = points[2];
        NavGraph g = graphOf(points, {});
        AstarClearPoints();
        AstarClearLinks();
        for (int i = 0; i < std::min(n, ASTAR_MAX_POINTS); i++) AstarRegisterPoint(points[i].x, points[i].y, points[i].z);
        for (int k = 0; k < 50; k++) {
            float p[3];
            // Even queries are cut to multiples of 0.5, for example 3.3 to 3.0 and 3.7 to 3.5; the
            // halves lie midway between lattice points and force ties.
            for (float& v : p) v = k % 2 ? coord(rng) : 0.5f * (float)(int)(2.0f * coord(rng));
            if (k == 49) p[0] = 5e5f;
            EXPECT_EQ(NavGraphNearest(g, p), AstarClosest(p)) << "set " << t << " at " << p[0] << " " << p[1] << " " << p[2];
        }
    }
    // The lookup has a limited reach: from 2,000,000 away even the only point is not returned.
    const float far[3] = {2e6f, 0, 0};
    EXPECT_EQ(NavGraphNearest(graphOf({vmake(0, 0, 0)}, {}), far), -1);
}

TEST(NavGraphPath, RefusesAGraphOverItsLimits)
{
    CObject3D* o = terrain(3);
    NavGraph g;
    // The 3 x 3 terrain needs 39 points, so a limit of 20 fails. The counts still report the size
    // that was needed, while the arrays stay empty.
    EXPECT_FALSE(BuildNavGraph(o, g, 20, 1000));
    EXPECT_EQ(g.npoints, 18 + 21);
    EXPECT_EQ(g.nlinks, 42);
    EXPECT_TRUE(g.points.empty() && g.links.empty() && g.first.empty());
    EXPECT_FALSE(BuildNavGraph(o, g, 1000, 41));
    // The limits are inclusive: exactly 39 points and 42 links pass, where 41 links failed.
    EXPECT_TRUE(BuildNavGraph(o, g, 39, 42));
    ReleaseObject(o);
    std::vector<CVector> way;
    float length;
    const float p[3] = {0, 0, 0};
    EXPECT_FALSE(NavGraphPath(NavGraph(), p, p, way, &length));
}

TEST(NavGraphPath, LinesAsPrintfWritesThem)
{
    // Ties at the sixth place (2^-7 = 0.0078125, 2^-8 rounds to even), signed zeros, values that
    // round to zero from below, the largest and smallest floats, infinities and not-a-number.
    const float special[] = {0.0f, -0.0f, 0.0078125f, 0.00390625f, -0.00390625f, 1e-7f, -1e-7f, 0.0000005f,
                             0.0000015f, 2.5f, 1.0f / 3.0f, 123456.789f, 8.8e12f, 9e12f, 1e20f, -3.4e38f,
                             1.4e-45f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 rng(41);
    std::vector<CVector> way;
    for (float v : special) way.push_back(vmake(v, -v, v * 0.5f));
    for (int i = 0; i < 3000; i++) {
        float c[3];
        for (float& x : c) {
            // Random bits reach the whole range of floats, including denormals, infinities and
            // not-a-number; memcpy moves them without a conversion.
            const uint32_t bits = (uint32_t)rng();
            std::memcpy(&x, &bits, 4);
            // Odd rows hold whole numbers divided by a power of two, which gives exact decimal
            // ties: 3 / 2^7 = 0.0234375 lies midway between two six-place values.
            if (i % 2) x = std::ldexp((float)(rng() % 2000001) - 1000000.0f, -(int)(rng() % 30));
        }
        way.push_back(vmake(c[0], c[1], c[2]));
    }
    NavGraph g;
    // The point and link arrays stay empty, so the output must come from these two counts as they
    // are, even a negative one.
    g.npoints = 123;
    g.nlinks = -4;
    for (bool found : {false, true}) {
        std::string want = "points 123\nlinks -4\n";
        // The largest float takes 47 characters with sign and six places, so a waypoint line needs
        // at most 3 * 47 + 12 = 153 and the terminator.
        char line[256];
        if (!found) want += "no path\n";
        else {
            for (const CVector& p : way) {
                std::snprintf(line, sizeof line, "waypoint %.6f %.6f %.6f\n", p.x, p.y, p.z);
                want += line;
            }
            std::snprintf(line, sizeof line, "length %.6f\n", way[7].x);
            want += line;
        }
        // The text already in the string must survive, as the lines are appended to it.
        std::string got = "kept ";
        NavPathLines(g, found, way, way[7].x, got);
        EXPECT_EQ(got, "kept " + want) << found;
    }
}

