// The panel column and the command line in the window: F2 hides and shows the column, a click on
// a panel's title opens it; F8 shows the command line, where "BEVEL" in an empty scene turns the
// marker red and changes nothing, a typed "add cube 1 1 1" adds a world object and "UNDO" takes
// it away. The frames are written to the scratch folder.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "editor/commandline.h"
#include "editor/scripteditor.h"
#include "editor/framekeys.h"
#include "editor/globals.h"
#include "editor/panels.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The marker's colour at the middle of its square (the bar's height h from the bottom).
bool markerRed(const Shot& s, int h) {
    const int x = (int)(0.35f * (float)h), y = RENDERY - h / 2;
    if (x < 0 || y < 0 || x >= s.w || y >= s.h) return false;
    const unsigned char* p = &s.rgba[4 * ((size_t)y * (size_t)s.w + (size_t)x)];
    return p[0] > 150 && p[1] < 120 && p[2] < 120;
}

// Types the text a key at a time, each once the line has taken the one before: the field takes one
// key a frame, and a loaded machine's frames are slower than xdotool's typing.
bool typeLine(EditorHarness& h, const std::string& text) {
    for (char c : text) {
        const size_t n = std::strlen(str_commandline);
        const std::string key = c == ' ' ? "space" : std::string(1, c);
        if (!Xdotool("key " + key)) return false;
        if (!h.TurnUntil([n] { return std::strlen(str_commandline) == n + 1; })) return false;
    }
    return true;
}

TEST(PanelColumnWindow, F2ShowsTheColumnAndATitleOpensItsPanel) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    ASSERT_EQ(TOGGLE_SHOWRIGHTWINDOW, 1);
    h.PressKey(SDLK_F2);
    ASSERT_TRUE(h.TurnUntil([] { return TOGGLE_SHOWRIGHTWINDOW == 0; }));
    h.PressKey(SDLK_F2);
    ASSERT_TRUE(h.TurnUntil([] { return TOGGLE_SHOWRIGHTWINDOW == 1; }));
    h.Turn(3);
    WPanel* viewer = GetPanelByName("Options Viewer");
    ASSERT_NE(viewer, nullptr);
    ASSERT_FALSE(viewer->expanded);
    const int x = Render.GetWidth() - (int)(0.5f * SIZE_RIGHT_WINDOW);
    const int y = (int)(viewer->y + 30.0f) + 6;
    ASSERT_TRUE(Xdotool(MoveTo(x, y) + " " + Click()));
    ASSERT_TRUE(h.TurnUntil([viewer] { return viewer->expanded; }));
    h.Turn(30);
    const Shot open = CaptureFrame(h, "panel-column-options-viewer");
    EXPECT_GT(open.w, 0);
}

TEST(PanelColumnWindow, F8CommandLineRunsAndRefusesLines) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    ASSERT_EQ(Scene.NbWorldObjects, 0);
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX / 2, RENDERY / 2)));
    h.PressKey(SDLK_F8);
    ASSERT_TRUE(h.TurnUntil([] { return TABCOMMAND == 1; }));
    ASSERT_TRUE(typeLine(h, "bevel"));
    EXPECT_STREQ(str_commandline, "BEVEL");
    ASSERT_TRUE(Xdotool("key Return"));
    ASSERT_TRUE(h.TurnUntil([] { return LASTISABUG == 1 && str_commandline[0] == 0; }));
    EXPECT_EQ(Scene.NbWorldObjects, 0);
    const int barH = (int)(0.5f * TextEditorLineHeight() + 5);
    const Shot refused = CaptureFrame(h, "command-line-refused");
    ASSERT_GT(refused.w, 0);
    EXPECT_TRUE(markerRed(refused, barH));
    ASSERT_TRUE(typeLine(h, "add cube 1 1 1"));
    EXPECT_STREQ(str_commandline, "ADD CUBE 1 1 1");
    const Shot typed = CaptureFrame(h, "command-line-typed");
    EXPECT_GT(typed.w, 0);
    ASSERT_TRUE(Xdotool("key Return"));
    ASSERT_TRUE(h.TurnUntil([] { return Scene.NbWorldObjects == 1; }));
    EXPECT_EQ(LASTISABUG, 0);
    ASSERT_TRUE(typeLine(h, "undo"));
    EXPECT_STREQ(str_commandline, "UNDO");
    ASSERT_TRUE(Xdotool("key Return"));
    ASSERT_TRUE(h.TurnUntil([] { return Scene.NbWorldObjects == 0; }));
    const Shot undone = CaptureFrame(h, "command-line-undone");
    EXPECT_GT(undone.w, 0);
    EXPECT_FALSE(markerRed(undone, barH));
}

}  // namespace
