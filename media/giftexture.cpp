/*
 * Keeps decoded GIFs in the slots of animated_gif and copies their frames into the textures and
 * bump maps of the current scene. A script fills a slot with loadGIF, asks numframeGIF which frame
 * a time falls on, and passes that number to a frame function. For textures, ShowFrame and
 * MapFrame do the work: they look up slot and texture through Checked, write the pixels under
 * VideoTextureMutex and set TextureUpdate. The frame functions return the delay of the frame, so a
 * script can time the next one.
 */
#include "media/giftexture.h"

#include "media/framemap.h"
#include "media/modsong.h"
#include "media/movie.h"
#include "media/soundbank.h"
#include "media/videotexture.h"

#include "image/gif.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "script/runtime_error.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

GIF_FRAMES* animated_gif[GIF_SLOTS];

static bool SlotValid(int nv) { return nv >= 0 && nv < GIF_SLOTS; }

int loadGIF(int nv, const char* fname) {
    // A filled slot is refused rather than replaced: freeGIF has to come first.
    if (!SlotValid(nv) || animated_gif[nv]) return -1;
    unsigned char* inside = nullptr;
    int size = 0;
    char path[1024];
    int where = ResolveScriptFile("loadGIF", fname, &inside, &size, path);
    if (where == FILE_INSIDE) {
        animated_gif[nv] = READ_MULTIPLEGIFMEM(inside, (unsigned long)size);
    } else if (where == FILE_MISSING) {
        return ScriptRuntimeError("loadGIF", "Error reading file.");
    } else {
        unsigned char* data = ReadWholeFile(path, &size);
        if (!data) return ScriptRuntimeError("loadGIF", "Error reading file.");
        animated_gif[nv] = READ_MULTIPLEGIFMEM(data, (unsigned long)size);
        // The block read from disk is freed once decoded; the one found inside is left alone.
        free(data);
    }
    GIF_FRAMES* g = animated_gif[nv];
    if (!g) return -1;
    // Keeps later frame indexes within 1024 and sizes positive. freeGIF empties the slot again, so
    // it can be loaded anew.
    if (g->nb < 0 || g->nb > 1024 || g->width <= 0 || g->height <= 0) {
        freeGIF(nv);
        return -1;
    }
    return g->nb;
}

int freeGIF(int nv) {
    if (!SlotValid(nv)) return -1;
    GIF_FRAMES* g = animated_gif[nv];
    if (!g) return 0;
    // The limit of 1024 matters when loadGIF hands over a GIF it refuses for its count; a negative
    // count frees no frames.
    for (int i = 0; i < g->nb && i < 1024; i++) free(g->frames[i]);
    free(g);
    animated_gif[nv] = nullptr;
    return 0;
}

int freeAllGIFs() {
    for (int nv = 0; nv < GIF_SLOTS; nv++) freeGIF(nv);
    return 0;
}

// Works in milliseconds: time 60 is about 1000. With total 60 (600 ms) and delays 10, 20, 30, that
// wraps to 400, the running sums are 100, 300, 600, and frame 2 is returned.
int numframeGIF(int nv, float time) {
    if (!SlotValid(nv) || !animated_gif[nv]) return -1;
    GIF_FRAMES* g = animated_gif[nv];
    if (g->nb <= 0) return 0;
    float a = time * 16.6666f;
    float T = g->total * 10.0f;
    // Without a running time the wrap below would divide by zero.
    if (T <= 0) return 0;
    a = a - (float)(int)(a / T) * T;
    int sum = 0;
    for (int i = 0; i < g->nb; i++) {
        sum = (int)(sum + g->delays[i] * 10.0f);
        if (a < sum) return i;
    }
    return 0;
}

namespace {

// The GIF and the texture of a frame built-in, or null.
GIF_FRAMES* Checked(int nv, int ntex, InfoTexture** t) {
    ZOR* scene = ActualTextureScene;
    if (!scene || ntex < 0 || ntex >= SCENE_TEXTURES || !Render.IsActiveTexture(ntex)) return nullptr;
    if (!SlotValid(nv) || !animated_gif[nv]) return nullptr;
    *t = &scene->Textures[ntex];
    if ((*t)->width <= 0 || (*t)->height <= 0) return nullptr;
    return animated_gif[nv];
}

unsigned char* PixelsOf(InfoTexture* t, int bytesPerPixel) {
    // Allocated zeroed on first use; bytesPerPixel has no effect on a block that exists.
    if (!t->pixels) t->pixels = (unsigned char*)calloc((size_t)t->width * t->height, (size_t)bytesPerPixel);
    return t->pixels;
}

enum AlphaRule { OPAQUE, DARK, FIXED };

int ShowFrame(int nv, int ntex, int n, AlphaRule rule, float alpha) {
    InfoTexture* t;
    GIF_FRAMES* g = Checked(nv, ntex, &t);
    if (!g) return -1;
    size_t pixels = (size_t)t->width * t->height;
    std::lock_guard<std::mutex> lock(VideoTextureMutex);
    unsigned char* o = PixelsOf(t, 4);
    if (n < 0 || n >= g->nb || !g->frames[n]) {
        memset(o, 255, pixels * 4);
        ActualTextureScene->TextureUpdate[ntex] = 1;
        return 0;
    }
    ResampleBilinear(g->frames[n], g->width, g->height, o, t->width, t->height);
    float a = alpha < 0 ? 0.0f : (alpha > 1 ? 1.0f : alpha);
    // Whatever alpha the resampled frame had is overwritten here. A fixed alpha of 0.5 gives 127,
    // as the fraction is cut off.
    for (size_t i = 0; i < pixels; i++) {
        unsigned char* p = o + 4 * i;
        if (rule == OPAQUE) p[3] = 255;
        else if (rule == DARK) p[3] = (unsigned char)(int)(p[2] * 0.1f + (p[1] * 0.6f + p[0] * 0.3f));
        else p[3] = (unsigned char)(int)(a * 255);
    }
    ActualTextureScene->TextureUpdate[ntex] = 1;
    return g->delays[n];
}

int MapFrame(int nv, int ntex, int n, const CVector2* p, int dark, bool fractions) {
    InfoTexture* t;
    GIF_FRAMES* g = Checked(nv, ntex, &t);
    if (!g) return -1;
    // Here a bad n leaves the texture as it was, where ShowFrame turns it white.
    if (n < 0 || n >= g->nb || !g->frames[n]) return 0;
    int c[8];
    for (int i = 0; i < 4; i++) {
        float x = fractions ? p[i].x * t->width : p[i].x, y = fractions ? p[i].y * t->height : p[i].y;
        // Limited while still a float, since casting a float beyond the int range is undefined;
        // fmin also turns a NaN into 1,000,000.
        c[2 * i] = (int)std::fmax(-1e6f, std::fmin(1e6f, x));
        c[2 * i + 1] = (int)std::fmax(-1e6f, std::fmin(1e6f, y));
    }
    // img only borrows the frame's pixels; the slot still owns them.
    IMAGE_DATAS img = {g->frames[n], g->width, g->height, 1, 0};
    {
        std::lock_guard<std::mutex> lock(VideoTextureMutex);
        MappingFrame(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], PixelsOf(t, 4), t->width, t->height, &img,
                     dark == 1);
    }
    ActualTextureScene->TextureUpdate[ntex] = 1;
    return g->delays[n];
}

}  // namespace

int frameGIF(int nv, int ntex, int n) { return ShowFrame(nv, ntex, n, OPAQUE, 0); }
int frameAlphaDarkGIF(int nv, int ntex, int n) { return ShowFrame(nv, ntex, n, DARK, 0); }
int frameGIFAlpha(int nv, int ntex, int n, float alpha) { return ShowFrame(nv, ntex, n, FIXED, alpha); }

// Goes through a temporary RGBA copy because the resampled frame has four bytes a pixel and the
// bump map one. Grey is 3, 6 and 1 tenths of bytes 0, 1 and 2, so 255, 0, 0 gives 76.
int frameGIFBump(int nv, int ntex, int n) {
    ZOR* scene = ActualTextureScene;
    if (!scene || ntex < 0 || ntex >= SCENE_TEXTURES) return -1;
    InfoTexture* b = &scene->Bumps[ntex];
    if (!b->used || b->width <= 0 || b->height <= 0) return -1;
    if (!SlotValid(nv) || !animated_gif[nv]) return -1;
    GIF_FRAMES* g = animated_gif[nv];
    size_t pixels = (size_t)b->width * b->height;
    unsigned char* o = PixelsOf(b, 1);
    if (n < 0 || n >= g->nb || !g->frames[n]) {
        memset(o, 255, pixels);
        scene->BumpUpdate[ntex] = 1;
        return 0;
    }
    unsigned char* rgba = (unsigned char*)malloc(pixels * 4);
    ResampleBilinear(g->frames[n], g->width, g->height, rgba, b->width, b->height);
    for (size_t i = 0; i < pixels; i++) o[i] = (unsigned char)((3 * rgba[4 * i] + 6 * rgba[4 * i + 1] + rgba[4 * i + 2]) / 10);
    free(rgba);
    scene->BumpUpdate[ntex] = 1;
    return g->delays[n];
}

int frameGIFMap(int nv, int ntex, int n, CVector2 p1, CVector2 p2, CVector2 p3, CVector2 p4, int dark) {
    CVector2 p[4] = {p1, p2, p3, p4};
    return MapFrame(nv, ntex, n, p, dark, false);
}

int frameGIFMapFloats(int nv, int ntex, int n, CVector2 p1, CVector2 p2, CVector2 p3, CVector2 p4, int dark) {
    CVector2 p[4] = {p1, p2, p3, p4};
    return MapFrame(nv, ntex, n, p, dark, true);
}
