/*
 * Checks how CreateSpherePartition sorts the vertices and faces of a mesh into a grid of spheres,
 * and how CalculateSphereFaceOnCoef1 gives faces their own spheres and builds an edge table over
 * welded vertices. Cells are numbered x + 4y + 16z whatever the counts are. Results are written
 * into the mesh itself (group, cell, the edge flags, EdgesD), while the returned partition is
 * deleted by the caller. Small hand-made meshes pin down single rules; random ones compare the
 * edge table with a pair-by-pair reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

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
    // The counts fit a times the side's share of the longest one, cut to a whole number and at
    // least 1: factors 4, 2, 1 with a = 3 give 3, then 1.5 cut to 1, then 0.75 raised to 1. The
    // radius fits twice the longest factor over its count. A zero or negative a gives a single
    // cell.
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
    // Vertices are placed on n - 1 steps: 1 * (2 - 1) / 2 = 0.5, cut to 0. Dividing by the cell
    // width of 1 would put this vertex in cell 1 on each axis.
    EXPECT_EQ(o->Vertices[2].group, 0);
    EXPECT_EQ(o->Vertices[1].group, 21);
    // Centres go by n cells, unlike the vertices: the width is 2 / 2 = 1, so the second cell along
    // x is centred at 1.5.
    EXPECT_FLOAT_EQ(sp->cells[21].centre.x, 1.5f);
    delete sp;
    fixtures::destroy(o);
}

TEST(SpherePartition, FaceCellRule)
{
    // Box [0,3]^3 with a = 4: counts 4, 4, 4 and a vertex at integer (x, y, z) in cell x + 4y + 16z.
    struct Case {
        // A cell shared by two corners wins wherever they stand in the face; with three different
        // cells the first corner's is taken.
        int g0, g1, g2, cell;
    } cases[] = {{5, 5, 9, 5}, {5, 9, 9, 9}, {1, 2, 3, 1}, {9, 5, 9, 9}};
    for (const Case& c : cases) {
        // Vertices 0 and 1 are in no face and only hold the box at [0,3] while the three corners
        // move inside it.
        CObject3D* o = fixtures::make({{0, 0, 0}, {3, 3, 3}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{2, 3, 4}});
        const int g[3] = {c.g0, c.g1, c.g2};
        // Undoes the cell numbering within the layer z = 0: 9 becomes x = 9 % 4 = 1 and y = 9 / 4
        // % 4 = 2.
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
    // The box has no extent on any axis, so there is no length to divide by; the counts must fall
    // to 1 although 4 is asked for.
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
    // The farthest corners from (1/3, 1/3) are (1, 0) and (0, 1), at the root of 4/9 + 1/9; the
    // origin is nearer, at the root of 2/9.
    EXPECT_NEAR(o->Faces[0].coef, std::sqrt(5.0f) / 3, 1e-6);
    EXPECT_FLOAT_EQ(o->Faces[0].mp1.y, 2.0f / 3);  // half extent along x
    fixtures::destroy(o);
}

// The keyed edge table gives what comparing every vertex with every earlier one and searching
// the open edges give: random soups with clusters of vertices around the weld distance.
TEST(SpherePartition, EdgeTableMatchesTheComparisonOfEveryPair)
{
    unsigned seed = 5;
    auto rnd = [&]() {
        // The fixed seed makes the number sequence repeat from run to run, and the result stays
        // below 1, which keeps the indices made from it in range.
        seed = seed * 1103515245u + 12345u;
        return (float)((seed >> 8) & 0xFFFF) / 65536.0f;
    };
    for (int iter = 0; iter < 20; iter++) {
        const int nv = 50 + iter * 20, nf = 2 * nv;
        CObject3D* o = new CObject3D;
        o->Init(nv, nf);
        std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * nv);
        std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * nf);
        for (int i = 0; i < nv; i++) {
            if (i > 0 && rnd() < 0.4f) {
                // Near an earlier vertex, some inside the weld distance (0.00316), some outside.
                const CVector& q = o->Vertices[(int)(rnd() * i) % i].Stok;
                float r = 0.0045f * rnd();
                o->Vertices[i].Stok.Init(q.x + r, q.y, q.z);
            } else {
                // Whole coordinates from 0 to 7 give just 64 places, so exact duplicates turn up
                // beside the near ones.
                o->Vertices[i].Stok.Init(std::floor(rnd() * 8), std::floor(rnd() * 8), 0);
            }
        }
        for (int j = 0; j < nf; j++) o->Faces[j].Init((int)(rnd() * nv) % nv, (int)(rnd() * nv) % nv, (int)(rnd() * nv) % nv);
        o->SetFaces();
        // The definition, pair by pair.
        std::vector<int> cls(nv);
        for (int i = 0; i < nv; i++) {
            cls[i] = i;
            // Only vertices standing for their own class are compared, and the loop runs on after
            // a match, so the last one in reach wins. Closeness does not chain: with x at 0, 0.003
            // and 0.005, the second joins the first, but the third starts a class of its own
            // although it is 0.002 from the second.
            for (int j = 0; j < i; j++)
                if (cls[j] == j) {
                    const CVector &a = o->Vertices[i].Stok, &b = o->Vertices[j].Stok;
                    CVector d = {a.x - b.x, a.y - b.y, a.z - b.z};
                    if (d.Norme2() < SMALLF) cls[i] = j;
                }
        }
        EdgeListD ref;
        ref.Init(3 * nf);
        for (int j = 0; j < nf; j++) {
            const CFace& f = o->Faces[j];
            // Edges are added face by face in the order 01, 12, 20, because the lists are compared
            // entry by entry below.
            ref.AddEdge3(cls[f.v0], cls[f.v1]);
            ref.AddEdge3(cls[f.v1], cls[f.v2]);
            ref.AddEdge3(cls[f.v2], cls[f.v0]);
        }
        o->CalculateSphereFaceOnCoef1();
        ASSERT_EQ(o->EdgesD->nList, ref.nList);
        for (int k = 0; k < ref.nList; k++) {
            EXPECT_EQ(o->EdgesD->List[k].a, ref.List[k].a);
            EXPECT_EQ(o->EdgesD->List[k].b, ref.List[k].b);
            EXPECT_EQ(o->EdgesD->List[k].mark, 0);
        }
        for (int j = 0; j < nf; j++) {
            const CFace& f = o->Faces[j];
            const int c[3] = {cls[f.v0], cls[f.v1], cls[f.v2]};
            const int flags[3] = {f.f01, f.f12, f.f20};
            // The flag says whether the table holds the edge in this face's direction, so a second
            // face running the same way has 1 as well.
            for (int e = 0; e < 3; e++) EXPECT_EQ(flags[e], ref.QuelEdge0(c[e], c[(e + 1) % 3]) >= 0 ? 1 : 0);
        }
        ref.Free();
        fixtures::destroy(o);
    }
}
