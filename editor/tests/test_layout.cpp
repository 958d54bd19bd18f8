// The frame's layout and overlays: the mapping window's hold on the clicks, the tool windows'
// first places, the panel column's slide, the measuring line in the accent colour, the editor
// panes' fades, the undo and warning rows, the picture and sound overlays and the debug mark,
// drawn on the headless context and read back.
#include "editor/layout.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/messages.h"
#include "core/messages.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/overlay.h"
#include "editor/toolwindows.h"
#include "gui/panel.h"
#include "gui/textpanel.h"
#include "media/movie.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(Layout, MappingWindowHoldsItsClicks) {
    const int keptW = Render.WindowWidth, keptH = Render.WindowHeight;
    Render.WindowWidth = 1000;
    Render.WindowHeight = 500;
    mappereditmania[0] = 100;
    mappereditmania[1] = 50;
    // The square's side is 0.96 x 500 = 480: strictly inside from 101 to 579.
    const struct {
        int front, x, y;
        bool held;
    } cases[] = {
        {0, 300, 200, true},  {0, 100, 200, false}, {0, 101, 51, true}, {0, 580, 200, false},
        {0, 579, 529, true},  {1, 300, 200, false}, {-1, 300, 200, false},
    };
    for (const auto& c : cases) {
        Window_tag[0] = c.front;
        xMouse = c.x;
        yMouse = c.y;
        Bouton[0] = 1;
        Bouton[1] = 1;
        CaptureMapperMouse();
        // Nothing drawn before the mapping window sees the click; the window gets it back.
        EXPECT_EQ(Bouton[0], c.held ? 0 : 1) << c.front << " " << c.x << " " << c.y;
        EXPECT_EQ(Bouton[1], c.held ? 0 : 1);
        GiveBackMapperMouse();
        EXPECT_EQ(Bouton[0], 1);
        EXPECT_EQ(Bouton[1], 1);
    }
    Window_tag[0] = -1;
    Bouton[0] = Bouton[1] = 0;
    Render.WindowWidth = keptW;
    Render.WindowHeight = keptH;
}

TEST(Layout, ToolWindowsFirstPlaces) {
    const int keptW = Render.WindowWidth, keptH = Render.WindowHeight;
    Render.WindowWidth = 1000;
    Render.WindowHeight = 800;
    HEIGHT_PANEL_TITLEBAR = 19;
    load_position = 1;
    ToolWindowPositions();
    EXPECT_EQ(load_position, 0);
    EXPECT_FLOAT_EQ(mappereditmania[0], 10);
    EXPECT_FLOAT_EQ(mappereditmania[1], 0.19f * 800 - 4.55f * 19 - 1);
    EXPECT_FLOAT_EQ(undoeditmania[0], 0.65f * (1000 - 19));
    EXPECT_FLOAT_EQ(undoeditmania[1], 0.025f * 800 + 1.3f * 19);
    EXPECT_FLOAT_EQ(sprayeditmania[1], 0.035f * 800);
    // Placed once: a moved window stays where it was put.
    sprayeditmania[0] = 333;
    ToolWindowPositions();
    EXPECT_FLOAT_EQ(sprayeditmania[0], 333);
    Render.WindowWidth = keptW;
    Render.WindowHeight = keptH;
}

TEST(Layout, PanelColumnSlidesWhilePlaying) {
    const int keptW = Render.WindowWidth, anim = ANIM;
    Render.WindowWidth = 1200;
    MAPPEREDIT_MANIA = 0;
    const struct {
        int force;
        float dt;
        int frames;
        float width;
        int renderx;
    } cases[] = {
        {0, 1.0f, 1, 209.0f, 1200},  // 31 pixels a frame at 60 frames a second
        {0, 2.0f, 1, 178.0f, 1200},  // twice as long a frame, twice as far
        {0, 1.0f, 8, 0.0f, 1200},    // stops at 0
        {1, 1.0f, 5, 240.0f, 960},   // forced: the column stays and the view keeps its width
    };
    for (const auto& c : cases) {
        ANIM = 1;
        SIZE_RIGHT_WINDOW = saveSIZE_RIGHT_WINDOW = 240.0f;
        FORCE_DRAW_RIGHT_WINDOW = PREV_FORCE_DRAW_RIGHT_WINDOW = c.force;
        LEVELEDIT_TIME_DT = c.dt;
        for (int k = 0; k < c.frames; k++) {
            RENDERX = 960;
            PanelColumn();
        }
        EXPECT_FLOAT_EQ(SIZE_RIGHT_WINDOW, c.width) << c.force << " " << c.frames;
        EXPECT_EQ(RENDERX, c.renderx) << c.force;
    }
    // Stopped: a forced column is given back its resting width; a collapsed one too.
    ANIM = 0;
    FORCE_DRAW_RIGHT_WINDOW = 1;
    SIZE_RIGHT_WINDOW = 0;
    PanelColumn();
    EXPECT_EQ(FORCE_DRAW_RIGHT_WINDOW, 0);
    EXPECT_FLOAT_EQ(SIZE_RIGHT_WINDOW, 240.0f);
    // A change of the forced state scrolls the column back to its top.
    pos_right_window = -300;
    FORCE_DRAW_RIGHT_WINDOW = 0;
    PREV_FORCE_DRAW_RIGHT_WINDOW = 1;
    PanelColumn();
    EXPECT_FLOAT_EQ(pos_right_window, 20.0f);
    LEVELEDIT_TIME_DT = 1.0f;
    ANIM = anim;
    Render.WindowWidth = keptW;
}

TEST(Layout, AccentColours) {
    const struct {
        int family;
        float r, g, b;
    } cases[] = {{0, 1.0f, 0.4f, 0.0f}, {1, 0.4f, 0.8f, 0.0f}, {2, 0.8f, 0.4f, 0.8f}, {7, 0.5f, 0.5f, 0.5f},
                 {-1, 0.5f, 0.5f, 0.5f}};
    for (const auto& c : cases) {
        const CRGBA a = AccentColour(c.family);
        EXPECT_EQ(a.r, c.r) << c.family;
        EXPECT_EQ(a.g, c.g) << c.family;
        EXPECT_EQ(a.b, c.b) << c.family;
    }
}

TEST(Layout, EditorPaneFades) {
    const int N = NUM_ALPHA_COUNTER_TEXTEDITOR;
    const struct {
        int a, t;
        bool shader, editor;
        float shaderOpacity, scriptOpacity;
    } cases[] = {
        {0, 0, false, true, 0.0f, 1.0f},          {0, 0, true, true, 1.0f, 0.0f},
        {6, 0, true, true, 0.0f, 0.0f},           {3, -3, true, true, 0.5f, 0.5f},
        {-2, 4, false, true, 2.0f / 6, 1.0f / 3},  {0, 0, false, false, 0.0f, 0.0f},
        {0, -6, false, false, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        const PaneOpacity o = EditorPaneOpacity(c.a, c.t, N, c.shader, c.editor);
        EXPECT_FLOAT_EQ(o.shader, c.shaderOpacity) << c.a << " " << c.t;
        EXPECT_FLOAT_EQ(o.script, c.scriptOpacity) << c.a << " " << c.t;
    }
    // One pane fading in over the other fading out: the one going away is drawn first; the
    // counters step toward 0 each frame. No window here: a device an earlier GL test made has no
    // context now, and the built-in effect of its quads, compiled at its first draw, would be
    // compiled in none and kept: the later GL tests would draw their quads with no program.
    const int32_t keptDevice = Render.DeviceObjectsCreated;
    Render.DeviceObjectsCreated = 0;
    edscript = edshaders = 1;
    ALPHA_COUNTER_SHDEDITOR = 3;
    ALPHA_COUNTER_TEXTEDITOR = -3;
    ClearStandInLog();
    DrawEditorPanes();
    // (The panes draw nothing without a render device.)
    EXPECT_TRUE(StandInLog().empty());
    EXPECT_EQ(ALPHA_COUNTER_SHDEDITOR, 2);
    EXPECT_EQ(ALPHA_COUNTER_TEXTEDITOR, -2);
    edscript = edshaders = 0;
    ALPHA_COUNTER_SHDEDITOR = ALPHA_COUNTER_TEXTEDITOR = 0;
    Render.DeviceObjectsCreated = keptDevice;
}

TEST(Layout, UndoAndWarningLinesApart) {
    const struct {
        bool undo, warning;
        int undoRow, warningRow;
    } cases[] = {{false, false, 0, 0}, {true, false, 3, 0}, {false, true, 0, 3}, {true, true, 3, 6}};
    for (const auto& c : cases) {
        const StatusRows r = StatusLineRows(c.undo, c.warning);
        EXPECT_EQ(r.undo, c.undoRow);
        EXPECT_EQ(r.warning, c.warningRow);
    }
}

TEST(Layout, PictureOverlayRectangles) {
    // A picture of 1024 x 512 in a view of 1600 is drawn 800 x 400, centred, framed 4 pixels round.
    const PictureRects p = PictureOverlayRects(1600, 1000, 1024, 512);
    EXPECT_EQ(p.w, 800);
    EXPECT_EQ(p.h, 400);
    EXPECT_EQ(p.x, 400);
    EXPECT_EQ(p.y, 300);
    EXPECT_EQ(p.frameX, 396);
    EXPECT_EQ(p.frameY, 296);
    EXPECT_EQ(p.frameW, 808);
    EXPECT_EQ(p.frameH, 408);
    EXPECT_EQ(PictureOverlayRects(100, 100, 0, 0).h, 0);
}

TEST(Layout, SoundOverlayPicture) {
    std::vector<unsigned char> p(256 * 256 * 4);
    SoundOverlayPicture(p.data());
    auto alpha = [&](int x, int y) { return p[4 * (y * 256 + x) + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);        // outside the disc
    EXPECT_EQ(alpha(127, 20), 255);   // in the disc, above the triangle
    EXPECT_EQ(alpha(96, 80), 128);    // the triangle's base
    EXPECT_EQ(alpha(150, 127), 128);  // toward its point, in the middle rows
    EXPECT_EQ(alpha(150, 82), 255);   // near the ends the rows are short
    EXPECT_EQ(p[4 * (128 * 256 + 128)], 255);
}

// ------------------------------------------------------------------ on the headless context
struct LayoutPixels : Overlay {
    void SetUp() override {
        Overlay::SetUp();
        std::snprintf(current_path, sizeof current_path, "%s", ".");
    }
};

TEST_F(LayoutPixels, MeasuringLineInTheAccentColour) {
    for (int family : {1, 7}) {
        params_icons_family = family;
        TabKeys['B'] = 1;
        ToggleMeasure = 2;
        MeasureA = vmake(-1, 0, 0);
        MeasureB = vmake(1, 0, 0);
        frame([] {
            memoryscene::Look(vmake(0, 0, -5), vmake(0, 0, 0));
            DrawMeasure();
        });
        // The segment crosses the view's middle row; the shadow lies two pixels below it.
        const CRGBA c = AccentColour(family);
        EXPECT_TRUE(Near(at(W / 2 + 20, H / 2), (int)(c.r * 255), (int)(c.g * 255), (int)(c.b * 255), 3))
            << family << " " << at(W / 2 + 20, H / 2)[0];
        EXPECT_TRUE(Near(at(W / 2 + 20, H / 2 + 3), 0, 0, 0, 3));
        EXPECT_TRUE(Near(at(W / 2 + 20, H / 2 - 10), 0, 0, 0, 3));
    }
    // B released: the tool forgets its points.
    TabKeys['B'] = 0;
    frame([] { DrawMeasure(); });
    EXPECT_EQ(ToggleMeasure, 0);
    params_icons_family = 0;
}

TEST_F(LayoutPixels, PictureOverlayFrameAndPicture) {
    ASSERT_EQ(std::system("convert -size 256x128 xc:'#2080ff' onthefly.png"), 0);
    std::snprintf(ONTHEFLY_SHOW_IMAGE_STR, sizeof ONTHEFLY_SHOW_IMAGE_STR, "%s", "onthefly.png");
    ONTHEFLY_SHOW_IMAGE = 1;
    frame([] { OnTheFlyOverlays(); });
    EXPECT_EQ(ONTHEFLY_SHOW_IMAGE, 2);
    EXPECT_EQ(ONTHEFLY_SHOW_IMAGEX, 256);
    // Half the view wide, centred: 240 x 120 at (120, 120), the frame from (116, 116).
    const PictureRects r = PictureOverlayRects(W, H, 256, 128);
    EXPECT_EQ(count(r.x + 2, r.y + 2, r.x + r.w - 2, r.y + r.h - 2, [](std::array<int, 3> p) {
                  return !Near(p, 0x20, 0x80, 0xff, 3);
              }),
              0);
    EXPECT_TRUE(Near(at(r.frameX + 1, r.y + r.h / 2), 64, 64, 64, 3));
    EXPECT_TRUE(Near(at(r.frameX + r.frameW - 2, r.y + r.h / 2), 64, 64, 64, 3));
    EXPECT_TRUE(Near(at(r.frameX - 2, r.y + r.h / 2), 0, 0, 0, 1));
    EXPECT_TRUE(Near(at(r.x + r.w / 2, r.frameY + r.frameH + 2), 0, 0, 0, 1));
    // The name above the picture, in white.
    EXPECT_GT(count(r.x, r.y - Rfont.height, r.x + r.w, r.y, [](std::array<int, 3> p) { return p[0] > 200; }), 0);
    // A click closes it and frees its texture.
    Bouton[0] = 1;
    frame([] { OnTheFlyOverlays(); });
    EXPECT_EQ(ONTHEFLY_SHOW_IMAGE, 0);
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_FALSE(Render.IsActiveTexture(1019));
    // A picture that cannot be read opens nothing.
    std::snprintf(ONTHEFLY_SHOW_IMAGE_STR, sizeof ONTHEFLY_SHOW_IMAGE_STR, "%s", "missing.png");
    ONTHEFLY_SHOW_IMAGE = 1;
    frame([] { OnTheFlyOverlays(); });
    EXPECT_EQ(ONTHEFLY_SHOW_IMAGE, 0);
    EXPECT_FALSE(Render.IsActiveTexture(1019));
}

TEST_F(LayoutPixels, MovieOverlayBlackFirstThenItsFramesInTurn) {
    // Two JPEG 2000 frames written by ImageMagick, in a container: "MOVIE", the count, then
    // each frame's length and bytes.
    ASSERT_EQ(std::system("convert -size 64x64 xc:'#ff0000' onthefly0.j2k && "
                          "convert -size 64x64 xc:'#00ff00' onthefly1.j2k"),
              0);
    std::string movie = "MOVIE";
    const int32_t frames = 2;
    movie.append((const char*)&frames, 4);
    for (const char* name : {"onthefly0.j2k", "onthefly1.j2k"}) {
        std::FILE* f = std::fopen(name, "rb");
        ASSERT_NE(f, nullptr);
        std::string bytes;
        char block[4096];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
        std::fclose(f);
        const int32_t length = (int32_t)bytes.size();
        movie.append((const char*)&length, 4);
        movie += bytes;
    }
    std::FILE* f = std::fopen("onthefly.movie", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(movie.data(), 1, movie.size(), f);
    std::fclose(f);
    std::snprintf(ONTHEFLY_SHOW_IMAGE_STR, sizeof ONTHEFLY_SHOW_IMAGE_STR, "%s", "onthefly.movie");
    ONTHEFLY_SHOW_IMAGE = -1;
    const PictureRects r = PictureOverlayRects(W, H, 512, 512);
    // The first frame shows black while the movie loads; each frame then shows the one decoded
    // after the previous (frame 1 first, then frame 0: the count wraps).
    const struct {
        int r, g, b;
    } shown[] = {{0, 0, 0}, {0, 255, 0}, {255, 0, 0}, {0, 255, 0}};
    for (int k = 0; k < 4; k++) {
        frame([] { OnTheFlyOverlays(); });
        EXPECT_EQ(ONTHEFLY_SHOW_IMAGE, -2) << k;
        EXPECT_EQ(ONTHEFLY_SHOW_IMAGE_N, k + 1) << k;
        EXPECT_TRUE(Near(at(r.x + r.w / 2, r.y + r.h / 2), shown[k].r, shown[k].g, shown[k].b, 4)) << k;
    }
    EXPECT_EQ(nMOVIEIMAGESOTF, 2);
    // A click closes it: the movie and its texture freed.
    Bouton[0] = 1;
    frame([] { OnTheFlyOverlays(); });
    EXPECT_EQ(ONTHEFLY_SHOW_IMAGE, 0);
    EXPECT_EQ(nMOVIEIMAGESOTF, 0);
    EXPECT_EQ(MOVIEBUFFEROTF, nullptr);
    EXPECT_FALSE(Render.IsActiveTexture(1019));
    for (const char* name : {"onthefly0.j2k", "onthefly1.j2k", "onthefly.movie"}) std::remove(name);
}

TEST_F(LayoutPixels, SoundOverlayTwoFramesSoundInTheSecond) {
    std::snprintf(ONTHEFLY_PLAY_SOUND_STR, sizeof ONTHEFLY_PLAY_SOUND_STR, "%s", "nosuch.wav");
    ONTHEFLY_PLAY_SOUND = 1;
    str_Attention[0] = 0;
    void (*const kept)(const char*) = POK_INFO;
    POK_INFO = POK_INFO_Editor;
    for (int k = 1; k <= 2; k++) {
        frame([] { OnTheFlyOverlays(); });
        // The picture in grey 0.5 at alpha 0.9 over black; the disc's corners clear.
        const int x0 = (W - 256) / 2 - 4, y0 = (H - 256) / 2 - 4;
        EXPECT_TRUE(Near(at(x0 + 132, y0 + 30), 115, 115, 115, 3)) << k;
        EXPECT_TRUE(Near(at(x0 + 2, y0 + 2), 0, 0, 0, 1)) << k;
        // The sound starts in the second frame only (here it is missing: its message says so).
        EXPECT_STREQ(str_Attention, k == 1 ? "" : "Sound file does not exist.") << k;
    }
    POK_INFO = kept;
    EXPECT_EQ(ONTHEFLY_PLAY_SOUND, 0);
    EXPECT_FALSE(Render.IsActiveTexture(1019));
    frame([] { OnTheFlyOverlays(); });
    EXPECT_EQ(count(0, 0, W, H, [](std::array<int, 3> p) { return p[0] > 10; }), 0);
}

TEST_F(LayoutPixels, DebugModeInRed) {
    SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG = 1;
    frame([] { DrawDebugMark(); });
    auto red = [](std::array<int, 3> p) { return p[0] > 180 && p[1] < 60 && p[2] < 60; };
    const int top = H - 35, h = (Rfont.height + 1) / 2;
    EXPECT_GT(count(10, top, W, top + h, red), 50);
    EXPECT_EQ(count(0, 0, W, top, red), 0);
    EXPECT_EQ(count(0, 0, 10, H, red), 0);
    EXPECT_EQ(count(0, 0, W, H, [](std::array<int, 3> p) { return p[1] > 60; }), 0);
    SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG = 0;
    frame([] { DrawDebugMark(); });
    EXPECT_EQ(count(0, 0, W, H, red), 0);
}

}  // namespace
