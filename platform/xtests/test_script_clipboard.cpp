// The script editor's text clipboard through the X clipboard: two lines copied in the script pane
// reach it with CR LF line ends (xclip reads them), and a text xclip holds, with CR LF and an
// accented letter, pastes in as the editor keeps texts (LF, the letter's internal code). One
// editor start.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "gui/edit.h"
#include "script/variable.h"
#include "scriptlib/script_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST(ScriptClipboard, CopiedLinesReachTheXClipboardAndXclipTextPastesIn) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    TextEditor.setText("void OPEN()\n{\n}\n");
    TextEditor.selline1 = 0, TextEditor.selcol1 = 5, TextEditor.selline2 = 1, TextEditor.selcol2 = 1;
    TextEditor.Copy();
    h.Turn();
    // A read that finds no owner (the X server still handling an earlier request) is read again.
    std::string out;
    for (int attempt = 0; attempt < 5 && out != "OPEN()\r\n{"; attempt++) {
        std::remove("out.txt");
        ASSERT_EQ(std::system("(xclip -o -selection clipboard > out.txt.part 2>/dev/null; mv out.txt.part out.txt) &"), 0);
        ASSERT_TRUE(h.TurnUntil([] { return exists("out.txt"); }));
        out = ShellOutput("cat out.txt");
    }
    EXPECT_EQ(out, "OPEN()\r\n{");

    // In: xclip offers the text from its own process; a read that comes too late gives nothing and
    // xclip offers it again.
    TextEditor.selline1 = -1;
    TextEditor.postext = TextEditor.lineStart(2);
    bool offered = false;
    h.TurnUntil([&] {
        if (!offered) offered = std::system("printf ' x = 1;\\r\\n caf\\303\\251;\\r\\n' | xclip -i -selection clipboard") == 0;
        TextEditor.Paste();
        if (std::strstr(TextEditor.text, "x = 1;")) return true;
        TextEditor.undo();
        TextEditor.formatText();
        offered = false;
        return false;
    });
    EXPECT_STREQ(TextEditor.text, "void OPEN()\n{\n x = 1;\n caf\xC8;\n}\n");
    EXPECT_EQ(TextEditor.nblines, 5);
    EXPECT_EQ(TextEditor.line, 4);
    TextEditor.undo();
    EXPECT_STREQ(TextEditor.text, "void OPEN()\n{\n}\n");
}

}  // namespace

namespace {

// The scripts' clipboard built-ins reach the X clipboard through the editor's clipboard:
// the text in the line format, its line feed as CR LF.
TEST(ScriptClipboard, AScriptsClipboardTextReachesTheXClipboard) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    // The built-ins' entries as a script's calls reach them.
    Variable args[1];
    args[0].intValue = 0;
    script_toggleclip(args);
    char first[] = "from the script", second[] = "two";
    args[0].text = first;
    args[0].length = sizeof first;
    script_setstringclip(args);
    args[0].text = second;
    args[0].length = sizeof second;
    script_addstringclipln(args);
    args[0].text = nullptr;
    h.Turn();
    const std::string expected = "from the script\t\"two\\n\"\r\n";
    std::string out;
    for (int attempt = 0; attempt < 5 && out != expected; attempt++) {
        std::remove("script_out.txt");
        ASSERT_EQ(std::system("(xclip -o -selection clipboard > script_out.txt.part 2>/dev/null; mv script_out.txt.part script_out.txt) &"), 0);
        ASSERT_TRUE(h.TurnUntil([] { return exists("script_out.txt"); }));
        out = ShellOutput("cat script_out.txt");
    }
    EXPECT_EQ(out, expected);
}

}  // namespace
