// Animated GIF textures: GIFs decoded whole into 32 slots, and their frames, picked by time,
// resampled into scene texture slots, their bump maps, or onto four corner pixels.
#pragma once

#include "core/vector.h"

struct GIF_FRAMES;

constexpr int GIF_SLOTS = 32;
extern GIF_FRAMES* animated_gif[GIF_SLOTS];

// The frame count; -1 when the slot is filled, out of range, or the data are not a GIF ("Error
// reading file." when the file cannot be read).
int loadGIF(int nv, const char* fname);
int freeGIF(int nv);
int freeAllGIFs();
// The frame shown at time (sixtieths of a second); 0 without frames; -1 for an empty slot.
int numframeGIF(int nv, float time);
// Frame n resampled into texture slot ntex with alpha 255, the brightness, or alpha (clamped to
// 0..1); the frame's delay, 0 (white texture) when n is not a frame, -1 on a missing texture or
// an empty slot.
int frameGIF(int nv, int ntex, int n);
int frameAlphaDarkGIF(int nv, int ntex, int n);
int frameGIFAlpha(int nv, int ntex, int n, float alpha);
// Frame n as grey levels into the bump map of texture slot ntex.
int frameGIFBump(int nv, int ntex, int n);
// Frame n mapped onto the quadrilateral p1..p4 (pixels, or fractions of the texture's size);
// the blend weight is the brightness when dark is 1, else the GIF's alpha.
int frameGIFMap(int nv, int ntex, int n, CVector2 p1, CVector2 p2, CVector2 p3, CVector2 p4, int dark);
int frameGIFMapFloats(int nv, int ntex, int n, CVector2 p1, CVector2 p2, CVector2 p3, CVector2 p4, int dark);
