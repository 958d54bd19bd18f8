// The texture atlas packer on sets of random textures (4 to 63 pixels a side), by sizing rule.
#include "image/textureatlas.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<std::pair<int, int>> random_sizes(int n)
{
    std::mt19937 rng(20000);
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < n; i++) v.push_back({4 + (int)(rng() % 60), 4 + (int)(rng() % 60)});
    return v;
}

void BM_PackTextures(benchmark::State& st)
{
    const auto sizes = random_sizes((int)st.range(0));
    const int rule = (int)st.range(1);
    int placed = 0, width = 0, height = 0;
    for (auto _ : st) {
        TexturePacker* p = createTexturePacker();
        p->setTextureCount((int)sizes.size());
        for (auto& s : sizes) p->addTexture(s.first, s.second);
        benchmark::DoNotOptimize(p->packTextures(width, height, false, false, rule));
        placed = (int)sizes.size() - p->getUnplacedCount();
        releaseTexturePacker(p);
    }
    st.counters["placed"] = placed;
    st.counters["width"] = width;
    st.counters["height"] = height;
}

}  // namespace

BENCHMARK(BM_PackTextures)->ArgsProduct({{1000, 5000, 20000}, {0, 1, 666}})->Unit(benchmark::kMillisecond);
