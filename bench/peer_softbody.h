// Bullet 3's soft body, the clothing benchmarks' reference, behind plain arrays in
// peer_softbody.cpp: a cloth of particles and links (pinned particles of no mass, which the
// caller may move) over a fixed triangle-mesh body (btBvhTriangleMeshShape) and kinematic spheres
// (btSphereShape) the caller moves, stepped in fixed steps with a given number of position
// iterations. Coordinates as given; gravity along +y as the editor's world falls.
#pragma once

#include <vector>

struct PeerCloth {
    std::vector<float> vertices;       // 3 floats a particle
    std::vector<int> links;            // 2 particles a link
    std::vector<int> pinned;           // particles that do not move
    std::vector<float> bodyVertices;   // 3 floats a vertex
    std::vector<int> bodyTriangles;    // 3 vertices a triangle (none: no mesh body)
    std::vector<float> spheres;        // 4 floats a sphere: centre, radius
    float gravity = 1.962f;
    int iterations = 4;
};

class BulletCloth {
public:
    explicit BulletCloth(const PeerCloth& cloth);
    ~BulletCloth();
    BulletCloth(const BulletCloth&) = delete;
    BulletCloth& operator=(const BulletCloth&) = delete;
    // `steps` fixed steps of dt.
    void step(int steps, float dt);
    float y(int particle) const;
    // Sphere s's centre for the next steps.
    void placeSphere(int s, float x, float y, float z);
    // A pinned particle put there.
    void placeParticle(int particle, float x, float y, float z);
    // Every particle back at its first position, at rest.
    void rest();

private:
    struct Impl;
    Impl* impl;
};
