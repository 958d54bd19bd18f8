// The mapping window: its selections by click and rectangle, the scale handles and their keys,
// the right-button move with its 1/256 snap, the faces picked in the view into the face set (and
// their macro lines), and the keyboard commands (ALIGN, SQUARE, APPLY PLANAR and MAPPING, merge,
// store and recall, collapse, detach) on boxes, grids and a mapped box with a texture slot.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/faceselection.h"
#include "editor/globals.h"
#include "editor/macrolog.h"
#include "editor/shortcuts.h"
#include "editor/tests/memoryscene.h"
#include "editor/tool_mapper.h"
#include "editor/toolwindows.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// A named namespace: the tests are compiled in unity batches.
namespace mapper_test {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;
constexpr int SLOT = 40;  // a 256 x 256 texture slot of the tests

// A box from (-1, -1, -1) to (1, 1, 1) whose six sides have vertices of their own.
CObject3D* SplitBox() {
    CObject3D* o = new CObject3D;
    o->Init(24, 12);
    int v = 0, f = 0;
    for (int axis = 0; axis < 3; axis++)
        for (int s = -1; s <= 1; s += 2) {
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                float p[3];
                p[axis] = (float)s;
                p[a] = c[0];
                p[b] = c[1];
                o->Vertices[v] = CVertex();
                o->Vertices[v++].Stok = vmake(p[0], p[1], p[2]);
            }
            o->Faces[f] = CFace();
            o->Faces[f++].Init(v - 4, v - 3, v - 2);
            o->Faces[f] = CFace();
            o->Faces[f++].Init(v - 4, v - 2, v - 1);
        }
    for (int k = 0; k < o->nFaces; k++) o->Faces[k].nT = SLOT;
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo = o->Rot = vmake(0, 0, 0);
    o->Calculate();
    return o;
}

struct Mapper : GLTest {
    CObject3D* o = nullptr;
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(memoryscene::ViewAtRest(W, H));
        MAPPEREDIT_MANIA = 1;
        MAPPEREDIT_MANIA_MOVE_WINDOW = SELECTION_MAPPEREDIT = 0;
        MAPPEREDIT_SCALEMIN = MAPPEREDIT_SCALEMAX = MAPPEREDIT_ROTATEMIN = MAPPEREDIT_ROTATEMAX = 0;
        MOVING_MAPPING_MAPPEREDIT = MOVING_CAMERA_MAPPEREDIT = 0;
        MAPPEREDIT_MINBOX = MAPPEREDIT_MAXBOX = {0, 0};
        mappereditmania[0] = 10;
        mappereditmania[1] = 20;
        MAPPEREDIT_XY1[0] = MAPPEREDIT_XY1[1] = 0;
        MAPPEREDIT_XY2[0] = MAPPEREDIT_XY2[1] = 1;
        Scene.FaceSelectionMode = 0;
        Scene.Textures[SLOT].used = 1;
        Scene.Textures[SLOT].width = Scene.Textures[SLOT].height = 256;
        o = memoryscene::MappedGrid(4, 4, SLOT);
        memoryscene::World(o);
        Scene.CurrentWorldObject = 0;
        ScriptEditClear();
    }
    void TearDown() override {
        Scene.Textures[SLOT].used = 0;
        Scene.Textures[SLOT].width = Scene.Textures[SLOT].height = 0;
        MAPPEREDIT_MANIA = 0;
        Scene.FaceSelectionMode = 0;
        SELECTION_MAPPEREDIT = MAPPEREDIT_SCALEMIN = MAPPEREDIT_SCALEMAX = 0;
        MAPPEREDIT_ROTATEMIN = MAPPEREDIT_ROTATEMAX = MOVING_MAPPING_MAPPEREDIT = MOVING_CAMERA_MAPPEREDIT = 0;
        MAPPEREDIT_MINBOX = MAPPEREDIT_MAXBOX = {0, 0};
        memoryscene::Clear();
        std::fill(TabKeys, TabKeys + 512, 0);
        Bouton[0] = Bouton[1] = 0;
        GLTest::TearDown();
    }
    // The whole grid in the face set, every vertex selected and its origin its mapping.
    void All() {
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 1, o->Faces[f].Tag3 = 0;
        MapperEditOpen(o);
    }
    static float Side() { return 0.8f * (float)Render.GetHeight(); }
    // The pixel of mapping (u, v) in the window.
    static int X(float u) { return (int)std::lround(mappereditmania[0] + u * Side()); }
    static int Y(float v) { return (int)std::lround(mappereditmania[1] + v * Side()); }
    static void Keys(std::initializer_list<int> keys) {
        for (int k : keys) TabKeys[k] = 1;
    }
    void Commands() { MapperManiaCommands(o); }
    int Selected() const {
        int n = 0;
        for (int i = 0; i < o->nVertices; i++) n += o->Vertices[i].tag2 != 0;
        return n;
    }
};

TEST_F(Mapper, AlignAndSquareKeys) {
    All();
    const struct {
        std::vector<int> keys;
        float u, want;
    } align[] = {
        {{'1'}, 0.31f, 0.31f - 3.0f / 256},   // 79.36 texels, 79 mod 4 = 3
        {{'1'}, 0.0f, 0.0f},                  // wrapped to 1 by UNMOD: 256 mod 4 = 0
        {{'1', '4'}, 0.31f, 0.31f - 15.0f / 256},  // 79 mod 32 = 15
        {{'3'}, 0.31f, 0.31f - 15.0f / 256},
        {{'2'}, 0.31f, 0.31f - 7.0f / 256},
    };
    for (const auto& c : align) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init(c.u, 0.5f);
        for (int k : c.keys) TabKeys[k] = 1;
        Commands();
        for (int k : {'1', '2', '3', '4'}) EXPECT_EQ(TabKeys[k], 0);
        EXPECT_NEAR(o->Vertices[0].Map.x, c.want, 1e-6f) << c.u;
        EXPECT_FLOAT_EQ(o->Vertices[0].Stok2.x, o->Vertices[0].Map.x);  // origins refreshed
    }
    // 5 and 6 together scale by 1/4 about the mean.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init(i % 2 ? 0.8f : 0.4f, 0.5f);
    Keys({'5', '6'});
    Commands();
    const float mean = (o->nVertices / 2 * 0.8f + (o->nVertices - o->nVertices / 2) * 0.4f) / o->nVertices;
    EXPECT_NEAR(o->Vertices[1].Map.x, (0.8f - mean) * 0.25f + mean, 1e-5f);
    // A texture slot not in use: nothing.
    Scene.Textures[SLOT].used = 0;
    o->Vertices[0].Map.x = 0.31f;
    Keys({'1'});
    Commands();
    EXPECT_FLOAT_EQ(o->Vertices[0].Map.x, 0.31f);
}

TEST_F(Mapper, MergeStoreRecallCollapse) {
    All();
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = i < 3;
    o->Vertices[0].Map.Init(0, 0);
    o->Vertices[1].Map.Init(0.3f, 0.6f);
    o->Vertices[2].Map.Init(0.6f, 0.3f);
    // S then R in one frame: the mean on every selected vertex.
    Keys({'s', 'R'});
    Commands();
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(o->Vertices[i].Map.x, 0.3f, 1e-6f);
        EXPECT_NEAR(o->Vertices[i].Map.y, 0.3f, 1e-6f);
    }
    EXPECT_NEAR(SaveCoo.x, 0.3f, 1e-6f);
    // With nothing selected S stores nothing.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 0;
    SaveCoo = {0.7f, 0.2f};
    Keys({'S'});
    Commands();
    EXPECT_FLOAT_EQ(SaveCoo.x, 0.7f);
    // A: every face of the set collapses to the small triangle about the stored point.
    Keys({'a'});
    Commands();
    const CFace& f = o->Faces[o->nFaces - 1];  // no later face rewrites its corners
    EXPECT_NEAR(o->Vertices[f.v0].Map.y, 0.15f, 1e-6f);
    EXPECT_NEAR(o->Vertices[f.v1].Map.x, 0.75f, 1e-6f);
    EXPECT_NEAR(o->Vertices[f.v2].Map.x, 0.65f, 1e-6f);
}

// APPLY PLANAR on a box whose sides have vertices of their own: each side spans its part of the
// selection's box by the face normal's dominant axis; a flat grid divides by no extent (0 there);
// APPLY MAPPING's zero divisor gives +-pi/2; no NaN anywhere.
TEST_F(Mapper, PlanarAndAngularMappings) {
    memoryscene::Clear();
    o = SplitBox();
    memoryscene::World(o);
    ASSERT_EQ(o->nVertices, 24);
    All();
    Keys({'p'});
    Commands();
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        const CVector n = F.Norm;
        for (int v : {F.v0, F.v1, F.v2}) {
            const CVertex& x = o->Vertices[v];
            const float rx = (x.Stok.x + 1) / 2, ry = (x.Stok.y + 1) / 2, rz = (x.Stok.z + 1) / 2;
            float u, w;
            if (std::fabs(n.y) > 0.9f) u = rz, w = rx;
            else if (std::fabs(n.x) > 0.9f) u = rz, w = ry;
            else u = rx, w = ry;
            EXPECT_NEAR(x.Map.x, u, 1e-5f) << f;
            EXPECT_NEAR(x.Map.y, w, 1e-5f) << f;
        }
    }
    // A flat grid: no extent in z.
    memoryscene::Clear();
    o = memoryscene::MappedGrid(2, 2, SLOT);
    memoryscene::World(o);
    All();
    Keys({'p'});
    Commands();
    for (int i = 0; i < o->nVertices; i++) {
        EXPECT_TRUE(std::isfinite(o->Vertices[i].Map.x) && std::isfinite(o->Vertices[i].Map.y));
        EXPECT_NEAR(o->Vertices[i].Map.x, o->Vertices[i].Stok.x / 2, 1e-5f);  // Z axis: u from x
    }
    // APPLY MAPPING seen along z: the angle of (rx, rz) with rz 0 everywhere: +-pi/2.
    Camera = vmake(0, 0, 10);
    Target = vmake(0, 0, 0);
    Keys({'O'});
    Commands();
    for (int i = 0; i < o->nVertices; i++) {
        const float u = o->Vertices[i].Map.x;
        ASSERT_TRUE(std::isfinite(u)) << i;
        EXPECT_TRUE(std::fabs(u - 1.0f) < 1e-5f || std::fabs(u) < 1e-5f || std::fabs(u - 0.5f) < 1e-5f) << u;
    }
}

// No command of the window moves a position: each key on a box with split sides, the detach
// included (its new object holds the same points).
TEST_F(Mapper, CommandsNeverMovePositions) {
    memoryscene::Clear();
    o = SplitBox();
    memoryscene::World(o);
    Camera = vmake(3, 4, 10);
    Target = vmake(0, 0, 0);
    auto points = [&] {
        std::vector<std::array<float, 3>> p;
        for (int i = 0; i < o->nVertices; i++) p.push_back({o->Vertices[i].Stok.x, o->Vertices[i].Stok.y, o->Vertices[i].Stok.z});
        std::sort(p.begin(), p.end());
        p.erase(std::unique(p.begin(), p.end()), p.end());
        return p;
    };
    const auto start = points();
    const std::vector<std::vector<int>> keys = {{'m'}, {'s'}, {'r'}, {'w', 258}, {'w', 257}, {338, 'f'}, {338, 'a'},
                                                {'p'}, {329, 'p'}, {'o'}, {'1'}, {'4'}, {'5'}, {'6'}, {'a'}, {'d'}};
    for (const auto& k : keys) {
        All();
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = i % 3 != 0;
        std::fill(TabKeys, TabKeys + 512, 0);
        for (int key : k) TabKeys[key] = 1;
        Commands();
        EXPECT_EQ(points(), start) << k.back();
        for (int i = 0; i < o->nVertices; i++)
            ASSERT_TRUE(std::isfinite(o->Vertices[i].Map.x) && std::isfinite(o->Vertices[i].Map.y)) << k.back();
    }
}

TEST_F(Mapper, DetachGivesFacesTheirOwnVertices) {
    All();
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 0;
    // The first square's two faces fully selected.
    for (int v : {o->Faces[0].v0, o->Faces[0].v1, o->Faces[0].v2, o->Faces[1].v0, o->Faces[1].v1, o->Faces[1].v2})
        o->Vertices[v].tag2 = 1;
    const int before = o->nVertices;
    Keys({'d'});
    Commands();
    ASSERT_EQ(Scene.WorldObjects[0], o);
    EXPECT_GT(o->nVertices, before);
    EXPECT_EQ(Selected(), 0);
    // Moving the detached faces' mapping leaves their neighbours' unchanged.
    const int shared = o->Faces[2].v0;
    const CVector2 kept = o->Vertices[shared].Map;
    int moved = 0;
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].tag2 && o->Faces[f].tag == 1 && f != 2)
            for (int v : {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2})
                if (v != shared) o->Vertices[v].Map.x += 0.5f, moved++;
    EXPECT_GT(moved, 0);
    EXPECT_FLOAT_EQ(o->Vertices[shared].Map.x, kept.x);
}

// Clicks and rectangles in the window: a release 2 pixels from the press selects the vertex under
// it and keeps the rest; 3 pixels make a rectangle that replaces the selection.
TEST_F(Mapper, ClickVersusRectangle) {
    All();
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 0;
    o->Vertices[24].tag2 = 1;  // kept by a click
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].Tag3 = 0;
    auto drag = [&](int x0, int y0, int x1, int y1) {
        xMouse = x0, yMouse = y0;
        Bouton[0] = 1;
        Mappermania();
        xMouse = x1, yMouse = y1;
        Bouton[0] = 0;
        Mappermania();
    };
    // Vertex 6 is at mapping (0.25, 0.25).
    drag(X(0.25f) - 1, Y(0.25f), X(0.25f) + 1, Y(0.25f));
    EXPECT_EQ(o->Vertices[6].tag2, 1);
    EXPECT_EQ(o->Vertices[24].tag2, 1);
    EXPECT_EQ(Selected(), 2);
    drag(X(0.2f), Y(0.2f), X(0.2f) + 3, Y(0.2f) + 3);  // no vertex inside: the selection goes
    EXPECT_EQ(Selected(), 0);
    drag(X(0.1f), Y(0.1f), X(0.6f), Y(0.6f));  // the vertices at 0.25 and 0.5 in both axes
    EXPECT_EQ(Selected(), 4);
}

// The scale handles: left Control holds x, left Shift holds y, right Shift takes the smaller
// factor for both; a right drag with W snaps the smallest mapping onto 1/256.
TEST_F(Mapper, ScaleHandlesAndSnap) {
    All();
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = o->Vertices[i].Map.x <= 0.5f && o->Vertices[i].Map.y <= 0.5f;
    MAPPEREDIT_MINBOX = {(float)X(0), (float)Y(0)};
    MAPPEREDIT_MAXBOX = {(float)X(0.5f), (float)Y(0.5f)};
    const struct {
        int key;
        float su, sv;  // the factors the drag to (0.75, 0.625) gives
    } cases[] = {{0, 1.5f, 1.25f}, {332, 1.0f, 1.25f}, {329, 1.5f, 1.0f}, {330, 1.25f, 1.25f}};
    for (const auto& c : cases) {
        MapperEditOpen(o);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = o->Vertices[i].Map.x <= 0.5f && o->Vertices[i].Map.y <= 0.5f;
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok2.x = o->Vertices[i].Map.x, o->Vertices[i].Stok2.y = o->Vertices[i].Map.y;
        const std::vector<CVector2> start = [&] {
            std::vector<CVector2> m;
            for (int i = 0; i < o->nVertices; i++) m.push_back(o->Vertices[i].Map);
            return m;
        }();
        std::fill(TabKeys, TabKeys + 512, 0);
        xMouse = X(0.5f), yMouse = Y(0.5f);
        Bouton[0] = 1;
        Mappermania();  // the press on the maximum handle
        ASSERT_EQ(MAPPEREDIT_SCALEMAX, 1) << c.key;
        if (c.key) TabKeys[c.key] = 1;
        xMouse = X(0.75f), yMouse = Y(0.625f);
        Mappermania();
        const int v = 6;  // at (0.25, 0.25), the fixed corner at (0, 0)
        // Within the pixels' rounding of the handle's positions.
        const float tol = 2.0f / Side();
        EXPECT_NEAR(o->Vertices[v].Map.x, start[v].x * c.su, tol) << c.key;
        EXPECT_NEAR(o->Vertices[v].Map.y, start[v].y * c.sv, tol) << c.key;
        Bouton[0] = 0;
        Mappermania();
        EXPECT_EQ(MAPPEREDIT_SCALEMAX, 0);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map = start[(size_t)i];
    }
    // A right drag inside the window with W: the smallest selected mapping on a multiple of 1/256.
    std::fill(TabKeys, TabKeys + 512, 0);
    MAPPEREDIT_MINBOX = MAPPEREDIT_MAXBOX = {0, 0};
    MapperEditOpen(o);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = i == 6 || i == 7;
    xMouse = X(0.3f), yMouse = Y(0.3f);
    axMouse = xMouse, ayMouse = yMouse;
    Bouton[1] = 1;
    Mappermania();
    ASSERT_EQ(MOVING_MAPPING_MAPPEREDIT, 1);
    TabKeys['w'] = 1;
    xMouse += 7, yMouse += 5;
    Mappermania();
    const float u = std::min(o->Vertices[6].Map.x, o->Vertices[7].Map.x);
    EXPECT_NEAR(u * 256, std::round(u * 256), 1e-3f);
    EXPECT_NEAR(o->Vertices[6].Map.y * 256, std::round(o->Vertices[6].Map.y * 256), 1e-3f);
    Bouton[1] = 0;
    Mappermania();
    EXPECT_EQ(MOVING_MAPPING_MAPPEREDIT, 0);
}

// A pick in the view with both selection options off takes the coplanar region into the face
// set; a region of 600 faces records no macro line, a small one "TAGS RESET" and its TAG line.
TEST_F(Mapper, PickedFacesAndTheirMacroLines) {
    // The recording as the editor's start sets it.
    void (*keptLine)(const char*) = ADDSCRIPT_LINE;
    ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
    for (const int n : {2, 20}) {
        memoryscene::Clear();
        o = memoryscene::MappedGrid(n, n == 2 ? 2 : 15, SLOT);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.x -= (float)n / 2, o->Vertices[i].Stok.y -= 1;
        o->CalculateNormals(-1);
        o->Calculate();
        memoryscene::World(o);
        ScriptEditClear();
        memoryscene::Look(vmake(0.1f, 0.2f, 30), vmake(0.1f, 0.2f, 0));
        Scene.FaceSelectionMode = 1;
        TOGGLE_SELECTELEMENT = TOGGLE_SELECTSINGLEFACE = 0;
        mappereditmania[0] = (float)W;  // the window out of the way
        xMouse = W / 2, yMouse = H / 2;
        axMouse = xMouse, ayMouse = yMouse;
        Bouton[0] = 1;
        Mappermania();
        int set = 0;
        for (int f = 0; f < o->nFaces; f++) set += o->Faces[f].tag2 == 1;
        EXPECT_EQ(set, o->nFaces) << n;
        if (o->nFaces > 499) {
            EXPECT_EQ(ScriptEdit_Log.count, 0);
        } else {
            ASSERT_EQ(ScriptEdit_Log.count, 2);
            EXPECT_STREQ(ScriptEdit_Log.lines[0], "TAGS RESET");
            EXPECT_STREQ(ScriptEdit_Log.lines[1], "TAG 0 1 2 3 4 5 6 7");
        }
        Bouton[0] = 0;
    }
    ADDSCRIPT_LINE = keptLine;
}

TEST_F(Mapper, EditionAreaAndOpening) {
    const float s = Side();
    const struct {
        int x, y;
        bool in;
    } points[] = {{(int)(10 - 31), 100, true}, {(int)(10 - 32), 100, false}, {(int)(10 + 31 + s), 100, true},
                  {(int)(10 + 33 + s), 100, false}};
    for (const auto& p : points) {
        xMouse = p.x, yMouse = p.y;
        EXPECT_EQ(MapperManiaEdition(), p.in) << p.x;
    }
    MAPPEREDIT_MANIA = 0;
    xMouse = 100;
    EXPECT_FALSE(MapperManiaEdition());
    // Opening: the vertices of the face set selected and marked, origins from the mappings.
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = f < 2;
    o->Vertices[20].tag2 = 1;
    MapperEditOpen(o);
    EXPECT_EQ(Selected(), 4);
    EXPECT_EQ(o->Vertices[20].tag2, 0);
    EXPECT_FLOAT_EQ(o->Vertices[7].Stok2.x, o->Vertices[7].Map.x);
}

}  // namespace mapper_test
