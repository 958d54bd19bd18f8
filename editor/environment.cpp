#include "editor/environment.h"

#include "editor/globals.h"
#include "image/dispatch.h"
#include "image/image.h"
#include "image/jpeg2000.h"
#include "image/png.h"
#include "render/3d_api_base.h"
#include "softrender/raytrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

char* ptr_enviro = nullptr;
char* ptr_enviro_glow = nullptr;
bool ENVWaitForDecode = false;

namespace {

constexpr int TEXTURE_IMAGE = 1100, TEXTURE_GLOW = 1101;

// Where the decode thread stores its two pointers.
struct EnvTargets {
    char** image = nullptr;
    char** glow = nullptr;
};
EnvTargets STDATJP2;
std::thread decodeThread;
// What the start-up decode made: written by its thread before env_jp2_active becomes 1, read by
// the hand-over after it sees 1.
struct Decoded {
    char* image = nullptr;
    char* glow = nullptr;
    int width = 0, height = 0;
};
Decoded startUp;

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
    probe.width = (unsigned)img.X;
    probe.height = (unsigned)img.Y;
}

bool decoded(const IMAGE_DATAS& img) { return img.data && img.X > 0 && img.Y > 0 && !img.Grey; }

void JP2ENV_thread(EnvTargets targets) {
    std::vector<unsigned char> bytes(FILE_env_jp2, FILE_env_jp2 + SIZE_env_jp2);
    IMAGE_DATAS img = {nullptr, 0, 0, 0, 0};
    READ_JPEG2000(bytes.data(), (unsigned)bytes.size(), &img, 0);
    if (decoded(img)) {
        // The probe is the main thread's (the raytracer reads it at any time): the hand-over
        // points it at the glow copy.
        startUp = {(char*)img.data, ENVGlowCopy(img.data, img.X, img.Y), img.X, img.Y};
        *targets.image = startUp.image;
        *targets.glow = startUp.glow;
        env_jp2_active.store(1, std::memory_order_release);
    } else {
        std::free(img.data);
        std::fprintf(stderr, "kestomar: the built-in environment does not decode\n");
    }
}

}  // namespace

char* ENVGlowCopy(const unsigned char* pixels, int width, int height) {
    const size_t n = (size_t)width * (size_t)height;
    // The channels through a table: the start-up's copy is of 2048 x 2048 pixels.
    unsigned char cube[256];
    for (unsigned v = 0; v < 256; v++) cube[v] = (unsigned char)((v * v * v) >> 16);
    unsigned char* g = (unsigned char*)std::malloc(n * 4);
    if (!g) return nullptr;
    for (size_t i = 0; i < 4 * n; i += 4) {
        g[i] = cube[pixels[i]];
        g[i + 1] = cube[pixels[i + 1]];
        g[i + 2] = cube[pixels[i + 2]];
        g[i + 3] = 255;
    }
    return (char*)g;
}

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

void ENVLoadTexture2(int, int, char** image, char** glow) {
    ENVJoin();
    env_jp2_active.store(0, std::memory_order_release);
    STDATJP2.image = image;
    STDATJP2.glow = glow;
    decodeThread = std::thread(JP2ENV_thread, STDATJP2);
}

void ENVJoin() {
    if (decodeThread.joinable()) decodeThread.join();
}

void ENVRelease() {
    ENVJoin();
    std::free(ptr_enviro);
    std::free(ptr_enviro_glow);
    ptr_enviro = ptr_enviro_glow = nullptr;
    probe = RayProbe();
}

void ENVHandOver() {
    if (ENVWaitForDecode) ENVJoin();
    if (env_jp2_active.load(std::memory_order_acquire) != 1) return;
    // A script's load after the decode and before this frame has made its own textures and probe.
    if (STDATJP2.image && *STDATJP2.image == startUp.image) {
        C3DAPIBASE& R = Render;
        const int w = startUp.width, h = startUp.height;
        probe.pixels = (const unsigned char*)startUp.glow;
        probe.width = (unsigned)w;
        probe.height = (unsigned)h;
        R.SetTextureGroup("ENVIRO");
        R.CreateTexture(TEXTURE_IMAGE, w, h, (const unsigned char*)startUp.image, w, h, 0);
        R.CreateTexture(TEXTURE_GLOW, w, h, (const unsigned char*)startUp.glow, w, h, 0);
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
