// Scene files: saving and loading the keyframes of 100 frames for 100 world and 100 added objects
// (the objects themselves are not stored, option 0x1), beside zlib's compress2 at level 1 and
// uncompress of the same bytes. Peak memory: the process's maximum resident set, as a counter.
#include "animation/bones/animclass.h"
#include "scene/scenefile.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

const char* const PATH = "/tmp/bench_scenefile.zor";

struct Keyframed {
    std::unique_ptr<ZOR> z{new ZOR};
    std::unique_ptr<anim_class> anim{new anim_class()};
    Keyframed() {
        z->AnimContainer = anim.get();
        anim_class& a = *anim;
        a.active = 1;
        a.nbFrames = a.frame = 99;
        a.speed = 10;
        ANIM_AllocateTracks(&a, 100);
        for (int i = 0; i < 100; i++)
            for (int k = 0; k < 100; k++) {
                a.positionKeys[i][k].Init(i * 0.5f, k * 0.25f, (float)(i ^ k));
                a.rotationKeys[i][k].Init(0, k * 0.01f, 0);
                a.positionAddedKeys[i][k].Init(k * 0.1f, (float)i, 1);
                a.quaternionAddedKeys[i][k].Id();
            }
        z->NbWorldObjects = z->NbAddedObjects = 100;
    }
    ~Keyframed() {
        ANIM_ReleaseTracks(anim.get());
        z->NbWorldObjects = z->NbAddedObjects = 0;
    }
};

double PeakMB() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

std::string Slurp() {
    std::string s;
    FILE* f = fopen(PATH, "rb");
    char b[65536];
    size_t n;
    while (f && (n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
    if (f) fclose(f);
    return s;
}

void SaveScene(benchmark::State& state) {
    Keyframed k;
    for (auto _ : state) benchmark::DoNotOptimize(k.z->Save(PATH, false, 0, false, SCENE_SAVE_TEXTURE_BANK));
    state.counters["bytes"] = (double)Slurp().size();
    state.counters["peak_MB"] = PeakMB();
}

void LoadScene(benchmark::State& state) {
    std::string bytes;
    {
        Keyframed k;
        k.z->Save(PATH, false, 0, false, SCENE_SAVE_TEXTURE_BANK);
        bytes = Slurp();
    }
    std::unique_ptr<ZOR> z(new ZOR);
    std::unique_ptr<anim_class> anim(new anim_class());
    z->AnimContainer = anim.get();
    for (auto _ : state) benchmark::DoNotOptimize(z->Load("bench", bytes.data(), (int)bytes.size(), 0x4 | 0x400));
    ANIM_ReleaseTracks(anim.get());
    state.counters["peak_MB"] = PeakMB();
}

// The keyframe record's raw bytes, as the scene file packs them.
std::vector<unsigned char> RawRecord() {
    Keyframed k;
    k.z->Save(PATH, false, 0, false, SCENE_SAVE_TEXTURE_BANK | SCENE_SAVE_RAW_RECORDS);
    const std::string s = Slurp();
    const size_t anm = s.find(std::string("ANM\0", 4));
    int32_t length;
    memcpy(&length, s.data() + anm + 4, 4);
    return std::vector<unsigned char>(s.begin() + anm + 12, s.begin() + anm + 12 + length);
}

void ZlibCompress1(benchmark::State& state) {
    const std::vector<unsigned char> raw = RawRecord();
    std::vector<unsigned char> out(compressBound(raw.size()));
    for (auto _ : state) {
        uLongf n = out.size();
        compress2(out.data(), &n, raw.data(), raw.size(), 1);
        benchmark::DoNotOptimize(n);
    }
}

void ZlibUncompress(benchmark::State& state) {
    const std::vector<unsigned char> raw = RawRecord();
    std::vector<unsigned char> packed(compressBound(raw.size()));
    uLongf n = packed.size();
    compress2(packed.data(), &n, raw.data(), raw.size(), 1);
    std::vector<unsigned char> out(raw.size());
    for (auto _ : state) {
        uLongf m = out.size();
        uncompress(out.data(), &m, packed.data(), n);
        benchmark::DoNotOptimize(m);
    }
}

BENCHMARK(SaveScene)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibCompress1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadScene)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibUncompress)->Unit(benchmark::kMillisecond);

}  // namespace
