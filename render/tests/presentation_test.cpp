// Full-screen image presentation: the tile grid of a 1000 x 700 window, nearest resampling, the
// pixels on screen, black for an unreadable image, refused wide windows, the texture states left.
#include "render/tests/rendertest.h"

#include "image/png.h"
#include "render/gl.h"
#include "render/presentation.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

const int BASE = 1000;

// A 512 x 256 picture: red left half, blue right half, one green row at the top.
std::string writePicture() {
    std::vector<unsigned char> px((size_t)512 * 256 * 4);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 512; x++) {
            unsigned char* p = &px[4 * ((size_t)y * 512 + x)];
            p[0] = x < 256 && y > 0 ? 255 : 0;
            p[1] = y == 0 ? 255 : 0;
            p[2] = x >= 256 && y > 0 ? 255 : 0;
            p[3] = 255;
        }
    IMAGE_DATAS image = {px.data(), 512, 256, 1, 0};
    std::string path = ::testing::TempDir() + "presentation_test_" + std::to_string(getpid()) + ".png";
    SAVE_PNG(path.c_str(), &image, 0);
    return path;
}

void window(int w, int h) {
    ASSERT_TRUE(gltest_window(w, h));
    Render.WindowWidth = w;
    Render.WindowHeight = h;
    Render.InitViewport();
    Render.setPO(&Render.Screen2D, (float)w, (float)h);
    // The device's start-up states for screen quads, whatever earlier tests left: colour writes
    // on and no stencil test, no depth test, clockwise front faces.
    Render.SetParams(9, 20);
    Render.SetParams(1, 1);
    Render.SetParams(1, 0);
    Render.SetParams(6, 0);
    Render.SetParams(4, 5);
    Render.ClearVideoAndZBuffer(0.5f, 0.5f, 0.5f, 1);
}

class PresentationTest : public RenderTest {
protected:
    void TearDown() override {
        gltest_window(WIDTH, HEIGHT);
        Render.WindowWidth = WIDTH;
        Render.WindowHeight = HEIGHT;
        Render.InitViewport();
        Render.setPO(&Render.Screen2D, (float)WIDTH, (float)HEIGHT);
        RenderTest::TearDown();
    }
};

}  // namespace

TEST_F(PresentationTest, TilesOfA1000By700Window) {
    window(1000, 700);
    std::string path = writePicture();
    GESTION_PRESENTATION g;
    g.SetAPI(&Render);
    g.SetTextureBase(BASE);
    PRESENT p;
    ASSERT_EQ(g.PRESENT_Begin(&p, 2, 0.5f, path.c_str(), 0), 1);
    EXPECT_EQ(INIT_GP, 1);
    EXPECT_EQ(p.Value1, 1.9f);
    EXPECT_EQ(p.Value2, 0.5f);
    EXPECT_EQ(p.TilesMade, 0);
    // Nearest resampling: window pixel (x, y) takes source (x * 512 / 1000, y * 256 / 700).
    EXPECT_EQ(p.Pixels[3 * (0 * 1000 + 10) + 1], 255);      // the green top row
    EXPECT_EQ(p.Pixels[3 * (2 * 1000 + 10) + 1], 255);      // rows 0 to 2 come from source row 0
    EXPECT_EQ(p.Pixels[3 * (3 * 1000 + 10) + 0], 255);      // row 3 from source row 1
    // Along a row the source column is a float summed pixel by pixel (0.512 each).
    EXPECT_EQ(p.Pixels[3 * (100 * 1000 + 498) + 0], 255);   // about 255.0: red
    EXPECT_EQ(p.Pixels[3 * (100 * 1000 + 501) + 2], 255);   // about 256.5: blue

    Render.SetParams(7, 9);
    Render.SetParams(7, 16);
    EXPECT_EQ(g.PRESENT_Do(&p), 0);
    EXPECT_EQ(p.TilesMade, 1);
    for (int tx = 0; tx <= 4; tx++)
        for (int ty = 0; ty <= 3; ty++)
            EXPECT_EQ(Render.Textures->is(BASE + tx + 16 * ty), tx <= 3 && ty <= 2) << tx << " " << ty;
    EXPECT_EQ(Render.GetWidthTexture(BASE + 3 + 32), 256);
    // The last tile holds 232 x 188 texels of the picture, the rest black.
    ASSERT_NE(Render.Textures->get(BASE + 3 + 32), nullptr);
    std::vector<unsigned char> tile((size_t)256 * 256 * 4);
    glBindTexture(GL_TEXTURE_2D, Render.Textures->get(BASE + 3 + 32)->getApiID());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, tile.data());
    auto texel = [&](int i, int j) { return &tile[4 * ((size_t)j * 256 + i)]; };
    EXPECT_EQ(texel(231, 187)[2], 255);
    for (int j = 0; j < 256; j += 17) EXPECT_EQ(texel(232, j)[2], 0) << j;
    for (int i = 0; i < 256; i += 17) EXPECT_EQ(texel(i, 188)[2], 0) << i;
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(Render.States.getState(89), 0);  // new textures unclamped, with mipmaps
    EXPECT_EQ(Render.States.getState(88), 1);
    glFinish();
    std::vector<unsigned char> a = gltest_read_rgba(100, 700 - 1 - 300, 1, 1);
    std::vector<unsigned char> b = gltest_read_rgba(990, 700 - 1 - 690, 1, 1);  // tile (3, 2)
    std::vector<unsigned char> top = gltest_read_rgba(100, 700 - 1 - 0, 1, 1);
    EXPECT_EQ(a[0], 255);
    EXPECT_EQ(a[2], 0);
    EXPECT_EQ(b[2], 255);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(top[1], 255);
    // A second draw reuses the tiles.
    EXPECT_EQ(g.PRESENT_Do(&p), 0);
    g.PRESENT_End(&p);
    EXPECT_EQ(p.Pixels, nullptr);
    EXPECT_EQ(p.TilesMade, 0);
    EXPECT_FALSE(Render.Textures->is(BASE));
    EXPECT_FALSE(Render.Textures->is(BASE + 3 + 32));
    std::remove(path.c_str());
}

TEST_F(PresentationTest, UnreadableImageShowsBlackAndWideWindowsAreRefused) {
    window(300, 260);
    GESTION_PRESENTATION g;
    g.SetAPI(&Render);
    g.SetTextureBase(BASE);
    PRESENT p;
    ASSERT_EQ(g.PRESENT_Begin(&p, 1, 0, "/nonexistent/picture.png", 0), 1);
    EXPECT_EQ(p.Value1, 0.0f);
    for (int i = 0; i < 300 * 260 * 3; i += 997) EXPECT_EQ(p.Pixels[i], 0);
    EXPECT_EQ(g.PRESENT_Do(&p), 0);
    glFinish();
    std::vector<unsigned char> c = gltest_read_rgba(150, 130, 1, 1);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 0);
    g.PRESENT_End(&p);

    // A window of 4096 pixels would number its tiles into the next row's.
    Render.WindowWidth = 4096;
    PRESENT wide;
    EXPECT_EQ(g.PRESENT_Begin(&wide, 0, 0, "/nonexistent/picture.png", 0), 0);
    EXPECT_EQ(wide.Pixels, nullptr);
    EXPECT_EQ(g.PRESENT_Do(&wide), -1);
    EXPECT_FALSE(Render.Textures->is(BASE));
    g.PRESENT_End(&wide);
    Render.WindowWidth = 300;
}
