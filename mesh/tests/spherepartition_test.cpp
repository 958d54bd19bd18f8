#include <gtest/gtest.h>

#include <cmath>

#include "mesh/tests/mesh_fixtures.h"

namespace {

CObject3D* box(float x, float y, float z)
{
    CObject3D* o = fixtures::cube();
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].Stok.x *= x;
        o->Vertices[i].Stok.y *= y;
        o->Vertices[i].Stok.z *= z;
    }
    return o;
}

}  // namespace

TEST(SpherePartition, CountsAndRadius)
{
    struct Case {
        float x, y, z;
        int a, nx, ny, nz;
        float radius;
    } cases[] = {
        {2, 2, 2, 4, 4, 4, 4, 1.0f},
        {4, 1, 1, 4, 4, 1, 1, 2.0f},
        {4, 2, 1, 3, 3, 1, 1, 2.0f * 4 / 3},
        {2, 2, 2, 0, 1, 1, 1, 4.0f},
        {2, 2, 2, -3, 1, 1, 1, 4.0f},
    };
    for (const Case& c : cases) {
        CObject3D* o = box(c.x, c.y, c.z);
        SPHERE_PARTITION* sp = o->CreateSpherePartition(c.a);
        EXPECT_EQ(sp->nx, c.nx);
        EXPECT_EQ(sp->ny, c.ny);
        EXPECT_EQ(sp->nz, c.nz);
        EXPECT_FLOAT_EQ(sp->cells[0].radius, c.radius);
        int used = 0;
        for (auto& cell : sp->cells) used += cell.used;
        EXPECT_EQ(used, c.nx * c.ny * c.nz);
        for (int i = 0; i < o->nVertices; i++) EXPECT_LT(o->Vertices[i].group, 64);
        delete sp;
        fixtures::destroy(o);
    }
}

TEST(SpherePartition, VertexCellsOnNMinusOneSteps)
{
    // Counts 2, 2, 2: the centre is in cell 0, the greatest corner in (1, 1, 1) = 21.
    CObject3D* o = fixtures::make({{0, 0, 0}, {2, 2, 2}, {1, 1, 1}}, {{0, 1, 2}});
    SPHERE_PARTITION* sp = o->CreateSpherePartition(2);
    ASSERT_EQ(sp->nx, 2);
    EXPECT_EQ(o->Vertices[2].group, 0);
    EXPECT_EQ(o->Vertices[1].group, 21);
    EXPECT_FLOAT_EQ(sp->cells[21].centre.x, 1.5f);
    delete sp;
    fixtures::destroy(o);
}

TEST(SpherePartition, FaceCellRule)
{
    // Box [0,3]^3 with a = 4: counts 4, 4, 4 and a vertex at integer (x, y, z) in cell x + 4y + 16z.
    struct Case {
        int g0, g1, g2, cell;
    } cases[] = {{5, 5, 9, 5}, {5, 9, 9, 9}, {1, 2, 3, 1}, {9, 5, 9, 9}};
    for (const Case& c : cases) {
        CObject3D* o = fixtures::make({{0, 0, 0}, {3, 3, 3}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{2, 3, 4}});
        const int g[3] = {c.g0, c.g1, c.g2};
        for (int k = 0; k < 3; k++) o->Vertices[2 + k].Stok.Init((float)(g[k] % 4), (float)(g[k] / 4 % 4), 0.0f);
        SPHERE_PARTITION* sp = o->CreateSpherePartition(4);
        ASSERT_EQ(sp->nx, 4);
        EXPECT_EQ(o->Vertices[2].group, c.g0);
        EXPECT_EQ(o->Faces[0].cell, c.cell) << c.g0 << " " << c.g1 << " " << c.g2;
        delete sp;
        fixtures::destroy(o);
    }
}

TEST(SpherePartition, CoincidentVerticesGiveOneCell)
{
    CObject3D* o = fixtures::make({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {{0, 1, 2}});
    SPHERE_PARTITION* sp = o->CreateSpherePartition(4);
    EXPECT_EQ(sp->nx, 1);
    EXPECT_EQ(sp->ny, 1);
    EXPECT_EQ(sp->nz, 1);
    EXPECT_EQ(sp->cells[0].radius, 0.0f);
    EXPECT_EQ(sp->cells[0].centre.x, 1.0f);
    for (int i = 0; i < 3; i++) EXPECT_EQ(o->Vertices[i].group, 0);
    EXPECT_EQ(o->Faces[0].cell, 0);
    delete sp;
    fixtures::destroy(o);
}

TEST(SpherePartition, FaceSpheresAndEdgeOwnership)
{
    // Two triangles sharing edge 1-2 in opposite directions, plus a vertex 0.001 from vertex 1.
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1.001f, 0, 0}},
                                  {{0, 1, 2}, {2, 1, 3}, {2, 4, 3}});
    o->CalculateSphereFaceOnCoef1();
    EXPECT_EQ(o->Faces[0].f12, 1);  // met first
    EXPECT_EQ(o->Faces[1].f01, 0);  // the same edge the other way
    // Vertex 4 welds with vertex 1 for the edge table: face 2's edge 2->4 is face 1's 2->1.
    EXPECT_EQ(o->Faces[2].f01, 0);
    EXPECT_NE(o->EdgesD, nullptr);
    // Centroid of (0,0,0), (1,0,0), (0,1,0) and its sphere.
    EXPECT_FLOAT_EQ(o->Faces[0].mp0.x, 1.0f / 3);
    EXPECT_FLOAT_EQ(o->Faces[0].mp1.x, 0.0f);
    EXPECT_NEAR(o->Faces[0].coef, std::sqrt(5.0f) / 3, 1e-6);
    EXPECT_FLOAT_EQ(o->Faces[0].mp1.y, 2.0f / 3);  // half extent along x
    fixtures::destroy(o);
}
