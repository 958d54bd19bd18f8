// The scene script's frame in the editor: 10,000 frames of a script whose LOOP is empty, through
// the editor's frame step (ScriptRunLoop: the combined matrices, LOOP, the added objects'
// methods, the 3D sounds), against Lua 5.4 calling an empty function once a frame through
// lua_pcall. The ratio ours / Lua is reported (below 1: ours is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/scriptcompile.h"
#include "editor/scriptrun.h"

namespace {

constexpr int FRAMES = 10000;

double oursSeconds() {
    parentdir[0] = 0;  // no user data folder: the compile writes no backup into the current folder
    std::snprintf(Text_script_anim, SCRIPT_TEXT_SIZE, "void OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n");
    if (!AnimScript(1)) return -1;
    TAG_ANIM_EXECUTESCRIPT = 1;
    ANIM = 1;
    ScriptRunStart();
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; f++) ScriptRunLoop();
    const auto t1 = std::chrono::steady_clock::now();
    ScriptRunStop(1);
    AnimScript(0);
    return std::chrono::duration<double>(t1 - t0).count();
}

double luaSeconds() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, "function loop() end");
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; f++) {
        lua_getglobal(L, "loop");
        lua_pcall(L, 0, 0, 0);
    }
    const auto t1 = std::chrono::steady_clock::now();
    lua_close(L);
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_EmptyLoopFrames(benchmark::State& state) {
    double ours = 0, lua = 0;
    for (auto _ : state) {
        ours = oursSeconds();
        lua = luaSeconds();
        state.SetIterationTime(ours);
    }
    state.counters["ours_us_per_frame"] = ours * 1e6 / FRAMES;
    state.counters["lua_us_per_frame"] = lua * 1e6 / FRAMES;
    state.counters["ratio_ours_lua"] = lua > 0 ? ours / lua : 0;
}
BENCHMARK(BM_EmptyLoopFrames)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
