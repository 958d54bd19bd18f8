// The 448 texture slots and 448 bump slots of a scene: filling, emptying, backups, memory
// estimate, glow remapping, clearing the slots of objects and the deferred uploads.
#include "scene/textureslots.h"

#include "core/framestate.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/arrayprint.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/texturefill.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

// Moves texture and bump images between malloc'd buffers owned by slot records, PNG blocks and the
// numbered textures of RenderDevice. Pixels enter through InitTexture, InitBump or UploadTexture;
// the PNG is made by EncodeSlotPNG, or copied by EncodedSlotPNG from a slot holding the same
// image, found through a shared ring of prints guarded by one mutex. Compression jobs may still be
// writing a texture slot, so the code that releases, saves or restores one waits for its job
// first. Deferred requests are single slot numbers, with -1 for none, which UpdateNewTexture takes
// up when it is called.
int precalc_colors[3][256];
std::atomic<int> UploadTextureDeferred{-1}, UploadTextureDeferred2{-1};
std::atomic<int> UploadTextureBumpDeferred{-1}, UploadTextureBumpDeferred2{-1};
std::atomic<int> SLOT_PNG_COPIES{0};

// Fills the three tables once; threads that arrive during the fill wait until it is finished. All
// three darken midtones more than highlights: for v = 128 they give 16, 32 and 64.
void PrecalcGlowColors() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int v = 0; v < 256; v++) {
            float f = (float)v / 255.0f;
            precalc_colors[0][v] = (int)((f * f) * (f * f) * 255.0f);
            precalc_colors[1][v] = (int)((float)v * (float)v * (float)v / 65536.0f);
            precalc_colors[2][v] = (int)((float)v * (float)v / 256.0f);
        }
    });
}

// Modes 1 and 2 take the shared table of that number, and mode 3 reads one gain per channel out of
// `value`. Any other mode gives null, which MakeGlowTexture takes as the sign to duplicate the
// plain texture. The result is malloc'd and belongs to the caller.
unsigned char* OverglowTexture(const unsigned char* pixels, int w, int h, int value, int mode) {
    if (mode < 1 || mode > 3 || !pixels || w < 1 || h < 1) return nullptr;
    PrecalcGlowColors();
    // Per-channel tables; mode 3 builds its own on every call (loader threads remap at once).
    unsigned char t[3][256];
    for (int v = 0; v < 256; v++)
        for (int c = 0; c < 3; c++) {
            if (mode == 3) {
                // Four bits per channel, the lowest for the first byte of the pixel, in quarters:
                // 4 leaves the channel as it is. With value 0x842 a pixel of 200, 200, 200 has
                // gains 2, 4 and 8 and becomes 100, 200 and 255, the last cut down from 400.
                int gain = (value >> (4 * c)) & 15;
                int x = (v * gain) >> 2;
                t[c][v] = (unsigned char)(x > 255 ? 255 : x);
            } else {
                t[c][v] = (unsigned char)(precalc_colors[mode][v] & 0xFF);
            }
        }
    // Widened before the multiplication, so that the count of a very large image does not overflow
    // an int.
    size_t n = (size_t)w * h;
    unsigned char* out = static_cast<unsigned char*>(malloc(n * 4));
    if (!out) return nullptr;
    for (size_t i = 0; i < n; i++) {
        out[4 * i] = t[0][pixels[4 * i]];
        out[4 * i + 1] = t[1][pixels[4 * i + 1]];
        out[4 * i + 2] = t[2][pixels[4 * i + 2]];
        // Alpha is copied unmapped: the glow keeps the outline of the texture.
        out[4 * i + 3] = pixels[4 * i + 3];
    }
    return out;
}

unsigned char* OverglowTexture(const IMAGE_DATAS* image, int value, int mode) {
    return image ? OverglowTexture(image->data, image->X, image->Y, value, mode) : nullptr;
}

// Sums the texels of the halved levels and stops as soon as one side reaches 1, so 4 x 4 gives 16
// + 4 = 20, and an image one texel wide or high gives 0. The result is in texels; GetTexturesUsage
// multiplies by the bytes of each.
double mipmapmem(int w, int h) {
    double total = 0;
    while (w > 1 && h > 1) {
        total += (double)w * h;
        w /= 2;
        h /= 2;
    }
    return total;
}

// Digest of what the encoder will store: without alpha, two images that differ in their alpha
// bytes alone get the same digest. It must ignore the same bytes as samePixels, or equal images
// would not be found.
uint64_t SlotPixelsDigest(const unsigned char* pixels, int w, int h, bool alpha) {
    const size_t n = (size_t)w * h;
    if (alpha) return ArrayDigest(pixels, 4 * n);
    // Each pixel's alpha byte set before it is hashed, a cached stretch at a time.
    constexpr size_t STRETCH = 4096;
    uint32_t set[STRETCH];
    ArrayPrint print;
    for (size_t i = 0; i < n; i += STRETCH) {
        const size_t m = std::min(STRETCH, n - i);
        std::memcpy(set, pixels + 4 * i, 4 * m);
        // The mask reaches the fourth byte of the pixel because the word is read little-endian.
        for (size_t k = 0; k < m; k++) set[k] |= 0xFF000000u;
        // The last stretch may be short: 5000 pixels are added as 4096 and then 904.
        print.add(set, 4 * m);
    }
    return print.digest();
}

namespace {

// What one block of the encoder was made from; `ending` is its 8 bytes before IEND (the Adler-32
// of the rows and the IDAT's CRC), so that a later block at the same address is told apart.
struct SlotPNGPrint {
    // Only compared with the address a slot holds now, never read through: the block may have been
    // freed since the print was kept.
    const unsigned char* png = nullptr;
    int32_t length = 0;
    int32_t width = 0, height = 0;
    bool alpha = false;
    int filter = 0;
    uint64_t pixels = 0;
    uint64_t ending = 0;
};

std::mutex printsMutex;  // the encoder runs on the compression workers too
std::array<SlotPNGPrint, SLOT_PNG_PRINTS> prints;
// Next entry to overwrite; read and written under printsMutex, like the ring itself.
size_t nextPrint = 0;

uint64_t endingOf(const unsigned char* png, int32_t length) {
    uint64_t e = 0;
    // 57 bytes is the shortest PNG with one IDAT: 8 of signature, 25 of IHDR, 12 around an empty
    // IDAT and 12 of IEND. The 8 bytes before IEND therefore start 20 from the end; a shorter
    // block gives 0 instead of a read before its start.
    if (length >= 57) std::memcpy(&e, png + length - 20, 8);
    return e;
}

// Puts the print in the ring over the oldest one. It takes printsMutex itself, so it must not be
// called with that mutex held.
void keepPrint(const unsigned char* png, int32_t length, int w, int h, bool alpha, int filter, uint64_t pixels) {
    std::lock_guard<std::mutex> hold(printsMutex);
    prints[nextPrint] = {png, length, w, h, alpha, filter, pixels, endingOf(png, length)};
    nextPrint = (nextPrint + 1) % prints.size();
}

// Encodes into a malloc'd block that passes to the caller, and keeps its print. `digest` must be
// that of these same pixels and alpha setting, since later lookups rely on it. On failure it
// returns null and leaves *length as the caller set it.
unsigned char* encodePrinted(const unsigned char* pixels, int w, int h, bool alpha, int filter, uint64_t digest,
                             int* length) {
    IMAGE_DATAS im;
    // The const is cast away only to fit the field of IMAGE_DATAS.
    im.data = const_cast<unsigned char*>(pixels);
    im.X = w;
    im.Y = h;
    im.Alpha = alpha ? 1 : 0;
    im.Grey = 0;
    // The scratch of twice the raw size does not hold a tiny image's chunks: take the bound.
    size_t room = (size_t)w * h * 8;
    size_t bound = PNG_ENCODED_BOUND(w, h, alpha ? 4 : 3);
    // A 1 x 1 image would get 8 bytes of room, no more than the PNG signature alone.
    if (room < bound) room = bound;
    // Encoded where it stays, then shrunk: a cleared scratch and a copy out of it took a fifth of
    // the encoding of a large texture.
    char* out = static_cast<char*>(malloc(room));
    if (!out) return nullptr;
    int n = 0;
    if (alpha) COMPRESS_PNG_ALPHA(&im, filter, out, &n);
    else COMPRESS_PNG(&im, filter, out, &n);
    if (n <= 0) {
        free(out);
        return nullptr;
    }
    char* shrunk = static_cast<char*>(realloc(out, (size_t)n));
    *length = n;
    // A failed realloc leaves the old block valid, so the larger one is kept. The print has to be
    // made after this step, as shrinking may move the block and prints are matched by address.
    unsigned char* png = reinterpret_cast<unsigned char*>(shrunk ? shrunk : out);
    keepPrint(png, n, w, h, alpha, filter, digest);
    return png;
}

}  // namespace

namespace {

// The w x h RGBA pixels at p and q as the encoder reads them: every byte with alpha, without it
// red, green and blue alone. A stretch at a time, which the compiler takes in vectors.
bool samePixels(const unsigned char* p, const unsigned char* q, int w, int h, bool alpha) {
    const size_t n = (size_t)w * h;
    // With alpha each of the four bytes counts, so the whole block is compared at once.
    if (alpha) return std::memcmp(p, q, 4 * n) == 0;
    constexpr size_t STRETCH = 4096;
    for (size_t i = 0; i < n; i += STRETCH) {
        const size_t m = std::min(STRETCH, n - i);
        uint32_t apart = 0;
        for (size_t k = 0; k < m; k++) {
            uint32_t a, b;
            std::memcpy(&a, p + 4 * (i + k), 4);
            std::memcpy(&b, q + 4 * (i + k), 4);
            // Gathers the differing bits of the whole stretch, with no early exit inside it; the
            // test comes once per stretch.
            apart |= a ^ b;
        }
        // Drops the alpha byte, the high one of a little-endian word: pixels that differ only
        // there still count as the same.
        if (apart & 0x00FFFFFFu) return false;
    }
    return true;
}

}  // namespace

// Looks for a slot in the `n` scenes whose PNG was made from the same image with the same
// settings, and returns a copy of it; failing that, it encodes. Null scenes are skipped. The
// caller owns the result either way, and a null result comes with *length at 0.
unsigned char* EncodedSlotPNG(ZOR* const* scenes, int n, const unsigned char* pixels, int w, int h, bool alpha,
                              int filter, int* length) {
    *length = 0;
    if (!pixels || w < 1 || h < 1) return nullptr;
    const uint64_t digest = SlotPixelsDigest(pixels, w, h, alpha);
    {
        // Held through the search, the comparison and the copy, so that the ring does not change
        // while `p` refers into it.
        std::lock_guard<std::mutex> hold(printsMutex);
        for (const SlotPNGPrint& p : prints) {
            if (!p.png || p.width != w || p.height != h || p.alpha != alpha || p.filter != filter || p.pixels != digest)
                continue;
            for (int k = 0; k < n; k++) {
                ZOR* z = scenes[k];
                for (int s = 0; z && s < SCENE_TEXTURES; s++) {
                    // A pending job may still be writing the slot's PNG fields, so the slot is
                    // passed over rather than waited for; at worst the image is encoded again.
                    if (z->CompressionPending[s].load(std::memory_order_acquire)) continue;
                    const InfoTexture& t = z->Textures[s];
                    // Address and size alone could match a new block that malloc placed where a
                    // freed one was; the ending bytes are read from the slot's present block to
                    // tell them apart.
                    if (!t.used || t.png != p.png || t.pngSize != p.length || endingOf(t.png, t.pngSize) != p.ending) continue;
                    // The digest tells that the block was made from pixels as the slot's are now; the
                    // pixels are compared all the same, as pixels made to meet another image's digest
                    // are easily found: only the slot's own image, bit for bit, takes its block.
                    if (!t.pixels || t.width != w || t.height != h || !samePixels(t.pixels, pixels, w, h, alpha)) continue;
                    unsigned char* copy = static_cast<unsigned char*>(malloc((size_t)p.length));
                    if (!copy) return nullptr;
                    std::memcpy(copy, t.png, (size_t)p.length);
                    *length = p.length;
                    SLOT_PNG_COPIES.fetch_add(1, std::memory_order_relaxed);
                    // The copy gets its own print, so it can serve later requests even after the
                    // first block is freed. The new entry is built in full before it is assigned,
                    // which matters when it replaces `p` itself.
                    prints[nextPrint] = {copy, p.length, w, h, alpha, filter, digest, p.ending};
                    nextPrint = (nextPrint + 1) % prints.size();
                    return copy;
                }
            }
        }
    }
    // Called after the lock is released: keepPrint locks the same mutex, which is not recursive.
    return encodePrinted(pixels, w, h, alpha, filter, digest, length);
}

// Encodes without looking for an existing block, but still leaves a print, so EncodedSlotPNG can
// copy this result once a slot holds it.
unsigned char* EncodeSlotPNG(const unsigned char* pixels, int w, int h, bool alpha, int filter, int* length) {
    *length = 0;
    if (!pixels || w < 1 || h < 1) return nullptr;
    return encodePrinted(pixels, w, h, alpha, filter, SlotPixelsDigest(pixels, w, h, alpha), length);
}

// ---------------------------------------------------------------------------- slots

int ZOR::GetIndexTextureNotUsed() {
    // Gives the lowest free index and reserves nothing: two calls with no fill between them return
    // the same slot.
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (Textures[s].used == 0) return s;
    return -1;  // every slot is used: callers refuse to fill one
}

// Waits for the slot's compression job and joins its thread, so nothing else writes the slot.
static void WaitCompression(ZOR* z, int s) {
    // The flag is awaited first and the thread joined after it, which leaves the thread object
    // free to take another job. It must not run on the slot's own worker, which would then wait
    // for itself.
    while (z->CompressionPending[s].load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (z->CompressionThreads[s].joinable()) z->CompressionThreads[s].join();
}

// Replaces the slot's texture with a copy of `pixels`, four bytes each, and encodes it on the
// calling thread. `pixels` must not be the slot's own buffer, because that is freed before the
// copy is made.
void ZOR::InitTexture(int slot, const unsigned char* pixels, int w, int h) {
    if (slot < 0 || slot >= SCENE_TEXTURES || !pixels || w < 1 || h < 1) return;
    WaitCompression(this, slot);
    InfoTexture& t = Textures[slot];
    // A free slot's pointers are null, or pixels kept by a raw-retention mode: the slot's own.
    free(t.pixels);
    free(t.pixels512);
    free(t.jp2);
    free(t.png);
    t.pixels = t.pixels512 = t.jp2 = t.png = nullptr;
    t.jp2Size = t.pngSize = 0;
    t.used = 1;
    t.alpha = 1;
    t.opacity = 100;
    t.glowMode = 0;
    t.glowValue = 0;
    t.width = w;
    t.height = h;
    size_t n = (size_t)w * h * 4;
    t.pixels = static_cast<unsigned char*>(malloc(n));
    memcpy(t.pixels, pixels, n);
    FullSizeTexturePixels[slot] = nullptr;
    int len = 0;
    t.png = EncodeSlotPNG(t.pixels, w, h, true, 0, &len);
    t.pngSize = len;
    // Nothing is sent to RenderDevice here; the slot is only flagged as changed.
    TextureUpdate[slot] = 1;
}

// Heights take one byte per pixel, against four for a texture. As in InitTexture, `heights` must
// not point into the slot's own buffer, which is freed first.
void ZOR::InitBump(int slot, const unsigned char* heights, int w, int h) {
    if (slot < 0 || slot >= SCENE_TEXTURES || !heights || w < 1 || h < 1) return;
    InfoTexture& b = Bumps[slot];
    free(b.pixels);
    free(b.jp2);
    free(b.png);
    b.pixels = nullptr;
    b.png = b.jp2 = nullptr;
    b.pngSize = b.jp2Size = 0;
    b.used = 1;
    size_t n = (size_t)w * h;
    b.pixels = static_cast<unsigned char*>(malloc(n));
    memcpy(b.pixels, heights, n);
    b.width = w;
    b.height = h;
    BumpUpdate[slot] = 1;
}

// Frees the texture half of a slot (pixels only in raw-retention mode 0) and releases its
// colour, glow and lit textures; clearStatus for FreeTexture.
static void ReleaseTextureHalf(ZOR* z, int s, bool clearStatus) {
    // Has to come before the frees: the job may still be using or writing these buffers.
    WaitCompression(z, s);
    InfoTexture& t = z->Textures[s];
    free(t.png);
    free(t.jp2);
    // With another retention mode the pixels outlive the slot's use; InitTexture or UploadTexture
    // frees them when the slot is filled again.
    if (z->RawRetention == 0) {
        free(t.pixels);
        t.pixels = nullptr;
    }
    free(t.pixels512);
    free(t.glowPixels);  // owned by the slot until its upload
    z->FullSizeTexturePixels[s] = nullptr;
    t.png = t.jp2 = t.pixels512 = t.glowPixels = nullptr;
    t.pngSize = t.jp2Size = 0;
    t.used = 0;
    t.generated = 0;
    if (clearStatus) t.status = 0;
    // The records are released even when no device exists; only the device copies depend on it.
    if (z->RenderDevice) {
        z->RenderDevice->FreeTexture(s);
        z->RenderDevice->FreeTexture(TEXTURE_GLOW + s);
        if (z->LitCopies) z->RenderDevice->FreeTexture(TEXTURE_LIT + s);
    }
}

static void ReleaseBumpHalf(ZOR* z, int s, bool clearStatus) {
    InfoTexture& b = z->Bumps[s];
    // Same retention rule as for the texture half; the kept heights are freed by the next InitBump
    // or CompleteBumpMap.
    if (z->RawRetention == 0) {
        free(b.pixels);
        b.pixels = nullptr;
    }
    free(b.pixels512);
    free(b.png);
    free(b.jp2);
    free(b.normalMap);
    b.pixels512 = b.png = b.jp2 = b.normalMap = nullptr;
    b.pngSize = b.jp2Size = 0;
    z->FullSizeBumpPixels[s] = nullptr;
    b.used = 0;
    if (clearStatus) b.status = 0;
    if (z->RenderDevice) {
        z->RenderDevice->FreeTexture(TEXTURE_BUMP + s);
        z->RenderDevice->FreeTexture(TEXTURE_RELIEF + s);
        z->RenderDevice->FreeTexture(TEXTURE_HORIZON + s);
    }
}

void ZOR::EraseTexture(int slot) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    if (Textures[slot].used == 1) ReleaseTextureHalf(this, slot, false);
    // A backup covers both halves, so the saved bump goes with the saved texture.
    FreeBackupTexture(slot);
    Textures[slot].used = 0;
}

void ZOR::EraseBump(int slot) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    if (Bumps[slot].used == 1) ReleaseBumpHalf(this, slot, false);
    FreeBackupTexture(slot);
    Bumps[slot].used = 0;
}

// Releases both halves even if they are not in use, and resets their status, which EraseTexture
// and EraseBump leave alone.
void ZOR::FreeTexture(int slot) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    ReleaseTextureHalf(this, slot, true);
    ReleaseBumpHalf(this, slot, true);
    FreeBackupTexture(slot);
}

// Drops the device copies alone: records, pixels and PNG stay, so the textures can be created
// again from them.
void ZOR::FreeRenderSideTexture(int slot) {
    if (!RenderDevice || slot < 0 || slot >= SCENE_TEXTURES) return;
    RenderDevice->FreeTexture(slot);
    RenderDevice->FreeTexture(TEXTURE_GLOW + slot);
    if (LitCopies) RenderDevice->FreeTexture(TEXTURE_LIT + slot);
    RenderDevice->FreeTexture(TEXTURE_BUMP + slot);
    RenderDevice->FreeTexture(TEXTURE_RELIEF + slot);
    RenderDevice->FreeTexture(TEXTURE_HORIZON + slot);
}

// ---------------------------------------------------------------------------- backups

static void ZeroRecord(InfoTexture& t) { memset(static_cast<void*>(&t), 0, sizeof(t)); }

static unsigned char* CopyBytes(const unsigned char* src, size_t n) {
    if (!src || n == 0) return nullptr;
    unsigned char* d = static_cast<unsigned char*>(malloc(n));
    memcpy(d, src, n);
    return d;
}

// Frees the saved buffers and zeroes both records, so a second call finds `used` at 0 and does
// nothing more.
void ZOR::FreeBackupTexture(int slot) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    for (InfoTexture* b : {&BackupTextures[slot], &BackupBumps[slot]}) {
        if (b->used) {
            free(b->pixels);
            free(b->png);
            free(b->jp2);
        }
        ZeroRecord(*b);
    }
}

void ZOR::FreeBackupTextures() {
    for (int s = 0; s < SCENE_TEXTURES; s++) FreeBackupTexture(s);
}

// Zeroes the records without freeing anything, so it is only for records that own no buffers;
// FreeBackupTextures is the one that releases them.
void ZOR::InitBackupTextures() {
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        ZeroRecord(BackupTextures[s]);
        ZeroRecord(BackupBumps[s]);
    }
}

// A backup of a half that was not in use is marked used = 2: giving it back empties the half, so
// that the undo of a command that made a bump map (or a texture) drops it again. The slot's
// derived copies (reduced image, glow copy, prepared normal map) are never kept: they belong to
// the slot as it is, and a reload makes them again.
static void FreeHalf(InfoTexture& h) {
    free(h.pixels);
    free(h.png);
    free(h.jp2);
    h.pixels = h.png = h.jp2 = nullptr;
    h.pngSize = h.jp2Size = 0;
}

// Makes a deep copy, so slot and backup can be freed independently. An earlier backup is freed
// first; only the latest save is kept.
static void SaveOne(InfoTexture& slot, InfoTexture& backup, int bytesPerPixel) {
    if (backup.used) FreeHalf(backup);
    if (slot.used != 1) {
        ZeroRecord(backup);
        backup.used = 2;
        return;
    }
    // Copies the pointers along with the plain fields; each one must then be cleared or replaced
    // below, or two records would own the same buffer.
    backup = slot;
    backup.pixels512 = backup.glowPixels = backup.normalMap = nullptr;
    backup.png = slot.png ? CopyBytes(slot.png, (size_t)slot.pngSize) : nullptr;
    backup.jp2 = slot.jp2 ? CopyBytes(slot.jp2, (size_t)slot.jp2Size) : nullptr;
    // The size follows from the slot's dimensions: a 16 x 16 texture copies 1024 bytes, a bump map
    // of that size 256.
    backup.pixels = slot.pixels ? CopyBytes(slot.pixels, (size_t)slot.width * slot.height * bytesPerPixel) : nullptr;
}

// Moves the backup into the slot instead of copying it. With `used` at 0 nothing was saved and the
// slot stays untouched.
static void LoadOne(InfoTexture& slot, InfoTexture& backup) {
    if (backup.used == 1 || backup.used == 2) {
        FreeHalf(slot);
        free(slot.pixels512);
        free(slot.glowPixels);
        free(slot.normalMap);
        slot.pixels512 = slot.glowPixels = slot.normalMap = nullptr;
        if (backup.used == 1) {
            slot = backup;
        } else {
            slot.used = 0;
            slot.width = slot.height = 0;
        }
    }
    // Wipes the pointers without freeing them, because the slot owns those buffers now. A backup
    // can thus be restored only once per save.
    ZeroRecord(backup);
}

void ZOR::SaveBackupTexture(int slot) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    WaitCompression(this, slot);
    SaveOne(Textures[slot], BackupTextures[slot], 4);
    SaveOne(Bumps[slot], BackupBumps[slot], 1);
}

// Changes the records only; the textures on the device are not updated here.
void ZOR::LoadBackupTexture(int slot) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    WaitCompression(this, slot);
    LoadOne(Textures[slot], BackupTextures[slot]);
    LoadOne(Bumps[slot], BackupBumps[slot]);
}

// ---------------------------------------------------------------------------- uploads

void ZOR::UploadTexture(int slot, unsigned char* pixels, int w, int h) {
    if (slot < 0 || slot >= SCENE_TEXTURES || !pixels || w < 1 || h < 1) return;
    InfoTexture& t = Textures[slot];
    // Takes over `pixels`, which must come from malloc. Passing the buffer the slot already holds
    // is allowed, hence the test before the free.
    if (t.pixels != pixels) free(t.pixels);
    t.used = 1;
    t.width = w;
    t.height = h;
    t.pixels = pixels;
    if (!RenderDevice) return;
    size_t n = (size_t)w * h;
    unsigned char* glow = static_cast<unsigned char*>(malloc(n * 4));
    for (size_t i = 0; i < n; i++) {
        for (int c = 0; c < 3; c++) {
            double f = pixels[4 * i + c] / 255.0;
            // Fourth power of the channel, as in precalc_colors[0]: 128 becomes 16 while 255 stays
            // 255.
            glow[4 * i + c] = (unsigned char)(int)((f * f) * (f * f) * 255.0);
        }
        glow[4 * i + 3] = pixels[4 * i + 3];
    }
    RenderDevice->CreateTexture(slot, w, h, pixels, w, h, 1);
    if (Overglow) RenderDevice->CreateTexture(TEXTURE_GLOW + slot, w, h, glow, w, h, 0);
    free(glow);
}

// Needs a RenderDevice and a valid slot; neither is tested here, so callers check first.
void ZOR::MakeGlowTexture(int slot, const unsigned char* image, int w, int h) {
    InfoTexture& t = Textures[slot];
    unsigned char* glow = OverglowTexture(image, w, h, t.glowValue, t.glowMode);
    if (glow) {
        RenderDevice->CreateTexture(TEXTURE_GLOW + slot, w, h, glow, w, h, 1);
        free(glow);
    } else {
        // Reached with glowMode 0, where no remapped image is made: the glow texture is then the
        // same as the plain one.
        RenderDevice->DuplicateTexture(TEXTURE_GLOW + slot, slot);
    }
}

void ZOR::UpdateTextureFromRaw(int slot) {
    if (slot < 0 || slot >= SCENE_TEXTURES || !RenderDevice) return;
    InfoTexture& t = Textures[slot];
    if (!t.pixels || t.width <= 0 || t.height <= 0) return;
    // The old device textures are released before new ones are created under the same numbers.
    if (RenderDevice->IsActiveTexture(slot)) RenderDevice->FreeTexture(slot);
    if (RenderDevice->IsActiveTexture(TEXTURE_GLOW + slot)) RenderDevice->FreeTexture(TEXTURE_GLOW + slot);
    RenderDevice->CreateTexture(slot, t.width, t.height, t.pixels, t.width, t.height, 1);
    MakeGlowTexture(slot, t.pixels, t.width, t.height);
}

// Gives a flat bump map to each slot that has a texture but no bump, and leaves existing bumps
// alone.
void ZOR::CompleteBumpMap() {
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        if (!Textures[s].used || Bumps[s].used) continue;
        InfoTexture& b = Bumps[s];
        free(b.pixels);
        // 256 zero heights, one byte each, for the 16 x 16 size set below; the three numbers must
        // change together.
        b.pixels = static_cast<unsigned char*>(calloc(256, 1));
        b.used = 1;
        b.width = b.height = 16;
        free(b.png);
        free(b.jp2);
        b.png = b.jp2 = nullptr;
        b.pngSize = b.jp2Size = 0;
        CreateBumpMap(s, b.pixels, 16, 16);
    }
}

// Estimates bytes from the records, without asking the device. Mode 1 counts the full-size level
// alone, other modes the sum from mipmapmem.
double ZOR::GetTexturesUsage(int mode) {
    auto texels = [mode](const InfoTexture& t) {
        return mode == 1 ? (double)t.width * t.height : mipmapmem(t.width, t.height);
    };
    double total = 0;
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        const InfoTexture& t = Textures[s];
        // Four bytes per texel, doubled when a glow mode is set: a 256 x 256 texture in mode 1
        // counts 262144 bytes, or 524288 with glow.
        if (t.used) total += texels(t) * (t.glowMode ? 8 : 4);
    }
    const double relief = mode == 1 ? 8 : 4;
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        const InfoTexture& b = Bumps[s];
        if (LitCopies) {
            if (b.used) total += texels(b) * 4;
            // With LitCopies, used textures are counted a second time, but only when there are
            // vegetals.
            if (NbVegetals > 0 && Textures[s].used) total += texels(Textures[s]) * 4;
            if (Displacement && b.used) total += texels(b) * relief;
        } else if (b.used) {
            total += texels(b) * 4;
            if (Displacement) total += texels(b) * relief;
        }
    }
    return total;
}

// Returns once no slot is pending and the threads are joined. Each round stops at the first
// pending slot and starts again from slot 0 after 5 ms.
void ZOR::WaitThreads() {
    for (;;) {
        bool pending = false;
        for (int s = 0; s < SCENE_TEXTURES && !pending; s++)
            pending = CompressionPending[s].load(std::memory_order_acquire) != 0;
        if (!pending) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (std::thread& t : CompressionThreads)
        if (t.joinable()) t.join();
}

// ---------------------------------------------------------------------------- objects' slots

static void MarkSlots(CObject3D* obj, int marks[SCENE_TEXTURES], int value) {
    if (!obj) return;
    for (int f = 0; f < obj->nFaces; f++) {
        int n = obj->Faces[f].nT;
        // A face whose number lies outside the slots is skipped, so it cannot write past the
        // array.
        if (n >= 0 && n < SCENE_TEXTURES) marks[n] = value;
    }
}

void NTSTexturesObject(CObject3D* obj, int marks[SCENE_TEXTURES]) { MarkSlots(obj, marks, 1); }
void unNTSTexturesObject(CObject3D* obj, int marks[SCENE_TEXTURES]) { MarkSlots(obj, marks, 0); }

// Frees each used slot that the object's faces name through nT, even if other objects use it too;
// ClearTextureSelection is the one that spares shared slots.
void ClearTexturesObject(CObject3D* obj) {
    int marks[SCENE_TEXTURES] = {0};
    NTSTexturesObject(obj, marks);
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (marks[s] && Scene.Textures[s].used) Scene.FreeTexture(s);
}

void ClearTextureSelection() {
    ZOR& z = Scene;
    bool added = TOGGLE_ADDED != 0;
    CObject3D** objects = added ? z.AddedObjects : z.WorldObjects;
    int count = added ? z.NbAddedObjects : z.NbWorldObjects;
    int marks[SCENE_TEXTURES] = {0};
    auto chosen = [&](int i) { return TOGGLE_SELECTION ? WorldObjectSelected[i] != 0 : i == z.CurrentWorldObject; };
    for (int i = 0; i < count; i++)
        if (chosen(i)) NTSTexturesObject(objects[i], marks);
    // Must follow the marking loop: if chosen object A uses slots 3 and 5 and another object in
    // the list uses 5, both are marked, then 5 is unmarked and only 3 is freed.
    for (int i = 0; i < count; i++)
        if (!chosen(i)) unNTSTexturesObject(objects[i], marks);
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (marks[s] && z.Textures[s].used) z.FreeTexture(s);
}

bool isThereAnObjectWithNT(int slot) {
    ZOR& z = Scene;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        for (int f = 0; o && f < o->nFaces; f++)
            if (o->Faces[f].nT == slot) return true;
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        // nT2 counts only when the object has SecondTexture set.
        for (int f = 0; o && f < o->nFaces; f++)
            if (o->Faces[f].nT == slot || (o->Rare->SecondTexture && o->Faces[f].nT2 == slot)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------- deferred uploads

static void ServeTexture(ZOR& z, std::atomic<int>& request) {
    int s = request.load(std::memory_order_acquire);
    if (s < 0) return;
    // Cleared before the work, so a request posted during the work stays for the next call. A slot
    // without pixels uses up its request too.
    request.store(-1, std::memory_order_release);
    if (s >= SCENE_TEXTURES) return;
    InfoTexture& t = z.Textures[s];
    if (!t.pixels || t.width < 1 || t.height < 1) return;
    // The job must be over before t.png is freed and replaced below.
    WaitCompression(&z, s);
    int len = 0;
    unsigned char* png = EncodeSlotPNG(t.pixels, t.width, t.height, true, 2, &len);
    // If encoding fails, the slot keeps the PNG it had, and the upload still goes ahead.
    if (png) {
        free(t.png);
        t.png = png;
        t.pngSize = len;
    }
    if (z.RenderDevice) {
        z.RenderDevice->CreateTexture(s, t.width, t.height, t.pixels, t.width, t.height, 1);
        if (z.Overglow) z.MakeGlowTexture(s, t.pixels, t.width, t.height);
    }
    if (TOGGLE_SHOWTEXTURES && InitTRenderTextures) NBRE_TEXTURES_TRENDER = InitTRenderTextures();
}

static void ServeBump(ZOR& z, std::atomic<int>& request) {
    int s = request.load(std::memory_order_acquire);
    if (s < 0) return;
    request.store(-1, std::memory_order_release);
    if (s >= SCENE_TEXTURES) return;
    InfoTexture& b = z.Bumps[s];
    // Only the slot number travels in the request, so the heights and size used are those in the
    // record at this moment.
    z.CreateBumpMap(s, b.pixels, b.width, b.height);
}

// Each request variable holds one slot: posting 7 and then 9 to the same one before this call
// serves only 9. The second pair lets another texture and another bump wait at the same time.
void UpdateNewTexture() {
    ServeTextureFills();
    ServeTexture(Scene, UploadTextureDeferred);
    ServeBump(Scene, UploadTextureBumpDeferred);
    ServeTexture(Scene, UploadTextureDeferred2);
    ServeBump(Scene, UploadTextureBumpDeferred2);
}
