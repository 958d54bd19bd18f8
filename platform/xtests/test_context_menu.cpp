// The context menu a right click opens, chosen by the frame with the X server's pointer: over the
// texture strip with a texture selected the strip's texture menu, without one none; over the view
// with a current cube the world-object menu. Right clicks through the X server: the menu pops up
// at the pointer (its pixels there, the kept frame elsewhere), "Operations" then "Duplicate" adds
// a world object, Escape posts nothing, the strip without a selected texture opens nothing, and
// the script editor's menu posts "Go to Definition". The frames of the open menus are written to
// the scratch folder.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "editor/hooks.h"
#include "gui/edit.h"
#include "image/image.h"
#include "image/png.h"
#include "platform/dialogs/dialogs.h"
#include "platform/menus/contextmenu.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

TEST(EditContextMenu, TheStripAndTheViewUnderThePointer) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    ASSERT_EQ(InitTextureZero(2, 64), 0);
    TOGGLE_SHOWTEXTURES = 1;
    NBRE_TEXTURES_TRENDER = InitTRenderTexturesEditor();
    SELECTED_TEXTURE = 0;
    h.Turn(2);
    // The middle of the strip along the bottom of the view.
    const int stripY = Render.WindowHeight - SIZE_TRENDER_Y / 2, stripX = RENDERX / 2;
    ASSERT_TRUE(Xdotool(MoveTo(stripX, stripY)));
    EXPECT_TRUE(h.TurnUntil([] { return contextmenuvalue == 15750; }));
    SELECTED_TEXTURE = -1;
    EXPECT_TRUE(h.TurnUntil([] { return contextmenuvalue == -1; }));
    // Over the view without a current object: the short menu.
    Scene.CurrentWorldObject = -1;
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX / 2, RENDERY / 3)));
    EXPECT_TRUE(h.TurnUntil([] { return contextmenuvalue == 311; }));
}

// The X screen as presented (the window's frames come to it at each swap), written to a PNG
// picture in the scratch folder (or $KESTOMAR_TEST_SHOTS) to be looked at; its pixel at window
// point (x, y) as red, green, blue.
std::string shoot(const EditorHarness& h, const std::string& name) {
    const char* folder = std::getenv("KESTOMAR_TEST_SHOTS");
    const std::string path = (folder ? std::string(folder) : h.scratch) + "/" + name + ".png";
    EXPECT_EQ(std::system(("import -window root " + path).c_str()), 0) << path;
    return path;
}
std::vector<int> pixel(const std::string& path, int x, int y) {
    int wx = 0, wy = 0;
    GetWindowPositionC(&wx, &wy);
    const std::string out = ShellOutput("convert " + path + " -format '%[fx:int(255*p{" + std::to_string(wx + x) + "," +
                                        std::to_string(wy + y) + "}.r)] %[fx:int(255*p{" + std::to_string(wx + x) + "," +
                                        std::to_string(wy + y) + "}.g)] %[fx:int(255*p{" + std::to_string(wx + x) +
                                        "," + std::to_string(wy + y) + "}.b)]' info:");
    std::vector<int> rgb(3, -1);
    std::sscanf(out.c_str(), "%d %d %d", &rgb[0], &rgb[1], &rgb[2]);
    return rgb;
}

// What the test does in each frame of the tracking loop; a loop that outlives 3000 frames (a
// click that missed) is ended by Escape and fails the test.
std::function<void()> onTrack;
int trackFrames = 0;
bool trackTimedOut = false;
EditorHarness* harness = nullptr;
void tracking() {
    if (++trackFrames > 3000 && !trackTimedOut) {
        trackTimedOut = true;
        harness->PressKey(SDLK_ESCAPE);
        return;
    }
    if (onTrack) onTrack();
}

int middleX(const Item& it) { return it.x + it.width / 2; }
int middleY(const Item& it) { return (it.y + it.bottom) / 2; }
bool clickWindow(int x, int y) { return Xdotool(MoveToWindow(x, y) + " " + Click()); }
int position(const bwMenu* m, const char* title) {
    for (int i = 0; i < m->count; i++)
        if (std::string(m->items[i].text) == title) return i;
    return -1;
}

struct Tracked {
    EditorHarness h;
    bool start() {
        trackTimedOut = false;
        if (!h.Start()) return false;
        // The program's dialog layer keeps each editor frame, which the menu is drawn over.
        DialogHooks();
        harness = &h;
        ContextMenuTracking = tracking;
        h.Turn(3);
        return true;
    }
    ~Tracked() {
        ContextMenuTracking = nullptr;
        onTrack = nullptr;
        harness = nullptr;
    }
    // A right click where the pointer is; true once the stage reached `until`.
    bool rightClick(const int& stage, int until) {
        trackFrames = 0;
        if (!Xdotool(Click(3))) return false;
        return h.TurnUntil([&] { return stage >= until; });
    }
};

TEST(EditContextMenu, ARightClickPopsTheMenuAtThePointerAndOperationsDuplicateAddsAnObject) {
    Tracked t;
    ASSERT_TRUE(t.start());
    ASSERT_NE(AddCurrentCube(), nullptr);
    t.h.Turn(2);
    // The pointer moved there (a move onto where it already is brings the new window no motion).
    const int vx = RENDERX / 2 + 7, vy = RENDERY / 3 + 5;
    ASSERT_TRUE(Xdotool(MoveTo(vx - 20, vy - 20)));
    ASSERT_TRUE(Xdotool(MoveTo(vx, vy)));
    ASSERT_TRUE(t.h.TurnUntil([&] { return xMouse == vx && yMouse == vy && contextmenuvalue >= 0; }));
    const int kind = contextmenuvalue;
    const int objects = Scene.NbWorldObjects;
    int stage = 0;
    std::string unopened, open;
    onTrack = [&] {
        bwMenu* root = &AppView.theMenu->bar;
        const int ops = position(root, "Operations");
        if (stage == 0 && root->count > 0 && root->items[0].bottom > 0) {
            unopened = shoot(t.h, "context_before");
            ASSERT_GE(ops, 0);
            stage = 1;
            ASSERT_TRUE(clickWindow(middleX(root->items[ops]), middleY(root->items[ops])));
        } else if (stage == 1 && ops >= 0) {
            bwMenu* sub = root->items[ops].submenu;
            const int dup = position(sub, "Duplicate");
            if (!sub->open || dup < 0 || sub->items[dup].bottom <= 0) return;
            open = shoot(t.h, "context_open");
            stage = 2;
            ASSERT_TRUE(clickWindow(middleX(sub->items[dup]), middleY(sub->items[dup])));
        }
    };
    ASSERT_TRUE(t.rightClick(stage, 2)) << "kind " << kind;
    ASSERT_TRUE(t.h.TurnUntil([&] { return Scene.NbWorldObjects == objects + 1; }));
    EXPECT_FALSE(trackTimedOut);
    EXPECT_FALSE(AppView.theMenu->bar.open);
    // The menu at the pointer on the screen: the toolkit's dark grey rows over the kept frame,
    // which shows the view as it was elsewhere.
    ASSERT_FALSE(open.empty());
    const bwMenu& root = AppView.theMenu->bar;
    const Item& first = root.items[0];
    EXPECT_EQ(first.x, vx);
    // Taller than the rest of the window below the pointer, the menu is moved up to fit.
    EXPECT_LE(first.y, vy + ViewTop);
    EXPECT_GE(first.y, ViewTop);
    EXPECT_LE(root.items[root.count - 1].bottom, Render.WindowHeight + ViewTop);
    const std::vector<int> menu = pixel(open, vx + 3, vy + ViewTop + 3), view = pixel(unopened, vx + 3, vy + ViewTop + 3);
    EXPECT_LT(std::abs(menu[0] - menu[2]), 16) << menu[0] << " " << menu[1] << " " << menu[2];
    EXPECT_LT(menu[0], 100);
    EXPECT_NE(menu, view);
    EXPECT_EQ(pixel(open, 20, ViewTop + 200), pixel(unopened, 20, ViewTop + 200));
    EXPECT_EQ(MyUI.buttonRight, 0);
    EXPECT_EQ(MyUI.keys[332], 0);

    // Escape closes the menu and posts nothing.
    stage = 0;
    onTrack = [&] {
        if (stage == 0 && AppView.theMenu->bar.count > 0 && AppView.theMenu->bar.items[0].bottom > 0) {
            stage = 1;
            t.h.PressKey(SDLK_ESCAPE);
        }
    };
    ASSERT_TRUE(t.h.TurnUntil([] { return contextmenuvalue >= 0; }));
    const int before = Scene.NbWorldObjects;
    // The loop ends inside the turn that saw the stage; a choice would wait in do_ID for the next.
    ASSERT_TRUE(t.rightClick(stage, 1));
    EXPECT_FALSE(AppView.theMenu->bar.open);
    EXPECT_EQ(do_ID, -1);
    t.h.Turn(3);
    EXPECT_EQ(Scene.NbWorldObjects, before);
    EXPECT_FALSE(trackTimedOut);
}

TEST(EditContextMenu, TheStripWithoutATextureOpensNothingAndTheScriptEditorGoesToTheDefinition) {
    Tracked t;
    ASSERT_TRUE(t.start());
    ASSERT_EQ(InitTextureZero(2, 64), 0);
    TOGGLE_SHOWTEXTURES = 1;
    NBRE_TEXTURES_TRENDER = InitTRenderTexturesEditor();
    SELECTED_TEXTURE = -1;
    t.h.Turn(2);
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX / 2, Render.WindowHeight - SIZE_TRENDER_Y / 2)));
    ASSERT_TRUE(t.h.TurnUntil([] { return WhereIsItTheMouse() == 3 && contextmenuvalue == -1; }));
    const int requests = ContextMenuRequests;
    int stage = 0;
    onTrack = [&] { stage = 1; };
    ASSERT_TRUE(Xdotool(Click(3)));
    t.h.Turn(10);
    EXPECT_EQ(stage, 0) << "a menu opened over the strip";
    EXPECT_EQ(ContextMenuRequests, requests);

    // The script editor's pane open and the word under the pointer a called function: 59000, whose
    // "Go to Definition" posts 58000.
    TOGGLE_SHOWTEXTURES = 0;
    edscript = 1;
    TextEditor.menuContext = 1;
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX / 2, RENDERY / 3)));
    ASSERT_TRUE(t.h.TurnUntil([] { return contextmenuvalue == 59000; }));
    onTrack = [&] {
        bwMenu* root = &AppView.theMenu->bar;
        if (stage == 0 && root->count == 2 && root->items[1].bottom > 0) {
            stage = 1;  // drawn: presented at the end of this frame
        } else if (stage == 1) {
            shoot(t.h, "context_script");
            EXPECT_STREQ(root->items[1].text, "Go to Definition");
            stage = 2;
            ASSERT_TRUE(clickWindow(middleX(root->items[1]), middleY(root->items[1])));
        }
    };
    ASSERT_TRUE(t.rightClick(stage, 2));
    EXPECT_FALSE(AppView.theMenu->bar.open);
    EXPECT_EQ(do_ID, 58000);
    EXPECT_FALSE(trackTimedOut);
    edscript = 0;
}

}  // namespace

