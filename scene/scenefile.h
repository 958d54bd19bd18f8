// The scene file's options and the helpers around ZOR::Save and ZOR::Load (scene/zor.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Save options (ZOR::Save's fifth argument).
constexpr int SCENE_SAVE_TEXTURE_BANK = 0x1;   // no objects, lights, trees, plants, lightmaps
constexpr int SCENE_SAVE_NO_TEXTURES = 0x2;
constexpr int SCENE_SAVE_BEST_PACKING = 0x4;   // zlib's default level instead of level 1
constexpr int SCENE_SAVE_NO_LIGHTMAPS = 0x8;
constexpr int SCENE_SAVE_PLAIN_WORLD = 0x20;   // header word 15 is 0
constexpr int SCENE_SAVE_PACK16 = 0x40;        // compact object records, 16-bit indices
constexpr int SCENE_SAVE_PACK32 = 0x80;        // compact object records, 32-bit indices (wins)
constexpr int SCENE_SAVE_OLD_OBJECTS = 0x100;
constexpr int SCENE_SAVE_NO_KEYFRAMES = 0x200;
constexpr int SCENE_SAVE_NO_SMOOTHING = 0x400;
constexpr int SCENE_SAVE_RAW_TEXTURES = 0x800;
constexpr int SCENE_SAVE_RAW_RECORDS = 0x1000;  // packed frames hold their plain bytes

// Load options (ZOR::Load's options).
constexpr unsigned SCENE_LOAD_TWO_COPIES = 0x1;
constexpr unsigned SCENE_LOAD_KEEP_RESOURCES = 0x4;
constexpr unsigned SCENE_LOAD_KEEP_COLOURS = 0x8;
constexpr unsigned SCENE_LOAD_REALTIME16 = 0x10;
constexpr unsigned SCENE_LOAD_REALTIME4 = 0x20;
constexpr unsigned SCENE_LOAD_KEEP_DAYLIGHT = 0x40;
constexpr unsigned SCENE_LOAD_NO_EFFECTS = 0x400;
constexpr unsigned SCENE_LOAD_SECONDARY = 0x2000;
constexpr unsigned SCENE_LOAD_SHADOW_LEVEL2 = 0x4000;
constexpr unsigned SCENE_LOAD_STOP_AFTER_BUMPS = 0x8000;
constexpr unsigned SCENE_LOAD_DROP_TEXTURES = 0x10000;
constexpr unsigned SCENE_LOAD_KEEP_LIGHTS = 0x20000;
constexpr unsigned SCENE_LOAD_DEFERRED = 0x80000;
constexpr unsigned SCENE_LOAD_KEEP_TEXTURE_NUMBERS = 0x100000;
constexpr unsigned SCENE_LOAD_NO_RESET = 0x200000;
constexpr unsigned SCENE_LOAD_NO_DEFERRED_START = 0x800000;
// The input is read and checked whole, the scene left as it is: true when a load would succeed.
constexpr unsigned SCENE_LOAD_CHECK_ONLY = 0x1000000;

// When not 0, a deferred load leaves the start of its decoding workers to the next poll.
extern int DONOTSTARTUP_DEFERINGINLOADING;

struct InfoTexture;
// The average colour a save stores for a slot: red, green, blue and alpha (low byte up), each
// the mean of five samples of its pixels; 0xFF707070 for a slot not in use; the colour it has
// for a used slot without pixels.
uint32_t SlotAverageColour(const InfoTexture& slot);

// Header fields of a 360-byte header record.
int32_t SceneHeaderWord(const char* header, int k);
unsigned char SceneHeaderFlag(const char* header, int k);
int16_t SceneHeaderShort(const char* header, int offset);

// The 32 bits of v as '0' and '1', bit 0 first, in a static buffer (a debugging helper).
const char* binaire(unsigned int v);

// The write of the scene file's bytes (fwrite); tests replace it to make a write fail.
extern size_t (*SCENE_FILE_WRITE)(const void* data, size_t size, size_t n, FILE* f);

// Keyframe tracks are made for all 8192 object slots: a frame count whose tracks would take more
// bytes than this (2 GB; 8192 x 72 bytes a frame) is refused. Fuzzing lowers it.
extern long long SCENE_TRACK_MEMORY_LIMIT;

// Workers that decode the packed objects of a load; 0: the processors this process may run on,
// plus one; below 0 none: the loading thread decodes them itself when it waits for them.
extern int SCENE_LOAD_WORKERS;
// Work that pays for one more thread of a load, in bytes: of the packed objects' raw records,
// of the objects a pass after the load goes over. Starting a thread costs as much as decoding
// a small object; tests lower it to have the workers decode even small scenes.
extern long long SCENE_LOAD_GRAIN;
