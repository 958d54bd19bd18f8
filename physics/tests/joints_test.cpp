#include "cmake/test_paths.h"
#include "physics/physic.h"
#include "physics/chainsystem.h"
#include "physics/tests/physicstest.h"

#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using phys_test::TestWorld;
using phys_test::V;

namespace {

TEST(JointChains, RowsTablesAndBlocks)
{
    TestWorld t;
    CPhysicObject* b1 = t.sphere(0.5f, V(0, 0, 0));
    CPhysicObject* b2 = t.sphere(0.5f, V(2, 0, 0));
    const int expect[8] = {0, 4, 4, 6, 3, 4, 5, 4};
    for (int k = 1; k <= 7; k++) EXPECT_EQ(CPhysicJoint::Rows(k), expect[k]) << k;

    // A ball joint followed by a fixed pivot: 3 + 5 rows, table (b1, b2, FIXED).
    CPhysicJoint* head = t.w->AddBaseJointBall(b1, b2, V(1, 0, 0), V(-1, 0, 0));
    ASSERT_NE(head->FixePivot(V(0, -1, 0), b1, V(0, -1, 0), V(0, 0, 1)), nullptr);
    EXPECT_EQ(head->setupJacobian(), 8);
    EXPECT_EQ(head->RowStart[0], 0);
    EXPECT_EQ(head->RowStart[1], 3);
    ASSERT_EQ(head->nObjs, 3);
    EXPECT_EQ(head->Objs[0], b1);
    EXPECT_EQ(head->Objs[1], b2);
    EXPECT_EQ(head->Objs[2], &FIXED);
    EXPECT_TRUE(b1->Jointed && b2->Jointed && FIXED.Anchored);
    EXPECT_EQ(b1->nAnchorDirs, 2);

    // One mobile joint: 4 rows, b1's block at columns 0-5, b2's (factor -1) at 6-11.
    CPhysicJoint* m = t.w->AddBaseJoint(b1, b2, V(1, 0, 0), V(-1, 0, 0));
    b1->Orientation.Id();
    b2->Orientation.Id();
    EXPECT_EQ(m->NbreOp(), 2);
    EXPECT_EQ(m->setupJacobian(), 4);
    CMatrix_MxN* J = m->BigJacobian();
    ASSERT_EQ(J->rows, 4);
    ASSERT_EQ(J->columns, 12);
    EXPECT_EQ((*J)(0, 3), 1.0f);
    EXPECT_EQ((*J)(0, 9), -1.0f);
    EXPECT_EQ((*J)(3, 0), 1.0f);   // dot(r1, w), r1 = (1, 0, 0), not scaled
    EXPECT_EQ((*J)(3, 6), -1.0f);  // r2 = (-1, 0, 0)
    delete J;

    // Two fixed records put FIXED in the table twice; del removes both.
    CPhysicJoint* f = t.w->AddBaseJointFixed(V(0, 0, 0), b1, V(0, 0, 0));
    f->Fixe(V(1, 0, 0), b1, V(1, 0, 0));
    EXPECT_EQ(f->NbreOp(), 3);
    f->del(&FIXED);
    EXPECT_EQ(f->nObjs, 1);
    FIXED.Anchored = false;
}

TEST(JointChains, CapacitiesAreRefused)
{
    TestWorld t;
    std::vector<CPhysicObject*> b;
    for (int i = 0; i < 34; i++) b.push_back(t.sphere(0.1f, V((float)i, 0, 0)));
    CPhysicJoint* head = t.w->AddBaseJoint(b[0], b[1], V(0, 0, 0), V(0, 0, 0));
    for (int i = 2; i < 32; i++) ASSERT_NE(head->AddJoint(b[i - 1], b[i], V(0, 0, 0), V(0, 0, 0)), nullptr) << i;
    EXPECT_EQ(head->AddJoint(b[31], b[32], V(0, 0, 0), V(0, 0, 0)), nullptr);  // a 33rd body
    EXPECT_EQ(head->NbreOp(), 32);
    for (int i = 0; i < 40; i++) JointBody(b[33], V(1, 0, 0));
    EXPECT_EQ(b[33]->nAnchorDirs, 32);
    t.w->ResetObjsArray();
    for (int i = 0; i < CPhysic::MAX_JOINTS; i++) t.w->Joints[t.w->nJoints++] = new CPhysicJoint;
    EXPECT_EQ(t.w->AddBaseJoint(b[0], b[1], V(0, 0, 0), V(0, 0, 0)), nullptr);
    PH_ClearLog();
}

// The largest difference between two solutions, against the size of the larger.
float relativeGap(const CMatrix_MxN& a, const CMatrix_MxN& b)
{
    float gap = 0.0f, size = 1e-6f;
    for (int i = 0; i < a.rows; i++) {
        gap = std::fmax(gap, std::fabs(a.data[i] - b.data[i]));
        size = std::fmax(size, std::fmax(std::fabs(a.data[i]), std::fabs(b.data[i])));
    }
    return gap / size;
}

// The block solve of a chain gives the solution of the whole matrix: a tree of seven bodies (one
// of them kept still, two with turned inertia) joined by every kind of record, pinned to the world
// by the fixed kinds, at turned orientations; then with the columns of another pose, and a record
// joining a body to itself (solved on the whole matrix).
TEST(JointChains, BlockSolveMatchesTheWholeMatrix)
{
    TestWorld t;
    std::vector<CPhysicObject*> b;
    for (int i = 0; i < 7; i++) b.push_back(t.box(0.5f, 0.3f + 0.05f * i, 0.2f, V((float)i, 0.3f * i, 0), 1.0f + i));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    auto turn = [&]() {
        for (CPhysicObject* o : b) {
            o->Q.Init(1.0f + u(rng) * 0.5f, u(rng), u(rng), u(rng));
            o->Q.Normalise();
            o->Orientation = o->Q.Transform();
        }
        for (int k : {1, 5}) {
            CMatrix& I = b[k]->InertiaWorld;
            I.m[0][1] = I.m[1][0] = 0.1f * I.m[0][0];
            I.m[1][2] = I.m[2][1] = -0.05f * I.m[1][1];
        }
    };
    CPhysicJoint* head = t.w->AddBaseJoint(b[0], b[1], V(0.5f, 0, 0), V(-0.5f, 0, 0));
    head->AddJointBall(b[1], b[2], V(0.5f, 0.1f, 0), V(-0.5f, 0, 0.1f));
    head->AddJointPivot(b[1], b[3], V(0, 0.5f, 0), V(0, -0.5f, 0), V(0, 0, 1), V(0, 0, 1));
    head->AddJointSpring(b[3], b[4], V(0.5f, 0, 0), V(-0.5f, 0, 0), 0.7f);
    head->AddJoint(b[4], b[5], V(0.5f, 0, 0.2f), V(-0.5f, 0, 0));
    head->AddJointBall(b[5], b[6], V(0.5f, 0, 0), V(-0.5f, 0.2f, 0));
    head->Fixe(V(0, -1, 0), b[0], V(0, -0.5f, 0));
    head->FixePivot(V(6, 2, 0), b[6], V(0.5f, 0, 0), V(1, 0, 0));
    head->FixeSpring(V(2, -2, 0), b[2], V(0, -0.3f, 0), 0.4f);
    head->setupJacobian();
    bool fixedBodies[CPhysicJoint::MAX_BODIES];
    auto build = [&](JointChainSystem& s) {
        for (int k = 0; k < head->nObjs; k++) fixedBodies[k] = head->Objs[k] == &FIXED || head->Objs[k] == b[3];
        s.Build(head, fixedBodies);
    };
    // exact: the blocks hand the system to the whole matrix, whose solution they give bit for bit.
    auto check = [&](const JointChainSystem& s, const char* what, bool exact) {
        const int N = 6 * s.nBodies + s.nRows;
        CMatrix_MxN rhs, A;
        rhs.Init(N, 1);
        for (int i = 0; i < N; i++) rhs.data[i] = u(rng);
        s.Dense(A);
        bool blockSingular = true, wholeSingular = true;
        CMatrix_MxN* x = s.Solve(rhs, &blockSingular);
        CMatrix_MxN* y = A.ResolveAXB(&rhs, &wholeSingular);
        ASSERT_TRUE(x && y) << what;
        EXPECT_EQ(blockSingular, wholeSingular) << what;
        if (exact) {
            for (int i = 0; i < N; i++) EXPECT_EQ(x->data[i], y->data[i]) << what << " " << i;
        } else {
            EXPECT_FALSE(wholeSingular) << what;
            EXPECT_LT(relativeGap(*x, *y), 2e-4f) << what;
            CMatrix_MxN Ax;
            Ax.Mul(&A, x);
            EXPECT_LT(relativeGap(Ax, rhs), 2e-4f) << what;
        }
        delete x;
        delete y;
    };
    turn();
    JointChainSystem first;
    build(first);
    EXPECT_EQ(first.nRows, 4 + 3 + 6 + 4 + 4 + 3 + 4 + 5 + 4);
    check(first, "one pose", false);
    // The joints' directions of one pose and the rows of the next, as the position correction.
    turn();
    JointChainSystem second;
    build(second);
    ASSERT_TRUE(second.TakeColumns(first));
    check(second, "columns of another pose", false);
    // A record joining a body to itself overwrites its own block in the whole matrix.
    head->AddJoint(b[2], b[2], V(0.1f, 0, 0), V(-0.1f, 0, 0));
    head->setupJacobian();
    JointChainSystem self;
    build(self);
    EXPECT_FALSE(self.TakeColumns(first));  // another layout
    check(self, "a body joined to itself", true);
    FIXED.Anchored = false;
}

// A pendulum: a sphere held by a fixed joint at a pivot L above its centre.
TEST(BaseJoints, PendulumKeepsItsLengthAndPeriod)
{
    for (float L : {1.0f, 2.5f}) {
        TestWorld t;
        CPhysicObject* b = t.sphere(0.2f, V(L * std::sin(0.3f), -L + L * std::cos(0.3f), 0));
        const CVector pivot = V(0, -L, 0);
        t.w->AddBaseJointFixed(pivot, b, vsub(pivot, b->Position));
        TestWorld::dynamic(b);
        t.w->Init();
        TestWorld::dynamic(b);
        float worst = 0.0f;
        int crossings = 0;
        float first = -1, last = -1;
        float prevX = b->Position.x;
        for (int s = 0; s < 286; s++) {  // 10 s
            t.step();
            worst = std::fmax(worst, std::fabs(std::sqrt(vdist2(b->Position, pivot)) - L));
            if ((prevX > 0) != (b->Position.x > 0)) {
                const float time = (s + 1) * 0.035f;
                if (first < 0) first = time;
                last = time;
                crossings++;
            }
            prevX = b->Position.x;
        }
        EXPECT_LT(worst, 0.02f * L) << L;
        ASSERT_GE(crossings, 3) << L;
        const float period = 2.0f * (last - first) / (float)(crossings - 1);
        const float expect = 2.0f * 3.14159265f * std::sqrt(L / 9.81f);
        EXPECT_NEAR(period, expect, 0.1f * expect) << L;
        EXPECT_FALSE(b->Position.isNan());
    }
}

// A door (1 x 2 x 0.1) on a hinge along its edge, the hinge's axis along gravity, turned at 2 rad/s
// and left alone for 200 s: with no damping it keeps its angular momentum about the hinge to 1 %,
// at the step scripts take (0.035 s in 10 sub-steps) and at 1/60 s in one.
TEST(BaseJoints, FreeHingeKeepsItsSpin)
{
    const float seconds = KESTOMAR_SANITIZED ? 40.0f : 200.0f;
    for (bool oneSubStep : {false, true}) {
        SCOPED_TRACE(oneSubStep ? "1/60 s" : "0.035 s in 10");
        TestWorld t;
        if (oneSubStep) {
            t.w->SetIterations(1);
            t.w->SetTimeInterval(1.0f / 60.0f);
        }
        CPhysicObject* door = t.box(0.5f, 1.0f, 0.05f, V(0.5f, -1.0f, 0));
        t.w->AddBasePivotFixed(V(0, -1.0f, 0), door, V(-0.5f, 0, 0), V(0, 1, 0));
        TestWorld::dynamic(door);
        t.w->Init();
        TestWorld::dynamic(door);
        door->Omega = V(0, 2, 0);
        door->Velocity = vcross(door->Omega, V(0.5f, 0, 0));
        // About the hinge: the door's own spin and its centre's swing.
        auto momentum = [&] {
            const CVector r = vsub(door->Position, V(0, -1.0f, 0));
            return vmulPoint(door->Omega, door->InertiaWorld).y + door->Mass * vcross(r, door->Velocity).y;
        };
        PlaceBodyMatrices(door);
        const float start = momentum();
        const int steps = (int)std::lround(seconds / t.w->TimeInterval);
        for (int s = 0; s < steps; s++) t.step();
        EXPECT_NEAR(momentum(), start, 0.01f * start);
        EXPECT_NEAR(std::hypot(door->Position.x, door->Position.z), 0.5f, 0.01f);  // on its hinge
        EXPECT_FALSE(door->Sleeping);
    }
}

// Two bodies linked by a mobile joint swinging under a fixed pivot: their anchors stay together.
TEST(BaseJoints, LinkedAnchorsStayTogether)
{
    TestWorld t;
    CPhysicObject* a = t.box(0.5f, 0.1f, 0.1f, V(0.5f, 0, 0));
    CPhysicObject* c = t.box(0.5f, 0.1f, 0.1f, V(1.5f, 0, 0));
    CPhysicJoint* head = t.w->AddBaseJointFixed(V(0, 0, 0), a, V(-0.5f, 0, 0));
    head->AddJoint(a, c, V(0.5f, 0, 0), V(-0.5f, 0, 0));
    t.w->Init();
    TestWorld::dynamic(a);
    TestWorld::dynamic(c);
    float worst = 0.0f, lowest = 0.0f;
    for (int s = 0; s < 150; s++) {
        t.step();
        const CVector pa = vmulPoint(V(0.5f, 0, 0), a->ActualMatrix());
        const CVector pc = vmulPoint(V(-0.5f, 0, 0), c->ActualMatrix());
        worst = std::fmax(worst, std::sqrt(vdist2(pa, pc)));
        lowest = std::fmax(lowest, c->Position.y);
    }
    EXPECT_LT(worst, 0.05f);
    EXPECT_GT(lowest, 1.0f);  // it swung down
    EXPECT_LT(std::sqrt(vdist2(vmulPoint(V(-0.5f, 0, 0), a->ActualMatrix()), V(0, 0, 0))), 0.05f);
}

// A chain of ten links (1 x 0.2 x 0.2, mass 1) joined end to end and hung by its first end from a
// fixed joint, let go level: it falls and whips about for 20 s at the step scripts take (0.035 s
// in 10 sub-steps), in 4 sub-steps and at 1/60 s in one; links of boxes and of balls (radius 0.2,
// their joints half a unit out). The joints add no energy: the chain's energy as a user measures
// it (the kinetic energy and the weight's potential from the positions and velocities after each
// step) never rises above the start by a ten-thousandth of what the chain has to fall, where it
// rose by 0.78 at the scripts' step and by 1.18 in 4 sub-steps (by 326 at 1/60 s before the joints'
// sub-step took the excess off, and the chain of balls went to infinity there). The anchor holds,
// and the chain of boxes keeps most of its energy at the scripts' step. A chain of balls hung
// straight and let go 0.3 rad aside swings on, keeping 99 % of the energy it swings with (its
// energy rose by 0.22 of those 22 at 1/60 s).
TEST(BaseJoints, SwingingChainsAddNoEnergy)
{
    struct Case {
        int subSteps;
        float step;
        bool balls;
        float tilt;  // 0: let go level; else hung straight, let go this far aside
    };
    const float fall = 9.81f * 50.0f;  // the links' centres fall 0.5 + i from level
    for (const Case& c : {Case{10, 0.035f, false, 0}, Case{4, 0.035f, false, 0}, Case{1, 1.0f / 60.0f, false, 0},
                          Case{10, 0.035f, true, 0}, Case{4, 0.035f, true, 0}, Case{1, 1.0f / 60.0f, true, 0},
                          Case{10, 0.035f, true, 0.3f}, Case{1, 1.0f / 60.0f, true, 0.3f}}) {
        SCOPED_TRACE(testing::Message() << c.subSteps << " sub-steps of " << c.step << " s" << (c.balls ? ", balls" : ", boxes")
                                        << ", tilt " << c.tilt);
        TestWorld t;
        t.w->SetIterations(c.subSteps);
        t.w->SetTimeInterval(c.step);
        // Along the chain: level, or down and aside by the tilt (gravity along +y).
        const CVector along = c.tilt > 0.0f ? V(std::sin(c.tilt), std::cos(c.tilt), 0) : V(1, 0, 0);
        const CVector half = vscale(along, 0.5f);  // the joints half a unit out along the chain
        std::vector<CPhysicObject*> links;
        for (int i = 0; i < 10; i++) {
            const CVector at = vscale(along, 0.5f + (float)i);
            links.push_back(c.balls ? t.sphere(0.2f, at) : t.box(0.5f, 0.1f, 0.1f, at));
        }
        CPhysicJoint* head = t.w->AddBaseJointFixed(V(0, 0, 0), links[0], vscale(half, -1.0f));
        for (int i = 1; i < 10; i++) head->AddJoint(links[(size_t)i - 1], links[(size_t)i], half, vscale(half, -1.0f));
        t.w->Init();
        for (CPhysicObject* l : links) {
            TestWorld::dynamic(l);
            PlaceBodyMatrices(l);
        }
        auto energy = [&] {
            float e = 0.0f;
            for (const CPhysicObject* l : links)
                e += 0.5f * l->Mass * l->Velocity.Norme2() + 0.5f * vdot(l->Omega, vmulDir(l->Omega, l->InertiaWorld)) -
                     l->Mass * 9.81f * l->Position.y;
            return e;
        };
        const float start = energy();
        const float swing = start + fall;  // the tilted chain's energy over the chain hanging straight
        float rise = 0.0f, gap = 0.0f;
        // The sanitizer builds, which look for faults of memory and not of the figures, take 5 s.
        const float seconds = KESTOMAR_SANITIZED ? 5.0f : 20.0f;
        for (int s = 0, steps = (int)std::lround(seconds / c.step); s < steps; s++) {
            t.step();
            rise = std::fmax(rise, energy() - start);
            gap = std::fmax(gap, std::sqrt(vdist2(vmulPoint(vscale(half, -1.0f), links[0]->ActualMatrix()), V(0, 0, 0))));
        }
        EXPECT_LT(rise, 0.0001f * fall);
        EXPECT_LT(gap, c.subSteps == 1 ? 0.2f : 0.01f);
        if (c.subSteps == 10 && !c.balls) {
            EXPECT_GT(energy() - start, -0.2f * fall);
        }
        if (c.tilt > 0.0f) {
            EXPECT_GT(energy() - start, -0.01f * swing);
        }
    }
}

TEST(BaseJoints, SpringsAndLimits)
{
    // A spring at its rest length pushes nothing.
    TestWorld t;
    t.w->SetGravity(0);
    CPhysicObject* a = t.sphere(0.2f, V(0, 0, 0));
    CPhysicObject* b = t.sphere(0.2f, V(3, 0, 0));
    t.w->AddBaseJointSpring(a, b, V(0, 0, 0), V(0, 0, 0), 1.0f);
    t.w->Init();
    a->AwakeCount = b->AwakeCount = 5;
    t.step(10);
    EXPECT_NEAR(std::sqrt(vdist2(a->Position, b->Position)), 3.0f, 1e-4f);
    EXPECT_NEAR(a->Velocity.Norme(), 0.0f, 1e-4f);
    // Stretched, it pulls them back together.
    b->Position = V(4, 0, 0);
    a->Sleeping = b->Sleeping = false;
    a->AwakeCount = b->AwakeCount = 5;
    t.step(3);
    EXPECT_LT(std::sqrt(vdist2(a->Position, b->Position)), 3.99f);

    // An angle limit acts through the axis damping only: with AxisDamping 0 the runs with and
    // without a limit are the same.
    std::vector<float> runs[2];
    for (int limited = 0; limited < 2; limited++) {
        TestWorld u;
        CPhysicObject* p = u.sphere(0.2f, V(0, 0, 0));
        CPhysicObject* q = u.sphere(0.2f, V(1, 0, 0));
        CPhysicJoint* j = u.w->AddBaseJointFixed(V(-0.5f, 0, 0), p, V(-0.5f, 0, 0));
        j->AddJointBall(p, q, V(0.5f, 0, 0), V(-0.5f, 0.0f, 0));
        if (limited) j->Next->AngleLimit = 0.1f;
        u.w->Init();
        TestWorld::dynamic(p);
        TestWorld::dynamic(q);
        u.step(8);
        for (CPhysicObject* x : {p, q})
            for (float v : {x->Position.x, x->Position.y, x->Velocity.x, x->Velocity.y, x->Omega.z}) runs[limited].push_back(v);
    }
    for (size_t i = 0; i < runs[0].size(); i++) EXPECT_NEAR(runs[0][i], runs[1][i], 1e-3f) << i;
}

// An inconsistent chain (one body point held at two different points) is skipped and logged,
// never spreading NaN or huge values; a redundant but consistent one (the same point twice) is
// solved.
TEST(BaseJoints, SingularChainsAreSkipped)
{
    TestWorld t;
    CPhysicObject* a = t.sphere(0.5f, V(0, 0, 0));
    CPhysicJoint* j = t.w->AddBaseJointFixed(V(0, 0, 0), a, V(0, 0, 0));
    j->Fixe(V(1, 0, 0), a, V(0, 0, 0));
    t.w->Init();
    TestWorld::dynamic(a);
    PH_ClearLog();
    t.step(5);
    EXPECT_FALSE(a->Position.isNan());
    EXPECT_FALSE(a->Velocity.isNan());
    EXPECT_LT(a->Position.Norme(), 2.0f);
    EXPECT_GE(Log_Physic.count, 1);
    PH_ClearLog();

    TestWorld u;
    CPhysicObject* b = u.sphere(0.5f, V(0, 0, 0));
    CPhysicJoint* k = u.w->AddBaseJointFixed(V(0, -1, 0), b, V(0, -1, 0));
    k->Fixe(V(0, -1, 0), b, V(0, -1, 0));
    u.w->Init();
    TestWorld::dynamic(b);
    u.step(20);
    EXPECT_EQ(Log_Physic.count, 0);
    EXPECT_NEAR(b->Position.y, 0.0f, 0.01f);  // held up by the doubled joint
    FIXED.Anchored = false;
}


// Chains flagged Threaded run on the worker pool and give the inline results.
std::vector<float> swingingChains(int threads)
{
    TestWorld t(threads);
    std::vector<CPhysicObject*> bodies;
    for (int c = 0; c < 5; c++) {
        const float z = 2.0f * c;
        CPhysicObject* a = t.box(0.5f, 0.1f, 0.1f, V(0.5f, 0, z));
        CPhysicObject* b = t.sphere(0.2f, V(1.5f + 0.1f * c, 0, z));
        CPhysicJoint* head = t.w->AddBaseJointFixed(V(0, 0, z), a, V(-0.5f, 0, 0));
        head->AddJointBall(a, b, V(0.5f, 0, 0), V(-0.5f - 0.1f * c, 0, 0));
        head->Threaded = true;
        bodies.push_back(a);
        bodies.push_back(b);
    }
    t.w->Init();
    for (CPhysicObject* b : bodies) TestWorld::dynamic(b);
    for (int s = 0; s < 40; s++) t.step();
    std::vector<float> state;
    for (CPhysicObject* b : bodies)
        for (float v : {b->Position.x, b->Position.y, b->Position.z, b->Velocity.x, b->Q.w}) state.push_back(v);
    return state;
}

TEST(BaseJoints, ThreadedChainsGiveTheInlineResults)
{
    const std::vector<float> inline_ = swingingChains(0);
    EXPECT_EQ(swingingChains(2), inline_);
    EXPECT_EQ(swingingChains(4), inline_);
}

}  // namespace
