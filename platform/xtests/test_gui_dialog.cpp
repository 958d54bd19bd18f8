// The script GUI toolkit on a real X server: xdotool clicks into a dialog's edit field and types,
// and double-clicks a sub-folder in a file list, while the dialog is drawn and handled once a
// frame in a window of the shell.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "gui/dialog.h"
#include "gui/filectrl.h"
#include "gui/tests/gimeasure.h"
#include "gui/textctrl.h"
#include "gui/toolkit.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

// The leak checker's switches, present in the address-checked build only.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

struct XDialog : testing::Test {
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        int w = 640, h = 480;
        ASSERT_TRUE(OpenWindowC(0, 0, &w, &h, false));
        ASSERT_EQ(Render.InitVideoWindowed(w, h, 0), 1);
        ResetInputRecord();
        MainFrame = 1;
        GetWindowPositionC(&left, &top);
        gi = measuringToolkit(w, h);
        width = w;
        height = h;
    }
    void TearDown() override {
        gi.reset();
        CloseWindowC();
    }
    // One frame: the events read, the dialog drawn and handled, the typed key consumed.
    int frame(bwDialog* d) {
        ReadEvents(0);
        // The dialog consumes the press it acts on: what the events said is kept here.
        if (Bouton[0] == 1 && !held) presses++;
        held = Bouton[0] == 1;
        int r = -1;
        // Mesa's software driver keeps two small blocks of the fixed-function drawing past the
        // context's end where the leak checker cannot name it: the frames stay out of the check,
        // as the editor harness's do.
        if (__lsan_disable) __lsan_disable();
        if (Render.BEGIN()) {
            Render.SetViewport(0, 0, width, height);
            Render.SetProjection();
            Render.ClearVideoAndZBuffer();
            Render.SetParams(1, 0);
            Render.SetParams(6, 1);
            r = gi->DrawDialog(d);
            Render.Flush();
            Render.END();
            Render.FlipDoubleBuffer();
        }
        if (__lsan_enable) __lsan_enable();
        KeyDown = KeyDownPass = 0;
        return r;
    }
    // Frames until done() holds (five minutes by the clock at most: X clients start slowly on a
    // loaded machine).
    bool Until(bwDialog* d, const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (std::chrono::steady_clock::now() < end) {
            frame(d);
            if (done()) return true;
            SDL_Delay(5);
        }
        return false;
    }
    // The pointer to (x, y) of the window, the left button pressed and released, each seen by a frame.
    bool Click(bwDialog* d, int x, int y) {
        const int before = presses;
        // A move --sync onto where the pointer already is would wait for a motion that never comes.
        const bool there = xMouse == x && yMouse == y;
        return (there ||
                (run("xdotool mousemove --sync " + std::to_string(left + x) + " " + std::to_string(top + y)) &&
                 Until(d, [&] { return xMouse == x && yMouse == y; }))) &&
               run("xdotool mousedown 1") &&
               Until(d, [&] { return presses > before; }) && run("xdotool mouseup 1") &&
               Until(d, [&] { return !held; });
    }
    std::unique_ptr<bwGraphicalInterface> gi;
    int presses = 0;
    bool held = false;
    int left = 0, top = 0, width = 0, height = 0;
};

// Typed slowly, as fast as xdotool types, and all before the next frame: every character lands,
// in order, one a frame.
TEST_F(XDialog, TypedIntoAnEditField) {
    const struct {
        int delay;     // milliseconds between xdotool's keys
        bool waiting;  // no frame until the typing is over: every key queued at once
        const char* text;
    } cases[] = {
        {150, false, "hello"},
        // The double letter: a key let go and pressed again within 2 ms, which SDL takes for
        // the key's repeat.
        {0, false, "hello"},
        {12, true, "Keys, typed FAST: 1234 (all of them)!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.delay) + " ms, " + (c.waiting ? "queued: " : "") + c.text);
        bwDialog d("Name", 100, 80, 300, 160);
        bwTextCtrl field(d.panel, 11, "", {10, 20}, {200, 20});
        const int th = gi->font1.height;
        ASSERT_TRUE(Click(&d, 100 + 40, 80 + th + 30));
        ASSERT_TRUE(Until(&d, [&] { return gi->focus == &field; }));
        // In the background; the typing marks its end. Its keys are then queued for the window:
        // a frame a key takes them all, and the frames after that show whether any was lost.
        const std::string done = testing::TempDir() + "dialog_typed_" + std::to_string(getpid());
        std::remove(done.c_str());
        ASSERT_TRUE(run("(xdotool type --delay " + std::to_string(c.delay) + " '" + c.text + "'; touch " + done +
                        ") &"));
        const auto typed = [&] { return access(done.c_str(), F_OK) == 0; };
        if (c.waiting) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
            while (!typed() && std::chrono::steady_clock::now() < end) SDL_Delay(5);
            ASSERT_TRUE(typed());
        }
        const std::string want = c.text;
        ASSERT_TRUE(Until(&d, typed));
        // Then the pointer moves: X hands the window its events in order, and the pump takes them
        // in order, so once a frame has seen the move every key typed before it has been taken (on
        // a loaded machine the keys may reach the window well after xdotool is done).
        const int mx = 100 + 60, my = 80 + th + 50;
        ASSERT_TRUE(run("xdotool mousemove --sync " + std::to_string(left + mx) + " " + std::to_string(top + my)));
        int after = 0;  // frames since the move was seen
        ASSERT_TRUE(Until(&d, [&] {
            if (xMouse == mx && yMouse == my) after++;
            return field.edited == want || after > 3;
        }));
        std::remove(done.c_str());
        EXPECT_EQ(std::string(field.edited), want);
        EXPECT_EQ(field.cursor, (int)want.size());
        gi->focus = nullptr;  // the field goes with this case
    }
}

TEST_F(XDialog, FileListOpensASubFolderOnADoubleClick) {
    namespace fs = std::filesystem;
    const std::string root = (fs::temp_directory_path() / ("xfiles-" + std::to_string(getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root + "/top/inner");
    std::ofstream(root + "/top/picture.png") << "1";
    bwDialog d("Open", 0, 0, 250, 230);
    auto list = std::make_unique<bwFileCtrl>(d.panel, 5, bwPoint{0, 0}, bwSize{240, 220});
    ASSERT_TRUE(list->SetDirectory((root + "/top").c_str()));
    // Entry 1 of the first column (entry 0 is ".."): below the title bar, a font height a row.
    const int r = gi->font1.height, x = 4 + 5, y = r + 2 + r + r / 2;
    ASSERT_TRUE(Click(&d, x, y));
    ASSERT_TRUE(Click(&d, x, y));
    ASSERT_TRUE(Until(&d, [&] { return std::string(list->folder) == root + "/top/inner"; })) << list->folder;
    fs::remove_all(root);
}

}  // namespace
