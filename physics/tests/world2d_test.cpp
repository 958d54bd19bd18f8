#include "cmake/test_paths.h"
#include "physics/physic2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

// The world is large (fixed tables): it lives on the heap.
std::unique_ptr<CPhysic2D> world()
{
    return std::unique_ptr<CPhysic2D>(new CPhysic2D);
}

void unitSquare(CPhysicObject2D* b)
{
    b->add(1, 0, 0, 0);
    b->add(1, 1, 1, 0);
    b->add(0, 1, 1, 1);
    b->add(0, 0, 0, 1);
}

// A clockwise box of half sizes hx, hy around the origin (its segment normals point out).
void box(CPhysicObject2D* b, float hx, float hy)
{
    b->add(-hx, hy, -hx, -hy);
    b->add(hx, hy, -hx, hy);
    b->add(hx, -hy, hx, hy);
    b->add(-hx, -hy, hx, -hy);
}

TEST(World2D, OutlinesAndTransforms)
{
    auto w = world();
    CPhysicObject2D* b = w->addStatic();
    unitSquare(b);
    const CSeg2D& s = b->segments.first->data;
    EXPECT_EQ(s.bx1, 0.0f);
    EXPECT_EQ(s.by1, 0.0f);
    EXPECT_EQ(s.bx2, 1.0f);
    EXPECT_EQ(s.by2, 0.0f);
    EXPECT_EQ(b->segments.cached_index, -1);
    EXPECT_EQ(b->xmin, 0.0f);
    EXPECT_EQ(b->ymax, 1.0f);
    EXPECT_FLOAT_EQ(b->R, std::sqrt(2.0f));
    b->center();
    EXPECT_EQ(s.bx1, -0.5f);
    EXPECT_EQ(b->xmin, -0.5f);
    EXPECT_EQ(b->ymax, 0.5f);
    EXPECT_FLOAT_EQ(b->R, std::sqrt(2.0f));
    EXPECT_EQ(s.x1, 0.0f);  // the world copy waits for calculate
    b->x = 2;
    b->calculate();
    EXPECT_EQ(s.x1, 1.5f);

    // rotate(90) turns (1, 0) into (0, -1): a positive angle turns clockwise.
    CPhysicObject2D* r = w->addStatic();
    r->add(1, 0, 0, 0);
    r->rotate(90);
    EXPECT_NEAR(r->segments.first->data.bx2, 0.0f, 1e-6f);
    EXPECT_NEAR(r->segments.first->data.by2, -1.0f, 1e-6f);
    EXPECT_NEAR(r->segments.first->data.y2, -1.0f, 1e-6f);  // world = base after a transform
    r->scale(2, 3);
    EXPECT_NEAR(r->segments.first->data.by2, -3.0f, 1e-6f);
    r->translate(1, 1);
    EXPECT_NEAR(r->segments.first->data.bx1, 1.0f, 1e-6f);

    // The frame convention and its inverse.
    float px, py;
    w->getRelativeVector(1.0f + std::cos(0.3f), 2.0f - std::sin(0.3f), 1.0f, 2.0f, 0.3f, &px, &py);
    EXPECT_NEAR(px, 1.0f, 1e-6f);
    EXPECT_NEAR(py, 0.0f, 1e-6f);

    // An empty or flat outline gets finite mass terms.
    CPhysicObject2D* flat = w->addDynamic();
    flat->add(1, 0, 0, 0);
    flat->calculate();
    for (float v : flat->invInertia) EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(flat->invMass));
    b->free();
    EXPECT_EQ(b->segments.count, 0);
    EXPECT_EQ(b->segments.first, nullptr);
}

TEST(World2D, BodiesTablesAndJoints)
{
    auto w = world();
    CPhysicObject2D* early = w->addDynamic();
    EXPECT_EQ(early->ay, 0.0f);
    w->gravity = 9.8f;
    CPhysicObject2D* a = w->addDynamic();
    CPhysicObject2D* b = w->addDynamicBall(0.5f);
    EXPECT_EQ(a->ay, -9.8f);
    EXPECT_EQ(a->mass, 0.1f);
    EXPECT_EQ(a->group, -1);
    EXPECT_EQ(a->momentum, 8.0f);
    EXPECT_EQ(b->shape, 1);
    EXPECT_EQ(b->R, 0.5f);
    EXPECT_EQ(b->tableIndex, ~2);

    // reset keeps the linear velocity.
    a->vx = 3;
    a->vw = 2;
    a->ax = 1;
    w->reset();
    EXPECT_EQ(a->vx, 3.0f);
    EXPECT_EQ(a->vw, 0.0f);
    EXPECT_EQ(a->ax, 0.0f);

    // A spring's rest length is the distance of the origins, whatever the anchor.
    b->x = 3;
    b->y = 4;
    w->jointSet = 2;
    EXPECT_EQ(w->addSpring(a, b, 10, 10, 2.0f), 0);
    EXPECT_EQ(w->joints[2][0].L, 5.0f);
    EXPECT_EQ(w->nbJointSets, 3);
    EXPECT_EQ(a->group, 2);
    EXPECT_TRUE(a->jointed && b->jointed);
    // Anchors in the bodies' frames.
    EXPECT_EQ(w->joints[2][0].x2, 7.0f);
    EXPECT_EQ(w->joints[2][0].y2, 6.0f);

    // delJoint(obj) takes only a fixed joint of obj.
    EXPECT_EQ(w->addJoint(a, b, 0, 0), 1);
    w->delJoint(a);
    EXPECT_EQ(w->nbJoints[2], 2);
    EXPECT_EQ(w->addJointFixe(a, 1, 1), 2);
    EXPECT_EQ(w->joints[2][2].x, 1.0f);
    w->delJoint(a);
    EXPECT_EQ(w->nbJoints[2], 2);
    w->delJoint(b, a);
    EXPECT_EQ(w->nbJoints[2], 2);
    w->delJoint(a, b);  // the spring, the first of a then b
    EXPECT_EQ(w->nbJoints[2], 1);
    EXPECT_EQ(w->joints[2][0].spring, 0);

    // Refused: a full set, a set outside the table, a static body.
    for (int k = 1; k < CPhysic2D::MAX_JOINTS; k++) EXPECT_GE(w->addPivot(a, b, 0, 0), 0);
    EXPECT_EQ(w->addPivot(a, b, 0, 0), -1);
    w->jointSet = 64;
    EXPECT_EQ(w->addJointFixe(a, 0, 0), -1);
    w->jointSet = 0;
    CPhysicObject2D* ground = w->addStatic();
    EXPECT_EQ(w->addJoint(a, ground, 0, 0), -1);
    EXPECT_EQ(w->addJointFixe(nullptr, 0, 0), -1);

    // Deleting a body removes the joints that name it; the later bodies move down a slot.
    w->delDynamic(1);  // a
    EXPECT_EQ(w->nbJoints[2], 0);
    ASSERT_EQ(w->nbDynamics, 2);
    EXPECT_EQ(w->dynamics[0], early);
    EXPECT_EQ(w->dynamics[1], b);
    EXPECT_EQ(b->tableIndex, ~1);
    w->delDynamic(0);
    EXPECT_EQ(b->tableIndex, ~0);
    EXPECT_EQ(w->dynamics[1], nullptr);
    // Slots outside the tables are refused.
    w->delDynamic(1);
    w->delDynamic(-1);
    w->delStatic(1);
    EXPECT_EQ(w->nbDynamics, 1);
    EXPECT_EQ(w->nbStatics, 1);
    w->free();
    EXPECT_EQ(w->nbDynamics, 0);
    EXPECT_EQ(w->jointSet, 0);
    EXPECT_EQ(w->gravity, 9.8f);
}

TEST(World2D, ContactTests)
{
    auto w = world();
    CPhysicObject2D* a = w->addDynamicBall(1);
    CPhysicObject2D* b = w->addDynamicBall(1);
    b->x = 1.5f;
    EXPECT_TRUE(w->collision(a, b));
    ASSERT_EQ(w->nbContacts, 1);
    EXPECT_FLOAT_EQ(w->contactX[0], 1.0f);
    EXPECT_FLOAT_EQ(w->contactY[0], 0.0f);
    EXPECT_FLOAT_EQ(w->contactNX[0], -1.0f);
    EXPECT_FLOAT_EQ(w->contactDepth[0], 0.5f);
    EXPECT_EQ(w->contactOther[0], ~1);
    b->x = 2.0f;
    w->nbContacts = 0;
    EXPECT_FALSE(w->collision(a, b));
    EXPECT_EQ(w->nbContacts, 0);
    // Coincident balls touch with a finite normal.
    b->x = 0;
    EXPECT_TRUE(w->collision(a, b));
    EXPECT_TRUE(std::isfinite(w->contactNX[0]) && std::isfinite(w->contactNY[0]));

    // Ball against a one-segment outline: one contact at the segment's point nearest the centre,
    // as deep as the ball reaches past it, its normal toward the ball.
    CPhysicObject2D* o = w->addStatic();
    o->add(2, 0.5f, -2, 0.5f);
    o->calculate();
    w->nbContacts = 0;
    EXPECT_TRUE(w->collision(a, o));
    ASSERT_EQ(w->nbContacts, 1);
    EXPECT_NEAR(w->contactX[0], 0.0f, 1e-6f);
    EXPECT_NEAR(w->contactY[0], 0.5f, 1e-6f);
    EXPECT_NEAR(w->contactNX[0], 0.0f, 1e-6f);
    EXPECT_NEAR(w->contactNY[0], -1.0f, 1e-6f);
    EXPECT_NEAR(w->contactDepth[0], 0.5f, 1e-6f);
    EXPECT_EQ(w->contactOther[0], 0);
    // The outline first: normals from the ball toward the outline.
    w->nbContacts = 0;
    EXPECT_TRUE(w->collision(o, a));
    EXPECT_NEAR(w->contactNY[0], 1.0f, 1e-6f);
    EXPECT_EQ(w->contactOther[0], a->tableIndex);

    // A box sunk 0.1 into another, their sides flush: held up along the lower top's normal, as
    // deep as it sank, not pushed aside by the lower box's sides.
    CPhysicObject2D* lower = w->addStatic();
    box(lower, 0.5f, 0.5f);
    CPhysicObject2D* upper = w->addDynamic();
    box(upper, 0.5f, 0.5f);
    lower->x = upper->x = 20;
    upper->y = 0.9f;
    lower->calculate();
    upper->calculate();
    w->nbContacts = 0;
    EXPECT_TRUE(w->collision(upper, lower));
    ASSERT_GE(w->nbContacts, 2);
    for (int c = 0; c < w->nbContacts; c++) {
        EXPECT_NEAR(w->contactNY[c], 1.0f, 1e-6f) << c;
        EXPECT_NEAR(w->contactDepth[c], 0.1f, 1e-5f) << c;
    }

    // Segment crossing.
    CSeg2D s, t;
    s.x1 = 0, s.y1 = -1, s.x2 = 0, s.y2 = 1;
    t.x1 = -1, t.y1 = 0, t.x2 = 1, t.y2 = 0;
    float px, py, nx, ny, depth;
    ASSERT_TRUE(s.intersection(&t, &px, &py, &nx, &ny, &depth));
    EXPECT_EQ(px, 0.0f);
    EXPECT_EQ(py, 0.0f);
    EXPECT_EQ(nx, 0.0f);
    EXPECT_EQ(ny, 1.0f);
    EXPECT_EQ(depth, 1.0f);
    CSeg2D p = t, z;  // parallel, degenerate
    p.y1 = p.y2 = 0.5f;
    EXPECT_FALSE(p.intersection(&t, &px, &py, &nx, &ny, &depth));
    EXPECT_FALSE(z.intersection(&t, &px, &py, &nx, &ny, &depth));
    EXPECT_FALSE(s.intersection(&z, &px, &py, &nx, &ny, &depth));

    // More crossings than the table holds: it fills and stops.
    CPhysicObject2D* comb = w->addDynamic();
    for (int i = 0; i < 1100; i++) comb->add(-1 + i * 0.0015f, 1, -1 + i * 0.0015f, -1);
    CPhysicObject2D* bar = w->addStatic();
    bar->add(2, 0, -2, 0);
    comb->calculate();
    bar->calculate();
    w->nbContacts = 0;
    EXPECT_TRUE(w->collision(comb, bar));
    EXPECT_EQ(w->nbContacts, CPhysic2D::MAX_CONTACTS);
}

TEST(World2D, StepBasics)
{
    auto w = world();
    w->gravity = 10;
    CPhysicObject2D* b = w->addDynamicBall(0.5f);
    b->collisionGround = 1;
    // iter 0 only clears the flags.
    w->process(0.1f);
    EXPECT_EQ(b->collisionGround, 0);
    EXPECT_EQ(b->y, 0.0f);
    // One substep of 0.1 under -10: the new velocity moves it.
    w->iter = 1;
    w->process(0.1f);
    EXPECT_FLOAT_EQ(b->vy, -1.0f);
    EXPECT_FLOAT_EQ(b->y, -0.1f);
    EXPECT_FLOAT_EQ(b->ay, -10.0f);

    // A user force becomes an acceleration over the call's time.
    CPhysicObject2D* c = w->addDynamicBall(0.5f);
    c->x = 50;
    c->fx = 0.2f;
    w->process(0.1f);
    EXPECT_FLOAT_EQ(c->ax, 2.0f);
    EXPECT_EQ(c->fx, 0.0f);
}

// A box moving into the ground rebounds at the ground's restitution (the contact's impulse is
// the acceleration of the next substep) and is moved out of it.
TEST(World2D, MotionIntoTheGroundRebounds)
{
    auto w = world();
    w->gravity = 10;
    w->iter = 1;
    CPhysicObject2D* ground = w->addStatic();
    ground->add(5, 0, -5, 0);  // normal (0, 1): up, out of the ground below
    CPhysicObject2D* b = w->addDynamic();
    box(b, 0.5f, 0.5f);
    b->y = 0.45f;  // its sides already cross the line
    b->vy = -1;
    w->process(0.01f);
    EXPECT_EQ(b->touched, 1);
    EXPECT_EQ(b->collisionGround, 1);
    EXPECT_GT(b->y, 0.44f);
    w->process(0.01f);
    EXPECT_NEAR(b->vy, 0.3f * 1.1f, 0.03f);
    EXPECT_GT(b->y, 0.45f);
}

TEST(World2D, GroupsSkipTheirOwnBodies)
{
    // One body of the group flagged: they still touch (the other tests the pair); both flagged:
    // they never do.
    auto w = world();
    w->iter = 1;
    CPhysicObject2D* a = w->addDynamicBall(1);
    CPhysicObject2D* b = w->addDynamicBall(1);
    b->x = 1;
    a->group = b->group = 4;
    b->noGroupCollision = 1;
    w->process(0.01f);
    EXPECT_EQ(a->collisionObject, 1);
    EXPECT_EQ(b->collisionObject, 1);
    a->noGroupCollision = 1;
    w->process(0.01f);
    EXPECT_EQ(a->collisionObject, 0);
    EXPECT_EQ(b->collisionObject, 0);
}

const bool SANITIZED = KESTOMAR_SANITIZED;

// A world with a long static ground line at y = 0, gravity 9.8, 8 substeps.
std::unique_ptr<CPhysic2D> grounded()
{
    auto w = world();
    w->gravity = 9.8f;
    w->iter = 8;
    w->addStatic()->add(100.0f, 0.0f, -100.0f, 0.0f);
    return w;
}

// N boxes of 1 x 1 dropped in rows of 20, every other row shifted and each box turned a little.
void addPile(CPhysic2D& w, int n)
{
    for (int k = 0; k < n; k++) {
        CPhysicObject2D* o = w.addDynamic();
        box(o, 0.5f, 0.5f);
        o->x = ((float)(k % 20) - 9.5f) * 1.1f + (k / 20 % 2 ? 0.3f : 0.0f);
        o->y = 0.6f + 1.2f * (float)(k / 20);
        o->w = -0.25f * std::sin(1.7f * (float)k);
        o->friction = 0.2f;
        o->restitution = 0.3f;
    }
}

// A pyramid of unit boxes ROWS wide at the bottom, side by side with 0.05 gaps, on the ground.
void addPyramid(CPhysic2D& w, int rows)
{
    for (int r = 0; r < rows; r++)
        for (int i = 0; i < rows - r; i++) {
            CPhysicObject2D* o = w.addDynamic();
            box(o, 0.5f, 0.5f);
            o->x = ((float)i - (float)(rows - r - 1) * 0.5f) * 1.05f;
            o->y = 0.5f + (float)r;
            o->friction = 0.2f;
            o->restitution = 0.3f;
        }
}

TEST(World2D, PyramidAndStackRest)
{
    // A pyramid of unit boxes (rows 1.05 apart... side by side with 0.05 gaps) and a stack of
    // ten: they settle without spreading and come to rest.
    for (int scene = 0; scene < 2; scene++) {
        auto w = grounded();
        std::vector<CPhysicObject2D*> boxes;
        const int rows = SANITIZED ? 8 : 20;
        auto add = [&](float x, float y) {
            CPhysicObject2D* o = w->addDynamic();
            box(o, 0.5f, 0.5f);
            o->x = x;
            o->y = y;
            o->friction = 0.2f;
            o->restitution = 0.3f;
            boxes.push_back(o);
        };
        if (scene == 0) {
            for (int r = 0; r < rows; r++)
                for (int i = 0; i < rows - r; i++) add(((float)i - (float)(rows - r - 1) * 0.5f) * 1.05f, 0.5f + (float)r);
        } else {
            for (int i = 0; i < 10; i++) add(0, 0.5f + (float)i);
        }
        std::vector<float> x0;
        for (CPhysicObject2D* b : boxes) x0.push_back(b->x);
        const int steps = SANITIZED ? 300 : 1200;  // 20 s
        for (int s = 0; s < steps; s++) w->process(1.0f / 60.0f);
        float spread = 0.0f;
        int resting = 0;
        for (size_t i = 0; i < boxes.size(); i++) {
            spread = std::fmax(spread, std::fabs(boxes[i]->x - x0[i]));
            resting += boxes[i]->resting;
        }
        EXPECT_LT(spread, 0.01f) << scene;
        EXPECT_EQ(resting, (int)boxes.size()) << scene;
        // Asleep, the bodies still report the contacts they came to rest on: the stack's bottom
        // box on the ground, the others on a box only; every box touches another.
        w->process(1.0f / 60.0f);
        if (scene == 1)
            for (size_t i = 0; i < boxes.size(); i++) {
                EXPECT_EQ(boxes[i]->collisionGround, i == 0 ? 1 : 0) << i;
                EXPECT_EQ(boxes[i]->collisionObject, 1) << i;
            }
    }
}

// A pile of boxes dropped in turned rows is one island whose boxes keep pressing on each other
// just above the rest speeds: held under the slow-rest speeds for half a second, the whole pile
// falls asleep, still standing on the ground and inside its footprint. A box dropped on it wakes
// the pile, and the pile sleeps again. Without the slow-rest rule it is still awake when the rule
// had put it to sleep.
TEST(World2D, PileFallsAsleepAndWakes)
{
    int ruled = 0;  // the steps the pile took to fall asleep with the rule
    for (const bool slowRest : {true, false}) {
        auto w = grounded();
        if (!slowRest) w->restSpeed = -1.0f;
        const int n = 200;  // ten rows: fewer settle fast enough to sleep without the rule
        addPile(*w, n);
        auto asleep = [&] {
            int a = 0;
            for (int i = 0; i < w->nbDynamics; i++) a += w->dynamics[i]->resting;
            return a;
        };
        int s = 0;
        for (; s < (slowRest ? 300 : ruled) && asleep() < n; s++) w->process(1.0f / 60.0f);
        if (!slowRest) {
            EXPECT_LT(asleep(), n);
            continue;
        }
        ASSERT_EQ(asleep(), n);
        ruled = s;
        for (int i = 0; i < n; i++) {
            const CPhysicObject2D* b = w->dynamics[i];
            EXPECT_GT(b->y, 0.45f) << i;  // nothing sank through the ground
            EXPECT_LT(std::fabs(b->x), 16.0f) << i;
            EXPECT_LT(std::hypot(b->vx, b->vy), 1e-6f) << i;
        }
        CPhysicObject2D* drop = w->addDynamic();
        box(drop, 0.5f, 0.5f);
        drop->y = 12.0f;
        int woken = 0;
        for (int t = 0; t < 120; t++) {
            w->process(1.0f / 60.0f);
            woken = std::max(woken, n + 1 - asleep());
        }
        EXPECT_GT(woken, 1);  // the pile woke, not only the dropped box
        for (s = 0; s < 900 && asleep() < n + 1; s++) w->process(1.0f / 60.0f);
        EXPECT_EQ(asleep(), n + 1);
    }
}

// A body slow only for a moment stays awake: a box thrown up, at its highest point.
TEST(World2D, SlowMomentsDoNotSleep)
{
    auto w = grounded();
    CPhysicObject2D* b = w->addDynamic();
    box(b, 0.5f, 0.5f);
    b->y = 0.6f;
    b->vy = 4.0f;
    bool sleptInFlight = false;
    for (int s = 0; s < 120; s++) {
        w->process(1.0f / 60.0f);
        sleptInFlight = sleptInFlight || (b->resting && b->y > 0.6f);
    }
    EXPECT_FALSE(sleptInFlight);
    EXPECT_TRUE(b->resting);  // it lands and rests
    EXPECT_NEAR(b->y, 0.5f, 0.02f);
}

// A body on a joint is never put to rest, even lying still on the ground on a pin through its
// middle, while a free box beside it lands and rests.
TEST(World2D, JointedBodyLyingStillStaysAwake)
{
    auto w = grounded();
    CPhysicObject2D* lone = w->addDynamic();
    box(lone, 0.5f, 0.5f);
    lone->x = 3.0f;
    lone->y = 0.6f;
    CPhysicObject2D* b = w->addDynamic();
    box(b, 0.5f, 0.5f);
    b->y = 0.5f;
    ASSERT_EQ(w->addJointFixe(b, 0, 0.5f), 0);
    bool slept = false;
    for (int s = 0; s < 300; s++) {
        w->process(1.0f / 60.0f);
        slept = slept || b->resting;
    }
    EXPECT_TRUE(lone->resting);
    EXPECT_FALSE(slept);
    EXPECT_NEAR(b->x, 0.0f, 0.01f);  // still on its pin
    EXPECT_NEAR(b->y, 0.5f, 0.01f);
}

TEST(World2D, TiltedBoxLiesFlat)
{
    // Dropped on a corner, tilted 0.3 rad: it falls over onto a side and rests flat.
    auto w = grounded();
    CPhysicObject2D* b = w->addDynamic();
    box(b, 0.5f, 0.5f);
    b->y = 1.5f;
    b->w = 0.3f;
    for (int s = 0; s < 600 && !b->resting; s++) w->process(1.0f / 60.0f);
    EXPECT_TRUE(b->resting);
    const float quarter = 1.5707964f;
    const float off = std::fabs(b->w - quarter * std::round(b->w / quarter));
    EXPECT_LT(off, 0.01f) << b->w;
    EXPECT_NEAR(b->y, 0.5f, 0.02f);
}

// A ball dropped on a static outline comes to rest on it.
TEST(World2D, BallComesToRestOnAnOutline)
{
    for (float x0 : {0.0f, 1.3f}) {
        auto w = world();
        w->gravity = 9.8f;
        w->iter = 10;
        CPhysicObject2D* g = w->addStatic();
        // A clockwise cup: floor from (-3, 0) to (3, 0) seen from above, with walls.
        g->add(-3, 0, -3, 3);
        g->add(3, 0, -3, 0);
        g->add(3, 3, 3, 0);
        CPhysicObject2D* b = w->addDynamicBall(0.5f);
        b->x = x0;
        b->y = 2.0f;
        int steps = 0;
        while (!b->resting && steps < 2000) {
            w->process(1.0f / 60.0f);
            steps++;
            ASSERT_TRUE(std::isfinite(b->x) && std::isfinite(b->y));
        }
        EXPECT_TRUE(b->resting) << x0;
        EXPECT_GT(b->y, 0.0f);
        // The clipping leaves it where its last substep started: within a substep's fall.
        EXPECT_LT(b->y, 0.5f + 0.01f);
        const float y = b->y;
        for (int k = 0; k < 60; k++) w->process(1.0f / 60.0f);
        EXPECT_EQ(b->y, y);
        EXPECT_NEAR(b->x, x0, 0.1f);
    }
}

// A box on a fixed pin swings, keeping its anchor on the pin.
TEST(World2D, PinnedBodySwingsAboutItsPin)
{
    auto w = world();
    w->gravity = 9.8f;
    w->iter = 10;
    CPhysicObject2D* b = w->addDynamic();
    box(b, 0.2f, 0.2f);
    b->x = 1;
    b->y = 0;
    EXPECT_EQ(w->addJointFixe(b, 0, 0), 0);
    float lowest = 0;
    for (int s = 0; s < 300; s++) {
        w->process(1.0f / 60.0f);
        // The anchor (-1, 0) of the body's frame stays on the pin.
        const float c = std::cos(b->w), sn = std::sin(b->w);
        const float ax = b->x - c, ay = b->y + sn;
        ASSERT_LT(std::sqrt(ax * ax + ay * ay), 0.05f) << s;
        lowest = std::fmin(lowest, b->y);
    }
    EXPECT_LT(lowest, -0.5f);  // it swung down
}

// A ball of radius 0.05 on a pin 1 away, swinging from 0.3 and from 1 rad for 25 s at 1/60 s in 8
// substeps: it keeps its swing (a hundredth of it at most is lost) and swings at the period of a
// pendulum of its moment about the pin, 4 sqrt(I / (m g L)) K(sin(a / 2)).
TEST(World2D, PinPendulumKeepsItsSwingAndPeriod)
{
    for (float start : {0.3f, 1.0f}) {
        SCOPED_TRACE(start);
        auto w = world();
        w->gravity = 9.8f;
        w->iter = 8;
        const float r = 0.05f, L = 1.0f;
        CPhysicObject2D* b = w->addDynamicBall(r);
        b->x = L * std::sin(start);
        b->y = -L * std::cos(start);
        ASSERT_EQ(w->addJointFixe(b, 0, 0), 0);
        // K(k) by the arithmetic-geometric mean.
        double a = 1.0, g = std::sqrt(1.0 - std::pow(std::sin(0.5 * start), 2.0));
        for (int i = 0; i < 8; i++) {
            const double m = 0.5 * (a + g);
            g = std::sqrt(a * g);
            a = m;
        }
        const double K = 3.14159265358979 / (2.0 * a);
        const double period = 4.0 * std::sqrt((L * L + 0.5 * r * r) / (9.8 * L)) * K;
        const int steps = 25 * 60;
        std::vector<double> crossings;  // times x turns from negative to positive
        float widest = 0.0f, px = b->x;
        for (int s = 1; s <= steps; s++) {
            w->process(1.0f / 60.0f);
            if (px < 0.0f && b->x >= 0.0f) crossings.push_back(((double)s - 1.0 + px / (px - b->x)) / 60.0);
            px = b->x;
            if (s > steps - (int)(period * 60.0)) widest = std::fmax(widest, std::atan2(std::fabs(b->x), -b->y));
            ASSERT_NEAR(std::hypot(b->x, b->y), L, 1e-3f) << s;  // on its pin
        }
        ASSERT_GE(crossings.size(), 5u);
        const double measured = (crossings.back() - crossings.front()) / (double)(crossings.size() - 1);
        EXPECT_NEAR(measured, period, 0.002 * period);
        EXPECT_GT(widest, 0.99f * start);
        EXPECT_LT(widest, 1.001f * start);
    }
}

TEST(World2D, JointsSpringsAndBendLimits)
{
    // Two bodies on a rigid joint keep their anchors together.
    auto w = world();
    w->gravity = 9.8f;
    w->iter = 10;
    CPhysicObject2D* a = w->addDynamicBall(0.2f);
    CPhysicObject2D* b = w->addDynamicBall(0.2f);
    b->x = 1;
    a->noGroupCollision = b->noGroupCollision = 1;
    w->addJointFixe(a, 0, 0);
    w->addJoint(a, b, 0.5f, 0);
    for (int s = 0; s < 120; s++) w->process(1.0f / 60.0f);
    const CPhysicJoint2D& J = w->joints[0][1];
    const float c1 = std::cos(a->w), s1 = std::sin(a->w), c2 = std::cos(b->w), s2 = std::sin(b->w);
    const float e1x = a->x + J.x1 * c1 + J.y1 * s1, e1y = a->y - J.x1 * s1 + J.y1 * c1;
    const float e2x = b->x + J.x2 * c2 + J.y2 * s2, e2y = b->y - J.x2 * s2 + J.y2 * c2;
    EXPECT_LT(std::hypot(e1x - e2x, e1y - e2y), 0.05f);
    EXPECT_LT(b->y, -0.2f);

    // A spring whose bodies' origins coincide pushes nothing (and gives no NaN).
    auto v = world();
    v->iter = 1;
    CPhysicObject2D* p = v->addDynamicBall(0.2f);
    CPhysicObject2D* q = v->addDynamicBall(0.2f);
    p->noGroupCollision = q->noGroupCollision = 1;
    v->addSpring(p, q, 0, 0, 5);
    v->process(0.01f);
    EXPECT_EQ(v->joints[0][0].dL, 0.0f);
    EXPECT_TRUE(std::isfinite(p->x) && std::isfinite(q->x));
    EXPECT_EQ(p->ax, 0.0f);

    // Bend limit: a bend of 90 degrees halves both turning speeds with lim 300 (against the same
    // joint with lim -1, whose solve alone sets them).
    float speeds[2][2];
    for (int limited = 0; limited < 2; limited++) {
        auto u = world();
        u->iter = 1;
        CPhysicObject2D* m = u->addDynamicBall(0.1f);
        CPhysicObject2D* n = u->addDynamicBall(0.1f);
        n->x = 1;
        m->noGroupCollision = n->noGroupCollision = 1;
        u->addJoint(m, n, 0.5f, 0, limited ? 300.0f : -1.0f);
        n->w = 1.5707964f;  // turn n's anchor out of line
        m->vw = 1;
        n->vw = 1;
        u->process(1e-6f);
        speeds[limited][0] = m->vw;
        speeds[limited][1] = n->vw;
    }
    EXPECT_GT(std::fabs(speeds[0][0]) + std::fabs(speeds[0][1]), 0.01f);
    for (int k = 0; k < 2; k++) EXPECT_NEAR(speeds[1][k], 0.5f * speeds[0][k], 1e-6f) << k;
}

// A pile of balls and boxes (some jointed, some in groups) dropped into a bin, 200 steps: the
// bodies' places, angles and touches at the end, and how many touches the steps had.
std::vector<float> pileState(bool sweep, bool waves, int* touching, bool wideSolve = true, bool widestSolve = true)
{
    auto w = world();
    w->sweepPairs = sweep;
    w->contactWaves = waves;
    w->wideContactSolve = wideSolve;
    w->widestContactSolve = widestSolve;
    w->gravity = 9.8f;
    w->iter = 4;
    CPhysicObject2D* g = w->addStatic();
    g->add(-6, 0, -6, 8);
    g->add(6, 0, -6, 0);
    g->add(6, 8, 6, 0);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-5.0f, 5.0f), v(1.0f, 30.0f), r(0.2f, 0.7f);
    for (int i = 0; i < 80; i++) {
        CPhysicObject2D* b;
        if (i % 2) {
            b = w->addDynamicBall(r(rng));
        } else {
            b = w->addDynamic();
            box(b, r(rng), r(rng));
        }
        b->x = u(rng);
        b->y = v(rng);
        b->w = u(rng);
        if (i % 7 == 0) {
            b->group = 1;
            b->noGroupCollision = 1;
        }
    }
    w->addJoint(w->dynamics[10], w->dynamics[11], w->dynamics[10]->x, w->dynamics[10]->y);
    *touching = 0;
    for (int s = 0; s < 200; s++) {
        w->process(1.0f / 60.0f);
        for (int i = 0; i < w->nbDynamics; i++) *touching += w->dynamics[i]->collisionObject;
    }
    std::vector<float> state;
    for (int i = 0; i < w->nbDynamics; i++) {
        state.push_back(w->dynamics[i]->x);
        state.push_back(w->dynamics[i]->y);
        state.push_back(w->dynamics[i]->w);
        state.push_back(w->dynamics[i]->collisionObject);
    }
    return state;
}

void expectSameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); k++) ASSERT_EQ(std::memcmp(&a[k], &b[k], sizeof(float)), 0) << k << ": " << a[k] << " " << b[k];
}

// The sweep proposes the pairs of the scan of every pair, in the same order: the pile ends in the
// same state either way.
TEST(World2D, SweepMatchesEveryPair)
{
    int touching[2];
    const std::vector<float> all = pileState(false, true, &touching[0]);
    const std::vector<float> swept = pileState(true, true, &touching[1]);
    EXPECT_GT(touching[1], 200);  // the bodies meet
    EXPECT_EQ(touching[0], touching[1]);
    expectSameBits(all, swept);
}

// The contact solver's waves (bodies that share no contact solved side by side) give the
// impulses of their runs taken one by one: the pile, a pyramid with a ball thrown at it, and a
// board carrying a row of 90 small boxes (each box's run meets the board, so each is a wave of its
// own, past the 64 waves a body's bits hold) end bit for bit the same.
TEST(World2D, ContactWavesMatchTheirRunsOneByOne)
{
    int touching[2];
    const std::vector<float> listed = pileState(true, false, &touching[0]);
    const std::vector<float> waved = pileState(true, true, &touching[1]);
    EXPECT_EQ(touching[0], touching[1]);
    expectSameBits(listed, waved);
    struct Scene {
        const char* name;
        std::function<void(CPhysic2D&)> add;
        int steps;
    };
    const Scene scenes[] = {
        {"pyramid and ball",
         [](CPhysic2D& w) {
             addPyramid(w, 12);
             CPhysicObject2D* ball = w.addDynamicBall(0.4f);
             ball->x = -9.0f;
             ball->y = 2.0f;
             ball->vx = 12.0f;
         },
         90},
        {"board of boxes",
         [](CPhysic2D& w) {
             for (int i = 0; i < 90; i++) {
                 CPhysicObject2D* b = w.addDynamic();
                 box(b, 0.1f, 0.1f);
                 b->x = -22.25f + 0.5f * (float)i;
                 b->y = 1.095f;
             }
             // Last: the pair of a box and the board is the box's (the lower slot).
             CPhysicObject2D* board = w.addDynamic();
             box(board, 23.0f, 0.5f);
             board->y = 0.5f;
         },
         30},
    };
    for (const Scene& c : scenes) {
        SCOPED_TRACE(c.name);
        std::vector<float> state[2];
        for (int waves = 0; waves < 2; waves++) {
            auto w = grounded();
            w->contactWaves = waves == 1;
            w->levelMove = w->levelTurn = w->restSpeed = -1.0f;
            c.add(*w);
            int touches = 0;
            for (int s = 0; s < c.steps; s++) {
                w->process(1.0f / 60.0f);
                for (int i = 0; i < w->nbDynamics; i++) touches += w->dynamics[i]->collisionObject;
            }
            EXPECT_GT(touches, c.steps * w->nbDynamics / 2);
            for (int i = 0; i < w->nbDynamics; i++)
                for (const float f : {w->dynamics[i]->x, w->dynamics[i]->y, w->dynamics[i]->w, w->dynamics[i]->vx})
                    state[waves].push_back(f);
        }
        expectSameBits(state[0], state[1]);
    }
}

// The contact iterations give the same impulses two and four lanes of four at a time as one at a
// time: the pile ends bit for bit the same, and so does a pile of boxes still falling onto the
// lower rows (waves of many runs, the lanes of a group ending apart).
TEST(World2D, WideContactSolveMatchesFourLanes)
{
    int touching[3];
    const std::vector<float> four = pileState(true, true, &touching[0], false);
    const std::vector<float> eight = pileState(true, true, &touching[1], true, false);
    const std::vector<float> sixteen = pileState(true, true, &touching[2], true, true);
    EXPECT_GT(touching[1], 200);
    EXPECT_EQ(touching[0], touching[1]);
    EXPECT_EQ(touching[0], touching[2]);
    expectSameBits(four, eight);
    expectSameBits(four, sixteen);
    // The pile as it is set, and with the terms at the edges of the records' choices (every third
    // box alike, the ground's restitution too): restitutions and elasticities out of [0, 1] and
    // signed zeros; NaN restitutions of two payloads, met alone and together; NaN frictions and
    // elasticities.
    const float nanA = std::nanf("1"), nanB = std::nanf("2");
    struct Terms {
        const char* name;
        bool set;
        float restitution[3], friction[3], elasticity[3], ground;
    };
    const Terms cases[] = {
        {"as set", false, {}, {}, {}, 0},
        {"out of range, signed zeros", true, {-0.0f, -0.5f, 1.5f}, {-0.0f, -0.3f, 0.4f}, {0.4f, -1.0f, 0.0f}, -0.0f},
        {"NaN restitutions", true, {nanA, nanB, 0.3f}, {0.2f, 0.2f, 0.2f}, {0, 0, 0}, nanB},
        {"NaN frictions and elasticities", true, {0.3f, 0.3f, 0.3f}, {nanA, 0.2f, -0.1f}, {nanB, 0.0f, 0.2f}, 0.3f},
    };
    for (const Terms& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> pile[3];
        for (int wide = 0; wide < 3; wide++) {
            auto w = grounded();
            w->wideContactSolve = wide >= 1;
            w->widestContactSolve = wide == 2;
            addPile(*w, 300);
            if (c.set) {
                for (int i = 0; i < w->nbDynamics; i++) {
                    w->dynamics[i]->restitution = c.restitution[i % 3];
                    w->dynamics[i]->friction = c.friction[i % 3];
                    w->dynamics[i]->elasticity = c.elasticity[i % 3];
                }
                w->statics[0]->restitution = c.ground;
            }
            for (int s = 0; s < 40; s++) w->process(1.0f / 60.0f);
            for (int i = 0; i < w->nbDynamics; i++)
                for (const float f : {w->dynamics[i]->x, w->dynamics[i]->y, w->dynamics[i]->w, w->dynamics[i]->vx})
                    pile[wide].push_back(f);
        }
        expectSameBits(pile[0], pile[1]);
        expectSameBits(pile[0], pile[2]);
    }
}

// A slot's small groups go side by side (two or three together, or two beside a group of four
// lanes of four) with the 512-bit iterations, and one by one without them: a pile of 200 boxes
// kept from rest, whose waves are a few runs each, ends bit for bit the same.
TEST(World2D, SmallGroupsSideBySideMatchOneByOne)
{
    std::vector<float> pile[2];
    for (int widest = 0; widest < 2; widest++) {
        auto w = grounded();
        w->widestContactSolve = widest == 1;
        w->levelMove = w->levelTurn = w->restSpeed = -1.0f;
        addPile(*w, 200);
        for (int s = 0; s < (SANITIZED ? 60 : 120); s++) w->process(1.0f / 60.0f);
        for (int i = 0; i < w->nbDynamics; i++)
            for (const float f : {w->dynamics[i]->x, w->dynamics[i]->y, w->dynamics[i]->w, w->dynamics[i]->vx})
                pile[widest].push_back(f);
    }
    expectSameBits(pile[0], pile[1]);
}

// Contacts push both bodies alike, whatever order the solver takes them in: boxes of three
// masses thrown together in empty space without gravity keep their momentum while they collide.
TEST(World2D, CollidingBoxesKeepTheirMomentum)
{
    auto w = world();
    w->iter = 8;
    w->levelMove = w->levelTurn = w->restSpeed = -1.0f;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int k = 0; k < 100; k++) {
        CPhysicObject2D* o = w->addDynamic();
        box(o, 0.5f, 0.5f);
        o->x = (float)(k % 10) * 1.02f;
        o->y = (float)(k / 10) * 1.02f;
        // Towards the middle, each a little aside.
        o->vx = 3.0f * u(rng) - 0.5f * (o->x - 4.6f);
        o->vy = 3.0f * u(rng) - 0.5f * (o->y - 4.6f);
        o->mass = 0.1f * (float)(1 + k % 3);
        o->friction = 0.2f;
        o->restitution = 0.3f;
    }
    auto momentum = [&] {
        std::array<double, 2> p = {0.0, 0.0};
        for (int i = 0; i < w->nbDynamics; i++) {
            p[0] += (double)w->dynamics[i]->mass * w->dynamics[i]->vx;
            p[1] += (double)w->dynamics[i]->mass * w->dynamics[i]->vy;
        }
        return p;
    };
    const std::array<double, 2> start = momentum();
    int touches = 0;
    for (int s = 0; s < 90; s++) {
        w->process(1.0f / 60.0f);
        for (int i = 0; i < w->nbDynamics; i++) touches += w->dynamics[i]->collisionObject;
    }
    EXPECT_GT(touches, 90 * 100 / 2);
    const std::array<double, 2> end = momentum();
    for (int k = 0; k < 2; k++) EXPECT_NEAR(end[(size_t)k], start[(size_t)k], 1e-4) << k;
}

// Bits of every dynamic body's place, angle, speeds and rest, hashed (64-bit FNV-1a).
uint64_t stateBits(const CPhysic2D& w)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, size_t n) {
        for (size_t k = 0; k < n; k++) {
            h ^= static_cast<const unsigned char*>(p)[k];
            h *= 1099511628211ull;
        }
    };
    for (int i = 0; i < w.nbDynamics; i++) {
        const CPhysicObject2D* b = w.dynamics[i];
        for (const float f : {b->x, b->y, b->w, b->vx, b->vy, b->vw}) mix(&f, sizeof f);
        mix(&b->resting, sizeof b->resting);
    }
    return h;
}

// Bits of every dynamic body's state that a step writes: place, angles, speeds, applied terms,
// bounds, mass terms, rest and contact flags, and its outline in the world.
std::vector<uint32_t> fullState(const CPhysic2D& w)
{
    std::vector<uint32_t> bits;
    auto put = [&](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        bits.push_back(u);
    };
    for (int i = 0; i < w.nbDynamics; i++) {
        const CPhysicObject2D* b = w.dynamics[i];
        for (const float f : {b->x, b->y, b->ox, b->oy, b->vx, b->vy, b->ax, b->ay, b->w, b->vw, b->ow, b->aw,
                              b->invMass, b->xmin, b->ymin, b->xmax, b->ymax, b->restTime, b->dx, b->dy,
                              b->invInertia[0], b->invInertia[1], b->invInertia[2], b->invInertia[3], b->momentum})
            put(f);
        for (const int v : {b->restCount, b->touched, b->restGroup, (int)b->resting, (int)b->collisionGround,
                            (int)b->collisionObject, (int)b->restGround, (int)b->restObject})
            bits.push_back((uint32_t)v);
        for (const CElement<CSeg2D>* e = b->segments.first; e; e = e->next)
            for (const float f : {e->data.x1, e->data.y1, e->data.x2, e->data.y2}) put(f);
    }
    return bits;
}

// A substep whose contacts name the bodies of the last one's keeps that one's waves, groups and
// slots: a world that keeps them steps as one that makes them again every substep, every body's
// state bit for bit after every step, where the solve flags change between steps and bodies go,
// and on a pile of 200 boxes kept from rest (its contacts' bodies mostly the same substep after
// substep), and where a body that meets nothing comes and goes. A world whose flags change also
// steps as one whose flags stay.
TEST(World2D, KeptSolveLayoutFollowsFlagsAndBodies)
{
    struct Scene {
        const char* name;
        int pile, steps;
        bool changeFlags;
        int deleteEvery;  // a body goes every this many steps (0: none)
        // A box that meets nothing comes every this many steps and goes half way between (0:
        // none): the bodies' count changes, the contacts' bodies stay.
        int freeEvery;
    };
    const Scene scenes[] = {
        {"flags change, bodies go", 80, SANITIZED ? 70 : 90, true, 11, 0},
        {"a free body comes and goes", 80, SANITIZED ? 50 : 90, false, 0, 6},
        {"pile of 200", 200, SANITIZED ? 40 : 100, false, 0, 0},
    };
    for (const Scene& c : scenes) {
        SCOPED_TRACE(c.name);
        // kept, made every substep, and (where the flags change) kept with steady flags.
        std::unique_ptr<CPhysic2D> w[3] = {grounded(), grounded(), grounded()};
        for (auto& x : w) {
            x->levelMove = x->levelTurn = x->restSpeed = -1.0f;
            addPile(*x, c.pile);
        }
        for (int s = 0; s < c.steps; s++) {
            const int phase = (s / 5) % 4;
            for (int k = 0; k < 2 && c.changeFlags; k++) {
                w[k]->contactWaves = phase != 1;
                w[k]->wideContactSolve = phase != 2;
                w[k]->widestContactSolve = phase != 3;
            }
            if (c.deleteEvery && s % c.deleteEvery == c.deleteEvery - 1)
                for (auto& x : w) x->delDynamic(x->nbDynamics / 2);
            if (c.freeEvery && s % c.freeEvery == 0)
                for (auto& x : w)
                    for (int k = 0; k < 2; k++) {
                        CPhysicObject2D* o = x->addDynamic();
                        box(o, 0.5f, 0.5f);
                        o->x = 300.0f + 10.0f * (float)k;
                        o->y = 50.0f;
                        o->vx = 1.0f;
                    }
            if (c.freeEvery && s % c.freeEvery == c.freeEvery / 2)
                for (auto& x : w) x->delDynamic(x->nbDynamics - 1);
            for (int k = 0; k < (c.changeFlags ? 3 : 2); k++) {
                KEEP_SOLVE_LAYOUT_2D = k != 1;
                w[k]->process(1.0f / 60.0f);
            }
            KEEP_SOLVE_LAYOUT_2D = true;
            const std::vector<uint32_t> kept = fullState(*w[0]);
            ASSERT_EQ(kept, fullState(*w[1])) << "step " << s;
            if (c.changeFlags) {
                ASSERT_EQ(kept, fullState(*w[2])) << "step " << s << ", steady flags";
            }
        }
    }
}

// The world's results bit for bit on the benchmark's scenes: a pile of 1,000 boxes dropped in
// turned rows of 20 (the lower rows landed and pressing on each other, the upper ones falling
// onto them), a pile of 200 until it has fallen asleep, and a pyramid at rest. A change made for
// speed leaves these states as they are; a change of the world's behaviour gives new ones.
TEST(World2D, PilesAndPyramidKeepTheirStates)
{
    struct Case {
        int pile, rows, steps;
        uint64_t bits;
        int asleep;
    };
    const Case cases[] = {
        {1000, 0, 90, 0x378b906d8699b88eull, 0},
        {200, 0, 120, 0x549bbf61832b81b8ull, 200},
        {0, 20, 60, 0x188d6fa1c34e34f3ull, 210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pile " << c.pile << " rows " << c.rows);
        auto w = grounded();
        addPyramid(*w, c.rows);
        addPile(*w, c.pile);
        for (int s = 0; s < c.steps; s++) w->process(1.0f / 60.0f);
        int asleep = 0;
        for (int i = 0; i < w->nbDynamics; i++) asleep += w->dynamics[i]->resting;
        EXPECT_EQ(asleep, c.asleep);
        EXPECT_EQ(stateBits(*w), c.bits) << std::hex << stateBits(*w);
    }
}

// A deleted body's place goes to a new body, which starts and steps as one of a new world,
// whatever the body before it in that place had become (moving, at rest, jointed, refusing its
// group): the places of bodies deleted one by one, and those of a world emptied by free.
TEST(World2D, NewBodiesInDeletedPlacesStartAfresh)
{
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "free" : "deleted one by one");
        auto used = grounded();
        addPile(*used, 60);
        used->addPivot(used->dynamics[0], used->dynamics[1], 0, 0);
        used->dynamics[2]->noGroupCollision = 1;
        for (int s = 0; s < 150; s++) used->process(1.0f / 60.0f);
        int asleep = 0;
        for (int i = 0; i < used->nbDynamics; i++) asleep += used->dynamics[i]->resting;
        EXPECT_GT(asleep, 0);
        if (emptied) {
            used->free();
            used->addStatic()->add(100.0f, 0.0f, -100.0f, 0.0f);
        } else {
            while (used->nbDynamics > 0) used->delDynamic(used->nbDynamics - 1);
        }
        // A step without dynamic bodies, in both worlds, leaves no contact of the old ones to
        // start the new ones' from.
        auto fresh = grounded();
        used->process(1.0f / 60.0f);
        fresh->process(1.0f / 60.0f);
        addPile(*used, 60);
        addPile(*fresh, 60);
        for (int s = 0; s < 150; s++) {
            used->process(1.0f / 60.0f);
            fresh->process(1.0f / 60.0f);
            ASSERT_EQ(stateBits(*used), stateBits(*fresh)) << "step " << s;
        }
    }
}

extern "C" int __asan_address_is_poisoned(const volatile void* p) __attribute__((weak));

// A pointer kept past a body's delete reaches a place the address checker reports as it would
// freed memory, until a new body takes the place; a world emptied or destroyed with such places
// in its blocks gives them back cleanly.
TEST(World2D, DeletedBodiesPlacesAreCheckedUntilTaken)
{
    for (const bool emptied : {false, true}) {
        auto w = grounded();
        addPile(*w, 3);
        CPhysicObject2D* gone = w->dynamics[1];
        w->delDynamic(1);
        if (KESTOMAR_ADDRESS_CHECKED) {
            EXPECT_TRUE(__asan_address_is_poisoned(&gone->x));
            EXPECT_TRUE(__asan_address_is_poisoned(&gone->row));
        }
        CPhysicObject2D* next = w->addDynamic();
        ASSERT_EQ(next, gone);
        if (KESTOMAR_ADDRESS_CHECKED) {
            EXPECT_FALSE(__asan_address_is_poisoned(&next->row));
        }
        w->delDynamic(0);
        if (emptied) w->free();
    }
}

// A contact that no impulse moves (a dynamic body without mass against the ground or against
// another such body) is refused, and the contacts beside it are made as if it were not there: a
// pile with every fifth box without mass, left where it is or, in the first row, lying on the
// ground (its refused contacts then come before its kept ones), its states bit for bit as they
// were.
TEST(World2D, RefusedContactsLeaveTheOthersAsTheyWere)
{
    for (const bool grounded : {false, true}) {
        SCOPED_TRACE(testing::Message() << "grounded " << grounded);
        auto w = ::grounded();
        addPile(*w, 120);
        for (int i = 0; i < w->nbDynamics; i += 5) {
            w->dynamics[i]->mass = 0.0f;
            if (grounded && i < 20) w->dynamics[i]->y = 0.49f;
        }
        for (int s = 0; s < 60; s++) w->process(1.0f / 60.0f);
        EXPECT_EQ(stateBits(*w), grounded ? 0x5879b9b522465374ull : 0x1e0856c95a9af797ull) << std::hex << stateBits(*w);
    }
}

// Boxes dropped at scattered places and angles come to rest island by island: a body's contacts
// join its island to others in any order (through roots lower or higher than its own), and an
// island rests only with every body of it ready. Three heaps' states and sleep counts bit for bit
// as they were.
TEST(World2D, ScatteredHeapsRestIslandByIsland)
{
    struct Case {
        unsigned seed;
        uint64_t bits;
        int asleep;
    };
    const Case cases[] = {
        {18, 0xc50dc1e7d6d303a8ull, 9},
        {28, 0xe39f6ad4af092db0ull, 11},
        {58, 0x523ad7bb3ef6afceull, 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        auto w = grounded();
        unsigned seed = c.seed;
        auto next = [&] {
            seed = seed * 1103515245u + 12345u;
            return (float)((seed >> 8) & 0xffff) / 65536.0f;
        };
        const int count = 4 + (int)(next() * 40);
        for (int k = 0; k < count; k++) {
            CPhysicObject2D* o = w->addDynamic();
            box(o, 0.5f, 0.5f);
            o->x = (next() - 0.5f) * 12.0f;
            o->y = 0.5f + next() * 8.0f;
            o->w = -(next() - 0.5f) * 2.0f;
            o->friction = 0.2f;
            o->restitution = 0.3f;
        }
        for (int s = 0; s < 300; s++) w->process(1.0f / 60.0f);
        int asleep = 0;
        for (int i = 0; i < w->nbDynamics; i++) asleep += w->dynamics[i]->resting;
        EXPECT_EQ(asleep, c.asleep);
        EXPECT_EQ(stateBits(*w), c.bits) << std::hex << stateBits(*w);
    }
}

// After a step the contact table holds the contacts of the last body the step's pass tested, as
// the contact tests make them: here a still box against the ground, a resting box and a resting
// ball (the pass's outline, box and ball tests), at the poses the step starts from.
TEST(World2D, StepLeavesTheLastTestedContactsInTheTable)
{
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(testing::Message() << "wide " << wide);
        auto w = world();
        w->iter = 1;
        w->wideContactTest = wide;
        CPhysicObject2D* ground = w->addStatic();
        ground->add(10.0f, 0.0f, -10.0f, 0.0f);
        CPhysicObject2D* a = w->addDynamic();
        box(a, 0.5f, 0.5f);
        a->y = 0.49f;
        CPhysicObject2D* ball = w->addDynamicBall(0.5f);
        ball->x = 1.9f;
        ball->y = 0.49f;
        CPhysicObject2D* c = w->addDynamic();
        box(c, 0.5f, 0.5f);
        c->x = 0.95f;
        c->y = 0.49f;
        for (CPhysicObject2D* b : {ground, a, ball, c}) b->calculate();
        a->resting = ball->resting = 1;
        w->nbContacts = 0;
        EXPECT_TRUE(w->collision(c, ground));
        const int onGround = w->nbContacts;
        EXPECT_TRUE(w->collision(c, a));
        const int onBox = w->nbContacts;
        EXPECT_TRUE(w->collision(c, ball));
        const int n = w->nbContacts;
        ASSERT_GT(onGround, 0);
        ASSERT_GT(onBox, onGround);
        ASSERT_GT(n, onBox);
        std::vector<std::array<float, 6>> made;
        for (int k = 0; k < n; k++)
            made.push_back({w->contactX[k], w->contactY[k], w->contactNX[k], w->contactNY[k], w->contactDepth[k],
                            (float)w->contactOther[k]});
        for (int k = 0; k < CPhysic2D::MAX_CONTACTS; k++) {
            w->contactX[k] = w->contactY[k] = w->contactNX[k] = w->contactNY[k] = w->contactDepth[k] = -7.0f;
            w->contactOther[k] = 12345;
        }
        w->nbContacts = 0;
        w->process(1.0f / 60.0f);
        ASSERT_EQ(w->nbContacts, n);
        for (int k = 0; k < n; k++) {
            SCOPED_TRACE(testing::Message() << "contact " << k);
            const std::array<float, 6> got = {w->contactX[k],  w->contactY[k],     w->contactNX[k],
                                              w->contactNY[k], w->contactDepth[k], (float)w->contactOther[k]};
            EXPECT_EQ(std::memcmp(got.data(), made[(size_t)k].data(), sizeof got), 0);
        }
    }
}

// Once every body rests, a step runs one substep: the others would change nothing. A pyramid
// that comes to rest, then a box dropped on it that wakes it, ends bit for bit as with every
// substep run.
TEST(World2D, RestingWorldSkipsItsQuietSubsteps)
{
    std::vector<float> end[2];
    int asleep[2] = {0, 0};
    for (int skip = 0; skip < 2; skip++) {
        auto w = grounded();
        w->skipQuiet = skip == 1;
        const int rows = 6;
        addPyramid(*w, rows);
        for (int s = 0; s < 600; s++) {
            if (s == 400) {
                for (int i = 0; i < w->nbDynamics; i++) asleep[skip] += w->dynamics[i]->resting;
                CPhysicObject2D* o = w->addDynamic();
                box(o, 0.5f, 0.5f);
                o->x = 0.3f;
                o->y = 9.0f;
            }
            w->process(1.0f / 60.0f);
        }
        for (int i = 0; i < w->nbDynamics; i++)
            for (const float f : {w->dynamics[i]->x, w->dynamics[i]->y, w->dynamics[i]->w, w->dynamics[i]->vx,
                                  (float)w->dynamics[i]->resting})
                end[skip].push_back(f);
    }
    EXPECT_EQ(asleep[0], 21);  // all at rest before the drop
    EXPECT_EQ(asleep[1], 21);
    expectSameBits(end[0], end[1]);
}

// A clockwise outline of `sides` segments through the corners of a box of half sizes hx, hy
// (its segment normals point out).
void polygon(CPhysicObject2D* b, int sides, float hx, float hy)
{
    for (int k = 0; k < sides; k++) {
        const float t0 = 6.2831853f * (float)k / (float)sides, t1 = 6.2831853f * (float)(k + 1) / (float)sides;
        b->add(hx * std::cos(t1), -hy * std::sin(t1), hx * std::cos(t0), -hy * std::sin(t0));
    }
}

// Two outlines touch exactly where their segments cross: one contact for each crossing pair, at
// its point, pushing along whichever of the two segments' normals leaves it shallower, whatever
// shortcut the test takes, four segment pairs at once, eight or sixteen. Boxes, a triangle and a
// box both ways, and outlines of 7 and 9 segments (more than four), side by side and corner to
// corner, turned a little, from sunk to just apart, near the origin and far from it (where
// rounding is coarse).
TEST(World2D, OutlineContactsAreTheSegmentCrossings)
{
    const int kinds = 5;
    int crossings = 0, cases[kinds] = {}, ownNormal = 0, tried = 0;
    for (int shapes = 0; shapes < kinds; shapes++)
        for (const int wide : {2, 1, 0}) {
            auto w = world();
            w->wideContactTest = wide > 0;
            w->widestContactTest = wide == 2;
            CPhysicObject2D* a = w->addDynamic();
            CPhysicObject2D* b = w->addDynamic();
            if (shapes == 0) {
                box(a, 0.5f, 0.5f);
                box(b, 0.4f, 0.7f);
            } else if (shapes == 1) {
                polygon(a, 7, 0.65f, 0.65f);
                polygon(b, 9, 0.45f, 0.75f);
            } else if (shapes == 2) {
                polygon(a, 9, 0.6f, 0.6f);
                box(b, 0.4f, 0.7f);
            } else if (shapes == 3) {
                polygon(a, 3, 0.7f, 0.7f);
                box(b, 0.4f, 0.7f);
            } else {
                box(a, 0.5f, 0.5f);
                polygon(b, 3, 0.6f, 0.8f);
            }
            std::mt19937 rng(3);
            std::uniform_real_distribution<float> turn(-0.05f, 0.05f);
            for (float origin : {0.0f, 1000.0f, 30000.0f})
                for (float gap : {-0.1f, -1e-3f, -1e-5f, 0.0f, 1e-6f, 1e-5f, 1e-4f, 1e-3f, 0.05f})
                    for (int side = 0; side < 4; side++)
                        for (int k = 0; k < 4; k++) {
                            a->x = origin;
                            a->y = -origin;
                            a->w = k ? turn(rng) : 0.0f;
                            b->w = k ? turn(rng) : 0.0f;
                            // Outlines other than two boxes are turned all the way round, so
                            // that each of their segments meets the other outline.
                            if (shapes > 0) {
                                a->w += 2.1f * (float)k;
                                b->w += 1.6f * (float)k;
                            }
                            // Side by side, on top, and corner to corner (both ways).
                            const float dx = side == 1 ? 0.0f : 0.9f + gap, dy = side == 0 ? 0.0f : 1.2f + gap;
                            b->x = a->x + (side == 3 ? -dx : dx);
                            b->y = a->y + dy;
                            a->calculate();
                            b->calculate();
                            std::vector<std::array<float, 5>> expected;
                            for (CElement<CSeg2D>* ea = a->segments.first; ea; ea = ea->next)
                                for (CElement<CSeg2D>* eb = b->segments.first; eb; eb = eb->next) {
                                    float px, py, nx, ny, depth, qx, qy, mx, my, back;
                                    if (!ea->data.intersection(&eb->data, &px, &py, &nx, &ny, &depth)) continue;
                                    if (eb->data.intersection(&ea->data, &qx, &qy, &mx, &my, &back) && back < depth) {
                                        expected.push_back({px, py, -mx, -my, back});
                                        ownNormal++;
                                    } else
                                        expected.push_back({px, py, nx, ny, depth});
                                }
                            w->nbContacts = 0;
                            SCOPED_TRACE(testing::Message() << "shapes " << shapes << " wide " << wide << " origin " << origin
                                                            << " gap " << gap << " side " << side << " " << k);
                            EXPECT_EQ(w->collision(a, b), !expected.empty());
                            ASSERT_EQ(w->nbContacts, (int)expected.size());
                            for (int c = 0; c < w->nbContacts; c++) {
                                const std::array<float, 5>& e = expected[(size_t)c];
                                const float got[5] = {w->contactX[c], w->contactY[c], w->contactNX[c], w->contactNY[c],
                                                      w->contactDepth[c]};
                                for (int k = 0; k < 5; k++)
                                    EXPECT_EQ(std::memcmp(&got[k], &e[(size_t)k], sizeof(float)), 0) << k;
                            }
                            crossings += (int)expected.size();
                            cases[shapes] += !expected.empty();
                            tried++;
                        }
        }
    // Both kinds occur, for each kind of outline: pairs that cross and pairs that do not.
    int touching = 0;
    for (int shapes = 0; shapes < kinds; shapes++) {
        EXPECT_GT(cases[shapes], 100) << shapes;
        touching += cases[shapes];
    }
    EXPECT_LT(touching, tried);
    EXPECT_GT(crossings, touching);
    // Both pushes occur: along the other segment's normal and against a's own.
    EXPECT_GT(ownNormal, 0);
    EXPECT_LT(ownNormal, crossings);
}

// The contact pass's wide work gives the four-lane pass's world outlines, contacts and states bit
// for bit: the eight-lane work (two outlines of four segments in a row placed at once, the tests of
// a run of bodies' outlines of at most four segments made together, each pair's segment pairs near
// both boxes four to a half of eight lanes, two pairs' halves a test, their contacts added after)
// and, on a processor with 512-bit vectors, the sixteen-lane work (four outlines of four segments in
// a row placed at once, two outlines of at most four segments each tested sixteen segment pairs at
// once). Compared after every step, the contact table with them: a pile of boxes with balls,
// triangles and outlines of five segments among them (which break the runs of boxes and the tests
// made together), boxes whose segments are listed the other way round and boxes with a corner
// open by a hair (outlines of four segments whose ends are not each the next one's start), and
// boxes each crossed by a box turned an eighth of a turn on it, whose segments are all near the
// other's (sixteen segment pairs, four halves).
TEST(World2D, WideContactPassMatchesFourLanes)
{
    auto pile = [](CPhysic2D& w) {
        for (int k = 0; k < 150; k++) {
            CPhysicObject2D* o;
            if (k % 23 == 5) {
                o = w.addDynamicBall(0.5f);
            } else {
                o = w.addDynamic();
                if (k % 17 == 3) {
                    polygon(o, 3, 0.55f, 0.55f);
                } else if (k % 29 == 8) {
                    polygon(o, 5, 0.55f, 0.55f);
                } else if (k % 13 == 7) {
                    // box's segments the other way round: each one's end the previous one's start.
                    o->add(-0.5f, -0.5f, 0.5f, -0.5f);
                    o->add(0.5f, -0.5f, 0.5f, 0.5f);
                    o->add(0.5f, 0.5f, -0.5f, 0.5f);
                    o->add(-0.5f, 0.5f, -0.5f, -0.5f);
                } else if (k % 19 == 12) {
                    // A box with one corner open by a hair: one end's y is not the next start's.
                    o->add(-0.5f, 0.5f, -0.5f, -0.5f);
                    o->add(0.5f, 0.5f, -0.5f, 0.5f);
                    o->add(0.5f, -0.5f, 0.5f, 0.5f + 1e-5f);
                    o->add(-0.5f, -0.5f, 0.5f, -0.5f);
                } else {
                    box(o, 0.5f, 0.5f);
                }
            }
            o->x = ((float)(k % 20) - 9.5f) * 1.1f + (k / 20 % 2 ? 0.3f : 0.0f);
            o->y = 0.6f + 1.2f * (float)(k / 20);
            o->w = -0.25f * std::sin(1.7f * (float)k);
            o->friction = 0.2f;
            o->restitution = 0.3f;
        }
    };
    auto crossed = [](CPhysic2D& w) {
        for (int k = 0; k < 40; k++) {
            CPhysicObject2D* a = w.addDynamic();
            box(a, 0.5f, 0.5f);
            CPhysicObject2D* b = w.addDynamic();
            box(b, 0.45f, 0.45f);
            a->x = ((float)k - 19.5f) * 2.5f;
            b->x = a->x + 0.002f * (float)k;
            a->y = 0.6f;
            b->y = 0.65f + 0.003f * (float)k;
            b->w = 0.785f + 0.001f * (float)k;
        }
    };
    for (const auto& scene : {std::function<void(CPhysic2D&)>(pile), std::function<void(CPhysic2D&)>(crossed)}) {
        std::vector<float> steps[3];
        for (int wide = 0; wide < 3; wide++) {
            auto w = grounded();
            w->wideContactTest = wide > 0;
            w->widestContactTest = wide == 2;
            scene(*w);
            for (int s = 0; s < 40; s++) {
                w->process(1.0f / 60.0f);
                for (int i = 0; i < w->nbDynamics; i++) {
                    const CPhysicObject2D* b = w->dynamics[i];
                    for (const float f : {b->x, b->y, b->w, b->vx, b->vy, b->vw}) steps[wide].push_back(f);
                    for (const CElement<CSeg2D>* e = b->segments.first; e; e = e->next)
                        for (const float f : {e->data.x1, e->data.y1, e->data.x2, e->data.y2}) steps[wide].push_back(f);
                }
                steps[wide].push_back((float)w->nbContacts);
                for (int c = 0; c < w->nbContacts; c++)
                    for (const float f : {w->contactX[c], w->contactY[c], w->contactNX[c], w->contactNY[c],
                                          w->contactDepth[c], (float)w->contactOther[c]})
                        steps[wide].push_back(f);
            }
        }
        expectSameBits(steps[1], steps[0]);
        expectSameBits(steps[2], steps[0]);
    }
}

// Past the table's capacity a body's further contacts are dropped in the pass as the contact
// tests drop them: a plank under 700 thin boxes, each crossing its top twice, has more contacts
// than the table holds, and its steps end bit for bit as with the four-lane test, whatever the
// pass's width.
TEST(World2D, WideContactPassDropsWhatTheTableCannotHold)
{
    std::vector<float> steps[3];
    for (int wide = 0; wide < 3; wide++) {
        auto w = grounded();
        w->wideContactTest = wide > 0;
        w->widestContactTest = wide == 2;
        CPhysicObject2D* plank = w->addDynamic();
        box(plank, 30.0f, 0.5f);
        plank->y = 0.5f;
        for (int k = 0; k < 700; k++) {
            CPhysicObject2D* o = w->addDynamic();
            box(o, 0.02f, 0.2f);
            o->x = -28.0f + 0.08f * (float)k;
            o->y = 1.0f;
        }
        for (int s = 0; s < 3; s++) {
            w->process(1.0f / 60.0f);
            for (int i = 0; i < w->nbDynamics; i++) {
                const CPhysicObject2D* b = w->dynamics[i];
                for (const float f : {b->x, b->y, b->w, b->vx, b->vy, b->vw}) steps[wide].push_back(f);
            }
        }
    }
    expectSameBits(steps[1], steps[0]);
    expectSameBits(steps[2], steps[0]);
}

}  // namespace
