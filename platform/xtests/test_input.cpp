// The keyboard layouts and the input handlers on a real X server: setxkbmap chooses the layout
// SDL reads, and xdotool types, presses and scrolls into a window of the shell.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "platform/shell/events.h"
#include "platform/shell/keyboard.h"
#include "platform/shell/mouse.h"
#include "platform/shell/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// The layout the X server holds now, by the symbol of its Q-position key (an X server that
// refuses an uploaded keymap keeps its first one).
std::string qSymbol() {
    std::string map = ShellOutput("xkbcomp -w0 $DISPLAY - 2>/dev/null");
    size_t at = map.find("key <AD01>");
    if (at != std::string::npos) at = map.find("]=", at);
    if (at == std::string::npos) return "";
    at = map.find('[', at);
    size_t end = map.find(',', at);
    if (at == std::string::npos || end == std::string::npos) return "";
    std::string s = map.substr(at + 1, end - at - 1);
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

TEST(XInput, LayoutsFromSetxkbmap) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_TRUE(run("setxkbmap fr"));
    if (qSymbol() != "a") {
        run("setxkbmap us");
        GTEST_SKIP() << "this X server keeps its first keymap: setxkbmap changes nothing";
    }
    const struct {
        const char* layout;
        int expect;
    } cases[] = {{"fr", 2}, {"de", 1}, {"us", 0}, {"be", 2}, {"us", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        ASSERT_TRUE(run(std::string("setxkbmap ") + c.layout));
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        EXPECT_EQ(DetectKeyboardLayout(), c.expect);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    EXPECT_EQ(DetectKeyboardLayout(), 0);  // no video: no layout
}

TEST(XInput, LayoutOfTheServersKeymap) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const std::string q = qSymbol();
    ASSERT_FALSE(q.empty());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Xvfb's default keymap is the US one.
    EXPECT_EQ(DetectKeyboardLayout(), q == "a" ? 2 : 0) << q;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A window of the shell under the pointer, snapshots taken until a state shows (five minutes by
// the clock at most: a loaded machine is slow to start X clients).
struct XWindow : testing::Test {
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_TRUE(run("setxkbmap us"));
        int w = 640, h = 480;
        ASSERT_TRUE(OpenWindowC(0, 0, &w, &h, false));
        ResetInputRecord();
        MainFrame = 1;
        int x, y;
        GetWindowPositionC(&x, &y);
        centreX = x + w / 2;
        centreY = y + h / 2;
        // The window's centre is the screen's, where the pointer starts: a move --sync onto where
        // the pointer already is waits for a motion that never comes, so it comes from a pixel off.
        ASSERT_TRUE(run("xdotool mousemove " + std::to_string(centreX - 1) + " " + std::to_string(centreY - 1) +
                        " mousemove --sync " + std::to_string(centreX) + " " + std::to_string(centreY)));
    }
    void TearDown() override { CloseWindowC(); }
    // Snapshots until done() holds; typed characters are consumed as the engine does.
    bool Until(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (std::chrono::steady_clock::now() < end) {
            ReadEvents(0);
            if (KeyDown || KeyDownPass) typed.push_back(LastKeyDown);
            KeyDown = KeyDownPass = 0;
            if (done()) return true;
            SDL_Delay(5);
        }
        return false;
    }
    int centreX = 0, centreY = 0;
    std::vector<int> typed;
};

TEST_F(XWindow, XdotoolReachesTheKeyTablesAndTheWheel) {
    // The pointer's arrival: the window's own motion events.
    ASSERT_TRUE(Until([] { return xMouse > 0 && yMouse > 0; }));
    // In the background, slowly: the engine sees one typed character a frame. Its last releases
    // (Z, then Shift) must be in before the Return below, or one of them would come after
    // Return's release and the wait for that release would never end: the typing marks its end.
    const std::string done = testing::TempDir() + "typed_" + std::to_string(getpid());
    std::remove(done.c_str());
    ASSERT_TRUE(run("(xdotool type --delay 200 aZ; touch " + done + ") &"));
    ASSERT_TRUE(Until([&] { return typed.size() >= 2 && access(done.c_str(), F_OK) == 0; }));
    ReadEvents(0);  // what the server queued before the typing ended
    std::remove(done.c_str());
    EXPECT_EQ(typed, (std::vector<int>{'a', 'Z'}));
    ASSERT_TRUE(run("xdotool keydown Return"));
    ASSERT_TRUE(Until([] { return TabKeys[13] == 1; }));
    EXPECT_EQ(LastKeyDown, 13);
    ASSERT_TRUE(run("xdotool keyup Return"));
    ASSERT_TRUE(Until([] { return KeyCodeUp == 13; }));
    EXPECT_EQ(TabKeys[13], 0);
    ASSERT_TRUE(run("xdotool key Left"));
    ASSERT_TRUE(Until([] { return KeyCodeUp == 258; }));
    ASSERT_TRUE(run("xdotool " + Click(4)));
    ASSERT_TRUE(Until([] { return WHEEL == -1; }));
    ASSERT_TRUE(run("xdotool " + Click(5)));
    ASSERT_TRUE(Until([] { return WHEEL == 1; }));
}

TEST_F(XWindow, WarpMovesThePointerWithoutAMotionOfItsOwn) {
    ASSERT_TRUE(Until([] { return xMouse > 0; }));
    WarpMouse(400, 300);
    EXPECT_EQ(xMouse, 400);
    EXPECT_EQ(yMouse, 300);
    int x, y;
    GetWindowPositionC(&x, &y);
    const std::string expect = "x:" + std::to_string(x + 400) + " y:" + std::to_string(y + 300);
    ASSERT_TRUE(Until([&] { return ShellOutput("xdotool getmouselocation").rfind(expect, 0) == 0; }));
    ReadEvents(0);
    EXPECT_EQ(xMouse, 400);
    EXPECT_EQ(yMouse, 300);
    WarpMousing = 0;
}

}  // namespace
