#pragma once
#include "image/image.h"

// n rounded up to a multiple of 128 (0 for a negative n); multiples, not powers of two.
int POWof2(int n);

// Nearest-neighbour resampling in place, to sides rounded up to multiples of 128 or to the given
// size. Grey records stay one byte a pixel.
void RESAMPLEIMG(IMAGE_DATAS* image);
void RESAMPLEIMGWH(IMAGE_DATAS* image, int width, int height);
