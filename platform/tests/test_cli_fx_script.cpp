// A scene script that emits, steps (on workers) and reads particles through the built-ins gets
// the records of the same calls made directly.
#include "fx/particleengine.h"
#include "platform/tests/cli_test_util.h"

#include <cstdio>
#include <string>

namespace {

// One petalsLog line (strlog writes one buffer: one text at a time).
std::string logLine(const CVector& p, const CVector& v, const CVector& t) {
    std::string line = std::string("(p) ") + p.strlog() + " - ";
    line += std::string("(v) ") + v.strlog() + " - ";
    return line + "(tmp) " + t.strlog() + "\n";
}

}  // namespace

TEST(CliFxScript, ScriptRecordsAreTheDirectRecords) {
    const char* script =
        "int n;\n"
        "void OPEN()\n{\n"
        "petalsInit(0,40);\n"
        "n = 0;\n"
        "while (n < 10)\n{\n"
        "petalsAddFireChaos(0,n*1.0,0.0,5.0,1.0,0.5,0.2,1.0,0);\n"
        "petalsAddParticuleRandom(0,0.0,0.0,n*1.0,0.0,-1.0,0.0,1.0,1.0,1.0,2.0,1.0,0);\n"
        "petalsAddGrooveRand(0,n*2.0,1.0,0.0,1.0,1.0,1.0,2.0,0);\n"
        "n = n + 1;\n}\n"
        "}\n"
        "void LOOP()\n{\npetalsCalculate(0,1.0);\n}\n"
        "void CLOSE()\n{\npetalsLog(0);\n}\n";
    FILE* f = std::fopen("petals.kss", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(script, f);
    std::fclose(f);
    std::string out, err;
    ASSERT_EQ(cli_test::run({"script", "run", "petals.kss", "--frames", "25"}, &out, &err), 0) << out << err;

    particules s(40);
    s.seed(particleSeed(ParticleSeed, 0, 0));
    for (int n = 0; n < 10; n++) {
        s.addfiredt2((float)n, 0, 5, 1, 0.5f, 0.2f, 1, 0);
        s.addpartrand(0, 0, (float)n, 1, 1, 1, 0, -1, 0, 2, 1, 0);
        s.addgroovy2(n * 2.0f, 1, 0, 1, 1, 1, 2, 0);
    }
    for (int t = 0; t < 25; t++) s.anim(1, TMP_Camera, ZFARPARTICLECALC);
    std::string expected;
    for (int i = 0; i < s.count; i++) expected += logLine(s.items[i].pos, s.items[i].vel, s.items[i].extra);
    EXPECT_EQ(s.count, 30);
    EXPECT_EQ(out, expected);
}

TEST(CliFxScript, AnimFunctionMovesTheRecords) {
    // The script's function replaces the built-in motion: it moves p by s along x and writes the
    // life fraction into v.y, on the step workers; a name the program lacks restores the built-in
    // motion (system 1).
    const char* script =
        "void OPEN()\n{\n"
        "petalsInit(0,4);\n"
        "petalsInit(1,4);\n"
        "petalsSetAnimFunction(0,\"drift\");\n"
        "petalsSetAnimFunction(1,\"drift\");\n"
        "petalsSetAnimFunction(1,\"nothing\");\n"
        "petalsAddParticule(0,0.0,0.0,5.0,0.0,-1.0,0.0,1.0,1.0,1.0,2.0,0);\n"
        "petalsAddParticule(1,0.0,0.0,5.0,0.0,-1.0,0.0,1.0,1.0,1.0,2.0,0);\n"
        "}\n"
        "float drift(vector p, vector v, vector c, vector cs, vector ce, float f, float s)\n{\n"
        "p.x = p.x + s;\n"
        "v.y = f;\n"
        "return 7.0;\n}\n"
        "void LOOP()\n{\npetalsCalculate(0,1.0);\npetalsCalculate(1,1.0);\n}\n"
        "void CLOSE()\n{\npetalsLog(0);\npetalsLog(1);\n}\n";
    FILE* f = std::fopen("petals_anim.kss", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(script, f);
    std::fclose(f);
    std::string out, err;
    ASSERT_EQ(cli_test::run({"script", "run", "petals_anim.kss", "--frames", "3"}, &out, &err), 0) << out << err;

    // The script path by hand: life 200, lapse 1, s = 0.035 per step of 1.
    float x = 0, vy = -1, life = 200;
    for (int t = 0; t < 3; t++) {
        vy = 1.0f - life / 200.0f;
        x += 0.035f;
        life -= 1.0f;
    }
    const CVector pos = {x, 0, 5}, vel = {0, vy, 0}, zero = {0, 0, 0};
    particules s(4);
    s.seed(particleSeed(ParticleSeed, 0, 1));
    s.addpart(0, 0, 5, 1, 1, 1, 0, -1, 0, 2, 0);
    for (int t = 0; t < 3; t++) s.anim(1, TMP_Camera, ZFARPARTICLECALC);
    const std::string expected =
        logLine(pos, vel, zero) + logLine(s.items[0].pos, s.items[0].vel, s.items[0].extra);
    EXPECT_EQ(out, expected);
}
