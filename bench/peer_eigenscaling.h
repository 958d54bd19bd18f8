// The reference of the scene scaling benchmark: Eigen's algebra over plain arrays, in
// peer_eigenscaling.cpp (its headers are slow to compile and change never).
#pragma once

#include <vector>

// One object as plain arrays: local positions and normals (3 floats a vertex), its world positions
// and normals, its position, its rotation matrix (row-major 3 x 3, points as row vectors) and its
// radius.
struct ScalingPeerObject {
    std::vector<float> positions, normals, world, worldNormals;
    float position[3];
    float rotation[9];
    float radius;
};

// The whole-scene scaling of world objects in the scene's axes: each object's placement baked into
// its positions and normals, the positions multiplied by (sx, sy, sz), the pivot moved to the
// average vertex (rotation the identity), the world positions and normals and the radius
// computed.
void EigenSceneScaling(std::vector<ScalingPeerObject>& objects, float sx, float sy, float sz);
// The scene's centring: the centre of the box of every world vertex (placement applied)
// subtracted from every position.
void EigenCentreScene(std::vector<ScalingPeerObject>& objects);
