// Waypoint graphs of game scripts: points in 3D and undirected links between them, 64 banks that
// save and restore whole graphs, the path solver and the subdivision of long links.
//
// The solver (AstarSolve) answers as the exhaustive depth-first enumeration of the walks that use
// each link at most once, over at most 127 links: the least total (the lengths summed in float
// from the start; none at 1,000,000 or more) and, among walks of that total, the first in link
// order at every step. It finds them in polynomial time: Dijkstra's search from the start for
// the least total, a search back from the destination for the latest cost at each point that
// still reaches it at that total, then a walk from the start taking at each point the first free
// link that keeps within it (with an exact search by layers for the rare walks that bound leaves
// without a way on: links of no length, or a way past 127 links).
//
// Every operation answers -1 instead of acting on an index out of range: a point or link past
// the registered counts, a bank outside 0..63, a registration past 512 points or links, a link
// to an unregistered point, a solve over more than 128 links (the scripts' limit), a subdivision
// whose result would exceed 512 points or links. No message: scripts test the result. State is
// process-wide (main thread); it lives across script runs.
#pragma once

#include "core/vector.h"

#include <vector>

constexpr int ASTAR_MAX_POINTS = 512;
constexpr int ASTAR_MAX_LINKS = 512;
constexpr int ASTAR_SOLVE_LINKS = 128;  // the solver's limit
constexpr int ASTAR_WAY_LINKS = 127;    // the longest way it follows, in links
constexpr int ASTAR_BANKS = 64;

struct AstarLink {
    int a, b;
};

struct AstarGraph {
    CVector points[ASTAR_MAX_POINTS];
    int npoints = 0;
    AstarLink links[ASTAR_MAX_LINKS];
    int nlinks = 0;
};

// The graph the built-ins work on, and the first waypoint of the last solved path (-1 none).
extern AstarGraph Astar;
extern int resultAstar;
// Whether the solver's search from the start stops past the best total rather than reaching
// every point (same answers either way).
extern bool ASTAR_PRUNE;

int AstarRegisterPoint(float x, float y, float z);
int AstarRegisterPointV(const float* v);
int AstarClearPoints();
int AstarRegisterLink(int a, int b);
int AstarClearLinks();
int AstarNbPoints();
int AstarNbLinks();
int AstarGetPoint(int n, float* v);
int AstarLinkA(int n);
int AstarLinkB(int n);
// The point nearest to p (strictly nearer replaces; ties keep the lower index; none within
// 1,000,000: -1).
int AstarClosest(const float* p);
// The index of the first point to go to on the cheapest way from the point nearest to start to
// the point nearest to dest; -1 when there is none (no point, no path, both ends the same point).
int AstarSolve(const float* start, const float* dest);
// The cheapest way from point a to point b (indices, checked) as the solver finds it: its cost,
// with path set to the points after a up to b; -1 (path empty) when there is none or a = b.
float AstarPath(int a, int b, std::vector<int>& path);
// The same search on a graph of any size given as arrays, over ways of at most maxLinks links:
// -1 (path empty) also for an index out of range or a link to a point past npoints. The calling
// thread keeps the graph's search tables, and a copy of it to know it again, for its next solve
// (of a graph of up to 65,536 points and links).
float AstarWay(const CVector* points, int npoints, const AstarLink* links, int nlinks, int a, int b, int maxLinks,
               std::vector<int>& path);
int AstarNormalize();
int AstarNormalizeCoef(int prm);
int AstarPushBank(int bank);
int AstarPopBank(int bank);
// Length of link n (0 for an index out of range).
float lenlink(int n);
