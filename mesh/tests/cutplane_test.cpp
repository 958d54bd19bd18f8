#include "mesh/cutplane.h"

#include <gtest/gtest.h>

#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"

namespace {

// One triangle along x at x = -1, 1, 1 (plane x = 0) with colours and mapping to interpolate.
CObject3D* triangle(float x0, float x1, float x2)
{
    CObject3D* o = fixtures::make({{x0, 0, 0}, {x1, 2, 0}, {x2, 0, 2}}, {{0, 1, 2}});
    for (int i = 0; i < 3; i++) {
        o->Vertices[i].SetDiffuse((float)i, 0, 0, 1);
        o->Vertices[i].Norm.Init(0, 1, 0);
    }
    o->Faces[0].mp0.Init(0, 0);
    o->Faces[0].mp1.Init(1, 0);
    o->Faces[0].mp2.Init(0, 1);
    o->Faces[0].nT = 5;
    o->Faces[0].tag = 9;
    return o;
}

}  // namespace

TEST(CutPlane, LoneKeptCorner)
{
    CObject3D* src = triangle(-1, 1, 1);
    CObject3D r = CutPlane(*src, 1, 0, 0, 0);
    ASSERT_EQ(r.nVertices, 3);
    ASSERT_EQ(r.nFaces, 1);
    shapecheck::checkValid(&r);
    const CFace& f = r.Faces[0];
    EXPECT_EQ(r.Vertices[f.v0].Stok.x, -1.0f);
    EXPECT_FLOAT_EQ(r.Vertices[f.v1].Stok.y, 1.0f);  // middle of V0-V1
    EXPECT_FLOAT_EQ(r.Vertices[f.v2].Stok.z, 1.0f);  // middle of V0-V2
    EXPECT_FLOAT_EQ(r.Vertices[f.v1].Diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(f.mp1.x, 0.5f);
    EXPECT_FLOAT_EQ(f.mp2.y, 0.5f);
    EXPECT_EQ(f.nT, 5);
    EXPECT_EQ(f.tag, 9);
    r.Free();
    fixtures::destroy(src);
}

TEST(CutPlane, LoneCutCornerGivesTwoFaces)
{
    CObject3D* src = triangle(1, -1, -1);
    CObject3D r = CutPlane(*src, 1, 0, 0, 0);
    ASSERT_EQ(r.nVertices, 4);
    ASSERT_EQ(r.nFaces, 2);
    shapecheck::checkValid(&r);
    // (V2, N2, V1) and (V1, N2, N1): kept vertices first in source order, then N1, N2.
    EXPECT_EQ(r.Faces[0].v0, 1);
    EXPECT_EQ(r.Faces[0].v1, 3);
    EXPECT_EQ(r.Faces[0].v2, 0);
    EXPECT_EQ(r.Faces[1].v0, 0);
    EXPECT_EQ(r.Faces[1].v1, 3);
    EXPECT_EQ(r.Faces[1].v2, 2);
    // Winding is kept: the normals point the same way as the source face's.
    CVector n0 = shapecheck::normalOf(src, src->Faces[0]);
    for (int j = 0; j < 2; j++) {
        CVector n = shapecheck::normalOf(&r, r.Faces[j]);
        EXPECT_GT(n.x * n0.x + n.y * n0.y + n.z * n0.z, 0.0f);
    }
    r.Free();
    fixtures::destroy(src);
}

TEST(CutPlane, WholeFacesKeptOrDropped)
{
    struct Case {
        float x0, x1, x2;
        int nv, nf;
    } cases[] = {
        {1, 2, 3, 0, 0},         // all on the positive side
        {-1, -2, -3, 3, 1},      // all kept
        {0, 0, 0, 3, 1},         // lying in the plane
        {0, 1, 1, 0, 0},         // one corner on the plane, the rest cut away
        {-1, 1e-6f, 1e-6f, 3, 1}, // the two cut corners within tolerance: kept whole
        {1, -1e-6f, 0, 0, 0},    // the two kept corners within tolerance: dropped
    };
    for (const Case& c : cases) {
        CObject3D* src = triangle(c.x0, c.x1, c.x2);
        CObject3D r = CutPlane(*src, 1, 0, 0, 0);
        EXPECT_EQ(r.nVertices, c.nv) << c.x0 << " " << c.x1 << " " << c.x2;
        EXPECT_EQ(r.nFaces, c.nf) << c.x0 << " " << c.x1 << " " << c.x2;
        shapecheck::checkValid(&r, false);
        r.Free();
        fixtures::destroy(src);
    }
}

TEST(CutPlane, CubeHalfKeepsArea)
{
    CObject3D* src = fixtures::cube();
    CObject3D r = CutPlane(*src, 1, 0, 0, -0.5f);
    shapecheck::checkValid(&r);
    for (int i = 0; i < r.nVertices; i++) EXPECT_LE(r.Vertices[i].Stok.x, 0.5f + 1e-6f);
    // Half the cube's surface without the cut side: 1 (x = 0 side) + 4 halves.
    EXPECT_NEAR(shapecheck::area(&r), 3.0f, 1e-5);
    r.Free();
    fixtures::destroy(src);
}

TEST(PortionCarree, UnitSquareOfLargePlane)
{
    CObject3D* src = fixtures::make({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, {{0, 1, 2}, {0, 2, 3}});
    src->Faces[0].mp0.Init(1, 1);
    src->Faces[0].mp1.Init(1, 1);
    src->Faces[0].mp2.Init(1, 1);
    src->Faces[1].mp0.Init(1, 1);
    src->Faces[1].mp1.Init(1, 1);
    src->Faces[1].mp2.Init(1, 1);
    CObject3D r = src->PortionCarree(0, 0, 1, 1, 3, 0.5f, 0.5f);
    // A corner exactly on a cutting plane leaves a face without area beside the kept ones.
    shapecheck::checkValid(&r, false);
    EXPECT_NEAR(shapecheck::area(&r), 1.0f, 1e-5);
    for (int i = 0; i < r.nVertices; i++) {
        EXPECT_GE(r.Vertices[i].Stok.x, -1e-6f);
        EXPECT_LE(r.Vertices[i].Stok.x, 1 + 1e-6f);
        EXPECT_GE(r.Vertices[i].Stok.y, -1e-6f);
        EXPECT_LE(r.Vertices[i].Stok.y, 1 + 1e-6f);
    }
    for (int j = 0; j < r.nFaces; j++) {
        EXPECT_EQ(r.Faces[j].nT, 3);
        EXPECT_FLOAT_EQ(r.Faces[j].mp0.x, 0.5f);
        EXPECT_FLOAT_EQ(r.Faces[j].mp2.y, 0.5f);
    }
    EXPECT_EQ(src->nFaces, 2);  // the source is not changed
    r.Free();
    fixtures::destroy(src);
}
