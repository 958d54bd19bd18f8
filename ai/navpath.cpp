// Waypoint graphs over walkable faces.
#include "ai/navpath.h"

#include "ai/walkable.h"
#include "ai/waypoints.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

namespace {

using Key = std::tuple<float, float, float>;
Key key(const CVector& p) { return Key(p.x, p.y, p.z); }

}  // namespace

bool BuildNavGraph(CObject3D* o, NavGraph& g)
{
    g = NavGraph();
    MarkWalkableFaces(o);
    // Corners by position: meshes that repeat a corner for its mapping still share the edge.
    std::map<Key, int> corner;
    std::vector<int> id((size_t)o->nVertices);
    for (int i = 0; i < o->nVertices; i++)
        id[(size_t)i] = corner.emplace(key(o->Vertices[i].Calc), (int)corner.size()).first->second;

    std::vector<int> centroid((size_t)o->nFaces, -1);
    std::map<std::pair<int, int>, std::vector<int>> edgeFaces;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        if (!F.tag) continue;
        centroid[(size_t)f] = (int)g.points.size();
        const CVector c = vscale(vadd(vadd(F.p0->Calc, F.p1->Calc), F.p2->Calc), 1.0f / 3.0f);
        g.points.push_back(c);
        const int v[3] = {F.v0, F.v1, F.v2};
        for (int e = 0; e < 3; e++) {
            int a = id[(size_t)v[e]], b = id[(size_t)v[(e + 1) % 3]];
            if (a == b) continue;
            if (a > b) std::swap(a, b);
            edgeFaces[{a, b}].push_back(f);
        }
    }
    for (const auto& e : edgeFaces) {
        // An edge shared by exactly two walkable faces (a seam of three or more is no floor).
        if (e.second.size() != 2 || e.second[0] == e.second[1]) continue;
        const CFace& F = o->Faces[e.second[0]];
        // The edge's ends from the first face: the corners whose ids match.
        CVector ends[2];
        int n = 0;
        const CVertex* corners[3] = {F.p0, F.p1, F.p2};
        const int v[3] = {F.v0, F.v1, F.v2};
        for (int k = 0; k < 3 && n < 2; k++) {
            const int c = id[(size_t)v[k]];
            if (c == e.first.first || c == e.first.second) ends[n++] = corners[k]->Calc;
        }
        const int m = (int)g.points.size();
        g.points.push_back(vscale(vadd(ends[0], ends[1]), 0.5f));
        g.links.push_back({centroid[(size_t)e.second[0]], m});
        g.links.push_back({centroid[(size_t)e.second[1]], m});
    }
    g.npoints = (int)g.points.size();
    g.nlinks = (int)g.links.size();
    if (g.npoints > ASTAR_MAX_POINTS || g.nlinks > ASTAR_SOLVE_LINKS) {
        g.points.clear();
        g.links.clear();
        return false;
    }
    return true;
}

bool NavGraphPath(const NavGraph& g, const float* start, const float* goal, std::vector<CVector>& way,
                  float* length)
{
    way.clear();
    *length = 0.0f;
    AstarClearPoints();
    AstarClearLinks();
    for (const CVector& p : g.points) AstarRegisterPoint(p.x, p.y, p.z);
    for (const AstarLink& l : g.links) AstarRegisterLink(l.a, l.b);
    const int a = AstarClosest(start), b = AstarClosest(goal);
    if (a < 0 || b < 0) return false;
    way.push_back(Astar.points[a]);
    if (a == b) return true;
    std::vector<int> path;
    const float cost = AstarPath(a, b, path);
    if (cost < 0.0f) {
        way.clear();
        return false;
    }
    for (int p : path) way.push_back(Astar.points[p]);
    *length = cost;
    return true;
}
