// Other tabs while a script plays: the background play of tabs saved playing, tabs lent to the
// running script as secondary scenes (the match of the file, the refusals, the served slot and
// its program), and the borrowed tabs given back with their objects where they were.
#include "editor/othertabs.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/onglet.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/tabfixture.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "scriptlib/runservices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace memoryscene;

namespace {

struct OtherTabs : TabFixture {
    int keptBar = NUMBER_OF_FILESBAR;
    int keptAnim = ANIM;
    char keptFolder[1024];
    void SetUp() override {
        std::snprintf(keptFolder, sizeof keptFolder, "%s", str_directory_zor);
        TabFixture::SetUp();
        InitSceneOnglet(0);
        ASSERT_TRUE(SaveSceneOnglet(0));
        NUMBER_OF_FILESBAR = 1;
        ONGLET_TEMP_SCRIPT = -1;
    }
    void TearDown() override {
        ANIM = 0;
        if (NUM_SCN_ONGLETS != 0) switchTo(0);
        GiveBackBorrowedTabs();
        for (int t = NUMBER_OF_FILESBAR - 1; t >= 1; t--)
            if (SCN_ONGLETS[t]) closeTab(t);
        TabFixture::TearDown();
        NUMBER_OF_FILESBAR = keptBar;
        ANIM = keptAnim;
        std::snprintf(str_directory_zor, sizeof str_directory_zor, "%s", keptFolder);
    }
    // Tab n with a world and an added object, its file `path`, its render mode; tab 0 current again.
    void addTab(int n, const char* path, int renderMode) {
        newTab(n);
        NUMBER_OF_FILESBAR = n + 1;
        World(Box(vmake(1, 2, 3), 1, "wall"));
        Added(Box(vmake(4, 5, 6), 0, "crate"));
        Scene.RenderMode = renderMode;
        std::snprintf(ZOR_FILENAME, sizeof ZOR_FILENAME, "%s", path);
        switchTo(0);
    }
};

TEST_F(OtherTabs, BorrowedTabServesTheSlotAndIsGivenBack) {
    std::snprintf(str_directory_zor, sizeof str_directory_zor, "/games/castle");
    addTab(1, "/games/castle/levels/b.zor", 1);
    addTab(2, "/games/castle/levels/a.zor", 1);
    SceneOnglet& lent = *SCN_ONGLETS[2];
    // Nothing serves any slot yet.
    for (int slot : {0, 5, 8191}) EXPECT_EQ(OpenedSceneInEditor(slot), -1);
    ANIM = 1;
    ASSERT_EQ(SecondarySceneLoadInEditor(5, "levels\\a.zor"), 1);
    SecondaryScene* s = SCENES[5];
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Scene, &lent.scene);
    EXPECT_EQ(s->Index, 5);
    EXPECT_EQ(s->ServedByTab, 1);
    EXPECT_EQ(s->TextureContainer, lent.Textures);
    EXPECT_EQ(s->LightmapList, lent.LightmapList);
    EXPECT_EQ(s->AnimRecord, &lent.Anim);
    EXPECT_EQ(lent.scene.AnimContainer, &lent.Anim);
    EXPECT_EQ(lent.scene.IsSecondaryScene, 1);
    EXPECT_EQ(ONGLET_TEMP_SCRIPT, 2);
    ASSERT_EQ(SCN_ONGLETS[0]->nBorrowed, 1);
    EXPECT_EQ(SCN_ONGLETS[0]->Borrowed[0].tab, 2);
    EXPECT_EQ(SCN_ONGLETS[0]->Borrowed[0].slot, 5);
    EXPECT_EQ(OpenedSceneInEditor(5), 2);
    EXPECT_EQ(OpenedSceneInEditor(4), -1);
    // The program compiled for it becomes the tab's; a second hand-over changes nothing.
    Program* compiled = reinterpret_cast<Program*>(&lent);  // compared, never followed
    UpdateScriptPtrSecondarySceneLoadInEditor(compiled);
    EXPECT_EQ(lent.AnimProg, compiled);
    EXPECT_EQ(lent.AnimProgCheck[0], compiled);
    EXPECT_EQ(ONGLET_TEMP_SCRIPT, -1);
    UpdateScriptPtrSecondarySceneLoadInEditor(nullptr);
    EXPECT_EQ(lent.AnimProg, compiled);
    lent.AnimProg = lent.AnimProgCheck[0] = nullptr;
    // The same file for a slot in use: the entry is recorded, the slot keeps its record.
    EXPECT_EQ(SecondarySceneLoadInEditor(5, "levels/a.zor"), 0);
    EXPECT_EQ(SCENES[5], s);
    EXPECT_EQ(SCN_ONGLETS[0]->nBorrowed, 2);
    // The script moves the lent scene's objects; a free of the slot would leave the tab whole.
    lent.scene.WorldObjects[0]->Coo = vmake(100, 0, 0);
    lent.scene.AddedObjects[0]->Coo = vmake(0, 100, 0);
    lent.scene.AddedObjects[0]->Rot = vmake(0, 90, 0);
    lent.scene.SceneBaseTranslation = vmake(7, 7, 7);
    lent.scene.WorldVisible[0] = 0;
    // Given back once the run ended: the record freed, the tab's scene untouched but put back.
    ANIM = 0;
    GiveBackBorrowedTabs();
    EXPECT_EQ(SCENES[5], nullptr);
    EXPECT_EQ(SCN_ONGLETS[0]->nBorrowed, 0);
    EXPECT_EQ(lent.scene.NbWorldObjects, 1);
    EXPECT_EQ(lent.scene.WorldObjects[0]->Coo.x, 1.0f);
    EXPECT_EQ(lent.scene.AddedObjects[0]->Coo.y, 5.0f);
    EXPECT_EQ(lent.scene.AddedObjects[0]->Rot.y, 0.0f);
    // The added object's matrix rebuilt from its place.
    EXPECT_EQ(lent.scene.AddedObjects[0]->MatrixObj.m[3][0], 4.0f);
    EXPECT_EQ(lent.scene.SceneBaseTranslation.x, 0.0f);
    EXPECT_EQ(lent.scene.WorldVisible[0], 1);
    // The tab still opens with its objects.
    switchTo(2);
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(Scene.AddedObjects[0]->Coo.z, 6.0f);
}

TEST_F(OtherTabs, LoadsThatNoTabServes) {
    std::snprintf(str_directory_zor, sizeof str_directory_zor, "/games/castle");
    addTab(1, "/games/castle/plain.zor", 0);
    addTab(2, "/games/castle/rendered.zor", 1);
    // The current tab's own file is read from disk.
    std::snprintf(ZOR_FILENAME, sizeof ZOR_FILENAME, "/games/castle/main.zor");
    const struct {
        int slot;
        const char* file;
        int result, awaited, entries;
    } cases[] = {
        {3, "missing.zor", 0, -1, 0},
        {3, "main.zor", 0, -1, 0},
        {-1, "rendered.zor", 0, -1, 0},
        {SECONDARY_SCENES, "rendered.zor", 0, -1, 0},
        {3, "castle/rendered.zor", 0, -1, 0},
        {3, "plain.zor", 666, 1, 0},  // not set to be rendered: nothing lent
    };
    for (const auto& c : cases) {
        ONGLET_TEMP_SCRIPT = 7;
        EXPECT_EQ(SecondarySceneLoadInEditor(c.slot, c.file), c.result) << c.file << " " << c.slot;
        EXPECT_EQ(ONGLET_TEMP_SCRIPT, c.awaited) << c.file;
        EXPECT_EQ(SCN_ONGLETS[0]->nBorrowed, c.entries) << c.file;
        EXPECT_EQ(SCENES[3], nullptr);
    }
    EXPECT_EQ(OpenedSceneInEditor(3), 1);  // the refused tab keeps the slot it was asked for
    // A full list of 64 borrowed tabs refuses a 65th, leaving everything as it was.
    SCN_ONGLETS[0]->nBorrowed = BORROWED_TABS;
    for (BorrowedTab& b : SCN_ONGLETS[0]->Borrowed) b = {2, 9};
    EXPECT_EQ(SecondarySceneLoadInEditor(4, "rendered.zor"), 0);
    EXPECT_EQ(SCENES[4], nullptr);
    EXPECT_EQ(ONGLET_TEMP_SCRIPT, -1);
    EXPECT_EQ(SCN_ONGLETS[0]->nBorrowed, BORROWED_TABS);
    SCN_ONGLETS[0]->nBorrowed = 0;
}

TEST_F(OtherTabs, FreeingAServedSlotLeavesTheTabWhole) {
    std::snprintf(str_directory_zor, sizeof str_directory_zor, "/d");
    addTab(1, "/d/a.zor", 1);
    ASSERT_EQ(SecondarySceneLoadInEditor(12, "a.zor"), 1);
    Scene.registerSecondaryScene(SCENES[12]);
    freeSecondaryScene(12);
    EXPECT_EQ(SCENES[12], nullptr);
    EXPECT_EQ(Scene.SecondaryScenes.count, 0);
    EXPECT_EQ(SCN_ONGLETS[1]->scene.NbWorldObjects, 1);
    EXPECT_NE(SCN_ONGLETS[1]->scene.WorldObjects[0], nullptr);
    GiveBackBorrowedTabs();  // the entry's slot is empty: its tab is put back alone
    EXPECT_EQ(SCN_ONGLETS[0]->nBorrowed, 0);
}

TEST_F(OtherTabs, BackgroundTabsPlayOneFrameEach) {
    std::snprintf(str_directory_zor, sizeof str_directory_zor, "/d");
    // One tab: only the shown tab is set.
    NUM_SCN_ONGLETS_ACTIVE = 3;
    ANIM = 1;
    RunAllOtherFilesInBar();
    EXPECT_EQ(NUM_SCN_ONGLETS_ACTIVE, 0);
    ANIM = 0;
    addTab(1, "/d/playing.zor", 1);
    addTab(2, "/d/stopped.zor", 1);
    // Tab 1 saved while playing (its animation alone: no script).
    switchTo(1);
    TAG_ANIM_EXECUTESCRIPT = 0;
    ANIM = 1;
    switchTo(0);
    ANIM = 0;
    SCN_ONGLETS[1]->scene.PlayState = SCN_ONGLETS[2]->scene.PlayState = 3;
    // The current tab stopped: nothing plays.
    RunAllOtherFilesInBar();
    EXPECT_EQ(SCN_ONGLETS[1]->scene.PlayState, 3);
    // The current tab plays: tab 1 plays one frame, drawing off, and the current tab is live again.
    ANIM = 1;
    Scene.PlayState = 9;
    RunAllOtherFilesInBar();
    EXPECT_EQ(SCN_ONGLETS[1]->scene.PlayState, 15);
    EXPECT_EQ(SCN_ONGLETS[2]->scene.PlayState, 3);
    EXPECT_EQ(Render.DrawingEnabled, 1);
    EXPECT_EQ(NUM_SCN_ONGLETS_ACTIVE, 0);
    EXPECT_EQ(ANIM, 1);
    EXPECT_EQ(Scene.PlayState, 9);
    EXPECT_STREQ(SCN_ONGLETS[1]->ZOR_FILENAME, "/d/playing.zor");
    // The given tab taken as current: tab 0 is not saved playing, tab 1 plays.
    SCN_ONGLETS[1]->scene.PlayState = 3;
    RunAllOtherFilesInBar(0);
    EXPECT_EQ(SCN_ONGLETS[1]->scene.PlayState, 15);
    // While the current tab's script borrows a tab, no background tab plays.
    SCN_ONGLETS[1]->scene.PlayState = 3;
    ASSERT_EQ(SecondarySceneLoadInEditor(40, "stopped.zor"), 1);
    RunAllOtherFilesInBar();
    EXPECT_EQ(SCN_ONGLETS[1]->scene.PlayState, 3);
    ANIM = 0;
    GiveBackBorrowedTabs();
    // Tab 1 stops playing before it is closed.
    switchTo(1);
    ANIM = 0;
    switchTo(0);
}

}  // namespace
