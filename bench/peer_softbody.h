// Bullet 3's soft body, the clothing benchmark's reference, behind plain arrays in
// peer_softbody.cpp: a cloth of particles and links (pinned particles of no mass) over a fixed
// triangle-mesh body (btBvhTriangleMeshShape), stepped in fixed steps with a given number of
// position iterations. Coordinates as given; gravity along +y as the editor's world falls.
#pragma once

#include <vector>

struct PeerCloth {
    std::vector<float> vertices;       // 3 floats a particle
    std::vector<int> links;            // 2 particles a link
    std::vector<int> pinned;           // particles that do not move
    std::vector<float> bodyVertices;   // 3 floats a vertex
    std::vector<int> bodyTriangles;    // 3 vertices a triangle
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

private:
    struct Impl;
    Impl* impl;
};
