#include "mesh/object3d.h"
#include "mesh/paintingcharts.h"
#include "mesh_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The u and v range of the vertices of faces [f0, f1).
void range(CObject3D* o, int f0, int f1, float r[4])
{
    r[0] = r[2] = 1e9f;
    r[1] = r[3] = -1e9f;
    for (int i = f0; i < f1; i++)
        for (int k = 0; k < 3; k++) {
            const CVector2& m = o->Faces[i].vp[k]->Map;
            r[0] = std::min(r[0], m.x);
            r[1] = std::max(r[1], m.x);
            r[2] = std::min(r[2], m.y);
            r[3] = std::max(r[3], m.y);
        }
}

}  // namespace

TEST(PaintingCharts, GridSearchAndMarks)
{
    unsigned char g[16] = {0};
    EXPECT_EQ(seekTEX(g, 2, 2, 4), 0);
    setTEX(g, 0, 0, 2, 0, 4);
    EXPECT_EQ(g[5], 1);
    EXPECT_EQ(seekTEX(g, 2, 2, 4), 2);
    setTEX(g, 2, 2, 4, 0, 4);  // clipped at the grid's edge
    EXPECT_EQ(g[15], 1);
    setTEX(g, 0, 3, 3, 0, 4);  // size 3 marks nothing
    EXPECT_EQ(g[12], 0);
    EXPECT_EQ(seekTEX(g, 1, 1, 0), -1);
}

TEST(PaintingCharts, OneChartAndTwoSizes)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 2, 1}, {0, 3, 2}});
    o->PlanarMappingBoundPainting(-1, -1);
    float r[4];
    range(o, 0, 2, r);
    EXPECT_NEAR(r[0], 0.0f, 1e-6);
    EXPECT_NEAR(r[1], 0.5f, 1e-6);
    EXPECT_NEAR(r[3], 0.5f, 1e-6);
    EXPECT_EQ(o->painting, 1);
    EXPECT_EQ(o->Faces[0].tag, 0);
    o->Free();
    delete o;

    // Squares of sides 1 and 10 in two planes: sizes 1 and 10, the second medium.
    o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 5, 0}, {10, 5, 0}, {10, 5, 10}, {0, 5, 10}},
                       {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}});
    o->PlanarMappingBoundPainting(-1, -1);
    range(o, 2, 4, r);
    EXPECT_NEAR(r[0], 0.5f, 1e-6);
    EXPECT_NEAR(r[1], 1.0f, 1e-6);
    EXPECT_NEAR(r[2], 0.0f, 1e-6);
    EXPECT_NEAR(r[3], 0.5f, 1e-6);
    o->Free();
    delete o;
}

TEST(PaintingCharts, SmoothFormWithPreview)
{
    CObject3D c;
    c.Cube(1, 1, 1);
    unsigned char* img = c.PlanarMappingBoundPaintingAvg(256, 256);
    ASSERT_NE(img, nullptr);
    // Five or six charts in a 3 x 3 grid: the top-left cell is coloured with channel values that
    // are multiples of 32, the last cell stays white.
    EXPECT_EQ(img[4 * (2048 * 100 + 100) + 3], 255);
    EXPECT_EQ(img[4 * (2048 * 100 + 100)] % 32, 0);
    EXPECT_EQ(img[4 * (2048 * 2040 + 2040)], 255);
    for (int i = 0; i < c.nVertices; i++) {
        EXPECT_GE(c.Vertices[i].Map.x, 0.0f);
        EXPECT_LE(c.Vertices[i].Map.x, 1.0f);
    }
    delete[] img;
    c.Free();
}
