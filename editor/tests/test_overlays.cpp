// The overlay primitives on the headless context: what they queue into the render device's line
// and quad batches, and what reaches the pixels.
#include "editor/overlays.h"

#include "core/framestate.h"
#include "editor/background.h"
#include "editor/guitextures.h"
#include "editor/projection.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/overlay.h"
#include "gui/fonte.h"
#include "mesh/object3d.h"
#include "render/vertexbuffer.h"

#include <cmath>
#include <vector>

namespace {

using namespace memoryscene;

struct Overlays : Overlay {
    void SetUp() override {
        Overlay::SetUp();
        Look({0, 0, -10}, {0, 0, 0});
    }
    void TearDown() override {
        Clear();
        // The states the tests below change, back as the view leaves them: the device and its
        // context live on into the next test.
        Render.SetParams(4, 5);
        MATRIXWORLDVIEW.Id();
        MATRIXPROJVIEWPORT.Id();
        Overlay::TearDown();
    }
    // The bone projection's matrices as the bone-tree drawing sets them.
    static void boneMatrices() {
        MATRIXWORLDVIEW = Render.World * Render.View;
        MATRIXPROJVIEWPORT = Render.Projection * Render.Viewport;
    }
    // The screen lines queued since the batch was last drawn: x1 y1 x2 y2 in window pixels.
    static std::vector<std::array<float, 4>> screenLines() {
        const CVertexBuffer& vb = Render.ScreenLines;
        const float cx = Render.Viewport.m[3][0], cy = Render.Viewport.m[3][1];
        std::vector<std::array<float, 4>> lines;
        for (int v = 0; v + 1 < Render.ScreenLineCount; v += 2) {
            const float* p = vb.Positions + 3 * v;
            lines.push_back({p[0] + cx, p[1] + cy, p[3] + cx, p[4] + cy});
        }
        return lines;
    }
    static void begin() {
        EXPECT_TRUE(Render.BEGIN());
        Render.SetViewport(0, 0, W, H);
        Look({0, 0, -10}, {0, 0, 0});
        Render.UpdateLines();
        Render.Flush();
    }
    static void end() {
        Render.UpdateLines();
        Render.Flush();
        Render.END();
    }
};

// The marker's depth is taken 0.2 nearer the camera: it still shows on the face it lies on and up
// to 0.2 behind it.
TEST_F(Overlays, PointPassesTheDepthTestOfItsFace) {
    const struct {
        float behind;
        bool face, shown;
    } cases[] = {{0, false, true}, {-1, true, true}, {0, true, true}, {0.15f, true, true}, {0.3f, true, false}, {1.0f, true, false}};
    for (const auto& c : cases) {
        frame([&] {
            Look({0, 0, -10}, {0, 0, 0});
            Render.SetParams(1, 1);
            Render.SetParams(6, 0);
            Render.SetParams(4, 0);
            Render.LoadWorldMatrixId();
            if (c.face) Render.Quad_Flat({-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}, 0.2f, 0.2f, 0.2f);
            Render.SetParams(4, 0);  // the face's draw leaves culling on
            Point({0, 0, c.behind}, 1, 0, 0);
        });
        const std::array<int, 3> p = at(W / 2, H / 2);
        EXPECT_EQ(p[0] > 150 && p[1] < 60, c.shown) << c.behind << ": " << p[0] << " " << p[1] << " " << p[2];
    }
}

// Point's square is 16 pixels, Point2x's 0.032 of the screen height (34.56 at 1,080 rows), both
// centred on the projected point; nothing for a point behind the camera.
TEST_F(Overlays, MarkerSquares) {
    const struct {
        const char* name;
        bool doubled;
        int height;
        CVector p;
        float side;  // 0: nothing queued
    } cases[] = {
        {"Point", false, H, {1, 0.5f, 2}, 16},
        {"Point2x", true, H, {1, 0.5f, 2}, 0.032f * H},
        {"Point2x at 1080 rows", true, 1080, {-1, 0.5f, 2}, 34.56f},
        {"behind the camera", false, H, {0, 0, -12}, 0},
        {"Point2x behind the camera", true, H, {0, 0, -12}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        const int kept = Render.WindowHeight;
        Render.WindowHeight = c.height;
        if (c.doubled)
            Point2x(c.p, 1, 0, 0);
        else
            Point(c.p, 1, 0, 0);
        Render.WindowHeight = kept;
        if (c.side == 0) {
            EXPECT_EQ(Render.QuadCount, 0);
        } else {
            ASSERT_EQ(Render.QuadCount, 1);
            const float* q = Render.QuadBatch.Positions;
            EXPECT_NEAR(q[3] - q[0], c.side, 1e-3f);
            EXPECT_NEAR(std::fabs(q[7] - q[1]), c.side, 1e-3f);
            const WindowPoint s = ProjectToWindow(Render, c.p);
            EXPECT_NEAR((q[0] + q[3]) / 2 + Render.Viewport.m[3][0], s.x, 1e-3f);
            EXPECT_EQ(Render.StageTextures[0], 1022);
        }
        end();
    }
}

// The label shows each coordinate with three decimals, separated by single spaces.
TEST_F(Overlays, TextPointLabel) {
    const CVector p = {1, 2.5f, -3};
    // The states a label's caller sets: clockwise front faces, alpha blending.
    const auto states = [] {
        Look({0, 0, -40}, {0, 0, 0});
        Render.SetParams(4, 5);
        Render.SetParams(6, 1);
    };
    frame([&] {
        states();
        TextPoint(p);
    });
    const std::vector<unsigned char> label = pixels;
    EXPECT_GT(count(0, 0, W, H, [](std::array<int, 3> q) { return q[0] > 128; }), 50);
    frame([&] {
        states();
        const WindowPoint s = ProjectToWindow(Render, p);
        Rfont.AffString2(s.x, s.y, "1.000 2.500 -3.000", 0.75f, 1, 1, 1);
    });
    EXPECT_EQ(label, pixels);
    frame([&] {
        states();
        TextPoint({0, 0, -50});  // behind the camera
    });
    EXPECT_EQ(count(0, 0, W, H, [](std::array<int, 3> q) { return q[0] > 0; }), 0);
}

// Line: nothing when an end is behind the camera, else DrawLine's four lines (the first shortened
// by a pixel at each end, the others a pixel above, below and on it); the bars' five rows.
TEST_F(Overlays, ThickLines) {
    begin();
    Render.LoadWorldMatrixId();
    Line({-1, 0, 0}, {1, 0, -20}, 1, 1, 0);
    EXPECT_TRUE(screenLines().empty());
    Line({-1, 0, 0}, {1, 0, 0}, 1, 1, 0);
    const WindowPoint A = ProjectToWindow(Render, {-1, 0, 0}), B = ProjectToWindow(Render, {1, 0, 0});
    const std::vector<std::array<float, 4>> expected = {{A.x + 1, A.y, B.x - 1, B.y},
                                                        {A.x, A.y - 1, B.x, B.y - 1},
                                                        {A.x, A.y + 1, B.x, B.y + 1},
                                                        {A.x, A.y, B.x, B.y}};
    const std::vector<std::array<float, 4>> lines = screenLines();
    ASSERT_EQ(lines.size(), 4u);
    for (size_t k = 0; k < 4; k++)
        for (int j = 0; j < 4; j++) EXPECT_NEAR(lines[k][j], expected[k][j], 1e-3f) << k << " " << j;
    end();
    // The object projection takes the world matrix first.
    begin();
    CMatrix m;
    m.Id();
    m.Translation(0, 1, 0);
    Render.LoadWorldMatrix(m);
    Line({-1, 0, 0}, {1, 0, 0}, 1, 1, 0);
    const WindowPoint C = ProjectToWindow(Render, {-1, 1, 0});
    ASSERT_EQ(screenLines().size(), 4u);
    EXPECT_NEAR(screenLines()[3][1], C.y, 1e-3f);
    Render.LoadWorldMatrixId();
    end();
    for (bool sel : {false, true}) {
        begin();
        if (sel)
            DrawLineSel(10, 50, 110, 50);
        else
            DrawLine(10, 50, 110, 50);
        const std::vector<std::array<float, 4>> bar = screenLines();
        const std::vector<std::array<float, 4>> rows = {
            {12, 48, 108, 48}, {12, 52, 108, 52}, {11, 49, 109, 49}, {11, 51, 109, 51}, {10, 50, 110, 50}};
        EXPECT_EQ(bar, rows);
        const float* c = Render.ScreenLines.Colors;
        EXPECT_EQ(c[4 * 4 + 0], sel ? 1.0f : 0.0f);  // third line: the inner row
        EXPECT_EQ(c[4 * 4 + 1], sel ? 0.0f : 1.0f);
        EXPECT_EQ(c[4 * 8 + 0], 1.0f);  // the middle row white
        end();
    }
}

// The crosses' half-lengths, three world lines each.
TEST_F(Overlays, Crosses) {
    const struct {
        void (*draw)(CVector, float, float, float);
        float h;
    } cases[] = {{DrawPoint, 0.02f}, {DrawPoint2, 0.1f}, {Point3D, 0.2f}, {DrawPoint3, 0.2f}, {DrawPoint22, 0.5f}};
    for (const auto& c : cases) {
        begin();
        c.draw({1, 2, 3}, 0, 1, 0);
        ASSERT_EQ(Render.WorldLineCount, 6);
        const float* p = Render.WorldLines.Positions;
        const float centre[3] = {1, 2, 3};
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(p[6 * k + 3 + k] - p[6 * k + k], 2 * c.h, 1e-5f);
            EXPECT_NEAR((p[6 * k + 3 + k] + p[6 * k + k]) / 2, centre[k], 1e-5f);
        }
        end();
    }
}

// DrawCircle: 8 segments for a vanishing circle, 24 at most; five lines a segment (four black
// outline lines, then the colour); the mouse strictly inside gives the centre's view depth.
TEST_F(Overlays, CircleSegmentsAndMouse) {
    begin();
    boneMatrices();
    const float F = Render.Focal;
    const struct {
        const char* name;
        float radius;
        int segments;
    } cases[] = {
        {"radius 0", 0, 8},
        {"screen radius the screen width", W * 10.0f / F, 24},
        {"a small circle", 1.0f * 10.0f / F, 9},  // 1 pixel: 32 sqrt(1 / 480) = 1.46
        {"a middle circle", 30.0f * 10.0f / F, 16},  // 30 pixels: 32 sqrt(1 / 16) = 8
        {"negative radius", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Render.UpdateLines();
        DrawCircle({0, 0, 0}, c.radius, 1, 1, 0, 0);
        EXPECT_EQ(Render.ScreenLineCount, 2 * 5 * c.segments);
        Render.UpdateLines();
    }
    // The centre projects to the middle of the view; a radius of F / 10 pixels per unit at depth
    // 10 makes the screen radius exactly 64 pixels.
    const float radius = 640.0f / F;
    const WindowPoint s = ProjectToWindow(Render, {0, 0, 0});
    ASSERT_EQ(s.x, std::floor(s.x));
    ASSERT_EQ(s.y, std::floor(s.y));
    const struct {
        int dx, dy;
        float result;
    } mice[] = {{0, 0, 10}, {63, 0, 10}, {64, 0, CIRCLE_MISSED}, {0, -64, CIRCLE_MISSED}, {45, 45, 10},
                {46, 46, CIRCLE_MISSED}};
    for (const auto& m : mice) {
        xMouse = (int)s.x + m.dx;
        yMouse = (int)s.y + m.dy;
        EXPECT_NEAR(DrawCircle({0, 0, 0}, radius, 1, 1, 0, 0), m.result, 1e-3f) << m.dx << " " << m.dy;
        Render.UpdateLines();
    }
    // Behind the camera: nothing, -666.
    xMouse = (int)s.x;
    yMouse = (int)s.y;
    EXPECT_EQ(DrawCircle({0, 0, -20}, 5, 1, 1, 0, 0), CIRCLE_MISSED);
    EXPECT_EQ(Render.ScreenLineCount, 0);
    end();
}

// The circle and the depth-placed lines reach the pixels (their depths inside the lines' range),
// also in front of a face behind them.
TEST_F(Overlays, CircleAndLinesAreSeen) {
    const struct {
        float face;  // z of an opaque face across the view; 0: none
        bool seen;
    } cases[] = {{0, true}, {3, true}};
    for (const auto& c : cases) {
        frame([&] {
            Look({0, 0, -10}, {0, 0, 0});
            boneMatrices();
            Render.SetParams(1, 1);
            Render.SetParams(6, 0);
            Render.LoadWorldMatrixId();
            if (c.face != 0)
                Render.Quad_Flat({-9, -9, c.face}, {9, -9, c.face}, {9, 9, c.face}, {-9, 9, c.face}, 0.2f, 0.2f, 0.2f);
            Render.SetParams(4, 0);
            DrawCircle({0, 0, 0}, 640.0f / Render.Focal, 1, 1, 0, 0);
            DrawLine2({-1, 1, 0}, {1, 1, 0}, 0, 1, 0, 0);
            DrawStrongLine({-1, -1, 0}, {1, -1, 0}, 0, 0, 1);
        });
        const int yellow = count(0, 0, W, H, [](std::array<int, 3> p) { return p[0] > 200 && p[1] > 200 && p[2] < 60; });
        const int green = count(0, 0, W, H, [](std::array<int, 3> p) { return p[1] > 200 && p[0] < 60 && p[2] < 60; });
        const int blue = count(0, 0, W, H, [](std::array<int, 3> p) { return p[2] > 200 && p[0] < 60 && p[1] < 60; });
        EXPECT_EQ(yellow > 200, c.seen) << c.face << " " << yellow;
        EXPECT_EQ(green > 20, c.seen) << c.face << " " << green;
        EXPECT_EQ(blue > 20, c.seen) << c.face << " " << blue;
    }
}

// DrawLine2 and DrawStrongLine place their ends' depths: the bias nearer the camera, the halo a
// little behind the line.
TEST_F(Overlays, DepthPlacedLines) {
    begin();
    boneMatrices();
    DrawLine2({-1, 0, 0}, {1, 0, 0}, 1, 0, 0, 0);
    DrawLine2({-1, 0, 0}, {1, 0, 0}, 1, 0, 0, 0.5f);
    ASSERT_EQ(Render.ScreenLineCount, 4);
    const float* p = Render.ScreenLines.Positions;
    EXPECT_LT(p[6 + 2], p[2]);  // biased: nearer
    EXPECT_GT(p[2], 0.9f);      // window depths, within the lines' range
    EXPECT_LT(p[2], 1.0f);
    EXPECT_EQ(p[6 + 0], p[0]);  // same x
    Render.UpdateLines();
    Render.LoadWorldMatrixId();
    DrawStrongLine({-1, 0, 0}, {1, 0, -20}, 1, 1, 1);
    EXPECT_EQ(Render.ScreenLineCount, 0);
    DrawStrongLine({-1, 0, 0}, {1, 0, 0}, 1, 0.5f, 0);
    ASSERT_EQ(Render.ScreenLineCount, 10);
    const float* c = Render.ScreenLines.Colors;
    EXPECT_EQ(c[0], 0.5f);
    EXPECT_EQ(c[1], 0.25f);
    EXPECT_EQ(c[4 * 8 + 0], 1.0f);
    EXPECT_NEAR(p[2] - p[8 * 3 + 2], SMALLF, 1e-7f);
    end();
}

// Tri_Flat fills triflatvb up to its 1024 triangles and refuses (and counts) any beyond.
TEST_F(Overlays, TriFlatCapacity) {
    InitTriFlat();
    triflatvb.nVerticesActif = triflatvb.nIndicesActif = 0;
    triflatvb.LockVertices();
    const int refused = TriFlatRefused;
    for (int k = 0; k < 1030; k++) Tri_Flat({0, 0, 0}, {1, 0, 0}, {0, 1, (float)k}, 0.5f, 0, 0);
    triflatvb.UnlockVertices();
    EXPECT_EQ(triflatvb.nVerticesActif, 3072);
    EXPECT_EQ(triflatvb.nIndicesActif, 3072);
    EXPECT_EQ(TriFlatRefused - refused, 6);
    EXPECT_EQ(triflatvb.Positions[3 * 3071 + 2], 1023.0f);
    EXPECT_EQ(triflatvb.Colors[4 * 3071 + 3], 1.0f);
    triflatvb.nVerticesActif = triflatvb.nIndicesActif = 0;
}

// The box test with its 0.1 margin, every comparison strict.
TEST(OverlayInclusion, Boxes) {
    CObject3D a, b;
    const float box[6] = {0, 2, 0, 2, 0, 2};
    for (int k = 0; k < 6; k++) b.Rare->BoxMinMax[k] = box[k];
    EXPECT_FALSE(Inclusion(&b, &b));
    const struct {
        const char* name;
        float grow;  // a's box: b's grown by this on every side
        int side;    // -1 all sides, else that value only
        bool inside;
    } cases[] = {
        {"the same box", 0, -1, true},       {"a smaller box", -0.5f, -1, true},
        {"within the margin", 0.05f, -1, true}, {"on the margin", 0.1f, 3, false},
        {"past it on one side", 0.2f, 4, false},
    };
    for (const auto& c : cases) {
        for (int k = 0; k < 6; k++) {
            const float g = c.side < 0 || c.side == k ? c.grow : 0;
            a.Rare->BoxMinMax[k] = box[k] + (k % 2 ? g : -g);
        }
        EXPECT_EQ(Inclusion(&a, &b), c.inside) << c.name;
    }
}

// DrawBlank shows nothing and leaves counter-clockwise front faces set.
TEST_F(Overlays, DrawBlankDrawsNothing) {
    CObject3D* o = Box(vmake(0, 0, 0));
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].Flag = 1;
    frame([&] {
        Render.SetParams(4, 5);
        DrawBlank(o);
        EXPECT_EQ(Render.States.getState(80), 0);
    });
    EXPECT_EQ(count(0, 0, W, H, [](std::array<int, 3> q) { return q[0] + q[1] + q[2] > 0; }), 0);
    FreeObject(o);
}

}  // namespace
