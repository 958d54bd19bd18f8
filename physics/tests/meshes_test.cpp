// Bodies against static collision meshes, and stacks of box bodies.
#include "physics/physic.h"
#include "physics/tests/physicstest.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <cmath>

using phys_test::TestWorld;
using phys_test::V;

namespace {

CPhysicObject* shape(TestWorld& t, int kind, const CVector& p)
{
    switch (kind) {
    case 1:
        return t.box(1, 1, 1, p);
    case 2:
        return t.sphere(1, p);
    case 3:
        return t.boxTree(1, 1, 1, p);
    default:
        return t.cylinder(1, 2, V(0, 1, 0), p);
    }
}

TEST(MeshContacts, BallOnAFace)
{
    TestWorld t;
    CCollisionMesh* m = t.floorMesh(10, 0);
    m->Actualise(1);
    CPhysicObject* s = t.sphere(1, V(2, -0.9f, 3));
    (void)s;
    EXPECT_EQ(t.w->IsObjCollidingMesh(0, m, 1, 0), 1);
    ASSERT_EQ(t.w->Contacts[0].count, 1);
    const CContactPoint& c = t.w->Contacts[0].first->data;
    EXPECT_EQ(c.kind, 3);
    EXPECT_EQ(c.index / 16384, 0);
    EXPECT_NEAR(c.depth, 0.1f, 1e-5f);
    phys_test::expectNear(c.point, V(2, 0, 3), 1e-5f);
    phys_test::expectNear(c.normal, V(0, -1, 0), 1e-6f);
    t.w->Contacts[0].Free();
    t.w->Objects[0]->Position = V(2, 0.5f, 3);  // centre behind the face
    EXPECT_EQ(t.w->IsObjCollidingMesh(0, m, 1, 0), 0);
    EXPECT_EQ(t.w->Contacts[0].count, 0);
}

// A box, a box tree, a sphere and a cylinder come to rest on a static mesh as on the plane at the
// same height.
TEST(MeshContacts, RestingOnAMeshAsOnAPlane)
{
    for (int kind = 1; kind <= 4; kind++) {
        float rest[2];
        for (int onMesh = 0; onMesh < 2; onMesh++) {
            TestWorld t;
            if (onMesh) t.floorMesh(20, 0);
            else t.w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f);
            CPhysicObject* b = shape(t, kind, V(0.3f, -4, 0.2f));
            TestWorld::dynamic(b);
            t.step(300);
            rest[onMesh] = b->Position.y;
            const CVector p = b->Position;
            t.step(300);
            EXPECT_LT(std::sqrt(vdist2(p, b->Position)), 0.02f) << "kind " << kind << " mesh " << onMesh;
        }
        EXPECT_NEAR(rest[0], -1.0f, 0.06f) << "kind " << kind;
        EXPECT_NEAR(rest[1], rest[0], 0.06f) << "kind " << kind;
    }
}

TEST(MeshContacts, FastSphereDoesNotTunnel)
{
    for (float speed : {30.0f, 120.0f, 400.0f}) {
        TestWorld t;
        t.w->SetGravity(0);
        t.floorMesh(20, 0);  // one thin square, two triangles
        CPhysicObject* s = t.sphere(0.2f, V(0.5f, -3, 0.3f));
        s->Velocity = V(0, speed, 0);
        s->AwakeCount = 1;
        t.step(20);
        EXPECT_LT(s->Position.y, 0.0f) << speed;  // still in front of the face
        EXPECT_LE(s->Velocity.y, 0.1f * speed) << speed;
    }
}

// Three boxes stacked on a floor and on a mesh stay up and level when they are aligned. A stack
// set off by 1% of a box's width topples: the per-body impulses of unevenly spread contacts do not
// cancel each other's turning (the known weak spot of this solver; see the report).
TEST(MeshContacts, StackedBoxes)
{
    for (int mesh = 0; mesh < 2; mesh++) {
        TestWorld t;
        if (mesh) t.floorMesh(20, 0);
        else t.w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f);
        CPhysicObject* b[3];
        for (int i = 0; i < 3; i++) {
            b[i] = t.box(1, 1, 1, V(0, -1.0f - 2.02f * i, 0));
            TestWorld::dynamic(b[i]);
        }
        float worst = 0.0f;
        for (int s = 0; s < 300; s++) {
            t.step();
            for (CPhysicObject* x : b) {
                // Tilt: the angle of the box's y axis from the vertical.
                CMatrix R = x->ActualOrientationMatrix();
                worst = std::fmax(worst, std::acos(std::fmin(1.0f, std::fabs(R.m[1][1]))));
            }
        }
        EXPECT_LT(worst, 0.01f) << mesh;
        EXPECT_NEAR(b[2]->Position.y, -5.0f, 0.05f) << mesh;
    }
}

}  // namespace
