// Whole functions as flow code (their loops, branches, breaks and returns joined into one
// routine): programs of the shapes C programmers write give their values as bytecode and as
// native code; faults, errors and the progress hook stop and report where the walk does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "script/bytecode.h"
#include "script/flow.h"
#include "script/fonction.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/tests/scriptrun.h"
#include "script/tests/scripttest.h"

namespace {

const char* const ENTRIES = "void OPEN()\n{\n}\nvoid CLOSE()\n{\n}\n";

// The output and final globals of one run of LOOP compiled with bytecode or native code.
std::string RunFlow(const std::string& source, bool native) {
    Program p;
    std::vector<std::string> m = CompileScriptAs(p, source + ENTRIES, native);
    if (!m.empty()) return "compile:\n" + Joined(m);
    return RunScript(p, 1);
}

struct Case {
    const char* source;
    const char* expected;
};

const Case PROGRAMS[] = {
    // nested loops with breaks: a break leaves the innermost loop (a break in a while inside a for
    // leaves the while only); a fast loop that ends leaves its variable at the last value it ran with
    {"int s, t, k, u, i, j, c;\nvoid LOOP()\n{\ns = 0;\nfor (i = 0; i < 10; i++)\n{\nfor (j = 0; j < 10; j++)\n{\n"
     "if (j > i)\n{\nbreak;\n}\ns = s + j;\n}\n}\nt = 0;\nk = 0;\nwhile (k < 100)\n{\nk = k + 7;\nif (k > 50) break;\n"
     "t = t + 1;\n}\nu = 0;\nfor (c = 0; c < 5; c++)\n{\nj = 0;\nwhile (j < 10)\n{\nj++;\nif (j == 3)\n{\nbreak;\n}\n"
     "u = u + 1;\n}\nu = u + 100;\n}\n}\n",
     "s = 165\nt = 7\nk = 56\nu = 510\ni = 9\nj = 3\nc = 4\n"},
    // early returns from loops and branches, recursion in expressions and as a statement, locals
    // kept across recursive calls, script calls inside if, while and for conditions
    {"int a[10];\nint r1, r2, r3, r4, r5, r6, hits;\nfloat f1;\n"
     "int find(int v)\n{\nint q;\nfor (q = 0; q < 10; q++)\n{\nif (a[q] == v)\n{\nreturn q;\n}\n}\nreturn -1;\n}\n"
     "int fib(int n)\n{\nif (n < 2) return n;\nreturn fib(n - 1) + fib(n - 2);\n}\n"
     "int depthSum(int n)\n{\nint loc;\nloc = n * 2;\nif (n == 0) return 0;\nreturn loc + depthSum(n - 1);\n}\n"
     "void countdown(int n)\n{\nif (n > 0)\n{\nhits = hits + 1;\ncountdown(n - 1);\n}\n}\n"
     "int firstSquareOver(int lim)\n{\nint q;\nq = 0;\nwhile (q < 100)\n{\nif (q * q > lim) return q;\nq++;\n}\nreturn 100;\n}\n"
     "void LOOP()\n{\nint i;\nfor (i = 0; i < 10; i++)\n{\na[i] = i * 3;\n}\nr1 = find(12);\nr2 = find(13);\n"
     "r3 = fib(15);\nr4 = depthSum(10);\nhits = 0;\ncountdown(7);\nr5 = firstSquareOver(50);\nr6 = 0;\n"
     "if (fib(6) == 8 && find(27) == 9)\n{\nr6 = 1;\n}\nwhile (fib(r6) < 20)\n{\nr6++;\n}\nf1 = 0;\n"
     "for (i = 0; i < firstSquareOver(10); i++)\n{\nf1 = f1 + 0.5;\n}\n}\n",
     "a = 0 3 6 9 12 15 18 21 24 27\nr1 = 4\nr2 = -1\nr3 = 610\nr4 = 110\nr5 = 8\nr6 = 8\nhits = 7\nf1 = 2\n"},
    // float and int mixed: compound stores into ints go through floats, division is a float
    // division, a float compared to a float for == takes the right side truncated
    {"int n1, n2, n3, n4, n5;\nfloat x1, x2, x3, x4;\nvoid LOOP()\n{\nint i;\nn1 = 0;\nfor (i = 0; i < 10; i++)\n{\n"
     "n1 += 0.75;\n}\nn2 = 7;\nn2 -= 2.5;\nx1 = 1;\nwhile (x1 < 100)\n{\nx1 = x1 * 1.5;\n}\nx2 = 0;\n"
     "for (i = 0; i < 5; i++)\n{\nx2 = x2 + i / 2;\n}\nn3 = 0;\nfor (i = 0; i < 6; i++)\n{\nif (i % 2 == 0)\n{\n"
     "n3 = n3 + i;\n}\nelse\n{\nn3 = n3 - 1;\n}\n}\nx3 = 3.7;\nn4 = 0;\nif (x3 == 3.7)\n{\nn4 = 1;\n}\nif (x3 >= 3)\n{\n"
     "n4 = n4 + 10;\n}\nn5 = 0;\nx4 = 0.25;\nwhile (x4 < 2.5)\n{\nx4 = x4 + 0.5;\nn5++;\n}\nn5 = n5 * 7 / 2;\n}\n",
     "n1 = 0\nn2 = 4\nn3 = 3\nn4 = 10\nn5 = 17\nx1 = 129.746338\nx2 = 5\nx3 = 3.70000005\nx4 = 2.75\n"},
    // for loops of every head: a falling step, a fixed bound the body moves, a bound computed at
    // each turn, a switch with a falling-through case inside a loop, a break out of the loop
    {"int s1, s2, s3, s4, m, i, j;\nvoid LOOP()\n{\ns1 = 0;\nfor (i = 10; i > 0; i -= 3)\n{\ns1 = s1 + i;\n}\ns2 = 0;\n"
     "m = 5;\nfor (j = 0; j < m; j++)\n{\nm = m + 1;\ns2 = s2 + j;\n}\ns3 = 0;\nfor (i = 0; i < m - 4; i++)\n{\n"
     "s3 = s3 + i;\nm = m - 1;\n}\ns4 = 0;\nfor (i = 0; i < 6; i++)\n{\nswitch (i)\n{\ncase 1:\ns4 = s4 + 10;\nbreak;\n"
     "case 3:\ns4 = s4 + 100;\ncase 4:\ns4 = s4 + 1000;\nbreak;\n}\nif (i == 4) break;\n}\n}\n",
     "s1 = 22\ns2 = 10\ns3 = 3\ns4 = 2110\nm = 7\ni = 4\nj = 4\n"},
    // conditions of while loops: && and || stop early (no fault past a false left side), nested
    // whiles, a do-nothing loop, a loop never entered
    {"int t[4];\nint k, n, q, z;\nvoid LOOP()\n{\nt[0] = 3;\nt[1] = 2;\nt[2] = 1;\nt[3] = 5;\nk = 0;\n"
     "while (k < 4 && t[k] > 0)\n{\nk++;\n}\nn = 0;\nwhile (n >= 0 && (n < 3 || t[n] == 7))\n{\nq = 0;\n"
     "while (q < n)\n{\nq++;\nz = z + q;\n}\nn++;\n}\nwhile (k < 0)\n{\nz = -1;\n}\n}\n",
     "t = 3 2 1 5\nk = 4\nn = 3\nq = 2\nz = 4\n"},
    // loops whose variables stay in registers while they turn: int sums past 2^24 and an int
    // past its range (float arithmetic truncated), several variables feeding each other,
    // remainders and quotients by powers of two of negative values, a loop never entered, the
    // values read after the loop and by the next loop
    {"int s, q, m, e, w, i, j;\nfloat x, y = 0.25, h;\nvoid LOOP()\n{\ns = 0;\nfor (i = 0; i < 200; i++)\n{\n"
     "for (j = 0; j < 200; j++)\n{\ns = s + i * j;\n}\n}\nx = 0;\nfor (i = 0; i < 50; i++)\n{\nfor (j = 0; j < 50; j++)\n{\n"
     "x = x + y * j - i * 0.5;\nh = x / 8 + h * 0.5;\n}\n}\nq = 1;\nfor (i = 0; i < 40; i++)\n{\nq = q * 3 + 0.5;\n}\n"
     "m = 0;\nfor (i = -20; i < 20; i++)\n{\nm = m + i % 4 + i % (-8) + i / 4 + i / (-0.5);\n}\ne = 5;\n"
     "for (i = 0; i < 0; i++)\n{\ne = e * 2.5;\n}\nw = 0;\nfor (i = 0; i < 10; i++)\n{\nw = w + s % 1024 - 0.5;\n"
     "s = s - w * 0.25;\n}\n}\n",
     "s = 396004224\nq = -2147483648\nm = 16\ne = 5\nw = 5462\ni = 9\nj = 49\nx = -15312.5\ny = 0.25\nh = -3825\n"},
    // ifs on computed sides, each comparison jumping on its own flags: floats on either side of
    // each other, equal, and a NaN (below and at most anything, equal to nothing), ints, == on
    // floats taking both sides truncated, && with || on its right
    {"int c1, c2, c3, c4, c5, c6, c7, c8, i;\nfloat a, b;\nvoid LOOP()\n{\nfor (i = 0; i < 9; i++)\n{\na = i * 0.5 - 1;\n"
     "b = 1 - (i % 3) * 0.5;\nif (i == 8)\n{\na = (a - a) / (i - i);\n}\nif (a * 2 > b + b)\n{\nc1++;\n}\n"
     "if (a * 2 >= b + b)\n{\nc2++;\n}\nif (a * 2 < b + b)\n{\nc3++;\n}\nif (a * 2 <= b + b)\n{\nc4++;\n}\n"
     "if (a * 2 == b + b)\n{\nc5++;\n}\nif (a * 2 != b + b)\n{\nc6++;\n}\nif (i % 4 == i / 2)\n{\nc7++;\n}\n"
     "if (a * 2 > b + b && i % 2 == 0 || i % 4 == 3)\n{\nc8++;\n}\n}\n}\n",
     "c1 = 4\nc2 = 5\nc3 = 4\nc4 = 5\nc5 = 1\nc6 = 8\nc7 = 2\nc8 = 3\ni = 8\na = -nan\nb = 0\n"},
    // a for condition that does not test the loop variable itself is tested as written
    {"int t[4];\nint i, z;\nvoid LOOP()\n{\nt[0] = 3;\nt[1] = 2;\nt[2] = 9;\nfor (i = 0; t[i] < 5; i++)\n{\n"
     "z = z + 10;\n}\n}\n",
     "t = 3 2 9 0\ni = 2\nz = 20\n"},
};

}  // namespace

GTEST_TEST(Flow, ProgramsGiveTheirValuesInEveryBackEnd) {
    for (const Case& c : PROGRAMS) {
        EXPECT_EQ(RunFlow(c.source, false), c.expected) << "bytecode:\n" << c.source;
        EXPECT_EQ(RunFlow(c.source, true), c.expected) << "native:\n" << c.source;
    }
}

// A fault or an error in any part of a loop (its conditions, its body's runs, conditions and
// stores, a built-in, a called function) stops the run where the walk stops it: the same report
// at the same statement and the same values, compiled either way.
GTEST_TEST(Flow, FaultsAndErrorsStopWhereTheWalkStops) {
    const std::string G = "int t[4];\nint i, k, r, q, s;\nfloat f;\nint get(int j)\n{\nreturn t[j];\n}\n";
    const char* const cases[] = {
        "k = 0;\nwhile (k < 9 && t[k] >= 0)\n{\nk++;\n}\n",      // the condition at the loop's end
        "k = 6;\nwhile (t[k] >= 0)\n{\nk++;\n}\n",               // at its head
        "for (i = 0; t[i] < 100; i++)\n{\ns = s + 1;\n}\n",      // a for condition at the loop's end
        "for (i = 5; t[i] > 0; i++)\n{\ns = s + 1;\n}\n",        // at its head
        "for (i = 0; i < 9; i++)\n{\nr += t[i];\n}\n",           // a compound store's value
        "for (i = 0; i < 9; i++)\n{\nif (t[i] >= 0)\n{\ns = s + 2;\n}\n}\n",  // an if
        "for (i = 0; i < 9; i++)\n{\nt[i] = i;\nr = r + i;\n}\n",  // a run
        "k = 0;\nwhile (k < 9)\n{\nk++;\nq = fail();\nr = k;\n}\n",  // a built-in's error
        "for (i = 0; i < 9; i++)\n{\nr = get(i);\nf = f + 0.5;\n}\n",  // a called function's fault
        "for (i = 0; i < 3; i++)\n{\nfor (k = 0; k < 9; k++)\n{\nif (k == 4) break;\nr = r + t[k];\n}\n}\nr = t[i + 3];\n",
    };
    for (const char* c : cases) {
        std::string src = G + "void LOOP()\n{\n" + c + "}\n";
        std::string byBytecode = RunFlow(src, false), byNative = RunFlow(src, true);
        EXPECT_EQ(byBytecode, byNative) << c;
        EXPECT_NE(byNative.find("error: "), std::string::npos) << c << byNative;
    }
}

namespace {
std::vector<float> progressSeen;
void recordProgress(float v) { progressSeen.push_back(v); }

std::vector<float> Progress(const std::string& loop, bool native) {
    progressSeen.clear();
    HOOK = recordProgress;
    RunFlow("int a, i, k, n = 4;\nint t[4];\nvoid LOOP()\n{\n" + loop + "}\n", native);
    HOOK = nullptr;
    return progressSeen;
}
}  // namespace

// The progress hook, once a built-in sets it, is called after every statement, inside loops and
// branches too, with the statement where the walk goes on.
GTEST_TEST(Flow, ProgressHookAfterEveryStatement) {
    const char* const cases[] = {
        "for (i = 0; i < n; i++)\n{\nhook(i - 2);\nif (i > 2)\n{\na = a + 1;\n}\nelse\n{\na = a - 1;\n}\n}\n",
        "k = 0;\nwhile (k < 5)\n{\nk++;\nif (k == 2) hook(0);\nfor (i = 0; i < 2; i++)\n{\nt[i] = k;\n}\n}\n",
        "hook(0);\nfor (i = 0; i < 3; i++)\n{\nif (i == 1) break;\na = i;\n}\n",
    };
    for (const char* c : cases) {
        std::vector<float> bytecode = Progress(c, false);
        EXPECT_GT(bytecode.size(), 4u) << c;
        EXPECT_EQ(bytecode, Progress(c, true)) << c;
    }
}

// Loops whose statements all have flow code are flow code whole: the walk enters them at their
// head and never inside; a loop holding a switch is turned by the walk, which enters the flow
// code of its body's statements.
GTEST_TEST(Flow, LoopsBecomeFlowCode) {
    SCRIPT_PROG_USE_BYTECODE = 0;
    Program p;
    std::vector<std::string> m = CompileScript(
        p, std::string("int x, s, i;\n") + ENTRIES +
               "void LOOP()\n{\nx = 27;\nwhile (x != 1)\n{\nif (x % 2 == 0)\n{\nx = x / 2;\n}\nelse\n{\nx = 3 * x + 1;\n}\n"
               "s++;\n}\nfor (i = 0; i < 3; i++)\n{\nswitch (i)\n{\ncase 1:\ns = s + 1;\n}\ns = s * 2;\n}\n}\n");
    SCRIPT_PROG_USE_BYTECODE = 1;
    ASSERT_TRUE(m.empty()) << Joined(m);
    Fonction* f = p.loopFunction;
    ASSERT_NE(f->flowEntry, nullptr);
    std::vector<int> kinds, entered;
    for (int i = 0; i < f->nbStatements; i++) {
        kinds.push_back(f->statements[i].statementKind);
        entered.push_back(f->flowEntry[i] >= 0);
    }
    // x = 27; while; if; x = x / 2; else; x = 3 * x + 1; end if; s++; end while; for; switch; case;
    // s = s + 1; end switch; s = s * 2; next
    ASSERT_EQ(kinds, (std::vector<int>{TYPE_OPGENERATED, TYPE_WHILEQ, TYPE_CONDITIONCODE, TYPE_OPGENERATED, TYPE_ELSE,
                                       TYPE_OPGENERATED, TYPE_FINCONDITION, TYPE_OPERATION, TYPE_ENDWHILEQ,
                                       TYPE_FORFASTFIXED, TYPE_SWITCH, TYPE_CASE, TYPE_OPGENERATED, TYPE_ENDSWITCH,
                                       TYPE_OPGENERATED, TYPE_NEXTFASTFIXED}));
    EXPECT_EQ(entered, (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0}));
    EXPECT_EQ(RunScript(p, 1), "x = 1\ns = 892\ni = 2\n");
}

// Functions that call themselves inside their own arguments (tak, Ackermann's function, a local
// kept across both calls, float values), run by the walk alone, as bytecode and as native code:
// the same values; their returns are flow code. Past the frames, the walk saves a call's frame
// before it computes the arguments, so calls in them run one frame deeper: the error comes at the
// same call, with the same count of calls made and the same report.
GTEST_TEST(Flow, SelfCallsInArgumentsGiveTheWalksValues) {
    const std::string G = "int r1, r2, r3, r4, r5, hits;\nfloat x1;\n";
    const std::string F =
        "int tak(int x, int y, int z)\n{\nif (y < x) return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y));\n"
        "return z;\n}\n"
        "int ack(int m, int n)\n{\nif (m == 0) return n + 1;\nif (n == 0) return ack(m - 1, 1);\n"
        "return ack(m - 1, ack(m, n - 1));\n}\n"
        "int kept(int n)\n{\nint loc;\nloc = n * 3;\nif (n == 0) return 0;\nreturn kept(kept(n - 1) % n) + loc;\n}\n"
        "float fm(float v, int n)\n{\nif (n <= 0) return v;\nreturn fm(fm(v * 0.5, n - 1) + n, n - 2) * 0.75;\n}\n";
    // a recursion that nests two frames a level in the walk (the inner call inside the outer's
    // arguments): past 256 frames at 150 levels, not at 12
    const std::string D = "int deep(int n)\n{\nhits = hits + 1;\nif (n == 0) return 0;\nreturn deep(deep(n - 1) * 0) + 1;\n}\n";
    struct Run {
        const char* loop;
        const char* expected;  // null: the walk's error
    } const runs[] = {
        {"r1 = tak(18, 12, 6);\nr2 = tak(12, 8, 4) * 10 + tak(9, 3, 0);\nr3 = ack(2, 3) * 1000 + ack(3, 3);\n"
         "r4 = kept(11);\nx1 = fm(100, 5);\n",
         "r1 = 7\nr2 = 51\nr3 = 9061\nr4 = 36\nr5 = 0\nhits = 0\nx1 = 1.59698391\n"},
        {"hits = 0;\nr5 = deep(12);\n", "r1 = 0\nr2 = 0\nr3 = 0\nr4 = 0\nr5 = 1\nhits = 25\nx1 = 0\n"},
        {"hits = 0;\nr5 = deep(150);\n", nullptr},
    };
    for (const Run& r : runs) {
        const std::string src = G + F + D + "void LOOP()\n{\n" + r.loop + "}\n";
        std::string walked;
        {
            Program p;
            std::vector<std::string> m = CompileScript(p, src + ENTRIES);
            ASSERT_TRUE(m.empty()) << Joined(m);
            for (Fonction* f = p.functions; f; f = f->next) f->FlowRelease();
            walked = RunScript(p, 1);
        }
        if (r.expected) EXPECT_EQ(walked, r.expected) << r.loop;
        else EXPECT_NE(walked.find("error: Recursion too deep."), std::string::npos) << walked;
        EXPECT_EQ(RunFlow(src, false), walked) << "bytecode:\n" << r.loop;
        EXPECT_EQ(RunFlow(src, true), walked) << "native:\n" << r.loop;
    }
    for (bool native : {false, true}) {
        Program p;
        std::vector<std::string> m = CompileScriptAs(p, G + F + D + "void LOOP()\n{\n}\n" + ENTRIES, native);
        ASSERT_TRUE(m.empty()) << Joined(m);
        int returns = 0;
        for (Fonction* f = p.functions; f; f = f->next) {
            if (!f->name || f->nbStatements <= 0 || !strchr("tackfd", f->name[0])) continue;
            EXPECT_NE(f->flowEntry, nullptr) << f->name;
            for (int i = 0; i < f->nbStatements; i++)
                if (f->statements[i].statementKind == TYPE_RETOUR) {
                    returns++;
                    EXPECT_TRUE(FlowReturnCodeable(f, f->statements[i])) << f->name << " " << i;
                }
        }
        EXPECT_EQ(returns, 11) << native;
    }
}

// Calls of a function of its own made in place by the interpreter: several int and float
// parameters given in other orders, a parameter passed in its own place, calls in argument
// position, int and float evaluations of the same function (returns of a moved parameter, an int
// one as a float and a float one truncated), locals kept; past the frames and at a fault in the
// deepest call, the walk's report: its error, lines and functions, and the globals.
GTEST_TEST(Flow, SelfCallsInPlaceGiveTheWalksValuesAndReports) {
    const std::string G = "int t[4];\nint r1, r2, r3, r4, hits;\nfloat x1, x2;\n";
    const std::string F =
        "int rot(int a, float b, int c, int d)\n{\nhits = hits + 1;\nif (a <= 0) return c * 100 + d;\n"
        "return rot(a - 1, b, d, c) + rot(a - 2, b * 0.5, c, d + 1);\n}\n"
        "float mix(float v, int n, float w)\n{\nint loc;\nloc = n * 2;\nif (n <= 0) return w;\n"
        "return mix(w, n - 1, mix(v + loc, n - 2, v)) + loc;\n}\n"
        "int pass(int x, int y, int z)\n{\nif (x <= 0) return z;\nreturn pass(x - 1, pass(x - 1, y, z + 1), z);\n}\n"
        "float same(float v, int n)\n{\nif (n <= 0) return v;\nreturn same(v, n - 1);\n}\n"
        "int at(int j, int n, int k)\n{\nif (n == 0) return t[j];\nreturn at(j + k, n - 1, k) + 1;\n}\n"
        "int lin(int a, float b, int c)\n{\nhits = hits + 1;\nif (a <= 0) return c;\nreturn lin(a - 1, b * 0.5, lin(0, b, c + 1));\n}\n"
        // functions whose flow code calls nothing else: their self calls write the walk's
        // bookkeeping only when something reads it (a statement of the walk, an error, the caller)
        "int deep(int n)\n{\nif (n <= 0) return 0;\nreturn deep(n - 1) + 1;\n}\n"
        "int sw(int n)\n{\nif (n <= 0) return 0;\nif (n > 10) return sw(n - 1);\nswitch (n)\n{\ncase 2:\nreturn 20;\n}\n"
        "return sw(n - 1) + 1;\n}\n"
        // entered again after a statement of the walk that called another function
        "int pk(int n)\n{\nreturn n * 2;\n}\n"
        "int sv(int n, int k)\n{\nif (n <= 0) return k;\nif (k > 0) return sv(n - 1, k);\nif (k < 0)\n{\n"
        "switch (n)\n{\ncase 50:\nreturn 1;\n}\nreturn 3;\n}\nswitch (pk(n))\n{\ncase 1:\nreturn 1;\n}\n"
        "if (n == 4) return sv(n - 1, 6);\nreturn sv(n - 1, 5) + sv(n, -1);\n}\n"
        // calls whose value is the caller's return, one with a call in its arguments
        "int tl(int a, int b)\n{\nif (a <= 0) return b;\nreturn tl(a - 1, b + 1);\n}\n"
        "int tf(int a, int b)\n{\nif (a <= 0) return b;\nif (a > 2) return tf(a - 1, tf(a - 3, b) + 1);\n"
        "return tf(a - 1, b + a);\n}\n"
        // a variable argument before a call in the arguments: its value before that call
        "int gw(int n, int g, int u)\n{\nhits = hits + 1;\nif (n <= 0) return g * 10 + u;\n"
        "return gw(n - 1, hits, gw(n - 1, 0, 0));\n}\n";
    struct Run {
        const char* loop;
        const char* expected;  // null: an error, the same in every back end
    } const runs[] = {
        {"hits = 0;\nr1 = rot(6, 2.5, 3, 4);\nx1 = mix(1.5, 6, 0.25);\nr2 = mix(1.5, 6, 0.25);\n"
         "r3 = pass(5, 1, 2) * 10 + pass(0, 1, 9);\nx2 = same(7.75, 4);\nr4 = same(7.75, 4);\n",
         "t = 0 0 0 0\nr1 = 8303\nr2 = 80\nr3 = 29\nr4 = 7\nhits = 41\nx1 = 80.25\nx2 = 7.75\n"},
        {"hits = 0;\nr1 = lin(300, 1, 2);\nr2 = 5;\n", nullptr},
        {"r1 = at(0, 6, 1);\nr2 = 5;\n", nullptr},
        {"r1 = deep(200);\nr2 = sw(5) * 100 + sw(13);\nr3 = t[deep(3) - 3] + deep(2);\n",
         "t = 0 0 0 0\nr1 = 200\nr2 = 2328\nr3 = 2\nr4 = 0\nhits = 0\nx1 = 0\nx2 = 0\n"},
        {"r1 = deep(300);\nr2 = 5;\n", nullptr},  // too deep at a call not in arguments
        {"r1 = deep(5);\nr2 = t[deep(4) + 1];\nr3 = 5;\n", nullptr},  // a fault in the caller after them
        {"r1 = sw(6);\nr2 = t[sw(12)];\n", nullptr},  // after calls that went on in the walk
        {"r2 = 1;\nr1 = sv(4, 0);\n", "t = 0 0 0 0\nr1 = 6\nr2 = 1\nr3 = 0\nr4 = 0\nhits = 0\nx1 = 0\nx2 = 0\n"},
        {"r2 = 1;\nr1 = sv(3, 0);\n", "t = 0 0 0 0\nr1 = 8\nr2 = 1\nr3 = 0\nr4 = 0\nhits = 0\nx1 = 0\nx2 = 0\n"},
        {"r1 = tl(3, 10);\nr2 = tf(9, 1);\nr3 = tl(0, 4) + tf(1, 2);\n",
         "t = 0 0 0 0\nr1 = 13\nr2 = 50\nr3 = 7\nr4 = 0\nhits = 0\nx1 = 0\nx2 = 0\n"},
        {"hits = 0;\nr1 = gw(3, 0, 0);\nr2 = tl(0, 5);\n",
         "t = 0 0 0 0\nr1 = 130\nr2 = 5\nr3 = 0\nr4 = 0\nhits = 15\nx1 = 0\nx2 = 0\n"},
        {"r1 = tl(300, 0);\nr2 = 5;\n", nullptr},  // too deep through them
        {"r1 = tf(400, 0);\nr2 = 5;\n", nullptr},
    };
    for (const Run& r : runs) {
        const std::string src = G + F + "void LOOP()\n{\n" + r.loop + "}\n" + ENTRIES;
        std::string reports[3];
        for (int mode = 0; mode < 3; mode++) {  // the walk, bytecode, native code
            SCRIPT_PROG_USE_BYTECODE = mode == 2 ? 0 : 1;
            Program p;
            std::vector<std::string> m = CompileScript(p, src);
            SCRIPT_PROG_USE_BYTECODE = 1;
            ASSERT_TRUE(m.empty()) << Joined(m);
            if (mode == 0)
                for (Fonction* f = p.functions; f; f = f->next) f->FlowRelease();
            // every run from the same bookkeeping (names of earlier programs would be freed)
            ClearScriptRuntimeError();
            SCRIPT_RUNTIME_ERROR_FN = nullptr;
            SCRIPT_RUNTIME_ERROR_FN_CALLED = nullptr;
            SCRIPT_RUNTIME_ERROR_FN_PREV = nullptr;
            SCRIPT_RUNTIME_ERROR_LINE = 0;
            SCRIPT_RUNTIME_ERROR_LINE_PREV = 0;
            p.ReInit();
            testing::internal::CaptureStdout();
            p.loopFunction->floatExecute(nullptr, nullptr);
            std::string out = testing::internal::GetCapturedStdout();
            auto name = [](const char* n) { return std::string(n ? n : "-"); };
            reports[mode] = name(SCRIPT_RUNTIME_ERROR.load()) + " fn " + name(SCRIPT_RUNTIME_ERROR_FN.load()) + " called " +
                            name(SCRIPT_RUNTIME_ERROR_FN_CALLED.load()) + " prev " + name(SCRIPT_RUNTIME_ERROR_FN_PREV.load()) +
                            " line " + std::to_string(SCRIPT_RUNTIME_ERROR_LINE.load()) + " prev " +
                            std::to_string(SCRIPT_RUNTIME_ERROR_LINE_PREV.load()) + " bounds " +
                            std::to_string(SCRIPT_RUNTIME_ERROR_BOUNDS.load()) + " at " +
                            std::to_string(SCRIPT_RUNTIME_ERROR_LINE_PREV_BOUNDS.load()) + "\n" + GlobalsText(p) + out;
            ClearScriptRuntimeError();
            SCRIPT_RUNTIME_ERROR_FN = nullptr;  // the program's names go with it
            SCRIPT_RUNTIME_ERROR_FN_CALLED = nullptr;
            SCRIPT_RUNTIME_ERROR_FN_PREV = nullptr;
        }
        if (r.expected) EXPECT_EQ(reports[0].substr(reports[0].find('\n') + 1), r.expected) << r.loop;
        else EXPECT_EQ(reports[0].find("- fn"), std::string::npos) << reports[0];
        EXPECT_EQ(reports[1], reports[0]) << "bytecode:\n" << r.loop;
        EXPECT_EQ(reports[2], reports[0]) << "native:\n" << r.loop;
    }
}

// Calls of script functions inside the values of returns (made in place by flow code): the
// values of int and float evaluations, recursion to the frame and nesting limits, a callee that
// faults, raises an error, or hands its walk a statement of its own (a switch) all come out as the
// walk's calls make them.
GTEST_TEST(Flow, CallsInReturnsGiveTheWalksValues) {
    const Case calls[] = {
        // float and int evaluations of the same recursive function, int and float parameters
        {"int t[8];\nint r1, r2, r3;\nfloat x1;\n"
         "float half(float v, int n)\n{\nif (n == 0) return v;\nreturn half(v * 0.5, n - 1) + n;\n}\n"
         "int tri(int n)\n{\nif (n < 1) return 0;\nreturn tri(n - 1) + n;\n}\n"
         "void LOOP()\n{\nint i;\nfor (i = 0; i < 8; i++)\n{\nt[i] = i * 10;\n}\nx1 = half(100, 5);\nr1 = tri(6);\n"
         "r2 = t[tri(3) - 2];\nr3 = tri(3) / 4;\n}\n",
         "t = 0 10 20 30 40 50 60 70\nr1 = 21\nr2 = 40\nr3 = 1\nx1 = 18.125\n"},
        // a callee whose walk goes on past its flow code (a switch), and mutual recursion
        {"int r1, r2;\nint pick(int n)\n{\nswitch (n)\n{\ncase 1:\nreturn 10;\ncase 2:\nreturn 20;\n}\nreturn n;\n}\n"
         "int sum(int n)\n{\nif (n <= 0) return 0;\nreturn pick(n) + sum(n - 1);\n}\n"
         "int even(int n)\n{\nif (n == 0) return 1;\nreturn odd(n - 1);\n}\nint odd(int n)\n{\nif (n == 0) return 0;\nreturn even(n - 1);\n}\n"
         "void LOOP()\n{\nr1 = sum(4);\nr2 = even(7) * 10 + odd(7);\n}\n",
         "r1 = 37\nr2 = 1\n"},
    };
    for (const Case& c : calls) {
        EXPECT_EQ(RunFlow(c.source, false), c.expected) << "bytecode:\n" << c.source;
        EXPECT_EQ(RunFlow(c.source, true), c.expected) << "native:\n" << c.source;
    }
    const std::string G = "int t[4];\nint r, hits;\n";
    const char* const stops[] = {
        // past the 256 frames of a recursive function, past the walk's nestings
        "int down(int n)\n{\nhits = hits + 1;\nif (n == 0) return 0;\nreturn down(n - 1) + 1;\n}\nvoid LOOP()\n{\nr = down(300);\n}\n",
        "int ping(int n)\n{\nif (n == 0) return 0;\nreturn pong(n - 1) + 1;\n}\nint pong(int n)\n{\nif (n == 0) return 0;\nreturn ping(n - 1) + 1;\n}\n"
        "void LOOP()\n{\nr = ping(1500);\n}\n",
        // a fault in a callee, an error a callee raises before the next call
        "int get(int j)\n{\nreturn t[j];\n}\nint two(int j)\n{\nreturn get(j) + get(j + 1);\n}\nvoid LOOP()\n{\nr = two(3);\nhits = 1;\n}\n",
        "int bad(int j)\n{\nfail();\nreturn j;\n}\nint both(int j)\n{\nreturn bad(j) + bad(j + 1);\n}\nvoid LOOP()\n{\nr = both(1);\n}\n",
    };
    for (const char* c : stops) {
        std::string src = G + c;
        std::string byBytecode = RunFlow(src, false), byNative = RunFlow(src, true);
        EXPECT_EQ(byBytecode, byNative) << c;
        EXPECT_NE(byNative.find("error: "), std::string::npos) << c << byNative;
    }
}

// A statement whose calls of script functions end in a run-time error (frames used up by a
// recursion or by functions calling each other, a fault or an error in a callee) stores nothing:
// its target, an element it names, a variable it adds to and a loop's variable it starts keep
// their values, in the walk, bytecode and native code.
GTEST_TEST(Flow, FailedCallsLeaveTheirTargets) {
    const std::string G = "int r = 7, s = 8;\nint t[3] = {1,2,3};\nfloat x = 2.5;\n";
    const std::string F =
        "int down(int n)\n{\nif (n <= 0) return 0;\nreturn down(n - 1) + 1;\n}\n"
        "float fdown(float v, int n)\n{\nif (n <= 0) return v;\nreturn fdown(v + 0.5, n - 1);\n}\n"
        "int ping(int n)\n{\nif (n <= 0) return 0;\nreturn pong(n - 1) + 1;\n}\n"
        "int pong(int n)\n{\nreturn ping(n) + 1;\n}\n"
        "int read(int i)\n{\nreturn t[i];\n}\n"
        "int bad()\n{\nfail();\nreturn 5;\n}\n"
        "int arg(int a)\n{\nreturn a;\n}\n"
        "void put()\n{\ns = down(1000);\n}\n";
    const char* const loops[] = {
        "r = down(1000);\n", "x = down(1000);\n", "x = fdown(1, 1000);\n", "r = fdown(1, 1000);\n",
        "r += down(1000);\n", "x -= down(1000);\n", "t[1] = down(1000);\n", "t[down(1000) % 3] = 9;\n",
        "r = down(1000) * 2 + s;\n", "r = ping(1000);\n", "r = read(5);\n", "r = bad() + 1;\n", "put();\n", "r = arg(down(1000));\n", "r = 1;\nr = down(1000);\n",
        "for (r = down(1000); r < s; r++)\n{\ns = 1;\n}\n", "for (r = down(1000); r <= s; r++)\n{\ns = 1;\n}\n",
        "for (r = down(1000) + 1; r < 9; r++)\n{\ns = 1;\n}\n"};
    for (const char* loop : loops) {
        const std::string src = G + F + "void LOOP()\n{\n" + loop + "}\n";
        for (int mode = 0; mode < 3; mode++) {  // the walk, bytecode, native code
            Program p;
            std::vector<std::string> m = CompileScriptAs(p, src + ENTRIES, mode == 2);
            ASSERT_TRUE(m.empty()) << Joined(m);
            if (mode == 0) {
                for (Fonction* f = p.functions; f; f = f->next) f->FlowRelease();
                for (Fonction* f : {p.openFunction, p.loopFunction, p.closeFunction}) f->FlowRelease();
            }
            const std::string out = RunScript(p, 1);
            const size_t error = out.find("error: ");
            ASSERT_NE(error, std::string::npos) << mode << " " << loop << out;
            const std::string globals = out.substr(out.find('\n', error) + 1);
            EXPECT_EQ(globals, strncmp(loop, "r = 1;", 6) == 0 ? "r = 1\ns = 8\nt = 1 2 3\nx = 2.5\n"
                                                              : "r = 7\ns = 8\nt = 1 2 3\nx = 2.5\n")
                << "mode " << mode << ": " << loop;
        }
    }
}

// A built-in whose failure raises a run-time error stops the function at its own statement, also
// where consecutive coded statements run as one block: the statements after it in the block do
// not run (its own target takes the built-in's answer, as outside a block), in the walk, bytecode and
// native code; the error names the statement after the failing one.
GTEST_TEST(Flow, FailingBuiltInsEndTheirRuns) {
    const std::string G = "int r, s, q, i, k;\nfloat x;\n";
    const Case cases[] = {
        // first, middle and last statement of a run
        {"q = same(5) + fail();\nr = 1;\ns = 2;\n", "LOOP[1]: Test failure.\nr = 0\ns = 0\nq = 5\ni = 0\nk = 0\nx = 0\n"},
        {"r = 1;\nq = same(5) + fail();\ns = 2;\nx = 1.5;\n",
         "LOOP[2]: Test failure.\nr = 1\ns = 0\nq = 5\ni = 0\nk = 0\nx = 0\n"},
        {"r = 1;\ns = 2;\nq = same(5) + fail();\nif (r < 0)\n{\n}\nk = 3;\n",
         "LOOP[3]: Test failure.\nr = 1\ns = 2\nq = 5\ni = 0\nk = 0\nx = 0\n"},
        // deep in an expression, as a float, as an argument of a built-in call of the run
        {"r = 1;\nx = r * 2.5 + same(1 + same(2) * fail());\ns = 2;\n",
         "LOOP[2]: Test failure.\nr = 1\ns = 0\nq = 0\ni = 0\nk = 0\nx = 3.5\n"},
        {"r = 1;\nprint(same(fail()));\ns = 2;\nprint(s);\n", "0\nLOOP[2]: Test failure.\nr = 1\ns = 0\nq = 0\ni = 0\nk = 0\nx = 0\n"},
        // in a loop body, amid it and at its end: the loop stops in its first turn
        {"for (i = 0; i < 5; i++)\n{\nr = r + 1;\nq = fail();\ns = s + 1;\n}\nk = 1;\n",
         "LOOP[3]: Test failure.\nr = 1\ns = 0\nq = 0\ni = 0\nk = 0\nx = 0\n"},
        {"for (i = 0; i < 5; i++)\n{\nx = x + 1.5;\nr = r + 1;\nq = fail();\n}\nk = 1;\n",
         "LOOP[4]: Test failure.\nr = 1\ns = 0\nq = 0\ni = 0\nk = 0\nx = 1.5\n"},
        {"while (i < 5)\n{\ni = i + 1;\nq = same(i) * fail();\ns = s + 1;\n}\nk = 1;\n",
         "LOOP[3]: Test failure.\nr = 0\ns = 0\nq = 0\ni = 1\nk = 0\nx = 0\n"},
        // in an if, taken and then in its else
        {"if (r == 0)\n{\nr = 1;\nq = fail() + 3;\ns = 2;\n}\nk = 1;\n",
         "LOOP[3]: Test failure.\nr = 1\ns = 0\nq = 3\ni = 0\nk = 0\nx = 0\n"},
        {"if (r != 0)\n{\nk = 1;\n}\nelse\n{\nr = 1;\nq = fail();\ns = 2;\n}\nk = 2;\n",
         "LOOP[5]: Test failure.\nr = 1\ns = 0\nq = 0\ni = 0\nk = 0\nx = 0\n"},
    };
    for (const Case& c : cases) {
        const std::string src = G + "void LOOP()\n{\n" + c.source + "}\n";
        for (int mode = 0; mode < 3; mode++) {  // the walk, bytecode, native code
            Program p;
            std::vector<std::string> m = CompileScriptAs(p, src + ENTRIES, mode == 2);
            ASSERT_TRUE(m.empty()) << Joined(m);
            if (mode == 0)
                for (Fonction* f : {p.openFunction, p.loopFunction, p.closeFunction}) f->FlowRelease();
            std::string out = RunScript(p, 1);
            const size_t error = out.find("error: ");
            ASSERT_NE(error, std::string::npos) << mode << " " << c.source << out;
            out.erase(error, out.find('\n', error) + 1 - error);
            EXPECT_EQ(out, c.expected) << "mode " << mode << ": " << c.source;
        }
    }
}

// Fast for loops whose body is straight arithmetic carrying a float value from turn to turn run
// their turns after the first by a kernel that keeps that value in a register: the walk's values
// in every back end, for chains through one statement or several, read as either operand or both,
// ints past 2^24 and past their range, infinities and NaNs, other statements reading the carried
// variable, bounds and loop variables that the body moves, steps of 2, fixed bounds, int
// arithmetic beside (zero divisors included), compound stores of constants, locals of a function.
GTEST_TEST(Flow, LoopKernelsGiveTheWalksValues) {
    const std::string G = "int s, q, k, m, n, i, j;\nfloat x, y = 0.25, z, w;\n"
                          "float acc(int c)\n{\nint l;\nfloat a;\na = 0;\nfor (l = 0; l < c; l++)\n{\na = a + l * 0.5;\n}\n"
                          "return a;\n}\n";
    struct Run {
        const char* loop;
        int kernels;  // the loop function's loops run by a kernel
    } const runs[] = {
        {"s = 0;\nfor (i = 0; i < 300; i++)\n{\nfor (j = 0; j < 300; j++)\n{\ns = s + i * j;\n}\n}\n"
         "q = 0;\nfor (j = 0; j < 900; j++)\n{\nq = q + j * 4000000;\n}\n", 2},
        {"x = 1;\nfor (i = 0; i < 200; i++)\n{\nx = x * 3 + 0.5;\n}\nz = 0;\nfor (i = 0; i < 10; i++)\n{\nz = z + (x - x);\n}\n"
         "w = 0.1;\nfor (i = 0; i < 50; i++)\n{\nw = w * w * 0.25 + 0.5;\n}\n", 3},
        {"x = 2;\nfor (j = 0; j < 100; j++)\n{\nz = x * 0.5;\nx = z + j;\n}\ns = 7;\nfor (j = 0; j < 100; j++)\n{\n"
         "s = i * j + s;\n}\nw = 1;\nfor (j = 0; j < 100; j++)\n{\nw = y * j + w;\n}\n", 3},
        {"x = 0;\nfor (j = 0; j < 100; j++)\n{\nx = x + 1.5;\nz = x * 2 + z;\nk = x;\n}\n", 1},
        {"m = 50;\nx = 0;\nfor (j = 0; j < m; j++)\n{\nx = x + j;\nm = m - 0.25;\n}\nz = 0;\n"
         "for (j = 0; j < 100; j++)\n{\nz = z + j;\nj = j + 1;\n}\nw = 0;\nfor (j = 0; j < 99; j += 2)\n{\nw = w + j * 0.5;\n}\n",
         3},
        {"i = 3;\nx = 0;\nfor (j = 0; j < 20; j++)\n{\nq = j % (i - i) + j / 3 + (j - i) % 4;\nk = j * i - q;\n"
         "x = x + k / (i - i + 0.0) + q;\n}\n", 1},
        {"x = 0;\nn = 0;\nfor (j = 0; j < 40; j++)\n{\nx += 2.5;\nn += 0.75;\n}\nfor (j = 0; j < 40; j++)\n{\n"
         "z = z + 0.5;\nn -= 1.25;\n}\n", 2},
        {"x = 0;\nfor (i = 0; i < 30; i++)\n{\nx = x + acc(i);\n}\n", 0},
    };
    for (const Run& r : runs) {
        const std::string src = G + "void LOOP()\n{\n" + r.loop + "}\n";
        std::string walked;
        {
            Program p;
            std::vector<std::string> m = CompileScript(p, src + ENTRIES);
            ASSERT_TRUE(m.empty()) << Joined(m);
            int kernels = 0;
            Fonction* f = p.loopFunction;
            for (int k = 0; k < f->flowProgramCount; k++)
                kernels += f->flowProgram[k].opcode == BC_KERNELFAST || f->flowProgram[k].opcode == BC_KERNELSLOT;
            EXPECT_EQ(kernels, r.kernels) << r.loop;
            for (Fonction* g = p.functions; g; g = g->next) g->FlowRelease();
            for (Fonction* g : {p.openFunction, p.loopFunction, p.closeFunction}) g->FlowRelease();
            walked = RunScript(p, 1);
        }
        EXPECT_EQ(walked.find("error"), std::string::npos) << walked;
        EXPECT_EQ(RunFlow(src, false), walked) << "bytecode:\n" << r.loop;
        EXPECT_EQ(RunFlow(src, true), walked) << "native:\n" << r.loop;
    }
}

// A self call's frames in place stay right when the thread's table of function records grows
// under them: the deepest call first runs functions whose records lie past the table's end (a new
// thread's table covers the first function it runs). Each of rec's calls then gets its own local
// and parameter back, in bytecode and native code.
GTEST_TEST(Flow, SelfCallsKeepTheirFramesWhileTheThreadsTableGrows) {
    constexpr int PADS = 300;
    std::string src = "int r, calls;\nint arec(int n)\n{\nint k;\nk = n * 3;\nif (n <= 0)\n{\npads();\nreturn 0;\n}\n"
                      "return arec(n - 1) + k + n;\n}\n";
    std::string pads = "void pads()\n{\n";
    for (int i = 0; i < PADS; i++) {
        src += "int p" + std::to_string(i) + "(int a)\n{\nint b;\nb = a + 1;\nreturn b;\n}\n";
        pads += "calls = calls + p" + std::to_string(i) + "(0);\n";
    }
    src += pads + "}\nvoid LOOP()\n{\nr = arec(40);\n}\n" + ENTRIES;
    // (both kept: the second takes new slots in the order of the first, not the first's freed ones)
    Program programs[2];
    for (bool native : {false, true}) {
        Program& p = programs[native];
        std::vector<std::string> m = CompileScriptAs(p, src, native);
        ASSERT_TRUE(m.empty()) << Joined(m);
        int recSlot = -1, highest = -1;
        for (Fonction* f = p.functions; f; f = f->next) {
            if (f->name && strcmp(f->name, "arec") == 0) recSlot = f->runSlot;
            if (f->runSlot > highest) highest = f->runSlot;
        }
        int covered = 64;  // the first table's room, doubled until it holds rec's slot
        while (covered <= recSlot) covered *= 2;
        ASSERT_GE(highest, covered) << "no record past the table arec's run makes";
        std::string out;
        std::thread fresh([&] { out = RunScript(p, 1); });
        fresh.join();
        // rec(n) = sum of 4 m for m = 1..n
        EXPECT_EQ(out, "r = 3280\ncalls = 300\n") << native;
    }
}
