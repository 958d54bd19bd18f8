// What a scene load leaves beside its scene, and the stages that use it: the texture and
// bump-map stages (scenetextures.cpp), deferred decoding, and the stages after the last block
// (postload.cpp). The state of each scene lives in a table of its own, made on first use and
// released with the scene.
#pragma once

#include "scene/zor.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

// One deferred texture job (one per slot).
struct DeferredJob {
    int slot = 0;
    std::atomic<int> state{-1};  // 0 waiting, 1 running, 666 decoded (release store), -1 done
    unsigned flags = 0;
    std::thread worker;
};

struct SceneLoadState {
    // The older text block's text (malloc; the editor takes and frees it), or null.
    char* PendingText = nullptr;
    // The last load read a precalculated world that its lightmaps stage kept (not in an import).
    bool PrecalcLoaded = false;
    int TextureRawData = 0;             // header byte 358, low four bits: 1 keeps texture pixels
    int BumpFrom = 0;                   // header byte 358, high four bits: 0 heightmaps, 1 texture + 1
    unsigned char FullDrawDynamicLight = 0;
    int NiterRecursDynamicLight = 2;
    int AlphaOverrideOn = 0;            // 1: uploads take each slot's alpha from AlphaOverride
    int16_t AlphaOverride[SCENE_TEXTURES];  // -1 (none); negative keeps the pixels' alpha
    // Deferred decoding (load option 0x80000): each used slot shows a 16 x 16 image of its
    // average colour until a worker has decoded it and a poll has uploaded it.
    unsigned char DeferredActive = 0;
    int DeferredOptions = -1;
    int DeferredWorkers = 1;            // most workers at once: processors - 1, at least 1
    int DeferredRunning = 0;
    DeferredJob DeferredJobs[SCENE_TEXTURES];

    SceneLoadState() {
        for (int16_t& a : AlphaOverride) a = -1;
    }
    // Also run when the table itself goes at exit with scenes never deleted: a joinable worker
    // would end the program, and the text would leak.
    ~SceneLoadState() {
        for (DeferredJob& j : DeferredJobs)
            if (j.worker.joinable()) j.worker.join();
        free(PendingText);
    }
    SceneLoadState(const SceneLoadState&) = delete;
    SceneLoadState& operator=(const SceneLoadState&) = delete;
};

// The scene's state (made on first use); released (its workers joined) with ReleaseLoadState.
SceneLoadState& LoadState(const ZOR& z);
void ReleaseLoadState(const ZOR& z);

// The texture and bump-map stages of a load: decode the slots from `first` on (the import's
// offset) on the loader pools and upload them, unless deferred (then only their status).
void LoadTextureSlots(ZOR& z, int first, bool rawTextures, bool bumpCopies, unsigned options);
// One decoded texture slot to the render device: full size, or its 512 x 512 copy when its size
// mode asks for it and both sides reach 1025; the glow copy unless noGlow.
void UploadTextureSlot(ZOR& z, int slot, int sizeMode, bool noGlow);
// One bump slot's height field to its bump map, reduced likewise.
void UploadBumpSlot(ZOR& z, int slot, int sizeMode);

// Placeholders and jobs for every used slot, then the first poll unless held back.
void StartDeferredTextures(ZOR& z, unsigned options);
// One poll: uploads the decoded slots, starts workers on the waiting ones (largest stored copy
// first); true when work was pending at the call.
bool ProcessDeferredTextures(ZOR& z);
// Waits for every deferred worker (they end by themselves).
void JoinDeferredWorkers(ZOR& z);

// The stages after the last block: bounds, effects, deferred placeholders, links and boxes,
// then for a precalculated world its lighting, flat bump maps, the auto-save and the buffers.
void AfterLoad(ZOR& z, unsigned options, bool import);
// Lightmap side after a load: 16 outside real time (render mode other than 1); else 4 with
// option 0x20, 16 with 0x10, 8.
int LightmapSizeAfterLoad(int renderMode, unsigned options);
// Lighting of a precalculated world whose file held no lightmaps: the size, the workers, then
// the coordinates moved to that size.
void LightingAfterLoad(ZOR& z, unsigned options);
// Moves the lightmap coordinates of a first precalculated copy from the bands of the file's
// 16-pixel lightmaps (scale codes 1, 2, 4 of `codes`, one per device lightmap) to those of side
// S; faces without a valid lightmap take 0, and 3 on objects that are not exterior.
void AdjustLightmapCoordinates(CObject3D* copy, const std::vector<int>& codes, int S);
// World and added objects' vertex buffers after a load of a precalculated world.
void VertexBuffersAfterLoad(ZOR& z, unsigned options);
