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

    // Handwriting: an L and a W drawn 50 pixels high side by side; the digit samples; drawing
    // without a render device draws nothing and answers 0.
    write("symbols.kss",
          "int t[1];\nint bad;\nvector s[6];\nvector e[6];\nchar text[8];\nchar small[2];\n"
          "void seg(int i, float x1, float y1, float x2, float y2)\n{\n"
          "s[i].x = x1 * 50.0;\ns[i].y = y1 * 50.0;\ne[i].x = x2 * 50.0;\ne[i].y = y2 * 50.0;\n}\n"
          "void OPEN()\n{\n}\nvoid LOOP()\n{\nbad = 0;\n"
          "seg(0, 0.0, 0.0, 0.0, 1.0);\nseg(1, 0.0, 1.0, 0.571, 1.0);\n"
          "seg(2, 2.0, 0.0, 2.238, 1.0);\nseg(3, 2.476, 0.0, 2.238, 1.0);\n"
          "seg(4, 2.476, 0.0, 2.714, 1.0);\nseg(5, 2.952, 0.0, 2.714, 1.0);\n"
          "patternRegister(\"s\", \"e\");\nif (patternSetting(300) != 0) { bad = 1; }\n"
          "if (patternAlphaNumProba(0) != 0) { bad = 1; }\n"
          "if (patternCompareAlphaNum(6, \"text\") != 87) { bad = 1; }\n"
          "if (patternCompareFormattedAlphaNum(2, \"text\", \"AZ09\") != 76) { bad = 1; }\n"
          "if (patternCompareAlphaNum(6, \"small\") != -1) { bad = 1; }\n"
          "if (patternDeleteLastSymbol(6) != 2) { bad = 1; }\n"
          "if (patternAlphaNumSingleStart(6, 1) != 2) { bad = 1; }\nif (patternAlphaNumSingleEnd(6, 1) != 6) { bad = 1; }\n"
          "if (patternAlphaNumSingleEnd(6, 2) != -1) { bad = 1; }\n"
          "if (patternSetNumbers() != 72) { bad = 1; }\nif (patternGetAffect(5) != 6) { bad = 1; }\n"
          "if (drawLineStrength(0.0, 0.0, 10.0, 10.0, 4.0, 1.0, 1.0, 1.0, 1.0) != 0) { bad = 1; }\n"
          "if (drawCircleSolid(10.0, 10.0, 4.0, 1.0, 1.0, 1.0, 1.0) != 0) { bad = 1; }\n"
          "if (patternDrawlines() != 0) { bad = 1; }\n"
          "t[bad * 5] = 0;\n}\nvoid CLOSE()\n{\n}\n");
    EXPECT_EQ(cli_test::run({"script", "run", "symbols.kss"}, &out, &err), 0) << out << err;

    // A set written to a script file and read back into another set answers as before; a
    // closed handle raises its message.
    write("files.kss",
          "int t[1];\nint bad;\nint f;\nfloat in[3];\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nbad = 0;\n"
          "in[0] = 0.5;\nin[1] = -1.0;\nin[2] = 0.25;\n"
          "if (initMLP(3, 2, 3, 4, 2, 1) != 0) { bad = 1; }\n"
          "if (trainMLP(3, \"in\", 0.9, 0.5) != 0) { bad = 1; }\nif (fixMLP(3, \"in\") != 0) { bad = 1; }\n"
          "f = fileOpen(\"set.mlp\", WRITE);\nif (f != 0) { bad = 1; }\n"
          "if (fileWriteMLP(f, 3) != 0) { bad = 1; }\nif (fileClose(f) != 0) { bad = 1; }\n"
          "f = fileOpen(\"set.mlp\", READ);\nif (f != 0) { bad = 1; }\n"
          "if (fileReadMLP(f, 4) != 0) { bad = 1; }\nif (fileClose(f) != 0) { bad = 1; }\n"
          "if (isMLP(4, \"in\") != 1) { bad = 1; }\n"
          "if (fileOpen(\"set.mlp\", 7) != -1) { bad = 1; }\n"
          "t[bad * 5] = 0;\nf = fileClose(f);\n}\nvoid CLOSE()\n{\n}\n");
    EXPECT_EQ(cli_test::run({"script", "run", "files.kss"}, &out, &err), 1);
    EXPECT_NE(err.find("Problem accessing file."), std::string::npos) << out << err;
    EXPECT_EQ(err.find("Indices are overpassing"), std::string::npos) << out << err;

    // A name that is no float array: the message, and the run stops.
    write("noarray.kss", "int r;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nr = initMLP(0, 1, 3, 4, 1, 1);\n"
                         "r = isMLP(0, \"nothing\");\n}\nvoid CLOSE()\n{\n}\n");
    EXPECT_EQ(cli_test::run({"script", "run", "noarray.kss"}, &out, &err), 1);
    EXPECT_NE(err.find("Parameter is not a float array."), std::string::npos) << out << err;
}

}  // namespace
