// The built-in effect texts of a scene, in the effect language: one constant text per effect,
// reached through its global pointer. Each is single-technique and single-pass; the draw passes set
// their parameters by name and hand their textures through the sampler stages of the creation
// table (builtins.h).
#pragma once

// Group A: point clouds and depth of field.
extern const char* script_shadowzbuffer_pc;
extern const char* script_pointcloud_sm1;
extern const char* script_pointcloud_sm4;
extern const char* script_pointcloud;
extern const char* script_dof;
// Plain, ambient and lightmap effects.
extern const char* script_flat;
extern const char* script_flat_morph;
extern const char* script_ambient;
extern const char* script_ambient_morph;
extern const char* script_morph_ambient;
extern const char* script_bump2_ambient;
extern const char* script_light_maps;
// Depth casters and shadow markers.
extern const char* script_shadowmapping;
extern const char* script_shadowmapping4;
extern const char* script_shadowmappingspot;
extern const char* script_shadowzbuffer;
extern const char* script_shadowmapping_morph;
extern const char* script_shadowmapping4_morph;
extern const char* script_shadowmappingspot_morph;
extern const char* script_shadowzbuffer_morph;
extern const char* script_shadowmapping_tree;
extern const char* script_shadowmapping4_tree;
extern const char* script_shadowmappingspot_tree;
extern const char* script_shadowzbuffer_tree;
// Stencil volumes and plant shadows.
extern const char* script_shadowvegetals;
extern const char* script_shadow_volum;
extern const char* script_morph_shadow;
extern const char* script_shadow_treeobj;
extern const char* script_shadows_inside;
// Water and reflection overlay.
extern const char* script_ref;
extern const char* script_ref_morph;
extern const char* script_water_amb;
extern const char* script_water;
extern const char* script_water_amb_bump;
extern const char* script_water_bump;
// Per-light bump lighting, environment-mapped and skinned lighting.
extern const char* script_bump;
extern const char* script_morph;
extern const char* script_morph_plain;
extern const char* script_bump2;
extern const char* script_envmap_bump;
extern const char* script_envmap_bump_morph;
extern const char* script_bump_wo;
extern const char* script_bump_wo_morph;
extern const char* script_bump_wo_added;
extern const char* script_bump_wo_added_morph;
extern const char* script_bump_wo_d;
extern const char* script_bump_wo_d_morph;
extern const char* script_bump_wo_d_amb;
extern const char* script_bump_wo_d_amb_morph;
extern const char* script_envmap_bump_amb;
extern const char* script_envmap_bump_morph_amb;
// Projected light textures without shadow maps.
extern const char* script_morph_spm;
extern const char* script_morph_plain_spm;
extern const char* script_bump2_spm;
extern const char* script_bump_wo_spm;
extern const char* script_bump_wo_morph_spm;
// One and four hard shadow maps.
extern const char* script_water_sm1;
extern const char* script_water_sm1_bump;
extern const char* script_morph_sm1;
extern const char* script_morph_plain_sm1;
extern const char* script_morph_sm4;
extern const char* script_morph_plain_sm4;
extern const char* script_bump2_sm1;
extern const char* script_bump2_sm4;
extern const char* script_envmap_bump_sm1;
extern const char* script_envmap_bump_morph_sm1;
extern const char* script_envmap_bump_sm4;
extern const char* script_envmap_bump_morph_sm4;
extern const char* script_bump_wo_sm1;
extern const char* script_bump_wo_morph_sm1;
extern const char* script_bump_wo_sm4;
extern const char* script_bump_wo_morph_sm4;
extern const char* script_bump_wo_added_sm1;
extern const char* script_bump_wo_added_morph_sm1;
extern const char* script_bump_wo_added_sm4;
extern const char* script_bump_wo_added_morph_sm4;
extern const char* script_bump_wo_d_sm1;
extern const char* script_bump_wo_d_morph_sm1;
extern const char* script_bump_wo_d_mix_sm1;
extern const char* script_bump_wo_d_mix_morph_sm1;
extern const char* script_ambient_sm1;
extern const char* script_ambient_morph_sm1;
extern const char* script_ambient_sm4;
extern const char* script_ambient_morph_sm4;
// Spot lights with hard shadow maps.
extern const char* script_morph_spot;
extern const char* script_morph_plain_spot;
extern const char* script_bump2_spot;
extern const char* script_bump_wo_spot;
extern const char* script_bump_wo_morph_spot;
extern const char* script_morph_spotm;
extern const char* script_morph_plain_spotm;
extern const char* script_bump2_spotm;
extern const char* script_bump_wo_spotm;
extern const char* script_bump_wo_morph_spotm;
// Soft shadow maps.
extern const char* script_water_sm1_soft;
extern const char* script_water_sm1_soft_bump;
extern const char* script_morph_sm1_soft;
extern const char* script_morph_plain_sm1_soft;
extern const char* script_morph_sm4_soft;
extern const char* script_morph_plain_sm4_soft;
extern const char* script_bump2_sm1_soft;
extern const char* script_bump2_sm4_soft;
extern const char* script_envmap_bump_sm1_soft;
extern const char* script_envmap_bump_morph_sm1_soft;
extern const char* script_envmap_bump_sm4_soft;
extern const char* script_envmap_bump_morph_sm4_soft;
extern const char* script_bump_wo_sm1_soft;
extern const char* script_bump_wo_morph_sm1_soft;
extern const char* script_bump_wo_sm4_soft;
extern const char* script_bump_wo_morph_sm4_soft;
extern const char* script_bump_wo_added_sm1_soft;
extern const char* script_bump_wo_added_morph_sm1_soft;
extern const char* script_bump_wo_added_sm4_soft;
extern const char* script_bump_wo_added_morph_sm4_soft;
extern const char* script_bump_wo_d_sm1_soft;
extern const char* script_bump_wo_d_morph_sm1_soft;
extern const char* script_bump_wo_d_mix_sm1_soft;
extern const char* script_bump_wo_d_mix_morph_sm1_soft;
extern const char* script_morph_spot_soft;
extern const char* script_morph_plain_spot_soft;
extern const char* script_bump2_spot_soft;
extern const char* script_bump_wo_spot_soft;
extern const char* script_bump_wo_morph_spot_soft;
extern const char* script_morph_spotm_soft;
extern const char* script_morph_plain_spotm_soft;
extern const char* script_bump2_spotm_soft;
extern const char* script_bump_wo_spotm_soft;
extern const char* script_bump_wo_morph_spotm_soft;
// Plants (not in the slot table: the plant generator makes its four effects itself): bark and
// alpha-tested foliage, static and swaying (vertex format BLEND, matrix DISTORT).
extern const char* script_tronc;
extern const char* script_feuilles;
extern const char* script_tronc_blend;
extern const char* script_feuilles_blend;

// The morph form of a static text: vertex format MORPH, one more declaration "VECTOR
// Interpolant;", every "iPos *4 WORLD" an interpolate(...) and every "iNorm *3 WORLD" a
// normal_interpolate(...). A new text that lives as long as the program.
const char* MorphForm(const char* text);
// The same text with "N = -N;" right after the first statement that computes the normal N.
const char* PlainForm(const char* text);
