#include "mesh/bsp2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "mesh/figure.h"
#include "mesh/object3d.h"

namespace {

std::vector<CVertex> verts(std::vector<std::vector<float>> pts)
{
    std::vector<CVertex> v(pts.size());
    std::memset(static_cast<void*>(v.data()), 0, v.size() * sizeof(CVertex));
    for (size_t i = 0; i < pts.size(); i++) v[i].Stok.Init(pts[i][0], pts[i][1], 0.0f);
    return v;
}

CFigure fig(std::vector<int> idx)
{
    CFigure f;
    for (int i : idx) f.List.Add(i);
    return f;
}

const CVector Nz{0.0f, 0.0f, 1.0f};

}  // namespace

TEST(BSP2D, SquareInsideOutside)
{
    std::vector<CVertex> V = verts({{0, 0}, {0, 2}, {2, 2}, {2, 0}});
    CFigure sq = fig({0, 1, 2, 3});
    CBSP2D bsp;
    CVector n = Nz;
    bsp.Build(&sq, V.data(), n);
    CVector centre{1, 1, 0}, out{3, 1, 0}, onLine{0, 1, 0};
    EXPECT_TRUE(bsp.Inside(bsp.Root, centre));
    EXPECT_FALSE(bsp.Inside(bsp.Root, out));
    EXPECT_TRUE(bsp.Inside(bsp.Root, onLine));
    bsp.Free();
    EXPECT_EQ(bsp.Root, nullptr);
}

TEST(BSP2D, SingleSegmentAndLShape)
{
    std::vector<CVertex> V = verts({{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}});
    CFigure seg = fig({0, 1});
    CBSP2D one;
    CVector n = Nz;
    one.Build(&seg, V.data(), n);
    ASSERT_NE(one.Root, nullptr);
    EXPECT_EQ(one.Root->kind, 1);
    // The closing segment 1 -> 0 lies on the splitting line and goes to the negative side.
    CFigure L = fig({0, 1, 2, 3, 4, 5});
    CBSP2D bsp;
    bsp.Build(&L, V.data(), n);
    CVector in{0.5f, 1.5f, 0}, notch{1.5f, 1.5f, 0}, foot{1.5f, 0.5f, 0};
    EXPECT_TRUE(bsp.Inside(bsp.Root, in));
    EXPECT_FALSE(bsp.Inside(bsp.Root, notch));
    EXPECT_TRUE(bsp.Inside(bsp.Root, foot));
}

// Apply clips index segments against the square: the pieces inside and outside keep their value,
// the crossings are appended to the point table (which grows), and bad indices are left out.
TEST(BSP2D, ApplySortsSegmentPieces)
{
    std::vector<CVertex> V = verts({{0, 0}, {0, 2}, {2, 2}, {2, 0}});
    CFigure sq = fig({0, 1, 2, 3});
    CBSP2D bsp;
    CVector n = Nz;
    bsp.Build(&sq, V.data(), n);
    // A horizontal line through the square, a segment wholly inside, one wholly outside.
    bsp.Points = {CVector{-1, 1, 0}, CVector{3, 1, 0}, CVector{0.5f, 0.5f, 0}, CVector{1.5f, 1.5f, 0}, CVector{5, 5, 0},
                  CVector{6, 5, 0}};
    CList<CSegmenti> s;
    s.Add(CSegmenti{0, 1, 7});
    s.Add(CSegmenti{2, 3, 8});
    s.Add(CSegmenti{4, 5, 9});
    s.Add(CSegmenti{0, 99, 10});
    s.Add(CSegmenti{-1, 2, 11});
    bsp.Apply(bsp.Root, &s);
    EXPECT_EQ(bsp.Points.size(), 8u);  // the line crosses two sides
    double insideLength = 0;
    for (CElement<CSegmenti>* e = bsp.InsideSegments.first; e; e = e->next) {
        const CVector &a = bsp.Points[(size_t)e->data.a], &b = bsp.Points[(size_t)e->data.b];
        insideLength += std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
        EXPECT_TRUE(e->data.value == 7 || e->data.value == 8);
    }
    EXPECT_NEAR(insideLength, 2.0 + std::sqrt(2.0), 1e-5);
    double outsideLength = 0;
    for (CElement<CSegmenti>* e = bsp.OutsideSegments.first; e; e = e->next) {
        const CVector &a = bsp.Points[(size_t)e->data.a], &b = bsp.Points[(size_t)e->data.b];
        outsideLength += std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
        EXPECT_TRUE(e->data.value == 7 || e->data.value == 9);
    }
    EXPECT_NEAR(outsideLength, 2.0 + 1.0, 1e-5);
}
