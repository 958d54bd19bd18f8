// The reference of the transforms benchmark: Eigen's fixed-size algebra over plain arrays, in
// peer_eigentransforms.cpp (its headers are slow to compile and change never).
#pragma once

#include <vector>

// One object as plain arrays: local positions (3 floats a vertex), normals, faces (3 indices), its
// position and its rotation matrix (row-major 3 x 3, points as row vectors).
struct PeerObject {
    std::vector<float> positions, normals;
    std::vector<int> faces;
    float position[3];
    float rotation[9];
};

// Every object turned about the centre of their common world box by the rotation (row-major,
// row vectors), its own rotation baked in (left the identity), and its normals recomputed from
// its faces (area-weighted, normalised).
void EigenRotateAboutCommonCentre(std::vector<PeerObject>& objects, const float rotation[9]);
// Every object grown by the increments (dx, dy, dz) of its largest absolute local coordinates.
void EigenScaleByIncrements(std::vector<PeerObject>& objects, float dx, float dy, float dz);
