#include <gtest/gtest.h>

#include <cmath>

#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"

namespace {

// A triangle in the plane z = 0 placed at the origin (Calc = Stok), mapped by position.
CObject3D* placedTriangle()
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    for (int i = 0; i < 3; i++) o->Vertices[i].Map.Init(o->Vertices[i].Stok.x, o->Vertices[i].Stok.y);
    o->CalculateNormals(-1);
    o->Calculate();
    return o;
}

TEST(RayTests, SegmentAgainstOneFace)
{
    CObject3D* o = placedTriangle();
    struct Case {
        CVector A, B;
        bool exact, approx;
    } cases[] = {
        {{0.2f, 0.2f, 1}, {0.2f, 0.2f, 0}, true, true},              // ends exactly on the face
        {{0.2f, 0.2f, 1}, {0.2f, 0.2f, 0.000005f}, false, true},     // stops 0.000005 short
        {{0.2f, 0.2f, 1}, {0.2f, 0.2f, -1}, true, true},             // crosses
        {{0, 0, 1}, {0, 0, -1}, true, true},                          // through a vertex
        {{0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, true, true},              // through the edge u + v = 1
        {{0.8f, 0.8f, 1}, {0.8f, 0.8f, -1}, false, false},            // beside the face
        {{-1, 0.2f, 0}, {2, 0.2f, 0}, false, false},                  // in the plane: parallel
        {{0.2f, 0.2f, 1}, {0.2f, 0.2f, 1}, false, false},             // zero length
    };
    for (const Case& c : cases) {
        CVector A = c.A, B = c.B;
        EXPECT_EQ(o->IntersectFace(A, B, &o->Faces[0]), c.exact) << A.x << " " << A.z << " " << B.z;
        EXPECT_EQ(o->IntersectFaceApprox(A, B, &o->Faces[0]), c.approx) << A.x << " " << A.z << " " << B.z;
    }
    CVector A = {0.25f, 0.25f, 2}, B = {0.25f, 0.25f, -2};
    ASSERT_TRUE(o->IntersectFace(A, B, &o->Faces[0]));
    EXPECT_NEAR(o->Rare->HitDistance, 2.0f, 1e-6f);
    EXPECT_NEAR(o->Rare->HitFraction, 0.5f, 1e-6f);
    EXPECT_NEAR(o->Rare->HitPoint.z, 0.0f, 1e-6f);
    EXPECT_NEAR(o->Rare->HitNorm.z, -1.0f, 1e-6f);

    // the matrix form reads Stok2 and stores the given normal
    for (int i = 0; i < 3; i++) {
        o->Vertices[i].Stok2 = o->Vertices[i].Stok;
        o->Vertices[i].Stok2.z = 1;
    }
    CVector N = {0, 1, 0};
    ASSERT_TRUE(o->IntersectFaceMatrix(A, B, &o->Faces[0], N));
    EXPECT_NEAR(o->Rare->HitPoint.z, 1.0f, 1e-6f);
    EXPECT_EQ(o->Rare->HitNorm.y, 1.0f);
    fixtures::destroy(o);
}

TEST(RayTests, FirstFaceInFaceOrder)
{
    // face 0 lies at z = -1 (farther from A), face 1 at z = 0 (nearer)
    CObject3D* o = fixtures::make({{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                  {{0, 1, 2}, {3, 4, 5}});
    o->CalculateNormals(-1);
    o->Calculate();
    CVector A = {0.2f, 0.2f, 1}, B = {0.2f, 0.2f, -2};
    ASSERT_TRUE(o->IntersectObjet(A, B, A));
    EXPECT_EQ(o->Rare->HitFace, 0);
    EXPECT_NEAR(o->Rare->HitPoint.z, -1.0f, 1e-6f);
    ASSERT_TRUE(o->IntersectObjetApprox(A, B, A));
    EXPECT_EQ(o->Rare->HitFace, 0);

    // a face met exactly at A is ignored
    CVector A2 = {0.2f, 0.2f, 0}, B2 = {0.2f, 0.2f, 0.5f};
    EXPECT_FALSE(o->IntersectObjet(A2, B2, A2));
    fixtures::destroy(o);
}

TEST(RayTests, PointInFace)
{
    CObject3D* o = placedTriangle();
    CVector centroid = {1.0f / 3, 1.0f / 3, 0}, beyond = {2, 2, 0}, slightly = {0.5f, -0.0005f, 0},
            onEdge = {0.5f, 0, 0};
    EXPECT_TRUE(o->FaceApprox(centroid, &o->Faces[0]));
    EXPECT_TRUE(o->FaceApprox(slightly, &o->Faces[0]));
    EXPECT_FALSE(o->FaceApprox(beyond, &o->Faces[0]));
    o->PrecomputeSides();
    EXPECT_TRUE(o->Faces[0].Inside(centroid));
    EXPECT_FALSE(o->Faces[0].Inside(beyond));
    EXPECT_FALSE(o->Faces[0].Inside(onEdge));
    fixtures::destroy(o);
}

TEST(RayTests, MappingAtAPoint)
{
    // a face away from the origin: the weights are the barycentric coordinates
    CObject3D* o = fixtures::make({{0, 0, 2}, {1, 0, 2}, {0, 1, 2}}, {{0, 1, 2}});
    float maps[3][2] = {{0.1f, 0.2f}, {0.9f, 0.3f}, {0.4f, 0.8f}};
    for (int i = 0; i < 3; i++) o->Vertices[i].Map.Init(maps[i][0], maps[i][1]);
    o->Calculate();
    for (int i = 0; i < 3; i++) {
        CVector2 m = o->CalculateMappingFromPointAndFace(0, o->Vertices[i].Calc);
        EXPECT_NEAR(m.x, maps[i][0], 1e-5f);
        EXPECT_NEAR(m.y, maps[i][1], 1e-5f);
    }
    CVector c = {1.0f / 3, 1.0f / 3, 2};
    CVector2 m = o->CalculateMappingFromPointAndFace(0, c);
    EXPECT_NEAR(m.x, (0.1f + 0.9f + 0.4f) / 3, 1e-5f);
    EXPECT_NEAR(m.y, (0.2f + 0.3f + 0.8f) / 3, 1e-5f);
    fixtures::destroy(o);

    // a face through the origin has no inverse: its own plane's coordinates serve
    CObject3D* p = placedTriangle();
    CVector q = {0.25f, 0.5f, 0};
    CVector2 r = p->CalculateMappingFromPointAndFace(0, q);
    EXPECT_NEAR(r.x, 0.25f, 1e-6f);
    EXPECT_NEAR(r.y, 0.5f, 1e-6f);
    fixtures::destroy(p);
}

}  // namespace
