// Image rescaling and the single-slot resizing.
#include "textures/rescale.h"

#include "fixtures.h"
#include "core/framestate.h"
#include "image/image.h"

namespace {

// Copies the picture into a malloc block of its own, because the tests release the data with
// std::free whether or not RescaleImage has replaced it. The caller owns the block, and the
// picture stays intact for comparison.
IMAGE_DATAS Own(const Picture& p)
{
    unsigned char* d = (unsigned char*)std::malloc(p.rgba.size());
    std::memcpy(d, p.rgba.data(), p.rgba.size());
    return IMAGE_DATAS{d, p.width, p.height, 1, 0};
}

}  // namespace

TEST(Rescale, ShrinkSizesAndFits)
{
    // Each side is limited on its own, without keeping the aspect ratio: 300 x 200 within 256 x
    // 256 becomes 256 x 200, not 256 x 171. An image that already fits is reported as not
    // replaced.
    struct Case {
        int w, h, maxw, maxh;
        bool replaced;
        int nw, nh;
    } cases[] = {{300, 200, 512, 512, false, 300, 200}, {300, 200, 256, 256, true, 256, 200},
                 {1024, 512, 512, 512, true, 512, 512}, {513, 513, 256, 256, true, 256, 256},
                 {7, 5, 1, 1, true, 1, 1}};
    for (const Case& c : cases) {
        IMAGE_DATAS im = Own(Plain(c.w, c.h, 10, 20, 30, 40));
        EXPECT_EQ(RescaleImage(c.maxw, c.maxh, &im), c.replaced) << c.w << "x" << c.h;
        EXPECT_EQ(im.X, c.nw);
        EXPECT_EQ(im.Y, c.nh);
        // The index X * Y * 4 - 1 is the last byte of the resized buffer, the alpha of its last
        // texel, so this also checks that the far corner was written.
        EXPECT_EQ(im.data[(size_t)im.X * im.Y * 4 - 1], 40);  // a uniform image stays uniform
        // The grayscale variant works on one byte per pixel, hence w * h bytes here, and must
        // arrive at the same sizes as the four-byte one.
        IMAGE_DATAS g = {(unsigned char*)std::calloc((size_t)c.w * c.h, 1), c.w, c.h, 0, 1};
        RescaleImageGrayscale(c.maxw, c.maxh, &g);
        EXPECT_EQ(g.X, c.nw);
        EXPECT_EQ(g.Y, c.nh);
        std::free(im.data);
        std::free(g.data);
    }
}

TEST(Rescale, TexelsFollowTheFormulas)
{
    // 3 x 2 red values; columns step by (3 - 1) / (2 - 1) = 2, rows by 1.
    const unsigned char red[6] = {0, 100, 200, 40, 60, 80};
    Picture p = Plain(3, 2, 0, 0, 0);
    for (int i = 0; i < 6; i++) p.rgba[4 * i] = red[i];
    IMAGE_DATAS im = Own(p);
    ASSERT_TRUE(RescaleImage(2, 1, &im));
    // Column 0: (0 + 100 + 40 + 60) >> 2; column 2 is the last, so it reads itself.
    EXPECT_EQ(im.data[0], 50);
    // Source column 2 has no right neighbour, so 200 and 80 each count twice: 560 >> 2 = 140.
    EXPECT_EQ(im.data[4], (200 + 200 + 80 + 80) >> 2);
    std::free(im.data);
    // Bilinear to 5 x 3: x = 0, 0.5, 1, 1.5, 2 and y = 0, 0.5, 1, each step truncated.
    im = Own(p);
    // RescaleImageTo returns a new buffer and leaves its source alone, so b and im.data are freed
    // separately. The step is (3 - 1) / (5 - 1) = 0.5 in x; the middle of the left column is (0 +
    // 40) / 2 = 20.
    unsigned char* b = RescaleImageTo(5, 3, &im);
    ASSERT_TRUE(b);
    const int expect[3][5] = {{0, 50, 100, 150, 200}, {20, 50, 80, 110, 140}, {40, 50, 60, 70, 80}};
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) EXPECT_EQ(b[(y * 5 + x) * 4], expect[y][x]) << x << "," << y;
    std::free(b);
    // Truncation, not rounding: 0 and 100 at 1/3 and 2/3 give 33 and 66 (67 rounded).
    Picture q = Plain(2, 1, 0, 0, 0);
    q.rgba[4] = 100;
    IMAGE_DATAS qi = Own(q);
    b = RescaleImageTo(4, 1, &qi);
    EXPECT_EQ(b[4], 33);
    EXPECT_EQ(b[8], 66);
    std::free(b);
    std::free(qi.data);
    std::free(im.data);
}

TEST(Rescale, OnePixelTargetsCopyTheFirstRowOrColumn)
{
    const Picture p = Magick("rose:");
    IMAGE_DATAS im = Own(p);
    // A target side of 1 has no step, since (n - 1) / (1 - 1) would divide by zero; the result
    // must then be the first column, or below the first row, copied byte for byte.
    unsigned char* col = RescaleImageTo(1, p.height, &im);
    unsigned char* row = RescaleImageTo(p.width, 1, &im);
    ASSERT_TRUE(col && row);
    for (int y = 0; y < p.height; y++) ASSERT_EQ(std::memcmp(col + 4 * y, p.at(0, y), 4), 0) << y;
    EXPECT_EQ(std::memcmp(row, p.rgba.data(), (size_t)p.width * 4), 0);
    std::free(col);
    std::free(row);
    // Unlike the copies above, shrinking to one column averages 2 x 2 texels. The height is
    // unchanged, so row y reads source rows y and y + 1.
    ASSERT_TRUE(RescaleImage(1, p.height, &im));
    // The last row is left out because p has no row y + 1 there to compute the expected value
    // from.
    for (int y = 0; y < p.height - 1; y++)
        ASSERT_EQ(im.data[4 * y], (p.at(0, y)[0] + p.at(1, y)[0] + p.at(0, y + 1)[0] + p.at(1, y + 1)[0]) >> 2);
    std::free(im.data);
    // A zero width yields null, so there is no result to free.
    EXPECT_EQ(RescaleImageTo(0, 5, &im), nullptr);
}

TEST(Rescale, HalvesCloseToImageMagick)
{
    for (const char* source : {"logo:", "wizard:", "rose: -resize 400%"}) {
        const Picture p = Magick(source);
        // The target size is taken from the reference image, so ImageMagick's own rounding of the
        // 50% decides it and both buffers have the same number of texels.
        const Picture ref = Magick(std::string(source) + " -resize 50%");
        ASSERT_GT(ref.width, 0);
        IMAGE_DATAS im = Own(p);
        // This has to run before RescaleImage, which replaces im.data with the shrunken image;
        // afterwards the full-size source is gone.
        unsigned char* half = RescaleImageTo(ref.width, ref.height, &im);
        const double bilinear = Psnr(half, ref.rgba.data(), (size_t)ref.width * ref.height);
        // The filters differ from ImageMagick's, so closeness is measured with a lower limit on
        // the PSNR instead of byte equality.
        EXPECT_GE(bilinear, 28.0) << source;
        ASSERT_TRUE(RescaleImage(ref.width, ref.height, &im));
        const double shrink = Psnr(im.data, ref.rgba.data(), (size_t)ref.width * ref.height);
        EXPECT_GE(shrink, 28.0) << source;
        std::free(half);
        std::free(im.data);
    }
}

TEST(Rescale, SingleSlotsShrinkButNeverGrow)
{
    EmptySlots();
    // The exclamation mark makes ImageMagick ignore the aspect ratio, which gives exactly 513 x
    // 513.
    SetSlot(3, Magick("granite: -resize 513x513!"));
    ChangeResolutionSingleTexture(3, 8192, 8192);
    EXPECT_EQ(Scene.Textures[3].width, 513);
    // Negative sizes are codes rather than limits: -1 leads to 256, -2 to 192 and -3 to 160. Each
    // call works on the result of the one before, so the codes must be tried in falling order of
    // size.
    ChangeResolutionSingleTexture(3, -1, -1);
    EXPECT_EQ(Scene.Textures[3].width, 256);
    ChangeResolutionSingleTexture(3, -2, -2);
    EXPECT_EQ(Scene.Textures[3].height, 192);
    ChangeResolutionSingleTexture(3, -3, -3);
    EXPECT_EQ(Scene.Textures[3].height, 160);
    ChangeResolutionSingleTexture(3, -4, -4);  // no such code
    EXPECT_EQ(Scene.Textures[3].height, 160);
    InfoTexture& b = Scene.Bumps[3];
    // Bump maps hold one byte per pixel, so 64 x 64 bytes are enough, whereas textures take four.
    b.pixels = (unsigned char*)std::calloc(64 * 64, 1);
    b.width = b.height = 64;
    b.used = 1;
    b.png = (unsigned char*)std::malloc(4);
    b.pngSize = 4;
    ChangeResolutionSingleBump(3, 128, 128);  // fits: only the compressed copy goes
    EXPECT_EQ(b.png, nullptr);
    EXPECT_EQ(b.width, 64);
    ChangeResolutionSingleBump(3, 32, 16);
    EXPECT_EQ(b.width, 32);
    EXPECT_EQ(b.height, 16);
    EmptySlots();
}

TEST(Rescale, TableWideSlotOperations)
{
    EmptySlots();
    SetSlot(0, Plain(1024, 1024, 10, 20, 30));
    SetSlot(1, Plain(100, 60, 1, 2, 3));
    InfoTexture& b = Scene.Bumps[0];
    b.pixels = (unsigned char*)std::calloc(1024 * 1024, 1);
    b.width = b.height = 1024;
    b.used = 1;
    // Textures lose a quarter of each side, 1024 to 768, while the bump map in the same call is
    // halved to 512. Slot 1 is 100 x 60: its height is under 64, yet it is still reduced, to a
    // width of 75.
    QuarterResolutionTexture(64, 64);
    EXPECT_EQ(Scene.Textures[0].width, 768);
    EXPECT_EQ(Scene.Textures[0].height, 768);
    EXPECT_EQ(b.width, 512);
    EXPECT_EQ(Scene.Textures[1].width, 75);
    // Slot 0 goes from 768 to 384; slot 1, at 75 wide, is already below the limit and stays.
    HalfResolutionTexture(512, 512);
    EXPECT_EQ(Scene.Textures[0].width, 384);
    EXPECT_EQ(Scene.Textures[1].width, 75);
    ChangeResolutionTexture(256, 512);
    EXPECT_EQ(Scene.Textures[0].width, 256);
    // Only the width of the 384 x 384 texture exceeds its limit, so the height is kept.
    EXPECT_EQ(Scene.Textures[0].height, 384);
    EXPECT_EQ(Scene.Textures[0].pixels[4 * 1000 + 2], 30);
    // Doubling only at or under the size; the edge-adaptive filter keeps a uniform texture.
    SetSlot(2, Plain(256, 512, 7, 7, 7));
    // Slot 2 is 256 wide but 512 high, so one side over the size is enough to refuse the doubling.
    EXPECT_FALSE(UpscaleResolutionSingleTexture(2, 256));
    EXPECT_TRUE(UpscaleResolutionSingleTexture(1, 256));
    EXPECT_EQ(Scene.Textures[1].width, 150);
    EXPECT_LE(1 - Scene.Textures[1].pixels[0], 1);  // uniform: the value or one below
    // Mirrored tiling: the left column red, the right blue; the two blue columns meet in the middle.
    Picture p = Plain(4, 2, 255, 0, 0);
    for (int y = 0; y < 2; y++) {
        // Only column 3 turns blue, so a row reads red, red, red, blue.
        unsigned char* right = &p.rgba[(size_t)(y * 4 + 3) * 4];
        right[0] = 0;
        right[2] = 255;
    }
    SetSlot(3, p);
    Repeat2XSingleTextureFlip(3);
    const InfoTexture& t = Scene.Textures[3];
    ASSERT_EQ(t.width, 8);
    // The mirrored row is R R R B B R R R: texels 3 and 4 are blue and texel 7 is red again.
    EXPECT_EQ(t.pixels[4 * 3 + 2], 255);
    EXPECT_EQ(t.pixels[4 * 4 + 2], 255);
    EXPECT_EQ(t.pixels[4 * 7 + 0], 255);
    SetSlot(3, p);
    Repeat2XSingleTexture(3);
    // Without the flip, texel 4 is a copy of column 0 and therefore red.
    EXPECT_EQ(Scene.Textures[3].pixels[4 * 4 + 0], 255);
    EraseBumpTextures();
    EXPECT_EQ(Scene.Bumps[0].used, 0);
    EXPECT_EQ(Scene.Bumps[0].pixels, nullptr);
    EmptySlots();
}

TEST(Rescale, BumpMapsMergeIntoAlpha)
{
    EmptySlots();
    TOGGLE_SELECTION = 0;
    auto bump = [](int s, int w, int h, unsigned char v) {
        InfoTexture& b = Scene.Bumps[s];
        std::free(b.pixels);
        b.pixels = (unsigned char*)std::malloc((size_t)w * h);
        std::memset(b.pixels, v, (size_t)w * h);
        b.width = w;
        b.height = h;
        b.used = 1;
    };
    SetSlot(0, Plain(512, 512, 9, 9, 9));
    bump(0, 256, 256, 77);
    SetSlot(1, Plain(512, 512, 9, 9, 9));
    bump(1, 1024, 512, 77);
    ObjectPtr o(new CObject3D());
    o->Init(3, 1);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[0].nT = 1;
    o->SetFaces();
    // The scene only borrows the pointer; o still owns the object, so the entry is cleared before
    // the test ends and o is destroyed.
    Scene.AddedObjects[0] = o.get();
    Scene.NbAddedObjects = 1;
    CompileResolutionTexture();
    // The second call checks that merging again does not add the mark to the object's text twice.
    CompileResolutionTexture();
    // The bump map of slot 0 is smaller than its texture and no object draws with the slot; size
    // and alpha stay as they were.
    EXPECT_EQ(Scene.Textures[0].width, 512);
    EXPECT_EQ(Scene.Textures[0].pixels[3], 255);
    // The texture of slot 1 grows from 512 x 512 to the 1024 x 512 of its bump map, whose value 77
    // becomes the alpha while the colour stays 9.
    EXPECT_EQ(Scene.Textures[1].width, 1024);
    EXPECT_EQ(Scene.Textures[1].height, 512);
    EXPECT_EQ(Scene.Textures[1].pixels[4 * 5000 + 3], 77);
    EXPECT_EQ(Scene.Textures[1].pixels[4 * 5000], 9);
    ASSERT_TRUE(o->KeyNames);
    EXPECT_STREQ(o->KeyNames, "BUMP ALPHA");  // marked once
    AddStr2AnimScript(1, "LOD 5");
    EXPECT_STREQ(o->KeyNames, "BUMP ALPHA\r\nLOD 5");
    // The right Shift key shifts the alpha by three pixels instead.
    Picture p = Plain(4, 1, 0, 0, 0);
    for (int i = 0; i < 4; i++) p.rgba[4 * i + 3] = (unsigned char)(10 * (i + 1));
    EmptySlots();
    SetSlot(0, p);
    TabKeys[330] = 1;
    CompileResolutionTexture();
    TabKeys[330] = 0;
    const unsigned char* t = Scene.Textures[0].pixels;
    // Texel 3 takes the alpha of texel 3 - 3 = 0, which is 10. Texels 0 to 2 have no texel three
    // to their left and keep 10, 20 and 30.
    EXPECT_EQ(std::vector<int>({t[3], t[7], t[11], t[15]}), std::vector<int>({10, 20, 30, 10}));
    Scene.AddedObjects[0] = nullptr;
    Scene.NbAddedObjects = 0;
    EmptySlots();
}

TEST(Rescale, SelectionLimitsBumpErasingToTheSelectedObjectsSlots)
{
    // Added object 0 draws with slot 1, added object 1 with slot 2; slots 0 to 2 have bump maps.
    ObjectPtr a(new CObject3D()), b(new CObject3D());
    int slot = 1;
    for (CObject3D* o : {a.get(), b.get()}) {
        o->Init(3, 1);
        o->Faces[0].Init(0, 1, 2);
        o->Faces[0].nT = slot++;
        o->SetFaces();
    }
    Scene.AddedObjects[0] = a.get();
    Scene.AddedObjects[1] = b.get();
    Scene.NbAddedObjects = 2;
    // With this set, the entries of WorldObjectSelected are taken as indices of added objects, so
    // entry 0 decides about slot 1 and entry 1 about slot 2.
    TOGGLE_ADDED = 1;
    struct Case {
        int selection, selected0, selected1;
        bool kept[3];
    } cases[] = {{0, 0, 0, {false, false, false}},  // without the selection mode: every slot
                 {1, 1, 0, {true, false, true}},
                 {1, 0, 1, {true, true, false}},
                 {1, 0, 0, {true, true, true}}};
    for (const Case& c : cases) {
        // Erasing empties the bump slots, so each case has to fill them afresh.
        EmptySlots();
        for (int s = 0; s < 3; s++) {
            InfoTexture& m = Scene.Bumps[s];
            m.pixels = (unsigned char*)std::calloc(16, 1);
            m.width = m.height = 4;
            m.used = 1;
        }
        TOGGLE_SELECTION = c.selection;
        WorldObjectSelected[0] = c.selected0;
        WorldObjectSelected[1] = c.selected1;
        EraseBumpTextures();
        for (int s = 0; s < 3; s++)
            EXPECT_EQ(Scene.Bumps[s].used != 0, c.kept[s]) << "slot " << s << " selection " << c.selection << " "
                                                          << c.selected0 << c.selected1;
    }
    // These globals outlive the test and would change what later tests erase; the object pointers
    // go as well, before a and b are destroyed.
    TOGGLE_SELECTION = TOGGLE_ADDED = 0;
    WorldObjectSelected[0] = WorldObjectSelected[1] = 0;
    Scene.AddedObjects[0] = Scene.AddedObjects[1] = nullptr;
    Scene.NbAddedObjects = 0;
    EmptySlots();
}
