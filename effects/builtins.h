// The built-in effects of a scene: the 173 effect slots, the table that builds 128 of them for a
// shadow method (group, slot, text, effect number, sampler stages), the registered slots by effect
// number and the render-log line. The scene (ZOR::shaders_init, scene/builtineffects.cpp) walks
// the table; this library only describes it.
#pragma once

#include <cstdint>

// The effect slots of a scene, in their fixed order.
enum EffectSlot : int32_t {
    effect_LIGHTMAPS, effect_SHADOWVEGETALS, effect_REF, effect_REF_MORPH,
    effect_BUMP, effect_SHADOWOBJTREE, effect_SHADOWVOLUM, effect_MORPH,
    effect_MORPH_EMPTY, effect_MORPH_PLAIN, effect_MORPH_BASIC, effect_MORPH_EMPTY_BASIC,
    effect_MORPH_PLAIN_BASIC, effect_MORPH_ONE, effect_MORPH_EMPTY_ONE, effect_MORPH_PLAIN_ONE,
    effect_MORPH_FOURTY, effect_MORPH_EMPTY_FOURTY, effect_MORPH_PLAIN_FOURTY, effect_MORPH_AMB,
    effect_SHADOW_MORPH, effect_BUMPWO, effect_BUMPWO_A, effect_BUMPWO_D,
    effect_BUMPWO_D_MIX, effect_BUMPWO_D_AMB, effect_AMBIENT, effect_BUMPWO_MORPH,
    effect_BUMPWO_A_MORPH, effect_BUMPWO_D_MORPH, effect_BUMPWO_D_MIX_MORPH, effect_BUMPWO_D_AMB_MORPH,
    effect_AMBIENT_MORPH, effect_AMBIENT_ONE, effect_AMBIENT_MORPH_ONE, effect_AMBIENT_FOURTY,
    effect_AMBIENT_MORPH_FOURTY, effect_BUMP2, effect_BUMP2_AMB, effect_WATER,
    effect_WATER_ALT, effect_WATER_BASIC, effect_WATER_BUMP, effect_WATER_ONE,
    effect_WATER_ONE_BASIC, effect_WATER_ONE_BUMP, effect_WATER_AMB, effect_WATER_AMB_BASIC,
    effect_WATER_AMB_BUMP, effect_WATER_ONE_SOFT, effect_WATER_ONE_SOFT_BASIC, effect_WATER_ONE_SOFT_BUMP,
    effect_SHADOWS_INSIDE, effect_BUMP_ENVMAP, effect_BUMP_ENVMAP_MORPH, effect_BUMP_ENVMAP_BASIC,
    effect_BUMP_ENVMAP_MORPH_BASIC, effect_BUMP_ENVMAP_ONE, effect_BUMP_ENVMAP_MORPH_ONE, effect_BUMP_ENVMAP_FOURTY,
    effect_BUMP_ENVMAP_MORPH_FOURTY, effect_SHADOWMAPPING, effect_SHADOWMAPPING1, effect_SHADOWMAPPING4,
    effect_SHADOWMAPPINGS, effect_SHADOWZBUFFER, effect_SHADOWMAPPING_MORPH, effect_SHADOWMAPPING1_MORPH,
    effect_SHADOWMAPPING4_MORPH, effect_SHADOWMAPPINGS_MORPH, effect_SHADOWZBUFFER_MORPH, effect_SHADOWMAPPING_TREE,
    effect_SHADOWMAPPING1_TREE, effect_SHADOWMAPPING4_TREE, effect_SHADOWMAPPINGS_TREE, effect_SHADOWZBUFFER_TREE,
    effect_BUMPWO_BASIC, effect_BUMPWO_A_BASIC, effect_BUMPWO_D_BASIC, effect_BUMPWO_MORPH_BASIC,
    effect_BUMPWO_A_MORPH_BASIC, effect_BUMPWO_D_MORPH_BASIC, effect_BUMPWO_FOURTY, effect_BUMPWO_A_FOURTY,
    effect_BUMPWO_MORPH_FOURTY, effect_BUMPWO_A_MORPH_FOURTY, effect_BUMPWO_ONE, effect_BUMPWO_A_ONE,
    effect_BUMPWO_D_ONE, effect_BUMPWO_D_MIX_ONE, effect_BUMPWO_MORPH_ONE, effect_BUMPWO_A_MORPH_ONE,
    effect_BUMPWO_D_MORPH_ONE, effect_BUMPWO_D_MIX_MORPH_ONE, effect_BUMP2_BASIC, effect_BUMP2_FOURTY,
    effect_BUMP2_ONE, effect_BUMPWO_FOURTY_SOFT, effect_BUMPWO_A_FOURTY_SOFT, effect_BUMPWO_MORPH_FOURTY_SOFT,
    effect_BUMPWO_A_MORPH_FOURTY_SOFT, effect_BUMPWO_ONE_SOFT, effect_BUMPWO_A_ONE_SOFT, effect_BUMPWO_D_ONE_SOFT,
    effect_BUMPWO_D_MIX_ONE_SOFT, effect_BUMPWO_MORPH_ONE_SOFT, effect_BUMPWO_A_MORPH_ONE_SOFT, effect_BUMPWO_D_MORPH_ONE_SOFT,
    effect_BUMPWO_D_MIX_MORPH_ONE_SOFT, effect_BUMP2_FOURTY_SOFT, effect_BUMP2_ONE_SOFT, effect_BUMP_ENVMAP_AMB,
    effect_BUMP_ENVMAP_MORPH_AMB, effect_BUMP_ENVMAP_ONE_SOFT, effect_BUMP_ENVMAP_MORPH_ONE_SOFT, effect_BUMP_ENVMAP_FOURTY_SOFT,
    effect_BUMP_ENVMAP_MORPH_FOURTY_SOFT, effect_MORPH_EMPTY_ONE_SOFT, effect_MORPH_PLAIN_ONE_SOFT, effect_MORPH_EMPTY_FOURTY_SOFT,
    effect_MORPH_PLAIN_FOURTY_SOFT, effect_MORPH_EMPTY_SPOT, effect_MORPH_PLAIN_SPOT, effect_BUMP2_SPOT,
    effect_BUMP_ENVMAP_SPOT, effect_BUMP_ENVMAP_MORPH_SPOT, effect_BUMPWO_SPOT, effect_BUMPWO_MORPH_SPOT,
    effect_BUMPWO_A_SPOT, effect_BUMPWO_A_MORPH_SPOT, effect_MORPH_EMPTY_SPOT_SOFT, effect_MORPH_PLAIN_SPOT_SOFT,
    effect_BUMP2_SPOT_SOFT, effect_BUMP_ENVMAP_SPOT_SOFT, effect_BUMP_ENVMAP_MORPH_SPOT_SOFT, effect_BUMPWO_SPOT_SOFT,
    effect_BUMPWO_MORPH_SPOT_SOFT, effect_BUMPWO_A_SPOT_SOFT, effect_BUMPWO_A_MORPH_SPOT_SOFT, effect_MORPH_EMPTY_SPM,
    effect_MORPH_PLAIN_SPM, effect_BUMP2_SPM, effect_BUMP_ENVMAP_SPM, effect_BUMP_ENVMAP_MORPH_SPM,
    effect_BUMPWO_SPM, effect_BUMPWO_MORPH_SPM, effect_BUMPWO_A_SPM, effect_BUMPWO_A_MORPH_SPM,
    effect_MORPH_EMPTY_SPOTM, effect_MORPH_PLAIN_SPOTM, effect_BUMP2_SPOTM, effect_BUMP_ENVMAP_SPOTM,
    effect_BUMP_ENVMAP_MORPH_SPOTM, effect_BUMPWO_SPOTM, effect_BUMPWO_MORPH_SPOTM, effect_BUMPWO_A_SPOTM,
    effect_BUMPWO_A_MORPH_SPOTM, effect_MORPH_EMPTY_SPOTM_SOFT, effect_MORPH_PLAIN_SPOTM_SOFT, effect_BUMP2_SPOTM_SOFT,
    effect_BUMP_ENVMAP_SPOTM_SOFT, effect_BUMP_ENVMAP_MORPH_SPOTM_SOFT, effect_BUMPWO_SPOTM_SOFT, effect_BUMPWO_MORPH_SPOTM_SOFT,
    effect_BUMPWO_A_SPOTM_SOFT, effect_BUMPWO_A_MORPH_SPOTM_SOFT, effect_FLAT, effect_FLAT_MORPH,
    effect_SHADER_DOF, effect_SHADER_POINTCLOUD_SHADOWS, effect_SHADER_POINTCLOUD_SM1, effect_SHADER_POINTCLOUD_SM4,
    effect_SHADER_POINTCLOUD,
    EFFECT_SLOTS  // 173
};

constexpr int EFFECT_NUMBERS = 128;   // registry entries; numbers 0 to 122 are used
constexpr int EFFECT_NUMBERS_USED = 123;
constexpr int BUILTIN_EFFECT_COUNT = 128;

struct EffectSampler {
    const char* name;
    int32_t stage;                     // the "Bump" stage here is the one set while building
};

// One row of the creation table, in creation order.
struct BuiltinEffect {
    char group;                        // 'A' to 'G'
    int32_t slot;                      // EffectSlot
    const char* const* text;           // the text's global pointer (texts.h)
    int32_t number;                    // effect number, -1 none (group A)
    int32_t samplerCount;
    EffectSampler samplers[7];
};

extern const BuiltinEffect BUILTIN_EFFECTS[BUILTIN_EFFECT_COUNT];
// The slot names ("effect_BUMPWO_D_MIX_MORPH_ONE_SOFT"), by slot.
extern const char* const EFFECT_SLOT_NAMES[EFFECT_SLOTS];
// The slot registered under each effect number 0 to 122 (-1 past them).
extern const int32_t EFFECT_NUMBER_SLOTS[EFFECT_NUMBERS];

// The render-log name of a row: "EFFECT_SCRIPT_" and the slot name without its "effect_", or, in
// group C, the slot name without it alone. Written into out (64 characters are enough).
void BuiltinEffectLogName(const BuiltinEffect& row, char* out, int size);

// The render-log line: written when the log is on (LOGING), otherwise nothing.
void SET(const char* text);
