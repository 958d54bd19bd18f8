// Scene files: saving and loading the keyframes of 100 frames for 100 world and 100 added objects
// (the objects themselves are not stored, option 0x1), beside zlib's compress2 at level 1 and
// uncompress of the same bytes. Peak memory: the process's maximum resident set, as a counter.
//
// Objects: 1,000 objects of 1,200 faces (500 world objects with their precalculated copies, 500
// added objects): save, and load with the packed objects decoded by the loading thread alone
// (-1), by 1 worker or by 5 (the budget of 4 processors), beside zlib's level 1 and uncompress of
// the file's raw frames. The same scene on the headless device with a version-5 lightmap per
// world object: save, and load without the device (the lightmaps read and dropped) or with it
// (lightmaps uploaded, buffers made), inline and with workers.
//
// Textures: the same scene with 64 textures of 512 x 512 (PNG copies) and their bump maps and 4
// embedded files: save; load eager (decoded on the loader pool and uploaded) or deferred (the
// polls until every slot is decoded); the texture stage alone on the pool or on one thread,
// beside libpng decoding the same 64 PNG copies on one thread. Memory: the peak resident size
// above the start during one eager load, against the loaded scene's own resident size.
#include "animation/bones/animclass.h"
#include "scene/loadstate.h"
#include "scene/scenefile.h"
#include "scene/textureloader.h"
#include "scene/textureslots.h"
#include "scene/zor.h"
#include "mesh/object3d.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

// A file of this process's own (several benchmark runs may share the machine), removed at exit.
struct OwnFile {
    std::string path = "/tmp/bench_scenefile." + std::to_string(getpid()) + ".zor";
    ~OwnFile() { unlink(path.c_str()); }
} const OWN_FILE;
const char* const PATH = OWN_FILE.path.c_str();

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

// A 26 x 25 grid of 1,200 faces, rippled, with texture and lightmap coordinates; every other
// field zero (the arrays come uncleared, and the records store some of them).
CObject3D* Grid(int seed) {
    const int W = 26, H = 25;
    CObject3D* o = new CObject3D();
    snprintf(o->Name, sizeof o->Name, "grid_%d", seed);
    o->Init(W * H, 2 * (W - 1) * (H - 1));
    memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)o->nVertices);
    memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)o->nFaces);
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

void Populate(ZOR& z) {
    for (int i = 0; i < 500; i++) {
        z.WorldObjects[i] = Grid(i);
        z.WorldParts[i] = z.WorldObjects[i]->Duplicate2();
        z.AddedObjects[i] = Grid(1000 + i);
    }
    z.NbWorldObjects = z.NbAddedObjects = 500;
}

struct Populated {
    std::unique_ptr<ZOR> z{new ZOR};
    Populated() { Populate(*z); }
    ~Populated() { z->Clean(); }  // the scene's destructor leaves its objects to their owner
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
    z->Clean();
}

// The file's bytes with every frame holding its raw record: what the packers see.
std::vector<unsigned char> RawObjects() {
    const std::string s = PopulatedFile(SCENE_SAVE_RAW_RECORDS);
    return std::vector<unsigned char>(s.begin(), s.end());
}

// The populated scene on the headless device with version-5 lightmaps: the eight fixed pages and
// one lightmap per world object (4, 2 or 1 cells of 64 x 64 texels, kept for the save), which
// every face of its precalculated copy names, and its file. Made once: the device is the
// process's, and a load replaces its lightmaps.
struct Lit {
    std::unique_ptr<ZOR> z{new ZOR};
    bool ok = false;
    std::string file;
    Lit() {
        if (!OpenHeadlessWindow(64, 64)) return;
        z->RenderDevice = &Render;
        if (z->InitVideoWindowed(64, 64, 1.0f) != 1) {
            z->RenderDevice = nullptr;
            return;
        }
        Populate(*z);
        Render.States.set(86, 1);  // the device keeps the texels of every lightmap
        z->LightmapSize = 64;
        z->InitLightmaps();
        std::vector<unsigned char> rgba((size_t)64 * 64 * 4);
        for (int i = 0; i < 500; i++) {
            const int n = Render.CreateNewLightmap(4 >> (i % 3));
            if (n < 0) return;
            for (size_t t = 0; t < rgba.size(); t++) rgba[t] = (unsigned char)(t * 7 + (size_t)i * 31);
            Render.PatchLightmap(n, rgba.data());
            CObject3D& copy = *z->WorldParts[i];
            for (int f = 0; f < copy.nFaces; f++) copy.Faces[f].nL = copy.Faces[f].nLV = n;
        }
        ok = z->Save(PATH, true, 0, false, 0);
        file = Slurp();
    }
};

bool LitSceneOnDevice(benchmark::State& state, const Lit& lit) {
    if (lit.ok && Render.LightmapList && Render.LightmapList->count == 508) return true;
    state.SkipWithError("no headless device holding the scene's 508 lightmaps");
    return false;
}

Lit& TheLitScene() {
    static Lit lit;
    return lit;
}

void SaveObjectsLit(benchmark::State& state) {
    Lit& lit = TheLitScene();
    if (!LitSceneOnDevice(state, lit)) return;
    for (auto _ : state) benchmark::DoNotOptimize(lit.z->Save(PATH, true, 0, false, 0));
    const std::string bytes = Slurp();
    state.counters["bytes"] = (double)bytes.size();
    state.counters["lightmap_version"] = SceneHeaderWord(bytes.data(), 11);
    state.counters["lightmaps"] = Render.LightmapList ? Render.LightmapList->count : 0;
    state.counters["peak_MB"] = PeakMB();
}

// range(0): 1 the load has the device (lightmaps uploaded, buffers made), 0 none (the lightmaps
// block is read and dropped); range(1): workers, as LoadObjects.
void LoadObjectsLit(benchmark::State& state) {
    const Lit& lit = TheLitScene();
    if (!lit.ok) {
        state.SkipWithError("no headless device");
        return;
    }
    const std::string& bytes = lit.file;
    std::unique_ptr<ZOR> z(new ZOR);
    if (state.range(0)) z->RenderDevice = &Render;
    SCENE_LOAD_WORKERS = (int)state.range(1);
    for (auto _ : state) benchmark::DoNotOptimize(z->Load("bench", bytes.data(), (int)bytes.size(), 0x4 | 0x400));
    SCENE_LOAD_WORKERS = 0;
    state.counters["lightmaps"] = z->LoadedLightmaps;  // read from the file
    state.counters["peak_MB"] = PeakMB();
    z->Clean();
    z->RenderDevice = nullptr;
}

void ZlibCompressObjects(benchmark::State& state) { ZlibLevel1(state, RawObjects()); }
void ZlibUncompressObjects(benchmark::State& state) { ZlibUncompressOf(state, RawObjects()); }

constexpr int TEXTURES = 64, SIDE = 512;

// Eight distinct 512 x 512 images as PNG copies (made once), slot s taking copy s % 8.
const std::vector<std::vector<unsigned char>>& PngCopies() {
    static std::vector<std::vector<unsigned char>> copies = [] {
        std::vector<std::vector<unsigned char>> out;
        std::vector<unsigned char> px((size_t)SIDE * SIDE * 4);
        for (int k = 0; k < 8; k++) {
            for (size_t i = 0; i < px.size(); i++) px[i] = (unsigned char)(((i >> 2) % SIDE) * (k + 1) + (i >> 11) * 3 + (i & 3) * 40);
            for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
            int n = 0;
            unsigned char* png = EncodeSlotPNG(px.data(), SIDE, SIDE, false, 2, &n);
            out.emplace_back(png, png + n);
            free(png);
        }
        return out;
    }();
    return copies;
}

// The populated scene with 64 PNG textures, their 512 x 512 height fields and 4 embedded files.
struct Textured : Populated {
    Textured() {
        std::vector<unsigned char> heights((size_t)SIDE * SIDE);
        for (size_t i = 0; i < heights.size(); i++) heights[i] = (unsigned char)((i % SIDE) ^ (i / SIDE));
        for (int s = 0; s < TEXTURES; s++) {
            const std::vector<unsigned char>& png = PngCopies()[s % 8];
            InfoTexture& t = z->Textures[s];
            t.used = 1;
            t.opacity = 100;
            t.png = (unsigned char*)malloc(png.size());
            memcpy(t.png, png.data(), png.size());
            t.pngSize = (int)png.size();
            t.width = t.height = SIDE;
            ProcessTexture(z.get(), &t, 0, 0);
            InfoTexture& b = z->Bumps[s];
            b.used = 1;
            b.width = b.height = SIDE;
            b.pixels = (unsigned char*)malloc(heights.size());
            memcpy(b.pixels, heights.data(), heights.size());
        }
        std::vector<char> file(1 << 20);
        for (size_t i = 0; i < file.size(); i++) file[i] = (char)(i * 13);
        for (const char* name : {"music.xm", "level.txt", "sound.wav", "data.bin"})
            z->SavingInsideFile(name, file.data(), (int)file.size());
    }
};

std::string TexturedFile() {
    Textured t;
    t.z->Save(PATH, true, 0, false, 0);
    return Slurp();
}

void SaveTextured(benchmark::State& state) {
    Textured t;
    for (auto _ : state) benchmark::DoNotOptimize(t.z->Save(PATH, true, 0, false, 0));
    state.counters["bytes"] = (double)Slurp().size();
    state.counters["peak_MB"] = PeakMB();
}

// range(0): 0 eager, 1 deferred (polled until every slot is decoded).
void LoadTextured(benchmark::State& state) {
    const std::string bytes = TexturedFile();
    const bool deferred = state.range(0) == 1;
    std::unique_ptr<ZOR> z(new ZOR);
    TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES[0] = 0;
    for (auto _ : state) {
        z->Load("bench", bytes.data(), (int)bytes.size(), 0x4 | 0x400 | (deferred ? SCENE_LOAD_DEFERRED : 0));
        while (deferred && ProcessDeferredTextures(*z)) sched_yield();
    }
    state.counters["peak_MB"] = PeakMB();
}

// Resident and peak resident sizes (MB) from /proc/self/status.
double StatusMB(const char* key) {
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    const size_t n = strlen(key);
    while (fgets(line, sizeof line, f))
        if (strncmp(line, key, n) == 0) kb = atof(line + n + 1);
    fclose(f);
    return kb / 1024.0;
}

// Memory of one eager load into an empty scene: the loaded scene's own resident size (after the
// load, freed heap returned) and the peak above the same start during the load, and their ratio.
void LoadTexturedMemory(benchmark::State& state) {
    const std::string bytes = TexturedFile();
    TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES[0] = 0;
    double scene = 0, peak = 0;
    for (auto _ : state) {
        std::unique_ptr<ZOR> z(new ZOR);
        malloc_trim(0);
        const double start = StatusMB("VmRSS:");
        FILE* reset = fopen("/proc/self/clear_refs", "w");  // "5" restarts the peak at the current size
        if (reset) {
            fputs("5", reset);
            fclose(reset);
        }
        z->Load("bench", bytes.data(), (int)bytes.size(), 0x4 | 0x400);
        peak = StatusMB("VmHWM:") - start;
        malloc_trim(0);
        scene = StatusMB("VmRSS:") - start;
        z->Clean();
    }
    state.counters["scene_MB"] = scene;
    state.counters["load_peak_MB"] = peak;
    state.counters["peak_ratio"] = scene > 0 ? peak / scene : 0;
}

// A scene holding one embedded file of 256 MB, loaded from its file (as `scene info` reads it)
// and saved again: the peak resident size above the start during the load and during the save,
// against the loaded scene's own resident size (the embedded file, read once, is most of it).
void EmbeddedFileMemory(benchmark::State& state) {
    const size_t bytes = (size_t)256 << 20;
    const std::string path = OWN_FILE.path + ".embedded", again = OWN_FILE.path + ".again";
    {
        std::unique_ptr<ZOR> z(new ZOR);
        std::vector<char> data(bytes);
        uint32_t x = 12345;
        for (size_t i = 0; i < bytes; i += 4) {
            x = x * 1664525u + 1013904223u;
            memcpy(&data[i], &x, 4);
        }
        z->SavingInsideFile("big.bin", data.data(), (int)bytes);
        if (!z->Save(path.c_str(), false, 0, false, 0)) state.SkipWithError("the scene could not be saved");
        z->Clean();
    }
    malloc_trim(0);
    auto restartPeak = [] {
        FILE* reset = fopen("/proc/self/clear_refs", "w");  // "5" restarts the peak at the current size
        if (reset) {
            fputs("5", reset);
            fclose(reset);
        }
    };
    double scene = 0, loadPeak = 0, savePeak = 0;
    for (auto _ : state) {
        std::unique_ptr<ZOR> z(new ZOR);
        const double start = StatusMB("VmRSS:");
        restartPeak();
        if (!z->Load(path.c_str(), 0x4 | 0x400)) state.SkipWithError(z->loadError.c_str());
        loadPeak = StatusMB("VmHWM:") - start;
        malloc_trim(0);
        scene = StatusMB("VmRSS:") - start;
        restartPeak();
        const double before = StatusMB("VmRSS:");
        if (!z->Save(again.c_str(), false, 0, false, 0)) state.SkipWithError("the scene could not be saved again");
        savePeak = StatusMB("VmHWM:") - before + scene;
        z->Clean();
    }
    unlink(path.c_str());
    unlink(again.c_str());
    state.counters["scene_MB"] = scene;
    state.counters["load_peak_MB"] = loadPeak;
    state.counters["save_peak_MB"] = savePeak;
    state.counters["load_ratio"] = scene > 0 ? loadPeak / scene : 0;
    state.counters["save_ratio"] = scene > 0 ? savePeak / scene : 0;
}

// Processor time of every thread of the process so far (user and system), in milliseconds.
double ProcessCpuMs() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The texture stage alone: range(0) 1 the loader pool, 0 one thread; cpu_ms is the processor time
// the stage took over all its threads (wall time against it shows how many processors it had).
void TextureStage(benchmark::State& state) {
    const bool pool = state.range(0) == 1;
    TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES[0] = 0;
    std::unique_ptr<ZOR> z(new ZOR);
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int s = 0; s < TEXTURES; s++) {
            const std::vector<unsigned char>& png = PngCopies()[s % 8];
            InfoTexture& t = z->Textures[s];
            free(t.pixels);
            t.pixels = nullptr;
            free(t.png);
            t.used = 1;
            t.png = (unsigned char*)malloc(png.size());
            memcpy(t.png, png.data(), png.size());
            t.pngSize = (int)png.size();
        }
        state.ResumeTiming();
        const double before = ProcessCpuMs();
        LOADTEXTURE_DecodeSlots(z.get(), pool ? 0 : 0x80000, 0);
        cpu += ProcessCpuMs() - before;
    }
    state.counters["threads"] = pool ? LOADTEXTURE_NBTH.load() : 1;
    state.counters["cpu_ms"] = cpu / (double)state.iterations();
}

// What the machine gives several threads right now: a fixed amount of arithmetic split over
// range(0) threads (no memory, no locks). On a shared machine whose sessions are scheduled as
// groups, a busy machine gives a session's four threads little more than one processor; the
// pool's ratio is to be read against this one's (real time of 1 thread over 4 threads).
void ProcessorCeiling(benchmark::State& state) {
    const int n = (int)state.range(0);
    for (auto _ : state) {
        std::atomic<unsigned> sink{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < n; t++)
            threads.emplace_back([&sink, n, t] {
                unsigned x = (unsigned)t + 1;
                for (long k = 0; k < 200000000L / n; k++) x = x * 1664525u + 1013904223u;
                sink += x;
            });
        for (std::thread& t : threads) t.join();
        benchmark::DoNotOptimize(sink.load());
    }
}

// libpng's simplified reader decoding the same 64 copies to RGBA on one thread: the peer.
void LibpngDecode64(benchmark::State& state) {
    std::vector<unsigned char> out((size_t)SIDE * SIDE * 4);
    for (auto _ : state)
        for (int s = 0; s < TEXTURES; s++) {
            const std::vector<unsigned char>& png = PngCopies()[s % 8];
            png_image image;
            memset(&image, 0, sizeof image);
            image.version = PNG_IMAGE_VERSION;
            png_image_begin_read_from_memory(&image, png.data(), png.size());
            image.format = PNG_FORMAT_RGBA;
            png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
            benchmark::DoNotOptimize(out.data());
        }
}

BENCHMARK(SaveScene)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibCompressObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadObjects)->Arg(-1)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ZlibUncompressObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveObjectsLit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadObjectsLit)->Args({0, -1})->Args({0, 1})->Args({0, 5})->Args({1, -1})->Args({1, 5})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ZlibCompress1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadScene)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveTextured)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(LoadTextured)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(LoadTexturedMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EmbeddedFileMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TextureStage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(LibpngDecode64)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ProcessorCeiling)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
