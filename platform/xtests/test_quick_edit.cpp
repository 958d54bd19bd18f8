// The quick edit by the X server's pointer and keyboard (xdotool) over the editor's window:
// holding "t" and dragging the x handle of the current cube moves it along x only, with one undo
// record; with left Shift also held its position lands on multiples of an eighth of its extent.
// Holding "r" and dragging the x arc turns it about x only.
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

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// A point of the tested arc about -axis (the rotation handles, 0.15625 x D, from -60 to +120
// degrees between the axis' base vectors; the drawn one with factor 0.1875) on the screen, by the
// matrices the frame drew with.
WindowPoint ArcPoint(int axis, double degrees, float factor = 0.15625f) {
    const float r = factor * SizePrimitive3D * Scene.ViewDistance;
    CVector d = vmake(0, 0, 0), u, v;
    (axis == 0 ? d.x : axis == 1 ? d.y : d.z) = -1;
    u.Base(d, 0);
    v.Base(d, 1);
    const double a = degrees * 3.14159265358979 / 180;
    return ProjectToWindow(Render, vadd(Target, vscale(vadd(vscale(u, (float)std::cos(a)), vscale(v, (float)std::sin(a))), r)));
}

// The distance on the screen from p to the nearest of the two other arcs than `axis`'s.
float OtherArcsDistance(int axis, const WindowPoint& p, float factor = 0.15625f) {
    float nearest = 1e9f;
    for (int other = 0; other < 3; other++)
        for (int b = -60; other != axis && b <= 120; b++) {
            const WindowPoint q = ArcPoint(other, b, factor);
            nearest = std::min(nearest, std::hypot(p.x - q.x, p.y - q.y));
        }
    return nearest;
}

// The editor started with a current cube (into *cube), the view 12 units from the centre.
void StartNearACube(EditorHarness& h, CObject3D** cube) {
    ASSERT_NO_FATAL_FAILURE(StartWithCube(h, cube));
    Scene.ViewDistance = 12;
    Decalage = vmake(0, 0, 0);
}

// The pointer moved to (x, y), seen there by the editor, and two frames drawn after.
void PointAt(EditorHarness& h, int x, int y) {
    ASSERT_TRUE(Xdotool(MoveTo(x, y)));
    ASSERT_TRUE(h.TurnUntil([&] { return xMouse == x && yMouse == y; }));
    h.Turn(2);
}

// Presses at the pointer's (x0, y0), where the handle `axis` takes the press, drags 5 steps of
// (6, 6) pixels and releases, "r" held throughout.
void DragArc(EditorHarness& h, int x0, int y0, int axis) {
    ASSERT_TRUE(Xdotool("mousedown 1"));
    ASSERT_TRUE(h.TurnUntil([] { return ACTIVATE_TRANSFORM != 0; }));
    EXPECT_EQ(ACTIVATE_TRANSFORM, axis);
    for (int step = 1; step <= 5; step++) {
        const int x = x0 + 6 * step, y = y0 + 6 * step;
        ASSERT_TRUE(Xdotool(MoveTo(x, y)));
        ASSERT_TRUE(h.TurnUntil([&] { return xMouse == x && yMouse == y; }));
        h.Turn(1);
    }
    ASSERT_TRUE(Xdotool("mouseup 1"));
    ASSERT_TRUE(h.TurnUntil([] { return ACTIVATE_TRANSFORM == 0; }));
}

// The records of the history that the drag made.
int undoRecords() {
    int n = 0;
    for (int i = 0; i < nb_Undo; i++) n += Undo[i].type == 40045;
    return n;
}

TEST(EditQuick, DragTheXHandleOfACube) {
    EditorHarness h;
    CObject3D* cube = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartNearACube(h, &cube));
    Scene.ViewAngleA = 300;
    Scene.ViewAngleB = -200;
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
        // The x handle on the screen, by the matrices the frame drew it with: the segment runs
        // 1.5 x D / 8 either side of the centre, its hit tolerance growing toward the + end.
        LoadViewOfTheFrame();
        const float half = 1.5f * SizePrimitive3D * Scene.ViewDistance / 8;
        const WindowPoint c = ProjectToWindow(Render, Target);
        const WindowPoint a = ProjectToWindow(Render, vadd(Target, vmake(0.75f * half, 0, 0)));
        const WindowPoint b = ProjectToWindow(Render, vadd(Target, vmake(half, 0, 0)));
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

// The x arc: a half circle about the cube's -x axis (0.15625 x D, from -60 to +120 degrees
// between the axis' base vectors); pressed where it is farthest from the other two arcs and
// dragged both ways at once (the arc's orientation picks the motion that counts).
TEST(EditQuick, DragTheXArcOfACube) {
    EditorHarness h;
    CObject3D* cube = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartNearACube(h, &cube));
    Scene.ViewAngleA = 1024;  // looking along x, a little from above: the x arc faces the camera
    Scene.ViewAngleB = -100;
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX / 2, RENDERY / 2)));
    h.Turn(5);
    ASSERT_TRUE(Xdotool("keydown r"));
    ASSERT_TRUE(h.TurnUntil([] { return PROCESS_QUICK_EDIT == 1 && SDD > 0; }));
    LoadViewOfTheFrame();
    // The point of the x arc farthest from the other two: the press must hit the x arc alone.
    WindowPoint s = ArcPoint(0, 0);
    float best = -1;
    for (int a = -55; a <= 115; a += 5) {
        const WindowPoint p = ArcPoint(0, a);
        const float nearest = OtherArcsDistance(0, p);
        if (nearest > best) best = nearest, s = p;
    }
    ASSERT_GT(best, 4 * SDD * SizePrimitive3D + 2);
    const int x0 = (int)s.x, y0 = (int)s.y;
    ASSERT_NO_FATAL_FAILURE(PointAt(h, x0, y0));
    const Shot handles = CaptureFrame(h, "quick-edit-arcs");
    ASSERT_GT(handles.w, 0);
    // The three arcs are drawn: red, green and blue ribbons near the cube.
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < handles.w * handles.h; i++) {
        const unsigned char* q = &handles.rgba[4 * i];
        for (int k = 0; k < 3; k++) seen[k] += q[k] > 120 && q[(k + 1) % 3] < 40 && q[(k + 2) % 3] < 40;
    }
    for (int k = 0; k < 3; k++) EXPECT_GT(seen[k], 50) << k;
    FreeUndo();
    InitUndo();
    ASSERT_NO_FATAL_FAILURE(DragArc(h, x0, y0, 1));
    ASSERT_TRUE(Xdotool("keyup r"));
    ASSERT_TRUE(h.TurnUntil([] { return PROCESS_QUICK_EDIT == 0; }));
    EXPECT_NE(cube->Rot.x, 0);
    EXPECT_EQ(cube->Rot.y, 0);
    EXPECT_EQ(cube->Rot.z, 0);
    EXPECT_EQ(cube->Coo.x, 0);
    int records = 0;
    for (int i = 0; i < nb_Undo; i++) records += Undo[i].type == 40062;
    EXPECT_EQ(records, 1);
    h.Stop();
}

// The red ring pressed about 30 pixels from the others, within their tolerance too, in the
// view the editor starts with and after an orbit: the drag turns the cube about x alone (the last
// ring tested took the press, and the cube turned about z, or about y after the orbit).
TEST(EditQuick, TheXRingTurnsAboutXFromAnyView) {
    EditorHarness h;
    CObject3D* cube = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartNearACube(h, &cube));
    const int a0 = Scene.ViewAngleA, b0 = Scene.ViewAngleB;
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX / 2, RENDERY / 2)));
    h.Turn(5);
    const struct {
        int a, b;
        const char* name;
    } views[] = {{a0, b0, "the start's view"}, {a0 + 180, b0 + 40, "orbited"}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.name);
        // The view is placed while no mode key is held (the quick edit keeps the camera).
        Scene.ViewAngleA = view.a;
        Scene.ViewAngleB = view.b;
        cube->Rot = vmake(0, 0, 0);
        h.Turn(3);
        ASSERT_TRUE(Xdotool("keydown r"));
        ASSERT_TRUE(h.TurnUntil([] { return PROCESS_QUICK_EDIT == 1 && SDD > 0; }));
        LoadViewOfTheFrame();
        // The point of the drawn red ring nearest to 30 pixels from the other drawn rings, and
        // within the tolerance of their tested arcs (3 x SDD at least).
        WindowPoint s = ArcPoint(0, 0, 0.1875f);
        float gap = 1e9f;
        for (int a = -50; a <= 110; a++) {
            const WindowPoint p = ArcPoint(0, a, 0.1875f);
            const float d = OtherArcsDistance(0, p, 0.1875f);
            if (OtherArcsDistance(0, p) < 3 * SDD * SizePrimitive3D && std::fabs(d - 30) < std::fabs(gap - 30))
                gap = d, s = p;
        }
        ASSERT_LT(std::fabs(gap - 30), 10) << gap;
        FreeUndo();
        InitUndo();
        ASSERT_NO_FATAL_FAILURE(PointAt(h, (int)s.x, (int)s.y));
        DragArc(h, (int)s.x, (int)s.y, 1);
        ASSERT_TRUE(Xdotool("keyup r"));
        ASSERT_TRUE(h.TurnUntil([] { return PROCESS_QUICK_EDIT == 0; }));
        EXPECT_NE(cube->Rot.x, 0);
        EXPECT_EQ(cube->Rot.y, 0);
        EXPECT_EQ(cube->Rot.z, 0);
    }
    h.Stop();
}

}  // namespace
