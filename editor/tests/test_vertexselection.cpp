// Vertex selection by rectangle, circle and lasso on the headless context (640 x 480): the lasso's
// scan-line rule and limits, the region rules with the combination modes on a grid and a cube,
// the nearest-vertex pick, the macro lines, and the pixels of the regions being dragged.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/facecreation.h"
#include "editor/guitextures.h"
#include "editor/objectselection.h"
#include "editor/tests/memoryscene.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace memoryscene;

constexpr int W = 640, H = 480;

void SetLasso(const std::vector<std::pair<int, int>>& points) {
    nLASSO = (int)points.size();
    for (size_t k = 0; k < points.size(); k++) {
        LASSO[k][0] = points[k].first;
        LASSO[k][1] = points[k].second;
    }
}

std::vector<int> Crossings(int y) {
    std::vector<int> xs(LASSO_CROSSINGS);
    xs.resize((size_t)ScanLasso(y, xs.data()));
    return xs;
}

TEST(Lasso, ScanLineRule) {
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> polygon;
        int row;
        std::vector<int> crossings;
    } cases[] = {
        {"square", {{10, 10}, {50, 10}, {50, 50}, {10, 50}}, 30, {10, 50}},
        {"lower end counts", {{10, 10}, {50, 10}, {50, 50}, {10, 50}}, 10, {10, 50}},
        {"upper end does not", {{10, 10}, {50, 10}, {50, 50}, {10, 50}}, 50, {}},
        {"slanted edge, truncated", {{0, 0}, {10, 30}, {0, 30}}, 10, {0, 3}},
        // A point on the row: the outline going on across it counts once.
        {"through a point, crossing", {{0, 0}, {20, 20}, {0, 40}, {-20, 20}}, 20, {-20, 20}},
        // Both edges leave the point toward larger y: two equal crossings.
        {"through a point, both below", {{0, 10}, {20, 30}, {-20, 30}}, 10, {0, 0}},
        // Both come from smaller y: none.
        {"through a point, both above", {{0, 30}, {20, 10}, {-20, 10}}, 30, {}},
        {"figure eight: the upper loop", {{0, 0}, {40, 40}, {0, 40}, {40, 0}}, 10, {10, 30}},
        {"empty lasso", {}, 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLasso(c.polygon);
        EXPECT_EQ(Crossings(c.row), c.crossings);
    }
    // A figure eight selects both loops; the crossing point itself and the waist are outside.
    SetLasso({{0, 0}, {40, 40}, {0, 40}, {40, 0}});
    EXPECT_TRUE(InsideLasso(20, 5));
    EXPECT_TRUE(InsideLasso(20, 35));
    EXPECT_FALSE(InsideLasso(5, 20));
    EXPECT_FALSE(InsideLasso(NAN, 5));
    EXPECT_FALSE(InsideLasso(20, INFINITY));
    nLASSO = 0;
}

// A zigzag of the whole buffer crosses one row 4095 times: the list stops at its room, even.
TEST(Lasso, LongLassoAndCrowdedRow) {
    std::vector<std::pair<int, int>> zigzag;
    for (int k = 0; k < LASSO_POINTS; k++) zigzag.push_back({k, k % 2 ? 100 : 0});
    SetLasso(zigzag);
    const std::vector<int> xs = Crossings(50);
    EXPECT_EQ((int)xs.size(), LASSO_CROSSINGS);
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    nLASSO = 0;
}

struct VertexSelection : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(gltest_window(W, H));
        ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        Scene.RenderDevice = &Render;
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        RENDERX = W;
        RENDERY = H;
        TOGGLE_ADDED = 0;
        LASTQ = FILTER_CULLING = DONT_DRAW_REGION_SELECT = SELECTION_FACES_QUADSELECT = 0;
        nLASSO = 0;
        std::fill(TabKeys, TabKeys + 512, 0);
        Camera = vmake(0, 0, 10);
        Target = vmake(0, 0, 0);
        MVIEW.Id();
        MVIEW.View(Camera, vmake(0, 0, -10), 0);
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection(W, H);
        Render.LoadViewMatrix(MVIEW);
        ClearEditorServiceLog();
    }
    void TearDown() override {
        Clear();
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        LASTQ = FILTER_CULLING = 0;
        nLASSO = 0;
        std::fill(TabKeys, TabKeys + 512, 0);
        GLTest::TearDown();
    }
    // A 10 x 10 grid of vertices one unit apart, facing the camera, made current.
    static CObject3D* Grid() {
        CObject3D* o = new CObject3D;
        o->FlatGrid(9, 9, 9);
        o->Coo = vmake(0, 0, 0);
        o->Rot = vmake(90, 0, 0);
        o->Status = 0;
        o->Status5 = 1;
        Scene.CurrentWorldObject = World(o);
        o->Calculate();
        return o;
    }
    // The window position of each vertex by the device's own projection.
    static CVector2 At(const CVertex& v) { return Render.Project2D(v.Calc); }
    static std::vector<int> Selected(const CObject3D* o) {
        std::vector<int> s;
        for (int k = 0; k < o->nVertices; k++)
            if (o->Vertices[k].tag2) s.push_back(k);
        return s;
    }
    static std::vector<int> Where(const CObject3D* o, const std::function<bool(int, CVector2)>& keep) {
        std::vector<int> s;
        for (int k = 0; k < o->nVertices; k++)
            if (keep(k, At(o->Vertices[k]))) s.push_back(k);
        return s;
    }
};

// The rectangle and circle rules with the combination modes, on a grid. Before each case the
// vertices with an even index are selected and saved (the snapshot of a held key).
TEST_F(VertexSelection, RegionsAndCombinationModes) {
    CObject3D* o = Grid();
    const float cx = W / 2.0f, cy = H / 2.0f;
    const int x1 = (int)cx - 60, y1 = (int)cy - 60, x2 = (int)cx + 60, y2 = (int)cy + 60;
    auto inRect = [&](CVector2 p) { return x1 < p.x && p.x < x2 && y1 < p.y && p.y < y2; };
    auto inCircle = [&](CVector2 p) { return std::hypot(p.x - cx, p.y - cy) < 60; };
    auto snap = [](int k) { return k % 2 == 0; };
    const struct {
        const char* name;
        int circle, lastq;
        int ax, ay, bx, by;
        std::function<bool(int, CVector2)> expect;
    } cases[] = {
        {"replace", 0, 0, x1, y1, x2, y2, [&](int, CVector2 p) { return inRect(p); }},
        {"corners in any order", 0, 0, x2, y2, x1, y1, [&](int, CVector2 p) { return inRect(p); }},
        {"zero size, replace: cleared", 0, 0, x1, y1, x1, y2, [](int, CVector2) { return false; }},
        {"zero size, add: the saved kept", 0, 2, x1, y1, x1, y1, [&](int k, CVector2) { return snap(k); }},
        {"add", 0, 2, x1, y1, x2, y2, [&](int k, CVector2 p) { return snap(k) || inRect(p); }},
        {"intersect", 0, 1, x1, y1, x2, y2, [&](int k, CVector2 p) { return snap(k) && inRect(p); }},
        {"remove", 0, 666, x1, y1, x2, y2, [&](int k, CVector2 p) { return snap(k) && !inRect(p); }},
        {"mode 5 acts as replace", 0, 5, x1, y1, x2, y2, [&](int, CVector2 p) { return inRect(p); }},
        {"circle", 1, 0, x1, y1, x2, y2, [&](int, CVector2 p) { return inCircle(p); }},
        {"circle without height: nothing", 1, 0, x1, y1, x2, y1, [](int, CVector2) { return false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < o->nVertices; k++) o->Vertices[k].tag2 = o->Vertices[k].group = snap(k) ? 1 : 0;
        LASTQ = c.lastq;
        if (c.circle)
            SelectVerticesCircle(c.ax, c.ay, c.bx, c.by);
        else
            SelectVertices(c.ax, c.ay, c.bx, c.by);
        const std::vector<int> expected = Where(o, c.expect);
        EXPECT_EQ(Selected(o), expected);
    }
    // A vertex on the border is outside: an odd grid has a vertex on the view's centre, (320, 240).
    Clear();
    CObject3D* odd = new CObject3D;
    odd->FlatGrid(8, 8, 8);
    odd->Rot = vmake(90, 0, 0);
    Scene.CurrentWorldObject = World(odd);
    LASTQ = 0;
    const int centre = odd->nVertices / 2;
    const struct {
        int x1, y1, x2, y2;
        bool selected;
    } borders[] = {{W / 2, H / 2 - 5, W / 2 + 5, H / 2 + 5, false},
                   {W / 2 - 5, H / 2 - 5, W / 2, H / 2 + 5, false},
                   {W / 2 - 5, H / 2, W / 2 + 5, H / 2 + 5, false},
                   {W / 2 - 1, H / 2 - 1, W / 2 + 1, H / 2 + 1, true}};
    for (const auto& r : borders) {
        SelectVertices(r.x1, r.y1, r.x2, r.y2);
        EXPECT_EQ(odd->Vertices[centre].tag2 != 0, r.selected) << r.x1 << " " << r.y1;
    }
}

// Only the vertices of faces turned to the camera are candidates with the culling filter; a world
// object of a kind above 0 is seen from inside.
TEST_F(VertexSelection, CullingFilter) {
    const struct {
        const char* name;
        int culling, kind;
        std::function<bool(const CVertex&)> expect;
    } cases[] = {
        {"filter off: every vertex", 0, 0, [](const CVertex&) { return true; }},
        {"front side only", 1, 0, [](const CVertex& v) { return v.Calc.z > 0; }},
        {"kind 1: the far side", 1, 1, [](const CVertex& v) { return v.Calc.z < 0; }},
    };
    CObject3D* o = Box(vmake(0, 0, 0));
    Scene.CurrentWorldObject = World(o);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FILTER_CULLING = c.culling;
        o->Status = c.kind;
        SelectVertices(0, 0, W, H);
        for (int k = 0; k < o->nVertices; k++) {
            o->Calculate();
            EXPECT_EQ(o->Vertices[k].tag2 != 0, c.expect(o->Vertices[k])) << k;
        }
    }
}

// The lasso's selection is the last pass of its drawing: a figure eight takes both loops.
TEST_F(VertexSelection, LassoSelectsBothLoopsOfAFigureEight) {
    CObject3D* o = Grid();
    const int cx = W / 2, cy = H / 2;
    SetLasso({{cx - 150, cy - 200}, {cx + 150, cy + 200}, {cx - 150, cy + 200}, {cx + 150, cy - 200}});
    EXPECT_TRUE(Render.BEGIN());
    DrawSelectedVerticesLasso(0, 0, cx + 150, cy - 200);
    Render.END();
    const std::vector<int> expected = Where(o, [&](int, CVector2 p) {
        const float dx = std::fabs(p.x - cx), dy = std::fabs(p.y - cy);
        return dx < 0.75f * dy && dy < 200;  // the two triangles above and below the waist
    });
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Selected(o), expected);
    for (int k = 0; k < o->nVertices; k++) EXPECT_EQ(o->Vertices[k].tag, 0);
    // Left Shift held: points are added only for more than 4 pixels of vertical motion, and never
    // past the slot that closes the lasso.
    TabKeys[329] = 1;
    nLASSO = 0;
    EXPECT_TRUE(Render.BEGIN());
    DrawSelectedVerticesLasso(0, 0, 10, 10);
    DrawSelectedVerticesLasso(0, 0, 200, 13);
    DrawSelectedVerticesLasso(0, 0, 200, 20);
    EXPECT_EQ(nLASSO, 2);
    nLASSO = LASSO_POINTS - 1;
    DrawSelectedVerticesLasso(0, 0, 5, 4000);
    EXPECT_EQ(nLASSO, LASSO_POINTS - 1);
    TabKeys[329] = 0;
    DrawSelectedVerticesLasso(0, 0, 7, 9);  // closed on the mouse in the slot after the last point
    EXPECT_EQ(LASSO[LASSO_POINTS - 1][0], 7);
    EXPECT_EQ(INCLASSOOPT, 1);
    Render.END();
}

// The nearest vertex to the rectangle's centre: the first met of two at the same distance; the
// previous object only with a vertex nearer than all of the current one's.
TEST_F(VertexSelection, NearestVertexForFaceCreation) {
    CObject3D* o = Grid();
    const CVector2 a = At(o->Vertices[44]);
    const int x = (int)std::lround(a.x), y = (int)std::lround(a.y);
    EXPECT_EQ(SelectVertices2(x - 10, y - 10, x + 10, y + 10), 1);
    EXPECT_EQ(Selected(o), std::vector<int>{44});
    // Vertices 44 and 45 stand either side of the view's centre line: a square centred on it
    // finds them at the same distance and keeps the first in index order.
    SelectVertices2(W / 2 - 60, y - 10, W / 2 + 60, y + 10);
    EXPECT_EQ(Selected(o), std::vector<int>{44});
    // Nothing within the square.
    EXPECT_EQ(SelectVertices2(0, 0, 3, 3), 0);
    EXPECT_TRUE(Selected(o).empty());
}

TEST_F(VertexSelection, MacroLines) {
    CObject3D* o = Grid();
    auto lines = [] {
        std::vector<std::string> out;
        for (const std::string& l : EditorServiceLog())
            if (l.compare(0, 6, "macro ") == 0) out.push_back(l.substr(6));
        return out;
    };
    const struct {
        const char* name;
        std::vector<int> vertices;
        int kind;
        std::vector<std::string> expect;
    } cases[] = {
        {"three vertices", {0, 5, 12}, 0, {"TAG 0 5 12"}},
        {"none: the keyword alone", {}, 0, {"TAG"}},
        {"kind 3: nothing", {0}, 3, {}},
        {"negative kind: nothing", {0}, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < o->nVertices; k++) o->Vertices[k].tag2 = 0;
        for (int k : c.vertices) o->Vertices[k].tag2 = 1;
        ClearEditorServiceLog();
        SaveCommandSelect(c.kind, "TAG");
        EXPECT_EQ(lines(), c.expect);
    }
    // Faces by their selection (kind 1) or by their tag (kind 2).
    for (int f = 0; f < o->nFaces; f++) {
        o->Faces[f].tag2 = f == 3;
        o->Faces[f].tag = f == 7;
    }
    ClearEditorServiceLog();
    SaveCommandSelect(1, "TAG");
    SaveCommandSelect(2, "UNTAG");
    EXPECT_EQ(lines(), (std::vector<std::string>{"TAG 3", "UNTAG 7"}));
    // A long list is split below 8192 characters, every index once and in order.
    CObject3D* big = new CObject3D;
    big->FlatGrid(1, 1, 60);
    Scene.CurrentWorldObject = World(big);
    for (int k = 0; k < big->nVertices; k++) big->Vertices[k].tag2 = 1;
    ClearEditorServiceLog();
    SaveCommandSelect(0, "TAG");
    const std::vector<std::string> split = lines();
    ASSERT_GT(split.size(), 1u);
    int next = 0;
    for (const std::string& l : split) {
        EXPECT_LT(l.size(), 8192u);
        ASSERT_EQ(l.compare(0, 4, "TAG "), 0);
        size_t at = 4;
        while (at < l.size()) {
            const size_t end = l.find(' ', at);
            EXPECT_EQ(std::stoi(l.substr(at, end - at)), next++);
            at = end == std::string::npos ? l.size() : end + 1;
        }
    }
    EXPECT_EQ(next, big->nVertices);
}

// The regions as they are dragged: grey fill, white outline, the circle clipped to the view; the
// markers white for what replace selects, blue for what add keeps, magenta for what intersect drops.
TEST_F(VertexSelection, RegionPixels) {
    MAIN_INIT_SCENE_TEXTURES();  // texture 1023, plain white
    auto frame = [](const std::function<void()>& draw) {
        EXPECT_TRUE(Render.BEGIN());
        Render.SetParams(9, SURFACE_WINDOW);
        Render.SetViewport(0, 0, W, H);
        Render.ClearVideoAndZBuffer();
        Render.SetProjection(W, H);
        Render.LoadViewMatrix(MVIEW);
        draw();
        Render.Flush();
        std::vector<unsigned char> px = gltest_read_rgba(0, 0, W, H);
        Render.END();
        return px;
    };
    auto rgb = [](const std::vector<unsigned char>& px, int x, int y) {
        const unsigned char* p = &px[4 * ((size_t)(H - 1 - y) * W + x)];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    auto grey = [&](const std::vector<unsigned char>& px, int x, int y) {
        const std::vector<int> c = rgb(px, x, y);
        return c[0] > 40 && c[0] < 200 && c[0] == c[1] && c[1] == c[2];
    };
    // A white outline within a pixel of (x, y) along the given axis.
    auto outline = [&](const std::vector<unsigned char>& px, int x, int y, int dx, int dy) {
        for (int k = -1; k <= 1; k++)
            if (rgb(px, x + k * dx, y + k * dy) == std::vector<int>{255, 255, 255}) return true;
        return false;
    };
    auto black = [&](const std::vector<unsigned char>& px, int x, int y) { return rgb(px, x, y) == std::vector<int>{0, 0, 0}; };
    {
        SCOPED_TRACE("rectangle");
        const auto px = frame([] { DrawSelectedVerticesQuad(100, 100, 300, 200); });
        EXPECT_TRUE(grey(px, 200, 150));
        EXPECT_TRUE(outline(px, 100, 150, 1, 0));
        EXPECT_TRUE(black(px, 400, 300));
    }
    {
        SCOPED_TRACE("lasso");
        SetLasso({{100, 100}, {300, 100}, {200, 300}});
        const auto px = frame([] { DrawSelectedVerticesLasso(0, 0, 100, 100); });
        EXPECT_TRUE(grey(px, 200, 150));
        EXPECT_TRUE(black(px, 120, 280));
        EXPECT_TRUE(black(px, 400, 300));
        EXPECT_TRUE(outline(px, 200, 100, 0, 1));
        nLASSO = 0;
    }
    {
        SCOPED_TRACE("circle wider than the view");
        const auto px = frame([] { DrawSelectedVerticesCircle(-400, 100, W + 400, 400); });
        EXPECT_TRUE(grey(px, 0, 250));
        EXPECT_TRUE(grey(px, W - 1, 250));
        EXPECT_TRUE(black(px, W / 2, 50));
    }
    // Markers: vertex 44 saved, a region around vertex 55 only.
    CObject3D* o = Grid();
    const CVector2 a = At(o->Vertices[44]), b = At(o->Vertices[55]);
    const int bx = (int)b.x, by = (int)b.y;
    const struct {
        const char* name;
        int lastq;
        std::vector<int> at44, at55;
    } cases[] = {
        {"replace: white", 0, {0, 0, 0}, {255, 255, 255}},
        {"add: blue kept, white new", 2, {0, 0, 255}, {255, 255, 255}},
        {"intersect: magenta dropped", 1, {255, 0, 255}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < o->nVertices; k++) o->Vertices[k].tag2 = o->Vertices[k].group = k == 44;
        LASTQ = c.lastq;
        DONT_DRAW_REGION_SELECT = 1;  // the markers alone
        const auto px = frame([&] { DrawSelectedVerticesQuad(bx - 10, by - 10, bx + 10, by + 10); });
        DONT_DRAW_REGION_SELECT = 0;
        if (c.lastq == 0) {
            EXPECT_TRUE(black(px, (int)a.x, (int)a.y));
        } else {
            EXPECT_EQ(rgb(px, (int)a.x, (int)a.y), c.at44);
        }
        if (c.lastq == 1) {
            EXPECT_TRUE(black(px, bx, by));
        } else if (c.lastq == 2) {
            EXPECT_EQ(rgb(px, bx, by), c.at55);
        }
        EXPECT_EQ(o->Vertices[55].tag2, c.lastq == 1 ? 0 : 1);
    }
    LASTQ = 0;
}

// The caption under the region follows the keys the region's shape does, "Add" while D is held.
TEST(SelectionRegion, CaptionByKeys) {
    const struct {
        std::vector<int> keys;
        const char* caption;
    } cases[] = {
        {{}, nullptr},
        {{32}, "Selection Quad"},
        {{32, 'd'}, "Add Selection Quad"},
        {{332, 32}, "Selection Circle"},
        {{332, 'D'}, "Add Selection Circle"},
        {{329, 332, 32}, "Selection Lasso"},
        {{329, 'D'}, "Add Selection Lasso"},
        {{'D'}, nullptr},
    };
    for (const auto& c : cases) {
        std::fill(TabKeys, TabKeys + 512, 0);
        for (int k : c.keys) TabKeys[k] = 1;
        const char* got = SelectionRegionCaption();
        EXPECT_EQ(std::string(got ? got : "none"), std::string(c.caption ? c.caption : "none"));
    }
    std::fill(TabKeys, TabKeys + 512, 0);
}

// The vertex mode's handler: a Space drag selects the rectangle at the release and records it; the
// first combination key held owns the snapshot until released; the brush radius stays in range.
TEST_F(VertexSelection, HandlerSpaceDragKeysAndRadius) {
    CObject3D* o = Grid();
    Scene.VertexSelection = 1;
    SELECTION = ENTERMOVING = SELECTVERTEX = SELECT_OBJECT = 0;
    auto frame = [](int button, std::initializer_list<int> keys, int x, int y) {
        std::fill(TabKeys, TabKeys + 512, 0);
        for (int k : keys) TabKeys[k] = 1;
        Bouton[0] = button;
        xMouse = x;
        yMouse = y;
        SelectVertex();
    };
    const CVector2 a = At(o->Vertices[44]);
    const int x = (int)a.x, y = (int)a.y;
    frame(1, {32}, x - 10, y - 10);
    EXPECT_EQ(SELECTVERTEX, 1);
    frame(1, {32}, x + 10, y + 10);
    ClearEditorServiceLog();
    frame(0, {32}, x + 10, y + 10);
    EXPECT_EQ(SELECTVERTEX, 0);
    EXPECT_EQ(Selected(o), std::vector<int>{44});
    EXPECT_EQ(EditorServiceLog(), std::vector<std::string>{"macro TAG 44"});
    // C, then F while C is held: remove until C goes; F takes over in the same frame.
    frame(0, {'c'}, x, y);
    EXPECT_EQ(LASTQ, 666);
    EXPECT_EQ(o->Vertices[44].group, 1);
    frame(0, {'c', 'F'}, x, y);
    EXPECT_EQ(LASTQ, 666);
    frame(0, {'F'}, x, y);
    EXPECT_EQ(LASTQ, 1);
    frame(0, {}, x, y);
    EXPECT_EQ(LASTQ, 0);
    EXPECT_EQ(o->Vertices[44].group, 0);
    // A left-Shift click toggles the vertex under the mouse, the first within reach.
    frame(1, {329}, x, y);
    EXPECT_EQ(o->Vertices[44].tag2, 0);
    EXPECT_EQ(Bouton[0], 0);
    // The radius: 0.01 a frame, never below 0.1 nor above 32.
    RADIUS_SELECT = 0.5f;
    frame(0, {'='}, x, y);
    EXPECT_NEAR(RADIUS_SELECT, 0.51f, 1e-6);
    for (int k = 0; k < 60; k++) frame(0, {'-'}, x, y);
    EXPECT_EQ(RADIUS_SELECT, 0.1f);
    RADIUS_SELECT = 31.995f;
    frame(0, {'='}, x, y);
    EXPECT_EQ(RADIUS_SELECT, 32.0f);
    // D with left Shift and left Command: the selected faces get vertices of their own.
    for (int k = 0; k < o->nVertices; k++) o->Vertices[k].tag2 = k < 20;  // two rows: 9 cells
    const int vertices = o->nVertices;
    frame(0, {'D', 329, 338}, x, y);
    CObject3D* split = Scene.WorldObjects[Scene.CurrentWorldObject];
    ASSERT_NE(split, o);
    EXPECT_EQ(split->nFaces, 2 * 81);
    EXPECT_GT(split->nVertices, vertices);
    // No selected face shares a vertex with a face that is not selected any more.
    for (int f = 0; f < split->nFaces; f++) {
        const CFace& a = split->Faces[f];
        const bool inA = a.p0->tag2 && a.p1->tag2 && a.p2->tag2;
        for (int g = 0; g < split->nFaces && inA; g++) {
            const CFace& b = split->Faces[g];
            if (b.p0->tag2 && b.p1->tag2 && b.p2->tag2) continue;
            for (CVertex* v : {a.p0, a.p1, a.p2}) EXPECT_TRUE(v != b.p0 && v != b.p1 && v != b.p2);
        }
    }
    frame(0, {}, x, y);  // D released: the add mode it started ends
    // Nothing while the mode is off.
    Scene.VertexSelection = 0;
    frame(0, {'c'}, x, y);
    EXPECT_EQ(LASTQ, 0);
    SELECTION = ENTERMOVING = 0;
    Bouton[0] = 0;
}

// Objects by rectangle and lasso from empty space: a vertex or face sample strictly inside.
TEST_F(VertexSelection, ObjectsByRectangleAndLasso) {
    const int a = World(Box(vmake(-3, 0, 0))), b = World(Box(vmake(3, 0, 0)));
    CObject3D* wall = Box(vmake(0, 0, -5));
    wall->Free();
    wall->Cube(40, 40, 0.2f);
    wall->Coo = vmake(0, 0, -5);
    wall->Status5 = 1;
    const int big = World(wall);
    for (int i = 0; i < Scene.NbWorldObjects; i++) Scene.WorldObjects[i]->Calculate();
    const CVector2 pa = Render.Project2D(vmake(-3, 0, 0)), pb = Render.Project2D(vmake(3, 0, 0));
    const int ax = (int)pa.x, ay = (int)pa.y, bx = (int)pb.x, by = (int)pb.y;
    const struct {
        const char* name;
        int mode;  // 0 set, 1 toggle, 2 lasso
        int added;
        std::vector<std::pair<int, int>> region;  // two corners, or the lasso
        std::vector<int> selectedBefore, selectedAfter;
        bool result;
    } cases[] = {
        {"rectangle round one box", 0, 0, {{ax - 40, ay - 40}, {ax + 40, ay + 40}}, {}, {a}, true},
        {"zero width", 0, 0, {{ax, ay - 50}, {ax, ay + 50}}, {}, {}, false},
        {"small rectangle over the middle of a big face", 0, 0, {{318, 20}, {322, 24}}, {}, {}, false},
        {"added mode 2: none", 0, 2, {{0, 0}, {640, 480}}, {}, {}, false},
        {"toggle: a selected box is deselected", 1, 0, {{ax - 40, ay - 40}, {ax + 40, ay + 40}}, {a, b}, {b}, true},
        {"lasso round one box", 2, 0, {{bx - 80, by - 80}, {bx + 80, by - 80}, {bx, by + 80}}, {}, {b}, true},
        {"lasso of two points", 2, 0, {{bx - 80, by - 80}, {bx + 80, by + 80}}, {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(WorldObjectSelected, WorldObjectSelected + 8192, 0);
        for (int i : c.selectedBefore) WorldObjectSelected[i] = 1;
        for (int i = 0; i < Scene.NbWorldObjects; i++) Scene.WorldObjects[i]->Modified = 0;
        TOGGLE_ADDED = c.added;
        bool result = true;
        if (c.mode == 0) {
            result = SelectObjectsFromVoid(c.region[0].first, c.region[0].second, c.region[1].first, c.region[1].second);
        } else if (c.mode == 1) {
            SelectObjects(c.region[0].first, c.region[0].second, c.region[1].first, c.region[1].second);
        } else {
            // All but the last point drawn; the last is the release point.
            SetLasso(std::vector<std::pair<int, int>>(c.region.begin(), c.region.end() - 1));
            EXPECT_TRUE(Render.BEGIN());
            result = SelectObjectsFromVoidLasso(0, 0, c.region.back().first, c.region.back().second);
            Render.END();
        }
        TOGGLE_ADDED = 0;
        EXPECT_EQ(result, c.result);
        std::vector<int> after;
        for (int i = 0; i < Scene.NbWorldObjects; i++)
            if (WorldObjectSelected[i]) after.push_back(i);
        EXPECT_EQ(after, c.selectedAfter);
        if (c.mode == 1) {
            EXPECT_EQ(Scene.WorldObjects[a]->Modified, 1);  // deselected, still rebuilt
        }
        EXPECT_EQ(Scene.WorldObjects[big]->Modified, 0);
    }
    std::fill(WorldObjectSelected, WorldObjectSelected + 8192, 0);
    nLASSO = 0;
}

// The view frame's Space drag: started on the press, ended on the release with a selection that
// switches the multi-selection mode on; the keys read at each frame; none with "s" or the script
// editor.
TEST_F(VertexSelection, SpaceDragInTheViewFrame) {
    static int pressed = 0;
    void (*saved)(int, int, int, int) = SendMessage;
    SendMessage = [](int a, int b, int id, int state) {
        if (a == 1 && b == 12 && id == 40179 && state == 3) pressed++;
    };
    const int a = World(Box(vmake(-3, 0, 0)));
    Scene.WorldObjects[a]->Calculate();
    const CVector2 pa = Render.Project2D(vmake(-3, 0, 0));
    const int ax = (int)pa.x, ay = (int)pa.y;
    const struct {
        const char* name;
        std::vector<int> keys;  // held through the drag
        int script;
        bool releaseWithShift, selected;
    } cases[] = {
        {"rectangle", {32}, 0, false, true},
        {"lasso drawn, released without Shift: rectangle", {32, 329}, 0, false, true},
        // Shift read at the release: a lasso of the release point alone, which selects nothing.
        {"rectangle drawn, released with Shift: lasso", {32}, 0, true, false},
        {"\"s\" held: no drag", {32, 's'}, 0, false, false},
        {"script editor open: no drag", {32}, 1, false, false},
        {"no Space: no drag", {}, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(WorldObjectSelected, WorldObjectSelected + 8192, 0);
        TOGGLE_SELECTION = TOGGLE_SEL = SELECT_OBJECT = 0;
        edscript = c.script;
        pressed = 0;
        auto frame = [&](int button, int x, int y, bool shift) {
            std::fill(TabKeys, TabKeys + 512, 0);
            for (int k : c.keys) TabKeys[k] = 1;
            TabKeys[329] = shift;
            Bouton[0] = button;
            xMouse = x;
            yMouse = y;
            EXPECT_TRUE(Render.BEGIN());
            ObjectSelectionDrag();
            Render.END();
        };
        const bool shift = std::find(c.keys.begin(), c.keys.end(), 329) != c.keys.end();
        frame(1, ax - 40, ay - 40, shift);
        frame(1, ax + 40, ay + 40, shift);
        frame(0, ax + 40, ay + 40, c.releaseWithShift);
        EXPECT_EQ(WorldObjectSelected[a], c.selected ? 1 : 0);
        EXPECT_EQ(TOGGLE_SELECTION, c.selected ? 1 : 0);
        EXPECT_EQ(pressed, c.selected ? 1 : 0);
        EXPECT_EQ(TOGGLE_SEL, 0);
    }
    edscript = 0;
    TOGGLE_SELECTION = 0;
    std::fill(WorldObjectSelected, WorldObjectSelected + 8192, 0);
    SendMessage = saved;
}

// Face creation from three clicked vertices: of the current object, or of the previous one
// (copied where it stands); reversed on a world object of another kind; stale indices dropped.
TEST_F(VertexSelection, FaceCreation) {
    auto lines = [] {
        std::vector<std::string> out;
        for (const std::string& l : EditorServiceLog())
            if (l.compare(0, 6, "macro ") == 0) out.push_back(l.substr(6));
        return out;
    };
    auto click = [](CVector world) {
        const CVector2 p = Render.Project2D(world);
        xMouse = (int)std::lround(p.x);
        yMouse = (int)std::lround(p.y);
        SELECTION = ENTERMOVING = 0;  // as the dispatcher leaves them between clicks
        Bouton[0] = 1;
        CreateFace();
        Bouton[0] = 0;
        CreateFace();
    };
    const struct {
        const char* name;
        int kind;
        bool fromPrevious, stale;
        const char* macro;
    } cases[] = {
        {"three vertices of the current object", 0, false, false, "CREATEFACE 0 1 10"},
        {"world object of another kind: reversed", 1, false, false, "CREATEFACE 0 1 10"},
        {"a vertex of the previous object", 0, true, false, "CREATEFACE 0 1 -1"},
        {"the object changed between the clicks", 0, false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        CObject3D* o = Grid();  // 10 x 10, current
        o->Status = c.kind;
        CObject3D* other = new CObject3D;
        other->FlatGrid(1, 1, 1);
        other->Coo = vmake(0, 0, 3);  // nearer the camera than the grid's middle
        other->Rot = vmake(90, 0, 0);
        Scene.PreviousWorldObject = World(other);
        other->Calculate();
        Scene.FaceCreationMode = 1;
        COMPTEUR_VERTEX = 0;
        SELECTED_TEXTURE = -1;
        ClearEditorServiceLog();
        const int faces = o->nFaces, vertices = o->nVertices;
        click(o->Vertices[c.stale ? 44 : 0].Calc);
        click(o->Vertices[c.stale ? 55 : 1].Calc);
        if (c.stale) {
            // The current object becomes one of 4 vertices before the third click: 44 and 55
            // name none of them.
            CObject3D* small = new CObject3D;
            small->FlatGrid(1, 1, 1);
            small->Rot = vmake(90, 0, 0);
            DeleteSceneMesh(Scene.WorldObjects[Scene.CurrentWorldObject]);
            Scene.WorldObjects[Scene.CurrentWorldObject] = small;
            small->Calculate();
            click(small->Vertices[3].Calc);
            EXPECT_EQ(COMPTEUR_VERTEX, 0);
            EXPECT_EQ(small->nFaces, 2);
            EXPECT_TRUE(lines().empty());
            continue;
        }
        const CVector third = c.fromPrevious ? other->Vertices[0].Calc : o->Vertices[10].Calc;
        click(third);
        EXPECT_EQ(COMPTEUR_VERTEX, 0);
        EXPECT_EQ(lines(), std::vector<std::string>{c.macro});
        CObject3D* n = Scene.WorldObjects[Scene.CurrentWorldObject];
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->nFaces, faces + 1);
        EXPECT_EQ(n->nVertices, vertices + (c.fromPrevious ? 1 : 0));
        const CFace& f = n->Faces[faces];
        const int last = c.fromPrevious ? vertices : 10;
        if (c.kind) {
            EXPECT_EQ(std::vector<int>({f.v0, f.v1, f.v2}), std::vector<int>({last, 1, 0}));
        } else {
            EXPECT_EQ(std::vector<int>({f.v0, f.v1, f.v2}), std::vector<int>({0, 1, last}));
        }
        EXPECT_EQ(f.nT, n->Faces[faces - 1].nT);  // no texture chosen: the last face's
        n->Calculate();
        EXPECT_NEAR(vdist2(n->Vertices[last].Calc, third), 0, 1e-6);
        EXPECT_EQ(n->Modified, 1);
    }
    Scene.FaceCreationMode = 0;
    SELECTION = ENTERMOVING = PREVIOUS_CLICK = 0;
}

// Splat corners: P - 2S for an index that is a multiple of 3, P and P ± 3.4641018·A without a
// second axis, the centre for a zero first axis; placed and turned with the object.
TEST(GaussianSplats, WorldCorners) {
    const struct {
        const char* name;
        CVector at, rot, centre, axis;
        float u, v;
        std::vector<CVector> corners;  // of the run's three vertices
        CVector normal;
    } cases[] = {
        {"no second axis", vmake(0, 0, 0), vmake(0, 0, 0), vmake(1, 2, 3), vmake(1, 0, 0), 0, 0,
         {vmake(1, 2, 3), vmake(1 + 3.4641018f, 2, 3), vmake(1 - 3.4641018f, 2, 3)}, vmake(1, 0, 0)},
        // A = (1, 0, 0): t = (0, 0, -1), b = (0, 1, 0); S = 0.5 t + 1 b = (0, 1, -0.5).
        {"second axis", vmake(0, 0, 0), vmake(0, 0, 0), vmake(0, 0, 0), vmake(1, 0, 0), 0.5f, 1,
         {vmake(0, -2, 1), vmake(3.4641018f, 1, -0.5f), vmake(-3.4641018f, 1, -0.5f)}, vmake(1, 0, 0)},
        {"zero first axis: the centre", vmake(0, 0, 0), vmake(0, 0, 0), vmake(4, 5, 6), vmake(0, 0, 0), 3, 7,
         {vmake(4, 5, 6), vmake(4, 5, 6), vmake(4, 5, 6)}, vmake(0, 0, 0)},
        {"placed", vmake(10, 0, 0), vmake(0, 0, 0), vmake(0, 0, 0), vmake(0, 0, 2), 0, 0,
         {vmake(10, 0, 0), vmake(10, 0, 6.9282036f), vmake(10, 0, -6.9282036f)}, vmake(0, 0, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CObject3D o;
        o.Init(4, 1);  // a fourth vertex starts the next run
        o.Coo = c.at;
        o.Rot = c.rot;
        for (int i = 0; i < 4; i++) {
            o.Vertices[i].Stok = c.centre;
            o.Vertices[i].Norm = c.axis;
            o.Vertices[i].Map.Init(c.u, c.v);
        }
        o.Faces[0].Norm = vmake(0, 0, 1);
        CalculateGaussianSplats(&o);
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(vdist2(o.Vertices[i].Calc, c.corners[(size_t)(i % 3)]), 0, 1e-8) << i;
            EXPECT_NEAR(vdist2(o.Vertices[i].NormCalc, c.normal), 0, 1e-10) << i;
        }
        EXPECT_NEAR(vdist2(o.Faces[0].NormCalc, vmake(0, 0, 1)), 0, 1e-10);
        o.Free();
    }
}

// The main axis of a selection: a long strip gives its length's direction; no selection gives
// (0, 0, 0); the tags come back, the groups keep their copy.
TEST(SelectionAxis, LongestAxisOfTheTouchedFaces) {
    const struct {
        const char* name;
        bool select;
        CVector expect;
    } cases[] = {
        {"a strip along x", true, vmake(1, 0, 0)},
        {"nothing selected", false, vmake(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CObject3D o;
        o.FlatGrid(10, 1, 10);  // cells 1 long in x and 0.1 in z
        o.Calculate();
        for (int v = 0; v < o.nVertices; v++) {
            o.Vertices[v].tag2 = c.select ? 1 : 0;
            o.Vertices[v].tag = v % 2;
            o.Vertices[v].group = 7;
        }
        for (int f = 0; f < o.nFaces; f++) o.Faces[f].tag = f % 3 == 0;
        const CVector a = getAxeSelected(&o);
        EXPECT_NEAR(std::fabs(a.x), c.expect.x, 1e-4);
        EXPECT_NEAR(a.y * a.y + a.z * a.z, 0, 1e-6);
        for (int v = 0; v < o.nVertices; v++) {
            EXPECT_EQ(o.Vertices[v].tag, v % 2);
            EXPECT_EQ(o.Vertices[v].group, v % 2);
        }
        for (int f = 0; f < o.nFaces; f++) EXPECT_EQ(o.Faces[f].tag, f % 3 == 0 ? 1 : 0);
        o.Free();
    }
}

}  // namespace
