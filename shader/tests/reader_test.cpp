// Reading an effect: sections, techniques, vertex formats, declarations, predefined names and the
// declaration lines, with the capacities checked.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "cmake/test_paths.h"
#include "shader/tests/shadertest.h"

using shader_test::joined;
using shader_test::lines;
using shader_test::make_vp;

namespace {

// Several tests share this effect. SampleEffect quotes its sections and declarations literally, so
// a change here must be carried over there, while RandomMutations uses it as the start of its base
// text.
const char* const SAMPLE =
    "[VERTEXFORMAT]\n"
    "    XYZ DIFFUSE TEX0\n"
    "[DEFINES]\n"
    "    TEXTURE Tex;\n"
    "    MATRIX PROJ;\n"
    "[TECHNIQUE]\n"
    "[PASS0]\n"
    "    [POSITION]\n"
    "        oPos = iPos *4 PROJ;\n"
    "    [DIFFUSE]\n"
    "        oDiffuse = iDiffuse;\n"
    "    [MAPPING0]\n"
    "        oTexture0.xy = iTexture0.xy;\n"
    "    [SHADER]\n"
    "        Out = sample(0,Tex0);\n"
    "        Out = Out * Diffuse;\n"
    "    [RENDER_STATE]\n"
    "        Texture[0] Tex\n"
    "        Blend False\n"
    "[END]\n";

// The reader adds these lines after the effect's own vertex declarations. Values are single
// precision printed with eight decimals, which is why pi reads 3.14159274. Each line takes one
// constant slot, hence the 5 in the slot counts below.
const char* const TRIGO =
    "const vec4 trigo_mod = vec4( 3.14159274,0.15915494,6.28318548,4.71238899 );\n"
    "const vec4 trigo_cst = vec4( 0.00000000,1.57079637,1.00000000,3.14159274 );\n"
    "const vec4 trigo_cst2 = vec4( 0.16666667,0.00833333,0.00019841,0.50000000 );\n"
    "const vec4 trigo_cst3 = vec4( 0.33333334,0.13333334,0.05396825,0.10000000 );\n"
    "const vec4 trigo_cst4 = vec4( -0.33333334,0.20000000,-0.14285715,0.25000000 );\n";

// Wraps declarations and sections into a complete effect. The technique is needed even when body
// is empty, because without one no declaration lines are produced. As no vertex format is given,
// the default one applies.
std::string effect(const std::string& defines, const std::string& body = "") {
    return "[DEFINES]\n" + defines + "\n[TECHNIQUE]\n[PASS0]\n" + body + "\n[END]\n";
}

}  // namespace

TEST(ShaderRead, SampleEffect) {
    auto vp = make_vp();
    ASSERT_TRUE(vp->read_effect(SAMPLE, 0x43801)) << vp->error_text;
    EXPECT_EQ(vp->target_family, 1);
    EXPECT_TRUE(vp->high_level_flag);
    EXPECT_EQ(vp->technique_count, 1);
    EXPECT_EQ(vp->chosen_technique, 0);
    EXPECT_EQ(vp->technique_pass_count[0], 1);
    // The format is a sum of bits: XYZ 0x4, DIFFUSE 0x10 and TEX0 0x40 make 0x54.
    EXPECT_EQ(vp->vertex_format, 0x54);
    // The indices are section, technique and pass, in that order. The text is already cut into
    // statement lines.
    EXPECT_STREQ(vp->sections[VP_SECTION_POSITION][0][0], "oPos=iPos*4PROJ\n");
    EXPECT_STREQ(vp->sections[VP_SECTION_SHADER][0][0], "Out=sample(0,Tex0)\nOut=Out*Diffuse\n");
    // A section that the effect does not write stays null, not an empty string, so it has to be
    // tested before use.
    EXPECT_EQ(vp->sections[VP_SECTION_SPECULAR][0][0], nullptr);
    const vpRenderState& rs = vp->pass_states[0][0];
    EXPECT_STREQ(rs.textures[0], "Tex");
    EXPECT_EQ(rs.BLEND, 509);
    EXPECT_EQ(rs.SRCBLEND, 519);
    EXPECT_EQ(rs.DSTBLEND, 520);
    EXPECT_EQ(joined(lines(vp->vertex_global_lines)), std::string("uniform mat4 PROJ;\n") + TRIGO);
    EXPECT_EQ(joined(lines(vp->pixel_global_lines)), "uniform sampler2D Tex;\n");
    EXPECT_STREQ(RIF, "r31");
    EXPECT_STREQ(RIFTMP, "r30");
    EXPECT_STREQ(RIFTMP2, "r29");
}

// The example of the declaration lines, and the quoted values of constants and arrays.
TEST(ShaderRead, Declarations) {
    // Vertex names and pixel names go to separate lists, and only the vertex side uses constant
    // slots: 1 for a vector, DWORD or constant, 4 for a matrix, times the array size. V[3], D and
    // M[2] take 3 + 1 + 8, plus 5 for the trigonometric lines. Matrix arrays are cut to 192
    // entries, so PALETTE[300] takes 768. Missing constant components become 0, and keywords are
    // accepted in any of the spellings shown, "matrix" as well as "MATRIX".
    struct Case {
        const char* defines;
        const char* vertex;  // lines before the trigonometric constants
        const char* pixel;
        int slots;
    } cases[] = {
        {"TEXTURE Tex; MATRIX PROJ; CONST Half = 0.5, 0.5, 0.5, 1;",
         "uniform mat4 PROJ;\nconst vec4 Half = vec4( 0.50000000,0.50000000,0.50000000,1.00000000 );\n",
         "uniform sampler2D Tex;\n", 10},
        {"CONST C = 1,2,3,4;", "const vec4 C = vec4( 1.00000000,2.00000000,3.00000000,4.00000000 );\n", "", 6},
        {"CONST C = 1,2;", "const vec4 C = vec4( 1.00000000,2.00000000,0.00000000,0.00000000 );\n", "", 6},
        {"MATRIX PALETTE[300];", "uniform mat4 PALETTE[192];\n", "", 768 + 5},
        {"VECTOR V[3]; DWORD D; MATRIX M[2];", "uniform vec4 V[3];\nuniform int D;\nuniform mat4 M[2];\n", "", 3 + 1 + 8 + 5},
        {"PSVECTOR A; SHADERVECTOR B; PSVECTOR C[4]; MATRIXPS M; SHADERMATRIX N; TEXTUREVS VT;",
         "uniform sampler2D VT;\n", "uniform vec4 A;\nuniform vec4 B;\nuniform mat4 M;\nuniform mat4 N;\n", 5},
        {"PSCONST K = 0.25,-1,2,3;", "", "vec4 K = vec4 ( 0.25000000,-1.00000000,2.00000000,3.00000000 );\n", 5},
        {"PSMATRIX I = 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;", "",
         "mat4 I = mat4 ( 1.00000000,0.00000000,0.00000000,0.00000000,0.00000000,1.00000000,0.00000000,0.00000000,"
         "0.00000000,0.00000000,1.00000000,0.00000000,0.00000000,0.00000000,0.00000000,1.00000000 );\n",
         5},
        {"matrix lower; Vector Mixed;", "uniform mat4 lower;\nuniform vec4 Mixed;\n", "", 10},
    };
    for (const Case& c : cases) {
        auto vp = make_vp();
        ASSERT_TRUE(vp->read_effect(effect(c.defines).c_str(), 0x43801)) << c.defines << ": " << vp->error_text;
        EXPECT_EQ(joined(lines(vp->vertex_global_lines)), std::string(c.vertex) + TRIGO) << c.defines;
        // The pixel list is compared whole, without TRIGO, since those constants are added to the
        // vertex lines only.
        EXPECT_EQ(joined(lines(vp->pixel_global_lines)), c.pixel) << c.defines;
        EXPECT_EQ(vp->constant_slot_count, c.slots) << c.defines;
    }
}

TEST(ShaderRead, TechniquesPassesAndFormats) {
    auto vp = make_vp();
    // [PASS3] then [PASS0]: the pass count never decreases. Sections before any pass belong to
    // pass 0; a second technique only contributes keywords.
    const char* src =
        "[VERTEXFORMAT] XYZ NORMAL BLEND MORPH IMPOSTOR\n"
        "[TECHNIQUE] points\n[SHADER] Out = Diffuse;\n[PASS3]\n[DIFFUSE] oDiffuse = iDiffuse;\n[PASS0]\n"
        "[TECHNIQUE] TILED\n[SHADER] Out = Tex0;\n";
    ASSERT_TRUE(vp->read_effect(src, 0x43801)) << vp->error_text;
    EXPECT_EQ(vp->technique_count, 2);
    // The count is the highest pass number plus one: [PASS3] makes it 4, although passes 1 and 2
    // are never written.
    EXPECT_EQ(vp->technique_pass_count[0], 4);
    EXPECT_EQ(vp->chosen_technique, 0);
    // Five keywords set six bits, as one of them stands for two.
    EXPECT_EQ(vp->vertex_format, 0x4 | 0x8 | 0x8000 | 0x20000 | 0x180);
    EXPECT_TRUE(vp->skinned_format);
    EXPECT_TRUE(vp->morph_format);
    EXPECT_EQ(vp->points, 1);
    EXPECT_EQ(vp->tiled_technique, 1);
    EXPECT_STREQ(vp->sections[VP_SECTION_SHADER][0][0], "Out=Diffuse\n");
    EXPECT_STREQ(vp->sections[VP_SECTION_DIFFUSE][0][3], "oDiffuse=iDiffuse\n");
    EXPECT_STREQ(vp->sections[VP_SECTION_SHADER][1][0], "Out=Tex0\n");

    // [DEFINES] before [VERTEXFORMAT] gives XYZ NORMAL TEX0; a later format replaces it.
    vp = make_vp();
    ASSERT_TRUE(vp->read_effect("[DEFINES] MATRIX M;\n[TECHNIQUE]\n", 0x43801));
    // XYZ 0x4, NORMAL 0x8 and TEX0 0x40 add up to 0x4C.
    EXPECT_EQ(vp->vertex_format, 0x4C);
    vp = make_vp();
    ASSERT_TRUE(vp->read_effect("[DEFINES] MATRIX M;\n[VERTEXFORMAT] XYZ\n[TECHNIQUE]\n", 0x43801));
    // The default bits are dropped, not merged with the new ones, otherwise this would still be
    // 0x4C.
    EXPECT_EQ(vp->vertex_format, 0x4);

    // DEPTH counts only after the exact spelling, and a header ending its line with CR LF is not
    // that spelling; keywords on the header's own line still are.
    for (auto c : {std::make_pair("[TECHNIQUE] DEPTH\n", 1), std::make_pair("[technique] DEPTH\n", 0),
                   std::make_pair("[TECHNIQUE]\r\nDEPTH\r\n", 0), std::make_pair("[TECHNIQUE] DEPTH\r\n", 1)}) {
        vp = make_vp();
        ASSERT_TRUE(vp->read_effect(c.first, 0x43801)) << c.first;
        EXPECT_EQ(vp->depth_technique, c.second) << c.first;
        // The header itself is recognised in all four spellings. Only the DEPTH keyword depends on
        // the exact one.
        EXPECT_EQ(vp->technique_count, 1) << c.first;
    }

    // No technique: reads, no pass, no declaration lines yet.
    vp = make_vp();
    ASSERT_TRUE(vp->read_effect("[DEFINES] MATRIX M;\n[SHADER] Out = Diffuse;\n", 0x43801));
    // Reading succeeds without a technique, so success alone does not make chosen_technique a
    // valid index: it is -1 here.
    EXPECT_EQ(vp->chosen_technique, -1);
    EXPECT_EQ(vp->technique_count, 0);
    vp = make_vp();
    ASSERT_TRUE(vp->read_effect("", 0x43801));
    // Even an empty text reads, and the dialect flags are still set from the flags argument.
    EXPECT_TRUE(vp->high_level_flag);
}

TEST(ShaderRead, PredefinedNames) {
    auto vp = make_vp();
    ASSERT_TRUE(vp->read_effect(effect("TEXTURE T; PSVECTOR REFALPHA;",
                                       "[RENDER_STATE]\nTexture[0] T\nAlphaRef Variable\n").c_str(),
                                0x43801));
    // "AlphaRef Variable" stores -666 in place of a number, and the reader adds the REFALPHA
    // uniform that is to supply the value.
    EXPECT_EQ(vp->pass_states[0][0].ALPHAREF, -666);
    // Declared by the effect and added by the reader: both lines stay.
    EXPECT_EQ(joined(lines(vp->pixel_global_lines)), "uniform sampler2D T;\nuniform vec4 REFALPHA;\nuniform vec4 REFALPHA;\n");

    vp = make_vp();
    ASSERT_TRUE(vp->read_effect("[DEFINES] TEXTURE T;\n[TECHNIQUE] TILED\n[PASS0]\n[RENDER_STATE]\nTexture[0] T\n", 0x43801));
    EXPECT_EQ(vp->is_psvector("SIZEDESTZ"), 0);
    // The effect has no [PSFUNCTIONS] section, so this one is made by the reader, in the compact
    // form of a parsed section. Its header names no return type, which the header parser takes as
    // 4.
    EXPECT_STREQ(vp->sections[VP_SECTION_PSFUNCTIONS][0][0], "TiledSample0(vec2m){c=sample(0,m.xy)\nc\n}\n");

    vp = make_vp();
    // The slots must be enabled before read_effect, because the reader adds the SIZEDEST uniforms
    // and the FSRSample functions while it reads.
    vp->sharpen_slot_enabled[0] = vp->sharpen_slot_enabled[1] = 1;
    ASSERT_TRUE(vp->read_effect(effect("TEXTURE A; TEXTURE B;", "[PSFUNCTIONS]\nvec4 f(vec2 m)\n{\n m;\n};\n"
                                                              "[RENDER_STATE]\nTexture[0] A\nTexture[1] B\n").c_str(),
                                0x43801));
    EXPECT_EQ(joined(lines(vp->pixel_global_lines)),
              "uniform sampler2D A;\nuniform sampler2D B;\nuniform vec4 SIZEDEST0;\nuniform vec4 SIZEDEST1;\n");
    // Generated functions are appended after the effect's own, in the order of the texture slots.
    EXPECT_STREQ(vp->sections[VP_SECTION_PSFUNCTIONS][0][0],
                 "vec4f(vec2m){m\n}\nFSRSample0(vec2m){c=sample(0,m.xy)\nc\n}\nFSRSample1(vec2m){c=sample(1,m.xy)\nc\n}\n");
}

// Line ends of either kind read alike: a CR LF file loses no declaration.
TEST(ShaderRead, CarriageReturns) {
    std::string unix_text = SAMPLE;
    std::string dos;
    for (char c : unix_text) {
        if (c == '\n') dos += '\r';
        dos += c;
    }
    auto a = make_vp(), b = make_vp();
    ASSERT_TRUE(a->read_effect(unix_text.c_str(), 0x43801));
    ASSERT_TRUE(b->read_effect(dos.c_str(), 0x43801)) << b->error_text;
    // The two readings are compared with each other; what the lines should contain is checked by
    // SampleEffect.
    EXPECT_EQ(lines(a->vertex_global_lines), lines(b->vertex_global_lines));
    EXPECT_EQ(lines(a->pixel_global_lines), lines(b->pixel_global_lines));
    EXPECT_STREQ(a->sections[VP_SECTION_SHADER][0][0], b->sections[VP_SECTION_SHADER][0][0]);
}

// Every failure of the read: the flag, and the text it names.
TEST(ShaderRead, Failures) {
    // The error text quotes the offending piece as the reader holds it, mostly with blanks
    // removed: "CONST C = 1,a,2,3;" is reported as "C=1,a,2,3". A declaration without its ";" is
    // reported by its keyword, MATRIX, and a header with a blank inside by the part before the
    // blank, "[TECH".
    struct Case {
        std::string source;
        // A pointer to member lets each row name the one flag it expects to be set.
        uint8_t CVertexProgram::*flag;
        const char* text;
    } cases[] = {
        {"[DEFINES]\n[TECHNIQUE]\n[PASSX]\n", &CVertexProgram::syntax_error, "[PASSX]"},
        {"[TECH NIQUE]\n", &CVertexProgram::syntax_error, "[TECH"},
        {effect("FLOAT x;"), &CVertexProgram::syntax_error, "FLOAT"},
        {effect("CONST C = 1,a,2,3;"), &CVertexProgram::syntax_error, "C=1,a,2,3"},
        {effect("CONST C-1 = 1,2,3,4;"), &CVertexProgram::syntax_error, "C-1=1,2,3,4"},
        {effect("MATRIX M[4;"), &CVertexProgram::syntax_error, "M[4"},
        {effect("VECTOR V[];"), &CVertexProgram::syntax_error, "V[]"},
        {effect("VECTOR V[x];"), &CVertexProgram::syntax_error, "V[x]"},
        {effect("MATRIX M"), &CVertexProgram::syntax_error, "MATRIX"},
        {effect("", "[SHADER]\nif (a) { Out = Diffuse; }\n"), &CVertexProgram::condition_error, "if(a)"},
        {effect("", "[SHADER]\nif ((a>b) { Out = Diffuse; }\n"), &CVertexProgram::condition_error, "if((a>b)"},
        {effect("", "[PSFUNCTIONS]\nvec4 f(vec2 m)\n{\n m;\n}\n"), &CVertexProgram::braces_error, "f(vec2m)"},
        {effect("TEXTURE tex;", "[RENDER_STATE]\nTexture[0] Tex\n"), &CVertexProgram::render_state_error, nullptr},
        {effect("", "[RENDER_STATE]\nBlend Sometimes\n"), &CVertexProgram::render_state_error, nullptr},
        {"[TECHNIQUE]\n[POSITION]\nGetPositionMatrix(P);\n", &CVertexProgram::syntax_error, "Illegal call of function."},
        {"[TECHNIQUE]\n[POSITION]\nGetPosition(P)\n", &CVertexProgram::syntax_error, "Illegal call of function."},
    };
    for (const Case& c : cases) {
        auto vp = make_vp();
        EXPECT_FALSE(vp->read_effect(c.source.c_str(), 0x43801)) << c.source;
        // vp is a smart pointer, which has no ->* operator, so it is dereferenced first.
        EXPECT_TRUE((*vp).*c.flag) << c.source;
        if (c.text) {
            EXPECT_STREQ(vp->error_text, c.text) << c.source;
        }
    }
    auto vp = make_vp();
    // Texture names are case-sensitive, unlike the keywords: tex is declared, Tex is used. Render
    // state failures have an error text of their own, which the table cannot check.
    EXPECT_FALSE(vp->read_effect(effect("TEXTURE tex;", "[RENDER_STATE]\nTexture[0] Tex\n").c_str(), 0x43801));
    EXPECT_STREQ(vp->render_state_error_text, "Tex");
}

// The capacities: beyond each, the read fails with syntax_error naming the text, never a write
// past a table.
TEST(ShaderRead, Capacities) {
    // Expects the read to fail with syntax_error set. A null text skips the comparison of the
    // message, and the source is cut to 200 characters in the output because some of them are very
    // long.
    auto fails = [](const std::string& src, const char* text) {
        auto vp = make_vp();
        EXPECT_FALSE(vp->read_effect(src.c_str(), 0x43801)) << src.substr(0, 200);
        EXPECT_TRUE(vp->syntax_error);
        if (text) {
            EXPECT_STREQ(vp->error_text, text);
        }
    };
    // 131,072-character texts.
    fails(effect("") + std::string(VP_TEXT_MAX, ' '), "effect text longer than 131072 characters");
    // 256-character tokens, statements and declaration bodies.
    std::string long_name(300, 'a');
    // The message keeps the first 255 characters of the name, as error_text is limited as well.
    fails(effect("") + long_name + "\n", long_name.substr(0, 255).c_str());
    fails(effect("", "[SHADER]\nOut = " + long_name + ";\n"), nullptr);
    fails(effect("MATRIX " + long_name + ";"), "MATRIX");
    // Four techniques.
    std::string five;
    for (int i = 0; i < 5; i++) five += "[TECHNIQUE]\n";
    fails(five, "[TECHNIQUE] (a fifth technique)");
    // 2,048 registers: the last slot fits, one more does not (the trigonometric constants take 5).
    {
        auto vp = make_vp();
        // 2043 + 5 = 2048, so the table is exactly full.
        EXPECT_TRUE(vp->read_effect(effect("VECTOR V[2043];").c_str(), 0x43801)) << vp->error_text;
        EXPECT_EQ(vp->constant_slot_count, 2048);
    }
    // With 2044 slots taken, four of the five trigonometric constants still fit and the last does
    // not. It is the one named, since these constants are added after the effect's declarations.
    fails(effect("VECTOR V[2044];"), "trigo_cst4");
    // A vector array is not cut to a maximum as a matrix array is, so a huge size has to be
    // refused.
    fails(effect("VECTOR V[99999999];"), "V");
    // Each matrix array takes 192 * 4 = 768 slots. Two take 1536, and the third would reach 2304,
    // beyond 2048.
    fails(effect("MATRIX M[192]; MATRIX N[192]; MATRIX O[192];"), "O");
    // 2,048 pixel names of each kind.
    std::string many;
    // Numbering starts at 0, so p2048 is the 2049th name and the first to be refused.
    for (int i = 0; i < 2049; i++) many += "PSVECTOR p" + std::to_string(i) + ";";
    fails(effect(many), "p2048");
    // 16 textures.
    std::string textures;
    for (int i = 0; i < 17; i++) textures += "TEXTURE t" + std::to_string(i) + ";";
    fails(effect(textures), "t16");
    // 255-character lines: a declaration line that would not fit.
    std::string name200(200, 'n');
    // The name and its statement stay below the 256-character limits, but the finished line does
    // not fit: 11 + 200 + 9 + 43 + 3 = 266 characters. The message is that line cut to 255.
    fails(effect("CONST " + name200 + " = 1,2,3,4;"),
          ("const vec4 " + name200 + " = vec4( 1.00000000,2.00000000,3.00000000,4.00000000 );").substr(0, 255).c_str());
}

// A mutated effect text never crashes the reader (ASan and UBSan watch).
TEST(ShaderRead, RandomMutations) {
    // The seed is fixed, so a failing round comes back on every run.
    std::mt19937 rng(26);
    // The added sections bring in functions, brace-less conditionals, macros and fetches, which
    // SAMPLE lacks, so that mutations reach that code too.
    const std::string base = std::string(SAMPLE) +
                             "[FUNCTIONS]\nvec3 lighten(vec4 c,float k)\n{\n if (k>0.5) c.x+=k; else c.y-=k;\n c;\n};\n"
                             "[MACROS]\nmac(r5){r6=r5;r6;}\n[POSITION]\nGetPositionMatrix(P,PROJ);\nGetNormal(N);\n";
    const char alphabet[] = "[]{}();,=+-*/#<>.\n\r\t abcXYZ0123456789";
#if defined(__SANITIZE_THREAD__)
    const int rounds = 60;  // the reader is single-threaded: the address checker's run is the one that counts
#else
    const int rounds = KESTOMAR_ADDRESS_CHECKED ? 300 : 2000;
#endif
    for (int round = 0; round < rounds; round++) {
        std::string s = base;
        int edits = 1 + (int)(rng() % 8);
        for (int e = 0; e < edits; e++) {
            size_t at = rng() % (s.size() + 1);
            switch (rng() % 3) {
            // sizeof counts the terminating zero of the alphabet, and the -1 keeps it from being
            // inserted: it would end the text early for the reader.
            case 0: s.insert(at, 1, alphabet[rng() % (sizeof(alphabet) - 1)]); break;
            case 1:
                if (at < s.size()) s.erase(at, 1 + rng() % 20);
                break;
            // The remainder by s.size() cannot divide by zero: at most eight edits remove at most
            // 20 characters each, far fewer than the base holds.
            default: s.insert(at, s.substr(rng() % s.size(), rng() % 40)); break;
            }
        }
        // The cast comes before the subtraction, so that the argument runs from -1 to 2 instead of
        // wrapping around in unsigned arithmetic.
        auto vp = make_vp((int)(rng() % 4) - 1);
        // The result is ignored, since a mutated text may read or fail. What counts is that the
        // call returns without a memory error.
        vp->read_effect(s.c_str(), 0x43801);
    }
}

// The dialect bits choose the family and the forms.
TEST(ShaderRead, DialectSelection) {
    // The default form depends on the family bit: 0x43801 is high level unless VP_FLAG_LOW_LEVEL
    // is given, while 0x43802 is low level unless VP_FLAG_HIGH_LEVEL is. In the rows with 0x43802,
    // d3d10_syntax needs 0x80000 as well, and the Metal row sets all three forms by itself.
    struct Case {
        unsigned flags;
        int family, metal, high, hlsl, d3d10;
    } cases[] = {
        {0x43801, 1, 0, 1, 1, 0},
        {0x43801 | VP_FLAG_LOW_LEVEL, 1, 0, 0, 0, 0},
        {0x43802 | VP_FLAG_LOW_LEVEL, 0, 0, 0, 0, 0},
        {0x43802, 0, 0, 0, 0, 0},
        {0x43802 | VP_FLAG_HIGH_LEVEL, 0, 0, 1, 1, 0},
        {0x43802 | VP_FLAG_HIGH_LEVEL | 0x80000, 0, 0, 1, 1, 1},
        {0x1043800, 0, 1, 1, 1, 1},
        {0x47800, 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto vp = make_vp();
        EXPECT_TRUE(vp->read_effect(SAMPLE, c.flags)) << std::hex << c.flags;
        EXPECT_EQ(vp->target_family, c.family) << std::hex << c.flags;
        EXPECT_EQ(vp->metal_target, c.metal) << std::hex << c.flags;
        EXPECT_EQ(vp->high_level_flag, c.high) << std::hex << c.flags;
        EXPECT_EQ(vp->hlsl_flag, c.hlsl) << std::hex << c.flags;
        EXPECT_EQ(vp->d3d10_syntax, c.d3d10) << std::hex << c.flags;
    }
    // With none of the dialect bits the family keeps its value: 1 after construction.
    auto vp = make_vp();
    EXPECT_TRUE(vp->read_effect(SAMPLE, 0x40000));
    EXPECT_EQ(vp->target_family, 1);
}

// Names are data, never formats.
TEST(ShaderRead, NamesAreNotFormats) {
    // If a name were passed to a printf-style function as its format, %s and %n would make it read
    // or write through arguments that do not exist. The names must therefore come out unchanged.
    auto vp = make_vp();
    ASSERT_TRUE(vp->read_effect(effect("TEXTURE %n%s; MATRIX %n; PSVECTOR %s%n;").c_str(), 0x43801));
    EXPECT_EQ(lines(vp->pixel_global_lines)[0], "uniform sampler2D %n%s;");
    EXPECT_EQ(lines(vp->vertex_global_lines)[0], "uniform mat4 %n;");
    char message[EFFECT_MESSAGE_SIZE];
    vp = make_vp();
    std::string src = effect("%n%s x;");
    EXPECT_FALSE(vp->read_effect(src.c_str(), 0x43801));
    ErrorManagement(vp.get(), src.c_str(), message);
    EXPECT_STREQ(message, "Syntax error in line : 1 : \"%N%S\"");
}
