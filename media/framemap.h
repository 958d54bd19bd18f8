// CPU image operations of the video and GIF built-ins: mapping an RGBA frame onto any
// quadrilateral of an RGBA destination, and joining an image with itself so that it tiles without
// a seam (on colours, or on pixels of the 8x16y layout: byte 0 x, byte 1 the fraction of y in
// 255ths, byte 2 the integer part of y, byte 3 alpha).
#pragma once

#include "image/image.h"

// Destinations have at most this many rows; joins take images of at most 32767 pixels a side.
constexpr int MAPFRAME_ROWS = 8192;
constexpr int JOIN_MAX_SIDE = 32767;

// Blends source into the quadrilateral P1 P2 P3 P4 of the W x H RGBA destination: the source's
// top-left goes to P1, top-right to P2, bottom-right to P3, bottom-left to P4; the blend weight is
// the sample's alpha, or its brightness with dark. Corners are clamped to +-1,000,000. Returns 0;
// a destination of more than MAPFRAME_ROWS rows or an empty image draws nothing.
int MappingFrame(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned char* dst, int W, int H,
                 const IMAGE_DATAS* source, bool dark);

// Colour join of an RGBA image in place: bands along the left edge (horizontal join) and the top
// edge (vertical join) fade into the opposite columns and rows. Nothing for a side past
// JOIN_MAX_SIDE.
void RaccordRGBATex(unsigned char* pixels, int w, int h, int joinHorizontal, int joinVertical);
// The same on the 8x16y layout, with a jitter drawn from a generator seeded by seed (the frame
// number), so a join is repeatable and workers never share a generator.
void RaccordXYTex(unsigned char* pixels, int w, int h, int joinHorizontal, int joinVertical, unsigned seed);
