// Thunderbolts: the banks through the built-in entries (limits, deletes, rewrites, opacity,
// refused indices), the repeatable zigzag, and a bolt drawn across a headless window.
#include "fx/script_fx.h"
#include "fx/thunder.h"
#include "render/tests/renderdevice.h"
#include "script/variable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Call {
    std::vector<Variable> v;
    float ends[2][3];
    // Arguments in the row's order; "vector" arguments point at ends[0] and ends[1] in turn.
    Call(std::initializer_list<double> values, std::initializer_list<int> vectorAt = {}) : v(values.size()) {
        size_t i = 0;
        for (double x : values) {
            v[i].intValue = (int)x;
            v[i].floatValue = (float)x;
            i++;
        }
        int k = 0;
        for (int at : vectorAt) {
            v[at].floatData = ends[k++];
            v[at].ownsData = 0;
        }
    }
    ~Call() {
        for (Variable& x : v) x.floatData = nullptr;
    }
    Variable* operator()() { return v.data(); }
};

class Thunder : public ::testing::Test {
protected:
    void SetUp() override { ResetAllBankThunders(); }
    void TearDown() override { ResetAllBankThunders(); }
    static int add(float x) {
        Call c({0, 0, 3}, {0, 1});
        c.ends[0][0] = x;
        c.ends[0][1] = c.ends[0][2] = 0;
        c.ends[1][0] = x + 1;
        c.ends[1][1] = c.ends[1][2] = 0;
        return script_add_thunder(c());
    }
};

}  // namespace

TEST_F(Thunder, FullBankThenRefused) {
    for (int i = 0; i < THUNDER_BOLTS; i++) ASSERT_EQ(add((float)i), i);
    EXPECT_EQ(add(0), -1);
    EXPECT_EQ(script_nb_thunder(Call({})()), 512);
}

TEST_F(Thunder, DeleteSetAndAlpha) {
    for (int i = 0; i < 3; i++) add((float)i);
    EXPECT_EQ(script_del_thunder(Call({0})()), 0);
    EXPECT_EQ(script_nb_thunder(Call({})()), 2);
    Call a({0, 0}, {1});
    EXPECT_EQ(script_get_thunder_A(a()), 0);
    EXPECT_EQ(a.ends[0][0], 2.0f);  // the last bolt answers to index 0
    // Set beyond count rewrites the slot without making it live; past the bank it is refused.
    Call set({5, 0, 0, 7}, {1, 2});
    EXPECT_EQ(script_set_thunder(set()), 0);
    EXPECT_EQ(script_nb_thunder(Call({})()), 2);
    Call outside({512, 0, 0, 7}, {1, 2});
    EXPECT_EQ(script_set_thunder(outside()), -1);
    EXPECT_EQ(script_alpha_thunder(Call({1, 0.5})()), 0);
    EXPECT_EQ(script_getalpha_thunder(Call({1})()), 0.5f);
    Call again({1, 0, 0, 7}, {1, 2});
    script_set_thunder(again());
    EXPECT_EQ(script_getalpha_thunder(Call({1})()), 1.0f);
    // Indices outside the live bolts: -1, nothing changes.
    for (int n : {-1, 2, 511}) {
        EXPECT_EQ(script_del_thunder(Call({(double)n})()), -1) << n;
        EXPECT_EQ(script_alpha_thunder(Call({(double)n, 0.1})()), -1) << n;
        EXPECT_EQ(script_getalpha_thunder(Call({(double)n})()), -1.0f) << n;
        Call g({(double)n, 0}, {1});
        EXPECT_EQ(script_get_thunder_B(g()), -1) << n;
    }
    EXPECT_EQ(script_nb_thunder(Call({})()), 2);
}

TEST_F(Thunder, BanksKeepTheirBolts) {
    EXPECT_EQ(script_switch_bank_thunder(Call({3})()), 0);
    add(0);
    EXPECT_EQ(script_get_bank_thunder(Call({})()), 3);
    EXPECT_EQ(script_switch_bank_thunder(Call({0})()), 0);
    EXPECT_EQ(script_nb_thunder(Call({})()), 0);
    EXPECT_EQ(script_switch_bank_thunder(Call({16})()), -1);
    EXPECT_EQ(script_switch_bank_thunder(Call({3})()), 0);
    EXPECT_EQ(script_nb_thunder(Call({})()), 1);
    EXPECT_EQ(script_kill_thunder(Call({})()), 0);
    EXPECT_EQ(script_nb_thunder(Call({})()), 0);
}

TEST(ThunderShape, SameRandomPositionSameZigzag) {
    GenereThunderBolt();
    ThunderBoltBank& bank = BanksOfThunderBolts[0];
    const CVector A = {0, 0, 0}, B = {10, 0, 0}, axis = {0, 0, 1};
    std::vector<CVector> first, second;
    for (std::vector<CVector>* run : {&first, &second}) {
        Position_random = 100;
        ThunderBoltAnim(bank, A, B, axis);
        run->assign(TB, TB + THUNDER_POINTS);
        EXPECT_EQ(Position_random, 150);  // 25 subdivisions, two values each
    }
    for (int i = 0; i < THUNDER_POINTS; i++) {
        EXPECT_EQ(first[i].x, second[i].x);
        EXPECT_EQ(first[i].y, second[i].y);
    }
    EXPECT_EQ(first[0].x, 0.0f);
    EXPECT_EQ(first[13].x, 10.0f);
    // The jitter stays within an eighth of each split length across the bolt.
    for (const CVector& p : first) EXPECT_LT(std::fabs(p.y) + std::fabs(p.z), 2.5f);
    // Ends that coincide give points at the end, not infinities.
    ThunderBoltAnim(bank, A, A, axis);
    for (const CVector& v : ThunderBoltVertices) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
}

class ThunderDraw : public RenderDeviceTest {};

TEST_F(ThunderDraw, BoltAcrossTheWindow) {
    unsigned char px[4 * 4 * 4];
    for (unsigned char& c : px) c = 255;
    const int white = Render.AddTexture(4, 4, px, 4, 4, 1);
    GenereThunderBolt();
    ResetAllBankThunders();
    BeginWindowFrame();
    LookAlongZ(40);
    ThunderBoltBank& bank = currentThunderBank();
    ASSERT_EQ(bank.AddThunder(CVector{-16, 0, 0}, CVector{16, 0, 0}, white), 0);
    bank.bolts[0].alpha = 0.5f;
    bank.AffThunderBolts();
    Render.END();
    const std::vector<unsigned char> image = gltest_read_rgba(0, 0, WIDTH, HEIGHT);
    // Along the middle row, from the start (x = -16: pixel 48) to seven eighths of the way.
    int lit = 0, columns = 0;
    for (int x = 0; x < WIDTH; x++) {
        bool any = false;
        for (int y = HEIGHT / 2 - 12; y < HEIGHT / 2 + 12; y++) {
            const unsigned char* p = &image[4 * (y * WIDTH + x)];
            if (p[0] > 0) {
                any = true;
                lit++;
                EXPECT_NEAR(p[0], 128, 2);  // white at alpha 0.5, added to black
            }
        }
        columns += any;
    }
    EXPECT_GT(lit, 0);
    EXPECT_NEAR(columns, 0.875 * 32 * 5, 12);
    ResetAllBankThunders();
    Render.FreeTexture(white);
}
