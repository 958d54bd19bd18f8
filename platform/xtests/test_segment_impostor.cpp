// The segment pose tool, the quad impostor brush and the face patch tool in the editor's window,
// by the X server's pointer (xdotool): two clicks over a floor place the replicate cube between
// them as an added object "SINGLE" (its preview standing at the first point in between); a click
// of the quad brush lays a square of the radial texture on the floor where it is clicked; a click
// of the face patch tool raises a pyramid on the face under the pointer.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "editor/bankbrowser.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/projection.h"
#include "editor/tool_segment.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(EditSegmentPose, TwoClicksPlaceTheCube) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    ASSERT_NE(AddCurrentFloor(), nullptr);
    CObject3D* cube = new CObject3D;
    cube->Cube(1, 1, 1);
    cube->CalculateNormals(-1);
    PushReplicate(cube);
    TOGGLE_POZADDED = 1;
    ADD_REP_SEGMENT = 1;
    TAG_ADDSEGMENT = 0;
    POZADDED_SINGLE = 0;
    POZADDED_SINGLE_START = -666;
    const int first = Scene.NbAddedObjects;
    const int ax = RENDERX / 2 - 100, ay = RENDERY / 2, px = RENDERX / 2 + 100, py = RENDERY / 2 + 40;
    ASSERT_TRUE(Xdotool(MoveTo(ax, ay)));
    ASSERT_TRUE(h.TurnUntil([&] { return xMouse == ax && yMouse == ay; }));
    h.Turn(3);
    ASSERT_TRUE(Xdotool(Click()));
    ASSERT_TRUE(h.TurnUntil([&] { return TAG_ADDSEGMENT == 1; }));
    const CVector A = AddSegmentA;
    ASSERT_TRUE(Xdotool(MoveTo(px, py)));
    ASSERT_TRUE(h.TurnUntil([&] { return xMouse == px && yMouse == py; }));
    h.Turn(3);
    // The preview: the shaded cube at the first point.
    const Shot s = CaptureFrame(h, "segment_preview");
    ASSERT_FALSE(s.rgba.empty());
    LoadViewOfTheFrame();
    const WindowPoint a = ProjectToWindow(Render, A);
    EXPECT_GT(CyanAround(s, (int)a.x, (int)a.y, 30), 50);
    ASSERT_TRUE(Xdotool(Click()));
    ASSERT_TRUE(h.TurnUntil([&] { return Scene.NbAddedObjects == first + 1; }));
    EXPECT_EQ(TAG_ADDSEGMENT, 0);
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX / 2, 20)));
    h.Turn(5);
    CaptureFrame(h, "segment_posed");
    CObject3D* p = Scene.AddedObjects[first];
    EXPECT_STREQ(p->Name, "SINGLE");
    EXPECT_EQ(p->nFaces, 12);
    // Beyond A, away from the second point, half the cube: its centre at A + D / 2 (maxY 0.5).
    CVector D = vsub(A, Pointer);
    D.Normalise();
    EXPECT_LT(vsub(p->Coo, vadd(A, vscale(D, 0.5f))).Norme(), 1e-3f);
    TOGGLE_POZADDED = ADD_REP_SEGMENT = 0;
    h.Stop();
}

TEST(EditImpostorQuad, AClickLaysASquare) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    CObject3D* floor = AddCurrentFloor();
    ASSERT_NE(floor, nullptr);
    TOGGLE_POZADDED = 1;
    POZADDED_SELECTMODE = 3;
    POZADDED_SINGLE = 0;
    SELECTED_TEXTURE = -1;
    RADIUS_IMPOSTORS_PATCH = 1.0f;
    const int nf = floor->nFaces;
    const int x = RENDERX / 2 + 40, y = RENDERY / 2 + 20;
    ASSERT_TRUE(Xdotool(MoveTo(x, y)));
    ASSERT_TRUE(h.TurnUntil([&] { return xMouse == x && yMouse == y; }));
    h.Turn(3);
    CaptureFrame(h, "impostor_preview");
    ASSERT_TRUE(Xdotool(Click()));
    ASSERT_TRUE(h.TurnUntil([&] { return floor->nFaces == nf + 2; }));
    const CVector P = Pointer;
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX / 2, 20)));
    h.Turn(5);
    CaptureFrame(h, "impostor_posed");
    floor->Calculate();
    for (int j = nf; j < floor->nFaces; j++) EXPECT_EQ(floor->Faces[j].nT, 1022);
    // Two units across, 0.01 over the floor's top, about the clicked point.
    for (int i = floor->nVertices - 4; i < floor->nVertices; i++) {
        const CVector& w = floor->Vertices[i].Calc;
        EXPECT_NEAR(w.y, -0.11f, 1e-3f);
        EXPECT_NEAR(std::hypot(w.x - P.x, w.z - P.z), std::sqrt(2.0f), 1e-3f);
    }
    TOGGLE_POZADDED = POZADDED_SELECTMODE = 0;
    h.Stop();
}

}  // namespace

namespace {

// The face patch tool ("Bosse"): a click on the floor's top turns the face under the pointer into
// nine faces (four vertices more) raised to an apex, then the tool is off.
TEST(EditFacePatch, AClickMakesAPyramid) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    CObject3D* floor = AddCurrentFloor();
    ASSERT_NE(floor, nullptr);
    ADD_PET_ON_FACE = 2;
    const int nf = floor->nFaces, nv = floor->nVertices;
    const int x = RENDERX / 2 - 30, y = RENDERY / 2 + 30;
    ASSERT_TRUE(Xdotool(MoveTo(x, y)));
    ASSERT_TRUE(h.TurnUntil([&] { return xMouse == x && yMouse == y; }));
    h.Turn(3);
    ASSERT_TRUE(Xdotool(Click()));
    ASSERT_TRUE(h.TurnUntil([&] { return floor->nFaces == nf + 8; }));
    EXPECT_EQ(floor->nVertices, nv + 4);
    EXPECT_EQ(ADD_PET_ON_FACE, 0);
    // The apex off the top (up is -y), the three new corners on it.
    floor->Calculate();
    EXPECT_LT(floor->Vertices[nv].Calc.y, -0.1f - 1e-4f);
    for (int k = 1; k <= 3; k++) EXPECT_NEAR(floor->Vertices[nv + k].Calc.y, -0.1f, 1e-4f);
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX / 2, 20)));
    h.Turn(5);
    CaptureFrame(h, "facepatch_posed");
    h.Stop();
}

}  // namespace
