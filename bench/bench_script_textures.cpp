// The scripts' texel writes and image loads on llvmpipe (headless EGL). PokeRGBA: 1,000,000
// pokeRGBA calls into a 1024 x 1024 slot, then the frame's upload (UPDATEMEGAZOB), against the
// same texels written into a buffer and given to the driver in one glTexSubImage2D. LoadPhotos: 16
// photographs (assimp-testmodels' JPEG pictures, encoded as PNG by our writer once) loaded into
// 16 texture slots on the script loaders' threads until all are handed over, against libpng
// decoding them on as many threads.
#include "image/jpeg.h"
#include "image/png.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/zor.h"
#include "script/program.h"
#include "script/variable.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_images.h"
#include "scriptlib/script_run.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Times script texel writes and PNG loads, each beside a plain library route to the same pixels.
// started() sets up one GL context and scene for the whole process, useSlot() gives a texture slot
// of that scene a blank buffer, and photos() encodes the pictures once so that both load
// benchmarks decode identical bytes. Setup stays ahead of the timed loops. Poke rates count texels
// written, load rates count decoded RGBA bytes rather than PNG bytes.
constexpr int SIDE = 1024;
constexpr int POKES = 1000000;

bool started() {
    // The static initialiser runs once, so a failed attempt is remembered too and later callers
    // skip without trying again. The scene globals are set only after both the context and the
    // renderer have come up.
    static bool ok = [] {
        if (!CreateHeadlessContext(256, 256, false)) return false;
        if (Render.InitVideoWindowed(256, 256, 0) != 1) return false;
        Scene.RenderDevice = &Render;
        ActualScene = ActualTextureScene = &Scene;
        return true;
    }();
    return ok;
}

void useSlot(int slot, int w, int h) {
    InfoTexture& t = Scene.Textures[slot];
    // Google Benchmark can enter a benchmark function several times, so the slot may still hold
    // the buffer of an earlier entry.
    free(t.pixels);
    t.used = 1;
    t.width = w;
    t.height = h;
    t.fullSize = 1;
    // The cast makes the product a size_t. A 1024 x 1024 slot gets 4,194,304 zeroed bytes, four
    // per texel.
    t.pixels = (unsigned char*)calloc((size_t)w * h, 4);
}

void BM_PokeRGBA(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int slot = 7;
    useSlot(slot, SIDE, SIDE);
    // Done before the loop, so the cost of this first update stays out of the timing.
    Scene.UpdateTextureFromRaw(slot);
    Variable args[7];
    // The types and the slot number stay fixed; the loop rewrites only the other six values, in
    // the order x, y, red, green, blue, alpha.
    for (Variable& v : args) v.type = VAR_INT;
    args[0].intValue = slot;
    for (auto _ : state) {
        for (int i = 0; i < POKES; i++) {
            // The mask works as a modulo because SIDE is a power of two: i = 200 gives 1400 & 1023
            // = 376. As 7 is odd, 1024 consecutive calls visit each column of a row once, out of
            // order. Rows advance every 1024 calls, so a million calls end in row 976.
            args[1].intValue = (i * 7) & (SIDE - 1);
            args[2].intValue = (i >> 10) & (SIDE - 1);
            args[3].intValue = i & 255;
            args[4].intValue = (i >> 8) & 255;
            args[5].intValue = 17;
            args[6].intValue = 255;
            script_poke_rgba(args);
        }
        UPDATEMEGAZOB();
        // GL may return before its work is done; waiting here charges the upload to the iteration
        // that caused it.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * POKES);
}

void BM_PokeRGBA_GL(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    std::vector<unsigned char> texels((size_t)SIDE * SIDE * 4);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Storage is allocated once, outside the timing; the loop then only replaces its contents.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, SIDE, SIDE, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    for (auto _ : state) {
        for (int i = 0; i < POKES; i++) {
            const int x = (i * 7) & (SIDE - 1), y = (i >> 10) & (SIDE - 1);
            // Rows are stored one after another, four bytes a texel: x = 376, y = 1 lies at (1024
            // + 376) * 4 = 5600.
            unsigned char* p = &texels[((size_t)y * SIDE + x) * 4];
            p[0] = (unsigned char)(i & 255);
            p[1] = (unsigned char)((i >> 8) & 255);
            p[2] = 17;
            p[3] = 255;
        }
        benchmark::DoNotOptimize(texels.data());
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, SIDE, SIDE, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glFinish();
    }
    glDeleteTextures(1, &tex);
    state.SetItemsProcessed(state.iterations() * POKES);
}

// png holds the encoded file itself, not a path; width and height are the decoded size, used for
// the slot buffers and the byte counts.
struct Photo {
    std::string png;
    int width, height;
};

// The photographs as PNG files in memory.
const std::vector<Photo>& photos() {
    // Built on the first call and kept, so the JPEG reading and PNG encoding happen once and
    // outside any timed loop.
    static std::vector<Photo> all = [] {
        static const char* const names[] = {
            "LWO/LWO2/MappingModes/earthSpherical.jpg", "LWO/LWO2/MappingModes/earthCylindric.jpg", "3DS/IMAGE2.jpg",
            "3DS/CWALL02.jpg", "IRRMesh/brownground_1-1.jpg", "IRRMesh/crackedground_1-6.jpg", "IQM/Body.jpg", "MS3D/jeep1.jpg"};
        std::vector<Photo> r;
        for (int k = 0; k < 16; k++) {
            // Eight names fill sixteen entries, each picture appearing twice: k = 8 reads the same
            // file as k = 0.
            const std::string path = std::string("/usr/share/assimp/models/") + names[k % 8];
            IMAGE_DATAS im = {nullptr, 0, 0, 0, 0};
            READ_JPEG(path.c_str(), &im, 0);
            // A picture that cannot be read is left out, which the callers notice by the size: one
            // missing file leaves 14 entries instead of 16.
            if (!im.data) continue;
            im.Alpha = 0;
            // A writable array, since mkstemp replaces the X characters in place. The descriptor
            // is closed at once because the file is written and read back by name.
            char tmp[] = "/tmp/kestomar-bench-photo-XXXXXX";
            const int fd = mkstemp(tmp);
            if (fd >= 0) close(fd);
            SAVE_PNG(tmp, &im, 2);
            FILE* f = std::fopen(tmp, "rb");
            std::string bytes;
            char chunk[65536];
            size_t n;
            while (f && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
            if (f) std::fclose(f);
            unlink(tmp);
            r.push_back({bytes, im.X, im.Y});
            free(im.data);
        }
        return r;
    }();
    return all;
}

void BM_LoadPhotos(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const std::vector<Photo>& ph = photos();
    if (ph.size() != 16) {
        state.SkipWithError("the photographs are not in /usr/share/assimp/models");
        return;
    }
    std::string globals, body;
    for (int k = 0; k < 16; k++) {
        // Each picture gets a global char array one byte longer than its PNG, and LOOP one call
        // naming that array: picture 3 goes from p3 into slot 103.
        globals += "char p" + std::to_string(k) + "[" + std::to_string(ph[k].png.size() + 1) + "];\n";
        body += "loadImageTextureMem(" + std::to_string(100 + k) + ", \"PNG\", \"p" + std::to_string(k) + "\", " +
                std::to_string(ph[k].png.size()) + ");\n";
    }
    InitTranslate();
    Program p;
    // An empty message means the script compiled.
    if (!CompileSceneScript(&p, globals + "void OPEN()\n{\n}\nvoid LOOP()\n{\n" + body + "}\nvoid CLOSE()\n{\n}\n").empty()) {
        state.SkipWithError("the load script does not compile");
        return;
    }
    for (int k = 0; k < 16; k++) {
        Variable& v = p.globals[p.FindGlobal(("p" + std::to_string(k)).c_str())];
        // Copied by length, since PNG data contains zero bytes that would end a string copy. The
        // arrays exist only after compilation, so this cannot come earlier.
        std::memcpy(v.text, ph[k].png.data(), ph[k].png.size());
        useSlot(100 + k, ph[k].width, ph[k].height);
    }
    int64_t bytes = 0;
    for (const Photo& f : ph) bytes += (int64_t)f.width * f.height * 4;
    for (auto _ : state) {
        RunSceneScript(&p, 1);
        // Must stay inside the loop: without it an iteration could end while pictures are still
        // being decoded.
        FREE_IMAGES();  // joins the loaders and hands every result over
    }
    for (int k = 0; k < 16; k++) Scene.TextureUpdate[100 + k] = 0;
    state.SetBytesProcessed(state.iterations() * bytes);
}

void decodeLibpng(const std::string& png, std::vector<unsigned char>* out) {
    png_image image;
    // libpng's simplified API requires the structure zeroed and its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return;
    // Chosen between the two read calls because PNG_IMAGE_SIZE depends on it: a 640 x 480 picture
    // needs 1,228,800 bytes as RGBA. If the header could not be read, the function has already
    // returned with out untouched.
    image.format = PNG_FORMAT_RGBA;
    out->resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, out->data(), 0, nullptr);
}

void BM_LoadPhotos_libpng(benchmark::State& state) {
    const std::vector<Photo>& ph = photos();
    if (ph.size() != 16) {
        state.SkipWithError("the photographs are not in /usr/share/assimp/models");
        return;
    }
    // One output per thread, so the decoders share nothing they write. The vectors outlive the
    // iterations, so their memory is reused after the first.
    std::vector<std::vector<unsigned char>> out(16);
    int64_t bytes = 0;
    for (const Photo& f : ph) bytes += (int64_t)f.width * f.height * 4;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        // std::thread copies its arguments; cref passes the PNG by reference instead, which is
        // valid because photos() keeps its vector for the life of the process.
        for (int k = 0; k < 16; k++) threads.emplace_back(decodeLibpng, std::cref(ph[k].png), &out[k]);
        for (std::thread& t : threads) t.join();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace

BENCHMARK(BM_PokeRGBA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PokeRGBA_GL)->Unit(benchmark::kMillisecond);
// The decoding runs on other threads, whose work the main thread's CPU time would miss, so wall
// time is used.
BENCHMARK(BM_LoadPhotos)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadPhotos_libpng)->Unit(benchmark::kMillisecond)->UseRealTime();
