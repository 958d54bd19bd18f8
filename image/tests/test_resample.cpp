#include "image/resample.h"
#include "image/tests/image_test_util.h"

#include <gtest/gtest.h>

namespace {

TEST(Resample, RoundsToMultiplesOf128)
{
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
    EXPECT_EQ(im.data[127], 127 * 100 / 128);
    free(im.data);
    // to a given size
    im = IMAGE_DATAS{(unsigned char*)malloc(4 * 4), 4, 1, 0, 0};
    for (int i = 0; i < 16; i++) im.data[i] = (unsigned char)i;
    RESAMPLEIMGWH(&im, 2, 2);
    EXPECT_EQ(pixels(im), (std::vector<unsigned char>{0, 1, 2, 3, 8, 9, 10, 11, 0, 1, 2, 3, 8, 9, 10, 11}));
    free(im.data);
}

}  // namespace

TEST(TextureUpscale, DoublesBothSidesLinearly)
{
    const unsigned char one[4] = {10, 20, 30, 0};
    unsigned char* o = textureupscale(one, 1, 1);
    ASSERT_NE(o, nullptr);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(o[4 * i], 10);
        EXPECT_EQ(o[4 * i + 1], 20);
        EXPECT_EQ(o[4 * i + 2], 30);
        EXPECT_EQ(o[4 * i + 3], 255);
    }
    free(o);
    // Red 0 then 255: the row 0, 127, 255, 255, the same on both output rows.
    const unsigned char row[8] = {0, 0, 0, 9, 255, 0, 0, 9};
    o = textureupscale(row, 2, 1);
    ASSERT_NE(o, nullptr);
    const int want[4] = {0, 127, 255, 255};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(o[4 * (y * 4 + x)], want[x]) << x << "," << y;
    free(o);
    // A column: halfway rows mix the two source rows.
    const unsigned char column[8] = {0, 100, 0, 0, 0, 200, 0, 0};
    o = textureupscale(column, 1, 2);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o[4 * 2 + 1], 150);  // row 1
    EXPECT_EQ(o[4 * 6 + 1], 200);  // row 3 repeats the last row
    free(o);
    EXPECT_EQ(textureupscale(one, 0, 1), nullptr);
}
