// The plant record the scene reads: level meshes from the trunk (level 0) to the leaves (the last
// level), their texture numbers, the placement, and the bounds the generator fills. The plant
// generator (procedural/) builds the meshes (VEGETAL_GEN) and owns them; the scene computes the
// world box. The scene file makes plants in their initial state and shares the meshes of plants
// with equal parameters (clone, isClone).
#pragma once

#include "core/vector.h"

#include <cstdint>

class CObject3D;
class C3DAPIBASE;
class CRandomManager;

constexpr int VEGETAL_LEVELS = 10;

// The parameter set a plant is generated from: the fields of the scene's plant record in order,
// the size (field 10) apart, with the shared random source after the sixth shape value.
struct CVegetalParams {
    int32_t topLevel = 0;
    float shape[5] = {};         // shape values 1 to 5
    int32_t count1 = 0, count2 = 0;
    float shape6 = 0;
    CRandomManager* random = nullptr;  // the generator's shared repeatable source (VEGETAL_HAZARD)
    int32_t secondTopLevel = 0;
    float shape7 = 0;
    float extra[6] = {};         // kept and written back unchanged
};

class CVegetal {
public:
    CObject3D* Levels[VEGETAL_LEVELS] = {};  // level meshes, local coordinates (not owned here)
    int LevelTextures[VEGETAL_LEVELS] = {};  // texture slot of each level
    int LevelCount = 0;                      // first value of the parameter set
    int LastLevel = -1;                      // index of the last (leaf) level
    float LeafSize = 0.0f;                   // a plant whose leaf size is not above 0 casts nothing
    unsigned char LastLevelOnly = 0;         // draws only its last level (the only-leaves switch)
    CVector position{0, 0, 0};
    CVector leaf_min{0, 0, 0}, leaf_max{0, 0, 0};    // local bounds of the last level's mesh
    CVector plant_min{0, 0, 0}, plant_max{0, 0, 0};  // local bounds of all levels
    // World box (ZOR::BoxVegetal), computed once.
    CVector box_min{0, 0, 0}, box_max{0, 0, 0}, box_centre{0, 0, 0};
    unsigned char box_done = 0;
    C3DAPIBASE* Device = nullptr;
    int Textures[5] = {}, Bumps[5] = {};
    CVegetalParams* Params = nullptr;        // both forms of a plant point to the near form's set
    int Mode = 0;                            // generation mode (1 once the scene renders in real time)
    unsigned char Clone = 0;                 // shares the meshes of another plant
    unsigned char MetaballTrunk = 1;         // the trunk is built from metaballs

    // The initial state the scene file makes: no meshes, no clone, the bounds empty (inverted).
    void Init();
    // Holds params and shares the level meshes and bounds of source; marked a clone.
    void clone(CVegetalParams* params, CVegetal* source);
    // The two plants would be identical: equal sizes, levels, shape and count values.
    static bool isClone(const CVegetalParams* a, float sizeA, const CVegetalParams* b, float sizeB);
    void setTex(int t1, int t2, int t3, int t4, int t5);
    void setBump(int b1, int b2, int b3, int b4, int b5);
    void setMode(int mode) { Mode = mode; }
};

// CVegetal::gen of the plant generator (procedural/): builds the plant's meshes from params and
// size, its random source starting at seed modulo 1000; form 0 the near form, 1 the far form.
// Null until that library is linked: a scene file holding plants is then refused.
extern void (*VEGETAL_GEN)(CVegetal* plant, CVegetalParams* params, float size, int seed, int form);
// The generator's shared random source that every parameter set points to.
extern CRandomManager* VEGETAL_HAZARD;
