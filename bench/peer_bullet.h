// Bullet 3, the reference of the physics benchmark, behind plain records in peer_bullet.cpp: a
// scene of spheres, boxes and cylinders over a floor plane or a triangle mesh, stepped as ours is
// (fixed steps cut into sub-steps), with its bodies' states read back. Coordinates have y up.
#pragma once

#include <vector>

struct PeerBody {
    enum Shape { SPHERE, BOX, CYLINDER_X, CYLINDER_Y };  // a cylinder lying along x, or upright
    Shape shape = SPHERE;
    float size[3] = {0.5f, 0.5f, 0.5f};  // radius; half sizes; cylinders: radius, half length
    float pos[3] = {0, 0, 0};
    float rot[4] = {1, 0, 0, 0};  // quaternion w, x, y, z
    float vel[3] = {0, 0, 0};
    float omega[3] = {0, 0, 0};
    float mass = 1.0f;
    float restitution = 0.0f;
    float friction = 0.5f;
};

struct PeerScene {
    float gravity = 9.81f;
    float step = 0.035f;
    int substeps = 10;
    // The floor: a plane n.p = offset (none when the normal is zero), or a triangle mesh.
    float planeNormal[3] = {0, 1, 0};
    float planeOffset = 0.0f;
    // Walls: further planes n.p = offset, 4 floats each (n, then the offset).
    std::vector<float> walls;
    std::vector<float> meshVertices;  // 3 floats a vertex
    std::vector<int> meshTriangles;   // 3 vertices a triangle
    float floorRestitution = 0.0f, floorFriction = 0.5f;
    std::vector<PeerBody> bodies;
    // Body 0 hangs from this point by a ball joint (a pendulum) when `pinned`; with `hinged`, it
    // turns about the axis through it instead (a hinge).
    bool pinned = false;
    float pin[3] = {0, 0, 0};
    bool hinged = false;
    float hingeAxis[3] = {0, 1, 0};
    // Point-to-point joints between bodies a and b at a world point (btPoint2PointConstraint);
    // the bodies of one joint do not collide with each other.
    struct Link {
        int a, b;
        float at[3];
    };
    std::vector<Link> links;
    // Continuous collision for fast bodies: the swept-sphere radius (0: off).
    float sweptRadius = 0.0f;
};

struct PeerBodyState {
    float pos[3], vel[3], omega[3];
    bool asleep;
};

class BulletScene {
public:
    explicit BulletScene(const PeerScene& scene);
    ~BulletScene();
    BulletScene(const BulletScene&) = delete;
    BulletScene& operator=(const BulletScene&) = delete;
    void step();
    PeerBodyState body(int i) const;

private:
    struct Impl;
    Impl* impl;
};
