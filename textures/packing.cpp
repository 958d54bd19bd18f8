/*
 * Builds the compressed copies of texture and bump slots from their raw pixels, either directly
 * for one slot or through a pool of workers for the whole scene. PackAll runs the pool twice,
 * colour slots first and bump slots second: it starts the workers, posts slot numbers to idle
 * ones, waits until they are idle, clears the run flag and joins. Poster and workers share the
 * pool's globals and sleep on one lock and one condition variable. The copies are malloc blocks
 * owned by the slot, so the encoders free the old block before making a new one.
 */
#include "textures/packing.h"

#include "core/messages.h"
#include "image/image.h"
#include "image/jpeg2000.h"
#include "image/png.h"
#include "scene/stream/lzcompress.h"
#include "scene/zor.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

std::thread PACK_th[PACK_MAX_THREADS];
int PACK_NBTH = 0;
int PACK_MAXTH = 0;
std::atomic<int> PACK_FORMAT{0};
std::atomic<int> TEXorBUMP{1};
std::atomic<int> PACK_THREADS{0};
int PACK_id[PACK_MAX_THREADS];
std::atomic<int> PACK_num[PACK_MAX_THREADS];
std::atomic<int> PACK_TH_EXIT[PACK_MAX_THREADS];

// A code outside 0 to 6 gives 0, as PNG does, so the table is never read out of range.
int PackRate(int format) {
    static const int rates[7] = {0, 10, 7, 5, 20, 15, 25};
    return format >= 0 && format < 7 ? rates[format] : 0;
}

namespace {

// A PNG copy of a colour slot: RGBA with row filter 0 when the image has its own alpha, RGB with
// filter 2 otherwise.
void MakePNG(InfoTexture& t) {
    std::free(t.png);
    t.png = nullptr;
    t.pngSize = 0;
    if (!t.pixels || t.width < 1 || t.height < 1) return;
    IMAGE_DATAS im = {t.pixels, t.width, t.height, t.alpha ? 1 : 0, 0};
    // The cast comes first so that the product is computed in size_t and not in int. Eight bytes a
    // texel are reserved, or the encoder's bound when that is larger.
    size_t room = (size_t)t.width * t.height * 8;
    const size_t bound = PNG_ENCODED_BOUND(t.width, t.height, t.alpha ? 4 : 3);
    if (room < bound) room = bound;
    char* scratch = (char*)std::malloc(room);
    if (!scratch) return;
    int n = 0;
    if (t.alpha)
        COMPRESS_PNG_ALPHA(&im, 0, scratch, &n);
    else
        COMPRESS_PNG(&im, 2, scratch, &n);
    // The slot keeps a block of the exact encoded length, not the big scratch buffer. If n stays 0
    // or the allocation fails, the copy is null and its size 0.
    if (n > 0) {
        t.png = (unsigned char*)std::malloc((size_t)n);
        if (t.png) {
            std::memcpy(t.png, scratch, (size_t)n);
            t.pngSize = n;
        }
    }
    std::free(scratch);
}

// The compressed copy a bump slot keeps in place of a PNG: its heights packed the way the scene
// file reads them back.
void MakeBumpCopy(InfoTexture& b) {
    std::free(b.png);
    b.png = nullptr;
    b.pngSize = 0;
    if (!b.pixels || b.width < 1 || b.height < 1) return;
    Inflate* packed = InflateSub((const char*)b.pixels, (unsigned)((size_t)b.width * b.height));
    if (!packed) return;
    // The slot takes over the data block, so only the Inflate structure around it is freed;
    // freeing the data as well would leave b.png dangling.
    b.png = (unsigned char*)packed->data;
    b.pngSize = packed->packedLength;
    std::free(packed);
}

// Bump heights are one byte a texel, so a grey image goes in with Alpha 0 and Grey 1 whatever
// t.alpha says. On failure jp2 is null but jp2Size keeps the encoder's return value, which Encode
// tests.
void MakeJP2(InfoTexture& t, int rate, bool grey) {
    std::free(t.jp2);
    t.jp2 = nullptr;
    t.jp2Size = 0;
    if (!t.pixels || t.width < 1 || t.height < 1) return;
    IMAGE_DATAS im = {t.pixels, t.width, t.height, grey ? 0 : (t.alpha ? 1 : 0), grey ? 1 : 0};
    unsigned char* out = nullptr;
    t.jp2Size = SAVETOMEM_JPEG2000(&im, rate, &out);
    t.jp2 = t.jp2Size > 0 ? out : nullptr;
    if (t.jp2Size <= 0) std::free(out);
}

// One job of a worker: slot s of the table of the run.
void Encode(int s, bool colour, int format) {
    if (colour) {
        InfoTexture& t = Scene.Textures[s];
        if (format != 0) MakeJP2(t, PackRate(format), false);
        // Only a negative length leads to the PNG: a slot without pixels has jp2Size 0 and ends
        // with no copy. Bump slots have no such fallback.
        if (format == 0 || t.jp2Size < 0) {
            // A failed JPEG 2000 encoding falls back to a PNG copy.
            std::free(t.jp2);
            t.jp2 = nullptr;
            t.jp2Size = 0;
            MakePNG(t);
        }
    } else {
        InfoTexture& b = Scene.Bumps[s];
        if (format == 0)
            MakeBumpCopy(b);
        else
            MakeJP2(b, PackRate(format), true);
    }
}

}  // namespace

void PackTexturePNG(int n) {
    if (n < 0 || n >= SCENE_TEXTURES) return;
    InfoTexture& t = Scene.Textures[n];
    if (t.used && t.jp2) {
        std::free(t.jp2);
        t.jp2 = nullptr;
        t.jp2Size = 0;
        // The PNG is made from the raw pixels, not from the copy just freed, so nothing has to be
        // decoded first.
        MakePNG(t);
    }
    InfoTexture& b = Scene.Bumps[n];
    if (b.used && b.jp2) {
        std::free(b.jp2);
        b.jp2 = nullptr;
        b.jp2Size = 0;
        MakeBumpCopy(b);
    }
}

void PackTextureJP2(int n, int rate) {
    if (n < 0 || n >= SCENE_TEXTURES) return;
    InfoTexture* both[2] = {&Scene.Textures[n], &Scene.Bumps[n]};
    for (int k = 0; k < 2; k++) {
        InfoTexture& t = *both[k];
        if (!t.used) continue;
        std::free(t.png);
        t.png = nullptr;
        t.pngSize = 0;
        // Index 1 is the bump slot, hence grey. MakeJP2 frees the former JPEG 2000 copy itself.
        MakeJP2(t, rate, k == 1);
    }
}

namespace {

// The pool's waits sleep: every change of a job slot or of the run flag is made under this lock
// and wakes the waiters, who test their condition under it.
std::mutex packLock;
std::condition_variable packChanged;

void packSet(std::atomic<int>& a, int v) {
    {
        std::lock_guard<std::mutex> g(packLock);
        a.store(v, std::memory_order_release);
    }
    // Poster and workers wait on the same condition variable, so waking a single thread could wake
    // one whose condition is still false and leave the right one asleep.
    packChanged.notify_all();
}

template <class Pass>
void packWait(Pass pass) {
    // The condition runs with packLock held, so it must not call packSet or packWait, which would
    // lock the same mutex again.
    std::unique_lock<std::mutex> g(packLock);
    packChanged.wait(g, pass);
}

}  // namespace

void PACK_Thread(void* arg) {
    const int i = *(int*)arg;
    for (;;) {
        packWait([i] {
            return !PACK_THREADS.load(std::memory_order_acquire) || PACK_num[i].load(std::memory_order_acquire) >= 0;
        });
        // The run flag is tested before the job, so a job still posted when the flag drops is not
        // encoded. PackAll therefore waits for idle workers before clearing it.
        if (!PACK_THREADS.load(std::memory_order_acquire)) break;
        const int s = PACK_num[i].load(std::memory_order_acquire);
        Encode(s, TEXorBUMP.load() == 1, PACK_FORMAT.load());
        // The -1 comes after Encode has returned, because from then on the poster may hand this
        // worker another slot.
        packSet(PACK_num[i], -1);
    }
    PACK_TH_EXIT[i].store(1, std::memory_order_release);
}

void InitThreadsConvertTextures(int texOrBump, int format) {
    int n = (int)std::thread::hardware_concurrency();
    if (PACK_MAXTH > 0 && PACK_MAXTH < n) n = PACK_MAXTH;
    // hardware_concurrency may return 0, which gives one worker. With 8 processors a cap of 4
    // gives 4; with 64 and no cap the result is 32.
    PACK_NBTH = n < 1 ? 1 : (n > PACK_MAX_THREADS ? PACK_MAX_THREADS : n);
    PACK_FORMAT = format;
    TEXorBUMP = texOrBump;
    // The flag is raised before the first thread starts, otherwise a quick worker would read 0 and
    // leave at once.
    PACK_THREADS.store(1, std::memory_order_release);
    for (int i = 0; i < PACK_NBTH; i++) {
        PACK_id[i] = i;
        PACK_num[i] = -1;
        PACK_TH_EXIT[i] = 0;
        // Assigning to a std::thread that is still joinable ends the program, so the previous pool
        // must have been joined. The argument points into a global array and so outlives this
        // call.
        PACK_th[i] = std::thread(PACK_Thread, (void*)&PACK_id[i]);
    }
}

int PACK_THBusy() {
    int idle = -1;
    packWait([&] {
        for (int i = PACK_NBTH - 1; i >= 0 && idle < 0; i--)
            if (PACK_num[i].load(std::memory_order_acquire) < 0) idle = i;
        return idle >= 0;
    });
    // The worker stays idle until the caller posts to it, since workers only ever write -1. This
    // holds for a single posting thread.
    return idle;
}

void PACK_THFinish() {
    packWait([] {
        for (int i = 0; i < PACK_NBTH; i++)
            if (PACK_num[i].load(std::memory_order_acquire) >= 0) return false;
        return true;
    });
}

// A worker has exited once it is joined (the join sleeps while it runs).
void PACK_THWaitThreads() {
    // The run flag must be 0 before this call, or the workers keep waiting for jobs and the join
    // does not return.
    for (int i = 0; i < PACK_NBTH; i++)
        if (PACK_th[i].joinable()) PACK_th[i].join();
}

namespace {

void PackAll(int format, const char* caption) {
    int total = 0;
    for (int s = 0; s < SCENE_TEXTURES; s++) total += (Scene.Textures[s].used != 0) + (Scene.Bumps[s].used != 0);
    InitProgressBar(caption);
    SetValueProgressBar(0.0f);
    int k = 0;
    for (int pass = 0; pass < 2; pass++) {
        const bool colour = pass == 0;
        // The kind of slot is one global for the whole pool, so the bump pass needs a new pool
        // after the colour workers are joined.
        InitThreadsConvertTextures(colour ? 1 : 0, format);
        for (int s = 0; s < SCENE_TEXTURES; s++) {
            InfoTexture& t = colour ? Scene.Textures[s] : Scene.Bumps[s];
            if (!t.used) continue;
            bool selected = true;
            if (format == 0) {
                std::free(t.jp2);
                t.jp2 = nullptr;
                t.jp2Size = 0;
                // A PNG made earlier is kept; the slot still counts for the progress bar.
                selected = t.png == nullptr;
            } else {
                std::free(t.png);
                std::free(t.jp2);
                t.png = t.jp2 = nullptr;
                t.pngSize = t.jp2Size = 0;
            }
            // PACK_THBusy releases the lock before packSet takes it. The old copies were freed
            // above, before the worker learns of the slot, so the two threads do not touch it
            // together.
            if (selected) packSet(PACK_num[PACK_THBusy()], s);
            SetValueProgressBar((float)k / (float)total);
            k++;
        }
        PACK_THFinish();
        packSet(PACK_THREADS, 0);
        PACK_THWaitThreads();
    }
    EndProgressBar();
}

}  // namespace

void PackTexturesToPNG() { PackAll(0, "Packing PNG..."); }
void PackTexturesToMaxJPEG2000_20() { PackAll(4, "Packing 20%..."); }
void PackTexturesToMaxJPEG2000_25() { PackAll(6, "Packing 20%..."); }
void PackTexturesToMaxJPEG2000_15() { PackAll(5, "Packing 10%..."); }
void PackTexturesToMaxJPEG2000_10() { PackAll(1, "Packing 10%..."); }
void PackTexturesToMaxJPEG2000_7() { PackAll(2, "Packing 7%..."); }
void PackTexturesToMaxJPEG2000_5() { PackAll(3, "Packing 5%..."); }
