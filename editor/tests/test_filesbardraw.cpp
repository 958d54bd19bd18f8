// The files bar and the layer tabs drawn: no close cross with one tab, a cross on every tab with
// two to four, black only on the current tab's while the button is down over it; the plus sign
// in the new-tab square up to three tabs, none with four; while a script plays the bar slides
// out of sight in 20 frames with the mouse low and back in 10 with the mouse at the top (the
// pixels of its rows shown, then the view's); the layer tabs come in from -30 to 0 in 15 frames
// at the left edge and go out a pixel a frame; a current layer outside 0 to 3 is shown as 0; a
// new scene's four check boxes are red and a press on the third clears its bit (mask 11).
#include "core/framestate.h"
#include "core/log.h"
#include "editor/filesbar.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/objectlist.h"
#include "editor/onglet.h"
#include "gui/textpanel.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;

struct BarDrawn : GLTest {
    int keptBar = NUMBER_OF_FILESBAR, keptCurrent = NUM_SCN_ONGLETS, keptAnim = ANIM, keptSceneId = Scene.SceneId;
    int keptHeight = SIZE_FILEBAR_H, keptTmp = SIZE_FILEBAR_H_TMP, keptActive = SIZE_FILEBAR_H_TMP_ACTIVE;
    float keptAlpha = DrawAlpha, keptScroll = scrollonglet;
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        RENDERX = W;
        RENDERY = H;
        ASSERT_EQ(std::system("mkdir -p baruser/Fonts && ln -sf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "
                              "baruser/Fonts/DejaVuSans.ttf"),
                  0);
        std::snprintf(parentdir, sizeof parentdir, "%s", "baruser");
        MAIN_INIT_SCENE_TEXTURES();  // 1023 plain white
        InitFonts();
        ASSERT_GT(font.height, 0);
        NUMBER_OF_FILESBAR = 1;
        NUM_SCN_ONGLETS = 0;
        std::snprintf(ZOR_FILENAME, sizeof ZOR_FILENAME, "%s", "/games/castle.zor");
        TOGGLE_SHOWTEXTURES = TOGGLE_SHOWRIGHTWINDOW = 0;
        LEVELEDIT_TIME_DT = 1.0f;
        Bouton[0] = 0;
    }
    void TearDown() override {
        KillFonts();
        parentdir[0] = 0;
        NUMBER_OF_FILESBAR = keptBar;
        NUM_SCN_ONGLETS = keptCurrent;
        ANIM = keptAnim;
        Scene.SceneId = keptSceneId;
        SIZE_FILEBAR_H = keptHeight;
        SIZE_FILEBAR_H_TMP = keptTmp;
        SIZE_FILEBAR_H_TMP_ACTIVE = keptActive;
        DrawAlpha = keptAlpha;
        scrollonglet = keptScroll;
        GLTest::TearDown();
    }
    // One frame of the bar on a black window; the pixels read back (rows bottom-up).
    static std::vector<unsigned char> frame(int buttonDown = 0) {
        EXPECT_TRUE(Render.BEGIN());
        Render.SetParams(9, 13);
        Render.SetViewport(0, 0, W, H);
        Render.ClearVideoAndZBuffer();
        FilesBarDraw(buttonDown);
        std::vector<unsigned char> p = gltest_read_rgba(0, 0, W, H);
        Render.END();
        return p;
    }
    // Pixels of window rows 4 to `rows` - 1 from the top that are not the black clear colour (the
    // label's descenders reach the first rows below a hidden bar).
    static int lit(const std::vector<unsigned char>& p, int rows) {
        int n = 0;
        for (int y = H - rows; y < H - 4; y++)
            for (int x = 0; x < W; x++) {
                const unsigned char* c = &p[4 * ((size_t)y * W + x)];
                n += c[0] > 20 || c[1] > 20 || c[2] > 20;
            }
        return n;
    }
    // Whether a pixel within 1 of window point (x, y) has the colour (r, g, b) give or take 3.
    static bool near(const std::vector<unsigned char>& p, int x, int y, int r, int g, int b) {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                const unsigned char* c = &p[4 * ((size_t)(H - 1 - (y + dy)) * W + x + dx)];
                if (std::abs(c[0] - r) <= 3 && std::abs(c[1] - g) <= 3 && std::abs(c[2] - b) <= 3) return true;
            }
        return false;
    }
};

TEST_F(BarDrawn, CrossesOnTwoTabsOrMoreThePlusSignUpToThree) {
    ANIM = 0;
    params_icons_family = 0;  // accent (1, 0.4, 0): crosses in (0.5, 0.2, 0)
    SceneOnglet* kept[3] = {SCN_ONGLETS[1], SCN_ONGLETS[2], SCN_ONGLETS[3]};
    for (int t = 1; t < 4; t++) SCN_ONGLETS[t] = nullptr;  // tabs without records: no labels
    const int bar = FilesBarHeight();
    for (int n = 1; n <= 4; n++) {
        SCOPED_TRACE(n);
        NUMBER_OF_FILESBAR = n;
        const int w = FilesBarTabWidth();
        // The mouse away from the bar, the button up.
        xMouse = W / 2;
        yMouse = H / 2;
        std::vector<unsigned char> p = frame();
        for (int i = 0; i < n; i++)
            EXPECT_EQ(near(p, i * w + bar / 2, bar / 2, 127, 51, 0), n >= 2) << "tab " << i;
        // The plus sign's upright stroke in the new-tab square, black; none with four tabs.
        EXPECT_EQ(near(p, n * w + bar / 2 + 1, bar / 2 - 3, 0, 0, 0), n <= 3);
        if (n < 2) continue;
        // Pressed over the current tab's close square: its cross turns black, the others' stay.
        xMouse = bar / 2 + 2;
        yMouse = bar / 2 - 4;
        p = frame(1);
        EXPECT_TRUE(near(p, bar / 2, bar / 2, 0, 0, 0));
        EXPECT_FALSE(near(p, bar / 2, bar / 2, 127, 51, 0));
        EXPECT_TRUE(near(p, w + bar / 2, bar / 2, 127, 51, 0));
    }
    for (int t = 1; t < 4; t++) SCN_ONGLETS[t] = kept[t - 1];
}

TEST_F(BarDrawn, SlidesOutInTwentyFramesAndBackInTen) {
    ANIM = 1;
    DrawAlpha = 1.0f;
    xMouse = W / 2;
    const int bar = FilesBarHeight();
    ASSERT_GT(bar, 8);
    // Shown whole while the script starts.
    yMouse = 0;
    std::vector<unsigned char> p = frame();
    EXPECT_EQ(SIZE_FILEBAR_H_TMP, 0);
    EXPECT_GT(lit(p, bar - 4), W * (bar - 8) / 2);
    // The mouse low: out of sight after 20 frames, not before.
    yMouse = H / 2;
    int frames = 0;
    while (SIZE_FILEBAR_H_TMP > -bar && frames < 100) {
        p = frame();
        frames++;
    }
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(SIZE_FILEBAR_H_TMP_ACTIVE, 0);
    EXPECT_EQ(lit(p, bar - 4), 0);
    // The mouse at the top: whole again after 10 frames.
    yMouse = 0;
    frames = 0;
    while (SIZE_FILEBAR_H_TMP < 0 && frames < 100) {
        p = frame();
        frames++;
    }
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(SIZE_FILEBAR_H_TMP_ACTIVE, bar);
    EXPECT_GT(lit(p, bar - 4), W * (bar - 8) / 2);
    // Not playing: the bar stands whatever the mouse.
    ANIM = 0;
    yMouse = H / 2;
    frame();
    EXPECT_EQ(SIZE_FILEBAR_H_TMP, bar);
    EXPECT_EQ(SIZE_FILEBAR_H_BASE, 0);
}

TEST_F(BarDrawn, FourRedBoxesOfANewSceneAndTheThirdClickedOff) {
    ANIM = 0;
    Scene.SceneId = 0;
    const int keptMask = Scene.GroupMasks[0];
    Scene.GroupMasks[0] = 15;
    scrollonglet = 0.0f;
    SIZE_FILEBAR_H_TMP = FilesBarHeight();
    // The check boxes' places in the current layer's tab (the first, below the bar).
    const float t = Render.DisplayScale - 1, g = FONT_SCALING_TEMP - 1, d = 7 * t + 14;
    const float X = 5 * g, Y = std::trunc((float)FilesBarHeight() + 1.5f + 2 * g);
    auto redCentre = [&](int j, int* x, int* y) {
        *x = (int)(X + (float)(j % 2) * d + 4.5f * t + 9);
        *y = (int)(Y + (float)(j / 2) * d + 4.5f * t + 9);
    };
    auto draw = [] {
        EXPECT_TRUE(Render.BEGIN());
        Render.SetParams(9, 13);
        Render.SetViewport(0, 0, W, H);
        Render.ClearVideoAndZBuffer();
        Onglets();
        std::vector<unsigned char> p = gltest_read_rgba(0, 0, W, H);
        Render.END();
        return p;
    };
    xMouse = W / 2;
    yMouse = H / 2;
    Bouton[0] = 0;
    std::vector<unsigned char> p = draw();
    for (int j = 0; j < 4; j++) {
        int x, y;
        redCentre(j, &x, &y);
        EXPECT_TRUE(near(p, x, y, 255, 0, 0)) << "box " << j;
    }
    // A press inside the third box's white square: its bit goes, the click is used.
    int x, y;
    redCentre(2, &x, &y);
    xMouse = x;
    yMouse = y;
    Bouton[0] = 1;
    draw();
    EXPECT_EQ(Scene.GroupMasks[0], 11);
    EXPECT_EQ(Bouton[0], 0);
    p = draw();
    for (int j = 0; j < 4; j++) {
        int bx, by;
        redCentre(j, &bx, &by);
        EXPECT_EQ(near(p, bx, by, 255, 0, 0), j != 2) << "box " << j;
    }
    Scene.GroupMasks[0] = keptMask;
}

TEST_F(BarDrawn, LayerTabsSlideInFromTheLeftEdgeAndLayerSevenIsZero) {
    ANIM = 0;
    Scene.SceneId = 7;
    scrollonglet = -30.0f;
    SIZE_FILEBAR_H_TMP = FilesBarHeight();
    const int w = LayerTabWidth();
    auto run = [](int limit, float until) {
        int frames = 0;
        while (scrollonglet != until && frames < limit) {
            EXPECT_TRUE(Render.BEGIN());
            Onglets();
            Render.END();
            frames++;
        }
        return frames;
    };
    // The mouse at the left edge of the view.
    xMouse = 2;
    yMouse = H / 2;
    EXPECT_EQ(run(100, 0.0f), 15);
    EXPECT_EQ(Scene.SceneId, 0);
    // Away from the edge: out by a pixel a frame, to the tab's width.
    xMouse = W / 2;
    EXPECT_EQ(run(200, (float)-w), w);
}

}  // namespace
