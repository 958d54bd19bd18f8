// The view's aids in the editor's window, by the X server's keyboard and pointer (xdotool):
// holding x and pressing Up turns the selected node of the current skinned cube by 8 degrees
// about x; with the placing tool on, the preview of its object follows the pointer over a floor.
#include "platform/xtests/harness.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/bankbrowser.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/projection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

TEST(EditViewAids, XAndUpTurnTheSelectedNode) {
    EditorHarness h;
    CObject3D* cube = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithCube(h, &cube));
    CTree* tree = SkinOnOneBone(Scene.NbWorldObjects - 1, 2);
    tree->Node(1)->Pivot = vmake(0, -1, 0);
    SELECTED_PIVOT = 1;
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX - 30, 30)));
    h.Turn(5);
    CNode* node = tree->Node(1);
    ASSERT_TRUE(Xdotool("keydown x"));
    ASSERT_TRUE(h.TurnUntil([] { return TabKeys['x'] == 1; }));
    ASSERT_TRUE(Xdotool("key Up"));
    ASSERT_TRUE(h.TurnUntil([&] { return node->Euler.x != 0; }));
    ASSERT_TRUE(Xdotool("keyup x"));
    ASSERT_TRUE(h.TurnUntil([] { return TabKeys['x'] == 0; }));
    h.Turn(3);
    EXPECT_EQ(node->Euler.x, -8.0f);  // one press, one step
    EXPECT_EQ(node->Euler.y, 0.0f);
    EXPECT_EQ(node->Euler.z, 0.0f);
    EXPECT_EQ(tree->Root->Euler.x, 0.0f);
    SELECTED_PIVOT = -1;
    h.Stop();
}

// A floor, 10 x 0.2 x 10, and a unit cube as the placing tool's object, seen from above at an
// angle; false when the floor could not be made.
bool FloorAndPlacingCube() {
    if (!AddCurrentFloor()) return false;
    CObject3D* cube = new CObject3D;
    cube->Cube(1, 1, 1);
    PushReplicate(cube);
    Scene.CurrentWorldObject = -1;
    TOGGLE_POZADDED = 1;
    return true;
}

TEST(EditViewAids, ThePlacingPreviewFollowsThePointer) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    ASSERT_TRUE(FloorAndPlacingCube());
    int at[2][2] = {{RENDERX / 2 - 80, RENDERY / 2}, {RENDERX / 2 + 80, RENDERY / 2}};
    CVector placed[2];
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        const int x = at[k][0], y = at[k][1];
        ASSERT_TRUE(Xdotool(MoveTo(x, y)));
        ASSERT_TRUE(h.TurnUntil([&] { return xMouse == x && yMouse == y; }));
        h.Turn(3);
        placed[k] = Pointer;
        const Shot s = CaptureFrame(h, k ? "placing_right" : "placing_left");
        ASSERT_FALSE(s.rgba.empty());
        // The frame's view as the shot drew it: the preview's middle under the pointer.
        LoadViewOfTheFrame();
        const WindowPoint p = ProjectToWindow(Render, vadd(Pointer, vmake(0, 0, 0)));
        EXPECT_NEAR(p.x, x, 40);
        EXPECT_GT(CyanAround(s, (int)p.x, (int)p.y, 25), 100);
        EXPECT_LT(CyanAround(s, at[1 - k][0], at[1 - k][1], 25), 10);
    }
    EXPECT_GT(std::fabs(placed[1].x - placed[0].x) + std::fabs(placed[1].z - placed[0].z), 1.0f);
    TOGGLE_POZADDED = 0;
    h.Stop();
}

// The placing clicks: with Shift held, each click over the floor poses one copy of the tool's
// object as an added object, its bottom on the floor's top (y = -0.1), where the preview stood.
TEST(EditViewAids, ShiftClicksPoseCopiesOnTheFloor) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    ASSERT_TRUE(FloorAndPlacingCube());
    const int first = Scene.NbAddedObjects;
    const int at[3][2] = {{RENDERX / 2 - 80, RENDERY / 2}, {RENDERX / 2 + 80, RENDERY / 2}, {RENDERX / 2, RENDERY / 2 + 60}};
    ASSERT_TRUE(Xdotool("keydown shift"));
    ASSERT_TRUE(h.TurnUntil([] { return TabKeys[329] == 1; }));
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        const int x = at[k][0], y = at[k][1];
        ASSERT_TRUE(Xdotool(MoveTo(x, y)));
        ASSERT_TRUE(h.TurnUntil([&] { return xMouse == x && yMouse == y; }));
        h.Turn(3);
        ASSERT_TRUE(Xdotool(Click()));
        ASSERT_TRUE(h.TurnUntil([&] { return Scene.NbAddedObjects == first + k + 1; }));
    }
    ASSERT_TRUE(Xdotool("keyup shift"));
    h.Turn(3);
    CaptureFrame(h, "placing_posed");
    for (int k = 0; k < 3; k++) {
        const CObject3D* o = Scene.AddedObjects[first + k];
        float bottom = -1e9f;
        for (int i = 0; i < o->nVertices; i++) bottom = std::max(bottom, o->Vertices[i].Stok.y);
        EXPECT_NEAR(o->Coo.y + bottom, -0.1f, 0.01f) << k;
        EXPECT_STREQ(o->Name, "SINGLE");
    }
    TOGGLE_POZADDED = 0;
    h.Stop();
}

}  // namespace
