// Atlas of an object's textures and the remaps into atlas rectangles.
#include "textures/atlas.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "fixtures.h"
#include "mesh/object3d.h"

#include <cmath>
#include <memory>

namespace {

// Each test starts with free slots and both toggles at zero, as these are globals that would carry
// over from the previous test. The scene holds only a raw pointer to an object the test body owns,
// so TearDown detaches it; otherwise the next test would find a pointer to a destroyed object.
struct Atlas : ::testing::Test {
    void SetUp() override
    {
        EmptySlots();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    }
    void TearDown() override
    {
        EmptySlots();
        Scene.WorldObjects[0] = nullptr;
        Scene.NbWorldObjects = 0;
        Scene.CurrentWorldObject = -1;
    }
};

// One square of two triangles per texture, vertices not shared between squares; the mapping
// of square t covers [a, b] x [a, b] with a and b varied per square.
ObjectPtr Squares(int n)
{
    ObjectPtr o(new CObject3D());
    o->Init(4 * n, 2 * n);
    for (int t = 0; t < n; t++) {
        // Square 0 maps the whole picture and later ones less: t = 5 gives [0.25, 0.85]. For the
        // counts used here the mapping stays inside [0, 1], so no wrapping comes into play.
        const float a = 0.05f * (float)t, b = 1.0f - 0.03f * (float)t;
        const float uv[4][2] = {{a, a}, {b, a}, {b, b}, {a, b}};
        for (int k = 0; k < 4; k++) {
            CVertex& v = o->Vertices[4 * t + k];
            v.Stok.Init((float)t + uv[k][0], uv[k][1], 0);
            v.Map.Init(uv[k][0], uv[k][1]);
        }
        // Both triangles share the diagonal from corner 0 to corner 2 and carry texture t, so face
        // f shows texture f / 2.
        o->Faces[2 * t].Init(4 * t, 4 * t + 1, 4 * t + 2);
        o->Faces[2 * t + 1].Init(4 * t, 4 * t + 2, 4 * t + 3);
        o->Faces[2 * t].nT = o->Faces[2 * t + 1].nT = (short)t;
    }
    o->SetFaces();
    return o;
}

// The texel under (u, v) of a w x h image; false near a texel border, where float rounding of
// the remapped coordinate may pick the neighbour.
bool Texel(float u, float v, int w, int h, int& x, int& y)
{
    // Works in texels: u = 0.5 on a 64 wide image gives exactly 32, the border between texels 31
    // and 32, so the point is refused.
    const float fx = u * (float)w, fy = v * (float)h;
    if (std::fabs(fx - std::round(fx)) < 0.01f || std::fabs(fy - std::round(fy)) < 0.01f) return false;
    x = std::min((int)fx, w - 1);
    y = std::min((int)fy, h - 1);
    return true;
}

}  // namespace

TEST(AtlasHelpers, WrapComposeAndBlur)
{
    // Whole numbers are the delicate inputs: 1 must stay 1, so that a mapping reaching the far
    // edge does not collapse to 0, while -3 gives 0. NaN also ends as 0.
    struct Case {
        float in, out;
    } cases[] = {{1.0f, 1.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {1.25f, 0.25f}, {-0.25f, 0.75f}, {NAN, 0.0f}, {-3.0f, 0.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(modulone(c.in), c.out) << c.in;
    EXPECT_EQ(compose(-5, -2, -3, -4), 0);
    EXPECT_EQ(compose(-5, 7, 3, -4), 7);
    std::vector<unsigned char> black(32 * 32 * 4, 0);
    // The results start at 1 so that a sum of 0 proves all four were written.
    int r = 1, g = 1, b = 1, v = 1;
    MakeBlur(black.data(), 32, 32, 3, 30, &r, &g, &b);
    MakeBlur(black.data(), 32, 32, 3, 30, &v);
    EXPECT_EQ(r + g + b + v, 0);
    // Pixel 0 is turned black below; an average that counted it would fall short of 90.
    Picture p = Plain(32, 32, 90, 60, 30);
    p.rgba[0] = 0;  // dark pixels (R + G + B <= 10) do not count
    p.rgba[1] = p.rgba[2] = 0;
    MakeBlur(p.rgba.data(), 32, 32, 0, 0, &r, &g, &b);
    EXPECT_EQ(r, 90);
    EXPECT_EQ(b, 30);
}

TEST(AtlasHelpers, TurnedRowsAndLightmapNumbers)
{
    ObjectPtr o = Squares(2);
    // The fields are u, v, su, sv and turned. A turned row swaps the coordinates before scaling,
    // so (0.25, 0.75) becomes x = 0.75 * 0.25 + 0.5 = 0.6875 and y = 0.25 * 0.5 + 0.25 = 0.375.
    texcoo[0] = {0.5f, 0.25f, 0.25f, 0.5f, 1};
    texcoo[1] = {0.0f, 0.0f, 0.5f, 0.5f, 0};
    o->Vertices[0].Map.Init(0.25f, 0.75f);
    // The lightmap number picks the row of texcoo: faces 0 and 1 use row 0, faces 2 and 3 have
    // none.
    for (int f = 0; f < 4; f++) o->Faces[f].nL = f < 2 ? 0 : -1;
    const CVector2 kept = o->Vertices[4].Map;
    PTTS_remapNL(o.get(), 9);
    EXPECT_FLOAT_EQ(o->Vertices[0].Map.x, 0.75f * 0.25f + 0.5f);
    EXPECT_FLOAT_EQ(o->Vertices[0].Map.y, 0.25f * 0.5f + 0.25f);
    EXPECT_EQ(o->Faces[0].nT, 9);
    EXPECT_EQ(o->Faces[2].nT, 1);  // lightmap -1: left whole
    EXPECT_EQ(o->Vertices[4].Map.x, kept.x);
    // The face pairs, by texture number, wrapped.
    o->Faces[2].mp0.Init(1.25f, -0.25f);
    // Face 2 still has texture 1, since the lightmap remap skipped it, so row 1 applies: (1.25,
    // -0.25) wraps to (0.25, 0.75) and halves to (0.125, 0.375).
    PTTS_remapMps(o.get(), 4);
    EXPECT_FLOAT_EQ(o->Faces[2].mp0.x, 0.25f * 0.5f);
    EXPECT_FLOAT_EQ(o->Faces[2].mp0.y, 0.75f * 0.5f);
    EXPECT_EQ(o->Faces[2].nT, 4);
}

TEST_F(Atlas, EveryFaceShowsTheSameTexelsThroughTheAtlas)
{
    const char* sources[] = {"rose:", "logo: -resize 50% -transparent white", "wizard: -resize 40%", "granite:",
                             "rose: -resize 256x256!", "granite: -resize 256x256!"};
    const int n = 6;
    std::vector<Picture> pics;
    for (int t = 0; t < n; t++) {
        pics.push_back(Magick(sources[t]));
        ASSERT_GT(pics.back().width, 0);
        SetSlot(t, pics.back());
    }
    ObjectPtr o = Squares(n);
    // Packing rewrites the mapping and texture numbers in place, so this copy is the only record
    // of what each face showed before.
    ObjectPtr before(o->Duplicate2());
    Scene.WorldObjects[0] = o.get();
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    const int slot = PackTexturesToSingle();
    // Slots 0 to n - 1 hold the sources, which makes n the first free one.
    ASSERT_EQ(slot, n);
    const InfoTexture& A = Scene.Textures[slot];
    ASSERT_TRUE(A.pixels);
    // Rectangles inside the atlas, never overlapping.
    for (int a = 0; a < n; a++) {
        const TexCoo& r = texcoo[a];
        EXPECT_LE(r.u + r.su, 1.0f + 1e-6f);
        EXPECT_LE(r.v + r.sv, 1.0f + 1e-6f);
        // A turned picture lies on its side, so its height runs along the atlas width. The full
        // side is expected even where a square maps only part of its picture.
        const int w = r.turned ? pics[a].height : pics[a].width;
        EXPECT_NEAR(r.su * (float)A.width, (float)w, 1e-3f);
        for (int b = a + 1; b < n; b++) {
            const TexCoo& s = texcoo[b];
            // Two upright rectangles are disjoint when one ends before the other begins on at
            // least one axis; touching edges are allowed.
            const bool apart = r.u + r.su <= s.u + 1e-6f || s.u + s.su <= r.u + 1e-6f || r.v + r.sv <= s.v + 1e-6f ||
                               s.v + s.sv <= r.v + 1e-6f;
            EXPECT_TRUE(apart) << a << " " << b;
        }
    }
    // 16 points per face: the old texel and the atlas texel agree.
    int compared = 0;
    for (int f = 0; f < o->nFaces; f++) {
        ASSERT_EQ(o->Faces[f].nT, slot);
        const Picture& P = pics[before->Faces[f].nT];
        const CFace& F0 = before->Faces[f];
        const CFace& F1 = o->Faces[f];
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                // Barycentric weights that are all positive, so each point is strictly inside the
                // face: i = j = 0 gives w1 = 0.1, w2 = 0.09, w0 = 0.81.
                const float w1 = (0.5f + (float)i) / 5.0f, w2 = (0.5f + (float)j) / 5.0f * (1.0f - w1);
                const float w0 = 1.0f - w1 - w2;
                // Interpolates u (k = 0) or v (k = 1) on either object. The remap is affine over a
                // face, so the same weights must land on the same picture point before and after.
                auto at = [&](const CObject3D* m, const CFace& F, int k) {
                    const CVector2& a = m->Vertices[F.v0].Map;
                    const CVector2& b = m->Vertices[F.v1].Map;
                    const CVector2& c = m->Vertices[F.v2].Map;
                    return k == 0 ? w0 * a.x + w1 * b.x + w2 * c.x : w0 * a.y + w1 * b.y + w2 * c.y;
                };
                int x0, y0, x1, y1;
                if (!Texel(at(before.get(), F0, 0), at(before.get(), F0, 1), P.width, P.height, x0, y0)) continue;
                if (!Texel(at(o.get(), F1, 0), at(o.get(), F1, 1), A.width, A.height, x1, y1)) continue;
                // All four bytes must match exactly, so any resampling or blending during packing
                // would fail here.
                ASSERT_EQ(std::memcmp(P.at(x0, y0), A.pixels + 4 * ((size_t)y1 * A.width + x1), 4), 0)
                    << "face " << f << " point " << i << "," << j;
                compared++;
            }
    }
    // 12 faces give 192 points; more than 144 must survive the border skips, or the comparison
    // would prove little.
    EXPECT_GT(compared, 12 * 12);
    // The cut-out keeps its transparency in the atlas.
    const TexCoo& r = texcoo[1];
    // Counting over the rectangle gives the same number whether or not the picture was turned.
    int transparent = 0;
    for (int y = (int)(r.v * A.height); y < (int)((r.v + r.sv) * A.height); y++)
        for (int x = (int)(r.u * A.width); x < (int)((r.u + r.su) * A.width); x++)
            transparent += A.pixels[4 * ((size_t)y * A.width + x) + 3] == 0;
    EXPECT_GT(transparent, pics[1].width * pics[1].height / 4);
}

TEST_F(Atlas, NothingToPackCreatesNothing)
{
    ObjectPtr o = Squares(2);
    for (int f = 0; f < 4; f++) o->Faces[f].nT = f == 0 ? -1 : 7;  // 7 holds no texture
    Scene.WorldObjects[0] = o.get();
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    // Static because a lambda converts to a plain function pointer only when it captures nothing;
    // it is cleared as it outlives the test body.
    static std::vector<std::string> shown;
    shown.clear();
    void (*saved)(const char*) = POK_INFO;
    POK_INFO = [](const char* text) { shown.push_back(text); };
    EXPECT_EQ(PackTexturesToSingle(), -1);
    // Put back before the ASSERT below, which could leave the test early with the handler still
    // replaced.
    POK_INFO = saved;
    for (int s = 0; s < SCENE_TEXTURES; s++) ASSERT_EQ(Scene.Textures[s].used, 0);
    EXPECT_EQ(o->Faces[1].nT, 7);
    EXPECT_EQ(shown, std::vector<std::string>{"There is nothing to do with your selection."});
    // No current object: nothing either.
    Scene.CurrentWorldObject = 3;
    // Index 3 lies past the single object registered.
    EXPECT_EQ(PackTexturesToSingle(), -1);
}

// Faces that cross a tile border or repeat their texture keep their texels: the corners of a face
// move by whole tiles together, and a rectangle holds its picture as often as its faces repeat it
// (one face shifted to [1.6, 2.4] x [-0.3, 0.7], one repeating [0, 3] x [0, 2]).
TEST_F(Atlas, FacesAcrossTileBordersKeepTheirTexels)
{
    const Picture rose = Magick("rose:"), granite = Magick("granite: -resize 64x64!");
    SetSlot(0, rose);
    SetSlot(1, granite);
    ObjectPtr o = Squares(2);
    // Each span is u min, v min, u max, v max.
    const float spans[2][4] = {{1.6f, -0.3f, 2.4f, 0.7f}, {0, 0, 3, 2}};
    for (int t = 0; t < 2; t++) {
        const float* s = spans[t];
        const float uv[4][2] = {{s[0], s[1]}, {s[2], s[1]}, {s[2], s[3]}, {s[0], s[3]}};
        for (int k = 0; k < 4; k++) o->Vertices[4 * t + k].Map.Init(uv[k][0], uv[k][1]);
    }
    ObjectPtr before(o->Duplicate2());
    Scene.WorldObjects[0] = o.get();
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    const int slot = PackTexturesToSingle();
    ASSERT_EQ(slot, 2);
    const InfoTexture& A = Scene.Textures[slot];
    // The repeating granite's rectangle holds it three times by two.
    const TexCoo& g = texcoo[1];
    // When turned, the three horizontal repeats run along the atlas height, hence the swapped
    // fields: 192 texels one way and 128 the other.
    EXPECT_NEAR((g.turned ? g.sv : g.su) * (float)(g.turned ? A.height : A.width), 3.0f * 64, 1e-2f);
    EXPECT_NEAR((g.turned ? g.su : g.sv) * (float)(g.turned ? A.width : A.height), 2.0f * 64, 1e-2f);
    int compared = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const Picture& P = f < 2 ? rose : granite;
        const CFace &F0 = before->Faces[f], &F1 = o->Faces[f];
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                const float w1 = (0.5f + (float)i) / 5.0f, w2 = (0.5f + (float)j) / 5.0f * (1.0f - w1), w0 = 1.0f - w1 - w2;
                auto at = [&](const CObject3D* m, const CFace& F, int k) {
                    const CVector2 &a = m->Vertices[F.v0].Map, &b = m->Vertices[F.v1].Map, &c = m->Vertices[F.v2].Map;
                    return k == 0 ? w0 * a.x + w1 * b.x + w2 * c.x : w0 * a.y + w1 * b.y + w2 * c.y;
                };
                const float u0 = at(before.get(), F0, 0), v0 = at(before.get(), F0, 1);
                int x0, y0, x1, y1;
                // The old coordinate is wrapped as a repeating texture would be (1.6 to 0.6, -0.3
                // to 0.7). The atlas coordinate below is not: it must already point into the
                // rectangle.
                if (!Texel(u0 - std::floor(u0), v0 - std::floor(v0), P.width, P.height, x0, y0)) continue;
                if (!Texel(at(o.get(), F1, 0), at(o.get(), F1, 1), A.width, A.height, x1, y1)) continue;
                ASSERT_EQ(std::memcmp(P.at(x0, y0), A.pixels + 4 * ((size_t)y1 * A.width + x1), 4), 0)
                    << "face " << f << " point " << i << "," << j;
                compared++;
            }
    }
    // Four faces give 64 points, so at most 13 may be skipped.
    EXPECT_GT(compared, 50);
}
