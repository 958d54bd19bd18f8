// Box2D 2.4, the reference of the 2D physics benchmark, behind plain records in peer_box2d.cpp: a
// ground line and boxes, stepped with its velocity and position iterations, with the boxes'
// states read back. Coordinates have y up.
#pragma once

#include <vector>

struct PeerBox2D {
    float half[2] = {0.5f, 0.5f};
    float pos[2] = {0, 0};
    float angle = 0.0f;
    float density = 1.0f;
    float friction = 0.2f;
    float restitution = 0.3f;
};

struct PeerBox2DState {
    float pos[2];
    float angle;
    bool asleep;
};

// A ball of radius r on a revolute joint at the origin, its centre L away and started a0 rad from
// straight down (gravity g, no ground), stepped `steps` times by dt: the widest swing in the last
// `lastSteps` steps and the period from its crossings of the vertical (rising through it).
struct PeerSwing2D {
    float widest, period;
};
PeerSwing2D Box2DPendulum(float g, float r, float L, float a0, float dt, int steps, int lastSteps, int velocityIterations,
                          int positionIterations);

class Box2DScene {
public:
    // Gravity g downward, a ground line along y = 0 from -100 to 100 (its friction and
    // restitution as the boxes').
    Box2DScene(float g, const std::vector<PeerBox2D>& boxes, int velocityIterations, int positionIterations);
    ~Box2DScene();
    Box2DScene(const Box2DScene&) = delete;
    Box2DScene& operator=(const Box2DScene&) = delete;
    void step(float dt);
    // Every body kept awake (Box2D's sleeping off).
    void stayAwake();
    PeerBox2DState body(int i) const;

private:
    struct Impl;
    Impl* impl;
};
