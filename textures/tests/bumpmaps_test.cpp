// Height maps from textures, normal-map pairs, relief tessellation and the small helpers.
#include "textures/bumpmaps.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "fixtures.h"
#include "mesh/vecops.h"

namespace {

// Checks the height map generators, the normal-map conversion and the relief displacement on
// textures placed in the global Scene slots. Grid supplies meshes whose faces choose the slots in
// use, and the tests derive heights from the textures before converting or displacing. The objects
// entered in the scene belong to the tests' own ObjectPtr variables, so TearDown only clears the
// table entries and empties the texture slots.
struct Bumps : ::testing::Test {
    void SetUp() override
    {
        EmptySlots();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        Scene.CurrentWorldObject = -1;
    }
    void TearDown() override
    {
        EmptySlots();
        Scene.NbWorldObjects = Scene.NbAddedObjects = 0;
        // The test's smart pointers have already freed these objects when TearDown runs, so the
        // entries are cleared and must not be read or deleted.
        Scene.WorldObjects[0] = Scene.AddedObjects[0] = nullptr;
    }
};

// An n x n grid of quads in the XZ plane, normals along +y, mapping over the unit square, every
// face tagged 1 on texture 0.
ObjectPtr Grid(int n)
{
    // For n = 2 this makes 9 vertices and 8 triangles.
    ObjectPtr o(new CObject3D());
    o->Init((n + 1) * (n + 1), 2 * n * n);
    for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++) {
            CVertex& v = o->Vertices[j * (n + 1) + i];
            v.Stok.Init((float)i / (float)n, 0, (float)j / (float)n);
            // Coordinates fall on pixel centres of an (n + 1)-wide picture, so they stay strictly
            // between 0 and 1: for n = 1 they are 0.25 and 0.75.
            v.Map.Init(((float)i + 0.5f) / (float)(n + 1), ((float)j + 0.5f) / (float)(n + 1));
        }
    int f = 0;
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            // b is one step along x, c one step along z and d the far corner. Both triangles turn
            // the same way, so that the normals agree on +y.
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            o->Faces[f++].Init(a, c, b);
            o->Faces[f++].Init(b, c, d);
        }
    for (int k = 0; k < f; k++) {
        o->Faces[k].nT = 0;
        o->Faces[k].tag = 1;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

}  // namespace

TEST(BumpHelpers, HeightsWrapAndAreas)
{
    // The three results fit a weighted sum 3r + 6g + b, divided by 10, by 40 plus 64, and by 100
    // plus 64, truncated. Pure red gives 765, hence 76, 19 + 64 = 83 and 7 + 64 = 71.
    struct Case {
        unsigned r, g, b;
        int normal, low, mini;
    } cases[] = {{255, 255, 255, 255, 127, 89}, {0, 0, 0, 0, 64, 64}, {255, 0, 0, 76, 83, 71}};
    for (const Case& c : cases) {
        const Picture p = Plain(2, 1, c.r, c.g, c.b);
        const int expect[3] = {c.normal, c.low, c.mini};
        for (int s = 0; s < 3; s++) {
            unsigned char* h = HeightMapFromTexture(p.rgba.data(), 2, 1, s);
            EXPECT_EQ(h[1], expect[s]) << c.r << " " << s;
            // The height map is one byte a pixel and the caller releases it with free, not delete.
            std::free(h);
        }
    }
    // Negative values wrap into 0 to m - 1, where the built-in % would give -1 for -1 and 5. An
    // exact multiple such as -5 gives 0, not 5.
    const int mods[][3] = {{-1, 5, 4}, {-5, 5, 0}, {-25, 100, 75}, {7, 5, 2}, {0, 5, 0}};
    for (const auto& m : mods) EXPECT_EQ(modulosign(m[0], m[1]), m[2]) << m[0];
    EXPECT_FLOAT_EQ(Area(vmake(0, 0, 0), vmake(2, 0, 0), vmake(0, 3, 0)), 3.0f);
    EXPECT_FLOAT_EQ(fnc(2.0f), 0.6f);
    unsigned char buf[4 * 6] = {};
    pset(buf, 1, 0, 2, 3, 1, 2, 3, 4);
    // Column 1 of row 0 in a 2 x 3 picture lands at pixel 5 = (3 - 1 - 0) * 2 + 1, so rows count
    // up from the last one stored.
    EXPECT_EQ(buf[4 * 5 + 3], 4);
}

TEST_F(Bumps, GeneratorsFillTheUsedSlots)
{
    SetSlot(0, Plain(4, 4, 255, 255, 255));
    SetSlot(1, Magick("rose:"));
    SetSlot(2, Plain(2, 2, 0, 0, 0));
    ObjectPtr o = Grid(2);
    // Seven faces stay on slot 0 and one moves to slot 1; slot 2 is filled but has no user.
    o->Faces[0].nT = 1;
    Scene.WorldObjects[0] = o.get();
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    AutomaticGenerateBumpMapsLow();
    EXPECT_EQ(Scene.Bumps[0].used, 1);
    EXPECT_EQ(Scene.Bumps[0].pixels[15], 127);
    ASSERT_EQ(Scene.Bumps[1].width, Scene.Textures[1].width);
    const unsigned char* p = Scene.Textures[1].pixels + 4 * 100;
    EXPECT_EQ(Scene.Bumps[1].pixels[100], (3 * p[0] + 6 * p[1] + p[2]) / 40 + 64);
    EXPECT_EQ(Scene.Bumps[2].used, 0);  // used by no face of the current object
    // No current object: every slot.
    Scene.CurrentWorldObject = -1;
    AutomaticGenerateBumpMapsVeryLow();
    EXPECT_EQ(Scene.Bumps[2].pixels[0], 64);
    // The second generator overwrites an existing height map: this white slot held 127 before.
    EXPECT_EQ(Scene.Bumps[0].pixels[0], 89);
}

TEST_F(Bumps, NormalMapsTakeTheSlotAfterTheirTexture)
{
    for (int s = 0; s < 3; s++) SetSlot(s, Magick(s == 2 ? "granite:" : "rose:"));
    // Only slots 0 and 1 get heights; the granite in slot 2 is there to block the place after slot
    // 1.
    for (int s = 0; s < 2; s++) {
        unsigned char* h = HeightMapFromTexture(Scene.Textures[s].pixels, Scene.Textures[s].width, Scene.Textures[s].height, 0);
        Scene.InitBump(s, h, Scene.Textures[s].width, Scene.Textures[s].height);
        std::free(h);
    }
    ObjectPtr o = Grid(1);
    o->Faces[1].nT = 1;
    Scene.WorldObjects[0] = o.get();
    Scene.NbWorldObjects = 1;
    EXPECT_TRUE(convertTextureHeightMaps2NormalMaps());
    EXPECT_EQ(o->Faces[0].nT, 0);
    // Slot 1 is needed for the normal map of texture 0, and slot 2 is taken. Texture 1 therefore
    // moves to slot 3 with its normal map in 4, and its face follows.
    EXPECT_EQ(o->Faces[1].nT, 3);
    EXPECT_EQ(Scene.Textures[2].width, 128);  // granite: used by no face, kept
    EXPECT_EQ(Scene.Textures[3].width, 70);
    EXPECT_EQ(Scene.Textures[1].used, 1);  // the normal maps
    EXPECT_EQ(Scene.Textures[4].used, 1);
    // The height map moves along with its texture.
    EXPECT_EQ(Scene.Bumps[3].used, 1);
}

TEST_F(Bumps, NoFreePairLeavesTheTexture)
{
    for (int s = 0; s < SCENE_TEXTURES; s++) SetSlot(s, Plain(1, 1, 9, 9, 9));
    ObjectPtr o = Grid(1);
    o->Faces[0].nT = o->Faces[1].nT = 5;
    Scene.WorldObjects[0] = o.get();
    Scene.NbWorldObjects = 1;
    // Static because a lambda without captures, the only kind that converts to a plain function
    // pointer, cannot reach a local variable.
    static std::vector<std::string> shown;
    shown.clear();
    void (*saved)(const char*) = POK_INFO;
    POK_INFO = [](const char* t) { shown.push_back(t); };
    EXPECT_FALSE(convertTextureHeightMaps2NormalMaps());
    // Restored right after the call, so later messages do not end up in this list.
    POK_INFO = saved;
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(o->Faces[0].nT, 5);
    EXPECT_EQ(Scene.Textures[5].used, 1);
}

TEST_F(Bumps, ReliefFollowsTheHeights)
{
    const Picture g = Magick("granite:");
    SetSlot(0, g);
    unsigned char* h = HeightMapFromTexture(g.rgba.data(), g.width, g.height, 0);
    Scene.InitBump(0, h, g.width, g.height);
    std::free(h);
    ObjectPtr grid = Grid(24);
    ObjectPtr moved(TextureBump(1, -0.5f, grid.get(), 0));
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->nVertices, grid->nVertices);
    // Displacement against the height under each vertex's mapping: correlation.
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    const int n = grid->nVertices;
    const InfoTexture& b = Scene.Bumps[0];
    for (int i = 0; i < n; i++) {
        const CVertex& v = grid->Vertices[i];
        // The lookup truncates to a pixel and wraps it, so each displacement is compared with the
        // height at that vertex's own mapping.
        const int x = modulosign((int)(b.width * v.Map.x), b.width), y = modulosign((int)(b.height * v.Map.y), b.height);
        const double height = b.pixels[x + b.width * y];
        const double d = moved->Vertices[i].Stok.y - v.Stok.y;
        sx += height;
        sy += d;
        sxx += height * height;
        syy += d * d;
        sxy += height * d;
    }
    // Covariance as the mean of the products minus the product of the means; dividing by both
    // standard deviations gives a value from -1 to 1.
    const double cov = sxy / n - sx / n * sy / n;
    const double corr = cov / std::sqrt((sxx / n - sx / n * sx / n) * (syy / n - sy / n * sy / n));
    // The absolute value accepts either direction, since the scale passed is negative; only
    // proportionality to the height is tested.
    EXPECT_GE(std::fabs(corr), 0.99);
    // Two levels subdivide; with the borders kept, a single open quad does not move.
    ObjectPtr finer(TextureBump(2, -0.5f, grid.get(), 0));
    EXPECT_GT(finer->nFaces, grid->nFaces);
    ObjectPtr quad = Grid(1);
    ObjectPtr still(TextureBump(1, -0.5f, quad.get(), 1));
    // All four corners of a single quad lie on its open border, so keeping borders fixed leaves
    // them at y = 0.
    for (int i = 0; i < 4; i++) EXPECT_EQ(still->Vertices[i].Stok.y, 0.0f);
}
