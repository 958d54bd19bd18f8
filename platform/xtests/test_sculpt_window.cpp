// The sculpt tool in the window: three clicks of the X server's pointer on the working plane add
// one triangle to the work object, in click order; switching the tool off adds it to the scene.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/prog.h"
#include "editor/globals.h"
#include "editor/tool_sculpt.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

namespace {

TEST(SculptWindow, ThreeClicksOnThePlaneAddOneTriangle) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    const int world = Scene.NbWorldObjects;
    ASSERT_TRUE(RunCommandGuarded(15563, 0));  // no current object: straight to an empty work object
    ASSERT_EQ(SCULPT_MANIA, 1);
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX / 2, RENDERY / 2)));
    h.Turn(40);  // the plane settles at the origin
    // Three points of the plane, from its centre along its two axes.
    CMatrix R;
    R.Id();
    R.RotationDegre(SCULPT_OBJECT_ROT);
    const CVector r0 = vmake(R.m[0][0], R.m[0][1], R.m[0][2]), r1 = vmake(R.m[1][0], R.m[1][1], R.m[1][2]);
    const float k = 0.4f * KSX;
    const CVector B = SCULPT_BASE;
    const CVector points[3] = {vadd(B, vscale(r0, -k)), vadd(B, vscale(r0, k)), vadd(B, vscale(r1, k))};
    LoadViewOfTheFrame();
    CVector2 at[3];
    for (int i = 0; i < 3; i++) {
        at[i] = Render.Project2D(points[i]);
        ASSERT_GT(at[i].x, 40);
        ASSERT_LT(at[i].x, RENDERX - 5);
        ASSERT_GT(at[i].y, 5);
        ASSERT_LT(at[i].y, RENDERY - 5);
    }
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(Xdotool(MoveTo((int)at[i].x, (int)at[i].y) + " " + Click()));
        if (i < 2) {
            ASSERT_TRUE(h.TurnUntil([i] { return SCULPT_NUMPOINTS == i + 1; })) << i;
        }
    }
    ASSERT_TRUE(h.TurnUntil([] { return SCULPT_OBJECT->nFaces == 1; }));
    h.Turn(3);
    EXPECT_EQ(SCULPT_OBJECT->nFaces, 1);
    EXPECT_EQ(SCULPT_OBJECT->nVertices, 3);
    const CFace& f = SCULPT_OBJECT->Faces[0];
    const int v[3] = {f.v0, f.v1, f.v2};
    for (int i = 0; i < 3; i++) EXPECT_LT(vdist2(SCULPT_OBJECT->Vertices[v[i]].Stok, points[i]), 0.05f * k * k) << i;
    ASSERT_TRUE(RunCommandGuarded(15563, 0));
    EXPECT_EQ(SCULPT_MANIA, 0);
    ASSERT_EQ(Scene.NbWorldObjects, world + 1);
    EXPECT_EQ(Scene.WorldObjects[world]->nFaces, 1);
    h.Stop();
}

}  // namespace
