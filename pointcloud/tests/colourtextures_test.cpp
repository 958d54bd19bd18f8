// Textures from vertex colours and the placement bake around the colour steps.
#include "pointcloud/colourtextures.h"

#include "image/image.h"
#include "remesh_fixtures.h"
#include "scene/textureslots.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// An object of n separate faces, corner colours red, green and blue.
ObjectPtr Faces(int n)
{
    ObjectPtr o(new CObject3D());
    o->Init(3 * n, n);
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < 3; k++) {
            o->Vertices[3 * i + k].Stok.Init((float)i, (float)(k == 1), (float)(k == 2));
            o->Vertices[3 * i + k].Diffuse.Init(k == 0, k == 1, k == 2, 1);
        }
        o->Faces[i].Init(3 * i, 3 * i + 1, 3 * i + 2);
        o->Faces[i].nT = 0;
    }
    o->SetFaces();
    return o;
}

void releaseSlot(int s)
{
    std::free(Scene.Textures[s].pixels);
    Scene.Textures[s].pixels = nullptr;
    Scene.Textures[s].used = 0;
}

const unsigned char* texel(int s, int x, int y)
{
    const InfoTexture& t = Scene.Textures[s];
    return t.pixels + ((size_t)y * t.width + x) * 4;
}

}  // namespace

TEST(ColourTextures, PlainLayoutGivesEachFaceItsBlock)
{
    struct Case {
        int faces, side;
    } cases[] = {{256, 32}, {257, 64}};
    for (const Case& c : cases) {
        ObjectPtr o = Faces(c.faces);
        o->Vertices[0].Diffuse.Init(1, 0.5f, 0, 1);
        GenerateTextureFromVerticesColor(o.get());
        const int s = o->Faces[0].nT;
        ASSERT_EQ(UploadTextureDeferred.load(), s);
        ASSERT_EQ(Scene.Textures[s].width, c.side) << c.faces;
        EXPECT_EQ(Scene.Textures[s].height, c.side);
        const unsigned char* t0 = texel(s, 0, 0);
        EXPECT_EQ(t0[0], 255);
        EXPECT_EQ(t0[1], 127);
        EXPECT_EQ(t0[2], 0);
        EXPECT_EQ(t0[3], 255);
        // Face 1's mean texel (85 per component of red + green + blue).
        const unsigned char* m = texel(s, 2, 1);
        EXPECT_EQ(m[0], 85);
        EXPECT_EQ(m[1], 85);
        EXPECT_EQ(m[2], 85);
        // An unused texel stays white (256 faces fill all 16 x 16 blocks of the smaller one).
        if (c.side == 64) {
            const unsigned char* w = texel(s, c.side - 1, c.side - 1);
            EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 4 * 255);
        }
        if (c.side == 32) {
            // Face 16 starts block row 1 (its corners' mapping, through the split vertices).
            const CFace& f = o->Faces[16];
            EXPECT_FLOAT_EQ(o->Vertices[f.v0].Map.x, 0.5f / 32);
            EXPECT_FLOAT_EQ(o->Vertices[f.v0].Map.y, 2.5f / 32);
            EXPECT_FLOAT_EQ(o->Vertices[f.v2].Map.x, 1.5f / 32);
            EXPECT_FLOAT_EQ(o->Vertices[f.v2].Map.y, 3.5f / 32);
        }
        releaseSlot(s);
    }
    UploadTextureDeferred = -1;
}

TEST(ColourTextures, PaddedLayoutAndItsImageAlone)
{
    ObjectPtr o = Faces(257);
    char* px = nullptr;
    EXPECT_EQ(GenerateTextureFromVerticesColorImageDatasValue(o.get(), &px), 48);
    ASSERT_NE(px, nullptr);
    // Face 24 starts block row 1 of 24 blocks: its corner 0 at texel corner (0, 2).
    EXPECT_FLOAT_EQ(o->Faces[24].mp0.x, 0.0f);
    EXPECT_FLOAT_EQ(o->Faces[24].mp0.y, 2.0f / 48);
    EXPECT_EQ(o->Faces[24].nT, 0) << "no slot, no texture number";
    // Corner 2 of face 0 at (0, 1): blue; the mean at (1, 1).
    const unsigned char* t = reinterpret_cast<unsigned char*>(px) + (48 + 0) * 4;
    EXPECT_EQ(t[2], 255);
    EXPECT_EQ(t[0], 0);
    std::free(px);

    // Without faces: a white 16 x 16 image; out-of-range colours clamped.
    ObjectPtr none(new CObject3D());
    EXPECT_EQ(GenerateTextureFromVerticesColorImageDatasValue(none.get(), &px), 16);
    std::free(px);
    ObjectPtr bright = Faces(1);
    bright->Vertices[0].Diffuse.Init(2.0f, -1.0f, 1.0f, 1);
    GenerateTextureFromVerticesColorImageDatasValue(bright.get(), &px);
    const unsigned char* b = reinterpret_cast<unsigned char*>(px);
    EXPECT_EQ(b[0], 255);
    EXPECT_EQ(b[1], 0);
    std::free(px);

    // The plain layout of an object without faces makes no slot.
    const int before = Scene.GetIndexTextureNotUsed();
    GenerateTextureFromVerticesColor(none.get());
    EXPECT_EQ(Scene.GetIndexTextureNotUsed(), before);
}

TEST(ColourTextures, TexelAddressingRepeatsAndStaysInside)
{
    unsigned char px[4 * 4 * 4] = {};
    IMAGE_DATAS im{px, 4, 4, 1, 0};
    CRGBA red{1, 0, 0, 1};
    struct Case {
        float u;
        int column;
    } cases[] = {{1.25f, 1}, {-0.25f, 3}, {-1e9f, 0}, {3e9f, 0}};
    for (const Case& c : cases) {
        std::fill(px, px + sizeof px, 0);
        CVector2 uv{c.u, 0};
        SetTex(&im, red, uv);
        int hits = 0;
        for (int x = 0; x < 4; x++) hits += px[x * 4] == 255 ? (x == c.column ? 1 : 100) : 0;
        EXPECT_EQ(hits, 1) << c.u;
    }
}

TEST(ColourTextures, PlacementBakedAndRestored)
{
    ObjectPtr o = Faces(2);
    o->Coo.Init(1, 2, 3);
    o->Rot.Init(0, 90, 0);
    const CVector before = o->Vertices[4].Stok;
    QUADSPosition(o.get());
    EXPECT_EQ(o->Coo.x, 0.0f);
    EXPECT_EQ(o->Rot.y, 0.0f);
    QUADSPositionRestore(o.get());
    EXPECT_EQ(o->Coo.z, 3.0f);
    EXPECT_EQ(o->Rot.y, 90.0f);
    EXPECT_NEAR(o->Vertices[4].Stok.x, before.x, 1e-5);
    EXPECT_NEAR(o->Vertices[4].Stok.y, before.y, 1e-5);
    EXPECT_NEAR(o->Vertices[4].Stok.z, before.z, 1e-5);
}
