// The files bar's clicks and keys (the close square, the "+" square, the tabs, Shift+F1 and
// Shift+F2), closing the first and a middle tab, the virtual objects and borrowed-tab entries
// of a closed tab, and the labels shortened to their tab's width.
#include "editor/filesbar.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/objectlist.h"
#include "editor/onglet.h"
#include "editor/othertabs.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/tabfixture.h"
#include "gui/font2d.h"
#include "gui/fonte.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace memoryscene;

namespace {

constexpr int SHIFT = 329, F1 = 260, F2 = 261;

struct Bar : TabFixture {
    int keptBar = NUMBER_OF_FILESBAR, keptX = RENDERX, keptY = RENDERY, keptHeight = SIZE_FILEBAR_H, keptCommand = command_act;
    void SetUp() override {
        TabFixture::SetUp();
        InitSceneOnglet(0);
        ASSERT_TRUE(SaveSceneOnglet(0));
        NUMBER_OF_FILESBAR = 1;
        // No pane holding the mouse (a pane's draw sets it for its frame) and nothing playing.
        MAINSEL = 0;
        ANIM = 0;
        RENDERX = 1203;
        RENDERY = 800;
        release();
    }
    void TearDown() override {
        release();
        // The tabs closed as the bar closes them (the effect lending forgets each record).
        while (NUMBER_OF_FILESBAR > 1) {
            if (NUM_SCN_ONGLETS != NUMBER_OF_FILESBAR - 1) switchTo(NUMBER_OF_FILESBAR - 1);
            clickClose();
        }
        TabFixture::TearDown();
        NUMBER_OF_FILESBAR = keptBar;
        RENDERX = keptX;
        RENDERY = keptY;
        SIZE_FILEBAR_H = keptHeight;  // the other strips' layouts read it
        command_act = keptCommand;    // the next frame's command (a tab change asks for the views' refresh)
        // The device's own contexts current, as between frames (closing the first tab gave the
        // device another lightmap container of its own).
        Render.Textures = Render.OwnTextures;
        Render.Lightmaps = Render.OwnLightmaps;
        Render.LightmapList = &Render.OwnLightmapList;
    }
    static void release() {
        Bouton[0] = MyUI.buttonLeft = 0;
        TabKeys[SHIFT] = TabKeys[F1] = TabKeys[F2] = 0;
        xMouse = yMouse = 400;
    }
    // A press at (x, y) handled by one frame of the bar; whether the bar used it.
    bool click(int x, int y) {
        xMouse = x;
        yMouse = y;
        Bouton[0] = MyUI.buttonLeft = 1;
        const bool used = FilesBar();
        release();
        return used;
    }
    bool keys(std::initializer_list<int> down) {
        for (int k : down) TabKeys[k] = 1;
        const bool used = FilesBar();
        release();
        return used;
    }
    int W() const { return FilesBarTabWidth(); }
    int H() const { return FilesBarHeight(); }
    void clickPlus() { ASSERT_TRUE(click(NUMBER_OF_FILESBAR * W() + H() / 2, H() / 2)); }
    void clickClose() { click(NUM_SCN_ONGLETS * W() + H() / 2, H() / 2); }
    void name(const char* path) { std::snprintf(ZOR_FILENAME, sizeof ZOR_FILENAME, "%s", path); }
};

TEST_F(Bar, PlusCreatesTabsUpToFourAndClicksSwitch) {
    EXPECT_EQ(H(), 24);
    name("/g/zero.zor");
    // One tab: the close square does nothing (the click on the current tab under it is used).
    click(H() / 2, H() / 2);
    EXPECT_EQ(NUMBER_OF_FILESBAR, 1);
    for (int n = 2; n <= 4; n++) {
        clickPlus();
        EXPECT_EQ(NUMBER_OF_FILESBAR, n);
        EXPECT_EQ(NUM_SCN_ONGLETS, n - 1);
        EXPECT_EQ(Scene.NbWorldObjects, 0);
        name(("/g/tab" + std::to_string(n - 1) + ".zor").c_str());
    }
    // Four tabs: the "+" square is gone (its place is past the last tab's edge).
    EXPECT_FALSE(click(4 * W() + H() / 2, H() / 2));
    ASSERT_EQ(NUMBER_OF_FILESBAR, 4);
    // A click on tab 1's label switches to it; on the current tab it is used and changes nothing.
    EXPECT_TRUE(click(W() + W() / 2, H() / 2));
    EXPECT_EQ(NUM_SCN_ONGLETS, 1);
    EXPECT_STREQ(ZOR_FILENAME, "/g/tab1.zor");
    EXPECT_TRUE(click(W() + W() / 2, H() / 2));
    EXPECT_EQ(NUM_SCN_ONGLETS, 1);
    // Below the bar: nothing.
    EXPECT_FALSE(click(W() / 2, H() + 5));
    EXPECT_EQ(NUM_SCN_ONGLETS, 1);
    // A tab the current tab's script borrowed takes no click.
    SCN_ONGLETS[1]->Borrowed[0] = {0, 3};
    SCN_ONGLETS[1]->nBorrowed = 1;
    ANIM = 1;  // still playing: the entry stays
    FilesBar();
    ANIM = 0;
    SCN_ONGLETS[1]->nBorrowed = 1;
    EXPECT_TRUE(isUsedAsSecondaryForAnim(0));
    EXPECT_FALSE(isUsedAsSecondaryForAnim(2));
    SCN_ONGLETS[1]->nBorrowed = 0;
}

TEST_F(Bar, ShiftF1AndShiftF2WalkTheTabs) {
    clickPlus();
    clickPlus();
    switchTo(0);
    ASSERT_EQ(NUMBER_OF_FILESBAR, 3);
    EXPECT_TRUE(keys({SHIFT, F2}));
    EXPECT_EQ(NUM_SCN_ONGLETS, 2);
    EXPECT_TRUE(keys({SHIFT, F1}));
    EXPECT_EQ(NUM_SCN_ONGLETS, 0);
    EXPECT_TRUE(keys({SHIFT, F1}));
    EXPECT_EQ(NUM_SCN_ONGLETS, 1);
    EXPECT_FALSE(keys({F1}));
    EXPECT_EQ(NUM_SCN_ONGLETS, 1);
    // Both: F2 wins; the keys are taken.
    EXPECT_TRUE(keys({SHIFT, F1, F2}));
    EXPECT_EQ(NUM_SCN_ONGLETS, 0);
    // While a script plays nothing switches.
    ANIM = 1;
    EXPECT_FALSE(keys({SHIFT, F2}));
    ANIM = 0;
    EXPECT_EQ(NUM_SCN_ONGLETS, 0);
    // A close and a Shift+F1 in one frame: the close runs, the switch waits for the next frame.
    TabKeys[SHIFT] = TabKeys[F1] = 1;
    xMouse = yMouse = H() / 2;
    Bouton[0] = MyUI.buttonLeft = 1;
    EXPECT_TRUE(FilesBar());
    EXPECT_EQ(NUMBER_OF_FILESBAR, 2);
    EXPECT_EQ(NUM_SCN_ONGLETS, 0);
    EXPECT_EQ(TabKeys[F1], 1);
    xMouse = yMouse = 400;
    EXPECT_TRUE(FilesBar());
    EXPECT_EQ(NUM_SCN_ONGLETS, 1);
}

TEST_F(Bar, ClosingTabs) {
    name("/g/zero.zor");
    World(Box(vmake(0, 0, 0), 1, "zero"));
    clickPlus();
    name("/g/one.zor");
    World(Box(vmake(0, 0, 0), 1, "one"));
    clickPlus();
    name("/g/two.zor");
    World(Box(vmake(0, 0, 0), 1, "two"));
    ASSERT_EQ(NUMBER_OF_FILESBAR, 3);
    // Tab 0's script borrowed tab 2 (its saved table holds the record) and tab 1 (renumbered).
    SecondaryScene* lent = new SecondaryScene;
    lent->ServedByTab = 1;
    lent->Scene = &SCN_ONGLETS[2]->scene;
    SCN_ONGLETS[0]->SCENES[30] = lent;
    SCN_ONGLETS[0]->Borrowed[0] = {2, 30};
    SCN_ONGLETS[0]->Borrowed[1] = {1, 31};
    SCN_ONGLETS[0]->nBorrowed = 2;
    // Two virtual objects of the closing tab in a row, one of another owner between others.
    ZOR other;
    const int before = nbOnTheFlyObjects;
    for (ZOR* owner : {&Scene, &Scene, &other, &SCN_ONGLETS[2]->scene}) {
        VirtualObject& v = OnTheFlyObjects[nbOnTheFlyObjects++];
        std::memset((void*)&v, 0, sizeof v);
        v.Owner = owner;
        v.OwnerIndex = -1;
        v.SceneSlot = -1;
    }
    // Closing the current tab 2 of three: tab 1 current, two tabs.
    clickClose();
    EXPECT_EQ(NUMBER_OF_FILESBAR, 2);
    EXPECT_EQ(NUM_SCN_ONGLETS, 1);
    EXPECT_EQ(SCN_ONGLETS[2], nullptr);
    EXPECT_NE(SCN_ONGLETS[KEEPER], nullptr);  // a slot past the bar's tabs stays where it is
    EXPECT_STREQ(ZOR_FILENAME, "/g/one.zor");
    EXPECT_STREQ(Scene.WorldObjects[0]->Name, "one");
    EXPECT_EQ(nbOnTheFlyObjects, before + 1);
    EXPECT_EQ(OnTheFlyObjects[before].Owner, &other);
    nbOnTheFlyObjects = before;
    EXPECT_EQ(SCN_ONGLETS[0]->SCENES[30], nullptr);
    ASSERT_EQ(SCN_ONGLETS[0]->nBorrowed, 1);
    EXPECT_EQ(SCN_ONGLETS[0]->Borrowed[0].tab, 1);
    SCN_ONGLETS[0]->nBorrowed = 0;
    switchTo(0);
    clickClose();
    EXPECT_EQ(NUMBER_OF_FILESBAR, 1);
    // Closing tab 0: the former tab 1 is tab 0 and current, with the device's own textures.
    EXPECT_EQ(NUM_SCN_ONGLETS, 0);
    EXPECT_STREQ(ZOR_FILENAME, "/g/one.zor");
    EXPECT_EQ(SCN_ONGLETS[0]->Textures, Render.OwnTextures);
    EXPECT_EQ(SCN_ONGLETS[0]->Lightmaps, Render.OwnLightmaps);
    EXPECT_EQ(SCN_ONGLETS[0]->LightmapList, &Render.OwnLightmapList);
    EXPECT_TRUE(keys({SHIFT, F1}));  // one tab: the keys are taken, nowhere to go
    EXPECT_EQ(NUM_SCN_ONGLETS, 0);
    // The last tab is never closed.
    clickClose();
    EXPECT_EQ(NUMBER_OF_FILESBAR, 1);
    Clear();
    SaveSceneOnglet(0);
}

// DejaVu Sans at 24 pixels, for measures only.
bool measuringFont(Fonte& f) {
    CFont2DGenerator g;
    g.init();
    g.setParams(2, 24);
    g.setParams(5, 0);
    if (!g.load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) return false;
    unsigned char* row = g.generate();
    f.SetAPI(nullptr);
    return row && f.sMemLoad(row, g.bitmapWidth, g.bitmapHeight, nullptr, 3100);
}

TEST(TabLabel, ShortenedToTheWidth) {
    Fonte f;
    ASSERT_TRUE(measuringFont(f));
    const float scale = 0.5f;
    auto width = [&](const char* t) { return f.LenStrings(t, scale); };
    char path[] = "games/levels/castle.zor";
    // It fits: the text itself.
    EXPECT_EQ(tempStringFromChar(path, width(path) + 1, &f, scale), path);
    // Its first component, three dots and its last component.
    const char* headTail = "games/.../castle.zor";
    EXPECT_STREQ(tempStringFromChar(path, width(headTail) + 1, &f, scale), headTail);
    // Narrower: three dots and the longest tail that fits.
    EXPECT_STREQ(tempStringFromChar(path, width("...tle.zor") + 0.5f, &f, scale), "...tle.zor");
    EXPECT_STREQ(tempStringFromChar(path, width("...r") + 0.5f, &f, scale), "...r");
    // Not even three dots and one character: an empty label.
    EXPECT_STREQ(tempStringFromChar(path, width("..."), &f, scale), "");
    char empty[] = "";
    EXPECT_STREQ(tempStringFromChar(empty, 0, &f, scale), "");
    // Backslashes separate as slashes do; a single component goes straight to the tail.
    char windows[] = "c:\\games\\castle.zor";
    EXPECT_STREQ(tempStringFromChar(windows, width("c:\\...\\castle.zor") + 1, &f, scale), "c:\\...\\castle.zor");
    char single[] = "averyveryverylongname.zor";
    EXPECT_STREQ(tempStringFromChar(single, width("...name.zor") + 0.5f, &f, scale), "...name.zor");
}

}  // namespace
