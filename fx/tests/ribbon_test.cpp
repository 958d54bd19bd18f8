// Ribbons drawn on a headless window: the strip covers its quads, a zero scale pinches it, the
// effect compiles and links, and the refusals draw nothing.
#include "effects/tests/textcheck.h"
#include "fx/ribbon.h"
#include "fx/script_fx.h"
#include "render/tests/renderdevice.h"
#include "script/variable.h"

#include <vector>

namespace {

class Ribbon : public RenderDeviceTest {
protected:
    int white = 0;
    void SetUp() override {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        unsigned char px[4 * 4 * 4];
        for (unsigned char& c : px) c = 255;
        white = Render.AddTexture(4, 4, px, 4, 4, 1);
        BeginWindowFrame();
        LookAlongZ(40);
        Render.SetParams(6, 0);
    }
    void TearDown() override {
        Render.END();
        Render.FreeTexture(white);
        RenderDeviceTest::TearDown();
    }
    // Lit pixels of each column and of each row (window from the top left).
    static void profile(std::vector<int>* columns, std::vector<int>* rows) {
        const std::vector<unsigned char> px = gltest_read_rgba(0, 0, WIDTH, HEIGHT);
        columns->assign(WIDTH, 0);
        rows->assign(HEIGHT, 0);
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++)
                if (px[4 * (y * WIDTH + x)] > 0) {
                    (*columns)[x]++;
                    (*rows)[HEIGHT - 1 - y]++;
                }
    }
};

// Three points along x facing the camera: the strip spans y +- size around them.
const float POS[9] = {-8, 0, 0, 0, 0, 0, 8, 0, 0};
const float NORMS[9] = {0, 0, -1, 0, 0, -1, 0, 0, -1};

}  // namespace

TEST_F(Ribbon, EffectCompilesAndLinks) { EXPECT_EQ(CheckEffectText("ribbon", RIBBON_EFFECT), ""); }

TEST_F(Ribbon, StripCoversItsQuads) {
    EXPECT_EQ(ribbonDraw(POS, NORMS, nullptr, 3, CVector{0, 0, 0}, CVector{1, 1, 1}, CVector{0, 0, 0}, 2, white), 0);
    std::vector<int> columns, rows;
    profile(&columns, &rows);
    // 5 pixels a unit at depth 40: x from -8 to 8 is pixels 88 to 168, y from -2 to 2 is 118 to 138.
    for (int x = 90; x < 166; x++) EXPECT_NEAR(columns[x], 20, 1) << x;
    EXPECT_EQ(columns[85], 0);
    EXPECT_EQ(columns[171], 0);
    for (int y = 120; y < 136; y++) EXPECT_NEAR(rows[y], 80, 1) << y;
    EXPECT_EQ(rows[115], 0);
    EXPECT_EQ(rows[141], 0);
}

TEST_F(Ribbon, ZeroScalePinches) {
    const float scales[3] = {1, 0, 1};
    // Moved 2 along x by the placement: the pinch is at pixel 138.
    EXPECT_EQ(ribbonDraw(POS, NORMS, scales, 3, CVector{2, 0, 0}, CVector{1, 1, 1}, CVector{0, 0, 0}, 2, white), 0);
    std::vector<int> columns, rows;
    profile(&columns, &rows);
    EXPECT_LE(columns[138], 2);
    EXPECT_NEAR(columns[128], 5, 2);  // at x = 0, a quarter of the way from the pinch: a quarter of the width
}

TEST_F(Ribbon, Refusals) {
    struct Case {
        const float* pos;
        int nb;
    } cases[] = {{POS, 1}, {POS, 65}, {nullptr, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(ribbonDraw(c.pos, NORMS, nullptr, c.nb, CVector{0, 0, 0}, CVector{1, 1, 1}, CVector{0, 0, 0}, 2,
                             white),
                  -1)
            << c.nb;
    // Names that name no array of the running function.
    std::vector<Variable> a(8);
    EXPECT_EQ(script_draw_ribbons(a.data()), -1);
    std::vector<int> columns, rows;
    profile(&columns, &rows);
    for (int n : columns) ASSERT_EQ(n, 0);
}
