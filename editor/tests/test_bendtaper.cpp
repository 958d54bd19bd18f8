// The bend and taper tools on a strip of vertices along x whose deformation weights grow from 0 at
// x = 0 to 32000 at x = 4: the weight curves, the taper and bend factors from the mouse, the keys
// that hold them, both tools at once, the vertex mode and the switch-off without objects; the
// toolbar commands that switch the tools and set the weights, then the drag.
#include "core/framestate.h"
#include "editor/bendtaper.h"
#include "editor/commands.h"
#include "editor/editmodes.h"
#include "editor/framekeys.h"
#include "editor/globals.h"
#include "editor/tests/memoryscene.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;

std::vector<int> buttons;
void recordButton(int, int, int id, int state) {
    if (state == 1) buttons.push_back(id);
}

struct BendTaper : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        RENDERX = W;
        RENDERY = H;
        TOGGLE_SHOWRIGHTWINDOW = TOGGLE_SHOWTEXTURES = 0;
        TOGGLE_ADDED = 0;
        std::fill(TabKeys, TabKeys + 512, 0);
        Bouton[0] = Bouton[1] = 0;
        BENDTAP = 0;
        Scene.VertexSelection = 0;
        savedMessage = SendMessage;
        SendMessage = recordButton;
        buttons.clear();
        CObject3D* o = new CObject3D;
        o->Init(5, 0);
        for (int v = 0; v < 5; v++) {
            CVertex& x = o->Vertices[v];
            x.Stok = x.Stok2 = vmake((float)v, 1, 1);
            x.group = (short)(8000 * v);
            x.tag2 = v % 2;
        }
        o->Coo = o->Rot = vmake(0, 0, 0);
        Scene.CurrentWorldObject = memoryscene::World(o);
    }
    void TearDown() override {
        memoryscene::Clear();
        GEOMETRY_TAPING = GEOMETRY_BLENDING = 0;
        SendMessage = savedMessage;
        std::fill(TabKeys, TabKeys + 512, 0);
        Scene.VertexSelection = 0;
        GLTest::TearDown();
    }
    static CObject3D* O() { return Scene.WorldObjects[0]; }
    // The tools applied with the mouse at (x, y) of the view.
    static void Apply(int x, int y) {
        xMouse = x;
        yMouse = y;
        Bouton[1] = 1;
        BlendingandTaping(0);
        Bouton[1] = 0;
    }
    void (*savedMessage)(int, int, int, int) = nullptr;
};

TEST_F(BendTaper, WeightCurves) {
    const struct {
        int bendtap, tool;
        float w;  // the working weight of u = 0.25
    } cases[] = {{0, 1, 0.25f}, {0, -1, 0.25f}, {1, 1, 0.5f}, {1, -1, 0.0625f}, {2, 1, 0.70710678f}, {2, -1, 0.015625f}};
    for (const auto& c : cases) {
        BENDTAP = c.bendtap;
        GEOMETRY_TAPING = c.tool;
        xMouse = W / 3;
        yMouse = H / 3;
        BlendingandTaping(0);
        EXPECT_NEAR(O()->Vertices[1].coef, c.w, 1e-6) << c.bendtap << " " << c.tool;
        EXPECT_NEAR(O()->Vertices[1].Stok.y, 1, 0);  // the right button is up: nothing moves
    }
}

TEST_F(BendTaper, TaperAndBend) {
    const float s = SMALLF;
    const struct {
        const char* name;
        int taper, bend;
        int x, y;             // the mouse
        std::vector<int> keys;
        int vertexMode;
        float y0, y4;  // y of the vertices at x = 0 (weight 0) and x = 4 (weight 32000)
    } cases[] = {
        {"taper at the centre: the factors are SMALLF", 1, 0, W / 2, H / 2, {}, 0, s, 1},
        {"negative taper: the other end", -1, 0, W / 2, H / 2, {}, 0, 1, s},
        {"taper with Control and Shift: identity", 1, 0, W / 2, H / 2, {332, 329}, 0, 1, 1},
        {"taper a quarter view right of the centre: factor 2.5", 1, 0, W / 2 + W / 4, H / 2, {329}, 0, 2.5f, 1},
        {"bend at the centre: no angle", 0, 1, W / 2, H / 2, {}, 0, 1, 1},
        {"both tools: the bend replaces the taper", 1, 1, W / 2, H / 2, {}, 0, 1, 1},
        {"vertex mode: unselected vertices at rest", 1, 0, W / 2, H / 2, {}, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(TabKeys, TabKeys + 512, 0);
        for (int k : c.keys) TabKeys[k] = 1;
        GEOMETRY_TAPING = c.taper;
        GEOMETRY_BLENDING = c.bend;
        Scene.VertexSelection = c.vertexMode;
        for (int v = 0; v < 5; v++) O()->Vertices[v].Stok = vmake(9, 9, 9);
        O()->Modified = 0;
        Apply(c.x, c.y);
        EXPECT_NEAR(O()->Vertices[0].Stok.y, c.y0, 1e-5);
        EXPECT_NEAR(O()->Vertices[4].Stok.y, c.y4, 1e-5);
        EXPECT_NEAR(O()->Vertices[4].Stok.x, 4, 1e-5);
        EXPECT_EQ(O()->Modified, 1);
        if (c.vertexMode) { EXPECT_NEAR(O()->Vertices[1].Stok.y, 1 - 0.75f * (1 - s), 1e-5); }  // selected
    }
    // A bend off the centre turns the free end and leaves the fixed one.
    std::fill(TabKeys, TabKeys + 512, 0);
    GEOMETRY_TAPING = 0;
    GEOMETRY_BLENDING = 2;
    Scene.VertexSelection = 0;
    Apply(W / 2 + W / 4, H / 2);
    EXPECT_NEAR(O()->Vertices[4].Stok.y, 1, 1e-5);
    EXPECT_GT(std::fabs(O()->Vertices[0].Stok.z - 1) + std::fabs(O()->Vertices[0].Stok.x), 0.1f);
}

// The frame's X key cycles the weight curve and applies it at once, the right button up.
TEST_F(BendTaper, XKeyCyclesTheCurveAndApplies) {
    GEOMETRY_TAPING = 1;
    xMouse = W / 2 + W / 4;
    yMouse = H / 2;
    TabKeys[329] = 1;  // left Shift: b = 1, a = 2.5 at this mouse
    for (int expected : {1, 2, 0}) {
        SCOPED_TRACE(expected);
        for (int v = 0; v < 5; v++) O()->Vertices[v].Stok = O()->Vertices[v].Stok2;
        TabKeys['x'] = 1;
        FrameKeyBlock('C');
        EXPECT_EQ(BENDTAP, expected);
        EXPECT_EQ(TabKeys['x'], 0);
        // The vertex at x = 1 (u = 0.25) by the curve's weight: y = 1 + 1.5 (1 - w).
        const float w = expected == 0 ? 0.25f : expected == 1 ? 0.5f : 0.70710678f;
        EXPECT_NEAR(O()->Vertices[1].Stok.y, 1 + 1.5f * (1 - w), 1e-5);
    }
    // No tool on: the key is left alone.
    GEOMETRY_TAPING = 0;
    TabKeys['x'] = 1;
    FrameKeyBlock('C');
    EXPECT_EQ(BENDTAP, 0);
    EXPECT_EQ(TabKeys['x'], 1);
}

TEST_F(BendTaper, SpaceFlipsAndNoObjectsSwitchOff) {
    GEOMETRY_TAPING = 2;
    GEOMETRY_BLENDING = -3;
    TabKeys[32] = 1;
    xMouse = 40;
    yMouse = 50;
    BlendingandTaping(0);
    EXPECT_EQ(GEOMETRY_TAPING, -2);
    EXPECT_EQ(GEOMETRY_BLENDING, 3);
    EXPECT_EQ(TabKeys[32], 0);
    EXPECT_EQ(Oldx, 40);
    EXPECT_EQ(Oldy, 50);
    memoryscene::Clear();
    xMouse = -10;  // off the view: the switch-off happens all the same
    BlendingandTaping(0);
    EXPECT_EQ(GEOMETRY_TAPING, 0);
    EXPECT_EQ(GEOMETRY_BLENDING, 0);
    EXPECT_EQ(buttons, (std::vector<int>{40240, 40241, 40242, 40234, 40236, 40239}));
}

std::vector<std::pair<int, int>> states;
void recordState(int, int, int id, int state) { states.push_back({id, state}); }

// The bend command pressed twice switches the tool off, its three buttons released; Bend /Y while
// Bend /X is on moves the tool to y; nothing but the buttons while another tool holds the selection.
TEST_F(BendTaper, BendCommandsSwitchAndMoveTheTool) {
    SendMessage = recordState;
    BIDULE_SELECTED = 0;
    const struct {
        int id;
        int blending, bidule;
        std::vector<std::pair<int, int>> buttons;
        const char* tip;
    } steps[] = {
        {40234, 1, 1, {{40234, 3}, {40236, 1}, {40239, 1}}, "BEND /X"},
        {40234, 0, 0, {{40234, 1}, {40236, 1}, {40239, 1}}, ""},
        {40234, 1, 1, {{40234, 3}, {40236, 1}, {40239, 1}}, "BEND /X"},
        {40236, 2, 1, {{40234, 1}, {40236, 3}, {40239, 1}}, "BEND /Y"},
        {40240, 2, 1, {{40240, 1}, {40241, 1}, {40242, 1}}, ""},  // the bend holds the selection
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.id);
        states.clear();
        tooltipmsgstr[0] = 0;
        RunCommand(666, st.id, 0);
        EXPECT_EQ(GEOMETRY_BLENDING, st.blending);
        EXPECT_EQ(GEOMETRY_TAPING, 0);
        EXPECT_EQ(BIDULE_SELECTED, st.bidule);
        std::vector<std::pair<int, int>> own;
        for (const auto& b : states)
            if (b.first >= 40234 && b.first <= 40242) own.push_back(b);
        EXPECT_EQ(own, st.buttons);
        EXPECT_STREQ(tooltipmsgstr, st.tip);
    }
    BIDULE_SELECTED = 0;
}

// The weights the bend command sets along its axis, 0 at the smallest coordinate and 32000 at the
// largest, over all vertices or the selected ones (the others 0), then applied by the drag: the
// end of weight 32000 keeps its place, the end of weight 0 turns. Selected vertices all at one
// coordinate (a division by zero) all weigh 0: the drag deforms nothing.
TEST_F(BendTaper, BendCommandWeightsUnderTheDrag) {
    const struct {
        const char* name;
        int vertexMode;
        std::vector<int> selected;
        std::vector<int> weights;
        bool moves;
    } cases[] = {
        {"whole object", 0, {}, {0, 8000, 16000, 24000, 32000}, true},
        {"selected vertices", 1, {1, 3}, {0, 0, 0, 32000, 0}, true},
        {"one selected coordinate", 1, {2}, {0, 0, 0, 0, 0}, false},
        {"no vertex selected", 1, {}, {0, 0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BIDULE_SELECTED = 0;
        GEOMETRY_BLENDING = 0;
        Scene.VertexSelection = c.vertexMode;
        CObject3D* o = O();
        for (int v = 0; v < 5; v++) {
            o->Vertices[v].Stok = vmake((float)v, 1, 1);
            o->Vertices[v].Stok2 = vmake(9, 9, 9);
            o->Vertices[v].group = 123;
            o->Vertices[v].tag2 = std::find(c.selected.begin(), c.selected.end(), v) != c.selected.end();
        }
        RunCommand(666, 40234, 0);
        ASSERT_EQ(GEOMETRY_BLENDING, 1);
        for (int v = 0; v < 5; v++) {
            EXPECT_EQ(o->Vertices[v].group, c.weights[v]) << v;
            EXPECT_EQ(o->Vertices[v].Stok2.x, (float)v) << v;  // the rest position
        }
        // The drag a quarter of the view right of the centre turns about y.
        Apply(W / 2 + W / 4, H / 2);
        bool moved = false;
        for (int v = 0; v < 5; v++) {
            const CVector p = o->Vertices[v].Stok;
            moved = moved || std::fabs(p.x - (float)v) + std::fabs(p.z - 1) > 1e-3f;
        }
        EXPECT_EQ(moved, c.moves);
        if (c.moves) {
            const int fixed = c.vertexMode ? 3 : 4;
            EXPECT_NEAR(o->Vertices[fixed].Stok.x, (float)fixed, 1e-5);
            EXPECT_NEAR(o->Vertices[fixed].Stok.z, 1, 1e-5);
        }
        RunCommand(666, 40234, 0);
        EXPECT_EQ(GEOMETRY_BLENDING, 0);
    }
    BIDULE_SELECTED = 0;
}

}  // namespace
