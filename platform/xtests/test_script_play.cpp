// The scene script in the window: F6 opens the script editor's pane, F5 compiles its text and
// plays it, a LOOP that writes past its array stops the play with the message listed and the
// caret on the failing line, and the moved cube is back where it stood; a LOOP that never ends
// is stopped by Escape or F5, a thread that never ends by the stop.
#include "platform/xtests/harness.h"

#include "core/log.h"
#include "editor/globals.h"
#include "gui/edit.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "script/runtime_error.h"

#include <gtest/gtest.h>

#include <string>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The editor started, a cube at (1, 2, 3) made the current object (into *cube), and the script
// editor's pane opened by F6.
void StartWithScriptPane(EditorHarness& h, CObject3D** cube) {
    ASSERT_NO_FATAL_FAILURE(StartWithCube(h, cube));
    (*cube)->Coo = vmake(1, 2, 3);
    h.PressKey(SDLK_F6);
    ASSERT_TRUE(h.TurnUntil([] { return edscript == 1; }));
}

// The pane's script played by F5 without an error, `frames` frames drawn, then stopped by F5.
void PlayThenStopByF5(EditorHarness& h, int frames) {
    h.PressKey(SDLK_F5);
    ASSERT_TRUE(h.TurnUntil([] { return ANIM == 1; }));
    EXPECT_TRUE(TextEditor.errors.empty());
    h.Turn(frames);
    h.PressKey(SDLK_F5);
    ASSERT_TRUE(h.TurnUntil([] { return ANIM == 0; }));
}

TEST(ScriptPlayWindow, F6OpensF5PlaysAFailingLoopStops) {
    EditorHarness h;
    CObject3D* cube = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithScriptPane(h, &cube));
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
    ASSERT_NO_FATAL_FAILURE(PlayThenStopByF5(h, 5));
    EXPECT_EQ(edscript, 1);
    EXPECT_TRUE(TextEditor.errors.empty());
}

// A LOOP that never returns holds the main loop: the window's watch has the script look at the
// keys once the frames stand still, and Escape (then F5) pressed meanwhile stops it with its
// message, the editor going on with its frames and the cube where it stood. A thread whose
// function never returns is stopped with the play (F5).
TEST(ScriptPlayWindow, EscapeOrF5StopsAScriptThatRunsOn) {
    EditorHarness h;
    CObject3D* cube = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithScriptPane(h, &cube));
    for (SDL_Keycode stop : {SDLK_ESCAPE, SDLK_F5}) {
        TextEditor.setText("int n;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nwhile (1)\n{\nn = n + 1;\n}\n}\nvoid CLOSE()\n{\n}\n");
        TextEditor.errors.clear();
        // The key comes once the script has looked at the window: before, the frame's own pump
        // would read it.
        const int looks = SCRIPT_LOOKS.load();
        std::atomic<bool> ended{false};
        std::thread presser([&] {
            while (SCRIPT_LOOKS.load() == looks && !ended.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            h.PressKey(stop);
        });
        h.PressKey(SDLK_F5);
        const bool stopped = h.TurnUntil([] { return ANIM == 0 && !TextEditor.errors.empty(); });
        ended.store(true);
        presser.join();
        ASSERT_TRUE(stopped);
        EXPECT_GT(SCRIPT_LOOKS.load(), looks);
        ASSERT_EQ(TextEditor.errors.size(), 1u);
        EXPECT_EQ(TextEditor.errors[0].text, "Script stopped. In calling function \"LOOP(...)\".");
        EXPECT_EQ(cube->Coo.x, 1.0f);
        h.Turn(3);
        EXPECT_EQ(ANIM, 0);  // F5 taken by the stop does not play again
    }
    TextEditor.setText("int n;\nvoid spin()\n{\nwhile (1)\n{\nn = n + 1;\n}\n}\nvoid OPEN()\n{\n"
                       "createThreadMS(\"spin\", 10);\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n");
    ASSERT_NO_FATAL_FAILURE(PlayThenStopByF5(h, 3));
    EXPECT_TRUE(TextEditor.errors.empty());
}

}  // namespace
