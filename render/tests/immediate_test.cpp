// Immediate lines and quads: batching (full batches, order against one-quad passes), positions
// and texture coordinates as queued, the quad effects drawn and read back, the glow loop, and the
// depth state around a flush.
#include "render/tests/rendertest.h"

#include "render/builtin.h"
#include "render/gl.h"

namespace {

void screen() {
    Render.SetParams(9, SURFACE_WINDOW);
    Render.SetViewport(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    Render.BEGIN();
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    Render.SetParams(6, 0);
}

int plainTexture(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    unsigned char px[4 * 4 * 4];
    for (int i = 0; i < 16; i++) {
        px[4 * i] = r;
        px[4 * i + 1] = g;
        px[4 * i + 2] = b;
        px[4 * i + 3] = a;
    }
    return Render.AddTexture(4, 4, px, 4, 4, 1);
}

void near(const std::vector<unsigned char>& got, int r, int g, int b, int tolerance = 2) {
    EXPECT_NEAR(got[0], r, tolerance);
    EXPECT_NEAR(got[1], g, tolerance);
    EXPECT_NEAR(got[2], b, tolerance);
}

// The pixel at screen (x, y) from the top-left, y down.
std::vector<unsigned char> at(int x, int y) { return pixel_at(x, GLTest::HEIGHT - 1 - y); }

}  // namespace

TEST_F(RenderTest, QuadsDrawWithTheStageTexture) {
    screen();
    Render.SetTexture(plainTexture(255, 128, 0, 255));
    Render.Quad(10, 20, 30, 40, 0, 0, 1, 1, 1, 1, 1, 1);
    Render.Flush();
    near(at(25, 40), 255, 128, 0);
    near(at(5, 40), 0, 0, 0);
    near(at(25, 65), 0, 0, 0);
    // Blending quads (state 105 set): rgb times the colour, alpha 1.
    Render.SetParams(6, 106);
    Render.Quad(50, 50, 10, 10, 0, 0, 1, 1, 0.5f, 1.0f, 1.0f, 0.0f);
    Render.Flush();
    Render.SetParams(6, 106);
    near(at(55, 55), 128, 128, 0);
    // Alpha-tested quads drop texels under the reference.
    Render.SetTexture(plainTexture(0, 0, 255, 100));
    Render.SetParams(21, 264);
    Render.SetParams(21, 128);
    Render.Quad(100, 100, 10, 10, 0, 0, 1, 1, 1, 1, 1, 1);
    Render.Flush();
    near(at(105, 105), 0, 0, 0);
    Render.SetParams(21, 50);
    Render.Quad(100, 100, 10, 10, 0, 0, 1, 1, 1, 1, 1, 1);
    Render.Flush();
    near(at(105, 105), 0, 0, 255);
    Render.SetParams(21, 265);
}

TEST_F(RenderTest, FullBatchesDrawAndStartAgain) {
    screen();
    int draws = Render.Counters[3];
    for (int i = 0; i < 1025; i++) Render.Quad(1, 1, 2, 2, 0, 0, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(Render.Counters[3], draws + 1);  // the first 1024 drawn at once
    EXPECT_EQ(Render.QuadCount, 1);
    Render.Flush();
    EXPECT_EQ(Render.QuadCount, 0);
    for (int i = 0; i < 256; i++) Render.Line(0, 0, 10, 10, 1, 1, 1);
    EXPECT_EQ(Render.ScreenLineCount, 0);  // the 256th line filled the batch, which was drawn
    Render.Line(0, 0, 10, 10, 1, 1, 1);
    EXPECT_EQ(Render.ScreenLineCount, 2);
    Render.UpdateLines();
    EXPECT_EQ(Render.ScreenLineCount, 0);
}

TEST_F(RenderTest, LinesDrawInScreenAndWorldSpace) {
    screen();
    Render.Line(0, 100.5f, 255, 100.5f, 0.0f, 1.0f, 0.0f);
    Render.UpdateLines();
    near(at(128, 100), 0, 255, 0);
    near(at(128, 110), 0, 0, 0);
}

TEST_F(RenderTest, QueuedPositionsAndCoordinates) {
    screen();
    // Visibility: a quad touching the viewport's left edge is queued, one pixel further it is not.
    Render.SetViewport(20, 0, 120, 100);
    Render.Quad(10, 10, 10, 10, 0, 0, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(Render.QuadCount, 1);
    Render.Quad(9, 10, 10, 10, 0, 0, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(Render.QuadCount, 1);
    Render.QuadRot(-500, -500, 5, 5, 30, 0, 0, 1, 1, 1, 1, 1, 1);  // no visibility test
    EXPECT_EQ(Render.QuadCount, 2);
    Render.Flush();
    Render.SetViewport(0, 0, WIDTH, HEIGHT);

    // On the window: Y = y + offset - cy; texture v as given.
    float cy = Render.Viewport.m[3][1];
    Render.SetQuadDecals(0, 3);
    Render.Quad(0, 0, 10, 10, 0, 0, 1, 1, 1, 1, 1, 1);
    EXPECT_FLOAT_EQ(Render.QuadBatch.Positions[1], 3 - cy);
    EXPECT_FLOAT_EQ(Render.QuadBatch.Positions[3 * 2 + 1], 3 - cy + 10);
    EXPECT_FLOAT_EQ(Render.QuadBatch.Positions[2], 0.5f);
    Render.Flush();
    // A surface texture on stage 0 flips v, unless flips are suppressed; gradients always flip.
    Render.SetTexture(-2);
    Render.Quad(0, 0, 10, 10, 0, 0, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(Render.QuadBatch.TexCoo[0][1], 1.0f);
    EXPECT_EQ(Render.QuadBatch.TexCoo[0][5], 0.0f);
    Render.FlipSuppression = 1;
    Render.Quad(0, 0, 10, 10, 0, 0, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(Render.QuadBatch.TexCoo[0][8 + 1], 0.0f);
    Render.QuadGradient(0, 0, 10, 10, 0, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0);
    EXPECT_EQ(Render.QuadBatch.TexCoo[0][16 + 1], 1.0f);
    EXPECT_EQ(Render.QuadBatch.Colors[4 * (12 + 1)], 1.0f);  // direction 0: vertex 1 has colour 1
    EXPECT_EQ(Render.QuadBatch.Colors[4 * (12 + 3) + 1], 1.0f);  // vertex 3 colour 2
    Render.FlipSuppression = 0;
    Render.QuadCount = 0;  // drop them: stage 0 names a surface that does not exist
    Render.SetTexture(0);
    Render.SetQuadDecals(0, 0);

    // On a secondary surface the picture is mirrored: Y = 2 hh + offset - cy - y.
    ASSERT_TRUE(Render.setupRenderTexture(1, 64, 64));
    Render.SetParams(9, SURFACE_SECONDARY + 1);
    Render.SetViewport(0, 0, 64, 64);
    float hh = Render.Viewport.m[1][1], scy = Render.Viewport.m[3][1];
    Render.Quad(0, 0, 10, 10, 0, 0, 1, 1, 1, 1, 1, 1);
    EXPECT_FLOAT_EQ(Render.QuadBatch.Positions[1], 2 * hh - scy);
    EXPECT_FLOAT_EQ(Render.QuadBatch.Positions[3 * 2 + 1], 2 * hh - scy - 10);
    Render.Flush();
    Render.SetParams(9, SURFACE_WINDOW);
    Render.cleanRenderTexture(1);
}

TEST_F(RenderTest, FlushDepthStateAndOverrides) {
    screen();
    Render.SetParams(1, 0);
    Render.Quad(0, 0, 10, 10, 0, 0, 1, 1, 1, 1, 1, 1);
    Render.Flush();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));  // on after a flush, whatever it was before
    // With an override effect the flush leaves the depth state alone.
    Render.SetOverClassQuadEffect(&effect_hll_quads);
    Render.SetParams(1, 0);
    Render.Quad(0, 0, 10, 10, 0, 0, 1, 1, 1, 1, 1, 1);
    Render.Flush();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    // A glow while an override is set draws with the glow effect and restores the override.
    Render.Glow(0, 0, 10, 10, 0.0f, 4, 0.1f, 0.0f);
    EXPECT_EQ(Render.OverrideQuadEffect, &effect_hll_quads);
    Render.SetOverClassQuadEffect(nullptr);
    Render.SetParams(1, 1);
}

// PARAM.y 0.25: four iterations, each adding four samples weighted by PARAM.z (1 - val.x):
// 4 t z (1 + 0.75 + 0.5 + 0.25) = 10 t z.
TEST_F(RenderTest, GlowRunsUntilItsStepReachesOne) {
    screen();
    Render.SetTexture(plainTexture(25, 25, 25, 255));
    Render.Glow(0, 0, 64, 64, 0.0f, 4, 0.1f, 0.0f);
    near(at(32, 32), 25, 25, 25, 2);
    // A step of 0 stops at the loop's bound (65,536 rounds a pixel): a few pixels around the one
    // read show it, where the whole square took most of the program's time.
    Render.Glow(32, 32, 4, 4, 0.0f, 0, 0.1f, 0.0f);
    near(at(32, 32), 255, 255, 255, 0);
    Render.GlowPow2(0, 0, 64, 64, 0.0f, 4, 1.0f, 0.0f);  // squared samples: 10 t^2
    near(at(32, 32), 25, 25, 25, 3);
}

TEST_F(RenderTest, OneQuadPasses) {
    screen();
    int a = plainTexture(255, 128, 64, 255), b = plainTexture(128, 255, 128, 255);
    Render.SetTexture(a);
    Render.SetTexture2(b);
    // Quad2 draws at once, before quads still queued.
    Render.Quad(0, 0, 40, 40, 0, 0, 1, 1, 0, 0, 1, 1);
    Render.Quad2(0, 0, 40, 40, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1);
    near(at(20, 20), 128, 128, 32);
    Render.Flush();
    near(at(20, 20), 0, 0, 64);
    // Blur: four samples of stage 0, times the colour, alpha 1.
    Render.Blur(50, 0, 40, 40, 0.0f, 0.0f, 0.25f, 0.25f, 0.25f, 1.0f);
    near(at(70, 20), 255, 128, 64);
    // Bump: 2 x tex x dotbx2(bump, vectors) x colors x colour.
    int flat = plainTexture(128, 128, 255, 255), lightDir = plainTexture(128, 128, 255, 255);
    Render.DoBump(100, 0, 40, 40, a, b, flat, lightDir, 0.5f, 0.5f, 0.5f, 1.0f);
    near(at(120, 20), 128, 128, 32, 4);
    // Specular: the vectors texture at coordinates moved by the bump.
    Render.DoSpecular(150, 0, 40, 40, flat, b, 1, 1, 1, 1);
    near(at(170, 20), 128, 255, 128);
    Render.SetTexture2(-555);
}

TEST_F(RenderTest, BumpWindowOfASurface) {
    Render.WindowWidth = 1024;
    Render.WindowHeight = 768;
    ASSERT_TRUE(Render.setupRenderTexture(4, 512, 512));
    Render.SetParams(33, 92);
    Render.DoBump(0, 0, 10, 10, -5, 0, 0, 0, 1, 1, 1, 1);
    EXPECT_FLOAT_EQ(Render.SingleQuadA.TexCoo[3][2], 2.0f);  // U of vertex 1, set 3 ("Tex")
    EXPECT_FLOAT_EQ(Render.SingleQuadA.TexCoo[3][1], 1.5f);  // V of vertex 0
    Render.SetParams(33, 93);
    Render.DoBump(0, 0, 10, 10, -5, 0, 0, 0, 1, 1, 1, 1);
    EXPECT_FLOAT_EQ(Render.SingleQuadA.TexCoo[3][1], 1.0f);
    Render.cleanRenderTexture(4);
}

// Quads over a plain white texture (every texel 255, repeating) take their vertex colours without
// the texture read: the same bytes as the textured effect gives. A modify (even to white), a
// clamped texture, a texel short of white or a released source go back to the textured effect.
TEST_F(RenderTest, PlainWhiteQuadsDrawTheTexturedPixels) {
    auto draw = [](int texture) {
        screen();
        // A background of four colours, then translucent quads over it, one across its seams.
        Render.SetTexture(plainTexture(200, 30, 90, 255));
        Render.Quad(0, 0, 60, 60, 0, 0, 1, 1, 1, 1, 1, 1);
        Render.Quad(60, 0, 60, 60, 0, 0, 1, 1, 0.2f, 0.7f, 0.4f, 1);
        Render.Flush();
        Render.SetParams(6, 1);
        Render.SetTexture(texture);
        Render.Quad(13.3f, 7.7f, 91.1f, 40.2f, 0.1f, 0.2f, 3.7f, 2.9f, 0.3f, 0.8f, 0.55f, 0.37f);
        Render.Quad(40, 30, 50, 25, 0, 0, 1, 1, 1, 0.2f, 0.9f, 0.71f);
        Render.Flush();
        CVertexBuffer* drawn = Render.BoundEffect;
        Render.SetParams(6, 0);
        std::vector<unsigned char> px(120 * 60 * 4);
        glReadPixels(0, GLTest::HEIGHT - 60, 120, 60, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return std::make_pair(drawn, px);
    };
    std::vector<unsigned char> white(32 * 32 * 4, 255);
    const int mip = Render.AddTexture(32, 32, white.data(), 32, 32, 1 | 16);
    const auto plain = draw(mip);
    EXPECT_EQ(plain.first, &Render.PlainQuadEffect);
    Render.ModifyTextureFromMem4_RGB(mip, 0, 0, 32, 32, white.data());
    const auto textured = draw(mip);
    EXPECT_EQ(textured.first, &effect_hll_quads);
    EXPECT_EQ(plain.second, textured.second);

    // RGB white is plain; clamped white, or a texel of 254, is not.
    const int rgb = Render.AddTexture(32, 32, white.data(), 32, 32, 0);
    EXPECT_EQ(draw(rgb).first, &Render.PlainQuadEffect);
    EXPECT_EQ(draw(Render.AddTexture(32, 32, white.data(), 32, 32, 1 | 4)).first, &effect_hll_quads);
    white[4 * 77 + 3] = 254;
    EXPECT_EQ(draw(Render.AddTexture(32, 32, white.data(), 32, 32, 1)).first, &effect_hll_quads);

    // A clone shares the texture: a modify through it, or the source's release, ends it for both.
    const int clone = Render.Textures->addclone(rgb);
    EXPECT_EQ(draw(clone).first, &Render.PlainQuadEffect);
    Render.ModifyTextureFromMem_RGB(clone, 0, 0, 1, 1, white.data());
    EXPECT_EQ(draw(rgb).first, &effect_hll_quads);
    const int source = Render.AddTexture(32, 32, std::vector<unsigned char>(32 * 32 * 4, 255).data(), 32, 32, 1);
    const int second = Render.Textures->addclone(source);
    Render.FreeTexture(source);
    EXPECT_EQ(draw(second).first, &effect_hll_quads);
}
