// Dialogs while the editor's window is resized (its own X server, xdotool resizing the window as
// a user's drag of its border does): a dialog centred in the window is centred again at the new
// size, one larger than the window shows its title and left side and the wheel brings its
// buttons into view, and its buttons take clicks at their new places; the picture behind it is
// the editor drawn at the new size (the menu bar, the toolbar and the panel column at the new
// width), and back at the old size it is the old one again. The message box is placed again too;
// an open context menu closes.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "editor/commands.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/prog.h"
#include "editor/scenefilecommands.h"
#include "editor/undo.h"
#include "gui/toolkit.h"
#include "platform/dialogs/dialogs.h"
#include "platform/menus/contextmenu.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"
#include "scene/zor.h"

#include <SDL2/SDL_syswm.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

struct ResizedWindow {
    EditorHarness& h;
    // The editor's X window.
    unsigned long window() const {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        return SDL_GetWindowWMInfo(AppWnd, &info) ? (unsigned long)info.info.x11.window : 0;
    }
    // The window resized from outside, and the editor's size following.
    bool resize(int w, int hh) {
        return Xdotool("windowsize --sync " + std::to_string(window()) + " " + std::to_string(w) + " " +
                       std::to_string(hh)) &&
               h.TurnUntil([&] { return WX == w && WY + ViewTop == hh; }) && !h.Turn(3);
    }
    // The screen as the X server shows it, kept in $KESTOMAR_TEST_SHOTS too when that is set.
    std::string shot(const std::string& name) {
        const std::string path = h.scratch + "/resize-" + name + ".png";
        std::system(("import -window root " + path).c_str());
        if (const char* folder = std::getenv("KESTOMAR_TEST_SHOTS"))
            std::system(("cp " + path + " " + folder).c_str());
        return path;
    }
    // The mean brightness (0 to 1) of a rectangle of a shot in window pixels (the menu bar's
    // rows included).
    static double mean(const std::string& path, int x, int y, int w, int hh) {
        int wx, wy;
        GetWindowPositionC(&wx, &wy);
        const std::string crop = std::to_string(w) + "x" + std::to_string(hh) + "+" + std::to_string(wx + x) + "+" +
                                 std::to_string(wy + y);
        const std::string out =
            ShellOutput("convert " + path + " -crop " + crop + " -colorspace gray -format '%[fx:mean]' info:");
        return std::atof(out.c_str());
    }
    // A click at view pixel (x, y), its press and release each seen by a frame.
    bool click(int x, int y) {
        if (!Xdotool(MoveTo(x, y)) || !h.TurnUntil([&] { return xMouse == x && yMouse == y; })) return false;
        if (!Xdotool("mousedown 1") || !h.TurnUntil([] { return MyUI.buttonLeft == 1; })) return false;
        h.Turn();
        return Xdotool("mouseup 1") && h.TurnUntil([] { return MyUI.buttonLeft == 0; });
    }
};

int titleHeight() { return (int)GI.lineHeight(GI.dialogTextScale); }

DialogItem* captionedButton(const DialogController* c, const std::string& caption) {
    for (int i = 0; i < c->dialog.panel->count; i++) {
        DialogItem* item = c->dialog.panel->children[i];
        if (item->kind == DIALOG_BUTTON && caption == item->text) return item;
    }
    return nullptr;
}

// The view pixel at the centre of the dialog's button.
void buttonCentre(const DialogController* c, const DialogItem* item, int* x, int* y) {
    *x = c->dialog.x + item->x + item->w / 2;
    *y = c->dialog.y + titleHeight() + item->y + item->h / 2;
}

DialogController* openSave(EditorHarness& h) {
    RunCommandGuarded(40004, 0);
    DialogController* save = FindController("savezor");
    if (save) h.Turn(3);
    return save && save->shown ? save : nullptr;
}

// The window's regions that show the editor's chrome and panels whatever its size (window
// pixels): the menu bar's first titles, the toolbar's first buttons, and the panel column at the
// window's right edge (a dialog centred in a window of 900 pixels or more leaves it).
struct Regions {
    double bar, toolbar, column;
};
Regions regionsOf(const std::string& shot, int width) {
    return {ResizedWindow::mean(shot, 4, 2, 470, 18), ResizedWindow::mean(shot, 4, 26, 470, 22),
            ResizedWindow::mean(shot, width - 90, ViewTop + 40, 80, 200)};
}

struct DialogResize : ::testing::Test {
    EditorHarness h;
    ResizedWindow r{h};
    // What startWithScene leaves: the scene folder, the window's first size and its regions then.
    std::string folder;
    int width = 0, height = 0;
    Regions start{};
    // The editor started with its dialogs, a fresh scene folder made the browsers' and cubes added
    // up to `cubes` world objects; the window's regions are then read from the shot `name`.
    void startWithScene(const std::string& name, int cubes = 1) {
        DialogHooks();
        ASSERT_TRUE(h.Start());
        h.Turn(3);
        folder = FreshSceneFolder(h);
        while (Scene.NbWorldObjects < cubes) ASSERT_NE(AddCurrentCube(), nullptr);
        h.Turn(3);
        width = WX;
        height = WY + ViewTop;
        start = regionsOf(r.shot(name), width);
    }
};

}  // namespace

TEST_F(DialogResize, TheSaveDialogFollowsTheWindowAndTakesItsClicks) {
    ASSERT_NO_FATAL_FAILURE(startWithScene("start"));
    ASSERT_GE(width, 1000);
    EXPECT_GT(start.column, 0.3);  // the panels' bright rows

    DialogController* save = openSave(h);
    ASSERT_NE(save, nullptr);
    const bwDialog& d = save->dialog;
    const int x0 = d.x, y0 = d.y;
    const std::string before = r.shot("save");

    // 900 x 600: centred again; behind it the editor at that width.
    ASSERT_TRUE(r.resize(900, 600));
    const std::string at900 = r.shot("save-900");
    EXPECT_EQ(d.x, (WX - d.w) / 2);
    EXPECT_EQ(d.y, std::max((WY - d.h) / 2, 24));
    EXPECT_GE(d.x, 0);
    EXPECT_LE(d.x + d.w, WX);
    EXPECT_LE(d.y + titleHeight() + d.h, WY);
    const Regions r900 = regionsOf(at900, 900);
    EXPECT_NEAR(r900.bar, start.bar, 0.02);
    EXPECT_NEAR(r900.toolbar, start.toolbar, 0.02);
    EXPECT_NEAR(r900.column, start.column, 0.05);
    // Save at its new place writes the scene.
    save->SetText("FileName", folder + "/resized");
    int x, y;
    buttonCentre(save, captionedButton(save, "Save"), &x, &y);
    ASSERT_TRUE(r.click(x, y));
    ASSERT_TRUE(h.TurnUntil([&] { return std::filesystem::exists(folder + "/resized.zor"); }));
    ASSERT_TRUE(h.TurnUntil([&] { return !save->shown && MainFrame == 1; }));

    // 500 x 350, the dialog larger than the window: its title and left side in it, the menu bar
    // and the toolbar drawn at that width; the wheel over it brings Cancel into the window.
    save = openSave(h);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(r.resize(500, 350));
    const std::string at500 = r.shot("save-500");
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 24);
    EXPECT_LE(d.y + titleHeight(), WY);
    const Regions r500 = regionsOf(at500, 500);
    EXPECT_NEAR(r500.bar, start.bar, 0.02);
    EXPECT_NEAR(r500.toolbar, start.toolbar, 0.02);
    DialogItem* cancel = captionedButton(save, "Cancel");
    ASSERT_NE(cancel, nullptr);
    buttonCentre(save, cancel, &x, &y);
    ASSERT_GT(y, WY);  // below the window: out of reach
    ASSERT_TRUE(Xdotool(MoveTo(d.x + d.w / 2, 60)) && h.TurnUntil([] { return yMouse == 60; }));
    for (int k = 0; k < 20 && y > WY - cancel->h; k++) {
        const int before = d.y;
        ASSERT_TRUE(Xdotool(Click(5)) && h.TurnUntil([&] { return d.y != before; }));
        buttonCentre(save, cancel, &x, &y);
    }
    r.shot("save-500-scrolled");
    ASSERT_LT(y, WY - cancel->h / 2);
    ASSERT_LT(x, WX);
    ASSERT_TRUE(r.click(x, y));
    ASSERT_TRUE(h.TurnUntil([&] { return !save->shown && MainFrame == 1; }));

    // Opened at 500 x 350, then back at the first size: centred where it was at the start, over
    // the same picture.
    save = openSave(h);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(r.resize(width, height));
    const std::string back = r.shot("save-back");
    EXPECT_EQ(d.x, x0);
    EXPECT_EQ(d.y, y0);
    EXPECT_NEAR(ResizedWindow::mean(back, 0, 0, width, height), ResizedWindow::mean(before, 0, 0, width, height), 0.01);
    buttonCentre(save, captionedButton(save, "Cancel"), &x, &y);
    ASSERT_TRUE(r.click(x, y));
    ASSERT_TRUE(h.TurnUntil([&] { return !save->shown && MainFrame == 1; }));
    h.Stop();
}

// The message box, centred across a quarter down, is placed so again at another size and takes
// the click on its OK there.
TEST_F(DialogResize, TheMessageBoxFollowsTheWindow) {
    DialogHooks();
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    POK_INFO("A message from a tool.");
    h.Turn(2);
    ASSERT_TRUE(Windows.infosShown);
    ASSERT_TRUE(r.resize(700, 500));
    r.shot("message-700");
    // Its OK at (330, 78) of the 420-pixel window.
    const int x = (WX - 420) / 2 + 370, y = WY / 4 + titleHeight() + 90;
    ASSERT_TRUE(r.click(x, y));
    ASSERT_TRUE(h.TurnUntil([] { return !Windows.infosShown; }));
    h.Stop();
}

namespace {

// The context menu's tracking loop as the test drives it (its hook is a plain function).
EditorHarness* tracked = nullptr;
int resizeTrackStage = 0, resizeTrackFrames = 0;
bool resizeTrackTimedOut = false;

void resizeWhileTracking() {
    if (++resizeTrackFrames > 3000 && !resizeTrackTimedOut) {
        resizeTrackTimedOut = true;  // the menu never closed: Escape ends the loop
        tracked->PressKey(SDLK_ESCAPE);
        return;
    }
    const bwMenu& root = AppView.theMenu->bar;
    if (resizeTrackStage == 0 && root.count > 0 && root.items[0].bottom > 0) {
        resizeTrackStage = 1;
        ResizedWindow r{*tracked};
        ASSERT_TRUE(Xdotool("windowsize --sync " + std::to_string(r.window()) + " 700 500"));
    }
}

}  // namespace

// A context menu open while the window is resized closes, as a dismissal (it stands and is drawn
// over a frame of the old size): nothing is posted, and the editor goes on at the new size.
TEST_F(DialogResize, AnOpenContextMenuClosesOnAResize) {
    ASSERT_TRUE(h.Start());
    DialogHooks();
    h.Turn(3);
    ASSERT_NE(AddCurrentCube(), nullptr);
    h.Turn(2);
    const int vx = RENDERX / 2 + 7, vy = RENDERY / 3 + 5;
    ASSERT_TRUE(Xdotool(MoveTo(vx - 20, vy - 20)));
    ASSERT_TRUE(Xdotool(MoveTo(vx, vy)));
    ASSERT_TRUE(h.TurnUntil([&] { return xMouse == vx && yMouse == vy && contextmenuvalue >= 0; }));
    tracked = &h;
    ContextMenuTracking = resizeWhileTracking;
    ASSERT_TRUE(Xdotool(Click(3)));
    const bool closed = h.TurnUntil([] { return resizeTrackStage == 1 && !AppView.theMenu->bar.open; });
    ContextMenuTracking = nullptr;
    tracked = nullptr;
    ASSERT_TRUE(closed);
    EXPECT_FALSE(resizeTrackTimedOut);
    EXPECT_EQ(do_ID, -1);
    ASSERT_TRUE(h.TurnUntil([] { return WX == 700 && WY + ViewTop == 500 && Render.WindowWidth == 700; }));
    h.Turn(3);
    r.shot("context-700");
    h.Stop();
}

namespace {

// The answer waits of the save browser, driven from inside them: the modal frame's hook runs the
// stages once per frame (the browser and its overwrite question wait inside the frame that posted
// the save, where the test's own turns do not come).
struct WaitStages {
    EditorHarness* h = nullptr;
    std::string path;  // the file that exists
    int stage = 0, frames = 0, records = 0;
    std::string shot;
    int framesAtSize = 0;
    bool gaveUp = false;
};
WaitStages waits;
void (*plainModalFrame)(bool) = nullptr;

void clickCaption(const DialogController* c, const char* caption) {
    int x, y;
    buttonCentre(c, captionedButton(c, caption), &x, &y);
    Xdotool(MoveTo(x, y) + " " + Click());
}

void stagedModalFrame(bool snapshotTaken) {
    plainModalFrame(snapshotTaken);
    WaitStages& w = waits;
    ResizedWindow r{*w.h};
    DialogController* browser = FindController("appsave");
    DialogController* question = FindController("overwritesave");
    if (++w.frames > 3000 && !w.gaveUp) {
        // Never reached its end: both waits answered as a Cancel.
        w.gaveUp = true;
        overwrite_result = -1;
        finish_loadsave = -1;
        return;
    }
    switch (w.stage) {
    case 0:
        if (!browser || !browser->shown) return;
        browser->SetText("FileName", w.path);
        clickCaption(browser, "Save");
        w.stage = 1;
        return;
    case 1:
        if (!question || !question->shown) return;
        Xdotool("windowsize --sync " + std::to_string(r.window()) + " 900 600");
        w.stage = 2;
        return;
    case 2:
        // The window's new size seen, and a few frames drawn at it.
        if (WX != 900) return;
        if (++w.framesAtSize < 4) return;
        w.shot = r.shot("overwrite-900");
        w.records = UndoRecordCount();
        clickCaption(question, "Cancel");
        w.stage = 3;
        return;
    default:
        return;
    }
}

}  // namespace

// The window resized while the save browser of an animation waits on its overwrite question
// (both wait inside the frame that posted the save): the editor behind them is drawn again at the
// new size (the panel column at the new right edge), and the redraw changes nothing of the scene
// or its history; the Cancel leaves the file as it was.
TEST_F(DialogResize, TheEditorIsDrawnAgainUnderTheOverwriteQuestion) {
    ASSERT_NO_FATAL_FAILURE(startWithScene("overwrite-start"));
    ASSERT_GT(start.column, 0.3);
    waits = WaitStages();
    waits.h = &h;
    waits.path = folder + "/kept.anim";
    std::system(("echo kept > " + waits.path).c_str());
    const int records = UndoRecordCount();
    // The scene's bytes before, to be compared with those the same save writes after.
    const std::string scene = folder + "/scene.zor";
    ASSERT_TRUE(DoSaveZOR(scene.c_str(), false));
    std::filesystem::copy_file(scene, scene + ".before");

    plainModalFrame = ModalFrame;
    ModalFrame = stagedModalFrame;
    command_act = 40;  // Save Animation
    const bool ended = h.TurnUntil([] { return waits.stage == 3 && command_act == -1 && MainFrame == 1; });
    ModalFrame = plainModalFrame;
    ASSERT_TRUE(ended);
    EXPECT_FALSE(waits.gaveUp);
    ASSERT_FALSE(waits.shot.empty());
    const Regions at900 = regionsOf(waits.shot, 900);
    EXPECT_NEAR(at900.column, start.column, 0.05);
    EXPECT_NEAR(at900.bar, start.bar, 0.02);
    EXPECT_EQ(waits.records, records);
    EXPECT_EQ(UndoRecordCount(), records);
    EXPECT_EQ(ShellOutput("cat " + waits.path), "kept\n");
    ASSERT_TRUE(DoSaveZOR(scene.c_str(), false));
    EXPECT_EQ(ShellOutput("cmp " + scene + " " + scene + ".before && echo same"), "same\n");
    ASSERT_TRUE(r.resize(width, height));
    h.Stop();
}

namespace {

// The threaded command's stages, run by its wait on the main thread.
struct ProgressStages {
    EditorHarness* h = nullptr;
    int stage = 0, passes = 0, records = -1;
    std::string shot;
    bool gaveUp = false;
};
ProgressStages progress;
bool (*plainWait)() = nullptr;
// The worker kept at its progress calls until the shot is taken: it passes a progress call of no
// value now and then meanwhile, where a draw of the main thread holds it.
std::mutex releaseLock;
std::condition_variable releaseSeen;
bool released = false;
void keptUntilReleased() {
    std::unique_lock<std::mutex> lock(releaseLock);
    while (!released) {
        lock.unlock();
        SetValueProgressBarEditor(-1.0f);
        lock.lock();
        releaseSeen.wait_for(lock, std::chrono::milliseconds(2), [] { return released; });
    }
}
void release() {
    std::lock_guard<std::mutex> lock(releaseLock);
    released = true;
    releaseSeen.notify_all();
}

bool stagedWait() {
    const bool escape = plainWait();
    ProgressStages& p = progress;
    ResizedWindow r{*p.h};
    if (++p.passes > 600 && !p.gaveUp) {
        // Never drawn at the new size: the picture as it stands, to be looked at.
        p.gaveUp = true;
        r.shot("progress-900-not-drawn");
        release();
    }
    if (p.stage == 0 && Windows.progressShown) {
        p.records = UndoRecordCount();
        Xdotool("windowsize --sync " + std::to_string(r.window()) + " 900 600");
        p.stage = 1;
    } else if (p.stage == 1 && WX == 900 && Render.WindowWidth == 900 && Windows.progressShown) {
        // The device followed the window: the editor was drawn at the new size under the window.
        p.shot = r.shot("progress-900");
        EXPECT_EQ(UndoRecordCount(), p.records);
        p.stage = 2;
        release();
    }
    return escape;
}

}  // namespace

// The window resized while a threaded command shows its progress window (the degenerate-face
// elimination of eight cubes, its worker kept at its progress calls until the shot): the editor
// behind the window is drawn again at the new size while the worker waits, no record taken by the
// draw; the command then ends as it would.
TEST_F(DialogResize, TheEditorIsDrawnAgainUnderAProgressWindow) {
    ASSERT_NO_FATAL_FAILURE(startWithScene("progress-start", 8));
    ASSERT_GT(start.column, 0.3);
    TOGGLE_SELECTION = 1;
    TOGGLE_ADDED = 0;
    for (int i = 0; i < Scene.NbWorldObjects; i++) WorldObjectSelected[i] = 1;
    progress = ProgressStages();
    progress.h = &h;
    released = false;
    plainWait = CommandWaitEvents;
    void (*const init)(const char*) = InitProgressBar;
    void (*const setValue)(float) = SetValueProgressBar;
    InitProgressBar = [](const char* caption) {
        InitProgressBarEditor(caption);
        keptUntilReleased();
    };
    SetValueProgressBar = [](float value) {
        SetValueProgressBarEditor(value);
        keptUntilReleased();
    };
    CommandWaitEvents = stagedWait;
    RunCommandGuarded(302, 0);
    InitProgressBar = init;
    SetValueProgressBar = setValue;
    CommandWaitEvents = plainWait;
    EXPECT_FALSE(progress.gaveUp);
    ASSERT_EQ(progress.stage, 2);
    EXPECT_FALSE(LastCommandCancelled);
    const Regions at900 = regionsOf(progress.shot, 900);
    EXPECT_NEAR(at900.column, start.column, 0.05);
    EXPECT_NEAR(at900.bar, start.bar, 0.02);
    h.Turn(3);
    EXPECT_FALSE(Windows.progressShown);
    ASSERT_TRUE(r.resize(width, height));
    h.Stop();
}
