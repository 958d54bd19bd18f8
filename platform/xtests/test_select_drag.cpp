// A rectangle dragged with Space held in the vertex mode, by the X server's pointer and keyboard
// (xdotool) over the editor's window: on a 10 x 10 grid facing the camera it selects exactly the
// vertices whose projections lie inside it and records one "TAG" macro line listing them.
#include "editor/macrolog.h"
#include "platform/xtests/harness.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/projection.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/creation.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(EditDrag, SpaceRectangleSelectsGridVertices) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    // Ten by ten vertices one unit apart, facing the camera, current, in the vertex mode.
    CObject3D* grid = new CObject3D;
    grid->FlatGrid(9, 9, 9);
    grid->Rot = vmake(90, 0, 0);
    grid->Status5 = 1;
    ASSERT_FALSE(WorldObjectsFull());
    AppendWorldObject(grid);
    ASSERT_EQ(grid->nVertices, 100);
    Scene.ViewAngleA = Scene.ViewAngleB = 0;
    Scene.ViewDistance = 14;
    Decalage = vmake(0, 0, 0);
    Scene.VertexSelection = 1;
    LASTQ = FILTER_CULLING = 0;
    // The camera follows the dispatcher only while the pointer is over the view; the keyboard
    // follows the pointer (no window manager).
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX / 2, RENDERY / 2)));
    h.Turn(5);
    // The vertices on the screen, through the matrices the dispatcher sets.
    Render.LoadWorldMatrixId();
    Render.SetViewport(0, 0, RENDERX, RENDERY);
    Render.SetProjection(RENDERX, RENDERY);
    Render.LoadViewMatrix(MVIEW);
    std::vector<WindowPoint> at;
    for (int k = 0; k < grid->nVertices; k++) at.push_back(ProjectToWindow(Render, grid->Vertices[k].Calc));
    // Corners halfway between neighbouring vertices, so that none lies near the border: from
    // between vertices 22 and 33 to between 67 and 78 (rows and columns 3 to 6, 3 to 7).
    const int x1 = (int)((at[22].x + at[33].x) / 2), y1 = (int)((at[22].y + at[33].y) / 2);
    const int x2 = (int)((at[67].x + at[78].x) / 2), y2 = (int)((at[67].y + at[78].y) / 2);
    std::vector<int> expected;
    for (int k = 0; k < grid->nVertices; k++) {
        const float xa = std::min(x1, x2), xb = std::max(x1, x2), ya = std::min(y1, y2), yb = std::max(y1, y2);
        if (xa < at[k].x && at[k].x < xb && ya < at[k].y && at[k].y < yb) expected.push_back(k);
    }
    ASSERT_GT(std::abs(x2 - x1), 40);
    ASSERT_GT(std::abs(y2 - y1), 40);
    ASSERT_EQ(expected.size(), 20u);
    ClearEditorServiceLog();
    ScriptEditClear();

    // Space down, press at one corner, drag, release at the other, Space up: each step waits for
    // the editor to have seen it.
    ASSERT_TRUE(Xdotool(MoveTo(x1, y1)));
    ASSERT_TRUE(Xdotool("keydown space"));
    ASSERT_TRUE(h.TurnUntil([] { return TabKeys[32] != 0; }));
    ASSERT_TRUE(Xdotool("mousedown 1"));
    ASSERT_TRUE(h.TurnUntil([] { return SELECTVERTEX == 1; }));
    EXPECT_EQ(SelX, x1);
    EXPECT_EQ(SelY, y1);
    const int mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    ASSERT_TRUE(Xdotool(MoveTo(mx, my)));
    ASSERT_TRUE(h.TurnUntil([&] { return xMouse == mx && yMouse == my; }));
    ASSERT_TRUE(Xdotool(MoveTo(x2, y2)));
    ASSERT_TRUE(h.TurnUntil([&] { return xMouse == x2 && yMouse == y2; }));
    ASSERT_TRUE(Xdotool("mouseup 1"));
    ASSERT_TRUE(h.TurnUntil([] { return SELECTVERTEX == 0; }));
    ASSERT_TRUE(Xdotool("keyup space"));
    ASSERT_TRUE(h.TurnUntil([] { return TabKeys[32] == 0; }));

    std::vector<int> selected;
    for (int k = 0; k < grid->nVertices; k++)
        if (grid->Vertices[k].tag2) selected.push_back(k);
    EXPECT_EQ(selected, expected);
    std::vector<std::string> tags;
    for (int i = 0; i < ScriptEdit_Log.count; i++) {
        const std::string line = std::string("macro ") + ScriptEdit_Log.lines[i];
        if (line.rfind("macro TAG", 0) == 0) tags.push_back(line);
    }
    ASSERT_EQ(tags.size(), 1u);
    std::ostringstream line;
    line << "macro TAG";
    for (int k : expected) line << " " << k;
    EXPECT_EQ(tags[0], line.str());
    h.Stop();
}

}  // namespace
