// The processor rasteriser: pixel-centre coverage, the untextured fill, coverage building up
// through a one-byte texture with shared edges drawn once, repeating texture coordinates and the three depth modes.
#include "render/softrenderer.h"

#include <gtest/gtest.h>

namespace {

struct Raster : ::testing::Test {
    CSoftwareRenderer r;
    void SetUp() override {
        r.SetScreen(8, 8);
        ASSERT_EQ(r.AddSurface(), 0);
        r.SetRenderTarget(0);
        r.Clear(0, 100.0f);
    }
    void TearDown() override { r.Free(); }
    // The square 0..8 x 0..8 at depth z as two triangles, mapped 0..1.
    void Square(float z, int value, float uvScale = 1.0f) {
        CVector a = {0, 0, z}, b = {8, 0, z}, c = {8, 8, z}, d = {0, 8, z};
        CVector2 ua = {0, 0}, ub = {uvScale, 0}, uc = {uvScale, uvScale}, ud = {0, uvScale};
        r.PrimitiveFlatMapping(a, b, c, ua, ub, uc, value);
        r.PrimitiveFlatMapping(a, c, d, ua, uc, ud, value);
    }
    int Count(int value) {
        int n = 0;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) n += r.GetValue(x, y) == value;
        return n;
    }
};

TEST_F(Raster, UntexturedFillCoversPixelCentres) {
    CVector a = {0, 0, 1}, b = {8, 0, 1}, c = {0, 8, 1};
    CVector2 u = {0, 0};
    r.PrimitiveFlatMapping(a, b, c, u, u, u, 7);
    // Centres (x + 0.5, y + 0.5) with x + y + 1 < 8: those on the long edge belong to the
    // triangle on its other side.
    int expected = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const bool in = x + y + 1 < 8;
            expected += in;
            EXPECT_EQ(r.GetValue(x, y), in ? 7 : 0) << x << " " << y;
        }
    EXPECT_EQ(Count(7), expected);
    EXPECT_EQ(r.GetValue(-1, 0), 0);
    EXPECT_EQ(r.GetValue(8, 0), 0);
}

TEST_F(Raster, TexturedLayersBuildUpCoverage) {
    const unsigned char half = 128, none = 0;
    struct Case {
        const unsigned char* texel;
        int layers, low;
    } cases[] = {{&half, 1, 128}, {&half, 2, 191}, {&none, 3, 0}};
    for (const Case& c : cases) {
        r.Clear(0, 100.0f);
        r.SetParams(1, 2);
        r.Texture = c.texel;
        r.TextureWidth = r.TextureHeight = 1;
        for (int k = 0; k < c.layers; k++) Square(1, -1);
        // Every pixel once per layer, those on the two triangles' shared diagonal too.
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                EXPECT_EQ(r.GetValue(x, y) & 255, c.low) << c.layers << " layers at " << x << " " << y;
                EXPECT_EQ((r.GetValue(x, y) >> 24) & 255, c.low) << c.layers;
            }
    }
}

TEST_F(Raster, TextureCoordinatesRepeat) {
    const unsigned char texels[4] = {255, 0, 0, 255};  // 2 x 2 checker
    r.Texture = texels;
    r.TextureWidth = r.TextureHeight = 2;
    r.SetParams(1, 2);
    Square(1, -1, 2.0f);  // the checker twice across: 2 x 2 pixel cells
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(r.GetValue(x, y) & 255, ((x / 2 + y / 2) % 2) ? 0 : 255) << x << " " << y;
}

TEST_F(Raster, DepthModes) {
    struct Case {
        int mode;
        int value;  // after drawing value 1 at depth 5, then 2 at depth 3, then 3 at depth 4
    } cases[] = {{0, 2}, {1, 1}, {2, 3}};
    for (const Case& c : cases) {
        r.Clear(0, c.mode == 1 ? -100.0f : 100.0f);
        r.SetParams(1, c.mode);
        Square(5, 1);
        Square(3, 2);
        Square(4, 3);
        EXPECT_EQ(Count(c.value), 64) << "mode " << c.mode;
    }
}

}  // namespace
