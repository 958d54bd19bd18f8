/*
 * Checks the four planar mapping methods by the u and v they write to the vertices. A lone
 * triangle pins exact values, a rectangle shows scaling and face selection through tag2, and cubes
 * cover closed and multi-plane meshes. Mapping overwrites the mesh, so each case builds a new one.
 */
#include "mesh/object3d.h"
#include "mesh_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

CObject3D* lone()
{
    return fixtures::make({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}});
}

// n may exceed neither the vertex count nor the rows of m.
void expectMaps(CObject3D* o, const float m[][2], int n)
{
    for (int i = 0; i < n; i++) {
        EXPECT_NEAR(o->Vertices[i].Map.x, m[i][0], 1e-6) << "vertex " << i;
        EXPECT_NEAR(o->Vertices[i].Map.y, m[i][1], 1e-6) << "vertex " << i;
    }
}

}  // namespace

TEST(PlanarMapping, LoneTriangle)
{
    // Here u = 1 - y and v = 1 - x: the corner (0, 1, 0) goes to (0, 1). The radial variants keep
    // u but take v = x, which sends it to (0, 0).
    const float flipped[3][2] = {{1, 1}, {0, 1}, {1, 0}};
    const float radial[3][2] = {{1, 0}, {0, 0}, {1, 1}};
    struct Case {
        void (CObject3D::*run)();
        const float (*expect)[2];
    } cases[] = {{&CObject3D::PlanarMapping, flipped},
                 {&CObject3D::PlanarMappingClose, flipped},
                 {&CObject3D::PlanarMappingRadial, radial},
                 {&CObject3D::PlanarMappingCloseRadial, radial}};
    for (auto& c : cases) {
        CObject3D* o = lone();
        (o->*c.run)();
        expectMaps(o, c.expect, 3);
        EXPECT_EQ(o->Faces[0].tag2, 0);
        o->Free();
        delete o;
    }
}

TEST(PlanarMapping, RectangleFillsTheSquareAndSelection)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}, {9, 9, 9}, {9, 8, 9}, {8, 9, 9}},
                                  {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}});
    // A marker value: it survives only if the third face, left out of the selection, is skipped.
    o->Vertices[4].Map.Init(0.25f, 0.25f);
    // Any non-zero tag2 selects a face; 5 and 2 both come back as 1.
    o->Faces[0].tag2 = 5;
    o->Faces[1].tag2 = 2;
    o->PlanarMapping();
    float umin = 1e9f, umax = -1e9f, vmin = 1e9f, vmax = -1e9f;
    for (int i = 0; i < 4; i++) {
        umin = std::min(umin, o->Vertices[i].Map.x);
        umax = std::max(umax, o->Vertices[i].Map.x);
        vmin = std::min(vmin, o->Vertices[i].Map.y);
        vmax = std::max(vmax, o->Vertices[i].Map.y);
    }
    // The rectangle is 4 by 1, so u and v need separate scales; one common scale would leave v
    // spanning only 0.25.
    EXPECT_NEAR(umin, 0.0f, 1e-6);
    EXPECT_NEAR(umax, 1.0f, 1e-6);
    EXPECT_NEAR(vmin, 0.0f, 1e-6);
    EXPECT_NEAR(vmax, 1.0f, 1e-6);
    EXPECT_EQ(o->Vertices[4].Map.x, 0.25f);  // the unselected face is not mapped
    EXPECT_EQ(o->Faces[0].tag2, 1);
    EXPECT_EQ(o->Faces[1].tag2, 1);
    EXPECT_EQ(o->Faces[2].tag2, 0);
    o->Free();
    delete o;
}

TEST(PlanarMapping, ClosedBoxIsNotMappedButFlipped)
{
    CObject3D c;
    c.Cube(1, 1, 1);
    // One flip turns v = 0.25 into 1 - 0.25 = 0.75, and a second would restore 0.25. These values
    // are exact in binary, so the test can compare for equality.
    for (int i = 0; i < c.nVertices; i++) c.Vertices[i].Map.Init(0.5f, 0.25f);
    c.PlanarMappingClose();
    for (int i = 0; i < c.nVertices; i++) EXPECT_EQ(c.Vertices[i].Map.y, 0.75f);
    c.Free();

    CObject3D b;
    b.Cube(1, 1, 1);
    b.PlanarMapping();  // six planar groups, each with its own square
    for (int i = 0; i < b.nVertices; i++) {
        EXPECT_GE(b.Vertices[i].Map.x, -1e-6f);
        EXPECT_LE(b.Vertices[i].Map.x, 1.0f + 1e-6f);
    }
    b.Free();
}
