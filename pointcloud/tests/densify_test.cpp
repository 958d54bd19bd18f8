#include "pointcloud/densify.h"

#include "pointcloud/tests/remesh_fixtures.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// On a mesh (the command runs on any current object in vertex mode): the faces' corner pointers
// follow the vertices into their new array, and each morph key gets the new points, the midpoint
// of the two keyed positions and the normalised sum of their normals. The faces pointed into the
// freed array and the keys stayed as short as the old vertex count (read past their end).
TEST(Densify, AMeshKeepsItsFacesAndKeys)
{
    ObjectPtr o(new CObject3D());
    o->Init(3, 1);
    for (int i = 0; i < 3; i++) {
        o->Vertices[i].Stok.Init((float)i, (float)(i * i), 0);
        o->Vertices[i].Norm.Init(0, 0, 1);
        o->Vertices[i].tag2 = i != 1;  // 0 and 2
    }
    o->Faces[0].Init(0, 1, 2);
    o->SetFaces();
    o->Keys[0] = new float[3 * 6];
    o->nKeys = 1;
    for (int i = 0; i < 3; i++) {
        const float key[6] = {(float)i, 1, 2, i == 0 ? 1.0f : 0.0f, i == 0 ? 0.0f : 1.0f, 0};
        std::copy(key, key + 6, o->Keys[0] + 6 * i);
    }
    ASSERT_TRUE(PopulateAddVerticesPC(o.get(), 1));  // the pair (0, 2)
    ASSERT_EQ(o->nVertices, 4);
    for (int k = 0; k < 3; k++) EXPECT_EQ(o->Faces[0].vp[k], &o->Vertices[(&o->Faces[0].v0)[k]]) << k;
    const float* added = o->Keys[0] + 6 * 3;
    const float half = 0.70710677f;
    const float want[6] = {1, 1, 2, half, half, 0};
    for (int k = 0; k < 6; k++) EXPECT_FLOAT_EQ(added[k], want[k]) << k;
    EXPECT_EQ(o->Keys[0][6 * 1], 1.0f);  // the old points' keys kept
}
