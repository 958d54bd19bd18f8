// Operand resolution and typing, for GLSL unless another dialect is named.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/str.h"
#include "shader/tests/shadertest.h"

using shader_test::make_vp;

namespace {

// A GLSL compiler with an effect read, its bindings made, ready to resolve operands of pass 0.
std::unique_ptr<CVertexProgram> glsl(const char* defines = "MATRIX M; VECTOR V[4]; CONST C = 1,2,3,4;") {
    auto vp = make_vp();
    std::string src = std::string("[DEFINES] ") + defines + "\n[TECHNIQUE]\n";
    EXPECT_TRUE(vp->read_effect(src.c_str(), 0x43801));
    vp->setIO(1);
    vp->current_pass = 0;
    nstrings = 0;
    return vp;
}

}  // namespace

TEST(ShaderOperand, Var) {
    auto vp = glsl();
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ".0"},           {"2", "2.0"},           {"0.5", "0.5"},       {"-2", "-2.0"},
        {"1.5f", "1.5"},      {"3f", "3.0"},          {"SCALAR_ONE", "trigo_cst.z"},
        {"-SCALAR_PI", "-trigo_cst.w"}, {"SCALAR_HALF", "trigo_cst2.w"}, {"SCALAR_1DIV4", "trigo_cst4.w"},
        {"ZSCALE", "0.00002"}, {"-ZSCALE", "-0.00002"}, {"SPRITEZVALUE", "0.00002"},
        {"r3.xy", "r3.xy"},   {"-r3", "-r3"},         {"1-r2", "1.0 - r2"},   {"r2d2.x", "r2.x"},
        {"r12", "r12"},       {"r31.w", "r31.w"},
        {"M", "M"},           {"C.xy", "C.xy"},       {"V[3].z", "V[3].z"}, {"-C", "-C"},
        {"iTexture1.xy", "MultiTexCoord1.xy"},         {"oPos", "gl_Position"}, {"Tex5", "gl_TexCoord[5]"},
        {"iWIndices", "float(WIndices)"},              {"iWIndices.x", "float(WIndices.x)"},
        {"-iWIndices", "-float(WIndices)"},            {"1-iWIndices", "1.0-float(WIndices)"},
        {"trigo_cst.x", "trigo_cst.x"},
    };
    for (const Case& c : cases) {
        nstrings = 0;
        EXPECT_STREQ(vp->var(c.in, 0), c.out) << c.in;
    }
    EXPECT_STREQ(vp->var(nullptr, 0), "");
    EXPECT_EQ(vp->used_registers[3], 1);
    EXPECT_EQ(vp->variable_registers[3], 1);
    EXPECT_EQ(vp->predefined_usage[0][1], 1);  // trigo_cst, through SCALAR_ONE
    EXPECT_EQ(vp->predefined_usage[0][0], 0);
    nstrings = 0;
    vp->var("trigo_mod", 0);
    EXPECT_EQ(vp->predefined_usage[0][0], 1);
    EXPECT_FALSE(vp->syntax_error);
    // With high_level_flag clear r12 is r1 (and r17 stays r1 without hlsl_flag).
    vp->high_level_flag = 0;
    vp->hlsl_flag = 0;
    nstrings = 0;
    EXPECT_STREQ(vp->var("r12", 0), "r1");
    // Direct3D numbers.
    vp->target_family = 0;
    for (auto c : {std::make_pair("2", "2.0f"), std::make_pair("0.5", "0.5f"), std::make_pair("-2", "-2.0f"),
                   std::make_pair("", ""), std::make_pair("ZSCALE", "0.00002f")}) {
        nstrings = 0;
        EXPECT_STREQ(vp->var(c.first, 0), c.second) << c.first;
    }
}

TEST(ShaderOperand, NewVariablesAndUnknownNames) {
    auto vp = glsl();
    vp->variable_registers[0] = 1;
    vp->temporary_registers[1] = 666;
    // The declaration pass gives a new name the first free register, and every later use the same.
    EXPECT_STREQ(vp->var("a", 1), "r2");
    nstrings = 0;
    EXPECT_STREQ(vp->var("a.xy", 0), "r2.xy");
    EXPECT_STREQ(vp->var("-a", 0), "-r2");
    EXPECT_FALSE(vp->syntax_error);
    EXPECT_EQ(vp->variable_register_count, 1);
    // A name met first by a translation call gets a register too, and the syntax error.
    nstrings = 0;
    vp_copy(vp->statement_text, sizeof(vp->statement_text), "x=b");
    EXPECT_STREQ(vp->var("b", 0), "r3");
    EXPECT_TRUE(vp->syntax_error);
    // Unknown names are recorded while reported; the first one stays.
    vp->report_unknown_names = 1;
    nstrings = 0;
    vp->var("never", 0);
    vp->var("again", 0);
    EXPECT_TRUE(vp->unknown_name_error);
    EXPECT_STREQ(vp->unknown_name_text, "never");
    // Uses count while reported.
    NameEntry* e = nullptr;
    for (NameEntry* n = vp->name_map.first; n; n = n->next)
        if (!strcmp(n->key, "a")) e = n;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->uses, 0);
    vp->var("a", 0);
    EXPECT_EQ(e->uses, 1);
    EXPECT_STREQ(e->statement, "");
    // Local vector and scalar variables are written as they stand.
    vp_copy(vp->vector_variables[vp->vector_variable_count++], 32, "vv");
    vp_copy(vp->scalar_variables[vp->scalar_variable_count++], 32, "s");
    nstrings = 0;
    EXPECT_STREQ(vp->var("vv", 0), "vv");
    EXPECT_STREQ(vp->var("vv[i]", 0), "vv[i]");
    EXPECT_STREQ(vp->var("s", 0), "s");
    EXPECT_STREQ(vp->var("-s", 0), "-s");
    // Every register held: a new name is refused, not given a register that does not exist.
    for (int r = 0; r < 32; r++) vp->variable_registers[r] = 1;
    vp->syntax_error = 0;
    vp->error_text[0] = 0;
    nstrings = 0;
    EXPECT_STREQ(vp->var("z", 1), "");
    EXPECT_TRUE(vp->syntax_error);
    // An operand over 127 characters, and an index never closed, fail.
    vp = glsl();
    EXPECT_STREQ(vp->var(std::string(130, 'q').c_str(), 1), "");
    EXPECT_TRUE(vp->syntax_error);
    vp = glsl();
    EXPECT_STREQ(vp->var("V[r1.x", 0), "");
    EXPECT_TRUE(vp->syntax_error);
}

TEST(ShaderOperand, PixelNames) {
    auto vp = glsl("PSVECTOR Light; MATRIXPS W; PSCONST K = 1,1,1,1;");
    vp->pixel_mode = 1;
    EXPECT_STREQ(vp->var("Light.xyz", 0), "Light.xyz");
    EXPECT_STREQ(vp->var("-Light", 0), "-Light");
    EXPECT_STREQ(vp->var("W", 0), "W");
    EXPECT_STREQ(vp->var("K.x", 0), "K.x");
    EXPECT_STREQ(vp->var("Diffuse", 0), "gl_Color");
    EXPECT_FALSE(vp->syntax_error);
}

TEST(ShaderOperand, Companions) {
    auto vp = glsl();
    EXPECT_EQ(vp->isdefined("3.0"), 666);
    EXPECT_EQ(vp->isdefined("Out.x"), 666);
    EXPECT_EQ(vp->isdefined("r7"), 666);
    EXPECT_EQ(vp->isdefined("rX"), -1);
    EXPECT_EQ(vp->isdefined("SCALAR_PI"), 666);
    EXPECT_EQ(vp->isdefined("SCALAR_PI.x"), -1);
    EXPECT_EQ(vp->isdefined("V[2].x"), 666);
    EXPECT_EQ(vp->isdefined("oDiffuse.xyz"), 666);
    EXPECT_EQ(vp->isdefined("iNorm"), 666);
    vp->registerdefine("made.xyz");
    vp->registerdefine("other");
    EXPECT_EQ(vp->isdefined("other.y"), 1);
    vp_copy(vp->parameter_targets[0], 64, "p");
    vp->parameter_kinds[0] = 1;
    vp_copy(vp->parameter_targets[1], 64, "q");
    vp->parameter_kinds[1] = 5;
    EXPECT_EQ(vp->isdefined("p"), 666);
    EXPECT_TRUE(vp->floating("1.5"));
    EXPECT_TRUE(vp->floating("p"));
    EXPECT_FALSE(vp->floating("q"));
    vp_copy(vp->scalar_variables[vp->scalar_variable_count++], 32, "s");
    EXPECT_FALSE(vp->floating("s"));
    EXPECT_TRUE(vp->isfloat("s"));
    EXPECT_FALSE(vp->isfloat("1.0"));
    EXPECT_TRUE(vp->register_writeonly("-oPos.xy"));
    EXPECT_TRUE(vp->register_writeonly("1-oDiffuse"));
    EXPECT_FALSE(vp->register_writeonly("iPos"));
    EXPECT_EQ(vp->nb_modifiers("a.xyz"), 3);
    EXPECT_EQ(vp->nb_modifiers("a"), 4);
    EXPECT_EQ(vp->nb_modifiers("i.vTex"), 4);
    EXPECT_EQ(vp->nb_modifiers("2.5"), 0);
    EXPECT_EQ(nummodifiers("a.xy"), 2);
    EXPECT_EQ(nummodifiers("a[1].xy"), 0);
    EXPECT_TRUE(nametype("vec3x"));
    EXPECT_FALSE(nametype("value"));
    for (const char* ok : {"a", "a.", "a.xyzw", "a.rgba", "a.xg"}) EXPECT_TRUE(CorrectModifiers(ok)) << ok;
    for (const char* bad : {"a.xr", "a.xx", "a.q", "a.x.y"}) EXPECT_FALSE(CorrectModifiers(bad)) << bad;
    nstrings = 0;
    EXPECT_STREQ(vp->result_parse_condition("a<b&&C.x==1"), "r0<r1&&C.x==1.0");
    nstrings = 0;
    EXPECT_STREQ(signedvar("x", 2), "1-x");
    EXPECT_STREQ(signedvarf("x", 1), "-float(x)");
    EXPECT_STREQ(signedvarf("x", 0), "float(x)");
}

TEST(ShaderOperand, SplitAtPlusOrMinus) {
    struct Case {
        const char* text;
        int result;
        const char* left;
        const char* right;
    } cases[] = {
        {"a-b", 1, "a", "b"},           {"a+b-c", 2, "a", "b-c"}, {"-a", 0, "", ""},
        {"(a-b)*c", 0, "", ""},         {"f(a,b)+c", 2, "f(a,b)", "c"}, {"m[i-1]", 0, "", ""},
        {"a*-b", 1, "a*", "b"},         {"1e-5", 1, "1e", "5"},    {"", 0, "", ""},
        {"a-", 0, "", ""},
    };
    for (const Case& c : cases) {
        nstrings = 0;
        char *l, *r;
        EXPECT_EQ(str_operateur_moins(c.text, &l, &r), c.result) << c.text;
        EXPECT_STREQ(l, c.left) << c.text;
        EXPECT_STREQ(r, c.right) << c.text;
        EXPECT_EQ(nstrings, 2);
    }
    // A part longer than a work string is a fault, never an overflow.
    nstrings = 0;
    vp_ring_fault = 0;
    char *l, *r;
    EXPECT_EQ(str_operateur_moins((std::string(80, 'a') + "+b").c_str(), &l, &r), 0);
    EXPECT_EQ(vp_ring_fault, 1);
    // The ring of 1,024 work strings: past the last one a spare slot, and the fault.
    vp_ring_fault = 0;
    nstrings = 1023;
    vp_string("last");
    EXPECT_EQ(vp_ring_fault, 0);
    vp_string("over");
    EXPECT_EQ(vp_ring_fault, 1);
    EXPECT_EQ(nstrings, 1024);
    vp_ring_fault = 0;
    nstrings = 0;
}
