/*
 * Drives the physics world through its public calls and reads its counters, arrays and return
 * values back directly. Each test builds its own TestWorld, so slot numbers start from zero and
 * can be written out as constants. The log and the FIXED body are shared by the whole program, so
 * tests that touch them put them back. Refusals are checked twice: by the returned value, and by
 * the state that must not have changed.
 */
#include "physics/physic.h"
#include "physics/tests/physicstest.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

using phys_test::TestWorld;
using phys_test::V;

namespace {

TEST(World, AddingAndRemovingBodies)
{
    TestWorld t;
    t.w->FloorLevel = 0.0f;
    CPhysicObject* small = t.sphere(1, V(0, 0, 0));
    EXPECT_EQ(small->Support, nullptr);
    EXPECT_GE(t.w->FloorLevel, 10.0f);
    // By position, jointed is nearer to top than big is (0.5 against 2.5) and also larger (5
    // against 3), so only its joint flag can explain why big is chosen.
    CPhysicObject* big = t.sphere(3, V(0, 5, 0));
    CPhysicObject* jointed = t.sphere(5, V(0, 2, 0));
    jointed->Jointed = true;
    CPhysicObject* top = t.sphere(1, V(0, 2.5f, 0));  // overlaps all three
    EXPECT_EQ(top->Support, big);                      // the largest, jointed bodies excluded
    EXPECT_EQ(t.w->nObjects, 4);

    // The slots hold small, big, jointed, top as 0 to 3. Removing slot 1 brings top down from 3
    // while jointed stays at 2, so an index kept across a removal may be stale. Support must be
    // cleared too, or top would go on pointing at a body that has left the world.
    t.w->delTemporary(big);
    EXPECT_EQ(t.w->nObjects, 3);
    EXPECT_EQ(t.w->Objects[1], top);  // the last body moves into the freed slot
    EXPECT_EQ(top->Index, 1);
    EXPECT_EQ(top->Support, nullptr);
    t.w->delTemporary(big);  // absent: nothing
    EXPECT_EQ(t.w->nObjects, 3);
    EXPECT_TRUE(t.w->isTemporary(jointed));
    EXPECT_EQ(t.w->numTemporary(small), 0);
    EXPECT_EQ(t.w->IndexProp(big), -1);
}

TEST(World, SettingsThatWouldSpreadNaNAreRefused)
{
    TestWorld t;
    PH_ClearLog();
    for (float g : {NAN, INFINITY, 1e30f}) EXPECT_FALSE(t.w->SetGravity(g));
    for (float dt : {NAN, INFINITY, -0.1f, 1e9f}) EXPECT_FALSE(t.w->SetTimeInterval(dt));
    EXPECT_FALSE(t.w->SetIterations(1 << 30));
    // None of the calls above was accepted, so these are still the values the world started with.
    EXPECT_EQ(t.w->Gravity, 9.81f);
    EXPECT_EQ(t.w->TimeInterval, 0.035f);
    EXPECT_EQ(t.w->Iterations, 10);
    EXPECT_EQ(t.w->AddPlan(0, 0, 0, 0, 0.3f, 0.3f), -1);   // no normal
    EXPECT_EQ(t.w->AddPlan(NAN, -1, 0, 0, 0.3f, 0.3f), -1);
    EXPECT_EQ(t.w->AddPlan(0, -1, 0, NAN, 0.3f, 0.3f), -1);
    EXPECT_EQ(t.w->AddPlan(0, -1, 0, 0, NAN, 0.3f), -1);
    EXPECT_EQ(t.w->AddPlanWater(0, 0, 0, 0, 1.0f, 0.3f), -1);
    EXPECT_EQ(t.w->nPlans, 0);
    // An accepted radius goes in first, so the check after the loop has a known value to find.
    // 1e-11 is positive and still refused: being above zero is not enough.
    t.w->SetConstantsSPH(0.4f);
    for (float h : {1e-11f, 0.0f, -1.0f, NAN, INFINITY}) t.w->SetConstantsSPH(h);
    EXPECT_EQ(t.w->SphRadius, 0.4f);
    t.w->ParticlesInit(4);
    CVector bad = V(0, NAN, 0), ok = V(0, -2, 0), still = V(0, 0, 0), fast = V(INFINITY, 0, 0);
    EXPECT_FALSE(t.w->ParticlesAdd(bad, still, 1.0f, false));
    EXPECT_FALSE(t.w->ParticlesAdd(ok, fast, 1.0f, false));
    EXPECT_FALSE(t.w->ParticlesAdd(ok, still, 1.0f, NAN, false));
    EXPECT_TRUE(t.w->ParticlesAdd(ok, still, 1.0f, false));
    CPhysicObject* b = t.sphere(1, V(0, -3, 0));
    EXPECT_FALSE(b->SetMass(NAN));
    // The refused calls add up to 22: 8 settings, 5 planes, 5 radii, 3 particles and 1 mass. The
    // bound is looser than that.
    EXPECT_GT(Log_Physic.count, 15);  // every refusal is logged
    // What was kept steps without NaN.
    t.w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f);
    t.w->ParticleStep = 1.0f;
    TestWorld::dynamic(b);
    t.step(50);
    EXPECT_FALSE(b->Position.isNan());
    EXPECT_FALSE(b->Velocity.isNan());
    // One particle was accepted, and the refused ones took no slot, so it is at index 0.
    EXPECT_FALSE(t.w->Particles[0].Pos.isNan());
    PH_ClearLog();
}

TEST(World, CapacitiesAreRefused)
{
    TestWorld t;
    CPhysicObject b;
    b.IsASphere();
    b.InitRadius(0);  // no support search work
    for (int i = 0; i < CPhysic::MAX_OBJECTS; i++) ASSERT_EQ(t.w->NewObject(&b), i);
    EXPECT_EQ(t.w->NewObject(&b), -1);
    EXPECT_EQ(t.w->nObjects, CPhysic::MAX_OBJECTS);
    // b is declared after t and so is destroyed before it. With the count at zero, the world's
    // teardown does not walk slots filled from a dead local.
    t.w->nObjects = 0;

    for (int i = 0; i < CPhysic::MAX_PLANS; i++) ASSERT_EQ(t.w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f), i);
    EXPECT_EQ(t.w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f), -1);
    EXPECT_EQ(t.w->nPlans, CPhysic::MAX_PLANS);
    PH_ClearLog();
}

TEST(World, PlanesAndWater)
{
    TestWorld t;
    EXPECT_EQ(t.w->AddPlanWater(0, -2, 0, 5, 2, 0.5f), 0);
    EXPECT_EQ(t.w->AddPlan(0, -2, 0, 5, 2, 0.5f), 1);
    // The 2 passed in is stored as -2: the sign marks water. A solid plane therefore has to be
    // clamped to 0 to 1, as a negative restitution would turn it into water.
    EXPECT_EQ(t.w->PlanResponse[0], -2.0f);  // water keeps its value
    EXPECT_EQ(t.w->PlanResponse[1], 1.0f);   // a solid plane's restitution is at most 1
    EXPECT_EQ(t.w->AddPlan(0, -1, 0, 0, -0.5f, 0.5f), 2);
    EXPECT_EQ(t.w->PlanResponse[2], 0.0f);   // and at least 0: AddPlan makes no water
    EXPECT_EQ(t.w->PlanFriction[0], 0.5f);
    // The normal (0, -2, 0) has length 2, and d is divided by it as well (5 / 2 = 2.5); scaling
    // the normal alone would move the plane.
    EXPECT_FLOAT_EQ(t.w->Plans[1].b, -1.0f);  // normalised
    EXPECT_FLOAT_EQ(t.w->Plans[1].d, 2.5f);
    t.w->ResetScenePlanes();
    EXPECT_EQ(t.w->nPlans, 0);
}

TEST(World, MeshesAndClearing)
{
    TestWorld t;
    CObject3D* o = new CObject3D;
    o->Cube2(2, 2, 2);
    o->Coo = V(0, 3, 0);
    CCollisionMesh* m = t.w->AddMesh(o, 0.3f, 0.2f, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(t.w->nMeshes, 1);
    EXPECT_EQ(o->Modified, 0);
    // Centre height 3, plus half of the cube's height of 2, plus a margin of 10.
    EXPECT_FLOAT_EQ(t.w->FloorLevel, 3.0f + 1.0f + 10.0f);
    phys_test::expectNear(m->CurCoo, V(0, 3, 0), 0);
    // Both positions start equal, so a mesh just added shows no movement between them.
    phys_test::expectNear(m->PrevCoo, V(0, 3, 0), 0);
    CObject3D* o2 = o->Duplicate2();
    t.w->AddMesh(o2, 0.3f, 0.2f, 1);
    for (int i = 0; i < o2->nFaces; i++) EXPECT_EQ(o2->Faces[i].tag, 16384);

    // Joints to the fixed world: Reset frees the chain and never FIXED.
    CPhysicJoint* j = new CPhysicJoint;
    j->Type = JOINT_FIXED;
    j->Obj2 = &FIXED;
    // FIXED now carries the same mark as the allocated anchor below, so the flag alone cannot
    // decide which body to delete.
    FIXED.Anchored = true;
    CPhysicJoint* k = new CPhysicJoint;
    k->Obj2 = new CPhysicObject;
    k->Obj2->Anchored = true;  // an anchor made for the chain: freed with it
    j->Next = k;
    // Only the head of the chain takes a slot; k is reached through Next.
    t.w->Joints[t.w->nJoints++] = j;
    t.w->Free();
    EXPECT_EQ(t.w->nJoints, 0);
    EXPECT_EQ(t.w->nMeshes, 0);
    EXPECT_EQ(t.w->FloorLevel, -100000.0f);
    EXPECT_EQ(t.w->Particles, nullptr);
    FIXED.Anchored = false;
    // The world has let go of the meshes but not deleted their objects, which the test still owns.
    for (CObject3D* x : {o, o2}) {
        x->Free();
        delete x;
    }
}

TEST(World, AnchorSharedByChainsIsFreedOnce)
{
    // Two chains, and two records of one chain, naming one anchor body: each teardown (Reset,
    // ResetObjsArray, the destructor) deletes it once (the sanitizer build catches a second).
    for (int teardown = 0; teardown < 3; teardown++) {
        TestWorld t;
        CPhysicObject* a = t.sphere(1, V(0, 0, 0));
        CPhysicObject* anchor = new CPhysicObject;
        anchor->Anchored = true;
        CPhysicJoint* first = t.w->AddBaseJoint(a, anchor, V(0, 0, 0), V(0, 0, 0));
        // This adds a second record to the first chain; the ball joint below starts another chain,
        // so three records name the anchor.
        first->AddJoint(a, anchor, V(1, 0, 0), V(1, 0, 0));
        ASSERT_NE(t.w->AddBaseJointBall(a, anchor, V(0, 1, 0), V(0, 1, 0)), nullptr);
        if (teardown == 0) t.w->Reset();
        else if (teardown == 1) t.w->ResetObjsArray();
        else t.w.reset(new CPhysic);  // the old world's destructor
        // In the first two rounds t is still destroyed after this, so the teardown must also have
        // forgotten its records, or the destructor would delete the anchor again.
        EXPECT_EQ(t.w->nJoints, 0);
    }
}

TEST(World, PairSetsAndCollisionQuery)
{
    TestWorld t;
    CPhysicObject* a = t.sphere(1, V(0, 0, 0));
    CPhysicObject* b = t.sphere(1, V(1.5f, 0, 0));
    CPhysicObject outside;
    outside.IsASphere();
    outside.InitRadius(1);
    outside.World.m[0][0] = 7.0f;  // must stay as it is
    // A body never added to the world gives no collision, and its matrix is not rebuilt; the 7
    // would be overwritten if it were.
    EXPECT_EQ(t.w->IsThereCollision(a, &outside), 0);
    EXPECT_EQ(outside.World.m[0][0], 7.0f);
    EXPECT_EQ(t.w->IsThereCollision(a, b), 1);
    // The radii add up to 2, so 1.5 apart touches and 2.5 does not. Only Position is set here: the
    // query itself has to bring the matrix up to date.
    b->Position = V(2.5f, 0, 0);
    EXPECT_EQ(t.w->IsThereCollision(a, b), 0);
    EXPECT_EQ(b->World.m[3][0], 2.5f);

    CPhysicJoint* j = new CPhysicJoint;
    j->Obj1 = a;
    j->Obj2 = b;
    t.w->Joints[t.w->nJoints++] = j;
    t.w->TagCollisionLinks();
    // A pair's bit is first slot * 1024 + second slot. Linking slots 0 and 1 sets both bit 1 and
    // bit 1024, so a lookup need not order the pair.
    EXPECT_EQ(t.w->TestBitC(0 * 1024 + 1), 1);
    EXPECT_EQ(t.w->TestBitC(1 * 1024 + 0), 1);
    EXPECT_EQ(t.w->TestBitC(0), 0);
    t.w->SetBit(5);
    EXPECT_EQ(t.w->TestBit(5), 1);
    t.w->Reset();
}

}  // namespace
