#include "mesh/object3d.h"
#include "mesh_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(LightmapCharts, OneTriangleFrameAndCoordinates)
{
    const float r = std::sqrt(0.5f);
    for (int mode : {1, 0}) {
        CObject3D* o = fixtures::make({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}});
        CVector* F = o->CalculateLightmapCoordinates(mode);
        EXPECT_EQ(o->Faces[0].tag, 1);
        const int K = mode ? 6 : 4;
        EXPECT_NEAR(F[K + 0].x, 1.0f, 1e-6);  // O
        EXPECT_NEAR(F[K + 0].y, 0.0f, 1e-6);
        EXPECT_NEAR(F[K + 1].x, 0.0f, 1e-5);  // O + W U, U = (-r, r, 0), W = sqrt 2
        EXPECT_NEAR(F[K + 1].y, 1.0f, 1e-5);
        EXPECT_NEAR(F[K + 2].x, 0.5f, 1e-5);  // O + H V, V = (-r, -r, 0), H = r
        EXPECT_NEAR(F[K + 2].y, -0.5f, 1e-5);
        EXPECT_NEAR(F[K + 3].z, 1.0f, 1e-6);
        (void)r;
        const float expect1[3][2] = {{0.5f, 1}, {1, 0}, {0, 0}};
        const float expect0[3][2] = {{0.5f, 0.96875f}, {0.96875f, 0.03125f}, {0.03125f, 0.03125f}};
        for (int i = 0; i < 3; i++) {
            const float* e = mode ? expect1[i] : expect0[i];
            EXPECT_NEAR(o->Vertices[i].Map2.x, e[0], 1e-5) << mode << " vertex " << i;
            EXPECT_NEAR(o->Vertices[i].Map2.y, e[1], 1e-5) << mode << " vertex " << i;
        }
        delete[] F;
        o->Free();
        delete o;
    }
}

TEST(LightmapCharts, CubeSquareAndTouchingSquares)
{
    CObject3D c;
    c.Cube(2, 2, 2);
    CVector* F = c.CalculateLightmapCoordinates(1);
    int G = 0;
    for (int i = 0; i < c.nFaces; i++) G = std::max(G, c.Faces[i].tag);
    EXPECT_EQ(G, 6);
    EXPECT_EQ(c.Faces[0].tag, 1);
    EXPECT_EQ(c.Faces[1].tag, 1);
    EXPECT_EQ(c.Faces[2].tag, 2);
    for (int i = 0; i < c.nVertices; i++) {
        EXPECT_GE(c.Vertices[i].Map2.x, -1e-5f);
        EXPECT_LE(c.Vertices[i].Map2.x, 1.0f + 1e-5f);
    }
    delete[] F;
    F = c.CalculateLightmapCoordinatesAvg(1);
    G = 0;
    for (int i = 0; i < c.nFaces; i++) G = std::max(G, c.Faces[i].tag);
    EXPECT_EQ(G, 6);  // a right angle is beyond the smooth bound
    delete[] F;
    c.Free();

    // Two squares meeting only at vertex 2: two charts.
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}},
                                  {{0, 2, 1}, {0, 3, 2}, {2, 5, 4}, {2, 6, 5}});
    F = o->CalculateLightmapCoordinates(1);
    EXPECT_EQ(o->Faces[3].tag, 2);
    delete[] F;
    o->Free();
    delete o;

    CObject3D e;
    F = e.CalculateLightmapCoordinates();
    ASSERT_NE(F, nullptr);
    delete[] F;
}

TEST(LightmapCharts, SmoothSphereIsFewCharts)
{
    CObject3D s;
    s.Sphere(1, 12);
    CVector* F = s.CalculateLightmapCoordinatesAvg(1);
    int G = 0;
    for (int i = 0; i < s.nFaces; i++) G = std::max(G, s.Faces[i].tag);
    EXPECT_LT(G, s.nFaces / 4);
    for (int i = 0; i < s.nVertices; i++) {
        EXPECT_TRUE(std::isfinite(s.Vertices[i].Map2.x));
        EXPECT_TRUE(std::isfinite(s.Vertices[i].Map2.y));
    }
    delete[] F;
    s.Free();
}
