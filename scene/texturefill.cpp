// Filling texture slots from files, memory and generators, with their PNG copies.
#include "scene/texturefill.h"

#include "core/files.h"
#include "core/framestate.h"
#include "image/bmp.h"
#include "image/dds.h"
#include "image/gif.h"
#include "image/image.h"
#include "image/jpeg.h"
#include "image/jpeg2000.h"
#include "image/lbm.h"
#include "image/pcx.h"
#include "image/png.h"
#include "image/resample.h"
#include "image/tga.h"
#include "image/tiff.h"
#include "render/3d_api_base.h"
#include "scene/textureslots.h"

#include <chrono>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include <thread>

// Turns an image source into a filled slot of Scene: RGBA pixels are read or built, a PNG copy is
// made, the opacity is applied and the result goes to the render device. File loaders read first,
// then release the slot, make the copy, store the buffer and end in GetTextureRaw; the
// checkerboard and the white square store just a PNG and let GetTexture decode it into pixels. A
// worker may make the copy, so the slot's pending flag and thread must be waited on before its PNG
// is touched again. Uploads need the thread with the GL context; fills on other threads queue
// theirs until ServeTextureFills runs.
int MULTITHREADCOMPRESSTEXTURE = 0;
int RCH = 80, GCH = 33, BCH = 57;
int texture_zero_init = 0;

namespace {

constexpr int MAX_COMPRESSION_JOBS = 17;

// One PNG encoding handed to a worker. The worker owns the job and its pixels and frees both; slot
// and flag point into Scene and must outlive it.
struct COMPRESSPNG_job {
    InfoTexture* slot;
    unsigned char* pixels;  // the job's own copy
    int width, height, alpha;
    std::atomic<int>* flag;
};

bool ValidSlot(int slot) { return slot >= 0 && slot < SCENE_TEXTURES; }

// Blocks until the slot's worker has published its PNG. The acquire load pairs with the worker's
// release store, so png and pngSize are complete once the flag reads 0.
void WaitSlotJob(int slot) {
    ZOR& z = Scene;
    while (z.CompressionPending[slot].load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::microseconds(1000));
    // The join is short, as after clearing its flag the worker just deletes its job. It is still
    // needed: assigning a new std::thread over a joinable one ends the program.
    if (z.CompressionThreads[slot].joinable()) z.CompressionThreads[slot].join();
}

// Releasing a slot before a fill: its pixels and both copies go; the slot is then in use.
void ReleaseSlot(int slot) {
    // The wait comes first because a running job frees and replaces t.png itself; freeing it here
    // at the same time would free it twice.
    WaitSlotJob(slot);
    InfoTexture& t = Scene.Textures[slot];
    free(t.pixels);
    free(t.jp2);
    free(t.png);
    t.pixels = t.jp2 = t.png = nullptr;
    t.pngSize = t.jp2Size = 0;
    t.used = 1;
}

// The slot's pixels take the image's buffer.
void StoreImage(int slot, IMAGE_DATAS* im) {
    // Ownership passes to the slot without freeing what it held, so callers release the old pixels
    // beforehand and must not free im->data afterwards.
    InfoTexture& t = Scene.Textures[slot];
    t.pixels = im->data;
    t.width = im->X;
    t.height = im->Y;
}

bool Usable(const IMAGE_DATAS& im) { return im.data && im.X > 0 && im.Y > 0; }

// The reader's image, when it made one from the file (no substitute, no empty record).
bool ReadProduced(int kind, const char* path, IMAGE_DATAS* im) {
    *im = {nullptr, 0, 0, 0, 0};
    // Cleared before reading, so that the report examined below belongs to this file and not to an
    // earlier one.
    IMAGE_ClearReport();
    bool ok = true;
    switch (kind) {
        case 'P': READ_PNG(path, im, 0); break;
        case 'J': READ_JPEG2000(path, im, 0); break;
        case 'B': READ_BMP(path, im, 0); break;
        case 'T': READ_TIFF(path, im, 0); break;
        case 'D': ok = READ_DDS(path, im, 0) == 1; break;
        case 'G': READ_JPEG(path, im, 0); break;
        case 'L': READ_LBM(path, im, 0); break;
        case 'X': READ_PCX(path, im, 0); break;
        case 'F': ok = READ_GIF(path, im, 0) == 0; break;
        case 'A': READ_TGA(path, im, 0); break;
    }
    int report = IMAGE_LastReport().kind;
    // Having pixels is not enough: a report other than IMAGE_FINE or IMAGE_CUT rejects the image
    // too. On rejection the buffer is freed here, so the caller has nothing to release.
    ok = ok && Usable(*im) && (report == IMAGE_FINE || report == IMAGE_CUT);
    if (!ok) {
        free(im->data);
        im->data = nullptr;
    }
    return ok;
}

int LoadCommon(int kind, int slot, const char* path, int opacity, int mode, int g1, int g2, int g3) {
    if (!ValidSlot(slot) || !path) return -1;
    IMAGE_DATAS im;
    // Reading into a local image before ReleaseSlot is what keeps the slot's old content when the
    // file gives nothing.
    if (!ReadProduced(kind, path, &im)) return -1;
    ReleaseSlot(slot);
    if (kind == 'A') ExpandGrey(&im);  // TGA: before resampling
    RESAMPLEIMG(&im);
    ExpandGrey(&im);
    // The PNG copy is made before GetTextureRaw, which may overwrite the alpha bytes with the
    // opacity. Stored the other way round, the copy would carry the opacity baked into its pixels.
    CompressTextureRAW(slot, &im);
    StoreImage(slot, &im);
    GetTextureRaw(slot, opacity, mode, g1, g2, g3, im.Alpha);
    return 0;
}

// Replaces the slot's PNG at once, on the calling thread. The image stays the caller's, and no job
// may be running for the slot, since a worker writes the same two fields.
void SetSlotPNG(InfoTexture& t, IMAGE_DATAS* im, bool alpha, int filter) {
    int len = 0;
    unsigned char* png = EncodeSlotPNG(im->data, im->X, im->Y, alpha, filter, &len);
    free(t.png);
    t.png = png;
    t.pngSize = len;
}

void COMPRESSPNG_thread(COMPRESSPNG_job* job) {
    int len = 0;
    unsigned char* png = EncodeSlotPNG(job->pixels, job->width, job->height, job->alpha != 0,
                                       job->alpha ? 0 : 2, &len);
    free(job->slot->png);
    job->slot->png = png;
    job->slot->pngSize = len;
    free(job->pixels);
    // Release order makes the new png and pngSize visible to whoever sees the 0. Cleared any
    // earlier, a waiting fill could free the PNG while it is being replaced.
    job->flag->store(0, std::memory_order_release);  // the last act on shared data
    delete job;
}

// Uploads a worker's fills asked for, served by the thread of the GL context (UpdateNewTexture).
std::mutex pendingMutex;
std::vector<std::pair<int, bool>> pendingUploads;  // slot, transparent

// Sends the slot's current pixels to the render device, replacing the texture of the same number.
// Without a device the slot keeps its pixels and no texture is made.
void Upload(int slot, bool transparent) {
    ZOR& z = Scene;
    InfoTexture& t = z.Textures[slot];
    C3DAPIBASE* R = z.RenderDevice;
    if (R && !GLContextCurrent()) {
        // The slot's pixels are complete: the frame makes its textures.
        std::lock_guard<std::mutex> hold(pendingMutex);
        // Just the slot number and the flag are queued, so the later upload uses the pixels the
        // slot holds by then. A slot queued twice is uploaded twice.
        pendingUploads.emplace_back(slot, transparent);
        return;
    }
    if (R && t.pixels && t.width > 0 && t.height > 0) {
        if (R->IsActiveTexture(slot)) R->FreeTexture(slot);
        R->CreateTexture(slot, t.width, t.height, t.pixels, t.width, t.height, transparent ? 1 : 0);
        // The glow texture is built from the same pixels under its own number, TEXTURE_GLOW +
        // slot, and is freed first like the colour one.
        if (z.Overglow) {
            if (R->IsActiveTexture(TEXTURE_GLOW + slot)) R->FreeTexture(TEXTURE_GLOW + slot);
            z.MakeGlowTexture(slot, t.pixels, t.width, t.height);
        }
    }
    if (TOGGLE_SHOWTEXTURES && InitTRenderTextures) NBRE_TEXTURES_TRENDER = InitTRenderTextures();
}

void StoreSettings(InfoTexture& t, int opacity, int mode, int g1, int g2, int g3) {
    t.opacity = (uint8_t)opacity;
    t.glowMode = (uint8_t)mode;
    // Packs three gains of four bits each: 15, 4 and 2 give 15 + 64 + 512 = 591. A gain above 15
    // would spill into the next one's bits.
    t.glowValue = (uint16_t)(g1 + 16 * g2 + 256 * g3);
}

void SetAlphaBytes(InfoTexture& t, int a) {
    if (!t.pixels) return;
    size_t n = (size_t)t.width * t.height;
    // A pixel at a time as a little-endian word, alpha its high byte: the compiler's vector loop
    // (byte by byte it took a millisecond of two 1024 x 1024 textures).
    const uint32_t alpha = (uint32_t)(unsigned char)a << 24;
    for (size_t i = 0; i < n; i++) {
        uint32_t p;
        memcpy(&p, t.pixels + 4 * i, 4);
        p = (p & 0x00FFFFFFu) | alpha;
        memcpy(t.pixels + 4 * i, &p, 4);
    }
}

// Tells which channel is strictly the largest: 1 red, 2 green, 3 blue. A tie for the top gives 0,
// as with 50, 50, 10.
int Dominant(int r, int g, int b) {
    if (b > r && b > g) return 3;
    if (g > r && g > b) return 2;
    if (r > g && r > b) return 1;
    return 0;
}

}  // namespace

// Makes the PNG from the image as it is now, and does not take its buffer. With workers on it
// returns while the encoding may still run, so t.png must not be read before WaitSlotJob.
void CompressTextureRAW(int slot, IMAGE_DATAS* image) {
    if (!ValidSlot(slot) || !image || !Usable(*image)) return;
    ZOR& z = Scene;
    InfoTexture& t = z.Textures[slot];
    if (!MULTITHREADCOMPRESSTEXTURE) {
        WaitSlotJob(slot);
        SetSlotPNG(t, image, image->Alpha != 0, 2);
        return;
    }
    WaitSlotJob(slot);
    // The limit counts pending jobs over every slot, so with 17 running the caller sleeps in steps
    // of a millisecond until one ends.
    for (;;) {
        int sum = 0;
        for (int s = 0; s < SCENE_TEXTURES; s++) sum += z.CompressionPending[s].load(std::memory_order_acquire);
        if (sum < MAX_COMPRESSION_JOBS) break;
        std::this_thread::sleep_for(std::chrono::microseconds(1000));
    }
    // Set before the thread starts. Set afterwards, it could overwrite the 0 of a job that had
    // already finished, and every later wait on this slot would loop forever.
    z.CompressionPending[slot].store(1, std::memory_order_release);
    size_t n = (size_t)image->X * image->Y * 4;
    COMPRESSPNG_job* job = new COMPRESSPNG_job{&t, static_cast<unsigned char*>(malloc(n)), image->X, image->Y,
                                               image->Alpha, &z.CompressionPending[slot]};
    // The worker needs its own copy because the caller goes on to store the image in the slot,
    // where its alpha bytes may be rewritten during the encoding.
    memcpy(job->pixels, image->data, n);
    z.CompressionThreads[slot] = std::thread(COMPRESSPNG_thread, job);
}

void SetCompressTexture(int on) { MULTITHREADCOMPRESSTEXTURE = on; }

void ServeTextureFills() {
    std::vector<std::pair<int, bool>> asked;
    {
        std::lock_guard<std::mutex> hold(pendingMutex);
        // The list is taken out under the lock and served after it is released, since Upload may
        // lock pendingMutex itself, and a std::mutex cannot be locked twice by one thread.
        asked.swap(pendingUploads);
    }
    for (const auto& a : asked) Upload(a.first, a.second);
}

// Works on t.pixels and leaves the PNG alone, which is why it needs no wait for the slot's job. A
// nonzero alpha keeps the pixels' own alpha bytes.
void GetTextureRaw(int slot, int opacity, int mode, int g1, int g2, int g3, int alpha) {
    if (!ValidSlot(slot)) return;
    InfoTexture& t = Scene.Textures[slot];
    // Percent to byte, rounded down: 100 gives 255, and 50 gives 12750 / 100 = 127.
    const int a = opacity * 255 / 100;
    if (!alpha) SetAlphaBytes(t, a);
    t.alpha = (uint8_t)(alpha ? 1 : 0);
    StoreSettings(t, opacity, mode, g1, g2, g3);
    Upload(slot, opacity != 100 || alpha);
}

void GetTexture(int slot, int opacity, int mode, int g1, int g2, int g3, bool forceAlpha) {
    if (!ValidSlot(slot)) return;
    InfoTexture& t = Scene.Textures[slot];
    // The PNG about to be decoded may still be in a worker's hands.
    WaitSlotJob(slot);
    const int a = opacity * 255 / 100;
    IMAGE_DATAS im = {nullptr, 0, 0, 0, 0};
    bool decoded = false;
    if (t.png) {
        decoded = _READ_PNG_FROM_MEM((const char*)t.png, t.pngSize, &im, 6, a) == 1 && Usable(im);
    } else if (t.jp2) {
        READ_JPEG2000(t.jp2, (unsigned int)t.jp2Size, &im, 6, a);
        decoded = Usable(im);
        ExpandGrey(&im);
    } else if (t.pixels) {
        // Here im merely borrows the slot's own buffer, so decoded stays false and nothing is
        // freed below. Alpha is set to 1, which keeps the pixels' alpha bytes unless forceAlpha is
        // given.
        im = {t.pixels, t.width, t.height, 1, 0};
    }
    if (decoded) {
        // The old pixels are freed only once the new ones are known to be usable.
        free(t.pixels);
        StoreImage(slot, &im);
    } else if (im.data != t.pixels) {
        // A copy that does not decode leaves the slot's image as it was.
        free(im.data);
        im = {t.pixels, t.width, t.height, t.alpha, 0};
    }
    if (!t.pixels) return;
    // An image with its own alpha keeps it, and the opacity is then just stored with the slot;
    // forceAlpha writes the opacity over it.
    if (!im.Alpha || forceAlpha) SetAlphaBytes(t, a);
    t.alpha = (uint8_t)(im.Alpha ? 1 : 0);
    StoreSettings(t, opacity, mode, g1, g2, g3);
    Upload(slot, opacity != 100 || im.Alpha);
}

void GetTexture(int slot, int opacity, int mode, int g1, int g2, int g3) {
    GetTexture(slot, opacity, mode, g1, g2, g3, false);
}

void GetTextureAlpha(int slot, int opacity, int mode, int g1, int g2, int g3) {
    GetTexture(slot, opacity, mode, g1, g2, g3, true);
}

int LoadTexture(int slot, const char* path, int opacity, int mode, int g1, int g2, int g3) {
    if (!ValidSlot(slot) || !path) return -1;
    IMAGE_DATAS im;
    if (!ReadProduced('P', path, &im)) return -1;
    if (!im.Grey) {
        // The common way (the reader gave RGBA).
        ReleaseSlot(slot);
        RESAMPLEIMG(&im);
        CompressTextureRAW(slot, &im);
        StoreImage(slot, &im);
        GetTextureRaw(slot, opacity, mode, g1, g2, g3, im.Alpha);
        return 0;
    }
    // Grey images have their PNG made at once, without alpha, whatever the worker setting, and
    // take their alpha bytes from the opacity.
    ReleaseSlot(slot);
    ExpandGrey(&im);
    RESAMPLEIMG(&im);
    SetSlotPNG(Scene.Textures[slot], &im, false, 2);
    StoreImage(slot, &im);
    GetTextureRaw(slot, opacity, mode, g1, g2, g3, 0);
    return 0;
}

// In these loaders the letter picks the reader in ReadProduced; 'A' also makes LoadCommon expand
// grey before resampling.
int LoadTextureJP2(int s, const char* p, int o, int m, int a, int b, int c) { return LoadCommon('J', s, p, o, m, a, b, c); }
int LoadTextureBMP(int s, const char* p, int o, int m, int a, int b, int c) { return LoadCommon('B', s, p, o, m, a, b, c); }
int LoadTextureTIF(int s, const char* p, int o, int m, int a, int b, int c) { return LoadCommon('T', s, p, o, m, a, b, c); }
int LoadTextureDDS(int s, const char* p, int o, int m, int a, int b, int c) { return LoadCommon('D', s, p, o, m, a, b, c); }
int LoadTextureJPG(int s, const char* p, int o, int m, int a, int b, int c) { return LoadCommon('G', s, p, o, m, a, b, c); }
int LoadTextureLBM(int s, const char* p, int o, int m, int a, int b, int c) { return LoadCommon('L', s, p, o, m, a, b, c); }
int LoadTexturePCX(int s, const char* p, int o, int m, int a, int b, int c) { return LoadCommon('X', s, p, o, m, a, b, c); }
int LoadTextureGIF(int s, const char* p, int o, int m, int a, int b, int c) { return LoadCommon('F', s, p, o, m, a, b, c); }
int LoadTextureTGA(int s, const char* p, int o, int m, int a, int b, int c) { return LoadCommon('A', s, p, o, m, a, b, c); }

int LoadTextureIM(int slot, IMAGE_DATAS* image, int opacity, int mode, int g1, int g2, int g3) {
    return LoadTextureIMFrom(nullptr, 0, slot, image, opacity, mode, g1, g2, g3);
}

int LoadTextureIMFrom(ZOR* const* scenes, int nScenes, int slot, IMAGE_DATAS* image, int opacity, int mode, int g1,
                      int g2, int g3) {
    // Grey images are refused because the copy below counts four bytes for each pixel.
    if (!ValidSlot(slot) || !image || !Usable(*image) || image->Grey) return -1;
    ReleaseSlot(slot);
    InfoTexture& t = Scene.Textures[slot];
    // The search for an existing copy is made just when workers are off. ReleaseSlot has set t.png
    // to null, so the direct assignment loses no buffer.
    if (nScenes > 0 && !MULTITHREADCOMPRESSTEXTURE) {
        // CompressTextureRAW's copy, taken from a slot that holds it when one does.
        int len = 0;
        t.png = EncodedSlotPNG(scenes, nScenes, image->data, image->X, image->Y, image->Alpha != 0, 2, &len);
        t.pngSize = len;
    } else {
        CompressTextureRAW(slot, image);
    }
    size_t n = (size_t)image->X * image->Y * 4;
    t.pixels = static_cast<unsigned char*>(malloc(n));
    memcpy(t.pixels, image->data, n);
    t.width = image->X;
    t.height = image->Y;
    GetTextureRaw(slot, opacity, mode, g1, g2, g3, image->Alpha);
    return 0;
}

int LoadTexturePTR(int slot, const unsigned char* pixels, int width, int height, int opacity, int mode, int g1,
                   int g2, int g3) {
    if (!ValidSlot(slot) || !pixels || width < 1 || height < 1) return -1;
    // The slot is released before the caller's pixels are copied, so they must not be the slot's
    // own buffer.
    ReleaseSlot(slot);
    size_t n = (size_t)width * height * 4;
    IMAGE_DATAS im = {static_cast<unsigned char*>(malloc(n)), width, height, 1, 0};
    memcpy(im.data, pixels, n);
    RESAMPLEIMG(&im);
    CompressTextureRAW(slot, &im);
    StoreImage(slot, &im);
    // Alpha 1 keeps the caller's alpha bytes; the opacity is stored but not written into the
    // pixels.
    GetTextureRaw(slot, opacity, mode, g1, g2, g3, 1);
    return 0;
}

int LoadCheckBoardTexture(int slot, const char*, int opacity, int mode, int g1, int g2, int g3) {
    if (!ValidSlot(slot)) return -1;
    ReleaseSlot(slot);
    IMAGE_DATAS im = {static_cast<unsigned char*>(malloc(256 * 256 * 4)), 256, 256, 0, 0};
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            // The factor is 2 or 3 by square, and as each base is at most 84 the product stays
            // within 252 and fits a byte. The starting 80, 33, 57 gives squares of 160, 66, 114
            // and 240, 99, 171.
            int f = 2 + ((x / 32 + y / 32) % 2);
            unsigned char* p = im.data + 4 * (y * 256 + x);
            p[0] = (unsigned char)(f * RCH);
            p[1] = (unsigned char)(f * GCH);
            p[2] = (unsigned char)(f * BCH);
            p[3] = 255;
        }
    // Picks the next checkerboard's colour, each channel below 85. From 80, 33, 57: r is (33 + 26
    // + 37) % 85 = 11 and g is (11 + 57 + 7) % 85 = 75, with b random.
    int r = (GCH + RCH / 3 + 37) % 85;
    int g = (r + BCH + 7) % 85;
    int b = rand() % 85;
    // If the new colour has the same strongest channel as the last, its channels are rotated,
    // which moves the maximum elsewhere so that successive boards differ in hue. From 80, 33, 57,
    // red led and 11, 75, b cannot be led by red, so it is kept as it is.
    if (Dominant(r, g, b) == Dominant(RCH, GCH, BCH)) {
        RCH = g;
        GCH = b;
        BCH = r;
    } else {
        RCH = r;
        GCH = g;
        BCH = b;
    }
    SetSlotPNG(Scene.Textures[slot], &im, false, 2);
    free(im.data);
    // ReleaseSlot left the slot without pixels; GetTexture decodes the PNG just made into a buffer
    // of the slot's own.
    GetTexture(slot, opacity, mode, g1, g2, g3, false);
    return 0;
}

int InitTextureZero(int slot, int size) {
    // The upper limit also bounds the memory: 16384 x 16384 x 4 is 1 GiB for the pixels.
    if (!ValidSlot(slot) || size < 1 || size > 16384) return -1;
    ReleaseSlot(slot);
    size_t n = (size_t)size * size * 4;
    IMAGE_DATAS im = {static_cast<unsigned char*>(malloc(n)), size, size, 0, 0};
    memset(im.data, 255, n);
    InfoTexture& t = Scene.Textures[slot];
    SetSlotPNG(t, &im, false, 2);
    free(im.data);
    t.width = t.height = size;
    t.generated = 1;
    GetTexture(slot, 100, 0, 0, 0, 0, false);
    if (slot == 0) texture_zero_init = 1;
    return 0;
}

void UpdateTextureAfterPaintingOrPaste(int slot) {
    if (!ValidSlot(slot)) return;
    ZOR& z = Scene;
    InfoTexture& t = z.Textures[slot];
    if (t.used && t.pixels) {
        // A job from an earlier fill could otherwise finish after this and put its PNG of the
        // unpainted image over the new one.
        WaitSlotJob(slot);
        IMAGE_DATAS im = {t.pixels, t.width, t.height, 1, 0};
        SetSlotPNG(t, &im, true, 2);
        // Alpha 1 keeps the painted alpha bytes. The slot's opacity returns to 100 and its glow
        // mode and gains to 0.
        GetTextureRaw(slot, 100, 0, 0, 0, 0, 1);
    }
    // The bump map of the same number is handled on its own, even when the slot has no colour
    // pixels. It is rebuilt from its pixels, and its PNG is dropped rather than encoded again.
    InfoTexture& b = z.Bumps[slot];
    if (b.used) {
        z.CreateBumpMap(slot, b.pixels, b.width, b.height);
        free(b.png);
        b.png = nullptr;
        b.pngSize = 0;
    }
}

int AddTexture(const char* path, int opacity, int mode, int g1, int g2, int g3) {
    if (!path) return -1;
    // Finding a slot does not reserve it: used is set by the loader's ReleaseSlot, so a file that
    // cannot be read leaves the slot free.
    int slot = Scene.GetIndexTextureNotUsed();
    if (slot < 0) return -1;  // every slot is used: nothing is loaded
    if (strcmp(path, "BLENDER") == 0) return LoadCheckBoardTexture(slot, path, opacity, mode, g1, g2, g3) == 0 ? slot : -1;
    const char* e = getExt(path);
    std::string ext = e ? e : "";
    // Case is ignored in extensions, so "jPg" is taken as "JPG". The cast matters because toupper
    // is undefined for negative char values. An unlisted or missing extension goes to the PNG
    // loader.
    for (char& c : ext) c = (char)toupper((unsigned char)c);
    int r;
    if (ext == "TGA") r = LoadTextureTGA(slot, path, opacity, mode, g1, g2, g3);
    else if (ext == "JP2" || ext == "J2K") r = LoadTextureJP2(slot, path, opacity, mode, g1, g2, g3);
    else if (ext == "TIFF" || ext == "TIF") r = LoadTextureTIF(slot, path, opacity, mode, g1, g2, g3);
    else if (ext == "JPG" || ext == "JPEG") r = LoadTextureJPG(slot, path, opacity, mode, g1, g2, g3);
    else if (ext == "PCX") r = LoadTexturePCX(slot, path, opacity, mode, g1, g2, g3);
    else if (ext == "LBM") r = LoadTextureLBM(slot, path, opacity, mode, g1, g2, g3);
    else if (ext == "DDS") r = LoadTextureDDS(slot, path, opacity, mode, g1, g2, g3);
    else if (ext == "BMP") r = LoadTextureBMP(slot, path, opacity, mode, g1, g2, g3);
    else if (ext == "GIF") r = LoadTextureGIF(slot, path, opacity, mode, g1, g2, g3);
    else r = LoadTexture(slot, path, opacity, mode, g1, g2, g3);
    return r == 0 ? slot : -1;
}

void BumpMapZero(int slot) {
    if (ValidSlot(slot)) Scene.BumpMapVoid(slot);
}

// Changes nothing, so two calls with no fill between them give the same slot.
int GetNumTexture() {
    for (int s = 0; s < 256; s++)
        if (!Scene.Textures[s].used) return s;
    return -1;
}
