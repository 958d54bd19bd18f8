// Baking a procedural formula into an atlas over a mesh.
#include "textures/bake.h"

#include <cstring>
#include <vector>

#include "../../mesh/tests/cgalmeshes.h"

#include "core/messages.h"
#include "fixtures.h"
#include "mesh/vecops.h"
#include "modelling/atlastiles.h"
#include "scene/textureslots.h"

namespace {

// Colour from the surface point: (x, y, z) * 50 + 128 in red, green and blue; height from x.
char kXYZ[] = "int Color()\n{\nreturn rgb(x*50+128, y*50+128, z*50+128);\n}\nint Bump()\n{\nreturn x*50+128;\n}\n";

std::vector<std::string>& Shown()
{
    static std::vector<std::string> shown;
    return shown;
}

struct Bake : ::testing::Test {
    void (*saved)(const char*) = POK_INFO;
    void SetUp() override
    {
        EmptySlots();
        Shown().clear();
        POK_INFO = [](const char* text) { Shown().push_back(text); };
    }
    void TearDown() override
    {
        POK_INFO = saved;
        EmptySlots();
    }
};

// A flat unit square in the XZ plane, two triangles, wound to face up (-y); or, with the same
// bounds, one sliver along its diagonal that covers few texels.
ObjectPtr Square(bool sliver = false)
{
    ObjectPtr o(new CObject3D());
    const int nv = sliver ? 3 : 4, nf = sliver ? 1 : 2;
    o->Init(nv, nf);
    const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, thin[3][2] = {{0, 0}, {1, 0.98f}, {1, 1}};
    for (int k = 0; k < nv; k++) {
        const float* c = sliver ? thin[k] : square[k];
        o->Vertices[k].Stok.Init(c[0], 0, c[1]);
        o->Vertices[k].Map.Init(c[0], c[1]);
    }
    o->Faces[0].Init(0, 1, 2);
    if (!sliver) o->Faces[1].Init(0, 2, 3);
    for (int f = 0; f < nf; f++) o->Faces[f].nT = -1;
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

int Groups(const CObject3D* o)
{
    int g = 0;
    for (int f = 0; f < o->nFaces; f++) g = std::max(g, o->Faces[f].tag);
    return g;
}

}  // namespace

TEST_F(Bake, ABadFormulaChangesNothing)
{
    ObjectPtr o = Square();
    char bad[] = "int Color( { return 1; }";
    ProcessTextureProcedural(o.get(), bad, 512);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Script is incorrect."});
    EXPECT_EQ(o->nVertices, 4);
    EXPECT_EQ(o->Faces[0].nT, -1);
    EXPECT_EQ(Scene.Textures[0].used, 0);
}

TEST_F(Bake, TheSquareImageGrowsWithThePowerRule)
{
    // The square's relative extent is 1 / sqrt(2); the large sizes bake a sliver of the same bounds.
    const int sizes[][2] = {{512, 342}, {1024, 683}, {2048, 1366}, {4096, 2048}};
    for (const auto& c : sizes) {
        EmptySlots();
        ObjectPtr o = Square(c[0] > 1024);
        ProcessTextureProcedural(o.get(), kXYZ, c[0]);
        ASSERT_EQ(Groups(o.get()), 1) << c[0];
        const int slot = o->Faces[0].nT;
        ASSERT_GE(slot, 0);
        const InfoTexture& t = Scene.Textures[slot];
        const int w = (int)std::lround(texcoo[0].su * (float)t.width), h = (int)std::lround(texcoo[0].sv * (float)t.height);
        EXPECT_EQ(texcoo[0].turned ? h : w, c[1]) << c[0];
        EXPECT_EQ(texcoo[0].turned ? w : h, c[1]) << c[0];
        EXPECT_EQ(Scene.Bumps[slot].used, 1);
        EXPECT_EQ(UploadTextureDeferred.load(), slot);
        UploadTextureDeferred = -1;
        UploadTextureBumpDeferred = -1;
    }
}

TEST_F(Bake, EveryTexelHoldsTheFormulaAtItsPoint)
{
    ObjectPtr cube(new CObject3D());
    cube->Cube(1, 1, 1);
    cube->SetFaces();
    cube->CalculateNormals(-1);
    ProcessTextureProcedural(cube.get(), kXYZ, 512);
    ASSERT_TRUE(Shown().empty()) << Shown()[0];
    EXPECT_EQ(Groups(cube.get()), 6);
    const int slot = cube->Faces[0].nT;
    const InfoTexture& t = Scene.Textures[slot];
    const InfoTexture& b = Scene.Bumps[slot];
    ASSERT_TRUE(t.pixels && b.pixels);
    int checked = 0;
    for (int f = 0; f < cube->nFaces; f++) {
        const CFace& F = cube->Faces[f];
        ASSERT_EQ(F.nT, slot);
        const CVertex* v[3] = {&cube->Vertices[F.v0], &cube->Vertices[F.v1], &cube->Vertices[F.v2]};
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                const float w1 = (0.5f + (float)i) / 5.0f, w2 = (0.5f + (float)j) / 5.0f * (1.0f - w1);
                const float w0 = 1.0f - w1 - w2;
                const CVector p = vadd(vadd(vscale(v[0]->Stok, w0), vscale(v[1]->Stok, w1)), vscale(v[2]->Stok, w2));
                const float u = w0 * v[0]->Map.x + w1 * v[1]->Map.x + w2 * v[2]->Map.x;
                const float vv = w0 * v[0]->Map.y + w1 * v[1]->Map.y + w2 * v[2]->Map.y;
                const int x = std::min((int)(u * (float)t.width), t.width - 1), y = std::min((int)(vv * (float)t.height), t.height - 1);
                const unsigned char* px = t.pixels + 4 * ((size_t)y * t.width + x);
                // Within one texel: the colour changes by 50 a unit, a texel spans well under
                // a tenth of a unit here.
                const float expect[3] = {p.x * 50 + 128, p.y * 50 + 128, p.z * 50 + 128};
                for (int k = 0; k < 3; k++) ASSERT_NEAR(px[k], expect[k], 3.0f) << "face " << f << " channel " << k;
                EXPECT_EQ(px[3], 255);
                ASSERT_NEAR(b.pixels[(size_t)y * b.width + x], expect[0], 3.0f);
                checked++;
            }
    }
    EXPECT_EQ(checked, 16 * cube->nFaces);
}

// A formula whose functions are written on one line, or share their lines, bakes the atlas of the
// same formula with line breaks: each body is read whole.
TEST_F(Bake, AOneLineFormulaBakesTheSameAtlas)
{
    ObjectPtr broken(new CObject3D());
    broken->Cube(1, 1, 1);
    broken->SetFaces();
    broken->CalculateNormals(-1);
    ProcessTextureProcedural(broken.get(), kXYZ, 64);
    ASSERT_TRUE(Shown().empty()) << Shown()[0];
    const int slot = broken->Faces[0].nT;
    ASSERT_GE(slot, 0);
    const InfoTexture &want = Scene.Textures[slot], &wantBump = Scene.Bumps[slot];
    ASSERT_TRUE(want.pixels && wantBump.pixels);
    const int width = want.width, height = want.height, bumpTexels = wantBump.width * wantBump.height;
    const std::vector<unsigned char> pixels(want.pixels, want.pixels + 4 * (size_t)width * height);
    const std::vector<unsigned char> bumps(wantBump.pixels, wantBump.pixels + (size_t)bumpTexels);
    const char* const formulas[] = {
        "int Color() { return rgb(x*50+128, y*50+128, z*50+128); } int Bump() { return x*50+128; }",
        "int Color() { return rgb(x*50+128, y*50+128, z*50+128); }\nint Bump() { return x*50+128; }\n",
        "int Color() {\nreturn rgb(x*50+128, y*50+128, z*50+128); }\nint Bump()\n{ return x*50+128;\n}\n",
    };
    for (const char* f : formulas) {
        EmptySlots();
        Shown().clear();
        ObjectPtr o(new CObject3D());
        o->Cube(1, 1, 1);
        o->SetFaces();
        o->CalculateNormals(-1);
        std::vector<char> text(f, f + strlen(f) + 1);
        ProcessTextureProcedural(o.get(), text.data(), 64);
        ASSERT_TRUE(Shown().empty()) << Shown()[0] << "\n" << f;
        const int s = o->Faces[0].nT;
        ASSERT_GE(s, 0) << f;
        const InfoTexture& t = Scene.Textures[s];
        const InfoTexture& b = Scene.Bumps[s];
        ASSERT_EQ(t.width, width) << f;
        ASSERT_EQ(t.height, height) << f;
        ASSERT_TRUE(t.pixels && b.pixels) << f;
        EXPECT_EQ(std::vector<unsigned char>(t.pixels, t.pixels + pixels.size()), pixels) << f;
        ASSERT_EQ(b.width * b.height, bumpTexels) << f;
        EXPECT_EQ(std::vector<unsigned char>(b.pixels, b.pixels + bumps.size()), bumps) << f;
        ASSERT_EQ(o->nVertices, broken->nVertices) << f;
        for (int k = 0; k < o->nVertices; k++) {
            EXPECT_EQ(o->Vertices[k].Map.x, broken->Vertices[k].Map.x) << f;
            EXPECT_EQ(o->Vertices[k].Map.y, broken->Vertices[k].Map.y) << f;
        }
        UploadTextureDeferred = -1;
        UploadTextureBumpDeferred = -1;
    }
}

namespace {

// The share of points spread over the baked object's faces (16 a face) whose texel holds the
// colour of another point: the formula paints the point itself as its colour (x, y, z at 100 a
// unit), so a texel is right when it tells the point within two of its own widths, or three
// colour steps. Texels no face covered (at a group's outline) are counted apart.
struct TexelCheck {
    int samples = 0, wrong = 0, uncovered = 0;
};
TexelCheck CheckTexels(const CObject3D* o)
{
    TexelCheck c;
    const int slot = o->Faces[0].nT;
    if (slot < 0 || slot >= SCENE_TEXTURES || !Scene.Textures[slot].pixels) return c;
    const InfoTexture& t = Scene.Textures[slot];
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        const CVertex* v[3] = {&o->Vertices[F.v0], &o->Vertices[F.v1], &o->Vertices[F.v2]};
        // World length of a texel on this face.
        float texel = 0;
        for (int k = 0; k < 3; k++) {
            const CVertex &a = *v[k], &b = *v[(k + 1) % 3];
            const float du = (a.Map.x - b.Map.x) * (float)t.width, dv = (a.Map.y - b.Map.y) * (float)t.height;
            const float l = std::sqrt(du * du + dv * dv);
            if (l > 0.5f) texel = std::max(texel, std::sqrt(vdist2(a.Stok, b.Stok)) / l);
        }
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                const float w1 = (0.5f + (float)i) / 5.0f, w2 = (0.5f + (float)j) / 5.0f * (1.0f - w1), w0 = 1.0f - w1 - w2;
                const CVector p = vadd(vadd(vscale(v[0]->Stok, w0), vscale(v[1]->Stok, w1)), vscale(v[2]->Stok, w2));
                const float u = w0 * v[0]->Map.x + w1 * v[1]->Map.x + w2 * v[2]->Map.x;
                const float vv = w0 * v[0]->Map.y + w1 * v[1]->Map.y + w2 * v[2]->Map.y;
                const int x = std::max(0, std::min((int)(u * (float)t.width), t.width - 1));
                const int y = std::max(0, std::min((int)(vv * (float)t.height), t.height - 1));
                const unsigned char* px = t.pixels + 4 * ((size_t)y * t.width + x);
                c.samples++;
                if (px[3] == 0) {
                    c.uncovered++;
                    continue;
                }
                const CVector told = vmake(((float)px[0] - 128) / 100, ((float)px[1] - 128) / 100, ((float)px[2] - 128) / 100);
                if (std::sqrt(vdist2(told, p)) > 2 * texel + 3.0f / 100) c.wrong++;
            }
    }
    return c;
}

}  // namespace

// Every texel shows the formula at its own surface point on real meshes: a group whose normals
// chain from neighbour to neighbour wraps round a smooth mesh, and its projection put faces
// behind others (44 % of bunny00's surface showed another point's value, 40 % of elephant's).
// A test each mesh (bunny00 in the release build only).
struct BakeRealMeshes : Bake, ::testing::WithParamInterface<const char*> {};

TEST_P(BakeRealMeshes, ShowEachPointItsOwnValue)
{
    char formula[] = "int Color()\n{\nreturn rgb(x*100+128, y*100+128, z*100+128);\n}\nint Bump()\n{\nreturn 0;\n}\n";
    ObjectPtr o(cgalmesh::Load(GetParam()));
    ASSERT_TRUE(o);
    ProcessTextureProcedural(o.get(), formula, 512);
    ASSERT_TRUE(Shown().empty()) << Shown()[0];
    const TexelCheck c = CheckTexels(o.get());
    ASSERT_GT(c.samples, 0);
    EXPECT_LE(c.wrong, c.samples / 1000) << c.wrong << " of " << c.samples << " points show another point's value";
    EXPECT_LE(c.uncovered, c.samples / 100) << c.uncovered << " of " << c.samples << " points fall on uncovered texels";
    UploadTextureDeferred = -1;
    UploadTextureBumpDeferred = -1;
}

const char* const BAKED_MESHES[] = {"elephant", "fandisk", "cube", "bunny00"};
INSTANTIATE_TEST_SUITE_P(Meshes, BakeRealMeshes,
                         ::testing::ValuesIn(BAKED_MESHES, BAKED_MESHES + (cgalmesh::SANITIZED ? 3 : 4)),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

TEST_F(Bake, NoFreeSlotCreatesNothing)
{
    for (int s = 0; s < SCENE_TEXTURES; s++) SetSlot(s, Plain(1, 1, 0, 0, 0));
    ObjectPtr o = Square();
    ProcessTextureProcedural(o.get(), kXYZ, 512);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Every texture slot is in use."});
    EXPECT_EQ(o->Faces[0].nT, -1);
    EXPECT_EQ(o->nVertices, 4);
}
