// The fitted image preview, transparency queries, the colour at a mapping and the growth of a
// face selection.
#include "textures/preview.h"

#include "fixtures.h"
#include "core/framestate.h"

namespace {

CVector2 uv(float u, float v)
{
    CVector2 m;
    m.Init(u, v);
    return m;
}

class Preview : public ::testing::Test {
protected:
    void TearDown() override
    {
        DARK_MODE = 0;
        EmptySlots();
    }
};

TEST_F(Preview, LandscapeImagesAreCentredAndClearOnesShowTheCheckerboard)
{
    // 1024 x 256 opaque: step 1023 / 512, offset -383.5: rows 192 to 320 show the image.
    Picture wide = Plain(1024, 256, 10, 20, 30, 255);
    IMAGE_DATAS im = {wide.rgba.data(), 1024, 256, 0, 0};
    unsigned char* out = DrawImageVisionnage(&im, 512, 512, 0xC8C8C8);
    ASSERT_NE(out, nullptr);
    for (int y = 0; y < 512; y++) {
        const unsigned char* p = out + 4 * (y * 512 + 256);
        const bool image = y >= 192 && y <= 320;
        EXPECT_EQ(p[0], image ? 10 : 0xC8) << y;
        EXPECT_EQ(p[2], image ? 30 : 0xC8) << y;
        EXPECT_EQ(p[3], 255) << y;
    }
    std::free(out);
    // Fully transparent, tall: only the checkerboard, alpha 0; the dark style changes nothing of it.
    for (int dark : {0, 1}) {
        DARK_MODE = dark;
        Picture clear = Plain(100, 300, 250, 0, 0, 0);
        IMAGE_DATAS ic = {clear.rgba.data(), 100, 300, 1, 0};
        out = DrawImageVisionnage(&ic, 512, 512, 0xC8C8C8);
        const struct {
            int x, y, grey, alpha;
        } at[] = {{256, 5, 100, 0}, {256 + 32, 5, 170, 0}, {256, 40, 170, 0}, {5, 5, dark ? 0x1F : 0xC8, 255}};
        for (const auto& k : at) {
            const unsigned char* p = out + 4 * (k.y * 512 + k.x);
            EXPECT_EQ(p[0], k.grey) << k.x << " " << k.y;
            EXPECT_EQ(p[1], k.grey) << k.x << " " << k.y;
            EXPECT_EQ(p[3], k.alpha) << k.x << " " << k.y;
        }
        std::free(out);
    }
    // Grey images are grey and opaque; a box without area is only allocated.
    std::vector<unsigned char> grey(64 * 64, 77);
    IMAGE_DATAS ig = {grey.data(), 64, 64, 0, 1};
    out = DrawImageVisionnage(&ig, 16, 16, 0);
    EXPECT_EQ(out[4 * 40], 77);
    EXPECT_EQ(out[4 * 40 + 3], 255);
    std::free(out);
    out = DrawImageVisionnage(&ig, 0, 16, 0);
    EXPECT_NE(out, nullptr);
    std::free(out);
}

TEST_F(Preview, AlphaQueriesAndColourAtAMapping)
{
    Picture p = Plain(8, 4, 0, 0, 0, 250);
    for (int x = 0; x < 8; x++) p.rgba[4 * x] = (unsigned char)(10 * x);
    SetSlot(1, p);
    EXPECT_FALSE(TextureWithAlpha(1));
    p.rgba[4 * 31 + 3] = 249;
    SetSlot(2, p);
    EXPECT_TRUE(TextureWithAlpha(2));
    EXPECT_FALSE(TextureWithAlpha(3));
    ObjectPtr o(new CObject3D());
    o->Init(3, 2);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(0, 2, 1);
    o->Faces[0].nT = o->Faces[1].nT = 1;
    EXPECT_FALSE(ObjectWithAlpha(o.get()));
    o->Faces[1].nT = 2;
    EXPECT_TRUE(ObjectWithAlpha(o.get()));
    // u = 1.25, 0.25 and -0.75 read column 2.
    for (float u : {1.25f, 0.25f, -0.75f}) EXPECT_EQ(ColorMapping(1, uv(u, 0.1f)), 20) << u;
    EXPECT_EQ(ColorMapping(3, uv(0.5f, 0.5f)), 0xFFFFFF);
}

// A strip of ten unit squares from x = 2 to 12 (shared corners), faces 2k and 2k + 1 square k.
ObjectPtr Strip()
{
    ObjectPtr o(new CObject3D());
    o->Init(22, 20);
    for (int i = 0; i <= 10; i++) {
        o->Vertices[2 * i].Stok.Init(2.0f + i, 0, 0);
        o->Vertices[2 * i + 1].Stok.Init(2.0f + i, 1, 0);
    }
    for (int k = 0; k < 10; k++) {
        o->Faces[2 * k].Init(2 * k, 2 * k + 2, 2 * k + 3);
        o->Faces[2 * k + 1].Init(2 * k, 2 * k + 3, 2 * k + 1);
    }
    for (int f = 0; f < 20; f++) o->Faces[f].tag2 = 0;
    o->SetFaces();
    return o;
}

TEST_F(Preview, SelectDeeperTakesThePartBeyondTheSelection)
{
    ObjectPtr o = Strip();
    // Squares 4 and 5 (a 2 x 1 selection: its box's first axis is x): of the two parts hanging on
    // it, the one away from the origin joins the selection.
    for (int f = 8; f < 12; f++) o->Faces[f].tag2 = 1;
    SelectDeeper(o.get());
    for (int f = 0; f < 20; f++) EXPECT_EQ(o->Faces[f].tag2, f >= 8 ? 1 : 0) << f;
    // Everything selected: nothing hangs on the selection.
    ObjectPtr all = Strip();
    for (int f = 0; f < 20; f++) all->Faces[f].tag2 = 1;
    SelectDeeper(all.get());
    for (int f = 0; f < 20; f++) EXPECT_EQ(all->Faces[f].tag2, 1);
    ObjectPtr none = Strip();
    SelectDeeper(none.get());
    for (int f = 0; f < 20; f++) EXPECT_EQ(none->Faces[f].tag2, 0);
}

TEST_F(Preview, AttribsCopiesSettingsNotGeometry)
{
    ObjectPtr a = Strip(), b(new CObject3D());
    std::strcpy(a->Name, "TREE");
    a->Coo.Init(1, 2, 3);
    a->Status = 2;
    a->Attribut[3] = 44;
    a->Attribut[20] = 55;
    b->Attribut[20] = 9;
    Attribs(b.get(), a.get());
    EXPECT_STREQ(b->Name, "TREE");
    EXPECT_FLOAT_EQ(b->Coo.z, 3);
    EXPECT_EQ(b->Status, 2);
    EXPECT_EQ(b->Attribut[3], 44);
    EXPECT_EQ(b->Attribut[20], 9);  // beyond the first 16
    EXPECT_EQ(b->nFaces, 0);
}

}  // namespace
