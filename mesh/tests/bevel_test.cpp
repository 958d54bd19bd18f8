#include <gtest/gtest.h>

#include <cmath>

#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"

TEST(Bevel, UnitCubeCounts)
{
    CObject3D* o = fixtures::cube();
    o->CalculateNormals(-1);
    CObject3D* r = o->ApplyBevel2(0.1f);
    // Six inset squares (24 vertices, 12 faces), twelve strips (48, 24), eight corner fans of
    // two triangles (48, 16), the second of each without area.
    EXPECT_EQ(r->nVertices, 120);
    EXPECT_EQ(r->nFaces, 52);
    shapecheck::checkValid(r, false);
    shapecheck::checkClosed(r);
    for (int i = 0; i < r->nVertices; i++) {
        EXPECT_EQ(r->Vertices[i].tag, 0);
        EXPECT_EQ(r->Vertices[i].Map.x, 0.0f);
    }
    // The inset square of a side stays within the side, 0.1 towards its centre along the diagonal.
    for (int i = 0; i < 24; i++) {
        const CVector& p = r->Vertices[i].Stok;
        EXPECT_GE(p.x, -1e-6f);
        EXPECT_LE(p.x, 1 + 1e-6f);
    }
    fixtures::destroy(r);
    fixtures::destroy(o);
}

TEST(Bevel, SizeHalvedOnShortEdgesAndSingleRegion)
{
    // One flat square of side 1 (two triangles): no partner edges, the region inset by 0.5
    // (x = 1 halved once), no strips and no corners.
    CObject3D* o = fixtures::make({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}});
    o->CalculateNormals(-1);
    CObject3D* r = o->ApplyBevel2(1.0f);
    EXPECT_EQ(r->nVertices, 4);
    EXPECT_EQ(r->nFaces, 2);
    shapecheck::checkValid(r, false);
    // Faces taken from regions have v1 and v2 exchanged.
    EXPECT_LT(shapecheck::normalOf(r, r->Faces[0]).z * shapecheck::normalOf(o, o->Faces[0]).z, 0.0f + 1e-9f);
    fixtures::destroy(r);
    fixtures::destroy(o);
}

TEST(Bevel, ByValueFormMatches)
{
    CObject3D* o = fixtures::cube();
    o->CalculateNormals(-1);
    CObject3D r = o->ApplyBevel(0.1f);
    EXPECT_EQ(r.nFaces, 52);
    r.Free();
    fixtures::destroy(o);
}

// Sizes that no halving brings below the edges: an infinite size bevels as far as the regions
// allow, one that is not a number not at all; both return.
TEST(Bevel, InfiniteOrNotANumberSize)
{
    const float sizes[] = {INFINITY, std::nanf(""), 1e30f};
    for (float x : sizes) {
        SCOPED_TRACE(x);
        CObject3D* o = fixtures::cube();
        o->CalculateNormals(-1);
        CObject3D* r = o->ApplyBevel2(x);
        ASSERT_NE(r, nullptr);
        if (x == x) {
            EXPECT_EQ(r->nFaces, 52);
        }
        for (int i = 0; i < r->nVertices; i++) {
            const CVector& p = r->Vertices[i].Stok;
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
        shapecheck::checkClosed(r);
        fixtures::destroy(r);
        fixtures::destroy(o);
    }
}
