// The built-in environment's decode (the start-up thread's work: the JPEG 2000 reader from the
// bytes built into the program, then the glow copy) against the peer opj_decompress decoding the
// same file into a PPM (a program: wall-clock time of the run, manual time), both on one core.
#include "editor/environment.h"
#include "image/image.h"
#include "image/jpeg2000.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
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
    char dir[] = "/tmp/kestomar-bench-probes-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string in = std::string(dir) + "/env.jp2", out = std::string(dir) + "/env.ppm";
    FILE* f = std::fopen(in.c_str(), "wb");
    if (!f || std::fwrite(FILE_env_jp2, 1, (size_t)SIZE_env_jp2, f) != (size_t)SIZE_env_jp2) state.SkipWithError("cannot write");
    if (f) std::fclose(f);
    const std::string command = "opj_decompress -threads 1 -i " + in + " -o " + out + " > /dev/null 2>&1";
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("opj_decompress failed");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);
}
BENCHMARK(BM_PeerOpjDecompress)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
