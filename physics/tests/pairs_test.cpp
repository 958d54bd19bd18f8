// Pair tests of boxes, box trees, cylinders and faces; the contract every pair test keeps,
// checked over random poses of every pair of shape kinds.
#include "cmake/test_paths.h"
#include "physics/physic.h"
#include "physics/tests/physicstest.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using phys_test::TestWorld;
using phys_test::V;

namespace {

// Matrices of every body, as the step leaves them before its passes.
void place(TestWorld& t)
{
    for (int i = 0; i < t.w->nObjects; i++) {
        CPhysicObject* b = t.w->Objects[i];
        b->Orientation = b->ActualOrientationMatrix();
        b->World = b->ActualMatrix();
        if (b->Mesh) b->Mesh->Calculate(&b->World, &b->Orientation);
        if (b->Partition)
            for (auto& c : b->Partition->cells) c.centreWorld = vmulPoint(c.centre, b->World);
    }
}

std::vector<CContactPoint> contacts(TestWorld& t, int slot)
{
    std::vector<CContactPoint> v;
    for (CElement<CContactPoint>* e = t.w->Contacts[slot].first; e; e = e->next) v.push_back(e->data);
    return v;
}

TEST(BoxTests, TwoBoxesAndABoxAndASphere)
{
    // Overlapping 0.5 along x: the four corners of the overlap, halfway between the faces, each
    // 0.5 deep, the normal from b toward a.
    TestWorld t;
    t.box(1, 1, 1, V(0, 0, 0));
    t.box(1, 1, 1, V(1.5f, 0, 0));
    place(t);
    EXPECT_EQ(t.w->IsCube1CollidingCube2(0, 1, 1, 0), 1);
    auto c = contacts(t, 0);
    ASSERT_EQ(c.size(), 4u);
    for (const CContactPoint& k : c) {
        EXPECT_NEAR(k.point.x, 0.75f, 1e-5f);
        EXPECT_NEAR(std::fabs(k.point.y), 1.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(k.point.z), 1.0f, 1e-5f);
        phys_test::expectNear(k.normal, V(-1, 0, 0), 1e-6f);
        EXPECT_NEAR(k.depth, 0.5f, 1e-5f);
        EXPECT_EQ(k.index, 1);
        EXPECT_EQ(k.kind, 2);
    }

    // Flush, one on the other: every corner lies on a border of the face below, and counts.
    TestWorld f;
    f.box(0.5f, 0.5f, 0.5f, V(0, 0, 0));
    f.box(0.5f, 0.5f, 0.5f, V(0, -1.0f, 0));
    place(f);
    EXPECT_EQ(f.w->IsCube1CollidingCube2(1, 0, 1, 0), 1);
    c = contacts(f, 0);
    ASSERT_EQ(c.size(), 4u);
    for (const CContactPoint& k : c) {
        phys_test::expectNear(k.normal, V(0, -1, 0), 1e-6f);
        EXPECT_NEAR(k.depth, 0.0f, 1e-5f);
    }

    // A small box inside a large one (off the large box's centre lines) is pushed out through
    // the nearer face.
    TestWorld u;
    u.box(3, 3, 3, V(0, 0, 0));
    u.box(0.5f, 0.5f, 0.5f, V(0.2f, 1.5f, 1.6f));
    place(u);
    EXPECT_EQ(u.w->IsCube1CollidingCube2(0, 1, 0, 0), 1);
    EXPECT_EQ(u.w->IsCube1CollidingCube2(0, 1, 1, 0), 1);
    c = contacts(u, 0);
    ASSERT_FALSE(c.empty());
    for (const CContactPoint& k : c) {
        phys_test::expectNear(k.normal, V(0, 0, -1), 1e-6f);
        EXPECT_NEAR(k.depth, 3.0f - 1.6f + 0.5f, 1e-4f);
    }
    u.w->Objects[1]->Position = V(10, 0, 0);
    EXPECT_EQ(u.w->IsCube1CollidingCube2(0, 1, 0, 0), 0);

    // A sphere 0.2 into a face: one contact at the box's surface point nearest its centre.
    TestWorld s;
    s.box(1, 1, 1, V(0, 0, 0));
    s.sphere(0.5f, V(1.3f, 0, 0));
    place(s);
    EXPECT_EQ(s.w->IsCube1CollidingSphere2(0, 1, 1, 0), 1);
    c = contacts(s, 0);
    ASSERT_EQ(c.size(), 1u);
    phys_test::expectNear(c[0].point, V(1, 0, 0), 1e-5f);
    phys_test::expectNear(c[0].normal, V(-1, 0, 0), 1e-5f);
    EXPECT_NEAR(c[0].depth, 0.2f, 1e-5f);
    EXPECT_EQ(s.w->IsSphere1CollidingCube2(1, 0, 1, 1), 1);
    c = contacts(s, 1);
    ASSERT_EQ(c.size(), 1u);
    phys_test::expectNear(c[0].normal, V(1, 0, 0), 1e-5f);
    EXPECT_EQ(c[0].index, 0);
    // Near an edge: toward the edge, not along a face normal.
    s.w->Objects[1]->Position = V(1.2f, 1.2f, 0);
    EXPECT_EQ(s.w->IsCube1CollidingSphere2(0, 1, 1, 3), 1);
    c = contacts(s, 3);
    ASSERT_EQ(c.size(), 1u);
    phys_test::expectNear(c[0].normal, V(-0.70710678f, -0.70710678f, 0), 1e-5f);
    // Sphere centre inside the box: out through the nearest face, as deep as that face is far
    // plus the radius.
    s.w->Objects[1]->Position = V(0.2f, 0.1f, 0);
    EXPECT_EQ(s.w->IsCube1CollidingSphere2(0, 1, 1, 2), 1);
    c = contacts(s, 2);
    ASSERT_EQ(c.size(), 1u);
    phys_test::expectNear(c[0].normal, V(-1, 0, 0), 1e-5f);
    EXPECT_NEAR(c[0].depth, 1.3f, 1e-5f);
}

TEST(PobTests, BoxNodes)
{
    TestWorld t;
    CPhysicObject* a = t.boxTree(1, 1, 1, V(0, 0, 0));
    CPhysicObject* b = t.boxTree(1, 1, 1, V(0, 0, 0));
    place(t);
    // Equal boxes at one place overlap through and through: they touch, and are pushed apart.
    EXPECT_EQ(t.w->IsPobClosing1CollidingPobClosing2(0, 1, a->Pob, b->Pob, 1, 0), 1);
    // A small box inside: it touches the box, the ball and the box body.
    CPhysicObject* small = t.boxTree(0.3f, 0.3f, 0.3f, V(0.1f, 0, 0));
    CPhysicObject* ball = t.sphere(0.3f, V(0.1f, 0.1f, 0));
    CPhysicObject* boxBody = t.box(0.3f, 0.3f, 0.3f, V(0.1f, 0, 0.1f));
    place(t);
    t.w->Contacts[0].Free();
    EXPECT_EQ(t.w->IsPobClosing1CollidingPobClosing2(0, 2, a->Pob, small->Pob, 1, 0), 1);
    EXPECT_GT(t.w->Contacts[0].count, 0);
    t.w->Contacts[0].Free();
    EXPECT_EQ(t.w->IsPobClosing1CollidingSphere2(0, 3, a->Pob, 0, 0), 1);
    EXPECT_EQ(t.w->IsPobClosing1CollidingCube2(0, 4, a->Pob, 0, 0), 1);
    CVector c = V(0, 0, 0);
    EXPECT_EQ(t.w->IsPobClosing1CollidingBall2(0, 3, a->Pob, c, 0.2f, 0, 0), 1);
    EXPECT_EQ(t.w->Contacts[0].count, 0);
    (void)ball, (void)boxBody;

    // A box resting on a larger one, its bottom face 0.05 under the top face: the four corners
    // of its bottom face, with the top face's normal.
    TestWorld u;
    CPhysicObject* base = u.boxTree(3, 1, 3, V(0, 0, 0));
    CPhysicObject* top = u.boxTree(1, 1, 1, V(0, -1.95f, 0));
    place(u);
    EXPECT_EQ(u.w->IsPobClosing1CollidingPobClosing2(1, 0, top->Pob, base->Pob, 1, 0), 1);
    ASSERT_EQ(contacts(u, 0).size(), 4u);
    for (float x : {-1.0f, 1.0f})
        for (float z : {-1.0f, 1.0f}) {
            bool found = false;
            for (const CContactPoint& k : contacts(u, 0))
                found = found || (vdist2(k.point, V(x, -0.975f, z)) < 1e-8f && vdist2(k.normal, V(0, -1, 0)) < 1e-10f &&
                                  std::fabs(k.depth - 0.05f) < 1e-5f);
            EXPECT_TRUE(found) << x << " " << z;
        }

    // A ball over the middle of the +axis2 face: one contact, at the foot of the perpendicular.
    TestWorld v;
    CPhysicObject* box = v.boxTree(1, 1, 1, V(0, 0, 0));
    v.sphere(0.5f, V(0, 1.3f, 0));
    place(v);
    EXPECT_EQ(v.w->IsPobClosing1CollidingSphere2(0, 1, box->Pob, 1, 3), 1);
    auto k = contacts(v, 3);
    ASSERT_EQ(k.size(), 1u);
    phys_test::expectNear(k[0].normal, V(0, -1, 0), 1e-5f);
    phys_test::expectNear(k[0].point, V(0, 1, 0), 1e-5f);
    EXPECT_NEAR(k[0].depth, 0.2f, 1e-5f);
    EXPECT_NEAR(v.w->CollideValue[3], 0.2f, 1e-5f);  // written for closing boxes, per slot
    box->Pob->type = 1;
    v.w->CollideValue[3] = -7;
    v.w->IsPobClosing1CollidingSphere2(0, 1, box->Pob, 0, 3);
    EXPECT_EQ(v.w->CollideValue[3], -7.0f);  // not for tree nodes
    box->Pob->type = 2;

    // A zero half size: defined results, never NaN.
    box->Pob->upper[1] = 0.0f;
    for (int record : {0, 1}) v.w->IsPobClosing1CollidingSphere2(0, 1, box->Pob, record, 4);
    for (const CContactPoint& q : contacts(v, 4)) {
        EXPECT_FALSE(q.normal.isNan());
        EXPECT_FALSE(q.point.isNan());
    }
    EXPECT_FALSE(std::isnan(v.w->CollideValue[4]));
}

TEST(PobTests, FacesAndWalks)
{
    TestWorld t;
    CObject3D* floor = new CObject3D;
    floor->Plane(10);
    t.meshes.push_back(floor);
    floor->Calculate();
    CFace* face = &floor->Faces[0];
    face->tag = 7 * 16384;
    ASSERT_LT(face->NormCalc.y, -0.99f);  // the square faces up (-y)
    CPhysicObject* b = t.boxTree(1, 1, 1, V(2, -0.9f, 2));
    place(t);
    EXPECT_EQ(t.w->TrivialTestPobFace(0, b->Pob, face), 1);
    EXPECT_EQ(t.w->IsPobClosingCollidingFace(0, b->Pob, face, 1, 0), 1);
    auto c = contacts(t, 0);
    int deep = 0;
    for (const CContactPoint& k : c) {
        EXPECT_EQ(k.kind, 3);
        EXPECT_EQ(k.index, 7 * 16384);
        phys_test::expectNear(k.normal, face->NormCalc, 0);
        if (std::fabs(k.depth - 0.1f) < 1e-4f) deep++;
    }
    EXPECT_EQ(deep, (int)c.size());
    EXPECT_GE(c.size(), 2u);  // the corners of the bottom face over this triangle
    b->Position = V(2, 3, 2);  // wholly behind
    place(t);
    EXPECT_EQ(t.w->TrivialTestPobFace(0, b->Pob, face), 0);
    EXPECT_EQ(t.w->IsPobClosingCollidingFace(0, b->Pob, face, 1, 1), 0);
    b->Position = V(2, -1.0f, 2);  // one face exactly on the plane: touching counts, 0 deep
    place(t);
    t.w->Contacts[1].Free();
    EXPECT_EQ(t.w->IsPobClosingCollidingFace(0, b->Pob, face, 1, 1), 1);
    for (const CContactPoint& k : contacts(t, 1)) EXPECT_NEAR(k.depth, 0.0f, 1e-6f);

    // A multi node whose second chain box touches: the walk stops there, with its contacts only.
    TestWorld u;
    CPhysicObject* m = u.boxTree(3, 1, 1, V(0, 0, 0));
    CPOB* chain[3];
    for (int i = 0; i < 3; i++) {
        chain[i] = new CPOB;
        chain[i]->InitCube(2, 2, 2);
        chain[i]->centre = V(-2.0f + 2.0f * i, 0, 0);
        chain[i]->type = i == 2 ? 2 : 3;
    }
    chain[0]->child1 = chain[1];
    chain[1]->child1 = chain[2];
    m->Pob->type = 4;
    m->Pob->child1 = chain[0];
    CPhysicObject* q = u.boxTree(0.6f, 0.6f, 0.6f, V(0.5f, -1.5f, 0));
    place(u);
    EXPECT_EQ(u.w->IsPob1CollidingPob2(0, 1, m->Pob, q->Pob, 1, 0, 0), 1);
    for (const CContactPoint& k : contacts(u, 0)) EXPECT_GT(k.point.x, -1.0f);  // not the first box
    CPhysicObject* st = u.sphereTree(0.6f, V(0.5f, -1.5f, 0));
    place(u);
    u.w->Contacts[1].Free();
    EXPECT_EQ(u.w->IsPob1CollidingSphereTree2(0, 2, m->Pob, st->Tree->nNodes - 1, 1, 1), 1);

    // Swapped walks turn over exactly the contacts they append.
    for (int i = 0; i < 3; i++) u.w->NewContact(2)->normal = V(1, 2, 3);
    CPhysicObject* s = u.sphere(0.5f, V(0, 1.3f, 0));
    place(u);
    EXPECT_EQ(u.w->IsSphere1CollidingPob2(3, 0, m->Pob, 1, 2), 1);
    auto k = contacts(u, 2);
    ASSERT_GT(k.size(), 3u);
    for (size_t i = 0; i < 3; i++) phys_test::expectNear(k[i].normal, V(1, 2, 3), 0);
    for (size_t i = 3; i < k.size(); i++) {
        EXPECT_EQ(k[i].index, 0);
        EXPECT_GT(k[i].normal.y, 0.5f);  // toward the sphere, below the box (+y)
    }
    (void)s;
}

TEST(CylinderTests, BallsAndLimits)
{
    TestWorld t;
    t.cylinder(1, 2, V(0, 1, 0), V(0, 0, 0));  // caps at y = +-1
    t.sphere(0.5f, V(0, 0, 0));
    place(t);
    const struct {
        CVector p;
        float r;
        int hit;
    } cases[] = {
        {V(0, 1.4f, 0), 0.5f, 1},             // on the axis beyond E+ by less than r
        {V(0, 1.5f, 0), 0.5f, 0},             // by exactly r
        {V(1.49f, 1.49f, 0), 0.5f, 0},        // beyond the rim by more than r: apart
        {V(1.3f, 1.3f, 0), 0.5f, 1},          // within r of the rim
        {V(1.5f, 0, 0), 0.5f, 0},             // radial distance exactly R + r
        {V(1.4f, 0.2f, 0), 0.5f, 1},
    };
    for (const auto& c : cases) {
        CVector p = c.p;
        EXPECT_EQ(t.w->IsCylinder1CollidingBall2(0, 1, p, c.r, 0, 0), c.hit) << c.p.x << " " << c.p.y;
        EXPECT_EQ(t.w->Contacts[0].count, 0);
    }
    // Ball first: only the new contact is turned over; its normal points from the cylinder's
    // side toward the ball's centre, it names the cylinder and holds the overlap.
    for (int i = 0; i < 2; i++) t.w->NewContact(1)->normal = V(0, 0, 5);
    CVector p = V(1.4f, 0.2f, 0);
    EXPECT_EQ(t.w->IsBall1CollidingCylinder2(1, 0, p, 0.5f, 1, 1), 1);
    auto k = contacts(t, 1);
    ASSERT_EQ(k.size(), 3u);
    EXPECT_EQ(k[0].normal.z, 5.0f);
    phys_test::expectNear(k[2].normal, V(1, 0, 0), 1e-5f);
    EXPECT_NEAR(k[2].depth, 0.1f, 1e-5f);
    EXPECT_EQ(k[2].index, 0);
    // Coincident centres: a defined normal.
    CVector centre = V(0, 0, 0);
    EXPECT_EQ(t.w->IsCylinder1CollidingBall2(0, 1, centre, 0.5f, 1, 2), 1);
    EXPECT_FALSE(t.w->Contacts[2].first->data.normal.isNan());
    EXPECT_NEAR(t.w->Contacts[2].first->data.normal.Norme(), 1.0f, 1e-5f);
}

TEST(CylinderTests, CylindersBoxesFaces)
{
    // Parallel cylinders of radius 1 with axes 1.5 apart touch along their sides: a line from one
    // end of their common length to the other, overlapping by 0.5, normal from the second toward
    // the first; shifted by 1.9 along their axes, along what is left of their common length.
    TestWorld t;
    t.cylinder(1, 4, V(0, 1, 0), V(0, 0, 0));
    CPhysicObject* b = t.cylinder(1, 2, V(0, 1, 0), V(1.5f, 0, 0));
    struct Shift {
        float y, from, to;
    };
    int slot = 0;
    for (const Shift& c : {Shift{0, -1, 1}, Shift{1.9f, 0.9f, 2}}) {
        b->Position = V(1.5f, c.y, 0);
        place(t);
        EXPECT_EQ(t.w->IsCylinder1CollidingCylinder2(0, 1, 1, slot), 1);
        auto k = contacts(t, slot++);
        ASSERT_EQ(k.size(), 2u) << c.y;
        float lo = 1e9f, hi = -1e9f;
        for (const CContactPoint& p : k) {
            phys_test::expectNear(p.normal, V(-1, 0, 0), 1e-5f);
            EXPECT_NEAR(p.depth, 0.5f, 1e-4f);
            EXPECT_NEAR(p.point.x, 0.75f, 1e-4f);
            lo = std::fmin(lo, p.point.y);
            hi = std::fmax(hi, p.point.y);
        }
        EXPECT_NEAR(lo, c.from, 1e-4f) << c.y;
        EXPECT_NEAR(hi, c.to, 1e-4f) << c.y;
    }
    // Stacked end to end, 0.01 into each other: they rest on their discs (the rim of the smaller
    // one, at four points spread around it), the normal along the axes.
    b->Position = V(0, -2.99f, 0);
    place(t);
    EXPECT_EQ(t.w->IsCylinder1CollidingCylinder2(0, 1, 1, slot), 1);
    auto stacked = contacts(t, slot++);
    ASSERT_EQ(stacked.size(), 4u);
    for (const CContactPoint& p : stacked) {
        phys_test::expectNear(p.normal, V(0, 1, 0), 1e-5f);
        EXPECT_NEAR(p.depth, 0.01f, 1e-4f);
        EXPECT_NEAR(std::hypot(p.point.x, p.point.z), 1.0f, 1e-3f);
    }
    b->Position = V(0, -3.01f, 0);  // 0.01 apart
    place(t);
    EXPECT_EQ(t.w->IsCylinder1CollidingCylinder2(0, 1, 1, slot), 0);
    EXPECT_EQ(t.w->Contacts[slot++].count, 0);
    // Coincident centres: defined, never NaN.
    b->Position = V(0, 0, 0);
    place(t);
    EXPECT_EQ(t.w->IsCylinder1CollidingCylinder2(0, 1, 1, slot), 1);
    for (const CContactPoint& c : contacts(t, slot)) EXPECT_FALSE(c.normal.isNan());

    // Against a box 10 away: separated, nothing appended even when recording.
    TestWorld u;
    u.cylinder(1, 2, V(0, 1, 0), V(0, 0, 0));
    CPhysicObject* box = u.boxTree(1, 1, 1, V(10, 0, 0));
    place(u);
    EXPECT_EQ(u.w->IsCylinder1CollidingPob2(0, 1, box->Pob, 1, 0), 0);
    EXPECT_EQ(u.w->Contacts[0].count, 0);
    // Standing upright on the middle of a larger box, its bottom cap a little under the top face.
    TestWorld v;
    CPhysicObject* base = v.boxTree(3, 3, 3, V(0, 0, 0));
    v.cylinder(1, 2, V(0, -1, 0), V(0, -3.9f, 0));
    place(v);
    EXPECT_EQ(v.w->IsCylinder1CollidingPobClosing2(1, 0, base->Pob, 1, 0), 1);
    EXPECT_EQ(v.w->IsPobClosing1CollidingCylinder2(0, 1, base->Pob, 1, 1), 1);
    auto c1 = contacts(v, 0), c2 = contacts(v, 1);
    ASSERT_EQ(c1.size(), c2.size());
    for (size_t i = 0; i < c1.size(); i++) {
        phys_test::expectNear(c2[i].normal, V(-c1[i].normal.x, -c1[i].normal.y, -c1[i].normal.z), 0);
        EXPECT_EQ(c2[i].index, 1);
    }

    // Cylinder against a face: lying flat 0.5 deep; standing 0.2 deep.
    TestWorld w;
    CObject3D* floor = new CObject3D;
    floor->Plane(20);
    w.meshes.push_back(floor);
    floor->Calculate();
    CPhysicObject* lying = w.cylinder(1, 4, V(1, 0, 0), V(3, -0.5f, 3));
    place(w);
    CFace* f = nullptr;
    for (int i = 0; i < floor->nFaces && !f; i++)
        if (phys_test::insideTriangle(floor, i, V(3, 0, 3))) f = &floor->Faces[i];
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(w.w->IsCylinderCollidingFace(0, f, 1, 0), 1);
    auto fc = contacts(w, 0);
    ASSERT_EQ(fc.size(), 1u);
    EXPECT_NEAR(fc[0].depth, 0.5f, 1e-5f);
    phys_test::expectNear(fc[0].point, V(3, 0, 3), 1e-5f);
    lying->CylinderAxis = V(0, 1, 0);
    lying->Length = 2;
    lying->Position = V(3, -0.8f, 3);
    place(w);
    EXPECT_EQ(w.w->IsCylinderCollidingFace(0, f, 1, 1), 1);
    ASSERT_EQ(w.w->Contacts[1].count, 1);
    EXPECT_NEAR(w.w->Contacts[1].first->data.depth, 0.4f, 1e-5f);
    lying->Position = V(3, 0, 3);  // centre on the plane
    place(w);
    EXPECT_EQ(w.w->IsCylinderCollidingFace(0, f, 1, 2), 0);
}

TEST(FaceTests, TrianglesAndSweeps)
{
    TestWorld t;
    // Two boxes of half size 1 sunk 1.5 into each other along every axis: every contact along one
    // face axis toward a, 1.5 deep.
    CPhysicObject* a = t.meshBody(1, V(0, 0, 0), true);
    CPhysicObject* b = t.meshBody(1, V(0.5f, 0.5f, 0.5f), true);
    place(t);
    EXPECT_EQ(t.w->IsObject1CollidingObject2(0, 1, 1, 0), 1);
    const std::vector<CContactPoint> found = contacts(t, 0);
    ASSERT_FALSE(found.empty());
    for (const CContactPoint& k : found) {
        EXPECT_EQ(k.kind, 2);
        EXPECT_EQ(k.index, 1);
        EXPECT_NEAR(k.depth, 1.5f, 1e-5f);
        phys_test::expectNear(k.normal, found[0].normal, 0.0f);
    }
    EXPECT_NEAR(vdot(found[0].normal, V(-1, -1, -1)), 1.0f, 1e-5f);
    b->Position = V(5, 0, 0);
    place(t);
    EXPECT_EQ(t.w->IsObject1CollidingObject2(0, 1, 1, 1), 0);
    EXPECT_EQ(t.w->Contacts[1].count, 0);
    (void)a;

    // The sweep of a fast body through a thin face puts it back one radius in front.
    CObject3D* wall = new CObject3D;
    wall->Plane(10);
    t.meshes.push_back(wall);
    wall->Calculate();
    CPhysicObject* s = t.sphere(0.2f, V(0, 0.5f, 0));
    s->PrevPosition = V(0, -0.5f, 0);
    s->Predicted = V(0, 0.5f, 0);
    CFace* f = &wall->Faces[0];
    for (int i = 0; i < wall->nFaces; i++)
        if (phys_test::insideTriangle(wall, i, V(0.1f, 0, 0.1f))) f = &wall->Faces[i];
    EXPECT_EQ(t.w->PropGenEdgeCollisionFace(2, f, 3, 5, 1, 2), 1);
    phys_test::expectNear(s->Position, V(0, -0.2f, 0), 1e-5f);
    s->Predicted = s->PrevPosition;  // no direction: no sweep
    EXPECT_EQ(t.w->PropGenEdgeCollisionFace(2, f, 3, 5, 1, 2), 0);
}

// Every shape kind at a random pose near another: the contract of every pair test.
TEST(PairContract, RandomPoses)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), ang(-180.0f, 180.0f);
    const int rounds = KESTOMAR_SANITIZED ? 6 : 25;
    for (int round = 0; round < rounds; round++) {
        TestWorld t;
        std::vector<CPhysicObject*> b;
        for (int kind = 1; kind <= 6; kind++) {
            for (int copy = 0; copy < 2; copy++) {
                CVector p = V(u(rng) * 0.8f, u(rng) * 0.8f, u(rng) * 0.8f);
                CPhysicObject* body = kind == 1   ? t.box(0.5f, 0.4f, 0.6f, p)
                                      : kind == 2 ? t.sphere(0.5f, p)
                                      : kind == 3 ? t.boxTree(0.5f, 0.3f, 0.4f, p)
                                      : kind == 4 ? t.sphereTree(0.5f, p)
                                      : kind == 5 ? t.cylinder(0.4f, 1.0f, V(u(rng), u(rng), 1), p)
                                                  : t.meshBody(0.5f, p, copy == 1);
                body->SetEulerOrientation(ang(rng), ang(rng), ang(rng));
                b.push_back(body);
            }
        }
        place(t);
        const int n = (int)b.size();
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                if (i == j) continue;
                SCOPED_TRACE(testing::Message() << "round " << round << " kinds " << b[i]->Type << "," << b[j]->Type);
                // Three earlier contacts: never touched.
                t.w->Contacts[5].Free();
                for (int k = 0; k < 3; k++) t.w->NewContact(5)->normal = V(7, 8, 9);
                EXPECT_GE(t.w->IsObj1CollidingObj2(i, j, 0, 5), 0);
                ASSERT_EQ(t.w->Contacts[5].count, 3);  // record 0 appends nothing
                t.w->IsObj1CollidingObj2(i, j, 1, 5);
                auto k = contacts(t, 5);
                for (int m = 0; m < 3; m++) phys_test::expectNear(k[m].normal, V(7, 8, 9), 0);
                for (size_t m = 3; m < k.size(); m++) {
                    EXPECT_FALSE(k[m].normal.isNan());
                    EXPECT_FALSE(k[m].point.isNan());
                    EXPECT_FALSE(std::isnan(k[m].depth));
                    EXPECT_EQ(k[m].kind, 2);
                    EXPECT_EQ(k[m].index, j);
                }
            }
        // Swapped tests turn over exactly the contacts of the test they reuse.
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                if (i == j) continue;
                const int ti = b[i]->Type, tj = b[j]->Type;
                t.w->Contacts[6].Free();
                t.w->Contacts[7].Free();
                int direct = -1, swapped = -1;
                if (ti == 2 && tj == 5) {
                    swapped = t.w->IsObj1CollidingObj2(i, j, 1, 6);
                    direct = t.w->IsCylinder1CollidingBall2(j, i, b[i]->Position, b[i]->Radius, 1, 7);
                } else if (ti == 1 && tj == 3) {
                    swapped = t.w->IsObj1CollidingObj2(i, j, 1, 6);
                    direct = t.w->IsPob1CollidingCube2(j, i, b[j]->Pob, 1, 7);
                } else if (ti == 2 && tj == 3) {
                    swapped = t.w->IsObj1CollidingObj2(i, j, 1, 6);
                    direct = t.w->IsPob1CollidingSphere2(j, i, b[j]->Pob, 1, 7);
                } else if (ti == 4 && tj == 3) {
                    swapped = t.w->IsObj1CollidingObj2(i, j, 1, 6);
                    direct = t.w->IsPob1CollidingSphereTree2(j, i, b[j]->Pob, b[i]->Tree->nNodes - 1, 1, 7);
                } else {
                    continue;
                }
                EXPECT_EQ(swapped, direct);
                auto s = contacts(t, 6), d = contacts(t, 7);
                ASSERT_EQ(s.size(), d.size());
                for (size_t m = 0; m < s.size(); m++) {
                    phys_test::expectNear(s[m].normal, V(-d[m].normal.x, -d[m].normal.y, -d[m].normal.z), 0);
                    phys_test::expectNear(s[m].point, d[m].point, 0);
                    EXPECT_EQ(s[m].index, j);
                }
            }
    }
}

TEST(Relaxation, PushesAndSpeeds)
{
    TestWorld t;
    CPhysicObject* a = t.sphere(1, V(0, 0, 0));
    CPhysicObject* b = t.sphere(1, V(1.5f, 0, 0));
    place(t);
    t.w->ApproximateTimeCollision(0, 1);
    EXPECT_NEAR(a->Position.x, -0.5f / 256.0f, 1e-6f);
    EXPECT_NEAR(b->Position.x, 1.5f + 0.5f / 256.0f, 1e-6f);
    b->Position = V(1.99f, 0, 0);
    a->Position = V(0, 0, 0);
    t.w->ApproximateTimeCollision(0, 1);
    EXPECT_EQ(a->Position.x, 0.0f);

    TestWorld u;
    CPhysicObject* p = u.box(1, 1, 1, V(0, 0, 0));
    CPhysicObject* q = u.box(1, 1, 1, V(2.5f, 0.5f, 0));  // apart along x
    place(u);
    u.w->ApproximateTimeCollision(0, 1);
    EXPECT_EQ(p->Position.x, 0.0f);
    EXPECT_EQ(q->Position.x, 2.5f);

    CVector v = V(10, 0, 0), w = V(0, 0, 0);
    EXPECT_FALSE(t.w->IsObjVelocityTooHigh(0, 0.1f, v, w));
    EXPECT_TRUE(t.w->IsObjVelocityTooHigh(0, 0.11f, v, w));
    CPhysicObject* st = t.sphereTree(1, V(0, 5, 0));
    int leaf = -1;
    for (int i = 0; i < st->Tree->nNodes && leaf < 0; i++)
        if (st->Tree->nodes[i].level == 1) leaf = i;
    ASSERT_GE(leaf, 0);
    CVector fast = V(st->Tree->nodes[leaf].radius * 1.2f, 0, 0);
    EXPECT_TRUE(t.w->IsSphereTreeVelocityTooHigh(2, leaf, 1.0f, fast, w));
    EXPECT_TRUE(t.w->IsSphereTreeVelocityTooHigh(2, st->Tree->nNodes - 1, 1.0f, fast, w));
    CVector slow = V(st->Tree->nodes[leaf].radius * 0.001f, 0, 0);
    EXPECT_FALSE(t.w->IsSphereTreeVelocityTooHigh(2, st->Tree->nNodes - 1, 1.0f, slow, w));
}

}  // namespace
