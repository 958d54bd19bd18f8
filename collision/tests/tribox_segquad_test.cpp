/*
 * Checks collision predicates against small hand-placed shapes whose answers can be worked out on
 * paper: triangle against triangle, scaled and plain boxes, and a segment against a quad. The
 * triangle and scaled-box cases get both faces from one object built by a helper, compare face 0
 * with face 1, and destroy that object before building the next. The plain box and quad cases work
 * on bare vectors. No state passes from one test to another.
 */
#include "collision/segquad.h"
#include "collision/tribox.h"

#include <gtest/gtest.h>

#include "mesh/tests/mesh_fixtures.h"
#include "mesh/vecops.h"

namespace {

// Two triangles as faces 0 and 1 of one object, with world positions and normals computed.
CObject3D* pair(std::initializer_list<std::initializer_list<float>> pts)
{
    // The points must number six: the first three are face 0, the last three face 1. Zero position
    // and rotation keep world coordinates equal to the points given.
    CObject3D* o = fixtures::make(pts, {{0, 1, 2}, {3, 4, 5}});
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->CalculateNormals(-1);
    o->Calculate();
    return o;
}

TEST(TriBox, ChainLinksCollideInOneDirection)
{
    // Face 1 stands vertically through the middle of face 0.
    CObject3D* o = pair({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 2, 0.5f}});
    // Edge 0 -> 1 of face 1 pierces face 0 at the origin. A hit in either argument order is enough
    // here, whereas the cases below must miss in both.
    EXPECT_TRUE(CalcFacesCollision(&o->Faces[1], &o->Faces[0]) || CalcFacesCollision(&o->Faces[0], &o->Faces[1]));
    fixtures::destroy(o);
    // Apart.
    o = pair({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, {5, 0, -1}, {5, 0, 1}, {5, 2, 0.5f}});
    EXPECT_FALSE(CalcFacesCollision(&o->Faces[1], &o->Faces[0]));
    EXPECT_FALSE(CalcFacesCollision(&o->Faces[0], &o->Faces[1]));
    fixtures::destroy(o);
    // Coplanar and overlapping: false both ways.
    o = pair({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, {-0.5f, -0.5f, 0}, {1.5f, -0.5f, 0}, {0.5f, 1.5f, 0}});
    EXPECT_FALSE(CalcFacesCollision(&o->Faces[1], &o->Faces[0]));
    EXPECT_FALSE(CalcFacesCollision(&o->Faces[0], &o->Faces[1]));
    fixtures::destroy(o);
}

TEST(TriBox, EdgeStoppingShortOfThePlane)
{
    // With a negative zEnd, face 1 lies wholly below face 0, so the second case expects a hit
    // across a gap of 0.0009 and the third a miss at 0.004.
    struct Case {
        float zEnd;  // end of the vertical edge 0 -> 1 of face 1, which starts at z = -1
        bool hit;
    } cases[] = {{0.0f, true}, {-0.0009f, true}, {-0.004f, false}};
    for (const Case& c : cases) {
        CObject3D* o = pair({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, c.zEnd}, {0.3f, 0, -1}});
        EXPECT_EQ(CalcFacesCollision(&o->Faces[1], &o->Faces[0]), c.hit) << c.zEnd;
        fixtures::destroy(o);
    }
}

TEST(TriBox, ScaledBoxesAndBoxBox)
{
    // Boxes [0, 1] and [2.5, 3.5] on x: apart at scales 1 and 2, overlapping at 4.
    CObject3D* o = pair({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2.5f, 0, 0}, {3.5f, 0, 0}, {2.5f, 1, 0}});
    // The centres are 2.5 apart and each box is 1 wide: at scale 2 they span [-0.5, 1.5] and [2,
    // 4], at scale 4 [-1.5, 2.5] and [1, 5].
    EXPECT_FALSE(CalcFacesCollisionTag(&o->Faces[0], &o->Faces[1], 1.0f));
    EXPECT_TRUE(CalcFacesCollisionTag(&o->Faces[0], &o->Faces[1], 4.0f));
    EXPECT_FALSE(CalcFacesCollisionTag(&o->Faces[0], &o->Faces[1], 2.0f));
    fixtures::destroy(o);
    // Touching boxes overlap.
    o = pair({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}});
    EXPECT_TRUE(CalcFacesCollisionTag(&o->Faces[0], &o->Faces[1], 1.0f));
    fixtures::destroy(o);
    CVector a0 = vmake(0, 0, 0), a1 = vmake(1, 1, 1), b0 = vmake(1, 0, 0), b1 = vmake(2, 1, 1);
    EXPECT_TRUE(_BoxBox(a0, a1, b0, b1));
    CVector c0 = vmake(1.01f, 0, 0);
    // A gap of 0.01 on x alone separates the boxes, whichever is passed first.
    EXPECT_FALSE(_BoxBox(a0, a1, c0, b1));
    EXPECT_FALSE(_BoxBox(c0, b1, a0, a1));
}

TEST(SegQuad, UnitSquareCases)
{
    // s runs along A-B and t along A-D. The hit's distance is 1, the length from p0 to the plane,
    // not the fraction 0.5 of the segment.
    CVector A = vmake(0, 0, 0), B = vmake(1, 0, 0), C = vmake(1, 1, 0), D = vmake(0, 1, 0);
    struct Case {
        CVector p0, p1;
        float dist;
        float s, t;
    } cases[] = {
        {vmake(0.25f, 0.5f, 1), vmake(0.25f, 0.5f, -1), 1.0f, 0.25f, 0.5f},
        {vmake(0, 0.5f, 1), vmake(0, 0.5f, -1), 100000.0f, -7, -7},       // on side A-D
        {vmake(0.5f, 0.5f, 1), vmake(0.5f, 0.5f, 0), 100000.0f, -7, -7},  // ends on the plane
        {vmake(0, 0, 0), vmake(1, 1, 0), 100000.0f, -7, -7},              // in the plane
        {vmake(2, 2, 1), vmake(2, 2, -1), 100000.0f, -7, -7},             // beside the quad
    };
    for (const Case& c : cases) {
        CVector p0 = c.p0, p1 = c.p1;
        // The -7 marks show that a miss, reported as 100000, leaves s and t untouched.
        float s = -7, t = -7;
        EXPECT_FLOAT_EQ(IntersectionABCD(p0, p1, A, B, C, D, s, t), c.dist);
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(t, c.t);
    }
    CVector I, N;
    CVector p0 = vmake(0.25f, 0.5f, 1), p1 = vmake(0.25f, 0.5f, -1);
    ASSERT_TRUE(IntersectABCD(p0, p1, A, B, C, D, I, N));
    EXPECT_FLOAT_EQ(I.x, 0.25f);
    EXPECT_FLOAT_EQ(I.y, 0.5f);
    EXPECT_FLOAT_EQ(I.z, 0.0f);
    // Degenerate quad: no hit, no NaN.
    CVector E = vmake(2, 0, 0);
    // A, B and E all lie on y = 0, so edges between them span no plane, although the segment is
    // the one that hit above.
    EXPECT_FALSE(IntersectABCD(p0, p1, A, B, E, D, I, N));
}

}  // namespace
