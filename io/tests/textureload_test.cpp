// Images and height fields from the texture and raw-file dialogs: heights of colours, raw height
// files, bump maps following their texture's size, and files that cannot be read.
#include "iofixtures.h"

#include "image/png.h"
#include "io/textureload.h"
#include "scene/zor.h"

#include <cstdlib>

namespace {

struct DialogLoads : ::testing::Test {
    void SetUp() override {
        Scene.Clean();
        bumpload = rawload = false;
    }
    void TearDown() override {
        Scene.WaitThreads();
        Scene.Clean();
        bumpload = rawload = false;
        std::free(InfosRaw_raw);
        InfosRaw_raw = nullptr;
        InfosRaw_x = InfosRaw_y = 0;
    }
};

// A w x h PNG of one colour.
void Png(const std::string& path, int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> px((size_t)w * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
    IMAGE_DATAS im = {px.data(), w, h, 0, 0};
    SAVE_PNG(path.c_str(), &im, 0);
}

void Raw(const std::string& path, int32_t w, int32_t h, unsigned char value) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(&w), 4);
    f.write(reinterpret_cast<const char*>(&h), 4);
    if (w > 0 && h > 0 && w <= 2048 && h <= 2048) f << std::string((size_t)w * h, (char)value);
}

}  // namespace

TEST_F(DialogLoads, HeightsOfColours) {
    const struct {
        unsigned char r, g, b;
        int height;
    } colours[] = {{255, 0, 0, 76}, {0, 255, 0, 153}, {0, 0, 255, 25}, {255, 255, 255, 255}};
    for (const auto& c : colours) {
        Png("colour.png", 4, 4, c.r, c.g, c.b);
        LoadRaw("colour.png");
        ASSERT_TRUE(InfosRaw_raw);
        EXPECT_EQ(InfosRaw_x, 128);
        EXPECT_EQ(InfosRaw_raw[0], c.height) << (int)c.r << "," << (int)c.g << "," << (int)c.b;
    }
}

TEST_F(DialogLoads, RawHeightFiles) {
    const struct {
        const char* name;
        int32_t w, h;
        bool taken;
    } files[] = {{"heights.raw", 3, 2, true}, {"heights.dat", 130, 1, true}, {"big.raw", 1025, 4, false}, {"neg.raw", -3, 4, false}};
    for (const auto& f : files) {
        std::free(InfosRaw_raw);
        InfosRaw_raw = nullptr;
        InfosRaw_x = InfosRaw_y = 0;
        Raw(f.name, f.w, f.h, 9);
        LoadRaw(f.name);
        EXPECT_EQ(InfosRaw_raw != nullptr, f.taken) << f.name;
        if (f.taken) {
            EXPECT_EQ(InfosRaw_x % 128, 0) << f.name;
            EXPECT_EQ(InfosRaw_raw[0], 9) << f.name;
        }
    }
    // Read with the bump and raw switches from the texture dialog; a missing file changes nothing.
    bumpload = rawload = true;
    Raw("small.raw", 3, 2, 5);
    LoadTextureFromDialog(3, "small.raw");
    EXPECT_EQ(InfosRaw_x, 128);
    EXPECT_EQ(InfosRaw_y, 128);
    LoadTextureFromDialog(3, "missing.png");
    EXPECT_EQ(InfosRaw_x, 128);
    EXPECT_EQ(InfosRaw_raw[0], 5);
    EXPECT_EQ(Scene.Bumps[3].used, 0);
}

TEST_F(DialogLoads, BumpFollowsTheTextureSize) {
    bumpload = true;
    Png("bump.png", 256, 256, 0, 255, 0);
    LoadTextureFromDialog(2, "bump.png");
    ASSERT_EQ(Scene.Bumps[2].used, 1);
    EXPECT_EQ(Scene.Bumps[2].width, 256);
    EXPECT_EQ(Scene.Bumps[2].pixels[0], 153);
    bumpload = false;
    Png("same.png", 256, 256, 10, 20, 30);
    LoadTextureFromDialog(2, "same.png");
    EXPECT_EQ(Scene.Bumps[2].width, 256);
    Png("big.png", 512, 512, 10, 20, 30);
    LoadTextureFromDialog(2, "big.png");
    EXPECT_EQ(Scene.Textures[2].width, 512);
    EXPECT_EQ(Scene.Bumps[2].width, 512);
    EXPECT_EQ(Scene.Bumps[2].height, 512);
    EXPECT_EQ(Scene.Bumps[2].pixels[512 * 512 - 1], 153);
    // An unreadable image leaves the texture and its bump as they were.
    std::ofstream("broken.png") << "not an image";
    LoadTextureFromDialog(2, "broken.png");
    EXPECT_EQ(Scene.Textures[2].width, 512);
    EXPECT_EQ(Scene.Bumps[2].width, 512);
}
