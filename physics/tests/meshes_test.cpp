// Bodies against static collision meshes, and stacks of box bodies.
#include "physics/physic.h"
#include "physics/tests/physicstest.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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

// A sphere meets the faces of a mesh four at a time: the contacts are those of the faces taken
// one by one (same points, normals and depths, bit for bit, in the same order), on a bumpy grid
// with spheres above, on and in it, against the edges and corners of its faces.
TEST(MeshContacts, SpheresMeetFacesAsOneByOne)
{
    TestWorld t;
    const int nx = 12, nz = 9;
    CObject3D* o = new CObject3D;
    o->Init((nx + 1) * (nz + 1), 2 * nx * nz);
    auto id = [&](int i, int j) { return j * (nx + 1) + i; };
    for (int j = 0; j <= nz; j++)
        for (int i = 0; i <= nx; i++) {
            o->Vertices[id(i, j)].Stok = V(((float)i - 6.0f) * 0.8f, 0.3f * std::sin(1.3f * (float)i) * std::cos(0.9f * (float)j),
                                           ((float)j - 4.5f) * 0.8f);
            o->Vertices[id(i, j)].Map.Init(0, 0);
        }
    int f = 0;
    for (int j = 0; j < nz; j++)
        for (int i = 0; i < nx; i++) {
            o->Faces[f++].Init(id(i, j + 1), id(i + 1, j + 1), id(i + 1, j));
            o->Faces[f++].Init(id(i, j + 1), id(i + 1, j), id(i, j));
        }
    for (int k = 0; k < o->nFaces; k++) o->Faces[k].tag = o->Faces[k].nT = 0;
    o->SetFaces();
    o->CalculateNormals(-1);
    t.meshes.push_back(o);
    CCollisionMesh* m = t.w->AddMesh(o, 0.3f, 0.3f, 4);
    m->Static = 1;
    m->Actualise(1);
    CPhysicObject* s = t.sphere(0.5f, V(0, 0, 0));
    s->Velocity = V(0, 0, 0);  // no sweep of the path
    int touching = 0, contacts = 0;
    for (int k = 0; k < 400; k++) {
        const float r = 0.15f + 0.9f * (float)(k % 7) / 6.0f;
        s->InitRadius(r);
        s->Position = V(4.5f * std::sin(0.37f * (float)k), -0.4f * r * (float)(k % 5) + 0.3f * std::cos(0.7f * (float)k),
                        3.4f * std::cos(0.53f * (float)k));
        t.w->Contacts[0].Free();
        t.w->Contacts[1].Free();
        const int hit = t.w->IsObjCollidingMesh(0, m, 1, 0);
        // One by one, as the faces come from the mesh's tree.
        CVector p = s->Position;
        int expected = 0;
        const std::vector<int>* faces = m->Bsp.GetSlotFaces(p, s->Radius, m->Mat, 1);
        if (faces && t.w->IsPobSphere(p, s->Radius, m->Extent, m->Mat, m->Radius))
            for (const int fi : *faces) {
                CFace* g = &o->Faces[fi];
                if (!(vdot(g->NormCalc, p) - vdot(g->NormCalc, g->p0->Calc) > 0.0f)) continue;
                expected += t.w->IsBallCollidingFace(p, s->Radius, g, 1, 1);
            }
        SCOPED_TRACE(k);
        EXPECT_EQ(hit, expected > 0 ? 1 : 0);
        ASSERT_EQ(t.w->Contacts[0].count, t.w->Contacts[1].count);
        const CElement<CContactPoint>* a = t.w->Contacts[0].first;
        for (const CElement<CContactPoint>* b = t.w->Contacts[1].first; b; a = a->next, b = b->next) {
            const float got[7] = {a->data.depth, a->data.point.x, a->data.point.y, a->data.point.z,
                                  a->data.normal.x, a->data.normal.y, a->data.normal.z};
            const float want[7] = {b->data.depth, b->data.point.x, b->data.point.y, b->data.point.z,
                                   b->data.normal.x, b->data.normal.y, b->data.normal.z};
            EXPECT_EQ(std::memcmp(got, want, sizeof got), 0);
            EXPECT_EQ(a->data.kind, b->data.kind);
            EXPECT_EQ(a->data.index, b->data.index);
        }
        touching += hit;
        contacts += t.w->Contacts[0].count;
    }
    // Both outcomes occur, and spheres meeting several faces.
    EXPECT_GT(touching, 50);
    EXPECT_LT(touching, 400);
    EXPECT_GT(contacts, touching);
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

// Two bodies of full meshes (both kind 6) that meet take their contacts along the axis of the
// least overlap, the normal toward the first body: a box sunk 0.05 into the one below it, set off
// sideways, is held up at every crossing, the crossings of the side faces' planes too. Boxes of
// full meshes then stack as boxes do: two, and a column of five, aligned and each set off by a
// tenth of a width, stand for 300 steps, each on the one below.
TEST(MeshContacts, FullMeshBoxesStack)
{
    {
        TestWorld t;
        t.meshBody(0.5f, V(0, -0.5f, 0), true);
        t.meshBody(0.5f, V(0.1f, -1.45f, 0.05f), true);
        for (int i = 0; i < t.w->nObjects; i++) {
            CPhysicObject* b = t.w->Objects[i];
            b->Orientation = b->ActualOrientationMatrix();
            b->World = b->ActualMatrix();
            b->Mesh->Calculate(&b->World, &b->Orientation);
            for (auto& c : b->Partition->cells) c.centreWorld = vmulPoint(c.centre, b->World);
        }
        ASSERT_EQ(t.w->IsObj1CollidingObj2(0, 1, 1, 0), 1);
        ASSERT_GT(t.w->Contacts[0].count, 0);
        for (CElement<CContactPoint>* e = t.w->Contacts[0].first; e; e = e->next) {
            phys_test::expectNear(e->data.normal, V(0, 1, 0), 1e-5f);  // toward the lower box
            EXPECT_NEAR(e->data.depth, 0.05f, 1e-4f);
            EXPECT_EQ(e->data.kind, 2);
            EXPECT_EQ(e->data.index, 1);
        }
    }
    for (int count : {2, 5})
        for (float offset : {0.0f, 0.1f}) {
            SCOPED_TRACE(testing::Message() << count << " boxes set off by " << offset);
            TestWorld t;
            t.w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f);
            std::vector<CPhysicObject*> b;
            for (int i = 0; i < count; i++) {
                b.push_back(t.meshBody(0.5f, V(offset * (float)i, -0.5f - 1.0f * (float)i, 0), true));
                TestWorld::dynamic(b.back());
            }
            t.step(300);
            for (int i = 0; i < count; i++) {
                EXPECT_NEAR(b[(size_t)i]->Position.y, -0.5f - 1.0f * (float)i, 0.01f) << i;
                EXPECT_NEAR(b[(size_t)i]->Position.x, offset * (float)i, 0.01f) << i;
                EXPECT_NEAR(b[(size_t)i]->Position.z, 0.0f, 0.01f) << i;
            }
        }
}

}  // namespace
