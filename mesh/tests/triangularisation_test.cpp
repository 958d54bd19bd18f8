#include "cmake/test_paths.h"
#include "mesh/triangularisation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/object3d.h"

namespace {

struct Pt {
    float x, y;
};

std::vector<CVertex> makeVertices(const std::vector<Pt>& pts)
{
    std::vector<CVertex> v(pts.size());
    std::memset(v.data(), 0, v.size() * sizeof(CVertex));
    for (size_t i = 0; i < pts.size(); i++) v[i].Stok.Init(pts[i].x, pts[i].y, 0.0f);
    return v;
}

CVector Nz() { return {0.0f, 0.0f, 1.0f}; }

void addFigure(CList<CFigure>& list, std::vector<int> idx)
{
    CFigure* f = list.InsertLast();
    for (int i : idx) f->List.Add(i);
}

// Signed area of a face seen along +z, positive when its normal (C-A)x(B-A) points along +z.
float faceArea(const std::vector<CVertex>& ov, const CShortFace& f)
{
    const CVector &a = ov[f.v0].Stok, &b = ov[f.v1].Stok, &c = ov[f.v2].Stok;
    return 0.5f * ((c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x));
}

struct Out {
    std::vector<CVertex> v;
    std::vector<CShortFace> f;
    int nv = 0, nf = 0;
    bool ok = false;
    explicit Out(size_t n) : v(n + 8), f(2 * n + 8) {}
    // Every face must use output vertices that were written.
    void checkValid() const
    {
        for (int i = 0; i < nf; i++) {
            EXPECT_GE(f[i].v0, 0);
            EXPECT_LT(f[i].v0, nv);
            EXPECT_LT(f[i].v1, nv);
            EXPECT_LT(f[i].v2, nv);
            EXPECT_GE(f[i].v1, 0);
            EXPECT_GE(f[i].v2, 0);
        }
    }
    float area() const
    {
        float s = 0;
        for (int i = 0; i < nf; i++) s += faceArea(v, f[i]);
        return s;
    }
    bool hasFace(Pt a, Pt b, Pt c, int i) const
    {
        auto eq = [](const CVector& p, Pt q) { return p.x == q.x && p.y == q.y; };
        return eq(v[f[i].v0].Stok, a) && eq(v[f[i].v1].Stok, b) && eq(v[f[i].v2].Stok, c);
    }
};

Out simple(const std::vector<Pt>& pts, std::vector<int> idx)
{
    std::vector<CVertex> V = makeVertices(pts);
    Out o(pts.size());
    CFigure F;
    for (int i : idx) F.List.Add(i);
    o.ok = TriangularisationSimple(V.data(), &F, Nz(), o.v.data(), o.f.data(), &o.nv, &o.nf, 3, 4, 5,
                                   (unsigned char)1, 7);
    o.checkValid();
    return o;
}

}  // namespace

TEST(Triangularisation, SquareClockwise)
{
    Out o = simple({{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0, 1, 2, 3});
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.nv, 4);
    ASSERT_EQ(o.nf, 2);
    EXPECT_TRUE(o.hasFace({0, 0}, {0, 1}, {1, 1}, 0));
    EXPECT_TRUE(o.hasFace({0, 0}, {1, 1}, {1, 0}, 1));
    EXPECT_EQ(o.f[0].nT, 3);
    EXPECT_EQ(o.f[0].nT2, 4);
    EXPECT_EQ(o.f[0].nL, 5);
    EXPECT_EQ(o.f[0].flag, 1);
    EXPECT_EQ(o.f[0].tag, 7);
    EXPECT_FLOAT_EQ(o.area(), 1.0f);
}

TEST(Triangularisation, SquareCounterClockwiseFacesPointBack)
{
    Out o = simple({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 2, 3});
    ASSERT_EQ(o.nf, 2);
    EXPECT_LT(faceArea(o.v, o.f[0]), 0.0f);
    EXPECT_LT(faceArea(o.v, o.f[1]), 0.0f);
}

TEST(Triangularisation, ConvexPentagonFannedFromFirst)
{
    std::vector<Pt> p = {{0, 0}, {-1, 2}, {1, 3}, {3, 2}, {2, 0}};
    Out o = simple(p, {0, 1, 2, 3, 4});
    EXPECT_TRUE(o.ok);
    ASSERT_EQ(o.nf, 3);
    EXPECT_TRUE(o.hasFace(p[0], p[1], p[2], 0));
    EXPECT_TRUE(o.hasFace(p[0], p[2], p[3], 1));
    EXPECT_TRUE(o.hasFace(p[0], p[3], p[4], 2));
}

TEST(Triangularisation, QuadWithFourthVertexInsideSplitsOnOtherDiagonal)
{
    // d lies inside triangle (a, b, c).
    std::vector<Pt> p = {{0, 0}, {0, 4}, {4, 0}, {1, 1}};
    Out o = simple(p, {0, 1, 2, 3});
    ASSERT_EQ(o.nf, 2);
    EXPECT_TRUE(o.hasFace(p[0], p[1], p[3], 0));
    EXPECT_TRUE(o.hasFace(p[1], p[2], p[3], 1));
}

TEST(Triangularisation, RepeatedIndexGivesOneOutputVertexInFirstUseOrder)
{
    std::vector<Pt> p = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Out o = simple(p, {2, 3, 2, 0, 1});
    EXPECT_EQ(o.nv, 4);
    EXPECT_EQ(o.v[0].Stok.x, 1.0f);  // index 2 first
    EXPECT_EQ(o.v[1].Stok.y, 0.0f);  // then index 3
}

TEST(Triangularisation, LShapeFacesInOrder)
{
    std::vector<Pt> p = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
    Out o = simple(p, {0, 1, 2, 3, 4, 5});
    EXPECT_TRUE(o.ok);
    ASSERT_EQ(o.nf, 4);
    EXPECT_TRUE(o.hasFace({0, 2}, {1, 2}, {1, 1}, 0));
    EXPECT_TRUE(o.hasFace({0, 0}, {0, 2}, {1, 1}, 1));
    EXPECT_TRUE(o.hasFace({0, 0}, {1, 1}, {2, 1}, 2));
    EXPECT_TRUE(o.hasFace({0, 0}, {2, 1}, {2, 0}, 3));
    EXPECT_FLOAT_EQ(o.area(), 3.0f);
}

TEST(Triangularisation, CounterClockwisePentagonFailsWithFan)
{
    std::vector<Pt> p = {{0, 0}, {2, 0}, {3, 2}, {1, 3}, {-1, 2}};
    Out o = simple(p, {0, 1, 2, 3, 4});
    EXPECT_FALSE(o.ok);
    ASSERT_EQ(o.nf, 3);
    EXPECT_TRUE(o.hasFace(p[0], p[1], p[2], 0));
}

TEST(Triangularisation, FewerThanThreePointsWritesNothing)
{
    Out o = simple({{0, 0}, {1, 1}}, {0, 1});
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.nv, 0);
    EXPECT_EQ(o.nf, 0);
}

namespace {

struct HoleCase {
    const char* name;
    float hx, hy, hs;  // hole corner and side
    int nv, nf;
    float area;
};

}  // namespace

TEST(Triangularisation, OuterWithHole)
{
    const HoleCase cases[] = {
        {"centred hole", 4, 4, 2, 8, 8, 96.0f},
        {"hole 4000 away is ignored", 4004, 4, 2, 4, 2, 100.0f},
        {"tiny hole is dropped", 5, 5, 0.005f, 4, 2, 100.0f},
    };
    for (const HoleCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Pt> p = {{0, 0},        {0, 10},
                             {10, 10},      {10, 0},
                             {c.hx, c.hy},  {c.hx + c.hs, c.hy},
                             {c.hx + c.hs, c.hy + c.hs}, {c.hx, c.hy + c.hs}};
        std::vector<CVertex> V = makeVertices(p);
        Out o(p.size() + 4);
        CList<CFigure> list;
        addFigure(list, {4, 5, 6, 7});  // hole first: the outer outline is found by its longest edge
        addFigure(list, {0, 1, 2, 3});
        int before = count_number_of_triangularisation;
        o.ok = Triangularisation(V.data(), &list, Nz(), o.v.data(), o.f.data(), &o.nv, &o.nf, 0, 0,
                                 0, 0);
        EXPECT_EQ(count_number_of_triangularisation, before + 1);
        EXPECT_TRUE(o.ok);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(o.nv, c.nv);
        EXPECT_EQ(o.nf, c.nf);
        o.checkValid();
        EXPECT_NEAR(o.area(), c.area, 1e-3);
        for (int i = 0; i < o.nf; i++) EXPECT_GT(faceArea(o.v, o.f[i]), 0.0f);
    }
}

TEST(Triangularisation, SingleOutlineListEqualsSimpleAndEmptiesList)
{
    std::vector<Pt> p = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
    std::vector<CVertex> V = makeVertices(p);
    Out o(p.size());
    CList<CFigure> list;
    addFigure(list, {0, 1, 2, 3, 4, 5});
    o.ok = Triangularisation2(V.data(), &list, Nz(), o.v.data(), o.f.data(), &o.nv, &o.nf, 1, 2, 3,
                              99, 0, 6);
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(list.count, 0);
    ASSERT_EQ(o.nf, 4);
    EXPECT_EQ(o.f[0].tag, 6);
    EXPECT_TRUE(o.hasFace({0, 2}, {1, 2}, {1, 1}, 0));
}

TEST(Triangularisation, EmptyListIsSuccess)
{
    CList<CFigure> list;
    int nv = 0, nf = 0;
    EXPECT_TRUE(Triangularisation(nullptr, &list, Nz(), nullptr, nullptr, &nv, &nf, 0, 0, 0, 0));
    EXPECT_EQ(nf, 0);
}

TEST(Triangularisation, TagVariantCoversConvexStrip)
{
    // Tag-0 row along y = 0 and tag-1 row along y = 1, clockwise from +z.
    std::vector<Pt> p = {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
    std::vector<CVertex> V = makeVertices(p);
    for (int i : {1, 2, 3, 4}) V[i].tag = 1;
    Out o(p.size());
    CFigure F;
    for (int i = 0; i < 8; i++) F.List.Add(i);
    TriangularisationSimpleTag(V.data(), &F, Nz(), o.v.data(), o.f.data(), &o.nv, &o.nf, 0, 0, 0, 0, 0);
    o.checkValid();
    // A convex strip is all hull edges: the fan closes it whatever the tags.
    EXPECT_NEAR(o.area(), 3.0f, 1e-4);
}

TEST(Triangularisation, GeometricTests)
{
    std::vector<CVertex> V = makeVertices({{0, 0}, {0, 2}, {2, 2}, {2, 0}, {1, 1}, {-1, 1}, {3, 1}});
    CFigure sq;
    for (int i : {0, 1, 2, 3}) sq.List.Add(i);
    // A segment across the square crosses its edges; one inside it does not.
    EXPECT_TRUE(TRIANGULARISATION_NouveauSegmentIntersectionnant(V.data(), &sq, Nz(), 5, 6, false));
    EXPECT_TRUE(TRIANGULARISATION_NouveauSegmentIntersectionnant(V.data(), &sq, Nz(), 5, 6, true));
    EXPECT_FALSE(TRIANGULARISATION_NouveauSegmentIntersectionnant(V.data(), &sq, Nz(), 0, 2, false));
    CFigure withCentre;
    for (int i : {0, 1, 2, 3, 4}) withCentre.List.Add(i);
    EXPECT_TRUE(TRIANGULARISATION_PointsInsideTriangle(V.data(), &withCentre, Nz(), 0, 1, 2));
    EXPECT_FALSE(TRIANGULARISATION_PointsInsideTriangle(V.data(), &withCentre, Nz(), 0, 0, 2));
    EXPECT_TRUE(TRIANGULARISATION_PlanSecant2(V.data(), &withCentre, Nz(), 0, 2));
    EXPECT_FALSE(TRIANGULARISATION_PlanSecant2(V.data(), &sq, Nz(), 0, 1));
    CFigure rep;
    for (int i : {0, 1, 0, 2}) rep.List.Add(i);
    EXPECT_EQ(FIGURE_Recurence(&rep, V.data(), 0), 3);
    EXPECT_EQ(FIGURE_Recurence(&rep, V.data(), 1), 1);
}

TEST(Triangularisation, PreserveWritesSourceIndices)
{
    std::vector<CVertex> V = makeVertices({{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}});
    CFigure F;
    for (int i = 0; i < 6; i++) F.List.Add(i);
    std::vector<CShortFace> out(8);
    int nv = 0, nf = 0;
    EXPECT_EQ(TriangularisationSimplePreserve(V.data(), &F, Nz(), out.data(), &nv, &nf), &F);
    EXPECT_EQ(nv, 0);
    ASSERT_EQ(nf, 4);
    float area = 0;
    for (int i = 0; i < nf; i++) area += faceArea(V, out[i]);
    EXPECT_FLOAT_EQ(area, 3.0f);
}

TEST(Triangularisation, NegativeIndexIsRefused)
{
    std::vector<CVertex> V = makeVertices({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    Out o(8);
    CList<CFigure> list;
    addFigure(list, {0, 1, -2, 3, 2});
    EXPECT_FALSE(Triangularisation(V.data(), &list, Nz(), o.v.data(), o.f.data(), &o.nv, &o.nf, 0, 0, 0, 0));
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(o.nf, 0);
    EXPECT_EQ(o.nv, 0);
}

namespace {

// One triangulation of a list of outlines, with the spatial index from `indexedFrom` points on.
struct Result {
    std::vector<CShortFace> f;
    std::vector<CVertex> v;
    int nv = 0, nf = 0;
    bool ok = false;
};

Result triangulate(std::vector<CVertex>& V, const std::vector<std::vector<int>>& outlines, CVector N, int indexedFrom)
{
    const int saved = TRIANGULARISATION_INDEXED_FROM;
    TRIANGULARISATION_INDEXED_FROM = indexedFrom;
    size_t total = 0;
    CList<CFigure> list;
    for (const auto& o : outlines) {
        addFigure(list, o);
        total += o.size();
    }
    Result r;
    r.v.resize(total + 8);
    r.f.resize(2 * total + 8);
    r.ok = Triangularisation(V.data(), &list, N, r.v.data(), r.f.data(), &r.nv, &r.nf, 0, 0, 0, 0);
    TRIANGULARISATION_INDEXED_FROM = saved;
    return r;
}

// Case C's outlines on the plane z = 0 and on an oblique plane through (5, -3, 2): the indexed ear
// search (from 3 points) gives the faces of the scan (and, with sameVertices, the same output
// vertices).
void expectIndexedAsScan(int c, const std::vector<Pt>& pts, const std::vector<std::vector<int>>& outlines, bool sameVertices)
{
    for (int plane = 0; plane < 2; plane++) {
        std::vector<CVertex> V = makeVertices(pts);
        CVector N = Nz();
        if (plane == 1) {
            const float a = 0.6f, b = 0.8f;
            for (size_t i = 0; i < pts.size(); i++) V[i].Stok.Init(5 + pts[i].x, -3 + a * pts[i].y, 2 + b * pts[i].y);
            N.Init(0, -b, a);
        }
        SCOPED_TRACE("case " + std::to_string(c) + " plane " + std::to_string(plane));
        Result scan = triangulate(V, outlines, N, 1 << 30);
        Result index = triangulate(V, outlines, N, 3);
        ASSERT_EQ(index.ok, scan.ok);
        ASSERT_EQ(index.nv, scan.nv);
        ASSERT_EQ(index.nf, scan.nf);
        int diff = 0;
        for (int i = 0; i < scan.nf; i++)
            diff += index.f[i].v0 != scan.f[i].v0 || index.f[i].v1 != scan.f[i].v1 || index.f[i].v2 != scan.f[i].v2;
        if (sameVertices)
            for (int i = 0; i < scan.nv; i++)
                diff += index.v[i].Stok.x != scan.v[i].Stok.x || index.v[i].Stok.y != scan.v[i].Stok.y;
        EXPECT_EQ(diff, 0);
    }
}


struct Rng {
    unsigned s;
    float operator()()
    {
        s = s * 1103515245u + 12345u;
        return (float)((s >> 8) & 0xFFFFFF) / 16777216.0f;
    }
};

// A star-shaped outline of n points around (cx, cy), clockwise seen from +z (or the other way).
std::vector<int> star(std::vector<Pt>& pts, Rng& rnd, float cx, float cy, float r, int n, bool clockwise, float wobble)
{
    std::vector<int> idx;
    for (int i = 0; i < n; i++) {
        float a = 6.2831853f * (float)i / (float)n * (clockwise ? -1.0f : 1.0f);
        float rr = r * (1.0f - wobble * rnd());
        idx.push_back((int)pts.size());
        pts.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    return idx;
}

}  // namespace

// The spatial index gives the triangles of the scans, in the same order: random star outlines
// with star and square holes (some tiny, some touching), on axis planes and an oblique one.
TEST(Triangularisation, IndexedSearchesGiveTheScansTriangles)
{
    Rng rnd{17};
    const int cases = KESTOMAR_ADDRESS_CHECKED ? 16 : 64;
    for (int c = 0; c < cases; c++) {
        std::vector<Pt> pts;
        std::vector<std::vector<int>> outlines;
        const float R = 10.0f + 90.0f * rnd();
        outlines.push_back(star(pts, rnd, 0, 0, R, 8 + (int)(rnd() * 200), true, c % 3 == 0 ? 0.0f : 0.5f));
        const int holes = c % 4 == 0 ? 0 : (int)(rnd() * 30);
        for (int h = 0; h < holes; h++) {
            // Holes on a grid of cells inside the inner radius, so they do not overlap.
            int gx = h % 6, gy = h / 6;
            float s = R * 0.08f, x = -R * 0.3f + gx * s * 1.3f, y = -R * 0.3f + gy * s * 1.3f;
            if (c % 2 == 0) {
                int base = (int)pts.size();
                float k = h % 7 == 0 ? 0.002f : s * 0.5f;  // some holes too small to bridge
                pts.push_back({x, y});
                pts.push_back({x + k, y});
                pts.push_back({x + k, y + k});
                pts.push_back({x, y + k});
                outlines.push_back({base, base + 1, base + 2, base + 3});
            } else {
                outlines.push_back(star(pts, rnd, x + s * 0.5f, y + s * 0.5f, s * 0.45f, 3 + (int)(rnd() * 12), false, 0.4f));
            }
        }
        // Now and then a point of the outer outline repeats an earlier one.
        if (c % 5 == 1 && outlines[0].size() > 10) outlines[0][5] = outlines[0][2];
        ASSERT_NO_FATAL_FAILURE(expectIndexedAsScan(c, pts, outlines, true));
    }
}

// The same where positions round to the outline's own detail: circles and barely wavy outlines
// far from the origin (their rims lie within the rounding of their tangents over long stretches,
// so ears are flat at float precision) and staircases (long runs of collinear points), some with
// small holes near the rim, on an axis plane and an oblique one.
TEST(Triangularisation, IndexedSearchesGiveTheScansTrianglesNearRounding)
{
    Rng rnd{41};
    const int cases = KESTOMAR_ADDRESS_CHECKED ? 6 : 24;
    for (int c = 0; c < cases; c++) {
        std::vector<Pt> pts;
        std::vector<std::vector<int>> outlines;
        const float cx = (rnd() < 0.5f ? -1.0f : 1.0f) * (1e3f + 9e4f * rnd()), cy = (rnd() - 0.5f) * 2e4f;
        const float R = 50.0f + 1000.0f * rnd();
        const int n = 200 + (int)(rnd() * 600);
        if (c % 3 == 0) {
            outlines.push_back(star(pts, rnd, cx, cy, R, n, true, 0.0f));
        } else if (c % 3 == 1) {
            // Alternate points a little inside the circle.
            std::vector<int> o;
            const float dip = R * (c % 2 ? 1e-5f : 1e-3f);
            for (int i = 0; i < n; i++) {
                float a = -6.2831853f * (float)i / (float)n, r = R - (i % 2 ? dip : 0.0f);
                o.push_back((int)pts.size());
                pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
            }
            outlines.push_back(o);
        } else {
            // A staircase down from (0, h) to (w, 0), closed along the axes, clockwise.
            std::vector<int> o;
            float x = 0, y = (float)(n / 4);
            auto put = [&](float px, float py) {
                o.push_back((int)pts.size());
                pts.push_back({cx + px, cy + py});
            };
            put(0, 0);
            put(0, y);
            while (y > 0) {
                const int run = 1 + (int)(rnd() * 4);
                for (int k = 0; k < run; k++) put(x += 1, y);
                for (int k = 0; k < run && y > 0; k++) put(x, y -= 1);
            }
            for (float back = x - 1; back > 0; back -= 1) put(back, 0);
            outlines.push_back(o);
        }
        if (c % 3 != 2 && c % 4 == 1)
            for (int h = 0; h < 2; h++) {
                const float a = 1.0f + 2.0f * h, r = R * 0.97f, s = R * 0.01f;
                const float x = cx + r * std::cos(a), y = cy + r * std::sin(a);
                const int b = (int)pts.size();
                pts.push_back({x, y});
                pts.push_back({x + s, y});
                pts.push_back({x + s, y + s});
                pts.push_back({x, y + s});
                outlines.push_back({b, b + 1, b + 2, b + 3});
            }
        ASSERT_NO_FATAL_FAILURE(expectIndexedAsScan(c, pts, outlines, false));
    }
}

// Plates perforated by n x n square holes: every hole joins, the faces cover the plate less the
// holes, and (for a plate small enough to scan) the index gives the scans' triangles.
TEST(Triangularisation, PerforatedPlatesJoinEveryHole)
{
    for (int n : {6, 30}) {
        SCOPED_TRACE(n);
        const float side = 2.0f * n + 1;
        std::vector<Pt> pts = {{-1, -1}, {-1, side - 1}, {side - 1, side - 1}, {side - 1, -1}};
        std::vector<std::vector<int>> outlines = {{0, 1, 2, 3}};
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                int b = (int)pts.size();
                float x = 2.0f * i, y = 2.0f * j;
                pts.push_back({x, y});
                pts.push_back({x + 1, y});
                pts.push_back({x + 1, y + 1});
                pts.push_back({x, y + 1});
                outlines.push_back({b, b + 1, b + 2, b + 3});
            }
        std::vector<CVertex> V = makeVertices(pts);
        Result r = triangulate(V, outlines, Nz(), 64);
        // 4 + 6 n^2 merged points, all triangulated.
        EXPECT_EQ(r.nf, 4 + n * n * 6 - 2);
        double area = 0;
        for (int i = 0; i < r.nf; i++) {
            const CVector &a = r.v[r.f[i].v0].Stok, &b = r.v[r.f[i].v1].Stok, &c = r.v[r.f[i].v2].Stok;
            area += 0.5 * ((c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x));
        }
        EXPECT_NEAR(area, (double)side * side - n * n, 1e-2);
        if (n <= 6) {
            Result scan = triangulate(V, outlines, Nz(), 1 << 30);
            EXPECT_EQ(r.ok, scan.ok);
            ASSERT_EQ(r.nf, scan.nf);
            for (int i = 0; i < r.nf; i++) EXPECT_TRUE(r.f[i].v0 == scan.f[i].v0 && r.f[i].v1 == scan.f[i].v1 && r.f[i].v2 == scan.f[i].v2);
        }
    }
}

namespace {

// A star of k spikes (radius r, inner radius 0.4 r) about (cx, cy), clockwise, from index first.
std::vector<Pt> star(int k, float r, float cx, float cy)
{
    std::vector<Pt> p;
    for (int i = 0; i < 2 * k; i++) {
        const float a = -3.14159265f * (float)i / (float)k, s = i % 2 ? 0.4f * r : r;
        p.push_back({cx + s * std::cos(a), cy + s * std::sin(a)});
    }
    return p;
}

float polygonArea(const std::vector<Pt>& p, size_t from, size_t n)
{
    float s = 0;
    for (size_t i = 0; i < n; i++) {
        const Pt &a = p[from + i], &b = p[from + (i + 1) % n];
        s += a.x * b.y - b.x * a.y;
    }
    return -0.5f * s;  // clockwise outlines enclose a positive area
}

}  // namespace

TEST(Triangularisation, CheckedKeepsEveryHole)
{
    // A square with a star-shaped hole, at several scales, and with a hole too small for the ear
    // cutting (which drops it): TriangularisationChecked honours every outline.
    struct Case {
        const char* name;
        float scale, hole;
    };
    const Case cases[] = {{"unit", 1, 2}, {"small", 0.003f, 2}, {"tiny hole", 1, 0.004f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float s = c.scale;
        std::vector<Pt> p = {{0, 0}, {0, 10 * s}, {10 * s, 10 * s}, {10 * s, 0}};
        std::vector<Pt> h = star(5, c.hole * s, 4 * s, 5 * s);
        // The hole runs the other way.
        for (size_t i = h.size(); i-- > 0;) p.push_back(h[i]);
        std::vector<CVertex> V = makeVertices(p);
        Out o(p.size() + 8);
        CList<CFigure> list;
        addFigure(list, {0, 1, 2, 3});
        std::vector<int> hole;
        for (int i = 4; i < (int)p.size(); i++) hole.push_back(i);
        addFigure(list, hole);
        o.ok = TriangularisationChecked(V.data(), &list, Nz(), o.v.data(), o.f.data(), &o.nv, &o.nf, 0, 0, 0, 0, 0);
        EXPECT_TRUE(o.ok);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(o.nv, (int)p.size());
        EXPECT_EQ(o.nf, (int)p.size());
        o.checkValid();
        const float area = polygonArea(p, 0, 4) + polygonArea(p, 4, p.size() - 4);
        EXPECT_NEAR(o.area(), area, 1e-4f * area);
        for (int i = 0; i < o.nf; i++) EXPECT_GE(faceArea(o.v, o.f[i]), -1e-6f * area) << "face " << i;
    }
}

// The triangle of an outline of three points, written at once, must be what the triangulation of
// that outline writes whenever its check passes, and must refuse every triangle the check refuses:
// the re-triangulation of a region of one face takes it in place of the whole call.
TEST(Triangularisation, OneTriangleIsTheOutlineOfThreePoints)
{
    struct Case {
        const char* name;
        CVector a, b, c, N;
        bool written;
    };
    const float far = 40000.0f;
    const float nan = std::nanf("");
    const CVector z = Nz();
    const CVector tilt = {0.0f, -0.70710678f, 0.70710678f};
    const Case cases[] = {
        {"clockwise along N", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, z, true},
        {"wound against N", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, z, false},
        {"three points on a line", {0, 0, 0}, {1, 1, 0}, {2, 2, 0}, z, false},
        {"two points at one position", {0, 0, 0}, {0, 1, 0}, {0, 1, 0}, z, false},
        {"sliver", {0, 0, 0}, {1, 1e-3f, 0}, {2, 0, 0}, z, true},
        {"tiny far from the origin", {far, far, 0}, {far, far + 0.01f, 0}, {far + 0.01f, far, 0}, z, true},
        {"tilted plane", {0, 0, 0}, {0, 1, 1}, {1, 0, 0}, tilt, true},
        {"normal of no length", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, false},
        {"normal across the plane", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, false},
        {"a point not finite", {0, 0, 0}, {0, nan, 0}, {1, 0, 0}, z, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<CVertex> V(5);
        std::memset(static_cast<void*>(V.data()), 0, V.size() * sizeof(CVertex));
        const CVector at[3] = {k.a, k.b, k.c};
        for (int i = 0; i < 3; i++) {
            CVertex& v = V[(size_t)(i + 1)];  // indices 1, 2, 3 of the array
            v.Stok = at[i];
            v.Calc = {at[i].x + 1, at[i].y, at[i].z};
            v.Norm = {0, 0, (float)i};
            v.Map = {0.25f * (float)i, 0.5f};
            v.Diffuse.r = (float)i;
            v.Index[0] = (unsigned short)(7 + i);
            v.tag2 = 3 + i;
        }
        Out whole(8), once(8);
        std::memset(static_cast<void*>(whole.v.data()), 0, whole.v.size() * sizeof(CVertex));
        std::memset(static_cast<void*>(once.v.data()), 0, once.v.size() * sizeof(CVertex));
        std::memset(static_cast<void*>(whole.f.data()), 0, whole.f.size() * sizeof(CShortFace));
        std::memset(static_cast<void*>(once.f.data()), 0, once.f.size() * sizeof(CShortFace));
        whole.nv = once.nv = 2;  // written after what the output already holds
        whole.nf = once.nf = 1;
        CList<CFigure> list;
        addFigure(list, {1, 2, 3});
        const int before = count_number_of_triangularisation;
        whole.ok = Triangularisation2(V.data(), &list, k.N, whole.v.data(), whole.f.data(), &whole.nv, &whole.nf, 4,
                                      5, 6, 0, 2, 9);
        if (whole.ok) {
            // The check of the outline, as its caller runs it.
            TriangulationCheck check;
            check.Clear(k.N);
            CList<CFigure> outline;
            addFigure(outline, {1, 2, 3});
            check.ExpectOutlines(V.data(), outline);
            whole.ok = check.Passes(whole.v.data(), whole.f.data(), 1, whole.nf);
            outline.Free();
        }
        const int between = count_number_of_triangularisation;
        once.ok = TriangularisationOfTriangle(V.data(), 1, 2, 3, k.N, once.v.data(), once.f.data(), &once.nv, &once.nf,
                                              4, 5, 6, 2, 9);
        EXPECT_EQ(once.ok, k.written);
        if (!std::isnan(k.b.y)) {
            EXPECT_EQ(whole.ok, k.written);
        }
        if (!once.ok) {
            EXPECT_EQ(once.nv, 2);
            EXPECT_EQ(once.nf, 1);
            EXPECT_EQ(count_number_of_triangularisation, between);
            continue;
        }
        EXPECT_EQ(count_number_of_triangularisation - between, between - before);
        ASSERT_EQ(once.nv, whole.nv);
        ASSERT_EQ(once.nf, whole.nf);
        EXPECT_EQ(std::memcmp(once.v.data(), whole.v.data(), once.v.size() * sizeof(CVertex)), 0);
        EXPECT_EQ(std::memcmp(once.f.data(), whole.f.data(), once.f.size() * sizeof(CShortFace)), 0);
        EXPECT_EQ(once.f[1].v0, 2);
        EXPECT_EQ(once.f[1].tag, 9);
    }
}

// The check's edge test, on a fan of a convex outline small enough for its scan and large enough
// for its sorted counts: each edit must get the same answer at both sizes.
TEST(TriangulationCheck, ClosesOnTheExpectedEdgesAtAnySize)
{
    enum Edit { None, LeaveOut, Twice, Bridge, ExpectTwice, ExpectReversed, PinchedFace };
    struct Case {
        const char* name;
        Edit edit;
        bool passes;
    };
    const Case cases[] = {
        {"the whole fan", None, true},
        {"a triangle left out", LeaveOut, false},
        {"a triangle twice", Twice, false},
        {"a bridge expected both ways", Bridge, true},
        {"an outline edge expected twice", ExpectTwice, false},
        {"an outline edge expected the other way", ExpectReversed, false},
        {"a face with two corners at one point", PinchedFace, true},
    };
    for (int n : {6, 40}) {
        // Clockwise along +z, as the triangulation winds its faces.
        std::vector<Pt> p;
        for (int i = 0; i < n; i++) {
            const float t = 6.2831853f * (float)i / (float)n;
            p.push_back({10.0f * std::cos(t), -10.0f * std::sin(t)});
        }
        std::vector<CVertex> V = makeVertices(p);
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + ", " + std::to_string(n) + " points");
            std::vector<CShortFace> F;
            auto face = [&](int a, int b, int c) {
                CShortFace f;
                std::memset(static_cast<void*>(&f), 0, sizeof f);
                f.v0 = a;
                f.v1 = b;
                f.v2 = c;
                F.push_back(f);
            };
            for (int i = 1; i + 1 < n; i++)
                if (!(k.edit == LeaveOut && i == n / 2)) face(0, i, i + 1);
            if (k.edit == Twice) face(0, 2, 3);
            if (k.edit == PinchedFace) face(0, 1, 1);
            TriangulationCheck check;
            check.Clear(Nz());
            for (int i = 0; i < n; i++) {
                if (k.edit == ExpectReversed && i == 0) check.Expect(V.data(), 1, 0);
                else check.Expect(V.data(), i, (i + 1) % n);
            }
            if (k.edit == ExpectTwice) check.Expect(V.data(), 3, 4);
            if (k.edit == Bridge) {
                check.Expect(V.data(), 0, n / 2);
                check.Expect(V.data(), n / 2, 0);
            }
            EXPECT_EQ(check.Passes(V.data(), F.data(), 0, (int)F.size()), k.passes);
        }
    }
}
