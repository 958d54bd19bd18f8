#include "pointcloud/shading.h"

#include "core/messages.h"
#include "image/image.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <memory>
#include <thread>
#include <vector>

int SHADING_THREADS = 4;

namespace {

// Channels summed.
template <int C>
constexpr int Summed = C == 4 ? 3 : 1;

// A texel's bytes as one value, read and written at once; an RGBA texel's first byte is the lowest
// (x86-64).
template <int C>
inline __attribute__((always_inline)) uint32_t texel(const unsigned char* p)
{
    uint32_t v = 0;
    std::memcpy(&v, p, C);
    return v;
}

template <int C>
inline __attribute__((always_inline)) void setTexel(unsigned char* p, uint32_t v)
{
    std::memcpy(p, &v, C);
}

inline __attribute__((always_inline)) unsigned channel(uint32_t v, int c) { return v >> (8 * c) & 0xFF; }

template <int C>
inline __attribute__((always_inline)) unsigned level(uint32_t v)
{
    return C == 4 ? channel(v, 0) + channel(v, 1) + channel(v, 2) : v;
}

// The sums of a position in one word, 16 bits a lane: the channels summed, then the count of the
// sources. A word is its lanes weighted by powers of 65536, so words add and subtract as their
// lanes do while every lane's sum stays below 65536: a window holds 256 texels, 256 x 255 at most.
using Sums = uint64_t;

template <int C>
inline __attribute__((always_inline)) Sums source(uint32_t v)
{
    if (C == 1) return v | (Sums)1 << 16;
    return channel(v, 0) | (Sums)channel(v, 1) << 16 | (Sums)channel(v, 2) << 32 | (Sums)1 << 48;
}

inline __attribute__((always_inline)) unsigned lane(Sums s, int c) { return (unsigned)(s >> (16 * c)) & 0xFFFF; }

// A sum's mean over n sources, n from 1 to 256, is (sum x the ceiling of 2^32 / n) >> 32, exactly
// for every sum below 65536; with no source (n = 0) the mean is 0.
constexpr std::array<uint64_t, 257> Reciprocals = [] {
    std::array<uint64_t, 257> r{};
    for (uint64_t n = 1; n <= 256; n++) r[n] = ((uint64_t)1 << 32) / n + (((uint64_t)1 << 32) % n != 0);
    return r;
}();

// Zero sums kept beyond both ends of a pass's line of sums, so that the window's ends, 9 positions
// either side at most, are read without a test.
constexpr int Pad = 9;

// Adds (sign 1) or takes away (sign -1) the sources of one outer line of `length` texels to the
// sums of their inner positions.
template <int C>
void addLine(Sums* line, const unsigned char* texels, int length, int sign)
{
    Sums* l = line + Pad;
    for (int i = 0; i < length; i++, texels += C) {
        const uint32_t v = texel<C>(texels);
        if (level<C>(v) < 11) continue;
        if (sign > 0)
            l[i] += source<C>(v);
        else
            l[i] -= source<C>(v);
    }
}

// The inner scan of one outer line (its texels contiguous), in the direction `step`: the sum over
// the window of the outer lines' sums moves by one position in and one out, and a dark texel takes
// the window's mean; one that becomes a source joins its line's sums and the running one.
template <int C>
void scanLine(Sums* line, unsigned char* texels, int length, int step)
{
    constexpr int N = Summed<C>;
    const uint64_t* reciprocal = Reciprocals.data();
    Sums* at = line + Pad;  // the sums of inner position 0
    // The window [i - 8, i + 7] of the position before the first, then one in and one out a step.
    const int first = step > 0 ? 0 : length - 1, before = first - step;
    const int in = step > 0 ? 7 : -8, out = step > 0 ? -9 : 8;
    Sums total = 0;
    for (int j = before - 8; j <= before + 7; j++) total += at[j];
    for (int m = 0, i = first; m < length; m++, i += step) {
        total = total - at[i + out] + at[i + in];
        unsigned char* p = texels + (size_t)i * C;
        uint32_t v = texel<C>(p);
        if (level<C>(v) > 9) continue;
        const uint64_t r = reciprocal[lane(total, N)];
        v &= ~(uint32_t)0 << (8 * N);  // alpha kept
        for (int c = 0; c < N; c++) v |= (uint32_t)(lane(total, c) * r >> 32) << (8 * c);
        setTexel<C>(p, v);
        if (level<C>(v) >= 11) {
            at[i] += source<C>(v);
            total += source<C>(v);
        }
    }
}

// Passes 2 and 3: the outer lines are the image's rows, scanned in place in the worker's copy.
template <int C>
void rowPass(ShadingJob* job, int outerStep)
{
    const int W = job->width, H = job->height;
    unsigned char* b = job->buffer;
    std::memcpy(b, job->source, (size_t)W * H * C);
    std::vector<Sums> line((size_t)W + 2 * Pad, 0);
    auto row = [&](int y) { return b + (size_t)y * W * C; };
    const int y0 = outerStep > 0 ? 0 : H - 1;
    for (int y = std::max(y0 - 8, 0); y <= std::min(y0 + 7, H - 1); y++) addLine<C>(line.data(), row(y), W, 1);
    for (int n = 0; n < H; n++) {
        const int y = outerStep > 0 ? n : H - 1 - n;
        if (n > 0) {
            // The window [y - 8, y + 7] from the one of the previous row.
            const int out = outerStep > 0 ? y - 9 : y + 8, in = outerStep > 0 ? y + 7 : y - 8;
            if (out >= 0 && out < H) addLine<C>(line.data(), row(out), W, -1);
            if (in >= 0 && in < H) addLine<C>(line.data(), row(in), W, 1);
        }
        scanLine<C>(line.data(), row(y), W, -1);
    }
}

// Passes 0 and 1: the outer lines are the image's columns, left to right. A column of the image
// is a texel a row apart, so the pass works on columns copied out into a ring, each contiguous:
// read from the source and written back to the worker's copy a block of Block columns at a time,
// a cache line of each row at once. A column is last read by the step 9 columns on, which takes it
// out of the window: the columns held span less than two blocks and 16 columns.
template <int C>
void columnPass(ShadingJob* job, int innerStep)
{
    constexpr int Block = 64, Ring = 4 * Block, Ahead = 8;
    const int W = job->width, H = job->height;
    // Columns a whole number of pages and a cache line apart: at a page apart, the columns a row
    // writes to would share one set of the cache.
    const size_t pitch = ((size_t)H * C + 4095) / 4096 * 4096 + 64;
    std::vector<unsigned char> ring((size_t)std::min(Ring, W) * pitch);
    std::vector<Sums> line((size_t)H + 2 * Pad, 0);
    auto column = [&](int x) { return ring.data() + (size_t)(x % Ring) * pitch; };
    int read = 0, written = 0;  // columns [0, read) are in the ring, [0, written) back in the copy
    unsigned char* slots[Block];
    auto readTo = [&](int x) {  // the ring holds column x
        for (; read <= x && read < W; read += Block) {
            const int n = std::min(Block, W - read);
            for (int c = 0; c < n; c++) slots[c] = column(read + c);
            for (int y = 0; y < H; y++) {
                const unsigned char* from = job->source + ((size_t)y * W + read) * C;
                // A row further on, early: the processor does not read ahead across a row's stride.
                if (y + Ahead < H)
                    for (int b = 0; b < n * C; b += 64) __builtin_prefetch(from + (size_t)Ahead * W * C + b);
                for (int c = 0; c < n; c++) std::memcpy(slots[c] + (size_t)y * C, from + c * C, C);
            }
        }
    };
    auto writeTo = [&](int x) {  // the columns before x back in the copy (all of them at W)
        for (; written + Block <= x || (x == W && written < W); written += Block) {
            const int n = std::min(Block, W - written);
            for (int c = 0; c < n; c++) slots[c] = column(written + c);
            for (int y = 0; y < H; y++) {
                unsigned char* to = job->buffer + ((size_t)y * W + written) * C;
                for (int c = 0; c < n; c++) std::memcpy(to + c * C, slots[c] + (size_t)y * C, C);
            }
        }
    };
    readTo(std::min(7, W - 1));
    for (int x = 0; x <= std::min(7, W - 1); x++) addLine<C>(line.data(), column(x), H, 1);
    for (int x = 0; x < W; x++) {
        if (x > 0) {
            // The window [x - 8, x + 7] from the one of the previous column.
            if (x - 9 >= 0) addLine<C>(line.data(), column(x - 9), H, -1);
            writeTo(x - 8);
            if (x + 7 < W) {
                readTo(x + 7);
                addLine<C>(line.data(), column(x + 7), H, 1);
            }
        }
        scanLine<C>(line.data(), column(x), H, innerStep);
    }
    writeTo(W);
}

// One pass: passes 0 and 1 scan the columns (left to right), down and up; pass 2 the rows top
// down, pass 3 bottom up, both right to left. The window is the 16 x 16 one of texel (x, y), x - 8
// to x + 7 and y - 8 to y + 7 (what lies outside the image is no source). Its sums are kept as the
// scans move, not summed again per texel: for every inner position the sum over the window's outer
// lines (updated by one line in and one out at each outer step) and, along the inner scan, the sum
// of those over the window (one in, one out at each step). A texel filled on the way that becomes a
// source is added to both at once. This gives exactly the sums of the whole window at every texel,
// at a few additions per texel.
template <int C>
void pass(ShadingJob* job)
{
    const int k = job->pass.load(std::memory_order_relaxed);
    if (k < 2)
        columnPass<C>(job, k == 0 ? 1 : -1);
    else
        rowPass<C>(job, k == 3 ? -1 : 1);
    job->pass.store(666, std::memory_order_release);
}

// Every dark texel of `pixels` takes, per channel, the largest of the four passes' values there
// (alpha kept). Sixteen bytes at a time: the bytes' largest of the four copies, a dark mask per
// texel, and the texels selected by it (a texel that is not dark is stored with its own value).
template <int C>
void merge(unsigned char* pixels, const unsigned char* const q[4], size_t bytes)
{
    // The sixteen-byte dark test reads a texel as four bytes summed, or one byte.
    static_assert(C == 4 || C == 1, "texels of four bytes or of one");
    auto load = [](const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    size_t t = 0;
    for (; t + 16 <= bytes; t += 16) {
        const __m128i v = load(pixels + t);
        const __m128i most = _mm_max_epu8(_mm_max_epu8(load(q[0] + t), load(q[1] + t)), _mm_max_epu8(load(q[2] + t), load(q[3] + t)));
        __m128i out;
        if (C == 4) {
            // r + g in a texel's low half, b in its high half, then their sum.
            const __m128i lanes = _mm_set1_epi32(0x00FF00FF), rgb = _mm_set1_epi32(0x00FFFFFF);
            const __m128i x = _mm_and_si128(v, rgb);
            const __m128i s = _mm_add_epi32(_mm_and_si128(x, lanes), _mm_and_si128(_mm_srli_epi32(x, 8), lanes));
            const __m128i level = _mm_add_epi32(_mm_and_si128(s, _mm_set1_epi32(0xFFFF)), _mm_srli_epi32(s, 16));
            const __m128i dark = _mm_cmplt_epi32(level, _mm_set1_epi32(10));
            const __m128i filled = _mm_or_si128(_mm_and_si128(most, rgb), _mm_andnot_si128(rgb, v));
            out = _mm_or_si128(_mm_and_si128(dark, filled), _mm_andnot_si128(dark, v));
        } else {
            const __m128i dark = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(9)), v);
            out = _mm_or_si128(_mm_and_si128(dark, most), _mm_andnot_si128(dark, v));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + t), out);
    }
    constexpr int N = Summed<C>;
    for (; t < bytes; t += C) {
        unsigned char* p = pixels + t;
        uint32_t v = texel<C>(p);
        if (level<C>(v) > 9) continue;
        const uint32_t a[4] = {texel<C>(q[0] + t), texel<C>(q[1] + t), texel<C>(q[2] + t), texel<C>(q[3] + t)};
        v &= ~(uint32_t)0 << (8 * N);  // alpha kept
        for (int c = 0; c < N; c++)
            v |= std::max(std::max(channel(a[0], c), channel(a[1], c)), std::max(channel(a[2], c), channel(a[3], c))) << (8 * c);
        setTexel<C>(p, v);
    }
}

template <int C>
void shade(unsigned char* pixels, int width, int height)
{
    if (!pixels || width < 1 || height < 1) return;
    const size_t bytes = (size_t)width * height * C;
    // Each pass writes every byte of its copy: no need to clear them first.
    std::unique_ptr<unsigned char[]> buffers[4];
    ShadingJob jobs[4];
    for (int k = 0; k < 4; k++) {
        buffers[k].reset(new unsigned char[bytes]);
        jobs[k].source = pixels;
        jobs[k].buffer = buffers[k].get();
        jobs[k].width = width;
        jobs[k].height = height;
        jobs[k].pass.store(k, std::memory_order_relaxed);
    }
    const int threads = std::min(std::max(SHADING_THREADS, 1), 4);
    for (int first = 0; first < 4; first += threads) {
        std::thread t[4];
        for (int k = first; k < std::min(first + threads, 4); k++) t[k] = std::thread(pass<C>, &jobs[k]);
        for (int k = first; k < std::min(first + threads, 4); k++) t[k].join();
    }
    const unsigned char* q[4] = {buffers[0].get(), buffers[1].get(), buffers[2].get(), buffers[3].get()};
    merge<C>(pixels, q, bytes);
}

}  // namespace

void shading_thread(ShadingJob* job) { pass<4>(job); }
void shading_thread_one(ShadingJob* job) { pass<1>(job); }

void ShadingTexture(unsigned char* pixels, int width, int height) { shade<4>(pixels, width, height); }
void ShadingTextureOne(unsigned char* pixels, int width, int height) { shade<1>(pixels, width, height); }

void CompleteShadingTexture(int slot)
{
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    InfoTexture& t = Scene.Textures[slot];
    if (!t.pixels || t.width < 1 || t.height < 1) return;
    const int w = t.width, h = t.height;
    std::vector<unsigned char> work(t.pixels, t.pixels + (size_t)w * h * 4);
    shade<4>(work.data(), w, h);
    SetValueProgressBar(0.6f);
    IMAGE_DATAS image{};
    image.data = work.data();
    image.X = w;
    image.Y = h;
    image.Alpha = 1;
    image.Grey = 0;
    LoadTextureIM(slot, &image, 100, 0, 0, 0, 0);
    SetValueProgressBar(1.0f);
}
