/*
 * Checks the calls that draw movie and GIF frames into textures, on the render device of a
 * headless context. Movies are written frame by frame as JPEG 2000, stored in the fixture's scene
 * or left on disk, and loaded into a numbered slot; frame calls then fill a texture's pixels and
 * raise its TextureUpdate flag. Expected movie pixels are mostly decoded from the same bytes by
 * the test itself, so lossy coding does not matter. Some frames are decoded by worker jobs, so a
 * test has to call WaitVideoJobs before it reads what they wrote.
 */
#include "scene/scriptpaths.h"
#include "media/framemap.h"
#include "media/giftexture.h"
#include "media/movie.h"
#include "media/modsong.h"
#include "media/videotexture.h"

#include "image/gif.h"
#include "image/jpeg2000.h"
#include "render/tests/renderdevice.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#undef TEST
#include "core/framestate.h"
#include "script/runtime_error.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A movie of count flat frames (frame k: every byte 40 k + 10, alpha 255) of w x h.
std::vector<unsigned char> FlatMovie(int count, int w, int h) {
    FILE* f = fopen("flat.movie", "wb");
    fwrite("MOVIE", 1, 5, f);
    int32_t n = count;
    fwrite(&n, 4, 1, f);
    for (int k = 0; k < count; k++) {
        // Frames 0 to 3 hold 10, 50, 90 and 130, far enough apart to tell a wrong frame from the
        // right one. The sum passes 255 from k = 7 on and would wrap round in a longer movie.
        std::vector<unsigned char> px((size_t)w * h * 4, (unsigned char)(40 * k + 10));
        for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
        IMAGE_DATAS img = {px.data(), w, h, 1, 0};
        WRITE_JPEG2000(f, &img, 10);
    }
    fclose(f);
    int len = 0;
    unsigned char* d = ReadWholeFile("flat.movie", &len);
    std::vector<unsigned char> v(d, d + len);
    free(d);
    return v;
}

// The scene with textures on the render device of a headless context.
struct Textures : RenderDeviceTest {
    ZOR scene;
    std::vector<unsigned char> movie;
    void SetUp() override {
        RenderDeviceTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so this one has to
        // stop by itself before it uses a device that may not exist.
        if (HasFatalFailure()) return;
        ActualScene = ActualTextureScene = &scene;
        scene.RenderDevice = &Render;
        SCRIPT_RUNTIME_ERROR = nullptr;
        movie = FlatMovie(4, 32, 24);
        scene.SavingInsideFile("flat.movie", (const char*)movie.data(), (int)movie.size());
    }
    void TearDown() override {
        // Movie cache and GIF slots are global, so they are emptied for the next test, which
        // expects unused slots.
        CacheVideoFree();
        freeAllGIFs();
        scene.RenderDevice = nullptr;  // the lightmap pages are not built: clean without the device
        scene.Clean();
        ActualScene = ActualTextureScene = &Scene;
        SCRIPT_RUNTIME_ERROR = nullptr;
        GLTest::TearDown();
    }
    InfoTexture& Texture(int n, int w, int h) {
        std::vector<unsigned char> px((size_t)w * h * 4, 0);
        Render.CreateTexture(n, w, h, px.data(), w, h, 1);
        scene.Textures[n].used = 1;
        scene.Textures[n].width = w;
        scene.Textures[n].height = h;
        return scene.Textures[n];
    }
    std::vector<unsigned char> Frame(int k, int w, int h) {
        IMAGE_DATAS img;
        EXPECT_TRUE(DecodeMovieFrame(movie.data(), (int)movie.size(), k, &img));
        std::vector<unsigned char> out((size_t)w * h * 4);
        if (img.X == w && img.Y == h) {
            memcpy(out.data(), img.data, out.size());
        } else {
            ResampleBilinear(img.data, img.X, img.Y, out.data(), w, h);
        }
        free(img.data);
        return out;
    }
};

TEST_F(Textures, FirstFrameAtOnceThenWorkers) {
    InfoTexture& t = Texture(5, 20, 10);  // not the movie's size: frames are resampled
    EXPECT_EQ(frameVideo(0, 5, 0), -1);    // empty slot
    ASSERT_EQ(loadVideo(0, "flat.movie"), 4);
    EXPECT_EQ(frameVideo(0, 6, 0), -1);  // no render texture 6
    // Numbers wrap over the 4 frames: 6 is frame 2, and -1 below is frame 3.
    EXPECT_EQ(frameVideo(0, 5, 6), 0);   // frame 2, decoded at once
    // The exchange clears the flag as it reads it, so the next check sees only the next call.
    EXPECT_EQ(scene.TextureUpdate[5].exchange(0), 1);
    EXPECT_EQ(memcmp(t.pixels, Frame(2, 20, 10).data(), 20 * 10 * 4), 0);
    EXPECT_EQ(frameVideo(0, 5, -1), 0);  // frame 3, by a worker
    WaitVideoJobs();
    EXPECT_EQ(scene.TextureUpdate[5].exchange(0), 1);
    EXPECT_EQ(memcmp(t.pixels, Frame(3, 20, 10).data(), 20 * 10 * 4), 0);
    EXPECT_EQ(frameVideo(0, 5, 2), 0);  // cached now: copied at once
    EXPECT_EQ(scene.TextureUpdate[5].exchange(0), 1);
    EXPECT_EQ(frameVideoDirect(0, 5, 3), 0);
    EXPECT_EQ(memcmp(t.pixels, Frame(3, 20, 10).data(), 20 * 10 * 4), 0);
    // Requests of a frame in flight start one job: the cache keeps one buffer per frame.
    for (int i = 0; i < 20; i++) frameVideoDirect(0, 5, 1);
    WaitVideoJobs();
    EXPECT_NE(frameVideoCache[0].frames[1].load(), nullptr);
}

TEST_F(Textures, Interpolation) {
    InfoTexture& t = Texture(7, 32, 24);
    ASSERT_EQ(loadVideo(1, "flat.movie"), 4);
    // The time rounded down picks frame a, the next one is b, and the fraction weighs b. So -0.25
    // rounds down to -1, which wraps to frame 3, and lies 0.75 of the way from there to frame 0.
    struct Case {
        float time;
        int a, b;
        float w;
    } cases[] = {{5.25f, 1, 2, 0.25f}, {3.5f, 3, 0, 0.5f}, {-0.25f, 3, 0, 0.75f}};
    for (const Case& c : cases) {
        ASSERT_EQ(frameVideoDirectInterpolate(1, 7, c.time), 0);
        auto A = Frame(c.a, 32, 24), B = Frame(c.b, 32, 24);
        // A step of 97 is one more than a multiple of 4, so the 32 bytes tested pass through red,
        // green, blue and alpha in turn. The blend is cut to a whole number, not rounded.
        for (size_t i = 0; i < A.size(); i += 97)
            EXPECT_EQ(t.pixels[i], (unsigned char)(int)((B[i] - A[i]) * c.w + A[i])) << c.time << " byte " << i;
    }
    ASSERT_EQ(frameVideoDirectInterpolate8x16y(1, 7, 0.5f), 0);
    EXPECT_EQ(t.pixels[3], 255);
}

TEST_F(Textures, MapsAndClear) {
    InfoTexture& t = Texture(8, 32, 24);
    ASSERT_EQ(loadVideo(2, "flat.movie"), 4);
    EXPECT_EQ(frameClear(8), 0);
    CVector2 p1, p2, p3, p4;
    p1.Init(0, 0);
    p2.Init(32, 0);
    p3.Init(32, 24);
    p4.Init(0, 24);
    // Unlike in frameVideo, a negative number does not wrap: -3 shows frame 0, where wrapping
    // would give 1. Past the end it does, 6 showing frame 2.
    struct Case {
        int n, frame;
    } cases[] = {{-3, 0}, {6, 2}, {0, 0}};
    for (const Case& c : cases) {
        // The texture is cleared for each case to match want, which starts as zeros; otherwise
        // pixels of the case before could hide a gap in the mapping.
        frameClear(8);
        ASSERT_EQ(frameVideoMap(2, 8, c.n, p1, p2, p3, p4), 0);
        std::vector<unsigned char> want((size_t)32 * 24 * 4, 0);
        IMAGE_DATAS img;
        ASSERT_TRUE(DecodeMovieFrame(movie.data(), (int)movie.size(), c.frame, &img));
        MappingFrame(0, 0, 32, 0, 32, 24, 0, 24, want.data(), 32, 24, &img, false);
        free(img.data);
        EXPECT_EQ(memcmp(t.pixels, want.data(), want.size()), 0) << c.n;
    }
    CVector2 f1, f2, f3, f4;
    f1.Init(0, 0);
    f2.Init(1, 0);
    f3.Init(1, 1);
    f4.Init(0, 1);
    // Saves the picture of the last case, frame 0 by pixel corners. The call with corners as
    // fractions must give the same bytes, so that case has to stay last.
    std::vector<unsigned char> before(t.pixels, t.pixels + 32 * 24 * 4);
    frameClear(8);
    ASSERT_EQ(frameVideoMapFloats(2, 8, 0, f1, f2, f3, f4), 0);
    EXPECT_EQ(memcmp(t.pixels, before.data(), before.size()), 0);
}

// Two flat 8x16y textures, (x, y) = (-1, -1) and (1, 2 * 202 / 255 - 1), merged over the whole
// window: the fraction of t weighs the second, so 2.75 gives x = 0.5 and y's high byte 151.5
// (byte 2 = 151, byte 1 = half of 255); a whole t shows the first alone.
TEST_F(Textures, QuadMergeBlendsByTheFractionOfT) {
    const unsigned char low[4] = {0, 0, 0, 255}, high[4] = {255, 0, 202, 255};
    std::vector<unsigned char> pa, pb;
    for (int k = 0; k < 16; k++) {
        pa.insert(pa.end(), low, low + 4);
        pb.insert(pb.end(), high, high + 4);
    }
    int a = Render.AddTexture(4, 4, pa.data(), 4, 4, 0), b = Render.AddTexture(4, 4, pb.data(), 4, 4, 0);
    // At t = 0.25 red is 0.25 x 255 = 63.75, near 64, and the high byte is 0.25 x 202 = 50.5,
    // split into 50 and half of 255.
    struct Case {
        float t;
        int r, g, b;
    } cases[] = {{2.75f, 191, 128, 151}, {0.25f, 64, 128, 50}, {3.0f, 0, 0, 0}};
    for (const Case& c : cases) {
        BeginWindowFrame();
        ASSERT_EQ(quadMerge8x16y(a, b, c.t), 0) << c.t;
        Render.Flush();
        std::vector<unsigned char> px = gltest_read_rgba(0, 0, WIDTH, HEIGHT);
        Render.END();
        const int probes[3][2] = {{1, 1}, {WIDTH / 2, HEIGHT / 2}, {WIDTH - 2, HEIGHT - 2}};
        for (const auto& q : probes) {
            const unsigned char* p = &px[4 * ((size_t)q[1] * WIDTH + q[0])];
            EXPECT_NEAR(p[0], c.r, 2) << c.t << " at " << q[0] << "," << q[1];
            EXPECT_NEAR(p[1], c.g, 3) << c.t;
            EXPECT_NEAR(p[2], c.b, 1) << c.t;
        }
    }
    EXPECT_EQ(quadMerge8x16y(a, 9999, 0.5f), -1);
    EXPECT_EQ(quadMerge8x16y(-1, b, 0.5f), -1);
}

// A grey frame becomes RGBA; a frame that does not decode leaves the texture as it was.
TEST_F(Textures, GreyAndBrokenFrames) {
    FILE* f = fopen("odd.movie", "wb");
    fwrite("MOVIE", 1, 5, f);
    int32_t n = 2;
    fwrite(&n, 4, 1, f);
    std::vector<unsigned char> grey(16 * 16, 90);
    IMAGE_DATAS g = {grey.data(), 16, 16, 0, 1};
    WRITE_JPEG2000(f, &g, 100);
    // The second frame has a length that fits its 64 bytes, but the bytes are no JPEG 2000 data,
    // so the movie loads with 2 frames and the failure shows only on decoding.
    int32_t junk = 64;
    fwrite(&junk, 4, 1, f);
    for (int i = 0; i < 64; i++) fputc(i * 7, f);
    fclose(f);
    snprintf(the_name_of_the_bisounours, sizeof(the_name_of_the_bisounours), "./");
    SCRIPT_RUN_FOLDER = ".";  // the working folder stands for the scene's
    ASSERT_EQ(loadVideo(3, "odd.movie"), 2);
    InfoTexture& t = Texture(10, 16, 16);
    ASSERT_EQ(frameVideo(3, 10, 0), 0);
    EXPECT_EQ(t.pixels[0], 90);
    EXPECT_EQ(t.pixels[2], 90);
    EXPECT_EQ(t.pixels[3], 255);
    // Cleared so that a flag raised by the worker would show; the request itself returns 0, as
    // decoding fails only later.
    scene.TextureUpdate[10] = 0;
    ASSERT_EQ(frameVideo(3, 10, 1), 0);  // by a worker, which finds nothing to show
    WaitVideoJobs();
    EXPECT_EQ(t.pixels[0], 90);
    EXPECT_EQ(scene.TextureUpdate[10].load(), 0);
    EXPECT_EQ(frameVideoDirectInterpolate(3, 10, 0.5f), 0);  // frame 1 missing: nothing changes
    EXPECT_EQ(t.pixels[0], 90);
}

TEST_F(Textures, PreviewMovie) {
    snprintf(current_path, sizeof(current_path), ".");
    EXPECT_EQ(LoadMovieOnTheFly("flat.movie"), 4);  // the scene's copy
    // A preview is already open, so a second load is refused until FreeMovieOnTheFly.
    EXPECT_EQ(LoadMovieOnTheFly("flat.movie"), -1);
    TextureMovieOnTheFly(-1, 1019);
    EXPECT_TRUE(Render.IsActiveTexture(1019));
    EXPECT_EQ(Render.GetWidthTexture(1019), 512);
    FreeMovieOnTheFly();
    EXPECT_EQ(nMOVIEIMAGESOTF, 0);
    EXPECT_EQ(LoadMovieOnTheFly("none.movie"), 0);
    TextureMovieOnTheFly(0, 1019);  // no frames: nothing
    FreeMovieOnTheFly();
    Render.FreeTexture(1019);
}

TEST_F(Textures, AnimatedGIFs) {
    // ImageMagick writes the delays: 10, 20 and 30 hundredths.
    ASSERT_EQ(system("convert -delay 10 -size 16x12 xc:red -delay 20 xc:lime -delay 30 xc:blue anim.gif"), 0)
        << "ImageMagick missing: run scripts/install-deps";
    snprintf(the_name_of_the_bisounours, sizeof(the_name_of_the_bisounours), "./");
    SCRIPT_RUN_FOLDER = ".";  // the working folder stands for the scene's
    ASSERT_EQ(loadGIF(0, "anim.gif"), 3);
    EXPECT_EQ(loadGIF(0, "anim.gif"), -1);
    EXPECT_EQ(animated_gif[0]->delays[1], 20);
    // The delays last 6, 12 and 18 sixtieths of a second, so the frames end at 6, 18 and 36, each
    // end still belonging to its frame, and 37 starts again at frame 0.
    struct Time {
        float t;
        int frame;
    } times[] = {{0, 0}, {6, 0}, {7, 1}, {36, 2}, {37, 0}};
    for (const Time& t : times) EXPECT_EQ(numframeGIF(0, t.t), t.frame) << t.t;
    EXPECT_EQ(numframeGIF(5, 1), -1);
    InfoTexture& t = Texture(9, 8, 8);
    EXPECT_EQ(frameGIF(0, 9, 1), 20);
    EXPECT_EQ(t.pixels[0], 0);
    EXPECT_EQ(t.pixels[1], 255);
    EXPECT_EQ(t.pixels[3], 255);
    EXPECT_EQ(frameGIF(0, 9, 3), 0);  // not a frame: white
    EXPECT_EQ(t.pixels[0], 255);
    // Opacity is held to the range 0 to 1: 1.5 gives alpha 255, and -0.2 gives 0.
    EXPECT_EQ(frameGIFAlpha(0, 9, 0, 1.5f), 10);
    EXPECT_EQ(t.pixels[3], 255);
    EXPECT_EQ(frameGIFAlpha(0, 9, 0, -0.2f), 10);
    EXPECT_EQ(t.pixels[3], 0);
    EXPECT_EQ(frameAlphaDarkGIF(0, 9, 0), 10);
    EXPECT_EQ(t.pixels[3], (int)(255 * 0.3f));
    CVector2 p1, p2, p3, p4;
    p1.Init(0, 0);
    p2.Init(8, 0);
    p3.Init(8, 8);
    p4.Init(0, 8);
    frameClear(9);
    EXPECT_EQ(frameGIFMap(0, 9, 2, p1, p2, p3, p4, 2), 30);
    std::vector<unsigned char> a(t.pixels, t.pixels + 8 * 8 * 4);
    frameClear(9);
    EXPECT_EQ(frameGIFMap(0, 9, 2, p1, p2, p3, p4, 0), 30);
    EXPECT_EQ(memcmp(t.pixels, a.data(), a.size()), 0);  // dark 2 is as dark 0
    EXPECT_EQ(frameGIFMap(0, 9, 5, p1, p2, p3, p4, 0), 0);
    EXPECT_EQ(frameGIFBump(0, 9, 0), -1);  // no bump map in use
    scene.Bumps[9].used = 1;
    scene.Bumps[9].width = scene.Bumps[9].height = 4;
    EXPECT_EQ(frameGIFBump(0, 9, 0), 10);
    // Frame 0 is red, and red counts three tenths of the grey level: 765 / 10 = 76 in whole
    // numbers.
    EXPECT_EQ(scene.Bumps[9].pixels[0], 3 * 255 / 10);
    EXPECT_EQ(scene.BumpUpdate[9].load(), 1);
    // An inside file of the scene is read from memory.
    int len = 0;
    unsigned char* gif = ReadWholeFile("anim.gif", &len);
    scene.SavingInsideFile("inside.gif", (const char*)gif, len);
    free(gif);
    // The disk copy goes, so the load into slot 2 must fail, while inside.gif comes from the scene
    // alone.
    remove("anim.gif");
    EXPECT_EQ(loadGIF(1, "inside.gif"), 3);
    EXPECT_EQ(loadGIF(2, "anim.gif"), -1);
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.load(), "Error reading file.");
}

}  // namespace
