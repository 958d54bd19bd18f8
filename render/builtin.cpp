/*
 * Defines the built-in effect buffers as process-wide objects, ties each to its shader source in
 * one table, and compiles a single effect on request. Device start-up (Misc) walks the table to
 * attach every effect to the render object, and MiscFree walks it again to release them. Rows
 * marked 1 receive their source during that first walk; rows marked 0 receive it through
 * SetBUILTINVertexBuffer. The table holds only pointers, so the same buffer objects serve each
 * device start, and compiling one belongs between Misc and MiscFree.
 */
#include "render/builtin.h"

#include "render/vertexbuffer.h"
#include "shader/builtin_sources.h"

#include <cstdlib>

// These objects outlive the device: MiscFree releases what they hold but not the objects, and a
// later Misc sets them up again. A new effect needs a definition here, its extern line, a row in
// BUILTIN and a larger array bound in both places; without the row, Misc and MiscFree would pass
// it by.
CVertexBuffer effect_hll_diffuse;
CVertexBuffer effect_hll_diffuse_alphatest;
CVertexBuffer effect_hll_diffuse_model;
CVertexBuffer effect_hll_diffuse_alphatest_model;
CVertexBuffer effect_hll_diffuse_nomap;
CVertexBuffer effect_hll_quads;
CVertexBuffer effect_hll_quads_blend;
CVertexBuffer effect_hll_quads_snd;
CVertexBuffer effect_hll_quads_alphatest;
CVertexBuffer effect_hll_quad2;
CVertexBuffer effect_hll_quadblur;
CVertexBuffer effect_hll_quadbump;
CVertexBuffer effect_hll_quadspec;
CVertexBuffer effect_hll_quadglow;
CVertexBuffer effect_hll_quadglow2;
CVertexBuffer effect_hll_multi00;
CVertexBuffer effect_hll_multi00_at;
CVertexBuffer effect_hll_multi01;
CVertexBuffer effect_hll_multi01_at;
CVertexBuffer effect_hll_multi10;
CVertexBuffer effect_hll_multi10_at;
CVertexBuffer effect_hll_multi11;
CVertexBuffer effect_hll_multi11_at;
CVertexBuffer effect_hll_TNL_morph;
CVertexBuffer effect_hll_TNL_specular_morph;
CVertexBuffer effect_hll_TNL_morph_alphatest;
CVertexBuffer effect_hll_TNL_specular_morph_alphatest;
CVertexBuffer effect_hll_TNL;
CVertexBuffer effect_hll_TNL_alphatest;
CVertexBuffer effect_hll_TNL_specular;
CVertexBuffer effect_hll_TNL_specular_alphatest;
CVertexBuffer effect_hll_stencil_simple;
CVertexBuffer effect_hll_stencil_alternative;
CVertexBuffer effect_hll_stencil_simple_morph;
CVertexBuffer effect_hll_stencil_alternative_morph;
CVertexBuffer effect_hll_envmap1;
CVertexBuffer effect_hll_envmap1_morph;
CVertexBuffer effect_hll_envmap2;
CVertexBuffer effect_hll_envmap2_morph;
CVertexBuffer effect_hll_bump_mapping;
CVertexBuffer effect_hll_bump_mapping_s;
CVertexBuffer effect_hll_bump_mapping_anim;
CVertexBuffer effect_hll_bump_mapping_displacement;
CVertexBuffer effect_hll_bump_mapping_displacement_s;
CVertexBuffer effect_hll_point_cloud;

// Rows are found by the address in the first column, so their order is free and a log name may
// occur twice, as "QUADS" does. The last column decides whether Misc hands the source over with
// DeferVertexProgram. The null row must stay last, since the walks have no other bound: 45 effects
// and this row make the 46. A row placed after it would never be reached.
CBuiltinEffect BUILTIN[46] = {
    {&effect_hll_diffuse, shader_hll_diffuse, "DIFFUSE", 1},
    {&effect_hll_diffuse_alphatest, shader_hll_diffuse_alphatest, "DIFFUSEAT", 1},
    {&effect_hll_diffuse_model, shader_hll_diffuse_model, "DIFFUSEMDL", 1},
    {&effect_hll_diffuse_alphatest_model, shader_hll_diffuse_alphatest_model, "DIFFUSEATMDL", 1},
    {&effect_hll_diffuse_nomap, shader_hll_diffuse_nomap, "DIFFUSEONLY", 1},
    {&effect_hll_quads, shader_hll_quad, "QUADS", 1},
    {&effect_hll_quads_blend, shader_hll_quad_blend, "QUADSBLEND", 1},
    {&effect_hll_quads_snd, shader_hll_quad_snd, "QUADS", 1},
    {&effect_hll_quads_alphatest, shader_hll_quad_alphatest, "QUADSAT", 1},
    {&effect_hll_quad2, shader_hll_quad2, "QUAD2", 1},
    {&effect_hll_quadblur, shader_hll_quadblur, "QUADBLUR", 1},
    {&effect_hll_quadbump, shader_hll_quadbump, "QUADBUMP", 1},
    {&effect_hll_quadspec, shader_hll_quadspec, "QUADSPEC", 1},
    {&effect_hll_quadglow, shader_hll_quadglow, "QUADGLOW", 1},
    {&effect_hll_quadglow2, shader_hll_quadglow2, "QUADGLOW2", 1},
    {&effect_hll_multi00, shader_hll_multitexture_mod_mod, "MULTI00", 0},
    {&effect_hll_multi00_at, shader_hll_multitexture_mod_mod_at, "MULTI00AT", 0},
    {&effect_hll_multi01, shader_hll_multitexture_mod_add, "MULTI01", 0},
    {&effect_hll_multi01_at, shader_hll_multitexture_mod_add_at, "MULTI01AT", 0},
    {&effect_hll_multi10, shader_hll_multitexture_add_mod, "MULTI10", 0},
    {&effect_hll_multi10_at, shader_hll_multitexture_add_mod_at, "MULTI10AT", 0},
    {&effect_hll_multi11, shader_hll_multitexture_add_add, "MULTI11", 0},
    {&effect_hll_multi11_at, shader_hll_multitexture_add_add_at, "MULTI11AT", 0},
    {&effect_hll_TNL_morph, shader_hll_lighting_8_morph, "TNL MORPH", 0},
    {&effect_hll_TNL_specular_morph, shader_hll_lighting_8_specular_morph, "TNL SPECULAR MORPH", 0},
    {&effect_hll_TNL_morph_alphatest, shader_hll_lighting_8_morph_at, "TNL MORPH AT", 0},
    {&effect_hll_TNL_specular_morph_alphatest, shader_hll_lighting_8_specular_morph_at, "TNL SPECULAR MORPH AT", 0},
    {&effect_hll_TNL, shader_hll_lighting_8, "TNL", 0},
    {&effect_hll_TNL_alphatest, shader_hll_lighting_8_at, "TNL ALPHA", 0},
    {&effect_hll_TNL_specular, shader_hll_lighting_8_specular, "TNL SPECULAR", 0},
    {&effect_hll_TNL_specular_alphatest, shader_hll_lighting_8_specular_at, "TNL SPECULAR_ALPHA", 0},
    {&effect_hll_stencil_simple, script_hll_stencil_simple, "STENCIL SIMPLE", 0},
    {&effect_hll_stencil_alternative, script_hll_stencil_alternative, "STENCIL ALTERNATIVE", 0},
    {&effect_hll_stencil_simple_morph, script_hll_stencil_simple_morph, "STENCIL SIMPLE MORPH", 0},
    {&effect_hll_stencil_alternative_morph, script_hll_stencil_alternative_morph, "STENCIL ALTERNATIVE MORPH", 0},
    {&effect_hll_envmap1, shader_hll_envmap1, "ENVMAP 1", 0},
    {&effect_hll_envmap1_morph, shader_hll_envmap1_morph, "ENVMAP 1 MORPH", 0},
    {&effect_hll_envmap2, shader_hll_envmap2, "ENVMAP 2", 0},
    {&effect_hll_envmap2_morph, shader_hll_envmap2_morph, "ENVMAP 2 MORPH", 0},
    {&effect_hll_bump_mapping, shader_hll_bump_mapping, "BUMP MAPPING", 0},
    {&effect_hll_bump_mapping_s, shader_hll_bump_mapping_s, "BUMP MAPPING STENCIL", 0},
    {&effect_hll_bump_mapping_anim, shader_hll_bump_mapping_anim, "BUMP MAPPING ANIMATED", 0},
    {&effect_hll_bump_mapping_displacement, shader_hll_bump_mapping_displacement, "BUMP MAPPING DISPLACE", 0},
    {&effect_hll_bump_mapping_displacement_s, shader_hll_bump_mapping_displacement_s, "BUMP MAPPING DISPLACE STENCIL", 0},
    {&effect_hll_point_cloud, shader_hll_point_cloud, "POINT CLOUDS", 1},
    {nullptr, nullptr, nullptr, 0},
};

// Searches the table from the top by address and stops at the match. The cost is at most 45
// comparisons, and only for a buffer that is not ready, because the flag test comes first.
void SetBUILTINVertexBuffer(CVertexBuffer* vb) {
    // VB_EFFECT in Type marks an effect that is ready, so repeated calls cost one test and do not
    // compile again. Null is accepted and ignored.
    if (!vb || (vb->Type & VB_EFFECT)) return;
    for (CBuiltinEffect* b = BUILTIN; b->effect; b++)
        if (b->effect == vb) {
            // SetVertexProgram returns heap memory that the caller owns, so it is freed here; free
            // accepts null as well. The text is not passed on, and a caller who needs the outcome
            // must look at VB_EFFECT in Type afterwards.
            std::free(vb->SetVertexProgram(b->source));  // a failure is logged; the effect stays not ready
            return;
        }
}
