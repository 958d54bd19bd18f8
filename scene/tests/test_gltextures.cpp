// Slots on the real render device (headless context): every upload is read back from GL.
#include <gtest/gtest.h>

#include "image/image.h"
#include "image/png.h"
#include "image/resample.h"
#include "render/tests/renderdevice.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/imagekernels.h"
#include "scene/texturefill.h"
#include "scene/loadstate.h"
#include "scene/textureslots.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Data(const char* name) { return std::string(KESTOMAR_TEST_DATA) + "/" + name; }

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::vector<unsigned char> v;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return v;
    int c;
    while ((c = fgetc(f)) != EOF) v.push_back((unsigned char)c);
    fclose(f);
    return v;
}

struct GLTexture {
    int w = 0, h = 0;
    bool alpha = false;
    unsigned name = 0;
    std::vector<unsigned char> rgba;
};

// Texture n of the device's current container, read back as RGBA.
GLTexture Read(int n) {
    GLTexture t;
    CTextureAPI* api = Render.Textures->get(n);
    if (!api || !api->Name) return t;
    t.name = api->Name;
    glBindTexture(GL_TEXTURE_2D, api->Name);
    GLint w, h, a;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &a);
    t.w = w;
    t.h = h;
    t.alpha = a > 0;
    t.rgba.resize((size_t)w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
    return t;
}

std::vector<unsigned char> Pattern(int w, int h, int bpp, unsigned seed) {
    std::vector<unsigned char> v((size_t)w * h * bpp);
    for (size_t i = 0; i < v.size(); i++) v[i] = (unsigned char)((i * 29 + seed * 7) ^ (i >> 5));
    return v;
}

struct Device : RenderDeviceTest {
    ZOR& z = Scene;
    void SetUp() override {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        // Sides are powers of two below: mipmapped uploads round others to one.
        z.RenderDevice = &Render;
        z.Overglow = 1;
    }
    void TearDown() override {
        z.WaitThreads();
        z.RenderDevice = nullptr;  // the lightmap pages are not built: clean without the device
        z.Overglow = 0;
        z.LitCopies = 0;
        z.Displacement = 0;
        z.NbVegetals = 0;
        z.Clean();
        SetCompressTexture(0);
        GLTest::TearDown();
    }
};

}  // namespace

TEST_F(Device, ColourAndGlowFromPixels) {
    auto px = Pattern(16, 8, 4, 1);
    z.InitTexture(5, px.data(), 16, 8);
    z.UpdateTextureFromRaw(5);
    GLTexture colour = Read(5), glow = Read(TEXTURE_GLOW + 5);
    ASSERT_EQ(colour.w, 16);
    EXPECT_EQ(colour.rgba, px);
    EXPECT_EQ(glow.name, colour.name);  // glow mode 0: the same texture
    z.Textures[5].glowMode = 3;
    z.Textures[5].glowValue = 0xF00;
    z.UpdateTextureFromRaw(5);
    glow = Read(TEXTURE_GLOW + 5);
    ASSERT_NE(glow.name, Read(5).name);
    for (size_t i = 0; i < 16 * 8; i++) {
        ASSERT_EQ(glow.rgba[4 * i], 0);
        ASSERT_EQ(glow.rgba[4 * i + 2], std::min(255, px[4 * i + 2] * 15 / 4));
    }
    // Switching the glow textures off and on makes a clone again once the mode is 0.
    z.Textures[5].glowMode = 0;
    z.ShiftTexture(false);
    EXPECT_FALSE(Render.IsActiveTexture(TEXTURE_GLOW + 5));
    z.ShiftTexture(true);
    EXPECT_EQ(Read(TEXTURE_GLOW + 5).name, Read(5).name);
    z.FreeTexture(5);
    EXPECT_FALSE(Render.IsActiveTexture(5));
    EXPECT_FALSE(Render.IsActiveTexture(TEXTURE_GLOW + 5));
}

TEST_F(Device, BumpTextures) {
    int w = 32, h = 16;
    auto heights = Pattern(w, h, 1, 2);
    z.InitBump(3, heights.data(), w, h);
    z.CreateBumpMap(3, heights.data(), w, h);
    GLTexture bump = Read(TEXTURE_BUMP + 3);
    unsigned char* normals = getnormalmapfromheightfield(heights.data(), w, h);
    ASSERT_EQ(bump.w, w);
    EXPECT_EQ(memcmp(bump.rgba.data(), normals, (size_t)w * h * 4), 0);
    EXPECT_FALSE(Render.IsActiveTexture(TEXTURE_RELIEF + 3));

    // A prepared normal map is uploaded (even without heights) and consumed.
    unsigned char* prepared = (unsigned char*)malloc((size_t)w * h * 4);
    memset(prepared, 77, (size_t)w * h * 4);
    z.Bumps[3].normalMap = prepared;
    z.CreateBumpMap(3, nullptr, w, h);
    EXPECT_EQ(z.Bumps[3].normalMap, nullptr);
    EXPECT_EQ(Read(TEXTURE_BUMP + 3).rgba[17], 77);
    // With bump mapping off nothing changes, not even the prepared map.
    z.BumpMapping = 0;
    z.Bumps[3].normalMap = (unsigned char*)calloc((size_t)w * h, 4);
    z.CreateBumpMap(3, heights.data(), w, h);
    EXPECT_NE(z.Bumps[3].normalMap, nullptr);
    EXPECT_EQ(Read(TEXTURE_BUMP + 3).rgba[17], 77);
    z.BumpMapping = 1;

    // Relief and horizon with displacement on; a flat map has no obstacle anywhere.
    z.Displacement = 1;
    std::vector<unsigned char> flat((size_t)w * h, 100);
    z.CreateBumpMap(3, flat.data(), w, h);
    GLTexture relief = Read(TEXTURE_RELIEF + 3), horizon = Read(TEXTURE_HORIZON + 3);
    std::vector<unsigned char> smooth = flat;
    for (int i = 0; i < 4; i++) z.Smooth(smooth.data(), w, h);
    for (int i = 0; i < w * h; i++) {
        ASSERT_EQ(relief.rgba[4 * i + 2], 255);
        ASSERT_EQ(relief.rgba[4 * i + 3], smooth[i]);
    }
    // The smoothed borders darken: only the middle is flat all around for seven texels.
    EXPECT_EQ(horizon.rgba[4 * (8 * w + 16)], 255);
    z.Displacement = 0;
    z.CreateBumpMap(3, heights.data(), w, h);
    EXPECT_FALSE(Render.IsActiveTexture(TEXTURE_RELIEF + 3));
    EXPECT_FALSE(Render.IsActiveTexture(TEXTURE_HORIZON + 3));

    // Lit copy: with plants and the switch, at the colour texture's size.
    auto px = Pattern(32, 32, 4, 3);
    z.InitTexture(3, px.data(), 32, 32);
    z.LitCopies = 1;
    z.GenerateFakeBumpTexture(3, heights.data(), w, h);  // no plants: nothing
    EXPECT_FALSE(Render.IsActiveTexture(TEXTURE_LIT + 3));
    z.NbVegetals = 1;
    z.CreateBumpMap(3, heights.data(), w, h);
    EXPECT_EQ(Read(TEXTURE_LIT + 3).w, 32);
    z.GenerateFakeBumpTexture(3, heights.data(), w, h);
    GLTexture fake = Read(TEXTURE_LIT + 3);
    EXPECT_EQ(fake.rgba[3], 255);
    z.FreeBumpMap(3);
    EXPECT_FALSE(Render.IsActiveTexture(TEXTURE_BUMP + 3));
    EXPECT_FALSE(Render.IsActiveTexture(TEXTURE_LIT + 3));
    free(normals);
}

TEST_F(Device, FastBumpMapRewritesARectangle) {
    int w = 32, h = 32;
    std::vector<unsigned char> flat((size_t)w * h, 0);
    z.InitBump(1, flat.data(), w, h);
    z.CreateBumpMap(1, flat.data(), w, h);
    for (int y = 10; y < 14; y++)
        for (int x = 10; x < 14; x++) z.Bumps[1].pixels[y * w + x] = 200;
    z.FastBumpMap(1, z.Bumps[1].pixels, 8, 8, 8, 8);
    GLTexture t = Read(TEXTURE_BUMP + 1);
    EXPECT_GT(t.rgba[4 * (11 * w + 9)], 128);   // left of the bump: rises towards +x
    EXPECT_EQ(t.rgba[4 * (20 * w + 20)], 128);  // outside the rectangle: untouched
    EXPECT_EQ(t.rgba[4 * (10 * w + 10) + 3], 200 - 32);
    z.FastBumpMap(1, z.Bumps[1].pixels, 30, 30, 8, 8);  // not inside the map: refused
}

TEST_F(Device, PngWithoutAlphaAtHalfOpacity) {
    auto reference = ReadFile(Data("rgb100x30.rgb"));
    ASSERT_EQ(reference.size(), 100u * 30 * 3);
    for (int opacity : {50, 100}) {
        ASSERT_EQ(LoadTexture(4, Data("rgb100x30.png").c_str(), opacity, 0, 0, 0, 0), 0);
        const InfoTexture& t = z.Textures[4];
        ASSERT_EQ(t.width, 128);
        ASSERT_EQ(t.height, 128);
        // Nearest texel of the resampling: the reference through the same column and row choice.
        IMAGE_DATAS ref = {(unsigned char*)malloc(100 * 30 * 4), 100, 30, 0, 0};
        for (int i = 0; i < 3000; i++) {
            memcpy(ref.data + 4 * i, &reference[3 * i], 3);
            ref.data[4 * i + 3] = 255;
        }
        RESAMPLEIMG(&ref);
        int a = opacity * 255 / 100;
        for (int i = 0; i < 128 * 128; i++) {
            ASSERT_EQ(memcmp(t.pixels + 4 * i, ref.data + 4 * i, 3), 0) << i;
            ASSERT_EQ(t.pixels[4 * i + 3], a);
        }
        GLTexture g = Read(4);
        EXPECT_EQ(g.alpha, opacity != 100);
        // The PNG copy decodes to the same RGB pixels.
        IMAGE_DATAS copy = {nullptr, 0, 0, 0, 0};
        ASSERT_EQ(_READ_PNG_FROM_MEM((const char*)t.png, t.pngSize, &copy, 0, 255), 1);
        for (int i = 0; i < 128 * 128; i++) ASSERT_EQ(memcmp(copy.data + 4 * i, ref.data + 4 * i, 3), 0);
        free(copy.data);
        free(ref.data);
    }
    // A missing file leaves the slot as it was.
    unsigned char* before = z.Textures[4].pixels;
    EXPECT_EQ(LoadTexture(4, "no-such-file.png", 100, 0, 0, 0, 0), -1);
    EXPECT_EQ(LoadTextureJPG(4, "no-such-file.jpg", 100, 0, 0, 0, 0), -1);
    EXPECT_EQ(LoadTextureDDS(4, "no-such-file.dds", 100, 0, 0, 0, 0), -1);
    // Nor does a damaged one (the reader's substitute image is not taken).
    auto bytes = ReadFile(Data("rgb100x30.png"));
    FILE* f = fopen("cut.png", "wb");
    fwrite(bytes.data(), 1, bytes.size() / 2, f);
    fclose(f);
    EXPECT_EQ(LoadTexture(4, "cut.png", 100, 0, 0, 0, 0), -1);
    EXPECT_EQ(AddTexture("cut.png", 100, 0, 0, 0, 0), -1);
    EXPECT_EQ(z.Textures[4].pixels, before);
}

TEST_F(Device, GreyJpegAndAlphaImages) {
    ASSERT_EQ(LoadTexture(6, Data("grey100x30.png").c_str(), 60, 0, 0, 0, 0), 0);
    auto grey = ReadFile(Data("grey100x30.grey"));
    const InfoTexture& g = z.Textures[6];
    EXPECT_EQ(g.width, 128);
    EXPECT_EQ(g.pixels[0], grey[0]);
    EXPECT_EQ(g.pixels[1], grey[0]);
    EXPECT_EQ(g.pixels[3], 60 * 255 / 100);  // after the upload: the opacity's alpha
    EXPECT_EQ(Read(6).w, 128);

    int slot = AddTexture(Data("photo64x40.jpg").c_str(), 100, 0, 0, 0, 0);
    ASSERT_GE(slot, 0);
    auto photo = ReadFile(Data("photo64x40.rgb"));
    const InfoTexture& j = z.Textures[slot];
    EXPECT_EQ(j.width, 128);
    EXPECT_EQ(j.height, 128);
    EXPECT_NEAR(j.pixels[0], photo[0], 2);

    slot = AddTexture(Data("rgba48x20.png").c_str(), 100, 0, 0, 0, 0);
    ASSERT_GE(slot, 0);
    auto rgba = ReadFile(Data("rgba48x20.rgba"));
    EXPECT_EQ(z.Textures[slot].alpha, 1);
    EXPECT_EQ(z.Textures[slot].pixels[3], rgba[3]);  // its own alpha stays
    EXPECT_TRUE(Read(slot).alpha);
}

TEST_F(Device, CheckerboardAndWhiteSquare) {
    RCH = 80;
    GCH = 33;
    BCH = 57;
    int slot = AddTexture("BLENDER", 100, 0, 0, 0, 0);
    ASSERT_GE(slot, 0);
    const unsigned char* p = z.Textures[slot].pixels;
    EXPECT_EQ(p[0], 160);
    EXPECT_EQ(p[1], 66);
    EXPECT_EQ(p[2], 114);
    EXPECT_EQ(p[4 * 32], 240);
    EXPECT_EQ(p[4 * 32 + 1], 99);
    EXPECT_EQ(p[4 * 32 + 2], 171);
    EXPECT_EQ(Read(slot).rgba[4 * 32], 240);
    EXPECT_EQ(RCH, (33 + 80 / 3 + 37) % 85);

    ASSERT_EQ(InitTextureZero(0, 64), 0);
    EXPECT_EQ(texture_zero_init, 1);
    EXPECT_EQ(z.Textures[0].generated, 1);
    GLTexture white = Read(0);
    EXPECT_EQ(white.w, 64);
    for (unsigned char c : white.rgba) ASSERT_EQ(c, 255);
    EXPECT_EQ(InitTextureZero(1, 0), -1);
}

TEST_F(Device, CompressionWorkers) {
    SetCompressTexture(1);
    auto reference = ReadFile(Data("rgb100x30.rgb"));
    int peak = 0;
    for (int i = 0; i < 30; i++) {
        ASSERT_EQ(AddTexture(Data("rgb100x30.png").c_str(), 100, 0, 0, 0, 0), i);
        int sum = 0;
        for (int s = 0; s < SCENE_TEXTURES; s++) sum += z.CompressionPending[s].load();
        peak = std::max(peak, sum);
    }
    EXPECT_LE(peak, 17);
    z.WaitThreads();
    for (int i = 0; i < 30; i++) {
        const InfoTexture& t = z.Textures[i];
        ASSERT_NE(t.png, nullptr) << i;
        IMAGE_DATAS copy = {nullptr, 0, 0, 0, 0};
        ASSERT_EQ(_READ_PNG_FROM_MEM((const char*)t.png, t.pngSize, &copy, 0, 255), 1);
        for (int k = 0; k < 128 * 128; k++) ASSERT_EQ(memcmp(copy.data + 4 * k, t.pixels + 4 * k, 3), 0);
        free(copy.data);
    }
    // A fill of a slot waits for its running job.
    ASSERT_EQ(LoadTexture(0, Data("rgb100x30.png").c_str(), 100, 0, 0, 0, 0), 0);
    ASSERT_EQ(LoadTexture(0, Data("rgb100x30.png").c_str(), 100, 0, 0, 0, 0), 0);
}

TEST_F(Device, SlotQueriesAndDeferredUploads) {
    for (int s = 0; s < 256; s++) z.Textures[s].used = 1;
    EXPECT_EQ(GetNumTexture(), -1);
    for (int s = 0; s < 256; s++) z.Textures[s].used = 0;
    EXPECT_EQ(GetNumTexture(), 0);

    auto px = Pattern(8, 8, 4, 4);
    z.InitTexture(9, px.data(), 8, 8);
    px[0] ^= 0xFF;
    memcpy(z.Textures[9].pixels, px.data(), px.size());  // a worker edited the pixels
    UploadTextureDeferred = 9;
    UpdateNewTexture();
    EXPECT_EQ(UploadTextureDeferred.load(), -1);
    EXPECT_EQ(Read(9).rgba, px);
    IMAGE_DATAS copy = {nullptr, 0, 0, 0, 0};
    _READ_PNG_FROM_MEM((const char*)z.Textures[9].png, z.Textures[9].pngSize, &copy, 0, 255);
    EXPECT_EQ(copy.data[0], px[0]);
    free(copy.data);
    z.InitBump(9, px.data(), 8, 8);
    UploadTextureBumpDeferred2 = 9;
    UpdateNewTexture();
    EXPECT_TRUE(Render.IsActiveTexture(TEXTURE_BUMP + 9));

    // Full slots: AddTexture refuses.
    for (int s = 0; s < SCENE_TEXTURES; s++) z.Textures[s].used = 1;
    EXPECT_EQ(AddTexture(Data("rgb100x30.png").c_str(), 100, 0, 0, 0, 0), -1);
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (s != 9) z.Textures[s].used = 0;
}

TEST_F(Device, SizeSwitchingAndReloads) {
    int W = 1024, H = 1024;
    for (int n : {2, TEXTURE_GLOW + 2}) Render.FreeTexture(n);
    auto px = Pattern(W, H, 4, 5);
    z.InitTexture(2, px.data(), W, H);
    InfoTexture& t = z.Textures[2];
    t.pixels512 = z.StrechRGBATo512(t.pixels, W, H);
    z.SetTextureTo(2, 0);  // no status bit 0: nothing
    EXPECT_FALSE(Render.IsActiveTexture(2));
    t.status = 1;
    z.SetTextureTo(2, 0);
    EXPECT_EQ(t.fullSize, 0);
    EXPECT_EQ(Read(2).w, 512);
    z.SetTextureTo(2, 1);
    unsigned name = Read(2).name;
    EXPECT_EQ(Read(2).w, W);
    z.SetTextureTo(2, 1);  // already full size: made once
    EXPECT_EQ(Read(2).name, name);
    z.SetTextureTo(2, 666);
    EXPECT_EQ(Read(2).w, W);

    z.BlankBumpMap(2, 20, 10);
    EXPECT_EQ(z.Bumps[2].width, 20);
    unsigned char* kept = z.Bumps[2].pixels;
    z.BlankBumpMap(2, 40, 40);  // used: unchanged
    EXPECT_EQ(z.Bumps[2].pixels, kept);
    z.ReloadTextures();
    EXPECT_EQ(Read(2).w, W);
    EXPECT_TRUE(Render.IsActiveTexture(TEXTURE_BUMP + 2));
    EXPECT_EQ(SMALLF, 0.00001f);
    z.HighPrecision = 1;
    z.ReloadTexturesSnd();
    z.ShadowMapsVegetalsReload();
    EXPECT_EQ(SMALLF, 0.000001f);
    z.SetLowPrecision();
    z.FreeRenderSideTexture(2);
    EXPECT_FALSE(Render.IsActiveTexture(2));
    z.ReloadTextureAndBumpMap(2);
    EXPECT_TRUE(Render.IsActiveTexture(2));
}

// Uploads of decoded slots after a load: the 512 x 512 copy of a large texture kept compressed,
// the opacity's alpha, the glow texture at 2048 + slot, and a size mode dropped when a side is
// below 1025.
TEST_F(Device, LoadedSlotsUpload) {
    struct Case {
        int slot, w, h, mode, opacity;
        int shownW, shownH;
        bool reduced;
    } cases[] = {
        {2, 2048, 2048, 1, 100, 512, 512, true},
        {3, 1024, 2048, 1, 100, 1024, 2048, false},
        {4, 64, 32, 0, 99, 64, 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        InfoTexture& t = z.Textures[c.slot];
        auto px = Pattern(c.w, c.h, 4, (unsigned)c.slot);
        // The slot as decoding leaves it (no PNG copy: encoding 2048 x 2048 costs seconds).
        free(t.pixels);
        t.pixels = (unsigned char*)malloc(px.size());
        memcpy(t.pixels, px.data(), px.size());
        t.used = 1;
        t.width = c.w;
        t.height = c.h;
        t.alpha = 0;
        t.opacity = (uint8_t)c.opacity;
        t.glowPixels = (unsigned char*)malloc(px.size());
        memset(t.glowPixels, 0x5A, px.size());
        UploadTextureSlot(z, c.slot, c.mode, false);
        const GLTexture shown = Read(c.slot);
        ASSERT_EQ(shown.w, c.shownW);
        ASSERT_EQ(shown.h, c.shownH);
        EXPECT_EQ(t.fullSize, c.reduced ? 0 : 1);
        EXPECT_EQ(t.status, c.reduced ? 1 : 0);
        const unsigned char alpha = (unsigned char)(c.opacity * 255 / 100);
        if (c.reduced) {
            // The full pixels are kept aside; output (r, c) is source (4r, 4c).
            EXPECT_EQ(z.FullSizeTexturePixels[c.slot], t.pixels);
            for (int r : {0, 1, 200, 511})
                for (int k : {0, 3, 300, 511})
                    for (int b = 0; b < 3; b++)
                        ASSERT_EQ(shown.rgba[4 * ((size_t)r * 512 + k) + b], px[4 * ((size_t)(4 * r) * 2048 + 4 * k) + b]);
        } else {
            EXPECT_EQ(shown.rgba[3], alpha);
            EXPECT_EQ(shown.rgba[shown.rgba.size() - 1], alpha);
        }
        // The glow texture: the decoded glow copy at full size, none for the reduced one (its
        // glow is remapped from the copy; mode 0 makes it the colour texture).
        const GLTexture glow = Read(TEXTURE_GLOW + c.slot);
        if (c.reduced) {
            EXPECT_EQ(glow.name, shown.name);
        } else {
            ASSERT_EQ(glow.w, c.w);
            EXPECT_EQ(glow.rgba[0], 0x5A);
        }
        EXPECT_FALSE(t.glowPixels);
    }
}

// Deferred decoding: each used slot shows a 16 x 16 image of its average colour until a poll
// uploads what a worker decoded.
TEST_F(Device, DeferredPlaceholdersShowTheAverageColour) {
    auto px = Pattern(32, 16, 4, 9);
    z.InitTexture(6, px.data(), 32, 16);  // a PNG copy beside the pixels
    InfoTexture& t = z.Textures[6];
    free(t.pixels);
    t.pixels = nullptr;
    t.alpha = 1;
    t.averageColor = 0xFF102030u;
    StartDeferredTextures(z, 0x80000 | 0x800000);
    GLTexture shown = Read(6);
    ASSERT_EQ(shown.w, 16);
    EXPECT_EQ(shown.rgba[0], 0x30);
    EXPECT_EQ(shown.rgba[1], 0x20);
    EXPECT_EQ(shown.rgba[2], 0x10);
    EXPECT_EQ(Read(TEXTURE_GLOW + 6).w, 16);
    while (ProcessDeferredTextures(z)) std::this_thread::yield();
    shown = Read(6);
    ASSERT_EQ(shown.w, 32);
    EXPECT_EQ(shown.rgba, px);
}
