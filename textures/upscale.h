// Fixed-ratio image filters: 2 x 2 halving, doubling of tiling images, and the plain 2x
// upscalers of textures and bump maps, which add detail by matching a dictionary of small stroke
// patterns at four times the size. Every result is a new malloc'd buffer the caller frees
// (null for a side below 1, or below 2 for the halvings, or no memory); inputs are unchanged.
// The pattern matcher adds a draw of 0 to 49 to each blend's score from a seeded generator of its
// own (a function of the pixel and the blend): results are the same from run to run and for any
// number of workers.
#pragma once

// Half size of one-byte pixels: the truncated mean of each 2 x 2 block. (The RGBA halving is
// ResizeDownColor, image/resample.h.)
unsigned char* ResizeDown(const unsigned char* pixels, int w, int h);
// Double size of one-byte and RGBA pixels, the image tiling: out(2x, 2y) = c, the right,
// lower and diagonal outputs the truncated means with the right, lower and diagonal
// neighbours (the last column's right neighbour is column 0, the last row's lower one row 0).
unsigned char* ResizeUp(const unsigned char* pixels, int w, int h);
unsigned char* ResizeUpColor(const unsigned char* pixels, int w, int h);
// 4w x 4h one-byte pixels: the plain double-double, each source pixel's 5 x 5 centre replaced
// by the best of the 325 blends of two stroke patterns matched against its 9 x 9 window. The
// matching runs on UPSCALE_THREADS workers (0: one a processor, at most 16), rows shared out;
// the caller's thread is one of them and all are joined before it returns.
unsigned char* UpscaleGrayScale4X(const unsigned char* pixels, int w, int h);
extern int UPSCALE_THREADS;
// 2w x 2h RGBA: colours doubled twice, their luminance taken from the pattern upscaler,
// halved, then a gamma of 1.2 on R, G and B (alpha kept).
unsigned char* UpscaleTextureX2(const unsigned char* pixels, int w, int h);
// 2w x 2h height map: the pattern upscaler, halved.
unsigned char* UpscaleBumpX2(const unsigned char* pixels, int w, int h);

// The 25 built-in 9 x 9 stroke patterns (grey 0 to 255, row-major).
extern const int (&carsptr)[25][81];
// The 81-byte scratch patch of the last compare.
extern unsigned char tmpcmp[81];
// Sum of |(2 P_a + P_b) / 12 + offset - block| over the 81 values; the blend goes to tmpcmp
// (capped at 255).
int compare(const unsigned char* block, int a, int b, int offset);
