// Transparency tests of mapped triangles against a plain scan of the texels each covers.
#include "textures/alphatests.h"

#include "fixtures.h"

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>

namespace {

CVector2 uv(float u, float v)
{
    CVector2 m;
    m.Init(u, v);
    return m;
}

// The covered texels by the coverage rule written out directly: every texel (x, row) whose
// column lies in [start, end) of its row, rows enumerated one by one, as a set.
std::set<std::pair<int, int>> Covered(int w, int h, CVector2 a, CVector2 b, CVector2 c)
{
    struct P {
        long long x, y;
    } p[3];
    const CVector2* in[3] = {&a, &b, &c};
    for (int k = 0; k < 3; k++) p[k] = {(long long)(UNMOD(in[k]->x) * w), (long long)(UNMOD(in[k]->y) * h)};
    for (int i = 0; i < 3; i++)
        for (int j = i + 1; j < 3; j++)
            if (p[j].y < p[i].y) std::swap(p[i], p[j]);
    auto at = [](P s, P e, long long y) { return e.y == s.y ? s.x : s.x + (y - s.y) * (e.x - s.x) / (e.y - s.y); };
    std::set<std::pair<int, int>> out;
    for (long long y = p[0].y; y < p[2].y; y++) {
        long long x0 = at(p[0], p[2], y), x1 = y < p[1].y ? at(p[0], p[1], y) : at(p[1], p[2], y);
        if (x0 > x1) std::swap(x0, x1);
        long long start = ((x0 % w) + w) % w, end = ((x1 % w) + w) % w;
        if (end < start) end += w;
        start = std::min<long long>(std::max<long long>(start, 0), w);
        end = std::min<long long>(std::max<long long>(end, 0), w);
        for (long long x = start; x < end; x++) out.insert({(int)x, (int)(((y % h) + h) % h)});
    }
    return out;
}

class AlphaTests : public ::testing::Test {
protected:
    void TearDown() override { EmptySlots(); }
};

TEST(Unmod, WrapsIntoTheUnitSquare)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float in, out;
    } cases[] = {{2.25f, 0.25f}, {-0.25f, 0.75f}, {-1.25f, 0.75f}, {0.0f, 1.0f}, {-3.0f, 1.0f}, {3.0f, 0.0f},
                 {nan, 0.0f},    {0.5f, 0.5f}};
    for (const auto& k : cases) EXPECT_FLOAT_EQ(UNMOD(k.in), k.out) << k.in;
    EXPECT_TRUE(nanish(nan));
    EXPECT_FALSE(nanish(std::numeric_limits<float>::infinity()));
    const CVector2 m = modUN(uv(-0.25f, 1.5f));
    EXPECT_FLOAT_EQ(m.x, 0.75f);
    EXPECT_FLOAT_EQ(m.y, 0.5f);
}

// Random triangles over the cut-out logo, wrapping ones included: the three tests agree with
// the texels the plain scan finds.
TEST_F(AlphaTests, AgreeWithAScanOfTheCoveredTexelsOnACutOut)
{
    const Picture logo = Magick("logo: -resize 25% -transparent white");
    ASSERT_GT(logo.width, 0);
    SetSlot(3, logo);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-1.5f, 2.5f), near(-0.15f, 0.15f);
    int transparentSome = 0, fullClear = 0;
    for (int k = 0; k < 400; k++) {
        CVector2 a = uv(coord(rng), coord(rng));
        // Mostly small triangles, so some fall wholly on the cut-out or wholly on the picture.
        CVector2 b = k % 2 ? uv(a.x + near(rng), a.y + near(rng)) : uv(coord(rng), coord(rng));
        CVector2 c = k % 2 ? uv(a.x + near(rng), a.y + near(rng)) : uv(coord(rng), coord(rng));
        const auto texels = Covered(logo.width, logo.height, a, b, c);
        int clear = 0, over16 = 0;
        for (const auto& t : texels) {
            const int alpha = logo.at(t.first, t.second)[3];
            clear += alpha < 16;
            over16 += alpha > 16;
        }
        EXPECT_EQ(AlphaTest(3, a, b, c), clear > 0) << k;
        EXPECT_EQ(AlphaFullTest(3, a, b, c), over16 == 0) << k;
        for (float ratio : {0.1f, 0.5f, 0.9f})
            EXPECT_EQ(AlphaTest(3, a, b, c, ratio), !texels.empty() && (float)texels.size() * ratio < (float)clear)
                << k << " " << ratio;
        transparentSome += clear > 0;
        fullClear += !texels.empty() && over16 == 0;
    }
    // The sample reaches every kind of answer.
    EXPECT_GT(transparentSome, 20);
    EXPECT_GT(fullClear, 5);
}

TEST_F(AlphaTests, EdgeCasesOfTheCoverageAndTheThresholds)
{
    const struct {
        const char* name;
        unsigned alpha;
        bool some, full;
    } plain[] = {{"opaque", 255, false, false}, {"alpha 16", 16, false, true}, {"clear", 0, true, true}};
    CVector2 a = uv(0.1f, 0.1f), b = uv(0.9f, 0.2f), c = uv(0.3f, 0.9f);
    for (const auto& k : plain) {
        SetSlot(0, Plain(32, 32, 10, 20, 30, k.alpha));
        EXPECT_EQ(AlphaTest(0, a, b, c), k.some) << k.name;
        EXPECT_EQ(AlphaTest(0, a, b, c, 0.5f), k.some) << k.name;
        EXPECT_EQ(AlphaFullTest(0, a, b, c), k.full) << k.name;
    }
    // Three points on one texel row cover nothing.
    SetSlot(0, Plain(32, 32, 0, 0, 0, 0));
    CVector2 r0 = uv(0.1f, 0.5f), r1 = uv(0.5f, 0.51f), r2 = uv(0.9f, 0.505f);
    EXPECT_FALSE(AlphaTest(0, r0, r1, r2));
    EXPECT_FALSE(AlphaTest(0, r0, r1, r2, 0.0f));
    EXPECT_TRUE(AlphaFullTest(0, r0, r1, r2));
    // Left half clear, right half opaque; a triangle with its apex on the middle column covers
    // about as many texels on each side: the ratio test holds for 0.4 and fails for 0.6.
    Picture half = Plain(32, 32, 0, 0, 0, 255);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 16; x++) half.rgba[4 * (y * 32 + x) + 3] = 0;
    SetSlot(0, half);
    CVector2 d0 = uv(0.5f, 0.1f), d1 = uv(0.1f, 0.9f), d2 = uv(0.9f, 0.9f);
    EXPECT_TRUE(AlphaTest(0, d0, d1, d2, 0.4f));
    EXPECT_FALSE(AlphaTest(0, d0, d1, d2, 0.6f));
    // Free and out-of-range slots.
    for (int n : {5, -1, SCENE_TEXTURES}) {
        EXPECT_FALSE(AlphaTest(n, a, b, c)) << n;
        EXPECT_FALSE(AlphaTest(n, a, b, c, 0.0f)) << n;
        EXPECT_TRUE(AlphaFullTest(n, a, b, c)) << n;
    }
}

}  // namespace
