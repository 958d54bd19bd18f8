// Statements the translator refuses, each with the message the effect then fails with; and the
// limits of the translator's fixed buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/str.h"
#include "shader/tests/shadertest.h"

using shader_test::Refusal;

namespace {

const Refusal REFUSALS[] = {
    // Discarding drops fragments, vertex textures exist in vertex programs.
    {"x = InsideBall(a); oPos = x;", true, "Syntax error in line : 0 : \"x=InsideBall(a)\""},
    {"x = a; x = InsideBox(a,b); oPos = x;", true, "Syntax error in line : 0 : \"x=InsideBox(a,b)\""},
    {"x = a; if (x.w < 0.5) discard; oPos = x;", true, "Syntax error in line : 0 : \"discard\""},
    {"Out = sampleVS(0,Tex0.xy);", false, "Syntax error in line : 0 : \"Out=sampleVS(0,Tex0.xy)\""},
    {"Out = sampleVSOffset(0,Tex0.xy,pa.xy);", false, "Syntax error in line : 0 : \"Out=sampleVSOffset(0,Tex0.xy,pa.xy)\""},
    // Samplers: no texture bound, a number out of range, no coordinate.
    {"Out = sample(2,Tex0);", false, "Syntax error in line : 0 : \"Out=sample(2,Tex0)\""},
    {"Out = sample(16,Tex0);", false, "Syntax error in line : 0 : \"Out=sample(16,Tex0)\""},
    {"Out = sample(0);", false, "Syntax error in line : 0 : \"Out=sample(0)\""},
    {"Out = gatherRed(3,Tex0.xy);", false, "Syntax error in line : 0 : \"Out=gatherRed(3,Tex0.xy)\""},
    // Loops: a fifth level, a count that is no decimal integer, a loop left open.
    {"rep(2); rep(2); rep(2); rep(2); rep(2); Out = pa; endrep; endrep; endrep; endrep; endrep;", false,
     "Loop rep/endrep error in line : 0 : \"rep(2)\""},
    {"rep(x); Out = pa; endrep;", false, "Loop rep/endrep error in line : 0 : \"rep(x)\""},
    {"rep(1.5); Out = pa; endrep;", false, "Loop rep/endrep error in line : 0 : \"rep(1.5)\""},
    {"rep(2); Out = pa;", false, "Loop rep/endrep error in line : 0 : \"rep(2)\""},
    // Blocks closed that were never opened, or opened and never closed.
    {"Out = pa; endrep;", false, "Loop rep/endrep error in line : 0 : \"endrep\""},
    {"Out = pa; rep(2); Out = pb; endrep; endwhile;", false, "Loop rep/endrep error in line : 0 : \"endwhile\""},
    {"Out = pa; if (pb.x > 0.5) { Out = pc;", false, "Syntax error in line : 0 : \"if(pb.x>0.5)\""},
    {"Out = pa; if (pb.x > 0.5) { if (pb.y > 0.5) { Out = pc; }", false, "Syntax error in line : 0 : \"if(pb.x>0.5)\""},
    {"if (pa.x) Out = pb;", false, "Incorrect condition error in line : 0 : if(pa.x)"},
    // Macros: arguments beyond the parameters; user functions: unknown and missing arguments.
    {"Out = twice(pa,pb);", false, "Syntax error in line : 0 : \"Out=twice(pa,pb)\""},
    {"Out = shade(unknownthing, pb.x);", false,
     "Parameters error in line : 0 : \"shade(unknownthing,pb.x)\" unknown : \"unknownthing\""},
    {"Out = shade();", false, "Parameters error in line : 0 : \"shade()\" forgetten : \"col\""},
    // Write masks: empty or over four letters; iter above 3 or not an integer.
    {"Out.x = bx2(pa.xyzwx);", false, "Syntax error on modifiers in line : 0 : \"Out.x=bx2(pa.xyzwx)\""},
    {"Out.xyzwx = abs(pa);", false, "Syntax error in line : 0 : \"Out.xyzwx=abs(pa)\""},
    {"Out.xyzwx = SecondarySign;", false, "Syntax error in line : 0 : \"Out.xyzwx=SecondarySign\""},
    {"Out.x = iter(4);", false, "Syntax error in line : 0 : \"Out.x=iter(4)\""},
    {"Out.x = iter(x);", false, "Syntax error in line : 0 : \"Out.x=iter(x)\""},
    // Argument counts of the built-ins.
    {"Out = Lighting(pa,pb);", false, "Parameters error in line : 0 : \"Lighting(pa,pb)\" "},
    {"Out = Quarter(pa.x,pa.y,pb,pc);", false, "Parameters error in line : 0 : \"Quarter(pa.x,pa.y,pb,pc)\" "},
    {"Out.x = ShadowMappingSoft(0,pa);", false, "Parameters error in line : 0 : \"ShadowMappingSoft(0,pa)\" "},
    {"Out = TextureSpaceSimple(0,pa,pb.xyzw);", false,
     "Parameters error in line : 0 : \"TextureSpaceSimple(0,pa,pb.xyzw)\" "},
    {"Out = vec2(pa.x);", false, "Syntax error in line : 0 : \"Out=vec2(pa.x)\""},
    {"Out = nothere;", false, "Variable undefined in line : 0 : \"Out=nothere\" unknown \"nothere\""},
    {"Out = pa*-pb;", false, "Variable undefined in line : 0 : \"Out=pa*-pb\" unknown \"pa*\""},
};

}  // namespace

TEST(ShaderRefusals, Statements) {
    shader_test::expect_refusals(REFUSALS, (int)(sizeof(REFUSALS) / sizeof(REFUSALS[0])));
}

// The fixed buffers of the translator: past each, a compile error, never a wrapped or overflowed
// buffer.
TEST(ShaderRefusals, Limits) {
    // A statement over 256 characters fails the body (it used to end it silently).
    auto vp = shader_test::statements_vp();
    CList<Code> list;
    std::string long_statement = "Out = pa; Out.x = pa.x" + std::string(300, ' ') + "+ pb.x;";
    EXPECT_TRUE(vp->compile_body(long_statement.c_str(), false, &list));  // blanks do not count
    list.Free();
    vp = shader_test::statements_vp();
    std::string sum = "Out = pa";
    for (int i = 0; i < 60; i++) sum += "+pa";
    EXPECT_FALSE(vp->compile_body((sum + ";").c_str(), false, &list));
    EXPECT_TRUE(vp->syntax_error);

    // Operand texts over 63 characters.
    vp = shader_test::statements_vp();
    list.Free();
    std::string tail = "Out = pa";
    for (int i = 0; i < 25; i++) tail += "+pb";
    EXPECT_FALSE(vp->compile_body((tail + ";").c_str(), false, &list));

    // No free temporary.
    vp = shader_test::statements_vp();
    vp->setIO(1);
    vp->pixel_mode = 1;
    for (int r = 0; r < 32; r++) vp->variable_registers[r] = 1;
    list.Free();
    nstrings = 0;
    vp->compile("pa*pb+pc", "r0", &list);
    EXPECT_TRUE(vp->syntax_error);
    EXPECT_EQ(list.count, 0);

    // The work-string ring of one statement: 1,024 slots, then a fault instead of a wrap.
    vp = shader_test::statements_vp();
    vp->setIO(1);
    vp->pixel_mode = 1;
    list.Free();
    nstrings = 1020;
    vp_ring_fault = 0;
    vp->compile("mix(pa,pb,pc)", "r0", &list);
    EXPECT_EQ(vp_ring_fault, 1);
    EXPECT_LE(nstrings, 1024);
    vp_ring_fault = 0;

    // A call error keeps at most 511 characters of its statement.
    vp = shader_test::statements_vp();
    vp->setIO(1);
    vp->pixel_mode = 1;
    nstrings = 0;
    std::string rhs = "Lighting(" + std::string(600, 'q') + ")";
    vp->compile(rhs.c_str(), "r0", &list);
    EXPECT_TRUE(vp->call_error);
    EXPECT_EQ(strlen(vp->error_statement), sizeof(vp->error_statement) - 1);
    EXPECT_EQ(std::string(vp->error_statement).substr(sizeof(vp->error_statement) - 4), "...");
}

// Macros take their own temporaries and give back only those: the calling statement keeps its.
TEST(ShaderRefusals, MacroKeepsTheCallersTemporaries) {
    auto vp = shader_test::statements_vp();
    CList<Code> list;
    ASSERT_TRUE(vp->compile_body("Out = (pa+pb) * sum(pc,pd);", false, &list));
    std::vector<std::string> l = shader_test::lines(list);
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l.front(), "r1 = pa + pb");
    EXPECT_EQ(l.back(), "r0 = r1 * r7");
    for (const std::string& line : l) EXPECT_EQ(line.find("r1 ="), line == l.front() ? 0u : std::string::npos) << line;
    // A macro whose body names no value, and more arguments than parameters, fail.
    vp = shader_test::make_vp();
    ASSERT_TRUE(vp->read_effect("[TECHNIQUE]\n[MACROS]\nnovalue(r5){ r6 = r5; }\n", 0x43801));
    list.Free();
    EXPECT_FALSE(vp->compile_body("Out = novalue(Diffuse);", false, &list));
}

// A macro that calls itself, directly or through another, fails its statement (its expansion
// never ended: the compiler ran out of stack); macros calling other macros still expand.
TEST(ShaderRefusals, RecursiveMacrosFail) {
    const struct { const char* macros; const char* body; bool ok; } cases[] = {
        {"self(r5){ r6 = self(r5); r6; }\n", "Out = self(Diffuse);", false},
        {"ping(r5){ r6 = pong(r5); r6; }\npong(r5){ r6 = ping(r5); r6; }\n", "Out = ping(Diffuse);", false},
        {"twice(r5){ r6 = r5 + r5; r6; }\nquad(r5){ r6 = twice(r5); r7 = twice(r6); r7; }\n", "Out = quad(Diffuse);", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.macros);
        auto vp = shader_test::make_vp();
        ASSERT_TRUE(vp->read_effect((std::string("[TECHNIQUE]\n[MACROS]\n") + c.macros).c_str(), 0x43801));
        CList<Code> list;
        EXPECT_EQ(vp->compile_body(c.body, false, &list), c.ok);
        list.Free();
    }
}

// The unused-variable check: a variable assigned and never read is reported; reads count.
TEST(ShaderRefusals, UnusedVariables) {
    auto vp = shader_test::statements_vp();
    CList<Code> list;
    EXPECT_TRUE(vp->compile_body("x = pa; y = pb; Out = y;", false, &list));
    EXPECT_TRUE(vp->unused_warning);
    EXPECT_STREQ(vp->unused_name, "x");
    EXPECT_STREQ(vp->unused_statement, "x=pa");
    STRICTSHADER = true;
    vp = shader_test::statements_vp();
    list.Free();
    EXPECT_FALSE(vp->compile_body("x = pa; y = pb; Out = y;", false, &list));
    char message[EFFECT_MESSAGE_SIZE];
    ErrorManagement(vp.get(), "x = pa;\ny = pb;\nOut = y;\n", message);
    EXPECT_STREQ(message, "Deprecated unused variable in line : 0 : \"x=pa\" obsolete : \"x\"");
    vp = shader_test::statements_vp();
    list.Free();
    EXPECT_TRUE(vp->compile_body("x = pa; Out = x;", false, &list));
    // The complete falloff calls write an argument in place: their destination is read (.w) or
    // only names the call, and is not reported; a plain store still is.
    const struct {
        const char* body;
        const char* unused;  // null: none
    } falloffs[] = {
        {"t = pa; val = t.xxxx; val = CompleteFallOffRange(pb,t.x); Out = t;", nullptr},
        {"t = pa; val = pb; val = CompleteFallOffRangeValue(pc.x,pb,t.x); Out = t;", nullptr},
        {"t = pa; val = CompleteFallOffRangeValue(pc.x,pb,t.x); Out = t;", nullptr},
        {"t = pa; val = pb; Out = t;", "val"},
    };
    for (const auto& f : falloffs) {
        SCOPED_TRACE(f.body);
        vp = shader_test::statements_vp();
        list.Free();
        EXPECT_EQ(vp->compile_body(f.body, false, &list), f.unused == nullptr);
        EXPECT_EQ(vp->unused_warning != 0, f.unused != nullptr);
        if (f.unused) {
            EXPECT_STREQ(vp->unused_name, f.unused);
        }
    }
    STRICTSHADER = false;
    EXPECT_EQ(vp->isbasicdefined("2.5"), 666);
    EXPECT_EQ(vp->isbasicdefined("Out.xyz"), 666);
    EXPECT_EQ(vp->isbasicdefined("r12"), 666);
    EXPECT_EQ(vp->isbasicdefined("SCALAR_PI"), 666);
    EXPECT_EQ(vp->isbasicdefined("ZSCALE"), 666);
    EXPECT_EQ(vp->isbasicdefined("SCALAR_PI.x"), -1);
    EXPECT_EQ(vp->isbasicdefined("Outcolor"), -1);
    EXPECT_EQ(vp->isbasicdefined("rx"), -1);
}
