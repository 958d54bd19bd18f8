// Grid clustering retriangulation: kept and rebuilt faces, the patch texture, summed colours,
// flat objects, arrays sized to the need and no free texture slot.
#include "modelfixtures.h"

#include "modelling/gridcluster.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>

using namespace mfix;

namespace {

struct ClusterScene : ::testing::Test {
    void SetUp() override
    {
        Scene.Clean();
        // Slot 2: a 2 x 2 texture, red, green / blue, white.
        InfoTexture& t = Scene.Textures[2];
        t.used = 1;
        t.width = t.height = 2;
        t.pixels = static_cast<unsigned char*>(std::malloc(16));
        const unsigned char px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        std::memcpy(t.pixels, px, 16);
    }
    void TearDown() override { Scene.Clean(); }
};

// n x n grid over [0, 1]^2 at y = 0 with mapping = (x, z) / 2 (the red texel) and texture 2.
CObject3D* grid(int n)
{
    CObject3D* g = new CObject3D;
    g->FlatGrid(1, 1, n);
    for (int i = 0; i < g->nVertices; i++) {
        CVertex& v = g->Vertices[i];
        v.Map.Init(0.25f, 0.25f);
        v.Diffuse.Init(0.5f, 0.5f, 0.5f, 1);
    }
    for (int j = 0; j < g->nFaces; j++) g->Faces[j].nT = 2;
    return placed(g);
}

}  // namespace

TEST_F(ClusterScene, CoarseObjectsKeepEveryFace)
{
    CObject3D* g = grid(8);
    const int nf = g->nFaces, nv = g->nVertices;
    Delaunay(g);
    EXPECT_EQ(g->nFaces, nf);
    EXPECT_EQ(g->nVertices, nv);
    EXPECT_TRUE(allFinite(g)) << "the flat axis (y) is cell 0";
    for (int i = 0; i < g->nVertices; i++) {
        EXPECT_EQ(g->Vertices[i].Diffuse.r, 255.0f) << "the texel, 0 to 255";
        EXPECT_EQ(g->Vertices[i].Diffuse.g, 0.0f);
    }
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        if (s != 2) {
            EXPECT_EQ(Scene.Textures[s].used, 0) << "no face rebuilt: no texture";
        }
    }
    release(g);
}

TEST_F(ClusterScene, DenseClustersRebuildWithPatches)
{
    // A 300 x 300 grid: 301 points per side fall into 256 cells, so some vertices share cells.
    CObject3D* g = grid(300);
    for (int i = 0; i < g->nVertices; i++)
        if (g->Vertices[i].Stok.x > 0) g->Vertices[i].Map.Init(0.75f, 0.25f);  // the green texel
    const int nf = g->nFaces;
    Delaunay(g);
    valid(g, false);
    EXPECT_TRUE(allFinite(g));
    int slot = -1;
    for (int s = 0; s < SCENE_TEXTURES && slot < 0; s++)
        if (s != 2 && Scene.Textures[s].used) slot = s;
    ASSERT_GE(slot, 0);
    const InfoTexture& t = Scene.Textures[slot];
    EXPECT_EQ(t.width % 32, 0);
    EXPECT_EQ(t.width, t.height);
    int kept = 0, rebuilt = 0;
    for (int j = 0; j < g->nFaces; j++) (g->Faces[j].nT == slot ? rebuilt : kept)++;
    EXPECT_GT(kept, 0);
    EXPECT_GT(rebuilt, 0);
    EXPECT_LT(kept + rebuilt, nf + 1);
    // A rebuilt face's texels come from its own texture: red or green, alpha 255.
    for (int j = 0; j < g->nFaces; j++) {
        const CFace& f = g->Faces[j];
        if (f.nT != slot) continue;
        int r, gr, b;
        ColorTex(slot, f.p0->Map.x, f.p0->Map.y, &r, &gr, &b);
        EXPECT_TRUE((r == 255 && gr == 0) || (r == 0 && gr == 255)) << r << " " << gr;
        EXPECT_EQ(b, 0);
        break;
    }
    // Representatives carry summed colours (more than one texel of 255).
    float most = 0;
    for (int i = 0; i < g->nVertices; i++) most = std::fmax(most, g->Vertices[i].Diffuse.r + g->Vertices[i].Diffuse.g);
    EXPECT_GT(most, 255.0f);
    release(g);
}

TEST_F(ClusterScene, ArraysSizedToTheNeed)
{
    // Four vertices in one cell and a far one, under 100 faces that all need rebuilding: 300 new
    // vertices, far more than eight times the five.
    CObject3D* o = new CObject3D;
    o->Init(5, 100);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 5);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 100);
    o->Vertices[1].Stok.Init(0.0001f, 0, 0);
    o->Vertices[2].Stok.Init(0, 0.0001f, 0);
    o->Vertices[3].Stok.Init(0, 0, 0.0001f);
    o->Vertices[4].Stok.Init(1, 1, 1);
    for (int j = 0; j < 100; j++) {
        o->Faces[j].Init(j % 3, 3, 4);
        o->Faces[j].nT = 2;
    }
    o->SetFaces();
    placed(o);
    Delaunay(o);
    EXPECT_GE(o->nVertices, 5 + 3 * 100 - 3 * 100 + 3);
    EXPECT_TRUE(allFinite(o));
    valid(o, false);
    release(o);
}

TEST_F(ClusterScene, NoFreeSlotLeavesTheObject)
{
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s].used = 1;
    CObject3D* g = grid(300);
    const int nv = g->nVertices, nf = g->nFaces;
    const CRGBA c = g->Vertices[10].Diffuse;
    Delaunay(g);
    EXPECT_EQ(g->nVertices, nv);
    EXPECT_EQ(g->nFaces, nf);
    EXPECT_EQ(g->Vertices[10].Diffuse.r, c.r);
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (s != 2) Scene.Textures[s].used = 0;
    release(g);
    // The texel helpers wrap mapping values of any size and never leave the texture.
    int r, gr, b;
    ColorTex(2, -17.3f, 1e9f, &r, &gr, &b);
    ColorTex(2, NAN, 0.5f, &r, &gr, &b);
    ColorTex(999, 0.5f, 0.5f, &r, &gr, &b);
    EXPECT_EQ(r, 255);
    CVertex v;
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    v.Map.Init(-0.25f, 0.75f);  // int(2 x -0.25) is column 0; row 1
    SetTex(2, 1, 2, 3, &v);
    EXPECT_EQ(Scene.Textures[2].pixels[8], 1);
    EXPECT_EQ(Scene.Textures[2].pixels[10], 3);
    EXPECT_EQ(Scene.Textures[2].pixels[11], 255);
}
