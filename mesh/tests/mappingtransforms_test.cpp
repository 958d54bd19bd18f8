/*
 * Checks the texture-coordinate transforms and the face grouping of CObject3D on small hand-built
 * meshes. Coordinates are written straight into the vertices, a chain of transforms runs in place,
 * and chosen vertices are compared with values worked out by hand. State carries over from one
 * step to the next, so the order of calls within a block matters.
 */
#include "mesh/object3d.h"
#include "mesh_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Vertices 0 to 3 run round the unit square, so u follows x and v follows y; the bounds of the
// mapping are exactly the arguments.
CObject3D* quad(float u0, float v0, float u1, float v1)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 2, 1}, {0, 3, 2}});
    o->Vertices[0].Map.Init(u0, v0);
    o->Vertices[1].Map.Init(u1, v0);
    o->Vertices[2].Map.Init(u1, v1);
    o->Vertices[3].Map.Init(u0, v1);
    return o;
}

void release(CObject3D* o)
{
    o->Free();
    delete o;
}

}  // namespace

TEST(MappingTransforms, RoundTripsAndBounds)
{
    CObject3D* o = quad(0.1f, 0.2f, 0.7f, 0.9f);
    // Four quarter turns bring the mapping back, hence the starting (0.7, 0.2) within rounding.
    for (int k = 0; k < 4; k++) o->RotateLeftMap();
    EXPECT_NEAR(o->Vertices[1].Map.x, 0.7f, 1e-6);
    EXPECT_NEAR(o->Vertices[1].Map.y, 0.2f, 1e-6);
    o->RotateLeftMap();
    o->RotateRightMap();
    o->InvertXMap();
    o->InvertXMap();
    EXPECT_NEAR(o->Vertices[1].Map.x, 0.7f, 1e-6);
    o->MappingScale(2, 0.5f);
    EXPECT_NEAR(o->Vertices[1].Map.x, 1.4f, 1e-6);
    EXPECT_EQ(o->Vertices[1].tag, 1);
    release(o);

    o = quad(0.2f, 0, 0.8f, 1);
    // Mirrors inside the mapping's own range: 0.8 - 0.8 = 0 and 0.8 - 0.2 = 0.6.
    o->InvertXMapL();
    EXPECT_NEAR(o->Vertices[1].Map.x, 0.0f, 1e-6);
    EXPECT_NEAR(o->Vertices[0].Map.x, 0.6f, 1e-6);
    release(o);

    o = quad(0, 0, 2, 1);
    o->RotateLeftMapL();
    EXPECT_NEAR(o->Vertices[1].Map.x, 0.0f, 1e-6);  // (2, 0) -> (0, 0)
    EXPECT_NEAR(o->Vertices[1].Map.y, 0.0f, 1e-6);
    EXPECT_NEAR(o->Vertices[3].Map.x, 2.0f, 1e-6);  // (0, 1) -> (2, 1)
    EXPECT_NEAR(o->Vertices[3].Map.y, 1.0f, 1e-6);
    release(o);

    o = quad(0, 0, 1, 1);
    o->RotateMapL(0);  // not an identity: pulled towards the centre
    EXPECT_NEAR(o->Vertices[0].Map.x, 0.5f - 0.5f * 0.707106769f, 1e-6);
    release(o);

    // The u range is zero here, so scaling by its reciprocal would give infinities or NaN.
    o = quad(0.5f, 0, 0.5f, 1);  // no spread along u
    o->RotateMapL(30);
    o->RotateLeftMapL();
    for (int i = 0; i < 4; i++) EXPECT_TRUE(std::isfinite(o->Vertices[i].Map.x));
    release(o);
}

TEST(MappingTransforms, SelectionAndScaleAll)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}, {9, 9, 9}},
                                  {{0, 2, 1}, {3, 5, 4}});
    for (int i = 0; i < 7; i++) o->Vertices[i].Map.Init(0.25f, 0.5f);
    o->Faces[1].tag2 = 1;
    o->InvertYMap();
    EXPECT_EQ(o->Vertices[0].Map.y, 0.5f);
    EXPECT_EQ(o->Vertices[3].Map.y, 0.5f);
    o->ScaleMappingCoordinate(2, 2);
    EXPECT_EQ(o->Vertices[6].Map.x, 0.5f);  // also vertices of no face
    release(o);
}

TEST(MappingTransforms, ConnectedGroups)
{
    CObject3D a, b;
    a.Cube(1, 1, 1);
    b.Cube(1, 1, 1);
    for (int i = 0; i < b.nVertices; i++) b.Vertices[i].Stok.x += 5;
    a.Add(&b);
    // The result is one more than the number of groups, as tags start at 1; face 12 is the second
    // cube's first.
    EXPECT_EQ(a.TagSelectingFacesClose(), 3);
    EXPECT_EQ(a.Faces[0].tag, 1);
    EXPECT_EQ(a.Faces[12].tag, 2);
    a.Free();
    b.Free();

    // Two squares joined by position only: one group for the near form.
    CObject3D* s = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}},
                                  {{0, 2, 1}, {3, 5, 4}});
    // Vertices 1 and 3, and 2 and 5, coincide but have different indices.
    EXPECT_EQ(s->TagSelectingFacesClose(), 3);
    EXPECT_EQ(s->TagSelectingFacesCloseNear(), 2);
    EXPECT_EQ(s->Faces[1].nL, 1);
    release(s);

    CObject3D e;
    EXPECT_EQ(e.TagSelectingFacesClose(), 1);
}
