// Plant coverage maps, plants built from primitives: map sizes by quality and size, the world
// box, the leaves seen from above through their alpha texture (a hole where the texture is
// clear, full coverage with no texture), and the whole plant seen from the sun stored turned.
#include <gtest/gtest.h>

#include "scene/tests/levels.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

#include <cstdlib>
#include <memory>

using namespace levels;

namespace {

TEST(VegetalMaps, SizeFollowsQualityAndPlantSize) {
    struct Case {
        int quality;
        float size;
        int side;
    } cases[] = {{-1, 3.0f, 16}, {-1, 5, 32}, {0, 3.0f, 32}, {0, 5, 64}, {1, 3.0f, 64},
                 {1, 5, 128}, {7, 5, 64}, {7, 1, 64}, {2, 5, 64}};
    for (const Case& c : cases) EXPECT_EQ(VegetalShadowMapSize(c.quality, c.size), c.side) << c.quality << " " << c.size;
}

// A horizontal leaf square of side 2 at height y (centred on x, z = 0), mapped 0..1 over it.
CObject3D* Leaves(float y) {
    std::vector<Tri> t;
    Quad(t, vmake(-1, y, -1), vmake(1, y, -1), vmake(1, y, 1), vmake(-1, y, 1), vmake(0, -1, 0));
    CObject3D* o = Mesh(t, vmake(0, 0, 0), 0);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init((o->Vertices[i].Stok.x + 1) / 2, (o->Vertices[i].Stok.z + 1) / 2);
    return o;
}

// A thin vertical trunk from y = 0 up to y = -2 (y down).
CObject3D* Trunk() {
    std::vector<Tri> t;
    Quad(t, vmake(-0.1f, 0, 0), vmake(0.1f, 0, 0), vmake(0.1f, -2, 0), vmake(-0.1f, -2, 0), vmake(0, 0, -1));
    return Mesh(t, vmake(0, 0, 0), 0);
}

struct Plant : ::testing::Test {
    std::unique_ptr<ZOR> z{new ZOR};
    CVegetal v;
    CVegetalParams params;
    void SetUp() override {
        v.Levels[0] = Trunk();
        v.Levels[1] = Leaves(-2);
        v.Textures[0] = 3;
        v.Textures[1] = 4;
        params.levels = 1;
        params.leafSize = 1;
        v.Params = &params;
        v.position = vmake(10, 0, 20);
        z->Vegetals[0][0] = &v;
        z->NbVegetals = 1;
    }
    void TearDown() override {
        for (CObject3D*& o : v.Levels) DeleteSceneMesh(o);
        z->Vegetals[0][0] = nullptr;
        z->NbVegetals = 0;
    }
};

TEST_F(Plant, WorldBoxScalesTheLevelsAroundThePosition) {
    EXPECT_EQ(z->BoxVegetal(&v), 1);
    EXPECT_EQ(v.box_done, 1);
    EXPECT_FLOAT_EQ(v.box_min.x, 10 - 1.5f);
    EXPECT_FLOAT_EQ(v.box_max.x, 10 + 1.5f);
    EXPECT_FLOAT_EQ(v.box_min.y, -3.0f);
    EXPECT_FLOAT_EQ(v.box_max.y, 0.0f);
    EXPECT_FLOAT_EQ(v.box_centre.z, 20.0f);
}

TEST_F(Plant, LeavesFromAboveThroughTheirAlpha) {
    z->VegetalShadowMode = 0;
    const unsigned char alpha[4] = {0, 255, 255, 255};  // clear in the (low u, low v) quarter
    struct Case {
        const unsigned char* alpha;
        int covered;  // of 16 x 16
    } cases[] = {{alpha, 16 * 16 * 3 / 4}, {nullptr, 16 * 16}};
    for (const Case& c : cases) {
        unsigned char* map = z->PrecalcShadowMapVegetal(0, 16, 16, c.alpha, 2, 2);
        ASSERT_NE(map, nullptr);
        int covered = 0;
        for (int i = 0; i < 256; i++) covered += map[i] == 255;
        EXPECT_EQ(covered, c.covered);
        if (c.alpha) {
            EXPECT_EQ(map[0], 0);         // screen x from x, screen y from z: the clear quarter
            EXPECT_EQ(map[15 * 16 + 15], 255);
        }
        std::free(map);
    }
    EXPECT_EQ(z->PrecalcShadowMapVegetal(1, 16, 16, nullptr, 0, 0), nullptr);  // no plant 1
    EXPECT_EQ(z->PrecalcShadowMapVegetal(0, 0, 16, nullptr, 0, 0), nullptr);
}

TEST_F(Plant, WholePlantFromTheSunIsStoredTurned) {
    z->VegetalShadowMode = 666;
    z->DaylightPosition = vmake(0.3f, 1, 0.2f);
    z->DaylightPosition.Normalise();
    unsigned char* map = z->PrecalcShadowMapVegetal(0, 32, 32, nullptr, 0, 0);
    ASSERT_NE(map, nullptr);
    int covered = 0;
    for (int i = 0; i < 32 * 32; i++) covered += map[i] != 0;
    EXPECT_GT(covered, 32 * 32 / 4);
    std::free(map);
    // An oblong map: every render texel lands inside the turned buffer.
    map = z->PrecalcShadowMapVegetal(0, 8, 32, nullptr, 0, 0);
    ASSERT_NE(map, nullptr);
    std::free(map);
}

}  // namespace
