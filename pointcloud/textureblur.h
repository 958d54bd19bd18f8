// One blurred pixel of an RGBA image (4 bytes a pixel, row-major, Ws x Hs) for a W x H target:
// samples (x + j, y + i) scaled by (Ws - 2) / W and (Hs - 2) / H, for i, j from -r to r, bilinear
// inside the image and clamped to its border rows and columns, weighted 4 on the diamond
// |i| + |j| < 3 and 1 elsewhere. A negative radius is taken as 0.
#pragma once

// Blurs red, green and blue; alpha is the source byte of pixel (x, y) taken with row length W,
// also returned.
int FlouRGB(int x, int y, int W, int H, int Ws, int Hs, int* red, int* green, int* blue, int* alpha, char* source,
            int r);
// Blurs all four channels; returns the blurred alpha.
int Flou(int x, int y, int W, int H, int Ws, int Hs, int* red, int* green, int* blue, int* alpha, char* source, int r);
