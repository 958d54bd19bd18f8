// The whole compile of effects: program layouts (golden texts), the pass structure, the alpha test
// and the fixed-function pixel path, the verdict, the release of the section texts, two compiles
// at once, and pixels drawn by compiled effects.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/gltest.h"
#include "shader/tests/shadertest.h"

using shader_test::compile_effect;
using shader_test::Compiled;
using shader_test::joined;
using shader_test::lines;

namespace {

const char* const TRIGO =
    "const vec4 trigo_mod = vec4( 3.14159274,0.15915494,6.28318548,4.71238899 );\n"
    "const vec4 trigo_cst = vec4( 0.00000000,1.57079637,1.00000000,3.14159274 );\n"
    "const vec4 trigo_cst2 = vec4( 0.16666667,0.00833333,0.00019841,0.50000000 );\n"
    "const vec4 trigo_cst3 = vec4( 0.33333334,0.13333334,0.05396825,0.10000000 );\n"
    "const vec4 trigo_cst4 = vec4( -0.33333334,0.20000000,-0.14285715,0.25000000 );\n";

const char* const NESTED = R"([VERTEXFORMAT]
	XYZ
[DEFINES]
	MATRIX PROJ;
	VECTOR diff;
	PSVECTOR Tint;
[TECHNIQUE]
[PASS0]
	[POSITION]
		p = iPos *4 PROJ;
		if (p.x > 0.0) {
			if (p.y > 0.0) {
				p.x = 0.0;
			}
		}
		oPos = p + diff;
	[SHADER]
		Out = Tint;
[END]
)";

// An effect of one pass: the format, the declarations and the pass body.
std::string effect(const std::string& format, const std::string& defines, const std::string& pass) {
    return "[VERTEXFORMAT]\n" + format + "\n[DEFINES]\n" + defines + "\n[TECHNIQUE]\n[PASS0]\n" + pass + "\n[END]\n";
}

std::string attributes(const std::string& vertex) {
    std::string r;
    size_t at = 0;
    while ((at = vertex.find("attribute ", at)) != std::string::npos) {
        size_t end = vertex.find('\n', at);
        r += vertex.substr(at, end - at + 1);
        at = end;
    }
    return r;
}

}  // namespace

// The XYZ-only layout, two-blank indentation per open brace, and the statement-line rule: the
// uniform named diff holds "if" inside a name and still gets its ";".
TEST_F(GLTest, VertexAndPixelTextsOfAPlainEffect) {
    Compiled c = compile_effect(NESTED);
    ASSERT_TRUE(c.ok) << c.vp->error_text;
    ASSERT_EQ(c.vertex.size(), 1u);
    EXPECT_EQ(c.vertex[0], std::string("uniform mat4 PROJ;\nuniform vec4 diff;\n") + TRIGO +
                               "\n"
                               "attribute vec4 VertexPosition;\n"
                               "\n"
                               "void main(void)\n"
                               "{\n"
                               "  vec4 r0;\n"
                               "  vec4 r29;\n"
                               "  vec4 r30;\n"
                               "  vec4 r31;\n"
                               "  \n"
                               "  \n"
                               "  r0 = PROJ * VertexPosition;\n"
                               "  if (r0.x>0.0)\n"
                               "  {\n"
                               "    if (r0.y>0.0)\n"
                               "    {\n"
                               "      r0.x = 0.0;\n"
                               "    }\n"
                               "  }\n"
                               "  gl_Position = r0 + diff;\n"
                               "}\n");
    EXPECT_EQ(c.pixel[0],
              "uniform vec4 Tint;\n"
              "\n"
              "\n"
              "void main(void)\n"
              "{\n"
              "  \n"
              "  vec4 r0;\n"
              "  \n"
              "  r0 = Tint;\n"
              "  gl_FragColor = r0;\n"
              "}\n");
    shader_test::expect_valid_passes(c);
}

// The fixtures of the earlier tests compile whole, for every animation kind.
TEST_F(GLTest, FixturesCompile) {
    for (int kind : {-1, 1, 2}) {
        std::string path = std::string(KESTOMAR_TEST_DATA) + "/sample.fx";
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::string text;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
        std::fclose(f);
        Compiled c = compile_effect(text, kind);
        ASSERT_TRUE(c.ok) << shader_test::effect_message(c.vp.get(), text);
        shader_test::expect_valid_passes(c);
    }
}

TEST_F(GLTest, AttributeListsOfTheVertexFormats) {
    // MORPH alone still declares the normal, the second position and normal, and coordinate set 0.
    Compiled morph = compile_effect(effect("MORPH", "MATRIX PROJ;", "[POSITION]\noPos = iPos *4 PROJ;"), 1);
    ASSERT_TRUE(morph.ok) << morph.vp->error_text;
    EXPECT_EQ(attributes(morph.vertex[0]),
              "attribute vec4 VertexPosition;\nattribute vec3 VertexNormal;\nattribute vec4 VertexPosition2;\n"
              "attribute vec3 VertexNormal2;\nattribute vec2 MultiTexCoord0;\n");
    shader_test::expect_valid_passes(morph);

    Compiled full = compile_effect(
        effect("XYZ NORMAL DIFFUSE SPECULAR TEX0 TEX1 TEX2 TEX3", "MATRIX PROJ;", "[POSITION]\noPos = iPos *4 PROJ;"));
    ASSERT_TRUE(full.ok);
    EXPECT_EQ(attributes(full.vertex[0]),
              "attribute vec4 VertexPosition;\nattribute vec3 VertexNormal;\nattribute vec4 VertexColor;\n"
              "attribute vec4 VertexSecondaryColor;\nattribute vec2 MultiTexCoord0;\nattribute vec2 MultiTexCoord1;\n"
              "attribute vec2 MultiTexCoord2;\nattribute vec2 MultiTexCoord3;\n");

    // BLEND: the packed weights, their globals and the decoding at the head of main.
    Compiled skin = compile_effect(effect("XYZ NORMAL BLEND", "MATRIX PROJ;\nMATRIX PALETTE[20];",
                                          "[POSITION]\np = iPos *4 PALETTE[iWIndices.x];\noPos = p *4 PROJ;"),
                                   2);
    ASSERT_TRUE(skin.ok) << skin.vp->error_text;
    const std::string& v = skin.vertex[0];
    EXPECT_NE(v.find("attribute vec4 IWeights;\n\nvec4 Weights;\nivec4 WIndices;\n\nvoid main(void)\n{\n"),
              std::string::npos)
        << v;
    EXPECT_NE(v.find("  vec4 r31;\n"
                     "  WIndices.x  = int(IWeights.x/2.0);\n"
                     "  Weights.x = IWeights.x - (float(WIndices.x)*2.0);\n"
                     "  WIndices.y  = int(IWeights.y/2.0);\n"
                     "  Weights.y = IWeights.y - (float(WIndices.y)*2.0);\n"
                     "  WIndices.z  = int(IWeights.z/2.0);\n"
                     "  Weights.z = IWeights.z - (float(WIndices.z)*2.0);\n"
                     "  WIndices.w  = int(IWeights.w/2.0);\n"
                     "  Weights.w = IWeights.w - (float(WIndices.w)*2.0);\n"
                     "  \n"
                     "  \n"
                     "  \n"),
              std::string::npos)
        << v;
    shader_test::expect_valid_passes(skin);
}

// Output masks, the fixed section order, the reserved registers of a pass without sections and the
// pixel program of a pass without [SHADER].
TEST_F(GLTest, PassStructure) {
    Compiled c = compile_effect("[VERTEXFORMAT]\nXYZ TEX0\n[DEFINES]\nMATRIX PROJ;\n[TECHNIQUE]\n"
                                "[PASS0]\n[MAPPING0]\noTexture0 = iPos;\n[POSITION]\noPos = iPos *4 PROJ;\n"
                                "[PASS1]\n[MAPPING5]\noTexture5 = iPos;\n"
                                "[PASS2]\n[RENDER_STATE]\nBlend False\n[END]\n");
    ASSERT_TRUE(c.ok) << c.vp->error_text;
    ASSERT_EQ(c.vp->get_pass_count(), 3);
    CVertexProgram* vp = c.vp.get();
    EXPECT_EQ(vp->pass_output_mask[0], 0x44u);
    EXPECT_EQ(vp->pass_output_mask[1], 0x100000u);
    EXPECT_EQ(vp->pass_output_mask[2], 0u);
    // [POSITION] is compiled first although [MAPPING0] comes first in the source.
    EXPECT_EQ(joined(lines(vp->pass_vertex_lines[0])), "gl_Position = PROJ * VertexPosition\ngl_TexCoord[0] = VertexPosition\n");
    EXPECT_EQ(vp->section_markers[0][VP_SECTION_POSITION], 0);
    EXPECT_EQ(vp->section_markers[0][VP_SECTION_MAPPING0], 1);
    EXPECT_EQ(vp->section_markers[0][VP_SECTION_DIFFUSE], -1);
    EXPECT_EQ(joined(lines(vp->vertex_temps[2])), "vec4 r29;\nvec4 r30;\nvec4 r31;\n");
    EXPECT_EQ(joined(lines(vp->vertex_preamble[2])), "\n");
    EXPECT_EQ(lines(vp->pass_vertex_lines[2]).size(), 0u);
    // Without [SHADER]: r0 to r4, the single stage line, the colour write.
    EXPECT_EQ(joined(lines(vp->pass_pixel_lines[2])),
              "\nvec4 r0\nvec4 r1\nvec4 r2\nvec4 r3\nvec4 r4\nr0 = vec4(1.0,1.0,1.0,1.0)\ngl_FragColor = r0\n");
    // The vertex header ends with its empty line; the texts of every pass begin with it.
    EXPECT_EQ(lines(vp->vertex_global_lines).back(), "");
    for (const std::string& v : c.vertex) EXPECT_EQ(v.rfind("uniform mat4 PROJ;\n", 0), 0u);
    // Positions in the assembled text of the pass last asked for.
    char* v0 = vp->get_string_vsh(0);
    std::vector<std::string> text;
    for (const char* p = v0; *p;) {
        const char* e = strchr(p, '\n');
        text.emplace_back(p, e - p);
        p = e + 1;
    }
    std::free(v0);
    ASSERT_GE(vp->section_positions[VP_SECTION_MAPPING0], 0);
    EXPECT_EQ(text[vp->section_positions[VP_SECTION_MAPPING0]], "  gl_TexCoord[0] = VertexPosition;");
    EXPECT_EQ(text[vp->section_positions[VP_SECTION_POSITION]], "  gl_Position = PROJ * VertexPosition;");
    ASSERT_GE(vp->main_position, 0);
    EXPECT_EQ(text[vp->main_position], "void main(void)");
    // Passes 1 and 2 write no position, which Mesa's link refuses: glslang judges them alone.
    shader_test::expect_valid_glsl(c.vertex[0], c.pixel[0]);
    for (int p = 1; p < 3; p++) {
        EXPECT_TRUE(shader_test::glslang_accepts(c.vertex[p], "vert"));
        EXPECT_TRUE(shader_test::glslang_accepts(c.pixel[p], "frag"));
    }
    // A pass outside 0 to pass_count - 1: an empty vertex text and no pixel text.
    char* none = vp->get_string_vsh(3);
    EXPECT_STREQ(none, "");
    std::free(none);
    EXPECT_EQ(vp->get_string_psh(3), nullptr);
    EXPECT_EQ(vp->get_string_psh(-1), nullptr);
}

// The alpha test: the negated comparison of the alpha function, with REFALPHA or the reference
// in three decimals, on the output of [SHADER] or on r0 without it.
TEST(ShaderPasses, AlphaTests) {
    struct Case {
        const char* states;
        bool shader;
        const char* line;  // empty: no test
    } cases[] = {
        {"AlphaTest True", true, "if (r0.a<0.063)"},
        {"AlphaTest True\nAlphaRef 128\nAlphaFunc Greater", false, "if (r0.a<=0.502)"},
        {"AlphaTest True\nAlphaRef 255\nAlphaFunc GEqual", false, "if (r0.a<1.000)"},
        {"AlphaTest True\nAlphaRef Var\nAlphaFunc Less", true, "if (r0.a>=REFALPHA.x)"},
        {"AlphaTest True\nAlphaRef Var\nAlphaFunc Less", false, "if (r0.a>=REFALPHA.x)"},
        {"AlphaTest True\nAlphaRef 64\nAlphaFunc LEqual", true, "if (r0.a>0.251)"},
        {"AlphaTest True\nAlphaRef 64\nAlphaFunc Equal", true, "if (r0.a<0.251)"},
        {"AlphaTest True\nAlphaRef 64\nAlphaFunc NotEqual", true, "if (r0.a<0.251)"},
        {"AlphaTest False\nAlphaRef 64", true, ""},
        {"Blend False", false, ""},
    };
    for (const Case& k : cases) {
        std::string pass = std::string(k.shader ? "[SHADER]\nOut = Tint;\n" : "") + "[RENDER_STATE]\n" + k.states;
        Compiled c = compile_effect(effect("XYZ", "PSVECTOR Tint;", pass));
        ASSERT_TRUE(c.ok) << k.states << c.vp->error_text;
        std::vector<std::string> l = lines(c.vp->pass_pixel_lines[0]);
        ASSERT_GE(l.size(), 5u);
        EXPECT_EQ(l.back(), "gl_FragColor = r0");
        if (!k.line[0]) {
            EXPECT_EQ(c.pixel[0].find("discard"), std::string::npos) << k.states;
            continue;
        }
        std::vector<std::string> tail(l.end() - 5, l.end());
        EXPECT_EQ(tail, (std::vector<std::string>{k.line, "{", "discard", "}", "gl_FragColor = r0"})) << k.states;
    }
}

TEST(ShaderPasses, VerdictsAndRelease) {
    // No technique: no pass, the header's empty line, success.
    Compiled none = compile_effect("[DEFINES]\nMATRIX PROJ;\n[END]\n");
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.vp->get_pass_count(), 0);
    EXPECT_EQ(joined(lines(none.vp->vertex_global_lines)), "\n");
    EXPECT_EQ(none.vp->get_string_psh(0), nullptr);

    // A malformed call in the second pass: both passes compiled, the texts released, failure.
    Compiled call = compile_effect(effect("XYZ", "MATRIX PROJ;\nPSVECTOR Tint;",
                                          "[POSITION]\noPos = iPos *4 PROJ;\n[PASS1]\n[POSITION]\noPos = iPos *4 PROJ;\n"
                                          "[SHADER]\nOut = ShadowMappingSoft(0,Tint);"));
    EXPECT_FALSE(call.ok);
    EXPECT_EQ(call.vp->call_error, 1);
    EXPECT_EQ(call.vp->get_pass_count(), 2);
    EXPECT_FALSE(lines(call.vp->pass_vertex_lines[1]).empty());
    for (auto& kind : call.vp->sections)
        for (auto& tech : kind)
            for (char* text : tech) EXPECT_EQ(text, nullptr);

    // An unused variable fails the effect only while STRICTSHADER is set.
    std::string unused = effect("XYZ", "MATRIX PROJ;", "[POSITION]\nwaste = iPos;\noPos = iPos *4 PROJ;");
    EXPECT_TRUE(compile_effect(unused).ok);
    STRICTSHADER = true;
    Compiled strict = compile_effect(unused);
    std::string message = shader_test::effect_message(strict.vp.get(), unused);
    STRICTSHADER = false;
    EXPECT_FALSE(strict.ok);
    EXPECT_EQ(message, "Deprecated unused variable in line : 7 : \"waste=iPos\" obsolete : \"waste\"");

    // A failure while reading (a render-state line) releases what was cut out before it.
    auto early = shader_test::make_vp();
    EXPECT_FALSE(early->read_shader(effect("XYZ", "MATRIX PROJ;", "[POSITION]\noPos = iPos *4 PROJ;\n"
                                                                   "[SHADER]\nOut = iPos;\n[RENDER_STATE]\nBlend Maybe")
                                        .c_str(),
                                    0x43801));
    EXPECT_EQ(early->render_state_error, 1);
    for (auto& kind : early->sections)
        for (auto& tech : kind)
            for (char* text : tech) EXPECT_EQ(text, nullptr);
}

// Two threads compiling different effects at once get the texts of serial compiles.
TEST(ShaderPasses, TwoCompilesAtOnce) {
    const std::string a = NESTED;
    const std::string b = effect("XYZ NORMAL TEX0", "MATRIX PROJ;\nTEXTURE Tex;\nVECTOR Light;",
                                 "[POSITION]\np = iPos *4 PROJ;\noPos = p;\n[DIFFUSE]\nd = iNorm | Light;\n"
                                 "oDiffuse = d.xxxx;\n[MAPPING0]\noTexture0.xy = iTexture0.xy;\n"
                                 "[SHADER]\nc = sample(0,Tex0);\nOut = c * Diffuse;\nOut = sin(Out);\n"
                                 "[RENDER_STATE]\nTexture[0] Tex");
    Compiled sa = compile_effect(a), sb = compile_effect(b);
    ASSERT_TRUE(sa.ok && sb.ok);
    std::vector<std::string> ta, tb;
    std::thread one([&] {
        for (int i = 0; i < 20; i++) {
            Compiled c = compile_effect(a);
            ta.push_back(c.vertex[0] + c.pixel[0]);
        }
    });
    std::thread two([&] {
        for (int i = 0; i < 20; i++) {
            Compiled c = compile_effect(b);
            tb.push_back(c.vertex[0] + c.pixel[0]);
        }
    });
    one.join();
    two.join();
    for (const std::string& t : ta) EXPECT_EQ(t, sa.vertex[0] + sa.pixel[0]);
    for (const std::string& t : tb) EXPECT_EQ(t, sb.vertex[0] + sb.pixel[0]);
}

// Small effects draw what they say: a colour constant, the vertex colour times a texture, and an
// alpha test that discards.
TEST_F(GLTest, CompiledEffectsDrawTheirPixels) {
    Compiled c = compile_effect(effect("XYZ DIFFUSE TEX0", "TEXTURE Tex;\nPSCONST Tint=0.25,0.5,0.75,1.0;",
                                       "[POSITION]\noPos = iPos;\n[DIFFUSE]\noDiffuse = iDiffuse;\n"
                                       "[MAPPING0]\noTexture0.xy = iTexture0.xy;\n"
                                       "[SHADER]\nt = sample(0,Tex0);\nOut = t * Tint;\nOut = Out * Diffuse;\n"
                                       "[RENDER_STATE]\nTexture[0] Tex\nAlphaTest True\nAlphaRef 128\n"
                                       "AlphaFunc Greater"));
    ASSERT_TRUE(c.ok) << c.vp->error_text;
    std::string log;
    unsigned program = shader_test::gl_program(c.vertex[0], c.pixel[0], &log);
    ASSERT_NE(program, 0u) << log;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Left half opaque white, right half with alpha 100 (below the reference 128).
    unsigned char texels[2 * 4] = {255, 255, 255, 255, 255, 255, 255, 100};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glUseProgramObjectARB(program);
    glUniform1iARB(glGetUniformLocationARB(program, "Tex"), 0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    shader_test::draw_window_quad(program);
    std::vector<unsigned char> left = gltest_read_rgba(64, 128, 1, 1), right = gltest_read_rgba(192, 128, 1, 1);
    EXPECT_NEAR(left[0], 64, 1);
    EXPECT_NEAR(left[1], 128, 1);
    EXPECT_NEAR(left[2], 191, 1);
    EXPECT_EQ(right, (std::vector<unsigned char>{0, 0, 0, 0}));  // discarded
    glDeleteTextures(1, &tex);
    glDeleteObjectARB(program);
}
