// Physics-guided moves of added objects: free moves, walls stopping and sliding the object, the
// cached body, the remeshed collision copy of large objects.
#include "modelfixtures.h"

#include "core/framestate.h"
#include "modelling/physicmoves.h"
#include "modelling/pointcloudhooks.h"
#include "physics/physic.h"
#include "scene/zor.h"

#include <cmath>

using namespace mfix;

namespace {

// Pushes small objects through a scene by a displacement and checks where they end up and which
// physics body carried them. Each test fills Scene with added objects, and one with a wall, then
// calls PhysicCollisionFastWorld with an index or MoveSelectedADDPhi, which takes the object from
// Scene.CurrentWorldObject. The body built for a push stays in globals between calls, so the
// fixture frees it before and after every test.
struct PushScene : ::testing::Test {
    void SetUp() override
    {
        // The body is kept by object index and each test's first object usually gets the same one,
        // so a leftover body could be taken for the new object's.
        FreePhysicCollisionFastWorld();
        Scene.Clean();
        TOGGLE_ADDED = 1;
    }
    void TearDown() override
    {
        FreePhysicCollisionFastWorld();
        Scene.Clean();
        TOGGLE_ADDED = 0;
        Scene.CurrentWorldObject = -1;
    }
    // Returns the slot used, which is the index the push functions expect. The tests leave these
    // objects to the scene and don't release them.
    static int added(CObject3D* o)
    {
        const int n = Scene.NbAddedObjects++;
        Scene.AddedObjects[n] = o;
        return n;
    }
    // A slab x in [-0.5, 0.5], 20 wide in y and z.
    static void wall()
    {
        CObject3D* w = new CObject3D;
        w->Cube(1, 20, 20);
        w->Coo.Init(0, 0, 0);
        w->Rot.Init(0, 0, 0);
        Scene.WorldObjects[Scene.NbWorldObjects++] = w;
    }
    static CObject3D* box(float x)
    {
        CObject3D* o = cube(1);
        o->Coo.Init(x, 0, 0);
        return o;
    }
};

}  // namespace

TEST_F(PushScene, OpenSpaceMovesByTheWholePush)
{
    const int a = added(box(-5));
    Scene.AddedObjects[a]->Rot.Init(0, 30, 0);
    CVector d = vmake(0.3f, -0.2f, 0.1f);
    PhysicCollisionFastWorld(&Scene, a, d);
    CObject3D* o = Scene.AddedObjects[a];
    EXPECT_NEAR(o->Coo.x, -4.7f, 1e-5f);
    EXPECT_NEAR(o->Coo.y, -0.2f, 1e-5f);
    EXPECT_NEAR(o->Coo.z, 0.1f, 1e-5f);
    EXPECT_NEAR(o->Rot.y, 30.0f, 1e-3f);
    EXPECT_NEAR(o->Rot.x, 0.0f, 1e-3f);
    // An index that designates no added object: nothing.
    PhysicCollisionFastWorld(&Scene, 5, d);
    Scene.CurrentWorldObject = 9;
    MoveSelectedADDPhi(1, 1, 1);
    EXPECT_NEAR(o->Coo.x, -4.7f, 1e-5f);
}

TEST_F(PushScene, WallsStopAndSlide)
{
    wall();
    const int a = added(box(-2.5f));
    Scene.CurrentWorldObject = a;
    CObject3D* o = Scene.AddedObjects[a];
    // Unhindered, 40 pushes of 0.1 would carry the box from -2.5 to 1.5, right through the wall.
    // Its half width of 0.5 meets the wall's face at -0.5 when its centre is at -1.
    for (int i = 0; i < 40; i++) MoveSelectedADDPhi(0.1f, 0, 0);
    EXPECT_LT(o->Coo.x, -0.9f) << "in front of the wall";
    EXPECT_GT(o->Coo.x, -1.5f) << "it came up to the wall";
    const float x = o->Coo.x;
    for (int i = 0; i < 10; i++) MoveSelectedADDPhi(0.1f, 0, 0.1f);
    EXPECT_LT(o->Coo.x, -0.9f);
    EXPECT_GT(o->Coo.z, 0.3f) << "along the wall it slides";
    EXPECT_NEAR(o->Coo.x, x, 0.3f);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(std::isfinite((&o->Rot.x)[i]));
}

TEST_F(PushScene, TheBodyOfTheLastObjectIsKept)
{
    const int a = added(box(-5)), b = added(box(5));
    CVector d = vmake(0.1f, 0, 0);
    PhysicCollisionFastWorld(&Scene, a, d);
    CPhysicObject* first = op_temp_fastworld;
    EXPECT_EQ(selected_temp_fastworld, a);
    // A marker: a new body starts at zero velocity, so finding 0.25 again proves reuse.
    first->Velocity.Init(0.25f, 0, 0);
    PhysicCollisionFastWorld(&Scene, a, d);
    EXPECT_EQ(op_temp_fastworld, first) << "the same object twice: the body is reused";
    EXPECT_EQ(op_temp_fastworld->Velocity.x, 0.25f) << "with the velocity left";
    PhysicCollisionFastWorld(&Scene, b, d);
    EXPECT_EQ(selected_temp_fastworld, b);
    EXPECT_EQ(op_temp_fastworld->Velocity.x, 0.0f) << "another object: a new body";
    // Only one body is kept, so coming back to a builds it afresh.
    PhysicCollisionFastWorld(&Scene, a, d);
    EXPECT_EQ(selected_temp_fastworld, a);
    EXPECT_EQ(op_temp_fastworld->Velocity.x, 0.0f);

    // Boxes that only touch overlap.
    CObject3D *p = box(0), *q = box(1);
    Scene.CalcBox(p);
    Scene.CalcBox(q);
    // Copying p's upper bound makes the contact exact, with no rounding gap.
    for (int k = 0; k < 2; k++) q->Rare->BoxMinMax[k] = p->Rare->BoxMinMax[1] + k;
    EXPECT_EQ(inter(p, q), 1);
    q->Rare->BoxMinMax[0] += 0.001f;
    EXPECT_EQ(inter(p, q), 0);
    // Never added to the scene, so released by hand.
    release(p);
    release(q);
}

namespace {

int remeshed = 0;
CObject3D* remesh(CObject3D* o, int, int, int)
{
    remeshed++;
    return o->Duplicate2();
}

}  // namespace

TEST_F(PushScene, LargeObjectsCollideWithARemeshedCopy)
{
    CObject3D* big = sphere(1, 52);  // 5,304 faces
    ASSERT_GE(big->nFaces, 5001);
    big->Coo.Init(-4, 0, 0);
    const int a = added(big);
    const int nf = big->nFaces;
    const CVector v0 = big->Vertices[7].Stok;
    CVector d = vmake(0.1f, 0, 0);
    PhysicCollisionFastWorld(&Scene, a, d);  // no remeshing service: a plain copy
    EXPECT_EQ(remeshed, 0);
    // Without this the second push would reuse the body already built and never call the hook.
    FreePhysicCollisionFastWorld();
    ReModelizeObjectTriangulate = remesh;
    PhysicCollisionFastWorld(&Scene, a, d);
    ReModelizeObjectTriangulate = nullptr;
    EXPECT_EQ(remeshed, 1);
    EXPECT_EQ(big->nFaces, nf);
    EXPECT_EQ(big->Vertices[7].Stok.x, v0.x);
    // Both pushes count: -4 + 2 x 0.1.
    EXPECT_NEAR(big->Coo.x, -3.8f, 1e-5f);
}
