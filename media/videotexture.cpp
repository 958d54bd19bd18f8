/*
 * Puts decoded movie frames into the pixel buffers of the current scene's textures, using a cache
 * per video slot that holds frames of one size at a time. A frame built-in checks slot and
 * texture, then copies a cached frame, decodes it on the spot or starts a worker that fills both
 * cache and texture. Pixels are uploaded later through the scene's pending-update flag, or at once
 * through UpdateTextureDirect. VideoTextureMutex covers the pixel writes, while cache entries and
 * job flags are atomics. Mapping onto four corners bypasses the cache, and merging two textures is
 * left to a shader.
 */
#include "media/videotexture.h"

#include "media/framemap.h"
#include "media/movie.h"

#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "script/runtime_error.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

std::mutex VideoTextureMutex;
int mipmappingupdatetexturedirect = 0;

namespace {

// The texture slot of a frame built-in after the shared checks, or null.
InfoTexture* CheckedTexture(int nv, int ntex) {
    ZOR* scene = ActualTextureScene;
    if (!scene || ntex < 0 || ntex >= SCENE_TEXTURES || !Render.IsActiveTexture(ntex)) return nullptr;
    // Refusing a slot without frames also protects the callers, which take frame numbers modulo
    // this count.
    if (nv < 0 || nv >= VIDEO_SLOTS || nMOVIEIMAGES[nv] == 0) return nullptr;
    InfoTexture* t = &scene->Textures[ntex];
    return t->width > 0 && t->height > 0 ? t : nullptr;
}

// The buffer is made on first use, zeroed, at 4 bytes a pixel, and stays with the texture; callers
// do not free it.
unsigned char* PixelsOf(InfoTexture* t) {
    if (!t->pixels) t->pixels = (unsigned char*)calloc((size_t)t->width * t->height, 4);
    return t->pixels;
}

// The frame must already have the texture's size, since width * height * 4 bytes are read from it
// unchecked.
void CopyIntoTexture(InfoTexture* t, const unsigned char* frame) {
    std::lock_guard<std::mutex> lock(VideoTextureMutex);
    memcpy(PixelsOf(t), frame, (size_t)t->width * t->height * 4);
}

// The cache of slot nv keyed to W x H (reset when keyed to another size).
void KeyCache(int nv, int W, int H) {
    // One slot shown on textures of two sizes in turn is reset at each change, so its frames are
    // decoded again each time.
    FRAMEVIDEOCACHE& c = frameVideoCache[nv];
    if (c.width == W && c.height == H) return;
    ResetVideoCache(nv);
    c.width = W;
    c.height = H;
}

// Frame k decoded and brought to W x H (new buffer), or null when it does not decode.
unsigned char* DecodeAt(int nv, int k, int W, int H) {
    IMAGE_DATAS img;
    if (!DecodeMovieFrame(MOVIEBUFFER[nv], MOVIEBUFFERSIZE[nv], k, &img)) return nullptr;
    // At the right size the decoder's own buffer is handed on; otherwise it is freed after
    // resampling. Either way the caller owns one malloc block.
    if (img.X == W && img.Y == H) return img.data;
    unsigned char* out = (unsigned char*)malloc((size_t)W * H * 4);
    ResampleBilinear(img.data, img.X, img.Y, out, W, H);
    free(img.data);
    return out;
}

// Frame k of slot nv at W x H from the cache, decoded into it when missing; null when it does not
// decode.
unsigned char* FrameAt(int nv, int k, int W, int H) {
    // The returned frame belongs to the cache and must not be freed by the caller. A failed decode
    // stores nothing, so the next request tries again.
    KeyCache(nv, W, H);
    unsigned char* f = frameVideoCache[nv].frames[k].load();
    if (f) return f;
    WaitVideoJobs();  // a worker may be storing it
    f = frameVideoCache[nv].frames[k].load();
    if (f) return f;
    f = DecodeAt(nv, k, W, H);
    if (f) frameVideoCache[nv].frames[k].store(f);
    return f;
}

}  // namespace

void VIDEO_thread(VideoJob* job) {
    int nv = job->video, k = job->frame;
    unsigned char* f = DecodeAt(nv, k, job->width, job->height);
    if (f) {
        // The cache takes ownership of f and the frame it replaces is freed; f is still read below
        // for the texture copy.
        free(frameVideoCache[nv].frames[k].exchange(f));
        InfoTexture* t = &job->textureScene->Textures[job->texture];
        // The texture may have changed size since the job was started; the frame then goes to the
        // cache alone.
        if (t->width == job->width && t->height == job->height) {
            CopyIntoTexture(t, f);
            // Set after the copy with release order, so a thread that reads the flag with acquire
            // order also sees the new pixels.
            job->textureScene->TextureUpdate[job->texture].store(1, std::memory_order_release);
        }
    }
    // Cleared after a failed decode as well, or the frame would count as being decoded for good.
    frameVideoCache[nv].decoding[k].store(0, std::memory_order_release);
    // The slot number is saved because the job is deleted before its thread slot is cleared. That
    // clearing comes last, when the worker is done with job, cache and texture.
    int slot = job->jobSlot;
    delete job;
    VIDEO_th[slot].store(0, std::memory_order_release);
}

namespace {

// Starts a job that decodes frame k into the cache and the texture; nothing when a job is
// already decoding that frame.
void StartTextureJob(int nv, int k, int ntex, InfoTexture* t) {
    PixelsOf(t);  // the worker only copies into the buffer
    // Width and height are copied when the lambda is made, so the job keeps the size the cache was
    // keyed to. VIDEO_thread deletes the job.
    StartVideoJob(nv, k, [nv, k, ntex, W = t->width, H = t->height](int slot) {
        VideoJob* job = new VideoJob{ntex, nv, k, ntex, slot, W, H, 0, 0, ActualTextureScene};
        return std::thread(VIDEO_thread, job);
    });
}

}  // namespace

void UpdateTextureDirect(int ntex) {
    ZOR* scene = ActualTextureScene;
    if (!scene || ntex < 0 || ntex >= SCENE_TEXTURES) return;
    if (mipmappingupdatetexturedirect) {
        scene->UpdateTextureFromRaw(ntex);
        return;
    }
    InfoTexture& t = scene->Textures[ntex];
    if (!t.pixels) return;
    // The old texture is released first because the new one is created under the same index.
    if (Render.IsActiveTexture(ntex)) Render.FreeTexture(ntex);
    // Parameter 7 is 16 only around the creation and is left at 15, whatever it held before.
    Render.SetParams(7, 16);
    Render.CreateTexture(ntex, t.width, t.height, t.pixels, t.width, t.height, 1);
    Render.SetParams(7, 15);
}

int frameVideo(int nv, int ntex, int n) {
    InfoTexture* t = CheckedTexture(nv, ntex);
    if (!t) return -1;
    int k = MovieFrameNumber(n, nMOVIEIMAGES[nv]);
    FRAMEVIDEOCACHE& c = frameVideoCache[nv];
    // The cached size is compared first: a frame of another size would not fit the copy into the
    // texture.
    unsigned char* f = c.width == t->width && c.height == t->height ? c.frames[k].load() : nullptr;
    if (!f) {
        // The worker stores its frame without checking the cache's size, so the cache has to be
        // keyed before a job starts.
        KeyCache(nv, t->width, t->height);
        // While the slot's tag is 0, a missing frame is decoded on the calling thread, so the
        // texture has a picture at once. Later misses go to a worker, and the texture keeps its
        // old pixels until that is done.
        if (MOVIEBUFFERTAG[nv] == 0) {
            MOVIEBUFFERTAG[nv] = 1;
            f = FrameAt(nv, k, t->width, t->height);
        } else {
            StartTextureJob(nv, k, ntex, t);
            return 0;
        }
    }
    if (f) {
        CopyIntoTexture(t, f);
        ActualTextureScene->TextureUpdate[ntex] = 1;
    }
    return 0;
}

int frameVideoDirect(int nv, int ntex, int n) {
    InfoTexture* t = CheckedTexture(nv, ntex);
    if (!t) return -1;
    int k = MovieFrameNumber(n, nMOVIEIMAGES[nv]);
    FRAMEVIDEOCACHE& c = frameVideoCache[nv];
    unsigned char* f = c.width == t->width && c.height == t->height ? c.frames[k].load() : nullptr;
    if (f) {
        CopyIntoTexture(t, f);
        UpdateTextureDirect(ntex);
        return 0;
    }
    KeyCache(nv, t->width, t->height);
    // Unlike frameVideo, a miss is not decoded here. The first one uploads a zeroed texture, and
    // the worker's frame follows through the pending-update flag.
    if (MOVIEBUFFERTAG[nv] == 0) {
        MOVIEBUFFERTAG[nv] = 1;
        {
            std::lock_guard<std::mutex> lock(VideoTextureMutex);
            memset(PixelsOf(t), 0, (size_t)t->width * t->height * 4);
        }
        ActualTextureScene->UpdateTextureFromRaw(ntex);
    }
    StartTextureJob(nv, k, ntex, t);
    return 0;
}

// Frames k and k + 1 of time (the frame below for negative times) at the texture's size, and the
// weight of the second.
static bool InterpolationFrames(int nv, InfoTexture* t, float time, unsigned char** a, unsigned char** b, float* w) {
    // Time 2.75 gives weight 0.75 and -0.25 also gives 0.75, as floor goes down to -1. After the
    // last frame comes frame 0, so with 10 frames 9 blends into 0. Both FrameAt calls use one
    // size, so the second does not reset the cache under the first.
    int count = nMOVIEIMAGES[nv];
    float below = std::floor(time);
    int k = MovieFrameNumber((long long)below, count), k2 = (k + 1) % count;
    *w = time - below;
    *a = FrameAt(nv, k, t->width, t->height);
    *b = FrameAt(nv, k2, t->width, t->height);
    return *a && *b;
}

int frameVideoDirectInterpolate(int nv, int ntex, float time) {
    InfoTexture* t = CheckedTexture(nv, ntex);
    if (!t) return -1;
    unsigned char *a, *b;
    float w;
    if (!InterpolationFrames(nv, t, time, &a, &b, &w)) return 0;
    {
        std::lock_guard<std::mutex> lock(VideoTextureMutex);
        unsigned char* o = PixelsOf(t);
        size_t n = (size_t)t->width * t->height * 4;
        // The difference is taken as int, so it may be negative: from 200 to 100 at weight 0.75
        // gives -75 + 200 = 125. With a weight from 0 up to 1 the result stays within a byte.
        for (size_t i = 0; i < n; i++) o[i] = (unsigned char)(int)((b[i] - a[i]) * w + a[i]);
    }
    UpdateTextureDirect(ntex);
    return 0;
}

int frameVideoDirectInterpolate8x16y(int nv, int ntex, float time) {
    InfoTexture* t = CheckedTexture(nv, ntex);
    if (!t) return -1;
    unsigned char *a, *b;
    float w;
    if (!InterpolationFrames(nv, t, time, &a, &b, &w)) return 0;
    {
        std::lock_guard<std::mutex> lock(VideoTextureMutex);
        unsigned char* o = PixelsOf(t);
        size_t n = (size_t)t->width * t->height;
        for (size_t i = 0; i < n; i++) {
            const unsigned char *A = a + 4 * i, *B = b + 4 * i;
            float X = ((B[0] - A[0]) * 0.007843138f * w + (A[0] * 0.007843138f - 1)) * 127.5f + 127.5f;
            // Byte 2 is the whole part and byte 1 the fraction in 255ths, joined before blending.
            // 10 with 255 and 11 with 0 both read 11, and halfway stays about 11; blending the
            // bytes separately would give about 10.5.
            float ya = A[2] + A[1] * 0.003921569f, yb = B[2] + B[1] * 0.003921569f;
            float y = ((yb - ya) * 0.007843138f * w + (ya * 0.007843138f - 1)) * 127.5f + 127.5f;
            int yi = (int)y;
            o[4 * i] = (unsigned char)std::min(255, std::max(0, (int)X));
            o[4 * i + 1] = (unsigned char)std::min(255, std::max(0, (int)((y - yi) * 255)));
            // Clamped because the joined value can reach 256 (255 + 255 / 255), which does not fit
            // a byte.
            o[4 * i + 2] = (unsigned char)std::min(255, std::max(0, yi));
            o[4 * i + 3] = 255;
        }
    }
    UpdateTextureDirect(ntex);
    return 0;
}

int frameVideoMipMap(int prm) {
    mipmappingupdatetexturedirect = prm;
    return 0;
}

int frameClear(int ntex) {
    ZOR* scene = ActualTextureScene;
    if (!scene || ntex < 0 || ntex >= SCENE_TEXTURES || !Render.IsActiveTexture(ntex)) return -1;
    InfoTexture* t = &scene->Textures[ntex];
    if (t->width <= 0 || t->height <= 0) return -1;
    std::lock_guard<std::mutex> lock(VideoTextureMutex);
    // Only the buffer is zeroed: no update flag is set and nothing is uploaded here. A
    // frameVideoMap call afterwards draws over the blank buffer and sets the flag.
    memset(PixelsOf(t), 0, (size_t)t->width * t->height * 4);
    return 0;
}

static int MapVideo(int nv, int ntex, int n, const CVector2* p, bool fractions) {
    InfoTexture* t = CheckedTexture(nv, ntex);
    if (!t) return -1;
    // With 10 frames, 12 gives frame 2, while a negative remainder such as -3 becomes frame 0.
    int k = n % nMOVIEIMAGES[nv];
    if (k < 0) k = 0;
    IMAGE_DATAS img;
    // The frame is decoded anew on each call at its own size, as MappingFrame takes the source
    // image directly; it is freed below.
    if (!DecodeMovieFrame(MOVIEBUFFER[nv], MOVIEBUFFERSIZE[nv], k, &img)) return 0;
    int c[8];
    for (int i = 0; i < 4; i++) {
        // Clamped before the conversion, so any float gives a defined int.
        float x = fractions ? p[i].x * t->width : p[i].x, y = fractions ? p[i].y * t->height : p[i].y;
        // A NaN comes out as 1e6, because fmin returns its other argument.
        c[2 * i] = (int)std::fmax(-1e6f, std::fmin(1e6f, x));
        c[2 * i + 1] = (int)std::fmax(-1e6f, std::fmin(1e6f, y));
    }
    {
        std::lock_guard<std::mutex> lock(VideoTextureMutex);
        MappingFrame(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], PixelsOf(t), t->width, t->height, &img, false);
    }
    free(img.data);
    ActualTextureScene->TextureUpdate[ntex] = 1;
    return 0;
}

int frameVideoMap(int nv, int ntex, int n, CVector2 p1, CVector2 p2, CVector2 p3, CVector2 p4) {
    CVector2 p[4] = {p1, p2, p3, p4};
    return MapVideo(nv, ntex, n, p, false);
}

// Corners are fractions of the texture's size: (0.5, 1) on a 256 x 128 texture is (128, 128).
int frameVideoMapFloats(int nv, int ntex, int n, CVector2 p1, CVector2 p2, CVector2 p3, CVector2 p4) {
    CVector2 p[4] = {p1, p2, p3, p4};
    return MapVideo(nv, ntex, n, p, true);
}

namespace {

// Both render textures read as value pairs at the same coordinates, mixed by koef.x, written back
// in the same layout.
const char EFFECT_8X16Y[] =
    "[VERTEXFORMAT]\n\tXYZ DIFFUSE TEX0\n[DEFINES]\n\tTEXTURE Tex;\n\tTEXTURE Next;\n\tMATRIX PROJ;\n"
    "\tPSVECTOR koef;\n\n[TECHNIQUE]\tModel3\n[PASS0]\n\t[POSITION]\n\t\toPos = iPos *4 PROJ;\n"
    "\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n\t[SHADER] \n\t\tval = samplehalf16(0,Tex0);\n"
    "\t\tval2 = samplehalf16(1,Tex0);\n\t\ttmp.xy = mix(val.xy,val2.xy,koef.x);\n"
    "\t\tOut = halfValue16ToRGB(tmp.x,tmp.y);\n\t[RENDER_STATE]\n\t\tTexture[0]\t\t\t\tTex\n"
    "\t\tTexture[1]\t\t\t\tNext\n\t\tBlend\t\t\t\t\tFalse\n\t\tMip[0]\t\t\t\t\tPoint\n"
    "\t\tMag[0]\t\t\t\t\tLinear\n\t\tMin[0]\t\t\t\t\tLinear\n\t\tMip[1]\t\t\t\t\tPoint\n"
    "\t\tMag[1]\t\t\t\t\tLinear\n\t\tMin[1]\t\t\t\t\tLinear\n\t\tTextureCoordinate[0]\tTexCoo0\n"
    "\t\tZBuffer\t\t\t\t\tFalse\n\t\tZBufferWrite\t\t\tFalse\n[END]\n";

// Made at the first merge and kept for the life of the program.
CVertexBuffer* eff_8x16y = nullptr;

}  // namespace

int quadMerge8x16y(int nt, int nt2, float t) {
    C3DAPIBASE& R = Render;
    if (!R.IsActiveTexture(nt) || !R.IsActiveTexture(nt2)) return -1;
    // The effect is kept only once its program is accepted. On an error the message is reported
    // and freed, the effect deleted, and the next call builds it again.
    if (!eff_8x16y) {
        CVertexBuffer* e = new CVertexBuffer;
        e->SetAPI(&R);
        e->BasicEffect();
        if (char* error = e->SetVertexProgram(EFFECT_8X16Y)) {
            ScriptRuntimeError("quadMerge8x16y", error);
            free(error);
            delete e;
            return -1;
        }
        eff_8x16y = e;
    }
    // A whole number gives 0, which shows nt alone.
    eff_8x16y->setFloat("koef", t - std::trunc(t));
    eff_8x16y->setTexture("Next", nt2);
    R.SetOverClassQuadEffect(eff_8x16y);
    R.SetParams(4, 5);
    R.SetParams(6, 0);
    R.SetParams(1, 0);
    R.SetTexture(nt);
    R.Quad(0, 0, (float)R.GetWidth(), (float)R.GetHeight(), 0, 0, 1, 1, 1, 1, 1, 1);
    // Taken off again so that later quads are not drawn with the merge effect.
    R.SetOverClassQuadEffect(nullptr);
    return 0;
}
