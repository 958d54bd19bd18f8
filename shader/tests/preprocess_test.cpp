// Comment removal, vertex fetches, sections cut into statement lines, conditionals, macros and
// user-function records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/str.h"
#include "shader/tests/shadertest.h"

using shader_test::make_vp;

namespace {

// Runs one text through DeleteCommentsAndWarps and frees the buffer it returns. A refusal (null)
// becomes the string "<null>", so refused calls and expanded texts can share one table. The
// too_long flag is not looked at.
std::string warps(const char* text, int kind) {
    bool too_long = false;
    char* r = DeleteCommentsAndWarps(text, kind, &too_long);
    if (!r) return "<null>";
    std::string s = r;
    free(r);
    return s;
}

}  // namespace

// The kind picks the expansion: -1 and 0 give the plain fetch, 1 interpolates between two inputs,
// 2 blends two palette entries, and 3 leaves the call as written. The expansion swallows the ";"
// and ends with its own line end, so "GetPosition(P);\n" yields two line ends and
// "GetPosition(P);" one. Arguments are split by nesting: f(a,b) stays whole as the second one.
TEST(ShaderPreprocess, CommentsAndFetches) {
    struct Case {
        const char* in;
        int kind;
        const char* out;
    } cases[] = {
        {"a/b // note\nc", 0, "a/b \nc"},
        {"# header\nx=1;# trailing\ny", 0, "\nx=1;\ny"},
        {"x = 1; // no line end", 0, "x = 1; "},
        {"GetPosition(P);\n", 0, "P.xyz = iPos.xyz;\n\tP.w=1.0;\n\n"},
        {"GetPosition(P);\n", -1, "P.xyz = iPos.xyz;\n\tP.w=1.0;\n\n"},
        {"GetPosition(P);\n", 1, "P = interpolate_base(iPos,iPos2,Interpolant);\n\n"},
        {"GetPosition(P);\n", 2,
         "P = iWeights.xxxx*iPos*4PALETTE[iWIndices.x] + iWeights.yyyy*iPos*4PALETTE[iWIndices.y];\n\n"},
        {"GetNormal(N);\n", 0, "N.xyz = iNorm.xyz;\n\tN.w=0.0;\n\n"},
        {"GetNormal(N);\n", 1, "N = normal_interpolate_base(iNorm,iNorm2,Interpolant);\n\tN = normalise(N);\n\n"},
        {"GetNormal(N);\n", 2,
         "N = iWeights.xxxx*iNorm*3PALETTE[iWIndices.x]  + iWeights.yyyy*iNorm*3PALETTE[iWIndices.y];\n\tN = "
         "normalise(N);\n\n"},
        {"GetPositionMatrix(P,M);\n", 0, "P = iPos *4 M;\n\n"},
        {"GetPositionMatrix(P,M);\n", 1, "P = interpolate(iPos,iPos2,Interpolant,M);\n\n"},
        {"GetNormalMatrix(N,f(a,b));\n", 1,
         "N = normal_interpolate(iNorm,iNorm2,Interpolant,f(a,b));\n\tN = normalise(N);\n\n"},
        {"GetNormalMatrix(N,M);\n", 0, "N = iNorm *3 M;\n\n"},
        {"GetPosition(P);\n", 3, "GetPosition(P);\n"},
        // A second statement after the call on the same line is kept.
        {"GetPosition(P); Q = P;\n", 0, "P.xyz = iPos.xyz;\n\tP.w=1.0;\n Q = P;\n"},
        // A name that merely ends in a fetch is expanded from the fetch on.
        {"myGetNormal(N);\n", 0, "myN.xyz = iNorm.xyz;\n\tN.w=0.0;\n\n"},
        {"GetPosition(P);", 0, "P.xyz = iPos.xyz;\n\tP.w=1.0;\n"},
        {"GetPositionMatrix(P);\n", 0, "<null>"},
        {"GetPosition(P)\n", 0, "<null>"},
        {"GetPosition();\n", 0, "<null>"},
        {"GetPosition P;\n", 0, "<null>"},
        {"GetNormal((P);\n", 0, "<null>"},
    };
    // EXPECT rather than ASSERT, so that one wrong row does not hide the rows after it.
    for (const Case& c : cases) EXPECT_EQ(warps(c.in, c.kind), c.out) << c.in << " kind " << c.kind;
}

// Blanks and line ends go, each ";" ends a line, and braces turn into #if, #else and #endif.
// Compound assignments are written out, with parentheses where the right side is a sum or product
// that would otherwise regroup: x -= a + b must become x-(a+b), since x-a+b has another value. x
// += a - b and x *= a need none.
TEST(ShaderPreprocess, SectionLines) {
    struct Case {
        const char* body;
        const char* lines;
    } cases[] = {
        {"if (a > b) { x += 1; } else { x = 0; }\ny = x;\n", "#if(a>b)\nx=x+1\n#else\nx=0\n#endif\ny=x\n"},
        {"x\n =\n 1 ;", "x=1\n"},
        {"x *= a + b; x -= a + b; x /= a * b; x += a - b; x *= a;",
         "x=x*(a+b)\nx=x-(a+b)\nx=x/(a*b)\nx=x+a-b\nx=x*a\n"},
        {"if (a<b) x = 1;", "#if(a<b)\nx=1\n#endif\n"},
        {"if (a<b) x = 1; else x = 2;", "#if(a<b)\nx=1\n#else\nx=2\n#endif\n"},
        // else-if chains and nested brace-less conditionals come out balanced.
        {"if (a<b) { x = 1; } else if (a>c) { x = 2; } else { x = 3; }",
         "#if(a<b)\nx=1\n#else\n#if(a>c)\nx=2\n#else\nx=3\n#endif\n#endif\n\n"},
        {"if (a<b) x = 1; else if (a>c) x = 2; else x = 3;",
         "#if(a<b)\nx=1\n#else\n#if(a>c)\nx=2\n#else\nx=3\n#endif\n#endif\n"},
        {"if (a<b) if (c<d) x = 1; y = 2;", "#if(a<b)\n#if(c<d)\nx=1\n#endif\n#endif\ny=2\n"},
        {"if (a<b) if (c<d) x = 1; else x = 2; else x = 3;",
         "#if(a<b)\n#if(c<d)\nx=1\n#else\nx=2\n#endif\n#else\nx=3\n#endif\n"},
        {"if (a<b) if (c<d) { x = 1; } y = 2;", "#if(a<b)\n#if(c<d)\nx=1\n#endif\n#endif\ny=2\n"},
        {"if (a<b) { x += 1; }", "#if(a<b)\nx=x+1\n#endif\n\n"},
        // A last statement without ";" before the next header belongs to the section.
        {"x = 1; y = 2", "x=1\ny=2\n"},
        {"rep(4); x = x + 1; endrep;", "rep(4)\nx=x+1\nendrep\n"},
    };
    for (const Case& c : cases) {
        auto vp = make_vp();
        // The header behind the body gives the scan something to stop at, so that the final
        // position can be checked too.
        std::string src = std::string(c.body) + "\n[END]";
        int pos = 0;
        char* t = vp->str_get_script(src.c_str(), &pos);
        ASSERT_NE(t, nullptr) << c.body << " " << vp->error_text;
        EXPECT_STREQ(t, c.lines) << c.body;
        // pos must end exactly on the "[" of the next header, since a caller goes on reading from
        // there.
        EXPECT_EQ(src.compare(pos, 5, "[END]"), 0) << c.body;
        free(t);
    }
    // A name ending in "if" before "(" reads as a conditional.
    auto vp = make_vp();
    int pos = 0;
    // The "if(x)" inside modif(x) is taken as a condition. It holds no comparison, so the call
    // returns null and sets condition_error.
    char* t = vp->str_get_script("y = modif(x);", &pos);
    EXPECT_EQ(t, nullptr);
    EXPECT_TRUE(vp->condition_error);
}

// Two stages run in sequence: str_get_scriptfns packs the section into a compact text, then
// parse_script_ps_functions cuts that text into records. The first drops the blank between type
// and name, so the second has to recover the type from the front of "vec4FSRGatherRed".
TEST(ShaderPreprocess, FunctionSections) {
    auto vp = make_vp();
    const char* src =
        "vec4 FSRGatherRed(vec2 m)\n{\n  c = sample(0, m);\n  if (c.x > 0.5) c.x -= 0.5;\n  c;\n};\n"
        "float2 f(vec4 a, iovec3 b)\n{\n  a.xy;\n};\n[SHADER]";
    int pos = 0;
    char* t = vp->str_get_scriptfns(src, &pos);
    ASSERT_NE(t, nullptr);
    // In the source a function closes with "};", in the compact text with "}" on a line of its
    // own. The statements in between have the same form as those of str_get_script.
    EXPECT_STREQ(t, "vec4FSRGatherRed(vec2m){c=sample(0,m)\n#if(c.x>0.5)\nc.x=c.x-0.5\n#endif\nc\n}\n"
                    "float2f(vec4a,iovec3b){a.xy\n}\n");
    EXPECT_EQ(std::string(src + pos), "[SHADER]");
    EXPECT_TRUE(vp->parse_script_ps_functions(t));
    // The records are read after this free, so they must hold their own copies and not point into
    // the compact text.
    free(t);
    ASSERT_EQ(vp->ps_function_count, 2);
    EXPECT_STREQ(vp->ps_functions[0].name, "FSRGatherRed");
    EXPECT_STREQ(vp->ps_functions[0].parameters, "m");
    EXPECT_EQ(vp->ps_functions[0].return_type, 4);
    EXPECT_STREQ(vp->ps_functions[0].body, "c=sample(0,m)\n#if(c.x>0.5)\nc.x=c.x-0.5\n#endif\nc\n");
    EXPECT_STREQ(vp->ps_functions[0].declaration, "vec4FSRGatherRed(vec2m)");
    EXPECT_STREQ(vp->ps_functions[1].name, "f");
    EXPECT_STREQ(vp->ps_functions[1].parameters, "a,b");
    EXPECT_EQ(vp->ps_functions[1].parameter_types[0], 4);
    // Type codes 1 to 4 are the number of components, and an "io" prefix adds 4: iovec3 is 3 + 4 =
    // 7.
    EXPECT_EQ(vp->ps_functions[1].parameter_types[1], 7);
    EXPECT_EQ(vp->ps_functions[1].return_type, 2);

    // A closing brace alone on its line fails; the signature of its function is kept.
    vp = make_vp();
    pos = 0;
    EXPECT_EQ(vp->str_get_scriptfns("vec4 g(vec2 m)\n{\n m;\n}\n", &pos), nullptr);
    // The error text leaves out the return type: vec4g(vec2m) is reported as g(vec2m).
    EXPECT_STREQ(vp->error_text, "g(vec2m)");
    // 18 is the index of the "{". With no signature in front of it the function returns a fixed
    // text, not null.
    EXPECT_STREQ(getfnname("no signature here {", 18), "<Unknown space-time>");
}

// Headers of user functions: names, parameter names and type codes.
TEST(ShaderPreprocess, FunctionHeaders) {
    // A header without a type, such as f(), returns code 4. In floatvec3x the vec3 further in
    // decides the return type, 3, and four characters, the length of "vec3", are gone from the
    // front, which leaves the name tvec3x.
    struct Case {
        const char* header;
        const char* name;
        const char* params;
        int types[4];
        int ret;
    } cases[] = {
        {"vec3lighten(vec4c,floatk)", "lighten", "c,k", {4, 1, 0, 0}, 3},
        {"float4f(vec4a)", "f", "a", {4, 0, 0, 0}, 4},
        {"vector4f()", "f", "", {0, 0, 0, 0}, 4},
        {"vec4f()", "f", "", {0, 0, 0, 0}, 4},
        {"f()", "f", "", {0, 0, 0, 0}, 4},
        {"floatf(iofloat3v,float2w,iovec4x,iovector2y)", "f", "v,w,x,y", {7, 2, 8, 6}, 1},
        {"floatvec3x(floata)", "tvec3x", "a", {1, 0, 0, 0}, 3},
        {"vec2g(iofloatq)", "g", "q", {5, 0, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        auto vp = make_vp();
        // This is the compact form that str_get_scriptfns produces, written by hand so that the
        // header parser is tested alone.
        std::string text = std::string(c.header) + "{x\n}\n";
        ASSERT_TRUE(vp->parse_script_vs_functions(text.c_str())) << c.header;
        ASSERT_EQ(vp->vs_function_count, 1);
        const Macro& m = vp->vs_functions[0];
        EXPECT_STREQ(m.name, c.name) << c.header;
        EXPECT_STREQ(m.parameters, c.params) << c.header;
        EXPECT_EQ(m.return_type, c.ret) << c.header;
        // All four entries are compared, so those without a parameter must be 0.
        for (int i = 0; i < 4; i++) EXPECT_EQ(m.parameter_types[i], c.types[i]) << c.header << " " << i;
    }
    // Two sections with an entry of the same name give two entries; a fifth parameter, a 25th
    // function and a missing closing brace are refused.
    auto vp = make_vp();
    EXPECT_TRUE(vp->parse_script_vs_functions("vec4f(){x\n}\n"));
    EXPECT_TRUE(vp->parse_script_vs_functions("vec4f(){y\n}\n"));
    EXPECT_EQ(vp->vs_function_count, 2);
    EXPECT_FALSE(vp->parse_script_vs_functions("vec4f(floata,floatb,floatc,floatd,floate){x\n}\n"));
    EXPECT_TRUE(vp->syntax_error);
    vp = make_vp();
    std::string many;
    for (int i = 0; i < 25; i++) many += "vec4f" + std::to_string(i) + "(){x\n}\n";
    EXPECT_FALSE(vp->parse_script_ps_functions(many.c_str()));
    // The call fails at the 25th function, but the 24 before it stay recorded.
    EXPECT_EQ(vp->ps_function_count, 24);
    vp = make_vp();
    EXPECT_FALSE(vp->parse_script_ps_functions("vec4f(){x\n"));
}

// Only commas outside parentheses separate. An empty piece between two commas is kept, while a
// trailing comma adds none and an empty text gives none. An unclosed parenthesis takes the rest of
// the text: "a,(b" gives "a" and "(b".
TEST(ShaderPreprocess, ArgumentsAndShortening) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,f(b,c),d", {"a", "f(b,c)", "d"}},
        {"(a,b),c", {"(a,b)", "c"}},
        {"", {}},
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b"}},
        {"a,(b", {"a", "(b"}},
    };
    for (const Case& c : cases) {
        // This counter is global and outlives a call, so it is reset to keep each row independent
        // of the rows before it.
        nstrings = 0;
        char* out[16];
        int n = multiple_argument_parse_virg(c.text, out, 16);
        ASSERT_EQ(n, (int)c.pieces.size()) << c.text;
        for (int i = 0; i < n; i++) EXPECT_EQ(out[i], c.pieces[i]) << c.text;
    }
    char* out[16];
    // A piece of 70 characters is refused with -1 rather than cut short.
    EXPECT_EQ(multiple_argument_parse_virg(std::string(70, 'a').c_str(), out, 16), -1);
    EXPECT_STREQ(suppressparameters("shade(col,2.0)"), "shade(...)");
    EXPECT_STREQ(suppressparameters("x=y"), "x=y");
}

// Unlike functions, macros close with a plain "}", and a whole macro may stand on one line. Here
// too a packing step comes first and Translate_Macros then fills the records, which are read after
// the packed text is freed.
TEST(ShaderPreprocess, Macros) {
    auto vp = make_vp();
    const char* src = "mac(r5)\n{\n r6 = r5 + r5;\n if (r6.x > 1) r6 = r5;\n r6;\n}\n"
                      "other(a,b) { c = a; c; }\n[END]";
    int pos = 0;
    char* t = vp->str_get_scriptm(src, &pos);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(vp->Translate_Macros(t));
    free(t);
    EXPECT_EQ(std::string(src + pos), "[END]");
    ASSERT_EQ(vp->macros.count, 2);
    Macro* m = vp->macros.Get(0);
    EXPECT_STREQ(m->name, "mac");
    EXPECT_STREQ(m->parameters, "r5");
    EXPECT_STREQ(m->body, "r6=r5+r5\n#if(r6.x>1)\nr6=r5\n#endif\nr6\n");
    m = vp->macros.Get(1);
    EXPECT_STREQ(m->name, "other");
    EXPECT_STREQ(m->parameters, "a,b");
    EXPECT_STREQ(m->body, "c=a\nc\n");
}
