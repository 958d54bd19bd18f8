// The editor's dialogs in a real window (its own X server, xdotool): the save dialog typed into
// and confirmed writes "scene.zor", a second save of the name asks first, the load dialog of
// command 40003 lists the scene, a double click shows its thumbnail and OK loads it; a tool's message shows its window
// until its OK; the progress window's bar grows with the value; the texture browser previews a
// double-clicked picture; a script's dialog shows its items and takes a click; the movie
// dialog's OK writes its frames; the flatten and reflection dialogs take a click on their slider;
// the clouds command's dialog takes typed sizes, Generate and OK (and its Cancel keeps the scene's
// bytes), and resized while the command waits, takes its Cancel at its new place; a cube that asks
// its parameters takes a typed size.
// The screen shots that checks read are kept in the test's scratch folder (KESTOMAR_TEST_SHOTS:
// copies there); the other open dialogs are shot only into that folder, when it is set.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/commands.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/init.h"
#include "editor/macrolog.h"
#include "editor/mirrorfaces.h"
#include "editor/panels.h"
#include "editor/prog.h"
#include "editor/scenefilecommands.h"
#include "editor/undo.h"
#include "gui/toolkit.h"
#include "media/movie.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "platform/dialogs/dialogs.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"
#include "scene/zor.h"

#include <SDL2/SDL_syswm.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

struct WindowDialogs {
    EditorHarness& h;
    // Screen coordinates of a control's centre (window pixels are screen pixels).
    void centre(const DialogController* c, const DialogItem* item, int* x, int* y, int row = -1) const {
        const int th = (int)GI.lineHeight(GI.dialogTextScale);
        *x = c->dialog.x + item->x + item->w / 2;
        *y = c->dialog.y + th + item->y + item->h / 2;
        if (row >= 0) {
            const int r = (int)(GI.lineHeight(GI.dialogTextScale) * c->dialog.titleScale);
            *x = c->dialog.x + item->x + 20;
            *y = c->dialog.y + th + item->y + r * row + r / 2;
        }
    }
    // The left button pressed and released at (x, y), each seen by a frame.
    bool click(int x, int y) {
        if (!Xdotool(MoveTo(x, y))) return false;
        if (!h.TurnUntil([&] { return xMouse == x && yMouse == y; })) return false;
        if (!Xdotool("mousedown 1")) return false;
        if (!h.TurnUntil([] { return MyUI.buttonLeft == 1; })) return false;
        h.Turn();
        if (!Xdotool("mouseup 1")) return false;
        return h.TurnUntil([] { return MyUI.buttonLeft == 0; });
    }
    // The dialog's button of that caption (null: none).
    static DialogItem* button(const DialogController* c, const std::string& caption) {
        for (int i = 0; i < c->dialog.panel->count; i++) {
            DialogItem* item = c->dialog.panel->children[i];
            if (item->kind == DIALOG_BUTTON && caption == item->text) return item;
        }
        return nullptr;
    }
    // The screen as the X server shows it, saved for the eyes.
    std::string shot(const std::string& name) {
        const std::string path = h.scratch + "/dialog-" + name + ".png";
        std::system(("import -window root " + path).c_str());
        if (const char* folder = std::getenv("KESTOMAR_TEST_SHOTS"))
            std::system(("cp " + path + " " + folder).c_str());
        return path;
    }
    // A shot that no check reads, only to be looked at: taken when KESTOMAR_TEST_SHOTS names a
    // folder to keep it in (each shot holds the editor a tenth of a second).
    void look(const std::string& name) {
        if (std::getenv("KESTOMAR_TEST_SHOTS")) shot(name);
    }
    // The mean brightness (0 to 1) of a rectangle of a shot, in the view's coordinates (the
    // window's rows above the view, the menu bar and the toolbar, added back).
    double mean(const std::string& path, int x, int y, int w, int hh) {
        int wx, wy;
        GetWindowPositionC(&wx, &wy);
        wy += ViewTop;
        const std::string out = ShellOutput("convert " + path + " -crop " + std::to_string(w) + "x" + std::to_string(hh) +
                                            "+" + std::to_string(wx + x) + "+" + std::to_string(wy + y) +
                                            " -colorspace gray -format '%[fx:mean]' info:");
        return std::atof(out.c_str());
    }
};

// Each test with the editor started (its dialogs in the window) and three turns run.
struct EditDialogs : ::testing::Test {
    EditorHarness h;
    WindowDialogs w{h};
    void SetUp() override {
        DialogHooks();
        ASSERT_TRUE(h.Start());
        h.Turn(3);
    }
};

TEST_F(EditDialogs, SaveOverwriteAndLoadInTheWindow) {
    GI.doubleClickWindow = 400;  // frames: xdotool's clicks come slowly on a loaded machine
    const std::string folder = FreshSceneFolder(h);
    AddCurrentCube();
    h.Turn();

    // Save: the name typed into the file-name field, then Save.
    RunCommandGuarded(40004, 0);
    DialogController* save = FindController("savezor");
    ASSERT_TRUE(save && save->shown);
    EXPECT_EQ(MainFrame, 0);
    save->SetText("FileName", "");
    int x, y;
    w.centre(save, save->Outlet("FileName"), &x, &y);
    ASSERT_TRUE(w.click(x, y));
    // One key at a time, each seen by a frame before the next (the field takes one key a frame:
    // two arriving between frames on a loaded machine would lose the first).
    std::string typed;
    for (char ch : std::string("scene")) {
        ASSERT_TRUE(Xdotool(std::string("type ") + ch));
        typed += ch;
        ASSERT_TRUE(h.TurnUntil([&] { return save->Text("FileName") == typed; })) << save->Text("FileName");
    }
    // Return ends the typing (the field gives the focus back), as a click elsewhere would.
    ASSERT_TRUE(Xdotool("key Return"));
    ASSERT_TRUE(h.TurnUntil([] { return GI.focus == nullptr; }));
    const std::string saveShot = w.shot("save");
    DialogItem* saveButton = nullptr;
    for (int i = 0; i < save->dialog.panel->count; i++)
        if (save->dialog.panel->children[i]->kind == DIALOG_BUTTON && std::string(save->dialog.panel->children[i]->text) == "Save")
            saveButton = save->dialog.panel->children[i];
    ASSERT_NE(saveButton, nullptr);
    w.centre(save, saveButton, &x, &y);
    ASSERT_TRUE(w.click(x, y));
    ASSERT_TRUE(h.TurnUntil([&] { return exists(folder + "/scene.zor"); }));
    EXPECT_EQ(MainFrame, 1);
    // The dialog's window showed over the kept view: its body is darker than the grey view.
    EXPECT_LT(w.mean(saveShot, save->dialog.x + 10, save->dialog.y + 40, 100, 20), 0.5);

    // Saving over it asks first; OK writes it again with the second cube.
    AddCurrentCube();
    const auto before = std::filesystem::file_size(folder + "/scene.zor");
    RunCommandGuarded(40004, 0);
    save->SetText("FileName", "scene");
    w.centre(save, saveButton, &x, &y);
    ASSERT_TRUE(w.click(x, y));
    DialogController* question = FindController("overwrite");
    ASSERT_TRUE(h.TurnUntil([&] { return question->shown; }));
    h.Turn(2);
    w.look("overwrite");
    DialogItem* ok = nullptr;
    for (int i = 0; i < question->dialog.panel->count; i++)
        if (question->dialog.panel->children[i]->kind == DIALOG_BUTTON) {
            ok = question->dialog.panel->children[i];
            break;
        }
    ASSERT_NE(ok, nullptr);
    w.centre(question, ok, &x, &y);
    ASSERT_TRUE(w.click(x, y));
    ASSERT_TRUE(h.TurnUntil([&] { return std::filesystem::file_size(folder + "/scene.zor") != before; }));
    // The file it replaced is the user data folder's backup copy.
    EXPECT_EQ(std::filesystem::file_size(h.userFolder + "/temporary_backup.zor"), before);

    // Load: command 40003 lists the folder; a double click on the scene and Load bring back its
    // two cubes over a third.
    AddCurrentCube();
    ASSERT_EQ(Scene.NbWorldObjects, 3);
    RunCommandGuarded(40003, 0);
    auto* load = dynamic_cast<BrowserController*>(FindController("loadzor"));
    ASSERT_TRUE(load && load->shown);
    ASSERT_EQ(load->rows.size(), 1u);
    EXPECT_EQ(load->rows[0], folder + "/scene.zor");
    h.Turn(2);
    w.centre(load, load->Outlet("_browser"), &x, &y, 0);
    ASSERT_TRUE(w.click(x, y));
    ASSERT_TRUE(w.click(x, y));
    ASSERT_TRUE(h.TurnUntil([&] { return load->FileDoubleClicked == folder + "/scene.zor"; }))
        << load->FileDoubleClicked;
    const std::string loadShot = w.shot("load");
    // The saved scene's thumbnail (the view's grey ground) beside the column, over the dark body.
    const int lh = (int)GI.lineHeight(GI.dialogTextScale);
    EXPECT_GT(w.mean(loadShot, load->dialog.x + BROWSER_W - 180, load->dialog.y + lh + 100, 140, 40), 0.25);
    EXPECT_LT(w.mean(loadShot, load->dialog.x + BROWSER_W - 180, load->dialog.y + lh + 245, 140, 10), 0.2);
    DialogItem* loadButton = nullptr;
    for (int i = 0; i < load->dialog.panel->count; i++)
        if (load->dialog.panel->children[i]->kind == DIALOG_BUTTON && std::string(load->dialog.panel->children[i]->text) == "Load")
            loadButton = load->dialog.panel->children[i];
    ASSERT_NE(loadButton, nullptr);
    w.centre(load, loadButton, &x, &y);
    ASSERT_TRUE(w.click(x, y));
    ASSERT_TRUE(h.TurnUntil([] { return Scene.NbWorldObjects == 2; })) << Scene.NbWorldObjects;
    EXPECT_EQ(MainFrame, 1);
    h.Stop();
}

// A quit (the system's) and the window's close over a change not saved ask first: Cancel keeps the
// editor running, Discard ends the run.
TEST_F(EditDialogs, QuitAndCloseAskAboutChangesNotSaved) {
    AddCurrentCube();
    RunCommandGuarded(40038, 0);  // scaled: a change the undo records
    h.Turn();
    DialogController* question = FindController("unsaved");
    ASSERT_NE(question, nullptr);
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    ASSERT_TRUE(h.TurnUntil([&] { return question->shown; }));
    EXPECT_EQ(ShellQuit.load(), 0);
    h.Turn(2);
    w.look("unsaved");
    int x, y;
    w.centre(question, WindowDialogs::button(question, "Cancel"), &x, &y);
    ASSERT_TRUE(w.click(x, y));
    ASSERT_TRUE(h.TurnUntil([&] { return !question->shown; }));
    EXPECT_FALSE(h.Turn(3));
    EXPECT_EQ(Scene.NbWorldObjects, 1);

    SDL_memset(&e, 0, sizeof e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    ASSERT_TRUE(h.TurnUntil([&] { return question->shown; }));
    h.Turn(2);
    w.centre(question, WindowDialogs::button(question, "Discard"), &x, &y);
    ASSERT_TRUE(w.click(x, y));
    ASSERT_TRUE(h.TurnUntil([] { return ShellQuit.load() == QUIT_AT_ONCE; }));
    h.Stop();
}

TEST_F(EditDialogs, MessageAndProgressInTheWindow) {
    AddCurrentCube();
    h.Turn();

    // A tool's message: its window over the editor's frames until its OK.
    POK_INFO("A message from a tool.");
    h.Turn(2);
    ASSERT_TRUE(Windows.infosShown);
    w.look("message");
    // Its OK (at 330, 78 of the 420-pixel window a quarter down the screen) closes it.
    const int th = (int)GI.lineHeight(GI.dialogTextScale);
    ASSERT_TRUE(w.click((WX - 420) / 2 + 370, WY / 4 + th + 90));
    ASSERT_TRUE(h.TurnUntil([] { return !Windows.infosShown; }));

    // The progress window of a threaded command: the degenerate-face elimination of eight cubes
    // runs on the command worker, whose posts the main thread's wait shows, and is cancelled at
    // its eighth progress call (a macro's "@cancel 8"), after the seventh cube. The worker waits
    // after each post until the window has drawn it (the main thread's passes are 100 ms apart;
    // the cubes take microseconds), or the cancel was seen.
    while (Scene.NbWorldObjects < 8) AddCurrentCube();
    TOGGLE_SELECTION = 1;
    TOGGLE_ADDED = 0;
    for (int i = 0; i < Scene.NbWorldObjects; i++) WorldObjectSelected[i] = 1;
    static std::atomic<int> posted{0}, drawn{0};
    // The worker blocks on a condition until a pass has drawn its post: a yield loop there kept a
    // processor busy through each of the passes' 100 ms.
    static std::mutex drawnLock;
    static std::condition_variable drawnSeen;
    static std::vector<int> bars;
    static std::vector<std::string> barShots;
    static std::string caption;
    static WindowDialogs* shots = &w;
    static bool (*pump)() = CommandWaitEvents;
    void (*const init)(const char*) = InitProgressBar;
    void (*const setValue)(float) = SetValueProgressBar;
    static auto held = [] {
        const int k = posted.fetch_add(1) + 1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::unique_lock<std::mutex> lock(drawnLock);
        drawnSeen.wait_until(lock, until, [k] { return drawn.load() >= k; });
    };
    InitProgressBar = [](const char* caption) {
        InitProgressBarEditor(caption);
        held();
    };
    SetValueProgressBar = [](float value) {
        SetValueProgressBarEditor(value);
        held();
    };
    CommandWaitEvents = [] {
        const bool escape = pump();
        // What the last pass drew: its bar kept once per value (one per post), a shot at a
        // quarter and at three quarters.
        if (Windows.progressShown && (bars.empty() || bars.back() != Windows.progressBar)) {
            bars.push_back(Windows.progressBar);
            caption = Windows.progressTitle;
            if (Windows.progressBar == 25 || Windows.progressBar == 75)
                barShots.push_back(shots->shot("progress-" + std::to_string(Windows.progressBar)));
        }
        {
            std::lock_guard<std::mutex> lock(drawnLock);
            drawn.store(COMMAND_CANCEL.load() ? 1 << 30 : (int)bars.size());
        }
        drawnSeen.notify_all();
        return escape;
    };
    CancelAtProgressCall = 8;
    RunCommandGuarded(302, 0);
    InitProgressBar = init;
    SetValueProgressBar = setValue;
    CommandWaitEvents = pump;
    EXPECT_TRUE(LastCommandCancelled);
    EXPECT_FALSE(Windows.progressShown);  // closed at once by the cancel
    EXPECT_EQ(MainFrame, 1);
    EXPECT_EQ(bars, (std::vector<int>{0, 12, 25, 37, 50, 62, 75}));
    ASSERT_EQ(barShots.size(), 2u);
    // The bar's right part is green-filled at three quarters only.
    const int px = (WX - 420) / 2 + 10 + 220, py = (WY - 60) / 2 + (int)GI.lineHeight(1) + 10;
    EXPECT_GT(w.mean(barShots[1], px, py + 4, 80, 14), w.mean(barShots[0], px, py + 4, 80, 14) + 0.05);
    EXPECT_EQ(caption, "Degenerated faces...");
    TOGGLE_SELECTION = 0;
    h.Stop();
}

TEST_F(EditDialogs, TextureScriptAndMovieDialogsInTheWindow) {
    const std::string folder = FreshSceneFolder(h);
    const int th = (int)GI.lineHeight(GI.dialogTextScale);
    int x, y;

    // The texture browser: a double-clicked picture (ImageMagick's yellow) previewed in the window.
    ASSERT_EQ(std::system(("convert -size 48x32 xc:yellow " + folder + "/yellow.png").c_str()), 0);
    std::snprintf(current_path_textures, sizeof current_path_textures, "%s", folder.c_str());
    LoadTEXC();
    auto* tex = dynamic_cast<ImageBrowser*>(FindController("loadtex"));
    ASSERT_TRUE(tex && tex->shown);
    tex->doubleClickPath(folder + "/yellow.png");
    h.Turn(2);
    const std::string texShot = w.shot("texture");
    EXPECT_GT(w.mean(texShot, tex->dialog.x + BROWSER_W - 248 + 40, tex->dialog.y + th + 30 + 80, 160, 80), 0.8);
    tex->Act("doForget");
    EXPECT_EQ(MainFrame, 1);

    // A script's dialog in its own window (as CreateDialogC shows it, without its loop, which
    // would keep this thread): the check box clicked writes its item's value back; the bitmap
    // item's picture, white on its left half and black on its right, shows as it is.
    bwDialog script("Tool", 0, 0, 300, 160);
    bwStaticText label(script.panel, "Pick", {10, 10}, {100, 20});
    bwControl snap(DIALOG_CHECK, script.panel, 5, "Snap", {10, 40}, {120, 24});
    std::vector<unsigned char> halves(8 * 8 * 4, 0);
    for (int p = 0; p < 64; p++)
        if (p % 8 < 4) std::fill_n(&halves[(size_t)p * 4], 3, 255);
    bwImage picture;
    picture.w = picture.h = 8;
    picture.pixels = halves.data();
    bwBitmapButton bitmap(script.panel, &picture, -1, {180, 10}, {100, 100});
    AppDialogs app;
    MainFrame = 0;
    app.run(&script);
    h.Turn(2);
    const std::string scriptShot = w.shot("script");
    EXPECT_GT(w.mean(scriptShot, app.dialog.x + 190, app.dialog.y + th + 30, 30, 60), 0.8);
    EXPECT_LT(w.mean(scriptShot, app.dialog.x + 240, app.dialog.y + th + 30, 30, 60), 0.2);
    w.centre(&app, app.mirror[1], &x, &y);
    ASSERT_TRUE(w.click(x, y));
    ASSERT_TRUE(h.TurnUntil([&] { return snap.value == 1; }));
    EXPECT_EQ(app.mirror[1]->value, 1);
    app.stop();
    ViewFocusC();

    // The movie dialog: three photographs listed, a name typed, OK clicked writes the movie.
    AnimMovie.clear();
    for (const char* f : {"010shot.jpg", "007shot.jpg", "008shot.jpg"})
        MOVAddFILE((std::string("/usr/share/doc/libirrlicht-dev/html/") + f).c_str());
    SortMovieFrames();
    RunCommandGuarded(57208, 0);
    DialogController* movie = FindController("appmovie");
    ASSERT_TRUE(movie && movie->shown);
    movie->SetText("FileMovie", "window");
    h.Turn(2);
    w.look("movie");
    DialogItem* movieOk = nullptr;
    for (int i = 0; i < movie->dialog.panel->count; i++)
        if (movie->dialog.panel->children[i]->kind == DIALOG_BUTTON && std::string(movie->dialog.panel->children[i]->text) == "OK")
            movieOk = movie->dialog.panel->children[i];
    ASSERT_NE(movieOk, nullptr);
    w.centre(movie, movieOk, &x, &y);
    ASSERT_TRUE(w.click(x, y));
    const std::string written = std::string(ExecutablePath) + "/Movies/window.movie";
    ASSERT_TRUE(h.TurnUntil([&] { return exists(written); }));
    EXPECT_FALSE(movie->shown);
    EXPECT_EQ(MainFrame, 1);
    std::ifstream in(written, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(MovieCountFrames(reinterpret_cast<const unsigned char*>(bytes.data()), (int)bytes.size()), 3);
    AnimMovie.clear();
    h.Stop();
}

// A second window in the same process: the dialogs draw over its own last frame, not the first
// window's (which showed its own scene and a dialog) nor an empty one; the column shows its
// panels once.
TEST_F(EditDialogs, ASecondWindowDrawsItsDialogsOverItsOwnFrame) {
    FreshSceneFolder(h);
    AddCurrentCube();
    AddCurrentCube();
    h.Turn(2);
    RunCommandGuarded(40003, 0);
    auto* load = dynamic_cast<BrowserController*>(FindController("loadzor"));
    ASSERT_TRUE(load && load->shown);
    h.Turn(3);
    load->Act("doForget");
    h.Turn();
    const int panels = Panels.count;
    h.Stop();

    ASSERT_TRUE(h.Start());
    EXPECT_EQ(Panels.count, panels);
    h.Turn(3);
    AddCurrentCube();
    h.Turn(3);
    const std::string viewShot = w.shot("second-view");
    RunCommandGuarded(40003, 0);
    load = dynamic_cast<BrowserController*>(FindController("loadzor"));
    ASSERT_TRUE(load && load->shown);
    h.Turn(3);
    const std::string overShot = w.shot("second-load");
    // The panel column's bright rows at the view's right, away from the centred dialog, drawn
    // by the second window (its render device made again) and kept under the dialog as they were.
    const int cx = WX - 120, cy = 40;
    const double viewMean = w.mean(viewShot, cx, cy, 90, 200), overMean = w.mean(overShot, cx, cy, 90, 200);
    EXPECT_GT(viewMean, 0.3);
    EXPECT_NEAR(overMean, viewMean, 0.03);
    load->Act("doForget");
    EXPECT_EQ(MainFrame, 1);
    h.Stop();
}

// The flatten and reflection dialogs in the window: a click on the slider moves it and its label,
// OK runs the dialog's action with the units the label shows and gives the frame back.
TEST_F(EditDialogs, FlattenAndReflectionSlidersInTheWindow) {
    CObject3D* ground = AddCurrentCube();
    CObject3D* box = AddCurrentCube();
    ASSERT_TRUE(ground && box);
    box->Coo = vmake(0, -5, 0);  // above the ground (smaller y is higher)
    Scene.CurrentWorldObject = 1;
    Scene.PreviousWorldObject = 0;
    h.Turn();
    auto units = [](const DialogController* c, float scale) {
        return (int)std::lround(std::atof(c->Text("label").c_str() + std::strlen("Value: ")) / scale);
    };
    auto lastLine = [] { return ScriptEdit_Log.count > 0 ? std::string(ScriptEdit_Log.lines[ScriptEdit_Log.count - 1]) : ""; };
    int x, y;

    FlattenC();
    DialogController* flatten = FindController("flatten");
    ASSERT_TRUE(flatten && flatten->shown);
    EXPECT_EQ(FlattenDialog, 1);
    h.Turn(2);
    // Three quarters along the slider.
    DialogItem* slider = flatten->Outlet("slider");
    w.centre(flatten, slider, &x, &y);
    ASSERT_TRUE(w.click(x + slider->w / 4, y));
    ASSERT_TRUE(h.TurnUntil([&] { return flatten->Text("label") != "Value: 0.500"; })) << flatten->Text("label");
    const int offset = units(flatten, 0.001f);
    EXPECT_NEAR(offset, 750, 30);
    w.look("flatten");
    const float before = box->Vertices[0].Stok.y;
    DialogItem* ok = w.button(flatten, "OK");
    ASSERT_NE(ok, nullptr);
    w.centre(flatten, ok, &x, &y);
    ASSERT_TRUE(w.click(x, y));
    ASSERT_TRUE(h.TurnUntil([&] { return !flatten->shown; }));
    EXPECT_EQ(lastLine(), "FLATTEN " + std::to_string(offset));
    EXPECT_NE(box->Vertices[0].Stok.y, before);
    EXPECT_EQ(FlattenDialog, 0);
    EXPECT_EQ(MainFrame, 1);

    // The reflection dialog on the ground's first face: its slot's opacity on the slider, a
    // quarter along it, OK.
    Scene.CurrentWorldObject = 0;
    ground->Faces[0].tag2 = 1;
    const int slot = ground->Faces[0].nT;
    ASSERT_EQ(Scene.Textures[slot].used, 1);
    Scene.Textures[slot].opacity = 100;
    ReflectC();
    DialogController* reflect = FindController("reflect");
    ASSERT_TRUE(reflect && reflect->shown);
    EXPECT_EQ(endappreflect, 0);
    EXPECT_EQ(reflect->Text("label"), "Value: 1.000");
    h.Turn(2);
    slider = reflect->Outlet("slider");
    w.centre(reflect, slider, &x, &y);
    ASSERT_TRUE(w.click(x - slider->w / 4, y));
    ASSERT_TRUE(h.TurnUntil([&] { return reflect->Text("label") != "Value: 1.000"; })) << reflect->Text("label");
    const int percent = units(reflect, 0.01f);
    EXPECT_NEAR(percent, 25, 5);
    w.look("reflect");
    ok = w.button(reflect, "OK");
    ASSERT_NE(ok, nullptr);
    w.centre(reflect, ok, &x, &y);
    ASSERT_TRUE(w.click(x, y));
    ASSERT_TRUE(h.TurnUntil([] { return endappreflect == 1; }));
    EXPECT_FALSE(reflect->shown);
    EXPECT_EQ(lastLine(), "FACES SETREFLECT " + std::to_string(slot) + " " + std::to_string(percent));
    EXPECT_EQ(Scene.Textures[slot].opacity, percent);
    EXPECT_EQ(ground->Faces[0].ref, 1);
    EXPECT_EQ(MainFrame, 1);
    h.Stop();
}

// The colour of new lights chosen in its window (command 40178): x2 and OK change it with an
// undo record, whose undo gives the colour and the macro log back.
TEST_F(EditDialogs, LightColourOfItsWindowIsUndone) {
    const CRGBA before = LIGHTCOLOR;
    const int records = nb_Undo, lines = ScriptEdit_Log.count;
    RunCommand(666, 40178, 0);
    DialogController* colour = FindController("color");
    ASSERT_TRUE(colour && colour->shown);
    h.Turn(2);
    int x, y;
    for (const char* caption : {"x2", "OK"}) {
        DialogItem* b = w.button(colour, caption);
        ASSERT_NE(b, nullptr) << caption;
        w.centre(colour, b, &x, &y);
        ASSERT_TRUE(w.click(x, y)) << caption;
    }
    ASSERT_TRUE(h.TurnUntil([&] { return !colour->shown; }));
    h.Turn(2);
    EXPECT_FLOAT_EQ(LIGHTCOLOR.r, std::fmin(before.r * 2, 1.0f));
    EXPECT_FLOAT_EQ(LIGHTCOLOR.g, std::fmin(before.g * 2, 1.0f));
    EXPECT_FLOAT_EQ(LIGHTCOLOR.b, std::fmin(before.b * 2, 1.0f));
    ASSERT_EQ(ScriptEdit_Log.count, lines + 1);
    EXPECT_EQ(std::string(ScriptEdit_Log.lines[lines]).rfind("LIGHTCOLOR ", 0), 0u) << ScriptEdit_Log.lines[lines];
    ASSERT_EQ(nb_Undo, records + 1);
    execute_undo();
    EXPECT_EQ(nb_Undo, records);
    EXPECT_EQ(ScriptEdit_Log.count, lines);
    EXPECT_FLOAT_EQ(LIGHTCOLOR.r, before.r);
    EXPECT_FLOAT_EQ(LIGHTCOLOR.g, before.g);
    EXPECT_FLOAT_EQ(LIGHTCOLOR.b, before.b);
    h.Stop();
}

// Steps run from inside a waiting command's event pump (its dialog is answered there, while the
// command waits): each step's action once, then the pumps go on until its condition holds. A
// run that stalls ends the dialog as a Cancel after two minutes, so that the command returns.
struct PumpSteps {
    struct Step {
        std::function<void()> act;
        std::function<bool()> done;
    };
    std::vector<Step> steps;
    size_t at = 0;
    bool acted = false;
    DialogController* dialog = nullptr;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    void pump() {
        if (std::chrono::steady_clock::now() - start > std::chrono::minutes(2)) {
            if (dialog && dialog->shown) dialog->Act(dialog->cancelAction);
            return;
        }
        if (at >= steps.size()) return;
        if (!acted) steps[at].act();
        acted = true;

        if (steps[at].done()) at++, acted = false;
    }
    void add(std::function<void()> act, std::function<bool()> done) { steps.push_back({std::move(act), std::move(done)}); }
    // A left click on a control of a dialog (its place read once the dialog is shown), the
    // press and the release each seen.
    void click(const WindowDialogs& w, DialogController* c, std::function<DialogItem*()> item) {
        auto at = std::make_shared<std::pair<int, int>>();
        add([&w, c, item, at] {
            w.centre(c, item(), &at->first, &at->second);
            Xdotool(MoveTo(at->first, at->second));
        }, [at] { return xMouse == at->first && yMouse == at->second; });
        add([] { Xdotool("mousedown 1"); }, [] { return MyUI.buttonLeft == 1; });
        add([] { Xdotool("mouseup 1"); }, [] { return MyUI.buttonLeft == 0; });
    }
    // A field's text replaced by typing: a click in it, its characters erased, the new ones
    // typed one at a time (each seen before the next), Return. The field's text is read when the
    // steps are made.
    void type(const WindowDialogs& w, DialogController* c, const char* field, const std::string& text) {
        const std::string name = field;
        click(w, c, [c, name] { return c->Outlet(name); });
        // One key a frame: the field takes one key per frame.
        for (size_t k = c->Text(name).size(); k > 0; k--)
            add([] { Xdotool("key BackSpace"); }, [c, name, k] { return c->Text(name).size() == k - 1; });
        std::string typed;
        for (char ch : text) {
            typed += ch;
            add([ch] { Xdotool(std::string("type ") + ch); }, [c, name, typed] { return c->Text(name) == typed; });
        }
        add([] { Xdotool("key Return"); }, [] { return GI.focus == nullptr; });
    }
    void press(const WindowDialogs& w, DialogController* c, const char* caption) {
        const std::string text = caption;
        click(w, c, [c, text] { return WindowDialogs::button(c, text); });
    }
};
PumpSteps* pumpSteps = nullptr;
bool (*basePump)() = nullptr;

// A command whose dialog the steps answer while it waits. The dialog's button acts on its press,
// which ends the wait before the release is sent: the steps left are run after the command,
// so that the button is up again. The step reached when the command returned is given.
size_t RunAnswered(PumpSteps& steps, int command) {
    pumpSteps = &steps;
    const bool ran = RunCommandGuarded(command, 0);
    const size_t at = steps.at;
    while (ran && steps.at < steps.steps.size() &&
           std::chrono::steady_clock::now() - steps.start < std::chrono::minutes(2))
        ReadEventsBridge();
    pumpSteps = nullptr;
    return ran ? at : 0;
}

// The extent of an object's vertices along X.
float extentX(const CObject3D* o) {
    float lo = 1e9f, hi = -1e9f;
    for (int v = 0; v < o->nVertices; v++) {
        lo = std::fmin(lo, o->Vertices[v].Stok.x);
        hi = std::fmax(hi, o->Vertices[v].Stok.x);
    }
    return hi - lo;
}

// The scene's bytes as a save writes them.
std::string sceneBytes(const std::string& path) {
    if (!DoSaveZOR(path.c_str())) return "";
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The waiting commands' event pump runs the steps of pumpSteps after its own work while it lives.
struct AnsweringPump {
    AnsweringPump() {
        basePump = ReadEventsBridge;
        ReadEventsBridge = [] {
            const bool r = basePump();
            if (pumpSteps) pumpSteps->pump();
            return r;
        };
    }
    ~AnsweringPump() {
        pumpSteps = nullptr;
        ReadEventsBridge = basePump;
    }
};

// The clouds command opens its dialog: sizes typed, Generate shows the field, OK adds the
// object; cancelled, the scene keeps its bytes.
TEST_F(EditDialogs, CloudsDialogOfItsWaitingCommand) {
    AnsweringPump answering;
    DialogController* clouds = FindController("clouds");
    ASSERT_TRUE(clouds);
    PumpSteps steps;
    steps.dialog = clouds;
    steps.add([] {}, [clouds] { return clouds->shown; });
    steps.type(w, clouds, "vW", "80");
    steps.type(w, clouds, "vH", "40");
    steps.press(w, clouds, "Generate");
    steps.add([] {}, [] { return GC_Raw != nullptr; });
    steps.add([&] { w.look("clouds"); }, [] { return true; });
    steps.press(w, clouds, "OK");
    // The last release comes after the wait: OK's press ended it.
    EXPECT_EQ(RunAnswered(steps, 678) + 1, steps.steps.size());
    EXPECT_EQ(steps.at, steps.steps.size());
    h.Turn(2);
    EXPECT_FALSE(clouds->shown);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(GC_W, 80);
    EXPECT_EQ(GC_H, 40);
    EXPECT_LE(extentX(Scene.WorldObjects[0]), 79.0f);  // the field's 80 columns, at most
    EXPECT_GT(extentX(Scene.WorldObjects[0]), 20.0f);
    h.Turn(2);
    CaptureFrame(h, "clouds-object");

    // Cancelled: nothing added, the scene's bytes as they were.
    const std::string path = h.scratch + "/clouds-before.zor";
    const std::string before = sceneBytes(path);
    ASSERT_FALSE(before.empty());
    PumpSteps cancel;
    cancel.dialog = clouds;
    cancel.add([] {}, [clouds] { return clouds->shown; });
    cancel.press(w, clouds, "Generate");
    cancel.add([] {}, [] { return GC_Raw != nullptr; });
    cancel.press(w, clouds, "Cancel");
    EXPECT_EQ(RunAnswered(cancel, 678) + 1, cancel.steps.size());
    EXPECT_EQ(cancel.at, cancel.steps.size());
    h.Turn(2);
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(sceneBytes(path), before);
    h.Stop();
}

// The window resized while a command waits on its dialog: the scene is not drawn again in the
// middle of the command, yet the dialog is centred again and takes its Cancel at the new place,
// over the kept picture at the view's top-left (neither stretched nor cut at the top) below the
// menu bar and the toolbar drawn at the new width.
TEST_F(EditDialogs, AWaitingCommandsDialogFollowsAResizedWindow) {
    AnsweringPump answering;
    DialogController* clouds = FindController("clouds");
    ASSERT_TRUE(clouds);
    AddCurrentCube();
    h.Turn(3);
    const int width = WX, height = WY + ViewTop;
    const std::string start = w.shot("wait-start");
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(AppWnd, &info));
    const std::string window = std::to_string((unsigned long)info.info.x11.window);
    std::string resized;
    PumpSteps steps;
    steps.dialog = clouds;
    steps.add([] {}, [clouds] { return clouds->shown; });
    steps.add([&] { Xdotool("windowsize --sync " + window + " 900 600"); }, [] { return WX == 900; });
    int placedX = -1;
    steps.add([&] {
        resized = w.shot("wait-900");
        placedX = clouds->dialog.x;
    }, [] { return true; });
    steps.press(w, clouds, "Cancel");
    EXPECT_EQ(RunAnswered(steps, 678) + 1, steps.steps.size());
    EXPECT_EQ(steps.at, steps.steps.size());
    EXPECT_FALSE(clouds->shown);
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    ASSERT_FALSE(resized.empty());
    EXPECT_EQ(placedX, (900 - clouds->dialog.w) / 2);
    // The view's top-left quarter and the menu bar's first titles as they were (mean() reads view
    // pixels: the bar is ViewTop rows above).
    EXPECT_NEAR(w.mean(resized, 0, 0, 150, 150), w.mean(start, 0, 0, 150, 150), 0.01);
    EXPECT_NEAR(w.mean(resized, 4, 2 - ViewTop, 470, 18), w.mean(start, 4, 2 - ViewTop, 470, 18), 0.02);
    // Back at its size the editor draws itself again.
    ASSERT_TRUE(Xdotool("windowsize --sync " + window + " " + std::to_string(width) + " " + std::to_string(height)));
    ASSERT_TRUE(h.TurnUntil([&] { return WX == width && Render.WindowWidth == width; }));
    h.Stop();
}

// A cube whose parameters ask: its dialog's size X typed, OK.
TEST_F(EditDialogs, GenerationDialogOfACube) {
    AnsweringPump answering;
    DialogController* gen = FindController("generated");
    ASSERT_TRUE(gen);
    InitPG(&PGActif);
    PGActif.ask = PGEdit.ask = 1;
    PumpSteps cube;
    cube.dialog = gen;
    cube.add([] {}, [gen] { return gen->shown; });
    cube.type(w, gen, "dx", "10");
    cube.add([&] { w.look("generated"); }, [] { return true; });
    cube.press(w, gen, "OK");
    EXPECT_EQ(RunAnswered(cube, 40069) + 1, cube.steps.size());
    EXPECT_EQ(cube.at, cube.steps.size());
    h.Turn(2);
    EXPECT_EQ(PGActif.dx, 10);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_NEAR(extentX(Scene.WorldObjects[0]), 10.0f, 0.01f);
    h.Turn(2);
    CaptureFrame(h, "generated-cube");
    InitPG(&PGActif);
    InitPG(&PGEdit);
    h.Stop();
}

}  // namespace

namespace {

// What users type into the generation dialog's fields, key by key, then OK: each field reads the
// whole number its text begins with (none, or one past the int range, reads 0), and the scene
// holds no NaN after the generation.
TEST_F(EditDialogs, GenerationDialogTakesWhatUsersType) {
    AnsweringPump answering;
    DialogController* gen = FindController("generated");
    ASSERT_TRUE(gen);
    const struct {
        const char* field;
        const char* typed;
        int ParamGen::*read;
        int value;
    } cases[] = {{"dx", "1e999", &ParamGen::dx, 1}, {"dy", "-1", &ParamGen::dy, -1},
                 {"dz", "3,5", &ParamGen::dz, 3},   {"p", "abc", &ParamGen::p, 0},
                 {"num", "99999999999", &ParamGen::num, 0}, {"dq", "nan", &ParamGen::dq, 0}};
    InitPG(&PGActif);
    InitPG(&PGEdit);
    PGActif.ask = PGEdit.ask = 1;
    PumpSteps steps;
    steps.dialog = gen;
    steps.add([] {}, [gen] { return gen->shown; });
    for (const auto& c : cases) steps.type(w, gen, c.field, c.typed);
    steps.press(w, gen, "OK");
    EXPECT_EQ(RunAnswered(steps, 40069) + 1, steps.steps.size());
    EXPECT_EQ(steps.at, steps.steps.size());
    h.Turn(2);
    EXPECT_FALSE(gen->shown);
    for (const auto& c : cases) EXPECT_EQ(PGActif.*c.read, c.value) << c.field << " " << c.typed;
    EXPECT_LE(Scene.NbWorldObjects, 1);
    for (int i = 0; i < Scene.NbWorldObjects; i++)
        for (int v = 0; v < Scene.WorldObjects[i]->nVertices; v++) {
            const CVector& p = Scene.WorldObjects[i]->Vertices[v].Stok;
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
    InitPG(&PGActif);
    InitPG(&PGEdit);
    h.Stop();
}

}  // namespace
