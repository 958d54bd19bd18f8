// Ear-cutting triangulation of planar outlines, with holes bridged into the outer outline.
#include "mesh/triangularisation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <functional>
#include <unordered_map>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mesh/object3d.h"
#include "mesh/vecops.h"

std::atomic<float> SMALLF_TRIANGULARISATION{1e-5f};
std::atomic<float> SMALLF_TRIANGULARISATION2{0.001f};
std::atomic<float> SMALLF_TRIANGULARISATION3{0.001f};
std::atomic<int> SENS{1};
std::atomic<int> OPTIMIZE_FORDEGEN{0};
std::atomic<int> count_number_of_triangularisation{0};
std::atomic<int> TRIANGULARISATION_INDEXED_FROM{64};

namespace {

inline float vlen(const CVector& a) { return a.Norme(); }
inline CVector vunit(const CVector& a)
{
    float l2 = vdot(a, a);
    if (l2 <= 0.0f) return a;
    return vscale(a, 1.0f / std::sqrt(l2));
}

inline const CVector& P(CVertex* V, int i) { return V[i].Stok; }

// N as a unit in double (zeros when it has no length): the direction the check measures areas along.
void unitAlong(const CVector& N, double n[3])
{
    const double l = std::sqrt((double)N.x * N.x + (double)N.y * N.y + (double)N.z * N.z);
    if (l > 0 && std::isfinite(l)) n[0] = N.x / l, n[1] = N.y / l, n[2] = N.z / l;
    else n[0] = n[1] = n[2] = 0;
}

// The area of a, b, c along the unit n, for a face whose normal is (c - a) x (b - a).
double areaAlong(const double n[3], const CVector& a, const CVector& b, const CVector& c)
{
    const double u[3] = {(double)c.x - a.x, (double)c.y - a.y, (double)c.z - a.z};
    const double w[3] = {(double)b.x - a.x, (double)b.y - a.y, (double)b.z - a.z};
    const double x = u[1] * w[2] - u[2] * w[1], y = u[2] * w[0] - u[0] * w[2], z = u[0] * w[1] - u[1] * w[0];
    return 0.5 * (x * n[0] + y * n[1] + z * n[2]);
}

// The crossing test of one outline edge k0-k1 against the segment a-b (the body of
// TRIANGULARISATION_NouveauSegmentIntersectionnant, shared with the indexed searches).
struct CrossQuery {
    int a, b;
    CVector A, B, AB, Pn;
    bool inclusive;
    float tol, eps2;
    CVector N;
};

CrossQuery crossQuery(CVertex* V, const CVector& N, int a, int b, bool inclusive)
{
    CrossQuery q;
    q.a = a;
    q.b = b;
    q.A = P(V, a);
    q.B = P(V, b);
    q.AB = vsub(q.B, q.A);
    q.Pn = vunit(vcross(N, q.AB));
    q.inclusive = inclusive;
    q.tol = SMALLF_TRIANGULARISATION;
    q.eps2 = SMALLF_TRIANGULARISATION2;
    q.N = N;
    return q;
}

bool edgeCrosses(CVertex* V, const CrossQuery& q, int k0, int k1)
{
    const float lo = q.eps2, hi = 1.0f - q.eps2;
    if (k0 == q.a || k0 == q.b || k1 == q.a || k1 == q.b) return false;
    const CVector &A = q.A, &B = q.B;
    CVector V0 = P(V, k0), V1 = P(V, k1);
    CVector E = vsub(V1, V0);
    if (vlen(E) <= q.eps2) return false;
    CVector Q = vunit(vcross(q.N, E));
    if (!q.inclusive) {
        // A side value within rounding of 0 (an end on the other segment's line) is 0, as the
        // exact value is: its sign would be noise, and collinear edges far along the same line
        // would cross at random.
        // (Differences of float positions are exact to a part in 10^7 of their length, and so
        // are the unit normals: the noise is relative to the distances measured.)
        auto noise = [](const CVector& a, const CVector& b, const CVector& c) {
            return 1e-6f * (vlen(vsub(a, c)) + vlen(vsub(b, c)));
        };
        float s0 = vdot(q.Pn, vsub(V0, B)), s1 = vdot(q.Pn, vsub(V1, B));
        const float ns = noise(V0, V1, B);
        if (!(s0 * s1 < 0.0f) || std::fabs(s0) <= ns || std::fabs(s1) <= ns) return false;
        float t = s0 / (s0 - s1);
        if (t < lo || t > hi) return false;
        float qa = vdot(Q, vsub(A, V1)), qb = vdot(Q, vsub(B, V1));
        const float nq = noise(A, B, V1);
        if (!(qb * qa < 0.0f) || std::fabs(qa) <= nq || std::fabs(qb) <= nq) return false;
        float u = qa / (vdot(Q, A) - vdot(Q, B));
        return !(u < lo || u > hi);
    }
    float c = std::fabs(vdot(vunit(E), vunit(q.AB)));
    if (c >= hi) {
        CVector D = vunit(q.AB);
        float t = (vdot(D, B) - vdot(D, V0)) / (vdot(D, V1) - vdot(D, V0));
        return vlen(vsub(B, vadd(V0, vscale(E, t)))) < q.eps2;
    }
    float t = (vdot(q.Pn, B) - vdot(q.Pn, V0)) / (vdot(q.Pn, V1) - vdot(q.Pn, V0));
    float u = (vdot(Q, A) - vdot(Q, V1)) / (vdot(Q, A) - vdot(Q, B));
    return t >= -q.tol && t <= 1.0f + q.tol && u >= -q.tol && u <= 1.0f + q.tol;
}

// The inside test of one outline point k against triangle a, b, c (the body of
// TRIANGULARISATION_PointsInsideTriangle).
struct InsideQuery {
    int a, b, c;
    CVector A, B, C, e1, e2, e3;
    float eps2;
    bool valid;
};

InsideQuery insideQuery(CVertex* V, const CVector& N, int a, int b, int c)
{
    InsideQuery q;
    q.a = a;
    q.b = b;
    q.c = c;
    q.eps2 = SMALLF_TRIANGULARISATION2;
    q.valid = false;
    if (a == b || b == c || a == c) return q;
    q.A = P(V, a);
    q.B = P(V, b);
    q.C = P(V, c);
    if (vlen(vsub(q.B, q.A)) <= q.eps2 || vlen(vsub(q.C, q.B)) <= q.eps2 || vlen(vsub(q.A, q.C)) <= q.eps2) return q;
    q.e1 = vunit(vcross(N, vsub(q.B, q.A)));
    q.e2 = vunit(vcross(N, vsub(q.C, q.B)));
    q.e3 = vunit(vcross(N, vsub(q.A, q.C)));
    q.valid = true;
    return q;
}

bool pointInside(CVertex* V, const InsideQuery& q, int k)
{
    if (k == q.a || k == q.b || k == q.c) return false;
    CVector p = P(V, k);
    if (vlen(vsub(p, q.A)) <= q.eps2 || vlen(vsub(p, q.B)) <= q.eps2 || vlen(vsub(p, q.C)) <= q.eps2) return false;
    return vdot(q.e1, vsub(p, q.A)) <= 0.0f && vdot(q.e2, vsub(p, q.B)) <= 0.0f && vdot(q.e3, vsub(p, q.C)) <= 0.0f;
}

void setTolerances()
{
    SMALLF_TRIANGULARISATION = SMALLF;
    SMALLF_TRIANGULARISATION2 = SMALLF2;
    SMALLF_TRIANGULARISATION3 = SMALLF2;
}

inline CElement<int>* nextOf(CFigure* F, CElement<int>* e) { return e->next ? e->next : F->List.first; }
inline CElement<int>* prevOf(CFigure* F, CElement<int>* e) { return e->prev ? e->prev : F->List.last; }

// True when no vertex of F but i1 and i2 lies more than tol above the plane Pn . x = d: the
// edge i1-i2 is then on the hull of the figure.
bool onHull(CVertex* V, CFigure* F, const CVector& Pn, float d, int i1, int i2, float tol)
{
    for (CElement<int>* e = F->List.first; e; e = e->next) {
        int k = e->data;
        if (k != i1 && k != i2 && vdot(Pn, P(V, k)) - d > tol) return false;
    }
    return true;
}

// The attributes every face of one call receives.
struct FaceAttr {
    int nT, nT2, nL, nLV;
    bool writeNLV;
    unsigned char flag;
    int tag;
};

void writeFace(CShortFace* outF, int* nf, const int* map, int a, int b, int c, const FaceAttr& at)
{
    CShortFace& f = outF[*nf];
    f.v0 = map ? map[a] : a;
    f.v1 = map ? map[b] : b;
    f.v2 = map ? map[c] : c;
    f.nT = (short)at.nT;
    f.nT2 = (short)at.nT2;
    f.nL = at.nL;
    if (at.writeNLV) f.nLV = at.nLV;
    f.tag = (short)at.tag;
    f.flag = at.flag;
    (*nf)++;
}

void copyVertex(CVertex& d, const CVertex& s)
{
    d.Stok = s.Stok;
    d.Calc = s.Calc;
    d.Norm = s.Norm;
    d.Map = s.Map;
    std::memcpy(&d.Diffuse, &s.Diffuse, sizeof d.Diffuse);
    std::memcpy(&d.Index, &s.Index, sizeof d.Index);
    d.tag2 = s.tag2;
}

// Squared distance below eps2^2: the "near" of the hole joining.
inline bool nearPts(const CVector& a, const CVector& b, float eps2)
{
    CVector d = vsub(a, b);
    return vdot(d, d) < eps2 * eps2;
}

// rc(F, p): the entries of F near p, the first entry counting twice.
int rcAt(CFigure* F, CVertex* V, const CVector& p, float eps2)
{
    int rc = 0;
    for (CElement<int>* e = F->List.first; e; e = e->next)
        if (nearPts(P(V, e->data), p, eps2)) rc++;
    if (F->List.first && nearPts(P(V, F->List.first->data), p, eps2)) rc++;
    return rc;
}

// The index map and the position reads index by vertex number: a negative one is refused.
bool badIndex(const char* where)
{
    std::fprintf(stderr, "%s: negative vertex index in an outline; nothing triangulated\n", where);
    return false;
}

bool hasNegativeIndex(CFigure* F)
{
    for (CElement<int>* e = F->List.first; e; e = e->next)
        if (e->data < 0) return true;
    return false;
}

// ---------------------------------------------------------------- spatial index
//
// Long outlines and many holes make every scan above cost the whole outline. The searches below
// find the same answers through uniform grids over the points and edges in the outline's plane
// (and, for the hull test, a tree of boxes): they only narrow the candidates, and each candidate
// is put to the very test of the scan, so the triangles and their order are those of the scans.
// Positions are read in two coordinates of the plane; a point's distance to the plane widens
// the margins, so points a little off the plane are still found.

struct Frame2D {
    CVector U, W;
    double x(const CVector& p) const { return (double)U.x * p.x + (double)U.y * p.y + (double)U.z * p.z; }
    double y(const CVector& p) const { return (double)W.x * p.x + (double)W.y * p.y + (double)W.z * p.z; }
};

// A unit frame of the plane of N; false when N has no direction.
bool makeFrame(const CVector& N, Frame2D& f)
{
    double nx = N.x, ny = N.y, nz = N.z, l = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(l > 0.0) || !std::isfinite(l)) return false;
    nx /= l, ny /= l, nz /= l;
    // The axis least aligned with N, made perpendicular to it.
    double ax = 0, ay = 0, az = 0;
    if (std::fabs(nx) <= std::fabs(ny) && std::fabs(nx) <= std::fabs(nz)) ax = 1;
    else if (std::fabs(ny) <= std::fabs(nz)) ay = 1;
    else az = 1;
    double d = ax * nx + ay * ny + az * nz;
    double ux = ax - d * nx, uy = ay - d * ny, uz = az - d * nz, ul = std::sqrt(ux * ux + uy * uy + uz * uz);
    ux /= ul, uy /= ul, uz /= ul;
    f.U.Init((float)ux, (float)uy, (float)uz);
    f.W.Init((float)(ny * uz - nz * uy), (float)(nz * ux - nx * uz), (float)(nx * uy - ny * ux));
    return true;
}

struct Box2D {
    double x0, y0, x1, y1;
    Box2D grown(double m) const { return {x0 - m, y0 - m, x1 + m, y1 + m}; }
};

// Ids filed by the cells their boxes overlap. Removal is by the caller's own liveness test.
class Grid2D {
public:
    void Init(double cellSize) { cell = cellSize > 1e-12 ? cellSize : 1e-12; }
    void Insert(int id, const Box2D& b)
    {
        int64_t x0, y0, x1, y1;
        range(b, x0, y0, x1, y1);
        // A box over very many cells (a long slanted edge) is listed apart, for every query.
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > 65536) {
            large.push_back(id);
            return;
        }
        for (int64_t x = x0; x <= x1; x++)
            for (int64_t y = y0; y <= y1; y++) cells[key(x, y)].push_back(id);
    }
    // Calls f(id) for every id filed in a cell the box overlaps (an id may come more than once);
    // f returns false for an id that is gone for good, which then leaves the grid.
    template <class F>
    void Visit(const Box2D& b, F f)
    {
        int64_t x0, y0, x1, y1;
        range(b, x0, y0, x1, y1);
        sweep(large, f);
        if ((double)(x1 - x0 + 1) * (double)(y1 - y0 + 1) > 2.0 * (double)cells.size() + 16.0) {
            for (auto& c : cells) {
                int64_t x = (int32_t)(uint32_t)(c.first >> 32), y = (int32_t)(uint32_t)c.first;
                if (x < x0 || x > x1 || y < y0 || y > y1) continue;
                sweep(c.second, f);
            }
            return;
        }
        for (int64_t x = x0; x <= x1; x++)
            for (int64_t y = y0; y <= y1; y++) {
                auto it = cells.find(key(x, y));
                if (it != cells.end()) sweep(it->second, f);
            }
    }
    // Files id in the cells within m of the segment (x0, y0)-(x1, y1) (cells along its path,
    // not its whole box: a long slanted edge meets few cells).
    void InsertSegment(int id, double x0, double y0, double x1, double y1, double m)
    {
        bool stop = false;
        if (!walk(x0, y0, x1, y1, m, stop, [&](uint64_t kk) {
                std::vector<int>& list = cells[kk];
                if (list.empty() || list.back() != id) list.push_back(id);
            }))
            Insert(id, Box2D{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)}.grown(m));
    }

    // As Visit, for the cells within m of the segment (x0, y0)-(x1, y1), walked from its first
    // end to its second: a search that stops at the first hit finds it near the start, and a
    // long slanted segment meets far fewer cells than its box.
    template <class F>
    void VisitSegment(double x0, double y0, double x1, double y1, double m, F f, const bool& stop)
    {
        sweep(large, f);
        if (!walk(x0, y0, x1, y1, m, stop, [&](uint64_t kk) {
                auto it = cells.find(kk);
                if (it != cells.end()) sweep(it->second, f);
            }))
            Visit(Box2D{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)}.grown(m), f);
    }
    double cell = 1.0;

private:
    std::unordered_map<uint64_t, std::vector<int>> cells;
    std::vector<int> large;
    std::vector<uint64_t> keys;
    static uint64_t key(int64_t x, int64_t y) { return ((uint64_t)(uint32_t)x << 32) | (uint32_t)y; }
    // Calls at(key) for the cells within m of the segment, walked cell by cell from its first end
    // (a block around every cell the segment passes through, each cell once or nearly so);
    // false, with nothing called, for a segment too long or not finite to walk.
    template <class At>
    bool walk(double x0, double y0, double x1, double y1, double m, const bool& stop, At at)
    {
        // Cells around each step: the margin, at least one cell (the walk's own rounding).
        const int64_t k = std::max<int64_t>(1, (int64_t)std::ceil(m / cell));
        const double gx = x0 / cell, gy = y0 / cell, ex = x1 / cell, ey = y1 / cell;
        if (!std::isfinite(gx + gy + ex + ey) || std::fabs(gx) > 1e9 || std::fabs(gy) > 1e9 || std::fabs(ex) > 1e9 ||
            std::fabs(ey) > 1e9)
            return false;
        int64_t cx = (int64_t)std::floor(gx), cy = (int64_t)std::floor(gy);
        const int64_t tx = (int64_t)std::floor(ex), ty = (int64_t)std::floor(ey);
        const int64_t n = std::llabs(tx - cx) + std::llabs(ty - cy) + 1;
        if (n > 4000000 || k > 64) return false;
        const double dx = ex - gx, dy = ey - gy;
        const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
        double tMaxX = dx != 0 ? ((double)(cx + (sx > 0)) - gx) / dx : 1e300;
        double tMaxY = dy != 0 ? ((double)(cy + (sy > 0)) - gy) / dy : 1e300;
        const double tDX = dx != 0 ? std::fabs(1.0 / dx) : 1e300, tDY = dy != 0 ? std::fabs(1.0 / dy) : 1e300;
        keys.clear();
        const size_t window = (size_t)(3 * (2 * k + 1) * (2 * k + 1));
        for (int64_t step = 0; step < n + 2 && !stop; step++) {
            for (int64_t x = cx - k; x <= cx + k && !stop; x++)
                for (int64_t y = cy - k; y <= cy + k && !stop; y++) {
                    const uint64_t kk = key(x, y);
                    // Blocks of neighbouring steps overlap: a cell met in the last few steps
                    // is not met again.
                    const size_t from = keys.size() > window ? keys.size() - window : 0;
                    if (std::find(keys.begin() + (long)from, keys.end(), kk) != keys.end()) continue;
                    keys.push_back(kk);
                    at(kk);
                }
            if (cx == tx && cy == ty) break;
            if (tMaxX < tMaxY) {
                cx += sx;
                tMaxX += tDX;
            } else {
                cy += sy;
                tMaxY += tDY;
            }
        }
        return true;
    }
    template <class F>
    static void sweep(std::vector<int>& list, F& f)
    {
        size_t w = 0;
        for (size_t i = 0; i < list.size(); i++)
            if (f(list[i])) list[w++] = list[i];
        list.resize(w);
    }
    void range(const Box2D& b, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) const
    {
        auto c = [&](double v) {
            double f = std::floor(v / cell);
            return (int64_t)(f < -1e9 ? -1e9 : (f > 1e9 ? 1e9 : f));
        };
        x0 = c(b.x0), y0 = c(b.y0), x1 = c(b.x1), y1 = c(b.y1);
    }
};

// The ear loop's three tests on one outline (TriangularisationSimple), with entries removed as
// ears are cut. One tree over the entries, split at medians, keeps for every node a box of its
// live points and one of the live edges starting at them (an edge runs from an entry to the next
// live one), refitted along the path to the root at every cut. A node's boxes are taken along its
// points' own main direction: outlines often run long and straight or gently curved at any angle
// (the rim of a large circle stays within rounding of its tangent over a long stretch), and
// boxes along the axes would hold every query near such a stretch. A query walks only the nodes
// its segment, triangle or line can reach, so its cost does not grow with the length of a
// diagonal or the area of a thin ear (ear orders make fans of long diagonals).
class EarIndex {
public:
    bool Build(CVertex* Vx, CFigure* F, const CVector& N)
    {
        V = Vx;
        if (!makeFrame(N, frame)) return false;
        const int n = F->List.count;
        vert.reserve((size_t)n);
        double maxAbs = 0, zmin = 1e300, zmax = -1e300;
        double nl = std::sqrt((double)N.x * N.x + (double)N.y * N.y + (double)N.z * N.z);
        for (CElement<int>* e = F->List.first; e; e = e->next) {
            const CVector& p = P(V, e->data);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
            idOf[e] = (int)vert.size();
            vert.push_back(e->data);
            double pz = ((double)N.x * p.x + (double)N.y * p.y + (double)N.z * p.z) / nl;
            xs.push_back(frame.x(p));
            ys.push_back(frame.y(p));
            zmin = std::min(zmin, pz), zmax = std::max(zmax, pz);
            maxAbs = std::max(maxAbs, (double)std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z))));
        }
        // Rounding of positions of this magnitude, and the points' distance to the plane. The
        // hull test's float values err by a few parts in 10^7 of the positions; the inside test's
        // by as much of the distances it measures (see AnyInside). The boxes' own coordinates
        // are rounded to a part in 10^15 of the positions.
        const double zSpread = zmax - zmin;
        margin = 1e-4 * maxAbs + 2.0 * zSpread + 1e-9;
        hullMargin = 1e-6 * maxAbs + 2.0 * zSpread + 1e-9;
        fixedMargin = 1e-12 * maxAbs + 2.0 * zSpread + 1e-9;
        alive.assign((size_t)n, 1);
        nextId.resize((size_t)n);
        prevId.resize((size_t)n);
        for (int id = 0; id < n; id++) {
            nextId[(size_t)id] = id + 1 < n ? id + 1 : 0;
            prevId[(size_t)id] = id > 0 ? id - 1 : n - 1;
        }
        order.resize((size_t)n);
        for (int i = 0; i < n; i++) order[(size_t)i] = i;
        leafOf.assign((size_t)n, -1);
        nodes.clear();
        nodes.reserve((size_t)(n / 2 + 2));
        build(0, n, -1);
        for (int i = (int)nodes.size() - 1; i >= 0; i--) fit(i);
        return true;
    }

    // TRIANGULARISATION_PointsInsideTriangle on the live entries.
    bool AnyInside(const InsideQuery& q)
    {
        if (!q.valid) return false;
        // The triangle is where all three sides' tests hold: a node lying wholly beyond one side
        // (by more than rounding) holds no candidate. A triangle without area (three points on
        // one line) holds every point of that line, however far: the sides' tests still bound it
        // to the line. The test's float values e . (p - corner) err by a few parts in 10^7 of
        // |p - corner|.
        const CVector* at[3] = {&q.A, &q.B, &q.C};
        const CVector* e[3] = {&q.e1, &q.e2, &q.e3};
        double nx[3], ny[3], ax[3], ay[3];
        for (int i = 0; i < 3; i++) {
            nx[i] = (double)e[i]->x * frame.U.x + (double)e[i]->y * frame.U.y + (double)e[i]->z * frame.U.z;
            ny[i] = (double)e[i]->x * frame.W.x + (double)e[i]->y * frame.W.y + (double)e[i]->z * frame.W.z;
            ax[i] = frame.x(*at[i]);
            ay[i] = frame.y(*at[i]);
        }
        auto beyond = [&](double lo, double far) { return lo > fixedMargin + 2e-6 * far; };
        return search([&](const Node& nd) {
                          for (int i = 0; i < 3; i++) {
                              double lo, far;
                              nd.below(nd.pts, nx[i], ny[i], ax[i], ay[i], lo, far);
                              if (beyond(lo, far)) return false;
                          }
                          return true;
                      },
                      [&](int id) {
                          for (int i = 0; i < 3; i++) {
                              const double dx = xs[(size_t)id] - ax[i], dy = ys[(size_t)id] - ay[i];
                              if (beyond(nx[i] * dx + ny[i] * dy, std::fabs(dx) + std::fabs(dy))) return false;
                          }
                          return pointInside(V, q, vert[(size_t)id]);
                      });
    }

    // TRIANGULARISATION_NouveauSegmentIntersectionnant (strict) on the live edges.
    bool AnyCrossing(const CrossQuery& q)
    {
        const double ax = frame.x(q.A), ay = frame.y(q.A), bx = frame.x(q.B), by = frame.y(q.B);
        const double m = margin + 1e-4 * std::hypot(bx - ax, by - ay);
        return search([&](const Node& nd) { return nd.meets(nd.edg, ax, ay, bx, by, m); },
                      [&](int id) {
                          const int k = nextId[(size_t)id];
                          const double x0 = std::min(xs[(size_t)id], xs[(size_t)k]), x1 = std::max(xs[(size_t)id], xs[(size_t)k]);
                          const double y0 = std::min(ys[(size_t)id], ys[(size_t)k]), y1 = std::max(ys[(size_t)id], ys[(size_t)k]);
                          return segmentMeets(ax, ay, bx, by, x0 - m, x1 + m, y0 - m, y1 + m) &&
                                 edgeCrosses(V, q, vert[(size_t)id], vert[(size_t)k]);
                      });
    }

    // True when no live entry but i1 and i2 lies more than tol beyond the plane Pn . x = d.
    bool OnHull(const CVector& Pn, float d, int i1, int i2, float tol)
    {
        // The bound in the plane's coordinates, measured from i1 as d is.
        const double px = vdot(Pn, frame.U), py = vdot(Pn, frame.W);
        const CVector& o = P(V, i1);
        const double d2 = px * frame.x(o) + py * frame.y(o) + tol - hullMargin;
        auto top = [&](const Node& nd) {
            double lo, far;
            nd.below(nd.pts, -px, -py, 0, 0, lo, far);
            return -lo;
        };
        return !search([&](const Node& nd) { return top(nd) > d2; },
                       [&](int id) {
                           const int k = vert[(size_t)id];
                           return k != i1 && k != i2 && vdot(Pn, P(V, k)) - d > tol;
                       },
                       top);
    }

    // Entry cur is cut away: the edge from its predecessor now runs to its successor.
    void Cut(CElement<int>* cur)
    {
        const int c = idOf[cur], p = prevId[(size_t)c], n = nextId[(size_t)c];
        alive[(size_t)c] = 0;
        nextId[(size_t)p] = n;
        prevId[(size_t)n] = p;
        refit(leafOf[(size_t)c]);
        refit(leafOf[(size_t)p]);
    }

private:
    // Intervals along a node's axes: u = c x + s y, v = -s x + c y.
    struct Span {
        double u0, u1, v0, v1;
        bool empty() const { return u0 > u1; }
        void add(double u, double v)
        {
            u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
        }
    };
    struct Node {
        double c, s;
        Span pts, edg;  // live points; live edges from them
        int live;
        int left, right, parent;
        int first, last;  // the node's entries in order
        double u(double x, double y) const { return c * x + s * y; }
        double v(double x, double y) const { return -s * x + c * y; }
        // The least of n . (p - a) over the span, and a bound on |p - a| there.
        void below(const Span& b, double nx, double ny, double ax, double ay, double& lo, double& far) const
        {
            const double nu = u(nx, ny), nv = v(nx, ny), au = u(ax, ay), av = v(ax, ay);
            lo = nu * ((nu > 0 ? b.u0 : b.u1) - au) + nv * ((nv > 0 ? b.v0 : b.v1) - av);
            far = std::max(std::fabs(b.u0 - au), std::fabs(b.u1 - au)) + std::max(std::fabs(b.v0 - av), std::fabs(b.v1 - av));
        }
        // The segment (ax, ay)-(bx, by) meets the span grown by m.
        bool meets(const Span& b, double ax, double ay, double bx, double by, double m) const
        {
            return segmentMeets(u(ax, ay), v(ax, ay), u(bx, by), v(bx, by), b.u0 - m, b.u1 + m, b.v0 - m, b.v1 + m);
        }
    };
    CVertex* V = nullptr;
    Frame2D frame;
    double margin = 1e-3, hullMargin = 1e-3, fixedMargin = 1e-9;
    std::vector<int> vert, nextId, prevId, order, leafOf, stack;
    std::unordered_map<CElement<int>*, int> idOf;
    std::vector<double> xs, ys;
    std::vector<char> alive;
    std::vector<Node> nodes;

    static constexpr Span EMPTY{1e300, -1e300, 1e300, -1e300};
    // The segment (ax, ay)-(bx, by) meets the box [x0, x1] x [y0, y1] (clipped against its slabs).
    static bool segmentMeets(double ax, double ay, double bx, double by, double x0, double x1, double y0, double y1)
    {
        double t0 = 0, t1 = 1;
        const double d[2] = {bx - ax, by - ay}, s[2] = {ax, ay}, lo[2] = {x0, y0}, hi[2] = {x1, y1};
        for (int k = 0; k < 2; k++) {
            if (d[k] == 0) {
                if (s[k] < lo[k] || s[k] > hi[k]) return false;
                continue;
            }
            double a = (lo[k] - s[k]) / d[k], b = (hi[k] - s[k]) / d[k];
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a), t1 = std::min(t1, b);
            if (t0 > t1) return false;
        }
        return true;
    }
    // True when some live entry below a node that `reach` admits passes `hit`; with `rank`, the
    // children are walked best first (a hit is then met sooner).
    template <class Reach, class Hit>
    bool search(Reach reach, Hit hit)
    {
        return search(reach, hit, [](const Node&) { return 0.0; });
    }
    template <class Reach, class Hit, class Rank>
    bool search(Reach reach, Hit hit, Rank rank)
    {
        stack.clear();
        stack.push_back(0);
        while (!stack.empty()) {
            const Node& nd = nodes[(size_t)stack.back()];
            stack.pop_back();
            if (nd.live == 0 || !reach(nd)) continue;
            if (nd.left < 0) {
                for (int i = nd.first; i < nd.last; i++) {
                    const int id = order[(size_t)i];
                    if (alive[(size_t)id] && hit(id)) return true;
                }
                continue;
            }
            const Node &l = nodes[(size_t)nd.left], &r = nodes[(size_t)nd.right];
            if (rank(l) > rank(r)) {
                stack.push_back(nd.right);
                stack.push_back(nd.left);
            } else {
                stack.push_back(nd.left);
                stack.push_back(nd.right);
            }
        }
        return false;
    }
    int build(int first, int last, int parent)
    {
        // The main direction of the node's points (of their covariance).
        double mx = 0, my = 0;
        for (int i = first; i < last; i++) mx += xs[(size_t)order[(size_t)i]], my += ys[(size_t)order[(size_t)i]];
        const double cnt = last > first ? (double)(last - first) : 1.0;
        mx /= cnt, my /= cnt;
        double sxx = 0, syy = 0, sxy = 0;
        for (int i = first; i < last; i++) {
            const double dx = xs[(size_t)order[(size_t)i]] - mx, dy = ys[(size_t)order[(size_t)i]] - my;
            sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
        }
        const double th = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
        const int me = (int)nodes.size();
        nodes.push_back({std::cos(th), std::sin(th), EMPTY, EMPTY, 0, -1, -1, parent, first, last});
        if (last - first <= 8) {
            for (int i = first; i < last; i++) leafOf[(size_t)order[(size_t)i]] = me;
            return me;
        }
        const double c = nodes[(size_t)me].c, s = nodes[(size_t)me].s;
        const int mid = (first + last) / 2;
        std::nth_element(order.begin() + first, order.begin() + mid, order.begin() + last, [&](int a, int b) {
            return c * xs[(size_t)a] + s * ys[(size_t)a] < c * xs[(size_t)b] + s * ys[(size_t)b];
        });
        const int l = build(first, mid, me);
        const int r = build(mid, last, me);
        nodes[(size_t)me].left = l;
        nodes[(size_t)me].right = r;
        return me;
    }
    // The spans and live count of one node, from its entries (a leaf) or from the corners of its
    // children's spans.
    void fit(int i)
    {
        Node& nd = nodes[(size_t)i];
        nd.pts = nd.edg = EMPTY;
        nd.live = 0;
        auto take = [&](Span& sp, double x, double y) { sp.add(nd.u(x, y), nd.v(x, y)); };
        if (nd.left < 0) {
            for (int k = nd.first; k < nd.last; k++) {
                const int id = order[(size_t)k];
                if (!alive[(size_t)id]) continue;
                nd.live++;
                take(nd.pts, xs[(size_t)id], ys[(size_t)id]);
                take(nd.edg, xs[(size_t)id], ys[(size_t)id]);
                const int n = nextId[(size_t)id];
                take(nd.edg, xs[(size_t)n], ys[(size_t)n]);
            }
            return;
        }
        for (int ci : {nd.left, nd.right}) {
            const Node& ch = nodes[(size_t)ci];
            if (ch.live == 0) continue;
            nd.live += ch.live;
            for (int w = 0; w < 2; w++) {
                const Span& b = w == 0 ? ch.pts : ch.edg;
                Span& to = w == 0 ? nd.pts : nd.edg;
                for (double cu : {b.u0, b.u1})
                    for (double cv : {b.v0, b.v1}) take(to, ch.c * cu - ch.s * cv, ch.s * cu + ch.c * cv);
            }
        }
    }
    void refit(int leaf)
    {
        for (int i = leaf; i >= 0; i = nodes[(size_t)i].parent) fit(i);
    }
};

// The hole joining's searches: the merged outline's entries by position (recurrence counts and
// nearest pairs), and every edge of the merged outline and of the holes still in the list (the
// crossing tests), by position and, for the inclusive test's parallel case (an edge on the
// bridge's line anywhere along it), by direction.
class JoinIndex {
public:
    bool Build(CVertex* Vx, CFigure* M, CList<CFigure>* holes, const CVector& N)
    {
        V = Vx;
        if (!makeFrame(N, frame)) return false;
        double nl = std::sqrt((double)N.x * N.x + (double)N.y * N.y + (double)N.z * N.z);
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300, zmin = 1e300, zmax = -1e300, maxAbs = 0;
        int n = 0;
        auto see = [&](CFigure* F) {
            for (CElement<int>* e = F->List.first; e; e = e->next) {
                const CVector& p = P(V, e->data);
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
                double px = frame.x(p), py = frame.y(p), pz = ((double)N.x * p.x + (double)N.y * p.y + (double)N.z * p.z) / nl;
                x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
                zmin = std::min(zmin, pz), zmax = std::max(zmax, pz);
                maxAbs = std::max(maxAbs, (double)std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z))));
                n++;
            }
            return true;
        };
        if (!see(M)) return false;
        for (CElement<CFigure>* fe = holes->first; fe; fe = fe->next)
            if (!see(&fe->data)) return false;
        zSpread = zmax - zmin;
        extent = std::hypot(x1 - x0, y1 - y0) + 1.0;
        margin = 1e-4 * maxAbs + 2.0 * zSpread + 1e-9;
        // Parallel within the test's 0.999 cosine, widened by what the distance to the plane can
        // turn an edge of 0.001 or more, and by rounding.
        parallelWindow = std::acos(0.999) + 0.005 + (zSpread > 0 ? std::atan(4.0 * zSpread / 0.001) : 0.0);
        cell = std::max(std::max(x1 - x0, y1 - y0) / std::sqrt((double)(n > 0 ? n : 1)), 1e-3);
        if (!(cell < 1e300)) return false;
        points.Init(cell);
        edgeGrid.Init(cell);
        buckets.assign(BUCKETS, {});
        for (CElement<int>* e = M->List.first; e; e = e->next) {
            const int id = (int)ids.size();
            ids.push_back(e->data);
            order.push_back(id);
            const CVector& q = P(V, e->data);
            points.Insert(id, {frame.x(q), frame.y(q), frame.x(q), frame.y(q)});
        }
        fileFigureEdges(M, nullptr);
        for (CElement<CFigure>* fe = holes->first; fe; fe = fe->next) fileFigureEdges(&fe->data, &fe->data);
        firstVertex = M->List.first ? M->List.first->data : -1;
        return true;
    }

    double Cell() const { return cell; }
    int Entries() const { return (int)order.size(); }
    int VertexAt(int pos) const { return ids[(size_t)order[(size_t)pos]]; }

    // Calls f(pos) for the merged outline's positions whose point may lie within r of p.
    template <class F>
    void NearM(const CVector& p, double r, F f)
    {
        const double x = frame.x(p), y = frame.y(p);
        points.Visit({x - r, y - r, x + r, y + r}, [&](int id) {
            f(posOf[(size_t)id]);
            return true;
        });
    }

    // FIGURE_Recurence(M, V, .) at a position.
    int RcM(const CVector& p, float eps2)
    {
        int rc = 0;
        NearM(p, eps2 + margin, [&](int pos) {
            if (nearPts(P(V, VertexAt(pos)), p, eps2)) rc++;
        });
        if (firstVertex >= 0 && nearPts(P(V, firstVertex), p, eps2)) rc++;
        return rc;
    }

    // Positions of the entries in the merged outline, after a splice.
    void Renumber()
    {
        posOf.resize(ids.size());
        for (size_t i = 0; i < order.size(); i++) posOf[(size_t)order[i]] = (int)i;
    }

    // The hole's entries were spliced into M after position pos (count of them, ending with the
    // second copy of w); the two bridge edges w-h and h-w join the edges.
    void Spliced(int pos, const std::vector<int>& inserted, int w, int h, CFigure* H)
    {
        holeEdges.erase(H);  // its edges stay, as edges of M
        std::vector<int> fresh;
        for (int v : inserted) {
            fresh.push_back((int)ids.size());
            ids.push_back(v);
        }
        order.insert(order.begin() + pos + 1, fresh.begin(), fresh.end());
        for (int id : fresh) {
            const CVector& q = P(V, ids[(size_t)id]);
            points.Insert(id, {frame.x(q), frame.y(q), frame.x(q), frame.y(q)});
        }
        fileEdge(w, h, nullptr);
        fileEdge(h, w, nullptr);
    }

    // A hole dropped from the list takes its edges out of the crossing tests.
    void DropHole(CFigure* H)
    {
        auto it = holeEdges.find(H);
        if (it == holeEdges.end()) return;
        for (int e : it->second) edges[(size_t)e].alive = 0;
        holeEdges.erase(it);
    }

    // Some edge of M or of a hole in the list crosses the segment (the scans of
    // TRIANGULARISATION_NouveauSegmentIntersectionnant over them).
    bool AnyCrossing(const CrossQuery& q)
    {
        stamp++;
        bool found = false;
        auto test = [&](int e) {
            if (!edges[(size_t)e].alive) return false;
            if (found || seenAt[(size_t)e] == stamp) return true;
            seenAt[(size_t)e] = stamp;
            if (edgeCrosses(V, q, edges[(size_t)e].k0, edges[(size_t)e].k1)) found = true;
            return true;
        };
        double ax = frame.x(q.A), ay = frame.y(q.A), bx = frame.x(q.B), by = frame.y(q.B);
        double len = std::hypot(bx - ax, by - ay);
        edgeGrid.VisitSegment(ax, ay, bx, by, margin + 1e-4 * len, test, found);
        if (q.inclusive && !found) {
            // An edge parallel to the segment crosses it wherever along the segment's line it
            // lies: every edge of a direction near the segment's is tried.
            // Within a direction bucket the edges are sorted by their line's offset along the
            // bucket's normal; an edge whose line passes within 0.001 of the segment's end b
            // has an offset within 0.001 of b's, widened by what the bucket's width turns over
            // the outline's extent.
            if (parallelWindow >= PI_D / 2) {
                for (size_t e = 0; e < edges.size() && !found; e++) test((int)e);
            } else {
                const double bw = PI_D / BUCKETS, th = angleOf(bx - ax, by - ay);
                const double half = q.eps2 + margin + 0.5 * bw * extent;
                int lo = (int)std::floor((th - parallelWindow) / bw);
                int hi = (int)std::floor((th + parallelWindow) / bw);
                for (int k = lo; k <= hi && !found; k++) {
                    const int kk = ((k % BUCKETS) + BUCKETS) % BUCKETS;
                    const double c = offsetIn(kk, bx, by);
                    auto& list = buckets[(size_t)kk];
                    auto it = std::lower_bound(list.begin(), list.end(), std::make_pair(c - half, INT32_MIN));
                    for (; it != list.end() && it->first <= c + half && !found; ++it) test(it->second);
                }
            }
        }
        return found;
    }

private:
    static constexpr int BUCKETS = 1024;
    static constexpr double PI_D = 3.14159265358979323846;
    struct Edge {
        int k0, k1;
        char alive;
    };
    CVertex* V = nullptr;
    Frame2D frame;
    double margin = 1e-3, zSpread = 0, parallelWindow = 1, cell = 1;
    Grid2D points, edgeGrid;
    std::vector<int> ids, order, posOf;  // vertex of every M entry id; ids in M order
    std::vector<Edge> edges;
    std::vector<std::vector<std::pair<double, int>>> buckets;  // (offset, edge) by direction
    double extent = 0;
    // Offset of a point along the normal of bucket k's middle direction.
    static double offsetIn(int k, double x, double y)
    {
        const double th = (k + 0.5) * (PI_D / BUCKETS);
        return -std::sin(th) * x + std::cos(th) * y;
    }
    std::unordered_map<CFigure*, std::vector<int>> holeEdges;
    std::vector<int> seenAt;
    int stamp = 0, firstVertex = -1;

    static double angleOf(double dx, double dy)
    {
        double a = std::atan2(dy, dx);
        if (a < 0) a += PI_D;
        if (a >= PI_D) a -= PI_D;
        return a;
    }
    void fileEdge(int k0, int k1, CFigure* hole)
    {
        const CVector &p = P(V, k0), &q = P(V, k1);
        double ax = frame.x(p), ay = frame.y(p), bx = frame.x(q), by = frame.y(q);
        int e = (int)edges.size();
        edges.push_back({k0, k1, 1});
        seenAt.push_back(0);
        double len = std::hypot(bx - ax, by - ay);
        edgeGrid.InsertSegment(e, ax, ay, bx, by, margin + 1e-4 * len);
        int k = (int)std::floor(angleOf(bx - ax, by - ay) / (PI_D / BUCKETS));
        k = k < 0 ? 0 : (k >= BUCKETS ? BUCKETS - 1 : k);
        auto& list = buckets[(size_t)k];
        auto item = std::make_pair(offsetIn(k, ax, ay), e);
        list.insert(std::upper_bound(list.begin(), list.end(), item), item);
        if (hole) holeEdges[hole].push_back(e);
    }
    void fileFigureEdges(CFigure* F, CFigure* hole)
    {
        for (CElement<int>* e = F->List.first; e; e = e->next) fileEdge(e->data, (e->next ? e->next : F->List.first)->data, hole);
    }
};

// ---------------------------------------------------------------- the checked fallback
//
// The ear cutting above works with fixed tolerances (lengths of 0.001 and below count as none), so
// on small or finely detailed outlines it can join a hole across an edge, leave a hole out or fan
// over a concave rest, and still answer true. Its output is therefore checked against the
// outlines it was given (TriangulationCheck), and when the check fails the outlines are
// triangulated again here: ear clipping in double precision in the plane of N, every outline
// point kept (a point that is dropped would leave a T-junction with the faces beyond the
// outline), holes joined to the outer outline by bridges to points they can see.

// The outlines' points in the plane of N, x and y such that the outer outline turns
// counter-clockwise (it runs clockwise seen from the tip of N).
struct Plane2D {
    double u[3], v[3];
    bool Make(const CVector& N)
    {
        double n[3] = {N.x, N.y, N.z};
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(l > 0) || !std::isfinite(l)) return false;
        for (double& c : n) c /= l;
        // The axis least aligned with n, made perpendicular to it: u; then v = n x u, so that (u,
        // v, n) is right-handed, and y runs along -v.
        int k = std::fabs(n[0]) <= std::fabs(n[1]) && std::fabs(n[0]) <= std::fabs(n[2]) ? 0 : (std::fabs(n[1]) <= std::fabs(n[2]) ? 1 : 2);
        double a[3] = {0, 0, 0};
        a[k] = 1;
        const double d = a[0] * n[0] + a[1] * n[1] + a[2] * n[2];
        for (int i = 0; i < 3; i++) u[i] = a[i] - d * n[i];
        const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (double& c : u) c /= lu;
        v[0] = -(n[1] * u[2] - n[2] * u[1]);
        v[1] = -(n[2] * u[0] - n[0] * u[2]);
        v[2] = -(n[0] * u[1] - n[1] * u[0]);
        return true;
    }
    double X(const CVector& p) const { return u[0] * p.x + u[1] * p.y + u[2] * p.z; }
    double Y(const CVector& p) const { return v[0] * p.x + v[1] * p.y + v[2] * p.z; }
};

class CheckedEars {
public:
    // outlines[0] the outer outline, the others its holes (vertex indices of V). The triangles
    // come out in outline order (their normal along N). False when the outlines are not a region
    // the clipping can cover (an outer outline turning the wrong way, a hole it cannot join).
    bool Run(CVertex* V, const std::vector<std::vector<int>>& outlines, const CVector& N, std::vector<int>& tris)
    {
        tris.clear();
        nodes.clear();
        Plane2D f;
        if (outlines.empty() || !f.Make(N)) return false;
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        std::vector<int> rings;
        for (const std::vector<int>& o : outlines) {
            if (o.size() < 3) {
                if (&o == &outlines[0]) return false;
                continue;
            }
            const int first = (int)nodes.size();
            for (size_t k = 0; k < o.size(); k++) {
                const CVector& p = V[o[k]].Stok;
                Node n{o[k], f.X(p), f.Y(p), 0, 0, true};
                if (!std::isfinite(n.x) || !std::isfinite(n.y)) return false;
                lo[0] = std::min(lo[0], n.x), lo[1] = std::min(lo[1], n.y);
                hi[0] = std::max(hi[0], n.x), hi[1] = std::max(hi[1], n.y);
                nodes.push_back(n);
            }
            const int m = (int)o.size();
            for (int k = 0; k < m; k++) {
                nodes[(size_t)(first + k)].prev = first + (k + m - 1) % m;
                nodes[(size_t)(first + k)].next = first + (k + 1) % m;
            }
            rings.push_back(first);
        }
        const double size = std::max(hi[0] - lo[0], hi[1] - lo[1]);
        if (!(size > 0)) return false;
        // Rounding of the projected points: areas below this count as none.
        eps = 1e-13 * size * size;
        if (ringArea(rings[0]) <= 0) return false;
        // Holes in order of their rightmost points, rightmost first: a bridge never crosses a
        // hole joined later.
        std::vector<std::pair<double, int>> holes;
        for (size_t h = 1; h < rings.size(); h++) {
            if (ringArea(rings[h]) >= 0) return false;
            const int r = rightmost(rings[h]);
            holes.push_back({nodes[(size_t)r].x, r});
        }
        std::sort(holes.begin(), holes.end(), [](const std::pair<double, int>& a, const std::pair<double, int>& b) { return a.first > b.first; });
        onRing.clear();
        int k0 = rings[0];
        do {
            addToRing(k0);
            k0 = nodes[(size_t)k0].next;
        } while (k0 != rings[0]);
        for (const auto& h : holes) {
            if (joinAtShared(h.second)) continue;
            std::vector<int> hole;
            int q = h.second;
            do {
                hole.push_back(q);
                q = nodes[(size_t)q].next;
            } while (q != h.second);
            const size_t before = nodes.size();
            if (!join(rings[0], h.second)) return false;
            for (int n : hole) addToRing(n);
            for (size_t n = before; n < nodes.size(); n++) addToRing((int)n);
        }
        return clip(rings[0], tris);
    }

private:
    struct Node {
        int idx;
        double x, y;
        int prev, next;
        bool live;
    };
    std::vector<Node> nodes;
    double eps = 0;

    double orient(int a, int b, int c) const
    {
        const Node &A = nodes[(size_t)a], &B = nodes[(size_t)b], &C = nodes[(size_t)c];
        return (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x);
    }
    bool same(int a, int b) const { return nodes[(size_t)a].x == nodes[(size_t)b].x && nodes[(size_t)a].y == nodes[(size_t)b].y; }
    double ringArea(int start) const
    {
        double s = 0;
        int k = start;
        do {
            const Node &A = nodes[(size_t)k], &B = nodes[(size_t)A.next];
            s += A.x * B.y - B.x * A.y;
            k = A.next;
        } while (k != start);
        return s;
    }
    int rightmost(int start) const
    {
        int best = start, k = start;
        do {
            const Node& n = nodes[(size_t)k];
            const Node& b = nodes[(size_t)best];
            if (n.x > b.x || (n.x == b.x && n.y < b.y)) best = k;
            k = n.next;
        } while (k != start);
        return best;
    }
    // p inside the triangle (a, b, c) or on its sides, not at a corner.
    bool inside(int a, int b, int c, int p) const
    {
        if (same(p, a) || same(p, b) || same(p, c)) return false;
        const Node &A = nodes[(size_t)a], &B = nodes[(size_t)b], &C = nodes[(size_t)c], &P = nodes[(size_t)p];
        if (P.x < std::min({A.x, B.x, C.x}) || P.x > std::max({A.x, B.x, C.x}) || P.y < std::min({A.y, B.y, C.y}) ||
            P.y > std::max({A.y, B.y, C.y}))
            return false;
        return orient(a, b, p) >= -eps && orient(b, c, p) >= -eps && orient(c, a, p) >= -eps;
    }
    // Joins the hole holding node h to the outer ring: a bridge from h to a point m of the ring
    // that h sees, the ring then runs m, h, round the hole to h, back to m.
    bool join(int outer, int h)
    {
        const Node H = nodes[(size_t)h];
        // The nearest crossing of the ring by the ray from h towards +x.
        double best = 1e300;
        int edge = -1;
        int k = outer;
        do {
            const Node &P = nodes[(size_t)k], &Q = nodes[(size_t)P.next];
            if ((P.y - H.y) * (Q.y - H.y) <= 0 && P.y != Q.y) {
                const double x = P.x + (H.y - P.y) * (Q.x - P.x) / (Q.y - P.y);
                if (x >= H.x && x < best) {
                    best = x;
                    edge = k;
                }
            }
            k = P.next;
        } while (k != outer);
        if (edge < 0) return false;
        const int q = nodes[(size_t)edge].next;
        int m = nodes[(size_t)edge].x > nodes[(size_t)q].x ? edge : q;
        // Ring points inside the triangle (h, crossing, m) hide m: the one nearest the ray's
        // direction is seen instead.
        const double ix = best, iy = H.y;
        const Node M = nodes[(size_t)m];
        double bestTan = 1e300, bestDist = 1e300;
        k = outer;
        do {
            const Node& P = nodes[(size_t)k];
            if (k != m && P.x >= H.x && P.x <= std::max(M.x, ix)) {
                auto o3 = [](double ax, double ay, double bx, double by, double cx, double cy) { return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax); };
                const double s1 = o3(H.x, H.y, ix, iy, P.x, P.y), s2 = o3(ix, iy, M.x, M.y, P.x, P.y), s3 = o3(M.x, M.y, H.x, H.y, P.x, P.y);
                const bool in = (s1 >= -eps && s2 >= -eps && s3 >= -eps) || (s1 <= eps && s2 <= eps && s3 <= eps);
                if (in && !(P.x == H.x && P.y == H.y)) {
                    const double dx = P.x - H.x, dy = std::fabs(P.y - H.y);
                    const double t = dx > 0 ? dy / dx : (dy > 0 ? 1e300 : 0);
                    const double dist = dx * dx + dy * dy;
                    if (t < bestTan || (t == bestTan && dist < bestDist)) {
                        bestTan = t;
                        bestDist = dist;
                        m = k;
                    }
                }
            }
            k = P.next;
        } while (k != outer);
        // A point of the ring met more than once (where bridges already meet it) is entered from
        // the copy whose corner opens towards h: another copy's bridge would cross the ring there.
        if (!opensTowards(m, h)) {
            k = outer;
            do {
                if (k != m && same(k, m) && opensTowards(k, h)) {
                    m = k;
                    break;
                }
                k = nodes[(size_t)k].next;
            } while (k != outer);
        }
        // Splice: m -> h ... h' -> m' -> old next of m.
        const int m2 = copyOf(m), h2 = copyOf(h);
        link(nodes[(size_t)h].prev, h2);
        spliceHole(m, m2, h, h2);
        return true;
    }
    // A new node, a copy of node k.
    int copyOf(int k)
    {
        nodes.push_back(nodes[(size_t)k]);
        return (int)nodes.size() - 1;
    }
    void link(int a, int b)
    {
        nodes[(size_t)a].next = b;
        nodes[(size_t)b].prev = a;
    }
    // The ring then runs m, a hole's nodes from first round to last, m2 (a copy of m), and on as it
    // ran after m.
    void spliceHole(int m, int m2, int first, int last)
    {
        const int mNext = nodes[(size_t)m].next;
        link(m, first);
        link(last, m2);
        link(m2, mNext);
    }
    // The ring's nodes by position, for the joins at shared points.
    struct PositionKey {
        size_t operator()(const std::pair<double, double>& p) const
        {
            return std::hash<double>()(p.first) * 0x9E3779B97F4A7C15ull ^ std::hash<double>()(p.second);
        }
    };
    std::unordered_map<std::pair<double, double>, std::vector<int>, PositionKey> onRing;
    void addToRing(int k) { onRing[{nodes[(size_t)k].x + 0.0, nodes[(size_t)k].y + 0.0}].push_back(k); }
    // Joins the hole holding node h to the outer ring at a point they share, when they share one
    // that the ring's corner there opens onto: the ring then runs m, round the hole from the
    // shared point's successor to its predecessor, a copy of m, on. A bridge from elsewhere would
    // have to pass the shared point.
    bool joinAtShared(int h)
    {
        int k = h;
        do {
            const int hp = nodes[(size_t)k].prev, hn = nodes[(size_t)k].next;
            auto at = onRing.find({nodes[(size_t)k].x + 0.0, nodes[(size_t)k].y + 0.0});
            if (at != onRing.end())
                for (const int m : at->second) {
                    if (!opensTowards(m, hp) || !opensTowards(m, hn)) continue;
                    const int m2 = copyOf(m);
                    spliceHole(m, m2, hn, hp);
                    for (int q = hn; q != m2; q = nodes[(size_t)q].next) addToRing(q);
                    addToRing(m2);
                    return true;
                }
            k = nodes[(size_t)k].next;
        } while (k != h);
        return false;
    }
    // Whether the direction from ring point m to p lies inside the ring's corner at m (the ring
    // turns anticlockwise, its inside on the left).
    bool opensTowards(int m, int p) const
    {
        const int a = nodes[(size_t)m].prev, b = nodes[(size_t)m].next;
        const bool leftOfIn = orient(a, m, p) > 0, leftOfOut = orient(m, b, p) > 0;
        return orient(a, m, b) > 0 ? leftOfIn && leftOfOut : leftOfIn || leftOfOut;
    }
    bool ear(int c, bool flat) const
    {
        const int a = nodes[(size_t)c].prev, b = nodes[(size_t)c].next;
        const double o = orient(a, c, b);
        if (flat ? o < -eps : o <= eps) return false;
        // A flat ear (three points on a line) must not hide a point on its long side.
        for (int k = nodes[(size_t)b].next; k != a; k = nodes[(size_t)k].next)
            if (inside(a, c, b, k)) return false;
        return true;
    }
    bool clip(int start, std::vector<int>& tris)
    {
        int count = 0, k = start;
        do {
            count++;
            k = nodes[(size_t)k].next;
        } while (k != start);
        int cur = start, miss = 0;
        bool flat = false;
        while (count > 3) {
            if (ear(cur, flat)) {
                const int a = nodes[(size_t)cur].prev, b = nodes[(size_t)cur].next;
                tris.insert(tris.end(), {nodes[(size_t)a].idx, nodes[(size_t)cur].idx, nodes[(size_t)b].idx});
                link(a, b);
                count--;
                cur = a;
                miss = 0;
                flat = false;
                continue;
            }
            cur = nodes[(size_t)cur].next;
            if (++miss > count) {
                // A whole turn without an ear: points on a line are cut off as flat ears.
                if (flat) return false;
                flat = true;
                miss = 0;
            }
        }
        const int a = nodes[(size_t)cur].prev, b = nodes[(size_t)cur].next;
        if (orient(a, cur, b) < -eps) return false;
        tris.insert(tris.end(), {nodes[(size_t)a].idx, nodes[(size_t)cur].idx, nodes[(size_t)b].idx});
        return true;
    }
};

// Checks faces [nf0, *nf) against the outlines and, when they fail, writes in their place the
// checked fallback's triangles (the vertex copies from nv0 on are rewritten). False when neither
// passes.
bool checkedOrRedone(CVertex* V, const std::vector<std::vector<int>>& outlines, const CVector& N, CVertex* outV,
                     CShortFace* outF, int nv0, int nf0, int* nv, int* nf, const FaceAttr& at);

enum class EarRule { Plain, Tag };

// Vertex number -> output index of one figure's points (-1 for none). The table is kept per
// thread between calls and only the figure's entries are reset afterwards, so a small figure of
// a large mesh costs its own size, not the mesh's; a nested use takes a table of its own.
class FigureIndexMap {
public:
    explicit FigureIndexMap(int size)
    {
        if (!sharedInUse) {
            sharedInUse = true;
            owner = true;
            table = &shared;
            touched = &sharedTouched;
            touched->clear();
        }
        if ((int)table->size() < size) table->resize((size_t)size, -1);
    }
    ~FigureIndexMap()
    {
        for (int v : *touched) (*table)[(size_t)v] = -1;
        if (owner) sharedInUse = false;
    }
    FigureIndexMap(const FigureIndexMap&) = delete;
    FigureIndexMap& operator=(const FigureIndexMap&) = delete;

    int operator[](int v) const { return (*table)[(size_t)v]; }
    void set(int v, int x)
    {
        (*table)[(size_t)v] = x;
        touched->push_back(v);
    }
    const int* data() const { return table->data(); }

private:
    // The shared table and its list of entries set, kept per thread between calls.
    static thread_local std::vector<int> shared, sharedTouched;
    static thread_local bool sharedInUse;
    std::vector<int> own, ownTouched;
    std::vector<int>* table = &own;
    std::vector<int>* touched = &ownTouched;
    bool owner = false;
};

thread_local std::vector<int> FigureIndexMap::shared, FigureIndexMap::sharedTouched;
thread_local bool FigureIndexMap::sharedInUse = false;

bool earCore(CVertex* V, CFigure* F, CVector N, CVertex* outV, CShortFace* outF, int* nv,
             int* nf, const FaceAttr& at, EarRule rule)
{
    int n = F->List.count;
    if (n < 3) return true;
    setTolerances();
    const float tol = SMALLF_TRIANGULARISATION;
    const float eps2 = SMALLF_TRIANGULARISATION2;

    int maxIdx = 0;
    for (CElement<int>* e = F->List.first; e; e = e->next) {
        if (e->data > maxIdx) maxIdx = e->data;
        if (e->data < 0) return badIndex("TriangularisationSimple");
    }
    FigureIndexMap map(maxIdx + 1);
    for (CElement<int>* e = F->List.first; e; e = e->next) {
        if (map[e->data] != -1) continue;
        copyVertex(outV[*nv], V[e->data]);
        map.set(e->data, (*nv)++);
    }
    const int* m = map.data();

    if (n == 3) {
        CElement<int>* e = F->List.first;
        writeFace(outF, nf, m, e->data, e->next->data, e->next->next->data, at);
        return true;
    }
    if (n == 4) {
        CElement<int>* e = F->List.first;
        int a = e->data, b = e->next->data, c = e->next->next->data, d = e->next->next->next->data;
        if (!TRIANGULARISATION_PointsInsideTriangle(V, F, N, a, b, c) &&
            !TRIANGULARISATION_PointsInsideTriangle(V, F, N, a, c, d)) {
            writeFace(outF, nf, m, a, b, c, at);
            writeFace(outF, nf, m, a, c, d, at);
        } else {
            writeFace(outF, nf, m, a, b, d, at);
            writeFace(outF, nf, m, b, c, d, at);
        }
        return true;
    }

    SENS = 1;
    // Long outlines answer the three tests through a spatial index (the same answers).
    EarIndex index;
    const bool indexed = n >= TRIANGULARISATION_INDEXED_FROM.load() && index.Build(V, F, N);
    CElement<int>* cur = F->List.first;
    bool hull = true;
    int iter = 0;
    int run = n;
    for (;;) {
        n = F->List.count;
        int i1 = cur->data;
        CElement<int>* nx = nextOf(F, cur);
        int i2 = nx->data;
        CVector Pn = vunit(vcross(N, vsub(P(V, i2), P(V, i1))));
        float d = vdot(Pn, P(V, i1));
        bool hullEdge = hull && (indexed ? index.OnHull(Pn, d, i1, i2, tol) : onHull(V, F, Pn, d, i1, i2, tol));
        if (hullEdge) {
            cur = nx;
            run--;
        } else {
            CElement<int>* pv = prevOf(F, cur);
            int i0 = pv->data;
            bool ok;
            if (indexed)
                ok = !(vdot(Pn, P(V, i0)) - d > 0.0f) && !index.AnyCrossing(crossQuery(V, N, i0, i2, false)) &&
                     !index.AnyInside(insideQuery(V, N, i0, i1, i2));
            else
                ok = !(vdot(Pn, P(V, i0)) - d > 0.0f) &&
                     !TRIANGULARISATION_NouveauSegmentIntersectionnant(V, F, N, i0, i2, false) &&
                     !TRIANGULARISATION_PointsInsideTriangle(V, F, N, i0, i1, i2);
            bool accept = ok;
            if (rule == EarRule::Tag) {
                int s = V[i1].tag + V[i2].tag;
                if (s == 0) accept = ok && V[i0].tag == 1;
                else if (s == 2) accept = ok && V[i0].tag == 0;
                else accept = false;
            }
            if (accept) {
                writeFace(outF, nf, m, i0, i1, i2, at);
                if (indexed) index.Cut(cur);
                F->List.DelEl(cur);
                cur = pv;
                iter = 0;
                hull = true;
                n = F->List.count;
                run = n;
            } else {
                cur = nx;
                hull = false;
                run = n;
            }
        }
        if (run < 2) break;
        iter++;
        if (iter >= 2 * F->List.count) break;
    }

    // Final fan over what the ear loop left.
    n = F->List.count;
    if (n < 3) return true;
    std::vector<int> A;
    A.reserve(n);
    for (CElement<int>* e = F->List.first; e; e = e->next) A.push_back(e->data);
    int s = 0;
    if (OPTIMIZE_FORDEGEN != 0) {
        // The apex list is a heap copy, so outlines of any length are searched.
        const float sm = SMALLF;
        bool found = false;
        for (int cand = 0; cand <= n - 2 && !found; cand++) {
            bool good = true;
            for (int i = 1; i <= n - 2 && good; i++) {
                CVector p = P(V, A[cand]);
                CVector q = P(V, A[(cand + i) % n]);
                CVector r = P(V, A[(cand + i + 1) % n]);
                CVector pq = vsub(p, q), rp = vsub(r, p), qr = vsub(q, r);
                if (vdot(pq, pq) < sm || vdot(rp, rp) < sm || vdot(qr, qr) < sm) {
                    good = false;
                    break;
                }
                CVector u = vunit(pq), w = vunit(rp), v = vunit(qr);
                if (std::fabs(vdot(u, w)) > 0.999f || std::fabs(vdot(u, v)) > 0.999f ||
                    std::fabs(vdot(v, w)) > 0.999f)
                    good = false;
            }
            if (good) {
                s = cand;
                found = true;
            }
        }
    }
    bool inverted = false;
    for (int i = 1; i <= n - 2; i++) {
        int a = A[s], b = A[(s + i) % n], c = A[(s + i + 1) % n];
        writeFace(outF, nf, m, a, b, c, at);
        CVector C = vcross(vsub(P(V, c), P(V, a)), vsub(P(V, b), P(V, a)));
        if (vdot(C, C) > eps2 * eps2 && vdot(C, N) < 0.0f) inverted = true;
    }
    return !inverted;
}


// Lends a thread's kept value to one call at a time; a nested call, finding it lent, uses a value
// of its own.
namespace {
template <class T>
struct Lent {
    Lent(T& kept, bool& inUse) : owner(!inUse), flag(inUse), value(owner ? kept : own)
    {
        if (owner) inUse = true;
    }
    ~Lent()
    {
        if (owner) flag = false;
    }
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;
    bool owner;
    bool& flag;
    T own;
    T& value;
};
}  // namespace

// The ear cutting of one outline; with the plain rule its triangles are checked and, when they
// fail, redone by the checked fallback.
bool simpleCore(CVertex* V, CFigure* F, CVector N, CVertex* outV, CShortFace* outF, int* nv,
                int* nf, const FaceAttr& at, EarRule rule)
{
    if (rule != EarRule::Plain || F->List.count < 3 || hasNegativeIndex(F)) return earCore(V, F, N, outV, outF, nv, nf, at, rule);
    // The outline's list is kept per thread between calls (most outlines are a few points, and
    // making it was a good part of their cost); a nested call takes one of its own.
    static thread_local std::vector<std::vector<int>> shared(1);
    static thread_local bool sharedInUse = false;
    Lent<std::vector<std::vector<int>>> lent(shared, sharedInUse);
    std::vector<std::vector<int>>& outlines = lent.value;
    outlines.resize(1);
    outlines[0].clear();
    for (CElement<int>* e = F->List.first; e; e = e->next) outlines[0].push_back(e->data);
    const int nv0 = *nv, nf0 = *nf;
    earCore(V, F, N, outV, outF, nv, nf, at, rule);
    return checkedOrRedone(V, outlines, N, outV, outF, nv0, nf0, nv, nf, at);
}

// The checked fallback's triangles of the outlines (the outer one first), written from output
// vertex nv0 and face nf0 on; false, the output untouched, when the clipping finds none.
bool earsChecked(CVertex* V, const std::vector<std::vector<int>>& outlines, const CVector& N, CVertex* outV,
                 CShortFace* outF, int nv0, int nf0, int* nv, int* nf, const FaceAttr& at)
{
    CheckedEars ears;
    std::vector<int> tris;
    if (!ears.Run(V, outlines, N, tris)) return false;
    *nv = nv0;
    *nf = nf0;
    std::unordered_map<int, int> out;
    auto vertex = [&](int i) {
        auto it = out.emplace(i, *nv);
        if (it.second) copyVertex(outV[(*nv)++], V[i]);
        return it.first->second;
    };
    for (size_t k = 0; k + 2 < tris.size(); k += 3) {
        const int a = vertex(tris[k]), b = vertex(tris[k + 1]), c = vertex(tris[k + 2]);
        writeFace(outF, nf, nullptr, a, b, c, at);
    }
    return true;
}

bool checkedOrRedone(CVertex* V, const std::vector<std::vector<int>>& outlines, const CVector& N, CVertex* outV,
                     CShortFace* outF, int nv0, int nf0, int* nv, int* nf, const FaceAttr& at)
{
    // The check's tables are kept per thread between calls (every region of a re-triangulation
    // comes here, and growing them afresh each time cost more than the check); a nested call
    // takes a check of its own.
    static thread_local TriangulationCheck shared;
    static thread_local bool sharedInUse = false;
    Lent<TriangulationCheck> lent(shared, sharedInUse);
    TriangulationCheck& check = lent.value;
    check.Clear(N);
    for (const std::vector<int>& o : outlines)
        for (size_t k = 0; k < o.size(); k++) check.Expect(V, o[k], o[(k + 1) % o.size()]);
    if (check.Passes(outV, outF, nf0, *nf)) return true;
    // The first triangles stay when the clipping finds none.
    if (!earsChecked(V, outlines, N, outV, outF, nv0, nf0, nv, nf, at)) return false;
    return check.Passes(outV, outF, nf0, *nf);
}

// The bridge the scans of the hole joining take for hole H in one pass: among the pairs (w in
// M, h in H) that pass every test, the shortest, the first in scan order (w, then h) among
// equal lengths. Pairs are tried in that order, nearest first, within a radius that doubles
// until one passes or the radius covers the longest bridge allowed; M's positions must be
// numbered (JoinIndex::Renumber).
bool findBridge(JoinIndex& J, CVertex* V, CFigure* H, const CVector& N, bool inclusive, int& iw, int& ih)
{
    const float eps2 = SMALLF_TRIANGULARISATION2;
    const float maxLen = 10000000.0f;  // the scans' starting best length
    std::vector<CElement<int>*> hs;
    for (CElement<int>* e = H->List.first; e; e = e->next) hs.push_back(e);
    // Recurrence counts in H by position, through a small grid when H is long.
    Grid2D hGrid;
    Frame2D hf;
    const bool hGridded = hs.size() > 32 && makeFrame(N, hf);
    if (hGridded) {
        hGrid.Init(J.Cell());
        for (size_t i = 0; i < hs.size(); i++) {
            const CVector& q = P(V, hs[i]->data);
            hGrid.Insert((int)i, {hf.x(q), hf.y(q), hf.x(q), hf.y(q)});
        }
    }
    auto rcH = [&](const CVector& p) {
        if (!hGridded) return rcAt(H, V, p, eps2);
        int rc = 0;
        const double r = eps2 + 1e-6 * (std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z)) + 1e-9;
        const double x = hf.x(p), y = hf.y(p);
        hGrid.Visit({x - r, y - r, x + r, y + r}, [&](int i) {
            rc += nearPts(P(V, hs[(size_t)i]->data), p, eps2);
            return true;
        });
        if (nearPts(P(V, hs[0]->data), p, eps2)) rc++;
        return rc;
    };
    auto spike = [&](int i, int j, int k) {
        CVector a = vunit(vsub(P(V, j), P(V, i))), b = vunit(vsub(P(V, k), P(V, i)));
        return vdot(a, b) > 1.0f - eps2;
    };
    // Admissible ends in H.
    std::vector<int> hOk;
    for (size_t i = 0; i < hs.size(); i++) {
        const CVector& p = P(V, hs[i]->data);
        if (J.RcM(p, eps2) > 1 || rcH(p) > 1) continue;
        if (spike(hs[i]->data, prevOf(H, hs[i])->data, nextOf(H, hs[i])->data)) continue;
        hOk.push_back((int)i);
    }
    if (hOk.empty()) return false;
    // Admissible ends in M, decided when first met.
    std::vector<signed char> wOk((size_t)J.Entries(), -1);
    auto admissibleW = [&](int pos) {
        signed char& c = wOk[(size_t)pos];
        if (c < 0) {
            const int w = J.VertexAt(pos);
            const CVector& p = P(V, w);
            const int n = J.Entries();
            c = !(rcH(p) > 1 || J.RcM(p, eps2) > 1) &&
                !spike(w, J.VertexAt(pos > 0 ? pos - 1 : n - 1), J.VertexAt(pos + 1 < n ? pos + 1 : 0));
        }
        return c == 1;
    };
    struct Pair {
        float l2;
        int pos, ih;
    };
    std::vector<Pair> pairs;
    double R = J.Cell(), prevR2 = -1.0;
    for (;;) {
        const double R2 = R * R;
        pairs.clear();
        for (int i : hOk) {
            const CVector& ph = P(V, hs[(size_t)i]->data);
            J.NearM(ph, R * (1.0 + 1e-6) + 1e-9, [&](int pos) {
                CVector dd = vsub(ph, P(V, J.VertexAt(pos)));
                float l2 = vdot(dd, dd);
                if (l2 < maxLen && (double)l2 <= R2 && (double)l2 > prevR2) pairs.push_back({l2, pos, i});
            });
        }
        std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
            if (a.l2 != b.l2) return a.l2 < b.l2;
            if (a.pos != b.pos) return a.pos < b.pos;
            return a.ih < b.ih;
        });
        for (const Pair& c : pairs) {
            if (!admissibleW(c.pos)) continue;
            if (J.AnyCrossing(crossQuery(V, N, J.VertexAt(c.pos), hs[(size_t)c.ih]->data, inclusive))) continue;
            iw = c.pos;
            ih = c.ih;
            return true;
        }
        if (R2 >= (double)maxLen) return false;
        prevR2 = R2;
        R *= 2.0;
    }
}

}  // namespace

bool TRIANGULARISATION_NouveauSegmentIntersectionnant(CVertex* V, CFigure* F, CVector N, int a,
                                                      int b, bool inclusive)
{
    const CrossQuery q = crossQuery(V, N, a, b, inclusive);
    for (CElement<int>* e = F->List.first; e; e = e->next)
        if (edgeCrosses(V, q, e->data, (e->next ? e->next : F->List.first)->data)) return true;
    return false;
}

bool TRIANGULARISATION_PointsInsideTriangle(CVertex* V, CFigure* F, CVector N, int a, int b,
                                            int c)
{
    const InsideQuery q = insideQuery(V, N, a, b, c);
    if (!q.valid) return false;
    for (CElement<int>* e = F->List.first; e; e = e->next)
        if (pointInside(V, q, e->data)) return true;
    return false;
}

bool TRIANGULARISATION_PlanSecant2(CVertex* V, CFigure* F, CVector N, int a, int b)
{
    const float tol = SMALLF_TRIANGULARISATION;
    CVector Pn = vunit(vcross(N, vsub(P(V, b), P(V, a))));
    float d = vdot(Pn, P(V, b));
    int above = 0, below = 0;
    for (CElement<int>* e = F->List.first; e; e = e->next) {
        int k = e->data;
        if (k == a || k == b) continue;
        float s = vdot(Pn, P(V, k)) - d;
        if (s > tol) above++;
        else if (s < -tol) below++;
    }
    return above != 0 && below != 0;
}

bool TRIANGULARISATION_PlanSecant(CVertex* V, CFigure* F, float a, float b, float c, float d,
                                  int e, int f)
{
    for (CElement<int>* n = F->List.first; n; n = n->next) {
        int k = n->data;
        if (k == e || k == f) continue;
        const CVector& p = P(V, k);
        if (a * p.x + b * p.y + c * p.z + d > 1e-5f) return true;
    }
    return false;
}

int FIGURE_Recurence(CFigure* F, CVertex* V, int i)
{
    return rcAt(F, V, P(V, i), SMALLF_TRIANGULARISATION2);
}

bool FIGURE_Recurence(CFigure* F, CVertex* V, int i, int j, int k)
{
    if (FIGURE_Recurence(F, V, i) >= 2) return true;
    CVector a = vunit(vsub(P(V, j), P(V, i))), b = vunit(vsub(P(V, k), P(V, i)));
    return vdot(a, b) > 1.0f - SMALLF_TRIANGULARISATION2;
}

bool TriangularisationSimple(CVertex* V, CFigure* F, CVector N, CVertex* outV, CShortFace* outF,
                             int* nv, int* nf, int nT, int nT2, int nL, unsigned char flag, int tag)
{
    FaceAttr at{nT, nT2, nL, 0, false, flag, tag};
    return simpleCore(V, F, N, outV, outF, nv, nf, at, EarRule::Plain);
}

bool TriangularisationSimple(CVertex* V, CFigure* F, CVector N, CVertex* outV, CShortFace* outF,
                             int* nv, int* nf, int nT, int nT2, int nL, int nLV, unsigned char flag)
{
    FaceAttr at{nT, nT2, nL, nLV, true, flag, 0};
    return simpleCore(V, F, N, outV, outF, nv, nf, at, EarRule::Plain);
}

bool TriangularisationSimple2(CVertex* V, CFigure* F, CVector N, CVertex* outV,
                              CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL,
                              int nLV, unsigned char flag, int tag)
{
    FaceAttr at{nT, nT2, nL, nLV, true, flag, tag};
    return simpleCore(V, F, N, outV, outF, nv, nf, at, EarRule::Plain);
}

bool TriangularisationSimpleTag(CVertex* V, CFigure* F, CVector N, CVertex* outV,
                                CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL,
                                unsigned char flag, int tag)
{
    FaceAttr at{nT, nT2, nL, 0, false, flag, tag};
    return simpleCore(V, F, N, outV, outF, nv, nf, at, EarRule::Tag);
}

CFigure* TriangularisationSimplePreserve(CVertex* V, CFigure* F, CVector N, CShortFace* outF,
                                         int* /*nv*/, int* nf)
{
    int n = F->List.count;
    if (n < 3) return F;
    if (hasNegativeIndex(F)) {
        badIndex("TriangularisationSimplePreserve");
        return F;
    }
    setTolerances();
    const float tol = SMALLF_TRIANGULARISATION;
    SENS = 1;
    CElement<int>* cur = F->List.first;
    bool hull = true;
    int run = n;
    for (int total = 0; total < 500; total++) {
        n = F->List.count;
        if (n < 3) break;
        int i1 = cur->data;
        CElement<int>* nx = nextOf(F, cur);
        int i2 = nx->data;
        CVector Pn = vunit(vcross(N, vsub(P(V, i2), P(V, i1))));
        float d = vdot(Pn, P(V, i1));
        bool hullEdge = hull && onHull(V, F, Pn, d, i1, i2, tol);
        if (hullEdge) {
            cur = nx;
            run--;
        } else {
            CElement<int>* pv = prevOf(F, cur);
            int i0 = pv->data;
            bool ok = !(vdot(Pn, P(V, i0)) - d > 0.0f) &&
                      !TRIANGULARISATION_NouveauSegmentIntersectionnant(V, F, N, i0, i2, false);
            if (ok) {
                // Only the three indices of the face are meaningful here.
                CShortFace& f = outF[*nf];
                f.v0 = i0;
                f.v1 = i1;
                f.v2 = i2;
                (*nf)++;
                F->List.DelEl(cur);
                cur = pv;
                hull = true;
                run = F->List.count;
            } else {
                cur = nx;
                hull = false;
                run = n;
            }
        }
        if (run < 1) break;
    }
    n = F->List.count;
    if (n < 3) return F;
    CElement<int>* a = F->List.first;
    for (CElement<int>* b = a->next; b && b->next; b = b->next) {
        CShortFace& f = outF[*nf];
        f.v0 = a->data;
        f.v1 = b->data;
        f.v2 = b->next->data;
        (*nf)++;
    }
    return F;
}

bool Triangularisation0(CVertex* V, CList<CFigure>* figures, CVector N, CVertex* outV,
                        CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL,
                        unsigned char flag, int tag)
{
    count_number_of_triangularisation++;
    setTolerances();
    for (CElement<CFigure>* fe = figures->first; fe; fe = fe->next)
        if (hasNegativeIndex(&fe->data)) {
            figures->Free();
            return badIndex("Triangularisation");
        }
    if (figures->count == 1) {
        bool r = TriangularisationSimple(V, &figures->first->data, N, outV, outF, nv, nf, nT, nT2,
                                         nL, flag, tag);
        figures->Free();
        return r;
    }
    if (figures->count == 0) return true;

    // The outer outline holds the longest single edge; the first wins a tie.
    CElement<CFigure>* outer = nullptr;
    float best = -1.0f;
    for (CElement<CFigure>* fe = figures->first; fe; fe = fe->next) {
        CList<int>& L = fe->data.List;
        for (CElement<int>* e = L.first; e; e = e->next) {
            CElement<int>* nx = e->next ? e->next : L.first;
            CVector d = vsub(P(V, nx->data), P(V, e->data));
            float l2 = vdot(d, d);
            if (l2 > best) {
                best = l2;
                outer = fe;
            }
        }
    }
    if (!outer) outer = figures->first;
    CFigure M;
    M.Copy(&outer->data);
    figures->DelEl(outer);

    const float small3 = SMALLF3;
    // Many points to join: the bridge searches go through a spatial index (same bridges).
    int total = M.List.count;
    for (CElement<CFigure>* fe = figures->first; fe; fe = fe->next) total += fe->data.List.count;
    JoinIndex join;
    const bool indexed = total >= TRIANGULARISATION_INDEXED_FROM.load() && join.Build(V, &M, figures, N);
    int sweeps = 0;
    while (figures->count > 0 && sweeps < figures->count) {
        sweeps++;
        CElement<CFigure>* he = figures->first;
        while (he) {
            CElement<CFigure>* hnext = he->next;
            CFigure* H = &he->data;
            bool tiny = true;
            for (CElement<int>* e = H->List.first; e && tiny; e = e->next) {
                CElement<int>* nx = e->next ? e->next : H->List.first;
                CVector d = vsub(P(V, nx->data), P(V, e->data));
                if (vdot(d, d) > small3 * small3) tiny = false;
            }
            if (tiny) {
                if (indexed) join.DropHole(H);
                figures->DelEl(he);
                he = hnext;
                continue;
            }
            bool found = false;
            if (indexed) {
                join.Renumber();
                int iw = 0, ih = 0;
                for (int pass = 0; pass < 2 && !found; pass++) found = findBridge(join, V, H, N, pass == 0, iw, ih);
                if (found) {
                    H->BridgeOuter = iw;
                    H->BridgeHole = ih;
                }
            }
            for (int pass = 0; pass < 2 && !found && !indexed; pass++) {
                bool inclusive = pass == 0;
                float bestLen = 10000000.0f;
                int iw = 0;
                for (CElement<int>* we = M.List.first; we; we = we->next, iw++) {
                    int w = we->data;
                    if (FIGURE_Recurence(H, V, w) > 1 || FIGURE_Recurence(&M, V, w) > 1) continue;
                    if (FIGURE_Recurence(&M, V, w, prevOf(&M, we)->data, nextOf(&M, we)->data)) continue;
                    int ih = 0;
                    for (CElement<int>* hh = H->List.first; hh; hh = hh->next, ih++) {
                        int h = hh->data;
                        CVector dd = vsub(P(V, h), P(V, w));
                        float l2 = vdot(dd, dd);
                        if (!(l2 < bestLen)) continue;
                        if (FIGURE_Recurence(&M, V, h) > 1 || FIGURE_Recurence(H, V, h) > 1) continue;
                        if (FIGURE_Recurence(&M, V, h, prevOf(H, hh)->data, nextOf(H, hh)->data)) continue;
                        bool crosses = false;
                        for (CElement<CFigure>* o = figures->first; o && !crosses; o = o->next)
                            crosses = TRIANGULARISATION_NouveauSegmentIntersectionnant(V, &o->data, N, w, h, inclusive);
                        if (!crosses)
                            crosses = TRIANGULARISATION_NouveauSegmentIntersectionnant(V, &M, N, w, h, inclusive);
                        if (crosses) continue;
                        bestLen = l2;
                        H->BridgeOuter = iw;
                        H->BridgeHole = ih;
                        found = true;
                    }
                }
            }
            if (found) {
                int w = 0, h = 0;
                std::vector<int> inserted;
                if (indexed) {
                    // The entries the splice puts after w: the hole from h round to h, then w.
                    std::vector<int> hv;
                    for (CElement<int>* e = H->List.first; e; e = e->next) hv.push_back(e->data);
                    const int n = (int)hv.size(), st = H->BridgeHole;
                    for (int i = st; i < n; i++) inserted.push_back(hv[(size_t)i]);
                    for (int i = 0; i <= st; i++) inserted.push_back(hv[(size_t)i]);
                    w = join.VertexAt(H->BridgeOuter);
                    h = hv[(size_t)st];
                    inserted.push_back(w);
                }
                M.Add(H->BridgeOuter, H, H->BridgeHole);
                if (indexed) join.Spliced(H->BridgeOuter, inserted, w, h, H);
                figures->DelEl(he);
                sweeps = 0;
            }
            he = hnext;
        }
    }
    bool r = TriangularisationSimple(V, &M, N, outV, outF, nv, nf, nT, nT2, nL, flag, tag);
    figures->Free();
    M.Free();
    return r;
}

bool TriangularisationChecked(CVertex* V, CList<CFigure>* figures, CVector N, CVertex* outV, CShortFace* outF, int* nv,
                              int* nf, int nT, int nT2, int nL, unsigned char flag, int tag)
{
    std::vector<std::vector<int>> given;
    for (CElement<CFigure>* fe = figures->first; fe; fe = fe->next) {
        given.emplace_back();
        for (CElement<int>* e = fe->data.List.first; e; e = e->next) given.back().push_back(e->data);
    }
    const int nv0 = *nv, nf0 = *nf;
    Triangularisation0(V, figures, N, outV, outF, nv, nf, nT, nT2, nL, flag, tag);
    const FaceAttr at{nT, nT2, nL, 0, false, flag, tag};
    return checkedOrRedone(V, given, N, outV, outF, nv0, nf0, nv, nf, at);
}

bool TriangularisationEars(CVertex* V, const std::vector<std::vector<int>>& outlines, CVector N, CVertex* outV,
                           CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL, unsigned char flag, int tag)
{
    return earsChecked(V, outlines, N, outV, outF, *nv, *nf, nv, nf, FaceAttr{nT, nT2, nL, 0, false, flag, tag});
}

bool Triangularisation(CVertex* V, CList<CFigure>* figures, CVector N, CVertex* outV,
                       CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL,
                       unsigned char flag)
{
    return Triangularisation0(V, figures, N, outV, outF, nv, nf, nT, nT2, nL, flag, 0);
}

bool Triangularisation2(CVertex* V, CList<CFigure>* figures, CVector N, CVertex* outV,
                        CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL, int /*nLV*/,
                        unsigned char flag, int tag)
{
    // The second lightmap value is not written: the record keeps what the caller cleared it to.
    return Triangularisation0(V, figures, N, outV, outF, nv, nf, nT, nT2, nL, flag, tag);
}

bool TriangularisationOfTriangle(CVertex* V, int a, int b, int c, CVector N, CVertex* outV, CShortFace* outF,
                                 int* nv, int* nf, int nT, int nT2, int nL, unsigned char flag, int tag)
{
    if (a < 0 || b < 0 || c < 0 || a == b || b == c || c == a) return false;
    const CVector* p[3] = {&P(V, a), &P(V, b), &P(V, c)};
    for (const CVector* q : p)
        if (!std::isfinite(q->x) || !std::isfinite(q->y) || !std::isfinite(q->z)) return false;
    // The check of the outline a, b, c: its edges are the triangle's, and the area they enclose
    // (the triangle's own, the other two terms of the sum being zeros) must be positive. Points
    // at one position give no area: their ids would merge, and the check would refuse them too.
    double n[3];
    unitAlong(N, n);
    if (!(areaAlong(n, *p[0], *p[1], *p[2]) > 0)) return false;
    count_number_of_triangularisation++;
    setTolerances();
    const int first = *nv;
    copyVertex(outV[(*nv)++], V[a]);
    copyVertex(outV[(*nv)++], V[b]);
    copyVertex(outV[(*nv)++], V[c]);
    writeFace(outF, nf, nullptr, first, first + 1, first + 2, FaceAttr{nT, nT2, nL, 0, false, flag, tag});
    return true;
}

size_t TriangulationCheck::PointKey::operator()(const std::array<uint32_t, 3>& k) const
{
    return (size_t)(k[0] * 0x9E3779B97F4A7C15ull ^ k[1] * 0xC2B2AE3D27D4EB4Full ^ k[2] * 0x165667B19E3779F9ull);
}

int TriangulationCheck::id(const CVector& p)
{
    // +0.0f folds -0 onto 0.
    const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
    std::array<uint32_t, 3> k;
    std::memcpy(k.data(), c, sizeof c);
    const size_t kFew = 32;  // below this a scan beats a hash map built and cleared per region
    if (keys.size() < kFew) {
        for (size_t i = 0; i < keys.size(); i++)
            if (keys[i][0] == k[0] && keys[i][1] == k[1] && keys[i][2] == k[2]) return (int)i;
    } else {
        if (ids.empty())
            for (size_t i = 0; i < keys.size(); i++) ids.emplace(keys[i], (int)i);
        auto it = ids.find(k);
        if (it != ids.end()) return it->second;
        ids.emplace(k, (int)points.size());
    }
    keys.push_back(k);
    points.push_back(p);
    return (int)points.size() - 1;
}

void TriangulationCheck::Clear(const CVector& N)
{
    // A map once grown keeps its buckets, and clearing walks them all: a fresh one instead.
    if (!ids.empty()) std::unordered_map<std::array<uint32_t, 3>, int, PointKey>().swap(ids);
    keys.clear();
    points.clear();
    expected.clear();
    surface = false;
    volume = 0;
    unitAlong(N, n);
}

void TriangulationCheck::Expect(CVertex* V, int a, int b)
{
    const int i = id(V[a].Stok), j = id(V[b].Stok);
    if (i != j) expected.push_back({i, j});
}

void TriangulationCheck::ExpectOutlines(CVertex* V, CList<CFigure>& list)
{
    for (CElement<CFigure>* e = list.first; e; e = e->next)
        for (CElement<int>* p = e->data.List.first; p; p = p->next)
            Expect(V, p->data, (p->next ? p->next : e->data.List.first)->data);
}

void TriangulationCheck::Surface(CObject3D* o, const std::vector<int>& faces, float rounding)
{
    surface = true;
    volume = 0;
    height = rounding;
    if (!faces.empty()) origin = o->Vertices[o->Faces[faces[0]].v0].Stok;
    for (int j : faces) {
        const CFace& f = o->Faces[j];
        volume += signedVolume(o->Vertices[f.v0].Stok, o->Vertices[f.v1].Stok, o->Vertices[f.v2].Stok);
    }
}

double TriangulationCheck::signedArea(const CVector& a, const CVector& b, const CVector& c) const
{
    return areaAlong(n, a, b, c);
}

double TriangulationCheck::signedVolume(const CVector& a, const CVector& b, const CVector& c) const
{
    const double p[3] = {(double)a.x - origin.x, (double)a.y - origin.y, (double)a.z - origin.z};
    const double q[3] = {(double)b.x - origin.x, (double)b.y - origin.y, (double)b.z - origin.z};
    const double r[3] = {(double)c.x - origin.x, (double)c.y - origin.y, (double)c.z - origin.z};
    return (p[0] * (q[1] * r[2] - q[2] * r[1]) - p[1] * (q[0] * r[2] - q[2] * r[0]) + p[2] * (q[0] * r[1] - q[1] * r[0])) / 6.0;
}

namespace {

// Counts of the keys (sorted, in place) by key; then every edge and its reverse both lose the
// smaller of their counts, so inner edges pair off.
void countAndPairOff(std::vector<uint64_t>& keys, std::vector<std::pair<uint64_t, int>>& counts)
{
    std::sort(keys.begin(), keys.end());
    counts.clear();
    for (size_t i = 0; i < keys.size(); i++)
        if (i > 0 && keys[i] == keys[i - 1]) counts.back().second++;
        else counts.push_back({keys[i], 1});
    for (auto& kv : counts) {
        const uint64_t rev = kv.first << 32 | kv.first >> 32;
        if (rev == kv.first) continue;
        auto back = std::lower_bound(counts.begin(), counts.end(), std::make_pair(rev, INT_MIN));
        if (back == counts.end() || back->first != rev) continue;
        const int m = std::min(kv.second, back->second);
        kv.second -= m;
        back->second -= m;
    }
}

}  // namespace

bool TriangulationCheck::Passes(const CVertex* V, const CShortFace* F, int from, int to)
{
    auto key = [](int a, int b) { return (uint64_t)(uint32_t)b << 32 | (uint32_t)a; };
    edgeKeys.clear();
    areas.clear();
    double vol = 0;
    for (int j = from; j < to; j++) {
        const CShortFace& f = F[j];
        const CVector &A = V[f.v0].Stok, &B = V[f.v1].Stok, &C = V[f.v2].Stok;
        const int c[3] = {id(A), id(B), id(C)};
        // Two corners at one point (a pinch of the outline met twice) make a face without area
        // whose edges cancel out.
        for (int k = 0; k < 3; k++)
            if (c[k] != c[(k + 1) % 3]) edgeKeys.push_back(key(c[k], c[(k + 1) % 3]));
        areas.push_back(signedArea(A, B, C));
        if (surface) vol += signedVolume(A, B, C);
    }
    // Inner edges pair off with their reverse; what is left must be the expected edges, once each.
    if (edgeKeys.size() + expected.size() <= kFewEdges) {
        if (!sameNetEdges()) return false;
    } else if (!sameEdgesSorted())
        return false;
    // The triangles must all lie on the side of the area the expected edges enclose, within
    // rounding of a part in 10^5 of it.
    const double enclosed = enclosedArea();
    if (!(enclosed > 0)) return false;
    const double tol = 1e-5 * enclosed;
    for (double a : areas)
        if (a < -tol) return false;
    if (!surface) return true;
    return std::fabs(vol - volume) <= volumeBound(enclosed);
}

bool TriangulationCheck::sameEdgesSorted()
{
    auto key = [](int a, int b) { return (uint64_t)(uint32_t)b << 32 | (uint32_t)a; };
    countAndPairOff(edgeKeys, edgeCounts);
    // The expected edges likewise (an outline joined to its holes runs along each bridge both
    // ways).
    edgeKeys.clear();
    for (const auto& e : expected) edgeKeys.push_back(key(e.first, e.second));
    countAndPairOff(edgeKeys, wantCounts);
    for (const auto& kv : wantCounts) {
        auto e = std::lower_bound(edgeCounts.begin(), edgeCounts.end(), std::make_pair(kv.first, INT_MIN));
        if (e == edgeCounts.end() || e->first != kv.first) {
            if (kv.second > 0) return false;
        } else if ((e->second -= kv.second) < 0)
            return false;
    }
    for (const auto& kv : edgeCounts)
        if (kv.second != 0) return false;
    return true;
}

bool TriangulationCheck::sameNetEdges() const
{
    // Once an edge and its reverse pair off, the edges left between two points are those of the
    // direction met more often, as many as it was met more: the triangles and the expected edges
    // leave the same ones exactly when each pair of points has the same balance (edges from the
    // lower id to the higher less those back) in both.
    struct Net {
        uint64_t pair;
        int balance;
    };
    Net net[kFewEdges];
    size_t used = 0;
    auto count = [&](int a, int b, int s) {
        const uint64_t pair = a < b ? (uint64_t)(uint32_t)a << 32 | (uint32_t)b : (uint64_t)(uint32_t)b << 32 | (uint32_t)a;
        if (b < a) s = -s;
        for (size_t i = 0; i < used; i++)
            if (net[i].pair == pair) {
                net[i].balance += s;
                return;
            }
        net[used++] = Net{pair, s};
    };
    for (uint64_t k : edgeKeys) count((int)(uint32_t)k, (int)(uint32_t)(k >> 32), 1);
    for (const auto& e : expected) count(e.first, e.second, -1);
    for (size_t i = 0; i < used; i++)
        if (net[i].balance != 0) return false;
    return true;
}

bool TriangulationCheck::KeepsVolume(const CVertex* V, const CShortFace* F, int from, int to)
{
    const double enclosed = enclosedArea();
    if (!(enclosed > 0)) return false;
    if (!surface) return true;
    double vol = 0;
    for (int j = from; j < to; j++) {
        const CShortFace& f = F[j];
        vol += signedVolume(V[f.v0].Stok, V[f.v1].Stok, V[f.v2].Stok);
    }
    return std::fabs(vol - volume) <= volumeBound(enclosed);
}

double TriangulationCheck::enclosedArea() const
{
    // Along n: any surface the expected edges bound has it.
    double enclosed = 0;
    const CVector& o = points.empty() ? origin : points[0];
    for (const auto& e : expected) enclosed += signedArea(o, points[(size_t)e.first], points[(size_t)e.second]);
    return enclosed;
}

double TriangulationCheck::volumeBound(double enclosed) const
{
    return 1e-4 * enclosed * std::sqrt(enclosed) + 2.0 * height * enclosed;
}

