// Scripts calling the system services: the fixed random table, the clipboard, the noise table, the
// grid fills, the program resets, the clocks and the logs. Each script checks its answers; a
// failed check prints its text through debug and stops the run with an index fault.
#include "platform/tests/script_checks.h"

#include "platform/shell/clipboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace script_checks;

// Saves the text under name and runs it through the command line tool, expecting exit code 0; a
// failing script shows both captured streams. EXPECT only records the failure, so the caller goes
// on. out may stay null when the printed text is not needed.
void runServices(const std::string& name, const std::string& text, std::string* out = nullptr)
{
    write(name, text);
    std::string o, e;
    EXPECT_EQ(cli_test::run({"script", "run", name}, &o, &e), 0) << o << e;
    if (out) *out = o;
}

TEST(CliScriptServices, RandomTableAnswersFromItsFixedValues)
{
    // randomRAZ goes back to the first value of the table, so each group starts from the same
    // place. The answers agree with a first value of 41: 41 modulo 100 is 41, and 41 / 32767 is
    // about 0.001251, which lies in the floatrand range and gives about 0.125 for 100.0.
    // getRealRandom has no fixed answer here, so only its range is checked.
    runServices("random.kss",
          script("int a;\nfloat f;\n",
                 "randomRAZ();\n" + check("rand(100) == 41", "rand(100) first") +
                     check("rand(0) == 0", "rand(0)") + check("randomOffset() == 1", "rand(0) reads nothing") +
                     "randomRAZ();\n" + check("randsign(10) == -9", "randsign(10)") +
                     "randomRAZ();\na = rand(40000);\n" + check("a == 6697", "rand(40000) reads two") +
                     check("randomOffset() == 2", "two values read") +
                     check("randsign(-2147483647 - 1) == 0", "randsign(INT_MIN)") +
                     // a negative range takes the value itself (unsigned modulo)
                     "randomRAZ();\n" + check("rand(-5) == 41", "rand(-5)") +
                     "randomRAZ();\nf = floatrand();\n" + check("f > 0.00125 && f < 0.00126", "floatrand") +
                     "randomRAZ();\nf = floatrandvaluesign(2.0);\n" +
                     check("f > -1.995 && f < -1.994", "floatrandvaluesign") +
                     "randomRAZ();\nf = floatrandvalue(100.0);\n" + check("f > 0.125 && f < 0.126", "floatrandvalue") +
                     check("getRealRandom(0) == 0", "getRealRandom(0)") +
                     check("getRealRandom(7) >= 0 && getRealRandom(7) < 7", "getRealRandom(7)")));
}

TEST(CliScriptServices, NoiseTableWrapsAndShakes)
{
    // The table repeats every 256 cells: 256 is read as 0 and -1 as 255. a has to be read before
    // randomShake, because the table after randomReset is compared with it. b ties the two readers
    // together after the shake, (51, 39) in one against (10, 20) in the other.
    runServices("noise.kss",
          script("int a;\nint b;\n",
                 check("randomTexture1(256, 0) == randomTexture1(0, 0)", "x wraps") +
                     check("randomTexture1(3, -1) == randomTexture1(3, 255)", "y wraps") +
                     // byte 1 of (x + 41, y + 19) is byte 0 of (x, y)
                     check("randomTexture2(41 + 5, 19 + 7) == randomTexture1(5, 7)", "green offset") +
                     "a = randomTexture1(10, 20);\nrandomShake(3);\nb = randomTexture1(10, 20);\n" +
                     check("randomTexture2(41 + 10, 19 + 20) == b", "green follows the shake") +
                     "randomReset();\n" + check("randomTexture1(10, 20) == a", "reset") +
                     check("randomTextureUpdate() == 0", "no render object")));
}

TEST(CliScriptServices, GridFillsCountTheirRegion)
{
    // One call on a fresh 3 by 3 grid, stored row by row, so cell (x, y) is character y * 3 + x.
    // From (0, 0) in #.#.#.#.# the plain fill finds no equal neighbour and changes 1 cell, while
    // the diagonal one also reaches the centre and the other corners, 5 in all. The masks write
    // the given character on the 5 connected dots of ..#..#.## and a blank on every other cell.
    struct Case {
        const char* grid;
        const char* call;
        int count;
        // Needs nine characters, since the loop below reads indices 0 to 8.
        const char* after;
    } cases[] = {
        {".........", "strFill(g, 1, 1, 3, 3, 35)", 9, "#########"},
        {"#.#.#.#.#", "strFill(g, 0, 0, 3, 3, 111)", 1, "o.#.#.#.#"},
        {"#.#.#.#.#", "strFillDiag(g, 0, 0, 3, 3, 111)", 5, "o.o.o.o.o"},
        {"..#..#.##", "strMask(g, 0, 0, 3, 3, 42)", 5, "** ** *  "},
        {"..#..#.##", "strMaskDiag(g, 0, 0, 3, 3, 42)", 5, "** ** *  "},
        {"..#..#.##", "strFill(g, 0, 0, 3, 3, 32)", 9, "  #  # ##"},  // a blank counts every cell
        {".........", "strFill(g, 3, 0, 3, 3, 35)", 0, "........."},  // outside the grid
        {".........", "strFill(g, 0, -1, 3, 3, 35)", 0, "........."},
        {".........", "strFill(g, 0, 0, 30000, 30000, 35)", 0, "........."},  // past the string
    };
    std::string body;
    for (const Case& c : cases) {
        // All cases share g, so each one first puts its own grid in place; otherwise it would
        // start from the cells the previous call left.
        body += std::string("strcpy(g, \"") + c.grid + "\");\n";
        // The check makes the call itself, so the cell checks have to follow it.
        body += check(std::string(c.call) + " == " + std::to_string(c.count), c.call);
        for (int i = 0; i < 9; i++)
            body += check("g[" + std::to_string(i) + "] == " + std::to_string((int)c.after[i]),
                          std::string(c.call) + " cell " + std::to_string(i));
    }
    runServices("fill.kss", script("char g[10];\n", body));
}

TEST(CliScriptServices, ProgramResetsMathsAndClocks)
{
    // The call with an unknown name must leave n at 9 before the real one puts back 7;
    // ResetProgram then restores both initialised globals. atan2(1, 0) is pi / 2, about 1.5708, so
    // it is bracketed, while 12.5 is exact in binary and can be compared with ==. The platform
    // answers are expected to be the same whatever machine runs the test.
    runServices("reset.kss",
          script("int n = 7;\nfloat y = 2.5;\nint keep;\n",
                 "n = 9;\ny = 1.0;\ncleanVariable(\"nothing\");\n" + check("n == 9", "no such global") +
                     "cleanVariable(\"n\");\n" + check("n == 7", "cleanVariable") + "n = 3;\nResetProgram();\n" +
                     check("n == 7 && y == 2.5", "ResetProgram") + check("cleanAllFuncs() == 0", "cleanAllFuncs") +
                     check("cleanMainFuncs() == 0", "cleanMainFuncs") +
                     check("atan2(1.0, 0.0) > 1.5707 && atan2(1.0, 0.0) < 1.5709", "atan2(1, 0)") +
                     check("atan2(0.0, 1.0) == 0.0", "atan2(0, 1)") +
                     check("acos(1.0) == 0.0 && asin(0.0) == 0.0 && atan(0.0) == 0.0", "inverse trigonometry") +
                     "setDT(12.5);\n" + check("getDT() == 12.5", "setDT") + check("resetTimer() == 0", "resetTimer") +
                     check("resetTIMEDT() == 0", "resetTIMEDT") + check("restartEnable(0) == 0", "restartEnable") +
                     check("isRecentPlatform() == 1 && isMacOSX() == 1 && isLinux() == 0", "platform answers") +
                     check("setParam(9, 1) == 0 && setParam(4, 1) == 0", "setParam") +
                     check("setDepthEnv(3) == 0", "setDepthEnv") +
                     check("LOG(\"x\") == 0 && LOGi(3) == 0 && LOGf(1.5) == 0", "LOG") +
                     check("logs(\"x\") == 0 && logi(4) == 0 && logi8(-1, 1, 0, 0, 0, 0, 0, 1) == 0", "logs")));
}

TEST(CliScriptServices, ClipboardTextsInLineModeAndCut)
{
    char empty[1] = "";
    // Empties the clipboard first, so that text left in it cannot pass for the script's.
    SetClipBoard(empty);
    UpdateClipBoard();
    // setClipBoard gets the name of the variable s and takes its text, while addStringClipBoard
    // gets the text itself and appends it.
    runServices("clip.kss", script("char s[16];\n", "strcpy(s, \"one\");\nsetClipBoard(\"s\");\n"
                                              "addStringClipBoard(\"+two\");\n"));
    // UpdateClipBoard comes before every read here. The text GetClipBoard returns belongs to the
    // caller, who releases it with free.
    UpdateClipBoard();
    char* text = GetClipBoard();
    EXPECT_STREQ(text, "one+two");
    std::free(text);

    // Line mode: the line end of the text is dropped, the rest formatted as a literal's line;
    // line feeds reach the clipboard as CR LF.
    runServices("clipln.kss", script("", "toggleClipBoardln(1);\nsetStringClipBoard(\"abc\\n\");\n"
                                   "addStringClipBoardln(\"d\");\ntoggleClipBoardln(0);\n"));
    UpdateClipBoard();
    text = GetClipBoard();
    // Both texts come out in the same shape, a tab, the quoted text with an escaped line feed and
    // CR LF, although only abc was passed with a line end.
    EXPECT_STREQ(text, "\t\"abc\\n\"\r\n\t\"d\\n\"\r\n");
    std::free(text);

    // A text past the buffer is cut to 32,767 bytes.
    runServices("cliplong.kss",
          script("char s[40000];\nint i;\n",
                 "for (i = 0; i < 39999; i++) { s[i] = 65; }\ns[39999] = 0;\nsetClipBoard(\"s\");\n"));
    UpdateClipBoard();
    text = GetClipBoard();
    // The script writes 39,999 characters and a zero at index 39999, the last of the array, so the
    // source is longer than what is kept.
    EXPECT_EQ(std::string(text).size(), 32767u);
    std::free(text);
}

}  // namespace
