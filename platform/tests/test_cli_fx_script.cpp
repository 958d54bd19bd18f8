// A scene script that emits, steps (on workers) and reads particles through the built-ins gets
// the records of the same calls made directly.
#include "fx/particleengine.h"
#include "platform/tests/cli_test_util.h"

#include <cstdio>
#include <string>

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
    for (int i = 0; i < s.count; i++) {
        expected += std::string("(p) ") + s.items[i].pos.strlog() + " - ";
        expected += std::string("(v) ") + s.items[i].vel.strlog() + " - ";
        expected += std::string("(tmp) ") + s.items[i].extra.strlog() + "\n";
    }
    EXPECT_EQ(s.count, 30);
    EXPECT_EQ(out, expected);
}
