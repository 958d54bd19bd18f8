// Image kernels of the bump and normal maps: free functions that touch no shared state (the
// texture loader threads call them), beside the ZOR methods Smooth, Conv, CalculateBumpMap and
// the 512 x 512 resamplers. Results are allocated with malloc; the caller frees them.
//
// Normal-map texels: R, G, B = 128 + 127 x the unit normal's x, y, z (truncated), A = height - 32
// above 32, else 0.
#pragma once

#include <cstdint>

// One control point of a line: position and the height at that position.
struct pix {
    int16_t position;
    int16_t level;
};

// The line kernel: one slope per texel of a line of heights (wrapping at its end), spreading a
// single-level step over the run before it. points needs room for 2 x len + 2 records.
void linesmooth(pix* points, const unsigned char* line, int len, float* slopes);

// The normal map (w x h x 4 bytes) of a height map; null when heights is null or a side is below 1.
unsigned char* getnormalmapfromheightfield(const unsigned char* heights, int w, int h);

// Smoothing of a quantised image along runs of equal bytes into floats, each byte read through
// values (256 entries). Images are at least 3 x 3; null otherwise.
float* blury(const unsigned char* image, int w, int h, const float* values);
int absl(int a);
// About 1 / sqrt(x) for x > 0: the bit trick with 0x5F3759DF and two Newton steps.
float normalinvsqrtf(float x);

// The four-quadrant normal of texel (x, y) of an A x B height map (neighbours wrapping), written
// as R, G, B into out[0..2]; heights go through the 256-entry table.
void FourQuadrantNormal(const unsigned char* heights, int A, int B, int x, int y, const float* table,
                        unsigned char* out);
