// Rescaling of images and of the scene's texture and bump slots. Filters convert to bytes by
// truncation; none rounds. Main thread for the slot operations.
#pragma once

struct IMAGE_DATAS;

// Shrinks the RGBA image in place to at most max width x max height (each side capped on its
// own, the aspect not kept), each texel the mean of the 2 x 2 block at its source position.
// False when it already fits (or no memory: the image is kept); true when replaced. A target
// of one pixel on a side reads the first row or column.
bool RescaleImage(int maxWidth, int maxHeight, IMAGE_DATAS* image);
// The same on an image of one byte per pixel (integer source columns).
void RescaleImageGrayscale(int maxWidth, int maxHeight, IMAGE_DATAS* image);
// A new RGBA buffer (malloc) of the RGBA image bilinearly resampled to width x height, the
// corners on the corners; the image is unchanged. Null for a side below 1, an empty image or
// no memory.
unsigned char* RescaleImageTo(int width, int height, IMAGE_DATAS* image);

// Slot operations: W >= 0 shrinks to W x H (never enlarges); W = -1 halves, -2 gives three
// quarters, -3 five sixths. Nothing is uploaded. The bump form also drops the slot's compressed
// copy and prepared normal map whenever the bump slot is in use.
void ChangeResolutionSingleTexture(int slot, int width, int height);
void ChangeResolutionSingleBump(int slot, int width, int height);
