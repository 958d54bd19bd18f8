// The depth raster's tests and box: modes 1 and 33 answer as the pixels a draw would change say,
// and every pixel a draw touches lies in TriZBox's box, for triangles on, across and off the
// raster, slivers, and corners that are no number.
#include "modelling/facedistances.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

CVector corner(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

}  // namespace

TEST(TriZModes, TestsAndBoxAgreeWithTheDraws)
{
    const int W = 48;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-20.0f, 68.0f), depth(0.0f, 1.0f);
    std::vector<float> stored((size_t)W * W);
    for (float& d : stored) d = depth(random);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    int shown = 0, hidden = 0, boxes = 0;
    for (int t = 0; t < 4000; t++) {
        CVector p[3];
        for (CVector& q : p) q = corner(place(random), place(random), depth(random));
        if (t % 7 == 0) p[1] = corner(p[0].x + 0.5f, p[0].y + 30.0f, p[1].z);  // a sliver
        if (t % 97 == 0) p[t % 3].y = nan;
        // Depths behind every stored one, before every one, or varied over the triangle so that some
        // of it shows and some not; no depth equals a stored one, where a draw and a test differ.
        if (t % 5 == 1)
            for (CVector& q : p) q.z = 1.5f;
        if (t % 5 == 2)
            for (CVector& q : p) q.z = -0.5f;
        std::vector<float> drawn = stored;
        TriZ(p[0], p[1], p[2], drawn.data(), W, 0, 0);
        bool changed = false;
        for (size_t k = 0; k < drawn.size(); k++) changed = changed || drawn[k] != stored[k];
        EXPECT_EQ(TriZ(p[0], p[1], p[2], stored.data(), W, 1, 0), !changed) << t;
        EXPECT_EQ(TriZ(p[0], p[1], p[2], stored.data(), W, 33, 0), changed) << t;
        (changed ? shown : hidden)++;
        // Every pixel the triangle covers, whatever the depths: a draw keeping the greater depth
        // over a raster at minus infinity.
        std::vector<float> low((size_t)W * W, -std::numeric_limits<float>::infinity());
        TriZ(p[0], p[1], p[2], low.data(), W, -1, 0);
        int box[4];
        const bool some = TriZBox(p[0], p[1], p[2], W, box);
        for (int y = 0; y < W; y++)
            for (int x = 0; x < W; x++)
                if (!std::isinf(low[(size_t)y * W + x])) {
                    ASSERT_TRUE(some) << t;
                    EXPECT_TRUE(x >= box[0] && x < box[2] && y >= box[1] && y < box[3]) << t << " " << x << " " << y;
                }
        boxes += some;
    }
    // The cases met both answers and boxes.
    EXPECT_GT(shown, 500);
    EXPECT_GT(hidden, 500);
    EXPECT_GT(boxes, 2000);
}
