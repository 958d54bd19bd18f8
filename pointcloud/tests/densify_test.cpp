#include "pointcloud/densify.h"

#include "pointcloud/tests/remesh_fixtures.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

TEST(Densify, NewVertexCounts)
{
    struct Case {
        long long K;
        int step;
        long long count;
    } cases[] = {{1000, 4, 31375}, {1000, 8, 7875}, {2, 8, 1}, {3, 4, 1}, {1, 4, 0}, {0, 8, 0}, {5, 0, 0},
                 {100000, 1, 4999950000LL}};
    for (const Case& c : cases) EXPECT_EQ(DensifyNewVertexCount(c.K, c.step), c.count) << c.K << " " << c.step;
}

TEST(Densify, MidpointsColoursNormalsAndRefusal)
{
    ObjectPtr o(new CObject3D());
    o->Init(4, 0);
    const float xs[4] = {0, 2, 4, 6};
    for (int i = 0; i < 4; i++) {
        o->Vertices[i].Stok.Init(xs[i], 0, 0);
        o->Vertices[i].Norm.Init(0, i == 2 ? -1.0f : 1.0f, 0);
        o->Vertices[i].Diffuse.Init(i == 0 ? 1.0f : 0.0f, 0, 0, 1);
        o->Vertices[i].tag2 = i != 1;  // selected: 0, 2, 3
    }
    ASSERT_TRUE(PopulateAddVerticesPC(o.get(), 4));  // K = 3, step 4: the pair (0, 2) only
    ASSERT_EQ(o->nVertices, 5);
    const CVertex& n = o->Vertices[4];
    EXPECT_EQ(n.Stok.x, 2.0f);
    EXPECT_EQ(n.Diffuse.r, 0.5f);
    EXPECT_EQ(n.Norm.x * n.Norm.x + n.Norm.y * n.Norm.y + n.Norm.z * n.Norm.z, 0.0f);  // opposite normals
    EXPECT_EQ(n.tag2, 1);  // selected like its first vertex: a second run densifies it too
    EXPECT_EQ(o->Vertices[1].Stok.x, 2.0f);

    // Too many new vertices: refused, nothing changed.
    ObjectPtr big(new CObject3D());
    big->Init(6000, 0);
    for (int i = 0; i < 6000; i++) big->Vertices[i].tag2 = 1;
    EXPECT_GT(DensifyNewVertexCount(6000, 1), DENSIFY_MAX_NEW_VERTICES);
    EXPECT_FALSE(PopulateAddVerticesPC(big.get(), 1));
    EXPECT_EQ(big->nVertices, 6000);
}
