// Height fields to normal maps, the four-quadrant normals and the image kernels.
#include <gtest/gtest.h>

#include "scene/imagekernels.h"
#include "scene/zor.h"

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

// Checks how height fields become normal maps, from the slopes of a single line up to whole RGBA
// maps, and how the smoothing, grey and resizing kernels treat images small enough to work out by
// hand. Slopes runs the line kernel on one row and gives back one slope per texel. The map tests
// then read bytes, where 128 in red or green means no tilt. Some kernels are free functions on
// plain buffers, others are called through a ZOR that the test makes. Buffers returned by a kernel
// belong to the caller, who releases them with free.
std::vector<float> Slopes(std::vector<unsigned char> line) {
    std::vector<pix> points(2 * line.size() + 2);
    std::vector<float> s(line.size());
    linesmooth(points.data(), line.data(), (int)line.size(), s.data());
    return s;
}

// Slope of a height step of one level across one texel.
const float K = 0.09803922f;

}  // namespace

// A slope looks towards the next texel and the line wraps, so the last 20 of the first case meets
// the leading 10 and gives -10 * K. A ten-level step stays sharp at the last texel of its run,
// while a one-level step is spread over the run before it: three 11s ahead of a 10 share -K, a
// third each.
TEST(NormalMaps, LineKernel) {
    struct Case {
        std::vector<unsigned char> line;
        std::vector<float> slopes;
    } cases[] = {
        {{10, 10, 10, 20, 20, 20}, {0, 0, 10 * K, 0, 0, -10 * K}},
        {{10, 10, 10, 11, 11, 11}, {0, 0, 0, -K / 3, -K / 3, -K / 3}},
        {{7}, {0}},                       // one texel: (0, 7) and (1, 7)
        {{4, 5}, {K, -K}},                // single steps, no run before them
        {{9, 9, 9, 9, 10}, {0, 0, 0, 0, -K}},  // a run at the start gives 0 even before one level
    };
    for (const Case& c : cases) {
        std::vector<float> s = Slopes(c.line);
        ASSERT_EQ(s.size(), c.slopes.size());
        for (size_t i = 0; i < s.size(); i++) EXPECT_FLOAT_EQ(s[i], c.slopes[i]) << i;
    }
}

TEST(NormalMaps, FastInverseSquareRoot) {
    // The true value is 1.25; the exact comparison pins the approximation's own result, so a more
    // accurate replacement would fail here too.
    EXPECT_EQ(normalinvsqrtf(0.8f * 0.8f), 1.2499942f);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(0.01f, 1000.0f);
    for (int i = 0; i < 1000; i++) {
        float x = d(rng);
        EXPECT_NEAR(normalinvsqrtf(x) * std::sqrt(x), 1.0f, 1e-5f);
    }
    EXPECT_EQ(absl(-3), 3);
    EXPECT_EQ(absl(4), 4);
}

TEST(NormalMaps, ConstantAndRampHeights) {
    for (int h : {0, 32, 33, 200, 255}) {
        for (int side : {1, 5, 64}) {
            std::vector<unsigned char> heights((size_t)side * side, (unsigned char)h);
            unsigned char* n = getnormalmapfromheightfield(heights.data(), side, side);
            for (int i = 0; i < side * side; i++) {
                ASSERT_EQ(n[4 * i], 128);
                ASSERT_EQ(n[4 * i + 1], 128);
                ASSERT_EQ(n[4 * i + 2], 254);
                // Alpha carries the height less 32, held at 0: 33 gives 1, 32 and 0 both give 0.
                ASSERT_EQ(n[4 * i + 3], h > 32 ? h - 32 : 0);
            }
            free(n);
        }
    }
    // A ramp of one level per texel must tilt red by the same amount whatever the width. The last
    // two columns stay out of the loop because the ramp drops back to 0 at the border; 256 is the
    // widest ramp a byte can hold.
    for (int w : {3, 4, 17, 100, 256}) {
        int h = 5;
        std::vector<unsigned char> heights((size_t)w * h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) heights[(size_t)y * w + x] = (unsigned char)x;
        unsigned char* n = getnormalmapfromheightfield(heights.data(), w, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w - 2; x++) {
                const unsigned char* p = n + 4 * ((size_t)y * w + x);
                ASSERT_EQ(p[0], 158) << w << " " << x;
                ASSERT_EQ(p[1], 128);
                ASSERT_EQ(p[2], 251);
            }
        EXPECT_LT(n[4 * (w - 1)], 128);  // the wrap back to level 0 slopes the other way
        free(n);
    }
    std::unique_ptr<ZOR> z(new ZOR);
    // Missing heights or a zero side give a null result instead of an empty map.
    EXPECT_EQ(z->CreateRawNormalMap(nullptr, 4, 4), nullptr);
    unsigned char one = 100;
    EXPECT_EQ(z->CreateRawNormalMap(&one, 0, 1), nullptr);
}

TEST(NormalMaps, FourQuadrantNormals) {
    float T[256];
    // Table from a height byte to the height used for the normal, running from 0 at byte 0 to 50
    // at byte 255.
    for (int v = 0; v < 256; v++) T[v] = 50.0f * std::sqrt(v / 255.0f);
    std::vector<unsigned char> flat(16 * 16, 90);
    unsigned char out[3];
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            FourQuadrantNormal(flat.data(), 16, 16, x, y, T, out);
            ASSERT_EQ(out[0], 128);
            ASSERT_EQ(out[1], 128);
        }
    // A step on the left border is seen by the right border through the wrap.
    std::vector<unsigned char> step(8 * 8, 0);
    for (int y = 0; y < 8; y++) step[(size_t)y * 8] = 200;
    FourQuadrantNormal(step.data(), 8, 8, 7, 3, T, out);
    EXPECT_GT(out[0], 128);  // heights rise towards +x (across the border)
    // Column 4 lies four texels from the raised column both ways round, so neither side outweighs
    // the other.
    FourQuadrantNormal(step.data(), 8, 8, 4, 3, T, out);
    EXPECT_EQ(out[0], 128);
}

// Smooth works in place with weights 1 2 1, 2 4 2, 1 2 1 over 16. Texels outside the image add
// nothing and the divisor stays 16, so borders darken: a corner keeps 9/16 of 160, which is 90,
// and an edge 12/16, which is 120.
TEST(ImageKernels, Smooth) {
    std::unique_ptr<ZOR> z(new ZOR);
    std::vector<unsigned char> img(6 * 5, 160);
    z->Smooth(img.data(), 6, 5);
    EXPECT_EQ(img[0], 90);        // corner
    EXPECT_EQ(img[2], 120);       // edge
    EXPECT_EQ(img[2 * 6 + 2], 160);
    std::vector<unsigned char> column(7, 200);
    z->Smooth(column.data(), 1, 7);
    EXPECT_EQ(column[3], 100);    // weights 2, 4, 2 only
    std::vector<int> ints(5 * 4, 77);
    // Unlike Smooth, Conv keeps a constant image constant right up to its borders.
    z->Conv(ints.data(), 5, 4);
    for (int v : ints) EXPECT_EQ(v, 77);
}

TEST(ImageKernels, Blury) {
    float values[256];
    for (int i = 0; i < 256; i++) values[i] = i * 0.5f;
    std::vector<unsigned char> img(5 * 5, 0);
    // The largest value is 24 * 9 = 216, so no byte wraps and all 25 differ; with no equal
    // neighbours to blend, each output is just its own table entry.
    for (int i = 0; i < 25; i++) img[i] = (unsigned char)(i * 9);  // no equal neighbours
    float* out = blury(img.data(), 5, 5, values);
    for (int i = 0; i < 25; i++) EXPECT_EQ(out[i], values[img[i]]);
    free(out);
    std::vector<unsigned char> flat(4 * 4, 8);
    out = blury(flat.data(), 4, 4, values);
    EXPECT_FLOAT_EQ(out[5], 4.0f);
    free(out);
    // A side of 2 is too small for the kernel, which then returns null.
    EXPECT_EQ(blury(flat.data(), 2, 8, values), nullptr);
}

TEST(ImageKernels, GreyAndResamplers) {
    std::unique_ptr<ZOR> z(new ZOR);
    unsigned char px[16] = {255, 255, 255, 0, 255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9};
    z->InitTexture(0, px, 4, 1);
    unsigned char* g = z->CalculateBumpMap(0);
    // Grey weighs red, green and blue by 0.3, 0.6 and 0.1 and drops the fraction: red gives 76.5,
    // kept as 76. The white texel has alpha 0 and still reads 255, so alpha has no part in it.
    EXPECT_EQ(g[0], 255);
    EXPECT_EQ(g[1], 76);
    EXPECT_EQ(g[2], 153);
    EXPECT_EQ(g[3], 25);
    free(g);
    // 2048 x 1536: output texel (x, y) is source texel (4x, 3y).
    int w = 2048, h = 1536;
    std::vector<unsigned char> big((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* p = &big[4 * ((size_t)y * w + x)];
            // Each texel stores its own coordinates, low byte then high byte, so a resampled texel
            // tells exactly where it was taken from; any blending would spoil them.
            p[0] = (unsigned char)x;
            p[1] = (unsigned char)(x >> 8);
            p[2] = (unsigned char)y;
            p[3] = (unsigned char)(y >> 8);
        }
    unsigned char* r = z->StrechRGBATo512(big.data(), w, h);
    for (int y = 0; y < 512; y += 37)
        for (int x = 0; x < 512; x += 29) {
            const unsigned char* p = r + 4 * (y * 512 + x);
            ASSERT_EQ(p[0] | (p[1] << 8), 4 * x);
            ASSERT_EQ(p[2] | (p[3] << 8), 3 * y);
        }
    free(r);
    std::vector<unsigned char> grey(3 * 2);
    for (int i = 0; i < 6; i++) grey[i] = (unsigned char)i;
    r = z->StrechGrayTo512(grey.data(), 3, 2);
    EXPECT_EQ(r[0], 0);
    // Enlarging takes the source index rounded down: 511 * 3 / 512 is 2, the last column.
    EXPECT_EQ(r[511], 2);
    EXPECT_EQ(r[511 * 512 + 511], 5);
    free(r);
    z->Clean();
}

TEST(ImageKernels, FakeTextureKeepsTheColourAlpha) {
    std::unique_ptr<ZOR> z(new ZOR);
    std::vector<unsigned char> px(8 * 8 * 4, 200);
    // A different alpha per texel shows that it comes from the colour texture, not from the
    // smaller 4 x 4 height field.
    for (int i = 0; i < 64; i++) px[4 * i + 3] = (unsigned char)i;
    z->InitTexture(1, px.data(), 8, 8);
    std::vector<unsigned char> heights(4 * 4, 50);
    unsigned char* lit = z->FakeTexture(1, heights.data(), 4, 4);
    ASSERT_NE(lit, nullptr);
    for (int i = 0; i < 64; i++) EXPECT_EQ(lit[4 * i + 3], i);
    free(lit);
    z->Clean();
}
