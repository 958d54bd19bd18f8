// Empty texel filling: the four scan passes, their merge and the slot form.
#include "pointcloud/shading.h"

#include "bake_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace {

using Texels = std::vector<unsigned char>;

Texels Row(std::initializer_list<std::array<int, 4>> texels)
{
    Texels t;
    for (const auto& p : texels)
        for (int c : p) t.push_back((unsigned char)c);
    return t;
}

// One pass summing its whole window at every dark texel: what the windowed sums must reproduce.
Texels PlainPass(const Texels& src, int W, int H, int C, int pass)
{
    Texels b = src;
    auto level = [&](const unsigned char* p) { return C == 4 ? p[0] + p[1] + p[2] : p[0]; };
    const bool columns = pass < 2;
    const int outer = columns ? W : H, inner = columns ? H : W;
    for (int n = 0; n < outer; n++)
        for (int m = 0; m < inner; m++) {
            const int o = pass == 3 ? outer - 1 - n : n, i = pass == 0 ? m : inner - 1 - m;
            const int x = columns ? o : i, y = columns ? i : o;
            unsigned char* p = &b[((size_t)y * W + x) * C];
            if (level(p) > 9) continue;
            long long sum[3] = {0, 0, 0}, count = 0;
            for (int yy = std::max(y - 8, 0); yy <= std::min(y + 7, H - 1); yy++)
                for (int xx = std::max(x - 8, 0); xx <= std::min(x + 7, W - 1); xx++) {
                    const unsigned char* q = &b[((size_t)yy * W + xx) * C];
                    if (level(q) < 11) continue;
                    for (int c = 0; c < std::min(C, 3); c++) sum[c] += q[c];
                    count++;
                }
            for (int c = 0; c < std::min(C, 3); c++) p[c] = count ? (unsigned char)(sum[c] / count) : 0;
        }
    return b;
}

Texels PlainShading(const Texels& src, int W, int H, int C)
{
    Texels out = src, passes[4];
    for (int k = 0; k < 4; k++) passes[k] = PlainPass(src, W, H, C, k);
    for (size_t t = 0; t < (size_t)W * H; t++) {
        unsigned char* p = &out[t * C];
        if ((C == 4 ? p[0] + p[1] + p[2] : p[0]) > 9) continue;
        for (int c = 0; c < std::min(C, 3); c++)
            for (int k = 0; k < 4; k++) p[c] = std::max(p[c], passes[k][t * C + c]);
    }
    return out;
}

}  // namespace

TEST(Shading, CasesOfTheFill)
{
    struct Case {
        int w, h;
        Texels in, out;
    } cases[] = {
        // Nothing dark: unchanged.
        {2, 1, Row({{20, 0, 0, 1}, {0, 11, 0, 2}}), Row({{20, 0, 0, 1}, {0, 11, 0, 2}})},
        // All black: every mean is 0.
        {2, 1, Row({{0, 0, 0, 9}, {1, 2, 3, 0}}), Row({{0, 0, 0, 9}, {0, 0, 0, 0}})},
        // Each pass fills both ends.
        {3, 1, Row({{0, 0, 0, 255}, {50, 50, 50, 255}, {0, 0, 0, 255}}),
         Row({{50, 50, 50, 255}, {50, 50, 50, 255}, {50, 50, 50, 255}})},
        // Means truncate; alpha keeps its value.
        {3, 1, Row({{10, 20, 30, 7}, {0, 0, 0, 9}, {11, 21, 31, 7}}), Row({{10, 20, 30, 7}, {10, 20, 30, 9}, {11, 21, 31, 7}})},
        // A sum of exactly 10 is neither filled nor a source.
        {3, 1, Row({{5, 5, 0, 1}, {50, 50, 50, 255}, {0, 0, 0, 255}}), Row({{5, 5, 0, 1}, {50, 50, 50, 255}, {50, 50, 50, 255}})},
        // One column.
        {1, 3, Row({{0, 0, 0, 1}, {0, 0, 90, 1}, {0, 0, 0, 1}}), Row({{0, 0, 90, 1}, {0, 0, 90, 1}, {0, 0, 90, 1}})},
    };
    for (const Case& c : cases) {
        Texels t = c.in;
        ShadingTexture(t.data(), c.w, c.h);
        EXPECT_EQ(t, c.out) << c.w << " x " << c.h;
    }
    // A 20 x 20 black image with one grey texel at (10, 10): the corners are reached.
    Texels big(20 * 20 * 4, 0);
    for (int c = 0; c < 3; c++) big[(10 * 20 + 10) * 4 + c] = 20;
    ShadingTexture(big.data(), 20, 20);
    for (int corner : {0, 19, 380, 399})
        for (int c = 0; c < 3; c++) EXPECT_EQ(big[(size_t)corner * 4 + c], 20) << corner;
}

TEST(Shading, WindowSumsMatchThePlainFillOnEveryThreadCount)
{
    // Random images of dark holes and bright islands, RGBA and one byte a texel.
    // The last two are wider than the columns the column passes hold at once, and than a block of
    // them, with a part block at the right.
    std::mt19937 random(85);
    for (int C : {4, 1})
        for (int trial = 0; trial < 6; trial++) {
            const int W = trial < 4 ? 8 + (int)(random() % 40) : 300 + (int)(random() % 300);
            const int H = trial < 4 ? 8 + (int)(random() % 40) : 4 + (int)(random() % 12);
            Texels img((size_t)W * H * C);
            for (size_t t = 0; t < (size_t)W * H; t++) {
                const bool dark = random() % 3 != 0;
                for (int c = 0; c < C; c++) img[t * C + c] = (unsigned char)(dark ? random() % 4 : random() % 256);
            }
            const Texels want = PlainShading(img, W, H, C);
            for (int threads : {1, 4}) {
                SHADING_THREADS = threads;
                Texels got = img;
                if (C == 4)
                    ShadingTexture(got.data(), W, H);
                else
                    ShadingTextureOne(got.data(), W, H);
                EXPECT_TRUE(got == want) << W << " x " << H << " channels " << C << " threads " << threads;
            }
            SHADING_THREADS = 4;
        }
}

TEST(Shading, CompleteShadingTextureReloadsTheSlot)
{
    RgbaPicture p;
    p.width = 4;
    p.height = 1;
    p.rgba = Row({{0, 0, 0, 255}, {60, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}});
    const int s = PictureSlot(p);
    ASSERT_GE(s, 0);
    CompleteShadingTexture(s);
    const InfoTexture& t = Scene.Textures[s];
    ASSERT_NE(t.pixels, nullptr);
    for (int x = 0; x < 4; x++) EXPECT_EQ(t.pixels[x * 4], 60) << x;
    EXPECT_EQ(t.alpha, 1);
    CompleteShadingTexture(-1);  // outside the table: nothing
    CompleteShadingTexture(SCENE_TEXTURES);
    ReleaseSlots();
}
