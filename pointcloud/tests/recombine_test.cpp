// Texture recombination: mixcol's ends, the wrapped texel lookup (-3 in 256 columns is 253), a
// one-texel triangle, mode 1 leaving pure colours out, and the planar recombination into a new
// slot (refused when no slot is free).
#include "pointcloud/recombine.h"

#include "image/image.h"
#include "mesh/object3d.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

unsigned rgba(int r, int g, int b, int a) { return (unsigned)r | (unsigned)g << 8 | (unsigned)b << 16 | (unsigned)a << 24; }

// A w x h slot of one colour, or of texel (x, y) = (x, y, 7) when flat is false.
int slotOf(int w, int h, bool flat, unsigned colour = 0)
{
    std::vector<unsigned char> px((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* p = &px[((size_t)y * w + x) * 4];
            const unsigned c = flat ? colour : rgba(x, y, 7, 0);
            p[0] = c & 255, p[1] = (c >> 8) & 255, p[2] = (c >> 16) & 255, p[3] = 255;
        }
    const int s = Scene.GetIndexTextureNotUsed();
    IMAGE_DATAS im{px.data(), w, h, 1, 0};
    LoadTextureIM(s, &im, 100, 0, 0, 0, 0);
    return s;
}

void releaseSlot(int s)
{
    std::free(Scene.Textures[s].pixels);
    Scene.Textures[s].pixels = nullptr;
    Scene.Textures[s].used = 0;
}

}  // namespace

TEST(Recombine, MixAndLookup)
{
    const unsigned a = rgba(10, 200, 0, 255), b = rgba(30, 100, 255, 0);
    EXPECT_EQ(mixcol(a, b, 0), a);
    EXPECT_EQ(mixcol(a, b, 1), b);
    EXPECT_EQ(mixcol(a, b, 0.5f), rgba(20, 150, 127, 127));
    EXPECT_EQ(mixcol(a, b, 3), rgba(70, 0, 255, 0)) << "clamped";

    const int s = slotOf(256, 4, false);
    struct Case {
        float u, v;
        int x, y;
    } cases[] = {{0.5f, 0.5f, 128, 2}, {-0.01171875f, 0, 253, 0}, {1.25f, -0.25f, 64, 3}, {NAN, 0, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(ColorMapping2(s, CVector2{c.u, c.v}), rgba(c.x, c.y, 7, 255)) << c.u;
    releaseSlot(s);
    EXPECT_EQ(ColorMapping2(s, CVector2{0.5f, 0.5f}), 0u) << "slot not in use";
}

TEST(Recombine, TrianglePainting)
{
    const int W = 256, H = 4;
    std::vector<unsigned char> target(W * H * 4, 0), source(W * H * 4, 100);
    // A triangle on one texel at u = -3/256: column 253, averaged with the source in mode 0.
    CVector2 p{-0.01171875f, 0.3f};
    const unsigned colour = rgba(200, 50, 0, 255);
    TriMapColor((char*)target.data(), (char*)source.data(), W, H, p, p, p, colour, colour, colour, 0);
    const unsigned char* t = &target[(1 * W + 253) * 4];
    EXPECT_EQ(t[0], 150);
    EXPECT_EQ(t[1], 75);
    EXPECT_EQ(t[2], 50);
    EXPECT_EQ(t[3], 255);
    int painted = 0;
    for (size_t i = 3; i < target.size(); i += 4) painted += target[i] != 0;
    EXPECT_EQ(painted, 1);
    // Mode 1 scales by brightness: pure red has zero channels and is never written.
    std::fill(target.begin(), target.end(), 0);
    CVector2 a{0.1f, 0}, b{0.3f, 0}, c{0.1f, 0.9f};
    TriMapColor((char*)target.data(), (char*)source.data(), W, H, a, b, c, rgba(255, 0, 0, 255), rgba(255, 0, 0, 255),
                rgba(255, 0, 0, 255), 1);
    for (size_t i = 3; i < target.size(); i += 4) ASSERT_EQ(target[i], 0);
    // The same triangle in grey fills its span of columns 25 to 76 in row 0.
    TriMapColor((char*)target.data(), (char*)source.data(), W, H, a, b, c, rgba(90, 90, 90, 255), rgba(90, 90, 90, 255),
                rgba(90, 90, 90, 255), 1);
    for (int x = 26; x < 76; x++) EXPECT_EQ(target[x * 4 + 3], 255) << x;
    EXPECT_EQ(target[80 * 4 + 3], 0);
}

// A 4 x 4 grid in x-z painted green under its old mapping, recombined from above with a white
// slot: a new slot of averaged colours, every face on it, the old mapping kept.
TEST(Recombine, PlanarRecombination)
{
    const int green = slotOf(8, 8, true, rgba(0, 255, 0, 255)), white = slotOf(16, 16, true, rgba(255, 255, 255, 255));
    CObject3D* o = new CObject3D;
    o->Init(16, 18);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            CVertex& v = o->Vertices[i * 4 + j];
            v.Stok.Init((float)i, 0, (float)j);
            v.Map = CVector2{0.5f, 0.5f};
        }
    int f = 0;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            o->Faces[f++].Init(i * 4 + j, i * 4 + j + 1, i * 4 + j + 4);
            o->Faces[f++].Init(i * 4 + j + 1, i * 4 + j + 5, i * 4 + j + 4);
        }
    for (int k = 0; k < 18; k++) o->Faces[k].nT = (short)green;
    o->SetFaces();
    const int n = Scene.GetIndexTextureNotUsed();
    RemodelizeCombineTex2(o, white, 0);
    ASSERT_TRUE(Scene.Textures[n].used);
    for (int k = 0; k < 18; k++) EXPECT_EQ(o->Faces[k].nT, n);
    EXPECT_FLOAT_EQ(o->Vertices[5].Map2.x, 0.5f);
    EXPECT_FLOAT_EQ(o->Vertices[5].Map.x, 1.0f / 3.0f);
    int mixed = 0;
    const InfoTexture& t = Scene.Textures[n];
    for (int i = 0; i < t.width * t.height; i++)
        mixed += t.pixels[4 * i] == 127 && t.pixels[4 * i + 1] == 255 && t.pixels[4 * i + 2] == 127;
    EXPECT_GT(mixed, t.width * t.height / 2);
    EXPECT_EQ(Scene.Textures[white].pixels[0], 255) << "the mixed slot is unchanged";
    releaseSlot(n);

    // No free slot: nothing changes.
    std::vector<int> filled;
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (!Scene.Textures[s].used) {
            Scene.Textures[s].used = 1;
            filled.push_back(s);
        }
    const CVector2 before = o->Vertices[5].Map;
    RemodelizeCombineTex(o, white, 0);
    EXPECT_EQ(o->Vertices[5].Map.x, before.x);
    for (int s : filled) Scene.Textures[s].used = 0;
    releaseSlot(green);
    releaseSlot(white);
    o->Free();
    delete o;
}
