// The built-in environment's decode (the start-up thread's work: the JPEG 2000 reader from the
// bytes built into the program, then the glow copy) against the peer opj_decompress decoding the
// same file into a PPM (a program: wall-clock time of the run, manual time), both on one core.
#include "editor/environment.h"
#include "image/image.h"
#include "image/jpeg2000.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void BM_EnvironmentDecode(benchmark::State& state) {
    std::vector<unsigned char> bytes(FILE_env_jp2, FILE_env_jp2 + SIZE_env_jp2);
    for (auto _ : state) {
        IMAGE_DATAS img = {nullptr, 0, 0, 0, 0};
        READ_JPEG2000(bytes.data(), (unsigned)bytes.size(), &img, 0);
        if (!img.data) state.SkipWithError("the built-in environment does not decode");
        benchmark::DoNotOptimize(img.data);
        std::free(img.data);
    }
}
BENCHMARK(BM_EnvironmentDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EnvironmentDecodeAndGlow(benchmark::State& state) {
    std::vector<unsigned char> bytes(FILE_env_jp2, FILE_env_jp2 + SIZE_env_jp2);
    for (auto _ : state) {
        IMAGE_DATAS img = {nullptr, 0, 0, 0, 0};
        READ_JPEG2000(bytes.data(), (unsigned)bytes.size(), &img, 0);
        char* glow = img.data ? ENVGlowCopy(img.data, img.X, img.Y) : nullptr;
        std::free(glow);
        std::free(img.data);
    }
}
BENCHMARK(BM_EnvironmentDecodeAndGlow)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PeerOpjDecompress(benchmark::State& state) {
    FILE* f = std::fopen("/tmp/bench_probes_env.jp2", "wb");
    std::fwrite(FILE_env_jp2, 1, (size_t)SIZE_env_jp2, f);
    std::fclose(f);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (std::system("opj_decompress -threads 1 -i /tmp/bench_probes_env.jp2 -o /tmp/bench_probes_env.ppm > /dev/null 2>&1") != 0)
            state.SkipWithError("opj_decompress failed");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::remove("/tmp/bench_probes_env.jp2");
    std::remove("/tmp/bench_probes_env.ppm");
}
BENCHMARK(BM_PeerOpjDecompress)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
