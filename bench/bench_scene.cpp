// The scene model: the memory of an empty scene (its object, what its constructor allocates, the
// resident size after one and four scenes), decoding 64 texture slots of 1024 x 1024 from PNG and
// from JPEG 2000 on the loader pool and on one thread, and the normal map of a 2048 x 2048 bump.
#include "image/image.h"
#include "image/jpeg2000.h"
#include "scene/imagekernels.h"
#include "scene/textureloader.h"
#include "scene/textureslots.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const int SIDE = 1024, SLOTS = 64;

// The second number in statm is the resident size in pages, hence the multiplication by the page
// size. If the file cannot be opened or parsed, the result is 0.
double ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* f = fopen("/proc/self/statm", "r");
    if (f) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        fclose(f);
    }
    return (double)resident * sysconf(_SC_PAGESIZE);
}

// Large blocks are mapped on their own by glibc and appear in hblkhd, not in uordblks; without the
// sum they would be missed.
double AllocatedBytes() {
    struct mallinfo2 m = mallinfo2();
    return (double)m.uordblks + (double)m.hblkhd;
}

void BM_EmptySceneMemory(benchmark::State& state) {
    double allocated = 0, rss1 = 0, rss4 = 0;
    for (auto _ : state) {
        // Both baselines are taken before the first scene, so the figures are differences. Each
        // pass overwrites them, and the counters show the last of the three.
        double a0 = AllocatedBytes(), r0 = ResidentBytes();
        std::vector<std::unique_ptr<ZOR>> scenes;
        scenes.emplace_back(new ZOR);
        allocated = AllocatedBytes() - a0;
        rss1 = ResidentBytes() - r0;
        for (int i = 0; i < 3; i++) scenes.emplace_back(new ZOR);
        rss4 = ResidentBytes() - r0;
        for (auto& s : scenes) s->Clean();
    }
    state.counters["sizeof_ZOR"] = (double)sizeof(ZOR);
    state.counters["allocated_per_scene"] = allocated;
    state.counters["resident_1_scene"] = rss1;
    state.counters["resident_4_scenes"] = rss4;
}
BENCHMARK(BM_EmptySceneMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

std::vector<unsigned char> Picture(int k) {
    std::vector<unsigned char> p((size_t)SIDE * SIDE * 4);
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            unsigned char* q = &p[((size_t)y * SIDE + x) * 4];
            // The waves stay between 28 and 228, so the casts cannot overflow, while the third
            // channel wraps modulo 256. k shifts the patterns, which makes the pictures differ.
            q[0] = (unsigned char)(128 + 100 * std::sin((x + k * 13) * 0.02));
            q[1] = (unsigned char)(128 + 100 * std::cos((y - k * 7) * 0.03));
            q[2] = (unsigned char)((x ^ y) + k);
            q[3] = 255;
        }
    return p;
}

// The compressed copies of the 64 slots: 8 different pictures, each repeated.
struct Copies {
    std::vector<std::vector<unsigned char>> png, jp2;
    Copies() {
        for (int k = 0; k < 8; k++) {
            auto px = Picture(k);
            int len = 0;
            unsigned char* p = EncodeSlotPNG(px.data(), SIDE, SIDE, true, 0, &len);
            png.emplace_back(p, p + len);
            free(p);
            IMAGE_DATAS im = {px.data(), SIDE, SIDE, 1, 0};
            unsigned char* j = nullptr;
            int n = SAVETOMEM_JPEG2000(&im, 20, &j);
            // A length of zero or less leaves an empty entry, which keeps index k in step with the
            // picture number.
            jp2.emplace_back(j, j + (n > 0 ? n : 0));
            free(j);
        }
    }
};

const Copies& TheCopies() {
    static Copies c;
    return c;
}

void Fill(ZOR* z, bool jp2) {
    const Copies& c = TheCopies();
    for (int s = 0; s < SLOTS; s++) {
        InfoTexture& t = z->Textures[s];
        const std::vector<unsigned char>& src = jp2 ? c.jp2[s % 8] : c.png[s % 8];
        // Each slot gets its own malloc'd copy, so no two slots share a buffer and the static
        // originals stay intact for the next pass. Slot 9 holds picture 9 % 8 = 1.
        unsigned char* copy = (unsigned char*)malloc(src.size());
        memcpy(copy, src.data(), src.size());
        t.used = 1;
        if (jp2) {
            t.jp2 = copy;
            t.jp2Size = (int)src.size();
        } else {
            t.png = copy;
            t.pngSize = (int)src.size();
        }
    }
}

// range(0): 0 PNG, 1 JPEG 2000; range(1): 1 loader pool, 0 one thread.
void BM_DecodeSlots(benchmark::State& state) {
    bool jp2 = state.range(0) == 1, pool = state.range(1) == 1;
    TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES[0] = 0;
    // The pictures are encoded here, ahead of the loop, as the first call does all that work.
    TheCopies();
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass starts from a new scene whose slots hold only compressed data. Making, filling
        // and cleaning it happen with the clock paused.
        std::unique_ptr<ZOR> z(new ZOR);
        Fill(z.get(), jp2);
        state.ResumeTiming();
        LOADTEXTURE_DecodeSlots(z.get(), pool ? 0 : 0x80000, 0);
        state.PauseTiming();
        z->Clean();
        state.ResumeTiming();
    }
    state.counters["threads"] = pool ? LOADTEXTURE_NBTH.load() : 1;
    state.SetItemsProcessed(state.iterations() * SLOTS);
}
// The four combinations of format and threading are run. Real time is used because CPU time of the
// main thread would leave out the work done on the pool's threads.
BENCHMARK(BM_DecodeSlots)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"jp2", "pool"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

void BM_NormalMap2048(benchmark::State& state) {
    const int N = 2048;
    std::vector<unsigned char> heights((size_t)N * N);
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++)
            heights[(size_t)y * N + x] = (unsigned char)(128 + 60 * std::sin(x * 0.01) * std::cos(y * 0.013));
    for (auto _ : state) {
        // The normal map comes back as a buffer the caller has to free, so each pass also times
        // its allocation and release.
        unsigned char* n = getnormalmapfromheightfield(heights.data(), N, N);
        benchmark::DoNotOptimize(n);
        free(n);
    }
    state.SetItemsProcessed(state.iterations() * N * N);
}
BENCHMARK(BM_NormalMap2048)->Unit(benchmark::kMillisecond);

}  // namespace
