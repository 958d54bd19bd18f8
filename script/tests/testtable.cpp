/*
 * Gives test scripts a set of native functions and variables to call, and turns a script's text
 * into a printable result that a test can compare. A test compiles with CompileScript, where an
 * empty message list means success, and then passes the same Program to RunScript, which returns
 * the printed output, a run-time error line if there was one, and the final globals. The natives
 * talk to the tests and to other threads through the TEST_ variables. Those outlive a run and are
 * not reset here, so a test must set the ones it relies on beforehand.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/tests/scriptrun.h"
#include "script/tests/scripttest.h"
#include "script/variable.h"

int32_t TEST_COUNTER = 0;
float TEST_SPEED = 0;
void (*HOOK)(float) = nullptr;
std::atomic<int> TEST_LATCH{0};
std::atomic<int> TEST_TURN{0};
std::atomic<int> TEST_TALLY{0};
std::atomic<int64_t> TEST_NOTED{0};
Variable TEST_KEPT[VARIADIC_ARGS];
Program* TEST_OTHER = nullptr;
// Countdown to one failing allocation: set to 3, the next two calls of operator new succeed and
// the third throws, after which it rests at 0 and allocations work again. Being per thread, it
// leaves the other threads' allocations alone.
thread_local int32_t TEST_FAILING_NEW = 0;

// Allocations by operator new, failing on demand (TEST_FAILING_NEW).
void* operator new(std::size_t n) {
    if (TEST_FAILING_NEW > 0 && --TEST_FAILING_NEW == 0) throw std::bad_alloc();
    // malloc(0) may return null without having failed, so one byte is asked for instead and null
    // can only mean failure.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Array allocations go through the same countdown, and the deletes below must all use free because
// the memory comes from malloc.
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

int32_t LIMIT = 10;

int print(Variable* a) {
    printfX("%d\n", a[0].intValue);
    return 0;
}
float printFloat(Variable* a) {
    printfX("%g\n", a[0].floatValue);
    return 0;
}
float half(Variable* a) { return a[0].floatValue / 2; }
// The -1 tells a test that the call arrived without its Program.
int prog(Variable* a, Program* p) { return p ? a[0].intValue : -1; }
// Looks at every parameter slot and lets the type decide which ones count. The sum is kept in
// float and cut at the end: 1 and 2.75 give 3.
int addAll(Variable* a) {
    float s = 0;
    for (int k = 0; k < FONCTION_MAX_PARAMS; k++) {
        if (a[k].type == VAR_INT) s += (float)a[k].intValue;
        else if (a[k].type == VAR_FLOAT) s += a[k].floatValue;
    }
    return (int)s;
}
// Copies type, structure index and both numbers of each variadic slot, so a test can examine them
// after the call has ended; text and array pointers are not kept.
int keep(Variable* a) {
    for (int k = 0; k < VARIADIC_ARGS; k++) {
        TEST_KEPT[k].type = a[k].type;
        TEST_KEPT[k].structIndex = a[k].structIndex;
        TEST_KEPT[k].intValue = a[k].intValue;
        TEST_KEPT[k].floatValue = a[k].floatValue;
    }
    return 0;
}
int fail(Variable*) {
    SetScriptRuntimeError("Test failure.");
    return 0;
}
int slow(Variable*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 0;
}

// Installs the callback on the function being executed, and only for argument 0. HOOK is read at
// this moment, so it must be set before the script makes the call.
int hook(Variable* a) {
    if (a[0].intValue == 0 && function_in_execution) function_in_execution->progressCallback = HOOK;
    return 0;
}

float vsum(Variable* a) { return a[0].floatData ? a[0].floatData[0] + a[0].floatData[1] + a[0].floatData[2] : -1; }

int waitGo(Variable*) {
    while (!TEST_LATCH.load()) std::this_thread::yield();
    return 0;
}
int go(Variable*) {
    TEST_LATCH = 1;
    return 0;
}
void waitFor(int me) {
    // (an error stops the other thread's calls, which then never hand the turn back)
    while (TEST_TURN.load() != me && !SCRIPT_RUNTIME_ERROR.load()) std::this_thread::yield();
}
// Returns once a full pass over the slots finds each of them 0. A run-time error or a null Program
// ends the wait too.
int waitIdle(Variable*, Program* p) {
    for (bool busy = true; busy && p && !SCRIPT_RUNTIME_ERROR.load();) {
        busy = false;
        for (const auto& s : p->parallelSlots) busy = busy || s.load() != 0;
        if (busy) std::this_thread::yield();
    }
    return 0;
}
int waitTurn(Variable* a) {
    waitFor(a[0].intValue);
    return 0;
}
// Hands the turn to the other of two threads, numbered 0 and 1, then waits to get it back. The
// store has to come before the wait, or both threads would wait for each other.
int pass(Variable* a) {
    const int me = a[0].intValue;
    TEST_TURN = 1 - me;
    waitFor(me);
    return 0;
}
int hand(Variable* a) {
    TEST_TURN = a[0].intValue;
    return 0;
}
int tally(Variable*) { return ++TEST_TALLY; }
int same(Variable* a) { return a[0].intValue; }
int note(Variable* a) {
    TEST_NOTED += a[0].intValue;
    return 0;
}
int textLength(Variable* a) { return a[0].text ? (int)strlen(a[0].text) : -1; }
// One value per thread, so mine() returns what setMine() stored on the same thread, or 0 if
// nothing was stored there.
thread_local int32_t MINE = 0;
int setMine(Variable* a) {
    MINE = a[0].intValue;
    return 0;
}
int mine(Variable*) { return MINE; }
// Throws through the entry that takes a Program; boomInt and boomFloat do so through the int and
// float entries, and only for a nonzero argument.
int boom(Variable*, Program*) { throw std::bad_alloc(); }
int boomInt(Variable* a) {
    if (a[0].intValue != 0) throw std::bad_alloc();
    return 0;
}
float boomFloat(Variable* a) {
    if (a[0].intValue != 0) throw std::bad_alloc();
    return 0;
}
int kept(Variable*, Program* p) { return p ? p->keptCount.load() : -1; }
int inOther(Variable*) {
    if (TEST_OTHER && TEST_OTHER->loopFunction) TEST_OTHER->loopFunction->floatExecute(nullptr, nullptr);
    return 0;
}
int noteAll(Variable* a) {
    for (int k = 0; k < VARIADIC_ARGS; k++)
        if (a[k].type == VAR_INT || a[k].type == VAR_FLOAT) TEST_NOTED += a[k].intValue;  // a float has its int too
    return 0;
}

// Variables come first and functions second, each group closed by a -1 row, so the first -1 is not
// the end of the table. A function row fills one of the last three columns: returning int,
// returning float, or taking the Program as well.
TranslationVars TABLE[] = {
    {Entier, "", nullptr, nullptr, nullptr, nullptr, nullptr},
    {Entier, "LIMIT", &LIMIT, nullptr, nullptr, nullptr, nullptr},
    {Entier, "COUNTER", &TEST_COUNTER, nullptr, nullptr, nullptr, nullptr},
    {Flottant, "SPEED", nullptr, &TEST_SPEED, nullptr, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {Proc, "int print(int v)", nullptr, nullptr, print, nullptr, nullptr},
    {Proc, "float printf(float v)", nullptr, nullptr, nullptr, printFloat, nullptr},
    {Proc, "float half(float v)", nullptr, nullptr, nullptr, half, nullptr},
    {Proc, "int prog(int v)", nullptr, nullptr, nullptr, nullptr, prog},
    {Proc, "int addAll(...)", nullptr, nullptr, addAll, nullptr, nullptr},
    {Proc, "int keep(...)", nullptr, nullptr, keep, nullptr, nullptr},
    {Proc, "int fail()", nullptr, nullptr, fail, nullptr, nullptr},
    {Proc, "int slow()", nullptr, nullptr, slow, nullptr, nullptr},
    {Proc, "int hook(int v)", nullptr, nullptr, hook, nullptr, nullptr},
    {Proc, "int waitGo()", nullptr, nullptr, waitGo, nullptr, nullptr},
    {Proc, "float vsum(vector v)", nullptr, nullptr, nullptr, vsum, nullptr},
    {Proc, "int go()", nullptr, nullptr, go, nullptr, nullptr},
    {Proc, "int tally()", nullptr, nullptr, tally, nullptr, nullptr},
    {Proc, "int pass(int me)", nullptr, nullptr, pass, nullptr, nullptr},
    {Proc, "int waitTurn(int me)", nullptr, nullptr, waitTurn, nullptr, nullptr},
    {Proc, "int hand(int k)", nullptr, nullptr, hand, nullptr, nullptr},
    {Proc, "int waitIdle()", nullptr, nullptr, nullptr, nullptr, waitIdle},
    {Proc, "int same(int v)", nullptr, nullptr, same, nullptr, nullptr},
    {Proc, "int note(int v)", nullptr, nullptr, note, nullptr, nullptr},
    {Proc, "int noteAll(...)", nullptr, nullptr, noteAll, nullptr, nullptr},
    {Proc, "int textLength(char* s)", nullptr, nullptr, textLength, nullptr, nullptr},
    {Proc, "int setMine(int v)", nullptr, nullptr, setMine, nullptr, nullptr},
    {Proc, "int mine()", nullptr, nullptr, mine, nullptr, nullptr},
    {Proc, "int boom()", nullptr, nullptr, nullptr, nullptr, boom},
    {Proc, "int boomInt(int k)", nullptr, nullptr, boomInt, nullptr, nullptr},
    {Proc, "float boomFloat(int k)", nullptr, nullptr, nullptr, boomFloat, nullptr},
    {Proc, "int kept()", nullptr, nullptr, nullptr, nullptr, kept},
    {Proc, "int inOther()", nullptr, nullptr, inOther, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

TranslationClass CLASSES[] = {{-1, nullptr}};

// Nine significant digits tell any two different floats apart: 0.1f prints as 0.100000001.
std::string number(float f) {
    char b[32];
    snprintf(b, sizeof(b), "%.9g", f);
    return b;
}

}  // namespace

TranslationVars* TestTable() { return TABLE; }
TranslationClass* TestClasses() { return CLASSES; }

// Works in two stages: messages from reading the text are returned at once and Prepare is then
// skipped; otherwise Prepare's messages are collected through the debug log.
std::vector<std::string> CompileScript(Program& p, const std::string& source, TranslationVars* table) {
    std::vector<std::string> m;
    ReadProgramText(p, source, &m);
    if (!m.empty()) return m;
    ActiveDebug(2);
    SetDebugFileName("");
    p.Prepare(table, CLASSES);
    // The entries must be copied before CleanDebug empties the log.
    m = DebugEntries();
    CleanDebug();
    ActiveDebug(0);
    return m;
}

// The switch is global and is left at 1 afterwards, whatever it held before the call.
std::vector<std::string> CompileScriptAs(Program& p, const std::string& source, bool native) {
    SCRIPT_PROG_USE_BYTECODE = native ? 0 : 1;
    std::vector<std::string> m = CompileScript(p, source);
    SCRIPT_PROG_USE_BYTECODE = 1;
    return m;
}

std::string RunScript(Program& p, int frames) {
    testing::internal::CaptureStdout();
    p.ReInit();
    if (p.openFunction) p.openFunction->intExecute(nullptr, nullptr);
    for (int n = 0; n < frames && !SCRIPT_RUNTIME_ERROR.load() && p.loopFunction; n++) p.loopFunction->floatExecute(nullptr, nullptr);
    if (!SCRIPT_RUNTIME_ERROR.load() && p.closeFunction) p.closeFunction->floatExecute(nullptr, nullptr);
    // Parallel calls may still print, raise an error or change globals, so they are awaited before
    // the output, the error and the globals are read.
    p.WaitParallels();
    std::string out = testing::internal::GetCapturedStdout();
    if (const char* e = SCRIPT_RUNTIME_ERROR.load()) out += std::string("error: ") + e + "\n";
    // The error is global: left set, it would keep the next run from executing any frame.
    ClearScriptRuntimeError();
    return out + GlobalsText(p);
}

std::string GlobalsText(Program& p) {
    std::string r;
    for (int g = 0; g < p.globalCount; g++) {
        Variable& v = p.globals[g];
        r += std::string(v.name ? v.name : "?") + " =";
        // Element count of an array, a dim2 below 1 counting as 1: length 3 gives 3 elements with
        // dim2 0 and 6 with dim2 2.
        int n = v.length * (v.dim2 < 1 ? 1 : v.dim2);
        switch (v.type) {
            case VAR_INT: r += " " + std::to_string(v.intValue); break;
            case VAR_FLOAT: r += " " + number(v.floatValue); break;
            case VAR_INT_ARRAY:
                for (int i = 0; v.intData && i < n; i++) r += " " + std::to_string(v.intData[i]);
                break;
            case VAR_FLOAT_ARRAY:
                for (int i = 0; v.floatData && i < n; i++) r += " " + number(v.floatData[i]);
                break;
            case VAR_STRING: r += std::string(" \"") + (v.text ? v.text : "") + "\""; break;
            case VAR_BLOCK:  // structure values: their raw words
                // The length of a block is in bytes, four to a word: 12 prints three words, and a
                // float member 1.0 shows as 3f800000.
                for (int i = 0; v.intData && i < v.length / 4; i++) {
                    char b[16];
                    snprintf(b, sizeof(b), " %08x", (unsigned)v.intData[i]);
                    r += b;
                }
                break;
            default: r += " (type " + std::to_string(v.type) + ")"; break;
        }
        r += "\n";
    }
    return r;
}
