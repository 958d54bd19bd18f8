#include "pointcloud/shading.h"

#include "core/messages.h"
#include "image/image.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int SHADING_THREADS = 4;

namespace {

template <int C>
int level(const unsigned char* p)
{
    return C == 4 ? p[0] + p[1] + p[2] : p[0];
}

// One pass. The window sums are kept as the scans move, not summed again per texel: for every
// inner position the sum over the window's outer lines (updated by one line in and one out at each
// outer step) and, along the inner scan, the sum of those over the window (one in, one out at
// each step). A texel filled on the way that becomes a source is added to both at once. This
// gives exactly the sums of the whole window at every texel, at a few additions per texel.
template <int C>
void pass(ShadingJob* job)
{
    const int W = job->width, H = job->height, k = job->pass.load(std::memory_order_relaxed);
    unsigned char* b = job->buffer;
    std::memcpy(b, job->source, (size_t)W * H * C);
    const bool columns = k < 2;  // passes 0 and 1: outer loop over columns
    const int outerLen = columns ? W : H, innerLen = columns ? H : W;
    const int outerStep = k == 3 ? -1 : 1, innerStep = k == 0 ? 1 : -1;
    constexpr int N = C == 4 ? 3 : 1;  // channels summed
    auto at = [&](int o, int i) { return columns ? b + ((size_t)i * W + o) * C : b + ((size_t)o * W + i) * C; };
    // Per inner position: channel sums and count of the sources on the window's outer lines.
    std::vector<long long> line((size_t)innerLen * (N + 1), 0);
    auto addLine = [&](int o, int sign) {
        if (o < 0 || o >= outerLen) return;
        for (int i = 0; i < innerLen; i++) {
            const unsigned char* p = at(o, i);
            if (level<C>(p) < 11) continue;
            long long* l = &line[(size_t)i * (N + 1)];
            for (int c = 0; c < N; c++) l[c] += sign * p[c];
            l[N] += sign;
        }
    };
    const int o0 = outerStep > 0 ? 0 : outerLen - 1;
    for (int o = o0 - 8; o <= o0 + 7; o++) addLine(o, 1);
    for (int n = 0; n < outerLen; n++) {
        const int o = outerStep > 0 ? n : outerLen - 1 - n;
        if (n > 0) {
            // The window [o - 8, o + 7] from the one of the previous line.
            if (outerStep > 0) {
                addLine(o - 9, -1);
                addLine(o + 7, 1);
            } else {
                addLine(o + 8, -1);
                addLine(o - 8, 1);
            }
        }
        long long total[N + 1] = {};
        auto take = [&](int i, int sign) {
            if (i < 0 || i >= innerLen) return;
            const long long* l = &line[(size_t)i * (N + 1)];
            for (int c = 0; c <= N; c++) total[c] += sign * l[c];
        };
        const int i0 = innerStep > 0 ? 0 : innerLen - 1;
        for (int i = i0 - 8; i <= i0 + 7; i++) take(i, 1);
        for (int m = 0; m < innerLen; m++) {
            const int i = innerStep > 0 ? m : innerLen - 1 - m;
            if (m > 0) {
                if (innerStep > 0) {
                    take(i - 9, -1);
                    take(i + 7, 1);
                } else {
                    take(i + 8, -1);
                    take(i - 8, 1);
                }
            }
            unsigned char* p = at(o, i);
            if (level<C>(p) > 9) continue;
            const long long count = total[N];
            for (int c = 0; c < N; c++) p[c] = count > 0 ? (unsigned char)(total[c] / count) : 0;
            if (level<C>(p) >= 11) {
                long long* l = &line[(size_t)i * (N + 1)];
                for (int c = 0; c < N; c++) {
                    l[c] += p[c];
                    total[c] += p[c];
                }
                l[N]++;
                total[N]++;
            }
        }
    }
    job->pass.store(666, std::memory_order_release);
}

template <int C>
void shade(unsigned char* pixels, int width, int height)
{
    if (!pixels || width < 1 || height < 1) return;
    const size_t bytes = (size_t)width * height * C;
    std::vector<unsigned char> buffers[4];
    ShadingJob jobs[4];
    for (int k = 0; k < 4; k++) {
        buffers[k].resize(bytes);
        jobs[k].source = pixels;
        jobs[k].buffer = buffers[k].data();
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
    for (size_t t = 0; t < (size_t)width * height; t++) {
        unsigned char* p = pixels + t * C;
        if (level<C>(p) > 9) continue;
        for (int c = 0; c < (C == 4 ? 3 : 1); c++) {
            unsigned char m = 0;
            for (int k = 0; k < 4; k++) m = std::max(m, buffers[k][t * C + c]);
            p[c] = m;
        }
    }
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
