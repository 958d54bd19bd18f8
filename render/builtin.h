// The built-in base effects of the render layer: 45 global effect buffers and the table BUILTIN
// that names, for each, its source (shader/builtin_sources.h), its log name and whether device
// start-up compiles it. Walks stop at the first row without an effect.
#pragma once

#include <cstdint>

class CVertexBuffer;

struct CBuiltinEffect {
    CVertexBuffer* effect;
    const char* source;
    const char* name;
    int32_t compile;  // 1: compiled when the device objects are created; 0: on first use
};

extern CBuiltinEffect BUILTIN[46];

extern CVertexBuffer effect_hll_diffuse;
extern CVertexBuffer effect_hll_diffuse_alphatest;
extern CVertexBuffer effect_hll_diffuse_model;
extern CVertexBuffer effect_hll_diffuse_alphatest_model;
extern CVertexBuffer effect_hll_diffuse_nomap;
extern CVertexBuffer effect_hll_quads;
extern CVertexBuffer effect_hll_quads_blend;
extern CVertexBuffer effect_hll_quads_snd;
extern CVertexBuffer effect_hll_quads_alphatest;
extern CVertexBuffer effect_hll_quad2;
extern CVertexBuffer effect_hll_quadblur;
extern CVertexBuffer effect_hll_quadbump;
extern CVertexBuffer effect_hll_quadspec;
extern CVertexBuffer effect_hll_quadglow;
extern CVertexBuffer effect_hll_quadglow2;
extern CVertexBuffer effect_hll_multi00;
extern CVertexBuffer effect_hll_multi00_at;
extern CVertexBuffer effect_hll_multi01;
extern CVertexBuffer effect_hll_multi01_at;
extern CVertexBuffer effect_hll_multi10;
extern CVertexBuffer effect_hll_multi10_at;
extern CVertexBuffer effect_hll_multi11;
extern CVertexBuffer effect_hll_multi11_at;
extern CVertexBuffer effect_hll_TNL_morph;
extern CVertexBuffer effect_hll_TNL_specular_morph;
extern CVertexBuffer effect_hll_TNL_morph_alphatest;
extern CVertexBuffer effect_hll_TNL_specular_morph_alphatest;
extern CVertexBuffer effect_hll_TNL;
extern CVertexBuffer effect_hll_TNL_alphatest;
extern CVertexBuffer effect_hll_TNL_specular;
extern CVertexBuffer effect_hll_TNL_specular_alphatest;
extern CVertexBuffer effect_hll_stencil_simple;
extern CVertexBuffer effect_hll_stencil_alternative;
extern CVertexBuffer effect_hll_stencil_simple_morph;
extern CVertexBuffer effect_hll_stencil_alternative_morph;
extern CVertexBuffer effect_hll_envmap1;
extern CVertexBuffer effect_hll_envmap1_morph;
extern CVertexBuffer effect_hll_envmap2;
extern CVertexBuffer effect_hll_envmap2_morph;
extern CVertexBuffer effect_hll_bump_mapping;
extern CVertexBuffer effect_hll_bump_mapping_s;
extern CVertexBuffer effect_hll_bump_mapping_anim;
extern CVertexBuffer effect_hll_bump_mapping_displacement;
extern CVertexBuffer effect_hll_bump_mapping_displacement_s;
extern CVertexBuffer effect_hll_point_cloud;

// Compiles a built-in effect from its row when it is not ready; a buffer that is ready or is not
// in the table is left alone.
void SetBUILTINVertexBuffer(CVertexBuffer* vb);
