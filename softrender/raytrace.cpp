// The raytraced images: view set-up, rows on worker threads, sample formats, reductions, files.
#include "softrender/raytrace.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "image/image.h"
#include "image/jpeg2000.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "softrender/shot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Renders the scene to images by casting one ray per sample from the camera, a batch of rows at a
// time. An entry point sets up the view and prepares the scene, then hands a sample buffer to
// CreateThreadsRaytracing until all rows are done. The workers pull row numbers from a shared
// counter and fill the buffer through ProcessRay, whose mode decides what the four bytes of a
// sample mean. The finished buffer is reduced or converted if needed, and then written out. View,
// camera and worker slots are globals, so one render must end before another begins.
int RENDERX = 0, RENDERY = 0;
int TRI_screen_x = 640, TRI_screen_y = 480;
CMatrix MVIEW;
int TAG_ANIM_DRAWENV = 0;
int processing_world_illumination = 0;

int nb_jpeg2000_total_sequences = 0;

namespace {
void LogCaption(const char* caption) { EditorServiceLogLine(std::string("progress ") + (caption ? caption : "")); }
}  // namespace
void (*SetNameProgressBar)(const char* caption) = LogCaption;
std::atomic<int> RAY_NBTH{-1};
// Slot i of these three arrays belongs to worker i while a batch runs: its job, its finished flag
// and its ray caster.
RAYs rays[RAY_MAX_THREADS];
std::atomic<int> RAY_TH_COUNTER[RAY_MAX_THREADS];
RAYCAST RayCastProc[RAY_MAX_THREADS];
std::atomic<long> RAY_CAST_COUNT{0}, RAY_HIT_COUNT{0};

namespace {

// Caps the upper end only; a negative value passes through unchanged.
int Clamp255(int v) { return v > 255 ? 255 : v; }

// Rows per worker in one call of CreateThreadsRaytracing: starting a thread costs about as much as
// tracing a short row, so each worker takes several. Each takes the next row not taken yet, so
// that a worker whose rows cross the scene's heavy parts does not hold the others up; every row is
// written by one worker alone, and no sample depends on which.
constexpr int ROWS_PER_WORKER = 16;

// Starts on the row already stored in the job, then draws from the shared counter until it yields
// a row at or past `last`. Relaxed order is enough for the counter, since it only hands out
// distinct numbers and carries no other data.
void RAY_Thread(RAYs* job, std::atomic<int>* next, int last) {
    RAYCAST& caster = RayCastProc[job->index];
    caster.index = job->index;
    for (int y = job->y; y < last; y = next->fetch_add(1, std::memory_order_relaxed)) {
        job->y = y;
        caster.ProcessRay(job);
    }
    // Release: the rows' samples are visible to whoever sees the flag raised.
    RAY_TH_COUNTER[job->index].store(1, std::memory_order_release);
}

}  // namespace

void RAYCAST::ProcessRay(RAYs* job) {
    long cast = 0;
    cameraHits = 0;
    const int y = job->y;
    for (int x = job->x1; x < job->x2; x++) {
        // The integer division picks a whole view pixel before the conversion to float: column 100
        // of a 640 wide image in a view 1000 wide gives 100 * 1000 / 640 = 156.
        const float sy = (float)((y * RENDERY) / job->height), sx = (float)((x * RENDERX) / job->width);
        const CVector P = Render.PickVecteur(sx, sy);
        CVector dir = vsub(P, Camera);
        dir.Normalise();
        // The segment ends 100 units from the camera, so anything farther away counts as missed.
        const CVector A = Camera, B = vadd(Camera, vscale(dir, 100.0f));
        uint8_t* s = job->samples + ((size_t)y * job->width + x) * 4;
        cast++;
        switch (job->mode) {
        case 2: {
            int added, level, object, face;
            CVector hitPoint;
            float value = -1.0f;
            if (raycast_intersect(A, B, &added, &level, &object, &face, &hitPoint, 0)) {
                const CMatrix& V = Render.View;
                // Row-vector product: the point multiplies the matrix from the left, so the
                // translation terms come from row 3.
                const float z = hitPoint.x * V.m[0][2] + hitPoint.y * V.m[1][2] + hitPoint.z * V.m[2][2] + V.m[3][2];
                const float w = hitPoint.x * V.m[0][3] + hitPoint.y * V.m[1][3] + hitPoint.z * V.m[2][3] + V.m[3][3];
                value = z / w;
            }
            // Depth samples are raw floats in the four bytes, -1 for a miss. Plain must turn them
            // into greys before they can be saved as pixels.
            std::memcpy(s, &value, 4);
            break;
        }
        case 3: {
            float nx, ny, nz;
            function_calculate_normal(0, A, B, dir, &nx, &ny, &nz);
            // Maps -1 to 1, 0 to 128 and 1 to 255, so a component within -1 to 1 always fits the
            // byte.
            s[0] = (uint8_t)(int)(nx * 127 + 128);
            s[1] = (uint8_t)(int)(ny * 127 + 128);
            s[2] = (uint8_t)(int)(nz * 127 + 128);
            s[3] = 255;
            break;
        }
        case 4: {
            float u, v;
            int t;
            function_calculate_mapping(0, A, B, dir, &u, &v, &t);
            // The narrowing keeps the value modulo 256, so tiled coordinates wrap: 1.25 gives 320,
            // stored as 64, the same as 0.25.
            s[0] = (uint8_t)(int)(u * 256);
            s[1] = (uint8_t)(int)(v * 256);
            s[2] = (uint8_t)t;
            s[3] = 255;
            break;
        }
        default: {
            int r, g, b;
            if (job->mode == 1)
                function_calculate_color_single(0, A, B, dir, &r, &g, &b);
            else
                function_calculate_color(0, A, B, dir, &r, &g, &b);
            r = Clamp255(r);
            g = Clamp255(g);
            b = Clamp255(b);
            if (job->mode == 5 || job->mode == 6) {
                // Both greys must be taken before the sample is overwritten, because `old` comes
                // from the colour the first pass left there. The weights 3, 6 and 1 add up to 10,
                // so pure red 255 gives 765 / 10 = 76.
                const int now = (3 * r + 6 * g + b) / 10, old = (3 * s[0] + 6 * s[1] + s[2]) / 10;
                s[0] = (uint8_t)now;
                // Red carries the second eye in both modes. Mode 5 puts the first eye in green and
                // the mean in blue; mode 6 swaps those two.
                s[1] = (uint8_t)(job->mode == 5 ? old : (now + old) / 2);
                s[2] = (uint8_t)(job->mode == 5 ? (now + old) / 2 : old);
            } else {
                s[0] = (uint8_t)r;
                s[1] = (uint8_t)g;
                s[2] = (uint8_t)b;
            }
            s[3] = 255;
        }
        }
    }
    // Counted locally and added once per row, so the workers do not contend for the shared
    // counters at every ray.
    RAY_CAST_COUNT.fetch_add(cast, std::memory_order_relaxed);
    RAY_HIT_COUNT.fetch_add(cameraHits, std::memory_order_relaxed);
}

// Settles the worker count and stores it back, so later calls reuse it. With 4 workers, 480 rows
// and first = 448, the batch would end at 512 and is cut to 480, giving 32 rows. A `first` outside
// the image returns 0.
int CreateThreadsRaytracing(int mode, int first, int width, int height, uint8_t* samples) {
    int n = RAY_NBTH.load();
    if (n <= 0) n = getNumCores();
    n = std::max(1, std::min(n, RAY_MAX_THREADS));
    RAY_NBTH.store(n);
    if (first < 0 || first >= height) return 0;
    const int last = std::min(height, first + n * ROWS_PER_WORKER);
    for (int i = 0; i < n; i++) RAY_TH_COUNTER[i].store(0, std::memory_order_relaxed);
    // Worker i starts on row first + i, then takes the next row not taken.
    std::atomic<int> next{first + std::min(n, last - first)};
    // The threads hold references to `next`, a local, and to their slots in `rays`; all of them
    // must be joined before this function returns.
    std::vector<std::thread> workers;
    for (int i = 0; i < n && first + i < last; i++) {
        // A job spans whole rows, columns 0 to width; only its y changes as the worker moves on.
        rays[i] = RAYs{i, mode, 0, width, first + i, width, height, samples};
        workers.emplace_back(RAY_Thread, &rays[i], &next, last);
    }
    // Joined rather than polled with yields: a caller spinning on the flags takes a processor
    // from the workers whenever the machine has no spare one.
    for (std::thread& t : workers) t.join();
    int done = 0;
    // Each worker raises its flag once, after its last row. A batch counts only if every started
    // worker did so; otherwise the result is 0, which stops AllRows.
    for (size_t i = 0; i < workers.size(); i++) done += RAY_TH_COUNTER[i].load(std::memory_order_acquire);
    return done == (int)workers.size() ? last - first : 0;
}

namespace {

// The view set-up of every entry: the world matrix (none, identity or MVIEW), viewport,
// projection and view, then the scene prepared.
enum WorldMatrix { WORLD_NONE, WORLD_IDENTITY, WORLD_MVIEW };

// WORLD_NONE leaves the device's world matrix as it stands. The window size is that of the view,
// not of the output image, because ProcessRay picks in view pixels.
void ViewSetUp(WorldMatrix world) {
    if (world == WORLD_IDENTITY) {
        Render.LoadViewMatrix(MVIEW);
        Render.LoadWorldMatrixId();
    } else if (world == WORLD_MVIEW) {
        Render.LoadWorldMatrix(MVIEW);
    }
    Render.WindowWidth = RENDERX;
    Render.WindowHeight = RENDERY;
    Render.SetProjection();
    Render.LoadViewMatrix(MVIEW);
    Tags();
}

// Renders every row in batches, reporting the progress offset + rows x scale after each.
void AllRows(int mode, int width, int height, uint8_t* samples, float scale, float offset) {
    // Advances by what the batch really rendered. The break on 0 prevents an endless loop, and the
    // rows left over keep the buffer's initial content.
    for (int y = 0; y < height;) {
        const int done = CreateThreadsRaytracing(mode, y, width, height, samples);
        if (done <= 0) break;
        y += done;
        if (SetValueProgressBar) SetValueProgressBar(offset + (float)y * scale);
    }
}

bool Save(const char* path, std::vector<uint8_t>& pixels, int w, int h, int filter) {
    if (!path || !*path) return false;
    IMAGE_DATAS image = {pixels.data(), w, h, 0, 0};
    // Cleared first so that the report read below can only concern this write.
    IMAGE_ClearReport();
    SAVE_PNG(path, &image, filter);  // whole or not at all
    if (IMAGE_LastReport().kind == IMAGE_NOT_WRITTEN) {
        POK_INFO(("Cannot write " + std::string(path) + ".").c_str());
        return false;
    }
    return true;
}

// The 2 x 2 means of a supersampled buffer.
std::vector<uint8_t> Reduce(const std::vector<uint8_t>& s, int W, int H) {
    // Expects `s` to hold 2W x 2H samples. With W = 2, output pixel (1, 0) averages samples 2 and
    // 3 of the first row and 6 and 7, which lie in the second.
    std::vector<uint8_t> out((size_t)W * H * 4);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            auto at = [&](int dx, int dy) { return &s[((size_t)(2 * y + dy) * 2 * W + 2 * x + dx) * 4]; };
            uint8_t* o = &out[((size_t)y * W + x) * 4];
            // Four bytes add up to at most 1020, so the shift by 2 stays within 255; it rounds
            // down, 10 + 11 + 11 + 11 = 43 giving 10.
            for (int k = 0; k < 3; k++) o[k] = (uint8_t)((at(0, 0)[k] + at(1, 0)[k] + at(0, 1)[k] + at(1, 1)[k]) >> 2);
            o[3] = 255;
        }
    return out;
}

// Checked before anything is allocated or divided by a size. At the 16384 limit a supersampled
// buffer takes 4 GiB, which is why the buffer sizes are computed in size_t.
bool SizesValid() {
    const bool ok = TRI_screen_x > 0 && TRI_screen_y > 0 && TRI_screen_x <= 16384 && TRI_screen_y <= 16384 &&
                    RENDERX > 0 && RENDERY > 0;
    if (!ok) POK_INFO("The raytraced image needs a view and an image of 1 to 16384 pixels a side.");
    return ok;
}

// One sample per pixel, for every mode that needs no smoothing or second pass.
bool Plain(const char* path, int mode, WorldMatrix world) {
    if (!SizesValid()) return false;
    const int W = TRI_screen_x, H = TRI_screen_y;
    if (InitProgressBar) InitProgressBar("Raytracing");
    ViewSetUp(world);
    RAY_CAST_COUNT = 0;
    RAY_HIT_COUNT = 0;
    std::vector<uint8_t> samples((size_t)W * H * 4);
    AllRows(mode, W, H, samples.data(), 1.0f / (float)H, 0.0f);
    if (mode == 2) {
        // Start values lie outside the expected depths, so the first samples replace them.
        float mx = -1000000.0f, mn = 1000000.0f;
        for (size_t i = 0; i < (size_t)W * H; i++) {
            float z;
            std::memcpy(&z, &samples[i * 4], 4);
            mx = std::max(mx, z);
            mn = std::min(mn, z);
        }
        const float range = mx - mn;
        for (size_t i = 0; i < (size_t)W * H; i++) {
            float z;
            std::memcpy(&z, &samples[i * 4], 4);
            // Near is bright, far is dark: with depths from 0.5 to 1.0, a sample at 0.75 gives 255
            // - 127 = 128. Misses, stored as -1, become 0.
            const int g = z <= 0.0f ? 0 : 255 - (int)((z - mn) * 255.0f / range);
            // The grey fills all four bytes, alpha included.
            std::memset(&samples[i * 4], (uint8_t)g, 4);
        }
    }
    // The result is kept rather than returned at once, so the scene data is released and the
    // progress window closed after a failed write too.
    const bool ok = Save(path, samples, W, H, mode == 2 ? 0 : 2);
    RayRelease();
    if (EndProgressBar) EndProgressBar();
    return ok;
}

// Traces at twice the width and height, then averages down. A secondMode of 0 means a single
// colour pass; 5 or 6 adds a second eye that is merged into the same buffer.
bool Supersampled(const char* path, int secondMode) {
    if (!SizesValid()) return false;
    const int W = TRI_screen_x, H = TRI_screen_y;
    if (InitProgressBar) InitProgressBar("Raytracing");
    Scene.Boxes(-1);
    RAY_CAST_COUNT = 0;
    RAY_HIT_COUNT = 0;
    std::vector<uint8_t> samples((size_t)4 * W * H * 4);
    if (secondMode == 0) {
        ViewSetUp(WORLD_NONE);
        AllRows(0, 2 * W, 2 * H, samples.data(), 1.0f / (2.0f * H), 0.0f);
    } else {
        // Two eyes either side of the camera, converging on the plane at view depth 1.
        const CVector C = Camera;
        CVector d = vsub(Target, Camera);
        d.Normalise();
        CVector s;
        s.Base(d, 1);
        s = vscale(s, 0.025f);
        Camera = vsub(C, s);
        ViewSetUp(WORLD_MVIEW);
        // Each pass has 2H rows, so a scale of 1 / 4H fills half the bar: 960 / 1920 = 0.5 for H =
        // 480. The second pass starts from that 0.5.
        AllRows(0, 2 * W, 2 * H, samples.data(), 1.0f / (4.0f * H), 0.0f);
        Camera = vadd(C, s);
        ViewSetUp(WORLD_MVIEW);
        // Must follow the colour pass on the same buffer, since modes 5 and 6 read the first eye's
        // colours from it. MVIEW is unchanged; only Camera has moved.
        AllRows(secondMode, 2 * W, 2 * H, samples.data(), 1.0f / (4.0f * H), 0.5f);
        Camera = C;
    }
    std::vector<uint8_t> image = Reduce(samples, W, H);
    const bool ok = Save(path, image, W, H, 2);
    RayRelease();
    if (EndProgressBar) EndProgressBar();
    return ok;
}

// A frame of the video export: the caption tells the frame, the samples start white, the scene
// prepared for frames.
bool Frame(int supersample, int frame, std::vector<uint8_t>& image) {
    char caption[64];
    std::snprintf(caption, sizeof caption, "Going... (%d / %d)", frame, nb_jpeg2000_total_sequences);
    if (SetNameProgressBar) SetNameProgressBar(caption);
    if (!SizesValid()) return false;
    const int W = TRI_screen_x, H = TRI_screen_y, k = supersample ? 2 : 1;
    Scene.Boxes(-1);
    Render.LoadWorldMatrix(MVIEW);
    Render.WindowWidth = RENDERX;
    Render.WindowHeight = RENDERY;
    Render.SetProjection();
    Render.LoadViewMatrix(MVIEW);
    TagsAnim();
    RAY_CAST_COUNT = 0;
    RAY_HIT_COUNT = 0;
    // Filled with 255, so rows that a stopped render never reached stay white.
    std::vector<uint8_t> samples((size_t)k * k * W * H * 4, 255);
    AllRows(0, k * W, k * H, samples.data(), 1.0f / (float)(k * H), 0.0f);
    RayRelease();
    // Either way the caller receives exactly W x H pixels, whatever the number of samples traced.
    image = supersample ? Reduce(samples, W, H) : samples;
    return true;
}

}  // namespace

bool function_raytracing_rendering_jpeg2000(FILE* stream, int supersample, int frame) {
    std::vector<uint8_t> pixels;
    if (!stream || !Frame(supersample, frame, pixels)) return false;
    IMAGE_DATAS image = {pixels.data(), TRI_screen_x, TRI_screen_y, 0, 0};
    // Success is judged by the stream: no error flag, and a position beyond the one noted here.
    // The stream must therefore support ftell; where that returns -1 both times, the result is
    // false.
    const long before = std::ftell(stream);
    WRITE_JPEG2000(stream, &image, supersample ? 15 : 25);
    return !std::ferror(stream) && std::ftell(stream) > before;
}

bool function_raytracing_rendering_jpeg2000(const char* path, int supersample, int frame) {
    if (!path) return false;
    char name[4096];
    // snprintf returns the length the full name would need, so a result of at least the buffer
    // size means truncation. Tested before the costly render. The path "out/f" with frame 12 gives
    // "out/f12.png".
    if (std::snprintf(name, sizeof name, "%s%d.png", path, frame) >= (int)sizeof name) {
        POK_INFO("The frame's file name is too long.");
        return false;
    }
    std::vector<uint8_t> pixels;
    return Frame(supersample, frame, pixels) && Save(name, pixels, TRI_screen_x, TRI_screen_y, 2);
}

bool function_raytracing_rendering(const char* path) { return Supersampled(path, 0); }
// The only entry that renders with an identity world matrix; the other Plain images load MVIEW as
// the world matrix.
bool function_raytracing_rendering_zbuffer(const char* path) { return Plain(path, 2, WORLD_IDENTITY); }
bool function_raytracing_rendering_normals(const char* path) { return Plain(path, 3, WORLD_MVIEW); }
bool function_raytracing_rendering_mapping(const char* path) { return Plain(path, 4, WORLD_MVIEW); }
bool function_raytracing_rendering_color_single(const char* path) { return Plain(path, 1, WORLD_MVIEW); }
bool function_raytracing_rendering2_3d(const char* path) { return Supersampled(path, 5); }
bool function_raytracing_rendering2_3d_blue(const char* path) { return Supersampled(path, 6); }
