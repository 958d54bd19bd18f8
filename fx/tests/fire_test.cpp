// Fire motion: the quick sine, one step with and without time, and the slowing rise.
#include "fx/fire.h"
#include "fx/script_fx.h"
#include "script/variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(FireMotion, QuickSine) {
    const float xs[] = {0.0f, 0.25f, 0.5f, 1.0f, 1.5f, -0.5f, 2.25f, 7.75f};
    for (float x : xs) EXPECT_NEAR(fastSinTurns(x), std::sin(3.14159265 * x), 0.06) << x;
    EXPECT_EQ(fastSinTurns(0.5f), 1.2732395f * 1.5707964f - 0.4052847f * 1.5707964f * 1.5707964f);
    EXPECT_EQ(fastSinTurns(NAN), 0.0f);
}

TEST(FireMotion, Steps) {
    struct Case {
        float t, DT;
        bool yMoves, xFlickers, shrinks;
    } cases[] = {
        {0.3f, 0, false, true, false},  // DT 0: y and the radius stay, x and z still flicker
        {2.0f, 1, true, false, false},  // a whole t: no flicker on x, no shrinking
        {0.3f, 1, true, true, true},
    };
    for (const Case& c : cases) {
        CVector p = {1, 0.3f, 2}, v = {0, 0, 0};
        const float R = fireCalculate(p, v, 4, c.t, c.DT);
        EXPECT_EQ(p.y != 0.3f, c.yMoves) << c.t << " " << c.DT;
        EXPECT_EQ(p.x != 1.0f, c.xFlickers) << c.t << " " << c.DT;
        EXPECT_EQ(R < 4.0f, c.shrinks) << c.t << " " << c.DT;
        EXPECT_NE(p.z, 2.0f);
    }
}

TEST(FireMotion, BasicSlowsTheRiseThroughTheEntry) {
    float p[3] = {0, 0, 0}, v[3] = {0, -1, 0};
    std::vector<Variable> a(5);
    a[0].floatData = p;
    a[1].floatData = v;
    a[0].ownsData = a[1].ownsData = 0;
    a[2].floatValue = 2;
    a[3].floatValue = 0.5f;
    a[4].floatValue = 1;
    script_calc_fire_basic(a.data());
    const float R = script_calc_fire_basic(a.data());
    EXPECT_FLOAT_EQ(v[1], -1.01f);
    EXPECT_FLOAT_EQ(R, 2.0f - 0.005f * std::fabs(fastSinTurns(0.5f)));
    EXPECT_LT(p[1], 0.0f);
    a[0].floatData = a[1].floatData = nullptr;
}
