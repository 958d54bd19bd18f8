// The dialog layer without a window: the browser model over a temporary tree, the bridges and
// their controllers answered as a macro run answers them, the export formats, the registry and
// helpers, the message, progress and tooltip windows.
#include "platform/dialogs/dialogs.h"

#include "core/files.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/version.h"
#include "editor/tool_sculpt.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "scriptlib/script_meshes.h"
#include "editor/init.h"
#include "editor/macrolog.h"
#include "editor/modules.h"
#include "editor/options.h"
#include "editor/scenefilecommands.h"
#include "gui/textctrl.h"
#include "editor/macroanswers.h"
#include "editor/meshediting.h"
#include "image/image.h"
#include "io/exportfile.h"
#include "io/import.h"
#include "io/textureload.h"
#include "mesh/object3d.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "platform/shell/events.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> messages;

struct Dialogs : testing::Test {
    std::string root;
    std::string savedHome;
    void SetUp() override {
        static bool hooked = false;
        if (!hooked) DialogHooks();
        hooked = true;
        root = (fs::temp_directory_path() / ("dialogs-" + std::to_string(getpid()))).string();
        fs::remove_all(root);
        fs::create_directories(root);
        MacroRunning = true;
        ClearMacroAnswers();
        messages.clear();
        POK_INFO = [](const char* t) { messages.emplace_back(t); };
        command_act = -1;
        command_str[0] = 0;
        finish_loadsave = 0;
        std::snprintf(current_path, sizeof current_path, "%s", root.c_str());
        MainFrame = 1;
        const char* h = std::getenv("HOME");
        savedHome = h ? h : "";
    }
    void TearDown() override {
        MacroRunning = false;
        DialogsKeepOpen = false;
        ClearMacroAnswers();
        setenv("HOME", savedHome.c_str(), 1);
        fs::remove_all(root);
    }
    void touch(const std::string& relative) {
        fs::create_directories(fs::path(root + "/" + relative).parent_path());
        std::ofstream(root + "/" + relative) << "x";
    }
    std::vector<std::string> titles(const std::string& folder, const std::vector<std::string>& ext) {
        FileSystemNode n = NodeOnPath(folder);
        std::vector<std::string> out;
        for (const FileSystemNode& c : NodeChildren(n, ext)) out.push_back(NodeTitle(c) + (c.folder ? "/" : ""));
        return out;
    }
};

TEST_F(Dialogs, BrowserListsFiltersAndSortsTheTree) {
    for (const char* f : {"file9.png", "file10.png", "FILE2.PNG", ".hidden.png", "notes.txt", "plain", "walk.dataanim",
                          "Sub/inner.png", ".secret/x.png", "b.Png", "ab.png", "Ab.png"})
        touch(f);
    struct Case {
        std::vector<std::string> ext;
        std::vector<std::string> want;
    } cases[] = {
        // Hidden entries absent; "PNG" and "Png" match "png"; numbers in their order; the
        // folder among the files by name; names equal but for case by their exact text.
        {{"png"}, {"Ab.png", "ab.png", "b.Png", "FILE2.PNG", "file9.png", "file10.png", "Sub/"}},
        // An empty filter lists folders only.
        {{}, {"Sub/"}},
        // A file without extension needs an empty entry.
        {{""}, {"plain", "Sub/"}},
        {{"TXT", ""}, {"notes.txt", "plain", "Sub/"}},
        // A DATAANIM file is shown without its extension.
        {{"dataanim"}, {"Sub/", "walk"}},
    };
    for (const Case& c : cases) EXPECT_EQ(titles(root, c.ext), c.want) << c.ext.size();
}

TEST_F(Dialogs, BrowserHomeColumnAndCache) {
    touch("home/docs/a.zor");
    setenv("HOME", (root + "/home").c_str(), 1);
    FileSystemNode home = NodeOnPath(root + "/home");
    EXPECT_TRUE(home.home);
    EXPECT_TRUE(home.volume);
    EXPECT_EQ(NodeTitle(home), "Home");
    EXPECT_EQ(NodeIcon(home), ICONHOME);
    // The home column: volumes (the mount table's file systems) first, then its folders.
    const std::vector<FileSystemNode>& first = NodeChildren(home, {"zor"});
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back().name, "docs");
    for (const FileSystemNode& c : first) EXPECT_NE(c.path, home.path);
    // A listed child's own listing survives a new listing of its parent.
    FileSystemNode& docs = home.cache.back();
    ASSERT_EQ(NodeChildren(docs, {"zor"}).size(), 1u);
    InvalidateChildren(home);
    EXPECT_TRUE(home.cache.back().dirty);
    NodeChildren(home, {"zor"});
    EXPECT_TRUE(home.cache.back().listed);
    EXPECT_EQ(home.cache.back().cache.size(), 1u);
    struct Icon {
        const char* name;
        BrowserIcon icon;
    } icons[] = {{"a.zor", ICONZOR}, {"a.ZORVR", ICONZORVR}, {"b.fbx", ICON3D}, {"c.wav", ICONSOUND},
                 {"d.jp2", ICONPIC}, {"e.xyz", ICONFICHIERS}, {"f.X", ICONTEXT}, {"g.dataanim", ICONVIDEO}};
    for (const Icon& i : icons) {
        FileSystemNode n;
        n.name = i.name;
        EXPECT_EQ(NodeIcon(n), i.icon) << i.name;
    }
}

TEST_F(Dialogs, MountTableLeavesPseudoFileSystemsOut) {
    fs::create_directories(root + "/disk two");
    std::ofstream(root + "/mounts") << "proc /proc proc rw 0 0\n"
                                    << "tmpfs /tmp tmpfs rw 0 0\n"
                                    << "/dev/sdb1 " << root << "/disk\\040two ext4 rw 0 0\n"
                                    << "/dev/sda1 / ext4 rw 0 0\n"
                                    << "sysfs /sys sysfs rw 0 0\n";
    EXPECT_EQ(MountedVolumes((root + "/mounts").c_str()), std::vector<std::string>{root + "/disk two"});
}

// The generic browsers, answered by the queued texts as their buttons would be.
TEST_F(Dialogs, GenericBrowsersAnswerTheWaitingCaller) {
    touch("walk.anim");
    touch("pose%1.xml");
    struct Case {
        void (**bridge)();
        const char* answer;
        int finish;
        const char* loaded;  // filename_load or filename_save afterwards ("" unchanged)
        bool save;
    } cases[] = {
        {&LoadANIMC, "cancel", -1, "", false},
        {&LoadANIMC, "@/walk.anim", 1, "@/walk.anim", false},
        // OK with nothing double-clicked answers -1.
        {&LoadANIMC, "ok", -1, "", false},
        // A '%' is copied unchanged.
        {&LoadTREEC, "@/pose%1.xml", 1, "@/pose%1.xml", false},
        {&SaveANIMC, "@/new.anim", 1, "@/new.anim", true},
        // Over an existing file: the question answered no, then yes.
        {&SaveTREEC, "!@/pose%1.xml", -1, "", true},
        {&SaveTREEC, "+@/pose%1.xml", 1, "@/pose%1.xml", true},
    };
    for (const Case& c : cases) {
        auto expand = [&](std::string s) {
            const size_t at = s.find('@');
            if (at != std::string::npos) s.replace(at, 1, root);
            return s;
        };
        filename_load[0] = filename_save[0] = 0;
        QueueMacroAnswer(expand(c.answer));
        (*c.bridge)();
        EXPECT_EQ(finish_loadsave, c.finish) << c.answer;
        if (c.finish > 0) {
            EXPECT_EQ(std::string(c.save ? filename_save : filename_load), expand(c.loaded)) << c.answer;
        }
        EXPECT_EQ(MainFrame, 1) << c.answer;
        EXPECT_TRUE(OpenDialogs().empty()) << c.answer;
    }
}

TEST_F(Dialogs, BrowserBridgesSetTheirFilterAndFolders) {
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s/user", root.c_str());
    struct Case {
        void (**bridge)();
        std::vector<std::string> ext;
        std::string start;
        const char* saveExt;
    } cases[] = {
        {&LoadANIMC, {"anim"}, root, nullptr},
        {&SaveANIMC, {"anim"}, root, "anim"},
        {&LoadTREEC, {"xml", "xanm"}, root, nullptr},
        {&SaveTREEC, {"xml"}, root, "xml"},
        {&LoadTREEDAC, {"dataanim"}, root + "/user/Mixamo", nullptr},
        {&SaveTREEDAC, {"dataanim"}, root + "/user/Mixamo", "dataanim"},
    };
    for (const Case& c : cases) {
        // No answer: the dialog is cancelled, and the folder the browser kept comes back.
        (*c.bridge)();
        EXPECT_EQ(BrowserExtensions(), c.ext);
        EXPECT_EQ(std::string(urlstart), c.start);
        // The Mixamo browsers open there but keep the scene folder for a Cancel.
        EXPECT_EQ(std::string(tmp_current_path), root);
        EXPECT_EQ(std::string(current_path), root);
        if (c.saveExt) {
            EXPECT_STREQ(str_extension_save, c.saveExt);
        }
        EXPECT_EQ(finish_loadsave, -1);
    }
    // A second opening refills the filter and the start folder.
    MacroRunning = false;
    DialogsKeepOpen = true;
    LoadTREEC();
    std::snprintf(current_path, sizeof current_path, "%s/elsewhere", root.c_str());
    LoadANIMC();
    EXPECT_EQ(BrowserExtensions(), std::vector<std::string>{"anim"});
    EXPECT_EQ(std::string(urlstart), root + "/elsewhere");
    ASSERT_EQ(OpenDialogs().size(), 1u);
    EXPECT_EQ(MainFrame, 0);
    OpenDialogs().back()->Act("doForget");
    EXPECT_EQ(finish_loadsave, -1);
    EXPECT_EQ(MainFrame, 1);
    DialogsKeepOpen = false;
    // The recent files changed: the browsers open at the scene folder again.
    std::snprintf(current_path, sizeof current_path, "%s/recent", root.c_str());
    UpdateDirectoryC();
    EXPECT_EQ(std::string(urlstart), root + "/recent");
}

TEST_F(Dialogs, SceneDialogsPostTheirActions) {
    touch("scene.zor");
    touch("room.zorvr");
    // Load: a double-clicked file and OK post 41 with its path; Cancel posts nothing.
    QueueMacroAnswer(root + "/scene.zor");
    LoadC();
    EXPECT_EQ(command_act, 41);
    EXPECT_EQ(std::string(command_str), root + "/scene.zor");
    command_act = -1;
    QueueMacroAnswer("cancel");
    LoadC();
    EXPECT_EQ(command_act, -1);
    QueueMacroAnswer("ok");
    LoadC();
    EXPECT_EQ(command_act, -1);
    // Save: "scene" names the existing scene.zor: the question, cancelled, leaves command_act
    // and the typed path in command_str; "other" saves at once; "+room.zorvr" overwrites.
    struct Case {
        std::string answer, after;
        int act;
        std::string str;
    } cases[] = {
        {root + "/scene", "cancel", -1, root + "/scene"},
        {root + "/scene", "ok", 46, root + "/scene"},
        {root + "/other", "", 46, root + "/other"},
        {"+" + root + "/room.zorvr", "", 46, root + "/room.zorvr"},
        {"cancel", "", -1, ""},
    };
    for (const Case& c : cases) {
        command_act = -1;
        command_str[0] = 0;
        QueueMacroAnswer(c.answer);
        if (!c.after.empty()) QueueMacroAnswer(c.after);
        SaveC();
        EXPECT_EQ(command_act, c.act) << c.answer << " " << c.after;
        EXPECT_EQ(std::string(command_str), c.str) << c.answer;
        EXPECT_TRUE(OpenDialogs().empty());
        EXPECT_EQ(MainFrame, 1);
    }
    // New scene: OK posts 42.
    command_act = -1;
    QueueMacroAnswer("ok");
    NewC();
    EXPECT_EQ(command_act, 42);
}

TEST_F(Dialogs, APathThatDoesNotFitIsRefusedNotCut) {
    const std::string longPath = root + "/" + std::string(1100, 'a') + ".anim";
    QueueMacroAnswer(longPath);
    LoadANIMC();
    EXPECT_EQ(finish_loadsave, -1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("too long"), std::string::npos);
    // The scene load's command_str likewise.
    QueueMacroAnswer(longPath);
    LoadC();
    EXPECT_EQ(command_act, -1);
}

TEST_F(Dialogs, ExportFormatsOfTheBrowsers) {
    struct Case {
        int index;
        void (*bridge)();
        const char* outlet;
        const char* ext;
        const char* title;
    } cases[] = {
        {33, Export2C, "export2", "ply", ".PLY Point Cloud Export"},
        {13, Export2C, "export2", "", "Mapping Export"},
        {20, Export2C, "export2", "png", "Color Stereo Export"},
        {21, Export2C, "export2", "png", "Color Stereo Export"},
        {34, Export2C, "export2", "obj", ".OBJ Export with materials"},
        {2, Export1C, "export1", "3ds", ".3DS Export"},
        // No row: the previous extension and title stay.
        {8, Export0C, "export0", "3ds", ".3DS Export"},
        {35, Export0C, "export0", "3ds", ".3DS Export"},
    };
    MacroRunning = false;
    DialogsKeepOpen = true;
    for (const Case& c : cases) {
        export_file_format = c.index;
        c.bridge();
        EXPECT_EQ(nExtBrowser, 1);
        EXPECT_STREQ(ExtBrowser[0], c.ext) << c.index;
        EXPECT_STREQ(title_export_window, c.title) << c.index;
        ASSERT_FALSE(OpenDialogs().empty());
        DialogController* d = OpenDialogs().back();
        EXPECT_EQ(d->outlet, c.outlet);
        EXPECT_STREQ(d->dialog.text, c.title);
        EXPECT_EQ(d->Text("FileName"), "") << c.index;
        EXPECT_EQ(std::string(urlstart), root);
        d->Act("doForget");
    }
    // A name typed: action 47; over an existing file the question posts 47 on OK.
    DialogsKeepOpen = false;
    MacroRunning = true;
    export_file_format = 32;
    touch("mesh.ply");
    QueueMacroAnswer(root + "/mesh");
    QueueMacroAnswer("ok");
    Export2C();
    EXPECT_EQ(command_act, 47);
    EXPECT_EQ(overwrite_param, 47);
    command_act = -1;
    QueueMacroAnswer(root + "/fresh");
    Export2C();
    EXPECT_EQ(command_act, 47);
    EXPECT_EQ(std::string(command_str), root + "/fresh");
}

TEST_F(Dialogs, RegistryAndHelpers) {
    bwDialog a("a", 0, 0, 10, 10), b("b", 0, 0, 10, 10), c("c", 0, 0, 10, 10);
    nDIALOGS = 0;
    EXPECT_TRUE(DIALOG_Register(&a));
    EXPECT_TRUE(DIALOG_Register(&b));
    EXPECT_TRUE(DIALOG_Register(&a));
    DIALOG_Unregister(&a);  // the later entry only
    EXPECT_EQ(nDIALOGS, 2);
    EXPECT_EQ(DIALOGS[0], &a);
    EXPECT_EQ(DIALOGS[1], &b);
    EXPECT_TRUE(DIALOG_Is(&a));
    DIALOG_Unregister(&c);  // not registered: nothing
    EXPECT_EQ(nDIALOGS, 2);
    EXPECT_FALSE(DIALOG_Is(&c));
    while (nDIALOGS < DIALOGS_MAX) EXPECT_TRUE(DIALOG_Register(&c));
    EXPECT_FALSE(DIALOG_Register(&c));  // the 33rd
    EXPECT_EQ(nDIALOGS, DIALOGS_MAX);
    nDIALOGS = 0;

    struct Path {
        std::string in, out;
        bool fits;
    } paths[] = {
        {"C:\\scenes\\room\\a.zor", "C:/scenes/room/a.zor", true},
        {"/plain/path", "/plain/path", true},
        {std::string(4095, '\\'), std::string(4095, '/'), true},
        {std::string(4096, 'x'), "", false},
    };
    for (const Path& p : paths) {
        char* r = clean_directory_string(p.in.c_str());
        ASSERT_EQ(r != nullptr, p.fits) << p.in.size();
        if (r) {
            EXPECT_EQ(std::string(r), p.out);
        }
    }
    char* first = clean_directory_string("a\\b");
    clean_directory_string("c\\d");
    EXPECT_STREQ(first, "c/d");  // the second call overwrites the first's result

    unsigned char px[8] = {192, 192, 192, 255, 192, 192, 191, 0};
    unsigned char* out = GrayToAlpha(px, 2, 1);
    ASSERT_NE(out, nullptr);
    const unsigned char want[8] = {128, 128, 128, 0, 128, 128, 128, 255};
    EXPECT_EQ(std::vector<unsigned char>(out, out + 8), std::vector<unsigned char>(want, want + 8));
    EXPECT_EQ(px[3], 0);
    EXPECT_EQ(px[7], 255);
    std::free(out);
    EXPECT_EQ(GrayToAlpha(px, 0, 1), nullptr);
    EXPECT_EQ(GrayToAlpha(px, 1 << 30, 1 << 30), nullptr);  // no allocation that large

    bwDialog d("f", 0, 0, 100, 100);
    bwTextCtrl field(d.panel, 1, "", {0, 0}, {10, 10});
    struct Read {
        const char* text;
        int i;
        float f;
    } reads[] = {{"42", 42, 42}, {"-3.5x", -3, -3.5f}, {"abc", 0, 0}, {"", 0, 0}, {" 7", 7, 7}};
    for (const Read& r : reads) {
        field.SetValue(r.text);
        EXPECT_EQ(getIntFromTextField(&field), r.i) << r.text;
        EXPECT_FLOAT_EQ(getFloatFromTextField(&field), r.f) << r.text;
    }
}

TEST_F(Dialogs, ProgressWindowsAndTooltips) {
    // Plain mode: the bar at the value's integer part of 100, the title the caption.
    InitProgressBarC();
    SetProgressBarC("Saving...", 0.257f);
    EXPECT_EQ(Windows.progressBar, 25);
    EXPECT_EQ(Windows.progressTitle, "Saving...");
    SetProgressBarC("Saving...", 1.2f);
    EXPECT_EQ(Windows.progressBar, 120);
    CloseProgressBarC();
    EXPECT_FALSE(Windows.progressShown);
    // Scene-load mode: a text under two characters leaves the status.
    InitProgressBarZOR((root + "/scene.zor").c_str());
    EXPECT_TRUE(loadzorprogress);
    EXPECT_EQ(std::string(zorfname), root + "/scene.zor");
    SetProgressBarC("Textures", 0.1f);
    SetProgressBarC("x", 0.5f);
    EXPECT_EQ(Windows.progressLoadBar, 50);
    EXPECT_EQ(Windows.progressLoadStatus, "Textures");
    SetNameProgressBar("Lights");
    SetValueProgressBarFast(0.99f);
    EXPECT_EQ(Windows.progressLoadBar, 99);
    SetValueProgressBarFast(0.995f);
    EXPECT_EQ(Windows.progressLoadStatus, "Lights");
    CloseProgressBarC();
    EXPECT_FALSE(Windows.progressLoadShown);
    // A path longer than zorfname opens the window without a preview.
    InitProgressBarLoadC(std::string(5000, 'p').c_str());
    EXPECT_STREQ(zorfname, "");
    CloseProgressBarC();
    // The editor's window: caption kept for the values; an empty caption stays empty.
    BaseInitProgressBar("Work");
    BaseSetValueProgressBar(0.3f);
    EXPECT_EQ(Windows.progressBar, 30);
    EXPECT_EQ(Windows.progressTitle, "Work");
    BaseEndProgressBar();
    BaseInitProgressBar("");
    BaseSetValueProgressBar(0.3f);
    EXPECT_EQ(Windows.progressBar, 30);
    EXPECT_EQ(Windows.progressTitle, "");
    BaseEndProgressBar();
    EXPECT_FALSE(Windows.progressShown);
    // A caption longer than ssi is cut to its 255 characters.
    BaseInitProgressBar(std::string(300, 'c').c_str());
    EXPECT_EQ(std::strlen(ssi), 255u);
    BaseEndProgressBar();

    // Tooltips: none while a key is held, except through ToolTipC2; the removal only hides.
    KillToolTipC();
    EXPECT_EQ(TOOLTIP, 0);
    MyUI.keys[65] = 1;
    ToolTipC("HELD");
    EXPECT_EQ(TOOLTIP, 0);
    EXPECT_FALSE(Windows.tooltipShown);
    ToolTipC2("ANYWAY");
    EXPECT_EQ(TOOLTIP, 1);
    EXPECT_EQ(ToolTipShown, "ANYWAY");
    MyUI.keys[65] = 0;
    ToolTipC("");
    EXPECT_TRUE(Windows.tooltipShown);
    KillToolTipC();
    EXPECT_EQ(TOOLTIP, 0);
    EXPECT_FALSE(Windows.tooltipShown);
    EXPECT_EQ(ToolTipShown, "");

    // The message window: a second message replaces the first.
    DialogInfos("first");
    DialogInfos("second");
    EXPECT_TRUE(Windows.infosShown);
    EXPECT_EQ(Windows.infos, "second");
}

TEST_F(Dialogs, CalculationBarsRedrawOnGrowth) {
    struct Step {
        int bar;
        float value;
        bool redraw;
    } steps[] = {
        {1, 0.06f, true},  // after CalculateC, the first value above 0.05
        {1, 0.2f, true},  {1, 0.24f, false}, {1, 0.26f, true}, {1, 0.1f, false},
        {1, 0.98f, true}, {1, 0.98f, true},  {2, 0.04f, false}, {3, 0.5f, true},
    };
    // Shown as a user sees it (answered at once, a macro's unanswered window would close).
    MacroRunning = false;
    DialogsKeepOpen = true;
    CalculateC();
    EXPECT_EQ(MainFrame, 0);
    for (const Step& s : steps) {
        const int before = CalculateRedraws;
        (s.bar == 1 ? SetProgressBar1C : s.bar == 2 ? SetProgressBar2C : SetProgressBar3C)(s.value);
        EXPECT_EQ(CalculateRedraws - before, s.redraw ? 1 : 0) << s.bar << " " << s.value;
    }
    EXPECT_FLOAT_EQ(oldpg1, 0.98f);
    if (DialogController* c = FindController("calculate")) c->Close();
    ViewFocusC();
}

TEST_F(Dialogs, ADialogNotBuiltYetIsCancelled) {
    QueueMacroAnswer("2 3");
    QueueMacroAnswer(root + "/walk.anim");
    // A row whose outlet has no controller: it takes its answer; nothing opens.
    static int cancels = 0;
    const OneWindowDialog unbuilt{"UnbuiltC", "unbuilt", "set", nullptr, nullptr, nullptr, [] { cancels++; }};
    OpenOneWindowDialog(unbuilt, 0);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(OpenDialogs().empty());
    EXPECT_EQ(MainFrame, 1);
    LoadANIMC();  // the next answer is the browser's
    EXPECT_EQ(finish_loadsave, 1);
}

// Each one-window bridge, called by its name: without its controller it is cancelled (its
// queued answer used up, the frame kept, a waiting caller answered as by the dialog's Cancel,
// the row's globals set all the same); with a controller under its outlet it shows it in front,
// after the message it sends first with its number, and the Cancel gives the frame back.
TEST_F(Dialogs, OneWindowBridgesOpenTheirControllerOrAreCancelled) {
    enum Wait { None, Revenant, Revenant1, Value, Land, FallOff };
    struct Case {
        const char* bridge;
        void (*call)();
        const char* outlet;
        const char* message;
        Wait wait;
    } cases[] = {
        {"FactorParamC", [] { FactorParamC(); }, "factor", "set", None},
        {"QuickSetOfScriptC", [] { QuickSetOfScriptC(); }, "quickset", nullptr, None},
        {"GenerateHazardMorphC", [] { GenerateHazardMorphC(); }, "gen", nullptr, None},
        {"MetaC", [] { MetaC(); }, "meta", nullptr, None},
        {"EquationC", [] { EquationC(); }, "equation", nullptr, None},
        {"SprayC", [] { SprayC(); }, "spray", nullptr, None},
        {"SetColorC", [] { SetColorC(3); }, "color", "setParam:", None},
        {"DimensionsC", [] { DimensionsC(); }, "dim", "run", None},
        {"ObjCooRotC", [] { ObjCooRotC(); }, "coorot", "run", None},
        {"ScalingXYZC", [] { ScalingXYZC(); }, "scalingxyz", nullptr, None},
        {"ScalingMappingC", [] { ScalingMappingC(); }, "scalingmapping", nullptr, None},
        {"DisplaceC", [] { DisplaceC(); }, "displace", nullptr, None},
        {"WarpC", [] { WarpC(); }, "warp", nullptr, None},
        {"FractalC", [] { FractalC(); }, "fractal", nullptr, None},
        {"Cutting3X3C", [] { Cutting3X3C(); }, "cut", "set", None},
        {"ParamsValueDLC", [] { ParamsValueDLC(); }, "falloff", "run", FallOff},
        {"PopulatedC", [] { PopulatedC(); }, "populated", nullptr, None},
        {"PMeshesC", [] { PMeshesC(); }, "pmeshes", nullptr, None},
        {"GreenC", [] { GreenC(); }, "green", nullptr, None},
        {"PlumeC", [] { PlumeC(); }, "fur", "set", None},
        {"ProceduralC", [] { ProceduralC(); }, "procs", nullptr, None},
        {"LandC", [] { LandC(); }, "land", nullptr, Land},
        {"WalkPosesC", [] { WalkPosesC(); }, "walk", "set", None},
        {"GenHighlightC", [] { GenHighlightC(); }, "high", nullptr, Revenant},
        {"ScaleC", [] { ScaleC(); }, "scale", "set", Value},
        {"AnimInvertC", [] { AnimInvertC(); }, "anim", nullptr, None},
        {"SculptValidateC", [] { SculptValidateC(); }, "sculpt", nullptr, Revenant1},
        {"GeneratedC", [] { GeneratedC(); }, "generated", "set", Revenant1},
        {"LenghtC", [] { LenghtC(); }, "len", "set", Value},
        {"TessRoundC", [] { TessRoundC(); }, "tessround", nullptr, None},
        {"TessBumpC", [] { TessBumpC(); }, "tessbump", nullptr, None},
        {"GridC", [] { GridC(); }, "grid", nullptr, None},
        {"ShapedC", [] { ShapedC(); }, "shaped", nullptr, None},
        {"CloudsC", [] { CloudsC(); }, "clouds", nullptr, Revenant},
    };
    ASSERT_EQ(OneWindowDialogs().size(), std::size(cases));  // no row the cases miss
    static std::vector<std::string> sent;
    struct Probe : DialogController {
        explicit Probe(const Case& c) : DialogController(c.outlet, c.bridge, 200, 80) {
            if (c.message)
                Button("Set", c.message, [this] {
                    sent.push_back(std::string(shown ? "shown " : "before ") + std::to_string(argument));
                }, 8, 8, 60, 24);
            Button("Cancel", "doForget", [this] { End(); }, 80, 8, 60, 24);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bridge);
        // A built controller: shown in front, its Cancel closes it and gives the frame back.
        if (DialogController* real = FindController(c.outlet)) {
            MacroRunning = false;
            DialogsKeepOpen = true;
            c.call();
            ASSERT_FALSE(OpenDialogs().empty());
            EXPECT_EQ(OpenDialogs().back(), real);
            EXPECT_EQ(MainFrame, 0);
            real->Act(real->cancelAction);
            if (c.outlet == std::string("sculpt")) EndSculpt();  // its Cancel started the tool
            EXPECT_TRUE(OpenDialogs().empty());
            EXPECT_EQ(MainFrame, 1);
            MacroRunning = true;
            DialogsKeepOpen = false;
            continue;
        }
        RETURNOFTHEREVENANT = 0;
        choice_value = 5;
        LandDialog = ParamsValueDialog = 1;
        InfosRaw_raw = (unsigned char*)std::malloc(4);
        ClearMacroAnswers();
        QueueMacroAnswer("ok");
        QueueMacroAnswer("next");
        c.call();
        EXPECT_TRUE(OpenDialogs().empty());
        EXPECT_EQ(MainFrame, 1);
        std::string left;
        EXPECT_TRUE(TakeMacroAnswer(&left));
        EXPECT_EQ(left, "next");  // the bridge took its own answer only
        EXPECT_EQ(RETURNOFTHEREVENANT, c.wait == Revenant || c.wait == Value ? 2 : c.wait == Revenant1 ? 1 : 0);
        EXPECT_EQ(choice_value, c.wait == Value ? -1.0f : 5.0f);
        EXPECT_EQ(LandDialog, c.wait == Land ? 0 : 1);
        EXPECT_EQ(ParamsValueDialog, c.wait == FallOff ? 0 : 1);
        EXPECT_EQ(InfosRaw_raw == nullptr, c.wait == Land);  // the landscape starts without a height image
        std::free(InfosRaw_raw);
        InfosRaw_raw = nullptr;

        RegisterController(std::make_unique<Probe>(c));
        DialogController* probe = FindController(c.outlet);
        MacroRunning = false;
        DialogsKeepOpen = true;  // the test answers as the user
        sent.clear();
        c.call();
        ASSERT_FALSE(OpenDialogs().empty());
        EXPECT_EQ(OpenDialogs().back(), probe);
        EXPECT_EQ(MainFrame, 0);
        EXPECT_EQ(sent, c.message ? std::vector<std::string>{c.outlet == std::string("color") ? "before 3" : "before 0"}
                                  : std::vector<std::string>{});
        probe->Act("doForget");
        EXPECT_TRUE(OpenDialogs().empty());
        EXPECT_EQ(MainFrame, 1);
        UnregisterController(c.outlet);
        EXPECT_EQ(FindController(c.outlet), nullptr);
        MacroRunning = true;
        DialogsKeepOpen = false;
    }
    RETURNOFTHEREVENANT = 0;
    LandDialog = ParamsValueDialog = 0;
    choice_value = 0;
}

// The scattering bridges choose their dialog by the bank: the grass dialog without one.
TEST_F(Dialogs, ScatteringBridgesChooseTheirDialog) {
    static std::vector<std::string> presented;
    presented.clear();
    struct Shown : DialogController {
        explicit Shown(const char* name) : DialogController(name, name, 100, 50) {}
        void Answer(const DialogAnswer&) override {
            presented.push_back(outlet);
            End();
        }
    };
    for (const char* o : {"imp", "impbank", "impbankS"}) RegisterController(std::make_unique<Shown>(o));
    struct Case {
        int bank;
        void (*bridge)();
        const char* outlet;
    } cases[] = {{-1, MeshImpC, "imp"}, {0, MeshImpC, "impbank"}, {3, MeshImpSC, "impbankS"}, {-1, MeshImpSC, "imp"}};
    for (const Case& c : cases) {
        presented.clear();
        CG_BANK = c.bank;
        c.bridge();
        ASSERT_EQ(presented.size(), 1u) << c.outlet;
        EXPECT_EQ(presented[0], c.outlet);
        EXPECT_EQ(MainFrame, 1);
    }
    CG_BANK = -1;
    DialogHooks();  // the real dialogs again for the tests that follow
}

// The import browsers over real models (assimp's OBJ files), a zip archive and a scene file.
TEST_F(Dialogs, ImportBrowsersBringTheChosenObjects) {
    const std::string models = "/usr/share/assimp/models/OBJ/";
    for (const char* f : {"box.obj", "cube_usemtl.obj", "cube_usemtl.mtl"}) fs::copy_file(models + f, root + "/" + f);
    fs::create_directories(root + "/folder.obj");  // a folder named like a model
    std::snprintf(parentdir, sizeof parentdir, "%s/user", root.c_str());
    fs::create_directories(parentdir);
    ASSERT_EQ(std::system(("cd " + root + " && zip -q pack.zip box.obj").c_str()), 0);
    Scene.Clean();
    IMPORT_TO_ADDED = IMPORT_MERGEALL = PRESERVE_TEXTURE_INDEX = 0;

    // The filters of the four bridges.
    QueueMacroAnswer("cancel");
    ImporterC();
    EXPECT_EQ(BrowserExtensions().size(), 20u);
    EXPECT_EQ(BrowserExtensions().back(), "splat");
    QueueMacroAnswer("cancel");
    ImporterBankC();
    const std::vector<std::string> bank = BrowserExtensions();
    EXPECT_EQ(bank.size(), 19u);
    EXPECT_EQ(std::count(bank.begin(), bank.end(), "zip"), 0);
    QueueMacroAnswer("cancel");
    ImporterVOC();
    EXPECT_EQ(BrowserExtensions(), std::vector<std::string>{"zor"});
    EXPECT_EQ(Scene.NbWorldObjects, 0);

    // A path answer imports every object of the file; the file's folder becomes the current one.
    std::snprintf(current_path, sizeof current_path, "%s", "/");
    QueueMacroAnswer(root + "/box.obj");
    ImporterC();
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(std::string(current_path), root);
    EXPECT_EQ(MainFrame, 1);
    EXPECT_TRUE(OpenDialogs().empty());

    // The user's way: the file double-clicked lists its objects; OK with no row selected imports
    // nothing; Cancel leaves the scene.
    MacroRunning = false;
    DialogsKeepOpen = true;
    auto* import = dynamic_cast<BrowserController*>(FindController("import"));
    ASSERT_NE(import, nullptr);
    auto* table = static_cast<bwListBox*>(import->Outlet("table"));
    ImporterC();
    import->doubleClickPath(root + "/cube_usemtl.obj");
    ASSERT_GT(table->rowCount, 0);
    EXPECT_EQ(table->rowCount, getNumberSub());
    import->Act("doLoad");
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    ImporterC();
    import->doubleClickPath(root + "/cube_usemtl.obj");
    import->Act("doAll");
    import->Act("doForget");
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    // "Import textures" ticked after the double-click: the file is read again for the pictures
    // only a loading read makes (cube_usemtl's colours without maps), the chosen rows kept.
    auto slots = [] {
        int n = 0;
        for (int t = 0; t < SCENE_TEXTURES; t++) n += Scene.Textures[t].used == 1;
        return n;
    };
    IMPORT_TEXTURES = 0;
    const int slotsBefore = slots();
    ImporterC();
    import->doubleClickPath(root + "/cube_usemtl.obj");
    import->Act("doParam2");
    EXPECT_EQ(IMPORT_TEXTURES, 1);
    import->Act("doAll");
    import->Act("doLoad");
    Scene.WaitThreads();
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_GT(slots(), slotsBefore);
    // The options follow their check boxes.
    ImporterC();
    import->Act("doParam4");
    EXPECT_EQ(IMPORT_TO_ADDED, 1);
    import->Act("doParam4");
    EXPECT_EQ(IMPORT_TO_ADDED, 0);

    // A zip archive is browsed as its unpacked folder; Cancel removes the folder.
    import->doubleClickPath(root + "/pack.zip");
    ASSERT_EQ(import->rows, std::vector<std::string>{root + "/user/ZIP/box.obj"});
    import->doubleClickPath(root + "/user/ZIP/box.obj");
    EXPECT_GT(table->rowCount, 0);
    import->Act("doForget");
    EXPECT_FALSE(fs::exists(root + "/user/ZIP"));
    EXPECT_EQ(std::string(current_path), root);
    // Imported from the archive: the folder goes with the OK too.
    ImporterC();
    import->doubleClickPath(root + "/pack.zip");
    import->doubleClickPath(root + "/user/ZIP/box.obj");
    import->Act("doAll");
    import->Act("doLoad");
    EXPECT_EQ(Scene.NbWorldObjects, 3);
    EXPECT_FALSE(fs::exists(root + "/user/ZIP"));
    EXPECT_EQ(MainFrame, 1);

    // Several OBJ files: the selected files of the column; the folder is no model.
    MacroRunning = true;
    DialogsKeepOpen = false;
    QueueMacroAnswer("box.obj cube_usemtl.obj folder.obj");
    const int before = Scene.NbWorldObjects;
    messages.clear();
    ImporterObjsC();
    EXPECT_GT(Scene.NbWorldObjects, before + 1);
    EXPECT_TRUE(messages.empty()) << messages[0];
    EXPECT_EQ(IMPORT_TEXTURES, 1);
    Scene.WaitThreads();
    Scene.Clean();
}

// The current added object made a reference to an object of another scene file: its scale kept
// when it already refers to that file.
TEST_F(Dialogs, ObjectOfAnotherSceneBecomesTheReference) {
    // The other scene: two named cubes.
    const std::string scene = root + "/other.zor";
    Scene.Clean();
    for (const char* name : {"tower", "wall"}) {
        CObject3D* cube = new CObject3D;
        cube->Cube(2, 2, 2);
        std::snprintf(cube->Name, sizeof cube->Name, "%s", name);
        AppendWorldObject(cube);
    }
    ASSERT_TRUE(Scene.Save(scene.c_str(), false, 0, false, 0));
    Scene.Clean();
    Scene.AddedObjects[0] = new CObject3D;
    Scene.NbAddedObjects = 1;
    Scene.CurrentWorldObject = 0;
    struct Case {
        const char* text;  // the attribute text before
        const char* scale;
    } cases[] = {
        {nullptr, "1.000"},
        {"ZOR \"other.zor\"\nREF \"x\"\nSCALE 2.5\n", "2.500"},
        {"SECONDARY \"another.zor\"\nSCALE 3\n", "1.000"},
        {"SCALE 4\n", "1.000"},
    };
    for (const Case& c : cases) {
        CObject3D* o = Scene.AddedObjects[0];
        std::free(o->KeyNames);
        o->KeyNames = c.text ? strdup(c.text) : nullptr;
        QueueMacroAnswer(scene);
        QueueMacroAnswer("cancel");  // the attribute dialog that follows
        ImporterVOC();
        ASSERT_EQ(getNumberSub(), 2) << c.scale;
        EXPECT_STREQ(getSubStringAt(1), "wall");
        const std::string expected = std::string("ZOR \"other.zor\"\nREF \"tower\"\nSCALE ") + c.scale + "\n";
        ASSERT_NE(o->KeyNames, nullptr);
        EXPECT_EQ(std::string(o->KeyNames), expected);
        EXPECT_EQ(std::string(str_directory_zor), root);
        EXPECT_EQ(MainFrame, 1);
    }
    // The second object by its row; no object chosen (a row past the list): nothing changes.
    QueueMacroAnswer(scene + " #1");
    QueueMacroAnswer("cancel");
    ImporterVOC();
    EXPECT_NE(std::string(Scene.AddedObjects[0]->KeyNames).find("REF \"wall\""), std::string::npos);
    std::free(Scene.AddedObjects[0]->KeyNames);
    Scene.AddedObjects[0]->KeyNames = strdup("SCALE 4\n");
    QueueMacroAnswer(scene + " #9999");
    ImporterVOC();
    EXPECT_STREQ(Scene.AddedObjects[0]->KeyNames, "SCALE 4\n");
    Scene.Clean();
}

// The image browsers over pictures ImageMagick and netpbm wrote: the preview in colour or, for a
// bump map or height field, in grey, with the picture's size; the loads and answers of each.
TEST_F(Dialogs, ImageBrowsersPreviewAndLoadPictures) {
    const std::string pics = root + "/pics";
    fs::create_directories(pics);
    ASSERT_EQ(std::system(("convert -size 40x20 xc:'rgb(255,0,0)' " + pics + "/red.png").c_str()), 0);
    ASSERT_EQ(std::system(("ppmmake rgb:00/ff/00 30 30 | ppmtobmp > " + pics + "/green.bmp 2>/dev/null").c_str()), 0);
    std::ofstream(pics + "/broken.png") << "not a picture";
    std::snprintf(current_path_textures, sizeof current_path_textures, "%s", pics.c_str());
    Scene.Clean();
    bumpload = false;

    // A texture answered by a path: loaded into slot 0, the texture folder kept.
    QueueMacroAnswer(pics + "/red.png");
    LoadTEXC();
    EXPECT_EQ(BrowserExtensions().size(), 12u);
    ASSERT_EQ(Scene.Textures[0].used, 1);
    ASSERT_NE(Scene.Textures[0].pixels, nullptr);
    EXPECT_EQ(Scene.Textures[0].pixels[0], 255);
    EXPECT_EQ(std::string(current_path_textures), pics);
    EXPECT_EQ(std::string(command_str), pics + "/red.png");
    EXPECT_EQ(MainFrame, 1);

    MacroRunning = false;
    DialogsKeepOpen = true;
    auto* tex = dynamic_cast<ImageBrowser*>(FindController("loadtex"));
    ASSERT_NE(tex, nullptr);
    struct Case {
        const char* file;
        bool bump;
        unsigned char r, g, b;  // the preview's centre
        const char* desc;
    } cases[] = {
        {"red.png", false, 255, 0, 0, "Width:40 Height:20"},
        {"red.png", true, 76, 76, 76, "Width:40 Height:20"},
        {"green.bmp", false, 0, 255, 0, "Width:30 Height:30"},
    };
    for (const Case& c : cases) {
        bumpload = c.bump;
        LoadTEXC();
        EXPECT_EQ(tex->preview.width, 16);  // the grey square until a picture is chosen
        tex->doubleClickPath(pics + "/" + c.file);
        ASSERT_EQ(tex->preview.width, 512) << c.file;
        const unsigned char* centre = &tex->preview.pixels[(256 * 512 + 256) * 4];
        EXPECT_EQ(centre[0], c.r) << c.file << " " << c.bump;
        EXPECT_EQ(centre[1], c.g) << c.file << " " << c.bump;
        EXPECT_EQ(centre[2], c.b) << c.file << " " << c.bump;
        EXPECT_EQ(tex->Text("Desc"), pics + "/" + c.file + "\r\n" + c.desc + "\r\n");
        tex->Act("doForget");
    }
    bumpload = false;
    // Letters in the slot field load into slot 0; the chosen slot otherwise.
    LoadTEXC();
    tex->doubleClickPath(pics + "/green.bmp");
    tex->SetText("Tex", "3");
    tex->Act("doLoad");
    ASSERT_EQ(Scene.Textures[3].used, 1);
    ASSERT_NE(Scene.Textures[3].pixels, nullptr);
    EXPECT_EQ(Scene.Textures[3].pixels[1], 255);  // green
    LoadTEXC();
    tex->doubleClickPath(pics + "/green.bmp");
    tex->SetText("Tex", "abc");
    tex->Act("doLoad");
    ASSERT_NE(Scene.Textures[0].pixels, nullptr);
    EXPECT_EQ(Scene.Textures[0].pixels[0], 0);  // the green picture replaced the red one
    EXPECT_EQ(Scene.Textures[0].pixels[1], 255);
    // A broken file: the picture its reader stands in (16 x 16) is what the preview shows.
    LoadTEXC();
    tex->doubleClickPath(pics + "/broken.png");
    EXPECT_EQ(tex->Text("Desc"), pics + "/broken.png\r\nWidth:16 Height:16\r\n");
    tex->Act("doForget");
    EXPECT_EQ(MainFrame, 1);
    EXPECT_TRUE(OpenDialogs().empty());

    // The raw browser: the height field, RAW_LOAD cleared when it closes.
    MacroRunning = true;
    DialogsKeepOpen = false;
    std::free(InfosRaw_raw);
    InfosRaw_raw = nullptr;
    QueueMacroAnswer(pics + "/red.png");
    LoadRAWC();
    ASSERT_NE(InfosRaw_raw, nullptr);
    EXPECT_EQ(InfosRaw_raw[0], 76);
    EXPECT_EQ(RAW_LOAD, 0);
    std::free(InfosRaw_raw);
    InfosRaw_raw = nullptr;

    // The picture for a waiting caller: -1 with its path, 0 cancelled.
    struct Pick {
        void (**bridge)();
        const char* answer;
        int link;
        size_t extensions;
    } picks[] = {
        {&LoadIMGC, "@/red.png", -1, 2},
        {&LoadIMGC2, "@/green.bmp", -1, 11},
        {&LoadIMGC, "cancel", 0, 2},
        {&LoadIMGC, "ok", 0, 2},
    };
    for (const Pick& p : picks) {
        std::string answer = p.answer;
        if (answer[0] == '@') answer = pics + answer.substr(1);
        std::snprintf(current_path_textures, sizeof current_path_textures, "%s", root.c_str());
        LOADIMGLINK = 1;
        QueueMacroAnswer(answer);
        (*p.bridge)();
        EXPECT_EQ(LOADIMGLINK, p.link) << p.answer;
        EXPECT_EQ(BrowserExtensions().size(), p.extensions) << p.answer;
        EXPECT_EQ(std::string(current_path_textures), p.link < 0 ? pics : root) << p.answer;
        if (p.link < 0) {
            EXPECT_EQ(std::string(command_str), answer);
        }
    }

    // The movie's file: posts 47 with format 17; the sequence option toggles.
    command_act = -1;
    QueueMacroAnswer(root + "/film");
    SaveVideoC();
    EXPECT_EQ(command_act, 47);
    EXPECT_EQ(export_file_format, 17);
    EXPECT_EQ(std::string(command_str), root + "/film");
    EXPECT_EQ(BrowserExtensions(), std::vector<std::string>{"movie"});
    const int sequence = export_as_sequence;
    FindController("video")->Act("doParam1");
    EXPECT_EQ(export_as_sequence, !sequence);
    export_as_sequence = sequence;
    Scene.WaitThreads();
    Scene.Clean();
}

// The text dialogs answered as a macro answers them: the macro editor's Load (any line length)
// and Save, a text longer than the field kept whole, the comment, the compiler message, the about
// box and the mesh-script chooser.
TEST_F(Dialogs, TextDialogsKeepTheirTexts) {
    std::vector<char> buffer(1048576, 0);
    char* keptScript = Text_script;
    Text_script = buffer.data();
    ScriptEditClear();
    const std::string longLine = "CUBE " + std::string(300, '1');
    QueueMacroAnswer("SPHERE 1 1 1\r\n" + longLine + "\n\nBOX 2 2 2");
    ScriptEditC("");
    ASSERT_EQ(ScriptEdit_Log.count, 3);
    EXPECT_STREQ(ScriptEdit_Log.lines[0], "SPHERE 1 1 1");
    EXPECT_EQ(std::string(ScriptEdit_Log.lines[1]), longLine);
    EXPECT_STREQ(ScriptEdit_Log.lines[2], "BOX 2 2 2");
    EXPECT_EQ(MainFrame, 1);  // a macro's answer closes the editor after its Load

    // Save writes script.txt with its terminating zero, through a temporary file.
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", root.c_str());
    MacroRunning = false;
    DialogsKeepOpen = true;
    DialogController* editor = FindController("scriptedit");
    ScriptEditC("A 1\nB 2");
    editor->Act("doSave");
    EXPECT_EQ(MainFrame, 0);  // Load and Save keep the editor open
    std::ifstream saved(root + "/script.txt", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("A 1\nB 2", 8));
    EXPECT_EQ(std::count_if(fs::directory_iterator(root), fs::directory_iterator(), [](const fs::directory_entry& e) {
                  return e.path().extension() == ".tmp";
              }), 0);
    // A text longer than the field: kept whole unless edited; an edited cut text is refused.
    std::string big;
    for (int i = 0; i < 600; i++) big += "MOVE " + std::to_string(i) + "\n";
    ASSERT_GT(big.size(), (size_t)TEXTCTRL_MAX);
    ScriptEditC(big.c_str());
    editor->Act("doLoad");
    EXPECT_EQ(ScriptEdit_Log.count, 600);
    EXPECT_EQ(std::string(Text_script), big);
    auto* field = static_cast<bwTextCtrl*>(editor->Outlet("text"));
    field->edited[0] = 'X';
    messages.clear();
    editor->Act("doLoad");
    EXPECT_EQ(ScriptEdit_Log.count, 600);
    EXPECT_EQ(messages.size(), 1u);
    editor->Act("doOk");

    // The comment: OK makes the field's text the scene's comment, Cancel leaves it.
    std::free(Scene.Comment);
    Scene.Comment = strdup("old");
    CommentC(Scene.Comment);
    FindController("comment")->SetText("text", "two\nlines");
    FindController("comment")->Act("doForget");
    EXPECT_STREQ(Scene.Comment, "old");
    CommentC(Scene.Comment);
    EXPECT_EQ(FindController("comment")->Text("text"), "old");
    FindController("comment")->SetText("text", "two\nlines");
    FindController("comment")->Act("doOk");
    EXPECT_STREQ(Scene.Comment, "two\nlines");
    EXPECT_EQ(MainFrame, 1);

    // The compiler message and the about box show their texts until OK.
    DebugTextC("line 3: ';' expected");
    EXPECT_EQ(FindController("debug")->Text("nfo"), "line 3: ';' expected");
    EXPECT_EQ(MainFrame, 0);
    FindController("debug")->Act("doOk");
    AboutC();
    EXPECT_EQ(FindController("about")->Text("version"), kestomar_version());
    FindController("about")->Act("doOk");
    EXPECT_EQ(MainFrame, 1);

    // The mesh-script chooser: the chosen script loads on OK; OK without a choice only closes.
    MacroRunning = true;
    DialogsKeepOpen = false;
    char a[] = "rocks.mesh", b[] = "trees.mesh";
    char* keptNames[2] = {array_mesh_scripts[0], array_mesh_scripts[1]};
    const int keptCount = n_array_mesh_scripts;
    array_mesh_scripts[0] = a;
    array_mesh_scripts[1] = b;
    n_array_mesh_scripts = 2;
    ClearStandInLog();
    QueueMacroAnswer("trees.mesh");
    ListMeshesC();
    QueueMacroAnswer("ok");
    ListMeshesC();
    // The chosen name goes to the loader: no such file here, so it says so and nothing changes.
    EXPECT_EQ(std::string(prev_mesh_script), "basic.mesh");
    array_mesh_scripts[0] = keptNames[0];
    array_mesh_scripts[1] = keptNames[1];
    n_array_mesh_scripts = keptCount;
    ScriptEditClear();
    Text_script = keptScript;
}

// The scene-load window's blurred thumbnail: a flat picture stays flat (a 2 x 2 one samples its
// top-left pixel only), a scene without thumbnail blurs the grey placeholder, and an edge between
// two colours becomes a ramp.
// The save dialog's thumbnail picture chosen in the image browser (kept on a Cancel), stored by
// the save; the load dialog's preview of that scene (its thumbnail at sides of multiples of 128,
// opaque) and of a scene without one (the grey square); the save with the script's files.
TEST_F(Dialogs, SceneThumbnailsAndTheScriptsFiles) {
    const std::string picture = root + "/pictures/red.png";
    fs::create_directories(root + "/pictures");
    ASSERT_EQ(std::system(("convert -size 40x20 xc:'#ff0000' " + picture).c_str()), 0);
    std::snprintf(current_path_textures, sizeof current_path_textures, "%s/pictures", root.c_str());
    auto* save = FindController("savezor");
    ASSERT_NE(save, nullptr);
    QueueMacroAnswer("cancel");
    SaveC();  // the dialog's opening state (setthumb, the browser at current_path)
    const std::string start = tmp_current_path;
    save->SetText("splash", "kept.png");
    QueueMacroAnswer("cancel");
    save->Act("doSplash");
    EXPECT_EQ(save->Text("splash"), "kept.png");
    QueueMacroAnswer(picture);
    save->Act("doSplash");
    EXPECT_EQ(save->Text("splash"), picture);
    // The save dialog's own filter and folders again.
    EXPECT_EQ(nExtBrowser, 3);
    EXPECT_STREQ(ExtBrowser[0], "zor");
    EXPECT_EQ(std::string(tmp_current_path), start);
    EXPECT_EQ(std::string(current_path), root);
    EXPECT_EQ(std::string(urlstart), root);

    // Save with the script's files: "notes.txt" is read from the saved scene's folder.
    std::ofstream(root + "/notes.txt") << "hello";
    std::free(Scene.ScriptTexts[0]);
    Scene.ScriptTexts[0] = strdup("void OPEN()\n{\nload(\"notes.txt\");\n}\n");
    Scene.DeleteAllInsideFiles();
    save->SetText("FileName", root + "/thumbed");
    command_act = -1;
    save->Act("doSaveWithFiles");
    EXPECT_EQ(command_act, 46);
    EXPECT_EQ(std::string(thumbnails_filename), picture);
    EXPECT_TRUE(Scene.IsInsideFile("notes.txt"));
    ASSERT_TRUE(DoSaveZOR(command_str));
    Scene.DeleteAllInsideFiles();
    std::free(Scene.ScriptTexts[0]);
    Scene.ScriptTexts[0] = nullptr;
    thumbnails_filename[0] = 0;
    ASSERT_TRUE(fs::exists(root + "/thumbed.zor"));

    struct Case {
        std::string file;
        int width, height;
        unsigned char red, green;
    } cases[] = {
        {"thumbed.zor", 256, 128, 255, 0},  // 256 x 128 stored, sides already multiples of 128
        {"plain.zor", 128, 128, 64, 64},    // none stored: the 16 x 16 grey square, resampled
    };
    touch("plain.zor");
    for (const Case& c : cases) {
        QueueMacroAnswer(root + "/" + c.file);
        LoadC();
        auto* load = FindController("loadzor");
        ASSERT_NE(load, nullptr);
        const DialogPicture* shown = load->Picture();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->width, c.width) << c.file;
        EXPECT_EQ(shown->height, c.height) << c.file;
        ASSERT_EQ(shown->pixels.size(), (size_t)c.width * c.height * 4) << c.file;
        const unsigned char* centre = &shown->pixels[((size_t)(c.height / 2) * c.width + c.width / 2) * 4];
        EXPECT_EQ(centre[0], c.red) << c.file;
        EXPECT_EQ(centre[1], c.green) << c.file;
        EXPECT_EQ(centre[3], 255) << c.file;
        EXPECT_NE(load->Text("Desc"), "") << c.file;
    }
}

// The update notice: its box turns the daily check off and is saved with the options; OK or the
// web page ends it, and the page opens only when its address is set.
TEST_F(Dialogs, UpdateNoticeEndsOnItsAnswer) {
    std::snprintf(parentdir, sizeof parentdir, "%s", root.c_str());
    static int opened;
    opened = 0;
    DialogOpenURL = [](const char*) { return ++opened > 0; };
    DISABLE_WEBUPDATE_KESTOMAR = 0;
    DialogController* up = FindController("up");
    ASSERT_NE(up, nullptr);
    up->Act("check");
    EXPECT_EQ(DISABLE_WEBUPDATE_KESTOMAR, 1);
    struct Case {
        const char* answer;
        std::string address;
        int web, opened;
    } cases[] = {{"ok", "", 0, 0}, {"web", "", 1, 0}, {"web", "http://example.invalid/", 1, 1}, {"cancel", "", 0, 0}};
    for (const Case& c : cases) {
        opened = 0;
        UpdateAddress = c.address;
        QueueMacroAnswer(c.answer);
        UpdateNoticeC();
        EXPECT_EQ(DIALOGUPDATE, 1) << c.answer;
        EXPECT_EQ(UPDATE_FROM_WEB, c.web) << c.answer;
        EXPECT_EQ(opened, c.opened) << c.answer;
        EXPECT_FALSE(up->shown);
        EXPECT_EQ(MainFrame, 1);
    }
    std::ifstream options(root + "/3d_kestomar.cfg");
    const std::string text((std::istreambuf_iterator<char>(options)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("disablewebupdate = [on]"), std::string::npos);
    DISABLE_WEBUPDATE_KESTOMAR = 0;
    UpdateAddress.clear();
    DialogOpenURL = nullptr;
}

TEST_F(Dialogs, BlurredThumbnailOfTheLoadedScene) {
    const unsigned char two[16] = {200, 100, 50, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    for (int y : {0, 100, 511})
        for (int x : {0, 300, 511}) {
            int r, g, b;
            CalcFlou(x, y, 512, 512, 2, 2, &r, &g, &b, two);
            EXPECT_EQ(r, 199);  // 121 samples of 200 times 0.008264462, cut
            EXPECT_EQ(g, 99);
            EXPECT_EQ(b, 49);
        }
    std::vector<unsigned char> blurred;
    ASSERT_TRUE(BlurredThumbnail((root + "/missing.zor").c_str(), &blurred));
    ASSERT_EQ(blurred.size(), (size_t)512 * 512 * 4);
    EXPECT_EQ(blurred[0], 63);
    EXPECT_EQ(blurred[(size_t)(256 * 512 + 256) * 4 + 2], 63);
    // Left half black, right half white (16 x 16): dark at the left, light at the right, rising.
    std::vector<unsigned char> edge(16 * 16 * 4, 255);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 8; x++) std::fill_n(&edge[(size_t)(y * 16 + x) * 4], 3, 0);
    int previous = -1;
    for (int x = 0; x < 512; x += 32) {
        int r, g, b;
        CalcFlou(x, 256, 512, 512, 16, 16, &r, &g, &b, edge.data());
        EXPECT_GE(r, previous) << x;
        previous = r;
    }
    EXPECT_EQ(previous, 254);
}

// The embedded-files dialog in its window: files of the column added, a folder opened, a file of
// the same name refused, rows removed; a macro's answer names the files to add.
TEST_F(Dialogs, EmbeddedFilesDialogAddsAndRemoves) {
    for (const char* f : {"a.wav", "b.png", "c.txt", "noext", "sub/a.wav"}) touch(f);
    Scene.DeleteAllInsideFiles();
    QueueMacroAnswer("a.wav b.png");
    InsideZORC();
    ASSERT_EQ(Scene.InsideFiles.count, 2);
    EXPECT_EQ(MainFrame, 1);
    EXPECT_EQ(std::string(current_path), root);

    MacroRunning = false;
    DialogsKeepOpen = true;
    InsideZORC();
    auto* c = FindController("inside");
    ASSERT_TRUE(c && c->shown);
    auto* column = static_cast<bwListBox*>(c->Outlet("_browser"));
    auto* table = static_cast<bwListBox*>(c->Outlet("table"));
    // Folders first, then the filter's files (not the one without extension).
    ASSERT_EQ(column->rowCount, 4);
    EXPECT_STREQ(column->rows[0], "sub/");
    EXPECT_STREQ(column->rows[3], "c.txt");
    EXPECT_EQ(table->rowCount, 2);
    column->selection[3] = 1;
    c->Act("doAdd");
    EXPECT_EQ(table->rowCount, 3);
    // Into the folder: its a.wav has the name of an embedded file.
    column->selected = 0;
    c->Activated(column->id);
    ASSERT_EQ(column->rowCount, 1);
    EXPECT_STREQ(column->rows[0], "a.wav");
    column->selection[0] = 1;
    messages.clear();
    c->Act("doAdd");
    EXPECT_EQ(Scene.InsideFiles.count, 3);
    EXPECT_EQ(messages, std::vector<std::string>{"Some files are already in the list."});
    // The first two rows removed.
    table->selection[0] = table->selection[1] = 1;
    c->Act("doSub");
    EXPECT_EQ(Scene.InsideFiles.count, 1);
    EXPECT_EQ(table->rowCount, 1);
    c->Act("doOk");
    EXPECT_FALSE(c->shown);
    EXPECT_EQ(MainFrame, 1);
    EXPECT_EQ(std::string(current_path), root);
    Scene.DeleteAllInsideFiles();
}

}  // namespace
