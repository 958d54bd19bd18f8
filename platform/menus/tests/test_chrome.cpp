// The chrome drawn over a frame: the bar's row and the toolbar's pictures in the top rows of the
// window, a pressed button redrawn after SendMessage sets its state, an open menu drawn over the
// view and chosen by a click, open menus hiding what they cover, and the rows handed back to the view when the chrome is closed.
#include "platform/menus/chrome.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/prog.h"
#include "editor/toolbarstate.h"
#include "gui/builtinimages.h"
#include "image/png.h"
#include "platform/menus/mainmenu.h"
#include "platform/menus/menus.h"
#include "platform/menus/toolbar.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"
#include "render/gl.h"
#include "render/tests/renderdevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int W = 1200, H = 800;

struct Chrome : RenderDeviceTest {
    ToolbarButton kept[TOOLBAR_BUTTONS];
    char keptParent[sizeof parentdir];
    void SetUp() override {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(gltest_window(W, H));
        // The user folder is the test's own, its Fonts folder the system's DejaVu faces: the bar's
        // rows are laid out at their real height.
        std::snprintf(keptParent, sizeof keptParent, "%s", parentdir);
        std::error_code ec;
        std::filesystem::create_directory_symlink("/usr/share/fonts/truetype/dejavu", "Fonts", ec);
        std::snprintf(parentdir, sizeof parentdir, "%s", std::filesystem::current_path().c_str());
        std::vector<unsigned char> white(32 * 32 * 4, 255);
        Render.CreateTexture(1023, 32, 32, white.data(), 32, 32, 0);
        std::copy(buttons, buttons + TOOLBAR_BUTTONS, kept);
        MenusHooks();
        SendMessage = EditorSendMessage;
        ChromeOpen();
        Render.WindowWidth = W;
        Render.WindowHeight = H - ViewTop;
        Render.SetParams(9, SURFACE_WINDOW);
        Render.SetViewport(0, 0, W, H - ViewTop);
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0, 0, 1, 1);
    }
    void TearDown() override {
        ChromeClose();
        std::snprintf(parentdir, sizeof parentdir, "%s", keptParent);
        std::copy(kept, kept + TOOLBAR_BUTTONS, buttons);
        bar.start();
        do_ID = -1;
        Render.WindowWidth = WIDTH;
        Render.WindowHeight = HEIGHT;
        GLTest::TearDown();
    }
    // The window after a chrome drawing, top row first.
    std::vector<unsigned char> draw() {
        ChromeDraw();
        std::vector<unsigned char> rows = gltest_read_rgba(0, 0, W, H), top(rows.size());
        for (int y = 0; y < H; y++) std::copy_n(&rows[(size_t)(H - 1 - y) * W * 4], W * 4, &top[(size_t)y * W * 4]);
        return top;
    }
    static const unsigned char* at(const std::vector<unsigned char>& p, int x, int y) { return &p[4 * ((size_t)y * W + x)]; }
    static int buttonX(int i) { return i * TOOLBAR_STEP + 1 + TOOLBAR_ICON / 2; }
    static int buttonY() { return MENU_BAR_HEIGHT + TOOLBAR_ROW_HEIGHT / 2; }
    static bool orange(const unsigned char* p) { return p[0] > 200 && p[1] > 120 && p[1] < 220 && p[2] < 130; }
    static bool blue(const unsigned char* p) { return p[0] < 40 && p[1] < 40 && p[2] > 200; }
};

}  // namespace

TEST_F(Chrome, BarAndToolbarAboveTheView) {
    ASSERT_EQ(ViewTop, CHROME_HEIGHT);
    int w = 0, h = 0;
    const auto p = draw();
    // The view's pixels (cleared blue) start below the toolbar.
    EXPECT_TRUE(blue(at(p, 600, CHROME_HEIGHT + 2)));
    EXPECT_TRUE(blue(at(p, 600, H - 1)));
    EXPECT_FALSE(blue(at(p, 600, CHROME_HEIGHT - 2)));
    EXPECT_FALSE(blue(at(p, 1190, 3)));  // the bar runs across the whole width
    // Buttons 24 and 25 start selected (orange), the others base (light) or gray.
    EXPECT_TRUE(orange(at(p, buttonX(24) - 8, buttonY() - 8)));
    EXPECT_TRUE(orange(at(p, buttonX(25) - 8, buttonY() - 8)));
    EXPECT_FALSE(orange(at(p, buttonX(39) - 8, buttonY() - 8)));
    // SendMessage(1, 12, 40179, 3) redraws button 40179 pressed.
    SendMessage(1, 12, 40179, 3);
    const auto q = draw();
    EXPECT_TRUE(orange(at(q, buttonX(39) - 8, buttonY() - 8)));
    // Closed, the view is the whole window again.
    ChromeClose();
    GetWindowSizeC(&w, &h);
    EXPECT_EQ(ViewTop, 0);
    EXPECT_EQ(WindowChromeDraw, nullptr);
    EXPECT_EQ(WindowChromeInput, nullptr);
}

TEST_F(Chrome, AnOpenMenuIsDrawnOverTheViewAndChosenByAClick) {
    ASSERT_TRUE(MenuOpenPath({"More Metry", "Remodelize by Delaunay", "Delaunay"}));
    EXPECT_TRUE(MenuIsOpen());
    auto p = draw();
    bwMenu* delaunay = MenuByPath({"More Metry", "Remodelize by Delaunay", "Delaunay"});
    ASSERT_NE(delaunay, nullptr);
    const Item& ultra = delaunay->items[5];
    ASSERT_GT(ultra.bottom, ultra.y);
    // The popup covers the view there.
    EXPECT_FALSE(blue(at(p, ultra.x + ultra.width / 2, (ultra.y + ultra.bottom) / 2)));
    // A click on "(ultra)" as the shell's snapshot hands it over: taken from the view, posted.
    const int x = ultra.x + ultra.width / 2, y = (ultra.y + ultra.bottom) / 2;
    EXPECT_TRUE(ChromeInput(x, y, 1, 0));
    draw();
    EXPECT_EQ(do_ID, 16397);
    EXPECT_FALSE(MenuIsOpen());
    EXPECT_FALSE(ChromeInput(x, y, 0, 0));  // over the view with no menu open: the view's
    // A path the bar lacks opens nothing.
    EXPECT_FALSE(MenuOpenPath({"More Metry", "Nowhere"}));
    EXPECT_FALSE(MenuIsOpen());
    // A press outside an open menu closes it and posts nothing.
    do_ID = -1;
    ASSERT_TRUE(MenuOpenPath({"Files"}));
    draw();
    EXPECT_TRUE(ChromeInput(1100, 300, 1, 0));
    draw();
    EXPECT_FALSE(MenuIsOpen());
    EXPECT_EQ(do_ID, -1);
    ChromeInput(1100, 300, 0, 0);
    // A click on an enabled toolbar button posts its command; on a disabled one, nothing.
    EXPECT_TRUE(ChromeInput(buttonX(0), buttonY(), 1, 0));
    draw();
    EXPECT_EQ(do_ID, 40045);
    do_ID = -1;
    ChromeInput(buttonX(0), buttonY(), 0, 0);
    buttons[1].state = 0;
    EXPECT_TRUE(ChromeInput(buttonX(1), buttonY(), 1, 0));
    p = draw();
    EXPECT_EQ(do_ID, -1);
    EXPECT_EQ(bar.shown[1], TOOLBAR_GRAY);
}

TEST_F(Chrome, OpenMenusHideWhatTheyCover) {
    // The deepest submenu of "More Metry" opens to the left, over its parents: every open popup's
    // pixels are the same whatever the view below them shows.
    const std::vector<std::string> path = {"More Metry", "Remodelize by Reduce", "ReModelize Reduce"};
    ASSERT_TRUE(MenuOpenPath(path));
    draw();  // lays the popups out
    const auto overBlue = draw();
    Render.ClearVideoAndZBuffer(1, 0, 0, 1);
    const auto overRed = draw();
    int checked = 0, differing = 0;
    for (size_t depth = 1; depth <= path.size(); depth++) {
        bwMenu* m = MenuByPath(std::vector<std::string>(path.begin(), path.begin() + depth));
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(m->open);
        for (int i = 0; i < m->count; i++) {
            const Item& it = m->items[i];
            if (it.bottom <= it.y) continue;
            for (int y = std::max(it.y + 1, CHROME_HEIGHT); y < it.bottom - 1; y++)
                for (int x = it.x + 1; x < it.x + it.width - 1; x++) {
                    checked++;
                    differing += std::memcmp(at(overBlue, x, y), at(overRed, x, y), 3) != 0;
                }
        }
    }
    EXPECT_GT(checked, 10000);
    EXPECT_EQ(differing, 0);
}

namespace {

// The RGBA texels of a texture's first level.
std::vector<unsigned char> texels(int n) {
    CTextureAPI* t = Render.Textures->get(n);
    if (!t || !t->Name) return {};
    std::vector<unsigned char> p((size_t)t->Width * t->Height * 4);
    glBindTexture(GL_TEXTURE_2D, t->Name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// The picture button i shows in the given set, decoded as the toolbar decodes it.
std::vector<unsigned char> picture(int i, ToolbarImageSet set) {
    char family[16], name[32];
    ToolbarImageName(i, set, family, name);
    const unsigned char* bytes = nullptr;
    const int n = file_family_manager(family, name, &bytes);
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    _READ_PNG_FROM_MEM((const char*)bytes, n, &image, 0, PNG_Opacity.load());
    std::vector<unsigned char> p(image.data, image.data + (size_t)image.X * image.Y * 4);
    std::free(image.data);
    return p;
}

}  // namespace

// A reload keeps the textures whose picture did not change and makes the others again: after a
// state change, a slot freed or taken by another texture, a change of the state that decides the
// wrap, every slot holds its button's picture with the wrap of the current state.
TEST_F(Chrome, AReloadLeavesNoStaleTexture) {
    const struct {
        const char* what;
        void (*change)();
    } cases[] = {
        {"a state change", [] { buttons[39].state = 0; }},
        {"a freed slot", [] { Render.FreeTexture(TOOLBAR_TEXTURE + 5); }},
        {"a slot taken",
         [] {
             std::vector<unsigned char> red(24 * 24 * 4, 0);
             for (size_t k = 0; k < red.size(); k += 4) red[k] = red[k + 3] = 255;
             Render.CreateTexture(TOOLBAR_TEXTURE + 7, 24, 24, red.data(), 24, 24, 1);
         }},
        {"a slot freed and taken",
         [] {
             // The heap may give the new record the freed one's address and the device the freed
             // texture's name.
             Render.FreeTexture(TOOLBAR_TEXTURE + 9);
             std::vector<unsigned char> red(24 * 24 * 4, 0);
             for (size_t k = 0; k < red.size(); k += 4) red[k] = red[k + 3] = 255;
             Render.CreateTexture(TOOLBAR_TEXTURE + 9, 24, 24, red.data(), 24, 24, 1);
         }},
        {"another wrap", [] { Render.SetParams(7, Render.States.getState(89) ? 9 : 8); }},
        {"the wrap back", [] { Render.SetParams(7, Render.States.getState(89) ? 9 : 8); }},
        {"nothing", [] {}},
    };
    const int wrap = Render.States.getState(89);
    bar.start();
    for (const auto& c : cases) {
        c.change();
        bar.start();
        for (int i = 0; i < TOOLBAR_BUTTONS; i++) {
            CTextureAPI* t = Render.Textures->get(TOOLBAR_TEXTURE + i);
            ASSERT_NE(t, nullptr) << c.what << ", button " << i;
            EXPECT_EQ(t->Clamp, Render.States.getState(89) != 0 ? 1 : 0) << c.what << ", button " << i;
            EXPECT_EQ(texels(TOOLBAR_TEXTURE + i), picture(i, bar.shown[i])) << c.what << ", button " << i;
        }
    }
    EXPECT_EQ(Render.States.getState(89), wrap);
}
