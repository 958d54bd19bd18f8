// The dialects other than GLSL: golden texts of the assembly effect and Metal, ARB programs
// loaded on Mesa, HLSL effects and whole programs read by glslang's HLSL front end, the
// prologues' quoted lines, and the faults (full binding table, long lines, untranslatable
// statements naming the dialect).
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/headless/glslcheck.h"
#include "platform/headless/gltest.h"
#include "shader/tests/shadertest.h"

using shader_test::joined;
using shader_test::lines;

namespace {

const unsigned ARB = 0x43801 | VP_FLAG_LOW_LEVEL, ASM = 0x43802 | VP_FLAG_LOW_LEVEL, HLSL = 0x43802 | VP_FLAG_HIGH_LEVEL,
               HLSL10 = HLSL | 0x80000, METAL = 0x1043800, CPU = 0x47800;

std::string file(const std::string& name) {
    std::string path = std::string(KESTOMAR_TEST_DATA) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    std::string text;
    if (!f) return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

struct Compiled {
    std::unique_ptr<CVertexProgram> vp;
    bool ok;
};

Compiled compile(const std::string& source, unsigned flags, int kind = -1) {
    Compiled c{shader_test::make_vp(kind), false};
    c.ok = c.vp->read_shader(source.c_str(), flags);
    return c;
}

std::string take(char* text) {
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

// glslang's HLSL front end on one entry of a text, as glslangValidator -D -V -e ENTRY compiles
// it, in this process.
bool hlsl_accepts(const std::string& text, const char* entry, const char* stage, std::string* log) {
    log->clear();
    return HlslAccepts(text, entry, std::strcmp(stage, "frag") == 0, log);
}

// The effect file for glslang: the technique block cut off, DWORD defined.
std::string effect_for_glslang(const std::string& effect) {
    size_t cut = effect.find("technique10 T0");
    if (cut == std::string::npos) cut = effect.find("TECHNIQUE T0");
    return "#define DWORD dword\n" + effect.substr(0, cut);
}

std::string effect(const std::string& format, const std::string& defines, const std::string& pass) {
    return "[VERTEXFORMAT]\n" + format + "\n[DEFINES]\n" + defines + "\n[TECHNIQUE]\n[PASS0]\n" + pass + "\n[END]\n";
}

}  // namespace

TEST(ShaderDialects, GoldenTexts) {
    struct Case {
        const char* source;
        unsigned flags;
        const char* golden;
    } cases[] = {
        {"dialects.fx", ASM, "golden/dialects.asm.fx"},
        {"dialects.fx", METAL, "golden/dialects.metal"},
        {"textured.fx", METAL, "golden/textured.metal"},
    };
    for (const Case& k : cases) {
        Compiled c = compile(file(k.source), k.flags);
        ASSERT_TRUE(c.ok) << k.golden << shader_test::effect_message(c.vp.get(), file(k.source));
        EXPECT_EQ(take(c.vp->get_string_vsh(0)), file(k.golden)) << k.golden;
        // The assembly effect is one text whatever the pass asked for.
        EXPECT_EQ(take(c.vp->get_string_vsh(1)), take(c.vp->get_string_vsh(0)));
    }
    // The GLSL texts stay as they were (the golden GLSL tests hold the bytes).
    Compiled glsl = compile(file("dialects.fx"), 0x43801);
    EXPECT_TRUE(glsl.ok);
}

// ARB programs load on Mesa with no error position: plain, morph, and constant arrays indexed by
// a number and by a variable (an index counts elements; a matrix element is four rows).
TEST_F(GLTest, ArbProgramsLoad) {
    const std::string sources[] = {
        file("dialects.fx"),
        effect("MORPH", "MATRIX PROJ;\nVECTOR k;", "[POSITION]\np = interpolate(iPos,iPos2,k,PROJ);\noPos = p;\n"
                                                    "[MAPPING0]\noTexture0 = iTexture0;\n"),
        effect("XYZ NORMAL TEX0", "MATRIX PROJ;\nMATRIX PALETTE[4];\nVECTOR V[3];",
               "[POSITION]\np = iPos *4 PALETTE[2];\nq = iPos *4 PALETTE[iTexture0.x];\nr = p + q;\n"
               "s = r + V[1];\nt = s + V[iTexture0.y];\noPos = t *4 PROJ;\n"),
        // Reciprocals and divisions of whole vectors, selections and masked destinations.
        effect("XYZ", "MATRIX PROJ;\nVECTOR a;\nVECTOR b;",
               "[POSITION]\np = rcp(b);\nq = rsqrt(a.zyx);\nq.y = rcp(b.y);\nr.xz = a / b;\nr.yw = rsqrt(b);\n"
               "s = p + q;\ns = s + r;\noPos = s *4 PROJ;\n"),
    };
    for (const std::string& source : sources) {
        Compiled c = compile(source, ARB);
        ASSERT_TRUE(c.ok) << shader_test::effect_message(c.vp.get(), source) << source;
        for (int p = 0; p < c.vp->get_pass_count(); p++) {
            for (int k = 0; k < 2; k++) {
                std::string text = take(k ? c.vp->get_string_psh(p) : c.vp->get_string_vsh(p));
                GLenum target = k ? GL_FRAGMENT_PROGRAM_ARB : GL_VERTEX_PROGRAM_ARB;
                GLuint id = 0;
                glGenProgramsARB(1, &id);
                glBindProgramARB(target, id);
                glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, (GLsizei)text.size(), text.c_str());
                GLint position = 0;
                glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
                EXPECT_EQ(position, -1) << text << glGetString(GL_PROGRAM_ERROR_STRING_ARB);
                glDeleteProgramsARB(1, &id);
            }
        }
    }
    // The index rule: element 2 of a matrix array is its row 8; a variable index is scaled.
    Compiled c = compile(sources[2], ARB);
    std::string v = take(c.vp->get_string_vsh(0));
    EXPECT_NE(v.find("DP4 r0.x,PALETTE[8],iPos;"), std::string::npos) << v;
    EXPECT_NE(v.find("MUL r5.x,iTexture0.x,4.0;\nARL A0.x,r5.x;"), std::string::npos) << v;
    EXPECT_NE(v.find("DP4 r1.y,PALETTE[A0.x+1],iPos;"), std::string::npos) << v;
    EXPECT_NE(v.find("ADD r3,r2,V[1];"), std::string::npos) << v;
}

// HLSL: every entry of the effect file (technique cut off) and the whole programs of
// Direct3D 10 style pass glslang's HLSL front end; the SM3 form of a textureless effect
// too (glslang reads no SM3 sampler_state).
TEST(ShaderDialects, HlslReadByGlslang) {
    struct Case {
        const char* source;
        unsigned flags;
    } cases[] = {{"textured.fx", HLSL10}, {"dialects.fx", HLSL10}, {"dialects.fx", HLSL}};
    std::string log;
    for (const Case& k : cases) {
        std::string source = file(k.source);
        Compiled c = compile(source, k.flags);
        ASSERT_TRUE(c.ok) << shader_test::effect_message(c.vp.get(), source);
        std::string text = effect_for_glslang(take(c.vp->get_string_vsh(0)));
        for (int p = 0; p < c.vp->get_pass_count(); p++) {
            std::string vs = "RenderPassVS" + std::to_string(p), ps = "RenderPassPS" + std::to_string(p);
            EXPECT_TRUE(hlsl_accepts(text, vs.c_str(), "vert", &log)) << text << log;
            EXPECT_TRUE(hlsl_accepts(text, ps.c_str(), "frag", &log)) << text << log;
            if (k.flags & 0x80000) {
                std::string mvs = "#define DWORD dword\n" + take(c.vp->get_string_mega_vs(p));
                std::string mps = "#define DWORD dword\n" + take(c.vp->get_string_mega_ps(p));
                EXPECT_TRUE(hlsl_accepts(mvs, vs.c_str(), "vert", &log)) << mvs << log;
                EXPECT_TRUE(hlsl_accepts(mps, ps.c_str(), "frag", &log)) << mps << log;
            }
        }
    }
    // Two pixel passes declare the pixel vectors once (glslang would refuse a redefinition).
    Compiled two = compile(file("textured.fx"), HLSL10);
    std::string e = take(two.vp->get_string_vsh(0));
    EXPECT_EQ(e.find("float4 Tint;"), e.rfind("float4 Tint;"));
}

// A vertex function of the pass is called from the vertex statements in every dialect that writes
// functions, as pixel functions are: HLSL and Direct3D 10 style read by glslang, Metal written
// with the function ahead of the entry that calls it.
TEST(ShaderDialects, VertexFunctionsInTheHighLevelDialects) {
    const std::string source = effect("XYZ TEX0", "MATRIX PROJ;",
                                      "[FUNCTIONS]\nvec4 twice(vec4 a)\n{\n b = a * 2.0;\n b;\n};\n"
                                      "[POSITION]\noPos = iPos *4 PROJ;\n[MAPPING0]\noTexture0 = twice(iTexture0);\n");
    std::string log;
    for (unsigned flags : {HLSL, HLSL10, METAL}) {
        Compiled c = compile(source, flags);
        ASSERT_TRUE(c.ok) << flags << " " << shader_test::effect_message(c.vp.get(), source);
        std::string text = take(c.vp->get_string_vsh(0));
        size_t defined = text.find("twice(float4 a)"), called = text.find("= twice(");
        ASSERT_NE(defined, std::string::npos) << text;
        EXPECT_LT(defined, called) << text;
        if (flags != METAL) {
            EXPECT_TRUE(hlsl_accepts(effect_for_glslang(text), "RenderPassVS0", "vert", &log)) << text << log;
        }
    }
}

// Metal reads the application's constants and the pixel vectors from the entries' structures.
// A constant named like a selection ("a", "xy") is a whole vector there: the statement keeps the
// width of the HLSL text (the same lines apart from the structure), in blocks too.
TEST(ShaderDialects, MetalConstantsNamedLikeSelections) {
    const std::string source = effect("XYZ", "MATRIX P;\nVECTOR a;\nVECTOR xy;\nVECTOR w;\nPSVECTOR b;\nPSVECTOR rgb;",
                                      "[POSITION]\nv = iPos *4 P;\nv = v + a;\nv = v * xy;\nif (v.x > w.y)\n{\nv = v - w;\n}\n"
                                      "oPos = v;\n[SHADER]\nOut = Diffuse + b * rgb;\n");
    Compiled metal = compile(source, METAL), hlsl = compile(source, HLSL10);
    ASSERT_TRUE(metal.ok) << shader_test::effect_message(metal.vp.get(), source);
    ASSERT_TRUE(hlsl.ok) << shader_test::effect_message(hlsl.vp.get(), source);
    std::string m = take(metal.vp->get_string_vsh(0)), h = take(hlsl.vp->get_string_vsh(0));
    for (const char* line : {" r0 = r0 + cst.a;\n", " r0 = r0 * cst.xy;\n", "if (r0.x>cst.w.y)", " r0 = r0 - cst.w;\n",
                             " r0 = cps.b * cps.rgb;\n"})
        EXPECT_NE(m.find(line), std::string::npos) << line << "\n" << m;
    for (const char* line : {" r0 = r0 + a;\n", " r0 = r0 * xy;\n", "if (r0.x>w.y)", " r0 = r0 - w;\n"})
        EXPECT_NE(h.find(line), std::string::npos) << line << "\n" << h;
    // The structures declare the members by their bare names.
    for (const char* line : {"simd::float4 a;", "simd::float4 xy;", "simd::float4 b;"})
        EXPECT_NE(m.find(line), std::string::npos) << line;
}

TEST(ShaderDialects, PrologueLines) {
    // The packed assembly layout (in-program declarations): normal and colour share v1.
    Compiled packed = compile(effect("XYZ NORMAL DIFFUSE TEX0", "MATRIX M;", "[POSITION]\noPos = iPos *4 M;\n"),
                              0x53802 | VP_FLAG_LOW_LEVEL);
    ASSERT_TRUE(packed.ok);
    CVertexProgram* vp = packed.vp.get();
    vp->reset(-1);
    vp->high_level_flag = 1;
    vp->target_family = 0;
    vp->constant_names[8] = strdup("M");
    vp->constant_kinds[8] = 1;
    vp->header_open_vsh(0, 0x1001E | 0x40, 0x4);
    std::string out = joined(lines(vp->output_lines));
    EXPECT_NE(out.find("VertexShaderConstant4[8] = <M>;\n"), std::string::npos) << out;
    EXPECT_NE(out.find("decl\n{\n}\nasm\n{\nvs.2.x\ndcl_position v0\ndcl_normal v1\ndcl_color0 v1\ndcl_texcoord0 v2\n"),
              std::string::npos)
        << out;
    EXPECT_STREQ(vp->is_input("iNorm")->target, "v1");
    EXPECT_STREQ(vp->is_input("iDiffuse")->target, "v1");

    // HLSL, Direct3D 10: SV_POSITION, SV_Depth, BLENDWEIGHT without BLENDINDICES.
    Compiled d3d10 = compile("[VERTEXFORMAT]\nXYZ BLEND\n[DEFINES]\nMATRIX M;\n[TECHNIQUE] DEPTH\n[PASS0]\n"
                             "[POSITION]\noPos = iPos *4 M;\n[SHADER]\nOut = Diffuse;\nDepth = Diffuse.x;\n[END]\n",
                             HLSL10);
    ASSERT_TRUE(d3d10.ok) << d3d10.vp->error_text;
    std::string h = take(d3d10.vp->get_string_vsh(0));
    EXPECT_NE(h.find("float4 v1 : BLENDWEIGHT;"), std::string::npos) << h;
    EXPECT_EQ(h.find("BLENDINDICES"), std::string::npos);
    EXPECT_NE(h.find("float4 p0 : SV_POSITION;"), std::string::npos);
    EXPECT_NE(h.find("float Depth : SV_Depth;"), std::string::npos);
    EXPECT_NE(h.find("o.Depth = i.v0.x;"), std::string::npos) << h;

    // Metal: a pixel matrix constant as four rows MA to MD.
    Compiled metal = compile(effect("XYZ", "MATRIX P;\nPSMATRIX M=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16;",
                                    "[POSITION]\noPos = iPos *4 P;\n[SHADER]\nOut = Diffuse;\n"),
                             METAL);
    ASSERT_TRUE(metal.ok) << metal.vp->error_text;
    std::string m = take(metal.vp->get_string_vsh(0));
    EXPECT_NE(m.find("constant float4  MA = { 1.0000,2.0000,3.0000,4.0000 };"), std::string::npos) << m;
    EXPECT_NE(m.find("constant float4  MD = { 13.0000,14.0000,15.0000,16.0000 };"), std::string::npos) << m;
}

TEST(ShaderDialects, Refusals) {
    // A statement outside the register dialects' operations names the dialect.
    std::string source = effect("XYZ TEX0", "MATRIX P;\nTEXTURE Tex;",
                                "[POSITION]\np = iPos *4 P;\np = sin(p);\noPos = p;\n");
    for (unsigned flags : {ARB, ASM, CPU}) {
        Compiled c = compile(source, flags);
        EXPECT_FALSE(c.ok);
        std::string message = shader_test::effect_message(c.vp.get(), source);
        EXPECT_EQ(message.rfind("Syntax error in line : 9 : \"p=sin(p)\" (no translation in the ", 0), 0u) << message;
    }
    // The CPU machine has twelve temporaries: a thirteenth variable is refused.
    std::string many = "[POSITION]\n";
    for (int i = 0; i < 13; i++) many += "a" + std::to_string(i) + " = iPos;\n";
    many += "b = a0 + a12;\noPos = b;\n";
    EXPECT_FALSE(compile(effect("XYZ", "MATRIX P;", many), CPU).ok);
    // A declaration line that would pass 255 characters fails the effect.
    std::string value;
    for (int i = 0; i < 60; i++) value += "1.0000,";
    value += "1.0";
    Compiled c = compile(effect("XYZ", "MATRIX P;\nCONST k=" + value + ";", "[POSITION]\noPos = iPos *4 P;\n"), ASM);
    EXPECT_FALSE(c.ok);
    // A full output binding table is an error, not a write past it.
    auto vp = shader_test::make_vp();
    for (int i = 0; i < VP_ALIASES; i++) EXPECT_TRUE(vp->add_alias(vp->output_aliases, &vp->output_alias_count, "a", "b"));
    EXPECT_FALSE(vp->add_alias(vp->output_aliases, &vp->output_alias_count, "Out", "o.Out"));
    EXPECT_EQ(vp->output_alias_count, VP_ALIASES);
    EXPECT_EQ(vp->syntax_error, 1);
}
