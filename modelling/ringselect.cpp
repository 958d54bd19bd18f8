// Vertex ring and open-edge selection (see ringselect.h).
#include "modelling/ringselect.h"

#include "mesh/edges.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Marks rings of vertices in tag2 by following edges from a picked vertex until the path closes,
// and separately marks the ends of open edges. For a ring, a starting function writes entry 0 of
// ring and picks the second vertex, then walk goes on from depth 1 and copies the longest loop it
// closes into retainedring. The vertex tags serve as the visited marks in between, so they must be
// cleared before each start and do not survive a ring selection. The path vectors and maxring are
// globals shared by these steps, so two walks cannot overlap.
std::vector<int> ring;
// Holds the start vertex at both ends: the loop 5, 8, 9 is kept as 5, 8, 9, 5 with maxring 4.
std::vector<int> retainedring;
int maxring = 0;

namespace {

// The edges at each vertex, in edge order (an edge listed once per end, once for a loop).
struct Incidence {
    // The edges of vertex v are edges[start[v]] up to, not including, edges[start[v + 1]]. With
    // three vertices and edges (0,1), (1,2), start is 0, 1, 3, 4 and edges is 0, 0, 1, 1.
    std::vector<int> start, edges;
    Incidence(const CObject3D* o, const EdgeList* e) : start((size_t)o->nVertices + 1, 0)
    {
        // Both passes go through this one filter, so the counts and the filled slots agree.
        auto each = [&](auto put) {
            for (int k = 0; k < e->nList; k++) {
                const int a = e->List[k].a, b = e->List[k].b;
                if (a >= 0 && a < o->nVertices) put(a, k);
                if (b != a && b >= 0 && b < o->nVertices) put(b, k);
            }
        };
        each([&](int v, int) { start[(size_t)v + 1]++; });
        for (size_t v = 1; v < start.size(); v++) start[v] += start[v - 1];
        edges.resize((size_t)start.back());
        std::vector<int> at(start.begin(), start.end() - 1);
        each([&](int v, int k) { edges[(size_t)at[(size_t)v]++] = k; });
    }
};

void setRing(int depth, int v)
{
    // Never shrinks, so entries past the current depth may be left from a longer path.
    if ((int)ring.size() <= depth) ring.resize((size_t)depth + 1);
    ring[(size_t)depth] = v;
}

// The walk of recursEdges on an explicit stack: each frame is a vertex with the position of the
// next incident edge (and end) to try, as the recursive walk's loop would be.
void walk(int depth0, CObject3D* o, int start, int current0, const EdgeList* edges, const Incidence& inc, CVector d0)
{
    struct Frame {
        int depth, current;
        CVector dir;
        int next;  // index into the incident edges of current, times 2, plus the end
    };
    std::vector<Frame> stack;
    auto enter = [&](int depth, int v, const CVector& dir) {
        setRing(depth, v);
        o->Vertices[v].tag = depth + 1;
        if (depth > 0 && v == start) {
            // Only a strictly longer loop replaces the kept one; among equals the first stays.
            if (maxring <= depth) {
                retainedring.assign(ring.begin(), ring.begin() + depth + 1);
                maxring = depth + 1;
            }
            // The start gets no new frame here, so a path ends once it closes.
            return;
        }
        stack.push_back({depth, v, dir, 0});
    };
    enter(depth0, current0, d0);
    while (!stack.empty()) {
        Frame& F = stack.back();
        const int from = inc.start[(size_t)F.current], count = inc.start[(size_t)F.current + 1] - from;
        if (F.next >= 2 * count) {
            // Tags stay set on backtracking, so a vertex other than the start is entered once and
            // not every possible loop is tried.
            stack.pop_back();
            continue;
        }
        const EDGE& e = edges->List[inc.edges[(size_t)from + (size_t)(F.next / 2)]];
        const int end = F.next % 2;
        F.next++;
        if ((end == 0 ? e.a : e.b) != F.current) continue;
        const int next = end == 0 ? e.b : e.a;
        // The start is let through although tagged, otherwise no loop could close.
        if (next < 0 || next >= o->nVertices || (next != start && o->Vertices[next].tag != 0)) continue;
        const CVector& pc = o->Vertices[F.current].Calc;
        const CVector d = vdirection(vsub(o->Vertices[next].Calc, pc));
        const CVector n = o->Vertices[F.current].NormCalc;
        const CVector c1 = vdirection(vcross(d, n)), c2 = vdirection(vcross(F.dir, n));
        // Compares the two directions as seen across the vertex normal: a turn of up to about 26
        // degrees passes. The absolute value also accepts a straight reversal.
        if (std::fabs(vdot(c1, c2)) > 0.9f) {
            const int depth = F.depth + 1;
            enter(depth, next, d);  // may reallocate the stack: F is not used after this
        }
    }
}

EdgeList* buildEdges(const CObject3D* o)
{
    EdgeList* e = new EdgeList;
    e->Init(3 * o->nFaces + 1);
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        // Appended as they come: an edge of two faces is listed twice.
        e->AddEdge2(F.v0, F.v1);
        e->AddEdge2(F.v1, F.v2);
        e->AddEdge2(F.v2, F.v0);
    }
    return e;
}

// Neighbours of s across the edges, in edge order (a neighbour met twice listed twice).
template <class Visit>
void neighbours(const EdgeList* e, int s, Visit visit)
{
    for (int k = 0; k < e->nList; k++) {
        if (e->List[k].a == s) visit(e->List[k].b);
        else if (e->List[k].b == s) visit(e->List[k].a);
    }
}

// Adds to the tag2 marks already there. Each vertex coinciding with p is tried as a start, since
// faces meeting at one position may use different vertices.
void selectRing(CObject3D* o, int p, bool upright)
{
    if (p < 0 || p >= o->nVertices) return;
    o->Calculate();
    EdgeList* edges = buildEdges(o);
    const Incidence inc(o, edges);
    const CVector P = o->Vertices[p].Calc;
    for (int s = 0; s < o->nVertices; s++) {
        if (vdist2(o->Vertices[s].Calc, P) >= SMALLF) continue;
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
        maxring = 0;
        retainedring.clear();
        const int f = upright ? StartingPointRingYM(o, s, edges) : StartingPointRingY(o, s, edges);
        // The starting functions signal failure differently: -1 from one, s itself from the other.
        if (f < 0 || f == s) continue;
        walk(1, o, s, f, edges, inc, vdirection(vsub(o->Vertices[f].Calc, o->Vertices[s].Calc)));
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
        for (int k = 0; k < maxring; k++) o->Vertices[retainedring[(size_t)k]].tag = 1;
        int tagged = 0;
        for (int v = 0; v < o->nVertices; v++) tagged += o->Vertices[v].tag;
        // Stepping to f and straight back closes as s, f, s, which is only two distinct vertices
        // and is rejected here.
        if (tagged >= 3)
            for (int v = 0; v < o->nVertices; v++)
                if (o->Vertices[v].tag) o->Vertices[v].tag2 = 1;
    }
    delete edges;
}

}  // namespace

// Picks the untagged neighbour closest in height, the first met on a tie: from height 2,
// neighbours at 3, 2.5 and 1.5 give the one at 2.5. Returns -1 when there is none.
int StartingPointRingY(CObject3D* o, int s, EdgeList* edges)
{
    setRing(0, s);
    o->Vertices[s].tag = 1;
    const float ys = o->Vertices[s].Calc.y;
    float best = 100000;
    int pick = -1;
    neighbours(edges, s, [&](int v) {
        if (v < 0 || v >= o->nVertices || o->Vertices[v].tag) return;
        const float dy = std::fabs(o->Vertices[v].Calc.y - ys);
        if (dy < best) {
            best = dy;
            pick = v;
        }
    });
    return pick;
}

// Picks the untagged neighbour with the largest height difference. Because of the sort and the
// strict comparison, the horizontally nearest wins a tie. Returns s when no neighbour differs in
// height.
int StartingPointRingYM(CObject3D* o, int s, EdgeList* edges)
{
    setRing(0, s);
    o->Vertices[s].tag = 1;
    const CVector& ps = o->Vertices[s].Calc;
    std::vector<std::pair<float, int>> cand;
    neighbours(edges, s, [&](int v) {
        if (v < 0 || v >= o->nVertices || o->Vertices[v].tag) return;
        const CVector& q = o->Vertices[v].Calc;
        cand.push_back({std::sqrt((q.x - ps.x) * (q.x - ps.x) + (q.z - ps.z) * (q.z - ps.z)), v});
    });
    // Nearest horizontally first; among equal distances the order they were met in.
    std::stable_sort(cand.begin(), cand.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    float best = 0;
    int pick = s;
    for (const auto& c : cand) {
        const float dy = std::fabs(o->Vertices[c.second].Calc.y - ps.y);
        if (dy > best) {
            best = dy;
            pick = c.second;
        }
    }
    return pick;
}

// Clears neither the tags nor maxring, and expects the ring entries below depth to be filled
// already.
void recursEdges(int depth, CObject3D* o, int start, int current, EdgeList* edges, CVector d)
{
    const Incidence inc(o, edges);
    walk(depth, o, start, current, edges, inc, d);
}

void SelectVerticesRing(CObject3D* o, int p) { selectRing(o, p, false); }

void SelectVerticesRingY(CObject3D* o, int p) { selectRing(o, p, true); }

// Unlike the ring selections, this replaces the earlier tag2 marks.
void SelectVerticesCut(CObject3D* o)
{
    o->SetF012Near();
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        if (F.f01 < 0) o->Vertices[F.v0].tag2 = o->Vertices[F.v1].tag2 = 1;
        if (F.f12 < 0) o->Vertices[F.v1].tag2 = o->Vertices[F.v2].tag2 = 1;
        if (F.f20 < 0) o->Vertices[F.v2].tag2 = o->Vertices[F.v0].tag2 = 1;
    }
}
