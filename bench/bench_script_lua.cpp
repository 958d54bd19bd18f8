// Script bytecode and native code against Lua 5.4 on the same small programs: recursive
// fibonacci, nested int loops, nested float loops, array sums, string building, a bubble sort,
// Collatz step counts (while loops and branches), Takeuchi's and Ackermann's functions (calls
// inside the arguments of calls); and whole
// vectors and matrices against the same work in plain floats. Each benchmark runs the three, one
// after the other, and reports their times per run and the ratios ours / Lua (below 1: ours is
// faster), ours being the bytecode and native the native code.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "script/virtualtextfile.h"
#include "scriptlib/script_anim.h"

namespace {

struct Workload {
    const char* script;  // globals, functions and a LOOP body
    const char* lua;     // defines run()
};

const Workload FIB = {
    "int r;\nint fib(int n)\n{\nif (n < 2) return n;\nreturn fib(n - 1) + fib(n - 2);\n}\n"
    "void LOOP()\n{\nr = fib(24);\n}\n",
    "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
    "function run() return fib(24) end\n"};

const Workload INT_LOOPS = {
    "int s, n = 300;\nvoid LOOP()\n{\nint i, j;\ns = 0;\nfor (i = 0; i < n; i++)\n{\nfor (j = 0; j < n; j++)\n{\n"
    "s = s + i * j;\n}\n}\n}\n",
    "function run() local s, n = 0, 300 for i = 0, n - 1 do for j = 0, n - 1 do s = s + i * j end end return s end\n"};

const Workload FLOAT_LOOPS = {
    "float x, y = 0.25;\nint n = 300;\nvoid LOOP()\n{\nint i, j;\nx = 0;\nfor (i = 0; i < n; i++)\n{\n"
    "for (j = 0; j < n; j++)\n{\nx = x + y * j - i * 0.5;\n}\n}\n}\n",
    "function run() local x, y, n = 0.0, 0.25, 300 for i = 0, n - 1 do for j = 0, n - 1 do x = x + y * j - i * 0.5 end end "
    "return x end\n"};

const Workload ARRAY_SUMS = {
    "int a[1000];\nfloat f[1000];\nint s, n = 1000;\nfloat t;\nvoid OPEN()\n{\nint i;\nfor (i = 0; i < n; i++)\n{\n"
    "a[i] = i;\nf[i] = i * 0.5;\n}\n}\nvoid LOOP()\n{\nint k, i;\ns = 0;\nt = 0;\nfor (k = 0; k < 50; k++)\n{\n"
    "for (i = 0; i < n; i++)\n{\ns = s + a[i];\nt = t + f[i];\n}\n}\n}\n",
    "local a, f = {}, {} for i = 1, 1000 do a[i] = i - 1 f[i] = (i - 1) * 0.5 end\n"
    "function run() local s, t = 0, 0.0 for k = 1, 50 do for i = 1, 1000 do s = s + a[i] t = t + f[i] end end "
    "return s + t end\n"};

const Workload STRINGS = {
    "char buf[1024];\nchar tmp[32];\nint n;\nvoid LOOP()\n{\nint k, i;\nfor (k = 0; k < 20; k++)\n{\nstrcpy(buf, \"\");\n"
    "for (i = 0; i < 100; i++)\n{\nsprintf(tmp, \"%d,\", i);\nstrncpy(buf, buf, 1000, tmp, 8);\n}\n}\nn = strlen(buf);\n}\n",
    "function run() local s for k = 1, 20 do s = \"\" for i = 0, 99 do s = s .. string.format(\"%d,\", i) end end "
    "return #s end\n"};

// 400 ints in a scrambled order sorted by swapping neighbours.
const Workload BUBBLE_SORT = {
    "int a[400];\nint n = 400, s;\nvoid LOOP()\n{\nint i, j, t;\nfor (i = 0; i < n; i++)\n{\n"
    "a[i] = (i * 7919 + 13) % 1009;\n}\nfor (i = 0; i < n - 1; i++)\n{\nfor (j = 0; j < n - 1 - i; j++)\n{\n"
    "if (a[j] > a[j + 1])\n{\nt = a[j];\na[j] = a[j + 1];\na[j + 1] = t;\n}\n}\n}\ns = a[0] + a[n - 1];\n}\n",
    "local a = {}\nfunction run() local n = 400 for i = 1, n do a[i] = ((i - 1) * 7919 + 13) % 1009 end "
    "for i = 0, n - 1 do for j = 1, n - 1 - i do if a[j] > a[j + 1] then a[j], a[j + 1] = a[j + 1], a[j] end end end "
    "return a[1] + a[n] end\n"};

// The Collatz step counts of 1 to 2,999, summed.
const Workload COLLATZ = {
    "int total;\nvoid LOOP()\n{\nint i, x, steps;\ntotal = 0;\nfor (i = 1; i < 3000; i++)\n{\nx = i;\nsteps = 0;\n"
    "while (x != 1)\n{\nif (x % 2 == 0)\n{\nx = x / 2;\n}\nelse\n{\nx = 3 * x + 1;\n}\nsteps++;\n}\n"
    "total = total + steps;\n}\n}\n",
    "function run() local total = 0 for i = 1, 2999 do local x, steps = i, 0 while x ~= 1 do "
    "if x % 2 == 0 then x = x // 2 else x = 3 * x + 1 end steps = steps + 1 end total = total + steps end "
    "return total end\n"};

// Takeuchi's function: a recursive function of three arguments that calls itself inside its own
// arguments (63,609 calls).
const Workload TAK = {
    "int r;\nint tak(int x, int y, int z)\n{\nif (y < x) return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y));\n"
    "return z;\n}\nvoid LOOP()\n{\nr = tak(18, 12, 6);\n}\n",
    "function tak(x, y, z) if y < x then return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y)) end return z end\n"
    "function run() return tak(18, 12, 6) end\n"};

// Ackermann's function ack(3, 4) five times (10,307 calls each, 127 deep).
const Workload ACKERMANN = {
    "int r;\nint ack(int m, int n)\n{\nif (m == 0) return n + 1;\nif (n == 0) return ack(m - 1, 1);\n"
    "return ack(m - 1, ack(m, n - 1));\n}\nvoid LOOP()\n{\nint i;\nr = 0;\nfor (i = 0; i < 5; i++)\n{\nr = r + ack(3, 4);\n}\n}\n",
    "function ack(m, n) if m == 0 then return n + 1 end if n == 0 then return ack(m - 1, 1) end "
    "return ack(m - 1, ack(m, n - 1)) end\n"
    "function run() local r = 0 for i = 1, 5 do r = r + ack(3, 4) end return r end\n"};

// The same transform written with whole values and with plain floats.
const char* const VECTOR_LOOP =
    "matrix m;\nvector v = {1,2,3};\nvector w = {0.5,0.25,0.125};\nint n = 1000;\n"
    "void OPEN()\n{\nm.RotationDegrees(10,20,30);\nm.MulTranslation(1,2,3);\n}\n"
    "void LOOP()\n{\nint i;\nfor (i = 0; i < n; i++)\n{\nv = v * m - w;\n}\n}\n";
const char* const FLOAT_LOOP =
    "float a11, a12, a13, a21, a22, a23, a31, a32, a33, a41, a42, a43;\nfloat x = 1, y = 2, z = 3;\n"
    "float x2, y2, z2;\nint n = 1000;\nmatrix m;\n"
    "void OPEN()\n{\nm.RotationDegrees(10,20,30);\nm.MulTranslation(1,2,3);\na11 = m.a11;\na12 = m.a12;\n"
    "a13 = m.a13;\na21 = m.a21;\na22 = m.a22;\na23 = m.a23;\na31 = m.a31;\na32 = m.a32;\na33 = m.a33;\n"
    "a41 = m.a41;\na42 = m.a42;\na43 = m.a43;\n}\n"
    "void LOOP()\n{\nint i;\nfor (i = 0; i < n; i++)\n{\nx2 = x * a11 + y * a21 + z * a31 + a41 - 0.5;\n"
    "y2 = x * a12 + y * a22 + z * a32 + a42 - 0.25;\nz2 = x * a13 + y * a23 + z * a33 + a43 - 0.125;\nx = x2;\n"
    "y = y2;\nz = z2;\n}\n}\n";

// A compiled program of ours with the entry functions the workload lacks (native code or bytecode).
Program* compile(const Workload& w, bool native = false) {
    std::string text = std::string("{\n") + w.script;
    if (!strstr(w.script, "void OPEN()")) text += "void OPEN()\n{\n}\n";
    text += "void CLOSE()\n{\n}\n}\n";
    Program* p = new Program();
    ActiveDebug(2);
    SetDebugFileName("");
    VirtualTextFile f;
    f.Mem(text.c_str());
    p->ReadProgramFromFile(&f);
    f.Free();
    SCRIPT_PROG_USE_BYTECODE = native ? 0 : 1;
    if (!list_debug_strings.first) {
        InitTranslate();
        p->Prepare(Translate, ClassPlayRender);
    }
    bool ok = !list_debug_strings.first;
    for (CElement<char*>* e = list_debug_strings.first; e; e = e->next) fprintf(stderr, "%s\n", e->data);
    CleanDebug();
    ActiveDebug(0);
    SCRIPT_PROG_USE_BYTECODE = 1;
    if (!ok) {
        delete p;
        return nullptr;
    }
    p->ReInit();
    p->openFunction->intExecute(nullptr, nullptr);
    return p;
}

lua_State* luaProgram(const Workload& w) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, w.lua) != LUA_OK) {
        fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
        lua_close(L);
        return nullptr;
    }
    return L;
}

double runLua(lua_State* L) {
    lua_getglobal(L, "run");
    lua_call(L, 0, 1);
    double v = lua_tonumber(L, -1);
    benchmark::DoNotOptimize(v);
    lua_pop(L, 1);
    return v;
}

// The int global r of a program (the result of the recursive workloads), or nothing.
const Variable* resultOf(const Program* p) {
    for (int i = 0; i < p->globalCount; i++)
        if (p->globals[i].name && !strcmp(p->globals[i].name, "r") && p->globals[i].type == VAR_INT) return &p->globals[i];
    return nullptr;
}

// The calling thread's processor time: on a loaded machine the time spent waiting for a processor
// is not counted against either side.
double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void compare(benchmark::State& st, const Workload& w) {
    Program* p = compile(w);
    Program* pn = compile(w, true);
    lua_State* L = luaProgram(w);
    if (!p || !pn || !L) {
        st.SkipWithError("a program does not compile");
        if (L) lua_close(L);
        delete p;
        delete pn;
        return;
    }
    double ours = 0, native = 0, lua = 0, luaValue = 0;
    for (auto _ : st) {
        double t0 = threadSeconds();
        p->loopFunction->floatExecute(nullptr, nullptr);
        double t1 = threadSeconds();
        pn->loopFunction->floatExecute(nullptr, nullptr);
        double t2 = threadSeconds();
        luaValue = runLua(L);
        double t3 = threadSeconds();
        ours += t1 - t0;
        native += t2 - t1;
        lua += t3 - t2;
    }
    if (SCRIPT_RUNTIME_ERROR.load()) st.SkipWithError(SCRIPT_RUNTIME_ERROR.load());
    const Variable *r = resultOf(p), *rn = resultOf(pn);
    if (r && rn && (r->intValue != (int)luaValue || rn->intValue != (int)luaValue)) st.SkipWithError("the results differ");
    ClearScriptRuntimeError();
    double n = (double)st.iterations();
    st.counters["ours_ms"] = ours / n * 1e3;
    st.counters["native_ms"] = native / n * 1e3;
    st.counters["lua_ms"] = lua / n * 1e3;
    st.counters["ours/lua"] = lua > 0 ? ours / lua : 0;
    st.counters["native/lua"] = lua > 0 ? native / lua : 0;
    lua_close(L);
    p->Release();
    pn->Release();
    delete p;
    delete pn;
}

double runTimes(Program* p, benchmark::State& st, int turns) {
    double t0 = threadSeconds();
    for (int k = 0; k < turns; k++) p->loopFunction->floatExecute(nullptr, nullptr);
    (void)st;
    return threadSeconds() - t0;
}

// Whole vectors and matrices against the same work in plain floats, both ours.
void BM_VectorsAgainstFloats(benchmark::State& st) {
    Program* vec = compile(Workload{VECTOR_LOOP, ""});
    Program* flt = compile(Workload{FLOAT_LOOP, ""});
    if (!vec || !flt) {
        st.SkipWithError("a program does not compile");
        delete vec;
        delete flt;
        return;
    }
    double tv = 0, tf = 0;
    for (auto _ : st) {
        tv += runTimes(vec, st, 1);
        tf += runTimes(flt, st, 1);
    }
    double n = (double)st.iterations();
    st.counters["vectors_ms"] = tv / n * 1e3;
    st.counters["floats_ms"] = tf / n * 1e3;
    st.counters["vectors/floats"] = tf > 0 ? tv / tf : 0;
    vec->Release();
    flt->Release();
    delete vec;
    delete flt;
}

void BM_Fibonacci(benchmark::State& st) { compare(st, FIB); }
void BM_NestedIntLoops(benchmark::State& st) { compare(st, INT_LOOPS); }
void BM_NestedFloatLoops(benchmark::State& st) { compare(st, FLOAT_LOOPS); }
void BM_ArraySums(benchmark::State& st) { compare(st, ARRAY_SUMS); }
void BM_StringBuilding(benchmark::State& st) { compare(st, STRINGS); }
void BM_BubbleSort(benchmark::State& st) { compare(st, BUBBLE_SORT); }
void BM_Collatz(benchmark::State& st) { compare(st, COLLATZ); }
void BM_Tak(benchmark::State& st) { compare(st, TAK); }
void BM_Ackermann(benchmark::State& st) { compare(st, ACKERMANN); }

}  // namespace

BENCHMARK(BM_Fibonacci)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedIntLoops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedFloatLoops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraySums)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBuilding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BubbleSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Collatz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tak)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ackermann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorsAgainstFloats)->Unit(benchmark::kMillisecond);
