// Empty texel filling: near-black texels of a texture built from patches (where nothing was drawn)
// take the mean colour of the non-dark texels of their 16 x 16 window. Four passes scan the image
// in four directions at once, each in its own copy, so that the colour of filled texels spreads
// into a dark area from every side; the caller keeps, per channel, the largest of the four.
//
// A texel is dark when r + g + b is 9 or less (one-byte images: the value); it is a source when
// the sum is 11 or more; a sum of exactly 10 is neither.
#pragma once

#include <atomic>
#include <cstdint>

// One worker's record, held by the caller for the whole run.
struct ShadingJob {
    const unsigned char* source;  // the image, read only
    unsigned char* buffer;        // the worker's own copy of the image's size
    int32_t width, height;
    // 0 to 3: the pass; the worker stores 666 (release) as its last act.
    std::atomic<int32_t> pass{0};
};

// Threads the four passes run on at once (1 to 4, 4 at start); each pass gives the same bytes on
// any thread, so this changes only the time taken.
extern int SHADING_THREADS;

// Fills the dark texels of an RGBA image in place; alpha is never written.
void ShadingTexture(unsigned char* pixels, int width, int height);
// The same for an image of one byte per texel.
void ShadingTextureOne(unsigned char* pixels, int width, int height);
// Fills the texture of slot `slot` of the edited scene and reloads the slot with the result
// (RGBA, alpha flag set), with the progress bar at 0.6 and then 1. Nothing for a slot without
// pixels or outside the table.
void CompleteShadingTexture(int slot);

// Worker entries: one pass over job->source into job->buffer (RGBA, or one byte per texel).
void shading_thread(ShadingJob* job);
void shading_thread_one(ShadingJob* job);
