/*
 * Checks CFigure, a closed outline kept as a linked list of vertex numbers, while the coordinates
 * stay in a separate array handed to the calls that need them. The tests cover copying, splicing a
 * hole into an outline, dropping needless points, winding, convex hull and a test for separate
 * outlines. Simplification and hull shorten the list in place, so each case starts from a new
 * figure. The numbers in a list must be valid indices of the array passed with it.
 */
#include "mesh/figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "mesh/object3d.h"

namespace {

std::vector<CVertex> verts(std::vector<std::vector<float>> pts)
{
    std::vector<CVertex> v(pts.size());
    // Zeroes whole records, so tag2 and the other fields start at 0 and a test sets only what it
    // needs.
    std::memset(v.data(), 0, v.size() * sizeof(CVertex));
    for (size_t i = 0; i < pts.size(); i++) v[i].Stok.Init(pts[i][0], pts[i][1], 0.0f);
    return v;
}

CFigure fig(std::vector<int> idx)
{
    CFigure f;
    for (int i : idx) f.List.Add(i);
    return f;
}

std::vector<int> items(CFigure& f)
{
    std::vector<int> r;
    // Walks with its own pointer and leaves the list's current alone, which the copy test checks.
    for (CElement<int>* e = f.List.first; e; e = e->next) r.push_back(e->data);
    return r;
}

const CVector Nz{0.0f, 0.0f, 1.0f};

}  // namespace

TEST(Figure, CopyAndInvCopy)
{
    CFigure a = fig({4, 7, 9});
    a.Extra = 42;
    CFigure b;
    b.Extra = 5;
    b.InvCopy(&a);
    // Only the order is reversed; Extra keeps the target's 5, whereas Copy below takes the
    // source's 42 and replaces what the target held.
    EXPECT_EQ(items(b), (std::vector<int>{9, 7, 4}));
    EXPECT_EQ(b.Extra, 5);
    CFigure c;
    c.List.Add(1);
    c.Copy(&a);
    EXPECT_EQ(items(c), (std::vector<int>{4, 7, 9}));
    EXPECT_EQ(c.Extra, 42);
    EXPECT_EQ(a.List.current, nullptr);
}

TEST(Figure, AddSplicesHole)
{
    CFigure f = fig({10, 11, 12, 13});
    CFigure h = fig({20, 21, 22});
    f.Add(2, &h, 1);
    // After position 2 (12) comes the hole from its position 1 round to the start again, 21, 22,
    // 20, 21, then 12 once more. The two repeated points form the bridge there and back, so the
    // length is 4 + 3 + 2 = 9.
    EXPECT_EQ(items(f), (std::vector<int>{10, 11, 12, 21, 22, 20, 21, 12, 13}));
}

TEST(Figure, AddOfAnEmptyHoleSplicesNothing)
{
    CFigure f = fig({10, 11, 12, 13});
    CFigure h;
    EXPECT_EQ(f.Add(2, &h, 0), nullptr);
    EXPECT_EQ(items(f), (std::vector<int>{10, 11, 12, 13}));
}

TEST(Figure, OptimizeFromCases)
{
    struct Case {
        const char* name;
        std::vector<std::vector<float>> pts;
        size_t left;
    };
    const Case cases[] = {
        {"midpoint of a side", {{0, 0}, {0, 1}, {0, 2}, {2, 2}, {2, 0}}, 4},
        {"point 1e-6 from a corner", {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {2, 0.000001f}}, 4},
        {"spike", {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {1, 0}, {1, -3}, {1, -1}}, 6},
        {"three aligned points", {{0, 0}, {1, 0}, {2, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CVertex> V = verts(c.pts);
        std::vector<int> idx;
        for (size_t i = 0; i < c.pts.size(); i++) idx.push_back((int)i);
        CFigure f = fig(idx);
        f.OptimizeFrom(V.data());
        // Fewer than three points is no polygon, so what exactly remains of a collapsed outline is
        // left open.
        if (c.left < 3) EXPECT_LT(f.List.count, 3);
        else EXPECT_EQ((size_t)f.List.count, c.left);
    }
}

// KeepsEveryCorner answers for OptimizeFrom of a triangle, with and without points to keep:
// true exactly when the simplification leaves all three points.
TEST(Figure, KeepsEveryCornerOfATriangleAsOptimizeFrom)
{
    const float t = 1e-5f;  // the short-edge tolerance at start
    const std::vector<std::vector<std::vector<float>>> triangles = {
        {{0, 0}, {0, 1}, {1, 0}},
        {{0, 0}, {0, 1}, {0.5f, 0.5f}},
        {{0, 0}, {1, 0.0001f}, {2, 0}},
        {{0, 0}, {1, 0.01f}, {2, 0}},
        {{0, 0}, {0, 1}, {0.5f * t, 1}},
        {{0, 0}, {0, 1}, {2 * t, 1}},
        {{0, 0}, {0, 1}, {0, 1}},
        {{0, 0}, {1, 0}, {2, 0}},
        {{0, 0}, {2, 0}, {1, 0}},
        {{5000, 5000}, {5000, 5000.01f}, {5000.01f, 5000}},
    };
    for (size_t i = 0; i < triangles.size(); i++) {
        SCOPED_TRACE(i);
        std::vector<CVertex> V = verts(triangles[i]);
        const bool keeps = CFigure::KeepsEveryCorner(V[0].Stok, V[1].Stok, V[2].Stok);
        // Flags by vertex number, nonzero meaning keep: none protects nothing, while some protects
        // vertices 1 and 2.
        const unsigned char none[3] = {0, 0, 0}, some[3] = {0, 1, 2};
        for (const unsigned char* keep : {(const unsigned char*)nullptr, none, some}) {
            CFigure f = fig({0, 1, 2});
            f.OptimizeFrom(V.data(), keep);
            if (keeps) {
                // A triangle judged whole must survive with its order unchanged, whatever the
                // flags.
                EXPECT_EQ(items(f), (std::vector<int>{0, 1, 2}));
            } else if (keep != some) {
                // Not asked when points are protected, since those may stay even in a degenerate
                // triangle.
                EXPECT_LT(f.List.count, 3);
            }
            f.Free();
        }
    }
}

TEST(Figure, OptimizeHugeFromRemovesSpike)
{
    std::vector<CVertex> V = verts({{0, 0}, {0, 2}, {2, 2}, {2, 0}, {1, 0}, {1, -3}, {1, -1}});
    CFigure f = fig({0, 1, 2, 3, 4, 5, 6});
    f.OptimizeHugeFrom(V.data());
    std::vector<int> r = items(f);
    // Vertex 5 is the tip at (1, -3), where the outline turns back on itself along x = 1. Only its
    // removal is required, not the final length.
    EXPECT_EQ(std::count(r.begin(), r.end(), 5), 0);
}

TEST(Figure, OptimizeFromPreserveKeepsTagChanges)
{
    struct Case {
        int tagMid;
        int tagEnds;
        int count;
    };
    // Vertex 1 lies midway between 0 and 2 and could go by shape alone. It is dropped when the
    // three tags are all 0 or all 1, but stays when its tag differs from the ends or when all
    // three are 2.
    for (Case c : {Case{0, 0, 4}, Case{1, 0, 5}, Case{2, 2, 5}, Case{1, 1, 4}}) {
        std::vector<CVertex> V = verts({{0, 0}, {0, 1}, {0, 2}, {2, 2}, {2, 0}});
        V[0].tag2 = c.tagEnds;
        V[2].tag2 = c.tagEnds;
        V[1].tag2 = c.tagMid;
        V[3].tag2 = V[4].tag2 = 7;
        CFigure f = fig({0, 1, 2, 3, 4});
        f.OptimizeFromPreserve(V.data());
        EXPECT_EQ(f.List.count, c.count) << c.tagMid << " " << c.tagEnds;
    }
}

TEST(Figure, SensAndConvexHull)
{
    // L shape, clockwise seen from +z; (1, 1) is its reflex corner.
    std::vector<CVertex> V = verts({{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}});
    CFigure f = fig({0, 1, 2, 3, 4, 5});
    bool plus = f.Sens(1, V.data(), Nz);
    // Requires opposite answers for the two directions without fixing which one is true.
    EXPECT_NE(plus, f.Sens(-1, V.data(), Nz));
    EXPECT_EQ(f.List.count, 6);
    // Each point is removed while the line to its successor is a secant: (1, 2), then (1, 1).
    CFigure h = fig({0, 1, 2, 3, 4, 5});
    // Returns the number of points left and shortens the list itself: vertices 2 and 3 go, leaving
    // 0, 1, 4, 5.
    EXPECT_EQ(h.ConvexHull(V.data(), Nz), 4);
    EXPECT_EQ(items(h), (std::vector<int>{0, 1, 4, 5}));
    CFigure empty;
    EXPECT_EQ(empty.ConvexHull(V.data(), Nz), 0);
    EXPECT_FALSE(empty.Sens(1, V.data(), Nz));
}

TEST(Figure, DisjointTestsPointsOnly)
{
    std::vector<CVertex> V = verts({{0, 0}, {0, 2}, {2, 2}, {2, 0},            // square
                                    {-1, 0.5f}, {-1, 1.5f}, {3, 1.5f}, {3, 0.5f},  // crossing band
                                    {0.5f, 0.5f}, {0.5f, 1}, {1, 1}});        // inside
    CFigure sq = fig({0, 1, 2, 3});
    CFigure band = fig({4, 5, 6, 7});
    CFigure in = fig({8, 9, 10});
    // The band's corners lie at x = -1 and x = 3, outside the square from 0 to 2, and the square's
    // corners lie outside the band. The answer is 1 although their sides cross, so it speaks for
    // the points alone.
    EXPECT_EQ(sq.Disjoint(V.data(), Nz, &band), 1);
    EXPECT_EQ(sq.Disjoint(V.data(), Nz, &in), 0);
}
