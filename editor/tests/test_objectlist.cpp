// The object list: clicks on rows and title rows of both sections, the multi-selection keys, the
// double click's camera, the scroll strip and wheel limits, texture counts, the selection by
// texture and the light-bulb switch.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/objectlist.h"
#include "editor/tests/memoryscene.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/tests/bonechain.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;

std::vector<std::string> messages;
void recordMessage(int, int, int id, int state) { messages.push_back(std::to_string(id) + " " + std::to_string(state)); }

struct ObjectList : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        RENDERX = W;
        RENDERY = H;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(WorldObjectSelected, WorldObjectSelected + 8192, 0);
        std::fill(TabKeys, TabKeys + 512, 0);
        worldlist = addedlist = 0;
        sceneselectedwo = -1;
        COUNTDOUBLECLICWALS = DOUBLECLICWALS = ACT_REPLACE_CAMERA = 0;
        scroll_toggle_list = 0;
        WHEEL_VALUE = 0;
        Bouton[0] = 0;
        saved = SendMessage;
        SendMessage = recordMessage;
        messages.clear();
        for (int i = 0; i < 40; i++) memoryscene::World(memoryscene::Box(vmake((float)i, 0, 0)));
        Scene.CurrentWorldObject = 0;
        Scene.ViewDistance = 10;
    }
    void TearDown() override {
        memoryscene::Clear();
        SendMessage = saved;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(TabKeys, TabKeys + 512, 0);
        GLTest::TearDown();
    }
    // One frame with the left button down at height y of the panel (x inside it), then one up.
    static void Click(float y) {
        const ObjectListLayout g = ObjectListGeometry();
        xMouse = RENDERX - (int)(g.W / 2);
        yMouse = SIZE_FILEBAR_H + (int)y;
        Bouton[0] = 1;
        WorldAddedListSelect();
        Bouton[0] = 0;
        WorldAddedListSelect();
    }
    void (*saved)(int, int, int, int) = nullptr;
};

TEST_F(ObjectList, RowsAndTitleRows) {
    const ObjectListLayout g = ObjectListGeometry();
    ASSERT_GT(g.r, 0);
    const struct {
        const char* name;
        int first;
        float y;  // in rows from the panel's top
        int current, firstAfter, added;
    } cases[] = {
        {"world row 2", 0, 3.5f, 2, 0, 0},
        {"the world title row at the top of the list", 0, 0.5f, 0, 0, 0},
        {"the world title row, list scrolled to 5", 5, 0.5f, 4, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        worldlist = c.first;
        sceneselectedwo = Scene.CurrentWorldObject = 20;
        Click(c.y * g.r);
        EXPECT_EQ(Scene.CurrentWorldObject, c.current);
        EXPECT_EQ(worldlist, c.firstAfter);
        EXPECT_EQ(TOGGLE_ADDED, c.added);
        EXPECT_EQ(Bouton[0], 0);
    }
    // No added objects: a click in the added section makes the index -1; a double click there
    // leaves the camera.
    Click(g.L + 1.5f * g.r);
    EXPECT_EQ(Scene.CurrentWorldObject, -1);
    EXPECT_EQ(TOGGLE_ADDED, 1);
    const float d = Scene.ViewDistance;
    Click(g.L + 1.5f * g.r);
    Click(g.L + 1.5f * g.r);
    EXPECT_EQ(Scene.ViewDistance, d);
    // A double click on a world row brings the camera to the object's radius + 2.
    TOGGLE_ADDED = 0;
    worldlist = 0;
    for (int i = 0; i < 3; i++) WorldAddedListSelect();  // the counter back to rest
    Click(2.5f * g.r);
    Click(2.5f * g.r);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_NEAR(Scene.ViewDistance, Scene.WorldObjects[1]->CalculateRadius() + 2, 1e-4);
}

TEST_F(ObjectList, MultiSelectionKeysAndCategorySwitch) {
    const ObjectListLayout g = ObjectListGeometry();
    memoryscene::Added(memoryscene::Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 1;
    TabKeys[332] = 1;  // left Control: the current object marked, the multi-selection on
    Click(3.5f * g.r);
    EXPECT_EQ(TOGGLE_SELECTION, 1);
    EXPECT_EQ(WorldObjectSelected[1], 1);
    EXPECT_EQ(WorldObjectSelected[2], 1);  // the clicked one toggled
    EXPECT_EQ(messages, (std::vector<std::string>{"40179 3"}));
    TabKeys[332] = 0;
    TabKeys[329] = 1;  // left Shift: the range from the previous object, excluded, to the clicked
    Click(6.5f * g.r);
    for (int i : {1, 2, 3, 4, 5}) EXPECT_EQ(WorldObjectSelected[i], 1) << i;
    EXPECT_EQ(WorldObjectSelected[6], 0);
    TabKeys[329] = 0;
    // The added section: the world marks cleared, their objects rebuilt, the selection off.
    for (int i = 0; i < 8; i++) Scene.WorldObjects[i]->Modified = 0;
    Click(g.L + 1.5f * g.r);
    EXPECT_EQ(TOGGLE_ADDED, 1);
    EXPECT_EQ(TOGGLE_SELECTION, 0);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    for (int i = 0; i < 8; i++) EXPECT_EQ(WorldObjectSelected[i], 0);
    EXPECT_EQ(Scene.WorldObjects[2]->Modified, 1);
    EXPECT_EQ(Scene.WorldObjects[7]->Modified, 0);
}

TEST_F(ObjectList, ScrollStripWheelAndLimits) {
    const ObjectListLayout g = ObjectListGeometry();
    const int e = (int)(g.L / g.r - 2);
    Scene.CurrentWorldObject = 20;  // in view wherever the strip puts the list
    sceneselectedwo = 20;
    // The strip left of the panel: the list's first row from the height clicked.
    xMouse = RENDERX - (int)g.W - 2;
    yMouse = (int)(g.L - 1);
    Bouton[0] = 1;
    WorldAddedListSelect();
    Bouton[0] = 0;
    EXPECT_GT(worldlist, 0);
    EXPECT_LE(worldlist + e, 40);
    // The wheel past the end: held to the last page.
    xMouse = RENDERX - 5;
    yMouse = 5;
    WHEEL_VALUE = 1000;
    WorldAddedListSelect();
    WHEEL_VALUE = 0;
    EXPECT_EQ(worldlist, 40 - e - 1);
    // A current object out of view is brought into it.
    Scene.CurrentWorldObject = 2;
    WorldAddedListSelect();
    EXPECT_EQ(worldlist, 1);
}

TEST(ObjectListCounts, DistinctTextureNumbers) {
    CObject3D o;
    o.Init(3, 6);
    const int textures[6] = {3, 3, 5, -1, 448, 447};
    for (int f = 0; f < 6; f++) o.Faces[f].nT = (short)textures[f];
    EXPECT_EQ(DistinctTextures(&o), 3);
    o.Free();
}

TEST_F(ObjectList, SelectionByTexture) {
    memoryscene::Clear();
    const struct {
        CVector at;
        bool added;
        int texture;
    } objects[] = {{{3, 0, 0}, false, 7}, {{-3, 0, 0}, false, 7}, {{0, 3, 0}, true, 7}, {{0, 1, 0}, true, 9}};
    for (const auto& o : objects) {
        CObject3D* b = memoryscene::Box(o.at);
        for (int f = 0; f < b->nFaces; f++) b->Faces[f].nT = (short)o.texture;
        if (o.added) memoryscene::Added(b);
        else memoryscene::World(b);
    }
    Target = vmake(0, 0, 0);
    ClearEditorServiceLog();
    const struct {
        int texture, current, added;
    } cases[] = {{7, 0, 0}, {9, 1, 1}, {8, 1, 1}};  // ties keep the first world object; 8: unchanged
    for (const auto& c : cases) {
        SelectObjectwithTexture(c.texture);
        EXPECT_EQ(Scene.CurrentWorldObject, c.current) << c.texture;
        EXPECT_EQ(TOGGLE_ADDED, c.added) << c.texture;
    }
    int tooltips = 0;
    for (const std::string& l : EditorServiceLog()) tooltips += l == "tooltip SELECT FROM TEXTURE";
    EXPECT_EQ(tooltips, 3);
}

TEST_F(ObjectList, LightBulbModeLeft) {
    TOGGLE_AMPOULES = 0;
    Scene.LightBulbs = 1;
    ToggleAmpoules();
    EXPECT_EQ(Scene.LightBulbs, 1);
    EXPECT_TRUE(messages.empty());
    TOGGLE_AMPOULES = 1;
    ToggleAmpoules();
    EXPECT_EQ(TOGGLE_AMPOULES, 0);
    EXPECT_EQ(BIDULE_SELECTED, 0);
    EXPECT_EQ(Scene.LightBulbs, 0);
    EXPECT_EQ(messages, (std::vector<std::string>{"40154 1"}));
}

}  // namespace

namespace {

// The panel as drawn, with the editor font: the scroll thumbs from the rows that fit (world) and
// the visible rows (added), none without objects; the "[n]" counts by the half the mouse is in;
// the tree and virtual-object flags.
constexpr int DW = 400, DH = 1080;  // u = 1

struct ObjectListDrawn : ObjectList {
    void SetUp() override {
        ObjectList::SetUp();
        ASSERT_TRUE(gltest_window(DW, DH));
        ASSERT_EQ(Render.InitVideoWindowed(DW, DH, 0), 1);
        RENDERX = DW;
        RENDERY = DH;
        ASSERT_EQ(std::system("mkdir -p listuser/Fonts && ln -sf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "
                              "listuser/Fonts/DejaVuSans.ttf"),
                  0);
        std::snprintf(parentdir, sizeof parentdir, "%s", "listuser");
        MAIN_INIT_SCENE_TEXTURES();  // 1023 plain white
        InitFonts();
        ASSERT_GT(font.height, 0);
        params_icons_family = 0;  // accent (1, 0.4, 0)
        xMouse = yMouse = 1;
        // The panel's rows start below the files bar, whose height a frame of an earlier test may
        // have left: the positions here are those without a bar.
        keptBar = SIZE_FILEBAR_H;
        SIZE_FILEBAR_H = 0;
    }
    void TearDown() override {
        KillFonts();
        parentdir[0] = 0;
        SIZE_FILEBAR_H = keptBar;
        ObjectList::TearDown();
    }
    int keptBar = 0;
    // One frame of the panel; the pixels read back.
    static std::vector<unsigned char> Frame() {
        EXPECT_TRUE(Render.BEGIN());
        Render.SetParams(9, 13);
        Render.SetViewport(0, 0, DW, DH);
        Render.ClearVideoAndZBuffer();
        WorldAddedListSelect();
        std::vector<unsigned char> p = gltest_read_rgba(0, 0, DW, DH);
        Render.END();
        return p;
    }
    static const unsigned char* At(const std::vector<unsigned char>& p, float x, float y) {
        return &p[4 * ((size_t)(DH - 1 - (int)y) * DW + (int)x)];
    }
    // Pixels of a kind in rows y0 to y1 of the panel.
    template <class Kind> static int Count(const std::vector<unsigned char>& p, float y0, float y1, Kind kind) {
        const ObjectListLayout g = ObjectListGeometry();
        int n = 0;
        for (int y = (int)y0; y < (int)y1; y++)
            for (int x = (int)(DW - g.W); x < DW; x++) n += kind(At(p, (float)x, (float)y));
        return n;
    }
    static bool Accent(const unsigned char* c) { return c[0] > 80 && c[0] > c[1] + 40 && c[2] < 30; }
    static bool CountText(const unsigned char* c) { return c[1] > 60 && c[1] > c[0] + 20 && std::abs(c[1] - c[2]) < 25; }
    static bool FlagText(const unsigned char* c) { return c[0] > 60 && c[0] > c[1] + 30 && std::abs(c[1] - c[2]) < 20; }
};

TEST_F(ObjectListDrawn, ThumbsCountsAndFlags) {
    for (int i = 0; i < 3; i++) memoryscene::Added(memoryscene::Box(vmake(0, 0, (float)i)));
    for (int f = 0; f < Scene.WorldObjects[1]->nFaces; f++) Scene.WorldObjects[1]->Faces[f].nT = (short)(f % 3);
    Scene.CurrentWorldObject = sceneselectedwo = 30;  // not in the first rows: no highlight there
    const ObjectListLayout g = ObjectListGeometry();
    ASSERT_GT(g.r, 8);
    // The thumbs, in the strip left of the panel: the world's from the rows that fit (22 of 40),
    // the added one over its three visible rows of three.
    const float x = DW - g.W - 20 * g.u + 8 * g.u;
    const int T = (int)g.r, B = (int)((float)g.Rw * (g.L - g.r) / 40 + g.r);
    ASSERT_LT(B, g.L);
    std::vector<unsigned char> p = Frame();
    EXPECT_TRUE(Accent(At(p, x, (float)(T + 4))));
    EXPECT_TRUE(Accent(At(p, x, (float)(B - 4))));
    EXPECT_FALSE(Accent(At(p, x, (float)(B + 2))));
    const int Ta = (int)g.r, Ba = (int)(3 * (g.L - g.r) / 3 + g.r);
    EXPECT_TRUE(Accent(At(p, x, g.L + (float)Ta + 4)));
    EXPECT_TRUE(Accent(At(p, x, g.L + (float)std::min((float)Ba, g.L) - 4)));
    EXPECT_FALSE(Accent(At(p, x, g.L + (float)Ta - 2)));
    // No counts without left Control; with it, by the half the mouse is in.
    const float world0 = g.r, world1 = 4 * g.r, added0 = g.L + g.r, added1 = g.L + 4 * g.r;
    EXPECT_EQ(Count(p, world0, world1, CountText), 0);
    TabKeys[332] = 1;
    const struct {
        const char* name;
        float y;
        bool world, added;
    } cases[] = {{"upper half", g.r * 2, true, false}, {"below the added title", g.L + 2 * g.r, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xMouse = DW - (int)(g.W / 2);
        yMouse = (int)c.y;
        p = Frame();
        EXPECT_EQ(Count(p, world0, world1, CountText) > 20, c.world);
        EXPECT_EQ(Count(p, added0, added1, CountText) > 20, c.added);
    }
    TabKeys[332] = 0;
    // Flags: "TREE" on the row of a world object with a tree, "VO" on an added one that stands
    // for a virtual object; none elsewhere.
    Scene.WorldTrees[2] = BoneChain(1);
    OnTheFlyObjects[0] = VirtualObject{};
    std::snprintf(OnTheFlyObjects[0].ReferentName, sizeof OnTheFlyObjects[0].ReferentName, "lamp");
    Scene.AddedObjects[1]->VirtualObject = 0;
    xMouse = yMouse = 1;
    p = Frame();
    Scene.AddedObjects[1]->VirtualObject = -1;
    const auto row = [&](float top, int k) { return Count(p, top + (float)(k + 1) * g.r, top + (float)(k + 2) * g.r, FlagText); };
    EXPECT_GT(row(0, 2), 4);
    EXPECT_EQ(row(0, 1), 0);
    EXPECT_EQ(row(0, 3), 0);
    EXPECT_GT(row(g.L, 1), 4);
    EXPECT_EQ(row(g.L, 0), 0);
    // Without world objects no world thumb (their tree goes with them: a tree left past the count
    // would be the next test's).
    memoryscene::FreeTree(Scene.WorldTrees[2]);
    for (int i = 0; i < Scene.NbWorldObjects; i++) memoryscene::FreeObject(Scene.WorldObjects[i]), Scene.WorldObjects[i] = nullptr;
    Scene.NbWorldObjects = 0;
    p = Frame();
    EXPECT_FALSE(Accent(At(p, x, (float)(T + 4))));
}

}  // namespace
