/*
 * Checks a single rigid body outside and inside a stepped world: inertia from shape and mass,
 * refusal of unusable masses and radii, and the orientation, reset and release calls. Shape and
 * size are set first, then the mass, and InertiaTensor comes last because it derives the diagonal
 * and its inverse from both. Only the sphere-on-sphere case runs the simulation.
 */
#include "physics/physic.h"
#include "physics/tests/physicstest.h"

#include <gtest/gtest.h>

#include <cmath>

using phys_test::TestWorld;
using phys_test::V;

namespace {

TEST(Body, InertiaByKind)
{
    struct Case {
        const char* name;
        float mass;
        float expect[3];
    };
    CPhysicObject box;
    box.IsACube();
    // The vectors give directions only: their lengths 2, 1 and 5 must not scale the half sizes 1,
    // 2 and 3.
    box.InitCube_x(1, V(2, 0, 0));
    box.InitCube_y(2, V(0, 1, 0));
    box.InitCube_z(3, V(0, 0, 5));
    box.SetMass(12);
    box.InertiaTensor();
    CPhysicObject ball;
    ball.IsASphere();
    ball.InitRadius(2);
    ball.SetMass(5);
    ball.InertiaTensor();
    CPhysicObject cyl;
    cyl.IsACylinder();
    cyl.InitCylinder(1, 3, V(0, 0, 1));
    cyl.SetMass(4);
    cyl.InertiaTensor();
    CPhysicObject tree;  // a box tree of half sizes (1, 2, 3)
    tree.IsAPob();
    tree.Pob = new CPOB;
    tree.Pob->InitCube(2, 4, 6);
    tree.SetMass(12);
    tree.InertiaTensor();
    // Expected diagonals, with half sizes for the box: 12 * (2*2 + 3*3) / 3 = 52 about x. The ball
    // is 2/5 * 5 * 2*2 = 8. The cylinder of radius 1 and full height 3 is 4 * (3 + 9) / 12 = 4
    // across and 4 * 1 / 2 = 2 along its axis z.
    const struct {
        CPhysicObject* b;
        float d[3];
    } cases[] = {{&box, {52, 40, 20}}, {&ball, {8, 8, 8}}, {&cyl, {4, 4, 2}}, {&tree, {52, 40, 20}}};
    for (const auto& c : cases) {
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(c.b->Inertia.m[k][k], c.d[k], 1e-4f);
            EXPECT_NEAR(c.b->InertiaInv.m[k][k], 1.0f / c.d[k], 1e-7f);
        }
        EXPECT_EQ(c.b->Inertia.m[0][1], 0.0f);
    }
    phys_test::expectNear(box.Axis[2], V(0, 0, 1), 0);  // axes normalised
}

TEST(Body, ZeroMassIsImmovableNotInfinite)
{
    // Zero and negative masses are both accepted and mean immovable, stored as an inverse mass of
    // 0.
    for (float m : {0.0f, -1.0f}) {
        CPhysicObject b;
        b.IsASphere();
        b.InitRadius(1);
        EXPECT_TRUE(b.SetMass(m));
        b.InertiaTensor();
        EXPECT_EQ(b.InvMass, 0.0f) << m;
        for (int k = 0; k < 3; k++) EXPECT_TRUE(std::isfinite(b.InertiaInv.m[k][k]));
    }
    // Masses whose inverse or weight is not a finite number are refused: the body keeps its mass.
    for (float m : {NAN, INFINITY, -INFINITY, 1e-40f, 1e-9f, 1e38f, -1e38f}) {
        CPhysicObject b;
        b.IsASphere();
        EXPECT_TRUE(b.SetMass(2.0f));
        EXPECT_FALSE(b.SetMass(m)) << m;
        EXPECT_EQ(b.Mass, 2.0f);
        EXPECT_EQ(b.InvMass, 0.5f);
        // A tiny positive number could be a valid radius, so it is negated here to make it one
        // that must be refused.
        EXPECT_FALSE(b.InitRadius(m > 0 && m < 1 ? -m : m)) << m;
        EXPECT_EQ(b.Radius, 0.0f);
    }
    CPhysicObject e;
    EXPECT_FALSE(e.SetRestitution(NAN));
    EXPECT_EQ(e.Restitution, 0.3f);
    // A resting immovable sphere under a falling one: nothing becomes inf or NaN.
    TestWorld t;
    t.w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f);
    CPhysicObject* base = t.sphere(1, V(0, -1, 0), 0.0f);
    // Gravity acts along +y, so up is negative: resting on the base, the top centre would be at
    // -3, and it starts half a unit higher.
    CPhysicObject* top = t.sphere(1, V(0, -3.5f, 0));
    TestWorld::dynamic(base);
    TestWorld::dynamic(top);
    t.step(100);
    for (CPhysicObject* b : {base, top}) {
        EXPECT_FALSE(b->Position.isNan());
        EXPECT_FALSE(b->Velocity.isNan());
    }
    EXPECT_NEAR(base->Position.y, -1.0f, 1e-6f);
    EXPECT_LT(top->Position.y, -2.9f);  // rests on the immovable one
}

TEST(Body, OrientationResetAndRelease)
{
    CPhysicObject b;
    b.SetEulerOrientation(0, 0, 0);
    EXPECT_EQ(b.Q.w, 1.0f);
    EXPECT_EQ(b.Q.x, 0.0f);
    b.SetEulerOrientation(90, 0, 0);
    // The quaternion holds half the negated angle: 90 degrees gives -45, so w is about 0.707 and x
    // about -0.707.
    EXPECT_NEAR(b.Q.w, std::cos(-0.25f * 3.14159265f), 1e-6f);
    EXPECT_NEAR(b.Q.x, std::sin(-0.25f * 3.14159265f), 1e-6f);
    EXPECT_EQ(b.Q.y, 0.0f);
    // Turning by -90 degrees about x takes the y axis to -z.
    CMatrix R = b.ActualOrientationMatrix();
    // Row 1 is the image of the y axis, as vectors multiply from the left; translation therefore
    // sits in row 3.
    EXPECT_NEAR(R.m[1][2], -1.0f, 1e-6f);

    b.Position = V(1, 2, 3);
    b.Velocity = V(1, 1, 1);
    b.Omega = V(1, 0, 0);
    // Reset stops the motion but keeps the pose, and brings the saved quaternions level with the
    // current one.
    b.Reset();
    phys_test::expectNear(b.Position, V(1, 2, 3), 0);
    phys_test::expectNear(b.Velocity, V(0, 0, 0), 0);
    EXPECT_EQ(b.LastQ.x, b.Q.x);
    EXPECT_EQ(b.PrevQ.w, b.Q.w);

    CMatrix M = b.ActualMatrix();
    EXPECT_EQ(M.m[3][0], 1.0f);
    EXPECT_EQ(M.m[3][2], 3.0f);
    b.Fix();
    EXPECT_EQ(b.FixedMatrix.m[3][1], 2.0f);
    EXPECT_EQ(b.FixedOrientation.m[3][1], 0.0f);

    b.Free();
    // A second release in a row must be harmless, and the body can then take a new shape.
    b.Free();
    CSphereTree* t = b.IsASphereTree();
    EXPECT_EQ(t->nNodes, 0);
    EXPECT_EQ(b.Type, PHYSIC_SPHERETREE);
    // The body now holds a sphere tree and a box tree with a child; one Free must clear both
    // pointers, whatever the body's type.
    b.Pob = new CPOB;
    b.Pob->InitCube(1, 1, 1);
    b.Pob->child1 = new CPOB;
    b.Free();
    EXPECT_EQ(b.Tree, nullptr);
    EXPECT_EQ(b.Pob, nullptr);
}

}  // namespace
