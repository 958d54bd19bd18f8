#include "mesh/bsp2d.h"

#include <gtest/gtest.h>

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
