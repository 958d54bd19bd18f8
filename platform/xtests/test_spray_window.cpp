// Spray painting in the window: an X server drag (xdotool) over a textured cube in spray mode
// changes texels only near the path's mapping; Command-Z (Ctrl+Z on Linux) steps back to the
// first texture, byte for byte.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/shortcuts.h"
#include "editor/toolwindows.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/spray.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int SLOT = 5, SIDE = 256;

std::vector<unsigned char> Pixels() {
    const InfoTexture& t = Scene.Textures[SLOT];
    return std::vector<unsigned char>(t.pixels, t.pixels + (size_t)t.width * t.height * 4);
}

// The distance from p to the segment a-b.
float Distance(CVector2 p, CVector2 a, CVector2 b) {
    const float dx = b.x - a.x, dy = b.y - a.y, l = dx * dx + dy * dy;
    float t = l > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l : 0;
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

TEST(SprayWindow, ADragPaintsNearItsPathAndCtrlZStepsBack) {
    EditorHarness h;
    CObject3D* cube = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithCube(h, &cube));
    // A grey texture mapped over the cube by x and y: the faces across z show all of it.
    std::vector<unsigned char> grey((size_t)SIDE * SIDE * 4);
    for (size_t k = 0; k < grey.size(); k++) grey[k] = (unsigned char)(k % 4 == 3 ? 255 : 120 + k % 7);
    Scene.InitTexture(SLOT, grey.data(), SIDE, SIDE);
    for (int i = 0; i < cube->nVertices; i++)
        cube->Vertices[i].Map.Init((cube->Vertices[i].Stok.x + 1) / 2, (cube->Vertices[i].Stok.y + 1) / 2);
    for (int f = 0; f < cube->nFaces; f++) cube->Faces[f].nT = SLOT;
    cube->Modified = 1;
    // The view along z: the orbit's angles 0.
    Scene.ViewAngleA = Scene.ViewAngleB = 0;
    Scene.ViewDistance = 6;
    SPRAY_MANIA = 1;
    SPRAY_WIDTH = 6;
    SPRAY_OPACITY = 1;
    SPRAY_COLOR.Init(1, 0, 0);
    sprayeditmania[0] = sprayeditmania[1] = 5000;  // the Spray window out of the way
    h.Turn(5);
    const std::vector<unsigned char> start = Pixels();
    // The drag over the face toward the camera, from world (-0.5, -0.2) to (0.5, 0.3).
    // The face toward the camera (on the z axis: the orbit's angles 0).
    ASSERT_GT(std::fabs(Camera.z), 1.5f);
    const float zf = Camera.z > 0 ? 1.0f : -1.0f;
    const CVector a = vmake(-0.5f, -0.2f, zf), b = vmake(0.5f, 0.3f, zf);
    LoadViewOfTheFrame();
    const CVector2 sa = Render.Project2D(a), sb = Render.Project2D(b);
    ASSERT_GT(sa.x, 40);
    ASSERT_LT(sb.x, RENDERX - 5);
    // The pointer at the start first: the editor reads its position before the press.
    ASSERT_TRUE(Xdotool(MoveTo((int)sa.x, (int)sa.y)));
    ASSERT_TRUE(h.TurnUntil([&] { return std::abs(xMouse - (int)sa.x) <= 1 && std::abs(yMouse - (int)sa.y) <= 1; }));
    // The pointer's positions as the frames read them while the button is down.
    std::vector<CVector2> seen;
    auto turn = [&](int n) {
        for (int k = 0; k < n; k++) {
            h.Turn(1);
            if (Bouton[0]) {
                CVector2 m;
                m.Init((float)xMouse, (float)yMouse);
                seen.push_back(m);
            }
        }
    };
    ASSERT_TRUE(Xdotool("mousedown 1"));
    ASSERT_TRUE(h.TurnUntil([] { return undo_manager[SLOT][0].records.count > 0; }));
    turn(1);
    // Four moves: each painted frame is one Ctrl+Z step below, and an X server round trip each.
    for (int k = 1; k <= 4; k++) {
        const float t = (float)k / 4;
        ASSERT_TRUE(Xdotool(MoveTo((int)(sa.x + t * (sb.x - sa.x)), (int)(sa.y + t * (sb.y - sa.y)))));
        turn(2);
    }
    ASSERT_TRUE(Xdotool("mouseup 1"));
    ASSERT_TRUE(h.TurnUntil([] { return Bouton[0] == 0; }));
    h.Turn(2);
    const std::vector<unsigned char> painted = Pixels();
    // Those positions on the face's plane, in texels of its mapping (u = (x + 1) / 2, v = (y + 1) / 2),
    // with the path's own end points.
    std::vector<CVector2> path;
    LoadViewOfTheFrame();
    for (const CVector2& m : seen) {
        const CVector d = vsub(Render.PickVecteur(m.x, m.y, RENDERX, RENDERY), Camera);
        if (std::fabs(d.z) < 1e-6f) continue;
        const float t = (zf - Camera.z) / d.z;
        CVector2 p;
        p.Init((Camera.x + t * d.x + 1) / 2 * SIDE, (Camera.y + t * d.y + 1) / 2 * SIDE);
        path.push_back(p);
    }
    ASSERT_GE(path.size(), 2u);
    // Every changed texel lies within the brush of that path (a texel of rounding beside).
    int changed = 0, away = 0;
    for (int row = 0; row < SIDE; row++)
        for (int col = 0; col < SIDE; col++) {
            const size_t k = ((size_t)row * SIDE + col) * 4;
            if (std::memcmp(&start[k], &painted[k], 4) == 0) continue;
            changed++;
            CVector2 p;
            p.Init((float)col, (float)row);
            float best = 1e9f;
            for (size_t i = 0; i + 1 < path.size(); i++) best = std::fmin(best, Distance(p, path[i], path[i + 1]));
            if (best > SPRAY_WIDTH + 2) away++;
        }
    EXPECT_GT(changed, 100);
    EXPECT_EQ(away, 0);
    // One Ctrl+Z per painted frame gives the first texture back.
    const int records = undo_manager[SLOT][0].records.count;
    ASSERT_GT(records, 0);
    // No window manager: the window is raised and given the keyboard.
    const std::string self = ShellOutput("xdotool search --pid " + std::to_string(getpid()) + " | head -1");
    ASSERT_FALSE(self.empty());
    const std::string window = self.substr(0, self.find('\n'));
    ASSERT_TRUE(Xdotool("windowraise " + window + " windowfocus " + window));
    h.Turn(5);
    for (int k = records; k > 0; k--) {
        // No pause between the two keys (xdotool's default is 12 ms a key): the frames wait for the step.
        ASSERT_TRUE(Xdotool("keydown --delay 0 ctrl z"));
        const bool stepped = h.TurnUntil([k] { return undo_manager[SLOT][0].records.count == k - 1; });
        Xdotool("keyup --delay 0 z ctrl");
        h.Turn(2);
        ASSERT_TRUE(stepped) << k;
    }
    EXPECT_EQ(Pixels(), start);
    SPRAY_MANIA = 0;
    h.Stop();
}

}  // namespace
