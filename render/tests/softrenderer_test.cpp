// The processor rasteriser: surface slots and their refusals, readers, the search for a depth
// around a hole, the hole fill, dots, lines and text; then the triangle walk (which rows and
// columns a triangle covers, snapping, culling, clipping above the surface), the span filler's
// clipping and interpolation, the depth functions, coverage through an alpha map, blends, bilinear
// sampling, the depth window and the capture of texture coordinates.
#include "render/softrenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

CVector V(float x, float y, float z) { return {x, y, z}; }
CVector2 T(float u, float v) {
    CVector2 t;
    t.Init(u, v);
    return t;
}

struct Soft : ::testing::Test {
    CSoftwareRenderer r;
    void Make(int w, int h, unsigned value = 0, float z = 100.0f) {
        r.SetScreen(w, h);
        ASSERT_EQ(r.AddSurface(), 0);
        r.SetRenderTarget(0);
        r.Clear((int)value, z);
    }
    void TearDown() override { r.Free(); }
    // The pixels holding a value other than `empty`, as "x,y" texts in row order.
    std::vector<std::string> Drawn(unsigned empty = 0) {
        std::vector<std::string> out;
        for (int y = 0; y < r.height; y++)
            for (int x = 0; x < r.width; x++)
                if (r.GetValue(x, y) != empty) out.push_back(std::to_string(x) + "," + std::to_string(y));
        return out;
    }
    int Count(unsigned empty = 0) { return (int)Drawn(empty).size(); }
};

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Surfaces.

TEST_F(Soft, SlotsAreRefusedAsMinusOneAndSurfacesStartCleared) {
    EXPECT_EQ(r.AddSurface(), -1);  // no size yet
    r.SetScreen(4, 3);
    for (int i = 0; i < SOFT_SURFACES; i++) ASSERT_EQ(r.AddSurface(), i);
    EXPECT_EQ(r.AddSurface(), -1);  // every slot taken
    r.SetRenderTarget(5);
    // Never cleared by the caller: value 0 and depth zfar, nothing left over from the allocator.
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) {
            EXPECT_EQ(r.GetValue(x, y), 0u);
            EXPECT_EQ(r.GetZ(x, y), r.zfar);
        }
    for (int bad : {-1, 16, 1000}) {
        r.SetRenderTarget(bad);
        EXPECT_EQ(r.target, nullptr) << bad;
        r.SetValue(0, 0, 7);  // without a target: nothing, no crash
        EXPECT_EQ(r.GetValue(0, 0), 0u);
    }
    r.Free();
    EXPECT_EQ(r.target, nullptr);
    EXPECT_EQ(r.AddSurface(), 0);  // the size stays: slot 0 again
    // A size beyond any surface is no size.
    r.Free();
    r.SetScreen(100000, 100000);
    EXPECT_EQ(r.AddSurface(), -1);
    r.SetScreen(-5, 4);
    EXPECT_EQ(r.AddSurface(), -1);
}

TEST_F(Soft, ReadersOutsideAndTheCoordinateBuffer) {
    Make(4, 4, 9, 5.0f);
    EXPECT_EQ(r.GetValue(3, 3), 9u);
    EXPECT_EQ(r.GetZ(0, 0), 5.0f);
    EXPECT_EQ(r.GetValue(4, 0), 0u);
    EXPECT_EQ(r.GetZ(-1, 0), 0.0f);
    EXPECT_EQ(r.GetCoo(1, 1).x, 0.0f);  // no buffer
    r.coo = new CVector2[16];
    r.Clear(0, 100.0f);
    EXPECT_EQ(r.GetCoo(1, 1).x, -666.0f);
    EXPECT_EQ(r.GetCoo(1, 1).y, -666.0f);
    EXPECT_EQ(r.GetCoo(4, 1).x, 0.0f);
    r.SetParams(1, 2);
    EXPECT_EQ(r.zfunc, 2);
    r.SetParams(3, 1);
    EXPECT_EQ(r.zfunc, 2);
}

TEST_F(Soft, DepthAroundAnEmptyPixel) {
    Make(10, 10);
    EXPECT_EQ(r.GetZaround(5, 5), 100.0f);  // twelve empty candidates inside: the last one's
    EXPECT_EQ(r.GetZaround(0, 5), 0.0f);    // (x - 1) lies outside
    EXPECT_EQ(r.GetZaround(5, 1), 0.0f);    // (x, y - 2) lies outside
    r.target[5 * 10 + 6].z = 3.0f;          // right neighbour drawn
    r.target[5 * 10 + 4].z = 4.0f;
    EXPECT_EQ(r.GetZaround(5, 5), 3.0f);
    r.target[5 * 10 + 5].z = 2.0f;  // drawn itself
    EXPECT_EQ(r.GetZaround(5, 5), 2.0f);
}

TEST_F(Soft, BordersFillHolesRightAndDownInOnePass) {
    struct Case {
        int w, h, x, y;
        int filled;
    } cases[] = {{5, 5, 1, 1, 9}, {5, 5, 3, 3, 3}, {5, 2, 1, 1, 1}};
    for (const Case& c : cases) {
        r.Free();
        Make(c.w, c.h);
        r.SetValue(c.x, c.y, 0x123);
        r.borders();
        EXPECT_EQ(Count(), c.filled) << c.w << "x" << c.h << " at " << c.x << "," << c.y;
        for (int x = 0; x < c.w; x++) EXPECT_EQ(r.GetValue(x, 0), 0u);  // the frame never changes
    }
    // (3, 3) fills only its upper and left neighbours among the inner pixels.
    r.Free();
    Make(5, 5);
    r.SetValue(3, 3, 1);
    r.borders();
    EXPECT_EQ(Drawn(), (Strings{"3,2", "2,3", "3,3"}));
}

TEST_F(Soft, Dots) {
    struct Case {
        float x, y;
        int size, count;
    } cases[] = {{10, 10, 1, 4}, {10, 10, 0, 0}, {10, 10, 2, 12}, {0, 0, 2, 0}, {10.9f, 10.9f, 1, 4}};
    for (const Case& c : cases) {
        r.Free();
        Make(20, 20);
        CVector p = V(c.x, c.y, 1);
        r.PrimitiveFlatDot(p, 5, c.size);
        EXPECT_EQ(Count(), c.count) << c.x << " size " << c.size;
    }
    r.Free();
    Make(20, 20);
    CVector p = V(10, 10, 1);
    r.PrimitiveFlatDot(p, 5, 1);
    EXPECT_EQ(Drawn(), (Strings{"9,9", "10,9", "9,10", "10,10"}));
    // Averaged with what was there, halving each byte; the same depth does not pass.
    r.Clear(0x00FE0000, 100.0f);
    CVector q = V(5, 5, 1);
    r.PrimitiveFlatDot(q, 0x000000FE, 1);
    EXPECT_EQ(r.GetValue(5, 5), 0x007F007Fu);
    r.PrimitiveFlatDot(q, 0x00000002, 1);
    EXPECT_EQ(r.GetValue(5, 5), 0x007F007Fu);
    r.Clear(0, 100.0f);
    r.PrimitiveFlatDot(q, 0x000000FE, 1);
    EXPECT_EQ(r.GetValue(5, 5), 0x000000FEu);
    CVector behind = V(5, 5, 0);
    r.Clear(0, 100.0f);
    r.PrimitiveFlatDot(behind, 1, 1);
    EXPECT_EQ(Count(), 0);
}

TEST_F(Soft, LinesLeaveTheirEndPoint) {
    struct Case {
        int x1, y1, x2, y2;
        Strings drawn;
    } cases[] = {{0, 0, 3, 0, {"0,0", "1,0", "2,0"}},
                 {0, 0, 5, 2, {"0,0", "1,0", "2,0", "3,1", "4,1"}},
                 {5, 5, 5, 5, {}},
                 {-2, 1, 2, 1, {"0,1", "1,1"}}};
    for (const Case& c : cases) {
        r.Free();
        Make(8, 8);
        r.Line(c.x1, c.y1, c.x2, c.y2, 1, 2, 3);
        EXPECT_EQ(Drawn(), c.drawn) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST_F(Soft, PrintDrawsGlyphsEightPixelsApart) {
    EXPECT_EQ(schr('!'), 1);
    EXPECT_EQ(schr('A'), 33);
    EXPECT_EQ(schr('\t'), 0);
    EXPECT_EQ(lencharconverttextfont.load(), 95);
    // The glyphs whose shapes are fixed, as row masks with bit 6 for column 0.
    struct Glyph {
        char c;
        unsigned char rows[9];
    } glyphs[] = {{'!', {0x00, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00, 0x18, 0x00}},
                  {'A', {0x00, 0x1c, 0x36, 0x36, 0x36, 0x3e, 0x36, 0x36, 0x00}},
                  {'a', {0x00, 0x00, 0x00, 0x1c, 0x06, 0x1e, 0x36, 0x1e, 0x00}},
                  {' ', {0}}};
    for (const Glyph& g : glyphs)
        for (int row = 0; row < 9; row++) {
            unsigned mask = 0;
            for (int c = 0; c < 7; c++) mask |= (unsigned)softrenderbinaryfont[schr(g.c)][row * 7 + c] << (6 - c);
            EXPECT_EQ(mask, g.rows[row]) << g.c << " row " << row;
        }
    // Ink only in columns 1 to 5 and rows 1 to 7 of every glyph.
    for (int i = 0; i < 95; i++)
        for (int k = 0; k < 63; k++)
            if (k / 7 == 0 || k / 7 == 8 || k % 7 == 0 || k % 7 == 6) {
                EXPECT_EQ(softrenderbinaryfont[i][k], 0) << i;
            }

    Make(24, 9);
    EXPECT_EQ(r.Print(0, 0, (char*)"A\tA", 255, 0, 0), 3);
    EXPECT_EQ(r.GetValue(2, 1), 0xFFFF0000u);       // 'A' row 1 column 2
    EXPECT_EQ(r.GetValue(16 + 2, 1), 0xFFFF0000u);  // the third cell, past a blank one
    for (int x = 8; x < 16; x++)
        for (int y = 0; y < 9; y++) EXPECT_EQ(r.GetValue(x, y), 0u);
    EXPECT_EQ(r.Print(0, 0, (char*)"", 1, 1, 1), 0);
    r.Clear(0, 100.0f);
    r.Print(-3, 0, (char*)"A", 0, 0, 255);  // only the columns at x >= 0
    EXPECT_EQ(r.GetValue(0, 2), 0u);           // glyph column 3 of row 2 (0x36: columns 1, 2, 4, 5)
    EXPECT_EQ(r.GetValue(1, 2), 0xFF0000FFu);  // column 4
    EXPECT_EQ(Count(), 15);                    // the ink of columns 3 to 5
}

// ---------------------------------------------------------------------------------------------
// Triangles.

TEST_F(Soft, TheWalkCoversRowsAndColumnsThisWay) {
    struct Case {
        CVector2 a, b, c;
        int count;
    } cases[] = {
        {T(0, 0), T(4, 0), T(0, 4), 10},        // rows 0..3: 4, 3, 2, 1 pixels from column 0
        {T(0, 0), T(0, 4), T(4, 0), 0},         // the same turning the other way: culled
        {T(0.9f, 0.9f), T(4.9f, 0.2f), T(0.3f, 4.7f), 10},  // snapped to whole pixels first
        {T(4, 0), T(0, 4), T(0, 0), 10},        // any corner first
        {T(0, 0), T(4, 0), T(8, 0), 0},         // degenerate: drawn, but no row
    };
    for (const Case& c : cases) {
        r.Free();
        Make(8, 8);
        CVector2 a = c.a, b = c.b, cc = c.c;
        r.Flat(a, b, cc, 7, 1.0f);
        EXPECT_EQ(Count(), c.count) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    }
    r.Free();
    Make(8, 8);
    CVector2 a = T(0, 0), b = T(4, 0), c = T(0, 4);
    r.Flat(a, b, c, 7, 1.0f);
    EXPECT_EQ(Drawn(), (Strings{"0,0", "1,0", "2,0", "3,0", "0,1", "1,1", "2,1", "0,2", "1,2", "0,3"}));
    for (float z : {0.0f, -1.0f}) {
        r.Clear(0, 100.0f);
        r.Flat(a, b, c, 7, z);
        EXPECT_EQ(Count(), 0) << z;
    }
}

TEST_F(Soft, RowsAboveTheSurfaceAreSkippedAlongTheEdges) {
    // Depth 1 to 11 over rows -10 .. 10 on the left edge; a surface row 0 sees the middle.
    const int W = 32, H = 16;
    auto draw = [&](float top) {
        r.Clear(0, 100.0f);
        r.zfar = 1000.0f;
        CVector a = V(0, top, 1), b = V(20, top + 20, 11), c = V(0, top + 20, 11);
        CVector2 t = T(0, 0);
        r.PrimitiveFlatMappingRGB(a, b, c, t, t, t, -1);
    };
    Make(W, H);
    draw(-10);
    const float clipped = r.GetZ(0, 0);
    // The same triangle moved down by 10 rows: its row 10 is the clipped one's row 0.
    r.Free();
    Make(W, H + 16);
    draw(0);
    EXPECT_NEAR(clipped, r.GetZ(0, 10), 1e-4f);
    EXPECT_NEAR(clipped, 6.0f, 0.01f);
    r.Free();
    Make(W, H);
    draw((float)H);  // top on the row after the last
    EXPECT_EQ(Count(), 0);
}

TEST_F(Soft, SpansAreClippedAndInterpolatedOverTheirVisiblePart) {
    Make(50, 1);
    r.zfar = 1000.0f;
    CVector2 t = T(0, 0);
    const float w1 = 1.0f, w2 = 1.0f;  // equal weights: depth linear across the span
    r.Fill(0, -100, 100, 5, 5, 10.0f, 60.0f, w1, w2, t, t, t, t, t, t, FILL_DEPTH);
    EXPECT_EQ(Count(), 50);
    EXPECT_FLOAT_EQ(r.GetZ(0, 0), 10.0f);
    EXPECT_NEAR(r.GetZ(1, 0), 11.0f, 1e-4f);
    EXPECT_NEAR(r.GetZ(49, 0), 59.0f, 1e-3f);
    // Rows outside and empty spans draw nothing.
    r.Clear(0, 1000.0f);
    r.Fill(1, 0, 10, 5, 1.0f);
    r.Fill(-1, 0, 10, 5, 1.0f);
    r.Fill(0, 10, 10, 5, 1.0f);
    r.Fill(0, -5, 0, 5, 1.0f);
    r.Fill(0, 50, 60, 5, 1.0f);
    EXPECT_EQ(Count(), 0);
}

TEST_F(Soft, DepthFunctionsAndPixelsBehindTheEye) {
    struct Case {
        int zfunc;
        float first, second;
        unsigned kept;
    } cases[] = {{0, 5, 5, 1}, {0, 5, 4, 2}, {0, 5, 6, 1}, {1, 5, 6, 2}, {1, 5, 5, 1}, {2, 5, 5, 2}, {2, 5, 9, 2}};
    for (const Case& c : cases) {
        r.Free();
        Make(4, 4, 0, c.zfunc == 1 ? -100000.0f : 100000.0f);
        r.SetParams(1, c.zfunc);
        CVector2 a = T(0, 0), b = T(4, 0), d = T(0, 4);
        r.Flat(a, b, d, 1, c.first);
        r.Flat(a, b, d, 2, c.second);
        EXPECT_EQ(r.GetValue(0, 0), c.kept) << "zfunc " << c.zfunc << " " << c.first << " then " << c.second;
    }
    // A triangle crossing depth 0 draws only where its depth is positive; PrimitiveFlatZ only the
    // rows whose two edge depths are.
    r.Free();
    Make(16, 16);
    CVector a = V(0, 0, -1), b = V(16, 0, -1), c = V(0, 16, 1);
    r.PrimitiveFlatZ(a, b, c, 3);
    const int rowsDrawn = Count();
    EXPECT_GT(rowsDrawn, 0);
    for (int y = 0; y < 8; y++) EXPECT_EQ(r.GetValue(0, y), 0u) << y;
    r.Clear(0, 100.0f);
    CVector d = V(16, 0, 1), e = V(0, 16, 1), f = V(0, 0, -1);  // left edge from -1, right edge positive
    r.PrimitiveFlatZ(f, d, e, 3);
    EXPECT_EQ(r.GetValue(1, 8), 0u);  // the left edge's depth reaches 0 at row 8
    EXPECT_EQ(r.GetValue(1, 10), 3u);
}

TEST_F(Soft, CoverageThroughAnAlphaMap) {
    struct Case {
        unsigned char texel;
        int layers;
        unsigned value;
    } cases[] = {{0, 1, 0}, {255, 1, 0x00FFFFFF}, {128, 1, 0x00808080}, {128, 2, 0x00BFBFBF}};
    for (const Case& c : cases) {
        r.Free();
        Make(8, 8, 0, 100.0f);
        r.SetParams(1, 2);
        r.texture = &c.texel;
        r.texture_width = r.texture_height = 1;
        CVector a = V(0, 0, 1), b = V(8, 0, 1), d = V(0, 8, 1);
        CVector2 t = T(0.5f, 0.5f);
        for (int k = 0; k < c.layers; k++) r.PrimitiveFlatMapping(a, b, d, t, t, t, -1);
        EXPECT_EQ(r.GetValue(1, 1), c.value) << (int)c.texel << " x" << c.layers;
        EXPECT_EQ(r.GetZ(1, 1), c.texel ? 1.0f : 100.0f);  // a clear texel leaves the depth too
    }
}

TEST_F(Soft, MappedColoursBlendsAndBilinearSamples) {
    // Opaque texels written as they are; u = 1.25 samples like 0.25.
    const unsigned char strip[4 * 4] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};
    Make(8, 8);
    r.texture = strip;
    r.texture_width = 4;
    r.texture_height = 1;
    CVector a = V(0, 0, 1), b = V(8, 0, 1), c = V(0, 8, 1);
    for (float u : {0.25f, 1.25f}) {
        r.Clear(0, 100.0f);
        CVector2 t = T(u, 0);
        r.PrimitiveFlatMappingRGB(a, b, c, t, t, t, -1);
        EXPECT_EQ(r.GetValue(1, 1), 0xFF28323Cu) << u;  // texel 1: (40, 50, 60)
    }
    // u = -0.125 on 100, 200, 0, 0: texels 0 and 1 mixed with the fraction -0.5: 50.
    const unsigned char line[4 * 4] = {100, 0, 0, 255, 200, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    r.texture = line;
    r.Clear(0, 100.0f);
    CVector2 t = T(-0.125f, 0);
    r.PrimitiveFlatMappingRGB(a, b, c, t, t, t, -1);
    EXPECT_EQ((r.GetValue(1, 1) >> 16) & 255, 50u);

    // Blend: the first face writes its own colour and alpha, a nearer one averages.
    const unsigned char red200[4] = {200, 0, 0, 255}, red100[4] = {100, 0, 0, 255};
    r.texture_width = r.texture_height = 1;
    r.Clear(0, 100.0f);
    CVector2 z = T(0, 0);
    r.texture = red200;
    r.PrimitiveFlatMappingRGBBlend(a, b, c, z, z, z, -1);
    EXPECT_EQ(r.GetValue(1, 1), 0xFFC80000u);
    CVector a2 = V(0, 0, 0.5f), b2 = V(8, 0, 0.5f), c2 = V(0, 8, 0.5f);
    r.texture = red100;
    r.PrimitiveFlatMappingRGBBlend(a2, b2, c2, z, z, z, -1);
    EXPECT_EQ(r.GetValue(1, 1), 0xFF960000u);
    // No texture bound: the given value.
    r.texture = nullptr;
    r.Clear(0, 100.0f);
    r.PrimitiveFlatMappingRGB(a, b, c, z, z, z, 0x01234567);
    EXPECT_EQ(r.GetValue(1, 1), 0x01234567u);
}

TEST_F(Soft, VertexColoursInsideTheDepthWindow) {
    Make(16, 16);
    r.zfar = 1000.0f;
    CVector col = V(1, 0.5f, 0);
    struct Case {
        float zmin, zmax;
        bool drawn;
    } cases[] = {{2, 2, true}, {1, 3, true}, {2.5f, 9, false}, {0, 1.5f, false}};
    for (const Case& c : cases) {
        r.Clear(0, 1000.0f);
        r.zmin = c.zmin;
        r.zmax = c.zmax;
        CVector a = V(0, 0, 2), b = V(16, 0, 2), d = V(0, 16, 2);
        r.PrimitiveRGBBlendDZ(a, b, d, col, col, col, 0);
        EXPECT_EQ(r.GetValue(1, 1), c.drawn ? 0xFFFF7F00u : 0u) << c.zmin << ".." << c.zmax;
    }
    // Colours interpolated with perspective across a span: red at the left end, blue at the right.
    r.Clear(0, 1000.0f);
    r.zmin = 0;
    r.zmax = 1000;
    CVector red = V(1, 0, 0), blue = V(0, 0, 1);
    CVector a = V(0, 0, 2), b = V(16, 0, 2), d = V(0, 16, 2);
    r.PrimitiveRGBBlendDZ(a, b, d, red, blue, red, 0);
    EXPECT_GT((r.GetValue(0, 0) >> 16) & 255, 240u);
    EXPECT_GT(r.GetValue(14, 0) & 255, 200u);
}

TEST_F(Soft, TextureCoordinatesOfTheNearestFaceAreCaptured) {
    Make(8, 8);
    r.coo = new CVector2[64];
    r.Clear(0, 100.0f);
    const unsigned char white[4] = {255, 255, 255, 255};
    r.texture = white;
    r.texture_width = r.texture_height = 1;
    CVector a = V(0, 0, 2), b = V(8, 0, 2), c = V(0, 8, 2);
    CVector2 t = T(0.25f, 0.75f), n = T(0.5f, 0.5f);
    r.PrimitiveFlatMappingRGB(a, b, c, t, t, t, -1);
    CVector a2 = V(0, 0, 3), b2 = V(8, 0, 3), c2 = V(0, 8, 3);
    r.PrimitiveFlatMappingRGB(a2, b2, c2, n, n, n, -1);  // farther: not captured
    EXPECT_NEAR(r.GetCoo(1, 1).x, 0.25f, 1e-6f);
    EXPECT_NEAR(r.GetCoo(1, 1).y, 0.75f, 1e-6f);
    EXPECT_EQ(r.GetValue(1, 1), 0u);  // the value stays
    EXPECT_EQ(r.GetCoo(7, 7).x, -666.0f);
}

}  // namespace
