// Waypoint graphs of game scripts: points in 3D and undirected links between them, 64 banks that
// save and restore whole graphs, the path solver and the subdivision of long links.
//
// The solver (AstarSolve) is an exhaustive depth-first search over the links, each link used at
// most once per path, without heuristic or open list: it is meant for graphs of a few dozen
// links. Among paths of equal cost the first found wins (lower link order at every level). It
// may stop following a branch once its cost reaches the best total found so far
// (ASTAR_PRUNE, on by default): the answers are those of the full enumeration, found sooner.
//
// Every operation answers -1 instead of acting on an index out of range: a point or link past
// the registered counts, a bank outside 0..63, a registration past 512 points or links, a link
// to an unregistered point, a solve over more than 128 links (the solver's link list holds one
// byte per entry), a subdivision whose result would exceed 512 points or links. No message:
// scripts test the result. State is process-wide (main thread); it lives across script runs.
#pragma once

#include "core/vector.h"

#include <vector>

constexpr int ASTAR_MAX_POINTS = 512;
constexpr int ASTAR_MAX_LINKS = 512;
constexpr int ASTAR_SOLVE_LINKS = 128;  // the solver's limit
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
// Whether the solver cuts branches whose cost reached the best total (same answers either way).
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
int AstarNormalize();
int AstarNormalizeCoef(int prm);
int AstarPushBank(int bank);
int AstarPopBank(int bank);
// Length of link n (0 for an index out of range).
float lenlink(int n);
