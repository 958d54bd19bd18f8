// The menu bar and the toolbar in the window, clicked through the X server (xdotool): "Files",
// then "New...", runs the new-scene command; a click on a disabled toolbar button changes
// nothing; a toggle button (shape selection) shows its selected picture after its command; the window shows the bar
// and the toolbar above the view, whose pixels are the view's own. The frames are written to the
// scratch folder.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/macroanswers.h"
#include "editor/toolbarstate.h"
#include "modelling/shaping.h"
#include "image/image.h"
#include "image/png.h"
#include "platform/menus/chrome.h"
#include "platform/menus/mainmenu.h"
#include "platform/menus/toolbar.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The frame just drawn: the whole window (rows above the view too) or the view alone, RGBA, top
// row first.
struct Picture {
    int width = 0, height = 0;
    unsigned char* data = nullptr;
    ~Picture() { std::free(data); }
    const unsigned char* at(int x, int y) const { return data + 4 * ((size_t)y * width + x); }
};

void read(Picture* p, bool window, const std::string& png) {
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    if (window) Render.WindowHeight += ViewTop;
    Render.GetScreenRAW(&image);
    if (window) Render.WindowHeight -= ViewTop;
    image.Alpha = 0;
    QUICKSAVE_PNG(png.c_str(), &image, 1);
    std::free(p->data);
    p->width = image.X;
    p->height = image.Y;
    p->data = image.data;
}

// The next frame read as it is presented (after the chrome is drawn, before the swap, whose back
// buffer is undefined afterwards): the view and the whole window.
Picture* grabView = nullptr;
Picture* grabWindow = nullptr;
std::string grabName;
void drawAndGrab() {
    ChromeDraw();
    if (!grabWindow) return;
    read(grabView, false, grabName + "_view.png");
    read(grabWindow, true, grabName + ".png");
    grabWindow = nullptr;
}
void grab(EditorHarness& h, Picture* view, Picture* window, const std::string& name) {
    grabView = view;
    grabWindow = window;
    grabName = h.scratch + "/" + name;
    WindowChromeDraw = drawAndGrab;
    EXPECT_TRUE(h.TurnUntil([] { return grabWindow == nullptr; }));
    WindowChromeDraw = ChromeDraw;
}

bool clickWindow(int x, int y) { return Xdotool(MoveToWindow(x, y) + " " + Click()); }
int middleX(const Item& it) { return it.x + it.width / 2; }
int middleY(const Item& it) { return (it.y + it.bottom) / 2; }
// The centre of toolbar button i in the window.
int buttonX(int i) { return i * TOOLBAR_STEP + 1 + TOOLBAR_ICON / 2; }
int buttonY() { return MENU_BAR_HEIGHT + TOOLBAR_ROW_HEIGHT / 2; }

bool orange(const unsigned char* p) { return p[0] > 200 && p[1] > 120 && p[1] < 220 && p[2] < 130; }

}  // namespace

TEST(MenuBarWindow, FilesThenNewRunsTheNewSceneCommand) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    ASSERT_TRUE(ChromeIsOpen());
    ASSERT_EQ(ViewTop, CHROME_HEIGHT);
    ASSERT_NE(theMenu, nullptr);
    ASSERT_NE(AddCurrentCube(), nullptr);
    h.Turn(2);

    // The window: the bar's row, the toolbar's pictures, then the view's own pixels.
    Picture view, window;
    grab(h, &view, &window, "menu_window");
    ASSERT_EQ(window.height, view.height + CHROME_HEIGHT);
    ASSERT_EQ(window.width, view.width);
    EXPECT_EQ(std::memcmp(window.at(0, CHROME_HEIGHT), view.data, (size_t)view.width * view.height * 4), 0)
        << "the view below the toolbar differs from the view's own pixels";
    // Buttons 24 and 25 start selected: orange tiles; button 0 a light one.
    EXPECT_TRUE(orange(window.at(buttonX(24) - 8, buttonY() - 8)));
    EXPECT_FALSE(orange(window.at(buttonX(0) - 8, buttonY() - 8)));
    const unsigned char* tile = window.at(buttonX(0) - 8, buttonY() - 8);
    EXPECT_GT(tile[0] + tile[1] + tile[2], 600);
    // The bar is dark, with light text somewhere over "Files".
    const Item& files = theMenu->bar.items[1];
    ASSERT_STREQ(files.text, "Files");
    int light = 0;
    for (int x = files.x; x < files.x + files.width; x++)
        for (int y = 2; y < MENU_BAR_HEIGHT - 2; y++) light += window.at(x, y)[0] > 160;
    EXPECT_GT(light, 10);
    EXPECT_LT(window.at(files.x + files.width + 400, 3)[0], 90);

    // "Files", then "New...": the answered new-scene dialog empties the scene.
    ASSERT_TRUE(clickWindow(middleX(files), MENU_BAR_HEIGHT / 2));
    bwMenu* filesMenu = files.submenu;
    ASSERT_TRUE(h.TurnUntil([&] { return filesMenu->open && filesMenu->items[1].bottom > 0; }));
    grab(h, &view, &window, "menu_files_open");
    const Item& item = filesMenu->items[1];
    ASSERT_STREQ(item.text, "New...");
    QueueMacroAnswer("ok");
    ASSERT_TRUE(clickWindow(middleX(item), middleY(item)));
    ASSERT_TRUE(h.TurnUntil([] { return Scene.NbWorldObjects == 0; }));
    EXPECT_FALSE(MenuIsOpen());
    grab(h, &view, &window, "menu_after_new");
}

TEST(MenuBarWindow, ToolbarClicks) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    // Button 18 (bend) is disabled in an empty scene: a click posts nothing.
    ASSERT_EQ(buttons[18].state & 1, 0);
    ToolbarButton before[TOOLBAR_BUTTONS];
    std::copy(buttons, buttons + TOOLBAR_BUTTONS, before);
    ClearStandInLog();
    const int objects = Scene.NbWorldObjects;
    ASSERT_TRUE(clickWindow(buttonX(18), buttonY()));
    // The click reaches the chrome: the pointer is over the button once the frame has read it.
    ASSERT_TRUE(h.TurnUntil([] { return ToolbarButtonAt(xMouse, yMouse + ViewTop) == 18; }));
    h.Turn(5);
    for (int i = 0; i < TOOLBAR_BUTTONS; i++) EXPECT_EQ(buttons[i].state, before[i].state) << i;
    EXPECT_EQ(Scene.NbWorldObjects, objects);
    for (const std::string& line : StandInLog()) EXPECT_EQ(line.find("40234"), std::string::npos) << line;
    EXPECT_EQ(bar.shown[18], TOOLBAR_GRAY);

    // Button 30 (shape selection) is a toggle: after its command it shows its selected picture.
    ASSERT_EQ(buttons[30].command, 45000);
    ASSERT_EQ(buttons[30].state & 1, 1);
    ASSERT_EQ(bar.shown[30], TOOLBAR_BASE);
    ASSERT_TRUE(clickWindow(buttonX(30), buttonY()));
    h.Turn(10);
    ASSERT_TRUE(h.TurnUntil([] { return bar.shown[30] == TOOLBAR_SELECT; }));
    EXPECT_EQ(TOGGLE_SELECTSHAPE, 1);
    Picture view, window;
    grab(h, &view, &window, "toolbar_selected");
    EXPECT_TRUE(orange(window.at(buttonX(30) - 8, buttonY() - 8)));
    EXPECT_FALSE(orange(window.at(buttonX(29) - 8, buttonY() - 8)));
}
