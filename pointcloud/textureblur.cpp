/*
 * Both public functions hand the image to one window loop, which adds up weighted samples per
 * channel and divides by the total weight. They differ only in where alpha comes from. The source
 * is only read and no state is kept between calls.
 */
#include "pointcloud/textureblur.h"

namespace {

// Sums channels 0 to channels - 1 of the window into out.
void blur(int x, int y, int W, int H, int Ws, int Hs, const unsigned char* s, int r, int channels, int* out)
{
    // With a negative r the loops would not run and total would stay 0, the divisor below; r = 0
    // still takes one sample.
    if (r < 0) r = 0;
    // Taking 2 off keeps unshifted samples clear of the last column: with Ws = W = 128, x = 127
    // lands near 125.02.
    const float sx = (float)(Ws - 2) / (float)W, sy = (float)(Hs - 2) / (float)H;
    int sum[4] = {0, 0, 0, 0};
    float total = 0.0f;
    auto px = [&](int cx, int cy, int c) { return (int)s[((long long)cy * Ws + cx) * 4 + c]; };
    for (int i = -r; i <= r; i++) {
        const float fy = (float)(y + i) * sy;
        const int iy = (int)fy;
        for (int j = -r; j <= r; j++) {
            const float fx = (float)(x + j) * sx;
            // At r = 1 all 9 samples weigh 4, a plain average; at r = 2 the diamond holds 13 of
            // 25, so total is 52 + 12 = 64.
            const int w = (i < 0 ? -i : i) + (j < 0 ? -j : j) < 3 ? 4 : 1;
            // fx stops below Ws - 1 so that ix + 1 is still a column of the image.
            const bool innerX = fx >= 0.0f && fx < (float)(Ws - 1);
            if (iy >= 0 && iy < Hs - 1) {  // trunc: a row just above 0 still interpolates
                const float ty = fy - (float)iy;
                if (innerX) {
                    const int ix = (int)fx;
                    const float tx = fx - (float)ix;
                    for (int c = 0; c < channels; c++) {
                        const int a = (int)((float)px(ix, iy, c) + (float)(px(ix + 1, iy, c) - px(ix, iy, c)) * tx);
                        const int b =
                            (int)((float)px(ix, iy + 1, c) + (float)(px(ix + 1, iy + 1, c) - px(ix, iy + 1, c)) * tx);
                        sum[c] = (int)((float)sum[c] + (float)w * ((float)a + (float)(b - a) * ty));
                    }
                } else {
                    const int cx = fx < 0.0f ? 0 : Ws - 1;
                    for (int c = 0; c < channels; c++) sum[c] += w * px(cx, iy, c);
                }
            } else {
                const int cy = iy < 0 ? 0 : Hs - 1;
                const int cx = innerX ? (int)fx : (fx < 0.0f ? 0 : Ws - 1);
                for (int c = 0; c < channels; c++) sum[c] += w * px(cx, cy, c);
            }
            total += (float)w;
        }
    }
    for (int c = 0; c < channels; c++) out[c] = (int)((float)sum[c] * (1.0f / total));
}

}  // namespace

int FlouRGB(int x, int y, int W, int H, int Ws, int Hs, int* red, int* green, int* blue, int* alpha, char* source,
            int r)
{
    const unsigned char* s = (const unsigned char*)source;
    // Three channels are asked for, so out[3] stays unset and must not be read.
    int out[4];
    blur(x, y, W, H, Ws, Hs, s, r, 3, out);
    *red = out[0];
    *green = out[1];
    *blue = out[2];
    *alpha = s[((long long)x + (long long)y * W) * 4 + 3];
    return *alpha;
}

int Flou(int x, int y, int W, int H, int Ws, int Hs, int* red, int* green, int* blue, int* alpha, char* source, int r)
{
    int out[4];
    blur(x, y, W, H, Ws, Hs, (const unsigned char*)source, r, 4, out);
    *red = out[0];
    *green = out[1];
    *blue = out[2];
    *alpha = out[3];
    return *alpha;
}
