/*
 * Changes the size of 8-bit pixel buffers by nearest-neighbour sampling, doubling or halving. The
 * record functions end in RESAMPLEIMGWH, which swaps the new buffer into the image, while the
 * other two work on bare RGBA pixels. Ownership differs: textureupscale consumes its source on
 * every path, and ResizeDownColor only reads it.
 */
#include "image/resample.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

int POWof2(int n)
{
    if (n < 0) return 0;
    // The 64-bit sum keeps n + 127 from overflowing; 129 gives 256 / 128 * 128 = 256, and 128
    // stays 128.
    return (int)(((int64_t)n + 127) / 128 * 128);
}

void RESAMPLEIMGWH(IMAGE_DATAS* image, int W, int H)
{
    const int w = image->X, h = image->Y;
    if (W == w && H == h) return;
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0 || !image->data) return;
    const int px = image->Grey ? 1 : 4;
    unsigned char* out = (unsigned char*)malloc((size_t)W * H * px);
    // Until the new buffer exists the record is untouched, so a failed allocation leaves the old
    // image usable.
    if (!out) return;
    for (int y = 0; y < H; y++) {
        // Rounding down keeps the source row below h: with h = 100 and H = 128, y = 127 gives
        // 12700 / 128 = 99.
        const unsigned sy = (unsigned)((uint64_t)y * (unsigned)h / (unsigned)H);
        const unsigned char* srow = image->data + (size_t)sy * w * px;
        unsigned char* orow = out + (size_t)y * W * px;
        if (px == 1) {
            for (int x = 0; x < W; x++) orow[x] = srow[(uint64_t)x * (unsigned)w / (unsigned)W];
        } else {
            for (int x = 0; x < W; x++) memcpy(orow + 4 * (size_t)x, srow + 4 * ((uint64_t)x * (unsigned)w / (unsigned)W), 4);
        }
    }
    free(image->data);
    image->data = out;
    image->X = W;
    image->Y = H;
}

void RESAMPLEIMG(IMAGE_DATAS* image)
{
    RESAMPLEIMGWH(image, POWof2(image->X > 0 ? image->X : 0), POWof2(image->Y > 0 ? image->Y : 0));
}

unsigned char* textureupscale(unsigned char* pixels, int w, int h)
{
    if (!pixels || w < 1 || h < 1 || w > 32768 || h > 32768) {
        free(pixels);
        return nullptr;
    }
    const int W = 2 * w;
    unsigned char* out = (unsigned char*)malloc((size_t)W * 2 * h * 4);
    if (!out) {
        free(pixels);
        return nullptr;
    }
    // Sets the alpha, since put writes three channels only.
    memset(out, 255, (size_t)W * 2 * h * 4);
    auto at = [&](int x, int y) { return pixels + 4 * ((size_t)y * w + x); };
    auto put = [&](int x, int y, const int* rgb) {
        unsigned char* d = out + 4 * ((size_t)y * W + x);
        for (int c = 0; c < 3; c++) d[c] = (unsigned char)rgb[c];
    };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int P[3], Hx[3], Vy[3], D[3];
            for (int c = 0; c < 3; c++) {
                P[c] = at(x, y)[c];
                Hx[c] = x + 1 < w ? (P[c] + at(x + 1, y)[c]) >> 1 : P[c];
                // The fallbacks chain, so Hx, Vy and D must be computed in this order; at the
                // bottom-right texel all three equal P.
                Vy[c] = y + 1 < h ? (P[c] + at(x, y + 1)[c]) >> 1 : Hx[c];
                D[c] = x + 1 < w && y + 1 < h ? (P[c] + at(x + 1, y + 1)[c]) >> 1 : Vy[c];
            }
            put(2 * x, 2 * y, P);
            put(2 * x + 1, 2 * y, Hx);
            put(2 * x, 2 * y + 1, Vy);
            put(2 * x + 1, 2 * y + 1, D);
        }
    free(pixels);
    return out;
}

unsigned char* ResizeDownColor(const unsigned char* pixels, int w, int h)
{
    if (!pixels || w < 2 || h < 2) return nullptr;
    // An odd last column or row is dropped: w = 5 reads columns 0 to 3.
    const int W = w / 2, H = h / 2;
    unsigned char* out = static_cast<unsigned char*>(malloc((size_t)W * (size_t)H * 4));
    if (!out) return nullptr;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned char* a = pixels + ((size_t)(2 * y) * (size_t)w + (size_t)(2 * x)) * 4;
            const unsigned char* b = a + (size_t)w * 4;
            unsigned char* o = out + ((size_t)y * (size_t)W + (size_t)x) * 4;
            // The weights add up to 5, so the result fits a byte: 100, 50, 50, 50 gives 350 / 5 =
            // 70.
            for (int c = 0; c < 4; c++) o[c] = (unsigned char)((2u * a[c] + a[c + 4] + b[c] + b[c + 4]) / 5u);
        }
    return out;
}
