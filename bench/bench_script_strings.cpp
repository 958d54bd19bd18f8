// Expressions held in texts and script threads against their peers: evalFloatString of a
// 40-token expression without trigonometry, 100,000 times, against muParser parsing and
// evaluating the same text each time and against the expression compiled once as a code string
// (compileCode) and run with executeFuncFloat; createThread plus threadJoin against std::thread's
// start and join.
#include <benchmark/benchmark.h>

#include <muParser.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/entries.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_code.h"
#include "scriptlib/script_run.h"
#include "scriptlib/script_threads.h"

namespace {

// 40 tokens: 20 numbers and 20 operators and parentheses.
const char* const EXPRESSION = "1.5+2.25*3-4/2+(5.5*6-7)+8.125*9-10/4+11*12-13.5+14*0.5-15+16/8";
constexpr int EVALUATIONS = 100000;

// A running program for the code string and thread entries (their running function).
struct Running {
    std::unique_ptr<Program> program = std::make_unique<Program>();
    Running() {
        InitTranslate();
        CompileSceneScript(program.get(), "void OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n");
        function_in_execution = program->loopFunction;
        INITTHREADSZOR();
    }
    ~Running() {
        KILLTHREADSZOR();
        function_in_execution = nullptr;
    }
};

void BM_EvalFloatString(benchmark::State& state) {
    char text[256];
    std::strcpy(text, EXPRESSION);
    Variable a[FONCTION_PARAM_RECORDS];
    a[0].type = VAR_STRING;
    a[0].text = text;
    a[0].length = sizeof text;
    a[0].ownsData = 0;
    double sum = 0;
    for (auto _ : state)
        for (int i = 0; i < EVALUATIONS; i++) sum += script_evalue_str2(a);
    benchmark::DoNotOptimize(sum);
    a[0].text = nullptr;
    state.counters["value"] = sum / (double)(EVALUATIONS * state.iterations());
}
BENCHMARK(BM_EvalFloatString)->Unit(benchmark::kMillisecond);

void BM_MuParserEachTime(benchmark::State& state) {
    double sum = 0;
    for (auto _ : state)
        for (int i = 0; i < EVALUATIONS; i++) {
            mu::Parser p;
            p.SetExpr(EXPRESSION);
            sum += p.Eval();
        }
    benchmark::DoNotOptimize(sum);
    state.counters["value"] = sum / (double)(EVALUATIONS * state.iterations());
}
BENCHMARK(BM_MuParserEachTime)->Unit(benchmark::kMillisecond);

void BM_CodeStringCompiledOnce(benchmark::State& state) {
    Running r;
    const int handle = CompileCodeString("expression", "", (std::string("return ") + EXPRESSION + ";").c_str());
    if (handle < 0) {
        state.SkipWithError("the code string does not compile");
        return;
    }
    Variable a[FONCTION_PARAM_RECORDS];
    a[0].type = VAR_INT;
    a[0].intValue = handle;
    double sum = 0;
    for (auto _ : state)
        for (int i = 0; i < EVALUATIONS; i++) sum += script_execute_func_float(a);
    benchmark::DoNotOptimize(sum);
    state.counters["value"] = sum / (double)(EVALUATIONS * state.iterations());
}
BENCHMARK(BM_CodeStringCompiledOnce)->Unit(benchmark::kMillisecond);

void BM_CreateThreadAndJoin(benchmark::State& state) {
    Running r;
    char name[] = "fn_void";
    Variable a[FONCTION_PARAM_RECORDS];
    a[0].type = VAR_STRING;
    a[0].text = name;
    a[0].length = sizeof name;
    a[0].ownsData = 0;
    Variable j[FONCTION_PARAM_RECORDS];
    for (auto _ : state) {
        j[0].intValue = script_create_thread(a);
        script_thread_join(j);
    }
    a[0].text = nullptr;
}
BENCHMARK(BM_CreateThreadAndJoin)->Unit(benchmark::kMicrosecond);

void BM_StdThreadAndJoin(benchmark::State& state) {
    for (auto _ : state) {
        std::thread t([] {});
        t.join();
    }
}
BENCHMARK(BM_StdThreadAndJoin)->Unit(benchmark::kMicrosecond);

}  // namespace
