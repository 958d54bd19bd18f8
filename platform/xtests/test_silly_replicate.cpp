// The Silly Replicate tool in the editor's window, by the X server's pointer (xdotool): with
// "Group Single" on, three clicks over a floor pose three copies of the replicate cube into one
// "SINGLE" added object, each standing on the floor where it was clicked; the preview stands
// under the pointer.
#include "platform/xtests/harness.h"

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

namespace {

TEST(EditSillyReplicate, GroupSingleClicksPoseThreeCubes) {
    EditorHarness h;
    // A floor 10 x 0.2 x 10 (its top at y = -0.1), current, and a unit cube as the replicate.
    CObject3D* floor = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithCube(h, &floor));
    for (int v = 0; v < floor->nVertices; v++) {
        CVector& p = floor->Vertices[v].Stok;
        p = vmake(p.x * 5, p.y * 0.1f, p.z * 5);
    }
    floor->CalculateNormals(-1);
    floor->Modified = 1;
    CObject3D* cube = new CObject3D;
    cube->Cube(1, 1, 1);
    cube->CalculateNormals(-1);
    PushReplicate(cube);
    Scene.ViewAngleA = 300;
    Scene.ViewAngleB = -300;
    Scene.ViewDistance = 14;
    Decalage = vmake(0, 0, 0);
    TOGGLE_POZADDED = 1;
    POZADDED_SELECTMODE = 1;
    POZADDED_SINGLE = 1;
    POZADDED_SINGLE_START = -666;
    const int first = Scene.NbAddedObjects;
    const int at[3][2] = {{RENDERX / 2 - 80, RENDERY / 2}, {RENDERX / 2 + 80, RENDERY / 2}, {RENDERX / 2, RENDERY / 2 + 60}};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        const int x = at[k][0], y = at[k][1];
        ASSERT_TRUE(Xdotool(MoveTo(x, y)));
        ASSERT_TRUE(h.TurnUntil([&] { return xMouse == x && yMouse == y; }));
        h.Turn(3);
        if (k == 0) {
            // The preview under the pointer before the first click.
            const Shot s = CaptureFrame(h, "silly_preview");
            ASSERT_FALSE(s.rgba.empty());
            LoadViewOfTheFrame();
            const WindowPoint p = ProjectToWindow(Render, vadd(Pointer, vmake(0, -0.5f, 0)));
            EXPECT_NEAR(p.x, x, 40);
            EXPECT_GT(CyanAround(s, (int)p.x, (int)p.y, 20), 100);
        }
        ASSERT_TRUE(Xdotool(Click()));
        ASSERT_TRUE(h.TurnUntil([&] {
            return Scene.NbAddedObjects == first + 1 && Scene.AddedObjects[first]->nFaces == 12 * (k + 1);
        }));
    }
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX / 2, 20)));  // away over the sky
    h.Turn(5);
    CaptureFrame(h, "silly_posed");
    ASSERT_EQ(Scene.NbAddedObjects, first + 1);
    CObject3D* s = Scene.AddedObjects[first];
    EXPECT_STREQ(s->Name, "SINGLE");
    ASSERT_EQ(s->nVertices, 24);
    s->Calculate();
    for (int k = 0; k < 3; k++) {
        float bottom = -1e9f, top = 1e9f;
        for (int i = 8 * k; i < 8 * k + 8; i++) {
            bottom = std::max(bottom, s->Vertices[i].Calc.y);
            top = std::min(top, s->Vertices[i].Calc.y);
        }
        EXPECT_NEAR(bottom, -0.1f, 0.01f) << k;
        EXPECT_NEAR(top, -1.1f, 0.01f) << k;
    }
    TOGGLE_POZADDED = POZADDED_SELECTMODE = POZADDED_SINGLE = 0;
    h.Stop();
}

}  // namespace
