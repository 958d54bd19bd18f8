// Our PNG codec against libpng on the same images, and our TGA codec against a plain memcpy.
// Rates are of raw pixel bytes (width x height x channels); "file" counters are encoded sizes.
#include "image/png.h"
#include "image/tga.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>

#include <algorithm>
#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Side in pixels of the generated pictures: an RGBA one takes 2048 x 2048 x 4 = 16,777,216 bytes,
// the grey one 4,194,304. The decode checks compare im.X with it, and the TGA header splits it
// into two bytes, so it has to stay below 65536.
const int N = 2048;

// Rows are packed top to bottom without padding, so px.size() is N x N x channels. The rates and
// libpng_decode's output buffer rely on that size.
struct Picture { std::vector<unsigned char> px; int channels; };

// Photo-like: smooth shading, texture and a little sensor noise, with a varying alpha.
const Picture& photo()
{
    // The picture is built on the first call and kept for the whole run, so callers may hold
    // references and pointers into it. The benchmarks fetch it before their timed loop, which
    // keeps this work out of the figures.
    static Picture p = [] {
        Picture r{std::vector<unsigned char>((size_t)N * N * 4), 4};
        uint32_t s = 1;
        for (int y = 0; y < N; y++)
            for (int x = 0; x < N; x++) {
                // A linear congruential step, wrapping modulo 2^32. The fixed seed gives the same
                // picture, and so comparable file sizes, in each run.
                s = s * 1664525u + 1013904223u;
                const float fx = x / (float)N, fy = y / (float)N;
                const float base = 0.5f + 0.25f * std::sin(fx * 9.0f + std::sin(fy * 7.0f) * 2.0f) + 0.2f * std::cos(fy * 13.0f);
                unsigned char* q = &r.px[((size_t)y * N + x) * 4];
                // The top three bits give 0 to 7, so the noise runs from -4 to 3. One value is
                // shared by red, green and blue of a pixel; alpha gets none.
                const int noise = (int)(s >> 29) - 4;
                q[0] = (unsigned char)std::min(255, std::max(0, (int)(base * 230) + noise));
                q[1] = (unsigned char)std::min(255, std::max(0, (int)(fy * 200 + base * 40) + noise));
                q[2] = (unsigned char)std::min(255, std::max(0, (int)(fx * 180 + 30) + noise));
                // fx x 3 stays below pi, so the sine is never negative and alpha moves between 200
                // and 240.
                q[3] = (unsigned char)(200 + (int)(40 * std::sin(fx * 3.0f)));
            }
        return r;
    }();
    return p;
}

// Flat UI: panels of a few colours with borders and opaque/transparent areas.
const Picture& flat_ui()
{
    static Picture p = [] {
        Picture r{std::vector<unsigned char>((size_t)N * N * 4), 4};
        static const unsigned char colours[4][4] = {{40, 44, 52, 255}, {60, 66, 80, 255}, {220, 220, 220, 255}, {0, 0, 0, 0}};
        for (int y = 0; y < N; y++)
            for (int x = 0; x < N; x++) {
                // Panels are 256 x 128 pixels and step through the first three colours along both
                // axes: x = 300, y = 200 gives (1 + 1) % 3 = 2.
                int k = ((x / 256) + (y / 128)) % 3;
                if (x % 256 < 2 || y % 128 < 2) k = 2;
                // Tested last so that the transparent corner of 247 x 247 pixels also covers the
                // border lines that cross it.
                if (x > 1800 && y > 1800) k = 3;
                memcpy(&r.px[((size_t)y * N + x) * 4], colours[k], 4);
            }
        return r;
    }();
    return p;
}

// Grey height map: smooth relief, one byte a pixel.
const Picture& grey_map()
{
    static Picture p = [] {
        Picture r{std::vector<unsigned char>((size_t)N * N), 1};
        for (int y = 0; y < N; y++)
            for (int x = 0; x < N; x++)
                r.px[(size_t)y * N + x] = (unsigned char)(127 + 60 * std::sin(x * 0.01f) * std::cos(y * 0.013f) +
                                                          60 * std::sin((x + y) * 0.003f));
        return r;
    }();
    return p;
}

// The index is the first benchmark argument and must keep the order of NAMES, which labels the
// same picture.
const Picture& picture(int which) { return which == 0 ? photo() : which == 1 ? flat_ui() : grey_map(); }

// The record borrows the picture's pixels, so its data must not be freed, unlike the buffers the
// decoders hand back. The last two fields are flags, set for four channels and for one channel.
IMAGE_DATAS record(const Picture& p)
{
    return IMAGE_DATAS{const_cast<unsigned char*>(p.px.data()), N, N, p.channels == 4 ? 1 : 0, p.channels == 1 ? 1 : 0};
}

// Encodes into a buffer of the worst-case size, then cuts it to the length the encoder reports.
// The allocation belongs to the timed work. The filter argument reaches the RGBA encoder alone;
// the grey one is given 0.
std::vector<char> ours_encode(const Picture& p, int filter)
{
    IMAGE_DATAS im = record(p);
    std::vector<char> out(PNG_ENCODED_BOUND(N, N, p.channels));
    int len = 0;
    if (p.channels == 4) COMPRESS_PNG_ALPHA(&im, filter, out.data(), &len);
    else COMPRESS_PNG_GRAYSCALE(&im, 0, out.data(), &len);
    out.resize((size_t)len);
    return out;
}

// Uses libpng's simplified API in two calls: without a buffer it reports the size the file needs,
// then it writes into a buffer of that size. A row stride of 0 means packed rows.
std::vector<char> libpng_encode(const Picture& p)
{
    png_image img;
    // The simplified API wants its opaque pointer null and its version set before the first call;
    // otherwise it refuses the structure.
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = N;
    img.height = N;
    img.format = p.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&img, nullptr, &size, 0, p.px.data(), 0, nullptr);
    std::vector<char> out(size);
    png_image_write_to_memory(&img, out.data(), &size, 0, p.px.data(), 0, nullptr);
    out.resize(size);
    return out;
}

const char* const NAMES[3] = {"photo_rgba", "flat_ui_rgba", "grey_map"};

// Counts raw pixels rather than file bytes, so encoders and decoders share one scale whatever the
// compression: 16 MiB per iteration for the RGBA pictures, 4 MiB for the grey one.
void set_rate(benchmark::State& st, const Picture& p)
{
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)p.px.size());
}

void BM_OursEncode(benchmark::State& st)
{
    const Picture& p = picture((int)st.range(0));
    std::vector<char> out;
    // Assigning to out keeps the last file alive after the loop, where its size becomes the
    // counter.
    for (auto _ : st) benchmark::DoNotOptimize(out = ours_encode(p, 2));
    set_rate(st, p);
    st.counters["file"] = (double)out.size();
    st.SetLabel(NAMES[st.range(0)]);
}

void BM_LibpngEncode(benchmark::State& st)
{
    const Picture& p = picture((int)st.range(0));
    std::vector<char> out;
    for (auto _ : st) benchmark::DoNotOptimize(out = libpng_encode(p));
    set_rate(st, p);
    st.counters["file"] = (double)out.size();
    st.SetLabel(NAMES[st.range(0)]);
}

// Both decoders on the same bytes: the file libpng wrote (adaptive filters, Paeth included),
// and, for range(1) == 1, the file our encoder wrote.
const std::vector<char>& encoded(int which, bool ours)
{
    // One slot per picture and encoder, filled on first use; an empty slot means not made yet. The
    // array is static, so the returned reference stays valid and both decoders read the very same
    // bytes.
    static std::vector<char> cache[3][2];
    std::vector<char>& c = cache[which][ours];
    if (c.empty()) c = ours ? ours_encode(picture(which), 2) : libpng_encode(picture(which));
    return c;
}

void BM_OursDecode(benchmark::State& st)
{
    const Picture& p = picture((int)st.range(0));
    // Fetched before the loop, because the first request for a file also encodes it.
    const std::vector<char>& f = encoded((int)st.range(0), st.range(1) == 1);
    IMAGE_DATAS warm{nullptr, 0, 0, 0, 0};  // one untimed run: first-touch costs are not the codec's
    _READ_PNG_FROM_MEM(f.data(), (int)f.size(), &warm, 0, 255);
    free(warm.data);
    for (auto _ : st) {
        IMAGE_DATAS im{nullptr, 0, 0, 0, 0};
        _READ_PNG_FROM_MEM(f.data(), (int)f.size(), &im, 0, 255);
        // The record starts with X = 0, so a decode that sets no width is reported instead of
        // being timed as a success.
        if (im.X != N) st.SkipWithError("decode failed");
        benchmark::DoNotOptimize(im.data);
        // The decoder hands over a new buffer on each call, so it is released here with free;
        // allocation and release are part of the time, as in libpng_decode.
        free(im.data);
    }
    set_rate(st, p);
    st.counters["file"] = (double)f.size();
    st.SetLabel(std::string(NAMES[st.range(0)]) + (st.range(1) ? " (our file)" : " (libpng file)"));
}

// libpng's simplified reader into a new buffer, as our decoder hands the caller a new buffer.
bool libpng_decode(const std::vector<char>& f, const Picture& p)
{
    unsigned char* out = (unsigned char*)malloc(p.px.size());
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&img, f.data(), f.size());
    // Set after the header is read, since that call stores the file's own format here. The value
    // written now is the layout asked of the output, matching the size of out.
    img.format = p.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_GRAY;
    const bool ok = png_image_finish_read(&img, nullptr, out, 0, nullptr) != 0;
    benchmark::DoNotOptimize(out);
    free(out);
    return ok;
}

void BM_LibpngDecode(benchmark::State& st)
{
    const Picture& p = picture((int)st.range(0));
    const std::vector<char>& f = encoded((int)st.range(0), st.range(1) == 1);
    libpng_decode(f, p);  // one untimed run, as for our decoder
    for (auto _ : st)
        if (!libpng_decode(f, p)) st.SkipWithError("libpng failed");
    set_rate(st, p);
    st.counters["file"] = (double)f.size();
    st.SetLabel(std::string(NAMES[st.range(0)]) + (st.range(1) ? " (our file)" : " (libpng file)"));
}

// Layouts off the 8-bit fast path: the photo as 16-bit RGBA, and as 8-bit RGBA interlaced with
// Adam7, both written by libpng with its adaptive filters.
const std::vector<char>& layout_file(int which)
{
    static std::vector<char> cache[2];
    // The slot is also the target of the write callback below, so its address has to stay fixed
    // while libpng writes; a static array gives that.
    std::vector<char>& f = cache[which];
    if (!f.empty()) return f;
    const Picture& p = photo();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands its output over in pieces, and each is appended to the vector given as the io
    // pointer.
    png_set_write_fn(png, &f, [](png_structp w, png_bytep d, png_size_t n) {
        auto* v = (std::vector<char>*)png_get_io_ptr(w);
        v->insert(v->end(), (const char*)d, (const char*)d + n);
    }, nullptr);
    const bool deep = which == 0;
    png_set_IHDR(png, info, N, N, deep ? 16 : 8, PNG_COLOR_TYPE_RGBA, deep ? PNG_INTERLACE_NONE : PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Gives 7 passes for Adam7 and 1 without interlacing. In each pass the loop offers all the
    // full rows, and libpng picks the pixels that belong to that pass.
    const int passes = png_set_interlace_handling(png);
    std::vector<unsigned char> row((size_t)N * (deep ? 8 : 4));
    for (int pass = 0; pass < passes; pass++)
        for (int y = 0; y < N; y++) {
            const unsigned char* s = &p.px[(size_t)y * N * 4];
            // PNG stores the high byte of a sample first. For i = 3 and a byte of 200 the pair is
            // 200 and 200 ^ 21 = 221, that is 51421 as a 16-bit sample.
            if (deep)  // a full 16-bit sample: the byte repeated, plus some low-bit noise
                for (size_t i = 0; i < (size_t)N * 4; i++) { row[2 * i] = s[i]; row[2 * i + 1] = (unsigned char)(s[i] ^ (i * 7)); }
            else
                memcpy(row.data(), s, row.size());
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return f;
}

// libpng's own reader on the same layout, to 8-bit RGBA (16-bit samples scaled, Adam7 rows
// combined), into a new buffer.
bool libpng_decode_layout(const std::vector<char>& f)
{
    // The file and the read position, advanced by the callback as libpng asks for bytes.
    struct Src { const std::vector<char>* f; size_t pos; } src{&f, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    unsigned char* out = (unsigned char*)malloc((size_t)N * N * 4);
    std::vector<png_bytep> rows(N);
    // libpng reports errors by jumping back here. The structures, the pixel buffer and the row
    // vector are all set up before this line, so they hold known values when the error branch
    // releases them.
    if (setjmp(png_jmpbuf(png))) { png_destroy_read_struct(&png, &info, nullptr); free(out); return false; }
    png_set_read_fn(png, &src, [](png_structp r, png_bytep d, png_size_t n) {
        Src* s = (Src*)png_get_io_ptr(r);
        memcpy(d, s->f->data() + s->pos, n);
        s->pos += n;
    });
    png_read_info(png, info);
    png_set_scale_16(png);
    png_set_interlace_handling(png);
    // Applies the requests made above to the row layout, so it has to follow them and come before
    // any row is read.
    png_read_update_info(png, info);
    for (int y = 0; y < N; y++) rows[y] = out + (size_t)y * N * 4;
    // Runs all interlace passes itself, which is why the row pointers must cover the whole
    // picture.
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(out);
    free(out);
    return true;
}

// In the order of layout_file's index: 0 is the 16-bit file, 1 the interlaced one.
const char* const LAYOUTS[2] = {"photo_rgba16", "photo_rgba_adam7"};

void BM_OursDecodeLayout(benchmark::State& st)
{
    const std::vector<char>& f = layout_file((int)st.range(0));
    IMAGE_DATAS warm{nullptr, 0, 0, 0, 0};
    _READ_PNG_FROM_MEM(f.data(), (int)f.size(), &warm, 0, 255);
    free(warm.data);
    for (auto _ : st) {
        IMAGE_DATAS im{nullptr, 0, 0, 0, 0};
        _READ_PNG_FROM_MEM(f.data(), (int)f.size(), &im, 0, 255);
        if (im.X != N) st.SkipWithError("decode failed");
        benchmark::DoNotOptimize(im.data);
        free(im.data);
    }
    // Counts four bytes a pixel for both layouts, so the 16-bit file's rate is in 8-bit output
    // pixels and not in its eight source bytes.
    st.SetBytesProcessed((int64_t)st.iterations() * N * N * 4);
    st.counters["file"] = (double)f.size();
    st.SetLabel(LAYOUTS[st.range(0)]);
}

void BM_LibpngDecodeLayout(benchmark::State& st)
{
    const std::vector<char>& f = layout_file((int)st.range(0));
    libpng_decode_layout(f);
    for (auto _ : st)
        if (!libpng_decode_layout(f)) st.SkipWithError("libpng failed");
    st.SetBytesProcessed((int64_t)st.iterations() * N * N * 4);
    st.counters["file"] = (double)f.size();
    st.SetLabel(LAYOUTS[st.range(0)]);
}

// TGA: an uncompressed 32-bit file image decoded from memory, against copying its bytes.
const std::vector<char>& tga_file()
{
    static std::vector<char> f = [] {
        const Picture& p = photo();
        std::vector<char> v(18 + p.px.size());
        // An 18-byte header for type 2, uncompressed true colour. Width and height are
        // little-endian, so 2048 becomes 0 and 8; then come 32 bits a pixel, 8 of them alpha.
        unsigned char h[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, N & 0xFF, N >> 8, N & 0xFF, N >> 8, 32, 8};
        memcpy(v.data(), h, 18);
        for (size_t i = 0; i < p.px.size(); i += 4) {
            // TGA keeps its pixels as blue, green, red, alpha, so red and blue change places.
            v[18 + i] = (char)p.px[i + 2]; v[18 + i + 1] = (char)p.px[i + 1];
            v[18 + i + 2] = (char)p.px[i]; v[18 + i + 3] = (char)p.px[i + 3];
        }
        return v;
    }();
    return f;
}

void BM_TgaDecode(benchmark::State& st)
{
    const std::vector<char>& f = tga_file();
    for (auto _ : st) {
        IMAGE_DATAS im{nullptr, 0, 0, 0, 0};
        READ_TGA_FROM_MEM(f.data(), (int)f.size(), &im, 0);
        benchmark::DoNotOptimize(im.data);
        free(im.data);
    }
    // The header is left out of the rate, which leaves the picture's 16,777,216 bytes, as in
    // BM_MemcpyBound.
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)(f.size() - 18));
}

void BM_TgaEncode(benchmark::State& st)
{
    IMAGE_DATAS im = record(photo());
    // Writing to the null device keeps disk speed out of the figure.
    for (auto _ : st) SAVE_TGA("/dev/null", &im);
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)photo().px.size());
}

// Allocates, copies and frees per iteration just as a decode into a new buffer must, so it is the
// yardstick for BM_TgaDecode.
void BM_MemcpyBound(benchmark::State& st)
{
    const std::vector<char>& f = tga_file();
    for (auto _ : st) {
        char* d = (char*)malloc(f.size());
        memcpy(d, f.data(), f.size());
        benchmark::DoNotOptimize(d);
        free(d);
    }
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)(f.size() - 18));
}

}  // namespace

namespace {

// ------------------------------------------------------------------------ beside libspng
// BM_BesideSpng/K: our decoder and libspng's (spng_decode_image to RGBA8, into a new buffer as
// ours hands one over) on the same file: 0 the photo-like picture as libpng wrote it, 1 to 4 the
// real photographs earthSpherical.jpg (2048 x 1024) and Body.jpg (1024 x 1024) of
// assimp-testmodels converted by ImageMagick to RGBA (PNG32) and RGB (PNG24) files. One decode of
// each first, then 5 of each alternated (ours first in even rounds), each timed by its thread's
// processor time; ours_ms and spng_ms are the medians, ratio_to_spng ours over libspng's (goal:
// at most 1); the decoded pixels must be the same bytes.
struct PngFile {
    std::string name;
    std::vector<char> bytes;
};

// Holds five entries in a fixed order: the libpng file, then earth PNG32, earth PNG24, body PNG32
// and body PNG24. BM_BesideSpng indexes them directly.
const std::vector<PngFile>& spng_files()
{
    static const std::vector<PngFile> files = [] {
        std::vector<PngFile> r;
        r.push_back({"photo_rgba (libpng file)", encoded(0, false)});
        const char* const sources[][2] = {{"/usr/share/assimp/models/LWO/LWO2/MappingModes/earthSpherical.jpg", "earth"},
                                          {"/usr/share/assimp/models/IQM/Body.jpg", "body"}};
        for (const auto& src : sources)
            for (const char* format : {"PNG32", "PNG24"}) {
                const std::string out = std::string("/tmp/bench_png_") + src[1] + "_" + format + ".png";
                const std::string cmd = std::string("convert '") + src[0] + "' " + format + ":" + out + " 2>/dev/null";
                std::vector<char> bytes;
                if (std::system(cmd.c_str()) == 0)
                    if (FILE* f = std::fopen(out.c_str(), "rb")) {
                        char buffer[65536];
                        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
                        std::fclose(f);
                    }
                // Added even when the conversion failed. The empty bytes keep the later indices in
                // place and make BM_BesideSpng skip that entry.
                r.push_back({std::string(src[1]) + " " + format + " (ImageMagick file)", bytes});
            }
        return r;
    }();
    return files;
}

// Each spng call returns 0 on success, and the chain stops at the first failure, so size is used
// only once it has been filled in. On failure out keeps its former content.
bool spng_rgba(const std::vector<char>& f, std::vector<unsigned char>& out)
{
    spng_ctx* ctx = spng_ctx_new(0);
    size_t size = 0;
    bool ok = ctx && spng_set_png_buffer(ctx, f.data(), f.size()) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    if (ok) {
        unsigned char* px = (unsigned char*)malloc(size);
        ok = spng_decode_image(ctx, px, size, SPNG_FMT_RGBA8, 0) == 0;
        if (ok) out.assign(px, px + size);
        free(px);
    }
    spng_ctx_free(ctx);
    return ok;
}

// Processor time of the calling thread: waiting, and work done on other threads, do not count.
double thread_seconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// Takes a copy because it sorts. The list must not be empty; five values give the one at index 2,
// and an even count would give the upper of the middle two.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_BesideSpng(benchmark::State& st)
{
    const PngFile& file = spng_files()[(size_t)st.range(0)];
    st.SetLabel(file.name);
    if (file.bytes.empty()) {
        st.SkipWithError("the file could not be made");
        return;
    }
    std::vector<unsigned char> theirs, mine;
    std::vector<double> ours_s, spng_s;
    bool decoded = true;
    auto ours = [&](bool keep) {
        IMAGE_DATAS im{nullptr, 0, 0, 0, 0};
        const double t0 = thread_seconds();
        // The call stands before && so that the decoder runs even after an earlier failure, while
        // a failure once seen stays recorded.
        decoded = _READ_PNG_FROM_MEM(file.bytes.data(), (int)file.bytes.size(), &im, 0, 255) == 1 && decoded;
        const double t = thread_seconds() - t0;
        // Copied after the time is taken, and only when asked. The length follows the record: one
        // byte a pixel for a grey result, four otherwise.
        if (keep && im.data) mine.assign(im.data, im.data + (size_t)im.X * im.Y * (im.Grey ? 1 : 4));
        free(im.data);
        return t;
    };
    auto spng = [&] {
        const double t0 = thread_seconds();
        decoded = spng_rgba(file.bytes, theirs) && decoded;
        return thread_seconds() - t0;
    };
    for (auto _ : st) {
        // The untimed first decode of each; this one also keeps our pixels for the comparison at
        // the end.
        ours(true);
        spng();
        for (int round = 0; round < 5; round++) {
            // Rounds 0, 2 and 4 start with ours, 1 and 3 with libspng, so neither always runs on
            // the cache the other left behind.
            if (round % 2 == 0) ours_s.push_back(ours(false)), spng_s.push_back(spng());
            else spng_s.push_back(spng()), ours_s.push_back(ours(false));
        }
    }
    st.counters["ours_ms"] = 1000 * median(ours_s);
    st.counters["spng_ms"] = 1000 * median(spng_s);
    st.counters["ratio_to_spng"] = median(ours_s) / median(spng_s);
    st.counters["file"] = (double)file.bytes.size();
    // Failure is checked first, because the two pixel buffers mean something only when all decodes
    // succeeded.
    if (!decoded) st.SkipWithError("a decoder failed");
    else if (mine != theirs) st.SkipWithError("the decoded pixels differ");
}

}  // namespace

BENCHMARK(BM_OursEncode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngEncode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
// Six runs: each of the three pictures, from libpng's file (0) and from ours (1).
BENCHMARK(BM_OursDecode)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDecode)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursDecodeLayout)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDecodeLayout)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyBound)->Unit(benchmark::kMillisecond);
// One iteration, as its body already repeats the decodes and reports its own medians; the
// library's time column covers all of them together.
BENCHMARK(BM_BesideSpng)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);
