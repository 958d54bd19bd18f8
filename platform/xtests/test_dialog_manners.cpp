// The dialogs' manners in a real window (its own X server, xdotool): the first press on a button
// after typing in a field reaches the button (a short click and a held one alike), a click from
// one field into another moves the focus at once; Escape cancels the dialog on top and closes an
// open menu of the bar; Ctrl+A selects a field's text, which Backspace then deletes whole and a
// typed key replaces, and Ctrl+C and Ctrl+V copy and paste it; End types nothing; the file
// browsers leave the folder they start in; the Information box takes Escape and Return.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/filesystemnode.h"
#include "editor/prog.h"
#include "gui/toolkit.h"
#include "platform/dialogs/dialogs.h"
#include "platform/menus/chrome.h"
#include "platform/menus/mainmenu.h"
#include "platform/shell/events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Screen coordinates of a control's centre (window pixels are screen pixels).
void centreOf(const DialogController* c, const DialogItem* item, int* x, int* y) {
    const int th = (int)GI.lineHeight(GI.dialogTextScale);
    *x = c->dialog.x + item->x + item->w / 2;
    *y = c->dialog.y + th + item->y + item->h / 2;
}

DialogItem* buttonOf(const DialogController* c, const std::string& caption) {
    for (int i = 0; i < c->dialog.panel->count; i++) {
        DialogItem* item = c->dialog.panel->children[i];
        if (item->kind == DIALOG_BUTTON && caption == item->text) return item;
    }
    return nullptr;
}

struct MannersWindow {
    EditorHarness& h;
    bool moveTo(int x, int y) {
        return Xdotool(MoveTo(x, y)) && h.TurnUntil([&] { return xMouse == x && yMouse == y; });
    }
    // A click whose press and release reach the editor together (shorter than a frame).
    bool shortClick(int x, int y) { return moveTo(x, y) && Xdotool(Click()); }
    // The button held down for `turns` turns of the loop, then let go.
    bool heldClick(int x, int y, int turns) {
        if (!moveTo(x, y) || !Xdotool("mousedown 1")) return false;
        if (!h.TurnUntil([] { return MyUI.buttonLeft == 1; })) return false;
        h.Turn(turns);
        return Xdotool("mouseup 1") && h.TurnUntil([] { return MyUI.buttonLeft == 0; });
    }
    // A double click: two presses, each seen by a frame and let go before the next.
    bool doubleClick(int x, int y) {
        if (!moveTo(x, y)) return false;
        for (int k = 0; k < 2; k++) {
            if (!Xdotool("mousedown 1") || !h.TurnUntil([] { return MyUI.buttonLeft == 1; })) return false;
            h.Turn();
            if (!Xdotool("mouseup 1") || !h.TurnUntil([] { return MyUI.buttonLeft == 0; })) return false;
        }
        return true;
    }
    // Typed one key at a time, each seen by the field before the next.
    bool type(DialogController* c, const char* field, const std::string& text) {
        std::string expected = c->Text(field);
        for (char ch : text) {
            if (!Xdotool(std::string("type ") + ch)) return false;
            expected += ch;
            if (!h.TurnUntil([&] { return c->Text(field) == expected; })) return false;
        }
        return true;
    }
    // The screen as the X server shows it, kept in $KESTOMAR_TEST_SHOTS when that is set, only to
    // be looked at.
    void look(const std::string& name) {
        if (const char* folder = std::getenv("KESTOMAR_TEST_SHOTS"))
            std::system(("import -window root " + std::string(folder) + "/manners-" + name + ".png").c_str());
    }
    // A click into the dialog's field, which takes the focus.
    bool focus(DialogController* c, const char* field) {
        int x, y;
        centreOf(c, c->Outlet(field), &x, &y);
        return shortClick(x, y) && h.TurnUntil([&] { return GI.focus == c->Outlet(field); });
    }
    // A click on the dialog's button of that caption.
    bool press(DialogController* c, const char* caption) {
        int x, y;
        centreOf(c, buttonOf(c, caption), &x, &y);
        return shortClick(x, y);
    }
    bool key(const char* name, const std::function<bool()>& done) {
        return Xdotool(std::string("key ") + name) && h.TurnUntil(done);
    }
};

DialogController* openSaveDialog(EditorHarness& h) {
    RunCommandGuarded(40004, 0);
    DialogController* save = FindController("savezor");
    if (save) h.Turn(2);
    return save && save->shown ? save : nullptr;
}

// Each test with the editor started (its dialogs in the window) and three turns run.
struct EditDialogManners : ::testing::Test {
    EditorHarness h;
    MannersWindow w{h};
    void SetUp() override {
        DialogHooks();
        ASSERT_TRUE(h.Start());
        h.Turn(3);
    }
};

}  // namespace

TEST_F(EditDialogManners, FirstPressAfterTypingReachesTheButton) {
    const std::string folder = FreshSceneFolder(h);
    AddCurrentCube();
    h.Turn();
    int x, y;
    // The save dialog, the folder in its file name field and `name` typed after it.
    auto typedSave = [&](const char* name) -> DialogController* {
        DialogController* c = openSaveDialog(h);
        if (!c) return nullptr;
        c->SetText("FileName", folder + "/");
        return w.focus(c, "FileName") && w.type(c, "FileName", name) ? c : nullptr;
    };

    // A name typed, then one short click on Save: the scene is written.
    DialogController* save = typedSave("short");
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(w.press(save, "Save"));
    ASSERT_TRUE(h.TurnUntil([&] { return !save->shown; }));
    ASSERT_TRUE(h.TurnUntil([&] { return std::filesystem::exists(folder + "/short.zor"); }));

    // Again with the press held for a while: one press saves.
    save = typedSave("held");
    ASSERT_NE(save, nullptr);
    centreOf(save, buttonOf(save, "Save"), &x, &y);
    ASSERT_TRUE(w.heldClick(x, y, 12));
    ASSERT_TRUE(h.TurnUntil([&] { return std::filesystem::exists(folder + "/held.zor"); }));

    // A click from one field into the other gives it the focus at once; then Cancel, pressed
    // once after typing, closes the dialog without saving.
    save = typedSave("kept");
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(w.focus(save, "splash"));
    ASSERT_TRUE(w.type(save, "splash", "p"));
    ASSERT_TRUE(w.press(save, "Cancel"));
    ASSERT_TRUE(h.TurnUntil([&] { return !save->shown && MainFrame == 1; }));
    h.Turn(3);
    EXPECT_FALSE(std::filesystem::exists(folder + "/kept.zor"));
    h.Stop();
}

TEST_F(EditDialogManners, EscapeCancelsTheDialogAndClosesTheMenu) {
    const std::string folder = FreshSceneFolder(h);
    AddCurrentCube();
    h.Turn();

    // Escape in the save dialog, its field focused: cancelled, nothing written.
    DialogController* save = openSaveDialog(h);
    ASSERT_NE(save, nullptr);
    save->SetText("FileName", folder + "/escaped");
    ASSERT_TRUE(w.focus(save, "FileName"));
    ASSERT_TRUE(w.key("Escape", [&] { return !save->shown && MainFrame == 1; }));
    h.Turn(3);
    EXPECT_FALSE(std::filesystem::exists(folder + "/escaped.zor"));
    EXPECT_TRUE(OpenDialogs().empty());

    // The overwrite question above a save: Escape answers it as its Cancel.
    ASSERT_TRUE(std::filesystem::exists(folder) && std::system(("touch " + folder + "/old.zor").c_str()) == 0);
    const auto before = std::filesystem::file_size(folder + "/old.zor");
    save = openSaveDialog(h);
    ASSERT_NE(save, nullptr);
    save->SetText("FileName", folder + "/old.zor");
    ASSERT_TRUE(w.press(save, "Save"));
    DialogController* question = FindController("overwrite");
    ASSERT_TRUE(h.TurnUntil([&] { return question && question->shown; }));
    ASSERT_TRUE(w.key("Escape", [&] { return !question->shown && MainFrame == 1; }));
    h.Turn(3);
    EXPECT_EQ(std::filesystem::file_size(folder + "/old.zor"), before);

    // An open menu of the bar: Escape closes it, and the editor sees no Escape.
    ASSERT_TRUE(MenuOpenPath({"Files"}));
    h.Turn(2);
    ASSERT_TRUE(MenuIsOpen());
    ASSERT_TRUE(w.key("Escape", [] { return !MenuIsOpen(); }));
    h.Stop();
}

// The Information box is the top window: Import pressed with no mesh chosen says so and the
// browser stays open; Escape, then Return, close the message only, the browser beneath still
// open; Escape then cancels the browser. Over the editor's frame Return closes a message too.
TEST_F(EditDialogManners, TheInformationBoxTakesEscapeAndReturn) {
    FreshSceneFolder(h);
    ImporterC();
    DialogController* import = FindController("import");
    ASSERT_TRUE(import && import->shown);
    h.Turn(2);
    for (const char* key : {"Escape", "Return"}) {
        ASSERT_TRUE(w.press(import, "Import"));
        ASSERT_TRUE(h.TurnUntil([] { return Windows.infosShown; })) << key;
        EXPECT_NE(Windows.infos.find("No mesh is chosen"), std::string::npos) << Windows.infos;
        EXPECT_TRUE(import->shown);
        h.Turn(2);
        w.look(std::string("information-") + key);
        ASSERT_TRUE(w.key(key, [] { return !Windows.infosShown; })) << key;
        h.Turn(3);
        EXPECT_TRUE(import->shown) << key;
        EXPECT_EQ(OpenDialogs().size(), 1u) << key;
    }
    ASSERT_TRUE(w.key("Escape", [&] { return !import->shown && MainFrame == 1; }));

    POK_INFO("A message over the editor.");
    ASSERT_TRUE(h.TurnUntil([] { return Windows.infosShown; }));
    ASSERT_TRUE(w.key("Return", [] { return !Windows.infosShown; }));
    h.Stop();
}

TEST_F(EditDialogManners, SelectAllThenBackspaceEmptiesTheField) {
    FreshSceneFolder(h);
    DialogController* save = openSaveDialog(h);
    ASSERT_NE(save, nullptr);
    save->SetText("FileName", "/some/long/name.zor");
    ASSERT_TRUE(w.focus(save, "FileName"));
    ASSERT_TRUE(w.key("ctrl+a", [&] { return static_cast<bwTextCtrl*>(save->Outlet("FileName"))->anchor == 0; }));
    ASSERT_TRUE(w.key("BackSpace", [&] { return save->Text("FileName").empty(); })) << save->Text("FileName");
    ASSERT_TRUE(w.type(save, "FileName", "ab"));
    // Selected again, a typed key replaces the whole text.
    ASSERT_TRUE(w.key("ctrl+a", [&] { return static_cast<bwTextCtrl*>(save->Outlet("FileName"))->anchor == 0; }));
    ASSERT_TRUE(Xdotool("type z"));
    ASSERT_TRUE(h.TurnUntil([&] { return save->Text("FileName") == "z"; })) << save->Text("FileName");
    // A cursor key ends the selection: Backspace deletes one character again.
    ASSERT_TRUE(w.type(save, "FileName", "yx"));
    ASSERT_TRUE(w.key("ctrl+a", [&] { return static_cast<bwTextCtrl*>(save->Outlet("FileName"))->anchor == 0; }));
    ASSERT_TRUE(w.key("End", [&] { return static_cast<bwTextCtrl*>(save->Outlet("FileName"))->anchor < 0; }));
    ASSERT_TRUE(w.key("BackSpace", [&] { return save->Text("FileName") == "zy"; })) << save->Text("FileName");
    // Copied whole and pasted at the end.
    ASSERT_TRUE(w.key("ctrl+a", [&] { return static_cast<bwTextCtrl*>(save->Outlet("FileName"))->anchor == 0; }));
    ASSERT_TRUE(Xdotool("key ctrl+c"));
    h.Turn(3);
    ASSERT_TRUE(w.key("End", [&] { return static_cast<bwTextCtrl*>(save->Outlet("FileName"))->anchor < 0; }));
    ASSERT_TRUE(w.key("ctrl+v", [&] { return save->Text("FileName") == "zyzy"; })) << save->Text("FileName");
    save->Act("doForget");
    h.Stop();
}

// The import browser opened in a scene's folder reaches the assimp test models: a double click on
// the path line's first component opens "/", a folder typed into the file-name field with Return
// opens it, a double click on a row goes down and on a model lists its objects; Backspace goes up
// again, Home lists the home folder with the mounted volumes first, Up goes above it; the load
// and save browsers take the same path line.
TEST_F(EditDialogManners, TheBrowsersLeaveTheirFolder) {
    GI.doubleClickWindow = 400;  // frames: xdotool's clicks come slowly on a loaded machine
    const std::string folder = FreshSceneFolder(h);
    const std::string models = "/usr/share/assimp/models";
    ASSERT_TRUE(std::filesystem::is_directory(models + "/OBJ"));

    ImporterC();
    auto* import = dynamic_cast<BrowserController*>(FindController("import"));
    ASSERT_TRUE(import && import->shown);
    h.Turn(2);
    EXPECT_EQ(import->column, folder);
    EXPECT_EQ(import->Text("FilePath"), folder);
    // The path line's first component, "/".
    const DialogItem* path = import->Outlet("FilePath");
    ASSERT_EQ(path->kind, DIALOG_PATH);
    int x, y;
    centreOf(import, path, &x, &y);
    ASSERT_TRUE(w.doubleClick(import->dialog.x + path->x + 4, y));
    ASSERT_TRUE(h.TurnUntil([&] { return import->column == "/"; })) << import->column;
    EXPECT_EQ(import->Text("FileName"), "/");
    w.look("browser-root");

    // A folder typed, then Return.
    import->SetText("FileName", "");
    ASSERT_TRUE(w.focus(import, "FileName"));
    import->SetText("FileName", models.substr(0, models.size() - 1));
    ASSERT_TRUE(w.type(import, "FileName", "s"));
    ASSERT_TRUE(w.key("Return", [&] { return import->column == models; })) << import->column;
    // Down into OBJ by its row, then the spider's objects listed.
    auto rowOf = [&](const std::string& name) {
        for (size_t r = 0; r < import->rows.size(); r++)
            if (import->rows[r] == name) return (int)r;
        return -1;
    };
    auto* list = static_cast<bwListBox*>(import->Outlet("_browser"));
    auto rowCentre = [&](int row, int* rx, int* ry) {
        const int lh = (int)(GI.lineHeight(GI.dialogTextScale) * import->dialog.titleScale);
        *rx = import->dialog.x + list->x + 20;
        *ry = import->dialog.y + (int)GI.lineHeight(GI.dialogTextScale) + list->y + lh * (row - list->firstShown) + lh / 2;
    };
    const int obj = rowOf(models + "/OBJ");
    ASSERT_GE(obj, 0);
    list->firstShown = obj;  // scrolled to it
    rowCentre(obj, &x, &y);
    ASSERT_TRUE(w.doubleClick(x, y));
    ASSERT_TRUE(h.TurnUntil([&] { return import->column == models + "/OBJ"; })) << import->column;
    const int spider = rowOf(models + "/OBJ/spider.obj");
    ASSERT_GE(spider, 0);
    list->firstShown = spider;
    rowCentre(spider, &x, &y);
    ASSERT_TRUE(w.doubleClick(x, y));
    auto* table = static_cast<const bwListBox*>(import->Outlet("table"));
    ASSERT_TRUE(h.TurnUntil([&] { return table->rowCount > 0; }));
    w.look("browser-spider");

    // Backspace outside the fields: the folder above.
    h.Turn(2);
    ASSERT_EQ(GI.focus, nullptr);
    ASSERT_TRUE(w.key("BackSpace", [&] { return import->column == models; })) << import->column;
    // Home: the home folder, the mounted volumes first; Up: the folder above it.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ASSERT_FALSE(home.empty());
    ASSERT_TRUE(w.press(import, "Home"));
    ASSERT_TRUE(h.TurnUntil([&] { return import->column == home; })) << import->column;
    const std::vector<std::string> volumes = MountedVolumes();
    for (size_t k = 0; k < volumes.size(); k++)
        if (volumes[k] != home && volumes[k].rfind(home + "/", 0) != 0) {
            auto it = std::find(import->rows.begin(), import->rows.end(), volumes[k]);
            EXPECT_NE(it, import->rows.end()) << volumes[k];
        }
    ASSERT_TRUE(w.press(import, "Up"));
    const std::string above = home.substr(0, std::max<size_t>(home.rfind('/'), 1));
    ASSERT_TRUE(h.TurnUntil([&] { return import->column == above; })) << import->column;
    ASSERT_TRUE(w.key("Escape", [&] { return !import->shown && MainFrame == 1; }));

    // The save and load browsers: the same path line, Backspace the same.
    for (int command : {40004, 40003}) {
        std::snprintf(current_path, sizeof current_path, "%s", folder.c_str());
        RunCommandGuarded(command, 0);
        auto* b = dynamic_cast<BrowserController*>(OpenDialogs().empty() ? nullptr : OpenDialogs().back());
        ASSERT_NE(b, nullptr);
        h.Turn(2);
        w.look(command == 40004 ? "browser-save" : "browser-load");
        ASSERT_EQ(b->column, folder);
        ASSERT_TRUE(w.key("BackSpace", [&] { return b->column == h.scratch; })) << b->column;
        centreOf(b, b->Outlet("FilePath"), &x, &y);
        ASSERT_TRUE(w.doubleClick(b->dialog.x + b->Outlet("FilePath")->x + 4, y));
        ASSERT_TRUE(h.TurnUntil([&] { return b->column == "/"; })) << b->column;
        ASSERT_TRUE(w.key("Escape", [&] { return !b->shown && MainFrame == 1; }));
    }
    h.Stop();
}

// No control of the import, save and load browsers runs into another: each check box's drawn
// extent (its box and its caption in the dialog font) and each button's rectangle are apart.
TEST_F(EditDialogManners, NoControlRunsIntoAnother) {
    FreshSceneFolder(h);
    for (int which = 0; which < 3; which++) {
        if (which == 0)
            ImporterC();
        else
            RunCommandGuarded(which == 1 ? 40004 : 40003, 0);
        ASSERT_FALSE(OpenDialogs().empty());
        DialogController* c = OpenDialogs().back();
        h.Turn(2);
        w.look(std::string("layout-") + c->outlet);
        const float s = c->dialog.textScale * GI.dialogTextScale;
        struct Box {
            const DialogItem* item;
            int x0, y0, x1, y1;
        };
        std::vector<Box> boxes;
        for (int i = 0; i < c->dialog.panel->count; i++) {
            const DialogItem* item = c->dialog.panel->children[i];
            if (item->kind != DIALOG_CHECK && item->kind != DIALOG_BUTTON) continue;
            int right = item->x + item->w;
            if (item->kind == DIALOG_CHECK)
                right = std::max(right, item->x + (int)(24 * c->dialog.titleScale + GI.font1.LenStrings(item->text, 0.9f * s)));
            boxes.push_back({item, item->x, item->y, right, item->y + item->h});
        }
        for (size_t a = 0; a < boxes.size(); a++)
            for (size_t b = a + 1; b < boxes.size(); b++) {
                const Box &p = boxes[a], &q = boxes[b];
                const bool apart = p.x1 <= q.x0 || q.x1 <= p.x0 || p.y1 <= q.y0 || q.y1 <= p.y0;
                EXPECT_TRUE(apart) << c->outlet << ": \"" << p.item->text << "\" runs into \"" << q.item->text << "\"";
            }
        for (const Box& b : boxes) EXPECT_LE(b.x1, c->dialog.w) << c->outlet << ": \"" << b.item->text << "\"";
        c->Answer(DialogAnswer{});
        ASSERT_TRUE(h.TurnUntil([] { return MainFrame == 1; }));
    }
    h.Stop();
}
