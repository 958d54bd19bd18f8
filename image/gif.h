#pragma once
#include "image/image.h"

#include <cstdint>

// Every frame of an animated GIF, as the multi-frame readers return it. One malloc block; the
// caller owns it and every frame buffer (free each frame, then the record).
struct GIF_FRAMES
{
    int32_t nb;             // frame count (at most 1024)
    int32_t width;          // size of the animation
    int32_t height;
    int32_t total;          // sum of the delays
    int32_t delays[1024];   // hundredths of a second, as the file gives them
    int32_t maxdelay;       // longest delay
    unsigned char* frames[1024];  // width x height x 4 bytes (R, G, B, A) each; null past nb
};

// Decodes the first frame of a GIF file into an RGBA record of the logical screen's size (alpha
// flag 0; transparent pixels are 0, 0, 0, 0). Returns 0 on success or the decoder's error code, leaving the record
// untouched. flag is ignored.
int READ_GIF(const char* path, IMAGE_DATAS* image, int flag);

// Decode every frame (the first 1024, within 4 GB of frames; a cut is logged) into a new
// GIF_FRAMES, each frame the logical screen as it stands after that frame (frames are clipped
// to it). When no frame has a delay, every delay becomes 10. Null when the file cannot be read
// or decoded.
GIF_FRAMES* READ_MULTIPLEGIF(const char* path);
GIF_FRAMES* READ_MULTIPLEGIFMEM(unsigned char* data, unsigned long length);

// Reads a whole file into a new malloc block and stores its length; null (length untouched)
// when the file cannot be opened or read.
unsigned char* load_file(const char* path, unsigned long* length);
