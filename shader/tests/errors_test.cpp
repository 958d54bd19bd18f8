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
}

TEST(ShaderErrors, Messages) {
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"[TECHNIQUE]\n[SHADER]\n  if (a) { Out = Diffuse; }\n", "Incorrect condition error in line : 2 : if(a)"},
        {"[TECHNIQUE]\n[PSFUNCTIONS]\nvec4 f(vec2 m)\n{\n  m;\n}\n",
         "Semi colon error in braces in line : 2 : \"f(...)\""},
        {"[TECHNIQUE]\n[RENDER_STATE]\n  Blend Maybe\n", "Syntax error on 'MAYBE' render states in line : 1"},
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
