// The artist stroke in the window: with the mode armed, an X server drag (xdotool) through five
// points 60 pixels apart runs the start-up's mesh script ("basic.mesh") once, which adds one
// world object, with one undo record for the stroke, of the counts `kestomar mesh artist` gives
// for the same script over the same stroke (platform/tests/test_cli_meshartist.cpp).
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "core/list.h"
#include "editor/globals.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "scene/zor.h"
#include "scriptlib/script_meshes.h"

#include <gtest/gtest.h>


namespace {

TEST(ArtistWindow, AStrokeRunsTheMeshScriptOnce) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    EXPECT_STREQ(prev_mesh_script, "basic.mesh");
    TOGGLE_ADDED = 0;
    TOGGLE_ARTIST_MESH = 1;
    const int world = Scene.NbWorldObjects, records = UndoRecordCount();
    const int x0 = 200, y = 220;
    ASSERT_TRUE(Xdotool(MoveTo(x0, y)));
    ASSERT_TRUE(h.TurnUntil([&] { return xMouse == x0 && yMouse == y; }));
    ASSERT_TRUE(Xdotool("mousedown 1"));
    ASSERT_TRUE(h.TurnUntil([] { return Bouton[0] != 0 && shape_artistmesh.count == 1; }));
    for (int k = 1; k < 5; k++) {
        ASSERT_TRUE(Xdotool(MoveTo(x0 + 60 * k, y)));
        ASSERT_TRUE(h.TurnUntil([&] { return shape_artistmesh.count == k + 1; }));
    }
    ASSERT_TRUE(Xdotool("mouseup 1"));
    ASSERT_TRUE(h.TurnUntil([] { return TOGGLE_ARTIST_MESH == 0; }));
    h.Turn(2);
    ASSERT_EQ(Scene.NbWorldObjects, world + 1);
    EXPECT_EQ(UndoRecordCount(), records + 1);
    const CObject3D* o = Scene.WorldObjects[world];
    EXPECT_STREQ(o->Name, "Artist");
    // What `kestomar mesh artist` of the script over this stroke prints (platform/tests).
    EXPECT_EQ(o->nVertices, 108);
    EXPECT_EQ(o->nFaces, 192);
    CaptureFrame(h, "artist-stroke");
}

}  // namespace
