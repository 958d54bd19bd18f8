// Edge-adaptive resizing of 8-bit images on the processor: the published two-pass FidelityFX
// Super Resolution 1.0 filter, edge-adaptive upsampling (EASU) then robust contrast-adaptive
// sharpening (RCAS), on RGBA bytes. Every image is read as a tiling texture (coordinates wrap).
// Each call works on its own FSR record: callers on several threads need no lock.
#pragma once

#include "core/vector.h"

#include <array>

class FSR {
public:
    float rcasCon[4] = {0, 0, 0, 0};  // exp2(-sharpness), 0, 0, 0
    float easuCon0[4] = {0, 0, 0, 0};  // in / out scale and the half-texel offset, per axis
    float easuCon1[4] = {0, 0, 0, 0};  // the published footprint constants (kept for reference:
    float easuCon2[4] = {0, 0, 0, 0};  //  the texels are addressed by integer offsets from the
    float easuCon3[4] = {0, 0, 0, 0};  //  footprint origin instead)
    const unsigned char* pixels = nullptr;  // RGBA image the next calls sample
    int width = 0, height = 0;

    // The EASU constants for a whole input image of inW x inH resized to outW x outH.
    void FsrEasuCon(int inW, int inH, int outW, int outH);
    // Sharpness in stops (0 the strongest).
    void FsrRcasCon(float sharpness);
    // R, G, B, A in 0..1 of output pixel p (integer coordinates) of the EASU pass over pixels.
    std::array<float, 4> FsrEasuF(CVector2 p) const;
    // R, G, B, A in 0..1 of pixel p of pixels sharpened by RCAS.
    std::array<float, 4> FsrRcasF(CVector2 p) const;
};

// A new RGBA buffer (malloc; the caller frees it) of newW x newH from the w x h RGBA pixels:
// EASU, then RCAS at 0.1 stops, each channel stored as trunc(255 x value). Null for an empty
// size or no memory.
unsigned char* FSRUpscaleRGBA(const unsigned char* pixels, int w, int h, int newW, int newH);
unsigned char* FSRUpscaleRGBA2x(const unsigned char* pixels, int w, int h);
// The same on a one-byte height map (filtered as a grey RGBA image, the red channel kept).
unsigned char* FSRUpscaleBUMP2x(const unsigned char* pixels, int w, int h);
