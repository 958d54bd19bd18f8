#include "editor/environment.h"

#include "core/usercache.h"
#include "editor/globals.h"
#include "image/dispatch.h"
#include "image/image.h"
#include "image/jpeg2000.h"
#include "image/png.h"
#include "render/3d_api_base.h"
#include "softrender/raytrace.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

char* ptr_enviro = nullptr;
bool ENVWaitForDecode = false;

namespace {

constexpr int TEXTURE_IMAGE = 1100, TEXTURE_GLOW = 1101;

// Where the decode thread stores the image.
char** STDATJP2 = nullptr;
std::thread decodeThread;
// A headless run's decode, left to its first wait (ENVJoin): a run that never draws never
// decodes.
bool decodePending = false;
// The start-up image's glow copy, made at its first read (the probe's first ray, texture 1101's
// first bind): a start that renders nothing and never draws the sky does not make it. The image
// stays its owner's (ptr_enviro) while this is read.
class GlowOfStartUp : public ProbePixelsMaker {
public:
    GlowOfStartUp(const unsigned char* image, int width, int height) : image(image), width(width), height(height) {}
    ~GlowOfStartUp() override { std::free(glow); }

private:
    const unsigned char* make() const override {
        glow = ENVGlowCopy(image, width, height);
        return (const unsigned char*)glow;
    }
    mutable char* glow = nullptr;  // written once, under the maker's once
    const unsigned char* const image;
    const int width, height;
};

// What the start-up decode made: written by its thread before env_jp2_active becomes 1, read by
// the hand-over after it sees 1.
struct StartUp {
    char* image = nullptr;
    std::shared_ptr<const GlowOfStartUp> glow;
    int width = 0, height = 0;
};
StartUp startUp;
// The start-up's decode as the hand-over found it: a new decode (ENVLoadTexture2) or the end
// (ENVRelease) makes it another, after which the hand-over's textures that were never drawn are
// not made from it (its blocks may be gone). Main thread.
int startUpGeneration = 0;

void undecodable(const char* name) {
    std::fprintf(stderr, "kestomar: the environment '%s' does not read or decode; the previous one stays\n",
                 name ? name : "");
}

// Stores a decoded image and a new glow copy (a script's load: the probe shows the image).
void publish(IMAGE_DATAS& img, char** image, char** glow) {
    char* g = ENVGlowCopy(img.data, img.X, img.Y);
    *image = (char*)img.data;
    *glow = g;
    probe.pixels = img.data;
    probe.maker = nullptr;
    probe.width = (unsigned)img.X;
    probe.height = (unsigned)img.Y;
}

bool decoded(const IMAGE_DATAS& img) { return img.data && img.X > 0 && img.Y > 0 && !img.Grey; }

// The decoded built-in environment is kept in the user's cache folder: its decode was a quarter
// of a start's work. The record's key: "KENV", version 1, the JPEG 2000 file's length (32-bit)
// and hash (64-bit); a record that does not match is decoded again and rewritten.
constexpr uint32_t CACHE_VERSION = 1;
constexpr size_t CACHE_KEY = 4 + 4 + 4 + 8;
const char* const CACHE_NAME = "environment.rgba";

void cacheKey(uint64_t hash, unsigned char* key) {
    std::memcpy(key, "KENV", 4);
    CachePut32(key + 4, CACHE_VERSION);
    CachePut32(key + 8, (uint32_t)SIZE_env_jp2);
    CachePut64(key + 12, hash);
}

// The cached pixels of the file of `hash`, or false (img untouched).
bool readCache(uint64_t hash, IMAGE_DATAS& img) {
    unsigned char key[CACHE_KEY];
    cacheKey(hash, key);
    int32_t w = 0, h = 0;
    unsigned char* pixels = MapCachedPicture(CACHE_NAME, key, sizeof key, 8192, 8192, &w, &h);
    if (!pixels) return false;
    img = {pixels, w, h, 0, 0};
    return true;
}

void writeCache(uint64_t hash, const IMAGE_DATAS& img) {
    unsigned char key[CACHE_KEY];
    cacheKey(hash, key);
    WriteCachedPicture(CACHE_NAME, key, sizeof key, img.data, img.X, img.Y);
}

void JP2ENV_thread(char** target) {
    const uint64_t hash = CacheHash(FILE_env_jp2, (size_t)SIZE_env_jp2);
    IMAGE_DATAS img = {nullptr, 0, 0, 0, 0};
    if (!readCache(hash, img)) {
        std::vector<unsigned char> bytes(FILE_env_jp2, FILE_env_jp2 + SIZE_env_jp2);
        READ_JPEG2000(bytes.data(), (unsigned)bytes.size(), &img, 0);
        if (decoded(img)) writeCache(hash, img);
    }
    if (decoded(img)) {
        // The probe is the main thread's (the raytracer reads it at any time): the hand-over
        // points it at the glow copy.
        startUp = {(char*)img.data, std::make_shared<const GlowOfStartUp>(img.data, img.X, img.Y), img.X, img.Y};
        *target = startUp.image;
        env_jp2_active.store(1, std::memory_order_release);
    } else {
        std::free(img.data);
        std::fprintf(stderr, "kestomar: the built-in environment does not decode\n");
    }
}

}  // namespace

int ENVLoadTexture(int, const char* path, int, char** image, char** glow) {
    ENVJoin();  // the start-up's decode writes the same globals
    IMAGE_DATAS img = {nullptr, 0, 0, 0, 0};
    READ_IMG(path, &img, 0);
    if (!decoded(img)) {
        std::free(img.data);
        undecodable(path);
        return 0;
    }
    publish(img, image, glow);
    return 1;
}

int ENVLoadTextureMem(int, const char* name, int, char** image, char** glow, const char* data, int size) {
    ENVJoin();
    IMAGE_DATAS img = {nullptr, 0, 0, 0, 0};
    if (!data || size <= 0) {
        undecodable(name);
        return 0;
    }
    if (FileExtension(name, "JP2") || FileExtension(name, "J2K")) {
        std::vector<unsigned char> bytes((const unsigned char*)data, (const unsigned char*)data + size);
        READ_JPEG2000(bytes.data(), (unsigned)bytes.size(), &img, 0);
    } else if (FileExtension(name, "PNG")) {
        if (!_READ_PNG_FROM_MEM(data, size, &img, 0, 255)) {
            std::free(img.data);
            img.data = nullptr;
        }
    } else {
        std::fprintf(stderr, "kestomar: the environment '%s' has no JP2, J2K or PNG extension; the previous one stays\n",
                     name ? name : "");
        return 0;
    }
    if (!decoded(img)) {
        std::free(img.data);
        undecodable(name);
        return 0;
    }
    publish(img, image, glow);
    return 1;
}

void ENVLoadTexture2(int, int, char** image) {
    decodePending = false;  // a decode not started yet is replaced by this one
    ENVJoin();
    startUpGeneration++;
    env_jp2_active.store(0, std::memory_order_release);
    STDATJP2 = image;
    if (ENVWaitForDecode) decodePending = true;
    else decodeThread = std::thread(JP2ENV_thread, STDATJP2);
}

namespace {

// The blocks of a script's last environment (the textures were made from them; the probe shows
// the image), freed by the next script load, the restore and the end.
struct Decoded {
    char* image = nullptr;
    char* glow = nullptr;
    int width = 0, height = 0;
};
Decoded scriptEnv;

void freeScriptEnv() {
    std::free(scriptEnv.image);
    std::free(scriptEnv.glow);
    scriptEnv = Decoded();
}

void makeTextures(const char* image, const unsigned char* glow, int width, int height) {
    C3DAPIBASE& R = Render;
    R.FreeTexture(TEXTURE_IMAGE);
    R.FreeTexture(TEXTURE_GLOW);
    if (!image || !glow) return;
    R.SetTextureGroup("ENVIRO");
    R.CreateTexture(TEXTURE_IMAGE, width, height, (const unsigned char*)image, width, height, 0);
    R.CreateTexture(TEXTURE_GLOW, width, height, glow, width, height, 0);
    R.SetTextureGroup(nullptr);
}

// The probe showing the start-up's glow copy (made at its first read).
void probeStartUp() {
    probe.pixels = nullptr;
    probe.maker = startUp.glow;
    probe.width = (unsigned)(startUp.glow ? startUp.width : 0);
    probe.height = (unsigned)(startUp.glow ? startUp.height : 0);
}

}  // namespace

bool ENVScriptLoad(const char* path, const char* name, const char* data, int size) {
    // The start-up's textures first, so that its hand-over cannot replace the script's later.
    ENVJoin();
    ENVHandOver();
    Decoded d;
    const int ok = data ? ENVLoadTextureMem(1024, name, 128, &d.image, &d.glow, data, size)
                        : ENVLoadTexture(1024, path, 128, &d.image, &d.glow);
    if (!ok) return false;
    d.width = (int)probe.width;
    d.height = (int)probe.height;
    makeTextures(d.image, (const unsigned char*)d.glow, d.width, d.height);
    freeScriptEnv();
    scriptEnv = d;
    return true;
}

void ENVScriptRestore() {
    ENVJoin();
    ENVHandOver();
    probeStartUp();
    makeTextures(startUp.image, startUp.glow ? startUp.glow->pixels() : nullptr, startUp.width, startUp.height);
    freeScriptEnv();
}

namespace {

// The hand-over's two textures are made when a draw first binds one (the sky dome of a play, a
// script's probe or effect): an editing run never draws them, and making them with their mipmaps
// was a fifth of a start. Part 0 the image, part 1 its glow copy.
class StartUpPixels : public CTextureSource {
public:
    StartUpPixels(const StartUp& d, int generation) : decoded(d), generation(generation) {}
    // The decoded image and its glow copy live until the next decode or the end, which change
    // the generation.
    const unsigned char* view(int part) const override {
        if (generation != startUpGeneration) return nullptr;
        return part == 0 ? (const unsigned char*)decoded.image : decoded.glow ? decoded.glow->pixels() : nullptr;
    }
    unsigned char* pixels(int part) const override {
        const unsigned char* from = view(part);
        if (!from) return nullptr;
        const size_t n = (size_t)decoded.width * (size_t)decoded.height * 4;
        unsigned char* copy = (unsigned char*)std::malloc(n);
        if (copy) std::memcpy(copy, from, n);
        return copy;
    }

private:
    const StartUp decoded;
    const int generation;
};

}  // namespace

void ENVJoin() {
    if (decodeThread.joinable()) decodeThread.join();
    if (decodePending) {
        decodePending = false;
        JP2ENV_thread(STDATJP2);
    }
}

void ENVRelease() {
    decodePending = false;  // never needed: not decoded
    ENVJoin();
    startUpGeneration++;
    freeScriptEnv();
    probe = RayProbe();
    startUp = StartUp();
    FreeCachedPicture(ptr_enviro);
    ptr_enviro = nullptr;
}

void ENVHandOver() {
    if (ENVWaitForDecode) ENVJoin();
    if (env_jp2_active.load(std::memory_order_acquire) != 1) return;
    // A script's load after the decode and before this frame has made its own textures and probe.
    if (STDATJP2 && *STDATJP2 == startUp.image) {
        C3DAPIBASE& R = Render;
        const int w = startUp.width, h = startUp.height;
        probeStartUp();
        const auto source = std::make_shared<const StartUpPixels>(startUp, startUpGeneration);
        R.SetTextureGroup("ENVIRO");
        R.CreateTextureLater(TEXTURE_IMAGE, w, h, source, 0, w, h, 0);
        R.CreateTextureLater(TEXTURE_GLOW, w, h, source, 1, w, h, 0);
        R.SetTextureGroup(nullptr);
    }
    env_jp2_active.store(2, std::memory_order_release);
}

void ENVPatch(char* dst, int dx, int dy, const char* src, int sx, int sy, int w, int h, int dstWidth, int,
              int srcWidth, int, int mode, int flip) {
    for (int i = 0; i < w; i++)
        for (int k = 0; k < h; k++) {
            const int x = mode == 1 ? sx + w - 1 - i : sx + i;
            const int y = flip == 1 ? sy + h - 1 - k : sy + k;
            std::memcpy(dst + 4 * ((size_t)(dy + k) * dstWidth + dx + i), src + 4 * ((size_t)y * srcWidth + x), 4);
        }
}
