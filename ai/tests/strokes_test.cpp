// Strokes and circles drawn headless and read back from the frame buffer.
#include "render/tests/renderdevice.h"

#include "ai/recognition.h"
#include "ai/strokes.h"
#include "render/vertexbuffer.h"

#include <cmath>
#include <vector>

namespace {

class Strokes : public RenderDeviceTest {
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        std::vector<unsigned char> white(4 * 4 * 4, 255);
        Render.CreateTexture(1023, 4, white.data(), 4, 0);
        BeginWindowFrame();
        // The editor's winding: culling on, clockwise front faces (every drawing ends so).
        Render.SetParams(4, 1);
        Render.SetParams(4, 5);
    }
};

// Whether the pixel centre (px, py) (y down) lies in the stroke from P1 to P2 with half-widths
// R1 and R2 grown by g: the quad between them and the two half discs beyond its ends.
bool inStroke(float px, float py, float x1, float y1, float x2, float y2, float R1, float R2, float g)
{
    const float lx = x2 - x1, ly = y2 - y1, l = std::sqrt(lx * lx + ly * ly);
    const float ux = l > 0 ? lx / l : 1, uy = l > 0 ? ly / l : 0;
    const float t = (px - x1) * ux + (py - y1) * uy, s = -(px - x1) * uy + (py - y1) * ux;
    auto disc = [&](float cx, float cy, float R) { return std::hypot(px - cx, py - cy) <= R + g; };
    if (t <= 0) return disc(x1, y1, R1);
    if (t >= l) return disc(x2, y2, R2);
    return std::fabs(s) <= R1 + (R2 - R1) * t / l + g;
}

// Pixels of the window in and out of the shape, 1 pixel either side of its edge left out: those
// well inside not coloured, and those well outside coloured.
template <class Inside>
void expectCovers(const char* name, Inside inside)
{
    const std::vector<unsigned char> px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    int missed = 0, spilled = 0, covered = 0;
    for (int row = 0; row < GLTest::HEIGHT; row++)
        for (int x = 0; x < GLTest::WIDTH; x++) {
            const unsigned char* p = &px[4 * ((size_t)row * GLTest::WIDTH + x)];
            const bool lit = p[1] > 128;
            const float cx = (float)x + 0.5f, cy = (float)(GLTest::HEIGHT - 1 - row) + 0.5f;
            if (inside(cx, cy, -1.0f)) missed += !lit, covered++;
            if (!inside(cx, cy, 1.0f)) spilled += lit;
        }
    EXPECT_GT(covered, 0) << name;
    EXPECT_EQ(missed, 0) << name;
    EXPECT_EQ(spilled, 0) << name;
}

TEST_F(Strokes, StrokesCoverTheirCapsules)
{
    struct Case {
        const char* name;
        float x1, y1, x2, y2, R1, R2;
    };
    const Case cases[] = {
        {"horizontal, R 8", 40, 60, 200, 60, 8, 8},
        {"diagonal, R 20", 30, 40, 210, 220, 20, 20},
        {"short, R 100 (16 slices a cap)", 110, 130, 150, 120, 100, 100},
        {"tapered 6 to 30", 40, 128, 190, 150, 6, 30},
        {"one point: its caps", 128, 100, 128, 100, 24, 24},
    };
    for (const Case& c : cases) {
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Drawlinestuff(c.x1, c.y1, c.x2, c.y2, c.R1, c.R2, 0, 1, 0, 1);
        Render.Flush();
        expectCovers(c.name, [&](float x, float y, float g) { return inStroke(x, y, c.x1, c.y1, c.x2, c.y2, c.R1, c.R2, g); });
        EXPECT_EQ(vbtemptrimc.nIndicesActif, 0) << c.name;  // drawn and emptied
    }
    // Nothing visible for zero half-widths.
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    Drawlinestuff(20, 20, 200, 200, 0, 0, 0, 1, 0, 1);
    const std::vector<unsigned char> px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    int lit = 0;
    for (size_t i = 1; i < px.size(); i += 4) lit += px[i] > 128;
    EXPECT_EQ(lit, 0);
}

TEST_F(Strokes, DiscsAndOutlines)
{
    struct Case {
        float x, y, R;
    };
    for (const Case& c : {Case{128, 128, 100}, Case{60, 200, 12.5f}}) {
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        drawCircleSolid(c.x, c.y, c.R, 0, 1, 0, 1);
        Render.Flush();
        expectCovers("disc", [&](float x, float y, float g) { return std::hypot(x - c.x, y - c.y) <= c.R + g; });
    }
    // The outline: lit pixels only along the circle, and some on it in every octant.
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    const int lines = Render.ScreenLineCount;
    drawCircle(128, 128, 60, 0, 1, 0);
    Render.UpdateLines();
    EXPECT_EQ(lines, 0);
    const std::vector<unsigned char> px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    int octants[8] = {0}, off = 0;
    for (int row = 0; row < GLTest::HEIGHT; row++)
        for (int x = 0; x < GLTest::WIDTH; x++) {
            if (px[4 * ((size_t)row * GLTest::WIDTH + x) + 1] < 128) continue;
            const float dx = (float)x + 0.5f - 128, dy = (float)(GLTest::HEIGHT - 1 - row) + 0.5f - 128;
            if (std::fabs(std::hypot(dx, dy) - 60) > 1.5f) off++;
            else octants[(int)std::floor((std::atan2(dy, dx) + 3.14159265f) / 0.785398f) & 7]++;
        }
    EXPECT_EQ(off, 0);
    for (int k = 0; k < 8; k++) EXPECT_GT(octants[k], 10) << k;
}

TEST_F(Strokes, BatchesCapsAndSurfaces)
{
    // Slices a cap: trunc(R / 8 + 4): 5 at R 8, 16 at R 100; a stroke is 2 + 2n triangles.
    struct Case {
        float R;
        int triangles;
    };
    for (const Case& c : {Case{0, 10}, Case{8, 12}, Case{100, 34}}) {
        const int before = Render.Counters[1];
        Drawlinestuff(10, 10, 100, 10, c.R, c.R, 1, 1, 1, 1);
        EXPECT_EQ(Render.Counters[1] - before, c.triangles) << c.R;
    }
    // Past the batch's 4,096 triangles: several draws, every triangle drawn.
    const int draws = Render.Counters[3], triangles = Render.Counters[1];
    Drawlinestuff(10, 10, 100, 10, 20000, 20000, 1, 1, 1, 1);  // 2 + 2 x 2504 = 5010 triangles
    EXPECT_EQ(Render.Counters[3] - draws, 2);
    EXPECT_EQ(Render.Counters[1] - triangles, 5010);

    // The textured strokes: texture coordinates along and across, the R forms lengthened by R1.
    Drawlinestufftex(20, 40, 120, 40, 10, 10, 1, 1, 1, 1);
    const float* t = vbtemptrimc.TexCoo[0];
    // Triangles (A, D, C), (A, B, D): A (0, 0), D (1, 1), C (1, 0) along the stroke.
    EXPECT_EQ(t[2], 1.0f);
    EXPECT_EQ(t[3], 1.0f);
    EXPECT_EQ(t[4], 1.0f);
    EXPECT_EQ(t[5], 0.0f);
    Drawlinestufftex2(20, 40, 120, 40, 10, 10, 1, 1, 1, 1);
    EXPECT_EQ(t[4], 0.0f);  // C (0, 1) across
    EXPECT_EQ(t[5], 1.0f);
    const float cx = Render.Viewport.m[3][0];
    DrawlinestufftexR(20, 40, 120, 40, 10, 10, 1, 1, 1, 1);
    EXPECT_FLOAT_EQ(Render.SingleQuadD.Positions[0], 20 - 10 - cx);  // A moved back by R1
    EXPECT_FLOAT_EQ(Render.SingleQuadD.Positions[6], 120 + 10 - cx);  // D moved on by R1

    // On a secondary surface drawLineStrength flips y: 10 to 20 on a surface 256 high is drawn
    // from 246 to 236; culling ends at 5.
    ASSERT_TRUE(Render.setupRenderTexture(2, 256, 256) || Render.SecondaryFBO[2] != 0);
    Render.SetParams(9, SURFACE_SECONDARY + 2);
    ASSERT_EQ(Render.SecondaryActive, 2);
    drawLineStrength(50, 10, 50, 20, 0, 1, 1, 1, 1);
    const float cy = Render.Viewport.m[3][1];
    EXPECT_FLOAT_EQ(vbtemptrimc.Positions[1], 246 - cy);  // A at P1
    EXPECT_FLOAT_EQ(vbtemptrimc.Positions[3 * 2 + 1], 236 - cy);  // C at P2
    drawLineStrengthTexture(50, 10, 50, 20, 0, 1, 1, 1, 1);
    EXPECT_FLOAT_EQ(vbtemptrimc.Positions[1], 10 - cy);  // the texture forms never flip
    Render.SetParams(9, SURFACE_WINDOW);
}

TEST_F(Strokes, RecognisedDrawings)
{
    // patternDrawlines draws the last normalised drawing over the half window: a unit diagonal
    // from (0, 0) to (128, 128).
    CVector s, e;
    s.Init(3, 3, 0);
    e.Init(9, 9, 0);
    int16_t h[8];
    ASSERT_TRUE(processrecg(h, &s, &e, 1, 10, 0));
    ASSERT_EQ(NB, 1);
    Render.ClearVideoAndZBuffer(0, 1, 0, 1);
    EXPECT_EQ(patternDrawlines(), 0);
    Render.Flush();
    expectCovers("pattern", [](float x, float y, float g) { return !inStroke(x, y, 0, 0, 128, 128, 5, 5, -g); });

    // drawcarAN: the box fitted onto 100 x 50 at (20, 30), red lines, a flat axis in its middle.
    CVector a[2], b[2];
    a[0].Init(0, 0, 0), b[0].Init(4, 0, 0);
    a[1].Init(4, 0, 0), b[1].Init(4, 0, 0);
    drawcarAN(a, b, 2, 20, 30, 100, 50);
    EXPECT_FLOAT_EQ(lines[0].end.x, 4.0f);  // the copy keeps the raw coordinates
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    Render.UpdateLines();
    const std::vector<unsigned char> px = gltest_read_rgba(70, GLTest::HEIGHT - 1 - 55, 1, 1);
    EXPECT_EQ(gltest_read_rgba(70, GLTest::HEIGHT - 1 - 40, 1, 1)[0], 0);
    EXPECT_GT(px[0], 128);  // the middle of the line at y = 30 + 25
    EXPECT_LT(px[1], 64);
}

}  // namespace
