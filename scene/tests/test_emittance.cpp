// Emittance of world objects with light-emitting textures: the texel the way towards the day light
// crosses, black elsewhere; emittance in the day-light slot of a lightmap; the random occlusion
// grid; modulo.
#include <gtest/gtest.h>

#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace levels;

namespace {

TEST(Modulo, WrapsIntoZeroToBMinusOne) {
    struct Case {
        int a, b, r;
    } cases[] = {{-3, 4, 1}, {-4, 4, 0}, {7, 4, 3}, {0, 4, 0}, {-1, 1, 0}, {-129, 128, 127}, {5, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(modulo(c.a, c.b), c.r) << c.a << " mod " << c.b;
}

// A 2 x 2 quad at height y (faces towards +y, down), mapped u = x / 2, v = z / 2, texture 0.
CObject3D* Lamp(float y) {
    std::vector<Tri> t;
    Quad(t, vmake(0, y, 0), vmake(2, y, 0), vmake(2, y, 2), vmake(0, y, 2), vmake(0, 1, 0));
    CObject3D* o = Mesh(t, vmake(1, y, 1), 2);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector p = vadd(o->Vertices[i].Stok, o->Coo);
        o->Vertices[i].Map.Init(p.x / 2, p.z / 2);
    }
    return o;
}

// Texture slot 0: 2 x 2 texels (10, 20, 30), (40, 50, 60) / (70, 80, 90), (100, 110, 120).
void EmittingTexture(ZOR& z, int kind) {
    InfoTexture& t = z.Textures[0];
    t.used = 1;
    t.kind = kind;
    t.width = t.height = 2;
    t.pixels = (unsigned char*)std::malloc(16);
    const unsigned char px[16] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};
    std::memcpy(t.pixels, px, 16);
}

struct Emittance : ::testing::Test {
    std::unique_ptr<ZOR> z{new ZOR};
    void TearDown() override { z->Clean(); }
};

TEST_F(Emittance, TheTexelWhereTheWayToTheDayLightCrosses) {
    EmittingTexture(*z, 2);
    const int lamp = AddWorld(*z, Lamp(-2));
    CObject3D* o = z->WorldObjects[lamp];
    o->Calculate();
    z->DaylightPosition = vmake(0, 1, 0);  // travelling down: it comes from above (-y)
    EXPECT_EQ(z->DetectFacesEmitances(o), 0);
    struct Case {
        CVector p;
        float r, g, b;
    } cases[] = {
        {vmake(0.5f, 0, 0.5f), 10, 20, 30}, {vmake(1.5f, 0, 0.5f), 40, 50, 60},
        {vmake(0.5f, 0, 1.5f), 70, 80, 90}, {vmake(1.5f, 0, 1.5f), 100, 110, 120},
        {vmake(5, 0, 5), 0, 0, 0},  // the way up misses the lamp
        {vmake(0.5f, -3, 0.5f), 0, 0, 0},  // above the lamp
    };
    for (const Case& c : cases) {
        float r = -1, g = -1, b = -1;
        z->CalcLightingEmitance(o, c.p, &r, &g, &b);
        EXPECT_FLOAT_EQ(r, c.r / 255.0f) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_FLOAT_EQ(g, c.g / 255.0f);
        EXPECT_FLOAT_EQ(b, c.b / 255.0f);
    }
    // A plain texture emits nothing.
    z->Textures[0].kind = 0;
    EXPECT_EQ(z->DetectFacesEmitances(o), -1);
    float r = -1, g = -1, b = -1;
    z->CalcLightingEmitance(o, vmake(0.5f, 0, 0.5f), &r, &g, &b);
    EXPECT_EQ(r + g + b, 0.0f);
}

TEST_F(Emittance, RandomGridFollowsItsSeed) {
    z->RandomShadows();
    ASSERT_NE(z->RandomShadowTable, nullptr);
    int occluding = 0;
    for (int i = 0; i < 128 * 128; i++) {
        ASSERT_TRUE(z->RandomShadowTable[i] == 0 || z->RandomShadowTable[i] == 700);
        occluding += z->RandomShadowTable[i] == 700;
    }
    // 61.9 % by the draw, half the rest by parity: about 81 %.
    EXPECT_NEAR(occluding / 16384.0, 0.81, 0.02);
    const int* first = z->RandomShadowTable;
    z->RandomShadows();  // built once
    EXPECT_EQ(z->RandomShadowTable, first);
    std::unique_ptr<ZOR> same(new ZOR), other(new ZOR);
    other->RandomShadowSeed = 2;
    same->RandomShadows();
    other->RandomShadows();
    EXPECT_EQ(std::memcmp(same->RandomShadowTable, first, 128 * 128 * sizeof(int)), 0);
    EXPECT_NE(std::memcmp(other->RandomShadowTable, first, 128 * 128 * sizeof(int)), 0);
}

struct EmittanceOnDevice : SceneOnDevice {
    void SetUp() override {
        SceneOnDevice::SetUp();
        if (HasFatalFailure()) return;
        Render.States.set(86, 1);
    }
    void TearDown() override {
        Render.ReleaseLightmaps();
        SceneOnDevice::TearDown();
    }
};

// An exterior floor under the lamp, its day-light slot in shadowed mode: the lamp's texel
// replaces the day light's colour over the ambient 0.1 (25).
TEST_F(EmittanceOnDevice, TheLampsTexelReplacesTheDayLight) {
    EmittingTexture(*z, 2);
    z->DaylightPosition = vmake(0, 1, 0);
    z->LightmapSize = 2;
    z->LightmapResolutionMode = 2;
    std::vector<Tri> t;
    Quad(t, vmake(0.25f, 0, 0.25f), vmake(0.75f, 0, 0.25f), vmake(0.75f, 0, 0.75f), vmake(0.25f, 0, 0.75f), vmake(0, 1, 0));
    const int floor = AddWorld(*z, Mesh(t, vmake(0.5f, 0, 0.5f), 2));
    const int lamp = AddWorld(*z, Lamp(-2));
    z->WorldSmoothing[floor] = 0;
    z->WorldObjects[lamp]->Emitting = 1;
    for (int& s : z->WorldObjects[floor]->LightSlots) s = -1;
    z->WorldObjects[floor]->LightSlots[0] = -666;
    for (int i = 0; i < z->NbWorldObjects; i++) z->WorldObjects[i]->Calculate();
    z->InitLightmaps();
    z->CreateLightmapWorldObject(floor);
    const int b = z->WorldObjects[floor]->Faces[0].nL;
    ASSERT_EQ(b, 8);
    const unsigned char* page = Render.LightmapList->Get(b)->Backup;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page[0], 35);   // 0.1 + 10 / 255
    EXPECT_EQ(page[1], 45);
    EXPECT_EQ(page[2], 55);
    // Serially and on workers that all sample the lamp at once, with the occlusion grid on: the
    // same pages.
    z->RandomShadowGrid = 1;
    std::vector<std::vector<unsigned char>> runs[2];
    for (int r = 0; r < 2; r++) {
        ASSERT_TRUE(z->CalculateLightmaps(r == 0 ? 0 : 4));
        for (int n = 8; n < Render.LightmapList->count; n++) {
            const CLightmap* l = Render.LightmapList->Get(n);
            const int w = l->Width * SIZE_LIGHTMAPS / 4;
            runs[r].emplace_back(l->Backup, l->Backup + (size_t)w * w * 4);
        }
    }
    EXPECT_EQ(runs[0].size(), 8u);  // the floor's one chart
    EXPECT_TRUE(runs[0] == runs[1]);
    EXPECT_NE(z->RandomShadowTable, nullptr);
}

}  // namespace
