// The hover outline in the editor's window: with the X server's pointer on a skinned cube the
// orange dashed outline rings its silhouette on the screen, and it goes when the pointer leaves.
#include "platform/xtests/harness.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/viewframe.h"
#include "image/image.h"
#include "image/png.h"
#include "image/tga.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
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

struct Shot {
    std::vector<unsigned char> rgba;  // top row first
    int w = 0, h = 0;
};

// F12's picture of the next frame, kept in KESTOMAR_TEST_SHOTS (when set) to be looked at.
Shot capture(EditorHarness& h, const char* name) {
    Shot s;
    const std::string captures = h.userFolder + "/captures";
    const size_t before = FilesIn(captures).size();
    h.PressKey(SDLK_F12);
    if (!h.TurnUntil([&] { return FilesIn(captures).size() > before; }, 50)) {
        ADD_FAILURE() << "F12 wrote no screenshot";
        return s;
    }
    char file[64];
    std::snprintf(file, sizeof file, "/screenshot%04d.tga", (int)before);
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    READ_TGA((captures + file).c_str(), &image, 0);
    if (!image.data) {
        ADD_FAILURE() << "the screenshot " << file << " cannot be read";
        return s;
    }
    s.w = image.X;
    s.h = image.Y;
    s.rgba.assign(image.data, image.data + (size_t)image.X * image.Y * 4);
    if (const char* folder = std::getenv("KESTOMAR_TEST_SHOTS")) {
        const std::string path = std::string(folder) + "/hover-outline-" + name + ".png";
        QUICKSAVE_PNG(path.c_str(), &image, 0);
    }
    std::free(image.data);
    return s;
}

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
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    // A cube of side 2 whose every vertex follows the one bone of its tree.
    CObject3D* cube = AddCurrentCube();
    ASSERT_NE(cube, nullptr);
    const int n = Scene.NbWorldObjects - 1;
    for (int v = 0; v < cube->nVertices; v++) {
        CVertex& x = cube->Vertices[v];
        x.Weights[0] = 1;
        x.Weights[1] = x.Weights[2] = x.Weights[3] = 0;
        for (unsigned short& i : x.Index) i = 0;
    }
    CTree* tree = BoneChain(1);
    tree->Skinned = 1;
    CNode* root = tree->Node(0);
    root->Pivot = vmake(0, 0, 0);
    root->Scale = vmake(1, 1, 1);
    root->Euler = vmake(0, 0, 0);
    root->Quaternion.Init(1, 0, 0, 0);
    Scene.WorldTrees[n] = tree;
    cube->Modified = 1;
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
    const Shot away = capture(h, "away");
    ASSERT_GT(away.w, 0);
    EXPECT_EQ(orange(away, bx0, by0, bx1, by1), 0);
    // On the cube: hovered, ringed in orange round its silhouette, nothing orange in its middle.
    ASSERT_TRUE(Xdotool(MoveTo((int)(0.5f * (x0 + x1)), (int)(0.5f * (y0 + y1)))));
    ASSERT_TRUE(h.TurnUntil([n] { return TMPSELWO == n; }, 500));
    const Shot over = capture(h, "over");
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
    const Shot left = capture(h, "left");
    EXPECT_EQ(orange(left, bx0, by0, bx1, by1), 0);
    h.Stop();
}

}  // namespace
