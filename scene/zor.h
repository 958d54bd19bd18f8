// The scene class. Its files kept inside the scene: copies of the files a scene's script uses,
// so that a saved scene is self-contained; the loading built-ins look a name up here first.
#pragma once

#include "core/list.h"

#include <atomic>
#include <cstdint>

// A file kept inside a scene: its name as added, its bytes (malloc, owned) and their count.
struct ZORFile {
    char name[1024];
    char* data;
    int size;
};

// One texture or bump slot: the image it holds (RGBA, or one height byte per pixel in a bump
// slot), owned by the slot.
struct InfoTexture {
    uint8_t used = 0;
    unsigned char* pixels = nullptr;
    int32_t width = 0, height = 0;
};

constexpr int SCENE_TEXTURES = 448;

class ZOR {
public:
    CList<ZORFile> InsideFiles;
    InfoTexture Textures[SCENE_TEXTURES];
    InfoTexture Bumps[SCENE_TEXTURES];
    // Pending updates per slot: set to 1 (by any thread) to have the frame-end texture work upload
    // the slot's pixels, or rebuild its bump map; the work clears them.
    std::atomic<int> TextureUpdate[SCENE_TEXTURES] = {};
    std::atomic<int> BumpUpdate[SCENE_TEXTURES] = {};

    ~ZOR();
    // The first file whose file-name part (after the last '/' or '\' past the first character)
    // equals name exactly, or null.
    ZORFile* LoadingInsideFile(const char* name);
    bool IsInsideFile(const char* name);
    // Removes the first such file; true when one was removed.
    bool DeleteInsideFile(const char* name);
    // Replaces the file of that name by a copy of size bytes.
    void SavingInsideFile(const char* name, const char* data, int size);
    void DeleteAllInsideFiles();
    // Re-creates render texture i (of the render device's current container) from texture slot
    // i's RGBA pixels at the slot's size, with the device's current mipmap setting, and its glow
    // copy at i + 2048 (the same texture: slots keep no glow image yet).
    void UpdateTextureFromRaw(int i);
};

// The scene being worked on, and the scene whose texture slots the texture built-ins use.
extern ZOR* ActualScene;
extern ZOR* ActualTextureScene;
