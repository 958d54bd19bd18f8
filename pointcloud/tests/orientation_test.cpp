#include "pointcloud/orientation.h"

#include "cloud_fixtures.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// An n x n grid patch in the plane z = a x + b y + c (local positions), faces two per square.
CObject3D* patch(float a, float b, float c, int n = 8)
{
    CObject3D* o = new CObject3D;
    o->Init(n * n, 2 * (n - 1) * (n - 1));
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * n * n);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * o->nFaces);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const float x = (float)j - n / 2, y = (float)i - n / 2;
            o->Vertices[i * n + j].Stok.Init(x, y, a * x + b * y + c);
            o->Vertices[i * n + j].Map.Init((float)j / (n - 1), (float)i / (n - 1));
        }
    int f = 0;
    for (int i = 0; i + 1 < n; i++)
        for (int j = 0; j + 1 < n; j++) {
            const int v = i * n + j;
            o->Faces[f++].Init(v, v + 1, v + n + 1);
            o->Faces[f++].Init(v, v + n + 1, v + n);
        }
    o->SetFaces();
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    return o;
}

void destroy(CObject3D* o)
{
    o->Free();
    delete o;
}

// Spread of the world y of the tagged vertices (all when none is tagged).
float ySpread(CObject3D* o, bool taggedOnly)
{
    o->Calculate();
    float lo = 1e30f, hi = -1e30f;
    for (int i = 0; i < o->nVertices; i++) {
        if (taggedOnly && !o->Vertices[i].tag2) continue;
        lo = std::min(lo, o->Vertices[i].Calc.y);
        hi = std::max(hi, o->Vertices[i].Calc.y);
    }
    return hi - lo;
}

CMatrix rotationOf(const CObject3D* o)
{
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot);
    return M;
}

}  // namespace

TEST(Orientation, PlaneBecomesHorizontal)
{
    struct Case {
        float a, b, c;
    } cases[] = {{0, 0, 0}, {0.3f, -0.2f, 1}, {-1.2f, 0.7f, -2}, {0.05f, 2.5f, 0.5f}};
    for (const Case& k : cases) {
        CObject3D* o = patch(k.a, k.b, k.c);
        o->Rot.Init(20, 30, 40);
        OrientationPlane(o);
        EXPECT_LT(ySpread(o, false), 1e-4f) << k.a << " " << k.b;
        EXPECT_EQ(o->Modified, 1);
        destroy(o);
    }
    // Selected vertices win over selected faces: the selected vertices' plane becomes level.
    CObject3D* o = patch(0.4f, 0.1f, 0);
    for (int i = 0; i < 16; i++) o->Vertices[i].tag2 = 1;
    for (int i = 16; i < o->nVertices; i++) o->Vertices[i].Stok.z += 0.3f * (float)(i % 5);
    o->Faces[o->nFaces - 1].tag2 = 1;
    OrientationPlane(o);
    EXPECT_LT(ySpread(o, true), 1e-4f);
    destroy(o);
    // Selected faces alone: their vertices, whatever tags were left before.
    CObject3D* q = patch(0.2f, 0.2f, 0);
    for (int i = 0; i < q->nVertices; i++) {
        q->Vertices[i].tag = 1;
        if (i >= 16) q->Vertices[i].Stok.z += 0.5f * (float)(i % 3);
    }
    for (int i = 0; i < 6; i++) q->Faces[i].tag2 = 1;  // faces over vertices 0..15
    OrientationPlane(q);
    q->Calculate();
    float lo = 1e30f, hi = -1e30f;
    for (int i = 0; i < 6; i++)
        for (int v : {q->Faces[i].v0, q->Faces[i].v1, q->Faces[i].v2}) {
            lo = std::min(lo, q->Vertices[v].Calc.y);
            hi = std::max(hi, q->Vertices[v].Calc.y);
        }
    EXPECT_LT(hi - lo, 1e-4f);
    destroy(q);
}

TEST(Orientation, SingularFitsAndZeroRadiusChangeNothing)
{
    // Vertices on a line, and a plane holding the z direction.
    CObject3D* line = patch(0, 0, 0, 3);
    for (int i = 0; i < line->nVertices; i++) line->Vertices[i].Stok.Init((float)i, 2.0f * (float)i, 0.5f * (float)i);
    line->Rot.Init(1, 2, 3);
    OrientationPlane(line);
    EXPECT_EQ(line->Rot.x, 1.0f);
    EXPECT_EQ(OrientationPlaneGrid(line), nullptr);
    CObject3D* wall = patch(0, 0, 0, 4);
    for (int i = 0; i < wall->nVertices; i++) wall->Vertices[i].Stok.Init(2.0f, (float)(i % 4), (float)(i / 4));
    wall->Rot.Init(1, 2, 3);
    OrientationPlane(wall);
    EXPECT_EQ(wall->Rot.z, 3.0f);
    // Radius 0: the projection search leaves the object alone.
    CObject3D* dot = patch(0, 0, 0, 3);
    for (int i = 0; i < dot->nVertices; i++) dot->Vertices[i].Stok.Init(0, 0, 0);
    dot->Rot.Init(4, 5, 6);
    EXPECT_EQ(OrientationProj(dot), dot);
    EXPECT_EQ(dot->Rot.x, 4.0f);
    for (CObject3D* o : {line, wall, dot}) destroy(o);
}

TEST(Orientation, PlaneGridLiesInThePlane)
{
    CObject3D* o = patch(0.3f, -0.4f, 1.5f);
    o->Coo.Init(10, 20, 30);
    CObject3D* quad = OrientationPlaneGrid(o);
    ASSERT_NE(quad, nullptr);
    EXPECT_STREQ(quad->Name, "PLANE");
    EXPECT_EQ(quad->Status, 2);
    EXPECT_NEAR(quad->CalculateRadius(), o->CalculateRadius() * std::sqrt(2.0f), 1e-3f);
    // Every corner of the quad lies on the object's plane (world positions, the object without
    // rotation): z - 30 = 0.3 (x - 10) - 0.4 (y - 20) + 1.5.
    quad->Calculate();
    for (int i = 0; i < quad->nVertices; i++) {
        const CVector& p = quad->Vertices[i].Calc;
        EXPECT_NEAR(p.z - 30, 0.3f * (p.x - 10) - 0.4f * (p.y - 20) + 1.5f, 1e-3f);
    }
    for (int i = 0; i < quad->nFaces; i++) EXPECT_EQ(quad->Faces[i].tag2, 0);
    destroy(quad);
    destroy(o);
}

TEST(Orientation, ViewDirection)
{
    CObject3D* o = patch(0, 0, 0, 3);
    CVector dir, origin;
    dir.Init(0, 0, 1);
    origin.Init(0, 0, 0);
    CMatrix V;
    V.View(origin, dir, 0.0f);
    float ex, ey, ez;
    V.EulersDegrees(&ex, &ey, &ez);
    for (float start : {0.0f, 33.0f}) {
        o->Rot.Init(start, -start, start * 2);
        OrientationView(o, dir);
        EXPECT_FLOAT_EQ(o->Rot.x, ex);
        EXPECT_FLOAT_EQ(o->Rot.y, ey);
        EXPECT_FLOAT_EQ(o->Rot.z, ez);
    }
    CVector zero;
    zero.Init(0, 0, 0);
    OrientationView(o, zero);
    EXPECT_FLOAT_EQ(o->Rot.x, ex);
    destroy(o);
}

TEST(Orientation, TriSuperStaysInsideTheGrid)
{
    const int size = 32, pad = 64;
    std::vector<char> mem((size_t)(size * size + 2 * pad), 0);
    char* grid = mem.data() + pad;
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> u(-40.0f, 72.0f);
    int overlap = 0;
    for (int k = 0; k < 2000; k++) {
        CVector2 a, b, c;
        a.Init(u(rng), u(rng));
        b.Init(u(rng), u(rng));
        c.Init(u(rng), u(rng));
        TriSuper(a, b, c, grid, size, overlap);
        TriSuper(a, c, b, grid, size, overlap);
    }
    for (int i = 0; i < pad; i++) {
        EXPECT_EQ(mem[i], 0);
        EXPECT_EQ(mem[mem.size() - 1 - i], 0);
    }
    // One winding only; drawing the same triangle twice counts every cell once as overlap.
    std::vector<char> g2((size_t)size * size, 0);
    CVector2 a, b, c;
    a.Init(2, 2);
    b.Init(20, 5);
    c.Init(6, 25);
    int o1 = 0, o2 = 0;
    TriSuper(a, b, c, g2.data(), size, o1);
    TriSuper(a, c, b, g2.data(), size, o1);
    int cells = 0;
    for (char v : g2) cells += v;
    EXPECT_GT(cells, 100);
    EXPECT_EQ(o1, 0);
    TriSuper(a, b, c, g2.data(), size, o2);
    TriSuper(a, c, b, g2.data(), size, o2);
    EXPECT_EQ(o2, cells);
    // Coordinates far outside or not numbers draw nothing out of place.
    CVector2 far, nan;
    far.Init(1e30f, -1e30f);
    nan.Init(NAN, 0);
    TriSuper(far, b, c, grid, size, overlap);
    TriSuper(nan, b, c, grid, size, overlap);
    for (int i = 0; i < pad; i++) EXPECT_EQ(mem[i], 0);
}

// An elongated closed box overlaps least when seen along its long axis.
TEST(Orientation, ProjectionSearch)
{
    SKIP_HEAVY_UNDER_TSAN();
    CObject3D* box = new CObject3D;
    box->Cube(4.0f, 1.0f, 0.6f);
    box->Rot.Init(0, 0, 0);
    OrientationProj(box);
    const CMatrix M = rotationOf(box);
    EXPECT_GT(std::fabs(M.m[0][2]), 0.99f);  // the long axis x looks along the view's z
    EXPECT_EQ(box->Modified, 1);
    destroy(box);
    // No face with three neighbours: every count is 0 and the first direction stays.
    CObject3D* tri = patch(0, 0, 0, 2);
    OrientationProj(tri);
    for (float r : {tri->Rot.x, tri->Rot.y, tri->Rot.z}) EXPECT_TRUE(std::isfinite(r));
    destroy(tri);
}

TEST(Orientation, MappingIslands)
{
    // Two patches meeting along a seam by position, each its own mapping island.
    CObject3D* o = patch(0, 0, 0, 5);
    CObject3D* right = patch(0, 0, 0, 5);
    for (int i = 0; i < right->nVertices; i++) {
        right->Vertices[i].Stok.x += 4;
        right->Vertices[i].Map.x += 5;
    }
    o->Add(right);
    destroy(right);
    const int half = o->nFaces / 2;
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = 0;
    EXPECT_EQ(MappingCoordClosed(o), o->nFaces);
    for (int i = 0; i < o->nFaces; i++) {
        EXPECT_EQ(o->Faces[i].tag2, 0);
        EXPECT_EQ(o->Faces[i].tag, 0);
    }
    o->Faces[3].tag2 = 1;
    MappingCoordClosed(o);
    for (int i = 0; i < o->nFaces; i++) EXPECT_EQ(o->Faces[i].tag2, i < half ? 1 : 0) << i;
    destroy(o);
}
