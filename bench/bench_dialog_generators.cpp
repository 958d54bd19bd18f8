// The clouds dialog's field: the midpoint displacement on the repeatable random table at
// 1024 x 1024, written as a PGM file, against ImageMagick's midpoint-displacement field of the
// same size (`convert -seed 666 -size 1024x1024 plasma:fractal OUT.pgm`). Both are timed as whole
// runs: ours the generation and the write, the peer its program's wall-clock time (manual time),
// beside the peer's start alone. The macro line "CLOUDS" at 1,025 x 1,025 (the field, its band,
// the mesh of quads and the new world object through the interpreter), beside the peer's field of
// that size.
#include "editor/scriptcommand.h"
#include "mesh/object3d.h"
#include "modelling/clouds.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int SIDE = 1024;

std::string scratch(const char* name) { return "/tmp/kestomar_bench_" + std::to_string(getpid()) + "_" + name; }

void BM_CloudsField1024(benchmark::State& state)
{
    const std::string path = scratch("clouds.pgm");
    CloudsSettings s;
    s.width = s.height = SIDE;
    s.frame = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        unsigned char* field = CloudsField(s);
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!field || !out) {
            std::free(field);
            if (out) std::fclose(out);
            state.SkipWithError("the field or its file could not be made");
            return;
        }
        std::fprintf(out, "P5\n%d %d\n255\n", SIDE, SIDE);
        std::fwrite(field, 1, (size_t)SIDE * SIDE, out);
        std::fclose(out);
        std::free(field);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_CloudsField1024)->UseManualTime()->Unit(benchmark::kMillisecond);

// One run of the peer's program: its wall-clock time.
void PeerRun(benchmark::State& state, const std::string& arguments, const char* out)
{
    const std::string path = scratch(out);
    const std::string command = "convert " + arguments + " " + path;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("convert did not run");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::remove(path.c_str());
}
void BM_ImageMagickPlasma1024(benchmark::State& state) { PeerRun(state, "-seed 666 -size 1024x1024 plasma:fractal", "plasma.pgm"); }
BENCHMARK(BM_ImageMagickPlasma1024)->UseManualTime()->Unit(benchmark::kMillisecond);
// The peer's start and a one-pixel write: what of its whole run is not the field.
void BM_ImageMagickStart(benchmark::State& state) { PeerRun(state, "-size 1x1 xc:gray", "start.pgm"); }
BENCHMARK(BM_ImageMagickStart)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CloudsLine1025(benchmark::State& state)
{
    char line[] = "CLOUDS DIM 1025 1025 70 130 PARAMS 666 0 1";
    long long faces = 0;
    for (auto _ : state) {
        char copy[sizeof line];
        std::memcpy(copy, line, sizeof line);
        if (!script_command(copy, &Scene) || Scene.NbWorldObjects != 1) {
            state.SkipWithError("the line made no object");
            return;
        }
        state.PauseTiming();
        CObject3D* o = Scene.WorldObjects[0];
        faces = o->nFaces;
        o->Free();
        delete o;
        Scene.WorldObjects[0] = nullptr;
        Scene.NbWorldObjects = 0;
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        state.ResumeTiming();
    }
    state.counters["faces"] = (double)faces;
}
BENCHMARK(BM_CloudsLine1025)->Unit(benchmark::kMillisecond);
void BM_ImageMagickPlasma1025(benchmark::State& state) { PeerRun(state, "-seed 666 -size 1025x1025 plasma:fractal", "plasma1025.pgm"); }
BENCHMARK(BM_ImageMagickPlasma1025)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
