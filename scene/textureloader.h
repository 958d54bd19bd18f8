// Decoding of texture and bump slots after a scene file was read: the decoders of one slot, the
// size reduction, the raw-pixel cache on disk, and the loader pool.
//
// Load flags (the unsigned flag word of a scene load): 0x1000 reduce to 128 x 128 (256 when both
// sides exceed 2048), 0x100 to 256, 0x800 to 512, 0x400000 to 1024 (each doubled likewise),
// 0x40000 halve (both sides at least 257), 0x8000 make no glow copy, 0x80000 decode on the
// loader's own thread instead of the pool.
//
// Raw cache file (native little-endian): int32 length of the compressed data, int32 width, int32
// height, int32 alpha flag (0 for a bump), uint32 CRC of "IRAW" and the compressed data (for a
// texture followed by the alpha its opacity gives pixels without alpha, int32), then
// width x height x 4 (texture) or width x height (bump) bytes. A file is used only when its
// length, CRC, size and pixel count agree with the slot's compressed data and the image's own
// header (PNG IHDR, JPEG 2000 SIZ); otherwise the slot is decoded afresh and the file rewritten.
//
// Threads: a pool thread owns the slot record named in its job slot while the slot is not -1;
// it never calls the render device.
#pragma once

#include "scene/zor.h"

#include <atomic>
#include <thread>

struct IMAGE_DATAS;

constexpr int LOADTEXTURE_MAX = 32;
// Most pixels a texture or bump slot may hold.
constexpr int64_t MAX_SLOT_PIXELS = (int64_t)1 << 28;

// "%s/RAW/" of the user data folder; empty: no cache.
extern char TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES[1024];

// The loader pool.
struct LOADTEXTURE_record {
    int index;
    ZOR* scene;
    C3DAPIBASE* device;
    unsigned int flags;
};
extern std::atomic<int> LOADTEXTURE_NBTH;                     // 8 before the first load
extern std::atomic<int> LOADTEXTURE_THREADS_LIGHTING;         // run flag
extern std::atomic<int> LOADTEXTURE_obj_num[LOADTEXTURE_MAX];  // job slot: slot number, -1 idle
extern std::atomic<int> LOADTEXTURE_TH_EXIT[LOADTEXTURE_MAX];  // 1 once the thread left its loop
extern std::thread LOADTEXTURE_th[LOADTEXTURE_MAX];
extern LOADTEXTURE_record LOADTEXTURE_datatextures[LOADTEXTURE_MAX];

// The size ReDim gives a w x h image under the flags.
void ReDimSize(int w, int h, unsigned int flags, int* outW, int* outH);
// Reduces the image (RGBA, or grey) in place by the flags; returns its pixels.
unsigned char* ReDim(IMAGE_DATAS* image, unsigned int flags);

// room (malloc'd, roomSize bytes, or null) is a buffer the call takes over for the PNG decoding.
void ProcessTexture(ZOR* scene, InfoTexture* slot, unsigned int flags, int glow, unsigned char* room = nullptr,
                    size_t roomSize = 0);
void ProcessBump(ZOR* scene, InfoTexture* slot, unsigned int flags);
void ProcessBumpW(ZOR* scene, InfoTexture* slot, unsigned int flags);

// A new pixel buffer, or null when the file is missing, or its length, CRC, size or byte count
// do not match.
unsigned char* RawCacheLoad(const char* path, int length, int* width, int* height, int* alpha, bool rgba,
                            unsigned int crc);
int RawCacheSave(const char* path, int length, const unsigned char* pixels, int width, int height, int alpha,
                 bool rgba, unsigned int crc);
// The cache file of compressed data under the flags, into path (1024 bytes); false without cache.
// fixedAlpha (0 or more) is the alpha that decoding gives pixels of an image without alpha (from
// the texture slot's opacity): it is part of the key, so one image cached at two opacities is two
// files; -1 (bumps) leaves it out.
bool RawCachePath(char* path, const unsigned char* data, int length, unsigned int flags, unsigned int* crc,
                  int fixedAlpha = -1);
// The pixel size a compressed image announces in its own header (PNG, JPEG 2000 codestream or
// JP2 file, the four-tile container); false when it is none of them.
bool CompressedImageSize(const unsigned char* data, int length, int* w, int* h);

// Thread entries; each claims the stage's used slots one at a time until none is left.
void LOADTEXTURE_ThreadObj(LOADTEXTURE_record* record);
void LOADBUMP_ThreadObj(LOADTEXTURE_record* record);
void LOADBUMP_ThreadObjW(LOADTEXTURE_record* record);
// Joins the pool's threads once they ran out of slots.
void LOADTEXTURE_THWaitThreads();

// What the scene loader runs per phase: decodes every used texture slot (kind 0), bump slot
// (kind 1, from compressed data) or bump slot with raw heights (kind 2) of the scene, each slot
// taking its status from the status tables first; on the pool, or on this thread with 0x80000.
// Slots below `first` (the scene's own slots in an import) are left alone.
void LOADTEXTURE_DecodeSlots(ZOR* scene, unsigned int flags, int kind, int first = 0);
