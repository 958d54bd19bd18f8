// The render layer's built-in base effects, written in the effect language (the table BUILTIN
// of render/builtin.h names each with its effect buffer). They live with the effect compiler,
// which reads them; shader_hll_quad_snd designates the text of shader_hll_quad. Arrays, so that
// tables of other files may take their addresses at constant initialisation.
#pragma once

extern const char shader_hll_diffuse[];
extern const char shader_hll_diffuse_alphatest[];
extern const char shader_hll_diffuse_model[];
extern const char shader_hll_diffuse_alphatest_model[];
extern const char shader_hll_diffuse_nomap[];
extern const char shader_hll_quad[];
extern const char shader_hll_quad_blend[];
extern const char shader_hll_quad_plain[];
extern const char shader_hll_quad_alphatest[];
extern const char shader_hll_quad2[];
extern const char shader_hll_quadblur[];
extern const char shader_hll_quadbump[];
extern const char shader_hll_quadspec[];
extern const char shader_hll_quadglow[];
extern const char shader_hll_quadglow2[];
extern const char shader_hll_multitexture_mod_mod[];
extern const char shader_hll_multitexture_mod_mod_at[];
extern const char shader_hll_multitexture_mod_add[];
extern const char shader_hll_multitexture_mod_add_at[];
extern const char shader_hll_multitexture_add_mod[];
extern const char shader_hll_multitexture_add_mod_at[];
extern const char shader_hll_multitexture_add_add[];
extern const char shader_hll_multitexture_add_add_at[];
extern const char shader_hll_lighting_8_morph[];
extern const char shader_hll_lighting_8_specular_morph[];
extern const char shader_hll_lighting_8_morph_at[];
extern const char shader_hll_lighting_8_specular_morph_at[];
extern const char shader_hll_lighting_8[];
extern const char shader_hll_lighting_8_at[];
extern const char shader_hll_lighting_8_specular[];
extern const char shader_hll_lighting_8_specular_at[];
extern const char script_hll_stencil_simple[];
extern const char script_hll_stencil_alternative[];
extern const char script_hll_stencil_simple_morph[];
extern const char script_hll_stencil_alternative_morph[];
extern const char shader_hll_envmap1[];
extern const char shader_hll_envmap1_morph[];
extern const char shader_hll_envmap2[];
extern const char shader_hll_envmap2_morph[];
extern const char shader_hll_bump_mapping[];
extern const char shader_hll_bump_mapping_s[];
extern const char shader_hll_bump_mapping_anim[];
extern const char shader_hll_bump_mapping_displacement[];
extern const char shader_hll_bump_mapping_displacement_s[];
extern const char shader_hll_point_cloud[];
constexpr const char* shader_hll_quad_snd = shader_hll_quad;
