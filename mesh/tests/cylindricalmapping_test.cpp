#include "mesh/object3d.h"
#include "mesh_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

TEST(CylindricalMapping, AnglesAndSeam)
{
    // One face per point triple; u of each corner by its direction.
    CObject3D* o = fixtures::make({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
                                  {{0, 1, 2}, {3, 4, 5}});
    o->CylindricalMapping();
    EXPECT_NEAR(o->Vertices[0].Map.x, 0.0f, 1e-6);
    EXPECT_NEAR(o->Vertices[1].Map.x, 0.25f, 1e-6);
    EXPECT_NEAR(o->Vertices[2].Map.x, 0.75f, 1e-6);  // on the axis
    EXPECT_NEAR(o->Vertices[3].Map.x, 0.5f, 1e-6);
    EXPECT_NEAR(o->Vertices[4].Map.x, 0.75f, 1e-6);
    EXPECT_NEAR(o->Vertices[2].Map.y, 1.0f, 1e-6);
    EXPECT_NEAR(o->Vertices[5].Map.y, 0.0f, 1e-6);
    EXPECT_EQ(o->Faces[0].tag, 0);
    o->Free();
    delete o;

    // Corners at u 0.95, 0.97 and 0.02: the last one moves to 1.02.
    auto at = [](float u) {
        float a = u * 6.28318548f;
        return std::make_pair(std::sin(a), std::cos(a));
    };
    auto p = at(0.95f), q = at(0.97f), r = at(0.02f);
    o = fixtures::make({{p.first, 0, p.second}, {q.first, 1, q.second}, {r.first, 0, r.second}}, {{0, 1, 2}});
    o->CylindricalMapping();
    EXPECT_NEAR(o->Vertices[2].Map.x, 1.02f, 1e-5);
    EXPECT_NEAR(o->Vertices[0].Map.x, 0.95f, 1e-5);
    o->Free();
    delete o;
}

TEST(CylindricalMapping, SphericalPolesAndOrthoAxis)
{
    CObject3D* o = fixtures::make({{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 0}}, {{0, 1, 2}, {1, 2, 3}});
    o->SphericalMapping();
    EXPECT_NEAR(o->Vertices[0].Map.y, 1.0f, 1e-6);
    EXPECT_NEAR(o->Vertices[1].Map.y, 0.0f, 1e-6);
    EXPECT_NEAR(o->Vertices[2].Map.y, 0.5f, 1e-6);
    EXPECT_TRUE(std::isfinite(o->Vertices[3].Map.y));
    o->Free();
    delete o;

    CObject3D b;
    b.Cube(1, 1, 4);  // longest along z: wrapped around z, v along z
    b.CylindricalMappingOrtho();
    for (int i = 0; i < b.nVertices; i++) EXPECT_NEAR(b.Vertices[i].Map.y, b.Vertices[i].Stok.z / 4 + 0.5f, 1e-6);
    b.Free();

    CObject3D f;  // a flat object: no v range, no division by zero
    f.FlatGrid(1, 1, 2);
    f.CylindricalMapping();
    for (int i = 0; i < f.nVertices; i++) EXPECT_EQ(f.Vertices[i].Map.y, 0.0f);
    f.Free();
}

TEST(CylindricalMapping, CenteredKeepsThePlace)
{
    CObject3D c;
    c.Cylindre2(2, 1, 8);
    for (int i = 0; i < c.nVertices; i++) c.Vertices[i].Stok.x += 10;
    c.CylindricalMappingCenter();
    EXPECT_NEAR(c.Vertices[0].Stok.x, 11.0f, 1e-5);
    // Wrapped about the vertical line through the mean: the side quad's u spans 1/8.
    float du = c.Vertices[1].Map.x - c.Vertices[0].Map.x;
    EXPECT_NEAR(std::fabs(du), 0.125f, 1e-4);
    c.Free();
}
