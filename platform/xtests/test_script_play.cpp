// The scene script in the window: F6 opens the script editor's pane, F5 compiles its text and
// plays it, a LOOP that writes past its array stops the play with the message listed and the
// caret on the failing line, and the moved cube is back where it stood.
#include "platform/xtests/harness.h"

#include "core/log.h"
#include "editor/globals.h"
#include "gui/edit.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ScriptPlayWindow, F6OpensF5PlaysAFailingLoopStops) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    CObject3D* cube = AddCurrentCube();
    ASSERT_NE(cube, nullptr);
    cube->Coo = vmake(1, 2, 3);
    h.PressKey(SDLK_F6);
    ASSERT_TRUE(h.TurnUntil([] { return edscript == 1; }));
    // What the user typed into the pane: a LOOP whose third frame writes past its array.
    const std::string text = "int t[3];\nint n;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nn = n + 1;\nt[n] = 1;\n}\n"
                             "void CLOSE()\n{\n}\n";
    TextEditor.setText(text.c_str());
    h.PressKey(SDLK_F5);
    ASSERT_TRUE(h.TurnUntil([] { return ANIM == 1; }));
    EXPECT_EQ(edscript, 0);  // the pane closes while the script plays
    cube->Coo = vmake(5, 5, 5);  // as a script's built-in would move it
    ASSERT_TRUE(h.TurnUntil([] { return ANIM == 0; }));
    EXPECT_EQ(edscript, 1);
    EXPECT_EQ(std::string(TextEditor.text), text);
    ASSERT_EQ(TextEditor.errors.size(), 1u);
    EXPECT_EQ(TextEditor.errors[0].text, "Indices are overpassing array boundary. In calling function \"LOOP(...)\".");
    EXPECT_EQ(TextEditor.line, 8);
    EXPECT_EQ(cube->Coo.x, 1.0f);
    EXPECT_EQ(cube->Coo.z, 3.0f);
    // Mended and played again, then stopped by F5.
    TextEditor.setText("int n;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nn = n + 1;\n}\nvoid CLOSE()\n{\n}\n");
    h.PressKey(SDLK_F5);
    ASSERT_TRUE(h.TurnUntil([] { return ANIM == 1; }));
    EXPECT_TRUE(TextEditor.errors.empty());
    h.Turn(5);
    h.PressKey(SDLK_F5);
    ASSERT_TRUE(h.TurnUntil([] { return ANIM == 0; }));
    EXPECT_EQ(edscript, 1);
    EXPECT_TRUE(TextEditor.errors.empty());
}

}  // namespace
