// Cloud layers: puffs only where the map is bright, none for a map without a bright pixel, an
// unreadable or wrong-sized map or a name leaving the folder, and the system stored and baked.
#include "core/random.h"
#include "fx/clouds.h"
#include "fx/particleengine.h"
#include "image/image.h"
#include "image/png.h"
#include "render/tests/renderdevice.h"
#include "scene/scriptpaths.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

TEST(CloudPuffs, OnlyWhereTheMapIsBright) {
    std::vector<unsigned char> map(CLOUD_MAP * CLOUD_MAP, 0);
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) map[j * CLOUD_MAP + i] = 240;  // the corner at column 0, row 0
    initrandom();
    particules s(CLOUD_PUFFS);
    cloudPuffs(s, map.data(), 3, 100, -50);
    // All puffs get placed although just 16 map pixels are bright, so a dark spot does not use up
    // a puff.
    ASSERT_EQ(s.count, CLOUD_PUFFS);
    for (int i = 0; i < s.count; i++) {
        const particule& p = s.items[i];
        // The first columns and rows of the map land at the high end of x and z.
        EXPECT_GT(p.pos.x, 768.0f);
        EXPECT_GT(p.pos.z, 768.0f);
        EXPECT_EQ(p.pos.y, -50.0f);
        EXPECT_EQ(p.kind, 5);
        EXPECT_FLOAT_EQ(p.color.x, 240.0f / 256.0f);
        EXPECT_FLOAT_EQ(p.size, 14.0f);
    }
    particules dark(CLOUD_PUFFS);
    // A map of 230 throughout yields nothing while 240 was accepted, which pins the brightness
    // limit between the two.
    std::fill(map.begin(), map.end(), 230);
    cloudPuffs(dark, map.data(), 3, 100, -50);
    EXPECT_EQ(dark.count, 0);
}

class CloudLayer : public RenderDeviceTest {
protected:
    void TearDown() override {
        // Systems can hold vertex buffers, so they are released while the render device still
        // exists.
        freeAllParticleBanks();
        FreeEffectForParticules();
        RenderDeviceTest::TearDown();
    }
};

TEST_F(CloudLayer, FromAMapFile) {
    SetEffectForParticules();
    std::vector<unsigned char> rgba(4 * 256 * 256, 0);
    for (int i = 0; i < 256 * 256; i++) rgba[4 * i + 3] = 255;
    // 256 is not a multiple of 7, so the bright columns shift from row to row.
    for (int i = 0; i < 256 * 256; i += 7) rgba[4 * i] = 255;  // bright pixels scattered
    IMAGE_DATAS image = {rgba.data(), 256, 256, 0, 0};
    QUICKSAVE_PNG("clouds.png", &image, 0);
    // Every pixel is bright here, so only the wrong size can explain zero puffs.
    std::vector<unsigned char> small(4 * 16 * 16, 255);
    IMAGE_DATAS wrong = {small.data(), 16, 16, 0, 0};
    QUICKSAVE_PNG("small.png", &wrong, 0);
    struct Case {
        const char* name;
        int puffs;
    } cases[] = {{"clouds", CLOUD_PUFFS}, {"clouds.png", CLOUD_PUFFS}, {"missing", 0}, {"small", 0},
                 {"../clouds", 0}, {"/tmp/clouds", 0}};
    // The working folder stands for the script's.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    SCRIPT_RUN_FOLDER = cwd;
    for (const Case& c : cases) {
        // Slot 4 is reused by each case, so a failed load must replace the earlier puffs with an
        // empty system and still report success.
        ASSERT_TRUE(createClouds(4, c.name, 7, 10, 0)) << c.name;
        particules* s = particleSystem(4);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->count, c.puffs) << c.name;
        EXPECT_EQ(s->secondPass, 1);
        EXPECT_EQ(s->staticVB != nullptr, c.puffs > 0) << c.name;
    }
    // Slot 128 is out of range, the one kind of failure reported as false.
    EXPECT_FALSE(createClouds(128, "clouds", 7, 10, 0));
    SCRIPT_RUN_FOLDER.clear();
}
