// The texture and bump-map stages of a scene load: the slots the file gave are decoded on the
// loader pools (textureloader.cpp) and uploaded on this thread, or left packed behind 16 x 16
// placeholders of their average colour for the deferred decoder, whose workers decode one slot
// each while polls of the main thread upload what they finished.
#include "render/3d_api_base.h"
#include "scene/scenefile.h"
#include "scene/textureloader.h"
#include "scene/textureslots.h"
#include "scene/loadstate.h"
#include "scene/zor.h"

#include <map>
#include <memory>
#include <mutex>

#include <cstdlib>
#include <cstring>

// Gives each scene a load state and takes its texture and bump slots from decoded pixels to device
// textures. LoadTextureSlots either decodes and uploads at once or, for a deferred load, only
// records statuses; StartDeferredTextures then puts up placeholders and queues the slots, and
// repeated ProcessDeferredTextures calls start workers and upload their results. A job's state
// carries the hand-over: 0 waiting, 1 decoding, 666 decoded, -1 nothing left to do. Workers write
// 666 and the polling thread makes the other changes, so device calls in this code stay on that
// thread.
int DONOTSTARTUP_DEFERINGINLOADING = 0;

namespace {

// Guards the table only, not the states in it; a returned reference is used after the lock is
// gone.
std::mutex StatesLock;
std::map<const ZOR*, std::unique_ptr<SceneLoadState>> States;

}  // namespace

// Makes the state on first use. The reference holds until ReleaseLoadState for the same scene; a
// call after that starts over with a fresh state.
SceneLoadState& LoadState(const ZOR& z) {
    std::lock_guard<std::mutex> hold(StatesLock);
    std::unique_ptr<SceneLoadState>& s = States[&z];
    if (!s) s.reset(new SceneLoadState);
    return *s;
}

void ReleaseLoadState(const ZOR& z) {
    std::unique_ptr<SceneLoadState> s;
    {
        std::lock_guard<std::mutex> hold(StatesLock);
        auto it = States.find(&z);
        if (it == States.end()) return;
        s = std::move(it->second);
        States.erase(it);
    }
    // The destructor joins the workers outside the table's lock.
}

namespace {

// Size modes ask for the 512 x 512 copy (bit 0) only of images whose sides both reach 1025.
int EffectiveSizeMode(int mode, int w, int h) {
    // A 2048 x 1024 image asked for with mode 1 ends with mode 0 and goes up at its own size.
    if ((mode & 1) && (w < 1025 || h < 1025)) mode &= ~1;
    return mode & 0xFFFF;
}

void SetAlpha(unsigned char* px, size_t n, unsigned char a) {
    for (size_t i = 0; i < n; i++) px[4 * i + 3] = a;
}

void ReplaceTexture(C3DAPIBASE* R, int n) {
    if (R->IsActiveTexture(n)) R->FreeTexture(n);
}

}  // namespace

// Sends one decoded slot to the device, either at its own size or as a 512 x 512 copy, and does
// the pixel and status work even without a device. The glow texture sits at TEXTURE_GLOW + s and
// falls back to a duplicate of the base texture, so the base has to be created first.
void UploadTextureSlot(ZOR& z, int s, int sizeMode, bool noGlow) {
    const SceneLoadState& state = LoadState(z);
    InfoTexture& t = z.Textures[s];
    // A slot without pixels (deferred, freed for play) keeps what it shows.
    if (!t.pixels || t.width < 1 || t.height < 1) return;
    const int W = t.width, H = t.height;
    const size_t n = (size_t)W * H;
    // Percent to byte, rounded down: 50 gives 127, 100 gives 255.
    const unsigned char opacityAlpha = (unsigned char)(t.opacity * 255 / 100);
    sizeMode = EffectiveSizeMode(sizeMode, W, H);
    t.status = (uint16_t)sizeMode;
    t.fullSize = 1;
    int alpha = t.opacity == 100 && !t.alpha ? 0 : 1;
    C3DAPIBASE* R = z.RenderDevice;
    const bool glow = !noGlow && z.Overglow && R;
    if (!(sizeMode & 1)) {
        if (state.AlphaOverrideOn == 1) {
            // A negative override leaves this slot's alpha bytes as they are, yet the texture is
            // still created with alpha on.
            if (state.AlphaOverride[s] >= 0) SetAlpha(t.pixels, n, (unsigned char)(state.AlphaOverride[s] & 0xFF));
            alpha = 1;
        } else if (!t.alpha) {
            SetAlpha(t.pixels, n, opacityAlpha);
        }
        if (R) {
            ReplaceTexture(R, s);
            R->CreateTexture(s, W, H, t.pixels, W, H, alpha);
        }
        if (glow) {
            ReplaceTexture(R, TEXTURE_GLOW + s);
            if (t.glowPixels) R->CreateTexture(TEXTURE_GLOW + s, W, H, t.glowPixels, W, H, alpha);
            else R->DuplicateTexture(TEXTURE_GLOW + s, s);
        }
    } else {
        t.fullSize = 0;
        // Must come before the stretch, which makes the copy from these pixels.
        if (!t.alpha) SetAlpha(t.pixels, n, opacityAlpha);
        free(t.pixels512);
        t.pixels512 = z.StrechRGBATo512(t.pixels, W, H);
        // The same buffer as t.pixels, not a second copy: freeing it through one pointer leaves
        // the other dangling.
        z.FullSizeTexturePixels[s] = t.pixels;
        if (R) {
            ReplaceTexture(R, s);
            R->CreateTexture(s, 512, 512, t.pixels512, 512, 512, alpha);
        }
        if (glow) {
            ReplaceTexture(R, TEXTURE_GLOW + s);
            // glowPixels has the full image's size, so the glow for the small copy is computed
            // anew from the 512 x 512 pixels.
            unsigned char* g = OverglowTexture(t.pixels512, 512, 512, t.glowValue, t.glowMode);
            if (g) R->CreateTexture(TEXTURE_GLOW + s, 512, 512, g, 512, 512, alpha);
            else R->DuplicateTexture(TEXTURE_GLOW + s, s);
            free(g);
        }
    }
    free(t.glowPixels);
    t.glowPixels = nullptr;
}

void UploadBumpSlot(ZOR& z, int s, int sizeMode) {
    InfoTexture& b = z.Bumps[s];
    if (!b.used || !b.pixels || b.width < 1 || b.height < 1) return;
    sizeMode = EffectiveSizeMode(sizeMode, b.width, b.height);
    b.status = (uint16_t)sizeMode;
    b.fullSize = 1;
    // Status and fullSize are already set here, so they are right without a device; the 512 copy
    // is made only with one.
    if (!z.RenderDevice) return;
    if (!(sizeMode & 1)) {
        z.CreateBumpMap(s, b.pixels, b.width, b.height);
        return;
    }
    b.fullSize = 0;
    free(b.pixels512);
    b.pixels512 = z.StrechGrayTo512(b.pixels, b.width, b.height);
    z.FullSizeBumpPixels[s] = b.pixels;
    z.CreateBumpMap(s, b.pixels512, 512, 512);
}

void LoadTextureSlots(ZOR& z, int first, bool rawTextures, bool bumpCopies, unsigned options) {
    if (options & SCENE_LOAD_DEFERRED) {
        // The copies stay packed for the deferred decoder; the slots only take their status.
        z.RawSwapState = 1;
        for (int s = first; s < SCENE_TEXTURES; s++) {
            if (z.Textures[s].used) z.Textures[s].status = (uint16_t)z.TextureStatus[s];
            if (z.Bumps[s].used) z.Bumps[s].status = (uint16_t)z.BumpStatus[s];
        }
        return;
    }
    C3DAPIBASE* R = z.RenderDevice;
    if (rawTextures) {
        for (int s = first; s < SCENE_TEXTURES; s++) {
            InfoTexture& t = z.Textures[s];
            if (!t.used || !t.pixels) continue;
            t.status = 0;
            z.Unpacked[s] = 1;
            if (!R) continue;
            ReplaceTexture(R, s);
            R->CreateTexture(s, t.width, t.height, t.pixels, t.width, t.height, 1);
            if (z.Overglow) {
                ReplaceTexture(R, TEXTURE_GLOW + s);
                z.MakeGlowTexture(s, t.pixels, t.width, t.height);
            }
        }
    } else {
        z.RawSwapState = 1;
        // Decoding has to finish before the loop below, since UploadTextureSlot skips a slot that
        // has no pixels.
        LOADTEXTURE_DecodeSlots(&z, options, 0, first);
        for (int s = first; s < SCENE_TEXTURES; s++)
            if (z.Textures[s].used) UploadTextureSlot(z, s, z.TextureStatus[s], options & 0x8000);
    }
    // Plain height fields go through the pool that resizes them and makes their normal maps,
    // as raw ones do; packed and JPEG 2000 copies through the decoding pool.
    LOADTEXTURE_DecodeSlots(&z, options, bumpCopies ? 1 : 2, first);
    for (int s = first; s < SCENE_TEXTURES; s++)
        if (z.Bumps[s].used) UploadBumpSlot(z, s, z.BumpStatus[s]);
}

// ------------------------------------------------------------------------------- deferred

namespace {

void threaddeferred(ZOR* scene, DeferredJob* job) {
    scene->UnpackTexture(job->slot, job->flags);
    // The slot's decoded data is published with the state.
    job->state.store(666, std::memory_order_release);
}

}  // namespace

void JoinDeferredWorkers(ZOR& z) {
    for (DeferredJob& j : LoadState(z).DeferredJobs)
        if (j.worker.joinable()) j.worker.join();
}

void StartDeferredTextures(ZOR& z, unsigned options) {
    SceneLoadState& st = LoadState(z);
    // Workers of an earlier start may still be writing to the slots and job states reset below.
    // Assigning a new thread over a joinable one would also end the program.
    JoinDeferredWorkers(z);
    st.DeferredActive = 1;
    st.DeferredOptions = (int)options;
    unsigned char heights[256];
    memset(heights, 255, sizeof heights);
    C3DAPIBASE* R = z.RenderDevice;
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        DeferredJob& j = st.DeferredJobs[s];
        j.slot = s;
        z.Unpacked[s] = 0;
        InfoTexture& t = z.Textures[s];
        if (!t.used) {
            // Neither waiting nor decoded, so the polls pass over the slot.
            j.state.store(-1);
            continue;
        }
        t.width = t.height = 16;
        if (R) {
            uint32_t image[256];
            for (uint32_t& p : image) p = t.averageColor;
            ReplaceTexture(R, s);
            R->CreateTexture(s, 16, 16, (const unsigned char*)image, 16, 16, 0);
            ReplaceTexture(R, TEXTURE_GLOW + s);
            R->CreateTexture(TEXTURE_GLOW + s, 16, 16, (const unsigned char*)image, 16, 16, 0);
            z.CreateBumpMap(s, heights, 16, 16);
        }
        j.state.store(0);
    }
    st.DeferredRunning = 0;
    const int cores = getNumCores();
    // Leaves one core for the other threads: 8 cores give 7 workers, a single core still gives 1.
    st.DeferredWorkers = cores - 1 < 1 ? 1 : cores - 1;
    if (!(options & SCENE_LOAD_NO_DEFERRED_START) && !DONOTSTARTUP_DEFERINGINLOADING) ProcessDeferredTextures(z);
}

// One poll: uploads what is decoded, recounts the running jobs and fills free workers. It returns
// true whenever the deferred load was active on entry, including the call that finishes it; the
// next one returns false.
bool ProcessDeferredTextures(ZOR& z) {
    SceneLoadState& st = LoadState(z);
    if (!st.DeferredActive) return false;
    st.DeferredRunning = 0;
    bool waiting = false;
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        DeferredJob& j = st.DeferredJobs[s];
        const int state = j.state.load(std::memory_order_acquire);
        if (state == 1) st.DeferredRunning++;
        else if (state == 0) waiting = true;
        else if (state == 666) {
            // A wait of moments, as storing 666 was the worker's last act; it leaves the thread
            // object free for a later start.
            if (j.worker.joinable()) j.worker.join();
            UploadTextureSlot(z, s, z.TextureStatus[s], j.flags & 0x8000);
            if (z.Bumps[s].used) UploadBumpSlot(z, s, z.BumpStatus[s]);
            j.state.store(-1);
        }
    }
    // Largest stored copy first, the lowest slot on ties.
    while (waiting && st.DeferredRunning < st.DeferredWorkers) {
        // Starting from -1 lets a slot with a stored size of 0 still be picked. Sizes 300, 500,
        // 500 in slots 0 to 2 start slot 1, then 2, then 0.
        int best = -1, bestSize = -1;
        for (int s = 0; s < SCENE_TEXTURES; s++) {
            if (st.DeferredJobs[s].state.load() != 0) continue;
            const InfoTexture& t = z.Textures[s];
            const int size = t.jp2 ? t.jp2Size : t.pngSize;
            if (size > bestSize) {
                best = s;
                bestSize = size;
            }
        }
        if (best < 0) {
            waiting = false;
            break;
        }
        DeferredJob& j = st.DeferredJobs[best];
        j.flags = (unsigned)st.DeferredOptions;
        // Set before the thread starts: a quick worker could otherwise store 666 first, have it
        // overwritten with 1, and the slot would count as running for good.
        j.state.store(1);
        j.worker = std::thread(threaddeferred, &z, &j);
        st.DeferredRunning++;
    }
    // waiting is cleared only when a search finds no slot in state 0, so slots held back by the
    // worker limit keep the load active for the next poll.
    if (!waiting && st.DeferredRunning == 0) st.DeferredActive = 0;
    return true;
}
