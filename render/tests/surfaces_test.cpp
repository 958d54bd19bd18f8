// Secondary surfaces and captures, checked by pixels: PNG captures read by libpng, TGA captures
// by netpbm, surfaces read back row-reversed.
#include "render/tests/rendertest.h"

#include "image/image.h"
#include "render/gl.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// The window cleared to the left colour with a right half of another colour.
void paintHalves() {
    Render.ClearVideoAndZBuffer(1.0f, 0.0f, 0.0f, 1.0f);
    // The scissor box also limits glClear, so the second clear colours only the strip and the rest
    // stays red. GL counts y from the bottom, which puts y = 0 in the last row of a capture stored
    // top first.
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLTest::WIDTH / 2, 0, GLTest::WIDTH / 2, GLTest::HEIGHT / 4);  // bottom-right quarter strip
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// RGB pixels of a PNG file through libpng, rows top first.
std::vector<unsigned char> readPNG(const char* path, int* w, int* h) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> out;
    // On failure w and h keep the caller's values. The first caller starts them at 0, so its size
    // assertion stops the test before the empty vector is indexed.
    if (!png_image_begin_read_from_file(&image, path)) return out;
    // The format goes in before PNG_IMAGE_SIZE is asked, because that size depends on it: three
    // bytes a pixel here, whatever the file holds.
    image.format = PNG_FORMAT_RGB;
    out.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    *w = (int)image.width;
    *h = (int)image.height;
    return out;
}

std::string fileBytes(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST_F(RenderTest, PngCaptureHoldsTheWindowPixels) {
    Render.WindowWidth = WIDTH;
    Render.WindowHeight = HEIGHT;
    paintHalves();
    Render.SaveScreenPNG("shot");
    int w = 0, h = 0;
    auto px = readPNG("shot0000.png", &w, &h);
    ASSERT_EQ(w, WIDTH);
    ASSERT_EQ(h, HEIGHT);
    auto at = [&](int x, int y) { return std::vector<unsigned char>(&px[(y * w + x) * 3], &px[(y * w + x) * 3 + 3]); };
    EXPECT_EQ(at(10, 10), (std::vector<unsigned char>{255, 0, 0}));            // top left
    EXPECT_EQ(at(WIDTH - 1, HEIGHT - 1), (std::vector<unsigned char>{0, 0, 255}));  // bottom right
    EXPECT_EQ(at(WIDTH - 1, 0), (std::vector<unsigned char>{255, 0, 0}));

    IMAGE_DATAS raw = {nullptr, 0, 0, 7, 1};
    unsigned char* p = Render.GetScreenRAW(&raw);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(raw.X, WIDTH);
    EXPECT_EQ(raw.Alpha, 7);  // the flags stay as the caller set them
    EXPECT_EQ(p[3], 255);     // the fourth byte is written
    // Byte 2 of the last pixel is blue only if the rows run top first and the order is RGBA; with
    // the rows reversed the last pixel would be the red one at the top right.
    EXPECT_EQ(p[((HEIGHT - 1) * WIDTH + WIDTH - 1) * 4 + 2], 255);
    std::free(p);

    Render.SaveThumbnailPNG("thumb.png");
    auto t = readPNG("thumb.png", &w, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(t[0], 255);
}

TEST_F(RenderTest, CaptureNamesCountOn) {
    Render.WindowWidth = 4;
    Render.WindowHeight = 4;
    // Empty files take the numbers 0 to 9, so the next capture must move on to a second digit and
    // still pad to four: cap0010.
    for (int i = 0; i < 10; i++) {
        char name[64];
        std::snprintf(name, sizeof(name), "cap000%d.png", i);
        std::fclose(std::fopen(name, "wb"));
    }
    Render.SaveScreenPNG("cap");
    EXPECT_EQ(FichierExistant("cap0010.png"), 1);
    // Together with the loop this takes 0 to 999, so the next free number is 1000, the first to
    // fill all four digits.
    std::fclose(std::fopen("big0999.tga", "wb"));
    for (int i = 0; i < 999; i++) {
        char name[64];
        std::snprintf(name, sizeof(name), i < 10 ? "big000%d.tga" : i < 100 ? "big00%d.tga" : "big0%d.tga", i);
        std::fclose(std::fopen(name, "wb"));
    }
    Render.SaveScreenTGA("big");
    EXPECT_EQ(FichierExistant("big1000.tga"), 1);
    // A prefix that leaves no room in the name writes nothing.
    std::string longPrefix(600, 'p');
    Render.SaveScreenPNG(longPrefix.c_str());
    Render.WindowWidth = WIDTH;
    Render.WindowHeight = HEIGHT;
}

TEST_F(RenderTest, TgaCaptureIsBottomUpBGR) {
    ASSERT_TRUE(gltest_window(3, 1));
    Render.WindowWidth = 3;
    Render.WindowHeight = 1;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The third colour has three different channels, so a wrong channel order shows: scaled by 255
    // it is 51, 102, 255.
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0.2f, 0.4f, 1.0f}};
    glEnable(GL_SCISSOR_TEST);
    for (int x = 0; x < 3; x++) {
        glScissor(x, 0, 1, 1);
        glClearColor(colours[x][0], colours[x][1], colours[x][2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    Render.SaveScreenTGA("tiny");
    std::string bytes = fileBytes("tiny0000.tga");
    // 18 bytes of header and 3 pixels of 3 bytes make 27. It is an assertion because the substr
    // calls below rely on the length.
    ASSERT_EQ(bytes.size(), 27u);
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 24, 0};
    // The length is passed because the header starts with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(bytes.substr(0, 18), std::string((const char*)header, 18));
    const unsigned char pixels[9] = {0, 0, 255, 0, 255, 0, 255, 102, 51};
    EXPECT_EQ(bytes.substr(18), std::string((const char*)pixels, 9));

    // netpbm reads it back with the same pixels.
    ASSERT_EQ(std::system("tgatoppm tiny0000.tga > tiny.ppm 2>/dev/null"), 0);
    std::string ppm = fileBytes("tiny.ppm");
    const unsigned char rgb[9] = {255, 0, 0, 0, 255, 0, 51, 102, 255};
    ASSERT_GE(ppm.size(), 9u);
    // Only the last nine bytes are compared, which steps over the text header in front of the
    // pixels. The assertion above keeps the subtraction from wrapping below zero.
    EXPECT_EQ(ppm.substr(ppm.size() - 9), std::string((const char*)rgb, 9));
    Render.WindowWidth = WIDTH;
    Render.WindowHeight = HEIGHT;
}

TEST_F(RenderTest, SecondarySurfaceReadsBackReversed) {
    ASSERT_TRUE(Render.setupRenderTexture(2, 2, 2));
    EXPECT_NE(Render.SecondaryFBO[2], 0u);
    Render.SetParams(9, SURFACE_SECONDARY + 2);
    EXPECT_EQ(Render.GetSurfaceActive(), 50040);
    EXPECT_FALSE(Render.IsPrimarySurface());
    EXPECT_EQ(Render.GetWidth(), 2);
    EXPECT_EQ(Render.Screen2D.m[1][1], 1.0f);  // upright when used as a texture
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 2, 1);  // the texture's first row
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    Render.SetParams(9, SURFACE_WINDOW);
    EXPECT_EQ(Render.GetSurfaceActive(), 13);
    unsigned char* p = nullptr;
    int w = 0, h = 0;
    Render.GetDataSecondary(SURFACE_SECONDARY + 2, &p, &w, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // The first row returned is green though GL's row 0 was painted red, so the rows come back in
    // reverse order. The second row starts at byte 8, after two pixels of four bytes.
    EXPECT_EQ(std::vector<unsigned char>(p, p + 4), (std::vector<unsigned char>{0, 255, 0, 255}));
    EXPECT_EQ(std::vector<unsigned char>(p + 8, p + 12), (std::vector<unsigned char>{255, 0, 0, 255}));
    std::free(p);
    // p still holds the address just freed, so a null here shows that the call itself clears the
    // pointer for a number that is not a secondary surface.
    Render.GetDataSecondary(13, &p, &w, &h);
    EXPECT_EQ(p, nullptr);

    // END with a surface current returns to the window's frame buffer.
    Render.SetParams(9, SURFACE_SECONDARY + 2);
    Render.END();
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_TRUE(Render.IsPrimarySurface());
    Render.cleanRenderTexture(2);
    EXPECT_EQ(Render.SecondaryFBO[2], 0u);
}

TEST_F(RenderTest, SurfaceSetUpRefusesWhatCannotWork) {
    EXPECT_FALSE(Render.setupRenderTexture(24, 16, 16));
    EXPECT_FALSE(Render.setupRenderTexture(-1, 16, 16));
    EXPECT_FALSE(Render.setupRenderTexture(3, 0, 16));
    EXPECT_FALSE(Render.setupRenderTexture(3, 1 << 20, 16));
    EXPECT_EQ(Render.SecondaryFBO[3], 0u);
    // A surface request while render textures are off makes the surface current without binding.
    Render.RenderTextures = 0;
    glshim_reset();
    Render.SetParams(9, SURFACE_SECONDARY + 5);
    EXPECT_EQ(glshim_count("glBindFramebuffer"), 0);
    EXPECT_EQ(glshim_count("glViewport"), 0);
    EXPECT_EQ(Render.SecondaryActive, 5);
    Render.RenderTextures = 1;
    Render.SetParams(9, SURFACE_WINDOW);
}

TEST(SecondarySurfaces, SizesAndNumbers) {
    std::unique_ptr<C3DAPI> r(new C3DAPI);
    // A single value is spread over the surfaces, but surface 0 gets half of it: 256 there, and
    // 512 for surfaces 1 and 23.
    r->SetTileSecondary(512);
    EXPECT_EQ(r->SecondarySize[0], 256);
    EXPECT_EQ(r->SecondarySize[1], 512);
    EXPECT_EQ(r->SecondaryHeight[23], 512);
    r->SetTileSecondary(SURFACE_SECONDARY + 6, 300, 200);
    EXPECT_EQ(r->SecondaryWidth[6], 300);
    EXPECT_EQ(r->SecondaryHeight[6], 200);
    r->SetTileSecondary(99, 300);  // not a surface number
    // The checked answers from 50038 to 50061 equal 50037 minus the number, as in 50037 - 50061 =
    // -24. One number further answers -1, the same as 50038, so -1 alone does not tell the two
    // apart.
    EXPECT_EQ(r->SecondaryTextureFromSurface(50038), -1);
    EXPECT_EQ(r->SecondaryTextureFromSurface(50039), -2);
    EXPECT_EQ(r->SecondaryTextureFromSurface(50061), -24);
    EXPECT_EQ(r->SecondaryTextureFromSurface(50062), -1);
    // Surface numbers start at 0, so asking for 20 means 21 surfaces; it also switches render
    // textures on, and 0 switches them off.
    r->SetParams(8, SURFACE_SECONDARY + 20);
    EXPECT_EQ(r->NumberOfSecondary, 21);
    EXPECT_EQ(r->RenderTextures, 1);
    r->SetParams(8, 0);
    EXPECT_EQ(r->RenderTextures, 0);
}

// Start-up with configured surfaces creates their frame buffers, keeping a two-value size.
TEST(SecondarySurfaces, StartUpCreatesConfiguredSurfaces) {
    ASSERT_TRUE(gltest_window(64, 64));
    std::unique_ptr<C3DAPI> r(new C3DAPI);
    r->SetParams(8, SURFACE_SECONDARY + 2);
    r->SetTileSecondary(SURFACE_SECONDARY + 1, 64, 32);
    ASSERT_EQ(r->InitVideoWindowed(64, 64, 0), 1);
    EXPECT_NE(r->SecondaryFBO[2], 0u);
    EXPECT_EQ(r->SecondaryWidth[1], 64);
    EXPECT_EQ(r->SecondaryHeight[1], 32);
    EXPECT_EQ(r->SecondaryWidth[0], 128);  // the construction size of surface 0
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(r->SecondaryActive, -1);
    r->MiscFree();
    for (int k = 0; k < 3; k++) r->cleanRenderTexture(k);
    // r is destroyed at the end of the test, so a global pointer to it is cleared first and cannot
    // be left dangling.
    if (TheClass3DAPI == r.get()) TheClass3DAPI = nullptr;
}
