// A click of the X server's pointer in the editor's 3D view: on a cube's projected centre the cube
// becomes the current object; beside it, nothing changes. In the light-bulb mode a click on the
// current cube's top face adds a light just above the point hit.
#include "editor/macrolog.h"
#include "platform/xtests/harness.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/creation.h"
#include "modelling/replicate.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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
    LoadViewOfTheFrame();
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

// The lines of the macro log that begin with `keyword`, each after "macro ".
std::vector<std::string> macroLines(const char* keyword) {
    std::vector<std::string> lines;
    const std::string start = std::string("macro ") + keyword;
    for (int i = 0; i < ScriptEdit_Log.count; i++) {
        const std::string line = std::string("macro ") + ScriptEdit_Log.lines[i];
        if (line.rfind(start, 0) == 0) lines.push_back(line);
    }
    return lines;
}

TEST(EditClick, LightModeClickOnTheTopFaceAddsALight) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    // A kind-0 cube of side 2 at the origin, current, seen from above (up is -y).
    ASSERT_NE(AddCurrentCube(), nullptr);
    TOGGLE_AMPOULES = 1;
    Scene.LightBulbs = 1;
    Scene.ViewAngleA = 300;
    Scene.ViewAngleB = -800;
    Scene.ViewDistance = 12;
    Decalage = vmake(0, 0, 0);
    ASSERT_TRUE(pointerAt(RENDERX / 2, RENDERY / 2, false));
    h.Turn(5);
    // A point of the top face on the screen, through the matrices the frame drew with.
    LoadViewOfTheFrame();
    const CVector aim = vmake(0.2f, -1, 0.3f);
    const CVector2 at = Render.Project2D(aim);
    ASSERT_GT(at.x, 40);
    ASSERT_LT(at.x, RENDERX - 5);
    ASSERT_GT(at.y, 5);
    ASSERT_LT(at.y, RENDERY - 5);
    const int lights = Scene.NbLights;
    ClearEditorServiceLog();
    ScriptEditClear();
    ASSERT_TRUE(pointerAt((int)at.x, (int)at.y, true));
    ASSERT_TRUE(h.TurnUntil([&] { return Scene.NbLights > lights; }, 500));
    h.Turn(5);
    EXPECT_EQ(Scene.NbLights, lights + 1);
    EXPECT_EQ(Render.NumberOfLights, lights + 1);
    const std::vector<std::string> added = macroLines("ADDLIGHT");
    ASSERT_EQ(added.size(), 1u);
    // At the hit point (on the top face, by the pixel clicked) plus 0.25 along its normal (0, -1, 0).
    EXPECT_NEAR(Pointer.y, -1, 1e-4);
    EXPECT_NEAR(Pointer.x, aim.x, 0.05);
    EXPECT_NEAR(Pointer.z, aim.z, 0.05);
    const CVector L = Render.Lights[lights].Position;
    EXPECT_NEAR(L.x, Pointer.x, 1e-4);
    EXPECT_NEAR(L.y, Pointer.y - 0.25f, 1e-4);
    EXPECT_NEAR(L.z, Pointer.z, 1e-4);
    char line[256];
    std::snprintf(line, sizeof line, "macro ADDLIGHT %d POSITION %3.3f %3.3f %3.3f", lights, L.x, L.y, L.z);
    EXPECT_EQ(added[0].rfind(line, 0), 0u) << added[0];
    EXPECT_NE(added[0].find(" AR 0.400 12.000 FO 0.042"), std::string::npos) << added[0];
    TOGGLE_AMPOULES = 0;
    h.Stop();
}

}  // namespace
