// Scripts calling the waypoint and learning built-ins: each check that fails writes past an
// array, which stops the run with an error.
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

void write(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

TEST(CliScriptAi, WaypointsAndPerceptronsAnswerAsInCxx)
{
    write("ai.kss",
          "int t[1];\nint bad;\nint r;\nvector a;\nvector c;\nfloat in[3];\nfloat other[3];\n"
          "void OPEN()\n{\n}\nvoid LOOP()\n{\nbad = 0;\n"
          // A-B-C: from A toward C, B first; the same point at both ends: -1.
          "AstarClearPoints();\nAstarClearLinks();\nAstarRegisterPoint(0.0, 0.0, 0.0);\n"
          "AstarRegisterPoint(1.0, 0.0, 0.0);\nAstarRegisterPoint(2.0, 0.0, 0.0);\n"
          "AstarRegisterLink(0, 1);\nAstarRegisterLink(1, 2);\n"
          "a.x = 0.0;\na.y = 0.0;\na.z = 0.0;\nc.x = 2.0;\nc.y = 0.0;\nc.z = 0.0;\n"
          "if (AstarSolve(a, c) != 1) { bad = 1; }\nif (AstarSolve(a, a) != -1) { bad = 1; }\n"
          "if (AstarRegisterLink(0, 7) != -1) { bad = 1; }\nif (AstarLinkA(5) != -1) { bad = 1; }\n"
          "if (AstarNormalize() != 0) { bad = 1; }\nif (AstarNbLinks() != 4) { bad = 1; }\n"
          // A set of two networks: nothing accepted after training, what was fixed afterwards.
          "in[0] = 0.5;\nin[1] = -1.0;\nin[2] = 0.25;\nother[0] = -3.0;\nother[1] = 2.0;\nother[2] = 5.0;\n"
          "if (initMLP(0, 2, 3, 4, 2, 1) != 0) { bad = 1; }\n"
          "if (trainMLP(0, \"in\", 0.9, 0.5) != 0) { bad = 1; }\n"
          "if (isMLP(0, \"in\") != 0) { bad = 1; }\n"
          "if (fixMLP(0, \"in\") != 0) { bad = 1; }\n"
          "if (isMLP(0, \"in\") != 1) { bad = 1; }\nif (isnMLP(0, \"in\", 1) != 1) { bad = 1; }\n"
          "if (isnkMLP(0, \"in\", 1, 1) != 0) { bad = 1; }\n"
          "if (initMLP(300, 2, 3, 4, 2, 1) != -1) { bad = 1; }\nif (initMLP(1, 2, 3, 4, 0, 1) != -1) { bad = 1; }\n"
          "if (freeMLP(0) != 0) { bad = 1; }\n"
          "t[bad * 5] = 0;\n}\nvoid CLOSE()\n{\n}\n");
    std::string out, err;
    EXPECT_EQ(cli_test::run({"script", "run", "ai.kss"}, &out, &err), 0) << out << err;

    // Patterns over two vector arrays: an X crosses once; a drawing matches its own pattern.
    write("pattern.kss",
          "int t[1];\nint bad;\nvector s[4];\nvector e[4];\nchar text[64];\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nbad = 0;\n"
          "s[0].x = 0.0;\ns[0].y = 0.0;\ne[0].x = 1.0;\ne[0].y = 1.0;\n"
          "s[1].x = 0.0;\ns[1].y = 1.0;\ne[1].x = 1.0;\ne[1].y = 0.0;\n"
          "patternRegister(\"s\", \"e\");\n"
          "if (patternHasIntersections(2) != 1) { bad = 1; }\nif (patternHasIntersections(5) != -1) { bad = 1; }\n"
          "if (patternSetting(300) != 0) { bad = 1; }\nif (patternCalculate(7, 2) != 0) { bad = 1; }\n"
          "if (patternCompare(7, 2) != 0) { bad = 1; }\nif (patternCalculate(2048, 2) != -1) { bad = 1; }\n"
          "if (patternSetAffect(7, 70000) != 0) { bad = 1; }\nif (patternGetAffect(7) != 4464) { bad = 1; }\n"
          "if (patternGet(7, \"text\") != 0) { bad = 1; }\n"
          "t[bad * 5] = 0;\n}\nvoid CLOSE()\n{\n}\n");
    EXPECT_EQ(cli_test::run({"script", "run", "pattern.kss"}, &out, &err), 0) << out << err;

    // A name that is no float array: the message, and the run stops.
    write("noarray.kss", "int r;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nr = initMLP(0, 1, 3, 4, 1, 1);\n"
                         "r = isMLP(0, \"nothing\");\n}\nvoid CLOSE()\n{\n}\n");
    EXPECT_EQ(cli_test::run({"script", "run", "noarray.kss"}, &out, &err), 1);
    EXPECT_NE(err.find("Parameter is not a float array."), std::string::npos) << out << err;
}

}  // namespace
