// The atlas of the texture bakers from a reference (pointcloud/colorref.h, pointcloud/
// facegroupbake.h): their patch images packed into one rectangle of at most 16,384 texels a side,
// placed into it and recorded in texcoo (modelling/atlastiles.h), and the atlas stored in a free
// texture slot of the edited scene for the main loop to upload.
#pragma once

#include "pointcloud/colorref.h"

#include <atomic>
#include <vector>

// The largest side of a baked atlas: 16,384 (what render devices take); tests lower it.
extern int ATLAS_LARGEST_SIDE;

// Where the packer laid image k: its rectangle as laid (sides exchanged when turned).
struct PatchPlace {
    int x, y, w, h;
    bool turned;
};

// Packs the images' sizes (TexturePacker with roundHeight and squareStart; in rows, tallest first,
// when the packer sets some aside). While the atlas is wider or taller than the largest side L,
// every image of both sides at least 3 shrinks by min((L / W) (L / H), 0.95) when both results
// stay at least 3 (its pixels by RescaleImage, its depth by RescaleImageFloat, the images of `second`, of
// the same sizes, alike) and all are packed again. False, with nothing placed, when images too
// small to shrink keep the atlas too large.
bool PackPatches(std::vector<Texs>& images, std::vector<Texs>* second, bool roundHeight, bool squareStart, int& W,
                 int& H, std::vector<PatchPlace>& places);
// Copies an image of `bytes` bytes per texel into a W-wide atlas at its place (transposed when
// turned).
void PastePatch(unsigned char* atlas, int W, const unsigned char* image, int imageWidth, const PatchPlace& place, int bytes);
// Rows 0 to places.size() - 1 of texcoo: each place as fractions of the W x H atlas.
void RecordPatchPlaces(const std::vector<PatchPlace>& places, int W, int H);
// Frees the images' buffers and empties the list.
void FreePatches(std::vector<Texs>& images);
// Gives W x H RGBA pixels (malloc; the slot owns them) to the first free slot of the edited scene
// (in use, alpha flag set, opacity 100, no glow) and posts it for upload in `first`, or in
// `second` when `first` is taken. -1, the pixels not taken, when every slot is used.
int StoreAtlasSlot(unsigned char* pixels, int W, int H);
// Posts a slot in `first` when it is idle, else in `second`.
void PostDeferredUpload(std::atomic<int>& first, std::atomic<int>& second, int slot);
