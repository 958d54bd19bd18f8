#include "mesh/object3d.h"
#include "mesh_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using fixtures::V;

}  // namespace

TEST(BoxMapping, FixedTypes)
{
    CObject3D c;
    c.CubeWorld(0, 0, 0, 2, 4, 8);
    c.MappingBoundsFixed(0);
    for (int i = 0; i < c.nVertices; i++) {
        EXPECT_EQ(c.Vertices[i].Map.x, c.Vertices[i].Stok.x / 2);
        EXPECT_EQ(c.Vertices[i].Map.y, c.Vertices[i].Stok.z / 8);
    }
    c.MappingBoundsFixed(2);
    EXPECT_EQ(c.Vertices[0].Map.y, 1.0f);  // corner 0 at y max
    c.Vertices[0].Map.Init(7, 7);
    c.MappingBoundsFixed(3);
    EXPECT_EQ(c.Vertices[0].Map.x, 7.0f);
    EXPECT_EQ(c.Faces[0].tag, 1);  // the selection stays
    c.Free();
}

TEST(BoxMapping, ByNormalAndTwoSided)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {2, 0, 0}, {0, 0, 4}}, {{0, 1, 2}});
    o->Vertices[0].Norm.Init(0, 1, 0);
    o->Vertices[1].Norm.Init(0, 1, 0);
    o->Vertices[2].Norm.Init(0.5f, 0.5f, 0.5f);  // no largest component: x decides
    o->PlanarMappingBound();
    EXPECT_EQ(o->Vertices[1].Map.x, 0.0f);  // (z', x')
    EXPECT_EQ(o->Vertices[1].Map.y, 1.0f);
    EXPECT_EQ(o->Vertices[2].Map.x, 1.0f);  // (z', y')
    EXPECT_EQ(o->Faces[0].tag, 0);
    o->Free();
    delete o;

    // A plate in the x-z plane: faces up in the left half, the others in the right half.
    CObject3D p;
    p.Cube(2, 0.1f, 2);
    p.Faces[0].tag2 = 1;
    p.PlanarMappingBound2();
    for (int i = 0; i < p.nFaces; i++) EXPECT_EQ(p.Faces[i].tag2, 0);
    p.Free();
}

TEST(BoxMapping, GivenBoxAndOrientedBox)
{
    CObject3D c;
    c.CubeWorld(0, 0, 0, 1, 1, 1);
    for (int i = 0; i < c.nVertices; i++) c.Vertices[i].Calc = c.Vertices[i].Stok;
    c.PlanarMappingBoundXYZ(V(0, 0, 0), V(1, 1, 1));  // cubic: (x', z')
    for (int i = 0; i < c.nVertices; i++) {
        EXPECT_EQ(c.Vertices[i].Map.x, c.Vertices[i].Stok.x);
        EXPECT_EQ(c.Vertices[i].Map.y, c.Vertices[i].Stok.z);
    }
    c.PlanarMappingBoundXYZ(V(0, 0, 0), V(1, 0.5f, 1));  // thinnest along y: (x', 1 - z')
    EXPECT_EQ(c.Vertices[0].Map.y, 0.0f);                 // corner 0 at z = 1
    c.PlanarMappingBoundXYZ(V(0, 0, 0), V(1, 1, 0));      // zero extent along z: no division
    for (int i = 0; i < c.nVertices; i++) EXPECT_TRUE(std::isfinite(c.Vertices[i].Map.x));
    c.Free();

    CObject3D g;
    g.FlatGrid(4, 2, 2);
    for (int i = 0; i < g.nFaces; i++) g.Faces[i].tag2 = 1;
    g.PlanarMappingBoundOrtho();
    for (int i = 0; i < g.nVertices; i++) {
        EXPECT_GE(g.Vertices[i].Map.x, -1e-5f);
        EXPECT_LE(g.Vertices[i].Map.x, 1.0f + 1e-5f);
        EXPECT_EQ(g.Vertices[i].tag, 0);
    }
    // Selection values other than 1 fit and map nothing.
    for (int i = 0; i < g.nVertices; i++) g.Vertices[i].Map.Init(5, 5);
    for (int i = 0; i < g.nFaces; i++) g.Faces[i].tag2 = 2;
    g.PlanarMappingBoundOrtho();
    EXPECT_EQ(g.Vertices[0].Map.x, 5.0f);
    g.Free();
}
