// The toolbar: the picture set by state and kind, a click on an enabled and a disabled button,
// reloading only after a change, all 135 pictures compiled in, a missing picture, and the
// editor's SendMessage reaching the toolbar through UpdateToolbarC.
#include "platform/menus/toolbar.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/menuhooks.h"
#include "editor/prog.h"
#include "gui/builtinimages.h"
#include "image/png.h"
#include "platform/menus/menus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct Toolbar : testing::Test {
    ToolbarButton kept[TOOLBAR_BUTTONS];
    void SetUp() override {
        std::copy(buttons, buttons + TOOLBAR_BUTTONS, kept);
        MenusHooks();
        SendMessage = EditorSendMessage;
        bar.start();
        bar.manage();
        do_ID = -1;
    }
    void TearDown() override {
        std::copy(kept, kept + TOOLBAR_BUTTONS, buttons);
        do_ID = -1;
    }
};

}  // namespace

TEST_F(Toolbar, PictureByStateAndKind) {
    const struct {
        int state, kind;
        ToolbarImageSet set;
    } cases[] = {
        {1, 1, TOOLBAR_BASE},   {3, 1, TOOLBAR_BASE},   {0, 1, TOOLBAR_GRAY}, {2, 1, TOOLBAR_GRAY},
        {1, 2, TOOLBAR_BASE},   {3, 2, TOOLBAR_SELECT}, {2, 2, TOOLBAR_GRAY}, {0, 2, TOOLBAR_GRAY},
    };
    for (const auto& c : cases) EXPECT_EQ(ToolbarImageChoice(c.state, c.kind), c.set) << c.state << " " << c.kind;
    // At start buttons 24 and 25 are the selected ones.
    for (int i = 0; i < TOOLBAR_BUTTONS; i++)
        EXPECT_EQ(bar.shown[i], i == 24 || i == 25 ? TOOLBAR_SELECT : TOOLBAR_BASE) << i;
    // A plain button (0 to 17) marked selected keeps its base picture; a toggle's selected one is
    // gray once disabled.
    buttons[3].state = 3;
    buttons[30].state = 3;
    buttons[24].state = 2;
    bar.manage();
    EXPECT_EQ(bar.shown[3], TOOLBAR_BASE);
    EXPECT_EQ(bar.shown[30], TOOLBAR_SELECT);
    EXPECT_EQ(bar.shown[24], TOOLBAR_GRAY);
}

TEST_F(Toolbar, ClicksAndReloads) {
    // Enabled: posts its command; the state did not change, so nothing is loaded again.
    int loads = bar.loads;
    bar.action(39);
    EXPECT_EQ(do_ID, 40179);
    EXPECT_EQ(bar.loads, loads);
    // Disabled: posts nothing, but manage still runs (it picks up the changed state).
    do_ID = -1;
    buttons[39].state = 0;
    bar.action(39);
    EXPECT_EQ(do_ID, -1);
    EXPECT_EQ(bar.loads, loads + 1);
    EXPECT_EQ(bar.shown[39], TOOLBAR_GRAY);
    // A second manage without a change loads nothing.
    bar.manage();
    EXPECT_EQ(bar.loads, loads + 1);
    // Out of the table: nothing.
    bar.action(45);
    bar.action(-1);
    EXPECT_EQ(do_ID, -1);
    // TBenabledvalidation posts only an enabled button's command.
    TBenabledvalidation(40045);
    EXPECT_EQ(do_ID, 40045);
    do_ID = -1;
    TBenabledvalidation(12345);
    EXPECT_EQ(do_ID, -1);
}

TEST_F(Toolbar, SendMessageRedrawsTheButtonPressed) {
    const int loads = bar.loads;
    SendMessage(1, 12, 40179, 3);
    EXPECT_EQ(bar.loads, loads + 1);
    EXPECT_EQ(bar.shown[39], TOOLBAR_SELECT);
    SendMessage(1, 12, 40179, 1);
    EXPECT_EQ(bar.shown[39], TOOLBAR_BASE);
}

TEST(ToolbarPictures, AllCompiledIn) {
    for (int set = 0; set < 3; set++)
        for (int i = 0; i < TOOLBAR_BUTTONS; i++) {
            char family[16], name[32];
            ToolbarImageName(i, (ToolbarImageSet)set, family, name);
            const unsigned char* bytes = nullptr;
            const int n = file_family_manager(family, name, &bytes);
            ASSERT_GT(n, 0) << family << "/" << name;
            IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
            READ_PNG_FROM_MEM((const char*)bytes, n, &image, 0);
            ASSERT_NE(image.data, nullptr) << name;
            EXPECT_EQ(image.X, 24);
            EXPECT_EQ(image.Y, 24);
            std::free(image.data);
        }
    char family[16], name[32];
    ToolbarImageName(7, TOOLBAR_GRAY, family, name);
    EXPECT_STREQ(family, "icons_gray");
    EXPECT_STREQ(name, "gtoolbaricon7.png");
}

TEST_F(Toolbar, AMissingPictureGivesNoImage) {
    auto kept = ToolbarImageLookup;
    ToolbarImageLookup = [](const char* family, const char* name, const unsigned char** bytes) {
        return std::string(name) == "toolbaricon5.png" ? 0 : file_family_manager(family, name, bytes);
    };
    bar.start();
    for (int i = 0; i < TOOLBAR_BUTTONS; i++) EXPECT_EQ(bar.hasImage[i], i != 5) << i;
    ToolbarImageLookup = kept;
    bar.start();
    EXPECT_TRUE(bar.hasImage[5]);
}
