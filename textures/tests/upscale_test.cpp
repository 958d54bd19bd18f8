// Upscaling: the edge-adaptive filter with sharpening, and the plain pattern upscalers.
#include "textures/fsr.h"
#include "textures/upscale.h"

#include "fixtures.h"
#include "image/resample.h"

namespace {

using Buffer = std::unique_ptr<unsigned char, decltype(&std::free)>;
Buffer Own(unsigned char* p) { return Buffer(p, &std::free); }

}  // namespace

TEST(Upscale, SmallFiltersFollowTheirFormulas)
{
    const unsigned char grey[4] = {10, 21, 30, 40};
    Buffer half = Own(ResizeDown(grey, 2, 2));
    EXPECT_EQ(half.get()[0], (10 + 21 + 30 + 40) / 4);
    unsigned char rgba[16] = {10, 0, 0, 0};
    Buffer halfc = Own(ResizeDownColor(rgba, 2, 2));
    EXPECT_EQ(halfc.get()[0], 4);  // (2 x 10) / 5
    // A one-pixel-wide column tiles onto itself: both output columns equal.
    const unsigned char column[3] = {0, 90, 200};
    Buffer up = Own(ResizeUp(column, 1, 3));
    for (int y = 0; y < 6; y++) EXPECT_EQ(up.get()[2 * y], up.get()[2 * y + 1]) << y;
    EXPECT_EQ(up.get()[2 * 1], 45);     // between rows 0 and 1
    EXPECT_EQ(up.get()[2 * 5], 100);    // between the last row and row 0
    Buffer g4 = Own(UpscaleGrayScale4X(column, 1, 1));
    ASSERT_TRUE(g4);
    Buffer b2 = Own(UpscaleBumpX2(column, 3, 1));
    ASSERT_TRUE(b2);
    EXPECT_EQ(compare(tmpcmp, 0, 0, 0) >= 0, true);
    // The first pattern is the fork the dictionary always began with.
    EXPECT_EQ(carsptr[0][1], 57);
    EXPECT_EQ(carsptr[0][5 * 9 + 4], 254);
    unsigned char zeros[81] = {};
    EXPECT_EQ(compare(zeros, 0, 0, 0), [] {
        int s = 0;
        for (int m = 0; m < 81; m++) s += carsptr[0][m] * 3 / 12;
        return s;
    }());
}

TEST(Upscale, UniformImagesStayUniform)
{
    const Picture p = Plain(13, 7, 200, 100, 50, 120);
    Buffer f = Own(FSRUpscaleRGBA2x(p.rgba.data(), 13, 7));
    ASSERT_TRUE(f);
    for (int i = 0; i < 26 * 14; i++) {
        const unsigned char* q = f.get() + 4 * i;
        ASSERT_TRUE(q[0] >= 199 && q[1] >= 99 && q[2] >= 49 && q[3] >= 119) << i;
        ASSERT_EQ(std::memcmp(q, f.get(), 4), 0) << i;
    }
    const unsigned char one = 200;
    Buffer b = Own(FSRUpscaleBUMP2x(&one, 1, 1));
    EXPECT_TRUE(b.get()[0] == b.get()[1] && b.get()[1] == b.get()[2] && b.get()[2] == b.get()[3]);
    EXPECT_EQ(FSRUpscaleRGBA2x(p.rgba.data(), 0, 7), nullptr);
}

TEST(Upscale, TheImageTilesAcrossItsEdges)
{
    // A white stripe down column 0 of a black picture reaches the last output columns.
    Picture p = Plain(32, 8, 0, 0, 0);
    for (int y = 0; y < 8; y++) std::memset(&p.rgba[(size_t)y * 32 * 4], 255, 4);
    Buffer f = Own(FSRUpscaleRGBA2x(p.rgba.data(), 32, 8));
    EXPECT_GT(f.get()[(3 * 64 + 63) * 4], 0);
    EXPECT_EQ(f.get()[(3 * 64 + 32) * 4], 0);
}

TEST(Upscale, HalvedPicturesComeBackCloseToTheOriginal)
{
    // ImageMagick halves; each upscaler doubles; PSNR against the original. On granite's noise
    // no interpolation beats pixel repetition (ImageMagick's neither): only the first bound.
    struct Case {
        const char* source;
        bool aboveRepetition, plain;
    } cases[] = {{"rose:", true, true}, {"logo: -resize 50%", true, false},
                 {"granite:", false, false}};
    for (const Case& c : cases) {
        const std::string source = c.source;
        const Picture orig = Magick(source);
        const Picture half = Magick(source + " -resize 50%");
        const Picture magick = Magick(source + " -resize 50% -resize 200%");
        ASSERT_EQ(half.width * 2, orig.width) << source;
        ASSERT_EQ(half.height * 2, orig.height) << source;
        const size_t n = (size_t)orig.width * orig.height;
        Buffer fsr = Own(FSRUpscaleRGBA2x(half.rgba.data(), half.width, half.height));
        std::vector<unsigned char> repeat(n * 4);
        for (int y = 0; y < orig.height; y++)
            for (int x = 0; x < orig.width; x++)
                std::memcpy(&repeat[((size_t)y * orig.width + x) * 4], half.at(x / 2, y / 2), 4);
        const double pf = Psnr(fsr.get(), orig.rgba.data(), n);
        const double pm = Psnr(magick.rgba.data(), orig.rgba.data(), n), pr = Psnr(repeat.data(), orig.rgba.data(), n);
        EXPECT_GE(pf, pm - 1.5) << source;
        if (c.aboveRepetition) {
            EXPECT_GT(pf, pr) << source;
        }
        if (c.plain) {
            // The plain upscaler darkens by its gamma of 1.2: it stays well below the others.
            Buffer plain = Own(UpscaleTextureX2(half.rgba.data(), half.width, half.height));
            ASSERT_TRUE(plain);
            EXPECT_GT(Psnr(plain.get(), orig.rgba.data(), n), 15.0) << source;
        }
    }
}

TEST(Upscale, ThePatternUpscalerIsTheSameForAnyWorkerCount)
{
    // The matcher's draws come from its own generator: the same bytes run to run and whatever
    // the number of workers (rows handed out as they finish).
    const Picture rose = Magick("rose:");
    std::vector<Buffer> runs;
    for (int workers : {1, 2, 8, 1}) {
        UPSCALE_THREADS = workers;
        runs.push_back(Own(UpscaleTextureX2(rose.rgba.data(), rose.width, rose.height)));
        ASSERT_TRUE(runs.back()) << workers;
    }
    UPSCALE_THREADS = 0;
    const size_t bytes = (size_t)rose.width * rose.height * 16;
    for (size_t k = 1; k < runs.size(); k++) EXPECT_EQ(std::memcmp(runs[0].get(), runs[k].get(), bytes), 0) << k;
    // One row fewer than workers: every row still matched once.
    UPSCALE_THREADS = 8;
    Buffer thin = Own(UpscaleGrayScale4X(rose.rgba.data(), 5, 3));
    UPSCALE_THREADS = 1;
    Buffer one = Own(UpscaleGrayScale4X(rose.rgba.data(), 5, 3));
    UPSCALE_THREADS = 0;
    EXPECT_EQ(std::memcmp(thin.get(), one.get(), 20 * 12), 0);
}
