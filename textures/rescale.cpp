#include "textures/rescale.h"

#include "image/image.h"
#include "scene/zor.h"

#include <cstdlib>
#include <vector>

namespace {

// Shrinks w x h pixels of `channels` bytes to nw x nh; the source column of output column j is
// column(j). Null without memory.
template <class Column>
unsigned char* Shrink(const unsigned char* src, int w, int h, int nw, int nh, int channels, Column column) {
    unsigned char* out = (unsigned char*)std::malloc((size_t)nw * nh * channels);
    if (!out) return nullptr;
    for (int i = 0; i < nh; i++) {
        // A one-pixel target has no step: it reads the first row.
        const int sy = nh > 1 ? (int)((unsigned)(h - 1) * (unsigned)i / (unsigned)(nh - 1)) : 0;
        const int sy1 = sy + 1 < h ? sy + 1 : sy;
        for (int j = 0; j < nw; j++) {
            const int sx = column(j);
            const int sx1 = sx + 1 < w ? sx + 1 : sx;
            const unsigned char* p00 = src + ((size_t)sy * w + sx) * channels;
            const unsigned char* p10 = src + ((size_t)sy * w + sx1) * channels;
            const unsigned char* p01 = src + ((size_t)sy1 * w + sx) * channels;
            const unsigned char* p11 = src + ((size_t)sy1 * w + sx1) * channels;
            unsigned char* q = out + ((size_t)i * nw + j) * channels;
            for (int k = 0; k < channels; k++) q[k] = (unsigned char)((p00[k] + p10[k] + p01[k] + p11[k]) >> 2);
        }
    }
    return out;
}

bool Usable(const IMAGE_DATAS* im) { return im && im->data && im->X > 0 && im->Y > 0; }

}  // namespace

bool RescaleImage(int maxWidth, int maxHeight, IMAGE_DATAS* image) {
    if (!Usable(image) || maxWidth < 1 || maxHeight < 1) return false;
    const int w = image->X, h = image->Y;
    if (w <= maxWidth && h <= maxHeight) return false;
    const int nw = maxWidth < w ? maxWidth : w, nh = maxHeight < h ? maxHeight : h;
    // Source columns from a running single-precision sum, as the filter always read them.
    std::vector<int> cols(nw);
    const float step = nw > 1 ? (float)(w - 1) / (float)(nw - 1) : 0.0f;
    float sum = 0.0f;
    for (int j = 0; j < nw; j++) {
        int sx = (int)sum;
        cols[j] = sx < w ? sx : w - 1;
        sum += step;
    }
    unsigned char* out = Shrink(image->data, w, h, nw, nh, 4, [&](int j) { return cols[j]; });
    if (!out) return false;
    std::free(image->data);
    image->data = out;
    image->X = nw;
    image->Y = nh;
    return true;
}

void RescaleImageGrayscale(int maxWidth, int maxHeight, IMAGE_DATAS* image) {
    if (!Usable(image) || maxWidth < 1 || maxHeight < 1) return;
    const int w = image->X, h = image->Y;
    if (w <= maxWidth && h <= maxHeight) return;
    const int nw = maxWidth < w ? maxWidth : w, nh = maxHeight < h ? maxHeight : h;
    unsigned char* out = Shrink(image->data, w, h, nw, nh, 1, [&](int j) {
        return nw > 1 ? (int)((unsigned)(w - 1) * (unsigned)j / (unsigned)(nw - 1)) : 0;
    });
    if (!out) return;
    std::free(image->data);
    image->data = out;
    image->X = nw;
    image->Y = nh;
}

unsigned char* RescaleImageTo(int width, int height, IMAGE_DATAS* image) {
    if (!Usable(image) || width < 1 || height < 1) return nullptr;
    const int w = image->X, h = image->Y;
    unsigned char* out = (unsigned char*)std::malloc((size_t)width * height * 4);
    if (!out) return nullptr;
    const unsigned char* src = image->data;
    for (int i = 0; i < height; i++) {
        const float fy = height > 1 ? (float)i * (float)(h - 1) / (float)(height - 1) : 0.0f;
        int y0 = (int)fy;
        if (y0 > h - 1) y0 = h - 1;
        const float ty = fy - (float)y0;
        const int y1 = y0 + 1 < h ? y0 + 1 : y0;
        for (int j = 0; j < width; j++) {
            const float fx = width > 1 ? (float)j * (float)(w - 1) / (float)(width - 1) : 0.0f;
            int x0 = (int)fx;
            if (x0 > w - 1) x0 = w - 1;
            const float tx = fx - (float)x0;
            const int x1 = x0 + 1 < w ? x0 + 1 : x0;
            const unsigned char* p00 = src + ((size_t)y0 * w + x0) * 4;
            const unsigned char* p01 = src + ((size_t)y1 * w + x0) * 4;
            const unsigned char* p10 = src + ((size_t)y0 * w + x1) * 4;
            const unsigned char* p11 = src + ((size_t)y1 * w + x1) * 4;
            unsigned char* q = out + ((size_t)i * width + j) * 4;
            for (int k = 0; k < 4; k++) {
                const int a = (int)((float)p00[k] + (float)(p01[k] - p00[k]) * ty);
                const int b = (int)((float)p10[k] + (float)(p11[k] - p10[k]) * ty);
                q[k] = (unsigned char)(int)((float)a + (float)(b - a) * tx);
            }
        }
    }
    return out;
}

namespace {

// The size code of the slot commands: W >= 0 a maximum, -1 half, -2 three quarters, -3 five
// sixths; false for another negative code.
bool TargetSize(int code, int codeH, int w, int h, int& nw, int& nh) {
    switch (code) {
    case -1: nw = w / 2; nh = h / 2; return true;
    case -2: nw = (w * 3) >> 2; nh = (h * 3) >> 2; return true;
    case -3: nw = w * 5 / 6; nh = h * 5 / 6; return true;
    default:
        if (code < 0) return false;
        nw = code;
        nh = codeH;
        return true;
    }
}

}  // namespace

void ChangeResolutionSingleTexture(int slot, int width, int height) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    InfoTexture& t = Scene.Textures[slot];
    if (!t.used || !t.pixels) return;
    int nw, nh;
    if (!TargetSize(width, height, t.width, t.height, nw, nh)) return;
    if (width >= 0 && nw >= t.width && nh >= t.height) return;
    IMAGE_DATAS im = {t.pixels, t.width, t.height, t.alpha, 0};
    if (!RescaleImage(nw, nh, &im)) return;
    t.pixels = im.data;
    t.width = im.X;
    t.height = im.Y;
}

void ChangeResolutionSingleBump(int slot, int width, int height) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    InfoTexture& b = Scene.Bumps[slot];
    if (!b.used) return;
    // The old compressed copy and prepared normal map would stand for the old heights.
    std::free(b.png);
    std::free(b.jp2);
    b.png = b.jp2 = nullptr;
    b.pngSize = b.jp2Size = 0;
    std::free(b.normalMap);
    b.normalMap = nullptr;
    int nw, nh;
    if (!b.pixels || !TargetSize(width, height, b.width, b.height, nw, nh)) return;
    if (width >= 0 && nw >= b.width && nh >= b.height) return;
    IMAGE_DATAS im = {b.pixels, b.width, b.height, 0, 1};
    RescaleImageGrayscale(nw, nh, &im);
    b.pixels = im.data;
    b.width = im.X;
    b.height = im.Y;
}
