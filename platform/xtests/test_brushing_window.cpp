// Mesh brushing in the window: command 57275 turns the mode on, an X server drag (xdotool) over a
// sphere pushes out only the vertices near the pointer's path, with one undo record for the press;
// the frame shows the heads-up brush icon and its texts, the red disc and the yellow spot, and the
// stroked sphere as a rebuild of its whole buffer shows it. The inflate brush in placing mode 5
// shows its cyan sphere and swells the sphere on a click.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "editor/commands.h"
#include "editor/editmodes.h"
#include "editor/filesbar.h"
#include "editor/globals.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/brushing.h"
#include "modelling/replicate.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pixels of the shot inside the box whose colour passes the test.
template <class Test>
int Count(const Shot& s, int x0, int y0, int x1, int y1, Test test) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(s.h, y1); y++)
        for (int x = std::max(0, x0); x < std::min(s.w, x1); x++) {
            const unsigned char* p = &s.rgba[((size_t)y * s.w + x) * 4];
            if (test(p[0], p[1], p[2])) n++;
        }
    return n;
}

double Distance(CVector p, CVector a, CVector b) {
    const CVector d = vsub(b, a);
    const float l = vdot(d, d);
    float t = l > 0 ? vdot(vsub(p, a), d) / l : 0;
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    return std::sqrt(vdist2(p, vadd(a, vscale(d, t))));
}

double Extent(const CObject3D* o) {
    double s = 0;
    for (int i = 0; i < o->nVertices; i++) s += std::sqrt(vdot(o->Vertices[i].Stok, o->Vertices[i].Stok));
    return s;
}

TEST(BrushingWindow, ADragPushesNearItsPathAndTheBrushIsSeen) {
    EditorHarness h;
    CObject3D* o = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithCube(h, &o));
    // The cube made a sphere of radius 1.
    o->Free();
    o->Sphere(1, 24);
    o->CalculateNormals(-1);
    o->Modified = 1;
    Scene.ViewAngleA = Scene.ViewAngleB = 0;
    Scene.ViewDistance = 4;
    SCALE_BRUSH = 0.8f;
    FORCE_BRUSH = 0.05f;
    BRUSH_DONT_CREATE_MORE_FACES = 1;  // the vertex indices kept: the moves compared by index
    RunCommand(666, 57275, 0);
    ASSERT_EQ(BRUSH_MANIA, 1);
    h.Turn(3);
    std::vector<CVector> start;
    for (int i = 0; i < o->nVertices; i++) start.push_back(o->Vertices[i].Stok);
    ASSERT_GT(std::fabs(Camera.z), 1.5f);
    const float zf = Camera.z > 0 ? 0.9f : -0.9f;
    const CVector a = vmake(-0.3f, -0.1f, zf), b = vmake(0.3f, 0.15f, zf);
    LoadViewOfTheFrame();
    const CVector2 sa = Render.Project2D(a), sb = Render.Project2D(b);
    ASSERT_TRUE(Xdotool(MoveTo((int)sa.x, (int)sa.y)));
    ASSERT_TRUE(h.TurnUntil([&] { return std::abs(xMouse - (int)sa.x) <= 1 && std::abs(yMouse - (int)sa.y) <= 1; }));
    h.Turn(2);
    // The brush on the sphere before the press: the icon, the texts, the red disc, the spot.
    const Shot hover = CaptureFrame(h, "brushing-hover");
    ASSERT_FALSE(hover.rgba.empty());
    const int H = SIZE_FILEBAR_H_TMP;
    const int icon = Count(hover, 20, 20 + H, 120, 120 + H, [](int r, int g, int b) { return r < 30 && g < 30 && b < 30; });
    const int text = Count(hover, 5, H + 130, 200, H + 175, [](int r, int g, int b) { return r > 120 && g > 120 && b < 80; });
    const int sx = (int)sa.x, sy = (int)sa.y;
    const int red = Count(hover, sx - 120, sy - 120, sx + 120, sy + 120,
                          [](int r, int g, int b) { return r > 150 && g < 120 && b < 120; });
    const int yellow = Count(hover, sx - 40, sy - 40, sx + 40, sy + 40,
                             [](int r, int g, int b) { return r > 200 && g > 200 && b < 120; });
    EXPECT_GT(icon, 8000) << "the black brush disc in its frame";
    EXPECT_GT(text, 40) << "the force and scale texts";
    EXPECT_GT(red, 200) << "the red disc";
    EXPECT_GT(yellow, 200) << "the yellow spot";
    // The drag: one undo record for the press.
    const int records = UndoRecordCount();
    ASSERT_TRUE(Xdotool("mousedown 1"));
    ASSERT_TRUE(h.TurnUntil([] { return Bouton[0] != 0; }));
    for (int k = 1; k <= 6; k++) {
        const float t = (float)k / 6;
        ASSERT_TRUE(Xdotool(MoveTo((int)(sa.x + t * (sb.x - sa.x)), (int)(sa.y + t * (sb.y - sa.y)))));
        h.Turn(2);
    }
    ASSERT_TRUE(Xdotool("mouseup 1"));
    ASSERT_TRUE(h.TurnUntil([] { return Bouton[0] == 0; }));
    h.Turn(2);
    EXPECT_EQ(UndoRecordCount(), records + 1);
    o = Scene.WorldObjects[Scene.CurrentWorldObject];
    ASSERT_EQ(o->nVertices, (int)start.size());
    // The moved vertices went outward, all of them near the path (the brush radius is 0.8).
    int moved = 0, away = 0;
    for (int i = 0; i < o->nVertices; i++) {
        const CVector p = o->Vertices[i].Stok;
        if (vdist2(p, start[(size_t)i]) < 1e-10f) continue;
        moved++;
        EXPECT_GT(vdot(p, p), vdot(start[(size_t)i], start[(size_t)i])) << i;
        if (Distance(start[(size_t)i], a, b) > 0.85) away++;
    }
    EXPECT_GT(moved, 10);
    EXPECT_EQ(away, 0);
    // The stroked sphere as the frames of the drag left it shows as after a rebuild of its whole
    // buffer: the same pixels within 0.7 of its centre (the selected object's outline about the
    // silhouette changes from frame to frame).
    const Shot stroked = CaptureFrame(h, "brushing-stroked");
    o->Modified = 1;
    h.Turn(2);
    const Shot rebuilt = CaptureFrame(h, "brushing-rebuilt");
    ASSERT_FALSE(stroked.rgba.empty());
    ASSERT_EQ(stroked.rgba.size(), rebuilt.rgba.size());
    LoadViewOfTheFrame();
    const CVector2 c = Render.Project2D(vmake(0, 0, zf)), e = Render.Project2D(vmake(0.7f, 0, zf));
    const float r2 = (e.x - c.x) * (e.x - c.x) + (e.y - c.y) * (e.y - c.y);
    ASSERT_GT(r2, 50 * 50);
    int differ = 0, compared = 0;
    for (int y = 0; y < stroked.h; y++)
        for (int x = 0; x < stroked.w; x++) {
            if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) > r2) continue;
            const size_t k = 4 * ((size_t)y * (size_t)stroked.w + (size_t)x);
            compared++;
            differ += std::memcmp(&stroked.rgba[k], &rebuilt.rgba[k], 3) != 0;
        }
    EXPECT_GT(compared, 5000);
    EXPECT_EQ(differ, 0);
    // The mode off; the inflate brush below the path.
    RunCommand(666, 57275, 0);
    EXPECT_EQ(BRUSH_MANIA, 0);
    TOGGLE_POZADDED = 1;
    POZADDED_SELECTMODE = 5;
    RADIUS_IMPOSTORS_PATCH = 0.5f;
    LoadViewOfTheFrame();
    const CVector2 sc = Render.Project2D(vmake(0, -0.45f, zf));
    ASSERT_TRUE(Xdotool(MoveTo((int)sc.x, (int)sc.y)));
    ASSERT_TRUE(h.TurnUntil([&] { return std::abs(xMouse - (int)sc.x) <= 1 && std::abs(yMouse - (int)sc.y) <= 1; }));
    h.Turn(2);
    const Shot sphere = CaptureFrame(h, "inflate-hover");
    const int cyan = Count(sphere, (int)sc.x - 80, (int)sc.y - 80, (int)sc.x + 80, (int)sc.y + 80,
                           [](int r, int g, int b) { return g - r > 30 && b - r > 30; });
    EXPECT_GT(cyan, 200) << "the inflate sphere";
    const double before = Extent(o);
    ASSERT_TRUE(Xdotool(Click()));
    EXPECT_TRUE(h.TurnUntil([&] { return Extent(o) > before + 1e-3; }));
    TOGGLE_POZADDED = POZADDED_SELECTMODE = 0;
    BRUSH_DONT_CREATE_MORE_FACES = 0;
    h.Stop();
}

}  // namespace
