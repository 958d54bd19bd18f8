// The sun sprite drawn over a black frame (pixels read back): where and how large it is, its
// alpha from the way the camera looks, the reflection's white quads, and a sun behind the camera.
#include "scene/tests/scenedevice.h"

#include <algorithm>
#include <vector>

namespace {

struct SunSprite : SceneOnDevice {
    void SetUp() override {
        SceneOnDevice::SetUp();
        if (HasFatalFailure()) return;
        std::vector<unsigned char> white(8 * 8 * 4, 255);
        Render.CreateTexture(1022, 8, 8, white.data(), 8, 8, 1);
        z->SceneCamera = vmake(0, 0, 0);
        z->DaylightColor[0] = 1;
        z->DaylightColor[1] = 0.5f;
        z->DaylightColor[2] = 0;
        z->DaylightScale = 0.005f;
        z->InverseCulling = 0;
    }

    // The frame looking along +z with the sun travelling along `sun`: the green channel (the
    // sprite's colour has half green, so one sprite does not saturate it).
    std::vector<unsigned char> Frame(CVector sun) {
        z->DaylightPosition = sun;
        z->DaylightPosition.Normalise();
        BeginView(vmake(0, 0, 0), vmake(0, 0, 1), 200.0f, 0.5f, 1000.0f, 0.0f);
        z->DrawDayLight();
        Render.END();
        std::vector<unsigned char> px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT), red;
        for (size_t i = 0; i < px.size(); i += 4) red.push_back(px[i + 1]);
        return red;
    }
    // Lit pixels of the middle row, and the brightest.
    static int Width(const std::vector<unsigned char>& red, int* peak) {
        int n = 0;
        *peak = 0;
        for (int x = 0; x < GLTest::WIDTH; x++) {
            const unsigned char v = red[(GLTest::HEIGHT / 2) * GLTest::WIDTH + x];
            n += v > 0;
            *peak = std::max(*peak, (int)v);
        }
        return n;
    }
};

TEST_F(SunSprite, SizeFollowsTheScaleAndTheReflectionDrawsOnlyTheFarSprite) {
    // Sun straight ahead: near sprite of half size 0.005 x 16 x 200 / (5 x 256 / 1920) = 24.
    int peak = 0;
    struct Case {
        float scale;
        int inverse;
        int width;  // of the widest quad
    } cases[] = {{0.005f, 0, 48}, {0.01f, 0, 96}, {0.005f, 1, 19}};
    for (const Case& c : cases) {
        z->DaylightScale = c.scale;
        z->InverseCulling = c.inverse;
        const int w = Width(Frame(vmake(0, 0, -1)), &peak);
        EXPECT_NEAR(w, c.width, 2) << c.scale << " " << c.inverse;
        EXPECT_GT(peak, 200);
    }
}

TEST_F(SunSprite, AlphaFromTheViewAndNothingBehindTheCamera) {
    // Sun straight ahead (alpha 1) and off to the side (alpha 1 / sqrt(1.25)): the brightest
    // pixel of each frame, where the far and the near sprite add up.
    struct Case {
        CVector sun;
        int peak;
    } cases[] = {{vmake(0, 0, -1), 255}, {vmake(0.5f, 0, -1), 228}, {vmake(0, 0, 1), 0}};
    for (const Case& c : cases) {
        const std::vector<unsigned char> g = Frame(c.sun);
        EXPECT_NEAR(*std::max_element(g.begin(), g.end()), c.peak, 3) << c.sun.x;
    }
    // Sun behind the camera: nothing drawn, the depth test back on.
    EXPECT_EQ(Render.DepthTestOn, 1);
}

}  // namespace
