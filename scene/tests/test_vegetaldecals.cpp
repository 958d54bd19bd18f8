// Plant shadows: the maps and textures of ShadowMapsVegetalsInit, their projection onto the
// exterior ground drawn as decals over a white frame (pixels read back), the point queries against
// the same footprint, and the quad test's edge cases.
#include "render/gl.h"
#include "render/textures.h"
#include "render/vertexbuffer.h"
#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"
#include "scene/vegetal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <algorithm>
#include <vector>

using namespace levels;

namespace {

constexpr int LEAF_TEXTURE = 4;

// A horizontal leaf square of side 6 at height y (centred on x, z = 0), mapped 0..1 over it: as
// wide as the footprint the leaves-only projection gives every plant (half size 3).
CObject3D* Leaves(float y) {
    std::vector<Tri> t;
    Quad(t, vmake(-3, y, -3), vmake(3, y, -3), vmake(3, y, 3), vmake(-3, y, 3), vmake(0, -1, 0));
    CObject3D* o = Mesh(t, vmake(0, 0, 0), 0);
    for (int i = 0; i < o->nVertices; i++)
        o->Vertices[i].Map.Init((o->Vertices[i].Stok.x + 3) / 6, (o->Vertices[i].Stok.z + 3) / 6);
    return o;
}

// Ground at y = 0 (facing up, -y), the sun travelling straight down, one plant whose leaves at
// y = -2 carry a texture clear in one quarter, the camera 20 above looking down.
struct PlantShadows : SceneOnDevice {
    CVegetal v;
    CVegetalParams params;
    int ground = -1;
    void SetUp() override {
        SceneOnDevice::SetUp();
        if (HasFatalFailure()) return;
        ground = AddWorld(*z, Ground(-10, 10, -10, 10, 0, 4));
        z->DaylightPosition = vmake(0, 1, 0);
        z->Ambient.Init(0.25f, 0.25f, 0.25f);
        z->BumpMapping = 0;
        z->VegetalShadowMode = 0;
        z->VegetalShadowQuality = 0;
        // The foliage texture: opaque but for the (low u, low v) quarter.
        InfoTexture& t = z->Textures[LEAF_TEXTURE];
        t.used = 1;
        t.width = t.height = 2;
        t.pixels = (unsigned char*)std::calloc(16, 1);
        for (int i = 1; i < 4; i++) t.pixels[4 * i + 3] = 255;
        v.Levels[0] = Leaves(-2);
        v.Textures[0] = LEAF_TEXTURE;
        params.levels = 0;
        params.leafSize = 1;
        v.Params = &params;
        v.leaf_min = vmake(-3, -2.2f, -3);
        v.leaf_max = vmake(3, -1.8f, 3);
        v.plant_min = v.leaf_min;
        v.plant_max = v.leaf_max;
        z->Vegetals[0][0] = &v;
        z->NbVegetals = 1;
        const unsigned char white[4 * 4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                255, 255, 255, 255};
        Render.CreateTexture(0, 4, 4, white, 4, 4, 1);
    }
    void TearDown() override {
        z->ShadowMapsVegetalsKill();
        DeleteSceneMesh(v.Levels[0]);
        z->Vegetals[0][0] = nullptr;
        z->NbVegetals = 0;
        std::free(z->Textures[LEAF_TEXTURE].pixels);
        z->Textures[LEAF_TEXTURE] = InfoTexture();
        SceneOnDevice::TearDown();
    }

    // The frame: white, then the decals of the ground, seen from 20 above looking down.
    std::vector<unsigned char> Frame() {
        BeginView(vmake(0, -20, 0), vmake(0, 1, 0), GLTest::HEIGHT / 2.0f, 0.5f, 100.0f, 1.0f);
        z->WorldObjects[ground]->VisitMark = 1;
        z->DrawShadowMaps();
        Render.END();
        return gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    }
};

TEST_F(PlantShadows, MapsTexturesAndOneBufferPerExteriorObject) {
    // A second exterior object named "UNDERWATER" gets no buffer; one merely starting so does.
    const int under = AddWorld(*z, Ground(-10, 10, -10, 10, 0.5f, 1));
    std::strcpy(z->WorldObjects[under]->Name, "UNDERWATER");
    const int underish = AddWorld(*z, Ground(-10, 10, -10, 10, 0.5f, 1));
    std::strcpy(z->WorldObjects[underish]->Name, "UNDERWATER2");
    const int interior = AddWorld(*z, Ground(-10, 10, -10, 10, 0.5f, 1, 1));
    z->HighPrecision = 1;
    z->ShadowMapsVegetalsInit();
    EXPECT_EQ(z->HighPrecision, 1);
    EXPECT_FLOAT_EQ(SMALLF, 1e-6f);
    ASSERT_NE(z->VegetalShadowMapData[0], nullptr);
    EXPECT_EQ(z->VegetalShadowMapSizes[0], 32);  // quality 0, plant size 0 (not above 3)
    EXPECT_NE(z->VegetalShadowMaps[ground], nullptr);
    EXPECT_EQ(z->VegetalShadowMaps[under], nullptr);
    EXPECT_NE(z->VegetalShadowMaps[underish], nullptr);
    EXPECT_EQ(z->VegetalShadowMaps[interior], nullptr);
    const CVertexBuffer* vb = z->VegetalShadowMaps[ground];
    EXPECT_LE(vb->nVerticesActif, 12000);
    EXPECT_LE(vb->nIndicesActif, 27000);
    // The textures start at 1700, clear of the numbers the texture slots use.
    EXPECT_EQ(z->VegetalShadowTexture, 1700);
    EXPECT_EQ(Render.GetWidthTexture(1700), 32);
    z->ShadowMapsVegetalsKill();
    EXPECT_EQ(z->VegetalShadowMapData[0], nullptr);
    EXPECT_EQ(z->VegetalShadowMapSizes[0], 0);
    for (int i = 0; i < z->NbWorldObjects; i++) EXPECT_EQ(z->VegetalShadowMaps[i], nullptr);
}

TEST_F(PlantShadows, DecalsDarkenTheLeafSquaresAndTheQueryAgrees) {
    z->ShadowMapsVegetalsInit();
    ASSERT_NE(z->VegetalShadowMaps[ground], nullptr);
    const std::vector<unsigned char> px = Frame();
    // Ground points on a grid: where the pixel and its neighbours agree, the fine query says the
    // same; the coarse one holds wherever the fine one does.
    Render.LoadWorldMatrixId();
    auto darkAt = [&](int x, int y) { return px[4 * ((GLTest::HEIGHT - 1 - y) * GLTest::WIDTH + x)] < 128; };
    int shaded = 0, lit = 0, disagree = 0;
    for (float gx = -5; gx <= 5; gx += 0.25f)
        for (float gz = -5; gz <= 5; gz += 0.25f) {
            const CVector p = vmake(gx, 0, gz);
            const CVector4 s = Render.Project(p);
            const int x = (int)s.x, y = (int)s.y;
            ASSERT_TRUE(x > 0 && y > 0 && x < GLTest::WIDTH - 1 && y < GLTest::HEIGHT - 1);
            const bool d = darkAt(x, y);
            bool uniform = true;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) uniform = uniform && darkAt(x + dx, y + dy) == d;
            const bool fine = z->ShadowedByVegetals(0, p, 3.0f);
            if (fine) {
                EXPECT_TRUE(z->ShadowedByVegetalsGruge(0, p, 3.0f)) << gx << " " << gz;
            }
            if (!uniform) continue;
            (d ? shaded : lit)++;
            disagree += d != fine;
        }
    EXPECT_GT(shaded, 40);
    EXPECT_GT(lit, 40);
    EXPECT_EQ(disagree, 0);
    // The decal is the ambient colour where the map covers, the frame's white elsewhere.
    int dark = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        if (px[i] == 255) continue;
        EXPECT_NEAR(px[i], 64, 2);
        dark++;
    }
    EXPECT_GT(dark, 30 * 30);
}

// Texture n of the device read back, RGBA.
std::vector<unsigned char> ReadTexture(int n, int side) {
    std::vector<unsigned char> v((size_t)side * side * 4, 0);
    CTextureAPI* t = Render.Textures->get(n);
    if (!t || !t->Name) return {};
    glBindTexture(GL_TEXTURE_2D, t->Name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, v.data());
    return v;
}

TEST_F(PlantShadows, MapTextureIsAmbientOrWhiteWithTheMapInAlpha) {
    struct Case {
        int bump;
        unsigned char rgb;
    } cases[] = {{0, 63}, {1, 255}};
    for (const Case& c : cases) {
        z->BumpMapping = c.bump;
        z->ShadowMapsVegetalsInit();
        const int S = z->VegetalShadowMapSizes[0];
        ASSERT_EQ(S, 32);
        const std::vector<unsigned char> t = ReadTexture(z->VegetalShadowTexture, S);
        ASSERT_EQ(t.size(), (size_t)S * S * 4);
        for (int i = 0; i < S * S; i++) {
            EXPECT_EQ(t[4 * i], c.rgb);
            EXPECT_EQ(t[4 * i + 3], z->VegetalShadowMapData[0][i]);
        }
        z->ShadowMapsVegetalsKill();
    }
}

TEST_F(PlantShadows, MirrorFacesAndUnreachedObjectsGetNothing) {
    for (int f = 0; f < z->WorldObjects[ground]->nFaces; f++) z->WorldObjects[ground]->Faces[f].ref = 1;
    // Far from the plant: no projection reaches it.
    const int far = AddWorld(*z, Ground(100, 110, 100, 110, 0, 1));
    z->ShadowMapsVegetalsInit();
    EXPECT_EQ(z->VegetalShadowMaps[ground], nullptr);
    EXPECT_EQ(z->VegetalShadowMaps[far], nullptr);
    // A plant whose leaf size is not above 0 has no map.
    z->ShadowMapsVegetalsKill();
    params.leafSize = 0;
    z->ShadowMapsVegetalsInit();
    EXPECT_EQ(z->VegetalShadowMapData[0], nullptr);
}

TEST_F(PlantShadows, WholePlantStyleCastsToo) {
    z->VegetalShadowMode = 666;
    z->ShadowMapsVegetalsInit();
    EXPECT_NE(z->VegetalShadowMaps[ground], nullptr);
}

TEST_F(PlantShadows, UnvisitedObjectsAndPlantlessScenesDrawNoDecal) {
    z->ShadowMapsVegetalsInit();
    ASSERT_NE(z->VegetalShadowMaps[ground], nullptr);
    Render.SetParams(21, 265);
    const int alphaTest = Render.AlphaTest;
    z->WorldObjects[ground]->VisitMark = 0;
    const int draws = Render.Counters[3];
    z->DrawShadowMaps();
    EXPECT_EQ(Render.Counters[3], draws);
    z->NbVegetals = 0;
    Render.SetParams(21, 264);
    const int on = Render.AlphaTest;
    z->DrawShadowMaps();
    EXPECT_EQ(Render.AlphaTest, on);  // no state touched
    Render.SetParams(21, 265);
    EXPECT_EQ(Render.AlphaTest, alphaTest);
    z->NbVegetals = 1;
}

TEST_F(PlantShadows, MapBytesAbove128Shade) {
    // The footprint's texel under the leaf centre decides: 128 is light, 129 shade.
    const int S = 16;
    z->VegetalShadowMapData[0] = (unsigned char*)std::calloc(S * S, 1);
    z->VegetalShadowMapSizes[0] = S;
    const CVector p = vmake(0.01f, 0, 0.01f);
    struct Case {
        unsigned char byte;
        bool shaded;
    } cases[] = {{128, false}, {129, true}, {255, true}, {0, false}};
    for (const Case& c : cases) {
        std::memset(z->VegetalShadowMapData[0], c.byte, S * S);
        EXPECT_EQ(z->ShadowedByVegetals(0, p, 3.0f), c.shaded) << (int)c.byte;
        EXPECT_TRUE(z->ShadowedByVegetalsGruge(0, p, 3.0f));
    }
    // Outside the leaf box the coarse test already says no; a sun from below the point: no.
    EXPECT_FALSE(z->ShadowedByVegetals(0, vmake(5, 0, 0), 3.0f));
    EXPECT_FALSE(z->ShadowedByVegetalsGruge(0, vmake(5, 0, 0), 3.0f));
    EXPECT_FALSE(z->ShadowedByVegetalsGruge(0, vmake(0, -5, 0), 3.0f));
    params.leafSize = 0;
    EXPECT_FALSE(z->ShadowedByVegetalsGruge(0, p, 3.0f));
    EXPECT_FALSE(z->ShadowedByVegetals(1, p, 3.0f));  // no plant 1
}

TEST_F(PlantShadows, DayLightAtAPointAsksThePlantsNearIt) {
    z->CalculeBSPDayLight();
    z->ShadowMapsVegetalsInit();
    // Under the leaves (clear in the quarter of high x, low z as the decal shows), and far away.
    struct Case {
        CVector p;
        int coarse;
        bool lit;
    } cases[] = {{vmake(-1.5f, -0.01f, 1.5f), 0, false}, {vmake(1.5f, -0.01f, -1.5f), 0, true},
                 {vmake(1.5f, -0.01f, -1.5f), 1, false}, {vmake(8, -0.01f, 8), 0, true}};
    for (const Case& c : cases) {
        z->CoarseVegetalShadowTest = c.coarse;
        CVector p = c.p;
        EXPECT_EQ(z->ExteriorLighted(p), c.lit) << c.p.x << " " << c.p.z << " " << c.coarse;
    }
}

TEST(IntersectQuad, CrossingsTouchesAndEdges) {
    ZOR* z = new ZOR;
    const CVector p0 = vmake(0, 0, 0), p1 = vmake(1, 0, 0), p2 = vmake(1, 1, 0), p3 = vmake(0, 1, 0);
    // n = (0, 0, -1): the edges' ((i - start) x (end - start)) . n is >= 0 inside this winding.
    const CVector n = vmake(0, 0, -1);
    struct Case {
        CVector a, b;
        bool hit;
    } cases[] = {
        {vmake(0.5f, 0.5f, -1), vmake(0.5f, 0.5f, 1), true},
        {vmake(0.5f, 0.5f, 0), vmake(0.5f, 0.5f, 1), false},    // an end on the plane
        {vmake(0.5f, 0.5f, 1), vmake(0.5f, 0.5f, 2), false},    // both on one side
        {vmake(1, 0.5f, -1), vmake(1, 0.5f, 1), true},          // exactly on an edge
        {vmake(1.01f, 0.5f, -1), vmake(1.01f, 0.5f, 1), false}, // just outside
        {vmake(-0.5f, 0.5f, -1), vmake(1.5f, 0.5f, 1), true},   // slanted through the middle
    };
    for (const Case& c : cases) EXPECT_EQ(z->IntersectQuad(c.a, c.b, p0, p1, p2, p3, n), c.hit) << c.a.x;
    delete z;
}

TEST(VegetalBoxes, CubeAndAlphaOfAnRGBAImage) {
    std::unique_ptr<ZOR> z(new ZOR);
    CVegetal v;
    CVegetalParams params;  // levels 0: the leaves are the last level
    v.Levels[0] = Leaves(-2);
    v.Params = &params;
    v.position = vmake(1, 0, 0);
    CObject3D* c = z->CubeVegetal(&v);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(v.box_done, 0);
    EXPECT_FLOAT_EQ(c->Coo.x, 1.0f);
    EXPECT_FLOAT_EQ(c->Coo.y, -2.1f);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < c->nVertices; i++) {
        lo = std::min(lo, c->Vertices[i].Stok.x);
        hi = std::max(hi, c->Vertices[i].Stok.x);
    }
    EXPECT_NEAR(hi - lo, 6 * 1.05f, 1e-4f);
    DeleteSceneMesh(c);
    DeleteSceneMesh(v.Levels[0]);
    const char rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int w = 0, h = 0;
    unsigned char* a = shadowmapalphatexture(&w, &h, rgba, 2, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(a[0], 4);
    EXPECT_EQ(a[1], 8);
    std::free(a);
    EXPECT_EQ(shadowmapalphatexture(&w, &h, nullptr, 2, 1), nullptr);
}

}  // namespace
