// The texture quarters written as PNG files (numbering by slot, odd widths, the path's bound)
// and the alpha keying of a quarter on its centre's hue.
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/texturequarters.h"
#include "image/image.h"
#include "image/png.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace quarters_test {

std::vector<std::string> shown;
void capture(const char* text) { shown.push_back(text); }

struct Quarters : ::testing::Test {
    std::string dir;
    char savedPath[sizeof current_path] = {};
    void (*savedInfo)(const char*) = nullptr;
    std::vector<std::pair<int, int>> others;  // slots other tests of the process left in use, out of the way
    void SetUp() override {
        for (int s = 0; s < SCENE_TEXTURES; s++)
            if (Scene.Textures[s].used) {
                others.emplace_back(s, Scene.Textures[s].used);
                Scene.Textures[s].used = 0;
            }
        char pattern[] = "/tmp/kestomar-quarters-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::memcpy(savedPath, current_path, sizeof savedPath);
        std::snprintf(current_path, sizeof current_path, "%s", dir.c_str());
        savedInfo = POK_INFO;
        POK_INFO = capture;
        shown.clear();
    }
    void TearDown() override {
        for (int s = 0; s < SCENE_TEXTURES; s++)
            if (Scene.Textures[s].used == 9) {
                std::free(Scene.Textures[s].pixels);
                Scene.Textures[s] = InfoTexture();
            }
        for (const auto& o : others)
            if (Scene.Textures[o.first].pixels) Scene.Textures[o.first].used = (uint8_t)o.second;
        std::memcpy(current_path, savedPath, sizeof savedPath);
        POK_INFO = savedInfo;
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // Slot s in use (marked 9 for the clean-up, read as in use), w x h, texel (x, y) = (x, y, s, 255).
    static void Slot(int s, int w, int h) {
        InfoTexture& t = Scene.Textures[s];
        t = InfoTexture();
        t.used = 9;
        t.width = w;
        t.height = h;
        t.pixels = static_cast<unsigned char*>(std::malloc((size_t)w * h * 4));
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                unsigned char* p = t.pixels + ((size_t)y * w + x) * 4;
                p[0] = (unsigned char)x;
                p[1] = (unsigned char)y;
                p[2] = (unsigned char)s;
                p[3] = 255;
            }
    }
    std::string File(int n) const { return dir + "/img" + std::to_string(n) + ".png"; }
};

TEST_F(Quarters, SlotsInUseGiveFourFilesEachInSlotOrder) {
    Slot(0, 8, 8);  // slot 0 is never written
    Slot(1, 16, 8);
    Slot(5, 9, 6);  // odd width: quarters of 4 columns, the right ones from column 4
    Slot(9, 4, 4);
    EXPECT_EQ(ExportTextureQuarters(), 12);
    for (int n = 0; n < 12; n++) EXPECT_EQ(access(File(n).c_str(), F_OK), 0) << n;
    EXPECT_NE(access(File(12).c_str(), F_OK), 0);
    const struct {
        int file, w, h, x0, y0, slot;
    } cases[] = {{0, 8, 4, 0, 0, 1}, {3, 8, 4, 8, 4, 1}, {5, 4, 3, 4, 0, 5}, {6, 4, 3, 0, 3, 5}, {11, 2, 2, 2, 2, 9}};
    for (const auto& c : cases) {
        IMAGE_DATAS im = {};
        READ_PNG(File(c.file).c_str(), &im, 0);
        ASSERT_NE(im.data, nullptr) << c.file;
        EXPECT_EQ(im.X, c.w) << c.file;
        EXPECT_EQ(im.Y, c.h) << c.file;
        EXPECT_EQ(im.data[0], c.x0) << c.file;
        EXPECT_EQ(im.data[1], c.y0) << c.file;
        EXPECT_EQ(im.data[2], c.slot) << c.file;
        const unsigned char* last = im.data + ((size_t)im.X * im.Y - 1) * 4;
        EXPECT_EQ(last[0], c.x0 + c.w - 1) << c.file;
        EXPECT_EQ(last[1], c.y0 + c.h - 1) << c.file;
        std::free(im.data);
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(Quarters, APathThatDoesNotFitIsRefused) {
    Slot(2, 4, 4);
    std::memset(current_path, 'a', sizeof current_path - 1);
    current_path[sizeof current_path - 1] = 0;
    EXPECT_EQ(ExportTextureQuarters(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "The folder's path is too long for the texture quarters.");
}

TEST_F(Quarters, AlphaKeyingRampsOnTheCentreHue) {
    // A 64 x 64 slot: its top-left quarter uniform orange, a blue square in the bottom-right
    // quarter's middle, a tiny 6 x 6 slot.
    Slot(3, 64, 64);
    InfoTexture& t = Scene.Textures[3];
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            unsigned char* p = t.pixels + ((size_t)y * 64 + x) * 4;
            const bool blue = x >= 40 && x < 56 && y >= 40 && y < 56;
            p[0] = blue ? 20 : 200;
            p[1] = blue ? 40 : 120;
            p[2] = blue ? 220 : 40;
            p[3] = 77;
        }
    BlocTexturesRemapAlpha(3, 0, 0);
    auto alpha = [&](int x, int y) { return (int)t.pixels[((size_t)y * 64 + x) * 4 + 3]; };
    // r = sqrt(10^2 + 10^2): 255 at the centre (16, 16), falling, 0 from r on; colours kept.
    EXPECT_EQ(alpha(16, 16), 255);
    EXPECT_GT(alpha(20, 16), alpha(24, 16));
    EXPECT_GT(alpha(24, 16), 0);
    EXPECT_EQ(alpha(16 + 15, 16), 0);
    EXPECT_EQ(alpha(1, 1), 0);
    EXPECT_EQ(t.pixels[0], 200);
    EXPECT_EQ(alpha(40, 40), 77);  // other quarters untouched
    // The bottom-right quarter: the blue centre matches itself; the orange around it does not.
    BlocTexturesRemapAlpha(3, 32, 32);
    EXPECT_EQ(alpha(48, 48), 255);
    EXPECT_GT(alpha(50, 48), 0);
    EXPECT_EQ(alpha(36, 48), 0);  // orange, within the radius
    // A quarter of 3 x 3 pixels: radius 0, wholly transparent.
    Slot(4, 6, 6);
    BlocTexturesRemapAlpha(4, 0, 0);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++) EXPECT_EQ(Scene.Textures[4].pixels[((size_t)y * 6 + x) * 4 + 3], 0);
}

}  // namespace quarters_test
