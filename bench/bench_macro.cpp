// The macro language's costs: the word split of a 10,000-line log against a strtok_r splitter
// (goal: within 2x), the round trip of a threaded command that does nothing (goal: under 2 ms),
// and replay lines per second (the interpreter's frame on a log of recorded lines).
#include "core/str.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/scriptcommand.h"
#include "platform/shell/events.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A log as the editor records it: primitives, selections, transforms, tagged vertices.
std::vector<std::string> RecordedLog()
{
    const char* lines[] = {
        "ADD CUBE 4.000 4.000 4.000", "SELECTED 12", "TPOSX SPACE", "ROT X 90", "SCALE MUL 0.75",
        "MAPPER SCALE2", "TAG 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", "IMPORT3D OPEN (/home/user/models/a b.obj)",
        "ADD STAIRS1 8.000 4.000 4.000 4.000 8 -1.000 0.000", "OPTIMIZE",
    };
    std::vector<std::string> log;
    for (int i = 0; i < 10000; i++) log.push_back(lines[i % 10]);
    return log;
}

struct Words {
    std::vector<char> block = std::vector<char>((size_t)MACRO_WORDS * MACRO_WORD_SIZE);
    std::vector<char*> words;
    Words()
    {
        for (int w = 0; w < MACRO_WORDS; w++) words.push_back(block.data() + (size_t)w * MACRO_WORD_SIZE);
    }
};

void BM_SplitLog(benchmark::State& state)
{
    const std::vector<std::string> log = RecordedLog();
    Words w;
    long words = 0;
    for (auto _ : state)
        for (const std::string& line : log) words += str_parse_space2(line.c_str(), w.words.data());
    benchmark::DoNotOptimize(words);
    state.SetItemsProcessed(state.iterations() * (long)log.size());
}
BENCHMARK(BM_SplitLog)->Unit(benchmark::kMicrosecond);

// The plain splitter: strtok_r on a copy, each word copied into its buffer (no parentheses).
void BM_SplitLogStrtok(benchmark::State& state)
{
    const std::vector<std::string> log = RecordedLog();
    Words w;
    long words = 0;
    char work[MACRO_LINE_SIZE];
    for (auto _ : state)
        for (const std::string& line : log) {
            std::memcpy(work, line.c_str(), line.size() + 1);
            char* save = nullptr;
            int n = 0;
            for (char* t = strtok_r(work, " ", &save); t && n < MACRO_WORDS; t = strtok_r(nullptr, " ", &save)) {
                const size_t len = std::strlen(t);
                if (len >= (size_t)MACRO_WORD_SIZE) break;
                std::memcpy(w.words[(size_t)n++], t, len + 1);
            }
            words += n;
        }
    benchmark::DoNotOptimize(words);
    state.SetItemsProcessed(state.iterations() * (long)log.size());
}
BENCHMARK(BM_SplitLogStrtok)->Unit(benchmark::kMicrosecond);

// A threaded command that no family holds: the worker starts, runs the executor's frame and ends;
// the main thread wakes when it ends and joins it.
void BM_ThreadedNoOpRoundTrip(benchmark::State& state)
{
    MainFrame = 1;  // the editor's frames: the wait's pump does not idle
    for (auto _ : state) RunCommand(666, 16586, 0);
    MainFrame = 0;
}
BENCHMARK(BM_ThreadedNoOpRoundTrip)->Unit(benchmark::kMicrosecond);

// Replay: every line of the log through the interpreter's frame on an empty scene.
void BM_ReplayLines(benchmark::State& state)
{
    const std::vector<std::string> log = RecordedLog();
    std::vector<char> line(MACRO_LINE_SIZE);
    long known = 0;
    for (auto _ : state)
        for (const std::string& l : log) {
            std::memcpy(line.data(), l.c_str(), l.size() + 1);
            known += script_command(line.data(), &Scene);
        }
    benchmark::DoNotOptimize(known);
    state.SetItemsProcessed(state.iterations() * (long)log.size());
}
BENCHMARK(BM_ReplayLines)->Unit(benchmark::kMicrosecond);

}  // namespace
