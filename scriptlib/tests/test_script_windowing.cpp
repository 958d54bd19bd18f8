// The scripts' second share of system services without a window: the input built-ins against
// frame snapshots set by the test, the formatted texts and line cuts, the windowing's tables
// (slots, events, bitmap pool, fonts menu, toolbar, message box, dialog items and their limits),
// clicks dispatched by the frame pass, the immediate interface, the text lines' keys and the 3D
// font's missing file.
#include "core/framestate.h"
#include "gui/toolkit.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_fonts.h"
#include "scriptlib/script_input.h"
#include "scriptlib/script_interface.h"
#include "scriptlib/script_renderpass.h"
#include "scriptlib/script_run.h"
#include "scriptlib/script_textlines.h"
#include "scriptlib/windowing.h"
#include "gui/filectrl.h"
#include "script/fonction.h"
#include "scriptlib/script_vars.h"
#include "scene/scriptpaths.h"
#include "animation/anim.h"
#include "animation/bones/animclass.h"

#include <unistd.h>
#include "scriptlib/tests/scriptruns.h"
#include "softrender/raytrace.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "scene/zor.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A fresh frame snapshot: no key, no button, the mouse at (x, y), input on, no pane open.
void snapshot(int x = 0, int y = 0) {
    std::memset(TabKeys, 0, sizeof TabKeys);
    std::memset(TabKeys2, 0, sizeof TabKeys2);
    std::memset(TabKeysScans, 0, sizeof TabKeysScans);
    Bouton[0] = Bouton[1] = 0;
    KeyDown = 0;
    LastKeyDown = -1;
    xMouse = x, yMouse = y;
    Render.InputEnabled = 1;
    edscript = edshaders = 0;
    TOGGLE_EDIT_SHADERS = MODE_EDIT_PUBLIC_SHADER_VARIABLES = 0;
}

// The int array r of a script run of one LOOP (OPEN and CLOSE empty), or an empty vector with a
// test failure.
std::vector<int> runR(const std::string& body, int n, const std::string& globals = "") {
    ScriptLoopRuns runs;
    const std::string e = runs.run("int r[" + std::to_string(n) + "];\n" + globals, body);
    EXPECT_EQ(e, "") << body;
    if (!e.empty()) return {};
    const Variable& r = runs.global("r");
    return std::vector<int>(r.intData, r.intData + n);
}

// A script played frame by frame, the snapshot changed between frames by the test: OPEN at
// start, LOOP per frame, CLOSE and the windowing freed at the end; the debug texts printed.
struct Play {
    std::unique_ptr<Program> p = std::make_unique<Program>();
    bool start(const std::string& source) {
        InitTranslate();
        const std::vector<std::string> m = CompileSceneScript(p.get(), source);
        EXPECT_TRUE(m.empty()) << (m.empty() ? "" : m[0]);
        if (!m.empty()) return false;
        p->ReInit();
        INIT_WINDOWING();
        testing::internal::CaptureStdout();
        p->openFunction->intExecute(nullptr, nullptr);
        return true;
    }
    void frame() { p->loopFunction->floatExecute(nullptr, nullptr); }
    std::string stop() {
        if (!SCRIPT_RUNTIME_ERROR.load()) p->closeFunction->floatExecute(nullptr, nullptr);
        FREE_WINDOWING();
        function_in_execution = nullptr;
        const std::string out = testing::internal::GetCapturedStdout();
        std::string texts;
        for (size_t at = 0; at < out.size();) {
            size_t end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            const std::string line = out.substr(at, end - at);
            const size_t colon = line.find(": ");
            if (colon != std::string::npos) texts += line.substr(colon + 2) + "\n";
            at = end + 1;
        }
        const std::string e = TakeScriptError();
        return e.empty() ? texts : "error: " + e + "\n" + texts;
    }
    int global(const char* name) { return p->globals[p->FindGlobal(name)].intValue; }
};

}  // namespace

// ---------------------------------------------------------------------------------------- input

GTEST_TEST(ScriptInput, KeyTableEntriesAndTheGate) {
    struct Case {
        const char* what;
        int entry;
        const char* call;
        int want;
    } cases[] = {
        {"PAGEUP reads 301", 301, "pad(PAGEUP)", 1},
        {"PAGEUP is not 300", 300, "pad(PAGEUP)", 0},
        {"PAGEDOWN reads 300", 300, "pad(PAGEDOWN)", 1},
        {"LCTRL reads 332", 332, "pad(LCTRL)", 1},
        {"LCTRL reads 338", 338, "Pad(LCTRL)", 1},
        {"F1 is the digit 1", 49, "pad(F1)", 1},
        {"F0 is the digit 0", 48, "pad(F0)", 1},
        {"ALTGR", 336, "pad(ALTGR)", 1},
        {"F1 unknown to pad2", 49, "pad2(F1)", 0},
        {"keyState has no gate", 77, "keyState(77)", 1},
        {"keyboardGet", 77, "keyboardGet(77)", 1},
    };
    for (const Case& c : cases) {
        snapshot();
        TabKeys[c.entry] = 1;
        TabKeys2[c.entry] = 1;
        const std::vector<int> r = runR(std::string("r[0] = ") + c.call + ";\n", 1);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0], c.want) << c.what;
    }
    // The script editor pane open or shader editing on: 0 with keys down.
    for (int* gate : {&edscript, &TOGGLE_EDIT_SHADERS}) {
        snapshot();
        TabKeys[301] = TabKeys[332] = 1;
        *gate = 1;
        const std::vector<int> r = runR("r[0] = pad(PAGEUP);\nr[1] = pad(LCTRL);\nr[2] = isKeyDown();\n", 3);
        EXPECT_EQ(r, (std::vector<int>{0, 0, 0}));
    }
    // The background tabs' scripts see no input.
    snapshot(5, 5);
    Render.InputEnabled = 0;
    WHEEL_VALUE = 3;
    TabKeys[32] = 1;
    EXPECT_EQ(runR("r[0] = pad(SPACE);\nr[1] = mouseWheel();\nr[2] = keyboardGet(32);\n", 3), (std::vector<int>{0, 0, 0}));
    snapshot();
    WHEEL_VALUE = 0;
}

GTEST_TEST(ScriptInput, ConsumingKeysButtonsAndTheMouse) {
    // unPad F1 clears 49 and leaves KeyDown; SPACE clears 32 and KeyDown.
    snapshot();
    TabKeys[49] = TabKeys[32] = 1;
    KeyDown = 1;
    EXPECT_EQ(runR("unPad(F1);\nr[0] = isKeyDown();\nunPad(SPACE);\nr[1] = isKeyDown();\nr[2] = keyState(49) + keyState(32);\n", 3),
              (std::vector<int>{1, 0, 0}));
    // number after 7: 7 then -1; alphaNum after '!': -1 and consumed.
    snapshot();
    KeyDown = 1;
    LastKeyDown = '7';
    EXPECT_EQ(runR("r[0] = number();\nr[1] = number();\n", 2), (std::vector<int>{7, -1}));
    KeyDown = 1;
    LastKeyDown = '!';
    EXPECT_EQ(runR("r[0] = alphaNum();\nr[1] = isKeyDown();\n", 2), (std::vector<int>{-1, 0}));
    LastKeyDown = 'q';
    EXPECT_EQ(runR("r[0] = isKeyEdit();\n", 1), (std::vector<int>{'q'}));
    // Buttons and wheel; testMouse exactly R away is outside.
    snapshot(30, 40);
    Bouton[0] = 1;
    WHEEL_VALUE = -2;
    EXPECT_EQ(runR("r[0] = mouseButton(0);\nr[1] = mouseButton(-1);\nr[2] = mouseButton(2);\nmouseOff(0);\n"
                   "r[3] = MouseButton(0);\nr[4] = testMouse(30, 45, 5);\nr[5] = testMouse(30, 45, 6);\n",
                   6),
              (std::vector<int>{1, -2, 0, 0, 0, 1}));
    WHEEL_VALUE = 0;
    // xMouse is half the render width while the script editor pane is open.
    RENDERX = 640, RENDERY = 400;
    snapshot(17, 23);
    EXPECT_EQ(runR("r[0] = xMouse();\nr[1] = yMouse();\n", 2), (std::vector<int>{17, 23}));
    edscript = 1;
    EXPECT_EQ(runR("r[0] = xMouse();\nr[1] = yMouse();\n", 2), (std::vector<int>{320, 200}));
    // The gamer pad's letters by layout.
    snapshot();
    TabKeysScans['a'] = 1;
    EXPECT_EQ(runR("r[0] = gamerPad(LEFT);\nunPad(LEFT);\nr[1] = gamerPad(LEFT);\n", 2), (std::vector<int>{1, 0}));
    snapshot();
}

// ------------------------------------------------------------------------------- formatted text

GTEST_TEST(ScriptText, FormatsAndLineCuts) {
    nPARAMS = 0;
    // The text parameter is a copy: the script's string may change before the draw.
    EXPECT_EQ(runR("char s[8];\nresetTextParam();\nr[0] = setiTextParam(7);\nr[1] = setfTextParam(0.5);\n"
                   "s = \"ok\";\nr[2] = setsTextParam(s);\ns = \"no\";\n",
                   3),
              (std::vector<int>{1, 2, 3}));
    char out[TEXT_LINE];
    aaaText("%d-%f-%s%%", out);
    EXPECT_STREQ(out, "7-0.500000-ok%%");
    aaaText("%c%q%", out);  // %c of 7, an unknown conversion, a last '%'
    EXPECT_STREQ(out, "\x07%q%");
    // The 33rd parameter stores nothing.
    EXPECT_EQ(runR("int k;\nresetTextParam();\nfor (k = 0; k < 40; k++)\n{\nr[0] = setiTextParam(k);\n}\n", 1),
              (std::vector<int>{32}));
    // A format past 1,023 characters is cut there.
    const std::string longFormat(3000, 'x');
    aaaText(longFormat.c_str(), out);
    EXPECT_EQ(std::strlen(out), 1023u);
    // Lines: a run of line breaks is one cut; a line past 1,023 characters keeps its first 1,023.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\n\r\nb", {"a", "b"}},
        {"", {}},
        {"\nb\n", {"", "b"}},
        {std::string(2000, 'y') + "\nz", {std::string(1023, 'y'), "z"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        int pos = 0;
        while (const char* l = str_parse_rln(c.text.c_str(), &pos)) got.emplace_back(l);
        EXPECT_EQ(got, c.lines);
    }
}

// --------------------------------------------------------------------------------- the windowing

GTEST_TEST(ScriptWindowing, SlotsEventsAndLimits) {
    // 512 menus, then -1; freeing one gives its slot back as the lowest.
    EXPECT_EQ(runR("int k;\nfor (k = 0; k < 512; k++)\n{\nr[0] = newMenu();\n}\nr[1] = newMenu();\nfreeMenu(7);\n"
                   "r[2] = newMenu();\nr[3] = newMenuBar();\nr[4] = menuBarAppend(3, 1, \"x\");\nr[5] = menuAppendSubMenu(600, 1, \"x\");\n",
                   6),
              (std::vector<int>{511, -1, 7, 0, -1, -1}));
    // A 513th entry, a 129th item, a dialog's missing item, a free slot.
    EXPECT_EQ(runR("int k;\nint d;\nint m;\nm = newMenu();\nfor (k = 0; k < 512; k++)\n{\nr[0] = menuAppend(m, k, \"e\", 1);\n}\n"
                   "r[1] = menuAppend(m, 600, \"e\", 1);\nd = newDialog(\"d\", 0, 0, 100, 100);\n"
                   "for (k = 0; k < 128; k++)\n{\nr[2] = newStaticText(d, \"t\", 0, 0, 10, 10);\n}\n"
                   "r[3] = newButton(d, 5, \"b\", 0, 0, 10, 10);\nr[4] = getItemX(d, 200);\nr[5] = getDialogX(9);\n"
                   "r[6] = setDialogXY(9, 1, 1);\nr[7] = newListBox(9, 1, 0, 0, 0, 1, 1);\n",
                   8),
              (std::vector<int>{0, -1, 127, -1, -1, -1, -1, -1}));
    // Dialog geometry: scale from the base rectangle (0.05 taken as 0.1, twice 2 not compounded),
    // centring sets the base position; check boxes, lists, gauges, file controls.
    RENDERX = 640, RENDERY = 400;
    EXPECT_EQ(runR("int d;\nint b;\nint l;\nint f;\nint g;\nd = newDialog(\"d\", 10, 20, 100, 50);\n"
                   "b = newButton(d, 3, \"b\", 10, 10, 40, 20);\nscaleDialog(d, 2.0);\nscaleDialog(d, 2.0);\n"
                   "r[0] = getItemW(d, b);\nr[1] = getDialogW(d);\nscaleDialog(d, 0.05);\nr[2] = getItemW(d, b);\n"
                   "setDialogXY(d, 5, 6);\nscaleDialog(d, 1.0);\nr[3] = getDialogX(d);\ncenterDialog(d);\nr[4] = getDialogX(d);\n"
                   "r[5] = newCheckBox(d, 4, \"c\", 0, 0, 10, 10);\nsetCheckBoxState(d, r[5], 2);\nr[6] = getCheckBoxState(d, r[5]);\n"
                   "l = newListBox(d, 5, 0, 0, 0, 10, 10);\nr[7] = setListSelection(d, l, 3, 300);\nr[8] = getListSelection(d, l, 3);\n"
                   "setListItemSelected(d, l, 2);\nclearList(d, l);\nsetListItem(d, l, \"n\");\nr[9] = getListItemSelected(d, l);\n"
                   "r[10] = getListSelection(d, l, 0);\nf = newFileCtrl(d, 6, 256, 0, 0, 10, 10);\ng = newFileCtrl(d, 7, 257, 0, 0, 10, 10);\n"
                   "r[11] = f;\nr[12] = getFileCtrlNumber(d, f);\nr[13] = newGauge(d, 8, 50, 0, 0, 10, 10);\n"
                   "setGaugeValue(d, r[13], 9);\nr[14] = getGaugeValue(d, r[13]) * 100 + getGaugeRange(d, r[13]);\n",
                   15),
              (std::vector<int>{80, 200, 4, 5, 270, 1, 0, 0, 44, 2, 0, 3, 0, 5, 950}));
    // The bitmap pool: 50 numbers, then the shared 1070 without marking; freeing gives them back.
    EXPECT_EQ(runR("int d;\nint k;\nd = newDialog(\"d\", 0, 0, 10, 10);\nfor (k = 0; k < 51; k++)\n{\nr[0] = newBitmap(d, 0, 0, 2, 2);\n}\n"
                   "r[1] = setBitmapSecondary(d, 0, 50058);\nr[2] = newBitmap(9, 0, 0, 2, 2);\n",
                   3),
              (std::vector<int>{50, 0, -1}));
    int marked = 0;
    for (int i = BITMAP_POOL_FIRST; i < BITMAP_POOL_END; i++) marked += BITMAP_VIEWER_TEXTURE_NT[i];
    EXPECT_EQ(marked, 0);  // the run's end freed the dialog and its numbers
}

GTEST_TEST(ScriptWindowing, BitmapsToolsMessageBoxAndContextLists) {
    Play play;
    ASSERT_TRUE(play.start("int d;\nint b;\nchar px[16];\nvoid OPEN()\n{\nd = newDialog(\"d\", 0, 0, 50, 50);\n"
                           "b = newBitmap(d, 0, 0, 4, 4);\nnewFileCtrl(d, 6, 256, 0, 0, 10, 10);\n"
                           "newFileCtrl(d, 7, 257, 0, 0, 10, 10);\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n"));
    // 2 x 2 source into 4 x 4: each source pixel a 2 x 2 block.
    auto* bitmap = static_cast<bwBitmapButton*>(WindowingItem(0, 0));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->texture, BITMAP_POOL_FIRST);
    Variable& px = play.p->globals[play.p->FindGlobal("px")];
    for (int i = 0; i < 16; i++) px.text[i] = (char)(i / 4 + 1);
    Variable args[5];
    args[0].intValue = 0, args[1].intValue = 0;
    args[2].type = VAR_STRING;
    char name[] = "px";
    args[2].text = name;
    args[2].length = 3;
    args[3].intValue = 2, args[4].intValue = 2;
    function_in_execution = play.p->openFunction;
    EXPECT_EQ(script_setbitmap(args), 0);
    args[2].text = nullptr;
    args[2].length = 0;
    const unsigned char* out = bitmap->image->pixels;
    const int pixel[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_EQ(out[(i * 4 + j) * 4], pixel[i][j]) << i << " " << j;
    EXPECT_TRUE(bitmap->dirty);
    // The low byte of the multiple-selection argument: 256 single, 257 multiple.
    EXPECT_FALSE(static_cast<bwFileCtrl*>(WindowingItem(0, 1))->multiple);
    EXPECT_TRUE(static_cast<bwFileCtrl*>(WindowingItem(0, 2))->multiple);
    // Free slot: the float getter answers -1.
    Variable free[2];
    free[0].intValue = 77;
    EXPECT_FLOAT_EQ(script_getbitmapfx(free), -1.0f);
    // Tools: the third tool of 32-pixel cells in a 256-pixel image, inset.
    toolbar.bar.count = 2;
    toolbar.cellW = 32, toolbar.imageW = 256, toolbar.stepX = toolbar.stepY = 20;
    Variable tool[2];
    tool[0].intValue = 9, tool[1].intValue = 1;
    EXPECT_EQ(script_settool(tool), 0);
    EXPECT_FLOAT_EQ(toolbar.bar.tools[2].u0, (64 + 0.2f) / 256);
    EXPECT_FLOAT_EQ(toolbar.bar.tools[2].u1, (96 - 0.2f) / 256);
    Variable ask[1];
    ask[0].intValue = 12345;
    EXPECT_EQ(script_enabledtool(ask), 0);
    toolbar.bar.count = 0;
    neventstoolbar = 0;
    // The message box: twice as high for a text wider than half the render width; its handler
    // only closes on its button.
    RENDERX = 100, RENDERY = 400;
    const int keptHeight = GI.font1.height;
    GI.font1.height = 10;
    Variable box[2];
    char title[] = "t", wide[] = "a message far wider than half of this render width";
    box[0].type = box[1].type = VAR_STRING;
    box[0].text = title, box[0].length = 2;
    box[1].text = wide, box[1].length = (int)sizeof wide;
    const int slot = script_newmessagebox(box, play.p.get());
    box[0].text = box[1].text = nullptr;
    box[0].length = box[1].length = 0;
    ASSERT_EQ(slot, 1);
    bwDialog* d = WindowingDialog(slot);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->cw, (int)(GI.font1.LenString(wide) * 0.9f * GI.fontScale));
    EXPECT_EQ(d->ch, 2 * (int)((float)GI.font1.height * GI.fontScale) + 80);
    GI.font1.height = keptHeight;
    EVENT_ID = 3;
    EXPECT_EQ(script_newmessagebox_handling(nullptr), 0);
    EXPECT_EQ(DLG_MESSAGEBOX, slot);
    EXPECT_EQ(ProcessMessageFromDialog(slot, MESSAGE_BOX_BUTTON), 0);  // the button's handler closed it
    EXPECT_EQ(DLG_MESSAGEBOX, -1);
    EXPECT_EQ(WindowingDialog(slot), nullptr);
    // A context menu as a flat list: opener, entries, end, a greyed entry, the list's end.
    bwMenu sub, root;
    char e1[] = "one", e2[] = "two", e3[] = "off", s1[] = "more";
    sub.Add(e1, 5);
    sub.Add(e2, 6);
    root.Add(s1, -1, &sub);
    root.Add(e3, 7);
    root.items[1].enabled = false;
    const int end = DrawNewContextMenu(&root);
    root.items[0].submenu = nullptr;
    ASSERT_EQ(nContextMenuTmpItems, 6);
    const int ids[6] = {20000, 20005, 20006, 20001, 15002, 20003};
    const int types[6] = {0, 0, 0, 1, 0, 2};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(ContextMenuTmpItems[i].id, ids[i]) << i;
        EXPECT_EQ(ContextMenuTmpItems[i].type, types[i]) << i;
    }
    EXPECT_EQ(ContextMenuTmpItems[4].grayed, 1);
    EXPECT_EQ(end, 20003);
    // Past 4,096 records the list is refused whole (never written past).
    bwMenu big;
    for (int i = 0; i < 5; i++) big.Add(e1, i, &sub);
    nContextMenuTmpItems = CONTEXT_MENU_TMP_ITEMS - 3;
    recProcessContextMenu(&big);
    EXPECT_EQ(nContextMenuTmpItems, 0);
    for (Item& it : big.items) it.submenu = nullptr;
    EXPECT_EQ(play.stop(), "");
}

GTEST_TEST(ScriptWindowing, FramePassRunsTheBoundFunctions) {
    RENDERX = 640, RENDERY = 400;
    GI.screenWidth = 640, GI.screenHeight = 400;
    Render.DrawingEnabled = 0;  // no device: the pass hit-tests without drawing
    Play play;
    ASSERT_TRUE(play.start(
        "int d;\nint n;\nchar s[64];\nvoid hit()\n{\nn = n + 1;\nsprintf(s, \"hit %d\", MESSAGE_ID);\ndebug(s);\n}\n"
        "void OPEN()\n{\nd = newDialog(\"d\", 100, 100, 200, 150);\nnewButton(d, 42, \"go\", 20, 40, 100, 30);\n"
        "setEvent(d, 42, \"hit\");\nsetEvent(d, 42, \"hit\");\nsetEvent(d, 42, \"nothere\");\n}\n"
        "void LOOP()\n{\ndrawAndManageWindowing();\n}\nvoid CLOSE()\n{\n}\n"));
    EXPECT_EQ(nevents, 2);  // a name that is no function registers nothing
    // A press inside the button: both records run, in order.
    snapshot(100 + 20 + 50, 100 + 40 + 15);
    play.frame();
    Bouton[0] = 1;
    play.frame();
    Bouton[0] = 0;
    play.frame();
    const int hits = play.global("n");
    // Drawn only (the second eye): nothing runs.
    Bouton[0] = 1;
    PROCESS_WINDOWING(1);
    Bouton[0] = 0;
    PROCESS_WINDOWING(1);
    EXPECT_EQ(play.global("n"), hits);
    EXPECT_EQ(play.stop(), "hit 42\nhit 42\n");
    EXPECT_EQ(hits, 2);
    Render.DrawingEnabled = 1;
    // After the stop no script window is left.
    for (int s = 0; s < WINDOWING_SLOTS; s++) EXPECT_EQ(windowing_dialogs[s], nullptr);
    EXPECT_EQ(nevents, 0);
    snapshot();
}

GTEST_TEST(ScriptWindowing, FontsMenuGroupsPast16Files) {
    namespace fs = std::filesystem;
    const fs::path user = fs::temp_directory_path() / ("kestomar_fontsmenu_" + std::to_string(getpid()));
    fs::create_directories(user / "Fonts");
    char kept[1024];
    std::memcpy(kept, parentdir, sizeof kept);
    std::snprintf(parentdir, sizeof parentdir, "%s", user.c_str());
    const char* const names[] = {"Arial.ttf", "bold.ttf", "Dune.ttf", "Helvet.ttf", "Nova.ttf", "Quartz.ttf",
                                 "Umber.ttf", "zeta.ttf", "7seg.ttf", "Cyan.ttf", "Eon.ttf", "Mono.ttf",
                                 "Pica.ttf", "Tera.ttf", "Vox.ttf", "Gala.ttf"};
    for (const char* n : names) std::fclose(std::fopen((user / "Fonts" / n).c_str(), "w"));
    // 16 files: one flat menu (two new slots: the target and the fonts menu).
    EXPECT_EQ(runR("int m;\nm = newMenu();\nr[0] = menuAppendFonts(m, m, \"\");\nr[1] = newMenu();\n", 2),
              (std::vector<int>{16, 2}));
    // 17: six group menus; the digit-led name is in none.
    std::fclose(std::fopen((user / "Fonts" / "Zinc.ttf").c_str(), "w"));
    std::vector<int> r = runR("int m;\nm = newMenu();\nr[0] = menuAppendFonts(m, m, \"\");\nr[1] = newMenu();\n", 2);
    EXPECT_EQ(r, (std::vector<int>{17, 8}));
    char path[64] = "unchanged";
    Variable v[2];
    v[0].intValue = 9999;
    v[1].type = VAR_STRING, v[1].text = path, v[1].length = sizeof path;
    script_fontmenus_handling(v);
    EXPECT_STREQ(path, "unchanged");
    v[1].text = nullptr, v[1].length = 0;
    std::memcpy(parentdir, kept, sizeof kept);
    fs::remove_all(user);
}

// -------------------------------------------------------------------------- immediate interface

GTEST_TEST(ScriptInterface, CommandsClicksAndFiles) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kestomar_interface_" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        FILE* f = std::fopen((dir / "three.txt").c_str(), "w");
        std::fputs("one\ntwo\nthree\n", f);
        std::fclose(f);
    }
    SCRIPT_ALLOWED_DIRS.push_back(dir.string());
    snapshot();
    const std::string path = (dir / "three.txt").string();
    const std::string missing = (dir / "missing.txt").string();
    Render.DrawingEnabled = 0;
    // The command codes go through variables: the compiler reads some constants (SET, LENGTH)
    // wrongly when they stand as a call's argument themselves.
    std::vector<int> r = runR("int q1;\nint q2;\nint q3;\nint q4;\nint q5;\nint q6;\nint q7;\nint q8;\n"
                              "q1 = SET;\nq2 = SLIDER;\nq3 = LIST;\nq4 = BUTTON;\nq5 = FILLTEXT;\nq6 = LENGTH;\n"
                              "q7 = SETTEXT;\nq8 = SETINT;\ninterface(0, q2, q1, \"10:20:110:10\");\n"
                              "interface(1, q3, q1, \"5:6\");\nr[0] = interface(1, 5, q5, \"" + path + "\");\n"
                              "r[1] = interface(1, 1, q6, \"\");\ninterface(2, q4, q1, \"1:2:3\");\n"
                              "r[2] = interface(3, 0, q7, \"none\");\ninterface(4, 0, 5000, \"x\");\n"
                              "r[3] = interface(600, 1, q8, \"\");\nr[4] = interface(1, 9, q5, \"" + missing + "\");\n",
                              5);
    EXPECT_EQ(r, (std::vector<int>{8, -1, -1, -1, 9}));
    ASSERT_NE(items[1].entries[6], nullptr);
    EXPECT_STREQ(items[1].entries[6], "two\n");
    EXPECT_EQ(items[1].w, 128);
    EXPECT_EQ(items[1].h, 16);
    EXPECT_EQ(items[1].r, 180);
    EXPECT_EQ(items[1].x, 5);
    EXPECT_EQ(items[2].x, 0);  // two colons read nothing: the position stays
    EXPECT_STREQ(items[0].text, "Basic");
    // Slider ends: the knob's left end x + 1 gives 0, x + 1 + (w - h) gives 100.
    snapshot(11, 25);
    Bouton[0] = 1;
    DrawInterface();
    EXPECT_EQ(items[0].slider, 0);
    snapshot(10 + 1 + 100, 25);
    Bouton[0] = 1;
    DrawInterface();
    EXPECT_EQ(items[0].slider, 100);
    // A button's state for the DRAW of its click alone.
    snapshot(items[2].x + 5, items[2].y + 5);
    Bouton[0] = 1;
    DrawInterface();
    EXPECT_EQ(items[2].button, 1);
    DrawInterface();
    EXPECT_EQ(items[2].button, 0);
    // FREE, then DRAW draws nothing for it.
    EXPECT_EQ(runR("int q9;\nint q10;\nq9 = FREE;\nq10 = SELECTED;\ninterface(1, 0, q9, \"\");\n"
                   "r[0] = interface(1, 0, q10, \"\");\n", 1),
              (std::vector<int>{-1}));  // no row selected since the start
    EXPECT_EQ(items[1].kind, -1);
    EXPECT_EQ(items[1].entries[5], nullptr);
    for (int i = 0; i < 3; i++) moulinette(i, 0, FREEITEM, nullptr);
    Render.DrawingEnabled = 1;
    SCRIPT_ALLOWED_DIRS.clear();
    fs::remove_all(dir);
    snapshot();
}

// ------------------------------------------------------------------------ text lines, 3D font

GTEST_TEST(ScriptTextLines, KeyCodesSpeedAndTheRecord) {
    const int frames = Anim.nbFrames, speed = Anim.speed;
    Anim.nbFrames = 100;
    EXPECT_EQ(runR("setColor(0.5, 0.25, 1.0);\nsetScale(2.0);\naddText(4, \"hello\");\nsetTextAnim(4, -100, -101, 0, 0, 1, 1);\n"
                   "setTextAnim(4, -103, -102, 0, 0, 1, 1);\nsetTextAnimMulti(4, 64, 1, 2, 0, 0, 0, 0);\nsetAnimSpeed(2.7);\n"
                   "r[0] = addText(128, \"x\");\n",
                   1),
              (std::vector<int>{0}));
    const ScriptTextAnim& l = list_text[4];
    EXPECT_STREQ(l.text, "hello");
    EXPECT_EQ(l.moveKey1, 0);   // -103 kept the 0 of -100
    EXPECT_EQ(l.moveKey2, 50);  // -102: half the last frame
    EXPECT_EQ(l.flags, 1 | 4);  // index 64 changes nothing
    EXPECT_FLOAT_EQ(l.scale, 2.0f);
    EXPECT_FLOAT_EQ(l.g, 0.25f);
    EXPECT_EQ(l.listKey1[0], -1);
    EXPECT_EQ(Anim.speed, 2);
    Anim.nbFrames = frames, Anim.speed = speed;
    TMP_r = TMP_g = TMP_b = TMP_scale = 1.0f;
}

GTEST_TEST(ScriptText3D, AMissingFontIsReportedEachTime) {
    ScriptLoopRuns runs;
    for (int k = 0; k < 2; k++) {
        const std::string e = runs.run("int r;\n", "r = setFont3DText(\"nofont.ttf\");\n");
        EXPECT_NE(e.find("Error file "), std::string::npos) << k;
        EXPECT_NE(e.find("nofont.ttf not found."), std::string::npos) << k;
    }
    EXPECT_EQ(runs.run("int r;\n", "r = gen3DText(\"a\", 0, 0, 1, 100, 100, 100, 2, 1.0);\n"), "Wrong value.");
}

namespace {

class Text3DLights : public GLTest {};

}  // namespace

// gen3DTextToAdded on a secondary scene: the new object is the scene's next added object, centred,
// twice as large at scale 2, and the render device has the same lights afterwards as before.
TEST_F(Text3DLights, ASecondarySceneKeepsTheDevicesLights) {
    namespace fs = std::filesystem;
    C3DAPIBASE& R = Render;
    const fs::path user = fs::temp_directory_path() / ("kestomar_text3d_" + std::to_string(getpid()));
    fs::create_directories(user / "Fonts");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", user / "Fonts" / "DejaVuSans.ttf");
    char kept[1024];
    std::memcpy(kept, parentdir, sizeof kept);
    std::snprintf(parentdir, sizeof parentdir, "%s", user.c_str());
    ZOR* keptScene = ActualScene;
    auto secondary = std::make_unique<ZOR>();
    ActualScene = secondary.get();
    secondary->NbLights = 2;
    for (int i = 0; i < 2; i++) secondary->LightRecords[i].Position = vmake(10.0f + i, 0, 0);
    const int keptLights = R.NumberOfLights;
    R.NumberOfLights = 3;
    for (int i = 0; i < 3; i++) R.Lights[i].Position = vmake(0, 1.0f + i, 0);
    const std::vector<int> r =
        runR("r[0] = setFont3DText(\"DejaVuSans.ttf\");\nr[1] = gen3DTextToAdded(\"ab\", 0, 0, 1, 100, 100, 500, 2, 1.0);\n"
             "r[2] = gen3DTextToAdded(\"ab\", 0, 0, 1, 100, 100, 500, 2, 2.0);\nr[3] = setFont3DText(\"DejaVuSans.ttf\");\n",
             4);
    EXPECT_EQ(r, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(R.NumberOfLights, 3);
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(R.Lights[i].Position.y, 1.0f + i) << i;
    ASSERT_EQ(secondary->NbAddedObjects, 2);
    float extent[2];
    for (int k = 0; k < 2; k++) {
        CObject3D* o = secondary->AddedObjects[k];
        ASSERT_NE(o, nullptr);
        ASSERT_GT(o->nVertices, 0);
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < o->nVertices; i++) lo = std::min(lo, o->Vertices[i].Stok.x), hi = std::max(hi, o->Vertices[i].Stok.x);
        EXPECT_NEAR(lo + hi, 0.0f, 1e-3f * (hi - lo)) << k;  // centred on the origin
        extent[k] = hi - lo;
    }
    EXPECT_NEAR(extent[1], 2 * extent[0], 1e-3f * extent[1]);
    secondary->Clean();
    ActualScene = keptScene;
    R.NumberOfLights = keptLights;
    std::memcpy(parentdir, kept, sizeof kept);
    fs::remove_all(user);
}

// A freed submenu leaves the bar's entry without one; the light stack saves at most 1,024 lights.
GTEST_TEST(ScriptWindowing, AFreedSubmenuAndTheSavedLightsBound) {
    Play play;
    ASSERT_TRUE(play.start("int bar;\nint sub;\nvoid OPEN()\n{\nbar = newMenuBar();\nsub = newMenu();\n"
                           "menuAppend(sub, 1, \"one\", 1);\nmenuBarAppendSubMenu(bar, sub, \"File\");\nfreeMenu(sub);\n}\n"
                           "void LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n"));
    ASSERT_NE(windowing_menubars[0], nullptr);
    EXPECT_EQ(windowing_menubars[0]->count, 1);
    EXPECT_EQ(windowing_menubars[0]->items[0].submenu, nullptr);
    EXPECT_EQ(windowing_menus[0], nullptr);
    EXPECT_EQ(play.stop(), "");
    C3DAPIBASE& R = Render;
    const int kept = R.NumberOfLights;
    R.NumberOfLights = 5000;
    PUSH_LIGHTS(nullptr);
    EXPECT_EQ(n_lights_save, LIGHTS_SAVE);
    POP_LIGHTS();
    EXPECT_EQ(R.NumberOfLights, LIGHTS_SAVE);
    R.NumberOfLights = kept;
}
