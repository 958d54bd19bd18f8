// Quick balls: the store and its limit, the resets and settings through the built-in entries,
// and the generated splat texture.
#include "fx/quickballs.h"
#include "fx/script_fx.h"
#include "render/3d_api_base.h"
#include "render/tests/renderdevice.h"
#include "script/variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

Variable* args(std::vector<Variable>& v, std::initializer_list<double> values) {
    v.assign(values.size(), Variable());
    size_t i = 0;
    for (double x : values) {
        v[i].intValue = (int)x;
        v[i].floatValue = (float)x;
        i++;
    }
    return v.data();
}

}  // namespace

TEST(QuickBalls, StoreLimitAndResets) {
    std::vector<Variable> a;
    EXPECT_EQ(script_reset_quickball(args(a, {})), 0);
    EXPECT_EQ(CST_QUICKBALLS.x, 0.0075f);
    EXPECT_EQ(CST_QUICKBALLS.y, 0.35f);
    for (int i = 0; i < QUICKBALLS_MAX; i++) ASSERT_EQ(quickballAdd((float)(i % 100), -(float)(i / 100), 3, 1), 0);
    EXPECT_EQ(script_add_quickball(args(a, {1, 2, 3, 4})), -1);  // the 65,537th
    EXPECT_EQ(nQuickBalls, QUICKBALLS_MAX);
    EXPECT_EQ(QB_VolumMax.x, 99.0f);
    EXPECT_EQ(QB_VolumMin.y, -655.0f);
    // The extra reset keeps the volume; the full one clears it.
    EXPECT_EQ(script_resetextra_quickball(args(a, {2})), 0);
    EXPECT_EQ(nQuickBalls, 0);
    EXPECT_EQ(CST_QUICKBALLS.z, 2.0f);
    EXPECT_EQ(QB_VolumMin.y, -655.0f);
    float p[3] = {5, 6, 7};
    args(a, {0, 9});
    a[0].floatData = p;
    a[0].ownsData = 0;
    EXPECT_EQ(script_addV_quickball(a.data()), 0);
    a[0].floatData = nullptr;
    EXPECT_EQ(QuickBalls[0][2], 7.0f);
    EXPECT_EQ(QuickBalls[0][3], 9.0f);
    script_reset_quickball(args(a, {}));
    EXPECT_EQ(QB_VolumMin.x, 100000.0f);
    EXPECT_EQ(script_add_quickball(args(a, {1, 2, 3, 4})), 0);
    EXPECT_EQ(QB_VolumMin.x, 1.0f);
    EXPECT_EQ(QB_VolumMax.z, 3.0f);
}

TEST(QuickBalls, Settings) {
    std::vector<Variable> a;
    struct Case {
        int onoff;
        unsigned char on;
    } cases[] = {{1, 1}, {2, 0}, {0, 0}};
    for (const Case& c : cases) {
        script_draw_quickball_set_param(args(a, {(double)c.onoff}));
        EXPECT_EQ(QUICKBALLS_DrawSilhouette, c.on);
        script_draw_quickball_zfight(args(a, {(double)c.onoff}));
        EXPECT_EQ(ENVIRONMENT_QUICKBALLS, c.on);
    }
    script_setparamsextra_quickball(args(a, {0.01, 0.5, 3}));
    EXPECT_EQ(CST_QUICKBALLS.z, 3.0f);
    script_setparams_quickball(args(a, {0.02, 0.25}));
    EXPECT_EQ(CST_QUICKBALLS.x, 0.02f);
    EXPECT_EQ(CST_QUICKBALLS.z, 0.0f);
    script_draw_quickball_setparams(args(a, {0.5, 0.75}));
    EXPECT_EQ(QUICKBALLS_f, 0.5f);
    EXPECT_EQ(QUICKBALLS_a, 0.75f);
    script_setscale_quickball(args(a, {2}));
    EXPECT_EQ(SCALE_QUICKBALLS, 2.0f);
    script_setex_quickballs(args(a, {12}));
    EXPECT_EQ(texture_sprite_quickballs, 12);
    script_draw_quickball_setdiff(args(a, {5}));
    EXPECT_EQ(DiffuseQuickBalls, 5);
    script_setex_quickballs(args(a, {-1}));
    script_setscale_quickball(args(a, {1}));
    script_draw_quickball_setparams(args(a, {0.15, 1}));
    script_draw_quickball_set_param(args(a, {1}));
    script_draw_quickball_setdiff(args(a, {0}));
}

TEST(QuickBalls, SplatValues) {
    std::vector<unsigned char> px(512 * 512 * 4);
    quickballSplat(px.data());
    auto at = [&](int i, int j) { return &px[4 * (j * 512 + i)]; };
    EXPECT_EQ(at(255, 255)[0], 255);
    EXPECT_EQ(at(255, 255)[2], 255);
    int far = 0;
    for (int j = 0; j < 512; j++)
        for (int i = 0; i < 512; i++) {
            const unsigned char* p = at(i, j);
            EXPECT_EQ(p[3], 255);
            if (std::hypot(i - 255, j - 255) >= 255) {
                far++;
                EXPECT_EQ(p[0], 0) << i << " " << j;
            }
        }
    EXPECT_GT(far, 0);
    // Half way out: 1 - sin(pi / 4), cubed.
    const float f = 1.0f - std::sin(0.5f * 1.5707964f);
    EXPECT_NEAR(at(255 + 128, 255)[0], 255 * f * f * f, 1.5);
}

class QuickBallTexture : public RenderDeviceTest {};

// A scene change empties the texture container: the splat is made again.
TEST_F(QuickBallTexture, ComesBackWhenGone) {
    Render.FreeTexture(QUICKBALLS_SPLAT);
    UPDATE_QUICKBALLS();
    EXPECT_TRUE(Render.IsActiveTexture(QUICKBALLS_SPLAT));
    EXPECT_EQ(Render.GetWidthTexture(QUICKBALLS_SPLAT), 512);
    Render.FreeTexture(QUICKBALLS_SPLAT);
}
