// Parallel functions: each start takes one of four slots in one step, a function still running is
// not started again, the program waits for them all; errors in them stop every walker.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "core/tests/wait.h"
#include "script/fonction.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/tests/scriptrun.h"
#include "script/tests/scripttest.h"

namespace {
const char* const ENTRIES = "void OPEN()\n{\n}\nvoid CLOSE()\n{\n}\n";

// Runs p with the noted total at zero, its parallel functions held at waitGo() until all four
// slots are taken, so that they then turn side by side.
std::string RunOnceAllStarted(Program& p)
{
    TEST_LATCH = 0;
    TEST_NOTED = 0;
    std::thread opener([&] {
        WaitUntil([&] {
            for (auto& s : p.parallelSlots)
                if (s.load() == 0) return false;
            return true;
        });
        TEST_LATCH = 1;
    });
    const std::string out = RunScript(p);
    opener.join();
    return out;
}
}

// The first four hold their slots until go(), which the test gives once all four are taken and
// the caller sleeps (in the fifth start, waiting for a slot): the fifth starts only after one of
// the four has ended (each counts its end), and all five run.
GTEST_TEST(Parallel, FiveStartsShareFourSlots) {
    std::string src = "int d1, d2, d3, d4, d5, sum, ended;\n";
    for (int k = 1; k <= 5; k++) {
        std::string n = std::to_string(k);
        src += "parallel j" + n + "()\n{\nint i;\n" + (k < 5 ? "waitGo();\n" : "ended=tally();\n") +
               "for (i=0;i<=200;i++)\n{\nd" + n + "=d" + n + "+i;\n}\n" + (k < 5 ? "tally();\n" : "") + "}\n";
    }
    src += std::string(ENTRIES) + "void LOOP()\n{\nj1();\nj2();\nj3();\nj4();\nj5();\nsum=1;\n}\n";
    Program p;
    auto m = CompileScript(p, src);
    ASSERT_TRUE(m.empty()) << Joined(m);
    TEST_LATCH = 0;
    TEST_TALLY = 0;
    const pid_t caller = ThreadId();
    std::thread opener([&] {
        WaitUntil([&] {
            for (auto& s : p.parallelSlots)
                if (s.load() == 0) return false;
            return true;
        });
        WaitsAsleep(caller);  // false at worst: the latch then opens early, which changes no result
        TEST_LATCH = 1;
    });
    const std::string out = RunScript(p);
    opener.join();
    std::smatch ended;
    ASSERT_TRUE(std::regex_search(out, ended, std::regex("ended = ([0-9]+)\n"))) << out;
    EXPECT_GE(std::stoi(ended[1]), 2) << out;  // its own count after one or more of theirs
    EXPECT_EQ(std::regex_replace(out, std::regex("ended = [0-9]+\n"), ""),
              "d1 = 20100\nd2 = 20100\nd3 = 20100\nd4 = 20100\nd5 = 20100\nsum = 1\n");
    for (auto& s : p.parallelSlots) EXPECT_EQ(s.load(), 0);
}

GTEST_TEST(Parallel, ARunningFunctionIsNotStartedAgain) {
    Program p;
    auto m = CompileScript(p, std::string("int runs;\nparallel job()\n{\nwaitGo();\nruns++;\n}\n") + ENTRIES +
                                  "void LOOP()\n{\njob();\njob();\ngo();\n}\n");
    ASSERT_TRUE(m.empty()) << Joined(m);
    TEST_LATCH = 0;
    EXPECT_EQ(RunScript(p), "runs = 1\n");
    // once it has ended it starts again
    TEST_LATCH = 0;
    EXPECT_EQ(RunScript(p, 1), "runs = 1\n");  // globals are reset by each run
}

GTEST_TEST(Parallel, AnErrorStopsEveryWalker) {
    Program p;
    auto m = CompileScript(p, std::string("int x, y;\nparallel bad()\n{\nfail();\nx=1;\n}\n") + ENTRIES +
                                  "void LOOP()\n{\nbad();\nwhile (y>=0)\n{\nslow();\n}\n}\n");
    ASSERT_TRUE(m.empty()) << Joined(m);
    std::string out = RunScript(p, 1);
    EXPECT_NE(out.find("bad[1]: Test failure.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("LOOP["), std::string::npos) << out;
    EXPECT_NE(out.find("error: Test failure.\nx = 0\ny = 0\n"), std::string::npos) << out;
}

// Four functions call the same built-ins side by side, each with its own argument, in every way a
// call runs (a value or a condition of native code or bytecode, by int, float and structure
// arguments, a statement of them, a call of the walk by its program entry or with a text argument,
// a variadic statement with and without arguments, an argument of a text operation): each call
// sees its own argument.
GTEST_TEST(Parallel, BuiltinCallsSideBySideSeeTheirOwnArguments) {
    const int turns = 3000;
    // the loop body of function k: V its value, B its count of wrong answers, T its text, W its vector
    const char* const body[] = {"x=same(V);", "if (x!=V) B++;", "if (same(V)!=V) B++;", "f=half(V);",
                                "if (f*2!=V) B++;", "f=vsum(W);", "if (f!=V) B++;", "x=prog(V);", "if (x!=V) B++;",
                                "note(V);", "noteAll(V);", "noteAll();", "sprintf(T, \"%d\", same(V));",
                                "x=strcmp(T, \"V\");", "if (x!=0) B++;", "x=textLength(T)+textLength(\"ab\");",
                                "if (x!=6) B++;"};
    std::string src = "int bad1, bad2, bad3, bad4;\nchar t1[8], t2[8], t3[8], t4[8];\nvector w1, w2, w3, w4;\n";
    for (int k = 1; k <= 4; k++) {
        const std::string K = std::to_string(k);
        std::string loop = "W.x=V;\nfor (i=0;i<" + std::to_string(turns) + ";i++)\n{\n";
        for (const char* line : body) loop += std::string(line) + "\n";
        loop += "}\n";
        for (auto [mark, by] : {std::pair<std::string, std::string>{"V", std::to_string(k * 1000 + k)}, {"B", "bad" + K},
                                {"T", "t" + K}, {"W", "w" + K}})
            loop = std::regex_replace(loop, std::regex("\\b" + mark + "\\b"), by);
        src += "parallel j" + K + "()\n{\nint i, x;\nfloat f;\nwaitGo();\n" + loop + "}\n";
    }
    src += std::string(ENTRIES) + "void LOOP()\n{\nj1();\nj2();\nj3();\nj4();\n}\n";
    for (int native : {0, 1}) {
        Program p;
        auto m = CompileScriptAs(p, src, native);
        ASSERT_TRUE(m.empty()) << Joined(m);
        const std::string out = RunOnceAllStarted(p);
        EXPECT_EQ(out.substr(0, out.find("w1 = ")),
                  "bad1 = 0\nbad2 = 0\nbad3 = 0\nbad4 = 0\nt1 = \"1001\"\nt2 = \"2002\"\nt3 = \"3003\"\nt4 = \"4004\"\n")
            << native;
        EXPECT_EQ(TEST_NOTED.load(), (int64_t)2 * turns * (1001 + 2002 + 3003 + 4004)) << native;
    }
}

// Four parallel functions call one script function side by side, each on its own thread: the
// built-in calls it makes on its trees (an argument that is a call, of a variadic built-in, of one
// called by its program entry, of one with a text parameter, of a script function's return, a
// structure member's element) each see the arguments of their own thread. The functions have no
// locals and no parameters, which simultaneous calls would share. Each parallel function also
// gives a text a literal and takes the text inside brackets with a string operation: the texts
// are its own.
GTEST_TEST(Parallel, OneFunctionCalledSideBySideGivesEachCallItsArguments) {
    const int turns = 3000;
    std::string src = "int bad1, bad2, bad3, bad4;\nchar s1[16], s2[16], s3[16], s4[16], t1[16], t2[16], t3[16], t4[16];\n"
                      "char u1[16], u2[16], u3[16], u4[16];\nstruct rec\n{\nchar label[8];\nint id;\n}\nstruct rec rs[2];\n"
                      "int g()\n{\nreturn mine()+textLength(\"ab\");\n}\n"
                      "void h()\n{\nnote(mine());\nnoteAll(mine());\nnote(prog(mine()));\n"
                      "note(textLength(\"abcd\")+mine());\nnote(g());\nnoteAll(rs[1].label, mine());\n}\n";
    for (int k = 1; k <= 4; k++) {
        const std::string K = std::to_string(k), V = std::to_string(k * 1000 + k);
        src += "parallel j" + K + "()\n{\nint i, x;\nsetMine(" + V + ");\nsprintf(s" + K + ", \"[%d]\", " + V +
               ");\nwaitGo();\nfor (i=0;i<" + std::to_string(turns) + ";i++)\n{\nh();\nstrcrochets(t" + K + ", s" + K +
               ");\nx=strcmp(t" + K + ", \"" + V + "\");\nif (x!=0) bad" + K + "++;\nu" + K + "=\"" + V +
               "\";\nx=strcmp(u" + K + ", \"" + V + "\");\nif (x!=0) bad" + K + "++;\n}\n}\n";
    }
    src += std::string(ENTRIES) + "void LOOP()\n{\nj1();\nj2();\nj3();\nj4();\n}\n";
    for (int native : {0, 1}) {
        Program p;
        auto m = CompileScriptAs(p, src, native);
        ASSERT_TRUE(m.empty()) << Joined(m);
        for (Fonction* f = p.functions; f; f = f->next) {
            if (!f->name || strcmp(f->name, "h") != 0) continue;
            for (int i = 0; i < f->nbStatements; i++) EXPECT_EQ(f->statements[i].statementKind, TYPE_ACTION) << i;
        }
        const std::string out = RunOnceAllStarted(p);
        EXPECT_EQ(out.substr(0, out.find("s1 = ")), "bad1 = 0\nbad2 = 0\nbad3 = 0\nbad4 = 0\n") << native;
        EXPECT_EQ(TEST_NOTED.load(), (int64_t)turns * (6 * (1001 + 2002 + 3003 + 4004) + 4 * (4 + 2))) << native;
    }
}

// src compiled and run in the walk, bytecode and native code, each run after reset(): it prints
// expected in every mode.
namespace {
template <class Reset>
void ExpectInEveryMode(const std::string& src, Reset reset, const std::string& expected) {
    for (int mode = 0; mode < 3; mode++) {
        Program p;
        auto m = CompileScriptAs(p, src, mode == 2);
        ASSERT_TRUE(m.empty()) << Joined(m);
        if (mode == 0)
            for (Fonction* f = p.functions; f; f = f->next) f->FlowRelease();
        reset();
        EXPECT_EQ(RunScript(p), expected) << mode;
    }
}
}  // namespace

// A parallel function and the main code call one function that has a parameter and a local, in
// the walk, bytecode and native code: each thread's calls are its own, so neither takes the
// other's run for one of its own (whose frame it would keep) nor writes the other's count of
// running calls. The main code's call opens the latch after its last use of the function's
// variables, and the parallel function's call uses them only after that, while the main code's
// call ends: the variables, which the language shares, are used in turn; the bookkeeping of the
// two calls goes on side by side.
GTEST_TEST(Parallel, OneFunctionWithLocalsCalledFromTwoThreads) {
    const std::string src = std::string("int sum;\nvoid add(int n)\n{\nint k;\nk = n * 10;\nsum = sum + k;\ngo();\n}\n"
                                        "parallel job()\n{\nwaitGo();\nadd(2);\n}\n") +
                            ENTRIES + "void LOOP()\n{\njob();\nadd(1);\n}\n";
    ExpectInEveryMode(src, [] { TEST_LATCH = 0; }, "sum = 30\n");
}

// A parallel function and the main code run the same recursive functions, in the walk, bytecode
// and native code: a product of its locals (int frames), a sum over a local array (frames with
// storage of their own), two functions that call each other (a calls b calls a: the frame of a
// function reached again) and a call 200 deep (more frames than the two calls may share). At
// the bottom of each call the thread hands the turn to the other, whose calls then go down and
// hand it back: the variables, which the language shares, are used in turn, while the frames of
// each thread's calls wait under the other's. (Only a call below a function's own frame reads
// its variables after the turn: the values of a function's deepest call, which keeps no frame,
// are the other thread's by then.) Each thread's frames are its own, so every result is right
// and neither thread runs out of frames.
GTEST_TEST(Parallel, RecursiveFunctionsCalledFromTwoThreadsKeepTheirOwnFrames) {
    const std::string functions =
        "int fact(int n, int me)\n{\nint k;\nk = n;\nif (n <= 1)\n{\npass(me);\nreturn 1;\n}\nreturn fact(n - 1, me) * k;\n}\n"
        "int total(int n, int me)\n{\nint a[2];\na[1] = n;\nif (n <= 0)\n{\npass(me);\nreturn 0;\n}\nreturn total(n - 1, me) + a[1];\n}\n"
        "int even(int n, int me)\n{\nif (n <= 0)\n{\npass(me);\nreturn 0;\n}\nif (n == 1)\n{\nreturn odd(0, me) + 1;\n}\n"
        "return odd(n - 1, me) + n;\n}\n"
        "int odd(int n, int me)\n{\nif (n <= 0)\n{\npass(me);\nreturn 0;\n}\nif (n == 1)\n{\nreturn even(0, me) + 1;\n}\n"
        "return even(n - 1, me) + n;\n}\n"
        "int deep(int n, int me)\n{\nif (n <= 0)\n{\npass(me);\nreturn 0;\n}\nreturn deep(n - 1, me) + 1;\n}\n";
    // each thread's calls and their right values (a thread counts its wrong ones)
    const std::string calls[2] = {"if (fact(5, 0) != 120) bad0++;\nif (total(6, 0) != 21) bad0++;\n"
                                  "if (even(7, 0) != 28) bad0++;\nif (deep(200, 0) != 200) bad0++;\n",
                                  "if (fact(6, 1) != 720) bad1++;\nif (total(4, 1) != 10) bad1++;\n"
                                  "if (even(5, 1) != 15) bad1++;\nif (deep(180, 1) != 180) bad1++;\n"};
    const std::string src = "int bad0, bad1, done0, done1;\n" + functions + "parallel job()\n{\nint i;\nwaitTurn(1);\n"
                            "for (i = 0; i < 20; i++)\n{\n" + calls[1] + "done1++;\n}\nhand(0);\n}\n" + ENTRIES +
                            "void LOOP()\n{\nint i;\njob();\nfor (i = 0; i < 20; i++)\n{\n" + calls[0] +
                            "done0++;\n}\nhand(1);\n}\n";
    ExpectInEveryMode(src, [] { TEST_TURN = 0; }, "bad0 = 0\nbad1 = 0\ndone0 = 20\ndone1 = 20\n");
}

// The function holds on until the caller sleeps in the release, so the release meets it running;
// it ends by writing the host's COUNTER, which has its count once the release returns.
GTEST_TEST(Parallel, ReleaseWaitsForRunningFunctions) {
    auto* p = new Program();
    auto m = CompileScript(*p, std::string("int n;\nparallel job()\n{\nint i;\nwaitGo();\nfor (i=0;i<=30;i++)\n{\nn++;\n}\n"
                                           "COUNTER=n;\n}\n") +
                                   ENTRIES + "void LOOP()\n{\njob();\n}\n");
    ASSERT_TRUE(m.empty()) << Joined(m);
    TEST_LATCH = 0;
    TEST_COUNTER = 0;
    const pid_t caller = ThreadId();
    p->loopFunction->floatExecute(nullptr, nullptr);
    std::thread opener([&] {
        WaitsAsleep(caller);
        TEST_LATCH = 1;
    });
    p->Release();  // joins the worker before the functions go
    EXPECT_EQ(TEST_COUNTER, 31);
    opener.join();
    delete p;
    ClearScriptRuntimeError();
}

// Native code in parallel functions: whole loops turn side by side, and an error raised in one
// function stops a native loop running in another.
GTEST_TEST(Parallel, NativeLoopsSideBySide) {
    std::string src = "int d1, d2, d3, d4, sum;\n";
    for (int k = 1; k <= 4; k++) {
        std::string d = "d" + std::to_string(k);
        src += "parallel j" + std::to_string(k) + "()\n{\nint i;\nfor (i=0;i<201;i++)\n{\n" + d + "=" + d + "+i;\n}\n}\n";
    }
    src += std::string(ENTRIES) + "void LOOP()\n{\nj1();\nj2();\nj3();\nj4();\nsum=1;\n}\n";
    // The failing function waits until the loop has turned once (the loop's go() opens the latch),
    // so the error always meets the native loop running, however the threads are scheduled.
    const std::string stopped = std::string("int y, sum;\nint n = 2000000000;\nparallel bad()\n{\nwaitGo();\nfail();\n}\n") +
                                ENTRIES + "void LOOP()\n{\nint i;\nbad();\nfor (i=0;i<n;i++)\n{\ny=y+1;\ngo();\n}\nsum=1;\n}\n";
    Program p, q;
    SCRIPT_PROG_USE_BYTECODE = 0;
    auto m = CompileScript(p, src);
    auto mq = CompileScript(q, stopped);
    SCRIPT_PROG_USE_BYTECODE = 1;
    ASSERT_TRUE(m.empty()) << Joined(m);
    ASSERT_TRUE(mq.empty()) << Joined(mq);
    EXPECT_EQ(RunScript(p), "d1 = 20100\nd2 = 20100\nd3 = 20100\nd4 = 20100\nsum = 1\n");
    TEST_LATCH = 0;
    std::string out = RunScript(q, 1);
    // Where in the loop the walker meets the error depends on the moment it is raised; that it
    // is met in LOOP, after the loop turned and before it ended, does not.
    EXPECT_TRUE(std::regex_search(out, std::regex("(^|\\n)LOOP\\[[0-9]+\\]: Test failure\\.\\n"))) << out;
    EXPECT_NE(out.find("sum = 0\n"), std::string::npos) << out;  // the loop stopped at the error
    EXPECT_EQ(out.find("y = 0\n"), std::string::npos) << out;
}

// Native calls made in place keep their walk's count and running function on the thread that
// makes them: four parallel functions recurse side by side, each through a function of its own.
GTEST_TEST(Parallel, NativeCallsSideBySide) {
    std::string src = "int d1, d2, d3, d4;\n";
    for (int k = 1; k <= 4; k++) {
        std::string fn = "fib" + std::to_string(k);
        src += "int " + fn + "(int n)\n{\nif (n < 2) return n;\nreturn " + fn + "(n - 1) + " + fn + "(n - 2);\n}\n";
        src += "parallel j" + std::to_string(k) + "()\n{\nd" + std::to_string(k) + " = " + fn + "(" + std::to_string(12 + k) + ");\n}\n";
    }
    src += std::string(ENTRIES) + "void LOOP()\n{\nj1();\nj2();\nj3();\nj4();\n}\n";
    for (int native : {0, 1}) {
        Program p;
        auto m = CompileScriptAs(p, src, native);
        ASSERT_TRUE(m.empty()) << Joined(m);
        EXPECT_EQ(RunScript(p), "d1 = 233\nd2 = 377\nd3 = 610\nd4 = 987\n") << native;
    }
}

// A native loop that keeps its variable in a register while it turns stores it back when an error
// raised in another function stops it: the count it kept is the turns its loop variable made (all
// of them when the error came after the loop, none when before).
GTEST_TEST(Parallel, KeptValuesStoredWhenAnErrorStopsTheirLoop) {
    const int m = 16000000;  // counted exactly by a float
    const std::string src = "int z, j;\nint m = " + std::to_string(m) +
                            ";\nparallel bad()\n{\nwaitGo();\nfail();\n}\n"
                            "void spin()\n{\nfor (j = 0; j < m; j++)\n{\nz = z + 1.0;\n}\n}\n" +
                            ENTRIES + "void LOOP()\n{\nbad();\ngo();\nspin();\n}\n";
    Program p;
    auto msgs = CompileScriptAs(p, src, true);
    ASSERT_TRUE(msgs.empty()) << Joined(msgs);
    TEST_LATCH = 0;
    std::string out = RunScript(p, 1);
    std::smatch z, j;
    ASSERT_TRUE(std::regex_search(out, z, std::regex("(^|\\n)z = (-?[0-9]+)\\n"))) << out;
    ASSERT_TRUE(std::regex_search(out, j, std::regex("(^|\\n)j = (-?[0-9]+)\\n"))) << out;
    long zv = std::stol(z[2]), jv = std::stol(j[2]);
    EXPECT_TRUE(zv == jv || (zv == m && jv == m - 1)) << out;
    EXPECT_NE(out.find("error: Test failure.\n"), std::string::npos) << out;
}

// One thread's call holds a text block of a function's local (the caller's text, given as a
// parameter) while the other thread, running the same function on the same variables, lets that
// block go: by giving the local a new block, by free, by the end of a call of itself that gave the
// local its own block, or by its end, which frees its frames. In the walk, bytecode and native
// code. The block stays alive until no
// thread holds it: the holder reads the text it wrote (the other thread's new block, which could
// take the let-go block's place, holds a shorter text).
GTEST_TEST(Parallel, NoThreadFreesABlockAnotherThreadHolds) {
    const std::string holder = "int got;\nvoid hold(char* p, int me)\n{\npass(me);\ngot = strlen(p);\n}\n";
    // (the main code's call returns at once after the hold: its parameters are the other's by then)
    const std::string mineThenHold =
        "if (me == 0)\n{\ns = malloc(16);\nsprintf(s, \"%s\", \"abcdef\");\nhold(s, me);\nreturn;\n}\n";
    const std::string newShort = "s = malloc(16);\nsprintf(s, \"%s\", \"xy\");\nhand(0);\n";
    struct {
        const char* name;
        std::string script;
        int firstTurn;
    } cases[] = {
        {"replaced",
         holder + "void own(int me)\n{\nchar* s;\n" + mineThenHold + "if (me == 1)\n{\n" + newShort + "}\n}\n" +
             "parallel job()\n{\nwaitTurn(1);\nown(1);\n}\n" + ENTRIES + "void LOOP()\n{\njob();\nown(0);\n}\n",
         0},
        {"freed",
         holder + "void own(int me)\n{\nchar* s;\n" + mineThenHold + "if (me == 1)\n{\nfree(s);\n" + newShort + "}\n}\n" +
             "parallel job()\n{\nwaitTurn(1);\nown(1);\n}\n" + ENTRIES + "void LOOP()\n{\njob();\nown(0);\n}\n",
         0},
        {"restored",
         holder + "void rec(int n, int me)\n{\nchar* s;\n" + mineThenHold +
             "if (me == 1)\n{\nif (n > 0)\n{\ns = malloc(8);\nrec(n - 1, me);\n" + newShort + "}\nif (n == 0) pass(me);\n}\n}\n" +
             "parallel job()\n{\nwaitTurn(1);\nrec(1, 1);\n}\n" + ENTRIES + "void LOOP()\n{\njob();\nwaitTurn(0);\nrec(0, 0);\n}\n",
         1},
        // A char array's buffer: the other thread's call of itself keeps the caller's buffer in its
        // frame and works in a copy, which the holder takes; the frame takes the copy back at the
        // call's end and goes with the other thread, whose end the holder waits for (a start of
        // another parallel function in its slot collects it) before it reads.
        {"frame's buffer",
         "int got;\nvoid hold(char* p, int me)\n{\npass(me);\nwaitIdle();\nother();\ngot = strlen(p);\n}\n"
         "void arr(int n, int me)\n{\nchar w[16];\nif (me == 0)\n{\nsprintf(w, \"%s\", \"abcdef\");\nhold(w, me);\nreturn;\n}\n"
         "if (n > 0)\n{\narr(n - 1, me);\nhand(0);\n}\nif (n == 0) pass(me);\n}\n"
         "parallel job()\n{\nwaitTurn(1);\narr(1, 1);\n}\nparallel other()\n{\n}\n" + std::string(ENTRIES) +
             "void LOOP()\n{\njob();\nwaitTurn(0);\narr(0, 0);\n}\n",
         1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = c.firstTurn;
        ExpectInEveryMode(c.script, [first] { TEST_TURN = first; }, "got = 6\n");
    }
}

// A thread walking one program calls a function of a second program (a built-in runs the second's
// LOOP), whose parallel function frees the text block the calling thread holds in a parameter
// meanwhile: the calling thread is counted among the second program's walkers from that call on,
// so the block is kept until it has returned (it reads the text it wrote; the other thread's new
// block, which could take the freed one's place, holds a shorter one). The threads take turns.
// In the walk, bytecode and native code.
GTEST_TEST(Parallel, ACallIntoAnotherProgramCountsTheThreadAmongItsWalkers) {
    const std::string second =
        "int got;\nvoid hold(char* p, int me)\n{\npass(me);\ngot = strlen(p);\n}\n"
        "void own(int me)\n{\nchar* s;\nif (me == 0)\n{\ns = malloc(16);\nsprintf(s, \"%s\", \"abcdef\");\nhold(s, me);\n"
        "return;\n}\nif (me == 1)\n{\nfree(s);\ns = malloc(16);\nsprintf(s, \"%s\", \"xy\");\nhand(0);\n}\n}\n"
        "parallel job()\n{\nwaitTurn(1);\nown(1);\n}\n" +
        std::string(ENTRIES) + "void LOOP()\n{\njob();\nown(0);\n}\n";
    const std::string first = std::string(ENTRIES) + "void LOOP()\n{\ninOther();\n}\n";
    for (int mode = 0; mode < 3; mode++) {
        SCOPED_TRACE(mode);
        auto a = std::make_unique<Program>();  // (programs are too large for a test's stack twice)
        auto b = std::make_unique<Program>();
        auto m = CompileScriptAs(*a, first, mode == 2);
        ASSERT_TRUE(m.empty()) << Joined(m);
        m = CompileScriptAs(*b, second, mode == 2);
        ASSERT_TRUE(m.empty()) << Joined(m);
        if (mode == 0)
            for (Program* p : {a.get(), b.get()})
                for (Fonction* f = p->functions; f; f = f->next) f->FlowRelease();
        b->ReInit();
        TEST_TURN = 0;
        TEST_OTHER = b.get();
        const std::string out = RunScript(*a);
        b->WaitParallels();
        TEST_OTHER = nullptr;
        EXPECT_EQ(out, "");
        EXPECT_EQ(GlobalsText(*b), "got = 6\n");
    }
}
