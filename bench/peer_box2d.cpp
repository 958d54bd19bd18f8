// Box2D 2.4 behind the plain records of peer_box2d.h.
#include "peer_box2d.h"

#include <box2d/box2d.h>

#include <cmath>
#include <memory>

// The world owns its bodies, so the pointers in bodies are only borrowed and end with it.
struct Box2DScene::Impl {
    std::unique_ptr<b2World> world;
    std::vector<b2Body*> bodies;
    int velocityIterations = 8, positionIterations = 3;
};

Box2DScene::Box2DScene(float g, const std::vector<PeerBox2D>& boxes, int velocityIterations, int positionIterations)
    : impl(new Impl)
{
    impl->world.reset(new b2World(b2Vec2(0.0f, -g)));
    impl->velocityIterations = velocityIterations;
    impl->positionIterations = positionIterations;
    // A default body definition is static and at the origin, which is what the ground needs.
    b2BodyDef gd;
    b2Body* ground = impl->world->CreateBody(&gd);
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(-100.0f, 0.0f), b2Vec2(100.0f, 0.0f));
    b2FixtureDef ef;
    ef.shape = &edge;
    // Box2D mixes friction as the root of the product and restitution as the larger value, so a
    // ground equal to the boxes leaves their own values in force: 0.2 against 0.2 gives 0.2.
    // Without boxes the defaults of PeerBox2D are used.
    ef.friction = boxes.empty() ? 0.2f : boxes[0].friction;
    ef.restitution = boxes.empty() ? 0.3f : boxes[0].restitution;
    ground->CreateFixture(&ef);
    for (const PeerBox2D& b : boxes) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position.Set(b.pos[0], b.pos[1]);
        bd.angle = b.angle;
        b2Body* body = impl->world->CreateBody(&bd);
        b2PolygonShape shape;
        shape.SetAsBox(b.half[0], b.half[1]);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = b.density;
        fd.friction = b.friction;
        fd.restitution = b.restitution;
        // CreateFixture clones the shape, so a local one is enough.
        body->CreateFixture(&fd);
        // Same order as boxes, the ground left out: body(i) is the state of boxes[i].
        impl->bodies.push_back(body);
    }
}

Box2DScene::~Box2DScene()
{
    delete impl;
}

void Box2DScene::step(float dt)
{
    impl->world->Step(dt, impl->velocityIterations, impl->positionIterations);
}

void Box2DScene::stayAwake()
{
    impl->world->SetAllowSleeping(false);
}

PeerBox2DState Box2DScene::body(int i) const
{
    const b2Body* b = impl->bodies[(size_t)i];
    return {{b->GetPosition().x, b->GetPosition().y}, b->GetAngle(), !b->IsAwake()};
}

PeerSwing2D Box2DPendulum(float g, float r, float L, float a0, float dt, int steps, int lastSteps, int velocityIterations,
                          int positionIterations)
{
    b2World world(b2Vec2(0.0f, -g));
    b2BodyDef gd;
    b2Body* ground = world.CreateBody(&gd);
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.position.Set(L * std::sin(a0), -L * std::cos(a0));
    b2Body* ball = world.CreateBody(&bd);
    b2CircleShape c;
    c.m_radius = r;
    b2FixtureDef fd;
    fd.shape = &c;
    fd.density = 1.0f;
    ball->CreateFixture(&fd);
    b2RevoluteJointDef jd;
    // The anchor is a world point, turned into each body's frame from where it stands now, so the
    // ball must already be in place.
    jd.Initialize(ground, ball, b2Vec2(0.0f, 0.0f));
    world.CreateJoint(&jd);
    float widest = 0.0f, px = ball->GetPosition().x;
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int s = 1; s <= steps; s++) {
        world.Step(dt, velocityIterations, positionIterations);
        const b2Vec2 p = ball->GetPosition();
        if (px < 0.0f && p.x >= 0.0f) {
            // Places the crossing within the step by linear interpolation: from x = -0.1 to 0.3
            // the fraction is -0.1 / -0.4 = 0.25, so the time is (s - 1 + 0.25) dt.
            const double t = ((double)s - 1.0 + px / (px - p.x)) * dt;
            if (first < 0.0) first = t;
            last = t;
            crossings++;
        }
        px = p.x;
        // The angle from straight down, without its side; px is already updated, as it is for
        // every step.
        if (s > steps - lastSteps) widest = std::fmax(widest, std::atan2(std::fabs(p.x), -p.y));
    }
    // Crossings in the same direction are one period apart, so 5 of them span 4 periods. With
    // fewer than 2 the period is returned as 0.
    return {widest, crossings > 1 ? (float)((last - first) / (crossings - 1)) : 0.0f};
}
