// A click of the X server's pointer in the editor's 3D view: on a cube's projected centre the cube
// becomes the current object; beside it, nothing changes.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "mesh/object3d.h"
#include "modelling/creation.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Moves the X pointer to view pixel (x, y), and clicks the left button there when asked.
bool pointerAt(int x, int y, bool click) { return Xdotool(MoveTo(x, y) + (click ? " click 1" : "")); }

TEST(EditClick, ACubeUnderThePointerBecomesCurrent) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    ASSERT_TRUE(CreateObjectWorldFunction(40069, 0));
    ASSERT_TRUE(CreateObjectWorldFunction(40069, 0));
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    // Side by side, the first one current: the camera looks at it.
    const float r = Scene.WorldObjects[0]->CalculateRadius();
    Scene.WorldObjects[0]->Coo.Init(0, 0, 0);
    Scene.WorldObjects[1]->Coo.Init(3 * r, 0, 0);
    for (int i = 0; i < 2; i++) Scene.WorldObjects[i]->Modified = 1;
    Scene.CurrentWorldObject = 0;
    Scene.ViewDistance = 12 * r;
    // The camera follows the dispatcher only while the pointer is over the view.
    ASSERT_TRUE(pointerAt(RENDERX / 2, RENDERY / 2, false));
    h.Turn(5);
    // The second cube's centre on the screen, through the view's matrices as the frame set them.
    Render.LoadWorldMatrixId();
    Render.SetViewport(0, 0, RENDERX, RENDERY);
    Render.SetProjection(RENDERX, RENDERY);
    Render.LoadViewMatrix(MVIEW);
    const CVector2 centre = Render.Project2D(Scene.WorldObjects[1]->Coo);
    ASSERT_GT(centre.x, 33);
    ASSERT_LT(centre.x, RENDERX);
    ASSERT_GT(centre.y, 0);
    ASSERT_LT(centre.y, RENDERY);
    // Beside it, away from the other cube, nothing is picked.
    const float away = centre.x > RENDERX / 2 ? 1.0f : -1.0f;
    const int besideX = (int)(centre.x + away * std::fabs(centre.x - RENDERX / 2));
    ASSERT_TRUE(pointerAt(std::max(40, std::min(besideX, RENDERX - 5)), (int)centre.y, true));
    h.Turn(20);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    // On its centre: current.
    ASSERT_TRUE(pointerAt((int)centre.x, (int)centre.y, true));
    EXPECT_TRUE(h.TurnUntil([] { return Scene.CurrentWorldObject == 1; }, 500));
    h.Stop();
}

}  // namespace
