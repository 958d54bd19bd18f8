#include "ai/strokefeatures.h"
#include "ai/tests/drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Codes {
    int gross, probe, ends, loops;
};

Codes codes(const Drawing& d)
{
    Codes c;
    processpatternGrossomodo(d.s.data(), d.e.data(), (int)d.s.size(), &c.gross, &c.probe, &c.ends, &c.loops);
    return c;
}

TEST(StrokeFeatures, Codes)
{
    Drawing line;
    line.add(0, 0, 1, 0.2f);
    Codes c = codes(line);
    EXPECT_EQ(c.gross, 0);
    EXPECT_EQ(c.loops, 0);

    Drawing x;  // two strokes crossing square on: one pen lift, one steep crossing
    x.add(0, 0, 1, 1);
    x.add(0, 1, 1, 0);
    c = codes(x);
    EXPECT_EQ(c.gross, 1);
    EXPECT_EQ(c.loops, 1);
    EXPECT_EQ(c.ends, 1 | 2 | 4);  // free ends: both starts and the last end, in three corners

    Drawing shallow;  // crossing at a shallow angle: no steep crossing
    shallow.add(0, 0, 1, 0.2f);
    shallow.add(0, 0.2f, 1, 0);
    EXPECT_EQ(codes(shallow).loops, 0);

    Drawing narrow;
    narrow.add(0, 0, 0.2f, 1);
    EXPECT_EQ(codes(narrow).ends & 32, 32);

    // A large O fills the frame: no counted loop. A small bowl under a stem: one loop.
    Drawing o;
    o.ring(0.5f, 0.5f, 0.5f, 16);
    EXPECT_EQ(codes(o).loops / 16, 0);
    Drawing b;
    b.add(0, 0, 0, 1);
    b.add(0, 1, 0.1f, 0.9f);
    for (int i = 0; i < 12; i++) {
        const float a0 = 3.1415927f * 1.5f - 6.2831853f * i / 12, a1 = 3.1415927f * 1.5f - 6.2831853f * (i + 1) / 12;
        b.add(0.3f + 0.25f * std::cos(a0), 0.75f + 0.25f * std::sin(a0), 0.3f + 0.25f * std::cos(a1),
              0.75f + 0.25f * std::sin(a1));
    }
    const Codes bc = codes(b);
    EXPECT_GE(bc.loops / 16, 1);

    Codes none = {9, 9, 9, 9};
    processpatternGrossomodo(nullptr, nullptr, 0, &none.gross, &none.probe, &none.ends, &none.loops);
    EXPECT_EQ(none.gross + none.probe + none.ends + none.loops, 0);
}

TEST(StrokeFeatures, PrincipalAxes)
{
    CVector a, b;
    Orientation2D(nullptr, nullptr, 0, &a, &b);
    EXPECT_EQ(a.x, 1.0f);
    EXPECT_EQ(b.y, 1.0f);
    Drawing d;
    d.add(0, 0, 4, 0.1f);
    d.add(4, 0.1f, 8, 0);
    Orientation2D(d.s.data(), d.e.data(), 2, &a, &b);
    EXPECT_NEAR(a.Norme(), 1.0f, 1e-5f);
    EXPECT_NEAR(b.Norme(), 1.0f, 1e-5f);
    // One of the two axes lies along the drawing's length (x), the other across it.
    EXPECT_NEAR(std::fmax(std::fabs(a.x), std::fabs(b.x)), 1.0f, 1e-3f);
    EXPECT_NEAR(a.x * b.x + a.y * b.y + a.z * b.z, 0.0f, 1e-4f);
}

}  // namespace
