// The shader editor drawn and fed one input snapshot a frame on the test's GL context: key
// repeats, navigation, Shift and typing, the find field's wrap, Command + Left and Home, the
// read-only debug editor, the zoom's bounds, the comment colouring and the ERROR band in pixels;
// the shader files: the script's shader calls, F8's choice, the built-in source under a missing
// name, the compile check's answers, the file name bar, the inside files and the built-in folder
// whose every file passes the check.
#include "editor/shaderpane.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/dialogbridges.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/init.h"
#include "editor/macroanswers.h"
#include "editor/scripttexts.h"
#include "editor/shadereditor.h"
#include "effects/builtins.h"
#include "effects/texts.h"
#include "gui/edit.h"
#include "image/png.h"
#include "platform/headless/gltest.h"
#include "platform/shell/clipboard.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include "editor/tests/panefixture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace shaderpane_tests {

using namespace panefixture;

constexpr int W = 512, H = 384;

std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeAll(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

struct ShaderPane : GLTest {
    char keptParent[sizeof parentdir] = {}, keptExe[sizeof ExecutablePath] = {}, keptPath[sizeof current_path] = {};
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(gltest_window(W, H));
        ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        Render.WindowWidth = W;
        Render.WindowHeight = H;
        RENDERX = W;
        RENDERY = H;
        std::memcpy(keptParent, parentdir, sizeof keptParent);
        std::memcpy(keptExe, ExecutablePath, sizeof keptExe);
        std::memcpy(keptPath, current_path, sizeof keptPath);
        mkdir("shaderuser", 0700);
        mkdir("shaderuser/Fonts", 0700);
        symlink("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "shaderuser/Fonts/DejaVuSansMono.ttf");
        symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "shaderuser/Fonts/DejaVuSans.ttf");
        std::snprintf(parentdir, sizeof parentdir, "shaderuser");
        std::snprintf(ExecutablePath, sizeof ExecutablePath, "shaderuser");
        std::snprintf(current_path, sizeof current_path, "shaderuser");
        MAIN_INIT_SCENE_TEXTURES();  // 1023 plain white
        TextEditorInit();
        ASSERT_FALSE(TextEditor.font.Empty());
        TextEditor.scale = 1.0f;
        clearInput();
        ClearMacroAnswers();
        edscript = edshaders = 0;
        FORCE_DRAW_RIGHT_WINDOW = 0;
    }
    void TearDown() override {
        clearInput();
        edscript = edshaders = 0;
        std::memcpy(parentdir, keptParent, sizeof keptParent);
        std::memcpy(ExecutablePath, keptExe, sizeof keptExe);
        std::memcpy(current_path, keptPath, sizeof keptPath);
        GLTest::TearDown();
    }

    // The editor opened on a text, as the pane opens a file, typing inserted (Insert's overwrite
    // is the editor's, kept from one file to the next).
    EditShd& open(const char* text) {
        InitEditShd(text);
        EditShd& e = ShaderEditor;
        e.insert = 1;
        e.postext = 0;
        e.posline = 0;
        e.zero();
        e.formatText();
        e.blink = 0;
        return e;
    }

    // One frame: the snapshot set by `input`, then the editor's draw in the whole window.
    bool frame(EditShd& e, const std::function<void()>& input = {}) {
        Render.SetParams(9, SURFACE_WINDOW);
        Render.SetViewport(0, 0, W, H);
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        if (input) input();
        const bool took = e.draw(0, 0, (float)W, (float)H, 1.0f, 1.0f);
        Render.Flush();
        return took;
    }

    // The brightest pixel of a window rectangle (y downwards), as r, g, b.
    static std::vector<int> brightest(int x, int y, int w, int h) {
        std::vector<unsigned char> p = gltest_read_rgba(x, H - y - h, w, h);
        std::vector<int> best = {0, 0, 0};
        for (size_t i = 0; i + 3 < p.size(); i += 4)
            if (p[i] + p[i + 1] + p[i + 2] > best[0] + best[1] + best[2]) best = {p[i], p[i + 1], p[i + 2]};
        return best;
    }
};

TEST_F(ShaderPane, KeyRepeatsOfArrowsAndPageDown) {
    std::string text;
    for (int i = 0; i < 200; i++) text += "line " + std::to_string(i) + " of the shader text\n";
    EditShd& e = open(text.c_str());
    // Right held: once, again 15 frames after the press, then every 5.
    std::vector<int> moves;
    int last = e.postext;
    for (int f = 0; f <= 30; f++) {
        frame(e, [&] {
            if (f == 0) TabKeys[259] = 1;
        });
        if (e.postext != last) moves.push_back(f);
        last = e.postext;
    }
    EXPECT_EQ(moves, (std::vector<int>{0, 15, 20, 25, 30}));
    clearInput();
    // Page Down held: 16 lines, again after 15 frames, then 16 every frame.
    e.postext = 0;
    e.formatText();
    std::vector<int> lines;
    for (int f = 0; f <= 17; f++) {
        frame(e, [&] {
            if (f == 0) TabKeys[301] = 1;
        });
        lines.push_back(e.line);
    }
    EXPECT_EQ(lines[0], 16);
    EXPECT_EQ(lines[14], 16);
    EXPECT_EQ(lines[15], 32);
    EXPECT_EQ(lines[16], 48);
    EXPECT_EQ(lines[17], 64);
    // The view stays (capped only): the caret went below it.
    EXPECT_EQ(e.posline, 0);
}

// The whole pane (the shader text and the compiler's read-only answer below it, each drawn every
// frame): Return held breaks the line once, again 15 frames after the press and then every frame,
// as in the script editor; the answer's editor counts no frame of the key's repeat.
TEST_F(ShaderPane, ReturnHeldInTheWholePaneRepeatsAfterFifteenFrames) {
    EditShd& e = open("a\nb\nc\n");
    edscript = edshaders = 1;
    std::vector<int> breaks;
    int lines = e.nblines;
    for (int f = 0; f <= 17; f++) {
        Render.SetParams(9, SURFACE_WINDOW);
        Render.SetViewport(0, 0, W, H);
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        if (f == 0) {
            TabKeys[13] = 1;
            KeyDown = 1;
            LastKeyDown = 13;
        }
        DrawShaderEditor(1.0f);
        Render.Flush();
        if (e.nblines != lines) breaks.push_back(f);
        lines = e.nblines;
    }
    EXPECT_EQ(breaks, (std::vector<int>{0, 15, 16, 17}));
    EXPECT_EQ(std::count(e.text, e.text + e.len, '\r'), 0);
    clearInput();
}

TEST_F(ShaderPane, DownOnTheLastLineAndNavigationWithCommand) {
    struct Case {
        const char* text;
        int caret;
        int want;
    } cases[] = {
        {"ab\ncd\n", 3, 5},  // ends with a line break: the end of the last line
        {"ab\ncd", 3, 4},    // no final break: before the text's last character
    };
    for (const Case& c : cases) {
        EditShd& e = open(c.text);
        e.postext = c.caret;
        e.formatText();
        clearInput();
        frame(e, [] { TabKeys[257] = 1; });
        EXPECT_EQ(e.postext, c.want) << c.text;
    }
    EditShd& e = open("first line\nsecond line\nthird");
    e.postext = 15;
    e.formatText();
    clearInput();
    // Command + Left consumes the arrow and Command, and moves nothing.
    frame(e, [] {
        TabKeys[258] = 1;
        TabKeys[338] = 1;
    });
    EXPECT_EQ(e.postext, 15);
    EXPECT_EQ(TabKeys[338], 0);
    // Command + Home: the text's start.
    frame(e, [] {
        TabKeys[297] = 1;
        TabKeys[338] = 1;
    });
    EXPECT_EQ(e.postext, 0);
    EXPECT_EQ(e.posline, 0);
    // Home on a line: its start.
    e.postext = 15;
    e.formatText();
    clearInput();
    frame(e, [] { TabKeys[297] = 1; });
    EXPECT_EQ(e.postext, 11);
}

TEST_F(ShaderPane, ShiftTypingTabsAndClipboard) {
    EditShd& e = open("abc\ndef\nghi");
    // A selection made with the mouse, then Shift held with a capital typed: the selection goes
    // and the letter is typed at the caret.
    e.selline1 = 0;
    e.selcol1 = 0;
    e.selline2 = 1;
    e.selcol2 = 2;
    e.postext = 1;
    e.formatText();
    frame(e, [] {
        TabKeys[329] = 1;
        KeyDown = 1;
        LastKeyDown = 'Q';
    });
    EXPECT_STREQ(e.text, "aQbc\ndef\nghi");
    EXPECT_EQ(e.selection(), 0);
    clearInput();
    // Tab over lines 0 to 2 ending at column 0 of line 2 indents lines 0 and 1; Shift + Tab
    // takes the tabs out again.
    e.selline1 = 0;
    e.selcol1 = 0;
    e.selline2 = 2;
    e.selcol2 = 0;
    frame(e, [] { TabKeys[9] = 1; });
    EXPECT_STREQ(e.text, "\taQbc\n\tdef\nghi");
    e.selline1 = 0;
    e.selcol1 = 0;
    e.selline2 = 2;
    e.selcol2 = 0;
    frame(e, [] {
        TabKeys[9] = 1;
        TabKeys[329] = 1;
    });
    EXPECT_STREQ(e.text, "aQbc\ndef\nghi");
    clearInput();
    // Command + C and Command + A, then Command + X and Command + Z.
    e.selline1 = 1;
    e.selcol1 = 0;
    e.selline2 = 1;
    e.selcol2 = 3;
    frame(e, [] {
        TabKeys[338] = 1;
        TabKeys['c'] = 1;
        KeyDown = 1;
        LastKeyDown = 'c';
    });
    EXPECT_EQ(clipboardText(), "def");
    EXPECT_STREQ(e.text, "aQbc\ndef\nghi");
    frame(e, [] {
        TabKeys[338] = 1;
        TabKeys['A'] = 1;
    });
    frame(e, [] {
        TabKeys[338] = 1;
        TabKeys['x'] = 1;
    });
    EXPECT_STREQ(e.text, "");
    EXPECT_EQ(clipboardText(), "aQbc\r\ndef\r\nghi");
    frame(e, [] {
        TabKeys[338] = 1;
        TabKeys['z'] = 1;
    });
    EXPECT_STREQ(e.text, "aQbc\ndef\nghi");
    clearInput();
    // Return, Backspace and Insert's overwrite.
    e.postext = 4;
    e.formatText();
    frame(e, [] { TabKeys[13] = 1; });
    EXPECT_STREQ(e.text, "aQbc\n\ndef\nghi");
    clearInput();
    frame(e, [] { TabKeys[127] = 1; });
    EXPECT_STREQ(e.text, "aQbc\ndef\nghi");
    clearInput();
    frame(e, [] { TabKeys[295] = 1; });
    e.postext = 0;
    e.formatText();
    frame(e, [] {
        KeyDown = 1;
        LastKeyDown = 'Z';
    });
    EXPECT_STREQ(e.text, "ZQbc\ndef\nghi");
    EXPECT_EQ(e.postext, 0);
}

TEST_F(ShaderPane, FindFieldWrapsAndFindsTheLastOccurrence) {
    EditShd& e = open("ab cd ab");
    e.postext = 0;
    e.formatText();
    frame(e, [] {
        TabKeys[338] = 1;
        TabKeys['f'] = 1;
    });
    ASSERT_EQ(e.fieldactive, 1);
    EXPECT_STREQ(e.field, "ab");
    clearInput();
    frame(e);
    EXPECT_EQ(e.selcol1, 0);
    EXPECT_EQ(e.selcol2, 2);
    // The same occurrence stays selected frame after frame.
    frame(e);
    EXPECT_EQ(e.selcol1, 0);
    // Return steps to the next, which ends the text; after it the search wraps to the first.
    frame(e, [] { TabKeys[13] = 1; });
    EXPECT_EQ(e.selcol1, 6);
    EXPECT_EQ(e.selcol2, 8);
    clearInput();
    frame(e, [] { TabKeys[13] = 1; });
    EXPECT_EQ(e.selcol1, 0);
    clearInput();
    // Escape closes the field and keeps its text.
    EXPECT_TRUE(frame(e, [] { TabKeys[27] = 1; }));
    EXPECT_EQ(e.fieldactive, 0);
    EXPECT_STREQ(e.field, "ab");
}

TEST_F(ShaderPane, DebugEditorIsReadOnlyAndZoomIsBounded) {
    open("x");
    EditShd& d = DebugEditor;
    std::string message;
    for (int i = 0; i < 60; i++) message += "message line " + std::to_string(i) + "\n";
    d.setText(message.c_str());
    SetClipBoard("before");
    UpdateClipBoard();
    d.selline1 = 0;
    d.selcol1 = 0;
    d.selline2 = 0;
    d.selcol2 = 7;
    frame(d, [] {
        TabKeys[338] = 1;
        TabKeys['c'] = 1;
        KeyDown = 1;
        LastKeyDown = 'c';
    });
    EXPECT_EQ(clipboardText(), "before");
    clearInput();
    frame(d, [] {
        xMouse = 50;
        yMouse = 50;
        WHEEL_VALUE = WHEEL = 1;
    });
    EXPECT_EQ(d.posline, 1);
    clearInput();
    EXPECT_FALSE(frame(d));
    EXPECT_TRUE(frame(d, [] { TabKeys[27] = 1; }));
    EXPECT_EQ(d.numwidth, 0);
    // Typing does nothing in the debug editor.
    const std::string kept = d.text;
    frame(d, [] {
        KeyDown = 1;
        LastKeyDown = 'q';
    });
    EXPECT_EQ(kept, d.text);
    // The shader editor's zoom: up to 2.0, down to 1.0.
    EditShd& e = ShaderEditor;
    clearInput();
    for (int i = 0; i < 30; i++)
        frame(e, [] {
            xMouse = yMouse = 60;
            TabKeys[332] = 1;
            WHEEL_VALUE = 1;
        });
    EXPECT_FLOAT_EQ(e.scale, 2.0f);
    for (int i = 0; i < 30; i++)
        frame(e, [] {
            xMouse = yMouse = 60;
            TabKeys[332] = 1;
            WHEEL_VALUE = -1;
        });
    EXPECT_FLOAT_EQ(e.scale, 1.0f);
}

TEST_F(ShaderPane, CommentColoursAndTheErrorBand) {
    // Line 0: a '#' inside quotes greys the rest; line 1: "//" inside quotes does not.
    EditShd& e = open("\"a#b\" sin\n\"a//b\" sin\nfloat4 c;");
    e.postext = e.len;  // the caret away from the sampled cells
    e.formatText();
    e.errline = 2;
    frame(e);
    const float s = Render.DisplayScale;
    const float cw = 0.375f * s * TextEditor.font.LenString("W");
    const float lh = (float)TextEditor.font.height * 0.5f * s;
    const float x0 = (float)e.numwidth + 8;
    auto cell = [&](int row, int k) {
        return brightest((int)(x0 + (float)k * cw), (int)((float)row * lh + 2), (int)cw, (int)lh - 4);
    };
    // "sin" at columns 6 to 8: grey on line 0, the vocabulary's light yellow on line 1.
    const std::vector<int> grey = cell(0, 7), yellow = cell(1, 7);
    EXPECT_NEAR(grey[0], grey[2], 12);
    EXPECT_LT(grey[0], 150);
    EXPECT_GT(yellow[0], 200);
    EXPECT_GT(yellow[1], 200);
    EXPECT_LT(yellow[2], yellow[0] - 40);
    // "float4" on the ERROR line: the type colour over the dark red band.
    const std::vector<int> type = cell(2, 1);
    EXPECT_GT(type[0], 200);
    EXPECT_LT(type[1], 120);
    // (0.5, 0, 0) at alpha 0.5 over the black background.
    const std::vector<int> band = brightest((int)(x0 + 12 * cw), (int)(2 * lh + 2), 4, 4);
    EXPECT_NEAR(band[0], 64, 8);
    EXPECT_LT(band[1], 10);
    saveShot("shaderpane-colours.png", W, H);
}

TEST_F(ShaderPane, TheWholePaneWithTheMessageAndTheShaderList) {
    std::string broken = script_bump_wo_added;
    broken.insert(broken.find('\n', broken.find("[POSITION]")) + 1, "        oPos = frobnicate(iPos);\n");
    EditShd& e = open(broken.c_str());
    FnCompile();
    ASSERT_GE(e.errline, 0);
    TextEditor.nbshaders = 2;
    std::snprintf(TextEditor.shaders[0].name, sizeof TextEditor.shaders[0].name, "water.shd");
    TextEditor.shaders[0].owner = 0;
    std::snprintf(TextEditor.shaders[1].name, sizeof TextEditor.shaders[1].name, "glass.shd");
    TextEditor.shaders[1].owner = 2;
    updateShaderList();
    EXPECT_EQ(e.nbshaders, 2);
    std::snprintf(filename_shader, sizeof filename_shader, "shaderuser/broken.shd");
    edscript = edshaders = 1;
    Render.SetParams(9, SURFACE_WINDOW);
    Render.SetViewport(0, 0, W, H);
    Render.BEGIN();
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    MAINSEL = 0;
    DrawShaderEditor(1.0f);
    Render.Flush();
    EXPECT_EQ(MAINSEL, 1);
    saveShot("shaderpane-whole.png", W, H);
    // The name bar (0, 0.3, 0.6) above the debug editor, whose message is drawn in (1, 0.75, 0.4).
    const int h = TextEditor.font.height, dh = 7 * h / 2, fh = (int)(h * 0.5f);
    std::vector<unsigned char> bar = gltest_read_rgba(W - 60, dh + fh / 2, 1, 1);
    EXPECT_NEAR(bar[1], 77, 4);
    EXPECT_NEAR(bar[2], 153, 4);
    const std::vector<int> message = brightest(0, H - dh, W / 2, dh);
    EXPECT_GT(message[0], 200);
    EXPECT_NEAR(message[1], 191, 30);
    EXPECT_LT(message[2], 140);
    TextEditor.nbshaders = 0;
}

TEST_F(ShaderPane, ScriptShaderCallsAndF8) {
    const char* script =
        "void OPEN() {\n"
        "  a = createShaderMorph(\"morph.shd\");\n"
        "  b = createShaderQuad(\"quad.shd\");\n"
        "  c = mycreateShader(\"plain.shd\", \"second.shd\");\n"
        "  d = createShader (\"spaced.shd\");\n"
        "  e = \"nothing.shd\";\n"
        "}\n";
    std::snprintf(filename_shader, sizeof filename_shader, "shaderuser/other.shd");
    GetPrevNextShaderInsideScriptAnim(script, 1);
    ASSERT_EQ(nlistshaderscript, 3);
    EXPECT_STREQ(listshaderscript[0], "morph.shd");
    EXPECT_STREQ(listshaderscript[1], "plain.shd");
    EXPECT_STREQ(listshaderscript[2], "second.shd");
    // The current file is not listed: the first is opened (missing: the built-in source under
    // its name, the browser cancelled).
    EXPECT_STREQ(filename_shader, "shaderuser/morph.shd");
    EXPECT_STREQ(ShaderEditor.text, std::string(script_bump_wo_added).substr(0, SHD_TEXT_SIZE - 1).c_str());
    EXPECT_EQ(edscript, 1);
    EXPECT_EQ(edshaders, 1);
    // Forward and back through the list.
    writeAll("shaderuser/plain.shd", "[VERTEXFORMAT]\r\nXYZ\r\n");
    GetPrevNextShaderInsideScriptAnim(script, 1);
    EXPECT_STREQ(filename_shader, "shaderuser/plain.shd");
    EXPECT_STREQ(ShaderEditor.text, "[VERTEXFORMAT]\nXYZ\n");
    GetPrevNextShaderInsideScriptAnim(script, -1);
    EXPECT_STREQ(filename_shader, "shaderuser/morph.shd");
    // One listed file: F8 opens it again.
    GetPrevNextShaderInsideScriptAnim("x = createShaderTree(\"plain.shd\");", 1);
    EXPECT_STREQ(filename_shader, "shaderuser/plain.shd");
    // A name leaving the folder is refused.
    GetPrevNextShaderInsideScriptAnim("x = createShader(\"../up.shd\");", 1);
    EXPECT_STREQ(filename_shader, "shaderuser/plain.shd");
    EXPECT_FALSE(GetShaderFile("../up.shd"));
    EXPECT_FALSE(GetShaderFile("/etc/passwd"));
}

TEST_F(ShaderPane, OpeningRefusalsAndTheBrowsersChoice) {
    // A chosen file supplies the text; the editor keeps the missing path's name.
    writeAll("shaderuser/picked.shd", "[VERTEXFORMAT]\nXYZ NORMAL\n");
    QueueMacroAnswer("shaderuser/picked.shd");
    ASSERT_TRUE(OpenSHADERS("shaderuser/missing.shd"));
    EXPECT_STREQ(filename_shader, "shaderuser/missing.shd");
    EXPECT_STREQ(ShaderEditor.text, "[VERTEXFORMAT]\nXYZ NORMAL\n");
    EXPECT_STREQ(current_path, "shaderuser");
    // A file larger than the editor holds, or a path too long, is refused: nothing changes.
    writeAll("shaderuser/huge.shd", std::string(SHD_TEXT_SIZE, 'a'));
    EXPECT_FALSE(OpenSHADERS("shaderuser/huge.shd"));
    EXPECT_FALSE(OpenSHADERS(std::string(SHADER_PATH_SIZE, 'p').c_str()));
    EXPECT_STREQ(ShaderEditor.text, "[VERTEXFORMAT]\nXYZ NORMAL\n");
    // An inside file of the scene: written beside the user data and linked there.
    ZORFile f = {};
    std::snprintf(f.name, sizeof f.name, "inside.shd");
    const char body[] = "[VERTEXFORMAT]\nXYZ\n";
    f.data = (char*)std::malloc(sizeof body - 1);
    std::memcpy(f.data, body, sizeof body - 1);
    f.size = (int)sizeof body - 1;
    Scene.InsideFiles.Add(f);
    ASSERT_TRUE(GetShaderFile("inside.shd"));
    EXPECT_STREQ(filename_shader, "shaderuser/inside.shd");
    EXPECT_EQ(readAll("shaderuser/inside.shd"), body);
    ZORFile* linked = Scene.LoadingInsideFile("inside.shd");
    ASSERT_NE(linked, nullptr);
    EXPECT_STREQ(linked->name, "shaderuser/inside.shd");
    EXPECT_NE(linked->text[0], 0);
    std::free(linked->data);
    Scene.InsideFiles.Free();
}

TEST_F(ShaderPane, CompileCheckAndFileNameBar) {
    EditShd& e = open(script_bump_wo_added);
    PreCompileShader();
    EXPECT_STREQ(debug, "No error !");
    EXPECT_EQ(e.errline, -1);
    EXPECT_STREQ(DebugEditor.text, "No error !");
    // A broken statement: the compiler's message and its line.
    std::string broken = script_bump_wo_added;
    const size_t at = broken.find("[POSITION]");
    ASSERT_NE(at, std::string::npos);
    const size_t eol = broken.find('\n', at);
    broken.insert(eol + 1, "        oPos = frobnicate(iPos);\n");
    int want = 0;
    for (size_t i = 0; i <= eol; i++) want += broken[i] == '\n';
    e.setText(broken.c_str());
    FnCompile();
    EXPECT_STRNE(debug, "No error !");
    EXPECT_NE(std::string(debug).size(), 0u);
    EXPECT_EQ(e.errline, want) << debug;
    EXPECT_STREQ(DebugEditor.text, debug);
    // The name bar: '*' is not typed, 'A' is, at the caret.
    std::snprintf(filename_shader, sizeof filename_shader, "ab.shd");
    filename_shader_pos = 1;
    clearInput();
    auto bar = [&](int c) {
        KeyDown = 1;
        LastKeyDown = c;
        xMouse = 100;
        yMouse = 300;
        DrawFileNameShader(0, 290, (float)W, 310, 1.0f);
    };
    bar('*');
    EXPECT_STREQ(filename_shader, "ab.shd");
    bar('A');
    EXPECT_STREQ(filename_shader, "aAb.shd");
    EXPECT_EQ(filename_shader_pos, 2);
    EXPECT_EQ(KeyDown, 0);
}

TEST_F(ShaderPane, EveryBuiltInShaderFileCompilesAndLinks) {
    ASSERT_TRUE(WriteBuiltInShaders());
    // The effects' own texts, by file name (their GLSL is judged by glslang and Mesa in
    // the effects' tests): each file holds its effect's text with CR LF line ends.
    std::map<std::string, std::string> texts;
    for (const BuiltinEffect& b : BUILTIN_EFFECTS) {
        if (!b.text || !*b.text || b.slot < 0 || b.slot >= EFFECT_SLOTS || !EFFECT_SLOT_NAMES[b.slot]) continue;
        std::string n = EFFECT_SLOT_NAMES[b.slot];
        if (n.compare(0, 7, "effect_") == 0) n = n.substr(7);
        texts.emplace(n + ".shd", *b.text);
    }
    DIR* d = opendir("shaderuser/Classes/BuiltInShaders");
    ASSERT_NE(d, nullptr);
    std::vector<std::string> names;
    while (dirent* en = readdir(d))
        if (std::strstr(en->d_name, ".shd") && !std::strstr(en->d_name, ".tmp")) names.push_back(en->d_name);
    closedir(d);
    EXPECT_EQ(names.size(), texts.size());
    for (const std::string& n : names) {
        const std::string path = "shaderuser/Classes/BuiltInShaders/" + n;
        std::string crlf = readAll(path), lf;
        for (char c : crlf)
            if (c != '\r') lf += c;
        ASSERT_EQ(lf, texts[n]) << n;
        ASSERT_TRUE(OpenSHADERS(path.c_str())) << n;
        // The pane's check is the strict one: no built-in text holds an unused variable.
        PreCompileShader();
        EXPECT_STREQ(debug, "No error !") << n;
    }
}

}  // namespace shaderpane_tests
