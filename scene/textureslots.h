// Texture and bump slots of a scene: the free functions beside the ZOR methods (glow remapping,
// mip-chain sizes, clearing the slots of objects, the main thread's service of deferred uploads).
//
// A slot number s owns the render textures s (colour), 2048 + s (glow), 2944 + s (lit copy),
// 448 + s (bump), 2496 + s (relief) and 1120 + s (horizon) of its scene's render device; the six
// ranges never overlap. Render textures are made and released on the main thread only, and only
// while the scene has a render device; worker threads post uploads through the four deferred
// globals below.
#pragma once

#include "scene/zor.h"

#include <atomic>
#include <cstdint>

struct IMAGE_DATAS;

// Glow tables 0-2 (256 entries each): 0 [v] = int(((v/255)^2)^2 x 255), 1 [v] = int(v^3/65536),
// 2 [v] = int(v^2/256), single precision, truncated. Filled once, before the first remap.
extern int precalc_colors[3][256];
void PrecalcGlowColors();

// The glow copy of an RGBA image: null for mode 0 (and for modes above 3); modes 1 and 2 map R,
// G and B through table 1 or 2 (low byte), mode 3 by the gains of value (red bits 0-3, green
// 4-7, blue 8-11, in quarters, capped at 255); alpha is kept. The caller frees the result.
unsigned char* OverglowTexture(const IMAGE_DATAS* image, int value, int mode);
unsigned char* OverglowTexture(const unsigned char* pixels, int w, int h, int value, int mode);

// Texels of a mip chain: w x h summed over the halvings while the smaller side is above 1.
double mipmapmem(int w, int h);

// Texture numbers of the object's faces outside 0-447 are ignored by these.
void ClearTexturesObject(CObject3D* obj);
void NTSTexturesObject(CObject3D* obj, int marks[SCENE_TEXTURES]);
void unNTSTexturesObject(CObject3D* obj, int marks[SCENE_TEXTURES]);
// Frees the slots used only by the chosen objects of the edited scene (the selection, or the
// current object), world or added objects as TOGGLE_ADDED says.
void ClearTextureSelection();
bool isThereAnObjectWithNT(int slot);

// Deferred uploads: slot numbers posted by worker threads, -1 when idle.
extern std::atomic<int> UploadTextureDeferred, UploadTextureDeferred2;
extern std::atomic<int> UploadTextureBumpDeferred, UploadTextureBumpDeferred2;
// Serves the four requests on the edited scene, and the uploads of fills made on workers
// (ServeTextureFills), once per frame on the main thread.
void UpdateNewTexture();

// Encodes w x h RGBA pixels as a PNG file image with the row filter: a new block of exactly the
// encoded length (malloc) and its length. Null when the image is empty. The encoder keeps a print
// of each of its last SLOT_PNG_PRINTS blocks (the image's size, alpha, filter and
// SlotPixelsDigest), which EncodedSlotPNG looks up.
unsigned char* EncodeSlotPNG(const unsigned char* pixels, int w, int h, bool alpha, int filter, int* length);
constexpr int SLOT_PNG_PRINTS = 1024;
// The digest of w x h RGBA pixels as the encoder reads them: every byte with alpha, without it
// red, green and blue alone (alpha is not encoded).
uint64_t SlotPixelsDigest(const unsigned char* pixels, int w, int h, bool alpha);
// What EncodeSlotPNG gives for these pixels: when a slot of one of the n scenes holds a block the
// encoder made of the same image (the same print; a slot whose copy is being made is passed
// over) and whose pixels are these (compared, not only their digest), a copy of that block, else
// a fresh encoding. The encoder is deterministic, so the bytes
// are the same either way; copying 4 MB costs a tenth of encoding them. Main thread.
unsigned char* EncodedSlotPNG(ZOR* const* scenes, int n, const unsigned char* pixels, int w, int h, bool alpha,
                              int filter, int* length);
// The blocks EncodedSlotPNG copied from a slot instead of encoding them (tests read it).
extern std::atomic<int> SLOT_PNG_COPIES;
