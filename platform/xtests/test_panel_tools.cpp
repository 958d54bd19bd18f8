// The panels' buttons clicked in the window: "Create Objects" opened by its title and its cube
// button clicked adds a cube; the shipped panel script "Quick Primitives" opened and its
// "Cylinder" clicked runs its LOOP, which adds a cylinder through its macro lines. The frames are
// written to the scratch folder.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/panels.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PanelToolsWindow, CreateObjectsCubeAndAScriptPanelsButton) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    ASSERT_EQ(Scene.NbWorldObjects, 0);
    WPanel* create = GetPanelByName("Create Objects");
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(TogglePanel(h, create, true));
    ASSERT_TRUE(ClickPanelPart(h, create, 1, 0));
    ASSERT_TRUE(h.TurnUntil([] { return Scene.NbWorldObjects == 1; }));
    h.Turn(5);
    const Shot cube = CaptureFrame(h, "panel-create-objects-cube");
    EXPECT_GT(cube.w, 0);
    // Folded again, so that the script panel's title comes up the column.
    ASSERT_TRUE(TogglePanel(h, create, false));
    WPanel* quick = PanelTitled("Quick Primitives");
    ASSERT_NE(quick, nullptr) << "the shipped panel script is loaded from the data folder";
    EXPECT_EQ(quick->excluded, 1);
    ASSERT_TRUE(TogglePanel(h, quick, true));
    ASSERT_TRUE(ClickPanelPart(h, quick, 1, 1));
    ASSERT_TRUE(h.TurnUntil([] { return Scene.NbWorldObjects == 2; }));
    h.Turn(5);
    const Shot cylinder = CaptureFrame(h, "panel-script-quick-primitives");
    EXPECT_GT(cylinder.w, 0);
}

}  // namespace
