// The files bar in the window: clicks on "+" make tabs, a click on a tab switches to it, a click
// on its cross closes it, Shift+F2 and Shift+F1 walk the tabs; the layer tabs slide in at the
// left edge and a click on a layer's tab makes it current. The frames are written to the
// scratch folder.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "editor/filesbar.h"
#include "editor/globals.h"
#include "editor/onglet.h"
#include "image/image.h"
#include "image/png.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

void saveFrame(const std::string& png) {
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    Render.GetScreenRAW(&image);
    image.Alpha = 0;
    QUICKSAVE_PNG(png.c_str(), &image, 1);
    std::free(image.data);
}

bool clickAt(int x, int y) { return Xdotool(MoveTo(x, y) + " " + Click()); }

// A key held down (or let go) from the next pump on.
void keyEvent(SDL_Keycode key, bool down, Uint16 mod) {
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

// Shift held with the function key: the bar takes the key while both are down.
void shiftWith(EditorHarness& h, SDL_Keycode key, int tab) {
    keyEvent(SDLK_LSHIFT, true, KMOD_LSHIFT);
    keyEvent(key, true, KMOD_LSHIFT);
    EXPECT_TRUE(h.TurnUntil([tab] { return NUM_SCN_ONGLETS == tab; }));
    keyEvent(key, false, KMOD_LSHIFT);
    keyEvent(SDLK_LSHIFT, false, KMOD_NONE);
    h.Turn(2);
}

TEST(FilesBarWindow, ClicksMakeSwitchAndCloseTabs) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    ASSERT_EQ(NUMBER_OF_FILESBAR, 1);
    const int H = FilesBarHeight();
    saveFrame(h.scratch + "/bar_one_tab.png");
    // "+" after the last tab, twice.
    for (int n = 2; n <= 3; n++) {
        const int W = FilesBarTabWidth();
        ASSERT_TRUE(clickAt((n - 1) * W + H / 2, H / 2));
        ASSERT_TRUE(h.TurnUntil([n] { return NUMBER_OF_FILESBAR == n; }));
        EXPECT_EQ(NUM_SCN_ONGLETS, n - 1);
    }
    h.Turn(2);
    saveFrame(h.scratch + "/bar_three_tabs.png");
    // A click on tab 0's label.
    int W = FilesBarTabWidth();
    ASSERT_TRUE(clickAt(W / 2 + H, H / 2));
    ASSERT_TRUE(h.TurnUntil([] { return NUM_SCN_ONGLETS == 0; }));
    // Shift+F2 goes to the last tab, Shift+F1 back to the first.
    shiftWith(h, SDLK_F2, 2);
    shiftWith(h, SDLK_F1, 0);
    ASSERT_EQ(NUM_SCN_ONGLETS, 0);
    // The cross of the current tab 0: the former tab 1 is the first tab and current.
    ASSERT_TRUE(clickAt(H / 2, H / 2));
    ASSERT_TRUE(h.TurnUntil([] { return NUMBER_OF_FILESBAR == 2; }));
    EXPECT_EQ(NUM_SCN_ONGLETS, 0);
    EXPECT_EQ(SCN_ONGLETS[0]->Textures, Render.OwnTextures);
    h.Turn(2);
    saveFrame(h.scratch + "/bar_two_tabs.png");
    // Tab 1's cross, once it is current.
    W = FilesBarTabWidth();
    ASSERT_TRUE(clickAt(W + W / 2, H / 2));
    ASSERT_TRUE(h.TurnUntil([] { return NUM_SCN_ONGLETS == 1; }));
    ASSERT_TRUE(clickAt(W + H / 2, H / 2));
    ASSERT_TRUE(h.TurnUntil([] { return NUMBER_OF_FILESBAR == 1; }));
    EXPECT_EQ(NUM_SCN_ONGLETS, 0);
}

TEST(FilesBarWindow, LayerTabsSlideInAndTakeClicks) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    const int w = LayerTabWidth(), H = FilesBarHeight();
    ASSERT_TRUE(Xdotool(MoveTo(2, RENDERY / 2)));
    ASSERT_TRUE(h.TurnUntil([] { return scrollonglet >= 0; }));
    h.Turn(2);
    saveFrame(h.scratch + "/layers_in.png");
    // The second layer's tab: below the current layer's (0.3135 of the strip) and into its own.
    const float F = (float)RENDERY - (float)SIZE_FILEBAR_H_TMP;
    const int y = H + (int)(F * 0.31350114f) + (int)(F * 0.22883296f) / 2;
    ASSERT_TRUE(clickAt(w / 3, y));
    ASSERT_TRUE(h.TurnUntil([] { return Scene.SceneId == 1; }));
    h.Turn(2);
    saveFrame(h.scratch + "/layers_second.png");
}

}  // namespace
