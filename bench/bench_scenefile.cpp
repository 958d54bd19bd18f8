// Scene files: saving and loading the keyframes of 100 frames for 100 world and 100 added objects
// (the objects themselves are not stored, option 0x1), beside zlib's compress2 at level 1 and
// uncompress of the same bytes. Peak memory: the process's maximum resident set, as a counter.
//
// Objects: 1,000 objects of 1,200 faces (500 world objects with their precalculated copies, 500
// added objects): save, and load with the packed added objects decoded by 1 or 5 workers (the
// budget of 4 processors), beside zlib's level 1 and uncompress of the file's raw frames.
#include "animation/bones/animclass.h"
#include "scene/scenefile.h"
#include "scene/zor.h"
#include "mesh/object3d.h"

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

// zlib's level 1 and uncompress over the same raw bytes: the peers of saving and loading.
void ZlibLevel1(benchmark::State& state, const std::vector<unsigned char>& raw) {
    std::vector<unsigned char> out(compressBound(raw.size()));
    for (auto _ : state) {
        uLongf n = out.size();
        compress2(out.data(), &n, raw.data(), raw.size(), 1);
        benchmark::DoNotOptimize(n);
    }
    state.counters["bytes"] = (double)raw.size();
}

void ZlibUncompressOf(benchmark::State& state, const std::vector<unsigned char>& raw) {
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

void ZlibCompress1(benchmark::State& state) { ZlibLevel1(state, RawRecord()); }
void ZlibUncompress(benchmark::State& state) { ZlibUncompressOf(state, RawRecord()); }

// A 26 x 25 grid of 1,200 faces, rippled, with texture and lightmap coordinates.
CObject3D* Grid(int seed) {
    const int W = 26, H = 25;
    CObject3D* o = new CObject3D();
    snprintf(o->Name, sizeof o->Name, "grid_%d", seed);
    o->Init(W * H, 2 * (W - 1) * (H - 1));
    for (int j = 0; j < H; j++)
        for (int i = 0; i < W; i++) {
            CVertex& v = o->Vertices[j * W + i];
            v.Stok.Init((float)i, 0.3f * (float)((i * 7 + j * 3 + seed) % 5), (float)j);
            v.Map.x = i / (float)W;
            v.Map.y = j / (float)H;
            v.Map2 = v.Map;
        }
    int f = 0;
    for (int j = 0; j + 1 < H; j++)
        for (int i = 0; i + 1 < W; i++) {
            const int a = j * W + i;
            const int corners[2][3] = {{a, a + 1, a + W}, {a + 1, a + W + 1, a + W}};
            for (const auto& t : corners) {
                CFace& F = o->Faces[f++];
                F.v0 = t[0];
                F.v1 = t[1];
                F.v2 = t[2];
                F.nT = (short)(seed % 4);
                F.nL = 8 + f % 64;
                F.nLV = F.nL;
            }
        }
    o->Coo.Init((float)(seed % 40) * 30, 0, (float)(seed / 40) * 30);
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

struct Populated {
    std::unique_ptr<ZOR> z{new ZOR};
    Populated() {
        for (int i = 0; i < 500; i++) {
            z->WorldObjects[i] = Grid(i);
            z->WorldParts[i] = z->WorldObjects[i]->Duplicate2();
            z->AddedObjects[i] = Grid(1000 + i);
        }
        z->NbWorldObjects = z->NbAddedObjects = 500;
    }
};

std::string PopulatedFile(int options) {
    Populated p;
    p.z->Save(PATH, true, 0, false, options);
    return Slurp();
}

void SaveObjects(benchmark::State& state) {
    Populated p;
    for (auto _ : state) benchmark::DoNotOptimize(p.z->Save(PATH, true, 0, false, 0));
    state.counters["bytes"] = (double)Slurp().size();
    state.counters["peak_MB"] = PeakMB();
}

void LoadObjects(benchmark::State& state) {
    const std::string bytes = PopulatedFile(0);
    std::unique_ptr<ZOR> z(new ZOR);
    SCENE_LOAD_WORKERS = (int)state.range(0);
    for (auto _ : state) benchmark::DoNotOptimize(z->Load("bench", bytes.data(), (int)bytes.size(), 0x4 | 0x400));
    SCENE_LOAD_WORKERS = 0;
    state.counters["peak_MB"] = PeakMB();
}

// The file's bytes with every frame holding its raw record: what the packers see.
std::vector<unsigned char> RawObjects() {
    const std::string s = PopulatedFile(SCENE_SAVE_RAW_RECORDS);
    return std::vector<unsigned char>(s.begin(), s.end());
}

void ZlibCompressObjects(benchmark::State& state) { ZlibLevel1(state, RawObjects()); }
void ZlibUncompressObjects(benchmark::State& state) { ZlibUncompressOf(state, RawObjects()); }

BENCHMARK(SaveScene)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibCompressObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadObjects)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibUncompressObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibCompress1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadScene)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibUncompress)->Unit(benchmark::kMillisecond);

}  // namespace
