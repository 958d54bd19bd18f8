// The object list: clicks on rows and title rows of both sections, the multi-selection keys, the
// double click's camera, the scroll strip and wheel limits, texture counts, the selection by
// texture and the light-bulb switch.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/objectlist.h"
#include "editor/tests/memoryscene.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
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
