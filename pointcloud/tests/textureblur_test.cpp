#include "pointcloud/textureblur.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Image {
    int w, h;
    std::vector<char> px;
    Image(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_ * 4, 0) {}
    void set(int x, int y, int r, int g, int b, int a)
    {
        char* p = &px[((size_t)y * w + x) * 4];
        p[0] = (char)r;
        p[1] = (char)g;
        p[2] = (char)b;
        p[3] = (char)a;
    }
};

}  // namespace

// Every sample, clamped or interpolated, carries its weight in the sum and the total.
TEST(TextureBlur, UniformStaysUniformToTheBorders)
{
    Image im(12, 9);
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 12; x++) im.set(x, y, 200, 100, 50, 150);
    for (int r : {0, 2, 4})
        for (int y = 0; y < 9; y += 4)
            for (int x = 0; x < 12; x += 11) {
                int R, G, B, A;
                EXPECT_EQ(Flou(x, y, 12, 9, 12, 9, &R, &G, &B, &A, im.px.data(), r), 150);
                EXPECT_EQ(R, 200);
                EXPECT_EQ(G, 100);
                EXPECT_EQ(B, 50);
            }
}

// With W = Ws - 2 the samples fall on pixels: one white column two to the right weighs 4 at
// (0, 2) and 1 at (+-1, 2), (+-2, 2), out of 13 x 4 + 12 = 64.
TEST(TextureBlur, DiamondWeightsAndRadius)
{
    Image im(14, 14);
    for (int y = 0; y < 14; y++) im.set(8, y, 255, 0, 0, 255);
    struct Case {
        int r, red;
    } cases[] = {
        {2, 255 * 8 / 64},  // 31
        {0, 0},             // the single sample (6, 6)
        {-3, 0},            // taken as 0
    };
    for (const Case& c : cases) {
        int R, G, B, A;
        const int a = FlouRGB(6, 6, 12, 12, 14, 14, &R, &G, &B, &A, im.px.data(), c.r);
        EXPECT_EQ(R, c.red) << c.r;
        EXPECT_EQ(G, 0);
        // The alpha is read with the target's row length 12: byte 78 x 4 + 3, pixel (8, 5) of
        // the 14-wide source, on the white column.
        EXPECT_EQ(a, 255);
        EXPECT_EQ(A, 255);
    }
    // r = 0 lands on the white column itself.
    int R, G, B, A;
    Flou(8, 3, 12, 12, 14, 14, &R, &G, &B, &A, im.px.data(), 0);
    EXPECT_EQ(R, 255);
    EXPECT_EQ(A, 255);
}
