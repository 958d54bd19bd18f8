#pragma once
#include "image/image.h"

// n rounded up to a multiple of 128 (0 for a negative n); multiples, not powers of two.
int POWof2(int n);

// Nearest-neighbour resampling in place, to sides rounded up to multiples of 128 or to the given
// size. Grey records stay one byte a pixel.
void RESAMPLEIMG(IMAGE_DATAS* image);
void RESAMPLEIMGWH(IMAGE_DATAS* image, int width, int height);

// A new buffer (malloc; the caller frees it) of 2w x 2h RGBA pixels doubled from the w x h
// RGBA pixels, which it takes over and frees (malloc'd). Source texel P = (x, y) gives output
// (2x, 2y) = P, (2x + 1, 2y) = the mean of P and (x + 1, y), (2x, 2y + 1) = the mean of P and
// (x, y + 1), (2x + 1, 2y + 1) = the mean of P and (x + 1, y + 1), means per channel rounded
// down; past the last column the right texel repeats P, past the last row the lower one repeats
// the right one, and the diagonal repeats the lower one. Alpha is 255. Null (the source freed)
// for a side below 1 or a size that does not fit in memory.
unsigned char* textureupscale(unsigned char* pixels, int w, int h);

// A new RGBA image (malloc; the caller frees it) of w / 2 x h / 2 pixels, each channel the mean
// (rounded down) of a 2 x 2 block of the w x h RGBA pixels with its top-left pixel counted twice,
// (2 TL + TR + BL + BR) / 5; the pixels stay the caller's. Null for a
// side below 2 or a size that does not fit in memory.
unsigned char* ResizeDownColor(const unsigned char* pixels, int w, int h);
