// Script bytecode against Lua 5.4 on the same small programs: recursive fibonacci, nested int
// loops, nested float loops and array sums. Each benchmark runs both, one after the other, and
// reports their times per run and the ratio ours / Lua (below 1: ours is faster).
#include <benchmark/benchmark.h>

#include <chrono>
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

// A compiled program of ours with the entry functions the workload lacks.
Program* compile(const Workload& w) {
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
    if (!list_debug_strings.first) p->Prepare(Translate, ClassPlayRender);
    bool ok = !list_debug_strings.first;
    for (CElement<char*>* e = list_debug_strings.first; e; e = e->next) fprintf(stderr, "%s\n", e->data);
    CleanDebug();
    ActiveDebug(0);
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

void runLua(lua_State* L) {
    lua_getglobal(L, "run");
    lua_call(L, 0, 1);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
}

void compare(benchmark::State& st, const Workload& w) {
    Program* p = compile(w);
    lua_State* L = luaProgram(w);
    if (!p || !L) {
        st.SkipWithError("a program does not compile");
        if (L) lua_close(L);
        delete p;
        return;
    }
    using clock = std::chrono::steady_clock;
    double ours = 0, lua = 0;
    for (auto _ : st) {
        auto t0 = clock::now();
        p->loopFunction->floatExecute(nullptr, nullptr);
        auto t1 = clock::now();
        runLua(L);
        auto t2 = clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        lua += std::chrono::duration<double>(t2 - t1).count();
    }
    if (SCRIPT_RUNTIME_ERROR.load()) st.SkipWithError(SCRIPT_RUNTIME_ERROR.load());
    ClearScriptRuntimeError();
    double n = (double)st.iterations();
    st.counters["ours_ms"] = ours / n * 1e3;
    st.counters["lua_ms"] = lua / n * 1e3;
    st.counters["ours/lua"] = lua > 0 ? ours / lua : 0;
    lua_close(L);
    p->Release();
    delete p;
}

void BM_Fibonacci(benchmark::State& st) { compare(st, FIB); }
void BM_NestedIntLoops(benchmark::State& st) { compare(st, INT_LOOPS); }
void BM_NestedFloatLoops(benchmark::State& st) { compare(st, FLOAT_LOOPS); }
void BM_ArraySums(benchmark::State& st) { compare(st, ARRAY_SUMS); }

}  // namespace

BENCHMARK(BM_Fibonacci)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedIntLoops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedFloatLoops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraySums)->Unit(benchmark::kMillisecond);
