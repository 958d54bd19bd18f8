// The context menu a right click would open, chosen by the frame with the X server's pointer:
// over the texture strip with a texture selected the strip's texture menu, without one none; over
// the view with a current cube the world-object menu.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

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

}  // namespace
