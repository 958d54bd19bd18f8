#include "image/image.h"

#include <cstdlib>

void CNV_SQUARED(IMAGE_DATAS* image, int mode)
{
    const int w = image->X, h = image->Y;
    if (w == h || w <= 0 || h <= 0 || !image->data) return;
    const unsigned s = mode ? (w > h ? w : h) : (w < h ? w : h);
    uint32_t* out = (uint32_t*)malloc((size_t)s * s * 4);
    if (!out) return;
    const uint32_t* src = (const uint32_t*)image->data;
    for (unsigned y = 0; y < s; y++) {
        const unsigned sy = (unsigned)((uint64_t)h * y / s);
        for (unsigned x = 0; x < s; x++) out[(size_t)y * s + x] = src[(size_t)sy * w + (uint64_t)w * x / s];
    }
    free(image->data);
    image->data = (unsigned char*)out;
    image->X = image->Y = (int32_t)s;
}

void CNV_COMPONENT(IMAGE_DATAS* image, int component)
{
    const size_t n = (size_t)(image->X > 0 ? image->X : 0) * (size_t)(image->Y > 0 ? image->Y : 0);
    unsigned char* out = (unsigned char*)malloc(n ? n : 1);
    if (!out) return;
    const unsigned char* s = image->data;
    for (size_t i = 0; i < n; i++, s += 4)
        out[i] = component == 4 ? (unsigned char)((30u * s[0] + 59u * s[1] + 11u * s[2]) / 100u)
                                : s[component & 3];
    free(image->data);
    image->data = out;
    image->Grey = 1;
    image->Alpha = 0;
}
