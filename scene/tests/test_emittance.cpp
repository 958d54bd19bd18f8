// Emittance of world objects with light-emitting textures: the texel the way towards the day light
// crosses, black elsewhere; emittance in the day-light slot of a lightmap; the random occlusion
// grid; the plant shadows traced through it, alone and in an unshadowed lightmap; modulo.
#include <gtest/gtest.h>

#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"
#include "scene/vegetal.h"
#include "scene/worldboxes.h"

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
    // Drawn on threads, each line of the shuffle from its own point of the draws: the same grids.
    // The race-checked build, where a grid takes a second, shares the lines out unevenly among
    // three and among eight.
#if defined(__SANITIZE_THREAD__)
    const std::vector<int> teams = {3, 8};
#else
    const std::vector<int> teams = {2, 3, 8};
#endif
    for (int workers : teams) {
        std::unique_ptr<ZOR> shared(new ZOR), sharedOther(new ZOR);
        sharedOther->RandomShadowSeed = 2;
        shared->RandomShadows(workers);
        sharedOther->RandomShadows(workers);
        EXPECT_EQ(std::memcmp(shared->RandomShadowTable, first, 128 * 128 * sizeof(int)), 0) << workers;
        EXPECT_EQ(std::memcmp(sharedOther->RandomShadowTable, other->RandomShadowTable, 128 * 128 * sizeof(int)), 0) << workers;
    }
}

// A plant 3 above the ground whose last level holds two leaves of four faces each (a pair of
// quads, the second pair its underside): leaf 0 over x in [-3.5, -1], z in [-3, 3]; leaf 1 has its
// first pair over x in [1, 3], z in [-3, -1] and its second over x in [1, 3], z in [1, 3]. The
// trace tests faces 4k and 4k + 1 only, so the second pair of leaf 1 casts nothing. `shift` moves
// the plant's position along x while its leaves stay where they are.
struct PlantOverGround {
    CVegetal v;
    CVegetalParams params;
    PlantOverGround(float shift) {
        std::vector<Tri> t;
        auto leaf = [&](float x0, float x1, float z0, float z1) {
            Quad(t, vmake(x0 - shift, 0, z0), vmake(x1 - shift, 0, z0), vmake(x1 - shift, 0, z1), vmake(x0 - shift, 0, z1),
                 vmake(0, 1, 0));
        };
        leaf(-3.5f, -1, -3, 3);
        leaf(-3.5f, -1, -3, 3);
        leaf(1, 3, -3, -1);
        leaf(1, 3, 1, 3);
        v.Levels[0] = Mesh(t, vmake(0, 0, 0), 0);
        params.levels = 0;
        params.leafSize = 1;
        v.Params = &params;
        v.position = vmake(shift, -3, 0);
        v.box_min = vmake(-3.5f, -3.5f, -3.5f);
        v.box_max = vmake(3.5f, -2.5f, 3.5f);
        v.box_done = 1;
    }
    ~PlantOverGround() { DeleteSceneMesh(v.Levels[0]); }
};

// Ground x, z in -4..4 at y = 0 sampled on 8 x 8 points (spacing 8 / 7), the sun straight down, the
// random grid filled with one cell value.
TEST_F(Emittance, PlantLeavesShadowTheTraceThroughOccludingCells) {
    std::vector<Tri> t;
    Quad(t, vmake(-4, 0, -4), vmake(4, 0, -4), vmake(4, 0, 4), vmake(-4, 0, 4), vmake(0, 1, 0));
    const int ground = AddWorld(*z, Mesh(t, vmake(0, 0, 0), 2));
    CObject3D* o = z->WorldObjects[ground];
    o->Calculate();
    BoxOfVertices(o, true);
    z->DaylightPosition = vmake(0, 1, 0);
    z->RandomShadowTable = new int[128 * 128];
    CMatrix M;
    M.Id();
    // Samples m, q: x = -4 + 8 m / 7, z = -4 + 8 q / 7; under the leaves' tested faces.
    auto under = [](int m, int q) { return ((m == 1 || m == 2) && q >= 1 && q <= 6) || ((m == 5 || m == 6) && (q == 1 || q == 2)); };
    struct Case {
        const char* what;
        int cell;
        float shift;     // plant position x (leaves unmoved)
        float boxShift;  // plant box moved along x
        bool shadowed;
    } cases[] = {
        {"occluding cells", 700, 0, 0, true},
        {"the least occluding cell", 351, 0, 0, true},
        {"open cells", 350, 0, 0, false},
        {"plant 19.5 beyond the box", 700, 23.5f, 0, true},
        {"plant 20 beyond the box", 700, 24, 0, false},
        {"the way misses the plant's box", 700, 0, 20, false},
    };
    for (const Case& c : cases) {
        std::fill(z->RandomShadowTable, z->RandomShadowTable + 128 * 128, c.cell);
        PlantOverGround plant(c.shift);
        plant.v.box_min.x += c.boxShift;
        plant.v.box_max.x += c.boxShift;
        z->Vegetals[0][0] = &plant.v;
        z->NbVegetals = 1;
        std::vector<int> mask(64, -1);
        z->TraceVegetalShadows(o, vmake(-4, 0, -4), vmake(8, 0, 0), vmake(0, 0, 8), M, 4, mask.data());
        for (int q = 0; q < 8; q++)
            for (int m = 0; m < 8; m++)
                EXPECT_EQ(mask[8 * q + m], c.shadowed && under(m, q) ? 0 : 255) << c.what << ": sample " << m << ", " << q;
        z->Vegetals[0][0] = nullptr;
        z->NbVegetals = 0;
    }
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
    z->WorldObjects[lamp]->Rare->Emitting = 1;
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

// Unshadowed mode with the grid on: the day light of an exterior floor's lightmap is shaded by
// the leaf over half of it (leaf 0 covers x in [-3.5, -1] of a floor x in -3..0.8, samples every
// 3.8 / 7): texels there keep the ambient base, the others get the day light too.
TEST_F(EmittanceOnDevice, PlantLeavesShadeTheDayLightOfUnshadowedLightmaps) {
    z->DaylightPosition = vmake(0, 1, 0);
    z->LightmapSize = 4;
    z->LightmapResolutionMode = 2;
    z->ShadowsInLightmap = 0;
    z->RandomShadowGrid = 1;
    z->RandomShadowTable = new int[128 * 128];
    std::fill(z->RandomShadowTable, z->RandomShadowTable + 128 * 128, 700);
    std::vector<Tri> t;
    Quad(t, vmake(-3, 0, -1), vmake(0.8f, 0, -1), vmake(0.8f, 0, 1), vmake(-3, 0, 1), vmake(0, 1, 0));
    const int floor = AddWorld(*z, Mesh(t, vmake(-1.1f, 0, 0), 2));
    CObject3D* o = z->WorldObjects[floor];
    z->WorldSmoothing[floor] = 0;
    for (int& s : o->LightSlots) s = -1;
    o->LightSlots[0] = -666;
    o->Calculate();
    BoxOfVertices(o, true);
    PlantOverGround plant(0);
    z->Vegetals[0][0] = &plant.v;
    z->NbVegetals = 1;
    z->InitLightmaps();
    z->CreateLightmapWorldObject(floor);
    z->Vegetals[0][0] = nullptr;
    z->NbVegetals = 0;
    const unsigned char* page = Render.LightmapList->Get(o->Faces[0].nL)->Backup;
    ASSERT_NE(page, nullptr);
    int shaded = 0, lit = 0;
    for (int i = 0; i < 16; i++) {
        shaded += page[4 * i] == 25;  // ambient 0.1
        lit += page[4 * i] == 255;    // 0.1 + the day light's 1
    }
    EXPECT_EQ(shaded, 8);
    EXPECT_EQ(lit, 8);
}

}  // namespace
