// The script editor's whole-text analysis: formatText of a 50,000-line script (the analysis every
// keystroke runs), and setText of it (the copy, the undo snapshot of a first text and the
// analysis), against universal-ctags listing the same file's functions (`ctags -x
// --c-kinds=f`), a whole run of the program; the ratio of formatText to ctags is the figure.
#include "gui/edit.h"
#include "gui/tests/bigscript.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const std::string& script() {
    static const std::string t = BigScript(50000);
    return t;
}

void BM_FormatText50000(benchmark::State& state) {
    auto e = std::make_unique<Edit>();
    e->setText(script().c_str());
    for (auto _ : state) {
        e->formatText();
        benchmark::DoNotOptimize(e->nbfn);
    }
    state.counters["lines"] = e->nblines;
    state.counters["functions"] = e->nbfn;
}
BENCHMARK(BM_FormatText50000)->Unit(benchmark::kMillisecond);

void BM_SetText50000(benchmark::State& state) {
    auto e = std::make_unique<Edit>();
    for (auto _ : state) {
        e->clearUndo();
        e->setText(script().c_str());
        benchmark::DoNotOptimize(e->nbfn);
    }
}
BENCHMARK(BM_SetText50000)->Unit(benchmark::kMillisecond);

// The peer: ctags reading the file as C and listing its functions, as a whole run.
void BM_CtagsFunctions50000(benchmark::State& state) {
    const std::string path = "/tmp/bench_script_editor_" + std::to_string(getpid()) + ".kss";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(script().data(), 1, script().size(), f) != script().size()) {
        if (f) std::fclose(f);
        state.SkipWithError("cannot write the script");
        return;
    }
    std::fclose(f);
    const std::string command = "ctags -x --c-kinds=f --language-force=C '" + path + "' > /dev/null";
    if (std::system("ctags --version > /dev/null 2>&1") != 0) {
        state.SkipWithError("universal-ctags is not installed");
        std::remove(path.c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
    std::remove(path.c_str());
}
BENCHMARK(BM_CtagsFunctions50000)->Unit(benchmark::kMillisecond);

}  // namespace
