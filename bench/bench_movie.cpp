// Movies: decoding a 100-frame 512 x 512 movie into a slot's cache on the decoder job pool and on
// one thread; the bilinear resampler and a full-quad MappingFrame from 512 x 512 to 1024 x 1024
// against libswscale's bilinear scaler; 60 frames of 512 x 512 made into a movie by the movie
// dialog's OK against opj_compress at ratio 10 on the same files. Items are destination pixels
// (frames for the decoding and the encoding).
#include "media/framemap.h"
#include "media/movie.h"
#include "media/modsong.h"

#include "core/log.h"
#include "editor/dialogbridges.h"
#include "editor/macroanswers.h"
#include "image/jpeg2000.h"
#include "image/png.h"
#include "platform/dialogs/dialogs.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>
extern "C" {
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The scaling benchmarks go from N to 2 * N on a side, so their destination holds 4 * N * N
// pixels, the factor in their item counts. FRAMES is written into the movie's header and also
// multiplies the item counts of the two decoding benchmarks, so both must follow the same
// constant.
const int N = 512, FRAMES = 100;

// Builds tightly packed pixels of four bytes, row by row. The waves stay within 28 to 228, so the
// first two channels fit a byte without clamping; the third wraps modulo 256, so x = 511, y = 0, k
// = 99 gives 610 and stores 98. k shifts the pattern, which makes successive frames differ.
std::vector<unsigned char> Picture(int w, int h, int k) {
    std::vector<unsigned char> p((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* q = &p[((size_t)y * w + x) * 4];
            q[0] = (unsigned char)(128 + 100 * std::sin((x + k * 5) * 0.05));
            q[1] = (unsigned char)(128 + 100 * std::cos((y - k * 3) * 0.04));
            q[2] = (unsigned char)((x ^ y) + k);
            q[3] = 255;
        }
    return p;
}

// Builds the movie on the first call and hands out the same bytes afterwards. The layout is the
// five-letter mark, a 4-byte frame count in the machine's byte order, then the encoded frames back
// to back.
const std::vector<unsigned char>& Movie() {
    static std::vector<unsigned char> movie = [] {
        FILE* f = fopen("/tmp/bench_movie.movie", "wb");
        fwrite("MOVIE", 1, 5, f);
        int32_t n = FRAMES;
        fwrite(&n, 4, 1, f);
        for (int k = 0; k < FRAMES; k++) {
            auto px = Picture(N, N, k);
            // img borrows px's memory, so the encoding has to finish within this pass of the loop.
            IMAGE_DATAS img = {px.data(), N, N, 1, 0};
            WRITE_JPEG2000(f, &img, 10);
        }
        // Closing flushes the buffered tail to disk; reading the file back before that could miss
        // the end of the last frame.
        fclose(f);
        int len = 0;
        unsigned char* d = ReadWholeFile("/tmp/bench_movie.movie", &len);
        std::vector<unsigned char> v(d, d + len);
        free(d);
        return v;
    }();
    return movie;
}

void BM_DecodeMoviePool(benchmark::State& state) {
    // Static because ActualScene still points at the scene after this function returns, and the
    // library may call the function several times while it settles on an iteration count.
    static ZOR scene;
    ActualScene = &scene;
    // Calling Movie() here keeps the encoding of the frames out of the timed loop.
    scene.SavingInsideFile("bench.movie", (const char*)Movie().data(), (int)Movie().size());
    for (auto _ : state) {
        loadVideo(0, "bench.movie");
        frameVideoPrecalc(0, 8);
        // The frames are decoded on other threads, so the wait puts their work inside the measured
        // time and lets it end before the slot is freed for the next pass.
        WaitVideoJobs();
        freeVideo(0);
    }
    state.SetItemsProcessed(state.iterations() * FRAMES);
}

void BM_DecodeMovieOneThread(benchmark::State& state) {
    const auto& m = Movie();
    for (auto _ : state)
        for (int k = 0; k < FRAMES; k++) {
            IMAGE_DATAS img;
            DecodeMovieFrame(m.data(), (int)m.size(), k, &img);
            free(img.data);
        }
    state.SetItemsProcessed(state.iterations() * FRAMES);
}

void BM_ResampleBilinear(benchmark::State& state) {
    auto src = Picture(N, N, 0);
    std::vector<unsigned char> dst((size_t)4 * N * N * 4);
    for (auto _ : state) ResampleBilinear(src.data(), N, N, dst.data(), 2 * N, 2 * N);
    state.SetItemsProcessed(state.iterations() * 4LL * N * N);
}

void BM_MappingFrameFullQuad(benchmark::State& state) {
    auto src = Picture(N, N, 0);
    IMAGE_DATAS img = {src.data(), N, N, 1, 0};
    std::vector<unsigned char> dst((size_t)4 * N * N * 4);
    // The corner pairs go round the whole destination: (0, 0), (2N, 0), (2N, 2N), (0, 2N).
    for (auto _ : state) MappingFrame(0, 0, 2 * N, 0, 2 * N, 2 * N, 0, 2 * N, dst.data(), 2 * N, 2 * N, &img, false);
    state.SetItemsProcessed(state.iterations() * 4LL * N * N);
}

void BM_SwscaleBilinear(benchmark::State& state) {
    auto src = Picture(N, N, 0);
    std::vector<unsigned char> dst((size_t)4 * N * N * 4);
    // Made once outside the loop, so building the scaler's tables is not timed. Both sides use the
    // same pixel format, which leaves scaling as the work to compare.
    SwsContext* ctx = sws_getContext(N, N, AV_PIX_FMT_RGBA, 2 * N, 2 * N, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                     nullptr, nullptr);
    const uint8_t* in[1] = {src.data()};
    int inStride[1] = {4 * N};
    uint8_t* out[1] = {dst.data()};
    // Strides are in bytes: 1024 pixels of 4 bytes make 4096, which is 8 * N.
    int outStride[1] = {8 * N};
    for (auto _ : state) sws_scale(ctx, in, inStride, 0, N, out, outStride);
    sws_freeContext(ctx);
    state.SetItemsProcessed(state.iterations() * 4LL * N * N);
}

// 60 frames of 512 x 512 written as PNG files, made into a movie by the movie dialog's OK (each
// frame read for the size check, read again and encoded at ratio 10), against opj_compress
// encoding the same files at ratio 10 (one process over the folder).
const std::string& DialogFrames() {
    static const std::string dir = [] {
        const std::string d = "/tmp/bench_movie_dialog";
        // Clearing the folder first drops leftovers of an earlier run, which matters because
        // opj_compress encodes whatever images the folder holds.
        std::system(("rm -rf " + d + " && mkdir -p " + d + "/frames " + d + "/Movies").c_str());
        for (int k = 0; k < 60; k++) {
            auto px = Picture(N, N, k);
            IMAGE_DATAS img = {px.data(), N, N, 0, 0};
            char name[64];
            std::snprintf(name, sizeof name, "/frames/f%02d.png", k);
            SAVE_PNG((d + name).c_str(), &img, 0);
        }
        return d;
    }();
    return dir;
}

void BM_MovieDialogOk(benchmark::State& state) {
    const std::string& d = DialogFrames();
    // The library can enter this function more than once, so the flag keeps the hooks from being
    // installed again.
    static bool hooked = false;
    if (!hooked) DialogHooks();
    hooked = true;
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", d.c_str());
    MacroRunning = true;
    for (auto _ : state) {
        // Emptied on each pass so that the movie is made from 60 frames and not from those of
        // earlier passes as well.
        AnimMovie.clear();
        for (int k = 0; k < 60; k++) {
            char name[64];
            std::snprintf(name, sizeof name, "/frames/f%02d.png", k);
            MOVAddFILE((d + name).c_str());
        }
        QueueMacroAnswer("bench");
        GenerateMovieC();
    }
    MacroRunning = false;
    state.SetItemsProcessed(state.iterations() * 60);
}

void BM_OpjCompressRatio10(benchmark::State& state) {
    const std::string& d = DialogFrames();
    // Its outputs land beside the inputs: removed between the timed runs.
    const std::string command = "opj_compress -ImgDir " + d + "/frames -OutFor JP2 -r 10 >/dev/null 2>&1";
    // The pattern matches the upper-case extension asked for by -OutFor, so the PNG inputs survive
    // for the next run.
    const std::string clean = "rm -f " + d + "/frames/*.JP2";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("opj_compress failed");
        state.PauseTiming();
        std::system(clean.c_str());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 60);
}

// Wall time is used because the decoding happens on pool threads, which the calling thread's CPU
// time would not show.
BENCHMARK(BM_DecodeMoviePool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeMovieOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MappingFrameFullQuad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwscaleBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieDialogOk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpjCompressRatio10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
