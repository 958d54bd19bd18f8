// The scene scripts' built-in table: the one-time fill of the table and of the script library's
// start state, and the compile of a small program against it (every program gets one built-in
// function record per procedure row, 3,055 of them) next to the same compile against a table
// without procedure rows. Memory: heap bytes that one compiled program holds.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <string>

#include "script/debuglog.h"
#include "script/program.h"
#include "script/virtualtextfile.h"
#include "script/translation.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_run.h"

namespace {

const char* SMALL =
    "int n;\nfloat f;\nvector v = {1,2,3};\n"
    "float twice(float x)\n{\nreturn x * 2.0;\n}\n"
    "void OPEN()\n{\nn = 0;\n}\n"
    "void LOOP()\n{\nn = n + 1;\nf = twice(f) + PI;\nif (n > 10)\n{\nn = 0;\n}\n}\n"
    "void CLOSE()\n{\n}\n";

// Heap bytes in use, large blocks (mapped apart) included.
size_t heapInUse() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Runs first in the process: the fill happens once, so one timed iteration.
void BM_InitTranslate(benchmark::State& state) {
    for (auto _ : state) {
        size_t before = heapInUse();
        auto t0 = std::chrono::steady_clock::now();
        InitTranslate();
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        state.counters["heap_MB"] = (double)(heapInUse() - before) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_InitTranslate)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CompileAgainstTranslate(benchmark::State& state) {
    InitTranslate();
    double bytes = 0;
    for (auto _ : state) {
        Program* p = new Program();
        size_t before = heapInUse();
        CompileSceneScript(p, SMALL);
        bytes = (double)(heapInUse() - before);
        state.PauseTiming();
        delete p;
        state.ResumeTiming();
    }
    state.counters["records"] = 3055;
    state.counters["MB_per_program"] = bytes / (1024.0 * 1024.0);
}
BENCHMARK(BM_CompileAgainstTranslate)->Unit(benchmark::kMillisecond);

// The same steps as CompileSceneScript, against a table with no variable and no procedure row.
void BM_CompileAgainstEmptyTable(benchmark::State& state) {
    static TranslationVars empty[] = {{Entier, "", nullptr, nullptr, nullptr, nullptr, nullptr},
                                      {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
                                      {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}};
    std::string text = std::string("{\n") + SMALL + "\n}\n";
    double bytes = 0;
    for (auto _ : state) {
        Program* p = new Program();
        size_t before = heapInUse();
        ActiveDebug(2);
        SetDebugFileName("");
        VirtualTextFile f;
        f.Mem(text.c_str());
        p->ReadProgramFromFile(&f);
        f.Free();
        if (!list_debug_strings.first) p->Prepare(empty, ClassPlayRender);
        CleanDebug();
        ActiveDebug(0);
        bytes = (double)(heapInUse() - before);
        state.PauseTiming();
        delete p;
        state.ResumeTiming();
    }
    state.counters["MB_per_program"] = bytes / (1024.0 * 1024.0);
}
BENCHMARK(BM_CompileAgainstEmptyTable)->Unit(benchmark::kMillisecond);

}  // namespace
