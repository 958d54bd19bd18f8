// The message of a failed effect and the line it names.
#include <gtest/gtest.h>

#include <string>

#include "shader/tests/shadertest.h"

using shader_test::make_vp;

TEST(ShaderErrors, LineOfAStatement) {
    const char* src = "[SHADER]\n  x += 1;\n  y = a\n    + b;  # note\n\n  z = 2;\n";
    EXPECT_EQ(LineDebugReadShader(src, "x=x+1"), 1);       // found in its compound form
    EXPECT_EQ(LineDebugReadShader(src, "y=a+b"), 2);       // over two lines: the first one
    EXPECT_EQ(LineDebugReadShader(src, "Z=2"), 5);         // case does not matter
    EXPECT_EQ(LineDebugReadShader(src, "note"), -1);       // comments do not count
    EXPECT_EQ(LineDebugReadShader(src, ""), -1);
    EXPECT_EQ(LineDebugReadShader(nullptr, "x"), -1);
    // A block's head as the compiler marks it.
    EXPECT_EQ(LineDebugReadShader("[POSITION]\n v = a;\n if (v.x < 1.0) { v = v + a; }\n", "#if(v.x<1.0)"), 2);
}

// Each refusal names the line that holds what was refused, also where the same text stands on an
// earlier line or the statement runs over several lines.
TEST(ShaderErrors, TheOffendingLineIsNamed) {
    const std::string head = "[VERTEXFORMAT]\n XYZ TEX0\n[DEFINES]\n MATRIX PROJ;\n";  // lines 0 to 3
    const std::string pass = "[PASS0]\n [POSITION]\n  oPos = iPos *4 PROJ;\n";
    const std::string technique = "[TECHNIQUE]\n" + pass;  // four lines
    struct Case {
        std::string source;
        const char* message;
    } cases[] = {
        // A statement over three lines: its first line.
        {head + technique + " [MAPPING0]\n  oTexture0 = iTexture0\n    + unknownthing\n    + iTexture0;\n",
         "Variable undefined in line : 9 : \"oTexture0=iTexture0+unknownthing+iTexture0\" unknown \"unknownthing\""},
        // The fifth technique header, not the first.
        {head + technique + technique + technique + technique + technique,
         "Syntax error in line : 20 : \"[TECHNIQUE] (a fifth technique)\""},
        // An array past the constant slots: its declaration, not the first line holding its name.
        {head + " VECTOR V[3000];\n" + technique, "Syntax error in line : 4 : \"V\""},
        // A render-state value: its own line, after a fetch expanded into two statements.
        {head + "[TECHNIQUE]\n[PASS0]\n [POSITION]\n  GetPosition(P);\n  oPos = P *4 PROJ;\n [RENDER_STATE]\n"
                "  Blend True\n  Cull Bogus\n",
         "Syntax error on 'BOGUS' render states in line : 11"},
        // A fifth parameter of a pixel function, read after the vertex statements were compiled.
        {head + technique + " [MAPPING0]\n  oTexture0 = iTexture0;\n [PSFUNCTIONS]\n"
                "  vec4 five(vec4 a,vec4 b,vec4 c,vec4 d,vec4 e)\n  {\n   r = a + b;\n   r;\n  };\n"
                " [SHADER]\n  Out = five(Out,Out,Out,Out,Out);\n",
         "Syntax error in line : 11 : \"vec4five(vec4a,vec4b,vec4c,vec4d,vec4e)\""},
        // Commented-out text never holds the error.
        {head + technique + " // oTexture0 = nothing;\n [MAPPING0]\n  oTexture0 = nothing;\n",
         "Variable undefined in line : 10 : \"oTexture0=nothing\" unknown \"nothing\""},
    };
    for (const Case& c : cases) {
        shader_test::Compiled compiled = shader_test::compile_effect(c.source);
        EXPECT_FALSE(compiled.ok) << c.source;
        EXPECT_EQ(shader_test::effect_message(compiled.vp.get(), c.source), c.message) << c.source;
    }
}

TEST(ShaderErrors, Messages) {
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"[TECHNIQUE]\n[SHADER]\n  if (a) { Out = Diffuse; }\n", "Incorrect condition error in line : 2 : if(a)"},
        {"[TECHNIQUE]\n[PSFUNCTIONS]\nvec4 f(vec2 m)\n{\n  m;\n}\n",
         "Semi colon error in braces in line : 2 : \"f(...)\""},
        {"[TECHNIQUE]\n[RENDER_STATE]\n  Blend Maybe\n", "Syntax error on 'MAYBE' render states in line : 2"},
        {"[DEFINES]\n  FLOAT x;\n[TECHNIQUE]\n", "Syntax error in line : 1 : \"FLOAT\""},
        {"[TECHNIQUE]\n[POSITION]\n GetPosition(P)\n", "Syntax error in line : -1 : \"Illegal call of function.\""},
    };
    for (const Case& c : cases) {
        auto vp = make_vp();
        EXPECT_FALSE(vp->read_effect(c.source, 0x43801)) << c.source;
        char message[EFFECT_MESSAGE_SIZE];
        ErrorManagement(vp.get(), c.source, message);
        EXPECT_STREQ(message, c.message) << c.source;
    }
    // The flags in their order of precedence, set by hand.
    auto vp = make_vp();
    char message[EFFECT_MESSAGE_SIZE];
    const char* src = "a\nb = c;\nf(x,y);\n";
    vp_copy(vp->error_text, sizeof(vp->error_text), "b=c");
    vp_copy(vp->unknown_name_text, sizeof(vp->unknown_name_text), "c");
    vp->unknown_name_error = 1;
    ErrorManagement(vp.get(), src, message);
    EXPECT_STREQ(message, "Something undefined in line : 1 : \"b=c\" unknown \"c\"");
    vp->syntax_error = 1;
    ErrorManagement(vp.get(), src, message);
    EXPECT_STREQ(message, "Variable undefined in line : 1 : \"b=c\" unknown \"c\"");
    EXPECT_EQ(vp->error_line, 1);
    vp_copy(vp->unknown_name_text, sizeof(vp->unknown_name_text), "g(x,y)");
    ErrorManagement(vp.get(), src, message);
    EXPECT_STREQ(message, "Undefined function in line : 1 : \"b=c\" unknown \"g(...)\"");
    vp_copy(vp->unknown_name_text, sizeof(vp->unknown_name_text), "x,y");
    ErrorManagement(vp.get(), src, message);
    EXPECT_STREQ(message, "Problem with parameters in line : 1 : \"b=c\" unknown \"x,y\"");
    vp->unknown_name_error = 0;
    ErrorManagement(vp.get(), src, message);
    EXPECT_STREQ(message, "Syntax error in line : 1 : \"b=c\"");
    vp->syntax_error = 0;
    ErrorManagement(vp.get(), src, message);
    EXPECT_STREQ(message, "Syntax error on modifiers in line : 1 : \"b=c\"");
    // An unused variable names itself only when it failed the effect (the shader editor's switch).
    vp->unused_warning = 1;
    vp_copy(vp->unused_statement, sizeof(vp->unused_statement), "f(x,y)");
    vp_copy(vp->unused_name, sizeof(vp->unused_name), "y");
    ErrorManagement(vp.get(), src, message);
    EXPECT_STREQ(message, "Syntax error on modifiers in line : 1 : \"b=c\"");
    STRICTSHADER = true;
    ErrorManagement(vp.get(), src, message);
    STRICTSHADER = false;
    EXPECT_STREQ(message, "Deprecated unused variable in line : 2 : \"f(...)\" obsolete : \"y\"");
    vp->call_error = 1;
    vp_copy(vp->call_error_text, sizeof(vp->call_error_text), "unknown : \"q\"");
    vp_copy(vp->error_statement, sizeof(vp->error_statement), "f(x,y)");
    ErrorManagement(vp.get(), src, message);
    EXPECT_STREQ(message, "Parameters error in line : 2 : \"f(x,y)\" unknown : \"q\"");
    vp->loop_error = 1;
    vp_copy(vp->loop_error_text, sizeof(vp->loop_error_text), "a");
    ErrorManagement(vp.get(), src, message);
    EXPECT_STREQ(message, "Loop rep/endrep error in line : 0 : \"a\"");
    // A message longer than its buffer is cut, never written past it.
    vp = make_vp();
    vp->syntax_error = 1;
    vp_copy(vp->error_text, sizeof(vp->error_text), std::string(255, 'e').c_str());
    ErrorManagement(vp.get(), "", message);
    EXPECT_LT(std::string(message).size(), (size_t)EFFECT_MESSAGE_SIZE);
}
