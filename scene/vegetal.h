// The plant record the scene reads: level meshes from the trunk (level 0) to the leaves (the last
// level), their texture numbers, the placement, and the bounds the generator fills. The plant
// generator (procedural/) builds and owns the meshes; the scene computes the world box.
#pragma once

#include "core/vector.h"

class CObject3D;

constexpr int VEGETAL_LEVELS = 10;

class CVegetal {
public:
    CObject3D* Levels[VEGETAL_LEVELS] = {};  // level meshes, local coordinates (not owned here)
    int LevelTextures[VEGETAL_LEVELS] = {};  // texture slot of each level
    int LevelCount = 0;                      // first value of the parameter set
    int LastLevel = -1;                      // index of the last (leaf) level
    float LeafSize = 0.0f;                   // a plant whose leaf size is not above 0 casts nothing
    unsigned char LastLevelOnly = 0;         // draws only its last level
    CVector position{0, 0, 0};
    CVector leaf_min{0, 0, 0}, leaf_max{0, 0, 0};    // local bounds of the last level's mesh
    CVector plant_min{0, 0, 0}, plant_max{0, 0, 0};  // local bounds of all levels
    // World box (ZOR::BoxVegetal), computed once.
    CVector box_min{0, 0, 0}, box_max{0, 0, 0}, box_centre{0, 0, 0};
    unsigned char box_done = 0;
};
