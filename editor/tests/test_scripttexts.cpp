// The script state's reset (the default script in every slot, the first slot chosen, the
// compiled programs forgotten, twice the same as once) and the accessors of script texts by
// number (slot 0 for any other slot, secondary scenes before tabs, the lower tab first, numbers
// past the table of secondary scenes).
#include "editor/scripttexts.h"

#include "animation/keyframes.h"
#include "core/log.h"
#include "editor/hooks.h"
#include "editor/onglet.h"
#include "gui/edit.h"
#include "scene/secondary.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

TEST(ScriptsEditor, ResetGivesEverySlotTheDefaultScript) {
    char* kept[4];
    std::unique_ptr<char[]> buffers[4];
    for (int s = 0; s < 4; s++) {
        kept[s] = Scene.ScriptTexts[s];
        buffers[s].reset(new char[64]);
        std::strcpy(buffers[s].get(), "old text");
        Scene.ScriptTexts[s] = buffers[s].get();
    }
    init_anim_prog_check[2] = 1;
    SCRIPT_CHECK = 3;
    std::strcpy(Text_script_anim_stack[1], "other");
    TextEditor.undoslot = 2;
    TextEditor.backupundo();
    for (int free_lists : {1, 0, 0}) {
        ResetScriptsEditor(free_lists);
        EXPECT_EQ(init_anim_prog_check[2], 0);
        EXPECT_EQ(AnimProg, nullptr);
        EXPECT_EQ(SCRIPT_CHECK, 0);
        for (int s = 0; s < 4; s++) {
            EXPECT_STREQ(Scene.ScriptTexts[s], "");
            EXPECT_STREQ(Text_script_anim_stack[s], Text_script_anim);
        }
        EXPECT_NE(std::strstr(Text_script_anim, "void OPEN()"), nullptr);
        // The script editor shows the default script with empty undo lists in every slot.
        std::string shown = Text_script_anim.get();
        shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
        EXPECT_EQ(std::string(TextEditor.text), shown);
        EXPECT_EQ(TextEditor.undoslot, 0);
        for (int s = 0; s < 4; s++) EXPECT_TRUE(TextEditor.undos[s].empty());
    }
    for (int s = 0; s < 4; s++) Scene.ScriptTexts[s] = kept[s];
}

TEST(ScriptTexts, ByNumber) {
    char* kept[4];
    char texts[4][16] = {"main", "second", "third", "fourth"};
    for (int s = 0; s < 4; s++) {
        kept[s] = Scene.ScriptTexts[s];
        Scene.ScriptTexts[s] = texts[s];
    }
    const struct {
        int k;
        const char* text;
    } main[] = {{0, "main"}, {1, "second"}, {3, "fourth"}, {7, "main"}, {-1, "main"}};
    for (const auto& c : main) EXPECT_STREQ(GetScriptFromMainScene(c.k), c.text) << c.k;

    // Secondary scene 5 open; tabs 1 and 2 carry the numbers 5 and 9, tab 3 the number 9 too.
    std::unique_ptr<ZOR> secondary(new ZOR);
    char secondaryText[] = "secondary";
    secondary->ScriptTexts[0] = secondaryText;
    SecondaryScene* slot = new SecondaryScene;
    slot->Scene = secondary.get();
    SCENES[5] = slot;
    std::unique_ptr<SceneOnglet> tabs[4];
    char tabTexts[4][16] = {"tab0", "tab1", "tab2", "tab3"};
    const int numbers[4] = {-1, 5, 9, 9};
    SceneOnglet* keptTabs[4];
    for (int t = 0; t < 4; t++) {
        keptTabs[t] = SCN_ONGLETS[t];
        tabs[t].reset(new SceneOnglet);
        tabs[t]->SecondarySceneNumber = numbers[t];
        tabs[t]->scene.ScriptTexts[0] = tabTexts[t];
        SCN_ONGLETS[t] = tabs[t].get();
    }
    EXPECT_STREQ(GetScriptFromSecondaryScene(5), "secondary");  // the tab with 5 is not looked at
    EXPECT_STREQ(GetScriptFromSecondaryScene(9), "tab2");       // the lower tab wins
    EXPECT_EQ(GetScriptFromSecondaryScene(4), nullptr);
    EXPECT_EQ(GetNameSecondaryScene(9), &tabs[2]->scene);
    EXPECT_EQ(GetNameSecondaryScene(5), secondary.get());
    // A secondary scene without its scene object: null, tabs not looked at.
    slot->Scene = nullptr;
    EXPECT_EQ(GetScriptFromSecondaryScene(5), nullptr);
    // Numbers past the table read nothing outside it: the edited scene's slot-0 text.
    for (int n : {SECONDARY_SCENES, 100000, -3}) {
        EXPECT_STREQ(GetScriptFromSecondaryScene(n), "main") << n;
        EXPECT_EQ(GetNameSecondaryScene(n), &Scene) << n;
    }
    SCENES[5] = nullptr;
    slot->Scene = nullptr;
    delete slot;
    for (int t = 0; t < 4; t++) {
        tabs[t]->scene.ScriptTexts[0] = nullptr;
        SCN_ONGLETS[t] = keptTabs[t];
    }
    secondary->ScriptTexts[0] = nullptr;
    for (int s = 0; s < 4; s++) Scene.ScriptTexts[s] = kept[s];
}

}  // namespace
