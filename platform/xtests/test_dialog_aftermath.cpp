// What the window's dialogs (its own X server, xdotool) leave behind once closed. A dialog that a
// command leaves open makes its change after the command has ended: the command's undo record
// stays while it is up, so that one undo takes back what its OK did (the warp, the grid of copies
// of the current object), and a Cancel leaves the history as it was, the record of the command
// before kept, and a record another command took while the dialog was up too. A comment typed into the comment dialog and the next scene loaded: the load takes
// the file's comment.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/prog.h"
#include "editor/scenefilecommands.h"
#include "editor/sceneload.h"
#include "editor/undo.h"
#include "gui/toolkit.h"
#include "platform/dialogs/dialogs.h"
#include "platform/shell/events.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The scene's bytes as a save writes them.
std::string savedBytes(const std::string& path) {
    if (!DoSaveZOR(path.c_str(), false)) return "";
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The left button pressed and released on the dialog's button of that caption, each seen by a
// frame.
bool clickButton(EditorHarness& h, const DialogController* c, const std::string& caption) {
    const DialogItem* button = nullptr;
    for (int i = 0; i < c->dialog.panel->count; i++) {
        const DialogItem* item = c->dialog.panel->children[i];
        if (item->kind == DIALOG_BUTTON && caption == item->text) button = item;
    }
    if (!button) return false;
    const int x = c->dialog.x + button->x + button->w / 2;
    const int y = c->dialog.y + (int)GI.lineHeight(GI.dialogTextScale) + button->y + button->h / 2;
    if (!Xdotool(MoveTo(x, y)) || !h.TurnUntil([&] { return xMouse == x && yMouse == y; })) return false;
    if (!Xdotool("mousedown 1") || !h.TurnUntil([] { return MyUI.buttonLeft == 1; })) return false;
    h.Turn();
    return Xdotool("mouseup 1") && h.TurnUntil([] { return MyUI.buttonLeft == 0; });
}

TEST(DialogAftermath, OkIsUndoneAndCancelKeepsTheHistory) {
    DialogHooks();
    EditorHarness h;
    CObject3D* cube = nullptr;
    StartWithCube(h, &cube);
    // The checks are of the history and the scene's bytes: a small view is drawn faster.
    ASSERT_TRUE(ResizeWindow(h, 640, 400));
    const std::string scratchScene = h.scratch + "/records.zor";
    struct Case {
        int command;
        const char* outlet;
        const char* button;
        bool between;  // a command takes its record while the dialog is up
    };
    const Case cases[] = {
        {57132, "warp", "OK", false},  // Warp Object With Shaper
        {57132, "warp", "Cancel", false},
        {57132, "warp", "OK", false},  // a second time: the record of the first stays below
        {16343, "grid", "OK", false},  // Create Grid > From Selected: copies of the cube
        {16343, "grid", "Cancel", false},
        {57132, "warp", "Cancel", true},
        {16343, "grid", "Cancel", true},
        {16344, "shaped", "Cancel", true},  // Shaped copies from the current object
        {16346, "fractal", "Cancel", true},
        {16347, "populated", "Cancel", true},
        {700, "equation", "Cancel", true},  // Surfaces by equation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outlet) + " " + c.button + (c.between ? " with a record between" : ""));
        // A command of the user's before it, with its own record.
        const int records = UndoRecordCount();
        ASSERT_TRUE(RunCommandGuarded(40045, 0));  // a step along x
        h.Turn(2);
        ASSERT_EQ(UndoRecordCount(), records + 1);
        const int before = UndoRecordCount();
        const int newest = NewestUndoType();
        const std::string bytes = savedBytes(scratchScene);
        ASSERT_FALSE(bytes.empty());

        // The command as the menu runs it: it ends with its dialog up.
        ASSERT_TRUE(RunCommandGuarded(c.command, 0));
        DialogController* d = FindController(c.outlet);
        ASSERT_TRUE(d && d->shown);
        // A small grid (two copies a side).
        for (const char* count : {"value_x", "value_y", "value_z"})
            if (d->Outlet(count)) d->SetText(count, "2");
        h.Turn(2);
        // Another step, as a command that a timer or a script runs meanwhile: its record is the
        // newest when the dialog's Cancel comes, and stays.
        if (c.between) {
            ASSERT_TRUE(RunCommandGuarded(40045, 0));
            ASSERT_EQ(UndoRecordCount(), before + 2);
            h.Turn(2);
        }
        ASSERT_TRUE(clickButton(h, d, c.button));
        ASSERT_TRUE(h.TurnUntil([&] { return !d->shown && MainFrame == 1; }));
        h.Turn(2);
        if (std::string(c.button) == "Cancel" && c.between) {
            EXPECT_EQ(UndoRecordCount(), before + 1);
            EXPECT_EQ(NewestUndoType(), 40045);
            ASSERT_TRUE(Xdotool(MoveTo(20, 200)) && Xdotool("key ctrl+z"));
            ASSERT_TRUE(h.TurnUntil([&] { return UndoRecordCount() == before; }));
            h.Turn(2);
            EXPECT_TRUE(savedBytes(scratchScene) == bytes) << "the step's undo gave another scene";
            EXPECT_EQ(NewestUndoType(), newest);
            continue;
        }
        if (std::string(c.button) == "Cancel") {
            EXPECT_TRUE(savedBytes(scratchScene) == bytes) << "the scene's bytes changed";
            EXPECT_EQ(UndoRecordCount(), before);
            EXPECT_EQ(NewestUndoType(), newest);
            continue;
        }
        ASSERT_TRUE(savedBytes(scratchScene) != bytes) << "OK changed nothing";
        EXPECT_EQ(UndoRecordCount(), before + 1);
        // One undo (the keys through the X server) gives the scene back.
        ASSERT_TRUE(Xdotool(MoveTo(20, 200)) && Xdotool("key ctrl+z"));
        ASSERT_TRUE(h.TurnUntil([&] { return UndoRecordCount() == before; }));
        h.Turn(2);
        EXPECT_TRUE(savedBytes(scratchScene) == bytes) << "the scene's bytes changed";
    }
    h.Stop();
}

// The comment dialog's OK keeps the text typed, of its own length; the scene loaded after it
// reads its comment into a buffer of the file's size (the address-checked build saw the load
// write past the typed text's).
TEST(DialogAftermath, ACommentTypedThenASceneLoaded) {
    DialogHooks();
    EditorHarness h;
    CObject3D* cube = nullptr;
    StartWithCube(h, &cube);
    const std::string file = h.scratch + "/commented.zor";
    std::free(Scene.Comment);
    Scene.Comment = strdup("the file's comment");
    ASSERT_TRUE(DoSaveZOR(file.c_str(), false));

    ASSERT_TRUE(RunCommandGuarded(451, 0));  // Scripting > Comment
    DialogController* d = FindController("comment");
    ASSERT_TRUE(d && d->shown);
    h.Turn(2);
    const DialogItem* field = d->Outlet("text");
    ASSERT_NE(field, nullptr);
    d->SetText("text", "");
    const int th = (int)GI.lineHeight(GI.dialogTextScale);
    const int x = d->dialog.x + field->x + field->w / 2, y = d->dialog.y + th + field->y + field->h / 2;
    ASSERT_TRUE(Xdotool(MoveTo(x, y) + " " + Click()));
    ASSERT_TRUE(h.TurnUntil([&] { return GI.focus == field; }));
    ASSERT_TRUE(Xdotool("type a"));
    ASSERT_TRUE(h.TurnUntil([&] { return d->Text("text") == "a"; }));
    ASSERT_TRUE(clickButton(h, d, "OK"));
    ASSERT_TRUE(h.TurnUntil([&] { return !d->shown && MainFrame == 1; }));
    ASSERT_STREQ(Scene.Comment, "a");

    ASSERT_TRUE(LoadSceneAction(file.c_str())) << LoadZORFailed;
    ASSERT_NE(Scene.Comment, nullptr);
    EXPECT_STREQ(Scene.Comment, "the file's comment");
    h.Turn(2);
    h.Stop();
}

}  // namespace
