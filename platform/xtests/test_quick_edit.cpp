// The quick edit by the X server's pointer and keyboard (xdotool) over the editor's window:
// holding "t" and dragging the x handle of the current cube moves it along x only, with one undo
// record; with left Shift also held its position lands on multiples of an eighth of its extent.
#include "platform/xtests/harness.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/projection.h"
#include "editor/quickedit.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/creation.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The records of the history that the drag made.
int undoRecords() {
    int n = 0;
    for (int i = 0; i < nb_Undo; i++) n += Undo[i].type == 40045;
    return n;
}

TEST(EditQuick, DragTheXHandleOfACube) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    CObject3D* cube = AddCurrentCube();
    ASSERT_NE(cube, nullptr);
    Scene.ViewAngleA = 300;
    Scene.ViewAngleB = -200;
    Scene.ViewDistance = 12;
    Decalage = vmake(0, 0, 0);
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX / 2, RENDERY / 2)));
    h.Turn(5);
    for (const bool snap : {false, true}) {
        SCOPED_TRACE(snap ? "left Shift held" : "t alone");
        cube->Coo = vmake(0.3f, 0, 0);
        FreeUndo();
        InitUndo();
        if (snap) {
            ASSERT_TRUE(Xdotool("keydown shift"));
            ASSERT_TRUE(h.TurnUntil([] { return TabKeys[329] != 0; }));
        }
        ASSERT_TRUE(Xdotool("keydown t"));
        ASSERT_TRUE(h.TurnUntil([] { return PROCESS_QUICK_EDIT == 1 && SDD > 0; }));
        // The x handle on the screen, by the matrices the frame drew it with.
        LoadViewOfTheFrame();
        const WindowPoint c = ProjectToWindow(Render, Target);
        const float length = 16.0f * SDD * SizePrimitive3D * c.viewZ / Render.Focal;
        const WindowPoint a = ProjectToWindow(Render, vadd(Target, vmake(length / 3, 0, 0)));
        const WindowPoint b = ProjectToWindow(Render, vadd(Target, vmake(length, 0, 0)));
        const float ux = (b.x - c.x) / std::hypot(b.x - c.x, b.y - c.y), uy = (b.y - c.y) / std::hypot(b.x - c.x, b.y - c.y);
        const int x0 = (int)a.x, y0 = (int)a.y;
        ASSERT_TRUE(Xdotool(MoveTo(x0, y0)));
        ASSERT_TRUE(h.TurnUntil([&] { return xMouse == x0 && yMouse == y0; }));
        ASSERT_TRUE(Xdotool("mousedown 1"));
        ASSERT_TRUE(h.TurnUntil([] { return ACTIVATE_TRANSFORM == 1; }));
        // Along the handle's screen direction, a few pixels at a time.
        for (int step = 1; step <= 6; step++) {
            const int x = (int)(x0 + ux * 8 * step), y = (int)(y0 + uy * 8 * step);
            ASSERT_TRUE(Xdotool(MoveTo(x, y)));
            ASSERT_TRUE(h.TurnUntil([&] { return xMouse == x && yMouse == y; }));
            h.Turn(1);
        }
        ASSERT_TRUE(Xdotool("mouseup 1"));
        ASSERT_TRUE(h.TurnUntil([] { return ACTIVATE_TRANSFORM == 0; }));
        ASSERT_TRUE(Xdotool("keyup t"));
        if (snap) { ASSERT_TRUE(Xdotool("keyup shift")); }
        ASSERT_TRUE(h.TurnUntil([] { return PROCESS_QUICK_EDIT == 0 && TabKeys[329] == 0; }));
        EXPECT_GT(cube->Coo.x, 0.3f);
        EXPECT_EQ(cube->Coo.y, 0);
        EXPECT_EQ(cube->Coo.z, 0);
        if (snap) { EXPECT_NEAR(std::fmod(cube->Coo.x, 0.25f), 0, 1e-5) << cube->Coo.x; }
        EXPECT_EQ(undoRecords(), 1);
    }
    h.Stop();
}

}  // namespace
