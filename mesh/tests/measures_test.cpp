/*
 * Checks edge-length extremes, vertex masses and recentring against hand-computed triangles,
 * including massless and empty objects.
 */
#include "mesh/object3d.h"
#include "mesh_fixtures.h"

#include <gtest/gtest.h>

TEST(Measures, TriangleMassesAndCentre)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {{0, 1, 2}});
    EXPECT_EQ(o->MinimalDistance(), 3.0f);
    EXPECT_EQ(o->MaximalDistance(), 5.0f);
    o->CalculateVertexMasses();
    // Each mass sums the two edge lengths meeting at the vertex: 3 + 4, 3 + 5, 4 + 5.
    EXPECT_EQ(o->Vertices[0].coef, 7.0f);
    EXPECT_EQ(o->Vertices[1].coef, 8.0f);
    EXPECT_EQ(o->Vertices[2].coef, 9.0f);
    o->GravityCenter();
    // The weighted centre, (3 * 8 / 24, 4 * 9 / 24) = (1, 1.5), is subtracted from the positions.
    EXPECT_FLOAT_EQ(o->Vertices[0].Stok.x, -1.0f);
    EXPECT_FLOAT_EQ(o->Vertices[0].Stok.y, -1.5f);
    EXPECT_FLOAT_EQ(o->Vertices[2].Stok.y, 2.5f);
    o->Free();
    delete o;
}

TEST(Measures, EmptyAndMassless)
{
    CObject3D* o = fixtures::make({{1000, 0, 0}, {2000, 0, 0}, {1000, 1000, 0}}, {{0, 1, 2}});
    // The shortest edge is 1000, but the result stops at the square root of 100000.
    EXPECT_NEAR(o->MinimalDistance(), 316.22777f, 1e-3);
    for (int i = 0; i < 3; i++) o->Vertices[i].coef = 0;
    o->GravityCenter();  // no mass: unchanged
    EXPECT_EQ(o->Vertices[0].Stok.x, 1000.0f);
    o->Free();
    delete o;
    CObject3D e;
    EXPECT_EQ(e.MaximalDistance(), 0.0f);
}
