#pragma once
#include "image/image.h"

// n rounded up to a multiple of 128 (0 for a negative n); multiples, not powers of two.
int POWof2(int n);

// Nearest-neighbour resampling in place, to sides rounded up to multiples of 128 or to the given
// size. Grey records stay one byte a pixel.
void RESAMPLEIMG(IMAGE_DATAS* image);
void RESAMPLEIMGWH(IMAGE_DATAS* image, int width, int height);

// A new buffer (malloc; the caller frees it) of 2w x 2h RGBA pixels interpolated linearly from
// the w x h RGBA pixels: output texel x lies at source x / 2, between source columns x / 2 and
// x / 2 + 1 (the last column repeated past the edge), and likewise for rows; alpha is 255.
// Null for a side below 1 or a size that does not fit in memory.
unsigned char* textureupscale(const unsigned char* pixels, int w, int h);
