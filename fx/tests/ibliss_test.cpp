// Metaball flow fields through the built-in entries: slots, the filled grid, one step, the wrap,
// and the refusals.
#include "core/random.h"
#include "fx/ibliss.h"
#include "fx/script_fx.h"
#include "script/variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Call {
    std::vector<Variable> v;
    float p[3] = {0, 0, 0};
    Call(std::initializer_list<double> values, int vectorAt = -1) : v(values.size()) {
        size_t i = 0;
        for (double x : values) {
            v[i].intValue = (int)x;
            v[i].floatValue = (float)x;
            i++;
        }
        if (vectorAt >= 0) {
            v[vectorAt].floatData = p;
            v[vectorAt].ownsData = 0;
        }
    }
    ~Call() {
        for (Variable& x : v) x.floatData = nullptr;
    }
    Variable* operator()() { return v.data(); }
};

class Flow : public ::testing::Test {
protected:
    void SetUp() override { IblissReset(); }
    void TearDown() override { IblissReset(); }
};

}  // namespace

TEST_F(Flow, SlotsAndTheFilledGrid) {
    EXPECT_EQ(script_ibliss_new(Call({0})()), 0);
    EXPECT_EQ(script_ibliss_new(Call({0})()), -1);
    EXPECT_EQ(script_ibliss_new(Call({8})()), -1);
    initrandom();
    EXPECT_EQ(script_ibliss_newwith(Call({1, 4, 10})()), 0);
    EXPECT_EQ(script_ibliss_getK(Call({1})()), 4);
    EXPECT_EQ(script_ibliss_getD(Call({1})()), 10.0f);
    WhiteMoon* w = iblissAt(1);
    for (int z = 0; z < 8; z++)
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                const CVector& p = w->at(x, y, z);
                for (float c : {p.x, p.y, p.z}) {
                    EXPECT_GE(c, -150.0f);
                    EXPECT_LE(c, 150.0f);
                }
            }
    EXPECT_EQ(pos_RAND, 3 * 512);
    // Empty slots answer 0 and change nothing; half sides outside 1..64 are refused.
    EXPECT_EQ(script_ibliss_getK(Call({5})()), 0);
    EXPECT_EQ(script_ibliss_getD(Call({-1})()), 0.0f);
    EXPECT_EQ(script_ibliss_newwith(Call({2, 65, 10})()), -1);
    EXPECT_EQ(script_ibliss_setKD(Call({1, 0, 10})()), -1);
    EXPECT_EQ(script_ibliss_getK(Call({1})()), 4);
}

TEST_F(Flow, SetGetAndRefusedPoints) {
    script_ibliss_newwith(Call({3, 2, 1})());
    Call set({3, 1, 2, 3, 0}, 4);
    set.p[0] = 7;
    set.p[1] = 8;
    set.p[2] = 9;
    EXPECT_EQ(script_ibliss_set(set()), 0);
    Call get({3, 1, 2, 3, 0}, 4);
    EXPECT_EQ(script_ibliss_get(get()), 0);
    EXPECT_EQ(get.p[2], 9.0f);
    for (auto xyz : {std::vector<double>{4, 0, 0}, {0, -1, 0}, {0, 0, 4}}) {
        Call out({3, xyz[0], xyz[1], xyz[2], 0}, 4);
        EXPECT_EQ(script_ibliss_get(out()), -1);
        EXPECT_EQ(out.p[0], 0.0f);
    }
    Call empty({4, 0, 0, 0, 0}, 4);
    EXPECT_EQ(script_ibliss_get(empty()), 0);
    Call outside({9, 0, 0, 0, 0}, 4);
    EXPECT_EQ(script_ibliss_set(outside()), -1);
    // At most 64 metaballs.
    for (int k = 0; k < IBLISS_METABALLS; k++) ASSERT_EQ(script_ibliss_add(Call({3, (double)k, 0, 0, 1})()), 0);
    EXPECT_EQ(script_ibliss_add(Call({3, 0, 0, 0, 1})()), -1);
}

TEST_F(Flow, StepsRiseWrapAndStayFinite) {
    script_ibliss_newwith(Call({0, 1, 20})());  // 2 x 2 x 2 points, extent 300
    WhiteMoon* w = iblissAt(0);
    w->at(0, 0, 0) = {10, 295, 0};
    w->at(1, 0, 0) = {1000, 0, 0};
    // No metaball and dt 0: every point rises by 10, wrapped at the box's top.
    EXPECT_EQ(script_ibliss_calc(Call({0, 3, 5, 0})()), 0);
    EXPECT_FLOAT_EQ(w->at(0, 0, 0).y, 305 - 600);
    EXPECT_FLOAT_EQ(w->at(1, 0, 0).x, 400);  // one box length taken off per step
    // A point on a metaball centre and one at the origin, axes of K 0: finite, nothing unbounded.
    script_ibliss_add(Call({0, 5, 5, 5, 100})());
    w->at(0, 1, 0) = {5, 5, 5};
    w->at(1, 1, 0) = {0, 0, 0};
    EXPECT_EQ(script_ibliss_calc(Call({0, 0, 0, 0.5})()), 0);
    for (int z = 0; z < 2; z++)
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 2; x++) {
                const CVector& p = w->at(x, y, z);
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << x << y << z;
            }
    EXPECT_EQ(script_ibliss_calc(Call({7, 1, 1, 1})()), 0);  // empty slot: nothing
    EXPECT_EQ(script_ibliss_reset(Call({})()), 0);
    EXPECT_EQ(iblissAt(0), nullptr);
}
