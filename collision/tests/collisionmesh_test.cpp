/*
 * Checks the extent, radius and boxes that CCollisionMesh works out for an object, with and
 * without an owner matrix and with morph keys. Results land both in the mesh and in the object's
 * own faces and vertices, so the tests change a placement or key, call Actualise again, then read
 * either one.
 */
#include "collision/collisionmesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mesh/tests/mesh_fixtures.h"
#include "mesh/vecops.h"

namespace {

TEST(CollisionMesh, ExtentRadiusAndFaceBoxes)
{
    // A flat triangle in z = 0.
    CObject3D* o = fixtures::make({{-2, 0, 0}, {1, 3, 0}, {1, -1, 0}}, {{0, 1, 2}});
    o->Coo.Init(10, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->CalculateNormals(-1);
    CCollisionMesh m;
    testing::internal::CaptureStderr();
    m.Init(o, 0.3f, 0.5f, 4);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(m.Built, 1);
    EXPECT_FLOAT_EQ(m.Response, 0.3f);
    m.Actualise(0);
    EXPECT_EQ(m.Actual, 1);
    EXPECT_FLOAT_EQ(m.Extent.x, 2.0f);
    EXPECT_FLOAT_EQ(m.Extent.y, 3.0f);
    EXPECT_FLOAT_EQ(m.Extent.z, SMALLF2);  // flat: floored
    // Half diagonal of Extent, sqrt(2² + 3²), not the farthest vertex, which is only sqrt(10)
    // away.
    EXPECT_FLOAT_EQ(m.Radius, std::sqrt(13.0f));
    const CFace& f = o->Faces[0];
    EXPECT_NEAR(f.mp0.x, 10.0f, 1e-5f);  // centre x in the world
    EXPECT_NEAR(f.mp0.y, 2.0f / 3, 1e-5f);
    EXPECT_NEAR(f.mp1.y, 2.0f, 1e-5f);  // half size x: max(10 - 8, 11 - 10)
    // Half size y: max(3 - 2/3, 2/3 + 1).
    EXPECT_NEAR(f.mp2.x, 7.0f / 3, 1e-5f);
    // The box is the position plus or minus Extent, 10 ± 2, so it passes the rightmost vertex at
    // 11.
    EXPECT_NEAR(m.BoxMin.x, 8.0f, 1e-5f);
    EXPECT_NEAR(m.BoxMax.x, 12.0f, 1e-5f);

    // After OwnerMatrix the object's own placement no longer moves it.
    CMatrix M;
    M.Id();
    M.Translation(0, 5, 0);
    m.OwnerMatrix(M);
    o->Coo.Init(100, 0, 0);
    m.Actualise(0);
    // Were Coo still applied, x would be 98.
    EXPECT_NEAR(o->Vertices[0].Calc.x, -2.0f, 1e-5f);
    EXPECT_NEAR(o->Vertices[0].Calc.y, 5.0f, 1e-5f);
    fixtures::destroy(o);
}

TEST(CollisionMesh, EmptyObjectAndMorphKeys)
{
    CObject3D empty;
    CCollisionMesh m;
    m.Object = &empty;
    m.Actualise(0);
    EXPECT_FLOAT_EQ(m.Extent.x, SMALLF2);
    // About sqrt(3) × 1e7, so not derived from the floored Extent.
    EXPECT_NEAR(m.Radius, 1.7320508e7f, 10.0f);

    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    o->Coo.Init(0, 0, 1);
    o->Rot.Init(0, 0, 0);
    o->nKeys = 2;
    for (int k = 0; k < 2; k++) {
        // Six floats per vertex, the position first.
        o->Keys[k] = new float[3 * 6];
        for (int i = 0; i < 3; i++) {
            float* r = o->Keys[k] + 6 * i;
            r[0] = (float)(i + 10 * k);
            r[1] = r[2] = 0;
            r[3] = r[4] = 0;
            r[5] = 1;
        }
    }
    o->Rare->KeyA = 0;
    o->Rare->KeyB = 1;
    o->Rare->KeyT = 0.0f;
    CCollisionMesh k;
    k.Object = o;
    k.Actualise(0);
    EXPECT_FLOAT_EQ(o->Vertices[2].Calc.x, 2.0f);  // key A's position under the placement
    EXPECT_FLOAT_EQ(o->Vertices[2].Calc.z, 1.0f);
    o->Rare->KeyT = 0.5f;
    k.Actualise(0);
    // Halfway from key A's 2 to key B's 12.
    EXPECT_FLOAT_EQ(o->Vertices[2].Calc.x, 7.0f);
    fixtures::destroy(o);
}

}  // namespace
