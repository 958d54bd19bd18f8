#include "image/resample.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

int POWof2(int n)
{
    if (n < 0) return 0;
    return (int)(((int64_t)n + 127) / 128 * 128);
}

void RESAMPLEIMGWH(IMAGE_DATAS* image, int W, int H)
{
    const int w = image->X, h = image->Y;
    if (W == w && H == h) return;
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0 || !image->data) return;
    const int px = image->Grey ? 1 : 4;
    unsigned char* out = (unsigned char*)malloc((size_t)W * H * px);
    if (!out) return;
    for (int y = 0; y < H; y++) {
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

unsigned char* textureupscale(const unsigned char* pixels, int w, int h)
{
    if (!pixels || w < 1 || h < 1 || w > 32768 || h > 32768) return nullptr;
    const int W = 2 * w, H = 2 * h;
    unsigned char* out = (unsigned char*)malloc((size_t)W * H * 4);
    if (!out) return nullptr;
    for (int y = 0; y < H; y++) {
        const int y0 = y / 2, y1 = y0 + 1 < h ? y0 + 1 : y0;
        const int fy = y & 1;  // 0: on the source row, 1: halfway to the next
        for (int x = 0; x < W; x++) {
            const int x0 = x / 2, x1 = x0 + 1 < w ? x0 + 1 : x0;
            const int fx = x & 1;
            unsigned char* d = out + 4 * ((size_t)y * W + x);
            for (int c = 0; c < 3; c++) {
                const int a = pixels[4 * ((size_t)y0 * w + x0) + c], b = pixels[4 * ((size_t)y0 * w + x1) + c];
                const int e = pixels[4 * ((size_t)y1 * w + x0) + c], f = pixels[4 * ((size_t)y1 * w + x1) + c];
                const int top = fx ? (a + b) : 2 * a, bottom = fx ? (e + f) : 2 * e;
                d[c] = (unsigned char)((fy ? top + bottom : 2 * top) / 4);
            }
            d[3] = 255;
        }
    }
    return out;
}
