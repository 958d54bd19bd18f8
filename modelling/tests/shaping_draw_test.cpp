// The shaping outline in the view: its drawing read back from the frame buffer, the hit-test
// against the mouse and the rectangle selection against the points' window positions.
#include "render/tests/renderdevice.h"

#include "core/framestate.h"
#include "mesh/vecops.h"
#include "modelling/shaping.h"
#include "render/3d_api_base.h"

#include <cmath>
#include <vector>

namespace {

class ShapingView : public RenderDeviceTest {
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        LookAlongZ(5);
        BeginWindowFrame();
        SELECTSHAPE = -1;
        TOGGLE_SELECTSHAPE = 0;
        ResetShapping();
    }
    void TearDown() override
    {
        InitShaping();
        SELECTSHAPE = -1;
        TOGGLE_SELECTSHAPE = 0;
        GLTest::TearDown();
    }
};

void outline(std::vector<CVector> points)
{
    SHAPING.Free();
    for (const CVector& p : points) SHAPING.Add(p);
}

// Pixels of colour (r, g, b) (each channel within 40) in the square of half side h around window
// point (x, y) (y down).
int countColour(float x, float y, int h, int r, int g, int b)
{
    const int cx = (int)std::lround(x), cy = GLTest::HEIGHT - 1 - (int)std::lround(y);
    std::vector<unsigned char> px = gltest_read_rgba(cx - h, cy - h, 2 * h + 1, 2 * h + 1);
    int n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
        if (std::abs(px[i] - r) < 40 && std::abs(px[i + 1] - g) < 40 && std::abs(px[i + 2] - b) < 40) n++;
    return n;
}

CVector2 win(CVector p) { return Render.Project2D(p); }

}  // namespace

TEST_F(ShapingView, DrawsLinesAndMarkers)
{
    const CVector A = vmake(-1, 0, 0), B = vmake(1, 0, 0), C = vmake(1, 1, 0);
    const CVector2 a = win(A), b = win(B), mid = win(vmake(0, 0, 0));
    ASSERT_GT(b.x - a.x, 60.0f);  // the camera shows the unit square large enough to see markers

    // One point: nothing drawn.
    outline({A});
    DrawShapingShape(false);
    Render.Flush();
    Render.UpdateLines();
    EXPECT_EQ(countColour(a.x, a.y, 6, 0, 0, 0), 13 * 13);

    // Two points: one blue segment and the red marker of point 0 only.
    outline({A, B});
    DrawShapingShape(false);
    Render.Flush();
    Render.UpdateLines();
    EXPECT_GT(countColour(mid.x, mid.y, 1, 0, 0, 255), 0);
    EXPECT_GT(countColour(a.x, a.y, 12, 255, 0, 0), 4);
    EXPECT_EQ(countColour(b.x, b.y, 12, 255, 0, 0), 0);
    EXPECT_EQ(countColour(b.x, b.y - 8, 4, 0, 0, 255), 0);  // no marker on the last point

    // A hit outline is cyan; a tagged point in point-selection mode gets a red marker.
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    outline({A, B, C});
    SELECTSHAPE = 1;
    TOGGLE_SELECTSHAPE = 1;
    tags_shaping[1] = 1;
    DrawShapingShape(false);
    Render.Flush();
    Render.UpdateLines();
    EXPECT_GT(countColour(mid.x, mid.y, 1, 0, 255, 255), 0);
    EXPECT_EQ(countColour(mid.x, mid.y, 1, 0, 0, 255), 0);
    EXPECT_GT(countColour(b.x, b.y, 12, 255, 0, 0), 4);
    EXPECT_EQ(Render.PolygonOffset, 0);  // the polygon offset is set back
}

TEST_F(ShapingView, HitTestIsATenPixelSquare)
{
    // Screen mapping alone: a point's window position is its own x and y.
    const CMatrix view = Render.View, proj = Render.Projection, port = Render.Viewport;
    Render.View.Id();
    Render.Projection.Id();
    Render.Viewport.Id();
    xMouse = 100;
    yMouse = 120;
    struct Case {
        float dx, dy;
        bool hit;
    };
    for (const Case& c : {Case{9.9f, 9.9f, true}, Case{-9.9f, -9.9f, true}, Case{10, 0, false}, Case{0, 10, false},
                          Case{-10, 5, false}, Case{9.9f, -10, false}, Case{0, 0, true}}) {
        const CVector p = vmake(100 + c.dx, 120 + c.dy, 0.5f);
        outline({vmake(0, 0, 0.5f), p});
        PointerShaping = vmake(-1, -1, -1);
        EXPECT_EQ(IfShaping(), c.hit) << c.dx << " " << c.dy;
        if (c.hit) {
            EXPECT_EQ(vdist2(PointerShaping, p), 0.0f);
        }
    }
    // Two points under the cursor: the later one wins.
    outline({vmake(101, 121, 0), vmake(50, 50, 0), vmake(99, 119, 0)});
    EXPECT_TRUE(IfShaping());
    EXPECT_EQ(PointerShaping.x, 99.0f);
    outline({});
    EXPECT_FALSE(IfShaping());
    Render.View = view;
    Render.Projection = proj;
    Render.Viewport = port;

    // Through the camera: the hit follows the device's projection of each point.
    InitShaping();
    for (int k : {0, 5, 17}) {
        const CVector p = *SHAPING.Get(k);
        const CVector4 w = Render.Project(p);
        if (w.x < 0 || w.x > WIDTH || w.y < 0 || w.y > HEIGHT) continue;
        xMouse = (int)std::lround(w.x);
        yMouse = (int)std::lround(w.y);
        EXPECT_TRUE(IfShaping()) << k;
    }
    xMouse = yMouse = 0;
}

TEST_F(ShapingView, RectangleSelectsStrictlyInside)
{
    const CMatrix view = Render.View, proj = Render.Projection, port = Render.Viewport;
    Render.View.Id();
    Render.Projection.Id();
    Render.Viewport.Id();
    outline({vmake(10, 10, 0.5f), vmake(20, 20, 0.5f), vmake(30, 30, 0.5f), vmake(40, 25, 0.5f)});
    for (int i = 0; i < 4; i++) tags_shaping[i] = 1;
    SelectVerticesShaping(15, 15, 35, 31);
    const std::vector<int> forward(tags_shaping, tags_shaping + 4);
    EXPECT_EQ(forward, (std::vector<int>{0, 1, 1, 0}));
    SelectVerticesShaping(35, 31, 15, 15);  // dragged the other way: same points
    EXPECT_EQ(std::vector<int>(tags_shaping, tags_shaping + 4), forward);
    SelectVerticesShaping(20, 0, 20, 100);  // zero width: nothing, even the point on its line
    EXPECT_EQ(std::vector<int>(tags_shaping, tags_shaping + 4), (std::vector<int>{0, 0, 0, 0}));
    SelectVerticesShaping(10, 10, 30, 30);  // points on the border are outside
    EXPECT_EQ(std::vector<int>(tags_shaping, tags_shaping + 4), (std::vector<int>{0, 1, 0, 0}));
    Render.Flush();
    Render.UpdateLines();
    Render.View = view;
    Render.Projection = proj;
    Render.Viewport = port;

    // The drawn rectangle (texture 1023 white, as the editor keeps it): a half-transparent grey
    // inside, white borders.
    std::vector<unsigned char> white(4 * 4 * 4, 255);
    Render.CreateTexture(1023, 4, 4, white.data(), 4, 4, 1);
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    SelectVerticesShaping(60, 70, 160, 150);
    Render.Flush();
    Render.UpdateLines();
    EXPECT_GT(countColour(110, 110, 2, 64, 64, 64), 20);
    EXPECT_GT(countColour(110, 70, 1, 255, 255, 255), 0);
    EXPECT_GT(countColour(60, 110, 1, 255, 255, 255), 0);
    EXPECT_EQ(countColour(30, 30, 3, 0, 0, 0), 49);
}
