// Script threads, the repeated call and the alpha-beta search, through scripts compiled and run
// as the editor runs them: every thread joined before its program is released (the thread
// sanitizer runs these), results that do not depend on which thread ran first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/program.h"
#include "script/runtime_error.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_run.h"
#include "scriptlib/script_threads.h"
#include "scriptlib/tests/scriptruns.h"

namespace {

std::string entries(const std::string& open, const std::string& loop) {
    return "void OPEN()\n{\n" + open + "}\nvoid LOOP()\n{\n" + loop + "}\nvoid CLOSE()\n{\n}\n";
}

const char* const THREAD_FUNCTIONS = R"(int count;
int ticks;
int t[130];
char d[64];
void work()
{
int k;
for (k = 0; k < 1000; k++)
{
count = count + 1;
}
}
void tick()
{
ticks = ticks + 1;
}
)";

const char* const TIC_TAC_TOE = R"(int boards[100];
int best;
int nodes;
char d[64];
int winner(int d)
{
int o;
int k;
o = d * 9;
for (k = 0; k < 3; k++)
{
if (boards[o + k * 3] != 0 && boards[o + k * 3] == boards[o + k * 3 + 1] && boards[o + k * 3] == boards[o + k * 3 + 2])
{
return boards[o + k * 3];
}
if (boards[o + k] != 0 && boards[o + k] == boards[o + k + 3] && boards[o + k] == boards[o + k + 6])
{
return boards[o + k];
}
}
if (boards[o + 4] != 0 && boards[o] == boards[o + 4] && boards[o + 4] == boards[o + 8])
{
return boards[o + 4];
}
if (boards[o + 4] != 0 && boards[o + 2] == boards[o + 4] && boards[o + 4] == boards[o + 6])
{
return boards[o + 4];
}
return 0;
}
int evaluate()
{
int w;
w = winner(ALPHABETA_DEPTH);
if (w == 1)
{
return 10;
}
if (w == 2)
{
return -10;
}
return 0;
}
int moves()
{
int n;
int k;
if (winner(ALPHABETA_DEPTH) != 0)
{
return 0;
}
n = 0;
for (k = 0; k < 9; k++)
{
if (boards[ALPHABETA_DEPTH * 9 + k] == 0)
{
n = n + 1;
}
}
return n;
}
int play()
{
int o;
int k;
int n;
o = ALPHABETA_DEPTH * 9;
n = 0;
nodes = nodes + 1;
for (k = 0; k < 9; k++)
{
boards[o + 9 + k] = boards[o + k];
}
for (k = 0; k < 9; k++)
{
if (boards[o + k] == 0)
{
if (n == ALPHABETA_NUMBER)
{
boards[o + 9 + k] = ALPHABETA_COLOR + 1;
}
n = n + 1;
}
}
return 0;
}
int note()
{
if (ALPHABETA_DEPTH == 0)
{
best = ALPHABETA_NUMBER;
}
return 0;
}
int nomove()
{
if (winner(ALPHABETA_DEPTH) != 0)
{
return -10;
}
return 0;
}
)";

}  // namespace

GTEST_TEST(ScriptThreads, RecordsJoinsAndStops) {
    // a record is reused once its thread is joined; a periodic thread stopped at once runs at most
    // once; 128 busy records refuse the 129th; a name that is no function starts nothing
    const std::string loop =
        "int k;\nint a;\nint b;\nint refused;\na = createThread(\"work\");\nthreadJoin(a);\nb = createThread(\"work\");\n"
        "threadJoin(b);\nsprintf(d, \"count %d again %d\", count, b - a);\ndebug(d);\na = createThreadMS(\"tick\", 100);\n"
        "stopThread(a);\nthreadJoin(a);\nif (ticks <= 1)\n{\nticks = 1;\n}\nsprintf(d, \"ticks %d\", ticks);\ndebug(d);\n"
        "for (k = 0; k < 128; k++)\n{\nt[k] = createThreadMS(\"fn_void\", 1000000);\n}\nrefused = createThread(\"work\");\n"
        "for (k = 0; k < 128; k++)\n{\nstopThread(t[k]);\nthreadJoin(t[k]);\n}\na = createThread(\"nothing\");\n"
        "b = createThread(\"work\");\nthreadJoin(b);\nstopThread(-1);\nthreadJoin(500);\n"
        "sprintf(d, \"refused %d %d last %d %d\", refused, a, t[127], b);\ndebug(d);\n";
    EXPECT_EQ(RunDebugTexts(THREAD_FUNCTIONS + entries("", loop)),
              "count 2000 again 0\nticks 1\nrefused -1 -1 last 127 0\n");
    EXPECT_EQ(ScriptThreadsRunning(), 0);
    EXPECT_EQ(RunDebugTexts(entries("", "sprintf(d, \"%d\", nbThreads());\ndebug(d);\n") + "char d[16];\n").empty(), false);
}

GTEST_TEST(ScriptThreads, ThreadsStartedInOpenEndWithTheRun) {
    // a periodic and a run-once thread left running: the run's stop ends and joins both
    const std::string source = "int ticks;\nint once;\nvoid tick()\n{\nticks = ticks + 1;\n}\nvoid one()\n{\nonce = 1;\n}\n" +
                               entries("createThreadMS(\"tick\", 1);\ncreateThread(\"one\");\n", "");
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(RunDebugTexts(source, 3), "");
        EXPECT_EQ(ScriptThreadsRunning(), 0);
    }
}

GTEST_TEST(ScriptThreads, RepeatedCall) {
    const std::string source =
        "int steps;\nchar d[32];\nint stopAt5()\n{\nif (REC_DEPTH >= 5)\n{\nreturn 1;\n}\nreturn 0;\n}\n"
        "int stopAtOnce()\n{\nreturn 1;\n}\nvoid step()\n{\nsteps = steps + 1;\n}\n" +
        entries("", "registerRecursive(\"stopAt5\", \"step\");\ncallRecursiveFunction();\nsprintf(d, \"%d %d\", steps, REC_DEPTH);\n"
                    "debug(d);\nsteps = 0;\nregisterRecursive(\"stopAtOnce\", \"step\");\ncallRecursiveFunction();\n"
                    "sprintf(d, \"%d %d\", steps, REC_DEPTH);\ndebug(d);\n");
    EXPECT_EQ(RunDebugTexts(source), "5 5\n0 0\n");
}

GTEST_TEST(ScriptThreads, AlphaBetaPlaysTicTacToe) {
    // from the empty board at depth 9 perfect play draws; the evaluation alone at depth 0, negated
    // for the second side; one move from two in a row wins, played first
    const std::string loop =
        "int s;\nregisterAlphaBeta(\"evaluate\", \"moves\", \"play\", \"note\", \"nomove\");\ns = callAlphaBeta(0, 9);\n"
        "sprintf(d, \"score %d\", s);\ndebug(d);\nboards[0] = 1;\nboards[1] = 1;\nboards[2] = 1;\ns = callAlphaBeta(0, 0);\n"
        "sprintf(d, \"eval %d\", s);\ndebug(d);\ns = callAlphaBeta(1, 0);\nsprintf(d, \"eval %d\", s);\ndebug(d);\n"
        "boards[2] = 0;\nbest = -1;\ns = callAlphaBeta(0, 1);\nsprintf(d, \"one %d best %d\", s, best);\ndebug(d);\n"
        "boards[0] = 0;\nboards[1] = 0;\nregisterAlphaBeta(\"evaluate\", \"none\", \"play\", \"note\", \"nomove\");\n"
        "nodes = 0;\ns = callAlphaBeta(0, 9);\nsprintf(d, \"no moves %d nodes %d\", s, nodes);\ndebug(d);\n";
    EXPECT_EQ(RunDebugTexts(TIC_TAC_TOE + entries("", loop)), "score 0\neval 10\neval -10\none 10 best 0\nno moves 0 nodes 0\n");
}
