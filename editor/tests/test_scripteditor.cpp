// The script editor pane drawn and fed one input snapshot a frame on the test's GL context: the
// bars, the 0-based line numbers, the script's name line, the section bands' alphas, keyword and
// digit colours, caret, selection and the ERROR row in pixels; the key repeats, Down on the last
// line, Shift + Right, Tab and Shift + Tab over a block, the double click's context, Control + 3,
// F9 twice and Command + C without a selection; the zoom.
#include "editor/scripteditor.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/scripttexts.h"
#include "gui/edit.h"
#include "image/image.h"
#include "image/png.h"
#include "platform/headless/gltest.h"
#include "platform/shell/clipboard.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"

#include "editor/tests/panefixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace scripteditor_tests {

using namespace panefixture;

constexpr int W = 640, H = 480;

struct ScriptPane : GLTest {
    char keptParent[sizeof parentdir] = {};
    void (*keptSlot)(int) = ChangePanelScriptOptions;
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(gltest_window(W, H));
        ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        Render.WindowWidth = W;
        Render.WindowHeight = H;
        RENDERX = W;
        RENDERY = H;
        std::memcpy(keptParent, parentdir, sizeof keptParent);
        mkdir("scriptuser", 0700);
        mkdir("scriptuser/Fonts", 0700);
        symlink("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "scriptuser/Fonts/DejaVuSansMono.ttf");
        symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "scriptuser/Fonts/DejaVuSans.ttf");
        std::snprintf(parentdir, sizeof parentdir, "scriptuser");
        MAIN_INIT_SCENE_TEXTURES();  // 1023 plain white
        TextEditorInit();
        ASSERT_FALSE(TextEditor.font.Empty());
        TextEditor.scale = 1.0f;
        clearInput();
    }
    void TearDown() override {
        clearInput();
        ChangePanelScriptOptions = keptSlot;
        TextEditor.clearErrors();
        std::memcpy(parentdir, keptParent, sizeof keptParent);
        GLTest::TearDown();
    }

    Edit& open(const char* text) {
        Edit& e = TextEditor;
        e.setText(text);
        e.postext = 0;
        e.posline = 0;
        e.selline1 = e.selcol1 = e.selline2 = e.selcol2 = -1;
        e.formatText();
        e.blink = 0;
        e.scale = 1.0f;
        e.insert = 1;
        e.fieldactive = 0;
        e.menuContext = 0;
        e.copyflag = 0;
        return e;
    }

    bool frame(const std::function<void()>& input = {}) {
        Render.SetParams(9, SURFACE_WINDOW);
        Render.SetViewport(0, 0, W, H);
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        if (input) input();
        const bool took = TextEditor.draw(W, H, 1.0f, 1.0f);
        Render.Flush();
        return took;
    }

    static std::vector<int> pixel(int x, int y) {
        std::vector<unsigned char> p = gltest_read_rgba(x, H - 1 - y, 1, 1);
        return {p[0], p[1], p[2]};
    }
    static std::vector<int> brightest(int x, int y, int w, int h) {
        std::vector<unsigned char> p = gltest_read_rgba(x, H - y - h, w, h);
        std::vector<int> best = {0, 0, 0};
        for (size_t i = 0; i + 3 < p.size(); i += 4)
            if (p[i] + p[i + 1] + p[i + 2] > best[0] + best[1] + best[2]) best = {p[i], p[i + 1], p[i + 2]};
        return best;
    }
    // The pane's cell size and the first character's x at scale 1.
    static float cw() { return std::trunc(0.75f * TextEditor.font.LenString("W") * 0.5f * Render.DisplayScale * TextEditor.scale); }
    static float lh() { return 0.5f * Render.DisplayScale * TextEditor.scale * (float)TextEditor.font.height; }
};

TEST_F(ScriptPane, PixelsOfTheTextBandsAndBars) {
    const char* script =
        "#name Castle keeper\n"
        "int count = 42;\n"
        "#section Doors\n"
        "void OPEN() {\n"
        "  count = 7;\n"
        "}\n"
        "#end\n";
    Edit& e = open(script);
    e.postext = e.lineStart(1) + 4;
    e.formatText();
    e.selline1 = 4;
    e.selcol1 = 2;
    e.selline2 = 4;
    e.selcol2 = 7;
    e.addError("unknown name", 3);
    e.errors.back().exact = true;
    frame();
    saveShot("scriptpane.png", W, H);
    EXPECT_STREQ(NAME_OF_THE_SCRIPT, "Castle keeper");
    const float c = cw(), l = lh();
    const float x0 = (float)e.numwidth + 8;
    const int t = H / 60;
    // Whole text in view: no vertical bar; the horizontal one is there.
    const std::vector<int> right = pixel(W - t / 2, (int)(l * 2.5f));
    EXPECT_LT(right[0], 10);
    const std::vector<int> bottom = pixel(W / 2, H - t / 2);
    EXPECT_GT(bottom[0] + bottom[1] + bottom[2], 60);
    // "0" in green in the gutter of the first row.
    const std::vector<int> zero = brightest(0, 0, e.numwidth, (int)l);
    EXPECT_GT(zero[1], 200);
    EXPECT_LT(zero[0], 60);
    // The type word "int" in cyan and the digits of 42 in (0.9, 0.8, 0.4), on line 1.
    const std::vector<int> type = brightest((int)x0, (int)(l + 2), (int)(3 * c), (int)l - 4);
    EXPECT_LT(type[0], 60);
    EXPECT_GT(type[1], 200);
    EXPECT_GT(type[2], 200);
    const std::vector<int> digits = brightest((int)(x0 + 12 * c), (int)(l + 2), (int)(2 * c), (int)l - 4);
    EXPECT_NEAR(digits[0], 230, 25);
    EXPECT_NEAR(digits[1], 204, 25);
    EXPECT_NEAR(digits[2], 102, 25);
    // The section band (1, 0.8, 0): twice as strong on its "#section" line as inside it.
    const std::vector<int> head = pixel(W - 3 * t, (int)(2.5f * l));
    const std::vector<int> inside = pixel(W - 3 * t, (int)(5.5f * l));
    EXPECT_NEAR(head[0], 2 * inside[0], 6);
    EXPECT_GT(inside[0], 25);
    // The ERROR row after line 3 pushes line 4 down a row; its selection is magenta.
    const std::vector<int> err = pixel(2, (int)(4.5f * l)), band = pixel(W - 3 * t, (int)(4.5f * l));
    EXPECT_GT(err[0], err[1] + 60);
    EXPECT_NEAR(band[0], 77, 6);
    EXPECT_LT(band[1], 6);
    // "#end" is banded at the depth it closes, on its own row below the error row.
    const std::vector<int> closing = pixel(W - 3 * t, (int)(7.5f * l));
    EXPECT_NEAR(closing[0], inside[0], 4);
    const std::vector<int> sel = pixel((int)(x0 + 5.5f * c), (int)(5.5f * l));
    EXPECT_GT(sel[0], 90);
    EXPECT_GT(sel[2], 90);
    EXPECT_LT(sel[1], sel[0] - 50);
    // The caret on line 1 after "int ": white.
    const std::vector<int> caret = brightest((int)(x0 + 4 * c - 2), (int)(l + 2), 4, (int)l - 4);
    EXPECT_GT(caret[0] + caret[1] + caret[2], 600);
    // Without a "#name " line the name stays "...".
    open("void LOOP() {\n}\n");
    frame();
    EXPECT_STREQ(NAME_OF_THE_SCRIPT, "...");
}

// The ERROR row's gutter pulses with the pane's clock; the pane started again (the editor's start,
// a later run in one process) pulses from the start, as the first start did.
TEST_F(ScriptPane, AStartedAgainPaneErrorPulsesFromItsStart) {
    const char* script = "int a;\nint b;\nint c;\n";
    auto firstFrame = [&] {
        Edit& e = open(script);
        e.addError("unknown name", 1);
        e.errors.back().exact = true;
        frame();
        saveShot("scriptpane-pulse.png", W, H);
        return pixel(1, (int)(2.5f * lh()));
    };
    const std::vector<int> first = firstFrame();
    EXPECT_GT(first[0], first[1] + 60);
    for (int i = 0; i < 12; i++) frame();
    const std::vector<int> later = pixel(1, (int)(2.5f * lh()));
    EXPECT_NE(later, first);  // the clock runs
    TextEditor.clearErrors();
    TextEditorInit();
    TextEditor.scale = 1.0f;
    EXPECT_EQ(firstFrame(), first);
}

TEST_F(ScriptPane, ScaleTwoDoublesTheCells) {
    Edit& e = open("abcdef\n");
    frame();
    const float one = cw();
    e.scale = 2.0f;
    frame();
    EXPECT_NEAR(cw(), 2 * one, 1.0f);
    // The Control + wheel zoom stops at 2.0 and 1.0.
    for (int i = 0; i < 20; i++)
        frame([] {
            xMouse = yMouse = 100;
            TabKeys[332] = 1;
            WHEEL_VALUE = 1;
        });
    EXPECT_FLOAT_EQ(e.scale, 2.0f);
    for (int i = 0; i < 30; i++)
        frame([] {
            xMouse = yMouse = 100;
            TabKeys[332] = 1;
            WHEEL_VALUE = -1;
        });
    EXPECT_FLOAT_EQ(e.scale, 1.0f);
}

TEST_F(ScriptPane, KeyRepeatsDownAndShiftSelection) {
    std::string text;
    for (int i = 0; i < 100; i++) text += "int value" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    Edit& e = open(text.c_str());
    std::vector<int> moves;
    int last = e.postext;
    for (int f = 0; f <= 30; f++) {
        frame([&] {
            if (f == 0) TabKeys[259] = 1;
        });
        if (e.postext != last) moves.push_back(f);
        last = e.postext;
    }
    EXPECT_EQ(moves, (std::vector<int>{0, 15, 20, 25, 30}));
    clearInput();
    e.postext = 0;
    e.formatText();
    std::vector<int> lines;
    for (int f = 0; f <= 16; f++) {
        frame([&] {
            if (f == 0) TabKeys[301] = 1;
        });
        lines.push_back(e.line);
    }
    EXPECT_EQ(lines[0], 16);
    EXPECT_EQ(lines[14], 16);
    EXPECT_EQ(lines[15], 32);
    EXPECT_EQ(lines[16], 48);
    clearInput();
    // Down on the last line: the text's last byte.
    for (const char* t : {"ab\ncd\n", "ab\ncd"}) {
        Edit& d = open(t);
        d.postext = 3;
        d.formatText();
        frame([] { TabKeys[257] = 1; });
        EXPECT_EQ(d.postext, (int)std::strlen(t) - 1) << t;
        clearInput();
    }
    // Shift + Right from column 3: the selection starts at 3 and lags the caret by a frame.
    Edit& s = open("abcdefgh\n");
    s.postext = 3;
    s.formatText();
    frame([] {
        TabKeys[329] = 1;
        TabKeys[259] = 1;
    });
    EXPECT_EQ(s.selline1, 0);
    EXPECT_EQ(s.selcol1, 3);
    EXPECT_EQ(s.col, 4);
    frame([] {
        TabKeys[329] = 1;
        TabKeys[259] = 1;
    });
    EXPECT_EQ(s.selcol2, 4);
    EXPECT_EQ(s.col, 5);
}

TEST_F(ScriptPane, TabBlocksContextsSlotsAndFunctionKeys) {
    Edit& e = open("a;\nb;\nc;\n");
    e.selline1 = 0;
    e.selcol1 = 0;
    e.selline2 = 2;
    e.selcol2 = 0;
    frame([] { TabKeys[9] = 1; });
    EXPECT_STREQ(e.text, "\ta;\n\tb;\nc;\n");
    e.selline1 = 0;
    e.selcol1 = 0;
    e.selline2 = 2;
    e.selcol2 = 0;
    frame([] {
        TabKeys[9] = 1;
        TabKeys[329] = 1;
    });
    EXPECT_STREQ(e.text, "a;\nb;\nc;\n");
    clearInput();
    // Control + 3: slot 2; with the right Option key held nothing.
    static int chosen = -1;
    ChangePanelScriptOptions = [](int slot) { chosen = slot; };
    frame([] {
        TabKeys[332] = 1;
        TabKeys['3'] = 1;
    });
    EXPECT_EQ(chosen, 2);
    chosen = -1;
    frame([] {
        TabKeys[332] = 1;
        TabKeys[336] = 1;
        TabKeys['3'] = 1;
    });
    EXPECT_EQ(chosen, -1);
    clearInput();
    // F9 twice: the markers gone, the help rows back.
    e.addError("x", 1);
    const int help = e.helpon;
    frame([] { TabKeys[268] = 1; });
    frame([] { TabKeys[268] = 1; });
    EXPECT_TRUE(e.errors.empty());
    EXPECT_EQ(e.helpon, help);
    // Command + C without a selection puts the previous copy on the clipboard again.
    e.selline1 = 0;
    e.selcol1 = 0;
    e.selline2 = 0;
    e.selcol2 = 2;
    frame([] {
        TabKeys[338] = 1;
        TabKeys['c'] = 1;
    });
    EXPECT_EQ(clipboardText(), "a;");
    e.selline1 = e.selcol1 = e.selline2 = e.selcol2 = -1;
    SetClipBoard("other");
    UpdateClipBoard();
    frame([] {
        TabKeys[338] = 1;
        TabKeys['C'] = 1;
    });
    EXPECT_EQ(clipboardText(), "a;");
    EXPECT_EQ(e.menuContext, -555);
}

TEST_F(ScriptPane, DoubleClickContexts) {
    const char* script = "void OPEN() {\n  start();\n  play(\"doors/door.png\");\n  x = 1;\n}\nvoid start() {\n}\n";
    struct Case {
        int line, col;
        int context;
        const char* word;  // kept for the context menu's "Open File..."
    } cases[] = {
        {1, 3, -1, "start"},  // a script function followed by '(': selected, 1 negated by the selection
        {2, 15, -2, "doors/door.png"},  // a PNG file name inside quotes, with its folder
        {3, 2, -666, "x"},  // a plain word
    };
    for (const Case& c : cases) {
        Edit& e = open(script);
        frame();
        e.postext = e.lineStart(c.line) + c.col;
        e.formatText();
        clearInput();
        const float y = ((float)c.line + 0.5f) * lh();
        const float x = (float)e.numwidth + 8 + ((float)c.col + 0.5f) * cw();
        // Press, release, press: the second press within the timer is the double click.
        frame([&] {
            xMouse = (int)x;
            yMouse = (int)y;
            Bouton[0] = 1;
        });
        frame([] { Bouton[0] = 0; });
        frame([] { Bouton[0] = 1; });
        EXPECT_EQ(e.menuContext, c.context) << c.line;
        EXPECT_STREQ(e.menuword, c.word) << c.line;
        frame([] { Bouton[0] = 0; });
    }
}

// The section menu of the corner button: its opening on the current section, the letter jump,
// the exact fit without "..." rows and without wheel, the wheel past the fit, a chosen item's
// jump, and Escape.
TEST_F(ScriptPane, SectionMenu) {
    auto sections = [](int n) {
        std::string t = "void OPEN() {\n}\nvoid LOOP() {\n}\nvoid CLOSE() {\n}\n";
        const char* const names[] = {"Alpha", "Beta", "Gamma", "Lamps", "Doors"};
        for (int i = 0; i < n; i++) t += std::string("#section ") + names[i % 5] + std::to_string(i) + "\nx;\n#end\n";
        return t;
    };
    const int t = H / 60;
    auto pressCorner = [&] {
        frame([&] {
            xMouse = W - t / 2;
            yMouse = H - t / 2;
            Bouton[0] = 1;
        });
        frame([] { Bouton[0] = 0; });
    };
    // 15 sections and the three entries: 18 items, exactly the 18 rows that fit 0.95 x 480.
    Edit& e = open(sections(15).c_str());
    ASSERT_EQ(e.nbsections, 18);
    e.postext = e.lineStart(6 + 3 * 4 + 1);  // inside the fifth section (item 7)
    e.formatText();
    pressCorner();
    ASSERT_EQ(e.sectionmenu, 1);
    EXPECT_EQ(e.menufirst, 0);  // all fit: the clamp keeps the menu whole
    frame([] {
        xMouse = W - 20;
        yMouse = 100;
        WHEEL_VALUE = 1;
    });
    EXPECT_EQ(e.menufirst, 0);
    EXPECT_EQ(WHEEL_VALUE, 1);  // not taken by a menu that fits
    // Escape closes the menu.
    frame([] { TabKeys[27] = 1; });
    EXPECT_EQ(e.sectionmenu, 0);
    clearInput();
    // A letter jumps to the first later entry beginning with it, shown second.
    open(sections(40).c_str());
    e.postext = e.lineStart(6 + 3 * 20 + 1);  // in section 20 (item 23)
    e.formatText();
    pressCorner();
    ASSERT_EQ(e.sectionmenu, 1);
    EXPECT_EQ(e.menufirst, 22);
    frame([] {
        KeyDown = 1;
        LastKeyDown = 'l';
    });
    // From item 24 on, the first label beginning with L: "Lamps23" is item 26.
    EXPECT_EQ(e.menufirst, 25);
    frame([] {
        xMouse = W - 30;
        yMouse = H / 2;
    });
    saveShot("scriptpane-sections.png", W, H);
    EXPECT_EQ(KeyDown, 0);
    // Past the fit the wheel moves the menu (5 with Shift); Page Up and Down go to the ends.
    frame([] {
        xMouse = W - 20;
        yMouse = 100;
        WHEEL_VALUE = -1;
    });
    EXPECT_EQ(e.menufirst, 24);
    frame([] { TabKeys[301] = 1; });
    EXPECT_EQ(e.menufirst, 43 - 18);
    frame([] { TabKeys[300] = 1; });
    EXPECT_EQ(e.menufirst, 0);
    // A press on the third item: the caret and the view go to its section's first line.
    const float ih = 25, top = (float)(H - t) - 18 * ih;
    frame([&] {
        xMouse = W - t - 4;
        yMouse = (int)(top + 2.5f * ih);
        Bouton[0] = 1;
    });
    EXPECT_EQ(e.sectionmenu, 0);
    EXPECT_EQ(e.line, e.sectionFirst(2));
    EXPECT_EQ(e.posline, e.sectionFirst(2));
    EXPECT_EQ(e.postext, e.lineStart(e.line));
    EXPECT_EQ(Bouton[0], 0);
    clearInput();
    frame();
    // Held down, the corner opens the menu once.
    for (int i = 0; i < 3; i++)
        frame([&] {
            xMouse = W - t / 2;
            yMouse = H - t / 2;
            Bouton[0] = 1;
        });
    EXPECT_EQ(e.sectionmenu, 1);
    e.sectionmenu = 0;
}

// The help rows under the caret line follow the word before the caret: built-in entries whose
// names contain it, script entries also by its first five characters; the exact name adds its
// description row; a press on a row completes the word; the wheel over them steps through them.
// The grey hint completes the line's last word with a script function, and the current
// function's header stands at the bottom right.
TEST_F(ScriptPane, HelpRowsHintAndHeader) {
    Edit& e = open("void doorOpen(int n) {\n  x;\n}\n");
    const std::vector<HelpEntry> kept = e.help;
    const int keptBuiltin = e.nbhelpbuiltin;
    e.help = {{"float sqrt(float x)", "sqrt", "the square root", 0},
              {"void sqrtLamp()", "sqrtLamp", "", 0},
              {"void doorOpener()", "doorOpener", "", 0},
              {"void doorOpen(int n)", "doorOpen", "", 2},
              {"void doorOpenAll()", "doorOpenAll", "", 1}};
    e.nbhelpbuiltin = 3;
    e.helprebuild = 0;
    e.helpon = 1;
    e.helpoff = 0;
    const struct {
        const char* typed;
        int rows;
    } cases[] = {
        {"sqr", 2},         // sqrt, sqrtLamp
        {"sqrt", 3},        // sqrt with its description, sqrtLamp
        {"oor", 3},         // the whole word in doorOpener, doorOpen and doorOpenAll
        {"doorOpenX", 2},   // no name holds it; the script entries by "doorO"
        {"12", 0},          // digits only
        {"q", 0},           // one character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        open((std::string("void doorOpen(int n) {\n  ") + c.typed + "\n}\n").c_str());
        e.helpfirst = 0;
        e.postext = e.lineStart(1) + 2 + (int)std::strlen(c.typed);
        e.formatText();
        frame();
        if (std::strcmp(c.typed, "sqrt") == 0) saveShot("scriptpane-help.png", W, H);
        EXPECT_EQ(e.extrarows, c.rows);
        if (c.rows == 0) {
            EXPECT_EQ(e.helptop, e.helpbottom);
            continue;
        }
        EXPECT_NEAR(e.helptop, 2 * lh(), 1);
        EXPECT_NEAR(e.helpbottom, (2 + c.rows) * lh(), 1);
        // The first row's band in the built-in colour (0, 1, 1) or the main script's (0, 0.7, 0).
        const std::vector<int> band = pixel(W / 3, (int)(2.5f * lh()));
        EXPECT_LT(band[0], 30);
        EXPECT_GT(band[1], 40);
    }
    // Escape hides the rows until the next typing.
    frame([] { TabKeys[27] = 1; });
    clearInput();
    open("void doorOpen(int n) {\n  sqr\n}\n");
    e.postext = e.lineStart(1) + 5;
    e.formatText();
    frame();
    EXPECT_EQ(e.extrarows, 0);
    frame([] {
        KeyDown = 1;
        LastKeyDown = 't';
    });
    clearInput();
    frame();
    EXPECT_EQ(e.extrarows, 3);
    // The wheel over the rows that fit the pane: up does nothing at the first entry (the text
    // scrolls); a press on the third row (sqrtLamp) completes the word.
    frame([] {
        xMouse = 100;
        yMouse = (int)(3.5f * lh());
        WHEEL_VALUE = -1;
    });
    EXPECT_EQ(e.helpfirst, 0);
    frame([] {
        xMouse = 100;
        yMouse = (int)(4.5f * lh());
        Bouton[0] = 1;
    });
    EXPECT_STREQ(e.text, "void doorOpen(int n) {\n  sqrtLamp\n}\n");
    EXPECT_EQ(e.postext, e.lineStart(1) + 10);
    clearInput();
    frame();
    // The hint: "doo" at the line's end continues in grey as "rOpen(int n)".
    open("void doorOpen(int n) {\n  doo\n}\n");
    e.helpon = 0;
    e.postext = e.lineStart(1) + 5;
    e.formatText();
    e.blink = 30;  // no caret
    frame();
    saveShot("scriptpane-hint.png", W, H);
    const float x0 = (float)e.numwidth + 8;
    const std::vector<int> grey = brightest((int)(x0 + 5 * cw() + 1), (int)(lh() + 2), (int)(6 * cw()), (int)lh() - 4);
    EXPECT_GT(grey[0], 40);
    EXPECT_NEAR(grey[0], grey[1], 6);
    EXPECT_NEAR(grey[1], grey[2], 6);
    // The header of the function that holds the caret, bottom right in (0.6, 0.7, 0.7).
    EXPECT_STREQ(e.curfunc, "doorOpen(int n)");
    const std::vector<int> header = brightest(W / 2, H - 24 - 2, W / 2 - 40, (int)(0.4f * e.font.height) + 4);
    EXPECT_GT(header[1], header[0]);
    EXPECT_GT(header[1], 60);
    e.help = kept;
    e.nbhelpbuiltin = keptBuiltin;
}

// The call graph of F3: the entry functions' squares at alpha 0.5 with no node selected, a root
// chosen and chosen again (the path gone), the fans of 25 and of 5 callees by their angles, a
// repeated call left out of the fan, a function of a script option labelled and jumped to with
// Return through its slot, the shader list's wheel stopping at its last row, and Escape.
TEST_F(ScriptPane, CallGraph) {
    static std::string option;
    option = "void fromOption() {\n  createShader(\"a0.shd\");\n";
    for (int i = 1; i < 80; i++) option += "  createShader(\"s" + std::to_string(i) + ".shd\");\n";
    option += "}\n";
    auto fans = [](int n) {
        std::string t = "void OPEN() {\n";
        for (int i = 0; i < n; i++) t += "  f" + std::to_string(i) + "();\n";
        t += "  fromOption();\n}\nvoid LOOP() {\n  f0();\n  f0();\n}\nvoid CLOSE() {\n}\n";
        for (int i = 0; i < n; i++) t += "void f" + std::to_string(i) + "() {\n}\n";
        return t;
    };
    static int slot = -1;
    ChangePanelScriptOptions = [](int k) { slot = k; };
    const float V = (float)H - 1.5f * (float)(H / 60);
    auto clickAt = [&](float x, float y) {
        frame([&] {
            xMouse = (int)std::lround(x);
            yMouse = (int)std::lround(y);
            Bouton[0] = 1;
        });
        frame([] { Bouton[0] = 0; });
    };
    const float rootY = 0.1f * V;
    auto rootX = [&](int k) { return 0.4f * W - 0.2f * W + (float)k * 0.4f * W / 3; };
    const struct {
        int callees;
        float first, step;  // degrees
    } fansCases[] = {{24, -18, 216.0f / 25}, {4, 18, 144.0f / 5}};  // and fromOption: 25 and 5
    for (const auto& c : fansCases) {
        SCOPED_TRACE(c.callees);
        Edit& e = open(fans(c.callees).c_str());
        e.mainScript = [](int k) -> char* { return k == 1 ? &option[0] : nullptr; };
        e.postext = e.lineStart(1);
        e.formatText();
        frame([] { TabKeys[262] = 1; });
        ASSERT_NE(e.links, nullptr);
        clearInput();
        // Nothing selected: the three roots at alpha 0.5 (yellow over the dark view).
        std::fill(e.linkpath, e.linkpath + 64, nullptr);
        frame();
        if (c.callees == 24) saveShot("scriptpane-graph-roots.png", W, H);
        for (int k = 0; k < 3; k++) {
            const std::vector<int> p = pixel((int)rootX(k), (int)rootY);
            EXPECT_GT(p[0], 100) << k;
            EXPECT_GT(p[1], 100) << k;
            EXPECT_LT(p[2], p[0] / 2) << k;
        }
        // OPEN chosen, then the callee k of its fan at its angle; the fan counts OPEN's unique
        // callees, fromOption included.
        clickAt(rootX(0), rootY);
        ASSERT_NE(e.linkpath[0], nullptr);
        EXPECT_STREQ(e.linkpath[0]->name, "OPEN");
        EXPECT_EQ(e.graphline, 0);
        EXPECT_EQ(e.graphslot, -1);
        const float R = 3 * 0.04f * V;
        for (int k : {0, 1}) {
            const double a = (c.first + c.step * k) * M_PI / 180;
            clickAt(rootX(0) + R * (float)std::cos(a), rootY + R * (float)std::sin(a));
            ASSERT_NE(e.linkpath[1], nullptr) << k;
            EXPECT_EQ(std::string(e.linkpath[1]->name), "f" + std::to_string(k));
            clickAt(rootX(0) + R * (float)std::cos(a), rootY + R * (float)std::sin(a));  // deselected
            EXPECT_EQ(e.linkpath[1], nullptr);
        }
        if (c.callees == 24) saveShot("scriptpane-graph-fan.png", W, H);
        // Chosen again, the root goes and the whole path with it.
        clickAt(rootX(0), rootY);
        EXPECT_EQ(e.linkpath[0], nullptr);
        // LOOP calls f0 twice: one node, alone in its fan at 18 degrees.
        clickAt(rootX(1), rootY);
        ASSERT_NE(e.linkpath[0], nullptr);
        EXPECT_STREQ(e.linkpath[0]->name, "LOOP");
        clickAt(rootX(1) + R * (float)std::cos(M_PI / 10), rootY + R * (float)std::sin(M_PI / 10));
        ASSERT_NE(e.linkpath[1], nullptr);
        EXPECT_STREQ(e.linkpath[1]->name, "f0");
        // With a callee chosen the roots do not answer; the callee chosen again goes first.
        clickAt(rootX(1), rootY);
        EXPECT_NE(e.linkpath[0], nullptr);
        clickAt(rootX(1) + R * (float)std::cos(M_PI / 10), rootY + R * (float)std::sin(M_PI / 10));
        EXPECT_EQ(e.linkpath[1], nullptr);
        clickAt(rootX(1), rootY);
        EXPECT_EQ(e.linkpath[0], nullptr);
        e.mainScript = nullptr;
        frame([] { TabKeys[27] = 1; });
        EXPECT_EQ(e.links, nullptr);
        clearInput();
    }
    // The option's function: its slot is the jump's target; Return switches to it.
    Edit& e = open(fans(4).c_str());
    e.mainScript = [](int k) -> char* { return k == 1 ? &option[0] : nullptr; };
    frame([] { TabKeys[262] = 1; });
    ASSERT_NE(e.links, nullptr);
    EXPECT_EQ(e.nbshaders, 80);
    clearInput();
    std::fill(e.linkpath, e.linkpath + 64, nullptr);
    frame();
    clickAt(rootX(0), rootY);
    const float R = 3 * 0.04f * V;
    const double a = (18 + 144.0 / 5 * 4) * M_PI / 180;  // the fifth of five: fromOption
    clickAt(rootX(0) + R * (float)std::cos(a), rootY + R * (float)std::sin(a));
    ASSERT_NE(e.linkpath[1], nullptr);
    EXPECT_STREQ(e.linkpath[1]->name, "fromOption");
    EXPECT_EQ(e.graphslot, 1);
    saveShot("scriptpane-graph-option.png", W, H);
    // The shader list: the wheel over it stops when the last entry reaches the last row.
    const float K = 0.00035f * (float)H, line = (float)e.font.height * K;
    const int fit = (int)(V / line) - 2;
    ASSERT_LT(fit, 80);
    for (int i = 0; i < 20; i++)
        frame([] {
            xMouse = W - 10;
            yMouse = 5;
            TabKeys[329] = 1;  // five entries a step
            WHEEL_VALUE = 1;
        });
    EXPECT_EQ(e.shaderscroll, 80 - fit);
    clearInput();
    slot = -1;
    frame([] { TabKeys[13] = 1; });
    EXPECT_EQ(e.links, nullptr);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(e.pendingpos[0], e.postext);
    e.mainScript = nullptr;
    clearInput();
    frame();
}

}  // namespace scripteditor_tests
