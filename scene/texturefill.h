// Filling texture slots of the edited scene Scene: from image files of every supported kind, from
// images or pixels held in memory, from a generated checkerboard or white square, or after the
// painting tools edited a slot's pixels. Every fill leaves the slot with its RGBA pixels, a PNG
// copy of them (what scene files store), its opacity and glow settings, colour texture n and glow
// texture n + 2048 on the scene's render device.
//
// A loader whose reader did not produce an image (missing or unreadable file, a substitute
// image) leaves the slot as it was and returns -1; the others return 0. The four glow arguments
// are the mode and the red, green and blue gains of mode 3 (0 to 15 each, in quarters).
//
// PNG copies may be made on worker threads (MULTITHREADCOMPRESSTEXTURE): at most 17 jobs run at
// once, one per slot; a fill of a slot waits for that slot's job first, and ZOR::WaitThreads
// waits for all of them and joins their threads.
#pragma once

#include "scene/zor.h"

struct IMAGE_DATAS;

extern int MULTITHREADCOMPRESSTEXTURE;  // 0: PNG copies made at once
extern int RCH, GCH, BCH;               // colour of the next checkerboard, each 0 to 84
extern int texture_zero_init;           // 1 once slot 0 was filled by InitTextureZero

int LoadTexture(int slot, const char* path, int opacity, int mode, int g1, int g2, int g3);
int LoadTextureJP2(int slot, const char* path, int opacity, int mode, int g1, int g2, int g3);
int LoadTextureBMP(int slot, const char* path, int opacity, int mode, int g1, int g2, int g3);
int LoadTextureTIF(int slot, const char* path, int opacity, int mode, int g1, int g2, int g3);
int LoadTextureDDS(int slot, const char* path, int opacity, int mode, int g1, int g2, int g3);
int LoadTextureJPG(int slot, const char* path, int opacity, int mode, int g1, int g2, int g3);
int LoadTextureLBM(int slot, const char* path, int opacity, int mode, int g1, int g2, int g3);
int LoadTexturePCX(int slot, const char* path, int opacity, int mode, int g1, int g2, int g3);
int LoadTextureGIF(int slot, const char* path, int opacity, int mode, int g1, int g2, int g3);
int LoadTextureTGA(int slot, const char* path, int opacity, int mode, int g1, int g2, int g3);
// An RGBA image of the caller's, not resampled; the caller keeps its image.
int LoadTextureIM(int slot, IMAGE_DATAS* image, int opacity, int mode, int g1, int g2, int g3);
// The same, the PNG copy taken from a slot of the n scenes that holds the encoder's copy of the same
// image when one does (EncodedSlotPNG): the slot's bytes are those LoadTextureIM gives.
int LoadTextureIMFrom(ZOR* const* scenes, int n, int slot, IMAGE_DATAS* image, int opacity, int mode, int g1, int g2,
                      int g3);
// width x height RGBA pixels of the caller's, resampled.
int LoadTexturePTR(int slot, const unsigned char* pixels, int width, int height, int opacity, int mode, int g1,
                   int g2, int g3);
// A 256 x 256 checkerboard in squares of 32 (the name is not read).
int LoadCheckBoardTexture(int slot, const char* name, int opacity, int mode, int g1, int g2, int g3);
// An opaque white size x size square (1 to 16384).
int InitTextureZero(int slot, int size);
void UpdateTextureAfterPaintingOrPaste(int slot);
// Loads the file into the first unused slot: the slot, or -1 when every slot is used or the file
// gave no image. The path "BLENDER" gives a checkerboard.
int AddTexture(const char* path, int opacity, int mode, int g1, int g2, int g3);
// Decodes the slot's PNG (else JPEG 2000) copy, or takes its pixels, and uploads it.
void GetTexture(int slot, int opacity, int mode, int g1, int g2, int g3, bool forceAlpha);
void GetTexture(int slot, int opacity, int mode, int g1, int g2, int g3);
void GetTextureAlpha(int slot, int opacity, int mode, int g1, int g2, int g3);
// Uploads the slot's own pixels; alpha false gives every pixel the opacity's alpha byte.
void GetTextureRaw(int slot, int opacity, int mode, int g1, int g2, int g3, int alpha);
// The slot's PNG copy from an RGBA image: now, or on a worker.
void CompressTextureRAW(int slot, IMAGE_DATAS* image);
void SetCompressTexture(int on);
// A fill on a thread without the GL context (a command worker) leaves its slot's pixels and
// settings and asks for the upload, which this makes on the context's thread: UpdateNewTexture
// calls it each frame.
void ServeTextureFills();
// The first unused slot among 0 to 255, or -1.
int GetNumTexture();
// Gives the slot a flat bump map (ZOR::BumpMapVoid of Scene): what a freshly loaded texture
// without heights gets.
void BumpMapZero(int slot);
