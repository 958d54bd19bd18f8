// Pair tests of spheres, sphere trees and planes, the dispatcher, and contact resolution on
// hand-made states.
#include "physics/physic.h"
#include "physics/tests/physicstest.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using phys_test::TestWorld;
using phys_test::V;

namespace {

const float DT = 0.0035f;

// The state the step leaves before its contact pass: matrices, world inertia, the pair sets,
// the saved velocities and the height order, Dt.
void prepare(TestWorld& t)
{
    CPhysic* w = t.w.get();
    w->Dt = DT;
    for (int i = 0; i < w->nObjects; i++) {
        CPhysicObject* b = w->Objects[i];
        b->Orientation = b->ActualOrientationMatrix();
        b->World = b->ActualMatrix();
        CMatrix Rt;
        Rt.Transpose(b->Orientation);
        b->InertiaInvWorld = Rt * b->InertiaInv * b->Orientation;
        w->Velocities[i] = b->Velocity;
        w->HeightOrder[i] = {b->Position.y, i};
        for (int j = 0; j < w->nObjects; j++) w->SetBit(i * 1024 + j);
    }
}

CList<CContactPoint>& contacts(TestWorld& t, int slot = 0) { return t.w->Contacts[slot]; }

TEST(SphereTests, SpheresAndBalls)
{
    TestWorld t;
    CPhysicObject* a = t.sphere(1, V(0, 0, 0));
    CPhysicObject* b = t.sphere(1, V(2, 0, 0));
    prepare(t);
    EXPECT_EQ(t.w->IsSphere1CollidingSphere2(0, 1, 1, 0), 0);
    b->Position = V(1.999f, 0, 0);
    EXPECT_EQ(t.w->IsSphere1CollidingSphere2(0, 1, 0, 0), 1);
    EXPECT_EQ(contacts(t).count, 0);
    EXPECT_EQ(t.w->IsSphere1CollidingSphere2(0, 1, 1, 3), 1);
    ASSERT_EQ(contacts(t, 3).count, 1);
    const CContactPoint& c = contacts(t, 3).first->data;
    phys_test::expectNear(c.normal, V(-1, 0, 0), 1e-5f);
    phys_test::expectNear(c.point, V(1, 0, 0), 1e-5f);
    EXPECT_EQ(c.kind, 2);
    EXPECT_EQ(c.index, 1);
    EXPECT_NEAR(c.depth, 0.001f, 1e-6f);  // the spheres' overlap

    // Coincident centres touch with a zero normal, never NaN.
    b->Position = a->Position;
    CVector p = a->Position;
    for (int record : {1}) {
        EXPECT_EQ(t.w->IsSphere1CollidingSphere2(0, 1, record, 1), 1);
        EXPECT_EQ(t.w->IsBall1CollidingSphere2(0, 1, p, 0.5f, record, 1), 1);
        EXPECT_EQ(t.w->IsSphere1CollidingBall2(0, 1, p, 0.5f, record, 1), 1);
        EXPECT_EQ(t.w->IsBall1CollidingBall2(0, 1, p, 0.5f, p, 0.5f, record, 1), 1);
    }
    for (CElement<CContactPoint>* e = contacts(t, 1).first; e; e = e->next) {
        EXPECT_FALSE(e->data.normal.isNan());
        EXPECT_FALSE(e->data.point.isNan());
    }
    CVector c2 = V(0, 3, 0);
    EXPECT_EQ(t.w->IsBall1CollidingBall2(0, 1, p, 1.0f, c2, 2.0f, 0, 0), 0);  // only touching
    CVector c3 = V(0, 2.9f, 0);
    EXPECT_EQ(t.w->IsBall1CollidingBall2(0, 1, p, 1.0f, c3, 2.0f, 1, 2), 1);
    phys_test::expectNear(contacts(t, 2).first->data.point, V(0, 1, 0), 1e-6f);

    CVector pt = V(3, 4, 0), origin = V(1, 0, 0), dir = V(1, 0, 0);
    phys_test::expectNear(ProjectionPointSurAxe(pt, origin, dir), V(3, 0, 0), 1e-5f);
    float x1 = -7, x2 = -7, disc;
    ResoudAttBtC(1, -3, 2, &x1, &x2, &disc);
    EXPECT_FLOAT_EQ(disc, 1.0f);
    EXPECT_FLOAT_EQ(x1, 2.0f);
    EXPECT_FLOAT_EQ(x2, 1.0f);
    ResoudAttBtC(1, 0, 1, &x1, &x2, &disc);
    EXPECT_FLOAT_EQ(disc, -4.0f);
    EXPECT_FLOAT_EQ(x1, 2.0f);  // unchanged
}

// A sphere-tree body over the given leaves (radius 1 each, body coordinates).
CPhysicObject* treeBody(TestWorld& t, const std::vector<CVector>& leaves, const CVector& p)
{
    CPhysicObject* b = new CPhysicObject;
    CSphereTree* tree = b->IsASphereTree();
    tree->nMax = 2 * (int)leaves.size();
    tree->nodes = (CSphereTreeNode*)std::calloc((size_t)tree->nMax, sizeof(CSphereTreeNode));
    for (const CVector& l : leaves) {
        CSphereTreeNode& n = tree->nodes[tree->nNodes++];
        n.pos = l;
        n.radius = 1;
        n.child[0] = n.child[1] = n.child[2] = -1;
    }
    tree->nLevels = tree->Recurs(0, 1);
    float r = 0;
    for (const CVector& l : leaves) r = std::max(r, std::sqrt(l.Norme2()) + 1.0f);
    b->InitRadius(r);
    b->Pob = new CPOB;
    b->Pob->InitCube(2 * r, 2 * r, 2 * r);
    return t.add(b, 1.0f, p);
}

TEST(SphereTests, TreeWalks)
{
    TestWorld t;
    // Four leaves in two pairs: levels 1 (leaves), 2 (parents), 3 (root).
    CPhysicObject* a = treeBody(t, {V(-3, 0, 0), V(-1.5f, 0, 0), V(1.5f, 0, 0), V(3, 0, 0)}, V(0, 0, 0));
    CPhysicObject* s = t.sphere(0.5f, V(3, 1.2f, 0));
    prepare(t);
    const int root = a->Tree->nNodes - 1;
    ASSERT_EQ(a->Tree->nodes[root].level, 3);

    t.w->Lod = 2;  // leaves fine, parents walked
    EXPECT_EQ(t.w->IsSphereTree1CollidingSphere2(0, 1, root, 1, 0), 1);
    EXPECT_EQ(contacts(t).count, 1);
    EXPECT_EQ(t.w->IsSphere1CollidingSphereTree2(1, 0, root, 1, 1), 1);
    EXPECT_EQ(contacts(t, 1).count, 1);
    EXPECT_EQ(contacts(t, 1).first->data.index, 0);
    t.w->Lod = 1;  // nothing fine: the descent ends on leaves without children
    EXPECT_EQ(t.w->IsSphereTree1CollidingSphere2(0, 1, root, 1, 2), 0);
    EXPECT_EQ(contacts(t, 2).count, 0);
    t.w->Lod = 3;  // parents are balls
    s->Position = V(2.25f, 1.6f, 0);  // reaches the parent's ball (centre 2.25, radius 1.75), not a leaf
    EXPECT_EQ(t.w->IsSphereTree1CollidingSphere2(0, 1, root, 0, 0), 1);
    t.w->Lod = 2;
    EXPECT_EQ(t.w->IsSphereTree1CollidingSphere2(0, 1, root, 0, 0), 0);

    // A one-sphere tree is tested as one ball whatever the level of detail.
    CPhysicObject* lone = treeBody(t, {V(0, 0, 0)}, V(0, 5, 0));
    prepare(t);
    EXPECT_EQ(lone->Tree->nodes[0].level, -1);
    s->Position = V(0, 6.2f, 0);
    EXPECT_EQ(t.w->IsSphereTree1CollidingSphere2(2, 1, 0, 0, 0), 1);

    // Tree against tree: every touching pair of fine spheres, with record 0 appending nothing.
    CPhysicObject* b = treeBody(t, {V(-3, 0, 0), V(-1.5f, 0, 0), V(1.5f, 0, 0), V(3, 0, 0)}, V(0, 1.5f, 0));
    prepare(t);
    t.w->Lod = 2;
    const int rootB = b->Tree->nNodes - 1;
    EXPECT_EQ(t.w->IsSphereTree1CollidingSphereTree2(0, 3, root, rootB, 0, 4, 0), 1);
    EXPECT_EQ(contacts(t, 4).count, 0);
    EXPECT_EQ(t.w->IsSphereTree1CollidingSphereTree2(0, 3, root, rootB, 1, 4, 0), 1);
    EXPECT_EQ(contacts(t, 4).count, 4);  // each leaf against the leaf above it
    for (CElement<CContactPoint>* e = contacts(t, 4).first; e; e = e->next)
        phys_test::expectNear(e->data.normal, V(0, -1, 0), 1e-5f);
    b->Position = V(0, 2.5f, 0);
    prepare(t);
    EXPECT_EQ(t.w->IsSphereTree1CollidingSphereTree2(0, 3, root, rootB, 1, 5, 0), 0);
}

TEST(PlaneTests, SpheresBoxesTrees)
{
    TestWorld t;
    t.w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f);
    CPhysicObject* s = t.sphere(1, V(0, -0.5f, 0));
    CPhysicObject* box = t.box(1, 1, 1, V(5, -0.99f, 0));
    prepare(t);
    EXPECT_EQ(t.w->IsObjCollidingPlane(0, 0, 0, 0), 1);
    EXPECT_EQ(contacts(t).count, 0);
    EXPECT_EQ(t.w->IsObjCollidingPlane(0, 0, 1, 0), 1);
    ASSERT_EQ(contacts(t).count, 1);
    EXPECT_FLOAT_EQ(contacts(t).first->data.depth, 0.5f);
    phys_test::expectNear(contacts(t).first->data.point, V(0, 0.5f, 0), 1e-6f);
    phys_test::expectNear(contacts(t).first->data.normal, V(0, -1, 0), 0);
    EXPECT_EQ(contacts(t).first->data.kind, 1);

    // The envelope widens the reach of recording calls only.
    s->Position = V(0, -1.05f, 0);
    COEF_ENVELOPPE = 0.1f;
    EXPECT_EQ(t.w->IsObjCollidingPlane(0, 0, 0, 1), 0);
    EXPECT_EQ(t.w->IsObjCollidingPlane(0, 0, 1, 1), 1);
    COEF_ENVELOPPE = 0.0f;

    // A flat box slightly under: its four lower corners, in corner order.
    EXPECT_EQ(t.w->IsObjCollidingPlane(1, 0, 1, 2), 1);
    ASSERT_EQ(contacts(t, 2).count, 4);
    const CVector corners[4] = {V(4, 0.01f, 1), V(6, 0.01f, 1), V(4, 0.01f, -1), V(6, 0.01f, -1)};
    int k = 0;
    for (CElement<CContactPoint>* e = contacts(t, 2).first; e; e = e->next, k++) {
        phys_test::expectNear(e->data.point, corners[k], 1e-5f);
        EXPECT_NEAR(e->data.depth, 0.01f, 1e-5f);
    }
    (void)box;

    // A sphere tree whose bounding sphere reaches the plane answers 1 even with no fine sphere
    // touching.
    CPhysicObject* tree = treeBody(t, {V(-1, 0, 0), V(1, 0, 0), V(0, 0, 3)}, V(0, -2.5f, 10));
    prepare(t);
    EXPECT_EQ(t.w->IsObjCollidingPlane(2, 0, 1, 3), 1);
    EXPECT_EQ(contacts(t, 3).count, 0);
    tree->Position = V(0, -5, 10);
    prepare(t);
    EXPECT_EQ(t.w->IsObjCollidingPlane(2, 0, 0, 3), 0);
}

TEST(PlaneTests, Cylinders)
{
    TestWorld t;
    t.w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f);
    // Upright, 0.2 under: a ring of its lower rim, each point 0.2 deep.
    CPhysicObject* c = t.cylinder(1, 2, V(0, 1, 0), V(0, -0.8f, 0));
    prepare(t);
    EXPECT_EQ(t.w->IsObjCollidingPlane(0, 0, 0, 0), 1);
    EXPECT_EQ(contacts(t).count, 0);
    EXPECT_EQ(t.w->IsObjCollidingPlane(0, 0, 1, 0), 1);
    ASSERT_EQ(contacts(t).count, 8);
    for (CElement<CContactPoint>* e = contacts(t).first; e; e = e->next) {
        EXPECT_NEAR(e->data.point.y, 0.2f, 1e-5f);
        EXPECT_NEAR(std::sqrt(e->data.point.x * e->data.point.x + e->data.point.z * e->data.point.z), 1.0f, 1e-5f);
        EXPECT_NEAR(e->data.depth, 0.2f, 1e-5f);
        phys_test::expectNear(e->data.normal, V(0, -1, 0), 1e-6f);
    }

    c->Position = V(0, -3, 0);  // above
    EXPECT_EQ(t.w->IsObjCollidingPlane(0, 0, 1, 2), 0);

    // Lying on its side 0.05 deep: both ends of its lowest line, 0.05 deep.
    TestWorld side;
    side.w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f);
    CPhysicObject* l = side.cylinder(1, 2, V(1, 0, 0), V(0, -0.95f, 0));
    prepare(side);
    EXPECT_EQ(side.w->IsObjCollidingPlane(0, 0, 1, 0), 1);
    ASSERT_EQ(contacts(side).count, 2);
    for (CElement<CContactPoint>* e = contacts(side).first; e; e = e->next) {
        EXPECT_NEAR(e->data.depth, 0.05f, 1e-5f);
        EXPECT_NEAR(std::fabs(e->data.point.x), 1.0f, 1e-5f);
    }
    // Tilted, one end under and one above: the lower end only.
    l->SetEulerOrientation(0, 0, 10);
    prepare(side);
    side.w->Contacts[1].Free();
    EXPECT_EQ(side.w->IsObjCollidingPlane(0, 0, 1, 1), 1);
    ASSERT_GE(contacts(side, 1).count, 1);
    for (CElement<CContactPoint>* e = contacts(side, 1).first; e; e = e->next) {
        EXPECT_GT(e->data.depth, 0.0f);
        EXPECT_GT(e->data.point.x * contacts(side, 1).first->data.point.x, 0.0f);  // all at one end
    }
}

TEST(PlaneTests, MeshEdgesAndBoxTrees)
{
    TestWorld t;
    t.w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f);
    CObject3D* cube = new CObject3D;
    cube->Cube2(2, 2, 2);
    cube->CalculateSphereFaceOnCoef1();
    CPhysicObject* m = new CPhysicObject;
    m->IsAMesh();
    m->Mesh = cube;
    m->InitRadius(1.7320508f);
    t.add(m, 1, V(0, -0.5f, 0));
    prepare(t);
    cube->Calculate(&m->World, &m->Orientation);
    // Crossing edges: the four vertical edges and the face diagonals of the four sides.
    EXPECT_EQ(t.w->IsObjCollidingPlane(0, 0, 1, 0), 1);
    int crossing = contacts(t).count;
    EXPECT_EQ(crossing, 8);
    for (CElement<CContactPoint>* e = contacts(t).first; e; e = e->next) EXPECT_NEAR(e->data.point.y, 0.0f, 1e-5f);
    m->Position = V(0, 5, 0);  // wholly under: no edge crosses
    prepare(t);
    cube->Calculate(&m->World, &m->Orientation);
    EXPECT_EQ(t.w->IsObjCollidingPlane(0, 0, 1, 1), 0);
    cube->Free();
    delete cube;

    // A box tree: a tree node over two closing boxes.
    CPhysicObject* pob = new CPhysicObject;
    pob->IsAPob();
    pob->Pob = new CPOB;
    pob->Pob->InitCube(4, 2, 2);
    pob->Pob->type = 1;
    pob->Pob->child1 = new CPOB;
    pob->Pob->child1->InitCube(2, 2, 2);
    pob->Pob->child1->centre = V(-1, 0, 0);
    pob->Pob->child2 = new CPOB;
    pob->Pob->child2->InitCube(2, 2, 2);
    pob->Pob->child2->centre = V(1, 0, 0);
    pob->InitRadius(2.5f);
    t.add(pob, 1, V(0, -0.9f, 10));
    prepare(t);
    EXPECT_EQ(t.w->IsObjCollidingPlane(1, 0, 1, 2), 1);
    EXPECT_EQ(contacts(t, 2).count, 8);  // four lower corners of each box, projected
    for (CElement<CContactPoint>* e = contacts(t, 2).first; e; e = e->next) EXPECT_NEAR(e->data.point.y, 0.0f, 1e-5f);
    EXPECT_NEAR(t.w->CalculateVolumePOB(pob->Pob), 16.0f, 1e-5f);
    CMatrix M;
    M.Id();
    M.m[0][0] = M.m[1][1] = M.m[2][2] = 0;
    t.w->CalculateMatriceInertiePOB(pob->Pob->child1, &M, 1.0f);
    // A 2 x 2 x 2 box of density 1 centred at (-1, 0, 0): about its own centre m (b^2 + c^2) / 12
    // = 16/3 on x, plus m d^2 = 8 on y and z (the sampling is one step short of the far faces).
    EXPECT_NEAR(M.m[0][0], 16.0f / 3.0f, 0.3f);
    EXPECT_NEAR(M.m[1][1], 16.0f / 3.0f + 8.0f, 0.6f);
    pob->Position = V(0, -5, 10);
    prepare(t);
    EXPECT_EQ(t.w->VolumObjUnderPlane(1, 0), 0.0f);  // no corner under: nothing submerged
    // Tilted half under: the height of the submerged corners over the box's mean full size.
    pob->SetEulerOrientation(0, 0, 30);
    pob->Position = V(0, 0.2f, 10);
    prepare(t);
    float lo = 1e9f, hi = -1e9f;
    for (float sx : {-2.0f, 2.0f})
        for (float sy : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
                CVector w = vmulPoint(V(sx, sy, sz), pob->World);
                if (w.y > 0.0f) lo = std::min(lo, w.y), hi = std::max(hi, w.y);
            }
    EXPECT_NEAR(t.w->VolumObjUnderPlane(1, 0), (hi - lo) / ((2 + 1 + 1) * 0.6666667f), 1e-5f);
}

TEST(Dispatch, EveryPairOfKindsInBothOrders)
{
    // Two bodies of every pair of kinds, overlapping side by side: both orders touch, and each
    // order's contacts point toward its first body. Apart, neither order touches.
    auto make = [](TestWorld& t, int kind, const CVector& p) -> CPhysicObject* {
        switch (kind) {
        case PHYSIC_BOX: return t.box(0.5f, 0.5f, 0.5f, p);
        case PHYSIC_SPHERE: return t.sphere(0.5f, p);
        case PHYSIC_POB: return t.boxTree(0.5f, 0.5f, 0.5f, p);
        case PHYSIC_SPHERETREE: return t.sphereTree(0.5f, p);
        case PHYSIC_CYLINDER: return t.cylinder(0.5f, 1.0f, V(0, 1, 0), p);
        default: return t.meshBody(0.5f, p);
        }
    };
    for (int ka = PHYSIC_BOX; ka <= PHYSIC_MESH; ka++)
        for (int kb = PHYSIC_BOX; kb <= PHYSIC_MESH; kb++) {
            TestWorld t;
            make(t, ka, V(0, 0, 0));
            CPhysicObject* b = make(t, kb, V(0.6f, 0.05f, 0));
            prepare(t);
            for (int order = 0; order < 2; order++) {
                const int first = order, second = 1 - order;
                EXPECT_EQ(t.w->IsObj1CollidingObj2(first, second, 0, 0), 1) << ka << " " << kb << " " << order;
                const int before = contacts(t).count;
                EXPECT_EQ(t.w->IsObj1CollidingObj2(first, second, 1, 0), 1) << ka << " " << kb << " " << order;
                EXPECT_GT(contacts(t).count, before);
                const CVector away = vsub(t.w->Objects[first]->Position, t.w->Objects[second]->Position);
                // Every contact pushes the first body away from the second or across; the balls of
                // a sphere tree, overlapping inside the other shape, do so only together.
                const bool balls = ka == PHYSIC_SPHERETREE || kb == PHYSIC_SPHERETREE;
                CVector sum = V(0, 0, 0);
                int k = 0;
                for (CElement<CContactPoint>* e = contacts(t).first; e; e = e->next, k++) {
                    if (k < before) continue;
                    EXPECT_EQ(e->data.index, second);
                    sum = vadd(sum, e->data.normal);
                    if (!balls) {
                        EXPECT_GE(vdot(e->data.normal, away), -1e-4f) << ka << " " << kb << " " << order;
                    }
                }
                EXPECT_GT(vdot(sum, away), 0.0f) << ka << " " << kb << " " << order;
                contacts(t).Free();
            }
            b->Position = V(10, 0, 0);
            prepare(t);
            for (int order = 0; order < 2; order++) {
                EXPECT_EQ(t.w->IsObj1CollidingObj2(order, 1 - order, 1, 0), 0) << ka << " " << kb;
                EXPECT_EQ(contacts(t).count, 0);
            }
        }
    // A mesh body without its box tree touches nothing and leaves the list as it was.
    TestWorld t;
    t.box(1, 1, 1, V(0, 0, 0));
    CPhysicObject* mesh = new CPhysicObject;
    mesh->IsAMesh();
    mesh->InitRadius(1);
    t.add(mesh, 1, V(0, 0, 0.5f));
    prepare(t);
    contacts(t).Add(CContactPoint{});
    for (auto p : {std::pair{0, 1}, std::pair{1, 0}}) {
        EXPECT_EQ(t.w->IsObj1CollidingObj2(p.first, p.second, 1, 0), 0);
        EXPECT_EQ(contacts(t).count, 1);
    }
}

// ------------------------------------------------------------------------------ resolution

TEST(Resolution, PlaneImpulsesAndEvents)
{
    TestWorld t;
    t.w->AddPlan(0, -1, 0, 0, 0.5f, 0.3f);
    t.w->enableEvents();
    CPhysicObject* s = t.sphere(1, V(0, -0.9f, 0), 2.0f);
    s->Velocity = V(0, 3, 0);
    prepare(t);
    s->Force = V(0, 0, 0);
    t.w->ProcessBodyCollisions(0, 0);
    EXPECT_EQ(s->ContactBits, 1);
    t.w->SolveContacts();
    // Straight down at 3 with e = 0.5: the rebound at 1.5 is a change of -4.5 of speed, given as
    // the force m dv / Dt of the next integration; no turn.
    EXPECT_NEAR(s->Force.y, -(1.5f * 3.0f * 2.0f) / DT, 1.0f);
    EXPECT_NEAR(s->Torque.Norme(), 0.0f, 1e-3f);
    ASSERT_EQ(t.w->SlotEvents[0].count, 1);
    const CCollisionEvent& e = t.w->SlotEvents[0].first->data;
    EXPECT_EQ(e.kind, 2);
    EXPECT_EQ(e.flags, 1);
    EXPECT_NEAR(e.speed, -3.0f, 1e-5f);
    // The 0.1 it sank moves it out by a fifth of the depth beyond the slop, in the time pass.
    t.w->ProcessBodyTime(0, 0);
    EXPECT_NEAR(s->Position.y, -0.9f - 0.2f * (0.1f - 0.005f), 1e-4f);

    // Resting: its weight is all the solve cancels (no rebound from so slow an approach), and
    // the event is soft.
    s->Position = V(0, -0.999f, 0);
    s->Velocity = V(0, 0.5f * SMALLF, 0);
    s->Force = V(0, 2.0f * 9.81f, 0);
    prepare(t);
    t.w->ProcessBodyCollisions(0, 0);
    t.w->SolveContacts();
    EXPECT_NEAR(s->Force.y, -2.0f * 0.5f * SMALLF / DT, 1e-2f);
    ASSERT_EQ(t.w->SlotEvents[0].count, 2);
    EXPECT_EQ(t.w->SlotEvents[0].last->data.flags, 5);
    t.w->SlotEvents[0].Free();
}

TEST(Resolution, BodyContactsKeepMomentum)
{
    for (bool asleep : {false, true}) {
        TestWorld t;
        t.w->enableEvents();
        CPhysicObject* a = t.sphere(1, V(0, 0, 0), 1.0f);
        CPhysicObject* b = t.sphere(1, V(1.9f, 0, 0), 3.0f);
        a->Velocity = V(2, 0, 0);
        b->Velocity = asleep ? V(0, 0, 0) : V(-1, 0, 0);
        b->Sleeping = asleep;
        a->AwakeCount = 1;  // moving until now: not yet due to sleep
        a->Restitution = b->Restitution = 0.0f;
        prepare(t);
        t.w->ProcessBodyCollisions(0, 0);
        t.w->ProcessBodyCollisions(1, 0);  // the pair is a's (the lower slot): b finds nothing
        t.w->SolveContacts();
        // e = 0: both leave at the common speed (2 - 3) / 4, the impulses equal and opposite; a
        // sleeping body is a wall.
        const float common = asleep ? 0.0f : -0.25f;
        EXPECT_NEAR(a->Force.x * DT, 1.0f * (common - 2.0f), 1e-3f) << asleep;
        EXPECT_NEAR(b->Force.x * DT, asleep ? 0.0f : 3.0f * (common + 1.0f), 1e-3f) << asleep;
        EXPECT_EQ(a->ContactBits, 2);
        EXPECT_EQ(b->ContactBits, 2);
        EXPECT_EQ(a->nContacts, 1);
        EXPECT_EQ(a->Support, nullptr);
        // One event for each body, naming the other.
        ASSERT_EQ(t.w->SlotEvents[0].count, 2);
        EXPECT_EQ(t.w->SlotEvents[0].first->data.kind, 1);
        EXPECT_EQ(t.w->SlotEvents[0].first->data.body, 0);
        EXPECT_EQ(t.w->SlotEvents[0].first->data.other, 1);
        EXPECT_EQ(t.w->SlotEvents[0].last->data.body, 1);
        EXPECT_EQ(t.w->SlotEvents[0].last->data.other, 0);
        t.w->SlotEvents[0].Free();
    }
    // Events: soft flag below 0.1.
    TestWorld t;
    t.w->enableEvents();
    CPhysicObject* a = t.sphere(1, V(0, 0, 0));
    t.sphere(1, V(0, 1.9f, 0));
    a->Velocity = V(0, 0.05f, 0);
    prepare(t);
    t.w->ProcessBodyCollisions(0, 0);
    t.w->SolveContacts();
    ASSERT_EQ(t.w->SlotEvents[0].count, 2);
    EXPECT_EQ(t.w->SlotEvents[0].first->data.flags, 5);
    EXPECT_EQ(a->Support, t.w->Objects[1]);  // the body below
    t.w->SlotEvents[0].Free();
}

TEST(Resolution, FluidPullAndBuoyancy)
{
    for (float d : {2.5f, 2.0f, 6.0f}) {
        TestWorld t;
        CPhysicObject* a = t.sphere(1, V(0, 0, 0));
        CPhysicObject* b = t.sphere(1, V(d, 0, 0));
        a->Fluid = b->Fluid = true;
        a->Viscosity = 2.0f;
        a->Temperature = t.w->AmbientTemperature;
        prepare(t);
        a->Force = V(0, 0, 0);
        t.w->ProcessBodyCollisions(0, 0);
        EXPECT_NEAR(a->Force.x, d == 2.5f ? 0.035f * 2.0f / (DT * 2.5f) : 0.0f, 1e-3f) << d;
    }
    for (float h : {0.5f, 3.0f, -0.2f}) {
        TestWorld t;
        t.w->AddPlanWater(0, 1, 0, 0, 2.0f, 0.3f);  // water below y = 0
        CPhysicObject* a = t.sphere(1, V(0, h, 0));
        a->Velocity = V(0, 1, 0);
        prepare(t);
        a->Force = V(0, 0, 0);
        t.w->ProcessBodyCollisions(0, 0);
        // Without a box tree the floating area is the radius squared.
        const float depth = h > 0.0f ? std::min(h, 1.0f) : 0.0f;
        EXPECT_NEAR(a->Force.y, depth * -4.0f / DT, 1e-2f) << h;
        EXPECT_FLOAT_EQ(a->Velocity.y, h > 0.0f ? 0.999f - 0.0075f * 0.2f : 1.0f);
        EXPECT_FALSE(a->Torque.isNan());
    }
}

TEST(Resolution, Waking)
{
    // A sleeping body touched by a fast one wakes; touched by a sleeping one, nothing.
    TestWorld t;
    CPhysicObject* a = t.sphere(1, V(0, 0, 0));
    CPhysicObject* below = t.sphere(1, V(0, 1.9f, 0));
    below->Sleeping = true;
    a->Velocity = V(0, 3, 0);
    prepare(t);
    t.w->ProcessBodyStateUpdate(0, 0);
    EXPECT_TRUE(below->WakeUp.load());
    below->WakeUp = false;
    a->Sleeping = true;
    t.w->ProcessBodyStateUpdate(0, 0);
    EXPECT_FALSE(below->WakeUp.load());
}

}  // namespace
