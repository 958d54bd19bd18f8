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
