// Helpers of the compile and run tests: a small built-in table of the tests, the compile of a
// script as the editor compiles a scene's script, the run of its entry functions, and the dump of
// its final globals.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "script/fonction.h"
#include "script/translation.h"
#include "script/variable.h"

class Program;

// The tests' built-in table: int constant LIMIT (10), int variable COUNTER, float variable SPEED;
// procedures print(int) and printf(float), float vsum(vector) (the sum of its three floats), (they print "%d\n" and "%g\n" through printfX), float
// half(float), int prog(int) (program entry: its argument when given its program), int addAll(...) (sums its
// int and float arguments), int fail() (raises "Test failure."), int slow() (a short sleep) and int hook(int v) (sets
// the running function's progress hook to HOOK when v is 0).
TranslationVars* TestTable();
TranslationClass* TestClasses();  // no item
extern int32_t TEST_COUNTER;
extern float TEST_SPEED;
// What the variadic procedure keep(...) received last: the type, structure slot, int and float
// of its first 16 argument records.
extern Variable TEST_KEPT[VARIADIC_ARGS];
// The latch of the procedures waitGo() (waits until it is open) and go() (opens it).
extern std::atomic<int> TEST_LATCH;
// Whose turn it is, for two threads that take turns: int pass(int me) gives the turn to the
// other (1 - me) and waits until it is back, int waitTurn(int me) waits for it (both stop waiting
// at a run-time error), int hand(int k) gives it to k.
extern std::atomic<int> TEST_TURN;
// int waitIdle() waits until none of its program's parallel functions runs (or a run-time error).
// The count that int tally() adds one to and returns, on any thread.
extern std::atomic<int> TEST_TALLY;
// int same(int v) returns v; int note(int v) adds v, and int noteAll(...) its int arguments, to
// TEST_NOTED, on any thread; int textLength(char* s) is the length of its text (-1 without one);
// int mine() returns what int setMine(int v) last gave on the calling thread.
extern std::atomic<int64_t> TEST_NOTED;
// The progress hook that the procedure hook() sets on the function running it.
extern void (*HOOK)(float);
// int boom() throws std::bad_alloc, as a built-in whose allocation fails (a program entry; int
// boomInt(int k) and float boomFloat(int k), int and float entries, throw it when k is not 0); int kept() is the count
// of its program's text blocks kept for other threads (Program::keptCount); int inOther() runs
// the LOOP of TEST_OTHER (when set) from inside the calling walk.
extern Program* TEST_OTHER;
// When above 0, the allocation by operator new on this thread that brings it to 0 throws
// std::bad_alloc (the count of allocations until one fails).
extern thread_local int32_t TEST_FAILING_NEW;

// Reads and links `source` (wrapped in braces) against table; the log's entries.
std::vector<std::string> CompileScript(Program& p, const std::string& source, TranslationVars* table = TestTable());
// The same, compiled to native code or to bytecode; the bytecode default is put back after.
std::vector<std::string> CompileScriptAs(Program& p, const std::string& source, bool native);

// Runs OPEN once, LOOP `frames` times while no run-time error is pending and CLOSE when none is,
// waits for the parallel functions; the output (printed lines) and, after it, the final globals.
// A pending run-time error is cleared.
std::string RunScript(Program& p, int frames = 1);

// The final globals, one per line: "name = value" (arrays: their values separated by blanks).
std::string GlobalsText(Program& p);
