// Vertex colours and colour classes: texel addressing (wrapping up, white below zero), the
// classes of black, white, red and the mixes, ties toward the higher class, face averages at
// reduced resolutions, and brightness classes.
#include "modelfixtures.h"

#include "image/resample.h"
#include "modelling/vertexcolours.h"
#include "scene/zor.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace mfix;

namespace {

constexpr int SLOT = 4;

// Slot SLOT holding a w x h texture whose texel (x, y) is colour(x, y).
struct Texture {
    Texture(int w, int h, const std::function<std::array<int, 3>(int, int)>& colour)
    {
        Scene.Clean();
        InfoTexture& t = Scene.Textures[SLOT];
        t.width = w;
        t.height = h;
        t.pixels = static_cast<unsigned char*>(std::malloc((size_t)w * h * 4));
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const auto c = colour(x, y);
                unsigned char* p = t.pixels + ((size_t)y * w + x) * 4;
                p[0] = (unsigned char)c[0];
                p[1] = (unsigned char)c[1];
                p[2] = (unsigned char)c[2];
                p[3] = 128;
            }
        t.used = 1;
    }
    ~Texture() { Scene.Clean(); }
};

// One triangle per mapping point list entry, each on its own three vertices mapped at that point.
CObject3D* dots(const std::vector<CVector2>& at)
{
    CObject3D* o = new CObject3D;
    o->Init(3 * (int)at.size(), (int)at.size());
    for (size_t k = 0; k < at.size(); k++) {
        for (int c = 0; c < 3; c++) {
            o->Vertices[3 * k + c].Stok = vmake((float)k * 2 + (c == 1), (float)(c == 2), 0);
            o->Vertices[3 * k + c].Map = at[k];
        }
        o->Faces[k].Init(3 * (int)k, 3 * (int)k + 2, 3 * (int)k + 1);
        o->Faces[k].nT = SLOT;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

CVector2 uv(float u, float v)
{
    CVector2 m;
    m.Init(u, v);
    return m;
}

}  // namespace

TEST(VertexColours, TexelAddressing)
{
    Texture t(256, 256, [](int x, int y) { return std::array<int, 3>{x, y, 7}; });
    const CRGBA a = Couleur(0.25f, 0.25f, SLOT);
    EXPECT_NEAR(a.r * 255, 64, 1e-3);
    EXPECT_NEAR(a.g * 255, 64, 1e-3);
    EXPECT_EQ(a.a, 1.0f);
    const CRGBA b = Couleur(1.25f, 0.25f, SLOT);
    EXPECT_EQ(b.r, a.r);
    const CRGBA w = Couleur(-0.5f, 0.5f, SLOT);  // index -127: white, not column 128
    EXPECT_EQ(w.r, 1.0f);
    EXPECT_EQ(w.b, 1.0f);
    EXPECT_EQ(Couleur(0.5f, 0.5f, 300).g, 1.0f) << "a slot not in use";
    const CRGBA own = Couleur(0.25f, 0.25f, Scene.Textures[SLOT].pixels, 256, 256);
    EXPECT_NEAR(own.a, 128 / 255.0f, 1e-6f);
}

TEST(VertexColours, Classes)
{
    struct Case {
        int r, g, b, want;
    };
    const Case cases[] = {{0, 0, 0, 7},     {255, 255, 255, 0}, {255, 0, 0, 1},   {0, 255, 0, 2},   {0, 0, 255, 3},
                          {200, 200, 10, 4}, {200, 10, 200, 5},  {10, 200, 200, 6}, {120, 110, 100, 0}, {20, 0, 0, 7}};
    for (const Case& c : cases) EXPECT_EQ(ColourClass(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f), c.want) << c.r << " " << c.g << " " << c.b;
}

// Two green dots and two magenta ones: the tie goes to the higher class (5).
TEST(VertexColours, MostFrequentClassTies)
{
    Texture t(4, 1, [](int x, int) { return x < 2 ? std::array<int, 3>{0, 255, 0} : std::array<int, 3>{200, 10, 200}; });
    CObject3D* o = dots({uv(0.1f, 0.5f), uv(0.3f, 0.5f), uv(0.6f, 0.5f), uv(0.9f, 0.5f)});
    EXPECT_EQ(ColorieScale(o, 1), 5);
    EXPECT_EQ(o->Vertices[0].group, 2);
    EXPECT_EQ(o->Vertices[11].group, 5);
    EXPECT_EQ(Colorie(o), 5);
    release(o);
}

// Reduced copies: a 16 x 16 texture of 4 x 4 blocks keeps its block colours at a half and a
// quarter; vertices no face uses stay unclassed.
TEST(VertexColours, ReducedResolutions)
{
    Texture t(16, 16, [](int x, int y) { return ((x / 4 + y / 4) % 2) ? std::array<int, 3>{255, 0, 0} : std::array<int, 3>{0, 0, 255}; });
    for (int res : {1, 2, 3}) {
        CObject3D* o = dots({uv(0.1f, 0.1f), uv(0.35f, 0.1f)});
        const int n = o->nVertices;
        EXPECT_EQ(ColorieScale(o, res), 3) << res;  // a tie of red (1) and blue (3)
        EXPECT_EQ(o->Vertices[0].group, 3) << res;
        EXPECT_EQ(o->Vertices[3].group, 1) << res;
        EXPECT_EQ(n, o->nVertices);
        release(o);
    }
    unsigned char px[4 * 4 * 4];
    for (int k = 0; k < 64; k++) px[k] = (unsigned char)(k * 4);
    unsigned char* half = ResizeDownColor(px, 4, 4);
    ASSERT_NE(half, nullptr);
    // Texel (0, 0) of the half: texels (0, 0) (twice), (1, 0), (0, 1), (1, 1), channel 0.
    EXPECT_EQ(half[0], (2 * 0 + 16 + 64 + 80) / 5);
    std::free(half);
    unsigned char* quarter = ResizeDownColor2(px, 4, 4);
    ASSERT_NE(quarter, nullptr);
    std::free(quarter);
}

TEST(VertexColours, BrightnessAndPerCornerColours)
{
    Texture t(2, 1, [](int x, int) { return x == 0 ? std::array<int, 3>{128, 128, 128} : std::array<int, 3>{255, 255, 255}; });
    CObject3D* o = dots({uv(0.25f, 0.5f), uv(0.75f, 0.5f)});
    EXPECT_EQ(Intensity(o), 0);
    EXPECT_EQ(o->Vertices[0].group, 2);  // (384 + 768 + 128) / 640
    EXPECT_EQ(o->Vertices[3].group, 3);
    Colories(o);
    EXPECT_NEAR(o->Vertices[0].Diffuse.r * 255, 128, 1e-3);
    EXPECT_EQ(o->Vertices[0].Diffuse.a, 1.0f);
    release(o);
}
