// The hover outline and the selection glow in the editor's window: with the X server's pointer on
// a skinned cube the orange dashed outline rings its silhouette on the screen, and it goes when the
// pointer leaves; of two plain cubes one behind the other the pointer hovers the nearer, a click
// makes it current and the next screenshots show its glow round its silhouette.
#include "platform/xtests/harness.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/viewframe.h"
#include "editor/selectionoverlays.h"
#include "image/image.h"
#include "image/png.h"
#include "image/tga.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/creation.h"
#include "render/3d_api_base.h"
#include "scene/tests/bonechain.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The outline's orange (1, 0.5, 0) pixels inside the box x0..x1, y0..y1.
int orange(const Shot& s, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(s.h - 1, y1); y++)
        for (int x = std::max(0, x0); x <= std::min(s.w - 1, x1); x++) {
            const unsigned char* p = &s.rgba[((size_t)y * s.w + x) * 4];
            n += p[0] > 200 && p[1] > 90 && p[1] < 170 && p[2] < 60;
        }
    return n;
}

TEST(EditHover, TheOutlineFollowsThePointerOverASkinnedCube) {
    EditorHarness h;
    // A cube of side 2 whose every vertex follows the one bone of its tree.
    CObject3D* cube = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithCube(h, &cube));
    const int n = Scene.NbWorldObjects - 1;
    CTree* tree = SkinOnOneBone(n, 1);
    CNode* root = tree->Node(0);
    root->Pivot = vmake(0, 0, 0);
    root->Scale = vmake(1, 1, 1);
    root->Euler = vmake(0, 0, 0);
    root->Quaternion.Init(1, 0, 0, 0);
    const float r = cube->CalculateRadius();
    Scene.ViewDistance = 10 * r;
    // The camera follows the dispatcher only while the pointer is over the view: first away from
    // the cube, in a corner of the view.
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX - 30, 30)));
    h.Turn(8);
    LoadViewOfTheFrame();
    // The cube's projected box, a few pixels wider for the dashes' width.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (int k = 0; k < 8; k++) {
        const CVector2 p = Render.Project2D(vmake(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1));
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    ASSERT_GT(x0, 10);
    ASSERT_LT(x1, RENDERX - 10);
    ASSERT_GT(y0, 10);
    ASSERT_LT(y1, RENDERY - 10);
    const int bx0 = (int)x0 - 4, by0 = (int)y0 - 4, bx1 = (int)x1 + 4, by1 = (int)y1 + 4;
    const Shot away = CaptureFrame(h, "hover-outline-away");
    ASSERT_GT(away.w, 0);
    EXPECT_EQ(orange(away, bx0, by0, bx1, by1), 0);
    // On the cube: hovered, ringed in orange round its silhouette, nothing orange in its middle.
    ASSERT_TRUE(Xdotool(MoveTo((int)(0.5f * (x0 + x1)), (int)(0.5f * (y0 + y1)))));
    ASSERT_TRUE(h.TurnUntil([n] { return TMPSELWO == n; }, 500));
    const Shot over = CaptureFrame(h, "hover-outline-over");
    const int ring = orange(over, bx0, by0, bx1, by1);
    EXPECT_GT(ring, 40);
    EXPECT_EQ(orange(over, 0, 0, over.w - 1, over.h - 1), ring);  // all of it round the cube
    const int mx0 = (int)(0.75f * x0 + 0.25f * x1), mx1 = (int)(0.25f * x0 + 0.75f * x1);
    const int my0 = (int)(0.75f * y0 + 0.25f * y1), my1 = (int)(0.25f * y0 + 0.75f * y1);
    EXPECT_EQ(orange(over, mx0, my0, mx1, my1), 0);
    // Away again: the outline goes with the hover.
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX - 30, 30)));
    ASSERT_TRUE(h.TurnUntil([n] { return TMPSELWO != n; }, 500));
    h.Turn(4);
    const Shot left = CaptureFrame(h, "hover-outline-left");
    EXPECT_EQ(orange(left, bx0, by0, bx1, by1), 0);
    h.Stop();
}

// The projected box of an object's vertices where it stands (unturned), through the matrices the
// frame drew with.
void projectedBox(const CObject3D* o, float* x0, float* y0, float* x1, float* y1) {
    LoadViewOfTheFrame();
    *x0 = *y0 = 1e9f;
    *x1 = *y1 = -1e9f;
    for (int v = 0; v < o->nVertices; v++) {
        const CVector2 p = Render.Project2D(vadd(o->Coo, o->Vertices[v].Stok));
        *x0 = std::min(*x0, p.x), *x1 = std::max(*x1, p.x), *y0 = std::min(*y0, p.y), *y1 = std::max(*y1, p.y);
    }
}

// Pixels that changed between two shots (by more than 60 over the three channels) in the band
// of `width` pixels round the box, and how many of them carry the glow's tint (its strongest
// channel strongest).
struct Band {
    int changed = 0, tinted = 0;
};
Band bandChanges(const Shot& a, const Shot& b, int x0, int y0, int x1, int y1, int width, CVector tint) {
    Band out;
    const int strongest = tint.y >= tint.x && tint.y >= tint.z ? 1 : tint.x >= tint.z ? 0 : 2;
    for (int y = std::max(0, y0 - width); y <= std::min(a.h - 1, y1 + width); y++)
        for (int x = std::max(0, x0 - width); x <= std::min(a.w - 1, x1 + width); x++) {
            if (x >= x0 && x <= x1 && y >= y0 && y <= y1) continue;
            const unsigned char* p = &a.rgba[((size_t)y * a.w + x) * 4];
            const unsigned char* q = &b.rgba[((size_t)y * b.w + x) * 4];
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) <= 60) continue;
            out.changed++;
            out.tinted += q[strongest] >= q[(strongest + 1) % 3] && q[strongest] >= q[(strongest + 2) % 3];
        }
    return out;
}

TEST(EditHover, TheNearerOfTwoCubesIsHoveredAndAClickGivesItsGlow) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    ASSERT_TRUE(CreateObjectWorldFunction(40069, 0));
    ASSERT_TRUE(CreateObjectWorldFunction(40069, 0));
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    CObject3D* far = Scene.WorldObjects[0];
    CObject3D* near = Scene.WorldObjects[1];
    far->Coo.Init(0, 0, 0);
    near->Coo.Init(40, 0, 0);  // out of the way while the camera settles on the far one
    far->Modified = near->Modified = 1;
    Scene.CurrentWorldObject = 0;
    Scene.PreviousWorldObject = -1;
    Scene.ViewDistance = 12 * far->CalculateRadius();
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX - 30, 30)));
    h.Turn(8);
    // The near cube halfway along the line of sight to the far one: it hides the far one's centre.
    near->Coo = vadd(Camera, vscale(vsub(far->Coo, Camera), 0.5f));
    near->Modified = 1;
    Scene.CurrentWorldObject = -1;  // nothing selected yet
    h.Turn(4);
    float x0, y0, x1, y1;
    projectedBox(near, &x0, &y0, &x1, &y1);
    ASSERT_GT(x0, 10);
    ASSERT_LT(x1, RENDERX - 10);
    ASSERT_GT(y0, 10);
    ASSERT_LT(y1, RENDERY - 10);
    const int bx0 = (int)x0, by0 = (int)y0, bx1 = (int)x1, by1 = (int)y1;
    const Shot before = CaptureFrame(h, "hover-outline-two-cubes");
    ASSERT_GT(before.w, 0);
    EXPECT_EQ(orange(before, bx0 - 4, by0 - 4, bx1 + 4, by1 + 4), 0);
    // On the far cube's centre: the near cube is the one under the pointer, ringed in orange.
    LoadViewOfTheFrame();
    const CVector2 aim = Render.Project2D(far->Coo);
    ASSERT_TRUE(Xdotool(MoveTo((int)aim.x, (int)aim.y)));
    ASSERT_TRUE(h.TurnUntil([] { return TMPSELWO == 1; }, 500));
    const Shot hovered = CaptureFrame(h, "hover-outline-nearer-hovered");
    const int ring = orange(hovered, bx0 - 4, by0 - 4, bx1 + 4, by1 + 4);
    EXPECT_GT(ring, 40);
    EXPECT_EQ(orange(hovered, 0, 0, hovered.w - 1, hovered.h - 1), ring);
    // A click makes it current; with the pointer away again its glow rings its silhouette.
    ASSERT_TRUE(Xdotool(MoveTo((int)aim.x, (int)aim.y) + " " + Click()));
    ASSERT_TRUE(h.TurnUntil([] { return Scene.CurrentWorldObject == 1; }, 500));
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX - 30, 30)));
    ASSERT_TRUE(h.TurnUntil([] { return TMPSELWO != 1; }, 500));
    // The selection moves the view: both shots wait until the camera stands still.
    auto still = [] {
        static CVector camera, target;
        const bool same = vdist2(Camera, camera) < 1e-10f && vdist2(Target, target) < 1e-10f;
        camera = Camera;
        target = Target;
        return same;
    };
    // The view without the glow first (the selection's view moved the camera: the shots before
    // the click are of another view), then the same view with it, once the glow has come (a
    // loaded machine showed it a few frames later: one shot saw 40 changed pixels of 500).
    CARTOONTAG = 0;
    h.Turn(4);
    ASSERT_TRUE(h.TurnUntil(still, 500));
    projectedBox(near, &x0, &y0, &x1, &y1);
    const Shot plain = CaptureFrame(h, "hover-outline-nearer-selected-no-glow");
    CARTOONTAG = 1;
    const CVector tint = HaloTint(params_icons_family);
    Shot selected;
    Band glow;
    for (int tries = 0; tries < 60 && glow.changed <= 40; tries++) {
        h.Turn(1);
        selected = CaptureFrame(h, "hover-outline-nearer-selected");
        glow = bandChanges(plain, selected, (int)x0, (int)y0, (int)x1, (int)y1, 10, tint);
    }
    EXPECT_GT(glow.changed, 40);
    EXPECT_GE(glow.tinted, glow.changed * 9 / 10);
    // Nothing of it further out.
    const Band beyond = bandChanges(plain, selected, (int)x0 - 10, (int)y0 - 10, (int)x1 + 10, (int)y1 + 10, 40, tint);
    EXPECT_EQ(beyond.changed, 0);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    h.Stop();
}

}  // namespace
