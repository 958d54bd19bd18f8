// The texture commands' filters on a 4096 x 4096 texture: the blur of "Bluring" (radius 2) against
// libvips's Gaussian blur of the same reach, the contrast of "More Contrast" against vips_linear
// (when libvips is installed: libvips-dev, optional), and the posterise of "Cartoonize" alone.
#include "editor/texturecommon.h"

#include <benchmark/benchmark.h>

#ifdef KESTOMAR_BENCH_VIPS
#include "peer_vips.h"
#endif

#include <cstring>
#include <vector>

namespace {

constexpr int SIDE = 4096;

// A picture of smooth bands and a fine pattern, the same each run.
const std::vector<unsigned char>& picture()
{
    static const std::vector<unsigned char> px = [] {
        std::vector<unsigned char> p((size_t)SIDE * SIDE * 4);
        for (int y = 0; y < SIDE; y++)
            for (int x = 0; x < SIDE; x++) {
                unsigned char* q = &p[4 * ((size_t)y * SIDE + x)];
                q[0] = (unsigned char)(x * 255 / SIDE);
                q[1] = (unsigned char)(y * 255 / SIDE);
                q[2] = (unsigned char)((x * 7 + y * 13) & 255);
                q[3] = 255;
            }
        return p;
    }();
    return px;
}

const std::vector<unsigned char> everywhere((size_t)SIDE * SIDE, 1);

void Blur(benchmark::State& state)
{
    std::vector<unsigned char> px = picture();
    for (auto _ : state) {
        texturecommon::BlurTexels(px.data(), SIDE, SIDE, everywhere, 2, false);
        benchmark::DoNotOptimize(px.data());
    }
    state.counters["texels"] = (double)SIDE * SIDE;
}
BENCHMARK(Blur)->Unit(benchmark::kMillisecond)->UseRealTime();

void Contrast(benchmark::State& state)
{
    std::vector<unsigned char> px = picture();
    for (auto _ : state) {
        std::memcpy(px.data(), picture().data(), px.size());  // the same input each time
        texturecommon::ContrastTexels(px.data(), everywhere, 1.2f);
        benchmark::DoNotOptimize(px.data());
    }
    state.counters["texels"] = (double)SIDE * SIDE;
}
BENCHMARK(Contrast)->Unit(benchmark::kMillisecond)->UseRealTime();

void Posterise(benchmark::State& state)
{
    std::vector<unsigned char> px = picture();
    for (auto _ : state) {
        std::memcpy(px.data(), picture().data(), px.size());
        texturecommon::PosteriseTexels(px.data(), SIDE, SIDE, everywhere, 5);
        benchmark::DoNotOptimize(px.data());
    }
    state.counters["texels"] = (double)SIDE * SIDE;
}
BENCHMARK(Posterise)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

#ifdef KESTOMAR_BENCH_VIPS
void VipsBlur(benchmark::State& state) { VipsGaussBlur(state, picture().data(), SIDE, SIDE, 2); }
BENCHMARK(VipsBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

void VipsContrast(benchmark::State& state)
{
    const float mean[3] = {127, 127, 127};
    VipsLinear(state, picture().data(), SIDE, SIDE, 1.2f, mean);
}
BENCHMARK(VipsContrast)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
