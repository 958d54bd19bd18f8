// Height-field reshaping: flat grids stay flat, the border blend's zones (pixel columns 3, 10, 30),
// the opposite-border averages, the close-vertex snap and the vertical segment tests.
#include "pointcloud/heightfield.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

struct Mesh {
    CObject3D* o;
    ~Mesh()
    {
        o->Free();
        delete o;
    }
};

// n x n vertices over [0, L] in x and z at height h(i, j), two faces per quad; extra vertices
// (no faces) appended.
CObject3D* grid(int n, float L, const std::function<float(int, int)>& h, const std::vector<CVector>& extra = {},
                int extraFaces = 0)
{
    CObject3D* o = new CObject3D;
    o->Init(n * n + (int)extra.size(), 2 * (n - 1) * (n - 1) + extraFaces);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) o->Vertices[i * n + j].Stok.Init(L * i / (n - 1), h(i, j), L * j / (n - 1));
    for (size_t k = 0; k < extra.size(); k++) o->Vertices[n * n + k].Stok = extra[k];
    int f = 0;
    for (int i = 0; i + 1 < n; i++)
        for (int j = 0; j + 1 < n; j++) {
            const int a = i * n + j, b = a + 1, c = a + n, d = c + 1;
            o->Faces[f++].Init(a, c, b);
            o->Faces[f++].Init(b, c, d);
        }
    for (int k = 0; k < extraFaces; k++) {
        const int v = n * n + 3 * k;
        o->Faces[f++].Init(v, v + 1, v + 2);
    }
    for (int k = 0; k < o->nFaces; k++) o->Faces[k].tag2 = 0;  // records are not cleared on allocation
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

CVector vec(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

}  // namespace

TEST(HeightField, FlatGridStaysFlat)
{
    for (int tool = 0; tool < 4; tool++) {
        Mesh m{grid(9, 4, [](int, int) { return 1.5f; })};
        if (tool == 0) {
            EXPECT_EQ(BorderFit(m.o), 81);
        }
        if (tool == 1) MergeBordersFromObject(m.o, 0);
        if (tool == 2) SmoothVertical(m.o, 0);
        if (tool == 3) FitCloseVertices(m.o);
        for (int i = 0; i < m.o->nVertices; i++) ASSERT_EQ(m.o->Vertices[i].Stok.y, 1.5f) << tool << " " << i;
    }
}

// A flat square at height 0 spanning pixels 0 to 511, and three small triangles at -1 within one
// pixel row each (they draw nothing): the blurred field is 0 everywhere, so a corner in column 3
// moves twice (to -1/9), one in column 10 once (-1/3), one at column and row 30 not at all.
TEST(HeightField, MergeBordersZones)
{
    const std::vector<CVector> tiny = {vec(3.2f, -1, 100.2f),  vec(3.6f, -1, 100.2f),  vec(3.2f, -1, 100.6f),
                                       vec(10.2f, -1, 100.2f), vec(10.6f, -1, 100.2f), vec(10.2f, -1, 100.6f),
                                       vec(30.2f, -1, 30.2f),  vec(30.6f, -1, 30.2f),  vec(30.2f, -1, 30.6f)};
    Mesh m{grid(2, 511, [](int, int) { return 0.0f; }, tiny, 3)};
    MergeBordersFromObject(m.o, 0);
    const float expected[3] = {-0.11111112f, -0.33333334f, -1.0f};
    for (int k = 0; k < 9; k++) EXPECT_NEAR(m.o->Vertices[4 + k].Stok.y, expected[k / 3], 1e-6f) << k;
    for (int k = 0; k < 4; k++) EXPECT_EQ(m.o->Vertices[k].Stok.y, 0.0f);
    EXPECT_EQ(m.o->Modified, 1);
}

// With one face selected out of many only its corners move; with none (or all), every vertex may.
TEST(HeightField, SmoothFollowsTheFaceSelection)
{
    auto bumpy = [](int i, int j) { return (float)((i * 7 + j * 3) % 5); };
    Mesh m{grid(9, 8, bumpy)};
    m.o->Faces[20].tag2 = 1;
    const int corners[3] = {m.o->Faces[20].v0, m.o->Faces[20].v1, m.o->Faces[20].v2};
    SmoothVertical(m.o, 0);
    int moved = 0;
    for (int i = 0; i < m.o->nVertices; i++) {
        const bool corner = i == corners[0] || i == corners[1] || i == corners[2];
        if (m.o->Vertices[i].Stok.y != bumpy(i / 9, i % 9)) {
            moved++;
            EXPECT_TRUE(corner) << i;
        }
    }
    EXPECT_GT(moved, 0);
    Mesh all{grid(9, 8, bumpy)};
    SmoothVertical(all.o, 0);
    moved = 0;
    for (int i = 0; i < all.o->nVertices; i++) moved += all.o->Vertices[i].Stok.y != bumpy(i / 9, i % 9);
    EXPECT_GT(moved, 40);
    // No extent in z: nothing moves.
    Mesh line{grid(2, 1, bumpy)};
    for (int i = 0; i < 4; i++) line.o->Vertices[i].Stok.z = 0;
    SmoothVertical(line.o, 0);
    MergeBordersFromObject(line.o, 0);
    for (int i = 0; i < 4; i++) EXPECT_EQ(line.o->Vertices[i].Stok.y, bumpy(i / 2, i % 2));
}

// A and B face each other across x, C and D across z: (2 y + the other's y) / 3, the high
// borders first, then the low ones averaging again.
TEST(HeightField, BorderFitAveragesOppositeBorders)
{
    CObject3D* o = new CObject3D;
    o->Init(4, 0);
    o->Vertices[0].Stok = vec(1, 0, 0.5f);
    o->Vertices[1].Stok = vec(0, 3, 0.5f);
    o->Vertices[2].Stok = vec(0.5f, 0, 0);
    o->Vertices[3].Stok = vec(0.5f, 6, 1);
    Mesh m{o};
    EXPECT_EQ(BorderFit(o), 4);
    const float y[4] = {1, 1, 4, 4};
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(o->Vertices[i].Stok.y, y[i]) << i;
    CObject3D* none = new CObject3D;
    none->Init(0, 0);
    Mesh n{none};
    EXPECT_EQ(BorderFit(none), 0);
}

TEST(HeightField, CloseVerticesAndShortestEdge)
{
    // Without faces the distance is 9,400: every vertex takes the first one's position.
    CObject3D* c = new CObject3D;
    c->Init(5, 0);
    for (int i = 0; i < 5; i++) c->Vertices[i].Stok = vec((float)i * 20, 0, 0);
    Mesh mc{c};
    EXPECT_EQ(minDistanceVerticesFaces(c), 100000.0f);
    FitCloseVertices(c);
    for (int i = 1; i < 5; i++) EXPECT_EQ(c->Vertices[i].Stok.x, c->Vertices[0].Stok.x) << i;
    // A grid of unit edges, one vertex moved to 0.005 from its neighbour (an edge too short to
    // count): that pair snaps, the rest stay.
    Mesh g{grid(4, 3, [](int, int) { return 0.0f; })};
    EXPECT_FLOAT_EQ(minDistanceVerticesFaces(g.o), 1.0f);
    g.o->Vertices[5].Stok = vec(1, 0, 1.995f);  // vertex (1, 1) toward (1, 2)
    FitCloseVertices(g.o);
    int coincident = 0;
    for (int i = 0; i < 16; i++)
        for (int j = i + 1; j < 16; j++) {
            const CVector &a = g.o->Vertices[i].Stok, &b = g.o->Vertices[j].Stok;
            coincident += a.x == b.x && a.y == b.y && a.z == b.z;
        }
    EXPECT_EQ(coincident, 1);
}

// Two horizontal squares at y = 2 and y = 5: the segment through them meets the lower first; the
// faces skipped or too far from (x, z) are not tested.
TEST(HeightField, VerticalSegmentTests)
{
    const std::vector<CVector> upper = {vec(0, 5, 0), vec(0, 5, 4), vec(4, 5, 0)};
    Mesh m{grid(2, 4, [](int, int) { return 2.0f; }, upper, 1)};
    CObject3D* o = m.o;
    o->Radius = 10;
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].Center = vec(1.3f, 0, 1.3f);
        o->Faces[j].coef = 100;
    }
    CVector a = vec(1, -20, 1), b = vec(1, 20, 1);
    EXPECT_TRUE(IntersectFaceApprox(o, a, b, &o->Faces[2]));
    EXPECT_FLOAT_EQ(upperY, 5.0f);
    CVector c = vec(3.9f, -20, 3.9f), d = vec(3.9f, 20, 3.9f);
    EXPECT_FALSE(IntersectFaceApprox(o, c, d, &o->Faces[2])) << "outside the triangle";
    CVector e = vec(1, 6, 1);
    EXPECT_FALSE(IntersectFaceApprox(o, e, b, &o->Faces[2])) << "both ends above";
    const int lower = 0;  // the grid face holding (1, 1)
    EXPECT_FLOAT_EQ(GetUpperObject(o, 1, 1, -1), 2.0f);
    EXPECT_FLOAT_EQ(GetUpperObject(o, 1, 1, lower), 5.0f);
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].coef = 0;
    EXPECT_EQ(GetUpperObject(o, 1, 1, -1), 1000000.0f);
}
