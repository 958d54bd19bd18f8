// The render-state vocabulary, the [RENDER_STATE] reader and the two render-state compilers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shader/tests/shadertest.h"

using shader_test::lines;
using shader_test::make_vp;

namespace {

// Reads one [RENDER_STATE] section after the declarations into pass 0 of technique 0.
std::unique_ptr<CVertexProgram> with_states(const std::string& states, const std::string& defines = "TEXTURE Tex;") {
    // The declarations go in front of the technique, so a state can name a texture from them.
    // Callers that need an effect without textures pass their own defines in place of the default.
    auto vp = make_vp();
    std::string src = "[DEFINES] " + defines + "\n[TECHNIQUE]\n[PASS0]\n[RENDER_STATE]\n" + states + "\n[END]\n";
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns the compiler. After a failed read the test therefore goes on with that
    // object.
    EXPECT_TRUE(vp->read_effect(src.c_str(), 0x43801)) << states << " " << vp->render_state_error_text;
    return vp;
}

}  // namespace

TEST(ShaderRenderState, Vocabulary) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"UNDEFINED", 500}, {"MODULATE", 501}, {"TWOSIDED", 666}, {"TEXCOO3", 571}, {"BOTHZ", 573},
                 {"OFFSET_7", 556},  {"POINT", 572},    {"VAR", -666},     {"VARIABLE", -666}, {"0X80", 128},
                 {"0X1", 16},        {"0XG", 0},        {"16", 16},        {"-3", -3},      {"FOO", -1},
                 {"modulate", -1},   {"-", -1},         {"", -1}};
    // Words match in upper case only: "MODULATE" is 501, "modulate" is -1. After 0X the first
    // digit is the high one, so 0X80 is 8 * 16 = 128 and 0X1 is 16. An unknown word gives -1,
    // which lies in the range of the negative numbers the function also reads, such as -3.
    for (const Case& c : cases) EXPECT_EQ(str_int_value(c.text), c.value) << c.text;
    // The way back from number to text: 10 has no word and becomes two hex digits, 508 has a word,
    // and 300 has neither, so callers must be ready for null.
    EXPECT_STREQ(str_get_int_value_name(10), "0x0A");
    EXPECT_STREQ(str_get_int_value_name(508), "TRUE");
    EXPECT_EQ(str_get_int_value_name(300), nullptr);
    EXPECT_STREQ(str_d3d_translate_value("INVDSTCOLOR"), "invDestColor");
    EXPECT_STREQ(str_d3d_translate_value("SMOOTH"), "Gouraud");
    EXPECT_EQ(str_d3d_translate_value("STENCIL"), nullptr);
    // An indexed key keeps its index through the translation. The op3 variant answers null for
    // MAG[3] but knows CULL, so the two functions are not interchangeable.
    EXPECT_STREQ(str_d3d_translate_op("MAG[3]"), "MagFilter[3]");
    EXPECT_EQ(str_d3d_translate_op3("MAG[3]"), nullptr);
    EXPECT_STREQ(str_d3d_translate_op3("CULL"), "CullMode");
    EXPECT_EQ(str_d3d_translate_op("STENCIL"), nullptr);
    EXPECT_EQ(str_ptr_to_var("NOPE"), nullptr);
    // Every key sets its own field, and the field names its key back.
    const char* keys[] = {"MAG[0]", "MIN[15]", "MIP[7]", "ADDRESSU[3]", "ADDRESSV[15]", "COLOROP[2]", "ALPHAARG2[3]",
                          "TEXTURECOORDINATE[1]", "BLEND", "STENCIL", "DITHER"};
    // Entry i here must be the field of keys[i]. The addresses lie in the global RS, since
    // str_ptr_to_var hands out pointers into that one record and not into a record of the caller.
    int* fields[] = {&RS.MagFilter[0], &RS.MinFilter[15], &RS.MipFilter[7], &RS.AddressU[3], &RS.AddressV[15],
                     &RS.ColorOp[2], &RS.AlphaArg2[3], &RS.TexCoordIndex[1], &RS.BLEND, &RS.STENCIL, &RS.DITHER};
    // The bound is written out, so it has to grow with both arrays when a key is added.
    for (int i = 0; i < 11; i++) {
        EXPECT_EQ(str_ptr_to_var(keys[i]), fields[i]) << keys[i];
        EXPECT_STREQ(str_get_ptr_to_var_name(fields[i]), keys[i]);
    }
    // A reset record: every state undefined, no texture.
    vpRenderState rs;
    // Values other than 500 go in first, so that the check below shows the reset at work and not
    // just the state of a new record.
    rs.BLEND = 508;
    rs.STENCIL = 540;
    rs.textures[3] = "x";
    RS_Reset(&rs);
    for (int i = 0; i < RS_STATE_COUNT; i++) EXPECT_EQ(*rs.state(i), 500) << i;
    for (int i = 0; i < 16; i++) EXPECT_EQ(rs.textures[i], nullptr);
    // The record order: stage operations, samplers, then the single states.
    EXPECT_EQ(RS.state(0), &RS.AlphaOp[0]);
    // state(i) counts straight through the arrays: MipFilter starts at 28 and MagFilter 16 entries
    // later at 44, one for each sampler. A field added in the middle shifts the numbers of the
    // fields after it.
    EXPECT_EQ(RS.state(12), &RS.ColorOp[0]);
    EXPECT_EQ(RS.state(28), &RS.MipFilter[0]);
    EXPECT_EQ(RS.state(44), &RS.MagFilter[0]);
    EXPECT_EQ(RS.state(108), &RS.BLEND);
    EXPECT_EQ(RS.state(120), &RS.CULL);
    EXPECT_EQ(RS.state(122), &RS.STENCIL);
}

TEST(ShaderRenderState, Reading) {
    // Blend alone also fills in both blend factors, with 519 and 520, even when its value is
    // False.
    auto vp = with_states("Blend False");
    EXPECT_EQ(vp->pass_states[0][0].BLEND, 509);
    EXPECT_EQ(vp->pass_states[0][0].SRCBLEND, 519);
    EXPECT_EQ(vp->pass_states[0][0].DSTBLEND, 520);
    // One is 518, as the next case shows, yet DSTBLEND ends as 520: next to Blend True, a lone
    // DstBlend gives way to the default pair.
    vp = with_states("Blend True\nDstBlend One");
    EXPECT_EQ(vp->pass_states[0][0].SRCBLEND, 519);
    EXPECT_EQ(vp->pass_states[0][0].DSTBLEND, 520);
    // Without Blend no defaults are added: the factor that was given is kept, and the two other
    // states stay at 500, undefined.
    vp = with_states("SrcBlend One");
    EXPECT_EQ(vp->pass_states[0][0].BLEND, 500);
    EXPECT_EQ(vp->pass_states[0][0].SRCBLEND, 518);
    EXPECT_EQ(vp->pass_states[0][0].DSTBLEND, 500);
    // Keys and value words may be in mixed case here, although the vocabulary itself knows upper
    // case only. Textures and vertex textures are counted apart, so V is entry 0 of its own table
    // although Tex is declared before it.
    vp = with_states("ShadeMode Smooth\nCull ccw\nTexture[0] Tex\nTextureVS[2] V\nZBias 0x10", "TEXTURE Tex; TEXTUREVS V;");
    // This refers into the object vp owns. Assigning a new compiler to vp destroys that object, so
    // s must not be used after the next assignment.
    const vpRenderState& s = vp->pass_states[0][0];
    EXPECT_EQ(s.SHADEMODE, 547);
    EXPECT_EQ(s.CULL, 516);
    EXPECT_EQ(s.ZBIAS, 16);
    EXPECT_EQ(s.textures[0], vp->texture_names[0]);
    EXPECT_EQ(s.vertex_textures[2], vp->vertex_texture_names[0]);
    // Without a [RENDER_STATE] section nothing is given.
    vp = make_vp();
    // The number in [PASS1] is the index of the pass record, even with no [PASS0] before it.
    ASSERT_TRUE(vp->read_effect("[TECHNIQUE]\n[PASS1]\n", 0x43801));
    EXPECT_EQ(vp->pass_states[0][1].ZBUFFER, 500);
    EXPECT_EQ(vp->pass_states[0][1].textures[0], nullptr);
    // Failures keep the first word that could not be read.
    struct Bad {
        const char* states;
        const char* word;
    } bad[] = {{"Texture[16] Tex", "TEXTURE[16]"}, {"Texture[0] tex", "tex"}, {"Blend Maybe\nCull Never2", "MAYBE"},
               {"Frobnicate 1", "FROBNICATE"},    {"Blend", "BLEND"}};
    for (const Bad& b : bad) {
        auto v = make_vp();
        // Built by hand, because with_states expects the read to succeed. State words are reported
        // in upper case, but a texture name as written: "tex" fails since only "Tex" is declared.
        // In the last case [END] follows where the value of Blend should be.
        std::string src = "[DEFINES] TEXTURE Tex;\n[TECHNIQUE]\n[RENDER_STATE]\n" + std::string(b.states) + "\n[END]";
        EXPECT_FALSE(v->read_effect(src.c_str(), 0x43801)) << b.states;
        EXPECT_TRUE(v->render_state_error);
        EXPECT_STREQ(v->render_state_error_text, b.word) << b.states;
    }
    // A name at the very end of the text ends the section quietly.
    auto end = make_vp();
    // Unlike the last failing case, nothing at all follows the name here, and the read succeeds.
    EXPECT_TRUE(end->read_effect("[TECHNIQUE]\n[RENDER_STATE]\nBlend", 0x43801));
}

TEST(ShaderRenderState, EffectStateLines) {
    auto vp = with_states("Mag[0] Linear\nCull Ccw\nTexture[0] Tex\nAlphaRef 0x80\nZBias 16\nZFunc Var1\nBlend True");
    CList<Code> l;
    vp->hlsl_flag = 0;  // the assembly effect's form
    vp->compile_render_state(0, 0, &l);
    // The lines come in the compiler's order, not the order of the text: Cull is given second and
    // written last. Blend True brings the two factor lines with it. Var1 is written as 0x66, the
    // low byte of -666, the value the vocabulary gives for VAR.
    EXPECT_EQ(lines(l), (std::vector<std::string>{"Texture[0] = <Tex>;", "MagFilter[0] = Linear;",
                                                  "AlphaBlendEnable = True;", "SrcBlend = SrcAlpha;",
                                                  "DestBlend = InvSrcAlpha;", "Zbias = 0x10;", "ZFunc = 0x66;",
                                                  "AlphaRef = 0x80;", "CullMode = Ccw;", ""}));
    l.Free();
    // With the flag set, the texture and filter lines drop out and the rest stays the same.
    vp->hlsl_flag = 1;
    vp->compile_render_state(0, 0, &l);
    EXPECT_EQ(lines(l), (std::vector<std::string>{"AlphaBlendEnable = True;", "SrcBlend = SrcAlpha;",
                                                  "DestBlend = InvSrcAlpha;", "Zbias = 0x10;", "ZFunc = 0x66;",
                                                  "AlphaRef = 0x80;", "CullMode = Ccw;", ""}));
    l.Free();
    vp->d3d10_syntax = 1;
    vp->compile_render_state(0, 0, &l);
    // This form writes nothing, not even the closing empty line. The count proves it only because
    // the list was emptied just before.
    EXPECT_EQ(l.count, 0);
    // No render state: the empty line alone; the composite switches.
    vp = make_vp();
    ASSERT_TRUE(vp->read_effect("[TECHNIQUE]\n", 0x43801));
    vp->compile_render_state(0, 0, &l);
    EXPECT_EQ(lines(l), (std::vector<std::string>{""}));
    l.Free();
    // Two states expand into twelve lines. Factors Zero and One give source * 0 + destination * 1,
    // so such a pass leaves the colour target as it was while it changes the stencil.
    vp = with_states("Stencil Decrement\nRenderTarget Stencil_NoZTest");
    vp->compile_render_state(0, 0, &l);
    EXPECT_EQ(lines(l), (std::vector<std::string>{
                            "StencilRef = 0x1;", "StencilMask = 0xffffffff;", "StencilWriteMask = 0xffffffff;",
                            "StencilPass = Decr;", "AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;",
                            "StencilFunc = Always;", "StencilZFail = Replace;", "StencilFail = Keep;",
                            "StencilEnable = True;", "ShadeMode = Flat;", ""}));
    l.Free();
    vp = with_states("RenderTarget TwoSided\nStencil Not_Zero");
    vp->compile_render_state(0, 0, &l);
    auto got = lines(l);
    // ASSERT, so that a short list ends the test before it is indexed. The last state line is at 3
    // + 18 - 1 = 20 and carries a line feed of its own; the empty line follows at 21.
    ASSERT_EQ(got.size(), 3u + 18u + 1u);
    EXPECT_EQ(got[0], "StencilRef = 0x0;");
    EXPECT_EQ(got[1], "StencilFunc = NotEqual;");
    EXPECT_EQ(got[20], "CullMode = None;\n");
    // A number that no value word carries is written by its low byte.
    l.Free();
    vp = with_states("ZBias 300");
    vp->compile_render_state(0, 0, &l);
    // 300 is 0x12C, so 0x2C is what remains.
    EXPECT_EQ(lines(l)[0], "Zbias = 0x2C;");
}

TEST(ShaderRenderState, StageLines) {
    struct Case {
        const char* states;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {"r0 = vec4(1.0,1.0,1.0,1.0)"}},
        {"ColorOp[0] Modulate\nColorArg1[0] Texture\nColorArg2[0] Diffuse\nAlphaOp[0] Disable\nTexture[0] Tex",
         {"r1 = texture2D(Tex, gl_TexCoord[0].xy)", "r2 = gl_Color", "r0.xyz = r1.xyz * r2.xyz", "r0.w = 1.0"}},
        {"ColorOp[0] SelectArg1\nColorArg1[0] Texture\nColorArg2[0] Texture\nTexture[0] Tex",
         {"r1 = texture2D(Tex, gl_TexCoord[0].xy)", "r2 = texture2D(Tex, gl_TexCoord[0].xy)", "r0.xyz = r1.xyz"}},
        {"ColorOp[0] Dot3\nColorArg1[0] Diffuse\nColorArg2[0] Specular\nAlphaOp[0] Modulate\n"
         "ColorOp[2] AddSigned2X\nColorArg1[2] Current\nColorArg2[2] Diffuse\nAlphaOp[2] Disable",
         {"r1 = gl_Color", "r2 = gl_SecondaryColor", "r3 = r1 - vec4(0.5,0.5,0.5,0.0)",
          "r4 = r2 - vec4(0.5,0.5,0.5,0.0)", "r0.x = 2.0 * dot(r3.xyz,r4.xyz)", "r0.xyz = r0.xxx",
          "r0.w = r1.w * r2.w", "r2 = gl_Color", "r1 = r0", "r3 = r1 - vec4(0.5,0.5,0.5,0.0)",
          "r0.xyz = 2.0 * (r3.xyz + r2.xyz)"}},
    };
    // In the expected lists the arguments of a stage go to r1 and r2, helper values to r3 and r4,
    // and the result to r0. SelectArg1 still fetches its second argument. AlphaOp Disable writes
    // r0.w = 1.0 in stage 0, but in stage 2 it writes nothing and the alpha of stage 0 stays.
    // Current copies r0 into r1 before r0 is overwritten.
    for (const Case& c : cases) {
        auto vp = with_states(c.states);
        CList<Code> l;
        vp->compile_render_state_pixelshader(0, 0, &l);
        EXPECT_EQ(lines(l), c.lines) << c.states;
    }
    // A stage that samples while the effect declares no texture fails the effect.
    auto vp = with_states("ColorOp[0] Modulate\nColorArg1[0] Texture", "MATRIX M;");
    CList<Code> l;
    vp->compile_render_state_pixelshader(0, 0, &l);
    // The section itself reads without error; the missing texture comes to light only when the
    // stage is compiled, and error_text then names the stage's texture slot.
    EXPECT_TRUE(vp->syntax_error);
    EXPECT_STREQ(vp->error_text, "Texture[0]");
}
