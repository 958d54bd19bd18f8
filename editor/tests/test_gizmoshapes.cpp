// The quick-edit handles (arcs and segments: their ribbons and hit tests), the lit arrows and the
// animation paths, drawn into the test context and read back.
#include "animation/anim.h"
#include "core/framestate.h"
#include "editor/animpaths.h"
#include "editor/gizmos.h"
#include "editor/globals.h"
#include "editor/init.h"
#include "editor/litarrows.h"
#include "editor/pathkeys.h"
#include "editor/projection.h"
#include "editor/quickedit.h"
#include "editor/tests/memoryscene.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace gizmoshapes {
namespace {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;

struct Box2 {
    int n = 0;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    float width() const { return n ? x1 - x0 + 1 : 0; }
    float height() const { return n ? y1 - y0 + 1 : 0; }
};

struct GizmoShapes : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        RENDERX = W;
        RENDERY = H;
        savedFocal = Render.Focal;
        savedDistance = Scene.ViewDistance;
        Render.Focal = 768;
        const unsigned char colours[7][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 255},
                                             {255, 128, 255}, {255, 255, 255}, {255, 255, 255}};
        for (int t = 0; t < 7; t++) {
            std::vector<unsigned char> px(16 * 16 * 4);
            for (int i = 0; i < 16 * 16; i++) {
                std::memcpy(&px[4 * i], colours[t], 3);
                px[4 * i + 3] = 255;
            }
            Render.CreateTexture(t == 6 ? 1023 : 1090 + t, 16, px.data(), 16, 0);
        }
        InitArrowMesh();
        Scene.ViewDistance = 10;
        SizePrimitive3D = 1;
        SDD = 16;
        Look(vmake(0, 0, -10), vmake(0, 0, 0));
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    }
    void TearDown() override {
        memoryscene::Clear();
        Render.Focal = savedFocal;
        Scene.ViewDistance = savedDistance;
        TOGGLE_GRID = 0;
        TOGGLE_SELECTPATHS = 0;
        TOGGLE_ADDED = 0;
        GLTest::TearDown();
    }
    float savedFocal = 0, savedDistance = 0;
    static void Look(CVector eye, CVector target) {
        memoryscene::Look(eye, target);
        Render.LoadWorldMatrixId();
    }
    // The pixels drawn (window coordinates, y down) that pass the test, with their box.
    static Box2 Pixels(const std::function<bool(int r, int g, int b)>& pass) {
        Render.Flush();
        const std::vector<unsigned char> px = gltest_read_rgba(0, 0, W, H);
        Box2 box;
        for (int row = 0; row < H; row++)
            for (int x = 0; x < W; x++) {
                const unsigned char* p = &px[4 * (row * W + x)];
                if (!pass(p[0], p[1], p[2])) continue;
                const float y = (float)(H - 1 - row);
                box.n++;
                box.x0 = std::min(box.x0, (float)x), box.x1 = std::max(box.x1, (float)x);
                box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
            }
        return box;
    }
    static Box2 Lit() {
        return Pixels([](int r, int g, int b) { return r + g + b > 30; });
    }
    static WindowPoint At(CVector p) { return ProjectToWindow(Render, p); }
    static void Mouse(float x, float y) {
        xMouse = (int)std::lround(x);
        yMouse = (int)std::lround(y);
    }
};

// The hit tests against the tolerances: the segment's from 0 at its start to SDD at its end, the
// arc's from 3 to 4 SDD; the orientation and sign they leave, and what a miss leaves.
TEST_F(GizmoShapes, HitTolerances) {
    const float L8 = 1.5f * 10 / 8;  // the segment's half-length with D = 10
    struct Case {
        const char* name;
        bool arc;
        CVector axis;
        float D;
        std::function<CVector()> point;  // the world point the mouse is put on
        float offx, offy;                // then moved by these pixels
        bool hit;
        int orientation;  // -7: unchanged
        int checkSign;    // the segment's sign is checked (not for a vertical one, whose pieces tie)
    };
    const CVector X = vmake(1, 0, 0), Y = vmake(0, 1, 0);
    auto end = [=](CVector d) { return [=] { return vscale(d, L8); }; };
    auto start = [=](CVector d) { return [=] { return vscale(d, -L8); }; };
    // The arc about z (in the view plane) with D = 12.5: tested radius 1.953, about 150 pixels.
    auto arcPoint = [](double degrees) {
        return [=] {
            CVector u, v;
            u.Base(vmake(0, 0, 1), 0);
            v.Base(vmake(0, 0, 1), 1);
            const double a = degrees * 3.14159265358979 / 180;
            return vscale(vadd(vscale(u, (float)std::cos(a)), vscale(v, (float)std::sin(a))), 0.15625f * 12.5f);
        };
    };
    const CVector Z = vmake(0, 0, 1);
    // (The arc about z spans sin(-60..120 degrees) across and cos along: wider than tall.)
    const Case cases[] = {
        {"segment end, 15 px off", false, X, 10, end(X), 0, 15, true, 0, 1},
        {"segment end, 17 px off", false, X, 10, end(X), 0, 17, false, -7, 0},
        {"segment start: tolerance 0", false, X, 10, start(X), 0, 0, false, -7, 0},
        {"vertical segment", false, Y, 10, end(Y), 10, 0, true, 1, 0},
        {"segment the other way", false, vscale(X, -1), 10, end(vscale(X, -1)), 0, 15, true, 0, 1},
        {"zero axis", false, vmake(0, 0, 0), 10, end(X), 0, 0, false, -7, 0},
        {"arc start, 47 px out", true, Z, 12.5f, arcPoint(-60), 0, 47, true, 0, 0},
        {"arc start, 49 px out", true, Z, 12.5f, arcPoint(-60), 0, 49, false, -7, 0},
        {"arc end, 63 px out", true, Z, 12.5f, arcPoint(120), 0, 63, true, 0, 0},
        {"arc end, 65 px out", true, Z, 12.5f, arcPoint(120), 0, 65, false, -7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene.ViewDistance = c.D;
        const WindowPoint centre = At(vmake(0, 0, 0)), p = At(c.point());
        // Radially outward for the arc, as given for the segment.
        float ox = c.offx, oy = c.offy;
        if (c.arc) {
            const float dx = p.x - centre.x, dy = p.y - centre.y, l = std::hypot(dx, dy);
            ox = dx / l * c.offy, oy = dy / l * c.offy;
        }
        Mouse(p.x + ox, p.y + oy);
        CircleOrientation = CircleOrientationSign = -7;
        EXPECT_EQ(c.arc ? TestDrawCircle3D(vmake(0, 0, 0), c.axis) : TestDrawSegment3D(vmake(0, 0, 0), c.axis), c.hit);
        EXPECT_EQ(CircleOrientation, c.orientation);
        if (c.hit && !c.arc && c.checkSign) {
            // 1 when the segment runs toward smaller screen x.
            const float run = At(vscale(c.axis, L8)).x - At(vscale(c.axis, -L8)).x;
            EXPECT_EQ(CircleOrientationSign, run < 0 ? 1 : -1);
        } else if (!c.hit || c.arc) {
            EXPECT_EQ(CircleOrientationSign, -7);
        }
    }
    // Both signs come out: +x and -x run opposite ways on the screen.
    Scene.ViewDistance = 10;
    int signs[2];
    for (int s = 0; s < 2; s++) {
        const CVector d = vscale(X, s ? -1.0f : 1.0f);
        const WindowPoint p = At(vscale(d, L8));
        Mouse(p.x, p.y);
        ASSERT_TRUE(TestDrawSegment3D(vmake(0, 0, 0), d));
        signs[s] = CircleOrientationSign;
    }
    EXPECT_EQ(signs[0], -signs[1]);
}

// The ribbons: they brighten toward the end, the colour divided by dim; a width over 0.9 adds the
// arrowhead (the only part wider than 8 x width pixels); a zero axis draws nothing.
TEST_F(GizmoShapes, RibbonsAndArrowheads) {
    const WindowPoint c = At(vmake(0, 0, 0));
    auto red = [](int r, int g, int b) { return r > 20 && g < 10 && b < 10; };
    // D such that the segment's half-length shows 96 pixels and its last piece 6, which makes
    // the arrowhead (6 + 4 pixels across) wider than the ribbon's end (8 x 30/31).
    Scene.ViewDistance = 6.6667f;
    struct Case {
        float width;
        bool head;
    } cases[] = {{0.9f, false}, {1.0f, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        DrawSegment3D(vmake(0, 0, 0), vmake(1, 0, 0), 1, 0, 0, k.width, 1);
        const Box2 all = Pixels(red);
        ASSERT_GT(all.n, 100);
        EXPECT_NEAR((all.y0 + all.y1) / 2, c.y, 1.5f);
        const float half = std::max(c.y - all.y0, all.y1 - c.y);
        if (k.head) {
            EXPECT_GT(half, 9.0f);
        } else {
            EXPECT_LT(half, 8 * k.width + 1);
        }
    }
    // Half the colour at the start, nearly all of it at the end; dim 2 halves it.
    for (float dim : {1.0f, 2.0f}) {
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        DrawSegment3D(vmake(0, 0, 0), vmake(1, 0, 0), 1, 0, 0, 0.9f, dim);
        Render.Flush();
        const std::vector<unsigned char> px = gltest_read_rgba(0, 0, W, H);
        const float L8 = 1.5f * 6.6667f / 8;
        auto redAt = [&](float t) {
            const WindowPoint p = At(vmake(L8 * t, 0, 0));
            return (float)px[4 * ((H - 1 - (int)std::lround(p.y)) * W + (int)std::lround(p.x))];
        };
        EXPECT_NEAR(redAt(-0.6f), 255 * (0.5f + 6.4f / 64) / dim, 6);
        EXPECT_NEAR(redAt(0.9f), 255 * (0.5f + 30.4f / 64) / dim, 6);
    }
    // The drawn arc lies on its radius (0.1875 D), the arrowhead at its end aside.
    Scene.ViewDistance = 6.6667f;
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    DrawCircle3D(vmake(0, 0, 0), vmake(0, 0, 1), 1, 0, 0, 0.9f, 1);
    Render.Flush();
    const float radius = At(vmake(0.1875f * 6.6667f, 0, 0)).x - c.x;
    const std::vector<unsigned char> px = gltest_read_rgba(0, 0, W, H);
    int on = 0, off = 0;
    for (int row = 0; row < H; row++)
        for (int x = 0; x < W; x++)
            if (px[4 * (row * W + x)] > 20) {
                const float d = std::hypot(x - c.x, (float)(H - 1 - row) - c.y);
                (std::fabs(d - std::fabs(radius)) < 9 ? on : off)++;
            }
    EXPECT_GT(on, 200);
    EXPECT_EQ(off, 0);
    // A zero axis: nothing.
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    DrawSegment3D(vmake(0, 0, 0), vmake(0, 0, 0), 1, 0, 0, 1, 1);
    DrawCircle3D(vmake(0, 0, 0), vmake(0, 0, 0), 1, 0, 0, 1, 1);
    EXPECT_EQ(Lit().n, 0);
}

// The lit arrows: lengths by form whatever the distance to b, DrawArrow2aa three times as thick as
// DrawArrow2, and the states every form leaves, an arrow drawn or not.
TEST_F(GizmoShapes, LitArrows) {
    auto green = [](int r, int g, int b) { return g > 40 && g > 2 * r && g > 2 * b; };
    const CVector base = vmake(-0.75f, 0, 0);
    struct Case {
        const char* name;
        std::function<void(CVector a, CVector b)> draw;
        float length;  // in units
    } cases[] = {
        {"DrawArrow f 1, green", [](CVector a, CVector b) { DrawArrow(a, b, 1.0f, 1091); }, 0.75f},
        {"DrawArrow thickness 0.5 length 0.5", [](CVector a, CVector b) { DrawArrow(a, b, 0.5f, 0.5f, 1091); }, 0.75f},
        {"DrawArrow2 f 1", [](CVector a, CVector b) { DrawArrow2(a, b, 1.0f, 1091); }, 1.5f},
        {"DrawArrow2aa f 1", [](CVector a, CVector b) { DrawArrow2aa(a, b, 1.0f, 1091); }, 1.5f},
    };
    float thick[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The length seen from afar, whatever the distance to b.
        Look(vmake(0, 0, -10), vmake(0, 0, 0));
        const float unit = std::fabs(At(vmake(1, 0, 0)).x - At(vmake(0, 0, 0)).x);
        for (float far : {0.02f, 5.0f}) {
            Render.ClearVideoAndZBuffer(0, 0, 0, 1);
            c.draw(base, vadd(base, vmake(far, 0, 0)));
            const Box2 g = Pixels(green);
            ASSERT_GT(g.n, 20);
            EXPECT_NEAR(g.width(), c.length * unit, 2 + 0.04f * c.length * unit) << far;  // the tip: a few pixels short
            const float b0 = At(base).x;
            EXPECT_NEAR(std::fabs(g.x0 - b0) < std::fabs(g.x1 - b0) ? g.x0 : g.x1, b0, 1.5f);  // from the base
        }
        // The shaft's thickness close up, 0.3 units along.
        Look(vmake(-0.45f, 0, -2), vmake(-0.45f, 0, 0));
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        c.draw(base, vmake(1, 0, 0));
        const int column = (int)std::lround(At(vmake(-0.45f, 0, 0)).x);
        const Box2 g = Pixels(green);
        Render.Flush();
        const std::vector<unsigned char> px = gltest_read_rgba(column, 0, 1, H);
        for (int row = 0; row < H; row++) thick[i] += green(px[4 * row], px[4 * row + 1], px[4 * row + 2]);
        EXPECT_GT(g.n, 0);
    }
    EXPECT_NEAR(thick[0], thick[2], 1.5f);          // 0.5 across in both
    EXPECT_NEAR(thick[1], thick[2], 1.5f);          // thickness 0.5
    EXPECT_NEAR(thick[3] / thick[2], 3.0f, 0.3f);   // 2aa three times as thick
    // 0.005 apart: nothing, and the states as after a drawn arrow.
    Look(vmake(0, 0, -10), vmake(0, 0, 0));
    for (int drawn : {1, 0}) {
        SCOPED_TRACE(drawn);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.SetParams(4, 4);
        Render.SetParams(6, 1);
        DrawArrow2(vmake(0, 0, 0), vmake(drawn ? 1 : 0.005f, 0, 0), 1, 1091);
        EXPECT_EQ(Lit().n > 0, drawn == 1);
        EXPECT_EQ(Render.VertexLighting, 0);
        EXPECT_EQ(Render.Lights[666].Enabled, 0);
        EXPECT_EQ(Render.Lights[667].Enabled, 0);
        EXPECT_EQ(Render.States.getState(80), 1);  // clockwise front faces
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(Render.SpecularLighting, 0);
        DrawArrow(vmake(0, 0, 0), vmake(0.005f, 0, 0), 1, 1091);
        EXPECT_EQ(Render.SpecularLighting, 1);
        for (int r = 0; r < 4; r++)
            for (int k = 0; k < 4; k++) EXPECT_EQ(Render.World.m[r][k], r == k ? 1.0f : 0.0f);
    }
}

// The paths of a three-frame animation: the camera's arrows and polylines, the object paths of
// the mode's current and previous objects, the path mode's colours and the frame clock.
TEST_F(GizmoShapes, AnimationPaths) {
    ANIM_AllocateTracks(&Anim, 3);
    Anim.active = 1;
    Anim.nbFrames = 2;
    for (int k = 0; k < 3; k++) {
        Anim.cameraKeys[k] = vmake(-1.0f + k, -1.0f, 0);
        Anim.decalKeys[k] = vmake(0, 0, 0);
        Anim.targetKeys[k] = vmake(-1.0f + k, -1.0f, 1);  // away from the view: short arrows
    }
    const int world = memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
    const int added = memoryscene::Added(memoryscene::Box(vmake(0, 0, 0)));
    for (int k = 0; k < 3; k++) {
        Anim.positionKeys[world][k] = vmake(-1.0f + k, 1.0f, 0);
        Anim.positionAddedKeys[added][k] = vmake(-1.0f + k, 1.5f, 0);
    }
    Scene.CurrentWorldObject = world;
    Scene.PreviousWorldObject = -1;
    std::fill(tag_anim_camera, tag_anim_camera + PATH_TAG_SLOTS, 0);
    std::fill(tag_anim_target, tag_anim_target + PATH_TAG_SLOTS, 0);
    std::fill(tag_anim_world, tag_anim_world + PATH_TAG_SLOTS, 0);
    auto green = [](int r, int g, int b) { return g > 40 && g > 2 * r && g > 2 * b; };
    auto blue = [](int r, int g, int b) { return b > 40 && b > 2 * r && b > 2 * g; };
    auto line = [](int r, int g, int b) { return r > 150 && std::abs(r - g) < 12 && b > 60 && b < r - 50; };
    auto white = [](int r, int g, int b) { return r > 90 && std::abs(r - g) < 8 && std::abs(r - b) < 8; };
    auto pink = [](int r, int g, int b) { return r > 90 && g > 0.3f * r && g < 0.7f * r && std::abs(r - b) < 12; };
    auto magenta = [](int r, int g, int b) { return r > 90 && g < 0.1f * r && std::abs(r - b) < 12; };
    const float y = [&] { return At(vmake(0, 1.0f, 0)).y; }(), yAdded = At(vmake(0, 1.5f, 0)).y;
    struct Case {
        const char* name;
        int grid, frames, added, editing, second;
        int tagCamera, tagTarget, tagWorld;
        bool greens, lines, blues, blueOnWorld, whites, pinks, magentas;
    } cases[] = {
        {"grid off", 0, 2, 0, 0, -1, 0, 0, 0, false, false, false, false, false, false, false},
        {"three frames", 1, 2, 0, 0, -1, 0, 0, 0, true, true, true, true, false, false, false},
        {"frame 0 alone: no polylines", 1, 0, 0, 0, -1, 0, 0, 0, true, false, true, true, false, false, false},
        {"tags outside the path mode", 1, 2, 0, 0, -1, 1, 1, 1, true, true, true, true, false, false, false},
        {"added mode", 1, 2, 1, 0, -1, 0, 0, 0, true, true, true, false, false, false, false},
        {"world object neither current nor previous", 1, 2, 0, 0, -1, 0, 0, 0, true, true, false, false, false, false, false},
        {"path mode: both keys", 1, 2, 0, 1, -1, 1, 1, 0, true, true, true, true, true, false, false},
        {"path mode: camera key", 1, 2, 0, 1, -1, 1, 0, 0, true, true, true, true, true, true, false},
        {"path mode: target key", 1, 2, 0, 1, -1, 0, 1, 0, true, true, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOGGLE_GRID = c.grid;
        TOGGLE_ADDED = c.added;
        TOGGLE_SELECTPATHS = c.editing;
        Anim.nbFrames = c.frames;
        tag_anim_camera[1] = c.tagCamera;
        tag_anim_target[1] = c.tagTarget;
        tag_anim_world[1] = c.tagWorld;
        Scene.CurrentWorldObject = std::string(c.name).find("neither") != std::string::npos ? 5 : 0;
        LEVELEDIT_TIME_DT = 2;
        const float clock = PATH_TIME_DT;
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        DrawPaths();
        EXPECT_FLOAT_EQ(PATH_TIME_DT, clock + 0.14f);
        EXPECT_EQ(Pixels(green).n > 0, c.greens);
        EXPECT_EQ(Pixels(line).n > 0, c.lines);
        const Box2 b = Pixels(blue);
        EXPECT_EQ(b.n > 0, c.blues);
        if (b.n) {
            const float at = c.blueOnWorld ? y : yAdded, other = c.blueOnWorld ? yAdded : y;
            EXPECT_LT(std::fabs((b.y0 + b.y1) / 2 - at), std::fabs((b.y0 + b.y1) / 2 - other));
        }
        EXPECT_EQ(Pixels(white).n > 0, c.whites);
        EXPECT_EQ(Pixels(pink).n > 0, c.pinks);
        EXPECT_EQ(Pixels(magenta).n > 0, c.magentas);
    }
    Scene.CurrentWorldObject = 0;
    ANIM_ReleaseTracks(&Anim);
    Anim.active = 0;
}

}  // namespace
}  // namespace gizmoshapes
