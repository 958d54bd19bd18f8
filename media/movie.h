// Movies on textures: the movie container ("MOVIE" or "PACK", an int32 frame count, then frames
// back to back, each an int32 length and a JPEG 2000 image), the 32 video slots holding loaded
// movies, their caches of decoded frames, the 128 decoder job slots and their workers, and the
// blend and bilinear resampler shared by movie, GIF and frame-mapping operations.
#pragma once

#include "image/image.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class ZOR;

constexpr int VIDEO_SLOTS = 32;
constexpr int MOVIE_MAX_FRAMES = 2048;
constexpr int VIDEO_JOBS = 128;

extern int nMOVIEIMAGES[VIDEO_SLOTS];             // frame count per slot; 0 empty
extern unsigned char* MOVIEBUFFER[VIDEO_SLOTS];   // the whole container, null when empty
extern int MOVIEBUFFERSIZE[VIDEO_SLOTS];          // its bytes
extern int MOVIEBUFFERTAG[VIDEO_SLOTS];           // first-frame flag

// Decoded frames of one slot, all of width x height (-1 x -1: keyed to no size). Workers store
// frames; the main thread reads and frees them only when no job runs. decoding marks a frame
// that a job is decoding, so a frame is never decoded twice at once.
struct FRAMEVIDEOCACHE {
    int width = 0, height = 0;
    std::atomic<unsigned char*> frames[MOVIE_MAX_FRAMES] = {};
    std::atomic<unsigned char> decoding[MOVIE_MAX_FRAMES] = {};
};
extern FRAMEVIDEOCACHE frameVideoCache[VIDEO_SLOTS];

// Job slots: 1 while a decoder job holds the slot (set by the starter before the worker starts,
// cleared by the worker as its last act), 0 free.
extern std::atomic<int> VIDEO_th[VIDEO_JOBS];
extern std::atomic<unsigned char> VIDEO_th_start;

// One decoder job, owned by its worker, which deletes it.
struct VideoJob {
    int32_t mode;      // texture jobs: the texture slot; raw jobs: -1 colour join, -2 8x16y join
    int32_t video;     // video slot
    int32_t frame;     // frame number
    int32_t texture;   // the texture slot to fill; -1 for frames decoded at their own size
    int32_t jobSlot;   // the index in VIDEO_th this job holds
    int32_t width, height;  // texture jobs: the size the frame is brought to, read at the start
    int32_t joinHorizontal, joinVertical;
    ZOR* textureScene;
};

// a moved toward b by w / 256, truncated toward a (w 0 gives a): the blend of movie and GIF frames,
// computed rather than looked up in a 256 x 256 table of (w x d) >> 8, with the same values.
inline int BlendByte(int a, int b, int w) { return a + (w * (b - a)) / 256; }

// Frames of a container: counted from offset 9 while each length is not negative and its frame
// lies within the data, at most MOVIE_MAX_FRAMES.
int MovieCountFrames(const unsigned char* data, int size);
// Writes the container of `count` frames, all of one size: "MOVIE", the count, each frame a
// length-prefixed JPEG 2000 image at quality (10 for the editor's movies), through a temporary
// file and a rename. frame(k) gives frame k (valid until the next call; null: it cannot be
// had). False, the old file kept, when a frame is missing or does not encode (the encoder wrote
// nothing: the count would name a missing frame) or the file cannot be written.
bool WriteMovie(const char* path, int count, int quality, const std::function<IMAGE_DATAS*(int k)>& frame);
// Offset of frame k's length field, or -1.
int MovieFrameOffset(const unsigned char* data, int size, int k);
// The frame shown for request n: n modulo count, the remainder taken non-negative.
int MovieFrameNumber(long long n, int count);
// Frame k of a container as RGBA (grey frames become RGBA); false, with no pixels, when the
// frame is missing or does not decode to a non-empty image.
bool DecodeMovieFrame(const unsigned char* data, int size, int k, IMAGE_DATAS* image);
// Bilinear resampling of RGBA w x h to W x H by the blend table; false for an empty size.
bool ResampleBilinear(const unsigned char* src, int w, int h, unsigned char* dst, int W, int H);

// Built-ins.
int loadVideo(int nv, const char* fname);
int freeVideo(int nv);
int freeAllVideos();
int nbFramesVideo(int nv);
// Decodes every frame of slot nv at its own size into the cache (frame 0 on the calling thread,
// the others by decoder jobs), joining edges as flags say (bit 0 horizontal, bit 1 vertical;
// 0 to 3 colour join, 4 to 7 the 8x16y join, other values none). -1 when the slot is empty.
int frameVideoPrecalc(int nv, int flags);

// The editor's preview movie: loaded from the current folder (or the scene's inside file), its
// frame n (modulo the count) shown in render texture t at 512 x 512, then freed. Load returns
// the frame count, -1 when one is loaded.
extern int nMOVIEIMAGESOTF;
extern unsigned char* MOVIEBUFFEROTF;
int LoadMovieOnTheFly(const char* name);
void TextureMovieOnTheFly(int n, int t);
void FreeMovieOnTheFly();

// Empties the 32 slots (the editor, at every scene load).
void CacheVideoFree();
// Waits (yielding) until no job slot is busy, and joins the finished workers.
void WaitVideoJobs();
// Resets slot nv's cache: frees its frames, keys it to no size (waits for the jobs first).
void ResetVideoCache(int nv);
// Takes a job slot for frame k of slot nv (waiting, yielding, for a free one), marks the slot busy
// and runs the worker that make starts for that job slot; nothing when a job is already decoding
// that frame.
void StartVideoJob(int nv, int k, const std::function<std::thread(int jobSlot)>& make);
// Starts a decoder job of slot nv at its own size (VIDEORAW_thread), waiting for a
// free job slot; nothing when a job is already decoding that frame.
void StartVideoRawJob(int mode, int nv, int k, int joinHorizontal, int joinVertical);
void VIDEORAW_thread(VideoJob* job);
