// "Bones and Props" clicked in the window: with a 2 x 8 x 1 box current, the panel opened by its
// title and "Upload Male Fit" clicked appends the built-in male body with its tree, as tall as the
// box. The frame is written to the scratch folder.
#include "platform/xtests/harness.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/panels.h"
#include "mesh/object3d.h"
#include "modelling/boxes.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

namespace {

TEST(BonesPropsWindow, UploadMaleFitOnABox) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    CObject3D* box = AddCurrentCube();
    ASSERT_TRUE(box);
    box->Free();
    box->Cube(2, 8, 1);
    WPanel* panel = GetPanelByName("Bones and Props");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(TogglePanel(h, panel, true));
    int row = -1;
    for (int i = 0; i < panel->item_count && row < 0; i++)
        if (panel->items[i].code == 44289 >> 8) row = i;
    ASSERT_GE(row, 0);
    ASSERT_TRUE(ClickPanelPart(h, panel, row, 0));
    ASSERT_TRUE(h.TurnUntil([] { return Scene.NbWorldObjects == 2; }));
    h.Turn(5);
    ASSERT_TRUE(Scene.WorldTrees[1]);
    EXPECT_EQ(Scene.WorldTrees[1]->NbNodes(), 17);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    CVector lo, hi;
    Box(Scene.WorldObjects[1], lo, hi);
    EXPECT_NEAR(hi.y - lo.y, 8, 1e-3f);
    const Shot fitted = CaptureFrame(h, "bones-props-upload-male-fit");
    EXPECT_GT(fitted.w, 0);
}

}  // namespace
