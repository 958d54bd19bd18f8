// A scene script's interface in the window: the dialog and menu bar its OPEN makes are drawn by
// the frames its LOOP asks for; a click of the X pointer on the bar's entry opens its menu (the
// shot shows it), a click on the dialog's button runs the function bound to it (its debug line
// counted), and after the stop no script window is left. One editor start.
#include "platform/xtests/harness.h"

#include "core/log.h"
#include "editor/globals.h"
#include "gui/edit.h"
#include "gui/toolkit.h"
#include "platform/shell/events.h"
#include "scriptlib/entries.h"
#include "scriptlib/windowing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool press(EditorHarness& h) {
    if (!Xdotool("mousedown 1") || !h.TurnUntil([] { return MyUI.buttonLeft == 1; })) return false;
    return Xdotool("mouseup 1") && h.TurnUntil([] { return MyUI.buttonLeft == 0; });
}

TEST(ScriptWindowingWindow, TheBarOpensItsMenuAndTheButtonRunsItsFunction) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    h.PressKey(SDLK_F6);
    ASSERT_TRUE(h.TurnUntil([] { return edscript == 1; }));
    TextEditor.setText(
        "int dlg;\nint bar;\nint menu;\nvoid pressed()\n{\ndebug(\"pressed\");\n}\nvoid OPEN()\n{\n"
        "initWindowing(-1, 1.0, \"DejaVuSans.ttf\");\nmenu = newMenu();\nmenuAppend(menu, 11, \"Open\", 1);\n"
        "menuAppend(menu, 12, \"Quit\", 1);\nbar = newMenuBar();\nmenuBarAppendSubMenu(bar, menu, \"File\");\n"
        "dlg = newDialog(\"Settings\", 200, 160, 300, 200);\nnewButton(dlg, 1, \"Apply\", 20, 30, 120, 24);\n"
        "newCheckBox(dlg, 2, \"Shadows\", 20, 70, 120, 20);\nsetEvent(dlg, 1, \"pressed\");\n}\n"
        "void LOOP()\n{\ndrawAndManageWindowing();\n}\nvoid CLOSE()\n{\n}\n");
    h.PressKey(SDLK_F5);
    ASSERT_TRUE(h.TurnUntil([] { return ANIM == 1; }));
    h.Turn(20);  // the script pane's fade ends
    ASSERT_TRUE(h.TurnUntil([] { return windowing_menubars[0] && windowing_menubars[0]->items[0].width > 0; }));
    // The bar's entry, where its last drawing put it.
    const Item& file = windowing_menubars[0]->items[0];
    ASSERT_NE(file.submenu, nullptr);
    ASSERT_TRUE(Xdotool(MoveTo(file.x + file.width / 2, (file.y + file.bottom) / 2)));
    ASSERT_TRUE(press(h));
    ASSERT_TRUE(h.TurnUntil([&] { return file.submenu->open; }));
    const Shot open = CaptureFrame(h, "script_menu_open");
    EXPECT_GT(open.w, 0);
    // Away from the bar, then on the button: its handler runs once.
    bwDialog* d = windowing_dialogs[0];
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(Xdotool(MoveTo(20, 400)));
    ASSERT_TRUE(press(h));
    ASSERT_TRUE(h.TurnUntil([&] { return !file.submenu->open; }));
    const DialogItem* button = d->panel->children[0];
    const int title = (int)(GI.lineHeight(GI.dialogTextScale) * d->titleScale);
    const int before = cnt_debug.load();
    ASSERT_TRUE(Xdotool(MoveTo(d->x + button->x + button->w / 2, d->y + title + button->y + button->h / 2)));
    ASSERT_TRUE(press(h));
    ASSERT_TRUE(h.TurnUntil([&] { return cnt_debug.load() > before; }));
    h.Turn(3);
    EXPECT_EQ(cnt_debug.load(), before + 1);
    CaptureFrame(h, "script_dialog");
    h.PressKey(SDLK_F5);
    ASSERT_TRUE(h.TurnUntil([] { return ANIM == 0; }));
    for (int s = 0; s < WINDOWING_SLOTS; s++) {
        EXPECT_EQ(windowing_dialogs[s], nullptr) << s;
        EXPECT_EQ(windowing_menubars[s], nullptr) << s;
    }
    EXPECT_EQ(nevents, 0);
}

}  // namespace
