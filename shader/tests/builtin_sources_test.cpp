// The render layer's built-in effect texts: every one reads as an effect and compiles, for every
// animation kind, to programs that glslang and Mesa accept.
#include "platform/headless/gltest.h"
#include "shader/builtin_sources.h"
#include "shader/tests/shadertest.h"

#include <cstdlib>
#include <string>

namespace {

const char* const ALL[] = {
    shader_hll_diffuse, shader_hll_diffuse_alphatest, shader_hll_diffuse_model, shader_hll_diffuse_alphatest_model,
    shader_hll_diffuse_nomap, shader_hll_quad, shader_hll_quad_blend, shader_hll_quad_alphatest, shader_hll_quad2,
    shader_hll_quadblur, shader_hll_quadbump, shader_hll_quadspec, shader_hll_quadglow, shader_hll_quadglow2,
    shader_hll_multitexture_mod_mod, shader_hll_multitexture_mod_mod_at, shader_hll_multitexture_mod_add,
    shader_hll_multitexture_mod_add_at, shader_hll_multitexture_add_mod, shader_hll_multitexture_add_mod_at,
    shader_hll_multitexture_add_add, shader_hll_multitexture_add_add_at, shader_hll_lighting_8_morph,
    shader_hll_lighting_8_specular_morph, shader_hll_lighting_8_morph_at, shader_hll_lighting_8_specular_morph_at,
    shader_hll_lighting_8, shader_hll_lighting_8_at, shader_hll_lighting_8_specular, shader_hll_lighting_8_specular_at,
    script_hll_stencil_simple, script_hll_stencil_alternative, script_hll_stencil_simple_morph,
    script_hll_stencil_alternative_morph, shader_hll_envmap1, shader_hll_envmap1_morph, shader_hll_envmap2,
    shader_hll_envmap2_morph, shader_hll_bump_mapping, shader_hll_bump_mapping_s, shader_hll_bump_mapping_anim,
    shader_hll_bump_mapping_displacement, shader_hll_bump_mapping_displacement_s, shader_hll_point_cloud};

}  // namespace

TEST(BuiltinSources, EveryTextReadsAsAnEffect) {
    EXPECT_EQ(shader_hll_quad_snd, (const char*)shader_hll_quad);
    for (const char* text : ALL) {
        auto vp = shader_test::make_vp();
        EXPECT_TRUE(vp->read_effect(text, 0x43801)) << text << vp->error_text;
        EXPECT_EQ(vp->chosen_technique, 0) << text;
        EXPECT_EQ(vp->technique_pass_count[0], 1) << text;
    }
}

// Every built-in compiles for every animation kind, and both judges accept its programs. (The
// race checker's build, slow at this single-threaded work, takes one kind per text in turn.)
TEST_F(GLTest, EveryBuiltinCompilesToValidGLSL) {
    const int kinds[] = {-1, 1, 2};
    for (size_t k = 0; k < 3; k++) {
        const int kind = kinds[k];
        for (size_t i = 0; i < sizeof ALL / sizeof ALL[0]; i++) {
#if defined(__SANITIZE_THREAD__)
            if (i % 3 != k) continue;
#endif
            const char* text = ALL[i];
            auto vp = shader_test::make_vp(kind);
            ASSERT_TRUE(vp->read_shader(text, 0x43801)) << text << vp->error_text;
            ASSERT_EQ(vp->get_pass_count(), 1);
            char* vs = vp->get_string_vsh(0);
            char* ps = vp->get_string_psh(0);
            ASSERT_NE(ps, nullptr) << text;
            shader_test::expect_valid_glsl(vs, ps);
            std::free(vs);
            std::free(ps);
        }
    }
}
