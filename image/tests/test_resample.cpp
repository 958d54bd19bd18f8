/*
 * Checks the resizing of IMAGE_DATAS pictures and the doubling of four-byte texels on small inputs
 * whose results can be worked out by hand. RESAMPLEIMG and RESAMPLEIMGWH change the struct they
 * are given and may exchange its data pointer, so the tests free im.data afterwards and not the
 * pointer they allocated. textureupscale takes a malloc'd source and returns a result that the
 * caller frees.
 */
#include "image/resample.h"
#include "image/tests/image_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

TEST(Resample, RoundsToMultiplesOf128)
{
    // A multiple of 128 stays as it is, one more goes up to the next (129 gives 256), and zero or
    // less gives 0.
    const int cases[][2] = {{300, 384}, {200, 256}, {128, 128}, {129, 256}, {1, 128}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) EXPECT_EQ(POWof2(c[0]), c[1]) << c[0];
}

TEST(Resample, SameSizeKeepsBuffer)
{
    unsigned char* px = (unsigned char*)malloc(128 * 256 * 4);
    IMAGE_DATAS im{px, 128, 256, 0, 0};
    RESAMPLEIMG(&im);
    EXPECT_EQ(im.data, px);
    free(im.data);
}

TEST(Resample, OneRowImage)
{
    IMAGE_DATAS im{(unsigned char*)malloc(130 * 4), 130, 1, 0, 0};
    // Byte c of column x holds x + c, so byte 1 of an output texel tells its source column: x =
    // 255 reads column 255 * 130 / 256 = 129 and must hold 130.
    for (int x = 0; x < 130; x++) for (int c = 0; c < 4; c++) im.data[4 * x + c] = (unsigned char)(x + c);
    RESAMPLEIMG(&im);
    ASSERT_EQ(im.X, 256);
    ASSERT_EQ(im.Y, 128);
    for (int y = 0; y < 128; y += 17)
        for (int x = 0; x < 256; x++) ASSERT_EQ(im.data[(y * 256 + x) * 4 + 1], (unsigned char)(x * 130 / 256 + 1));
    free(im.data);
}

TEST(Resample, GreyStaysGrey)
{
    IMAGE_DATAS im{(unsigned char*)malloc(100 * 100), 100, 100, 0, 1};
    for (int i = 0; i < 10000; i++) im.data[i] = (unsigned char)(i % 100);
    RESAMPLEIMG(&im);
    ASSERT_EQ(im.X, 128);
    ASSERT_EQ(im.Y, 128);
    EXPECT_EQ(im.Grey, 1);
    // With one byte per texel, index 127 is the last column of the first row; it reads source
    // column 99.
    EXPECT_EQ(im.data[127], 127 * 100 / 128);
    free(im.data);
    // to a given size
    im = IMAGE_DATAS{(unsigned char*)malloc(4 * 4), 4, 1, 0, 0};
    for (int i = 0; i < 16; i++) im.data[i] = (unsigned char)i;
    RESAMPLEIMGWH(&im, 2, 2);
    // Output columns 0 and 1 read source columns 0 and 2 (x * 4 / 2), and both rows repeat the
    // single source row.
    EXPECT_EQ(pixels(im), (std::vector<unsigned char>{0, 1, 2, 3, 8, 9, 10, 11, 0, 1, 2, 3, 8, 9, 10, 11}));
    free(im.data);
}

}  // namespace

namespace {

// A malloc'd copy of texels, as textureupscale takes over its source.
unsigned char* owned(std::initializer_list<unsigned char> bytes)
{
    unsigned char* p = (unsigned char*)malloc(bytes.size());
    std::copy(bytes.begin(), bytes.end(), p);
    return p;
}

}  // namespace

TEST(TextureUpscale, DoublesByMeansOfNeighbours)
{
    struct Case {
        const char* name;
        int w, h;
        std::initializer_list<unsigned char> in;
        std::vector<int> red;  // the output's red bytes, row by row
    } cases[] = {
        {"one texel", 1, 1, {10, 20, 30, 0}, {10, 10, 10, 10}},
        // Red 0 then 255: the first row 0, 127, 255, 255; past the last row the lower texel
        // repeats the right one.
        {"row", 2, 1, {0, 0, 0, 9, 255, 0, 0, 9}, {0, 127, 255, 255, 127, 127, 255, 255}},
        {"column", 1, 2, {0, 0, 0, 0, 200, 0, 0, 0}, {0, 0, 100, 100, 200, 200, 200, 200}},
        // The diagonal averages two texels, not four.
        {"square", 2, 2, {0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 201, 0, 0, 0},
         {0, 50, 100, 100, 50, 100, 150, 150, 100, 150, 201, 201, 150, 150, 201, 201}},
    };
    for (const Case& c : cases) {
        unsigned char* o = textureupscale(owned(c.in), c.w, c.h);
        ASSERT_NE(o, nullptr) << c.name;
        for (size_t i = 0; i < c.red.size(); i++) {
            EXPECT_EQ(o[4 * i], c.red[i]) << c.name << " texel " << i;
            // Alpha comes out as 255 whatever the source held; the cases feed 0 and 9.
            EXPECT_EQ(o[4 * i + 3], 255) << c.name;
        }
        free(o);
    }
    const unsigned char* one = owned({1, 2, 3, 4});
    EXPECT_EQ(textureupscale(const_cast<unsigned char*>(one), 0, 1), nullptr);  // freed, refused
}
