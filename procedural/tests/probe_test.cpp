// Probe images: the two cross layouts, the sky box's one-coloured faces in consecutive slots, the
// panorama's directions, and the refusals (neither layout, unreadable file, no free slot).
#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "procedural/probe.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One distinct colour per face index, so a face that lands in the wrong slot or the wrong
// direction shows up as a colour mismatch.
const unsigned char COLOURS[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};

// A cross of face size f (vertical or horizontal) whose face k is plain colour k; black elsewhere.
IMAGE_DATAS plainCross(bool vertical, int f)
{
    const int cols = vertical ? 3 : 4, rows = vertical ? 4 : 3;
    // Zeroed memory leaves the area around the tiles black with alpha 0. The caller frees data.
    IMAGE_DATAS im{(unsigned char*)std::calloc((size_t)cols * f * rows * f, 4), cols * f, rows * f, 0, 0};
    // Entries are {column, row} of each face's tile, vertical cross first. The two layouts differ
    // in face 3 alone: below the others at {1, 3} in the vertical cross, at the right end {3, 1}
    // in the horizontal one.
    const int tiles[2][6][2] = {{{0, 1}, {1, 1}, {2, 1}, {1, 3}, {1, 2}, {1, 0}}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {1, 2}, {1, 0}}};
    for (int k = 0; k < 6; k++)
        for (int y = 0; y < f; y++)
            for (int x = 0; x < f; x++) {
                // Byte offset of pixel (x, y) inside tile k, four bytes a pixel. With f = 8, the
                // vertical cross and face 3, the first pixel is (3 * 8) * 24 + 8 = 584, so byte
                // 2336.
                unsigned char* p = im.data + (((size_t)tiles[vertical ? 0 : 1][k][1] * f + y) * im.X + tiles[vertical ? 0 : 1][k][0] * f + x) * 4;
                std::memcpy(p, COLOURS[k], 3);
                p[3] = 255;
            }
    return im;
}

std::string writeProbe(const IMAGE_DATAS& im, const char* name)
{
    // SAVE_PNG takes a non-const pointer, so it gets a copy of the struct. The copy shares the
    // pixel buffer, which stays the caller's to free.
    IMAGE_DATAS copy = im;
    SAVE_PNG(name, &copy, 0);
    return name;
}

// Compares three bytes of each pixel and leaves alpha out. A texture of zero size passes, which is
// why the sky box test checks the width as well.
bool plain(const InfoTexture& t, const unsigned char* rgb)
{
    for (int i = 0; i < t.width * t.height; i++)
        if (std::memcmp(t.pixels + 4 * (size_t)i, rgb, 3) != 0) return false;
    return true;
}

GTEST_TEST(Probe, Layouts)
{
    struct Case {
        // Integer division decides: 1537 / 3 is still 512, so one spare column is accepted. For 4
        // x 4 both layouts give a face of 1 and layout 2 is expected; for 10 x 10 the quotients 3
        // and 2 disagree; for 2 x 2 a quarter of the side is 0.
        int w, h, layout, face;
    } cases[] = {{1536, 2048, 1, 512}, {2048, 1536, 2, 512}, {1537, 2048, 1, 512}, {4, 4, 2, 1}, {10, 10, 0, 0}, {2, 2, 0, 0}};
    for (const Case& c : cases) {
        // Starts at -1 so that the expected 0 of a refused size proves the output was written.
        int f = -1;
        EXPECT_EQ(ProbeLayout(c.w, c.h, &f), c.layout) << c.w << " x " << c.h;
        EXPECT_EQ(f, c.face) << c.w << " x " << c.h;
    }
}

GTEST_TEST(Probe, SkyBoxOfPlainFacesFillsSlotsFromZero)
{
    for (bool vertical : {true, false}) {
        // Emptying the scene for each layout makes the first probe start again at slot 0 and
        // object 0, the indices checked below.
        Scene.Clean();
        IMAGE_DATAS im = plainCross(vertical, 8);
        const std::string path = writeProbe(im, vertical ? "probe_v.png" : "probe_h.png");
        std::free(im.data);
        ASSERT_EQ(GenerateFromProbe(path.c_str()), 1);
        for (int k = 0; k < 6; k++) {
            EXPECT_EQ(Scene.Textures[k].width, 8);
            EXPECT_TRUE(plain(Scene.Textures[k], COLOURS[k])) << "face " << k << (vertical ? " vertical" : " horizontal");
        }
        ASSERT_EQ(Scene.NbWorldObjects, 1);
        const CObject3D* box = Scene.WorldObjects[0];
        EXPECT_STREQ(box->Name, "PROBE");
        EXPECT_EQ(Scene.CurrentWorldObject, 0);
        ASSERT_EQ(box->nFaces, 12);
        // One consistent winding: every face's normal on the same side of the centre.
        int towards = 0;
        for (int f = 0; f < 12; f++) {
            const CFace& face = box->Faces[f];
            // Two triangles per side of the box: faces 0 and 1 show slot 0, faces 10 and 11 show
            // slot 5.
            EXPECT_EQ(face.nT, f / 2);
            const CVector& p = box->Vertices[face.v0].Stok;
            // The comparison binds tighter than +=, so this adds 1 when the normal points towards
            // the origin, and 0 otherwise.
            towards += p.x * face.Norm.x + p.y * face.Norm.y + p.z * face.Norm.z < 0.0f;
        }
        // Either winding passes; a mixture, such as 2 of 12 turned the other way, fails.
        EXPECT_TRUE(towards == 0 || towards == 12) << towards;
        // A second probe goes into the six slots after the first.
        ASSERT_EQ(GenerateFromProbe(path.c_str()), 1);
        EXPECT_EQ(Scene.WorldObjects[1]->Faces[0].nT, 6);
        std::remove(path.c_str());
    }
    Scene.Clean();
}

GTEST_TEST(Probe, PanoramaPixelsTakeTheFaceTheirDirectionMeets)
{
    IMAGE_DATAS im = plainCross(true, 8);
    IMAGE_DATAS faces[6];
    ASSERT_TRUE(CutProbeFaces(im, faces));
    // The cut faces have buffers of their own, since they are read after the cross is freed and
    // are freed separately at the end.
    std::free(im.data);
    const int W = 128, H = 96;
    std::vector<unsigned char> pano((size_t)W * H * 4);
    ProbePanorama(faces, W, H, pano.data());
    int checked = 0;
    for (int j = 0; j < H; j++)
        for (int i = 0; i < W; i++) {
            // Rows run from phi = -pi/2 at j = 0 to just short of +pi/2, columns once round from
            // +x towards +z. Column 32 of 128 at row 48 gives theta = pi/2 and phi = 0, which is
            // direction +z and so face 1.
            const float phi = (float)j * 3.14159265f / H - 1.5707963f, theta = (float)i * 6.2831853f / W;
            const float d[3] = {std::cos(theta) * std::cos(phi), std::sin(phi), std::cos(phi) * std::sin(theta)};
            // The component of largest magnitude names the pair of box sides that the direction
            // can meet; its sign then picks one of them.
            int axis = 0;
            for (int a = 1; a < 3; a++)
                if (std::fabs(d[a]) > std::fabs(d[axis])) axis = a;
            // Directions near an edge of the box are left out.
            float second = 0;
            for (int a = 0; a < 3; a++)
                if (a != axis) second = std::max(second, std::fabs(d[a]));
            // When the two largest components nearly tie, rounding may choose either neighbouring
            // face, so such pixels are not judged.
            if (std::fabs(d[axis]) - second < 0.05f) continue;
            const int face = axis == 0 ? (d[0] < 0 ? 0 : 2) : axis == 2 ? (d[2] > 0 ? 1 : 3) : (d[1] > 0 ? 4 : 5);
            const unsigned char* p = &pano[((size_t)j * W + i) * 4];
            ASSERT_EQ(std::memcmp(p, COLOURS[face], 3), 0) << "pixel " << i << ", " << j << " face " << face;
            ASSERT_EQ(p[3], 255);
            checked++;
        }
    // Keeps the margin from emptying the test: more than 6144 of the 12288 pixels must have been
    // compared.
    EXPECT_GT(checked, W * H / 2);
    // Row 0 looks up (-y): face 5.
    EXPECT_EQ(std::memcmp(&pano[0], COLOURS[5], 3), 0);
    for (IMAGE_DATAS& f : faces) std::free(f.data);
}

GTEST_TEST(Probe, TurnedTilesKeepThreeBytesInReverseOrder)
{
    // A 2 x 2 tile of distinct pixels at column 1, row 0 of a 4-pixel-wide image.
    unsigned char img[4 * 2 * 4];
    // Each byte holds its own index, 0 to 31, so any misplaced pixel or channel is detected.
    for (int i = 0; i < (int)sizeof img; i++) img[i] = (unsigned char)i;
    // Column and row count tiles, not pixels: column 1 with a width of 2 starts at pixel 2.
    char* as = CutXxX((char*)img, 1, 0, 2, 2, 4);
    char* flipped = CutXxXi((char*)img, 1, 0, 2, 2, 4);
    char* turned = CutXxXf((char*)img, 1, 0, 2, 2, 4);
    const int tile[4] = {2, 3, 6, 7};  // image pixels of the tile in order
    for (int p = 0; p < 4; p++) {
        EXPECT_EQ(std::memcmp(as + 4 * p, img + 4 * tile[p], 4), 0);
        // Rows swapped, pixels within a row kept: the expected order is 6, 7, 2, 3.
        EXPECT_EQ(std::memcmp(flipped + 4 * p, img + 4 * tile[(p + 2) % 4], 4), 0);
        // Both axes reversed, a half turn: the expected order is 7, 6, 3, 2. The fourth byte is
        // left out of the comparison.
        EXPECT_EQ(std::memcmp(turned + 4 * p, img + 4 * tile[3 - p], 3), 0);
    }
    for (char* b : {as, flipped, turned}) std::free(b);
}

GTEST_TEST(Probe, RefusalsLoadNothing)
{
    Scene.Clean();
    IMAGE_DATAS im = plainCross(true, 4);
    const std::string good = writeProbe(im, "probe_r.png");
    std::free(im.data);
    IMAGE_DATAS square{(unsigned char*)std::calloc(10 * 10, 4), 10, 10, 0, 0};
    const std::string bad = writeProbe(square, "probe_square.png");
    std::free(square.data);
    // The return value tells the refusals apart: 0 for an unreadable file or an unknown layout, -1
    // for a good probe that finds no room.
    EXPECT_EQ(GenerateFromProbe(bad.c_str()), 0);
    EXPECT_EQ(GenerateFromProbeCyl(bad.c_str()), 0);
    EXPECT_EQ(GenerateFromProbe("no_such_probe.png"), 0);
    EXPECT_EQ(GenerateFromProbeCyl("no_such_probe.png"), 0);
    EXPECT_EQ(Scene.NbWorldObjects, 0);
    // Slot 442 in use: six slots do not fit above it; slot 447: not even the panorama's one.
    Scene.Textures[442].used = 1;
    EXPECT_EQ(GenerateFromProbe(good.c_str()), -1);
    EXPECT_EQ(Scene.NbWorldObjects, 0);
    // A refusal must come before any slot is claimed, even though 443 itself was free.
    EXPECT_FALSE(Scene.Textures[443].used);
    // Released before the next case, so that slot 447 alone causes the panorama's refusal.
    Scene.Textures[442].used = 0;
    Scene.Textures[447].used = 1;
    EXPECT_EQ(GenerateFromProbeCyl(good.c_str()), -1);
    Scene.Textures[447].used = 0;
    for (int s = 0; s < SCENE_TEXTURES; s++) EXPECT_FALSE(Scene.Textures[s].pixels) << s;
    std::remove(good.c_str());
    std::remove(bad.c_str());
    Scene.Clean();
}

}  // namespace
