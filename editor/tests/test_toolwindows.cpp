// The tool windows: the stack's orders and front requests, dashed lines against the clip
// rectangle, the spray picker's colours both ways and its brightness bar, the Spray Colors window
// drawn and clicked on a headless context, and the Action List's lines.
#include "editor/toolwindows.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/gizmos.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/hooks.h"
#include "editor/init.h"
#include "editor/prog.h"
#include "editor/shortcuts.h"
#include "editor/toolbarstate.h"
#include "editor/undo.h"
#include "gui/textpanel.h"
#include "modelling/spray.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Stack = std::array<int, 3>;

Stack stack() { return {Window_tag[0], Window_tag[1], Window_tag[2]}; }
void setStack(Stack s) { std::copy(s.begin(), s.end(), Window_tag); }

TEST(ToolWindowStack, AddDeleteAndFrontRequests) {
    const struct {
        const char* op;
        Stack before;
        int tag;
        Stack after;
    } cases[] = {
        {"add", {0, 2, -1}, 1, {1, 0, 2}},  {"add", {1, 0, 2}, 2, {1, 0, 2}},  {"add", {-1, -1, -1}, 2, {2, -1, -1}},
        {"add", {0, 1, 2}, 3, {3, 0, 1}},   {"delete", {0, 1, 2}, 0, {1, 2, -1}}, {"delete", {0, 1, 2}, 1, {0, 2, -1}},
        {"delete", {0, 1, 2}, 2, {0, 1, -1}}, {"delete", {0, 1, -1}, 2, {0, 1, -1}}, {"front", {0, 1, 2}, 2, {2, 1, 0}},
        {"front", {0, 1, 2}, 1, {1, 0, 2}}, {"front", {0, 1, 2}, 0, {0, 1, 2}},  {"front", {0, 1, -1}, 2, {0, 1, -1}},
        {"front", {0, 1, 2}, -1, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        setStack(c.before);
        const std::string op = c.op;
        if (op == "add") AddWindow(c.tag);
        if (op == "delete") DeleteWindow(c.tag);
        if (op == "front") {
            FrontWindow(c.tag);
            ProceedFrontWindow();
            EXPECT_EQ(TAG_FRONT_WINDOW, -1);
        }
        EXPECT_EQ(stack(), c.after) << c.op << " " << c.tag;
    }
    // The frame's upkeep follows the open flags, tag 0 first; a window already in front stays.
    setStack({-1, -1, -1});
    MAPPEREDIT_MANIA = UNDO_MANIA = SPRAY_MANIA = 1;
    UpdateToolWindowStack();
    EXPECT_EQ(stack(), (Stack{2, 1, 0}));
    TAG_FRONT_WINDOW = 0;
    UpdateToolWindowStack();
    EXPECT_EQ(stack(), (Stack{0, 1, 2}));
    UNDO_MANIA = 0;
    UpdateToolWindowStack();
    EXPECT_EQ(stack(), (Stack{0, 2, -1}));
    MAPPEREDIT_MANIA = SPRAY_MANIA = 0;
    UpdateToolWindowStack();
    EXPECT_EQ(stack(), (Stack{-1, -1, -1}));
}

TEST(DashedLines, LengthsAndClipping) {
    const float clip[4] = {0, 0, 100, 100};
    const struct {
        float x1, y1, x2, y2;
        int dashes;
        Dash first;
    } cases[] = {
        {10, 10, 21, 10, 0, {}},                    // under 12 pixels
        {10, 10, 30, 10, 1, {10, 10, 30, 10}},      // 12 to 24: one dash, whole
        {10, 10, 40, 10, 1, {10, 10, 25, 10}},      // 24 to 36: the first half
        {10, 10, 70, 10, 3, {10, 10, 22, 10}},      // 60: five pieces, three dashes
        {-30, 10, -5, 50, 0, {}},                   // both ends left
        {-20, 50, 40, 50, 2, {0, 50, 40.0f / 3, 50}},  // starts on the left edge
        {50, 50, 150, 50, 2, {50, 50, 62.5f, 50}},  // ends on the right edge
        {50, -50, 50, -10, 0, {}},                  // both above
    };
    for (const auto& c : cases) {
        Dash out[16];
        const int n = DashedLine(c.x1, c.y1, c.x2, c.y2, clip, out, 16);
        EXPECT_EQ(n, c.dashes) << c.x1 << " " << c.x2;
        if (n > 0) {
            EXPECT_FLOAT_EQ(out[0].x1, c.first.x1) << c.x1 << " " << c.x2;
            EXPECT_FLOAT_EQ(out[0].y1, c.first.y1);
            EXPECT_FLOAT_EQ(out[0].x2, c.first.x2) << c.x1 << " " << c.x2;
            EXPECT_FLOAT_EQ(out[0].y2, c.first.y2);
        }
    }
}

// The picker's geometry for a 1000 x 800 screen with the window at (10, 20).
struct SprayPicker : testing::Test {
    int keptW = 0, keptH = 0;
    float W = 1000, H = 800, T = 0, sx = 10, sy = 20, xL = 0, xR = 0, xM = 0, yT = 0, yB = 0;
    void SetUp() override {
        keptW = Render.WindowWidth;
        keptH = Render.WindowHeight;
        Render.WindowWidth = 1000;
        Render.WindowHeight = 800;
        sprayeditmania[0] = sx;
        sprayeditmania[1] = sy;
        T = 1.3f * HEIGHT_PANEL_TITLEBAR;
        xL = sx + 0.01f * W;
        xR = sx + 0.192f * W;
        xM = sx + 0.092f * W;
        yT = sy + T + 0.075f * H;
        yB = sy + T + 0.275f * H;
    }
    void TearDown() override {
        Render.WindowWidth = keptW;
        Render.WindowHeight = keptH;
    }
    static void expectColour(CRGBA c, float r, float g, float b, float a, const char* what) {
        EXPECT_NEAR(c.r, r, 1e-4f) << what;
        EXPECT_NEAR(c.g, g, 1e-4f) << what;
        EXPECT_NEAR(c.b, b, 1e-4f) << what;
        EXPECT_NEAR(c.a, a, 1e-4f) << what;
    }
};

TEST_F(SprayPicker, CursorToColour) {
    const struct {
        const char* where;
        float x, y;
        std::array<float, 3> colour;
        bool changes;
    } cases[] = {
        {"middle of the top edge", 0, 0, {0.5f, 0, 0.5f}, true},
        {"left diagonal", -1, 0.5f, {0, 0, 0}, false},
        {"left triangle, halfway down", -2, 0.5f, {0.75f, 0.5f, 0}, true},
        {"right triangle, halfway down", 2, 0.5f, {0, 0.5f, 0.75f}, true},
    };
    for (const auto& c : cases) {
        const float t = c.y;
        const float xa = xL + (xM - xL) * t, xb = xR + (xM - xR) * t;
        float x = (xa + xb) / 2;
        if (c.x == -1) x = xa;
        if (c.x == -2) x = xL + (xa - xL) / 2;
        if (c.x == 2) x = xb + (xR - xb) / 2;
        SPRAY_POS = {x, yT + t * 0.2f * H};
        SPRAY_COLOR = {0.1f, 0.2f, 0.3f, 0.4f};
        CalcSprayColor();
        if (c.changes) {
            expectColour(SPRAY_COLOR, c.colour[0], c.colour[1], c.colour[2], 1, c.where);
        } else {
            expectColour(SPRAY_COLOR, 0.1f, 0.2f, 0.3f, 0.4f, c.where);
        }
    }
}

TEST_F(SprayPicker, PickedColourToCursorAndMarker) {
    const float width = xR - xL;
    const struct {
        const char* name;
        int r, g, b;
        float marker;  // fraction of the bar
        float x, y;    // the cursor, NAN: unchanged
    } cases[] = {
        {"red", 255, 0, 0, 0.5f, 0, 0},
        {"green", 0, 255, 0, 0.5f, 0.5f, 1},
        {"black", 0, 0, 0, 0, NAN, NAN},
        {"white", 255, 255, 255, 1, 0.5f, 1 / std::sqrt(3.0f)},
    };
    for (const auto& c : cases) {
        SPRAY_POS = {-7, -9};
        PickColorRGB(c.r, c.g, c.b);
        expectColour(ColorPicked, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1, c.name);
        expectColour(SPRAY_COLOR, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1, c.name);
        EXPECT_NEAR(SPRAY_POSGRADIANTX, width * c.marker, 1e-3f) << c.name;
        if (std::isnan(c.x)) {
            EXPECT_EQ(SPRAY_POS.x, -7) << c.name;
            continue;
        }
        // Red's corner is the picker's top-left; the width's middle is 0.009 W right of green.
        const float x = c.r == 255 && c.g == 0 ? xL : (xL + xR) / 2;
        EXPECT_NEAR(SPRAY_POS.x, x, 1e-3f) << c.name;
        EXPECT_NEAR(SPRAY_POS.y, yT + c.y * 0.2f * H, 1e-3f) << c.name;
    }
    EXPECT_NEAR((xL + xR) / 2 - xM, 0.009f * W, 1e-3f);
}

// ------------------------------------------------------------------ the window on a context
constexpr int SW = 480, SH = 360;

struct SprayWindow : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(gltest_window(SW, SH));
        ASSERT_EQ(Render.InitVideoWindowed(SW, SH, 0), 1);
        static unsigned char texels[8 * 8 * 4];
        std::memset(texels, 255, sizeof texels);
        for (int n : {1023, 2040, 1022}) Render.CreateTexture(n, 8, 8, texels, 8, 8, 0);
        // The close glyph's zone is as tall as the font: the fonts folder holds the stand-in typeface.
        ASSERT_EQ(std::system("mkdir -p sprayuser/Fonts && ln -sf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "
                              "sprayuser/Fonts/DejaVuSans.ttf"),
                  0);
        std::snprintf(parentdir, sizeof parentdir, "%s", "sprayuser");
        InitFonts();
        ASSERT_GT(font.height, 0);
        RENDERX = SW;
        RENDERY = SH;
        TOGGLE_SHOWRIGHTWINDOW = TOGGLE_SHOWTEXTURES = MAPPEREDIT_MANIA = 0;
        SPRAY_MANIA = 1;
        TAG_BUMP_TEXTURE = 0;
        FRONT_WINDOW = 1;
        MOVING_SUBWINDOWS = SPRAYEDIT_MANIA_MOVE_WINDOW = 0;
        SPRAY_PICKER_READY = 0;
        sprayeditmania[0] = 20;
        sprayeditmania[1] = 30;
        Bouton[0] = 0;
        xMouse = yMouse = 1;
        SendMessage = EditorSendMessage;
        ClearStandInLog();
    }
    void TearDown() override {
        SPRAY_MANIA = 0;
        Bouton[0] = 0;
        KillFonts();
        parentdir[0] = 0;
        GLTest::TearDown();
    }
    // One frame of the window; the pixels read back, rows from the top.
    static std::vector<unsigned char> frame(void (*window)() = Window_SprayMania) {
        EXPECT_TRUE(Render.BEGIN());
        Render.SetParams(9, 13);
        Render.SetViewport(0, 0, SW, SH);
        Render.ClearVideoAndZBuffer();
        Render.SetProjection();
        window();
        Render.Flush();
        std::vector<unsigned char> p = gltest_read_rgba(0, 0, SW, SH);
        Render.END();
        return p;
    }
    static const unsigned char* at(const std::vector<unsigned char>& p, float x, float y) {
        return &p[4 * ((size_t)(SH - 1 - (int)y) * SW + (int)x)];
    }
};

TEST_F(SprayWindow, DrawsThePickerAndTakesClicks) {
    const float W = SW, H = SH, T = 1.3f * HEIGHT_PANEL_TITLEBAR;
    float sx = 20, sy = 30;
    const float xL = sx + 0.01f * W, xR = sx + 0.192f * W, yT = sy + T + 0.075f * H, yB = sy + T + 0.275f * H;
    std::vector<unsigned char> p = frame();
    // First use: the cursor at the picker's centre, the colour from there.
    EXPECT_EQ(SPRAY_PICKER_READY, 1);
    EXPECT_FLOAT_EQ(SPRAY_POS.x, (xL + xR) / 2);
    // The corners show red, blue, yellow and cyan; the bottom point green.
    const struct {
        float x, y;
        int channel;  // the channel that dominates
    } corners[] = {{xL + 3, yT + 3, 0}, {xR - 3, yT + 3, 2}, {(xL + xR) / 2 - 0.009f * W, yB - 3, 1}};
    for (const auto& c : corners) {
        const unsigned char* q = at(p, c.x, c.y);
        for (int k = 0; k < 3; k++)
            if (k != c.channel) {
                EXPECT_GT(q[c.channel], q[k] + 100) << c.x << " " << c.y;
            }
    }
    // A click in the picker sets the cursor and colour and is consumed.
    xMouse = (int)(xL + 2);
    yMouse = (int)(yT + 0.1f * H);
    Bouton[0] = 1;
    frame();
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(SPRAY_POS.x, (float)xMouse);
    EXPECT_GT(SPRAY_COLOR.r, 0.5f);
    // A click on the bar at a quarter of its width halves the colour, alpha included.
    const CRGBA pure = SPRAY_COLOR;
    xMouse = (int)(xL + 0.25f * 0.182f * W);
    yMouse = (int)(sy + T + 0.045f * H);
    Bouton[0] = 1;
    frame();
    const float g = ((float)xMouse - xL) / (0.182f * W);
    EXPECT_NEAR(SPRAY_COLOR.r, pure.r * 2 * g, 1e-4f);
    EXPECT_NEAR(SPRAY_COLOR.a, 2 * g, 1e-4f);
    // Dragged against the right edge: 5 pixels inside, the cursor keeps its place in the picker.
    const float cursor = SPRAY_POS.x - xL;
    xMouse = (int)(sx + 20);
    yMouse = (int)(sy + 5);
    Bouton[0] = 1;
    frame();
    // The mouse moves by steps, staying over the title bar and the view.
    while (xMouse < SW - 60) {
        xMouse += 50;
        frame();
    }
    Bouton[0] = 0;
    frame();
    sx = sprayeditmania[0];
    EXPECT_FLOAT_EQ(sx, W - 0.29f * W - 5);
    EXPECT_NEAR(SPRAY_POS.x - (sx + 0.01f * W), cursor, 1e-3f);
    EXPECT_EQ(MOVING_SUBWINDOWS, 0);
    // Not the front window: the close glyph does nothing; in front it ends the tool.
    undo_manager[7][0].Init(7, nullptr, 4, 4, 4);
    xMouse = (int)(sx + 0.29f * W - 4);
    yMouse = (int)(sy + 3);
    FRONT_WINDOW = 0;
    Bouton[0] = 1;
    frame();
    EXPECT_EQ(SPRAY_MANIA, 1);
    Bouton[0] = 0;
    frame();
    FRONT_WINDOW = 1;
    Bouton[0] = 1;
    buttons[getIndexTB(40230)].state = 3;
    frame();
    EXPECT_EQ(SPRAY_MANIA, 0);
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(buttons[getIndexTB(40230)].state, 1);
    EXPECT_EQ(undo_manager[7][0].slot, -1);  // the spray histories released
}

TEST(ActionList, LinesNameTheirCommands) {
    char line[160];
    UndoLine(40069, line, sizeof line);
    EXPECT_STREQ(line, "add cube(40069)");
    UndoLine(534, line, sizeof line);  // an undoable command without a name
    EXPECT_STREQ(line, "OUZACALOMNITOUTATON(534)");
}

}  // namespace

namespace {

TEST(MappingWindow, StatusLineReadsTheTexelUnderTheMouse) {
    // A 10 x 1 texture whose texel i has red i.
    unsigned char pixels[40] = {};
    for (int i = 0; i < 10; i++) pixels[4 * i] = (unsigned char)(16 * i), pixels[4 * i + 3] = 255;
    const float none[4] = {1000, 1000, -1000, -1000};
    const struct {
        float u;
        std::vector<int> keys;
        const char* text;
    } cases[] = {
        {0.25f, {}, "(0.250,0.000) (2,0) [200000FF] "},
        {-0.3f, {}, "(-0.300,0.000) (7,0) [700000FF] "},  // read at 0.7 of the width
        {0.25f, {332, 329}, "(0.250,0.000) (2,0) [200000FF] -X"},
        {0.25f, {329}, "(0.250,0.000) (2,0) [200000FF] -Y"},
        {0.25f, {330}, "BOX (1000.0000,1000.0000)-(-1000.0000,-1000.0000)"},
    };
    for (const auto& c : cases) {
        std::memset(TabKeys, 0, sizeof(int) * 512);
        for (int k : c.keys) TabKeys[k] = 1;
        char text[160];
        MapperStatusText(c.u, 0, pixels, 10, 1, none, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    std::memset(TabKeys, 0, sizeof(int) * 512);
}

TEST(MappingWindow, ButtonsPressTheToolsKeys) {
    const struct {
        int k;
        std::vector<int> keys;
        const char* tooltip;
    } cases[] = {{0, {'z', 301}, nullptr},        {1, {'z', 300}, nullptr},          {5, {'z', 259}, nullptr},
                 {6, {'d'}, "DETACH VERTICES"},   {8, {'o'}, "APPLY MAPPING"},      {9, {'1'}, "ALIGN 4 PIXELS"},
                 {14, {'6'}, "SQUARE /4"}};
    for (const auto& c : cases) {
        const char* tooltip = "unset";
        const int* keys = MapperButtonKeys(c.k, &tooltip);
        ASSERT_NE(keys, nullptr);
        std::vector<int> got;
        for (int i = 0; i < 3 && keys[i]; i++) got.push_back(keys[i]);
        EXPECT_EQ(got, c.keys) << c.k;
        if (c.tooltip) {
            EXPECT_STREQ(tooltip, c.tooltip);
        } else {
            EXPECT_EQ(tooltip, nullptr);
        }
    }
    EXPECT_EQ(MapperButtonKeys(15, nullptr), nullptr);
}

TEST(MappingWindow, InsideItsViewEvenWhenInvisible) {
    const int keptW = Render.WindowWidth, keptH = Render.WindowHeight;
    Render.WindowHeight = 500;  // the view is 400 pixels square
    mappereditmania[0] = 50;
    mappereditmania[1] = 60;
    MAPPEREDIT_MANIA = 1;
    const struct {
        int x, y;
        bool in;
    } cases[] = {{51, 61, true}, {449, 459, true}, {50, 100, false}, {450, 100, false}, {100, 460, false}};
    for (const auto& c : cases) {
        xMouse = c.x;
        yMouse = c.y;
        EXPECT_EQ(Window_MapperMania_IN(), c.in) << c.x << " " << c.y;
    }
    MAPPEREDIT_MANIA = 0;
    xMouse = 51;
    yMouse = 61;
    EXPECT_FALSE(Window_MapperMania_IN());
    Render.WindowWidth = keptW;
    Render.WindowHeight = keptH;
}

}  // namespace

namespace {

TEST_F(SprayWindow, MappingWindowDrawsItsGridAndBoxes) {
    SPRAY_MANIA = 0;
    MAPPEREDIT_MANIA = 1;
    LoadGfxMapperMania();
    EXPECT_EQ(loadgfxmappermania_tag, 1);
    CObject3D* o = new CObject3D;
    o->Cube(2, 2, 2);
    Scene.WorldObjects[Scene.NbWorldObjects++] = o;
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = 0;
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].tag2 = i < 2;
        o->Vertices[i].Map = {0.2f + 0.4f * (float)i, 0.3f};
        o->Vertices[i].Stok2 = vmake(o->Vertices[i].Map.x, o->Vertices[i].Map.y, 0);
    }
    MAPPEREDIT_XY1[0] = MAPPEREDIT_XY1[1] = 0;
    MAPPEREDIT_XY2[0] = MAPPEREDIT_XY2[1] = 1;
    mappereditmania[0] = 20;
    mappereditmania[1] = 40;
    xMouse = yMouse = 1;
    const std::vector<unsigned char> p = frame(Window_MapperMania);
    // The view is 0.8 H square; the marked vertices' box runs from u 0.2 to 0.6 at v 0.3, widened by 2.
    const float v = 0.8f * SH;
    EXPECT_NEAR(MAPPEREDIT_MINBOX.x, 20 + 0.2f * v - 2, 1e-3f);
    EXPECT_NEAR(MAPPEREDIT_MAXBOX.x, 20 + 0.6f * v + 2, 1e-3f);
    EXPECT_NEAR(MAPPEREDIT_MINBOX.y, 40 + 0.3f * v - 2, 1e-3f);
    // Grey grid lines at u = 0.25, 0.5 and 0.75 (within a pixel), none between them.
    const float row = 40 + 0.1f * v;
    for (float u : {0.25f, 0.5f, 0.75f}) {
        int grey = 0;
        for (int dx = -2; dx <= 1; dx++) grey += at(p, 20 + u * v + (float)dx, row)[0] == 89;
        EXPECT_EQ(grey, 1) << u;
        EXPECT_NE(at(p, 20 + (u + 0.125f) * v, row)[0], 89) << u;  // what texture 0 shows, whatever it holds
    }
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    o->Free();
    delete o;
    MAPPEREDIT_MANIA = 0;
}

}  // namespace
