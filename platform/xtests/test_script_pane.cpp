// The script and shader panes in the window: keys typed with xdotool into the open script pane
// edit the scene script, F8 compiles it and an error draws its ERROR row, Command + C of
// the shell copies the selection to the X clipboard (xclip reads it), and F4 opens the shader
// pane; the editor started again opens on the 3D view, not on the panes the last run left open.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "animation/keyframes.h"
#include "editor/globals.h"
#include "editor/scriptcompile.h"
#include "editor/shadereditor.h"
#include "gui/edit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST(ScriptPaneWindow, TypingF8CommandCAndF4) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(2);
    SendMessage(0, 666, 453, 0);
    ASSERT_TRUE(h.TurnUntil([] { return edscript == 1 && ALPHA_COUNTER_TEXTEDITOR == 0; }));
    Edit& e = TextEditor;
    e.setText("void OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n");
    e.postext = e.lineStart(2);
    e.formatText();
    // The pointer over the pane, away from its bars.
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX / 3, RENDERY / 2)));
    // One key a frame, each seen before the next.
    std::string typed;
    for (char ch : std::string("int q=1;")) {
        ASSERT_TRUE(Xdotool(std::string("type '") + ch + "'"));
        typed += ch;
        ASSERT_TRUE(h.TurnUntil([&] { return std::string(e.getLine(2)).rfind(typed, 0) == 0; })) << e.text;
    }
    ASSERT_TRUE(Xdotool("key Return"));
    ASSERT_TRUE(h.TurnUntil([&] { return std::strstr(e.text, "int q=1;\n}") != nullptr; })) << e.text;
    // F8 compiles the text into the scene's script: no error.
    ASSERT_TRUE(Xdotool("key F8"));
    ASSERT_TRUE(h.TurnUntil([&] { return std::strstr(Text_script_anim, "int q=1;") != nullptr; }));
    h.Turn(3);
    EXPECT_TRUE(e.errors.empty());
    // An error: its marker, an ERROR row drawn in red in the gutter.
    // (An unknown name: w is declared nowhere.)
    typed.clear();
    for (char ch : std::string("w=2;")) {
        ASSERT_TRUE(Xdotool(std::string("type '") + ch + "'"));
        typed += ch;
        ASSERT_TRUE(h.TurnUntil([&] { return std::strstr(e.text, typed.c_str()) != nullptr; })) << e.text;
    }
    ASSERT_TRUE(Xdotool("key F8"));
    ASSERT_TRUE(h.TurnUntil([&] { return !e.errors.empty(); }));
    const Shot shot = CaptureFrame(h, "script-pane-error");
    ASSERT_GT(shot.w, 0);
    int red = 0;
    for (int y = 0; y < shot.h; y++)
        for (int x = 0; x < std::min(shot.w, e.numwidth); x++) {
            const unsigned char* p = &shot.rgba[((size_t)y * shot.w + x) * 4];
            red += p[0] > 150 && p[1] < 60 && p[2] < 60;
        }
    EXPECT_GT(red, 50);
    // Command (Ctrl here) + C of the shell: the selection to the X clipboard.
    e.errors.clear();
    e.selline1 = 0, e.selcol1 = 5, e.selline2 = 0, e.selcol2 = 9;
    ASSERT_TRUE(Xdotool("key ctrl+c"));
    std::string out;
    for (int attempt = 0; attempt < 5 && out != "OPEN"; attempt++) {
        h.Turn(3);
        std::remove("out.txt");
        ASSERT_EQ(std::system("(xclip -o -selection clipboard > out.txt.part 2>/dev/null; mv out.txt.part out.txt) &"), 0);
        ASSERT_TRUE(h.TurnUntil([] { return exists("out.txt"); }));
        out = ShellOutput("cat out.txt");
    }
    EXPECT_EQ(out, "OPEN");
    // F4: the shader pane.
    ASSERT_TRUE(Xdotool("key F4"));
    ASSERT_TRUE(h.TurnUntil([] { return edshaders == 1 && ALPHA_COUNTER_SHDEDITOR == 0; }));
    h.Turn(2);
    CaptureFrame(h, "shader-pane");
    h.Stop();
    EditorHarness again;
    ASSERT_TRUE(again.Start());
    again.Turn(2);
    EXPECT_EQ(edscript, 0);
    EXPECT_EQ(edshaders, 0);
    again.Stop();
}

}  // namespace
