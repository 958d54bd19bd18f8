/*
 * Tests the movie container, the video slots that scripts load from it, and the pixel code that
 * draws or joins decoded frames. MakeMovie writes synthetic or ImageMagick pictures as JPEG 2000
 * records into a file and returns its bytes, which are then counted, decoded, stored inside a
 * scene or loaded into a slot. The Slots fixture points the global scene variables at a scene of
 * its own and empties the video cache afterwards. The FrameMap tests need no scene and work on
 * plain RGBA buffers.
 */
#include "scene/scriptpaths.h"
#include "media/framemap.h"
#include "media/movie.h"
#include "media/modsong.h"

#include "image/jpeg2000.h"
#include "image/dispatch.h"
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

// An RGBA test picture: smooth gradients with a feature that moves with k.
std::vector<unsigned char> Picture(int w, int h, int k) {
    std::vector<unsigned char> p((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* q = &p[((size_t)y * w + x) * 4];
            q[0] = (unsigned char)(x * 255 / w);
            q[1] = (unsigned char)(y * 255 / h);
            // A bright blue band a quarter of the width wide, moving three columns left per step
            // of k and wrapping round. At w = 32 it covers columns 0 to 7 for k = 0, and columns
            // 29 to 31 with 0 to 4 for k = 1.
            q[2] = (unsigned char)((x + 3 * k) % w < w / 4 ? 220 : 40);
            q[3] = 255;
        }
    return p;
}

// A container file of the pictures, with the given signature and header count.
std::vector<unsigned char> MakeMovie(const std::vector<std::vector<unsigned char>>& frames, int w, int h,
                                     const char* sig = "MOVIE", int sigLength = 5, int header = -1) {
    // The same file in the working folder is overwritten by each call, so the bytes are read back
    // before returning.
    FILE* f = fopen("made.movie", "wb");
    fwrite(sig, 1, (size_t)sigLength, f);
    int32_t n = header >= 0 ? header : (int32_t)frames.size();
    fwrite(&n, 4, 1, f);
    for (auto& px : frames) {
        IMAGE_DATAS img = {const_cast<unsigned char*>(px.data()), w, h, 1, 0};
        WRITE_JPEG2000(f, &img, 10);
    }
    fclose(f);
    int len = 0;
    unsigned char* d = ReadWholeFile("made.movie", &len);
    std::vector<unsigned char> v(d, d + len);
    free(d);
    return v;
}

// Peak signal-to-noise ratio in dB over red, green and blue; alpha is left out. Equal pictures
// return 99 to avoid dividing by zero. The 30 dB asked for below is a mean squared error of about
// 65, since 65025 / 65 is roughly 1000.
double Psnr(const unsigned char* a, const unsigned char* b, size_t pixels) {
    double se = 0;
    for (size_t i = 0; i < pixels; i++)
        for (int c = 0; c < 3; c++) {
            double d = (double)a[4 * i + c] - b[4 * i + c];
            se += d * d;
        }
    double mse = se / (pixels * 3.0);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Low byte first, the order of the length fields; -8 becomes F8 FF FF FF.
void Put32(std::vector<unsigned char>& v, int32_t x) {
    for (int i = 0; i < 4; i++) v.push_back((unsigned char)(x >> (8 * i)));
}

GTEST_TEST(Movie, CountingTrustsNoLength) {
    std::vector<unsigned char> base = {'M', 'O', 'V', 'I', 'E'};
    auto with = [&](std::vector<int32_t> lengths, int trailing = 0) {
        std::vector<unsigned char> v = base;
        Put32(v, 5);
        for (int32_t l : lengths) {
            Put32(v, l);
            // Lengths from 1 to 99 get their bytes. A negative length, 500 or 0x7fffffff is
            // written with nothing behind it, which makes the record false. Counting has to stop
            // there: {3, -8, 4} gives 1, although a good length follows.
            for (int i = 0; i < l && l > 0 && l < 100; i++) v.push_back(0);
        }
        for (int i = 0; i < trailing; i++) v.push_back(0);
        return v;
    };
    struct Case {
        const char* what;
        std::vector<unsigned char> data;
        int frames;
    } cases[] = {
        {"five said, four held", with({3, 4, 5, 6}), 4},
        {"header only", with({}), 0},
        {"negative length", with({3, -8, 4}), 1},
        {"length past the end", with({3, 500}, 0), 1},
        {"huge length", with({2, 0x7fffffff}), 1},
        {"cut length field", with({3}, 2), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(MovieCountFrames(c.data.data(), (int)c.data.size()), c.frames) << c.what;
    std::vector<unsigned char> many = base;
    Put32(many, 3000);
    // A record of length 0 still counts as a frame, so the limit MOVIE_MAX_FRAMES is what ends
    // this count.
    for (int i = 0; i < 3000; i++) Put32(many, 0);
    EXPECT_EQ(MovieCountFrames(many.data(), (int)many.size()), MOVIE_MAX_FRAMES);
    struct Request {
        long long n;
        int k;
    } requests[] = {{10, 0}, {25, 5}, {-1, 9}, {-1000, 0}, {-1003, 7}, {3, 3}};
    // Frame numbers wrap in both directions. For -1003 the remainder in C++ is -3, and adding the
    // 10 frames gives 7.
    for (const Request& r : requests) EXPECT_EQ(MovieFrameNumber(r.n, 10), r.k) << r.n;
}

struct Slots : ::testing::Test {
    ZOR scene;
    void SetUp() override {
        ActualScene = &scene;
        ActualTextureScene = &scene;
        snprintf(the_name_of_the_bisounours, sizeof(the_name_of_the_bisounours), "./");
        SCRIPT_RUN_FOLDER = ".";  // the working folder stands for the scene's
        SCRIPT_RUNTIME_ERROR = nullptr;
    }
    void TearDown() override {
        CacheVideoFree();
        scene.Clean();  // the owner empties a scene before it goes
        // The fixture's scene is about to be destroyed, and the globals would otherwise keep
        // pointing at it.
        ActualScene = ActualTextureScene = &Scene;
        SCRIPT_RUNTIME_ERROR = nullptr;
    }
};

TEST_F(Slots, LoadFreeAndInsideFiles) {
    const int w = 32, h = 24;
    auto movie = MakeMovie({Picture(w, h, 0), Picture(w, h, 1), Picture(w, h, 2)}, w, h);
    // Two frames under another signature, against three in the movie. Both are stored under one
    // name, so the count that loadVideo returns tells which copy was read.
    auto pack = MakeMovie({Picture(w, h, 0), Picture(w, h, 1)}, w, h, "PACK\0", 5);
    FILE* f = fopen("clip.movie", "wb");
    fwrite(pack.data(), 1, pack.size(), f);
    fclose(f);
    EXPECT_EQ(loadVideo(0, "clip.movie"), 2);  // a video-export pack reads like a movie
    scene.SavingInsideFile("clip.movie", (const char*)movie.data(), (int)movie.size());
    EXPECT_EQ(loadVideo(1, "clip.movie"), 3);  // the scene's own copy comes first
    EXPECT_EQ(loadVideo(1, "clip.movie"), -1);  // a loaded slot is kept
    EXPECT_EQ(nbFramesVideo(1), 3);
    EXPECT_EQ(loadVideo(2, "missing.movie"), -1);
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.load(), "Error reading file.");
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR_FN.load(), "loadVideo");
    SCRIPT_RUNTIME_ERROR = nullptr;
    // Five bytes of signature and four of count. The count says 3, but no record follows, so the
    // slot holds 0 frames and loading still succeeds.
    std::vector<unsigned char> header(movie.begin(), movie.begin() + 9);
    scene.SavingInsideFile("empty.movie", (const char*)header.data(), 9);
    EXPECT_EQ(loadVideo(3, "empty.movie"), 0);
    EXPECT_EQ(nbFramesVideo(3), 0);
    EXPECT_EQ(loadVideo(32, "clip.movie"), -1);
    EXPECT_EQ(loadVideo(-1, "clip.movie"), -1);
    // Freeing a slot that was never loaded is no error.
    EXPECT_EQ(freeVideo(5), 0);
    EXPECT_EQ(freeVideo(1), 0);
    EXPECT_EQ(nbFramesVideo(1), 0);
    EXPECT_EQ(loadVideo(1, "clip.movie"), 3);
    EXPECT_EQ(freeAllVideos(), 0);
    EXPECT_EQ(nbFramesVideo(0) + nbFramesVideo(1), 0);
}

// Real pictures (ImageMagick's built-in images, brought to one size) through the container: every
// frame decodes as its own record does and stays within the coder's loss of its source.
TEST_F(Slots, RoundTripOfRealPictures) {
    const char* names[] = {"rose", "logo", "wizard", "granite"};
    std::vector<std::vector<unsigned char>> frames;
    for (const char* n : names) {
        // The ! drops the aspect ratio, giving exactly 96x72, and -alpha on adds the fourth
        // channel to pictures that lack it.
        std::string cmd = std::string("convert ") + n + ": -resize 96x72! -alpha on " + n + ".png";
        ASSERT_EQ(system(cmd.c_str()), 0) << "ImageMagick missing: run scripts/install-deps";
        IMAGE_DATAS img = {nullptr, 0, 0, 0, 0};
        READ_IMAGESTRICT((std::string(n) + ".png").c_str(), &img, 0);
        ASSERT_NE(img.data, nullptr) << n;
        ASSERT_EQ(img.X, 96);
        frames.emplace_back(img.data, img.data + 96 * 72 * 4);
        free(img.data);
    }
    auto movie = MakeMovie(frames, 96, 72);
    ASSERT_EQ(MovieCountFrames(movie.data(), (int)movie.size()), 4);
    for (int k = 0; k < 4; k++) {
        IMAGE_DATAS a, b;
        ASSERT_TRUE(DecodeMovieFrame(movie.data(), (int)movie.size(), k, &a));
        // Decodes the record directly from its offset. Coding is lossy, but decoding the same
        // record twice has to give equal bytes, so this comparison is exact while the one with the
        // source allows a loss.
        int off = MovieFrameOffset(movie.data(), (int)movie.size(), k);
        READ_JPEG2000_FROM_MEM(movie.data() + off, (unsigned)(movie.size() - off), &b, 0);
        ASSERT_EQ(a.X, 96);
        ASSERT_EQ(a.Y, 72);
        EXPECT_EQ(memcmp(a.data, b.data, 96 * 72 * 4), 0);
        double p = Psnr(a.data, frames[k].data(), 96 * 72);
        EXPECT_GE(p, 30.0) << names[k];
        free(a.data);
        free(b.data);
    }
}

GTEST_TEST(FrameMap, ResamplerKeepsFlatImagesAndEdges) {
    // The weights of the mixed pixels have to sum to one, or a flat 77 would drift.
    std::vector<unsigned char> flat(8 * 8 * 4, 77), out(20 * 3 * 4);
    EXPECT_TRUE(ResampleBilinear(flat.data(), 8, 8, out.data(), 20, 3));
    for (unsigned char b : out) EXPECT_EQ(b, 77);
    std::vector<unsigned char> one = {10, 20, 30, 40};
    EXPECT_TRUE(ResampleBilinear(one.data(), 1, 1, out.data(), 2, 2));
    // Byte 4 is the red of the second pixel. A one-pixel source has no right neighbour, so the
    // edge pixel has to be repeated.
    EXPECT_EQ(out[4], 10);
    EXPECT_FALSE(ResampleBilinear(flat.data(), 8, 8, out.data(), 0, 4));
}

GTEST_TEST(FrameMap, FullQuadAndBlends) {
    const int W = 40, H = 30;
    auto src = Picture(16, 16, 0);
    IMAGE_DATAS img = {src.data(), 16, 16, 1, 0};
    std::vector<unsigned char> dst((size_t)W * H * 4, 0);
    MappingFrame(0, 0, W, 0, W, H, 0, H, dst.data(), W, H, &img, false);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) EXPECT_EQ(dst[((size_t)y * W + x) * 4 + 3], (255 * 255) >> 8) << x << "," << y;
    // Entirely above: nothing drawn.
    std::vector<unsigned char> none((size_t)W * H * 4, 9);
    MappingFrame(0, -50, W, -50, W, -10, 0, -10, none.data(), W, H, &img, false);
    for (unsigned char b : none) EXPECT_EQ(b, 9);
    // With dark set, brightness acts as the opacity: black lets the destination through and white
    // covers it. Without it the pixel's alpha decides. A destination of 200 becomes 51000 >> 8 =
    // 199 even under a fully transparent pixel, so drawing nothing visible still costs one level
    // inside the quad.
    struct Case {
        unsigned char r, g, b, a;
        bool dark;
        unsigned char dr, da;
    } cases[] = {
        {0, 0, 0, 255, true, (255 * 200) >> 8, (255 * 200) >> 8},
        {255, 255, 255, 255, true, 254, (255 * 200 / 256 * 0 + 255 * 255) >> 8},
        {100, 100, 100, 0, false, (255 * 200) >> 8, (255 * 200) >> 8},
        {100, 100, 100, 255, false, (255 * 100) >> 8, (255 * 255) >> 8},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> s(4 * 4 * 4);
        for (int i = 0; i < 16; i++) {
            s[4 * i] = c.r;
            s[4 * i + 1] = c.g;
            s[4 * i + 2] = c.b;
            s[4 * i + 3] = c.a;
        }
        IMAGE_DATAS si = {s.data(), 4, 4, 1, 0};
        std::vector<unsigned char> d(8 * 8 * 4, 200);
        MappingFrame(0, 0, 8, 0, 8, 8, 0, 8, d.data(), 8, 8, &si, c.dark);
        EXPECT_EQ(d[0], c.dr);
        EXPECT_EQ(d[3], c.da);
    }
    // Corners far outside are clamped before any arithmetic; a destination over 8192 rows is refused.
    MappingFrame(-2000000000, 0, 2000000000, 0, 2000000000, 2000000000, -2000000000, 2000000000, dst.data(), W, H,
                 &img, false);
    std::vector<unsigned char> tall(4 * 8193, 5);
    MappingFrame(0, 0, 1, 0, 1, 8193, 0, 8193, tall.data(), 1, 8193, &img, false);
    EXPECT_EQ(tall[0], 5);
}

GTEST_TEST(FrameMap, ColourJoin) {
    const int n = 256;
    auto orig = Picture(n, n, 0);
    auto img = orig;
    RaccordRGBATex(img.data(), n, n, 0, 0);
    EXPECT_EQ(img, orig);
    // Joins the bottom edge to the top one. Row 0 takes row 255 whole and the share falls to
    // nothing by row 43; the rows from 44 on, the source row among them, stay as they were.
    RaccordRGBATex(img.data(), n, n, 0, 1);
    EXPECT_EQ(memcmp(img.data(), orig.data() + (size_t)255 * n * 4, (size_t)n * 4), 0);  // row 0 = row 255
    EXPECT_EQ(memcmp(img.data() + (size_t)44 * n * 4, orig.data() + (size_t)44 * n * 4, (size_t)(n - 44) * n * 4), 0);
    // Row 43, the band's last, has weight 0; row 42 is blended.
    EXPECT_NE(memcmp(img.data() + (size_t)42 * n * 4, orig.data() + (size_t)42 * n * 4, (size_t)n * 4), 0);
    // A band of one column takes its partner whole; sides past 32767 are refused.
    auto small = Picture(7, 7, 0);
    RaccordRGBATex(small.data(), 7, 7, 1, 1);
    // Red depends on x alone in Picture, so the vertical join cannot disturb this check of the
    // horizontal one: column 0 holds the red of column 6.
    EXPECT_EQ(small[0], Picture(7, 7, 0)[6 * 4]);
    std::vector<unsigned char> wide((size_t)32768 * 4, 3);
    RaccordRGBATex(wide.data(), 32768, 1, 1, 1);
    EXPECT_EQ(wide[0], 3);
}

GTEST_TEST(FrameMap, XYJoinIsRepeatable) {
    const int n = 64;
    auto a = Picture(n, n, 1), b = a;
    // Equal last arguments have to give equal pictures. The precalculation test relies on this,
    // passing the frame number there.
    RaccordXYTex(a.data(), n, n, 1, 1, 17);
    RaccordXYTex(b.data(), n, n, 1, 1, 17);
    EXPECT_EQ(a, b);
    std::vector<unsigned char> zero((size_t)n * n * 4, 0);
    RaccordXYTex(zero.data(), n, n, 1, 1, 3);
    EXPECT_EQ(zero[1], 0);
    EXPECT_EQ(zero[2], 0);
}

// Decoding on the job pool leaves the cache a one-thread decode gives, joins included.
TEST_F(Slots, PrecalcMatchesOneThread) {
    const int w = 48, h = 40, count = 60;
    std::vector<std::vector<unsigned char>> frames;
    for (int k = 0; k < count; k++) frames.push_back(Picture(w, h, k));
    auto movie = MakeMovie(frames, w, h);
    scene.SavingInsideFile("long.movie", (const char*)movie.data(), (int)movie.size());
    for (int flags : {3, 6, 8}) {
        ASSERT_EQ(loadVideo(4, "long.movie"), count);
        ASSERT_EQ(frameVideoPrecalc(4, flags), 0);
        EXPECT_EQ(frameVideoPrecalc(4, flags), 0);  // frames already cached start no job
        // The jobs fill the cache in the background, so it is read after they have finished.
        WaitVideoJobs();
        // For flags up to 7, bit 0 asks for the horizontal join and bit 1 for the vertical one: 3
        // gives both, and 6 the vertical one, as 6 | 5 = 7 but 6 | 6 = 6. Values up to 3 join
        // colours, 4 to 7 use the XY join, and 8 leaves the frame plain.
        int jh = (flags | 6) == 7, jv = (flags | 5) == 7;
        for (int k = 0; k < count; k++) {
            IMAGE_DATAS img;
            ASSERT_TRUE(DecodeMovieFrame(movie.data(), (int)movie.size(), k, &img));
            if (flags <= 3) RaccordRGBATex(img.data, w, h, jh, jv);
            else if (flags <= 7) RaccordXYTex(img.data, w, h, jh, jv, (unsigned)k);
            unsigned char* cached = frameVideoCache[4].frames[k].load();
            ASSERT_NE(cached, nullptr) << k;
            EXPECT_EQ(memcmp(cached, img.data, (size_t)w * h * 4), 0) << "flags " << flags << " frame " << k;
            free(img.data);
        }
        EXPECT_EQ(frameVideoCache[4].width, w);
        // Needed before the next round, because loadVideo refuses a slot that is still loaded.
        freeVideo(4);
    }
    // The slot is empty by now, so there is nothing to precalculate and the call fails.
    EXPECT_EQ(frameVideoPrecalc(4, 0), -1);
}

}  // namespace
