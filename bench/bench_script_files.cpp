// Script files: the line reader of fileGetS over a 10 MB text against a plain fgets loop of glibc
// on the same file, and fileWriteMachineStateZlib of 2,000 globals (float arrays of 64 elements)
// against zlib's compress2 at the same level over the same value bytes, one call a value as ours
// packs them. Ratio: ours over theirs.
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/machinestate.h"
#include "scriptlib/script_files.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* TEXT_FILE = "bench_script_files.txt";

// A 10 MB text of lines from 20 to 80 characters, made once.
void makeText()
{
    static bool made = false;
    if (made) return;
    made = true;
    FILE* f = std::fopen(TEXT_FILE, "wb");
    unsigned x = 1;
    size_t written = 0;
    while (written < 10u << 20) {
        x = x * 214013u + 2531011u;
        const int n = 20 + (int)((x >> 16) % 61);
        std::string line(n, 'a' + (char)(x % 26));
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), f);
        written += line.size();
    }
    std::fclose(f);
}

void FileGetS(benchmark::State& state)
{
    makeText();
    for (auto _ : state) {
        WARPFILE* wf = WARPwrap(std::fopen(TEXT_FILE, "rb"));
        long lines = 0;
        while (!readstrln(wf).empty()) lines++;
        WARPfclose(wf);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(FileGetS)->Unit(benchmark::kMillisecond);

void FgetsPeer(benchmark::State& state)
{
    makeText();
    char line[512];
    for (auto _ : state) {
        FILE* f = std::fopen(TEXT_FILE, "rb");
        long lines = 0;
        while (std::fgets(line, sizeof line, f)) lines++;
        std::fclose(f);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(FgetsPeer)->Unit(benchmark::kMillisecond);

constexpr int GLOBALS = 2000, ELEMENTS = 64;

// 2,000 float arrays of smooth values as a running function's globals.
struct Globals {
    Fonction f;
    std::vector<Variable> vars = std::vector<Variable>(GLOBALS);
    std::vector<std::string> names;
    std::vector<std::vector<float>> values;
    Globals()
    {
        names.reserve(GLOBALS);
        values.resize(GLOBALS, std::vector<float>(ELEMENTS));
        for (int i = 0; i < GLOBALS; i++) {
            names.push_back("g" + std::to_string(i));
            for (int k = 0; k < ELEMENTS; k++) values[i][k] = (float)((i * 7 + k) % 50) * 0.25f;
            Variable& v = vars[i];
            v.name = &names.back()[0];
            v.type = VAR_FLOAT_ARRAY;
            v.floatData = values[i].data();
            v.length = ELEMENTS;
            v.dim2 = 1;
            v.ownsData = 0;
        }
        f.globals = vars.data();
        f.nbGlobals = GLOBALS;
    }
    ~Globals()
    {
        for (Variable& v : vars) v.name = nullptr, v.floatData = nullptr;
        f.globals = nullptr;
    }
};

void MachineStateZlib(benchmark::State& state)
{
    static Globals g;
    function_in_execution = &g.f;
    Variable args[1];
    for (auto _ : state) {
        fs[0] = WARPwrap(std::fopen("bench_script_state.ms", "wb"));
        nfs = 1;
        args[0].intValue = 0;
        benchmark::DoNotOptimize(script_file_write_machine_state_zlib(args));
        WARPfclose(fs[0]);
        fs[0] = nullptr;
        nfs = 0;
    }
    function_in_execution = nullptr;
}
BENCHMARK(MachineStateZlib)->Unit(benchmark::kMillisecond);

void Compress2Peer(benchmark::State& state)
{
    static Globals g;
    std::vector<unsigned char> out(compressBound(ELEMENTS * 4));
    for (auto _ : state) {
        FILE* f = std::fopen("bench_script_state_peer.bin", "wb");
        for (int i = 0; i < GLOBALS; i++) {
            uLongf n = (uLongf)out.size();
            compress2(out.data(), &n, (const Bytef*)g.values[i].data(), ELEMENTS * 4, 1);
            std::fwrite(out.data(), 1, n, f);
        }
        std::fclose(f);
    }
}
BENCHMARK(Compress2Peer)->Unit(benchmark::kMillisecond);

}  // namespace
