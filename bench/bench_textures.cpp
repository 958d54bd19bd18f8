// Texture tools against their peers: all-slot JPEG 2000 packing of 64 pictures of 1024 x 1024 on
// 1 to 8 workers (peer: opj_compress at the same rate on one core, per picture); the 2x upscalers
// of a 1024 x 1024 picture (peer: ImageMagick's -resize 200%, its decoding and encoding timed
// alone and taken off); procedural baking at 2048 over bunny00; the islands of a 4096 x 4096 mask;
// colour reduction of a 2048 x 2048 picture to 12 colours (peer: ImageMagick's -colors 12, I/O
// taken off; both report their mean error); island repacking of the mapped bunny; the three
// transparency tests over 1,000,000 triangles; colour-class cutting at level 2 of 100,000 faces. The peers run as programs: their
// times are wall-clock times of the same work on the same pictures (manual time).
#include "cgalmesh.h"
#include "image/image.h"
#include "mesh/object3d.h"
#include "scene/zor.h"
#include "modelling/seams.h"
#include "textures/alphatests.h"
#include "textures/bake.h"
#include "textures/fsr.h"
#include "textures/islands.h"
#include "textures/optimize.h"
#include "textures/packing.h"
#include "textures/reshape.h"
#include "textures/upscale.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Rgba {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
};

// A picture written by ImageMagick, read back as RGBA.
Rgba Magick(const std::string& args)
{
    Rgba r;
    FILE* f = popen(("convert " + args + " -depth 8 rgba:-").c_str(), "r");
    if (!f) return r;
    r.w = r.h = 1024;
    r.px.resize((size_t)1024 * 1024 * 4);
    const size_t got = std::fread(r.px.data(), 1, r.px.size(), f);
    pclose(f);
    if (got != r.px.size()) r.px.clear();
    return r;
}

// Four real pictures at 1024 x 1024, turned and mirrored into 64 different ones.
const std::vector<Rgba>& Pictures()
{
    static std::vector<Rgba> all;
    if (!all.empty()) return all;
    const char* sources[] = {"rose:", "logo:", "wizard:", "granite:"};
    const char* turns[] = {"", "-rotate 90", "-flip", "-flop", "-rotate 180", "-transpose", "-transverse", "-rotate 270",
                           "-negate", "-modulate 100,50", "-modulate 100,150", "-equalize", "-blur 0x1", "-sharpen 0x1",
                           "-gamma 0.8", "-gamma 1.2"};
    for (const char* s : sources)
        for (const char* t : turns) all.push_back(Magick(std::string(s) + " -resize 1024x1024! " + t));
    return all;
}

void LoadSlots()
{
    const std::vector<Rgba>& pics = Pictures();
    for (size_t s = 0; s < pics.size(); s++) {
        InfoTexture& t = Scene.Textures[s];
        std::free(t.pixels);
        std::free(t.png);
        std::free(t.jp2);
        t = InfoTexture();
        t.pixels = (unsigned char*)std::malloc(pics[s].px.size());
        std::memcpy(t.pixels, pics[s].px.data(), pics[s].px.size());
        t.width = pics[s].w;
        t.height = pics[s].h;
        t.used = 1;
    }
}

void BM_PackJPEG2000_20(benchmark::State& state)
{
    LoadSlots();
    PACK_MAXTH = (int)state.range(0);
    for (auto _ : state) PackTexturesToMaxJPEG2000_20();
    PACK_MAXTH = 0;
    state.counters["workers"] = PACK_NBTH;
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_PackJPEG2000_20)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// opj_compress on one core at compression ratio 5 (rate 20), the 64 pictures one after another.
void BM_PeerOpjCompress_20(benchmark::State& state)
{
    const std::vector<Rgba>& pics = Pictures();
    for (size_t i = 0; i < pics.size(); i++) {
        FILE* f = std::fopen(("/tmp/bench_textures_" + std::to_string(i) + ".ppm").c_str(), "wb");
        std::fprintf(f, "P6\n1024 1024\n255\n");
        for (size_t p = 0; p < (size_t)1024 * 1024; p++) std::fwrite(&pics[i].px[4 * p], 1, 3, f);
        std::fclose(f);
    }
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (size_t i = 0; i < pics.size(); i++) {
            const std::string cmd = "opj_compress -threads 1 -r 5 -i /tmp/bench_textures_" + std::to_string(i) +
                                    ".ppm -o /tmp/bench_textures_" + std::to_string(i) + ".jp2 > /dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0) state.SkipWithError("opj_compress failed");
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_PeerOpjCompress_20)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_FSRUpscaleRGBA2x(benchmark::State& state)
{
    const Rgba& p = Pictures()[16];  // logo: at 1024
    for (auto _ : state) std::free(FSRUpscaleRGBA2x(p.px.data(), p.w, p.h));
}
BENCHMARK(BM_FSRUpscaleRGBA2x)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpscaleTextureX2(benchmark::State& state)
{
    const Rgba& p = Pictures()[16];
    for (auto _ : state) std::free(UpscaleTextureX2(p.px.data(), p.w, p.h));
}
BENCHMARK(BM_UpscaleTextureX2)->Unit(benchmark::kMillisecond)->Iterations(1);

// convert -resize 200% less convert's own reading and writing of the same picture.
void BM_PeerMagickResize200(benchmark::State& state)
{
    if (std::system("convert logo: -resize 1024x1024! /tmp/bench_textures_logo.png") != 0) state.SkipWithError("convert");
    for (auto _ : state) {
        auto run = [](const char* cmd) {
            const auto t0 = Clock::now();
            if (std::system(cmd) != 0) return -1.0;
            return std::chrono::duration<double>(Clock::now() - t0).count();
        };
        const double full = run("convert /tmp/bench_textures_logo.png -resize 200% /tmp/bench_textures_big.png");
        const double io = run("convert /tmp/bench_textures_logo.png /tmp/bench_textures_big.png");
        state.SetIterationTime(full - io > 0 ? full - io : full);
    }
}
BENCHMARK(BM_PeerMagickResize200)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_BakeBunny2048(benchmark::State& state)
{
    char formula[] = "int Color()\n{\nreturn rgb(x*100+128, y*100+128, z*100+128);\n}\nint Bump()\n{\nreturn x*100+128;\n}\n";
    for (auto _ : state) {
        state.PauseTiming();
        for (int s = 0; s < SCENE_TEXTURES; s++) {
            std::free(Scene.Textures[s].pixels);
            std::free(Scene.Bumps[s].pixels);
            Scene.Textures[s] = InfoTexture();
            Scene.Bumps[s] = InfoTexture();
        }
        CObject3D* bunny = benchmesh::cgalMesh("bunny00.off");
        state.ResumeTiming();
        ProcessTextureProcedural(bunny, formula, 2048);
        state.PauseTiming();
        state.counters["faces"] = bunny->nFaces;
        bunny->Free();
        delete bunny;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BakeBunny2048)->Unit(benchmark::kMillisecond)->Iterations(1);

// Islands of a 4096 x 4096 mask painted from 2,000 scattered triangles (grid of 256 x 256 cells).
void BM_Islands4096(benchmark::State& state)
{
    std::free(SepMask);
    SepMaskW = SepMaskH = 4096;
    SepMask = (unsigned char*)std::calloc((size_t)4096 * 4096, 1);
    unsigned seed = 1;
    auto next = [&seed] { return (float)((seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF) / 65536.0f; };
    for (int t = 0; t < 2000; t++) {
        const float u = next() * 0.95f, v = next() * 0.95f;
        CVector2 a, b, c;
        a.Init(u, v);
        b.Init(u + 0.04f * next(), v);
        c.Init(u, v + 0.04f * next());
        SepTri(a, b, c);
    }
    for (auto _ : state) benchmark::DoNotOptimize(Calc(256));
    state.counters["islands"] = nSeps;
    std::free(SepMask);
    SepMask = nullptr;
}
BENCHMARK(BM_Islands4096)->Unit(benchmark::kMillisecond)->Iterations(3);

// Mean absolute difference per channel (R, G, B) of two pictures of one size.
double MeanError(const unsigned char* a, const unsigned char* b, size_t pixels)
{
    double e = 0;
    for (size_t i = 0; i < pixels; i++)
        for (int k = 0; k < 3; k++) e += std::abs((int)a[4 * i + k] - (int)b[4 * i + k]);
    return e / (3.0 * (double)pixels);
}

const Rgba& Wizard2048()
{
    static const Rgba p = Magick("wizard: -resize 2048x2048!");
    return p;
}

void BM_MinimalColors2048(benchmark::State& state)
{
    const Rgba& p = Wizard2048();
    std::vector<unsigned char> in = p.px;
    double error = 0;
    for (auto _ : state) {
        char* out = MinimalColors((char*)in.data(), p.w, p.h, 12);
        state.PauseTiming();
        error = MeanError(p.px.data(), (unsigned char*)out, (size_t)p.w * p.h);
        std::free(out);
        state.ResumeTiming();
    }
    state.counters["mean_error"] = error;
}
BENCHMARK(BM_MinimalColors2048)->Unit(benchmark::kMillisecond)->Iterations(1);

// convert -colors 12 less convert's own reading and writing of the same picture.
void BM_PeerMagickColors12(benchmark::State& state)
{
    const Rgba& p = Wizard2048();
    if (std::system("convert wizard: -resize 2048x2048! /tmp/bench_textures_wiz.png") != 0) state.SkipWithError("convert");
    for (auto _ : state) {
        auto run = [](const char* cmd) {
            const auto t0 = Clock::now();
            if (std::system(cmd) != 0) return -1.0;
            return std::chrono::duration<double>(Clock::now() - t0).count();
        };
        const double full = run("convert /tmp/bench_textures_wiz.png -colors 12 /tmp/bench_textures_wiz12.png");
        const double io = run("convert /tmp/bench_textures_wiz.png /tmp/bench_textures_wiz12.png");
        state.SetIterationTime(full - io > 0 ? full - io : full);
    }
    std::system("convert /tmp/bench_textures_wiz.png -colors 12 /tmp/bench_textures_wiz12.png");
    const Rgba q = Magick("/tmp/bench_textures_wiz12.png");
    if (q.w == p.w && q.h == p.h) state.counters["mean_error"] = MeanError(p.px.data(), q.px.data(), (size_t)p.w * p.h);
}
BENCHMARK(BM_PeerMagickColors12)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void EmptyAllSlots()
{
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        std::free(Scene.Textures[s].pixels);
        std::free(Scene.Bumps[s].pixels);
        Scene.Textures[s] = InfoTexture();
        Scene.Bumps[s] = InfoTexture();
    }
}

void BM_OptimizeTextureBunny(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        EmptyAllSlots();
        CObject3D* bunny = benchmesh::cgalMesh("bunny00.off");
        const int slot = Scene.GetIndexTextureNotUsed();
        state.counters["groups"] = MappingCoordsSeams(bunny, 0.95f, false);
        const int before = Scene.Textures[slot].height;
        state.ResumeTiming();
        OptimizeTexture(bunny);
        state.PauseTiming();
        state.counters["height_before"] = before;
        state.counters["height_after"] = Scene.Textures[slot].height;
        bunny->Free();
        delete bunny;
        state.ResumeTiming();
    }
    EmptyAllSlots();
}
BENCHMARK(BM_OptimizeTextureBunny)->Unit(benchmark::kMillisecond)->Iterations(1);

// Puts the picture p into texture slot 0.
void IntoSlotZero(const Rgba& p)
{
    InfoTexture& t = Scene.Textures[0];
    t.pixels = (unsigned char*)std::malloc(p.px.size());
    std::memcpy(t.pixels, p.px.data(), p.px.size());
    t.width = p.w;
    t.height = p.h;
    t.used = 1;
}

// The three tests on 1,000,000 small triangles scattered over the cut-out logo at 1024.
void BM_AlphaTests1M(benchmark::State& state)
{
    EmptyAllSlots();
    const Rgba p = Magick("logo: -resize 1024x1024! -transparent white");
    IntoSlotZero(p);
    std::vector<CVector2> corners(3000000);
    unsigned seed = 5;
    auto next = [&seed] { return (float)((seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF) / 65536.0f; };
    for (size_t k = 0; k < corners.size(); k += 3) {
        const float u = next(), v = next();
        corners[k].Init(u, v);
        corners[k + 1].Init(u + 0.01f * next(), v + 0.002f);
        corners[k + 2].Init(u + 0.003f, v + 0.01f * next());
    }
    long marked = 0;
    for (auto _ : state)
        for (size_t k = 0; k < corners.size(); k += 3) {
            marked += AlphaTest(0, corners[k], corners[k + 1], corners[k + 2]);
            marked += AlphaTest(0, corners[k], corners[k + 1], corners[k + 2], 0.6f);
            marked += AlphaFullTest(0, corners[k], corners[k + 1], corners[k + 2]);
        }
    state.counters["marked"] = (double)marked;
    EmptyAllSlots();
}
BENCHMARK(BM_AlphaTests1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 224 x 224 grid of quads (100,352 faces) mapped once over the logo, cut at level 2.
void BM_ShapeTheTexture100k(benchmark::State& state)
{
    EmptyAllSlots();
    const Rgba p = Magick("logo:");
    IntoSlotZero(p);
    const int n = 224;
    CObject3D grid;
    grid.Init((n + 1) * (n + 1), 2 * n * n);
    for (int y = 0; y <= n; y++)
        for (int x = 0; x <= n; x++) {
            CVertex& v = grid.Vertices[y * (n + 1) + x];
            v.Stok.Init((float)x, (float)y, 0);
            v.Norm.Init(0, 0, 1);
            v.Map.Init((float)x / n, (float)y / n);
        }
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            const int a = y * (n + 1) + x, f = 2 * (y * n + x);
            grid.Faces[f].Init(a, a + 1, a + n + 2);
            grid.Faces[f + 1].Init(a, a + n + 2, a + n + 1);
            grid.Faces[f].nT = grid.Faces[f + 1].nT = 0;
        }
    grid.SetFaces();
    for (auto _ : state) {
        CObject3D* shaped = ShapeTheTexture(&grid, 2);
        state.PauseTiming();
        state.counters["faces"] = shaped ? shaped->nFaces : 0;
        if (shaped) {
            shaped->Free();
            delete shaped;
        }
        state.ResumeTiming();
    }
    grid.Free();
    EmptyAllSlots();
}
BENCHMARK(BM_ShapeTheTexture100k)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
