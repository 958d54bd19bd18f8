// Waypoint graphs over a mesh's walkable faces (second tag non-zero; every face when none has
// one): a point at each walkable face's centroid and at the midpoint of each edge two walkable
// faces share (corners compared by position), each centroid linked to the midpoints of its
// face's shared edges. A way from one centroid to another therefore passes only from a face to
// a face that shares an edge with it.
//
// The graph's search tables (each point's links, their lengths) are made once by BuildNavGraph;
// a NavQuery keeps its working arrays between queries, so a query allocates nothing once they
// have grown to the graph's size. The answers are the waypoint solver's (ai/waypoints.h) on the
// same graph: the same nearest points, the same cheapest cost (link lengths summed from the
// start), and among ways of equal cost the one whose links come first in the graph's order.
#pragma once

#include "core/vector.h"

#include <cstdint>
#include <string>
#include <vector>

class CObject3D;
struct AstarLink;

// The largest graph `BuildNavGraph` keeps by default.
constexpr int NAV_GRAPH_MAX_POINTS = 1 << 22;
constexpr int NAV_GRAPH_MAX_LINKS = 1 << 23;
constexpr size_t NAV_SCAN_POINTS = 256;         // no grid up to this many points (NavGraph)
constexpr size_t NAV_KEPT_QUERY_POINTS = 4096;  // see the NavGraphPath without a NavQuery

// One end of a link as a point's search sees it: the point at the other end, the link's index and
// length, and, when that point has two links (an edge's midpoint, which a search passes through
// unqueued), the entry of its other link; else -1. One record a link end: a search reads it whole.
struct NavEdge {
    int other, link;
    float length;
    int next;
};

struct NavGraph {
    std::vector<CVector> points;
    std::vector<AstarLink> links;
    int npoints = 0, nlinks = 0;  // counted even when the graph is refused
    // Each point's links in link order: entries [first[p], first[p + 1]) of edges.
    std::vector<int> first;
    std::vector<NavEdge> edges;
    // The shortest link's length; 0 when a link has no length (or none has a finite one). It
    // bounds the number of links a way of some cost can have, so the rounding its sums can gather.
    float shortestLink = 0.0f;
    // The points by cells of a grid over their box (the nearest-point search): cell c holds
    // cellPoints[cellFirst[c], cellFirst[c + 1]), in index order. None on a graph of up to
    // NAV_SCAN_POINTS points, which a scan searches sooner than a grid is made.
    CVector gridLow, gridCell;
    int gridSize[3] = {0, 0, 0};
    std::vector<int> cellFirst, cellPoints;
    // Costs from a few far-apart points to every point (landmarks x npoints, point by point),
    // which bound the cost left from a point far better than the straight distance does; none
    // until NavGraphLandmarks makes them.
    int landmarks = 0;
    std::vector<float> landmarkCost;
};

// The graph of o's world positions (Calc, as Calculate leaves them). False, with the counts set
// and nothing kept, when it would exceed maxPoints points or maxLinks links.
bool BuildNavGraph(CObject3D* o, NavGraph& g, int maxPoints = NAV_GRAPH_MAX_POINTS,
                   int maxLinks = NAV_GRAPH_MAX_LINKS);
// Makes g's search tables from its points and links (BuildNavGraph does it).
void IndexNavGraph(NavGraph& g);
// Makes the costs from k landmarks (at most 16), chosen each as far as possible from those
// before: a graph that answers many queries pays this once (about k whole searches), and its
// queries then search far fewer points. The answers stay the same.
void NavGraphLandmarks(NavGraph& g, int k);

// The working arrays of path queries on one graph at a time.
struct NavQuery {
    struct Open {
        float f;  // the point's cost when queued plus its estimate
        int point;
    };
    // A point's search state, side by side (a query reads them together): its cost from the
    // start, the point it was reached from, the query stamp that makes them valid, and its
    // estimate of the cost left (below 0 until the point is first queued in that query).
    struct Point {
        float cost;
        int from;
        uint32_t seen;
        float estimate;
    };
    std::vector<Point> point;
    std::vector<uint32_t> onWay;  // query stamps: the point leads to the goal at its cost
    std::vector<Open> open;       // heap on f, four children a node
    std::vector<int> stack;
    float goalCost[16];  // the landmarks' costs to the goal
    uint32_t stamp = 0;
};

// The point of g nearest to p (strictly nearer replaces; ties keep the lower index; none within
// 1,000,000: -1), as the waypoint solver finds it.
int NavGraphNearest(const NavGraph& g, const float* p);
// The cheapest way from the point nearest to start to the point nearest to goal: way gets the
// points from the first to the last, length the sum of its links. Both ends at one point: that
// point alone, length 0. False when there is no way.
bool NavGraphPath(const NavGraph& g, NavQuery& q, const float* start, const float* goal, std::vector<CVector>& way,
                  float* length);
// The same with the calling thread's own query arrays on a graph of up to NAV_KEPT_QUERY_POINTS
// points (kept for its next query), fresh ones on a larger graph (freed after).
bool NavGraphPath(const NavGraph& g, const float* start, const float* goal, std::vector<CVector>& way,
                  float* length);
// The lines `nav path` prints for a way on g, appended to out: "points N", "links L", then "no
// path" when none was found, else a "waypoint X Y Z" line a point and "length D" (six decimals).
void NavPathLines(const NavGraph& g, bool found, const std::vector<CVector>& way, float length, std::string& out);
