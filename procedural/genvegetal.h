// Plants grown from their parameters: the repeatable random source `hazard` over a fixed table, the
// members of CVegetal (scene/vegetal.h) that generate, release and draw a plant, and the hooks
// through which the scene reaches them. A plant is a pure function of its parameter set, its trunk
// length, its seed and the table. Main thread: `hazard` is shared, two generations never
// interleave, and generation and drawing use the render device.
#pragma once

#include "scene/vegetal.h"

#include <cstdint>

class ZOR;

// The fixed table: 1000 values in 0..32767; SIZE_random_values is its size in bytes.
extern const int32_t FILE_random_values[1000];
extern const int SIZE_random_values;

class CRandomManager {
public:
    int32_t* values = nullptr;
    int32_t count = 0;
    int32_t current = 0;  // index of the next value, in 0..count-1

    CRandomManager() = default;
    // n values, value i the table's value i modulo the table's length (the first argument unused).
    CRandomManager(int, int n);
    ~CRandomManager();
    CRandomManager(const CRandomManager&) = delete;
    CRandomManager& operator=(const CRandomManager&) = delete;

    // Starts at seed modulo count; a negative seed takes the non-negative remainder.
    void init(int seed);
    // The next value, advancing by one.
    int getRand();
    // An angle draw in -a..a-1 from the next value, advancing by ten; a is at least 1.
    int getRand(int a);
};

// The plant generator's source: all 1000 values of the table.
extern CRandomManager hazard;

// Angle ranges below this become it: the growth draws with a fifth of the range, and a range of
// 0 would divide by zero.
constexpr int VEGETAL_MIN_ANGLE_RANGE = 5;
// Bounds of values read from files, where the plant dialog's own bounds do not hold: the last
// level and the first foliage level (the dialog's 4), children per segment (the growth is
// exponential in both) and the trunk's sides.
constexpr int VEGETAL_MAX_LEVEL = 4;
constexpr int VEGETAL_MAX_CHILDREN = 10;
constexpr int VEGETAL_MAX_SIDES = 64;
// Room of each level's mesh builder.
constexpr int VEGETAL_GENERATOR_ROOM = 50000;

// The four plant effects (bark and foliage, static and swaying), null until first needed; shared
// by all plants, never freed.
class CVertexBuffer;
extern CVertexBuffer* _gen_vegetal_effect_tronc;
extern CVertexBuffer* _gen_vegetal_effect_feuilles;
extern CVertexBuffer* _gen_vegetal_effect_tronc_blend;
extern CVertexBuffer* _gen_vegetal_effect_feuilles_blend;
// Creates those of the four that do not exist yet.
void CreateVegetalEffects(C3DAPIBASE* device);

// Regenerates placement p of scene from its record (sizes already scaled) at the record's size
// times sizeFactor, keeping the plants' textures, bumps, draw settings and position × s.
void RegenerateVegetal(ZOR* scene, int p, float sizeFactor, CVector s);

// Points the scene's plant hooks (VEGETAL_GEN, VEGETAL_HAZARD, VEGETAL_RELEASE, VEGETAL_DRAW, ...) at the
// generator; part of ProceduralHooks.
void VegetalHooks();
