// The "Mapper/Painting" panel's bump map smoothing (CalculeBigSmooth: each byte the weighted mean
// of its 7 x 7 neighbourhood, the weights of the taps inside the map) on a 2048 x 2048 map,
// against OpenCV 4.6's filter2D with the same kernel on one thread (goal within 2x). OpenCV
// mirrors the border where ours leaves the outside taps out; the interior is the same sum.
#include "editor/panels.h"
#include "peer_opencv.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int SIDE = 2048;

// Rolling relief with noise, as a painted bump map looks.
const std::vector<unsigned char>& map() {
    static const std::vector<unsigned char> m = [] {
        std::vector<unsigned char> v((size_t)SIDE * SIDE);
        unsigned seed = 7;
        for (int y = 0; y < SIDE; y++)
            for (int x = 0; x < SIDE; x++) {
                seed = seed * 1103515245u + 12345u;
                const float wave = 96.0f + 64.0f * std::sin(x * 0.013f) * std::cos(y * 0.021f);
                v[(size_t)y * SIDE + x] = (unsigned char)(wave + (float)((seed >> 16) & 63));
            }
        return v;
    }();
    return m;
}

void BigSmooth(benchmark::State& state) {
    std::vector<unsigned char> m = map();
    for (auto _ : state) {
        CalculeBigSmooth(m.data(), SIDE, SIDE);
        benchmark::DoNotOptimize(m.data());
    }
    state.counters["texels"] = (double)SIDE * SIDE;
}
BENCHMARK(BigSmooth)->Unit(benchmark::kMillisecond)->UseRealTime();

void OpenCVFilter(benchmark::State& state) { OpenCVFilter2D(state, map().data(), SIDE, SIDE, BIG_SMOOTH_WEIGHTS, 128); }
BENCHMARK(OpenCVFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
