// Scenes a game builds, with the properties they must keep: pyramids that stand and sleep,
// static friction on slopes, rebounds at the restitution given, momentum kept and no energy
// added in collisions of every pair of shapes, pendulums that do not gain amplitude, floors of
// any restitution, fast bodies that do not pass through, and the same results on the worker pool
// as inline. Steps of 0.035 s in 10 sub-steps, gravity 9.81 along +y (up is -y).
#include "cmake/test_paths.h"
#include "physics/physic.h"
#include "physics/tests/physicstest.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

using phys_test::TestWorld;
using phys_test::V;

namespace {

const bool SANITIZED = KESTOMAR_SANITIZED;

const int STEPS_10S = 286;

void floorPlane(TestWorld& t, float e = 0.3f, float mu = 0.3f)
{
    t.w->AddPlan(0, -1, 0, 0, e, mu);
}

// A pyramid of unit boxes with flush faces: row r (from the floor) holds n - r boxes side by
// side, each row on the one below, shifted by half a box.
std::vector<CPhysicObject*> pyramid(TestWorld& t, int n)
{
    std::vector<CPhysicObject*> boxes;
    for (int r = 0; r < n; r++)
        for (int k = 0; k < n - r; k++) {
            CPhysicObject* b = t.box(0.5f, 0.5f, 0.5f, V((float)k - 0.5f * (float)(n - r - 1), -0.5f - (float)r, 0));
            TestWorld::dynamic(b);
            boxes.push_back(b);
        }
    return boxes;
}

TEST(Scenes, PyramidsStandAndSleep)
{
    for (int rows : {4, 8, 20}) {
        if (rows == 20 && SANITIZED) continue;  // 210 boxes for 10 s: the release build's case
        TestWorld t;
        floorPlane(t);
        std::vector<CPhysicObject*> boxes = pyramid(t, rows);
        std::vector<CVector> start;
        for (CPhysicObject* b : boxes) start.push_back(b->Position);
        t.step(STEPS_10S);
        float moved = 0.0f;
        int asleep = 0;
        for (size_t i = 0; i < boxes.size(); i++) {
            moved = std::fmax(moved, std::sqrt(vdist2(boxes[i]->Position, start[i])));
            asleep += boxes[i]->Sleeping ? 1 : 0;
        }
        EXPECT_LT(moved, 0.01f) << rows;
        EXPECT_EQ(asleep, (int)boxes.size()) << rows;
    }
}

// Towers of unit boxes on a floor at the step scripts take (0.035 s in 10 sub-steps) and at 1/60 s
// in one. Stacked flush, each stands still: no box strays a hundredth of a box sideways nor
// moves after the first second, and none sinks into another beyond the contact slop. Dropped
// with gaps of 0.02, each lands upright. All fall asleep.
TEST(Scenes, TallTowersStandAndSleep)
{
    struct Case {
        int boxes;
        float gap;
        bool oneSubStep;
    };
    const Case cases[] = {{15, 0, false}, {20, 0, false}, {20, 0.02f, false},
                          {12, 0, true},  {15, 0, true},  {20, 0, true},     {20, 0.02f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.boxes << " boxes, gap " << c.gap << (c.oneSubStep ? ", 1/60 s" : ""));
        TestWorld t;
        if (c.oneSubStep) {
            t.w->SetIterations(1);
            t.w->SetTimeInterval(1.0f / 60.0f);
        }
        floorPlane(t);
        std::vector<CPhysicObject*> boxes;
        std::vector<CVector> start;
        for (int i = 0; i < c.boxes; i++) {
            boxes.push_back(t.box(0.5f, 0.5f, 0.5f, V(0, -0.5f - (1.0f + c.gap) * (float)i, 0)));
            TestWorld::dynamic(boxes.back());
            start.push_back(boxes.back()->Position);
        }
        const int second = (int)std::lround(1.0f / t.w->TimeInterval);
        t.step(second);
        std::vector<CVector> settled;
        for (CPhysicObject* b : boxes) settled.push_back(b->Position);
        t.step(9 * second);
        for (size_t i = 0; i < boxes.size(); i++) {
            const CVector& p = boxes[i]->Position;
            EXPECT_TRUE(boxes[i]->Sleeping) << i;
            if (c.gap == 0.0f) {
                EXPECT_LT(std::hypot(p.x, p.z), 0.01f) << i;
                EXPECT_LT(std::sqrt(vdist2(p, settled[i])), 0.01f) << i;
                // Sunk by at most the contact slop (0.005) at each contact below it.
                EXPECT_NEAR(p.y, start[i].y, 0.006f * (float)(i + 1)) << i;
            } else {
                EXPECT_LT(std::hypot(p.x, p.z), 0.05f) << i;
                EXPECT_NEAR(p.y, -0.5f - (float)i, 0.02f * (float)(i + 1)) << i;
            }
        }
    }
}

// Boxes (turned every which way) and balls dropped into a bin of four walls, and columns of 16
// boxes dropped upright into a bin of five static boxes (friction 0.5), which rock on their
// contacts after landing: the pile comes to rest, and every body of it sleeps within 10 s of that.
TEST(Scenes, PilesComeToRestAndSleep)
{
    enum Pile { BOXES, BALLS, COLUMNS };
    for (Pile pile : {BOXES, BALLS, COLUMNS}) {
        SCOPED_TRACE(pile == BOXES ? "boxes" : pile == BALLS ? "balls" : "columns");
        TestWorld t;
        const float half = 2.5f;  // the bin's half width
        const float mu = pile == COLUMNS ? 0.5f : 0.3f;
        if (pile == COLUMNS) {
            for (const auto& [size, at] : {std::make_pair(V(half + 1, 0.5f, half + 1), V(0, 0.5f, 0)),
                                           std::make_pair(V(0.5f, 10, half + 1), V(half + 0.5f, -10, 0)),
                                           std::make_pair(V(0.5f, 10, half + 1), V(-half - 0.5f, -10, 0)),
                                           std::make_pair(V(half + 1, 10, 0.5f), V(0, -10, half + 0.5f)),
                                           std::make_pair(V(half + 1, 10, 0.5f), V(0, -10, -half - 0.5f))})
                t.box(size.x, size.y, size.z, at, 0.0f)->Friction = mu;
        } else {
            floorPlane(t);
            for (CVector n : {V(1, 0, 0), V(-1, 0, 0), V(0, 0, 1), V(0, 0, -1)}) t.w->AddPlan(n.x, n.y, n.z, half, 0.3f, 0.3f);
        }
        const int count = pile == COLUMNS ? 64 : SANITIZED ? 48 : (pile == BALLS ? 200 : 300);
        const int row = pile == COLUMNS ? 2 : 4;  // a layer of row x row bodies
        std::vector<CPhysicObject*> bodies;
        for (int i = 0; i < count; i++) {
            // Layers 1.2 apart a side and 1.3 in height, each shifted a little from the one below.
            const int layer = i / (row * row), k = i % (row * row);
            const float from = -0.6f * (float)(row - 1);
            const CVector p = V(from + 1.2f * (float)(k % row) + 0.05f * (float)(layer % 2), -1.0f - 1.3f * (float)layer,
                                from + 1.2f * (float)(k / row) + 0.03f * (float)(layer % 3));
            CPhysicObject* b = pile == BALLS ? t.sphere(0.5f, p) : t.box(0.5f, 0.5f, 0.5f, p);
            b->Friction = mu;
            if (pile == BOXES) {
                b->Q.AxisAngle(phys_test::unitOf(V(1, 2, 3.0f + (float)(i % 5))), 0.3f * (float)(i % 7));
                b->Reset();
            }
            TestWorld::dynamic(b);
            bodies.push_back(b);
        }
        // The pile is at rest once no body is faster than the rest threshold any more.
        const int second = (int)std::lround(1.0f / t.w->TimeInterval);
        int lastFast = 0, allAsleep = -1;
        for (int s = 1; s <= 25 * second && allAsleep < 0; s++) {
            t.step();
            int asleep = 0;
            for (const CPhysicObject* b : bodies) {
                if (b->Velocity.Norme2() > CONSTANT_STATIC_VELOCITY_SQUARE) lastFast = s;
                asleep += b->Sleeping ? 1 : 0;
            }
            if (asleep == count) allAsleep = s;
        }
        EXPECT_LT(lastFast, 15 * second);
        ASSERT_GT(allAsleep, 0);
        EXPECT_LE(allAsleep - lastFast, 10 * second);
    }
}

// A ball set rolling slowly along a floor and one spun about the vertical: each comes to rest
// within a few seconds (its contact patch holds it) and sleeps, rather than rolling or spinning
// on below the rest threshold.
TEST(Scenes, SlowBallsComeToRest)
{
    for (bool spun : {false, true}) {
        SCOPED_TRACE(spun ? "spun" : "rolling");
        TestWorld t;
        floorPlane(t);
        CPhysicObject* b = t.sphere(0.5f, V(0, -0.5f, 0));
        TestWorld::dynamic(b);
        t.step(10);
        if (spun) {
            b->Omega = V(0, 0.3f, 0);
        } else {
            b->Velocity = V(0.025f, 0, 0);
            b->Omega = V(0, 0, 0.05f);  // rolling: the point on the floor still
        }
        b->Sleeping = false;
        b->AwakeCount = 1;
        t.step(STEPS_10S / 2);
        EXPECT_TRUE(b->Sleeping);
        EXPECT_LT(std::fabs(b->Position.x), 0.05f);
    }
}

// A ball of radius 0.5 let go on a slope of `degrees`, a plane or a static box body (friction
// 0.3, enough to hold it rolling up to 46 degrees), rolls without slipping: after 2 s its speed is
// 5/7 g sin(angle) t, its contact patch taking nothing from a ball that rolls.
TEST(Scenes, BallsRollDownSlopesAtFiveSevenths)
{
    for (bool onBox : {false, true})
        for (float degrees : {10.0f, 20.0f, 30.0f, 40.0f}) {
            SCOPED_TRACE(testing::Message() << degrees << " degrees, " << (onBox ? "a box" : "a plane"));
            TestWorld t;
            const float a = degrees * 3.14159265f / 180.0f;
            // The slope's normal points up its side (toward -y), through the origin.
            const CVector n = V(std::sin(a), -std::cos(a), 0);
            if (onBox) {
                CPhysicObject* slope = t.box(20, 1, 5, vscale(n, -1.0f), 0.0f);
                slope->Q.AxisAngle(V(0, 0, 1), a);
                if (vdot(vmulDir(V(0, 1, 0), slope->ActualOrientationMatrix()), n) > -0.99f) slope->Q.AxisAngle(V(0, 0, 1), -a);
                slope->Reset();
            } else {
                t.w->AddPlan(n.x, n.y, n.z, 0, 0.0f, 0.3f);
            }
            CPhysicObject* b = t.sphere(0.5f, vscale(n, 0.5f));
            TestWorld::dynamic(b);
            const int steps = 57;  // 2 s
            t.step(steps);
            const float rolling = 5.0f / 7.0f * 9.81f * std::sin(a) * (float)steps * 0.035f;
            EXPECT_NEAR(std::sqrt(b->Velocity.Norme2()), rolling, 0.003f * rolling);
        }
}

// A ball of radius 0.5 thrown along a floor with speed v and spin w (the speed of its rim about
// z: w r, forward when positive) slides until friction brings it to rolling, at (5 v + 2 w r) / 7
// (its angular momentum about the point on the floor kept), and rolls on at that speed.
TEST(Scenes, ThrownBallsEndRollingAtTheRollingSpeed)
{
    struct Case {
        float v, w;
    };
    for (const Case& c : {Case{5, 0}, Case{0, 10}, Case{5, -10}, Case{2, 20}}) {
        SCOPED_TRACE(testing::Message() << "speed " << c.v << ", spin " << c.w);
        TestWorld t;
        floorPlane(t);
        CPhysicObject* b = t.sphere(0.5f, V(0, -0.5f, 0));
        TestWorld::dynamic(b);
        b->Velocity = V(c.v, 0, 0);
        b->Omega = V(0, 0, c.w);
        const float rolling = (5.0f * c.v + 2.0f * 0.5f * c.w) / 7.0f;
        for (int second : {3, 10}) {
            t.step(second == 3 ? 86 : STEPS_10S - 86);
            EXPECT_NEAR(b->Velocity.x, rolling, 0.005f * rolling) << second << " s";
            EXPECT_NEAR(0.5f * b->Omega.z, rolling, 0.005f * rolling) << second << " s";  // rolling, not sliding
        }
    }
}

// Upright cylinders (radius 0.4, length 1) stacked on a floor, and a box on a cylinder and a
// cylinder on a box: each stack stands upright on its discs and faces, nothing sinking into what
// it rests on, and sleeps.
TEST(Scenes, CylindersStackAsBoxesDo)
{
    struct Case {
        const char* name;
        std::vector<int> kinds;  // from the floor up
    };
    const Case cases[] = {{"2 cylinders", {PHYSIC_CYLINDER, PHYSIC_CYLINDER}},
                          {"3 cylinders", {PHYSIC_CYLINDER, PHYSIC_CYLINDER, PHYSIC_CYLINDER}},
                          {"5 cylinders", {PHYSIC_CYLINDER, PHYSIC_CYLINDER, PHYSIC_CYLINDER, PHYSIC_CYLINDER, PHYSIC_CYLINDER}},
                          {"box on cylinder", {PHYSIC_CYLINDER, PHYSIC_BOX}},
                          {"cylinder on box", {PHYSIC_BOX, PHYSIC_CYLINDER}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld t;
        floorPlane(t);
        std::vector<CPhysicObject*> stack;
        for (size_t i = 0; i < c.kinds.size(); i++) {
            const CVector p = V(0, -0.5f - (float)i, 0);
            stack.push_back(c.kinds[i] == PHYSIC_BOX ? t.box(0.5f, 0.5f, 0.5f, p) : t.cylinder(0.4f, 1.0f, V(0, 1, 0), p));
            TestWorld::dynamic(stack.back());
        }
        t.step(STEPS_10S);
        for (size_t i = 0; i < stack.size(); i++) {
            const CPhysicObject* b = stack[i];
            const CVector up = vmulDir(V(0, 1, 0), b->Orientation);
            EXPECT_LT(std::acos(std::fmin(1.0f, std::fabs(up.y))), 0.01f) << i;  // upright
            EXPECT_LT(std::hypot(b->Position.x, b->Position.z), 0.01f) << i;
            EXPECT_NEAR(b->Position.y, -0.5f - (float)i, 0.006f * (float)(i + 1)) << i;
            EXPECT_TRUE(b->Sleeping) << i;
        }
    }
}

// A box resting on a plane tilted by `degrees` about z, friction mu; its travel along the slope
// after `steps` steps.
float slide(float degrees, float mu, int steps, float* speed)
{
    TestWorld t;
    const float a = degrees * 3.14159265f / 180.0f;
    // The plane's normal points up the slope's side (toward -y), through the origin.
    const CVector n = V(std::sin(a), -std::cos(a), 0);
    t.w->AddPlan(n.x, n.y, n.z, 0, 0.0f, mu);
    CPhysicObject* b = t.box(0.5f, 0.5f, 0.5f, vscale(n, 0.5f));
    // Turned so that its bottom face (local +y, toward the ground) lies on the plane.
    b->Q.AxisAngle(V(0, 0, 1), a);
    CMatrix R = b->ActualOrientationMatrix();
    if (vdot(vmulDir(V(0, 1, 0), R), n) > -0.99f) b->Q.AxisAngle(V(0, 0, 1), -a);
    b->Reset();
    TestWorld::dynamic(b);
    const CVector p0 = b->Position;
    t.step(steps);
    const CVector d = vsub(b->Position, p0);
    // Travel along the slope, whichever way is down.
    const CVector along = V(std::cos(a), std::sin(a), 0);
    if (speed) *speed = std::fabs(vdot(b->Velocity, along));
    return std::fabs(vdot(d, along));
}

TEST(Scenes, BoxesHoldOnSlopesAndSlideAtTheRightRate)
{
    // 10 degrees with mu 0.3 (tan 10 = 0.18): static friction holds it.
    EXPECT_LT(slide(10.0f, 0.3f, STEPS_10S, nullptr), 0.01f);
    EXPECT_LT(slide(5.0f, 1.0f, STEPS_10S, nullptr), 0.01f);
    // 20 degrees with mu 0.3: a = g (sin 20 - 0.3 cos 20), so after T the speed is a T.
    float speed = 0.0f;
    const int steps = 57;  // 2 s
    slide(20.0f, 0.3f, steps, &speed);
    const float a = 9.81f * (std::sin(20.0f * 3.14159265f / 180.0f) - 0.3f * std::cos(20.0f * 3.14159265f / 180.0f));
    EXPECT_NEAR(speed, a * steps * 0.035f, 0.1f * a * steps * 0.035f);
}

TEST(Scenes, ReboundsAtTheRestitutionGiven)
{
    for (int kind : {PHYSIC_SPHERE, PHYSIC_BOX, PHYSIC_CYLINDER})
        for (float e : {0.3f, 0.6f, 0.9f}) {
            TestWorld t;
            floorPlane(t, e);
            CPhysicObject* b = kind == PHYSIC_SPHERE ? t.sphere(0.5f, V(0, -5, 0))
                               : kind == PHYSIC_BOX  ? t.box(0.5f, 0.5f, 0.5f, V(0, -5, 0))
                                                     : t.cylinder(0.5f, 1.0f, V(1, 0, 0), V(0, -5, 0));
            TestWorld::dynamic(b);
            float impact = 0.0f, rebound = 0.0f;
            float before = 0.0f;
            for (int s = 0; s < 200 && rebound == 0.0f; s++) {
                before = b->Velocity.y;
                t.step();
                if (before > 0.0f && b->Velocity.y < 0.0f) {
                    impact = before;
                    rebound = -b->Velocity.y;
                }
            }
            ASSERT_GT(impact, 5.0f) << kind << " " << e;
            // The rebound speed at the floor, against the speed just before it, corrected for the
            // gravity of the step in which the contact took place.
            EXPECT_NEAR(rebound / impact, e, 0.1f * e) << kind << " " << e;
        }
}

// A body of the given kind and about unit size.
CPhysicObject* shape(TestWorld& t, int kind, const CVector& p, float mass)
{
    switch (kind) {
    case PHYSIC_BOX: return t.box(0.5f, 0.5f, 0.5f, p, mass);
    case PHYSIC_SPHERE: return t.sphere(0.5f, p, mass);
    case PHYSIC_POB: return t.boxTree(0.5f, 0.5f, 0.5f, p, mass);
    case PHYSIC_SPHERETREE: return t.sphereTree(0.5f, p, mass);
    case PHYSIC_CYLINDER: return t.cylinder(0.5f, 1.0f, V(0, 1, 0), p, mass);
    default: return t.meshBody(0.5f, p, false, mass);
    }
}

float kinetic(const CPhysicObject* b)
{
    const CVector Iw = vmulPoint(b->Omega, b->InertiaWorld);
    return 0.5f * b->Mass * b->Velocity.Norme2() + 0.5f * vdot(b->Omega, Iw);
}

TEST(Scenes, CollisionsKeepMomentumAndAddNoEnergy)
{
    const int kinds[] = {PHYSIC_BOX, PHYSIC_SPHERE, PHYSIC_POB, PHYSIC_SPHERETREE, PHYSIC_CYLINDER, PHYSIC_MESH};
    for (int ka : kinds)
        for (int kb : kinds)
            for (float ratio : {1.0f, 3.0f, 10.0f})
                for (float offset : {0.0f, 0.3f}) {
                    if (SANITIZED && (ratio != 10.0f || offset == 0.0f)) continue;
                    TestWorld t;
                    t.w->SetGravity(0);
                    CPhysicObject* a = shape(t, ka, V(-1.5f, 0, 0), 1.0f);
                    CPhysicObject* b = shape(t, kb, V(1.5f, offset, 0.001f), ratio);
                    // Unequal restitutions: the pair bounces with one value, both bodies alike.
                    a->Restitution = 0.2f;
                    b->Restitution = 0.6f;
                    for (CPhysicObject* o : {a, b}) o->AwakeCount = 1;
                    a->Velocity = V(4, 0, 0);
                    b->Velocity = V(-4, 0, 0);
                    CVector p0 = vadd(vscale(a->Velocity, a->Mass), vscale(b->Velocity, b->Mass));
                    float e0 = kinetic(a) + kinetic(b);
                    float scale = 4.0f * (a->Mass + b->Mass);
                    for (int s = 0; s < 60; s++) {
                        t.step();
                        const CVector p = vadd(vscale(a->Velocity, a->Mass), vscale(b->Velocity, b->Mass));
                        EXPECT_LT(std::sqrt(vdist2(p, p0)), 0.01f * scale) << ka << " " << kb << " " << ratio << " " << offset << " " << s;
                        const float e = kinetic(a) + kinetic(b);
                        EXPECT_LE(e, e0 * 1.001f + 1e-4f) << ka << " " << kb << " " << ratio << " " << offset << " " << s;
                        e0 = std::fmin(e0, e);
                    }
                    EXPECT_LT(a->Velocity.x, 3.0f) << ka << " " << kb;  // they met
                    EXPECT_LT(a->Velocity.x, b->Velocity.x + 1e-3f) << ka << " " << kb;  // apart, or resting together
                }
}

TEST(Scenes, PendulumNeverGainsAmplitude)
{
    TestWorld t;
    const float L = 1.0f, start = 0.3f;
    CPhysicObject* b = t.sphere(0.1f, V(L * std::sin(start), -L + L * std::cos(start), 0));
    const CVector pivot = V(0, -L, 0);
    t.w->AddBaseJointFixed(pivot, b, vsub(pivot, b->Position));
    TestWorld::dynamic(b);
    t.w->Init();
    TestWorld::dynamic(b);
    const int steps = SANITIZED ? 600 : 3429;  // 120 s
    float widest = 0.0f;
    for (int s = 0; s < steps; s++) {
        t.step();
        const CVector r = vsub(b->Position, pivot);
        widest = std::fmax(widest, std::atan2(std::fabs(r.x), r.y));
    }
    EXPECT_LE(widest, start + 0.005f);
    EXPECT_GT(widest, 0.5f * start);  // still swinging
}

TEST(Scenes, FloorsOfAnyRestitutionHold)
{
    for (bool mesh : {false, true})
        for (float e : {0.0f, 0.3f}) {
            TestWorld t;
            if (mesh) t.floorMesh(20, 0, e);
            else floorPlane(t, e);
            CPhysicObject* s = t.sphere(0.5f, V(-3, -3, 0));
            CPhysicObject* b = t.box(0.5f, 0.5f, 0.5f, V(0, -3, 0));
            CPhysicObject* c = t.cylinder(0.5f, 1.0f, V(1, 0, 0), V(3, -3, 0));  // lying on its side
            for (CPhysicObject* o : {s, b, c}) TestWorld::dynamic(o);
            t.step(200);
            for (CPhysicObject* o : {s, b, c}) EXPECT_NEAR(o->Position.y, -0.5f, 0.02f) << mesh << " " << e << " " << o->Type;
        }
}

TEST(Scenes, FastSpheresDoNotPassThrough)
{
    // A sphere of radius 0.2 shot down onto a target from 16 start heights (every phase of a
    // sub-step's travel): it stays on its side. Targets: a sphere, a box, a one-face mesh (also
    // at 400), a box tree and a sphere tree.
    for (int target : {0, 1, 2, 3, 4})
        for (float speed : {150.0f, 400.0f}) {
            if (speed > 150.0f && target != 2) continue;
            for (int k = 0; k < 16; k += SANITIZED ? 5 : 1) {
                TestWorld t;
                t.w->SetGravity(0);
                float top = 0.0f;  // the target's upper side (its smallest y)
                if (target == 0) {
                    t.sphere(0.2f, V(0, 0, 0), 0.0f);
                    top = -0.2f;
                } else if (target == 1) {
                    t.box(1, 1, 1, V(0, 0, 0), 0.0f);
                    top = -1.0f;
                } else if (target == 2) {
                    t.floorMesh(4, 0);
                    top = 0.0f;
                } else if (target == 3) {
                    t.boxTree(1, 1, 1, V(0, 0, 0), 0.0f);
                    top = -1.0f;
                } else {
                    t.sphereTree(1, V(0, 0, 0), 0.0f);
                    top = -1.0f;
                }
                CPhysicObject* s = t.sphere(0.2f, V(0, top - 3.0f - 0.033f * (float)k, 0));
                s->Velocity = V(0, speed, 0);
                s->AwakeCount = 1;
                for (int step = 0; step < 10; step++) {
                    t.step();
                    ASSERT_LT(s->Position.y, top + 0.05f) << target << " " << speed << " " << k << " " << step;
                }
            }
        }
}

TEST(Scenes, FastPairsDoNotPassThroughEachOther)
{
    // Two spheres meeting head on at 150 units/s each, from 16 start distances (every phase of a
    // sub-step's travel): they meet and part, each on its own side, keeping their momentum.
    for (float r : {0.2f, 0.05f})
        for (int k = 0; k < 16; k += SANITIZED ? 5 : 1) {
            SCOPED_TRACE(testing::Message() << "radius " << r << ", start " << k);
            TestWorld t;
            t.w->SetGravity(0);
            CPhysicObject* a = t.sphere(r, V(0, -3.0f - 0.033f * (float)k, 0));
            CPhysicObject* b = t.sphere(r, V(0.3f * r, 3.0f + 0.021f * (float)k, 0));
            a->Velocity = V(0, 150, 0);
            b->Velocity = V(0, -150, 0);
            a->AwakeCount = b->AwakeCount = 1;
            for (int step = 0; step < 10; step++) {
                t.step();
                ASSERT_LT(a->Position.y, b->Position.y) << step;
            }
            EXPECT_LT(a->Velocity.y, 0.0f);  // they met
            EXPECT_NEAR(a->Velocity.y + b->Velocity.y, 0.0f, 1.0f);
        }
}

TEST(Scenes, SphereTreesOverlapCheaply)
{
    // Two sphere-tree bodies overlapping by half: a bounded set of contacts, the deepest of each
    // region.
    TestWorld t;
    t.sphereTree(1, V(0, 0, 0));
    t.sphereTree(1, V(1.0f, 0.2f, 0));
    for (auto& b : t.bodies) b->World = b->ActualMatrix(), b->Orientation = b->ActualOrientationMatrix();
    ASSERT_EQ(t.w->IsObj1CollidingObj2(0, 1, 1, 0), 1);
    EXPECT_LE(t.w->Contacts[0].count, 64);
    EXPECT_GT(t.w->Contacts[0].count, 0);
    t.w->Contacts[0].Free();
}

// Towers of two and three sphere trees on a floor, at friction 0.3 and 0.9, for 10 s: each rests
// on the one below, neither sinking in nor sliding off, and they sleep (one tower a test: each
// runs its 10 s on its own).
class SphereTreeTowers : public testing::TestWithParam<std::tuple<int, float>> {};

TEST_P(SphereTreeTowers, StackAndSleep)
{
    const int count = std::get<0>(GetParam());
    const float mu = std::get<1>(GetParam());
    TestWorld u;
    floorPlane(u, 0.3f, mu);
    std::vector<CPhysicObject*> tower;
    for (int i = 0; i < count; i++) {
        tower.push_back(u.sphereTree(0.5f, V(0.02f * (float)i, -0.6f - 1.2f * (float)i, 0)));
        tower.back()->Friction = mu;
        TestWorld::dynamic(tower.back());
    }
    u.step(STEPS_10S / 2);
    std::vector<CVector> half;
    for (CPhysicObject* b : tower) half.push_back(b->Position);
    u.step(STEPS_10S - STEPS_10S / 2);
    for (int i = 0; i < count; i++) {
        const CPhysicObject* b = tower[(size_t)i];
        EXPECT_TRUE(b->Sleeping) << i;
        EXPECT_LT(std::sqrt(vdist2(b->Position, half[(size_t)i])), 0.01f) << i;
        if (i == 0) continue;
        // A cube of size 1 whose balls reach a little past its faces.
        const CPhysicObject* below = tower[(size_t)i - 1];
        EXPECT_LT(std::hypot(b->Position.x - below->Position.x, b->Position.z - below->Position.z), 0.1f) << i;
        EXPECT_GT(below->Position.y - b->Position.y, 1.0f) << i;
        EXPECT_LT(below->Position.y - b->Position.y, 1.2f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SphereTreeTowers, testing::Combine(testing::Values(2, 3), testing::Values(0.3f, 0.9f)));

// Spheres rained onto a mesh of 288 triangles; every body's state after the run.
std::vector<float> rain(int threads)
{
    TestWorld t(threads);
    t.gridMesh(12, 12, 1.0f, 0);
    for (int i = 0; i < 48; i++) {
        CPhysicObject* s = t.sphere(0.4f, V(1.1f * (float)(i % 6) - 2.75f, -1.0f - 0.9f * (float)(i / 12), 1.1f * (float)((i / 6) % 2) - 0.5f + 0.01f * (float)i));
        TestWorld::dynamic(s);
    }
    t.step(SANITIZED ? 15 : 40);
    std::vector<float> state;
    for (auto& b : t.bodies)
        for (float v : {b->Position.x, b->Position.y, b->Position.z, b->Velocity.x, b->Velocity.y, b->Q.w})
            state.push_back(v);
    return state;
}

TEST(Scenes, SphereRainOnAMeshOnTheWorkers)
{
    const std::vector<float> inline_ = rain(0);
    EXPECT_EQ(rain(4), inline_);
}

// More bodies than a world used to hold (1,024): 1,300 balls and boxes dropped in layers onto a
// plane; every body's state after the run.
std::vector<float> crowd(int threads)
{
    TestWorld t(threads);
    floorPlane(t);
    for (int i = 0; i < 1300; i++) {
        const int layer = i / 100, k = i % 100;
        const CVector p = V(1.1f * (float)(k % 10) - 5.0f + 0.05f * (float)layer, -0.6f - 1.1f * (float)layer, 1.1f * (float)(k / 10) - 5.0f);
        CPhysicObject* b = i % 3 ? t.sphere(0.5f, p) : t.box(0.45f, 0.45f, 0.45f, p);
        TestWorld::dynamic(b);
    }
    t.step(SANITIZED ? 4 : 40);
    std::vector<float> state;
    for (auto& b : t.bodies)
        for (float v : {b->Position.x, b->Position.y, b->Position.z, b->Velocity.x, b->Velocity.y, b->Q.w, b->Q.x})
            state.push_back(v);
    for (auto& b : t.bodies) EXPECT_LT(b->Position.y, -0.4f);  // none through the floor
    return state;
}

TEST(Scenes, LargeWorldsStepOnThePoolAsInline)
{
    const std::vector<float> inline_ = crowd(0);
    EXPECT_EQ(crowd(4), inline_);
}

// Forty cylinders dropped on a plane in a jumble; every body's state after the run.
std::vector<float> cylinders(int threads)
{
    TestWorld t(threads);
    floorPlane(t);
    for (int i = 0; i < 40; i++) {
        const float a = 0.7f * (float)i;
        CPhysicObject* c = t.cylinder(0.4f, 1.2f, V(std::cos(a), std::sin(0.3f * a), std::sin(a)),
                                      V(0.9f * (float)(i % 5) - 1.8f, -1.0f - 0.8f * (float)i, 0.9f * (float)((i / 5) % 3) - 0.9f));
        TestWorld::dynamic(c);
    }
    t.step(SANITIZED ? 20 : 60);
    std::vector<float> state;
    for (auto& b : t.bodies)
        for (float v : {b->Position.x, b->Position.y, b->Position.z, b->Velocity.x, b->Velocity.y, b->Q.w, b->Q.x})
            state.push_back(v);
    return state;
}

TEST(Scenes, WorkerPoolGivesTheInlineResults)
{
    const std::vector<float> inline_ = cylinders(0);
    for (int threads : {2, 8, 8}) EXPECT_EQ(cylinders(threads), inline_) << threads;
}

}  // namespace
