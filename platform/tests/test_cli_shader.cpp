/*
 * Drives the shader subcommands read, statement, compile and builtins through run, which hands
 * back the exit status and the printed text, and compares these with full strings, prefixes or
 * substrings. Small effects are written to the current directory just before the command that
 * reads them, while larger ones come from the source tree. Two tests reuse the names two.fx and
 * none.fx with different text, so each writes its own copy first and does not depend on test
 * order. Status 0 is success, 1 a refused input, and 2 a missing argument or bad option.
 */
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using cli_test::run;

// Built from the source directory macro, so the fixtures are found whatever directory the test
// runs in; the trailing slash lets callers append a bare file name.
const std::string data = std::string(KESTOMAR_SOURCE_DIR) + "/shader/tests/data/";

// Replaces any file of that name left by an earlier test. Binary mode keeps the bytes as given, so
// the line numbers expected in error messages follow directly from the "\n" in the literal.
void write(const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    // Closing flushes the buffered text; the command opens the file by name right afterwards and
    // would otherwise find it empty or cut short.
    std::fclose(f);
}

}  // namespace

TEST(CliShader, Read) {
    std::string out;
    EXPECT_EQ(run({"shader", "read", data + "sample.fx"}, &out), 0);
    EXPECT_EQ(out,
              "techniques 1\npasses 1\nvertexformat 0x54\nconstants 779\ntextures 1\n"
              "pass 0 POSITION DIFFUSE MAPPING0 SHADER RENDER_STATE\n"
              "vertex declarations 9\n"
              "uniform mat4 PROJ;\n"
              "const vec4 Half = vec4( 0.50000000,0.50000000,0.50000000,1.00000000 );\n"
              "uniform int Flags;\n"
              "uniform mat4 PALETTE[192];\n"
              "const vec4 trigo_mod = vec4( 3.14159274,0.15915494,6.28318548,4.71238899 );\n"
              "const vec4 trigo_cst = vec4( 0.00000000,1.57079637,1.00000000,3.14159274 );\n"
              "const vec4 trigo_cst2 = vec4( 0.16666667,0.00833333,0.00019841,0.50000000 );\n"
              "const vec4 trigo_cst3 = vec4( 0.33333334,0.13333334,0.05396825,0.10000000 );\n"
              "const vec4 trigo_cst4 = vec4( -0.33333334,0.20000000,-0.14285715,0.25000000 );\n"
              "pixel declarations 2\n"
              "uniform sampler2D Tex;\n"
              "uniform vec4 REFALPHA;\n");
    // PASS1 stands before PASS0 on purpose: the listing below still gives pass 0 POSITION and pass
    // 1 SHADER, so passes are numbered by their tag and not by their place in the file.
    write("two.fx", "[TECHNIQUE]\n[PASS1]\n[SHADER] Out = Diffuse;\n[PASS0]\n[POSITION] oPos = iPos;\n");
    EXPECT_EQ(run({"shader", "read", "two.fx"}, &out), 0);
    // Compares just the summary. If the marker were absent, find would give npos, substr would
    // return the whole output and the comparison would still judge it.
    EXPECT_EQ(out.substr(0, out.find("vertex declarations")),
              "techniques 1\npasses 2\nvertexformat 0x0\nconstants 5\ntextures 0\npass 0 POSITION\npass 1 SHADER\n");
    write("none.fx", "[DEFINES] MATRIX M;\n");
    EXPECT_EQ(run({"shader", "read", "none.fx"}, &out), 0);
    // Without a technique the read still succeeds. The format is 0x4C here, not zero, and the
    // constants are 9 against the 5 of two.fx, which has no [DEFINES].
    EXPECT_EQ(out, "techniques 0\npasses 0\nvertexformat 0x4C\nconstants 9\ntextures 0\n"
                   "vertex declarations 0\npixel declarations 0\n");
}

TEST(CliShader, Failures) {
    std::string out, err;
    write("bad.fx", "[DEFINES]\n  TEXTURE Tex;\n[TECHNIQUE]\n[RENDER_STATE]\n  Texture[0] tex\n");
    EXPECT_EQ(run({"shader", "read", "bad.fx"}, &out, &err), 1);
    EXPECT_EQ(out, "");
    // Lines are counted from 0: [DEFINES] is 0, TEXTURE 1, [TECHNIQUE] 2, [RENDER_STATE] 3, so the
    // faulty state is on 4.
    EXPECT_EQ(err, "Syntax error on 'tex' render states in line : 4\n");
    // No test may write a file called missing.fx, here or in CompileFailures.
    EXPECT_EQ(run({"shader", "read", "missing.fx"}, &out, &err), 1);
    EXPECT_NE(err.find("cannot open"), std::string::npos);
    // A folder opens for reading but holds no text: refused, not read as an empty effect.
    mkdir("folder.fx", 0755);
    EXPECT_EQ(run({"shader", "read", "folder.fx"}, &out, &err), 1);
    EXPECT_NE(err.find("cannot read 'folder.fx'"), std::string::npos) << err;
    EXPECT_EQ(run({"shader", "compile", "folder.fx", "folder_out"}, &out, &err), 1);
    // rmdir removes only an empty folder, which holds because the compile above was pointed at
    // folder_out.
    rmdir("folder.fx");
    // A macro that calls itself is refused with the compiler's message (it crashed the compile).
    write("self.fx", "[TECHNIQUE]\n[PASS0]\n  [POSITION]\n    oPos = self(iPos);\n  [MACROS]\n"
                     "    self(r5) { r6 = self(r5); r6; }\n[END]\n");
    EXPECT_EQ(run({"shader", "compile", "self.fx", "self_out"}, &out, &err), 1);
    EXPECT_NE(err.find("self"), std::string::npos) << err;
    // A missing FILE argument gives 2, unlike the 1 of a file that cannot be read.
    EXPECT_EQ(run({"shader", "read"}, &out, &err), 2);
    EXPECT_EQ(run({"shader", "--help"}, &out, &err), 0);
    EXPECT_NE(out.find("kestomar shader read FILE"), std::string::npos);
    // The help names what the register targets lack.
    EXPECT_NE(out.find("Statement families the register targets lack"), std::string::npos);
    EXPECT_NE(out.find("cpu also translates numbers"), std::string::npos);
}

TEST(CliShader, Statement) {
    std::string out, err;
    const std::string fx = std::string(KESTOMAR_SOURCE_DIR) + "/shader/tests/data/statements.fx";
    // Without --vertex the text is taken as pixel code. Reading Out back in the second statement
    // continues in r0, so one register serves both.
    EXPECT_EQ(run({"shader", "statement", fx, "Out = sample(0,Tex0); Out = Out * pa;"}, &out), 0);
    EXPECT_EQ(out, "r0 = texture2D(Tex, vec2(gl_TexCoord[0]))\nr0 = r0 * pa\nregisters r0\nok\n");
    EXPECT_EQ(run({"shader", "statement", fx, "--vertex", "x = a-b+c; oPos = x;"}, &out), 0);
    // The sum is split into two-operand steps from left to right: load a, subtract b, add c, all
    // in r0. The register list also names r1, although no printed line uses it.
    EXPECT_EQ(out, "r0 = a\nr0 = r0 - b\nr0 = r0 + c\ngl_Position = r0\nregisters r0 r1\nok\n");
    EXPECT_EQ(run({"shader", "statement", fx, "Out = gatherRed(0,Tex0.xy);"}, &out), 0);
    EXPECT_EQ(out.substr(0, 9), "vec4 gth\n");
    EXPECT_EQ(run({"shader", "statement", fx, "Out = nothere;"}, &out, &err), 1);
    // out still held the previous result, so this also shows that run replaces the text instead of
    // appending to it.
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "Variable undefined in line : 0 : \"Out=nothere\" unknown \"nothere\"\n");
    EXPECT_EQ(run({"shader", "statement", fx, "--vertex"}, &out, &err), 2);
}

TEST(CliShader, Compile) {
    std::string out, err;
    EXPECT_EQ(run({"shader", "compile", data + "sample.fx", "out", "--link"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "passes 1\npass0.vert 25\npass0.frag 21\npass0 linked\n");
    std::vector<char> vert = cli_test::read_all<char>("out/pass0.vert");
    // The 25 printed for pass0.vert is its line count, checked here against the newlines in the
    // file itself.
    EXPECT_EQ(std::count(vert.begin(), vert.end(), '\n'), 25);
    EXPECT_EQ(std::string(vert.begin(), vert.begin() + 19), "uniform mat4 PROJ;\n");
    // Two passes, the second without [SHADER] (its stage emulation), morph kind, strict.
    write("two.fx", "[VERTEXFORMAT]\nMORPH\n[DEFINES]\nMATRIX PROJ;\nVECTOR k;\n[TECHNIQUE]\n"
                    "[PASS0]\n[POSITION]\noPos = iPos *4 PROJ;\n[SHADER]\nOut = Diffuse;\n"
                    "[PASS1]\n[POSITION]\np = interpolate(iPos,iPos2,k,PROJ);\noPos = p;\n");
    EXPECT_EQ(run({"shader", "compile", "two.fx", "two", "--kind", "morph", "--strict"}, &out, &err), 0) << err;
    EXPECT_EQ(out.substr(0, 9), "passes 2\n");
    EXPECT_NE(out.find("pass1.frag "), std::string::npos);
    EXPECT_FALSE(cli_test::read_all("two/pass1.vert").empty());
    // No technique: no pass, no file.
    write("none.fx", "[DEFINES]\nMATRIX M;\n");
    EXPECT_EQ(run({"shader", "compile", "none.fx", "none"}, &out), 0);
    EXPECT_EQ(out, "passes 0\n");
}

TEST(CliShader, CompileFailures) {
    std::string out, err;
    // An unused variable fails only with --strict; nothing is written then.
    write("unused.fx", "[TECHNIQUE]\n[PASS0]\n[POSITION]\nwaste = iPos;\noPos = iPos;\n");
    EXPECT_EQ(run({"shader", "compile", "unused.fx", "ok"}, &out, &err), 0) << err;
    EXPECT_EQ(run({"shader", "compile", "unused.fx", "strict", "--strict"}, &out, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "Deprecated unused variable in line : 3 : \"waste=iPos\" obsolete : \"waste\"\n");
    EXPECT_TRUE(cli_test::read_all("strict/pass0.vert").empty());
    // GLSL that the driver refuses (a pass writing no position): the driver's logs, status 1.
    write("nolink.fx", "[TECHNIQUE]\n[PASS0]\n[SHADER]\nOut = Diffuse;\n");
    EXPECT_EQ(run({"shader", "compile", "nolink.fx", "nolink", "--link"}, &out, &err), 1);
    EXPECT_NE(err.find("gl_Position"), std::string::npos) << err;
    EXPECT_TRUE(cli_test::read_all("nolink/pass0.vert").empty());
    // unused.fx compiles without --strict, as shown above, so the 2 in these three calls can come
    // only from the arguments.
    EXPECT_EQ(run({"shader", "compile", "unused.fx", "x", "--kind", "wobbly"}, &out, &err), 2);
    EXPECT_EQ(run({"shader", "compile", "unused.fx", "x", "--fast"}, &out, &err), 2);
    EXPECT_EQ(run({"shader", "compile", "unused.fx"}, &out, &err), 2);
    EXPECT_EQ(run({"shader", "compile", "missing.fx", "x"}, &out, &err), 1);
}

TEST(CliShader, CompileTargets) {
    // One effect goes through every target, each successful compile into its own folder. arb,
    // hlsl10 and cpu report files per pass, while asm, hlsl and metal report a single effect file.
    const std::string fx = data + "dialects.fx";
    std::string out, err;
    EXPECT_EQ(run({"shader", "compile", fx, "arb", "--target", "arb", "--link"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "passes 1\npass0.vp 42\npass0.fp 6\npass0 loaded\n");
    EXPECT_EQ(run({"shader", "compile", fx, "asm", "--target", "asm"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "passes 1\neffect.fx 48\n");
    EXPECT_EQ(run({"shader", "compile", fx, "hlsl", "--target", "hlsl"}, &out, &err), 0) << err;
    EXPECT_EQ(out.substr(0, 21), "passes 1\neffect.hlsl ");
    EXPECT_EQ(run({"shader", "compile", fx, "h10", "--target", "hlsl10"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("pass0.vs.hlsl "), std::string::npos);
    EXPECT_NE(out.find("pass0.ps.hlsl "), std::string::npos);
    EXPECT_EQ(run({"shader", "compile", fx, "metal", "--target", "metal"}, &out, &err), 0) << err;
    EXPECT_EQ(out.substr(0, 22), "passes 1\neffect.metal ");
    EXPECT_EQ(run({"shader", "compile", fx, "cpu", "--target", "cpu"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "passes 1\npass0.cpu 11\n");  // normalize writes w 0, as in GLSL
    std::vector<char> cpu = cli_test::read_all<char>("cpu/pass0.cpu");
    EXPECT_EQ(std::string(cpu.begin(), cpu.begin() + 23), "M4X4 r0 iPos CstMatrix\n");
    EXPECT_EQ(run({"shader", "compile", fx, "x", "--target", "vulkan"}, &out, &err), 2);
    // metal compiles on its own above; it is the pairing with --link that is refused as a usage
    // error.
    EXPECT_EQ(run({"shader", "compile", fx, "x", "--target", "metal", "--link"}, &out, &err), 2);
    // A statement the register dialects cannot translate names the dialect.
    write("sin.fx", "[TECHNIQUE]\n[PASS0]\n[POSITION]\np = sin(iPos);\noPos = p;\n");
    EXPECT_EQ(run({"shader", "compile", "sin.fx", "x", "--target", "cpu"}, &out, &err), 1);
    EXPECT_EQ(err, "Syntax error in line : 3 : \"p=sin(iPos)\" (no translation in the cpu dialect)\n");
}

// A new scene builds the effects of each shadow method: one line per effect, its programs
// written, and the count at the end; a method outside 0 to 3 fails.
TEST(CliShader, Builtins) {
    std::string out;
    ASSERT_EQ(run({"shader", "builtins", "3", "fx3"}, &out), 0) << out;
    std::vector<std::string> lines;
    // Splits at each newline and steps past it: for "a\nb\n" nl is 1, then 3, giving "a" and "b".
    // Text after the last newline would be dropped.
    for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(out.substr(at, nl - at));
    // 128 effects plus the closing count. It must be an ASSERT, since the checks below index up to
    // lines[128].
    ASSERT_EQ(lines.size(), 129u);
    EXPECT_EQ(lines[0], "EFFECT_SCRIPT_SHADER_POINTCLOUD_SHADOWS - ok");
    EXPECT_EQ(lines[5], "EFFECT_SCRIPT_FLAT 121 ok");
    EXPECT_EQ(lines[7], "SHADOWMAPPING1 0 ok");
    EXPECT_EQ(lines[127], "EFFECT_SCRIPT_AMBIENT_MORPH_FOURTY 88 ok");
    EXPECT_EQ(lines[128], "built 128 failed 0");
    FILE* f = std::fopen("fx3/EFFECT_SCRIPT_BUMPWO_ONE_SOFT.pass0.frag", "rb");
    EXPECT_NE(f, nullptr);
    // EXPECT_NE does not stop the test, so the close needs its own null check.
    if (f) std::fclose(f);
    EXPECT_EQ(run({"shader", "builtins", "0", "fx0"}, &out), 0);
    // The leading newline ties the match to the start of a line.
    EXPECT_NE(out.find("\nbuilt 44 failed 0\n"), std::string::npos);
    EXPECT_EQ(run({"shader", "builtins", "4", "fx4"}, &out), 1);
    // "-1" is taken as a method value and not as an option, so it fails with 1 like "4", and so
    // does the non-numeric "two".
    EXPECT_EQ(run({"shader", "builtins", "-1", "fx4"}, &out), 1);
    EXPECT_EQ(run({"shader", "builtins", "two", "fx4"}, &out), 1);
}
