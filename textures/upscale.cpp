#include "textures/upscale.h"

#include "image/resample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

unsigned char tmpcmp[81];
int UPSCALE_THREADS = 0;

namespace {

// The stroke dictionary: thin light strokes on black through the centre (4, 4) of a 9 x 9
// cell: a fork first (its top row and centre column as the dictionary has always held them),
// then lines at eight angles, corners and forks turned to eight directions.
struct Patterns {
    int p[25][81];
    Patterns() {
        std::memset(p, 0, sizeof p);
        const float pi = 3.14159265f;
        // Rays from the centre at the given angles (radians, 0 along +x, y down).
        auto rays = [&](int k, std::initializer_list<float> angles) {
            for (int y = 0; y < 9; y++)
                for (int x = 0; x < 9; x++) {
                    float best = 1e9f;
                    for (float a : angles) {
                        const float dx = std::cos(a), dy = std::sin(a);
                        const float px = (float)x - 4.0f, py = (float)y - 4.0f;
                        float t = px * dx + py * dy;
                        t = t < 0.0f ? 0.0f : (t > 5.0f ? 5.0f : t);
                        const float ex = px - t * dx, ey = py - t * dy;
                        best = std::min(best, std::sqrt(ex * ex + ey * ey));
                    }
                    const float v = 255.0f * (1.0f - best / 1.2f);
                    p[k][y * 9 + x] = v > 0.0f ? (int)v : 0;
                }
        };
        rays(0, {pi / 2, -pi / 2 - 0.5f, -pi / 2 + 0.5f});
        const int top[9] = {1, 57, 63, 8, 0, 9, 63, 58, 0};
        const int centre[9] = {0, 0, 0, 32, 167, 254, 255, 255, 42};
        for (int i = 0; i < 9; i++) {
            p[0][i] = top[i];
            p[0][i * 9 + 4] = centre[i];
        }
        for (int i = 0; i < 8; i++) {
            const float a = (float)i * pi / 8.0f;
            rays(1 + i, {a, a + pi});                        // lines
            rays(9 + i, {2 * a, 2 * a + pi / 2});             // corners
            if (i < 8) rays(17 + i, {2 * a, 2 * a + 2.4f, 2 * a - 2.4f});  // forks
        }
    }
};

const Patterns& Dictionary() {
    static const Patterns d;
    return d;
}

// The 325 blends (2 P_l + P_k) / 12, l <= k, computed once; each also padded with zeros to
// kLanes values for the vector scoring, with its sum for the cheap lower bound.
constexpr int kBlends = 325, kLanes = 88;

struct Blends {
    std::vector<short> v;       // 325 x 81
    std::vector<short> padded;  // 325 x kLanes
    int sum[kBlends];
    Blends() : v(kBlends * 81), padded((size_t)kBlends * kLanes, 0) {
        const Patterns& d = Dictionary();
        int n = 0;
        for (int l = 0; l < 25; l++)
            for (int k = l; k < 25; k++, n++) {
                sum[n] = 0;
                for (int m = 0; m < 81; m++) {
                    const short b = (short)((2 * d.p[l][m] + d.p[k][m]) / 12);
                    v[n * 81 + m] = b;
                    padded[(size_t)n * kLanes + m] = b;
                    sum[n] += b;
                }
            }
    }
};

const Blends& AllBlends() {
    static const Blends b;
    return b;
}

// Sum of |a - b| over kLanes shorts. Each 16-bit lane adds 11 terms below 320, so it cannot
// overflow before the final widening.
inline int Distance(const short* a, const short* b) {
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    for (int m = 0; m < kLanes; m += 8) {
        const __m128i t = _mm_sub_epi16(_mm_loadu_si128((const __m128i*)(a + m)), _mm_loadu_si128((const __m128i*)(b + m)));
        acc = _mm_add_epi16(acc, _mm_max_epi16(t, _mm_sub_epi16(_mm_setzero_si128(), t)));
    }
    acc = _mm_madd_epi16(acc, _mm_set1_epi16(1));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(acc);
#else
    int s = 0;
    for (int m = 0; m < kLanes; m++) s += std::abs(a[m] - b[m]);
    return s;
#endif
}

// The matcher's own random source: the draw (0 to 49) of blend b at source pixel i, a
// counter-based generator (SplitMix64's finaliser over the seed and the draw's number), so a
// pixel's draws do not depend on which pixels were matched before it or on which thread.
constexpr uint64_t kNoiseSeed = 0x4b65737461756dULL;

inline int Noise(uint64_t pixel, int b) {
    uint64_t z = kNoiseSeed + (pixel * kBlends + (uint64_t)b + 1) * 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return (int)((z ^ (z >> 31)) % 50);
}

inline int Wrap(int v, int n) {
    const int m = v % n;
    return m < 0 ? m + n : m;
}

template <int C>
unsigned char* Up(const unsigned char* s, int w, int h) {
    if (!s || w < 1 || h < 1 || w > (1 << 15) || h > (1 << 15)) return nullptr;
    const int W = 2 * w;
    unsigned char* o = (unsigned char*)std::malloc((size_t)W * 2 * h * C);
    if (!o) return nullptr;
    for (int y = 0; y < h; y++) {
        const int yb = y + 1 < h ? y + 1 : 0;
        for (int x = 0; x < w; x++) {
            const int xr = x + 1 < w ? x + 1 : 0;
            const unsigned char* c = s + ((size_t)y * w + x) * C;
            const unsigned char* r = s + ((size_t)y * w + xr) * C;
            const unsigned char* b = s + ((size_t)yb * w + x) * C;
            const unsigned char* d = s + ((size_t)yb * w + xr) * C;
            unsigned char* o0 = o + ((size_t)(2 * y) * W + 2 * x) * C;
            unsigned char* o1 = o0 + (size_t)W * C;
            for (int k = 0; k < C; k++) {
                o0[k] = c[k];
                o0[C + k] = (unsigned char)((c[k] + r[k]) >> 1);
                o1[k] = (unsigned char)((c[k] + b[k]) >> 1);
                o1[C + k] = (unsigned char)((c[k] + r[k] + b[k] + d[k]) >> 2);
            }
        }
    }
    return o;
}

}  // namespace

const int (&carsptr)[25][81] = Dictionary().p;

unsigned char* ResizeDown(const unsigned char* s, int w, int h) {
    if (!s || w < 2 || h < 2) return nullptr;
    const int W = w / 2, H = h / 2;
    unsigned char* o = (unsigned char*)std::malloc((size_t)W * H);
    if (!o) return nullptr;
    for (int i = 0; i < H; i++)
        for (int j = 0; j < W; j++) {
            const unsigned char* a = s + (size_t)(2 * i) * w + 2 * j;
            o[(size_t)i * W + j] = (unsigned char)((a[0] + a[1] + a[w] + a[w + 1]) >> 2);
        }
    return o;
}

unsigned char* ResizeUp(const unsigned char* s, int w, int h) { return Up<1>(s, w, h); }

unsigned char* ResizeUpColor(const unsigned char* s, int w, int h) { return Up<4>(s, w, h); }

int compare(const unsigned char* block, int a, int b, int offset) {
    if (a < 0 || b < 0 || a > 24 || b > 24) return 0;
    const Patterns& d = Dictionary();
    int sum = 0;
    for (int m = 0; m < 81; m++) {
        const int v = (2 * d.p[a][m] + d.p[b][m]) / 12 + offset;
        tmpcmp[m] = (unsigned char)(v > 255 ? 255 : (v < 0 ? 0 : v));
        sum += std::abs(v - (int)block[m]);
    }
    return sum;
}

unsigned char* UpscaleGrayScale4X(const unsigned char* s, int w, int h) {
    if (!s || w < 1 || h < 1 || w > (1 << 13) || h > (1 << 13)) return nullptr;
    unsigned char* twice = ResizeUp(s, w, h);
    unsigned char* plain = twice ? ResizeUp(twice, 2 * w, 2 * h) : nullptr;
    std::free(twice);
    if (!plain) return nullptr;
    const int W = 4 * w, H = 4 * h;
    const size_t n = (size_t)W * H;
    unsigned char* work = (unsigned char*)std::malloc(n);
    if (!work) {
        std::free(plain);
        return nullptr;
    }
    std::memcpy(work, plain, n);
    const Blends& all = AllBlends();
    const std::vector<short>& blends = all.v;
    // Wrapped window rows and columns of each source pixel, without a division per value.
    std::vector<int> wrapRow(H + 8), wrapCol(W + 8);
    for (int i = 0; i < H + 8; i++) wrapRow[i] = Wrap(i - 4, H);
    for (int i = 0; i < W + 8; i++) wrapCol[i] = Wrap(i - 4, W);

    // The picks read only the doubled picture: rows of source pixels go to workers. Each pixel's
    // best blend and window mean are kept; the patches go in afterwards in pixel order, since a
    // patch's ring blends with what its neighbours wrote.
    struct Pick {
        short blend;
        short mean;
    };
    std::vector<Pick> picks((size_t)w * h);
    std::atomic<int> nextRow{0};
    auto match = [&]() {
        alignas(16) short centred[kLanes] = {};
        for (int y = nextRow.fetch_add(1); y < h; y = nextRow.fetch_add(1))
            for (int x = 0; x < w; x++) {
                int sum = 0;
                short window[81];
                for (int r = 0; r < 9; r++) {
                    const unsigned char* row = plain + (size_t)wrapRow[4 * y + r] * W;
                    for (int c = 0; c < 9; c++) {
                        const int v = row[wrapCol[4 * x + c]];
                        window[r * 9 + c] = (short)v;
                        sum += v;
                    }
                }
                const int mean = sum / 81;
                // The score |blend + mean - window| is |blend - (window - mean)|.
                for (int m = 0; m < 81; m++) centred[m] = (short)(window[m] - mean);
                const int centredSum = sum - 81 * mean;
                const uint64_t pixel = (uint64_t)y * w + x;
                int best = 1000000, bestIndex = 0;
                for (int b = 0; b < kBlends; b++) {
                    // |sum of differences| bounds the sum of |differences| from below, and the
                    // draw only adds: a blend that cannot beat the best even so is skipped, its
                    // draw not made, which never changes the pick.
                    const int bound = std::abs(all.sum[b] - centredSum);
                    if (bound >= best) continue;
                    const int noise = Noise(pixel, b);
                    if (bound + noise >= best) continue;
                    const int score = Distance(&all.padded[(size_t)b * kLanes], centred) + noise;
                    if (score < best) {
                        best = score;
                        bestIndex = b;
                    }
                }
                picks[pixel] = {(short)bestIndex, (short)mean};
            }
    };
    int workers = UPSCALE_THREADS > 0 ? UPSCALE_THREADS : (int)std::thread::hardware_concurrency();
    workers = std::max(1, std::min({workers, 16, h}));
    std::vector<std::thread> pool;
    for (int t = 1; t < workers; t++) pool.emplace_back(match);
    match();
    for (std::thread& t : pool) t.join();

    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const Pick& pick = picks[(size_t)y * w + x];
            // The best patch's centre 5 x 5: the inner 3 x 3 replaces, the ring blends.
            const short* bl = &blends[(size_t)pick.blend * 81];
            for (int r = 2; r <= 6; r++)
                for (int c = 2; c <= 6; c++) {
                    int v = bl[r * 9 + c] + pick.mean;
                    v = v > 255 ? 255 : v;  // a light stroke on a light area stays white
                    unsigned char& o = work[(size_t)wrapRow[4 * y + r] * W + wrapCol[4 * x + c]];
                    const bool inner = r >= 3 && r <= 5 && c >= 3 && c <= 5;
                    o = (unsigned char)(inner ? v : (v + 2 * o) / 3);
                }
        }
    for (size_t i = 0; i < n; i++) {
        const int v = (int)((1.6f * (float)work[i] + (float)plain[i]) * 0.3846154f);
        plain[i] = (unsigned char)(v > 255 ? 255 : v);
    }
    std::free(work);
    return plain;
}

unsigned char* UpscaleTextureX2(const unsigned char* s, int w, int h) {
    if (!s || w < 1 || h < 1 || w > (1 << 13) || h > (1 << 13)) return nullptr;
    const size_t n = (size_t)w * h;
    std::vector<unsigned char> lum(n);
    for (size_t i = 0; i < n; i++) lum[i] = (unsigned char)((3 * s[4 * i] + 6 * s[4 * i + 1] + s[4 * i + 2]) / 10);
    unsigned char* L4 = UpscaleGrayScale4X(lum.data(), w, h);
    unsigned char* c2 = L4 ? ResizeUpColor(s, w, h) : nullptr;
    unsigned char* C4 = c2 ? ResizeUpColor(c2, 2 * w, 2 * h) : nullptr;
    std::free(c2);
    if (!C4) {
        std::free(L4);
        return nullptr;
    }
    const size_t n4 = n * 16;
    for (size_t i = 0; i < n4; i++) {
        unsigned char* p = C4 + 4 * i;
        const int d = 3 * p[0] + 6 * p[1] + p[2];
        if (d <= 9) continue;
        const int d10 = d / 10;
        for (int k = 0; k < 3; k++) {
            const int v = p[k] * L4[i] / d10;
            p[k] = (unsigned char)(v > 255 ? 255 : v);
        }
    }
    std::free(L4);
    unsigned char* out = ResizeDownColor(C4, 4 * w, 4 * h);
    std::free(C4);
    if (!out) return nullptr;
    unsigned char gamma[256];
    for (int v = 0; v < 256; v++) gamma[v] = (unsigned char)(int)(std::pow((float)v * 0.003921569f, 1.2f) * 255.0f);
    for (size_t i = 0; i < n * 4; i++)
        for (int k = 0; k < 3; k++) out[4 * i + k] = gamma[out[4 * i + k]];
    return out;
}

unsigned char* UpscaleBumpX2(const unsigned char* s, int w, int h) {
    unsigned char* big = UpscaleGrayScale4X(s, w, h);
    if (!big) return nullptr;
    unsigned char* out = ResizeDown(big, 4 * w, 4 * h);
    std::free(big);
    return out;
}
