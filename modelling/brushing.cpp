// The mesh brushing footprint and stroke, and the brushes' small mesh operations.
#include "modelling/brushing.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "mesh/edgesplit.h"
#include "mesh/normals.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/brushes.h"
#include "modelling/replicate.h"
#include "modelling/welding.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

float SCALE_BRUSH = 0.4f;
float FORCE_BRUSH = 0.02f;
float FORCE_SLIDE_BRUSH = 0.05f;
float angle_brush_slide = 0;
int BRUSH_SYMETRY = 0;
int BRUSH_WITH_SLIDE = 0, BRUSH_WITH_TWIST = 0, BRUSH_WITH_THICK = 0, BRUSH_WITH_COLLAPSE = 0, BRUSH_WITH_AVGNORMALS = 0;
int BRUSH_WITH_BOUNDS = 0, BRUSH_WITH_FORMS = 0, BRUSH_WITH_JOINED = 0, BRUSH_WITHOUT_EDGES = 0, BRUSH_WITH_REPLICATE = 0;
int BRUSH_DONT_CREATE_MORE_FACES = 0;
int BRUSH_DEGRADE = 0, DEGRADE_BRUSH_COUNT = 100;
int SLIDE_BRUSH_DEGRADE = 0, SLIDE_DEGRADE_BRUSH_COUNT = 100;
int TWIST_DEGRADE_BRUSH_COUNT = 100;
CVector ROTATION_BRUSH{0, 0, 0}, SCALING_BRUSH{0, 0, 0};

float RadiusZozizUzaze = -1.0f;
int count_degrade_zozizuzaze = 0;
int count_undo_zozizuzaze = 1;
int BRUSH_UPDATE_OBJ = 1;

namespace brushing {

// The normals the commit makes again: the footprint gives the object its normals, the stroke
// moves some vertices and the commit needs the normals of the moved ones' neighbourhood only
// (CalculateNormalsMoved, the same normals as the whole pass). The object the footprint made
// normals for, the vertices the stroke moved on it, and its faces' lists (made again at each
// press: nothing else changes the faces while the button is held).
struct StrokeNormals {
    const CObject3D* footprint = nullptr;
    const CObject3D* stroked = nullptr;
    std::vector<int> moved;
    VertexFaceLists lists;
    bool listsFresh = false;
};
StrokeNormals strokeNormals;
BrushChange lastChange;

// A length through the reciprocal square root estimate refined by one Newton step.
float fastLength(CVector d)
{
    const float x = vdot(d, d);
    if (!(x > 0)) return 0;
    const float r = vrsqrt(x);
    return x * r * (3 - x * r * r) * 0.5f;
}

float perimeter(const CFace& f)
{
    return fastLength(vsub(f.p1->Stok, f.p0->Stok)) + fastLength(vsub(f.p2->Stok, f.p1->Stok)) +
           fastLength(vsub(f.p0->Stok, f.p2->Stok));
}

float clamp01(float t) { return t < 0 ? 0 : t > 1 ? 1 : t; }

// The cell of side `side` holding p; false for a point too far out for a cell number (or not
// finite).
bool toleranceCell(CVector p, float side, int64_t c[3])
{
    const float v[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; a++) {
        const double t = std::floor((double)v[a] / side);
        if (!(std::fabs(t) < 1e15)) return false;
        c[a] = (int64_t)t;
    }
    return true;
}

// The key of cell (x, y, z) in the tables of cells.
uint64_t cellKey(int64_t x, int64_t y, int64_t z)
{
    return (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full ^ (uint64_t)z * 0x165667B19E3779F9ull;
}

// Positions bucketed by cells of the coincidence tolerance's side, so that the points within it
// of a point lie in the 27 cells around the point's own; points too far out for a cell number (or
// not finite) are kept apart and always tested. Entries may be moved as their positions change.
class PositionGrid {
public:
    explicit PositionGrid(float tolerance2) : tol2(tolerance2), side(std::sqrt(tolerance2)) {}

    void insert(int id, CVector p)
    {
        int64_t c[3];
        if (!toleranceCell(p, side, c)) {
            far.push_back(id);
            where[id] = {FAR, 0};
            return;
        }
        std::vector<int>& b = cells[cellKey(c[0], c[1], c[2])];
        where[id] = {cellKey(c[0], c[1], c[2]), b.size()};
        b.push_back(id);
    }
    void move(int id, CVector p)
    {
        erase(id);
        insert(id, p);
    }
    // Calls f(id) on every entry whose position (pos(id)) lies within the tolerance of p.
    template <class Pos, class F>
    void near(CVector p, Pos pos, F f) const
    {
        auto test = [&](int id) {
            const CVector q = pos(id);
            if (vdist2(p, q) < tol2) f(id);
        };
        int64_t c[3];
        if (toleranceCell(p, side, c))
            for (int64_t z = c[2] - 1; z <= c[2] + 1; z++)
                for (int64_t y = c[1] - 1; y <= c[1] + 1; y++)
                    for (int64_t x = c[0] - 1; x <= c[0] + 1; x++) {
                        auto it = cells.find(cellKey(x, y, z));
                        if (it == cells.end()) continue;
                        for (int id : it->second) test(id);
                    }
        for (int id : far) test(id);
    }

private:
    static constexpr uint64_t FAR = ~0ull;
    struct Place {
        uint64_t cell;
        size_t slot;
    };
    void erase(int id)
    {
        auto w = where.find(id);
        if (w == where.end()) return;
        std::vector<int>& b = w->second.cell == FAR ? far : cells[w->second.cell];
        const size_t s = w->second.cell == FAR ? (size_t)(std::find(far.begin(), far.end(), id) - far.begin()) : w->second.slot;
        const int last = b.back();
        b[s] = last;
        b.pop_back();
        if (last != id && w->second.cell != FAR) where[last].slot = s;
        where.erase(w);
    }

    float tol2, side;
    std::unordered_map<uint64_t, std::vector<int>> cells;
    std::vector<int> far;
    std::unordered_map<int, Place> where;
};

// Points in cells of the coincidence tolerance's side, as PositionGrid keeps them (the same cells,
// the same far list), for many points of which few move: the points as they were put in one flat
// table of chains made in a pass, each moved point's place in a second table that only grows (its
// older places told apart by the point's count of moves). A query finds the same points within
// the tolerance as PositionGrid's: the table of every vertex of a large mesh made in an
// unordered map, a list for each cell, took an inflate click 5 ms.
class MovingPoints {
public:
    MovingPoints(float tolerance2, const CObject3D* o) : tol2(tolerance2), side(std::sqrt(tolerance2)), o(o)
    {
        const int n = o->nVertices;
        moves.assign((size_t)n, 0);
        size_t room = 64;
        while (room < 2 * (size_t)n) room *= 2;
        home.assign(room, Slot{0, -1});
        next.assign((size_t)n, -1);
        for (int i = 0; i < n; i++) {
            int64_t c[3];
            if (!toleranceCell(o->Vertices[i].Stok, side, c)) {
                far.push_back(i);
                continue;
            }
            const uint64_t k = cellKey(c[0], c[1], c[2]);
            Slot& s = home[find(home, k)];
            s.key = k;
            next[(size_t)i] = s.head;  // newest first: the chain's order does not matter
            s.head = i;
        }
        moved.assign(64, Slot{0, -1});
    }
    // Calls f(id) once for every point whose current position lies within the tolerance of p.
    template <class F>
    void near(CVector p, F f) const
    {
        auto test = [&](int id) {
            if (vdist2(p, o->Vertices[id].Stok) < tol2) f(id);
        };
        int64_t c[3];
        if (toleranceCell(p, side, c))
            for (int64_t z = c[2] - 1; z <= c[2] + 1; z++)
                for (int64_t y = c[1] - 1; y <= c[1] + 1; y++)
                    for (int64_t x = c[0] - 1; x <= c[0] + 1; x++) {
                        const uint64_t k = cellKey(x, y, z);
                        const Slot& s = home[find(home, k)];
                        if (s.head >= 0 && s.key == k)
                            for (int id = s.head; id >= 0; id = next[(size_t)id])
                                if (moves[(size_t)id] == 0) test(id);
                        const Slot& m = moved[find(moved, k)];
                        if (m.head >= 0 && m.key == k)
                            for (int r = m.head; r >= 0; r = places[(size_t)r].next)
                                if (places[(size_t)r].move == moves[(size_t)places[(size_t)r].id]) test(places[(size_t)r].id);
                    }
        for (int id : far)
            if (moves[(size_t)id] == 0) test(id);
        for (const Place& q : farMoved)
            if (q.move == moves[(size_t)q.id]) test(q.id);
    }
    // The point id is now at p (its position in the object).
    void move(int id, CVector p)
    {
        const int m = ++moves[(size_t)id];
        int64_t c[3];
        if (!toleranceCell(p, side, c)) {
            farMoved.push_back(Place{id, m, -1});
            return;
        }
        if (2 * (used + 1) > moved.size()) grow();
        const uint64_t k = cellKey(c[0], c[1], c[2]);
        Slot& s = moved[find(moved, k)];
        if (s.head < 0) {
            s.key = k;
            used++;
        }
        places.push_back(Place{id, m, s.head});
        s.head = (int)places.size() - 1;
    }

private:
    struct Slot {
        uint64_t key;
        int head;
    };
    struct Place {
        int id, move, next;
    };
    // The slot of key k in table t, or the empty slot where it would go.
    static size_t find(const std::vector<Slot>& t, uint64_t k)
    {
        uint64_t h = k ^ (k >> 31);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
        const size_t mask = t.size() - 1;
        size_t s = (size_t)h & mask;
        while (t[s].head >= 0 && t[s].key != k) s = (s + 1) & mask;
        return s;
    }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(moved);
        moved.assign(old.size() * 2, Slot{0, -1});
        for (const Slot& s : old)
            if (s.head >= 0) moved[find(moved, s.key)] = s;
    }

    float tol2, side;
    const CObject3D* o;
    std::vector<Slot> home, moved;
    std::vector<int> next, far;
    std::vector<int> moves;  // per point, how often it moved (0: still where it was put)
    std::vector<Place> places, farMoved;
    size_t used = 0;
};

// The vertices of `ids` grouped by coincident positions (each vertex joined to the first earlier
// one within SMALLF of it): for each id, the index into ids of its group's first member.
std::vector<int> coincidentGroups(const CObject3D* o, const std::vector<int>& ids)
{
    std::vector<int> group(ids.size());
    PositionGrid grid(SMALLF);
    for (size_t k = 0; k < ids.size(); k++) {
        const CVector p = o->Vertices[ids[k]].Stok;
        int first = (int)k;
        grid.near(p, [&](int j) { return o->Vertices[ids[(size_t)j]].Stok; }, [&](int j) {
            first = std::min(first, group[(size_t)j]);
        });
        group[k] = first;
        grid.insert((int)k, p);
    }
    return group;
}

// The moved vertices' coincident copies (grouped by their positions before the move) given one
// displacement, the mean of their own: the copies of a seam (split for mapping or normals) move
// apart otherwise and tear the mesh.
void keepCopiesTogether(CObject3D* o, const std::vector<int>& moved, const std::vector<CVector>& before)
{
    std::vector<CVector> now(moved.size());
    for (size_t k = 0; k < moved.size(); k++) {
        now[k] = o->Vertices[moved[k]].Stok;
        o->Vertices[moved[k]].Stok = before[k];
    }
    const std::vector<int> group = coincidentGroups(o, moved);
    std::vector<CVector> sum(moved.size(), CVector{0, 0, 0});
    std::vector<int> n(moved.size(), 0);
    for (size_t k = 0; k < moved.size(); k++) {
        vaccum(sum[(size_t)group[k]], vsub(now[k], before[k]));
        n[(size_t)group[k]]++;
    }
    for (size_t k = 0; k < moved.size(); k++) {
        const int g = group[k];
        o->Vertices[moved[k]].Stok =
            n[(size_t)g] > 1 ? vadd(before[k], vscale(sum[(size_t)g], 1.0f / (float)n[(size_t)g])) : now[k];
    }
}

// The refinement of a stroke frame: the edges longer than the detail size L (1.6 times the mean
// edge of the press's perimeter cache, the length past which a face counted as stretched) split
// at their midpoints, but only where no edge the split makes (the halves, the edges to the
// opposite corners, the edges between two midpoints) is shorter than MIN_SHARE of L and no triangle
// it makes is thinner than MIN_QUALITY (see quality). Splitting
// every edge between two corners of a stretched face cut short edges and thin triangles in two
// again and again: a stroke on the elephant scaled by 8 at force 0.14 went from 5,558 faces to
// over a million in 20 frames, a hundred thousand of them with an edge under 1e-5. Coincident
// corners (the copies of a seam) are one corner here, so both sides of a seam split alike.
struct LongEdges {
    static constexpr float MIN_SHARE = 0.25f;
    static constexpr float MIN_QUALITY = 0.1f;
    std::vector<int> canon;  // per vertex, its corner's id (-1: on no long edge)
    std::unordered_map<uint64_t, int> state;  // per corner pair: 1 split, 0 kept
    static uint64_t key(int a, int b)
    {
        if (a > b) std::swap(a, b);
        return (uint64_t)(uint32_t)a << 32 | (uint32_t)b;
    }
    bool split(int a, int b) const
    {
        const int ca = canon[(size_t)a], cb = canon[(size_t)b];
        if (ca < 0 || cb < 0) return false;
        auto it = state.find(key(ca, cb));
        return it != state.end() && it->second == 1;
    }
};

// 1 for an equilateral triangle, falling to 0 as it flattens: its area over the sum of its edges'
// squares, scaled.
float quality(const CVector& a, const CVector& b, const CVector& c)
{
    const CVector x = vsub(b, a), y = vsub(c, a), z = vsub(c, b);
    const CVector n = vcross(x, y);
    const float e = vdot(x, x) + vdot(y, y) + vdot(z, z);
    return e > 0 ? 2 * 1.7320508f * std::sqrt(vdot(n, n)) / e : 0.0f;
}

// The detail size is never below this many frames of the stroke's push (see BrushStroke).
constexpr float DETAIL_STEPS = 2.0f;

// True when some edge was chosen. The faces with a long edge (of a face measured in the cache,
// coef above 0) get tag 1; without choose only that, and false: no split follows, and choosing
// the edges of a fifth of the bunny's faces (those with a long edge) cost a stroke frame that
// splits nothing about a quarter of a millisecond.
bool chooseLongEdges(CObject3D* o, float L, LongEdges& E, bool choose)
{
    const float L2 = L * L, m = LongEdges::MIN_SHARE * L, m2 = m * m;
    auto longEdge = [&](const CFace& f, int k) {
        const int v[3] = {f.v0, f.v1, f.v2};
        return vdist2(o->Vertices[v[k]].Stok, o->Vertices[v[(k + 1) % 3]].Stok) > L2;
    };
    // Every face with a long edge is checked (a face just split, not measured yet, is cut too
    // when its neighbour's edge is split); the measured ones name the edges.
    std::vector<int> faces((size_t)std::max(o->nFaces, 0)), ends;
    // Listed without a branch on the lengths: which faces have a long edge follows no pattern the
    // processor can guess (a fifth of the bunny's at the press's detail size).
    size_t n = 0;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        f.tag = 0;
        faces[n] = j;
        n += longEdge(f, 0) | longEdge(f, 1) | longEdge(f, 2);
    }
    faces.resize(n);
    bool named = false;
    for (int j : faces) {
        CFace& f = o->Faces[j];
        if (f.coef > 0 && perimeter(f) > SMALLF3) f.tag = 1, named = true;
    }
    if (!named || !choose) return false;
    E.canon.assign((size_t)o->nVertices, -1);
    for (int j : faces) {
        const CFace& f = o->Faces[j];
        for (int v : {f.v0, f.v1, f.v2})
            if (E.canon[(size_t)v] < 0) {
                E.canon[(size_t)v] = 0;
                ends.push_back(v);
            }
    }
    const std::vector<int> group = coincidentGroups(o, ends);
    for (size_t k = 0; k < ends.size(); k++) E.canon[(size_t)ends[k]] = group[k];
    for (int j : faces) {
        const CFace& f = o->Faces[j];
        if (!f.tag) continue;
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++)
            if (longEdge(f, k)) E.state[LongEdges::key(E.canon[(size_t)v[k]], E.canon[(size_t)v[(k + 1) % 3]])] = 1;
    }
    // The faces by corner pair, for the faces a dropped edge changes.
    std::unordered_map<uint64_t, std::vector<int>> at;
    for (int j : faces) {
        const CFace& f = o->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) at[LongEdges::key(E.canon[(size_t)v[k]], E.canon[(size_t)v[(k + 1) % 3]])].push_back(j);
    }
    // A face whose split would make a short edge gives up its shortest split edge, until none does.
    std::vector<int> queue = faces;
    std::vector<char> queued((size_t)o->nFaces, 0);
    for (int j : faces) queued[(size_t)j] = 1;
    while (!queue.empty()) {
        const int j = queue.back();
        queue.pop_back();
        queued[(size_t)j] = 0;
        const CFace& f = o->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        CVector p[3];
        bool sp[3];
        int s = 0;
        for (int k = 0; k < 3; k++) {
            p[k] = o->Vertices[v[k]].Stok;
            sp[k] = E.split(v[k], v[(k + 1) % 3]);
            s += sp[k];
        }
        if (s == 0) continue;
        auto mid = [&](int k) { return vscale(vadd(p[k], p[(k + 1) % 3]), 0.5f); };
        // The split is refused when it makes a short edge or a thin triangle (for four ways, whose
        // new edges are halves of edges longer than L, the thin corners of a thin face).
        bool shortEdge = false;
        auto thin = [](const CVector& a, const CVector& b, const CVector& c) { return quality(a, b, c) < LongEdges::MIN_QUALITY; };
        if (s == 3) {
            shortEdge = thin(p[0], mid(0), mid(2));
        } else if (s == 1) {
            const int k = sp[0] ? 0 : sp[1] ? 1 : 2;
            const CVector M = mid(k), &A = p[k], &B = p[(k + 1) % 3], &C = p[(k + 2) % 3];
            shortEdge = vdist2(M, C) < m2 || thin(A, M, C) || thin(B, C, M);
        } else {
            // As the split cuts it: S the corner of both split edges, the diagonal from the
            // midpoint of Q-S to P.
            const int un = !sp[0] ? 0 : !sp[1] ? 1 : 2;
            const int S = (un + 2) % 3, P = (S + 1) % 3, Q = (S + 2) % 3;
            const CVector mSP = mid(S), mQS = mid(Q);
            shortEdge = vdist2(mSP, mQS) < m2 || vdist2(mQS, p[P]) < m2 || thin(p[S], mSP, mQS) ||
                        thin(mQS, mSP, p[P]) || thin(mQS, p[P], p[Q]);
        }
        if (!shortEdge) continue;
        int drop = -1;
        float shortest = 0;
        for (int k = 0; k < 3; k++) {
            const float l = vdist2(p[k], p[(k + 1) % 3]);
            if (sp[k] && (drop < 0 || l < shortest)) drop = k, shortest = l;
        }
        const uint64_t e = LongEdges::key(E.canon[(size_t)v[drop]], E.canon[(size_t)v[(drop + 1) % 3]]);
        E.state[e] = 0;
        for (int g : at[e])
            if (!queued[(size_t)g]) {
                queued[(size_t)g] = 1;
                queue.push_back(g);
            }
    }
    for (const auto& e : E.state)
        if (e.second == 1) return true;
    return false;
}

CVector faceCentreNormalSum(const CObject3D* o)
{
    CVector A{0, 0, 0};
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        if (f.p0->tag == 0 && f.p1->tag == 0 && f.p2->tag == 0) vaccum(A, f.Norm);
    }
    return A;
}

bool isZero(CVector v) { return !(vdot(v, v) > 0); }

}  // namespace brushing

using namespace brushing;

// ------------------------------------------------------------------ footprint

// A stroke's refinement stops once the object has this many times its faces at the press: the
// push along every vertex's own normal folds the surface under a strong brush, and a fold, split,
// folds again, so that the rules of the split alone bound the faces only for a stroke of some
// frames (on the elephant scaled by 8 at force 0.14, 13,812 faces after 20 frames, then on).
constexpr int STROKE_FACES = 2;

int BrushFootprint(CObject3D* o, CVector P, int F, float sign, bool buttonDown, bool faceMode, bool vertexMode,
                   BrushFrame& fr, bool calculate)
{
    fr = BrushFrame();
    fr.P = P;
    fr.F = F;
    fr.sign = sign;
    if (!o || o->nFaces <= 0 || F < 0 || F >= o->nFaces) return 0;
    if (calculate) o->Calculate();
    // 1. The perimeters as they were when the press began (or a key was last pressed). Their mean
    // is kept from that frame on: measured again in every frame, it would fall with each split
    // (the split faces' halves are measured the frame after) and split the faces under the brush
    // again and again, four times as many every frame.
    static float mean = 0;
    const bool fresh = BRUSH_UPDATE_OBJ || !buttonDown || !(mean > 0);
    if (BRUSH_UPDATE_OBJ || !buttonDown) {
        BRUSH_UPDATE_OBJ = 0;
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].coef = -1.0f;
    }
    double sum = 0;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.coef < 0) f.coef = perimeter(f);
        sum += f.coef;
    }
    static int budget = 0;
    if (fresh) {
        mean = (float)(sum / o->nFaces);
        budget = STROKE_FACES * o->nFaces;
    }
    fr.avgPerimeter = mean;
    fr.budget = budget;
    // 2. Radius and fades.
    RadiusZozizUzaze = o->CalculateRadius();
    o->CalculateNormals(-1);
    strokeNormals.footprint = o;
    strokeNormals.stroked = nullptr;
    if (fresh) strokeNormals.listsFresh = false;
    float R = SCALE_BRUSH * RadiusZozizUzaze;
    const int c = count_degrade_zozizuzaze;
    if (BRUSH_DEGRADE > 0 && c > 0 && DEGRADE_BRUSH_COUNT != 0) {
        float t = clamp01((float)(DEGRADE_BRUSH_COUNT - c) / (float)DEGRADE_BRUSH_COUNT);
        if (BRUSH_DEGRADE == 2) t *= t;
        else if (BRUSH_DEGRADE == 3) t = std::sqrt(t);
        R *= t;
    }
    float s = 1;
    if (SLIDE_BRUSH_DEGRADE > 0 && c > 0 && SLIDE_DEGRADE_BRUSH_COUNT != 0) {
        s = clamp01((float)(SLIDE_DEGRADE_BRUSH_COUNT - c) / (float)SLIDE_DEGRADE_BRUSH_COUNT);
        if (SLIDE_BRUSH_DEGRADE == 2) s *= s;
        else if (SLIDE_BRUSH_DEGRADE == 3) s = 1.0f / std::max(s, 0.1f);
    }
    fr.R = R;
    fr.s = s;
    // 3. The brush frame of the hit face.
    fr.N = o->Faces[F].Norm;
    fr.N.Normalise();
    fr.e1.Base(fr.N, 0);
    fr.e2.Base(fr.N, 1);
    fr.e1.Normalise();
    fr.e2.Normalise();
    // 4. Classification; vertices left out by the selection modes are group 1.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = o->Vertices[i].group = 0;
    if (faceMode)
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            if (f.tag2 == 0) f.p0->group = f.p1->group = f.p2->group = 1;
        }
    if (vertexMode)
        for (int i = 0; i < o->nVertices; i++)
            if (o->Vertices[i].tag2 == 0) o->Vertices[i].group = 1;
    // A radius of 0 (the fade's end) leaves every vertex outside: the coordinates divide by it.
    const float inv = R > 0 ? 1.0f / R : 0.0f;
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        if (v.group != 0) continue;
        const CVector d = vsub(P, v.Calc);
        if (!(std::sqrt(vdot(d, d)) <= R) || R <= 0) v.tag = 1;
        v.Stok2.Init(vdot(fr.e1, d) * inv, vdot(fr.e2, d) * inv, 0);
    }
    // 5. The mirrored brush, with the same frame.
    if (BRUSH_SYMETRY >= 1 && BRUSH_SYMETRY <= 3 && R > 0) {
        CVector Q = P;
        if (BRUSH_SYMETRY == 1) Q.x = 2 * o->Coo.x - P.x;
        else if (BRUSH_SYMETRY == 2) Q.y = 2 * o->Coo.y - P.y;
        else Q.z = 2 * o->Coo.z - P.z;
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            const CVector d = vsub(Q, v.Calc);
            const float l = std::sqrt(vdot(d, d));
            if (v.tag == 1) {
                v.tag = 0;
                if (l > R) v.tag = 1;
                else v.Stok2.Init(vdot(fr.e1, d) * inv, vdot(fr.e2, d) * inv, 0);
            } else if (l < R) {
                v.Stok2.Init(0.5f * (v.Stok2.x + vdot(fr.e1, d) * inv), 0.5f * (v.Stok2.y + vdot(fr.e2, d) * inv), 0);
            }
        }
    }
    // 6. Face tags.
    auto count = [&] {
        int n = 0;
        for (int j = 0; j < o->nFaces; j++) {
            CFace& f = o->Faces[j];
            f.tag = f.p0->tag == 1 && f.p1->tag == 1 && f.p2->tag == 1 ? 1 : 0;
            if (f.tag == 0) n++;
        }
        return n;
    };
    fr.nIn = count();
    // 7. The faces hidden behind others along N are left out while sliding.
    if (BRUSH_WITH_SLIDE) {
        CVector p = P, n = fr.N;
        SingleOccurent(o, p, n, R);
        fr.nIn = 0;
        for (int j = 0; j < o->nFaces; j++)
            if (o->Faces[j].tag == 0) fr.nIn++;
    }
    return fr.nIn;
}

void BrushSelectionRestriction(CObject3D* o)
{
    if (!o) return;
    bool selected = false;
    for (int j = 0; j < o->nFaces && !selected; j++) selected = o->Faces[j].tag2 != 0;
    if (selected)
        for (int j = 0; j < o->nFaces; j++) {
            CFace& f = o->Faces[j];
            if (f.tag2 != 0) continue;
            f.tag = 1;
            f.p0->tag = f.p1->tag = f.p2->tag = 1;
        }
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].group == 1) o->Vertices[i].tag = 1;
}

int BrushGrey(const brush* b, float x, float y)
{
    if (!b || !b->grey || b->width <= 0 || b->height <= 0) return 255;
    auto wrap = [](float t) {
        if (!std::isfinite(t)) return 0.0f;
        if (t > 1) t -= std::ceil(t) - 1;     // into (0, 1]
        else if (t < 0) t -= std::floor(t);   // into [0, 1)
        return clamp01(t);
    };
    const float u = wrap(0.5f * x + 0.5f), v = wrap(0.5f * y + 0.5f);
    const int col = std::min((int)(u * (float)(b->width - 1)), b->width - 1);
    const int row = std::min((int)(v * (float)(b->height - 1)), b->height - 1);
    return b->grey[(size_t)row * (size_t)b->width + (size_t)col];
}

// ------------------------------------------------------------------ stroke

CObject3D* BrushStroke(CObject3D* o, const BrushFrame& fr, const brush* b, const BrushInput& in)
{
    if (!o) return o;
    // 10. Stroke start.
    if (BRUSH_WITH_FORMS) DissociateFacesSpheres(o, fr.F, fr.R);
    const float limit = BRUSH_WITH_BOUNDS ? std::max(1.0f, 0.5f * RadiusZozizUzaze) : 1.0f;
    if (BRUSH_DEGRADE > 0 || BRUSH_WITH_TWIST) count_degrade_zozizuzaze++;
    CObject3D* work = o;
    if (BRUSH_WITH_JOINED) {
        o->SetMappingFacesFromVertices();
        if (CObject3D* w = ConvertLinear(o, SMALLF, -1)) {
            work = w;
            // The weld's face order gives its faces other scratch values: stale, measured afresh
            // by the next frame's cache.
            for (int j = 0; j < work->nFaces; j++) work->Faces[j].coef = -1.0f;
        }
    }
    if (BRUSH_WITHOUT_EDGES) {
        work->SetF012();
        for (int j = 0; j < work->nFaces; j++) {
            const CFace& f = work->Faces[j];
            if (f.f01 == -1) f.p0->tag = f.p1->tag = 1;
            if (f.f12 == -1) f.p1->tag = f.p2->tag = 1;
            if (f.f20 == -1) f.p2->tag = f.p0->tag = 1;
        }
    }
    if (count_undo_zozizuzaze) {
        if (backup_undo) backup_undo(888111, 0);
        count_undo_zozizuzaze = 0;
    }

    // 11. Movement of the vertices of work mark 0, by their weights 1 - g / 255.
    std::vector<int> moving;
    for (int i = 0; i < work->nVertices; i++)
        if (work->Vertices[i].tag == 0) moving.push_back(i);
    std::vector<CVector> before(moving.size());
    std::vector<float> w(moving.size());
    for (size_t k = 0; k < moving.size(); k++) {
        const CVertex& v = work->Vertices[moving[k]];
        before[k] = v.Stok;
        w[k] = 1.0f - (float)BrushGrey(b, v.Stok2.x, v.Stok2.y) / 255.0f;
    }
    auto mean = [&] {
        CVector C{0, 0, 0};
        for (int i : moving) vaccum(C, work->Vertices[i].Stok);
        return moving.empty() ? C : vscale(C, 1.0f / (float)moving.size());
    };
    const float sign = fr.sign, F = FORCE_BRUSH;
    if (BRUSH_WITH_REPLICATE) {
        CVector A = faceCentreNormalSum(work);
        // Without a replicate object, or a face wholly inside, the stamp has nothing to press.
        if (ReplicateAdded && !isZero(A)) {
            A.Normalise();
            for (size_t k = 0; k < moving.size(); k++) {
                if (w[k] == 0) continue;  // white: the vertex stays exactly where it is
                CVertex& v = work->Vertices[moving[k]];
                const float dist = GetDistanceReplicateMax(v.Calc, ReplicateAdded, fr.P, A, ROTATION_BRUSH, SCALING_BRUSH);
                const CVector delta = vscale(A, w[k] * sign * dist * F);
                v.Stok = in.shift ? vsub(v.Stok, delta) : vadd(v.Stok, delta);
            }
        }
    } else if (BRUSH_WITH_TWIST) {
        const CVector C = mean();
        for (size_t k = 0; k < moving.size(); k++) {
            if (w[k] == 0) continue;  // white: the vertex stays exactly where it is
            CVertex& v = work->Vertices[moving[k]];
            // The turn is weighted as every other movement: white leaves the vertex in place.
            CMatrix M;
            M.Id();
            M.RotationAngleVecteurDegre(fr.N, (float)TWIST_DEGRADE_BRUSH_COUNT * 0.002f * w[k]);
            v.Stok = vadd(v.Stok, vscale(v.Norm, limit * sign * F * w[k]));
            v.Stok = vadd(C, vmulDir(vsub(v.Stok, C), M));
        }
    } else if (BRUSH_WITH_COLLAPSE) {
        const CVector C = mean();
        for (size_t k = 0; k < moving.size(); k++) {
            if (w[k] == 0) continue;  // white: the vertex stays exactly where it is
            CVertex& v = work->Vertices[moving[k]];
            const float f = F * 0.2f * limit * -w[k] + 1;
            v.Stok = vadd(C, vscale(vsub(v.Stok, C), f));
        }
    } else {
        const float kk = 1.25f * F;
        CVector A{0, 0, 0}, D{0, 0, 0};
        bool common = false, still = false;
        if (BRUSH_WITH_AVGNORMALS) {
            common = true;
            A = faceCentreNormalSum(work);
            D = in.shift ? A : vsub(fr.P, o->Coo);
            if (isZero(D) || (BRUSH_WITH_THICK && isZero(A))) still = true;
            D.Normalise();
            A.Normalise();
        }
        const bool thick = BRUSH_WITH_THICK != 0;
        const CVector C = thick ? mean() : CVector{0, 0, 0};
        if (!still)
            for (size_t k = 0; k < moving.size(); k++) {
                if (w[k] == 0) continue;  // white: the vertex stays exactly where it is
                CVertex& v = work->Vertices[moving[k]];
                const CVector n = common ? A : v.Norm, d = common ? D : v.Norm;
                if (thick) {
                    v.Stok = vsub(v.Stok, vscale(n, w[k] * kk * vdot(n, vsub(v.Stok, C))));
                } else if (in.axis >= 1 && in.axis <= 3) {
                    const float comp = in.axis == 1 ? d.x : in.axis == 2 ? d.y : d.z;
                    const float delta = w[k] * limit * sign * comp * F;
                    if (in.axis == 1) v.Stok.x += delta;
                    else if (in.axis == 2) v.Stok.y += delta;
                    else v.Stok.z += delta;
                } else {
                    // The slide is weighted too: white pixels never move a vertex.
                    const CVector m = vadd(vscale(d, sign * F), vscale(in.S, fr.s * FORCE_SLIDE_BRUSH));
                    v.Stok = vadd(v.Stok, vscale(m, limit * w[k]));
                }
            }
    }
    keepCopiesTogether(work, moving, before);
    // Only these moved, since the footprint's normals (the stroke's own object).
    if (work == o && strokeNormals.footprint == o) {
        strokeNormals.stroked = o;
        strokeNormals.moved = moving;
    }

    // 12. Refinement of the edges the stroke stretched past the detail size.
    if (work->nFaces > 0) {
        LongEdges E;
        // The brush's detail size: the edge past which a face of the press counted as stretched,
        // and never below DETAIL_STEPS frames of the stroke's push (a strong brush on a fine mesh
        // does not sample the surface closer than it moves it).
        const float step = limit * (std::fabs(FORCE_BRUSH) + (BRUSH_WITH_SLIDE ? fr.s * FORCE_SLIDE_BRUSH : 0.0f));
        const float L = std::max(1.6f * fr.avgPerimeter / 3.0f, DETAIL_STEPS * step);
        // Within the stroke's budget of faces: past it the stroke stretches what it has.
        const bool mayCut = !BRUSH_WITH_COLLAPSE && !BRUSH_DONT_CREATE_MORE_FACES && work->nFaces < fr.budget;
        if (chooseLongEdges(work, L, E, mayCut)) {
            auto split = [](int a, int b, void* e) { return static_cast<const LongEdges*>(e)->split(a, b); };
            if (CObject3D* cut = SplitEdgesWhere(work, split, &E)) {
                if (work != o) ReleaseObject(work);
                work = cut;
                if (BRUSH_WITH_JOINED) work->SetMappingVerticesFromFaces();
                return work;
            }
        }
    }
    if (work != o && BRUSH_WITH_JOINED) work->SetMappingVerticesFromFaces();
    return work;
}

CObject3D* BrushCommit(CObject3D** slot, CObject3D* work)
{
    if (!slot || !work) return slot ? *slot : nullptr;
    if (*slot != work) {
        CObject3D* old = *slot;
        *slot = work;
        ReleaseObject(old);
    }
    StrokeNormals& sn = strokeNormals;
    BrushChange& c = lastChange;
    c.object = nullptr;
    if (sn.stroked == work) {
        if (!sn.listsFresh || !sn.lists.Of(work)) sn.lists.Make(work);
        sn.listsFresh = true;
        if (CalculateNormalsMoved(work, sn.moved.data(), (int)sn.moved.size(), sn.lists, &c.vertices, &c.faces)) {
            // The moved vertices without a face are in no face's ring.
            c.vertices.insert(c.vertices.end(), sn.moved.begin(), sn.moved.end());
            std::sort(c.vertices.begin(), c.vertices.end());
            c.vertices.erase(std::unique(c.vertices.begin(), c.vertices.end()), c.vertices.end());
            c.object = work;
        }
    } else {
        work->CalculateNormals(-1);
    }
    sn.footprint = sn.stroked = nullptr;
    work->Modified = 1;
    const float old = RadiusZozizUzaze;
    RadiusZozizUzaze = work->CalculateRadius();
    c.radius = RadiusZozizUzaze;
    // The brush keeps its world size while the object grows or shrinks.
    if (old > 0 && RadiusZozizUzaze > 0 && std::isfinite(old / RadiusZozizUzaze)) SCALE_BRUSH *= old / RadiusZozizUzaze;
    return work;
}

const BrushChange& BrushLastChange() { return lastChange; }

void BrushRelease(CObject3D* o, bool previewHasFaces)
{
    count_degrade_zozizuzaze = 0;
    if (!previewHasFaces || !o) return;
    count_undo_zozizuzaze = 1;
    BRUSH_UPDATE_OBJ = 1;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].coef = -1.0f;
}

// ------------------------------------------------------------------ small operations

void InflateObj(CObject3D* obj, CVector centre, float radius, float strength)
{
    if (!obj) return;
    obj->Calculate();
    // Every vertex by its local position, moved with its position as the pushes go: the
    // vertices coinciding with a pushed one are those found near its current position.
    MovingPoints grid(SMALLF, obj);
    std::vector<int> copies;
    for (int m = 0; m < obj->nVertices; m++) {
        const float d = std::sqrt(vdist2(obj->Vertices[m].Calc, centre));
        if (!(d < radius)) continue;
        const float w = clamp01(1 - d / radius) * strength;
        const CVector disp = vscale(obj->Vertices[m].Norm, w);
        copies.clear();
        grid.near(obj->Vertices[m].Stok, [&](int j) { copies.push_back(j); });
        for (int j : copies) {
            obj->Vertices[j].Stok = vadd(obj->Vertices[j].Stok, disp);
            grid.move(j, obj->Vertices[j].Stok);
        }
    }
    obj->Modified = 1;
}

void recTagCoplanarFaces(CObject3D* obj, int face, int ref, int value)
{
    if (!obj || ref < 0 || ref >= obj->nFaces) return;
    const CVector N = obj->Faces[ref].Norm;
    // The recursion's order on a stack of its own: a face's walk visits its v0-v1 neighbour's
    // region, then its v1-v2 neighbour's, then goes on along v2-v0.
    struct Step {
        int face;
        int stage;  // 0 test, 1 after the v0-v1 branch, 2 after the v1-v2 branch
    };
    std::vector<Step> stack;
    stack.push_back({face, 0});
    while (!stack.empty()) {
        Step& s = stack.back();
        const int f = s.face;
        if (f < 0 || f >= obj->nFaces) {
            stack.pop_back();
            continue;
        }
        CFace& F = obj->Faces[f];
        if (s.stage == 0) {
            if (F.tag != 0 || (!(vdot(F.Norm, N) > 1 - SMALLF2) && !(vdot(F.Norm, F.Norm) < 0.01f))) {
                stack.pop_back();
                continue;
            }
            F.tag = value;
            s.stage = 1;
            if (F.f01 != -1) stack.push_back({F.f01, 0});
        } else if (s.stage == 1) {
            s.stage = 2;
            if (F.f12 != -1) stack.push_back({F.f12, 0});
        } else {
            // The v2-v0 neighbour takes this face's place (the iteration of the walk).
            const int next = F.f20;
            if (next == -1) stack.pop_back();
            else s = {next, 0};
        }
    }
}

void Decalouz(CObject3D* obj, CVector P, CVector D, float f)
{
    if (!obj) return;
    const CVector d = vscale(D, f);
    for (int i = 0; i < obj->nVertices; i++)
        if (vdist2(obj->Vertices[i].Stok, P) < SMALLF) obj->Vertices[i].Stok = vadd(obj->Vertices[i].Stok, d);
}

void DrawBoule(CVector centre, float radius, float r, float g, float b, float a)
{
    CObject3D* s = new CObject3D;
    s->Sphere(radius, 16);
    for (int i = 0; i < s->nVertices; i++) s->Vertices[i].SetDiffuse(r, g, b, a);
    s->InverseOrientation();
    CVertexBuffer* vb = new CVertexBuffer;
    vb->SetAPI(&Render);
    vb->CreateFrom(s, 0, 135);
    ReleaseObject(s);
    CMatrix M;
    M.Id();
    M.Translation(centre);
    Render.LoadWorldMatrix(M);
    Render.SetTexture(1023);
    Render.SetVertexBuffer(vb);
    Render.DrawVertexBuffer();
    vb->Release();
    delete vb;
}

void DrawLineRed(float x1, float y1, float x2, float y2)
{
    C3DAPIBASE& R = Render;
    R.Line(x1 + 2, y1 - 2, x2 - 2, y2 - 2, 1, 0, 0);
    R.Line(x1 + 2, y1 + 2, x2 - 2, y2 + 2, 1, 0, 0);
    R.Line(x1 + 1, y1 - 1, x2 - 1, y2 - 1, 1, 0, 1);
    R.Line(x1 + 1, y1 + 1, x2 - 1, y2 + 1, 1, 0, 1);
    R.Line(x1, y1, x2, y2, 1, 1, 1);
}
