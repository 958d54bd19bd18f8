/*
 * Movies are held as compressed containers, one per slot, and their frames become RGBA pixels on
 * request or ahead of time on worker threads. loadVideo fills a slot and counts its frames, then
 * frameVideoPrecalc decodes frame 0 itself to learn the size and starts a job for each missing
 * frame, which stores its pixels in the slot's cache. Workers read the containers without a lock,
 * so freeing a loaded movie has to wait for the jobs first. The on-the-fly movie is separate: it
 * has no cache and decodes on each request. WriteMovie produces the layout that the counting code
 * walks.
 */
#include "media/movie.h"

#include "media/framemap.h"
#include "media/modsong.h"
#include "media/soundbank.h"

#include "core/framestate.h"
#include "image/jpeg2000.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "script/runtime_error.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int nMOVIEIMAGES[VIDEO_SLOTS];
unsigned char* MOVIEBUFFER[VIDEO_SLOTS];
int MOVIEBUFFERSIZE[VIDEO_SLOTS];
int MOVIEBUFFERTAG[VIDEO_SLOTS];
FRAMEVIDEOCACHE frameVideoCache[VIDEO_SLOTS];
std::atomic<int> VIDEO_th[VIDEO_JOBS];
std::atomic<unsigned char> VIDEO_th_start{1};
int nMOVIEIMAGESOTF = 0;
unsigned char* MOVIEBUFFEROTF = nullptr;
static int MOVIEBUFFEROTFSIZE = 0;

// The worker of each job slot, joined before the slot is reused and when the jobs are awaited.
static std::thread video_workers[VIDEO_JOBS];
// The order in which the slots' workers were started (main thread).
static uint64_t video_started[VIDEO_JOBS];
// Incremented before use, so a started job has number 1 or more and a smaller number means an
// earlier start.
static uint64_t video_starts = 0;

// Shifts are done unsigned so that a high top byte is well defined; such a length comes out
// negative and MovieCountFrames stops there. Bytes 2C 01 00 00 give 300.
static int32_t Le32(const unsigned char* p) {
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

// The count comes from walking the length fields; the number stored in the header is not
// consulted. For frames of 100 and 50 bytes in 167 bytes of data, the offsets run 9, 113, 167, and
// the walk ends with 2. A truncated last frame is not counted.
int MovieCountFrames(const unsigned char* data, int size) {
    if (!data || size < 10) return 0;
    long long offset = 9;
    int count = 0;
    while (offset + 4 <= size && count < MOVIE_MAX_FRAMES) {
        int32_t length = Le32(data + offset);
        if (length < 0 || offset + 4 + length > size) break;
        count++;
        offset += 4 + (long long)length;
    }
    return count;
}

// Walks from the first frame at each call, so the cost grows with the container's frame count. The
// count check comes first because it proves that the lengths added below are valid. With frames of
// 100 and 50 bytes, k 1 gives 113.
int MovieFrameOffset(const unsigned char* data, int size, int k) {
    if (!data || k < 0 || k >= MovieCountFrames(data, size)) return -1;
    long long offset = 9;
    for (int i = 0; i < k; i++) offset += 4 + (long long)Le32(data + offset);
    return (int)offset;
}

// The C++ remainder takes the sign of n, hence the correction: with 5 frames, request 7 shows
// frame 2 and request -1 shows frame 4.
int MovieFrameNumber(long long n, int count) {
    if (count <= 0) return 0;
    long long k = n % count;
    return (int)(k < 0 ? k + count : k);
}

// On success the caller owns image->data and releases it with free.
bool DecodeMovieFrame(const unsigned char* data, int size, int k, IMAGE_DATAS* image) {
    *image = IMAGE_DATAS{nullptr, 0, 0, 0, 0};
    int offset = MovieFrameOffset(data, size, k);
    if (offset < 0) return false;
    // The pointer given is that of the length field, not of the image after it, and the size runs
    // to the end of the container rather than the end of this frame.
    READ_JPEG2000_FROM_MEM((unsigned char*)data + offset, (unsigned int)(size - offset), image, 0);
    if (!image->data || image->X <= 0 || image->Y <= 0) {
        free(image->data);
        *image = IMAGE_DATAS{nullptr, 0, 0, 0, 0};
        return false;
    }
    if (image->Grey) {
        // Every consumer reads four bytes a pixel.
        size_t n = (size_t)image->X * image->Y;
        unsigned char* rgba = (unsigned char*)malloc(n * 4);
        for (size_t i = 0; i < n; i++) {
            rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = image->data[i];
            rgba[4 * i + 3] = 255;
        }
        // The one-byte pixels are swapped for the RGBA block, so the caller still has a single
        // block to free; Grey is cleared to match the new layout.
        free(image->data);
        image->data = rgba;
        image->Grey = 0;
    }
    return true;
}

// Steps are (w - 1) / W, so sampling starts on the first source pixel and stops short of the last.
// For w 2 and W 4, x runs 0, 0.25, 0.5, 0.75 with weights 0, 63, 127, 191; between values 0 and
// 100 that gives 0, 24, 49, 74.
bool ResampleBilinear(const unsigned char* src, int w, int h, unsigned char* dst, int W, int H) {
    if (!src || !dst || w <= 0 || h <= 0 || W <= 0 || H <= 0) return false;
    float sx = (float)(w - 1) / W, sy = (float)(h - 1) / H;
    float y = 0.0f;
    for (int j = 0; j < H; j++, y += sy) {
        int yi = (int)y, wy = (int)((y - yi) * 255);
        int yn = yi + 1 < h ? yi + 1 : yi;  // a one-row image has no row below
        float x = 0.0f;
        for (int i = 0; i < W; i++, x += sx) {
            int xi = (int)x, wx = (int)((x - xi) * 255);
            int xn = xi + 1 < w ? xi + 1 : xi;
            const unsigned char* a = src + ((size_t)yi * w + xi) * 4;
            const unsigned char* b = src + ((size_t)yi * w + xn) * 4;
            const unsigned char* c = src + ((size_t)yn * w + xi) * 4;
            const unsigned char* d = src + ((size_t)yn * w + xn) * 4;
            unsigned char* o = dst + ((size_t)j * W + i) * 4;
            for (int ch = 0; ch < 4; ch++) {
                // Blends down the two columns first, then across. Each blend truncates toward its
                // first argument, so swapping the order could change results by a small amount.
                int left = BlendByte(a[ch], c[ch], wy), right = BlendByte(b[ch], d[ch], wy);
                o[ch] = (unsigned char)BlendByte(left, right, wx);
            }
        }
    }
    return true;
}

static bool SlotValid(int nv) { return nv >= 0 && nv < VIDEO_SLOTS; }

// Every job has ended once its worker is joined (the join sleeps while the worker runs).
void WaitVideoJobs() {
    // Must run outside the workers, as a thread cannot join itself. The array has no lock, so
    // starting and joining belong on the same thread.
    for (std::thread& t : video_workers)
        if (t.joinable()) t.join();
}

// The size -1 equals no decoded size, so the next frameVideoPrecalc keys the cache afresh. nv must
// already be in range.
void ResetVideoCache(int nv) {
    WaitVideoJobs();
    FRAMEVIDEOCACHE& c = frameVideoCache[nv];
    c.width = c.height = -1;
    for (int i = 0; i < MOVIE_MAX_FRAMES; i++) free(c.frames[i].exchange(nullptr));
}

// The container is freed before ResetVideoCache does its own wait, so callers must have waited for
// the jobs beforehand.
static void EmptySlot(int nv) {
    if (MOVIEBUFFER[nv]) {
        free(MOVIEBUFFER[nv]);
        MOVIEBUFFER[nv] = nullptr;
        MOVIEBUFFERSIZE[nv] = 0;
        ResetVideoCache(nv);
    }
    nMOVIEIMAGES[nv] = 0;
}

// A slot that holds frames is refused with -1 until it is freed. A file without a valid frame
// leaves the count at 0 and its buffer in place, so the slot can be loaded again and the old
// buffer is released then.
int loadVideo(int nv, const char* fname) {
    if (!SlotValid(nv) || nMOVIEIMAGES[nv] != 0) return -1;
    unsigned char* inside = nullptr;
    int size = 0;
    char path[1024];
    int where = ResolveScriptFile("loadVideo", fname, &inside, &size, path);
    unsigned char* buffer = nullptr;
    if (where == FILE_INSIDE) {
        // The slot frees its container later, so it takes its own copy of the inside file.
        buffer = (unsigned char*)malloc(size > 0 ? (size_t)size : 1);
        if (size > 0) memcpy(buffer, inside, (size_t)size);
    } else if (where == FILE_MISSING) {
        return ScriptRuntimeError("loadVideo", "Error reading file.");
    } else {
        buffer = ReadWholeFile(path, &size);
        if (!buffer) return ScriptRuntimeError("loadVideo", "Error reading file.");
    }
    free(MOVIEBUFFER[nv]);
    MOVIEBUFFER[nv] = buffer;
    MOVIEBUFFERSIZE[nv] = size;
    nMOVIEIMAGES[nv] = MovieCountFrames(buffer, size);
    MOVIEBUFFERTAG[nv] = 0;
    return nMOVIEIMAGES[nv];
}

int freeVideo(int nv) {
    if (!SlotValid(nv)) return -1;
    WaitVideoJobs();
    EmptySlot(nv);
    return 0;
}

int freeAllVideos() {
    WaitVideoJobs();
    for (int nv = 0; nv < VIDEO_SLOTS; nv++) EmptySlot(nv);
    return 0;
}

int nbFramesVideo(int nv) { return SlotValid(nv) ? nMOVIEIMAGES[nv] : -1; }

// Unlike EmptySlot, this resets the cache of a slot even when it has no container.
void CacheVideoFree() {
    WaitVideoJobs();
    for (int nv = 0; nv < VIDEO_SLOTS; nv++) {
        free(MOVIEBUFFER[nv]);
        MOVIEBUFFER[nv] = nullptr;
        MOVIEBUFFERSIZE[nv] = 0;
        ResetVideoCache(nv);
        nMOVIEIMAGES[nv] = 0;
    }
}

// Stores a decoded frame in the cache, freeing a frame it replaces.
static void StoreFrame(int nv, int k, unsigned char* pixels) { free(frameVideoCache[nv].frames[k].exchange(pixels)); }

// Works on the pixels in place. The seed matters for mode -2 alone; callers pass the frame number.
static void JoinFrame(int mode, unsigned char* pixels, int w, int h, int joinH, int joinV, int seed) {
    if (!joinH && !joinV) return;
    if (mode == -2) RaccordXYTex(pixels, w, h, joinH, joinV, (unsigned)seed);
    else RaccordRGBATex(pixels, w, h, joinH, joinV);
}

void VIDEORAW_thread(VideoJob* job) {
    IMAGE_DATAS img;
    int k = job->frame, nv = job->video;
    // The container stays until every job has ended (freeing waits for them).
    if (DecodeMovieFrame(MOVIEBUFFER[nv], MOVIEBUFFERSIZE[nv], k, &img)) {
        JoinFrame(job->mode, img.data, img.X, img.Y, job->joinHorizontal, job->joinVertical, k);
        StoreFrame(nv, k, img.data);
    }
    // Cleared after the frame is stored, and also when decoding failed, so that the frame can be
    // requested again.
    frameVideoCache[nv].decoding[k].store(0, std::memory_order_release);
    // Copied out because the job is deleted before the slot is released, which has to be the last
    // step.
    int slot = job->jobSlot;
    delete job;
    VIDEO_th[slot].store(0, std::memory_order_release);
}

// make is called only once a slot is secured, so an early return leaves nothing allocated. The
// thread it returns must clear both the frame's decoding mark and its VIDEO_th entry.
void StartVideoJob(int nv, int k, const std::function<std::thread(int jobSlot)>& make) {
    if (frameVideoCache[nv].decoding[k].exchange(1)) return;  // already being decoded
    if (VIDEO_th_start.exchange(0))
        for (auto& s : VIDEO_th) s = 0;
    int slot = -1;
    // Searches downward and takes the highest free slot; with none busy that is 127.
    for (int i = VIDEO_JOBS - 1; i >= 0 && slot < 0; i--)
        if (VIDEO_th[i].load(std::memory_order_acquire) == 0) slot = i;
    // Every slot busy: the job started first ends first, most likely; its join waits asleep.
    if (slot < 0) slot = (int)(std::min_element(video_started, video_started + VIDEO_JOBS) - video_started);
    // A slot marked free can still hold a finished thread that was not joined, and assigning over
    // a joinable std::thread terminates the program.
    if (video_workers[slot].joinable()) video_workers[slot].join();
    video_started[slot] = ++video_starts;
    // Set before the thread exists: a quick worker could otherwise clear the entry first and leave
    // it marked busy with no job.
    VIDEO_th[slot].store(1, std::memory_order_release);
    video_workers[slot] = make(slot);
}

void StartVideoRawJob(int mode, int nv, int k, int joinHorizontal, int joinVertical) {
    StartVideoJob(nv, k, [=](int slot) {
        VideoJob* job = new VideoJob{mode, nv, k, -1, slot, 0, 0, joinHorizontal, joinVertical, ActualTextureScene};
        return std::thread(VIDEORAW_thread, job);
    });
}

// Returns 0 once the jobs are started, not when they are finished; a caller that needs the frames
// calls WaitVideoJobs.
int frameVideoPrecalc(int nv, int flags) {
    if (!SlotValid(nv) || nMOVIEIMAGES[nv] == 0) return -1;
    IMAGE_DATAS img;
    if (!DecodeMovieFrame(MOVIEBUFFER[nv], MOVIEBUFFERSIZE[nv], 0, &img)) return -1;
    FRAMEVIDEOCACHE& c = frameVideoCache[nv];
    if (c.width != img.X || c.height != img.Y) {
        ResetVideoCache(nv);
        c.width = img.X;
        c.height = img.Y;
    }
    // Or-ing with 6 leaves bit 0 to decide, and with 5 bit 1. Flags 5 gives joinH 1 and joinV 0,
    // with the 8x16y join since 5 is at least 4. A value outside 0 to 7 gives 0 for both.
    int joinH = (flags | 6) == 7, joinV = (flags | 5) == 7;
    bool xy = flags >= 4 && flags <= 7;
    if (flags >= 0 && flags <= 7) JoinFrame(xy ? -2 : -1, img.data, img.X, img.Y, joinH, joinV, 0);
    WaitVideoJobs();  // frame 0 may be in a job's hands
    StoreFrame(nv, 0, img.data);
    // Frames already cached at this size are kept, so a repeated call starts jobs just for the
    // missing ones.
    for (int i = 1; i < nMOVIEIMAGES[nv]; i++)
        if (!c.frames[i].load()) StartVideoRawJob(xy ? -2 : -1, nv, i, joinH, joinV);
    return 0;
}

// A file that does not open leaves a null buffer, which counts as 0 frames, so failure shows as 0
// and -1 is kept for a movie already loaded.
int LoadMovieOnTheFly(const char* name) {
    if (nMOVIEIMAGESOTF != 0) return -1;
    free(MOVIEBUFFEROTF);
    MOVIEBUFFEROTF = nullptr;
    MOVIEBUFFEROTFSIZE = 0;
    ZORFile* inside = ActualScene ? ActualScene->LoadingInsideFile(name) : nullptr;
    if (inside) {
        MOVIEBUFFEROTF = (unsigned char*)malloc(inside->size > 0 ? (size_t)inside->size : 1);
        if (inside->size > 0) memcpy(MOVIEBUFFEROTF, inside->data, (size_t)inside->size);
        MOVIEBUFFEROTFSIZE = inside->size;
    } else {
        char path[2048];
        snprintf(path, sizeof(path), "%s/%s", current_path, name);
        MOVIEBUFFEROTF = ReadWholeFile(path, &MOVIEBUFFEROTFSIZE);
    }
    nMOVIEIMAGESOTF = MovieCountFrames(MOVIEBUFFEROTF, MOVIEBUFFEROTFSIZE);
    return nMOVIEIMAGESOTF;
}

void TextureMovieOnTheFly(int n, int t) {
    if (nMOVIEIMAGESOTF <= 0) return;
    IMAGE_DATAS img;
    // A frame that does not decode leaves the texture as it was.
    if (!DecodeMovieFrame(MOVIEBUFFEROTF, MOVIEBUFFEROTFSIZE, MovieFrameNumber(n, nMOVIEIMAGESOTF), &img)) return;
    unsigned char* px = (unsigned char*)malloc(512 * 512 * 4);
    ResampleBilinear(img.data, img.X, img.Y, px, 512, 512);
    free(img.data);
    if (Render.IsActiveTexture(t)) Render.FreeTexture(t);
    Render.CreateTexture(t, 512, 512, px, 512, 512, 1);
    free(px);
}

void FreeMovieOnTheFly() {
    free(MOVIEBUFFEROTF);
    MOVIEBUFFEROTF = nullptr;
    MOVIEBUFFEROTFSIZE = 0;
    nMOVIEIMAGESOTF = 0;
}

bool WriteMovie(const char* path, int count, int quality, const std::function<IMAGE_DATAS*(int k)>& frame) {
    return IMAGE_WriteFileAtomic(path, "movie", [&](const char* tmp) {
        FILE* f = std::fopen(tmp, "wb");
        if (!f) return false;
        int32_t n = count;
        // These nine bytes put the first length field at offset 9, where MovieCountFrames begins.
        bool ok = std::fwrite("MOVIE", 1, 5, f) == 5 && std::fwrite(&n, 4, 1, f) == 1;
        for (int i = 0; i < count && ok; i++) {
            IMAGE_DATAS* image = frame(i);
            const long before = std::ftell(f);
            if (image) WRITE_JPEG2000(f, image, quality);
            ok = image && std::ftell(f) > before;
        }
        ok = ok && !std::ferror(f);
        // fclose stands first so that the file is closed even after a failure, and an error while
        // flushing its buffer counts too.
        return std::fclose(f) == 0 && ok;
    });
}
