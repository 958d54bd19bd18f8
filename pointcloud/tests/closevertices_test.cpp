#include "pointcloud/closevertices.h"

#include "pointcloud/tests/remesh_fixtures.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Cloud = ObjectPtr;

// n vertices along x at x = f(i), y = i (their tag2 = 0, tag = i to follow them).
template <class F>
Cloud lineCloud(int n, F f)
{
    Cloud c(new CObject3D());
    c->Init(n, 0);
    for (int i = 0; i < n; i++) {
        c->Vertices[i].Stok.Init(f(i), 0.001f * (float)i, 0.0f);
        c->Vertices[i].tag = i;
        c->Vertices[i].tag2 = 0;
    }
    return c;
}

}  // namespace

// Below 256 vertices nothing moves; from 256 the order follows the buckets.
TEST(CloseVertices, ReorderYThresholdAndBuckets)
{
    for (int n : {255, 256}) {
        Cloud c = lineCloud(n, [&](int i) { return (float)(n - 1 - i); });  // decreasing x
        const int w = ReorderY(c.get());
        if (n == 255) {
            EXPECT_EQ(w, 255);
            EXPECT_EQ(c->Vertices[0].tag, 0);
        } else {
            EXPECT_LE(w, 3);
            // Buckets ascending along x; inside one, the input order (tags ascending).
            auto bucket = [](float x) { return (int)((x + 0.001f) * 127.0f / 255.002f); };
            for (int i = 1; i < n; i++) {
                const int a = bucket(c->Vertices[i - 1].Stok.x), b = bucket(c->Vertices[i].Stok.x);
                EXPECT_LE(a, b) << i;
                if (a == b) {
                    EXPECT_LT(c->Vertices[i - 1].tag, c->Vertices[i].tag) << i;
                }
            }
        }
    }
    // One shared coordinate on the longest axis: one bucket, the input order kept.
    Cloud same = lineCloud(300, [](int i) { return (float)(i % 2); });
    for (int i = 0; i < 300; i++) same->Vertices[i].Stok.Init(5.0f, 0.0f, 0.0f);
    EXPECT_EQ(ReorderY(same.get()), 300);
    for (int i = 0; i < 300; i++) EXPECT_EQ(same->Vertices[i].tag, i);
    // Not a number: the middle bucket, without touching the others' order.
    Cloud nan = lineCloud(300, [](int i) { return (float)i; });
    nan->Vertices[0].Stok.x = std::numeric_limits<float>::quiet_NaN();
    ReorderY(nan.get());
    int at = -1;
    for (int i = 0; i < 300; i++)
        if (nan->Vertices[i].tag == 0) at = i;
    EXPECT_GT(at, 100);
    EXPECT_LT(at, 200);
}

// Reach r/128, strictly below; replace drops the former selection.
TEST(CloseVertices, JustClosePCSelectReach)
{
    // Radius 128 (the farthest vertex), reach 1.
    Cloud c = lineCloud(6, [](int) { return 0.0f; });
    const float xs[6] = {10.0f, 10.5f, 11.0f, 9.2f, 50.0f, 128.0f};
    for (int i = 0; i < 6; i++) c->Vertices[i].Stok.Init(xs[i], 0, 0);
    c->Vertices[0].tag2 = 1;
    JustClosePCSelect(c.get(), 0);
    const int added[6] = {1, 1, 0, 1, 0, 0};  // 11.0 lies at exactly the reach
    for (int i = 0; i < 6; i++) EXPECT_EQ(c->Vertices[i].tag2, added[i]) << i;

    for (int i = 0; i < 6; i++) c->Vertices[i].tag2 = i == 0;
    JustClosePCSelect(c.get(), 1);
    const int replaced[6] = {0, 1, 0, 1, 0, 0};
    for (int i = 0; i < 6; i++) EXPECT_EQ(c->Vertices[i].tag2, replaced[i]) << i;

    for (int i = 0; i < 6; i++) c->Vertices[i].tag2 = i == 4;
    JustClosePCSelect(c.get(), 1);
    for (int i = 0; i < 6; i++) EXPECT_EQ(c->Vertices[i].tag2, 0) << i;
}
