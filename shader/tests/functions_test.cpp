// User functions of [FUNCTIONS] and [PSFUNCTIONS] as GLSL definitions, each once per program;
// their faults; the inline vertex functions and the pixel library functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/headless/gltest.h"
#include "shader/tests/shadertest.h"

using shader_test::compile_effect;
using shader_test::Compiled;
using shader_test::joined;
using shader_test::lines;

namespace {

std::string effect(const std::string& defines, const std::string& pass) {
    return "[VERTEXFORMAT]\nXYZ TEX0\n[DEFINES]\nMATRIX PROJ;\n" + defines + "\n[TECHNIQUE]\n[PASS0]\n" + pass + "\n[END]\n";
}

// Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
int count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
    return n;
}

}  // namespace

TEST_F(GLTest, UserFunctionsBecomeGLSLFunctions) {
    std::string source = effect("TEXTURE Tex;\nPSVECTOR SIZETEX;",
                                "[FUNCTIONS]\n"
                                "vec4 twice(vec4 a)\n{\n b = a + a;\n b;\n};\n"
                                "float scale(iofloat k,vec2 t)\n{\n k = k * t.x;\n k;\n};\n"
                                "one()\n{\n c = iPos;\n c;\n};\n"
                                "[POSITION]\np = twice(iPos);\nq = one();\nf = scale(p.x,q.xy);\noPos = p *4 PROJ;\n"
                                "oPos.x = f.x;\n"
                                "[MAPPING0]\noTexture0.xy = iTexture0.xy;\n"
                                "[PSFUNCTIONS]\nvec4 FSRGatherRed(vec2 m)\n{\n c = gatherRed(0,m);\n c;\n};\n"
                                "[SHADER]\nm = coord(Tex0);\nOut = FSRGatherRed(m.xy);\n"
                                "[RENDER_STATE]\nTexture[0] Tex");
    Compiled c = compile_effect(source);
    ASSERT_TRUE(c.ok) << shader_test::effect_message(c.vp.get(), source);
    // Parameters keep their names while a local becomes a register, so b turns into r0. The prefix
    // io becomes inout, a head without a type returns vec4, and the bare value statement at the
    // end becomes the return. scale has no local, so only an empty line stands where the registers
    // would be declared.
    EXPECT_EQ(joined(lines(c.vp->vertex_function_lines)),
              "\n"
              "vec4 twice(vec4 a)\n{\nvec4 r0;\n\nr0 = a + a;\nreturn r0;\n}\n\n"
              "float scale(inout float k,vec2 t)\n{\n\nk = k * t.x;\nreturn k;\n}\n\n"
              "vec4 one()\n{\nvec4 r0;\n\nr0 = VertexPosition;\nreturn r0;\n}\n\n");
    // Where each function starts in that list, and the pass that declares it.
    EXPECT_EQ(c.vp->function_markers[0], 1);
    EXPECT_EQ(c.vp->function_markers[1], 9);
    EXPECT_EQ(c.vp->function_markers[2], 16);
    EXPECT_EQ(c.vp->function_passes[2], 0);
    // One gather becomes four fetches of the red channel, stored in x, y, z, w in the order GLSL's
    // textureGather uses. The half offsets hit texel centres: with a 16 texel side and m.x = 0.5,
    // floor gives 8, and 7.5 and 8.5 are the centres of texels 7 and 8. Multiplying by SIZETEX.zw
    // turns them back into coordinates. The name Tex comes from the render state, which stands
    // after the function in the source.
    EXPECT_EQ(joined(lines(c.vp->pixel_function_lines)),
              "\n"
              "vec4 FSRGatherRed(vec2 m)\n{\nvec4 r0;\n\nvec4 gth;\n"
              "gth.xy = floor(m.xy * SIZETEX.xy) + vec2(-0.5,0.5);\n"
              "r0.x = texture2D(Tex, gth.xy * SIZETEX.zw).r;\n"
              "gth.xy = floor(m.xy * SIZETEX.xy) + vec2(0.5,0.5);\n"
              "r0.y = texture2D(Tex, gth.xy * SIZETEX.zw).r;\n"
              "gth.xy = floor(m.xy * SIZETEX.xy) + vec2(0.5,-0.5);\n"
              "r0.z = texture2D(Tex, gth.xy * SIZETEX.zw).r;\n"
              "gth.xy = floor(m.xy * SIZETEX.xy) + vec2(-0.5,-0.5);\n"
              "r0.w = texture2D(Tex, gth.xy * SIZETEX.zw).r;\n"
              "return r0;\n}\n\n");
    // The parameters and registers of a function are free again after it.
    for (const char* t : c.vp->parameter_targets) EXPECT_STREQ(t, "");
    shader_test::expect_valid_passes(c);
}

// Functions of several passes: every program defines each function once.
TEST_F(GLTest, FunctionsOfSeveralPassesAreDefinedOnce) {
    // The second pass calls twice and dim, which only the first one declares, so a function has to
    // stay known to the passes after its own.
    std::string source = effect("PSVECTOR Tint;",
                                "[FUNCTIONS]\nvec4 twice(vec4 a)\n{\n b = a + a;\n b;\n};\n"
                                "[POSITION]\noPos = twice(iPos);\n"
                                "[PSFUNCTIONS]\nvec4 dim(vec4 a)\n{\n b = a * 0.5;\n b;\n};\n"
                                "[SHADER]\nOut = dim(Tint);\n"
                                "[PASS1]\n"
                                "[FUNCTIONS]\nvec4 thrice(vec4 a)\n{\n b = a + a;\n b = b + a;\n b;\n};\n"
                                "[POSITION]\np = twice(iPos);\noPos = thrice(p);\n"
                                "[PSFUNCTIONS]\nvec4 bright(vec4 a)\n{\n b = a * 2.0;\n b;\n};\n"
                                "[SHADER]\nOut = bright(Tint);\nOut = dim(Out);");
    Compiled c = compile_effect(source);
    ASSERT_TRUE(c.ok) << shader_test::effect_message(c.vp.get(), source);
    // ASSERT, because the loop below indexes both programs.
    ASSERT_EQ(c.vertex.size(), 2u);
    for (int p = 0; p < 2; p++) {
        // Both programs hold the functions of both passes, even thrice in pass 0, which never
        // calls it. A count of 0 would mean a lost definition, 2 a redefinition that GLSL rejects.
        // The types in the searched text keep calls from being counted.
        EXPECT_EQ(count(c.vertex[p], "vec4 twice(vec4 a)"), 1);
        EXPECT_EQ(count(c.vertex[p], "vec4 thrice(vec4 a)"), 1);
        EXPECT_EQ(count(c.pixel[p], "vec4 dim(vec4 a)"), 1);
        EXPECT_EQ(count(c.pixel[p], "vec4 bright(vec4 a)"), 1);
    }
    shader_test::expect_valid_passes(c);
}

TEST(ShaderFunctions, Faults) {
    struct Case {
        const char* functions;
        const char* message;
    } cases[] = {
        // A body without value statement would leave the function without return and brace.
        {"vec4 f(vec4 a)\n{\n b = a;\n};\n", "Syntax error in line : 8 : \"vec4f(vec4a)\""},
        // Statements after the value statement would land after the closing brace.
        {"vec4 f(vec4 a)\n{\n b = a;\n b;\n b = a + a;\n};\n", "Syntax error in line : 12 : \"b=a+a\""},
        {"vec4 f(vec4 a)\n{\n b = a;\n b.x + 1.0;\n};\n", "Syntax error in line : 11 : \"b.x+1.0\""},
        {"vec4 f(vec4 a)\n{\n b = a;\n b.x.y;\n};\n", "Syntax error in line : 11 : \"b.x.y\""},
        // A fifth parameter has no place in the record.
        {"vec4 f(float a,float b,float c,float d,float e)\n{\n a;\n};\n",
         "Syntax error in line : 8 : \"vec4f(floata,floatb,floatc,floatd,floate)\""},
        // A parameter name longer than its slot.
        {"vec4 f(vec4 a123456789012345678901234567890123456789012345678901234567890123)\n{\n b = iPos;\n b;\n};\n",
         "Syntax error in line : 8 : \"vec4f(vec4a123456789012345678901234567890123456789012345678901234567890123)\""},
        // A while loop in a function body.
        {"vec4 f(vec4 a)\n{\n b = a;\n while (b.x < 1.0);\n b.x = b.x + 0.5;\n endwhile;\n b;\n};\n",
         "Loop rep/endrep error in line : 11 : \"while(b.x<1.0)\""},
    };
    for (const Case& k : cases) {
        // The rest of the effect is a plain position statement, so the function is what the
        // message has to name.
        std::string source = effect("", std::string("[FUNCTIONS]\n") + k.functions + "[POSITION]\noPos = iPos *4 PROJ;");
        Compiled c = compile_effect(source);
        EXPECT_FALSE(c.ok) << k.functions;
        EXPECT_EQ(shader_test::effect_message(c.vp.get(), source), k.message) << k.functions;
    }
}

// Inline vertex functions expand in place; a text without them stays as it was.
TEST(ShaderFunctions, InlineVertexFunctions) {
    auto vp = shader_test::make_vp();
    char* text = strdup("N=iNorm\nN=VectorTangentSpace(T,B)\noPos=iPos\n");
    // Takes the address of the pointer because an expansion can put a longer text in its place.
    // The text therefore has to come from malloc, and the caller frees whatever the pointer holds
    // afterwards.
    vp->parse_inner_func_position(&text);
    // N stands on the left of the call but is only read; the expansion writes T and B instead, so
    // N needs its value before this statement.
    EXPECT_STREQ(text, "N=iNorm\nT=tgt(vec4(0,-1,0,0),N)\nT=normalise(T)\nB=N^T\noPos=iPos\n");
    free(text);

    text = strdup("P=WeightedCalculate(iPos,PALETTE)\n");
    vp->parse_inner_func_position(&text);
    // Blends four matrices, two per statement, and adds the halves. The second half goes through
    // tmp, so a value the effect keeps under that name is overwritten.
    EXPECT_STREQ(text,
                 "P=iWeights.xxxx*iPos*4PALETTE[iWIndices.x]+iWeights.yyyy*iPos*4PALETTE[iWIndices.y]\n"
                 "tmp=iWeights.zzzz*iPos*4PALETTE[iWIndices.z]+iWeights.wwww*iPos*4PALETTE[iWIndices.w]\n"
                 "P=P+tmp\n");
    free(text);

    text = strdup("N=weighted_normal_calculate_partial(iNorm,PALETTE)\n");
    vp->parse_inner_func_position(&text);
    // The partial form uses only the first two weights and the three-row product. It fits in one
    // statement and leaves tmp alone.
    EXPECT_STREQ(text, "N=iWeights.xxxx*iNorm*3PALETTE[iWIndices.x]+iWeights.yyyy*iNorm*3PALETTE[iWIndices.y]\n");
    free(text);

    const char* plain = "p=iPos\noPos=p\n";
    text = strdup(plain);
    char* before = text;
    vp->parse_inner_func_position(&text);
    // Compares the pointers, not the characters: with nothing to expand the buffer itself is kept.
    EXPECT_EQ(text, before);
    EXPECT_STREQ(text, plain);
    free(text);
    // The same object is used again below, where the flag has to be raised by the faulty statement
    // alone.
    EXPECT_FALSE(vp->syntax_error);

    // A statement with the wrong argument count beside an expansion would vanish: an error.
    text = strdup("N=VectorTangentSpace(T,B)\nM=VectorTangentSpace(T,B,C)\n");
    vp->parse_inner_func_position(&text);
    // The first statement is correct and could be expanded; the error names the second one, with
    // three arguments.
    EXPECT_TRUE(vp->syntax_error);
    EXPECT_STREQ(vp->error_text, "M=VectorTangentSpace(T,B,C)");
    free(text);

    // Expansions may make the text at most 4,096 characters longer.
    auto big = shader_test::make_vp();
    std::string many;
    // Each call is 35 characters with its line break and expands to 181, which adds 146, or 148
    // when the number has two digits. Thirty calls add 10 * 146 + 20 * 148 = 4420, just over the
    // limit; 27 would add 3976 and still fit.
    for (int i = 0; i < 30; i++) many += "P" + std::to_string(i) + "=WeightedCalculate(iPos,PALETTE)\n";
    text = strdup(many.c_str());
    big->parse_inner_func_position(&text);
    EXPECT_TRUE(big->syntax_error);
    EXPECT_STREQ(big->error_text, "P0=WeightedCalculate(iPos,PALETTE)");
    // A refused text is left whole, with no statement half expanded.
    EXPECT_EQ(text, many);
    free(text);
}

TEST(ShaderFunctions, LibraryFunctionsOncePerEffectAndStage) {
    auto vp = shader_test::make_vp();
    char* fns = nullptr;
    vp->parse_inner_func("s=ShadowMappingSimple(2,pos,z)\n", &fns);
    ASSERT_NE(fns, nullptr);
    // rfind with position 0 tests for a prefix. The stage number becomes part of the function's
    // name, so each stage gets a definition of its own.
    EXPECT_EQ(std::string(fns).rfind("floatlibcalcsimpleshadow2(vec4pos,floatzval){tmp=sample(2,pos.xy)\n", 0), 0u) << fns;
    // A copy, since later calls grow the text behind fns and may move it.
    std::string first = fns;
    // A second pass, the same stage: nothing more.
    char* second = nullptr;
    // The pointer is a fresh null one, so the record of what was already written has to lie in vp
    // and not in the text. Nothing is allocated when there is nothing to add.
    vp->parse_inner_func("s=ShadowMappingSimple(2,pos,z)\n", &second);
    EXPECT_EQ(second, nullptr);
    // Soft and its extended form: both texts for stage 1; the polynomial once whatever its arguments.
    vp->parse_inner_func("s=ShadowMappingSoft(1,pos,z)\nt=ShadowMappingSoftExtended(1,pos,z,b)\n"
                         "c=Polynomial(a,1,2,3,4)\nd=Polynomial(b,5,6,7,8)\n",
                         &fns);
    std::string all = fns;
    // New texts go behind the earlier ones, which stay unchanged.
    EXPECT_EQ(all.rfind(first, 0), 0u);
    EXPECT_EQ(count(all, "libcalcshadowsoft1("), 1);
    EXPECT_EQ(count(all, "libcalcshadowsoftX1("), 1);
    EXPECT_EQ(count(all, "vec3libpolynomial("), 1);
    // The bilinear text takes the fourth argument before .xx, .yy and .y.
    vp->parse_inner_func("s=ShadowMappingBilinear(3,pos,z,MAPSIZE)\n", &fns);
    all = fns;
    EXPECT_NE(all.find("pos.xy=poz.xy*MAPSIZE.xx"), std::string::npos);
    EXPECT_NE(all.find("pos.x=pos.x+2.0*MAPSIZE.y"), std::string::npos);
    // Searched without a return type, so calls inside the text count as well as a definition.
    EXPECT_EQ(count(all, "libcalcshadow3("), 5);
    // Nothing so far may have raised the flag, or the check on stage 16 would prove nothing.
    EXPECT_FALSE(vp->syntax_error);
    // Stages outside 0 to 15 have no flag: an error.
    vp->parse_inner_func("s=ShadowMappingSimple(16,pos,z)\n", &fns);
    // Stage 16 is the first one past the range.
    EXPECT_TRUE(vp->syntax_error);
    free(fns);
}

// Every library text compiles, through the statement translation, to GLSL both judges accept.
TEST_F(GLTest, LibraryTextsCompile) {
    // Seven calls cover the library, and each result is added to Out, so none of them is left
    // without effect on the pixel. Stages 0 and 1 are bound to Map and Shadow at the end of the
    // source.
    std::string source = effect(
        "TEXTURE Map;\nTEXTURE Shadow;\nPSVECTOR M;\nPSVECTOR MAPSIZE;\nPSVECTOR K;\n"
        "PSCONST pszero=0.0,0.0,0.0,0.0;\nPSCONST psone=1.0,1.0,1.0,1.0;",
        "[POSITION]\noPos = iPos *4 PROJ;\n[MAPPING0]\noTexture0 = iPos;\n"
        "[SHADER]\np = coord(Tex0);\na = ShadowMappingSimple(1,p,p.z);\nb = ShadowMappingSoft(1,p,p.z);\n"
        "c = ShadowMappingSoftExtended(1,p,p.z,p.w);\nd = ShadowMappingBilinear(1,p,p.z,MAPSIZE);\n"
        "e = TextureSpaceSimple(0,p,M);\nf = TextureSpace(0,p,p.xy,M,p.zw);\ng = Polynomial(p,K.x,K.y,K.z,K.w);\n"
        "Out = a + b;\nOut = Out + c;\nOut = Out + d;\nOut = Out + e;\nOut = Out + f;\nOut = Out + g;\n"
        "[RENDER_STATE]\nTexture[0] Map\nTexture[1] Shadow");
    Compiled c = compile_effect(source);
    ASSERT_TRUE(c.ok) << shader_test::effect_message(c.vp.get(), source);
    // The return type in front of the name makes this count definitions, not calls. Names that end
    // in a digit carry the stage, 1 for the shadow texts and 0 for the texture-space ones.
    // Polynomial samples nothing and has no number; its four separate coefficients arrive as one
    // vec4.
    for (const char* fn : {"float libcalcsimpleshadow1(vec4 pos,float zval)", "float libcalcshadowsoft1(",
                           "float libcalcshadowsoftX1(", "float libshadowbilinear1(", "vec3 libsimplemouss0(",
                           "vec3 libmouss0(", "vec3 libpolynomial(vec3 col,vec4 koef)"})
        EXPECT_EQ(count(c.pixel[0], fn), 1) << fn;
    shader_test::expect_valid_passes(c);
}
