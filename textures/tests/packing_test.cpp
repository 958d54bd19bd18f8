// Re-encoding of the slots' compressed copies, one slot and every slot on the worker pool.
#include "textures/packing.h"

#include "fixtures.h"

#include <png.h>

#include <string>

namespace {

struct Packing : ::testing::Test {
    void SetUp() override { EmptySlots(); }
    void TearDown() override
    {
        EmptySlots();
        PACK_MAXTH = 0;
    }
};

// Pictures in slots 0 to 3 (the cut-out with its own alpha, a half of granite) and a height map
// in bump slot 1.
void FillSlots()
{
    const char* sources[] = {"rose:", "logo: -resize 40% -transparent white", "granite:"};
    for (int s = 0; s < 4; s++) {
        Picture p = Magick(sources[s < 3 ? s : 2]);
        if (s == 3) p.height /= 2;  // rows of the top half
        p.rgba.resize((size_t)p.width * p.height * 4);
        SetSlot(s, p);
        Scene.Textures[s].alpha = s == 1;
    }
    InfoTexture& b = Scene.Bumps[1];
    b.width = Scene.Textures[1].width;
    b.height = Scene.Textures[1].height;
    b.pixels = (unsigned char*)std::malloc((size_t)b.width * b.height);
    for (int i = 0; i < b.width * b.height; i++) b.pixels[i] = Scene.Textures[1].pixels[4 * i + 1];
    b.used = 1;
}

// libpng's decoding of a PNG copy as RGBA.
std::vector<unsigned char> DecodePNG(const unsigned char* data, int size, int& w, int& h)
{
    png_image im;
    std::memset(&im, 0, sizeof im);
    im.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> out;
    if (!png_image_begin_read_from_memory(&im, data, (size_t)size)) return out;
    im.format = PNG_FORMAT_RGBA;
    out.resize(PNG_IMAGE_SIZE(im));
    if (!png_image_finish_read(&im, nullptr, out.data(), 0, nullptr)) out.clear();
    w = (int)im.width;
    h = (int)im.height;
    return out;
}

// opj_decompress's decoding of a JPEG 2000 copy, read back through ImageMagick.
Picture DecodeJP2(const unsigned char* data, int size, const std::string& name)
{
    FILE* f = std::fopen((name + ".jp2").c_str(), "wb");
    std::fwrite(data, 1, (size_t)size, f);
    std::fclose(f);
    const std::string cmd = "opj_decompress -i " + name + ".jp2 -o " + name + ".png > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return Picture();
    return Magick(name + ".png");
}

std::vector<std::vector<unsigned char>> Copies()
{
    std::vector<std::vector<unsigned char>> all;
    for (int s = 0; s < 4; s++) {
        const InfoTexture& t = Scene.Textures[s];
        all.emplace_back(t.jp2, t.jp2 + std::max(0, t.jp2Size));
        all.emplace_back(t.png, t.png + std::max(0, t.pngSize));
    }
    const InfoTexture& b = Scene.Bumps[1];
    all.emplace_back(b.jp2, b.jp2 + std::max(0, b.jp2Size));
    all.emplace_back(b.png, b.png + std::max(0, b.pngSize));
    return all;
}

}  // namespace

TEST_F(Packing, PNGCopiesDecodeToTheSlotsPixels)
{
    FillSlots();
    PackTextureJP2(0, 20);  // slot 0 starts with a JPEG 2000 copy, which the PNG pass drops
    ASSERT_GT(Scene.Textures[0].jp2Size, 0);
    PackTexturesToPNG();
    for (int s = 0; s < 4; s++) {
        const InfoTexture& t = Scene.Textures[s];
        EXPECT_EQ(t.jp2, nullptr);
        int w = 0, h = 0;
        const std::vector<unsigned char> px = DecodePNG(t.png, t.pngSize, w, h);
        ASSERT_EQ(w, t.width) << s;
        ASSERT_EQ(h, t.height) << s;
        if (t.alpha) {
            EXPECT_EQ(std::memcmp(px.data(), t.pixels, px.size()), 0) << s;
        } else {
            for (int i = 0; i < w * h; i++) ASSERT_EQ(std::memcmp(&px[4 * i], t.pixels + 4 * i, 3), 0) << s << " " << i;
        }
    }
    EXPECT_GT(Scene.Bumps[1].pngSize, 0);
    // Every slot already has its PNG copy: nothing encoded again.
    const unsigned char* kept = Scene.Textures[2].png;
    PackTexturesToPNG();
    EXPECT_EQ(Scene.Textures[2].png, kept);
    PackTexturePNG(2);  // no JPEG 2000 copy: nothing
    EXPECT_EQ(Scene.Textures[2].png, kept);
}

TEST_F(Packing, JPEG2000CopiesDecodeCloseAndNearTheirShare)
{
    FillSlots();
    PackTexturesToMaxJPEG2000_20();
    for (int s = 0; s < 4; s++) {
        const InfoTexture& t = Scene.Textures[s];
        ASSERT_GT(t.jp2Size, 0) << s;
        EXPECT_EQ(t.png, nullptr);
        const double share = 0.20 * t.width * t.height * (t.alpha ? 4 : 3);
        EXPECT_NEAR(t.jp2Size, share, 0.3 * share) << s;
        if (s > 1) continue;  // another program decodes the opaque picture and the cut-out
        const Picture p = DecodeJP2(t.jp2, t.jp2Size, "slot" + std::to_string(s));
        ASSERT_EQ(p.width, t.width) << s;
        ASSERT_EQ(p.height, t.height) << s;
        EXPECT_GE(Psnr(p.rgba.data(), t.pixels, (size_t)t.width * t.height), 30.0) << s;
    }
    EXPECT_GT(Scene.Bumps[1].jp2Size, 0);
    EXPECT_EQ(Scene.Bumps[1].png, nullptr);
    // Back to PNG for one slot.
    PackTexturePNG(3);
    EXPECT_EQ(Scene.Textures[3].jp2, nullptr);
    EXPECT_GT(Scene.Textures[3].pngSize, 0);
}

TEST_F(Packing, WorkerCountsGiveTheSameBytes)
{
    std::vector<std::vector<unsigned char>> first;
    for (int workers : {1, 2, 8}) {
        EmptySlots();
        FillSlots();
        PACK_MAXTH = workers;
        PackTexturesToMaxJPEG2000_10();
        EXPECT_LE(PACK_NBTH, workers);
        const std::vector<std::vector<unsigned char>> copies = Copies();
        if (first.empty())
            first = copies;
        else
            EXPECT_TRUE(copies == first) << workers << " workers";
    }
    // A scene without texture runs both passes with nothing posted.
    EmptySlots();
    PackTexturesToPNG();
    PackTexturesToMaxJPEG2000_5();
    EXPECT_EQ(Scene.Textures[0].png, nullptr);
}
