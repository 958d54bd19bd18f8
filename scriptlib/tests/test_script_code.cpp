// Code strings compiled at run time into the running program: compiled once under their name,
// run with arguments by name or handle, deleted, and the error text of a failed compilation; two
// script threads compiling at once while the main thread plays (the thread sanitizer runs it).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/program.h"
#include "script/runtime_error.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_code.h"
#include "scriptlib/script_run.h"
#include "scriptlib/script_threads.h"
#include "scriptlib/tests/scriptruns.h"

namespace {

}  // namespace

// A statement that puts the body text into the string c (a literal holding ';' is no argument
// of a call in the script language, so bodies go through a string).
std::string body(const std::string& text) { return "strcpy(c, \"" + text + "\");\n"; }

GTEST_TEST(CodeStrings, CompiledOnceAndRunByNameOrHandle) {
    const std::string globals =
        "#define K 10\nint g;\nint n;\nint x;\nint y;\nfloat f;\nchar c[256];\nchar d[64];\nint twice(int v)\n{\nreturn v * 2;\n}\n";
    const std::string code =
        // the second body under the same name is not read: the first runs both times
        body("return a + b;") + "n = executeCode(\"plus\", \"int a,int b\", c, 2, 3);\n" + body("return a * b;") +
        "x = executeCode(\"plus\", \"int a,int b\", c, 2, 3);\nsprintf(d, \"%d %d\", n, x);\ndebug(d);\n"
        // one handle per name; a script function's or a built-in's name gives its own handle
        + body("return v * v;") + "n = compileCode(\"sq\", \"int v\", c);\n" + body("return 0;") +
        "x = compileCode(\"sq\", \"int v\", c);\ny = executeFunc(n, 7);\nif (n == x)\n{\nx = 1;\n}\nsprintf(d, \"%d %d\", x, y);\ndebug(d);\n"
        "n = compileCode(\"twice\", \"\", c) - getFunctionPtr(\"twice\");\nx = compileCode(\"debug\", \"\", c) - getFunctionPtr(\"debug\");\n"
        "sprintf(d, \"%d %d\", n, x);\ndebug(d);\n"
        // defines, globals and the script's functions inside a body; a float code string
        "g = 4;\n" + body("return twice(v) + g + K;") + "n = executeCode(\"mix\", \"int v\", c, 1);\n" + body("return v / 2.0;") +
        "f = executeCodeFloat(\"half\", \"float v\", c, 5.0);\nsprintf(d, \"%d %.2f\", n, f);\ndebug(d);\n"
        // a failed compilation leaves the table as it was: the next one takes the same handle
        + body("v = 1 +;") + "n = compileCode(\"bad\", \"int v\", c);\n" + body("return v;") + "x = compileCode(\"good\", \"int v\", c);\n" +
        body("return v + 1;") + "y = compileCode(\"after\", \"int v\", c);\ny = y - x;\nsprintf(d, \"%d %d\", n, y);\ndebug(d);\n"
        // deleting the second of three moves the third one down
        + body("return 1;") + "n = compileCode(\"c1\", \"\", c);\nx = compileCode(\"c2\", \"\", c);\ny = compileCode(\"c3\", \"\", c);\n"
        "deleteFunc(\"c2\");\ndeleteFunc(\"nothing\");\ny = y - n;\nx = compileCode(\"c3\", \"\", c) - n;\nn = executeFunc(0);\n"
        "sprintf(d, \"%d %d %d\", y, x, n);\ndebug(d);\nn = executeFunc(65536 + 4000);\nx = executeFunc(70000000);\n"
        "sprintf(d, \"%d %d\", n, x);\ndebug(d);\n";
    EXPECT_EQ(RunDebugTexts(ScriptWithLoop(globals, code)), "5 5\n1 49\n0 0\n16 2.50\n666 1\n2 1 0\n0 0\n");
}

GTEST_TEST(CodeStrings, ErrorTexts) {
    const std::string globals = "int n;\nint x;\nchar c[256];\nchar e[512];\nchar small[8];\nchar d[64];\n";
    // two errors: two lines joined by one line feed, none at the end, each the offending text
    // quoted and the message in brackets
    EXPECT_EQ(RunDebugTexts(ScriptWithLoop(globals, body("v = 1 +;w = 2;") + "n = compileCode(\"two\", \"int v\", c);\nx = getCodeError(e);\n"
                                "sprintf(d, \"%d %d\", n, x);\ndebug(d);\nx = getCodeError(small);\n")),
              "666 1\n");
    const std::string error = CodeStringError();
    const size_t lf = error.find('\n');
    ASSERT_NE(lf, std::string::npos) << error;
    EXPECT_EQ(error.find('\n', lf + 1), std::string::npos) << error;
    for (const std::string& line : {error.substr(0, lf), error.substr(lf + 1)}) {
        EXPECT_EQ(line.front(), '"') << line;
        EXPECT_NE(line.find("\" -> ["), std::string::npos) << line;
        EXPECT_EQ(line.back(), ']') << line;
    }
    // the next success clears it
    EXPECT_EQ(RunDebugTexts(ScriptWithLoop(globals, body("return 1;") + "n = compileCode(\"ok\", \"\", c);\nstrcpy(e, \"kept\");\nx = getCodeError(e);\n"
                                "sprintf(d, \"%d [%s]\", x, e);\ndebug(d);\n")),
              "0 []\n");
    EXPECT_EQ(CodeStringError(), "");
    // refused as failed compilations: a body past 16,384 bytes, a parameter list past 255
    // characters; a structure parameter without a structure argument stops the call
    EXPECT_EQ(RunDebugTexts(ScriptWithLoop(globals + "char big[20000];\n", "memorySet(\"big\", 59, 19000);\nbig[19000] = 0;\n"
                                                     "n = compileCode(\"long\", \"\", big);\nmemorySet(\"e\", 97, 300);\ne[300] = 0;\n"
                                                     "x = compileCode(\"params\", e, c);\nsprintf(d, \"%d %d\", n, x);\ndebug(d);\n" +
                                                     body("return 1;") + "n = executeCode(\"vec\", \"vector v\", c, 3);\n")),
              "error: Parameters Invalid.\n666 666\n");
}

GTEST_TEST(CodeStrings, TwoThreadsCompileWhileTheMainThreadPlays) {
    // each thread compiles and runs code strings of its own; every result is a lone compile's
    const std::string globals =
        "int ra;\nint rb;\nint frames;\nint ta;\nint tb;\nchar ca[64];\nchar cb[64];\nchar d[64];\n"
        "void left()\n{\nint k;\nstrcpy(ca, \"return v * 3;\");\nfor (k = 0; k < 20; k++)\n{\nra = ra + executeCode(\"triple\", \"int v\", ca, k);\n}\n}\n"
        "void right()\n{\nint k;\nint h;\nstrcpy(cb, \"return v + 100;\");\nh = compileCode(\"hundred\", \"int v\", cb);\n"
        "for (k = 0; k < 20; k++)\n{\nrb = rb + executeFunc(h, k);\n}\n}\n";
    const std::string source = globals + "void OPEN()\n{\nta = createThread(\"left\");\ntb = createThread(\"right\");\n}\n"
                                         "void LOOP()\n{\nframes = frames + 1;\nif (frames == 3)\n{\nthreadJoin(ta);\nthreadJoin(tb);\n"
                                         "sprintf(d, \"%d %d\", ra, rb);\ndebug(d);\n}\n}\nvoid CLOSE()\n{\n}\n";
    for (int i = 0; i < 3; i++) EXPECT_EQ(RunDebugTexts(source, 3), "570 2190\n");
}
