// Script dialogs shown in windows of their own, answered as a macro run answers them, and the
// handlers their messages run.
// The script reader names a member TEST, which is gtest's macro here.
#pragma push_macro("TEST")
#undef TEST
#include "script/fonction.h"
#pragma pop_macro("TEST")
#include "script/program.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_run.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/windowing.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "editor/macroanswers.h"
#include "gui/textctrl.h"
#include "platform/dialogs/dialogs.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> shown;

struct ScriptDialogs : testing::Test {
    std::string root;
    Program program;
    void SetUp() override {
        root = (fs::temp_directory_path() / ("scriptdialogs-" + std::to_string(getpid()))).string();
        fs::remove_all(root);
        fs::create_directories(root);
        MacroRunning = true;
        ClearMacroAnswers();
        shown.clear();
        POK_INFO = [](const char* t) { shown.emplace_back(t); };
        std::snprintf(current_path, sizeof current_path, "%s", root.c_str());
        MainFrame = 1;
        nevents = 0;
        InitTranslate();
    }
    void TearDown() override {
        MacroRunning = false;
        ClearMacroAnswers();
        for (bwDialog*& d : windowing_dialogs) d = nullptr;
        killDialogVar = nullptr;
        nevents = 0;
        fs::remove_all(root);
    }
    void touch(const std::string& relative) {
        fs::create_directories(fs::path(root + "/" + relative).parent_path());
        std::ofstream(root + "/" + relative) << "x";
    }
    void compile(const std::string& globalsAndFunctions) {
        const std::vector<std::string> m =
            CompileSceneScript(&program, globalsAndFunctions + "void OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n");
        ASSERT_TRUE(m.empty()) << m[0];
    }
    Fonction* function(const char* name) {
        for (Fonction* g = program.functions; g; g = g->next)
            if (g->builtinKind == 0 && g->name && std::strcmp(g->name, name) == 0) return g;
        return nullptr;
    }
    int global(const char* name) { return program.globals[program.FindGlobal(name)].intValue; }
};

}  // namespace

// A script dialog in its own window, answered as a macro run answers it: its items' controls,
// the values written back, one message per use, nested dialogs and a freed one.
TEST_F(ScriptDialogs, ScriptDialogMirrorsItemsAndSendsTheirMessages) {
    compile("int b;\nint s;\nint e;\nint c;\nint l;\nint f;\nint last;\n"
            "void onButton()\n{\nb = b + 1;\nlast = MESSAGE_ID;\n}\nvoid onSlider()\n{\ns = s + 1;\n}\n"
            "void onEdit()\n{\ne = e + 1;\n}\nvoid onCheck()\n{\nc = c + 1;\n}\nvoid onList()\n{\nl = l + 1;\n}\n"
            "void onFile()\n{\nf = f + 1;\n}\n");
    touch("pick/a.png");
    touch("pick/b.txt");
    touch("pick/sub/c.png");

    auto outer = std::make_unique<bwDialog>("Tool", 10, 10, 400, 400);
    DialogItem* p = outer->panel;
    bwStaticText label0(p, "first", {0, 0}, {100, 20});
    bwTextCtrl edit(p, 12, "start", {0, 20}, {100, 60});
    bwTextCtrl notes(p, 15, "many", {0, 90}, {100, 60}, 1);
    bwControl check(DIALOG_CHECK, p, 13, "Snap", {0, 160}, {100, 20});
    bwControl box(DIALOG_BOX, p, -1, "Group", {0, 180}, {100, 20});
    bwControl unused(4, p, -1, "", {0, 200}, {10, 10});
    bwControl wide(DIALOG_BUTTON, p, 10, "Apply", {0, 210}, {80, 20});
    bwSlider slider(p, 11, 0, 100, 5, {0, 240}, {100, 20});
    bwGauge gauge(p, 100, {0, 260}, {100, 20});
    bwListBox list(p, 14, {0, 280}, {100, 60});
    list.AddRow("one");
    list.AddRow("two");
    bwListBox marks(p, 16, {0, 340}, {100, 40}, true);
    marks.AddRow("x");
    marks.AddRow("y");
    bwStaticText label1(p, "second", {120, 0}, {100, 20});
    bwFileCtrl file(p, 20, {200, 20}, {200, 300});
    file.SetWildcard("Pictures|*.png");
    ASSERT_TRUE(file.SetDirectory((root + "/pick").c_str()));

    windowing_dialogs[0] = outer.get();
    outer->nativeSlot = 0;
    nevents = 0;
    const char* handlers[][2] = {{"10", "onButton"}, {"11", "onSlider"}, {"12", "onEdit"}, {"13", "onCheck"},
                                 {"14", "onList"},   {"16", "onList"},   {"20", "onFile"}, {"10", "onButton"}};
    for (auto& h : handlers) ASSERT_TRUE(AddWindowingEvent(0, std::atoi(h[0]), function(h[1])));
    // Another slot's handler of the same id never runs for this dialog.
    ASSERT_TRUE(AddWindowingEvent(1, 10, function("onSlider")));

    // An inner dialog the script opened, and a closed dialog it freed.
    auto* inner = new bwDialog("Inner", 0, 0, 200, 100);
    bwControl innerButton(DIALOG_BUTTON, inner->panel, 10, "Go", {0, 0}, {40, 60});
    windowing_dialogs[5] = inner;
    auto* freed = new bwDialog("Freed", 0, 0, 50, 50);
    freed->nativeSlot = 7;
    freed->closed = true;
    windowing_dialogs[7] = freed;

    // The answers: the outer dialog's first at its showing, then one a turn; the inner dialog is
    // shown at the first turn (it takes "#10" and closes at "cancel"), then the outer goes on.
    const std::vector<std::string> answers = {"#10",   "#10", "cancel", "#11=42", "#11=42", "#12=typed", "#13",
                                              "#14=1", "#16=1", "#20=" + root + "/pick/a.png", "apply"};
    for (const std::string& a : answers) QueueMacroAnswer(a);
    killDialogVar = freed;  // showing the inner dialog drops this mark...
    CreateDialogC(outer.get());
    EXPECT_EQ(offsetid, 0);
    EXPECT_EQ(MainFrame, 1);
    EXPECT_TRUE(OpenDialogs().empty());
    EXPECT_EQ(inner->nativeSlot, 5);
    EXPECT_TRUE(inner->closed);
    // ...so the freed dialog stays until the script marks it again.
    EXPECT_EQ(windowing_dialogs[7], freed);
    EXPECT_TRUE(outer->closed);  // no answer left: closed without a message

    EXPECT_EQ(global("b"), 4);  // "#10" outer, "#10" inner (slot 5: no handler), "apply" outer: 2 handlers each
    EXPECT_EQ(global("last"), 10);
    EXPECT_EQ(global("s"), 1);  // the second "#11=42" moves nothing
    EXPECT_EQ(slider.value, 42);
    EXPECT_EQ(global("e"), 1);
    EXPECT_STREQ(edit.edited, "typed");
    EXPECT_EQ(global("c"), 1);
    EXPECT_EQ(check.value, 1);
    EXPECT_EQ(global("l"), 1);  // the multi-selection list sends nothing
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(marks.selection[1], 1);
    EXPECT_EQ(global("f"), 1);
    EXPECT_EQ(std::string(file.path), root + "/pick/a.png");

    // A freed dialog, closed, is deleted by the loop of the dialog shown next.
    killDialogVar = freed;
    auto again = std::make_unique<bwDialog>("Again", 0, 0, 100, 100);
    bwControl idle(DIALOG_BUTTON, again->panel, 1, "Idle", {0, 0}, {40, 20});
    QueueMacroAnswer("#1");
    QueueMacroAnswer("cancel");
    windowing_dialogs[0] = again.get();
    again->nativeSlot = 0;
    CreateDialogC(again.get());
    EXPECT_EQ(windowing_dialogs[7], nullptr);
    EXPECT_EQ(killDialogVar, nullptr);
    delete inner;
}

// A module's script builds its dialogs with the windowing built-ins; the frame pass hands each
// new one to its own window (the answers of a macro run standing for the user). A handler opens
// a nested dialog, which frees itself; another deletes every dialog while its own is shown; the
// message box's Ok deletes it at once. Each deletion ends the window that showed it, and the
// deleted dialogs give their bitmaps' pool numbers back.
TEST_F(ScriptDialogs, ModuleDialogsMadeByTheScriptShowInTheirWindows) {
    // The module's own OPEN and LOOP (the fixture's compile leaves them empty).
    const std::vector<std::string> m = CompileSceneScript(
        &program,
        "int dlg;\nint inner;\nint check;\nint list;\nint checked;\nint applied;\nint closed;\nint listed;\n"
        "int frame;\nint box;\nint boxShown;\n"
        "void onCheck()\n{\nchecked = getCheckBoxState(dlg, check);\n}\n"
        "void onApply()\n{\napplied = applied + 1;\ninner = newDialog(\"Inner\", 0, 0, 200, 120);\n"
        "newButton(inner, 5, \"Close\", 10, 10, 80, 24);\nnewBitmap(inner, 10, 40, 32, 32);\n"
        "setEvent(inner, 5, \"onClose\");\n}\n"
        "void onClose()\n{\nclosed = closed + 1;\nfreeDialog(inner);\n}\n"
        "void onList()\n{\nlisted = getListItemSelected(dlg, list);\nfreeAllDialog();\n}\n"
        "void OPEN()\n{\ndlg = newDialog(\"Tool\", 10, 10, 300, 220);\nnewStaticText(dlg, \"Pick\", 10, 10, 100, 20);\n"
        "check = newCheckBox(dlg, 11, \"Snap\", 10, 40, 100, 20);\nnewButton(dlg, 10, \"Apply\", 10, 70, 80, 24);\n"
        "list = newListBox(dlg, 12, 0, 10, 100, 120, 60);\nsetListItem(dlg, list, \"one\");\n"
        "setListItem(dlg, list, \"two\");\nsetEvent(dlg, 11, \"onCheck\");\nsetEvent(dlg, 10, \"onApply\");\n"
        "setEvent(dlg, 12, \"onList\");\n}\n"
        "void LOOP()\n{\nframe = frame + 1;\nif (frame == 2)\n{\nbox = newMessageBox(\"Note\", \"Saved.\");\n}\n"
        "drawAndManageWindowing();\nboxShown = MessageBoxActive();\n}\nvoid CLOSE()\n{\n}\n");
    ASSERT_TRUE(m.empty()) << m[0];
    int module = 0;
    SCENEMODULE = reinterpret_cast<SecondaryScene*>(&module);  // only tested for null here
    SCRIPT_CREATE_DIALOG = CreateDialogC;
    SCRIPT_DIALOG_DELETED = ScriptDialogDeleted;
    Render.DrawingEnabled = 0;  // no device: the pass draws nothing
    program.ReInit();
    INIT_WINDOWING();
    program.openFunction->intExecute(nullptr, nullptr);
    ASSERT_NE(windowing_dialogs[0], nullptr);
    EXPECT_EQ(windowing_dialogs[0]->nativeSlot, -1);

    // The tool's window: the check box, Apply (the inner dialog shown one deeper, its Close
    // freeing it), then a list row whose handler deletes every dialog, its own included.
    for (const char* a : {"#11", "#10", "#5", "#12=1"}) QueueMacroAnswer(a);
    program.loopFunction->floatExecute(nullptr, nullptr);
    EXPECT_EQ(global("checked"), 1);
    EXPECT_EQ(global("applied"), 1);
    EXPECT_EQ(global("closed"), 1);
    EXPECT_EQ(global("listed"), 1);
    EXPECT_EQ(windowing_dialogs[0], nullptr);
    EXPECT_EQ(windowing_dialogs[1], nullptr);  // the freed inner dialog, deleted by the tool's loop
    EXPECT_EQ(BITMAP_VIEWER_TEXTURE_NT[BITMAP_POOL_FIRST], 0);  // its bitmap's number given back
    EXPECT_EQ(killDialogVar, nullptr);
    EXPECT_EQ(offsetid, 0);
    EXPECT_EQ(MainFrame, 1);
    EXPECT_TRUE(OpenDialogs().empty());

    // The message box's Ok: deleted by its own handler while its window shows it.
    QueueMacroAnswer("#6666667");
    program.loopFunction->floatExecute(nullptr, nullptr);
    EXPECT_EQ(global("box"), 0);
    EXPECT_EQ(global("boxShown"), 0);
    EXPECT_EQ(DLG_MESSAGEBOX, -1);
    EXPECT_EQ(windowing_dialogs[0], nullptr);
    EXPECT_EQ(offsetid, 0);
    EXPECT_TRUE(OpenDialogs().empty());

    FREE_WINDOWING();
    Render.DrawingEnabled = 1;
    SCENEMODULE = nullptr;
    SCRIPT_CREATE_DIALOG = nullptr;
    SCRIPT_DIALOG_DELETED = nullptr;
}

// The controls a script dialog's items become, and what update shows.
TEST_F(ScriptDialogs, ScriptDialogControlsFollowTheItems) {
    bwDialog d("Look", 0, 0, 300, 300);
    DialogItem* p = d.panel;
    bwStaticText a(p, "a", {0, 0}, {50, 20});
    bwStaticText b(p, "b", {0, 20}, {50, 20});
    bwTextCtrl single(p, 1, "one line", {0, 40}, {80, 70});
    bwTextCtrl multi(p, 2, "lines", {0, 120}, {80, 70}, 1);
    bwControl four(4, p, -1, "", {0, 200}, {10, 10});
    bwGauge gauge(p, 10, {0, 210}, {50, 10});
    bwControl button(DIALOG_BUTTON, p, 3, "Tall", {0, 220}, {20, 60});
    std::vector<unsigned char> pixels(2 * 2 * 4, 10);
    bwImage picture;
    picture.w = picture.h = 2;
    picture.pixels = pixels.data();
    bwBitmapButton bitmap(p, &picture, -1, {100, 0}, {64, 64});
    AppDialogs app;
    app.run(&d);
    struct Want {
        int item, kind, num, h;
    } wants[] = {{0, DIALOG_TEXT_KIND, 0, 20}, {1, DIALOG_TEXT_KIND, 1, 20}, {2, DIALOG_EDIT, 2, 24},
                 {3, DIALOG_EDIT, 3, 70},      {6, DIALOG_BUTTON, 0, 60}};
    for (const Want& w : wants) {
        ASSERT_NE(app.mirror[w.item], nullptr) << w.item;
        EXPECT_EQ(app.mirror[w.item]->kind, w.kind) << w.item;
        EXPECT_EQ(app.num[w.item], w.num) << w.item;
        EXPECT_EQ(app.mirror[w.item]->h, w.h) << w.item;
    }
    EXPECT_EQ(app.mirror[4], nullptr);  // kind 4 and the gauge: gaps
    EXPECT_EQ(app.mirror[5], nullptr);
    EXPECT_STREQ(static_cast<bwTextCtrl*>(app.mirror[2])->edited, "one line");
    // The picture, opaque, at its own size (never read past its end).
    EXPECT_EQ(app.picture.width, 2);
    ASSERT_EQ(app.picture.pixels.size(), 16u);
    EXPECT_EQ(app.picture.pixels[3], 255);
    EXPECT_EQ(app.picture.pixels[0], 10);
    // One label changed: its own control shows it, the other keeps its text.
    b.SetText("changed");
    b.dirty = true;
    app.update();
    EXPECT_STREQ(app.mirror[1]->text, "changed");
    EXPECT_STREQ(app.mirror[0]->text, "a");
    EXPECT_FALSE(b.dirty);
    app.stop();

    // 65 labels: 64 shown, said once.
    bwDialog crowded("Crowded", 0, 0, 300, 300);
    std::vector<std::unique_ptr<bwStaticText>> labels;
    for (int i = 0; i < 65; i++) labels.push_back(std::make_unique<bwStaticText>(crowded.panel, "x", bwPoint{0, i}, bwSize{5, 5}));
    AppDialogs full;
    full.run(&crowded);
    EXPECT_EQ(full.ntexts, APPDIALOGS_CONTROLS);
    EXPECT_EQ(full.mirror[64], nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("the rest are not shown"), std::string::npos);
    full.stop();
}

// The registry of script handlers: the same owner and id twice both run, in order; a handler
// that is not there is skipped.
TEST_F(ScriptDialogs, MessagesFromDialogsRunEveryMatchingHandler) {
    compile("int n;\nint id;\nvoid h()\n{\nn = n * 10 + 1;\nid = MESSAGE_ID;\n}\nvoid g()\n{\nn = n * 10 + 2;\n}\n");
    nevents = 0;
    AddWindowingEvent(3, 7, function("h"));
    AddWindowingEvent(3, 8, function("g"));
    AddWindowingEvent(3, 7, nullptr);
    AddWindowingEvent(3, 7, function("g"));
    EXPECT_EQ(ProcessMessageFromDialog(3, 7), 4);
    EXPECT_EQ(global("n"), 12);
    EXPECT_EQ(global("id"), 7);
    EXPECT_EQ(ProcessMessageFromDialog(4, 7), 4);  // another dialog: nothing runs
    EXPECT_EQ(global("n"), 12);
    while (AddWindowingEvent(0, 0, nullptr)) {
    }
    EXPECT_EQ(nevents, WINDOWING_EVENTS);
}
