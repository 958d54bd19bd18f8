// The panels' buttons clicked in the window: "Create Objects" opened by its title and its cube
// button clicked adds a cube; the shipped panel script "Quick Primitives" opened and its
// "Cylinder" clicked runs its LOOP, which adds a cylinder through its macro lines; the "Modes"
// panel's visibility toggle hides the world objects of kind 0 from the next frame and shows them
// again. The frames are written to the scratch folder.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/picking.h"
#include "editor/panels.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// The bright grey pixels of the view's middle, where the white cube stands: the floor and the sky
// are tinted, the current object's outline coloured (and it fades with time, so whole pictures
// are not compared).
int CubePixels(const Shot& s) {
    int n = 0;
    for (int y = 0; y < s.h; y++)
        for (int x = s.w / 5; x < s.w * 3 / 5; x++) {
            const unsigned char* p = &s.rgba[4 * ((size_t)y * s.w + x)];
            const int lo = std::min(p[0], std::min(p[1], p[2])), hi = std::max(p[0], std::max(p[1], p[2]));
            n += lo > 140 && hi - lo < 12;
        }
    return n;
}

TEST(PanelToolsWindow, ModesVisibilityHidesTheInteriorObjects) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    ASSERT_TRUE(AddCurrentCube());
    WPanel* modes = GetPanelByName("Modes");
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(TogglePanel(h, modes, true));
    // "Interior", the first part of the visibility row, posts the filter of the objects of kind 0;
    // each click flips it. The first command's tail also sets the view once (the animation
    // record's start), so the pictures compared are those after it.
    ASSERT_EQ(FILTER_VOID, 1);
    const char* const names[4] = {"panel-modes-interior-hidden", "panel-modes-interior-shown",
                                  "panel-modes-interior-hidden-again", "panel-modes-interior-shown-again"};
    Shot shots[4];
    for (int k = 0; k < 4; k++) {
        const int filter = k % 2 == 0 ? 0 : 1;
        ASSERT_TRUE(ClickPanelPart(h, modes, 1, 0)) << k;
        ASSERT_TRUE(h.TurnUntil([filter] { return FILTER_VOID == filter; })) << k;
        h.Turn(5);
        shots[k] = CaptureFrame(h, names[k]);
        ASSERT_GT(shots[k].w, 0);
    }
    // The cube goes from the view and comes back as it was.
    const int shown = CubePixels(shots[1]), hidden = CubePixels(shots[2]), again = CubePixels(shots[3]);
    EXPECT_GT(shown - hidden, 5000) << shown << " " << hidden;
    EXPECT_LT(std::abs(again - shown), (shown - hidden) / 20) << shown << " " << again;
}

}  // namespace
