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

// Every texture and bump map larger than W x H rescaled to it (each side capped) and re-created.
void ChangeResolutionTexture(int width, int height);
// Every side above its limit halved (textures and bump maps).
void HalfResolutionTexture(int width, int height);
// Texture sides above their limit to three quarters; bump map sides above it halved.
void QuarterResolutionTexture(int width, int height);
// As ChangeResolutionTexture for the slots the current object uses.
void ChangeResolutionTextureSelected(int width, int height);
// The bump maps of the used slots (the selection's, or all) erased with their render textures.
void EraseBumpTextures();
// The texture becomes a 2 x 2 tiling of itself, or of itself and its mirrors (seams matching).
void Repeat2XSingleTexture(int slot);
void Repeat2XSingleTextureFlip(int slot);
// Doubles the texture (or bump map) once when both sides are at most maxSize: the plain
// upscaler with the left Shift key held, else the edge-adaptive one. True when done.
bool UpscaleResolutionSingleTexture(int slot, int maxSize = 512);
bool UpscaleResolutionSingleBump(int slot, int maxSize = 512);
// Every added object with faces whose first face uses the slot gets the line in its attribute
// text (KeyNames), unless the text already holds it.
void AddStr2AnimScript(int slot, const char* text);
// Bump maps merged into their textures' alpha (the selection's slots in selection mode, else
// all): the texture brought to its bump map's size (edge-adaptive with the left Shift key, else
// bilinear) when the map is at least as wide or as high; with the right Shift key the alpha is
// shifted three pixels instead. Each merged slot is reloaded and marked "BUMP ALPHA".
void CompileResolutionTexture();
// The texture of the slot brought to its bump map's size (edge-adaptive with the left Shift key,
// else bilinear) with the heights as its alpha; nothing uploaded. False, slot kept, when either
// is not in use or without memory.
bool SizeTextureToBumpAsAlpha(int slot);
