// Waypoint graphs over a mesh's walkable faces (second tag non-zero; every face when none has
// one): a point at each walkable face's centroid and at the midpoint of each edge two walkable
// faces share (corners compared by position), each centroid linked to the midpoints of its
// face's shared edges. A way from one centroid to another therefore passes only from a face to
// a face that shares an edge with it.
#pragma once

#include "core/vector.h"

#include <vector>

class CObject3D;
struct AstarLink;

struct NavGraph {
    std::vector<CVector> points;
    std::vector<AstarLink> links;
    int npoints = 0, nlinks = 0;  // counted even when the graph is refused
};

// The graph of o's world positions (Calc, as Calculate leaves them). False, with the counts set
// and no points or links kept, when it would exceed the solver's 512 points or 128 links.
bool BuildNavGraph(CObject3D* o, NavGraph& g);
// Loads g as the waypoint graph (ai/waypoints.h) and solves from the point nearest to start to
// the point nearest to goal: way gets the points from the first to the last, length the sum of
// its links. Both ends at one point: that point alone, length 0. False when there is no way.
bool NavGraphPath(const NavGraph& g, const float* start, const float* goal, std::vector<CVector>& way,
                  float* length);
