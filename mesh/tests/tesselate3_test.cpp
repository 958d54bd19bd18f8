/*
 * Checks the cut of a triangle into three around its centroid: first the vertex and face layout on
 * one face, then which faces are cut by edge length or by tag. The steps of the second test depend
 * on their order, since the selections by tag read what the length calls wrote into the source.
 */
#include "mesh/object3d.h"
#include "mesh_fixtures.h"

#include <gtest/gtest.h>

TEST(Tesselate3, CentroidSplit)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}});
    o->Faces[0].tag2 = 4;
    CObject3D* r = o->Tesselate3();
    ASSERT_EQ(r->nVertices, 4);
    ASSERT_EQ(r->nFaces, 3);
    const int layout[3][3] = {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(r->Faces[i].v0, layout[i][0]);
        EXPECT_EQ(r->Faces[i].v1, layout[i][1]);
        EXPECT_EQ(r->Faces[i].v2, layout[i][2]);
        EXPECT_EQ(r->Faces[i].tag2, 0);
    }
    EXPECT_NEAR(r->Vertices[3].Stok.x, 1.0f, 1e-6);
    EXPECT_EQ(r->Vertices[3].Weights[0], 1.0f);
    fixtures::destroy(r);
    fixtures::destroy(o);
}

TEST(Tesselate3, LengthAndSelected)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 0.5f, 0}}, {{0, 1, 2}});
    o->Faces[0].tag = 9;
    CObject3D* r = o->TesselateLength32(1.0f + 0.2f);  // longest edge 1.118 not above 1.2
    EXPECT_EQ(r->nFaces, 1);
    EXPECT_EQ(o->Faces[0].tag, 0);
    fixtures::destroy(r);
    r = o->TesselateLength32(1.0f);
    EXPECT_EQ(r->nFaces, 3);
    EXPECT_EQ(o->Faces[0].tag, 1);
    fixtures::destroy(r);
    r = o->TesselateSelected3(5);
    EXPECT_EQ(r->nFaces, 1);
    fixtures::destroy(r);
    // Matches the 1 that TesselateLength32(1.0f) left in the source face; run before that call, it
    // would cut nothing.
    r = o->TesselateSelected3(1);
    EXPECT_EQ(r->nFaces, 3);
    EXPECT_EQ(r->Faces[0].mp0.x, -1.0f);
    fixtures::destroy(r);
    fixtures::destroy(o);
}
