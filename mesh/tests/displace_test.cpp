/*
 * Runs the displacing subdivision methods on small meshes and compares the resulting positions
 * with values worked out by hand. Each subdivision returns a new object that the test must release
 * apart from its source. The checks rely on the result's vertex order: source vertices first, edge
 * midpoints after them, so a loop starting at the source's vertex count sees only the new ones.
 */
#include "mesh/object3d.h"
#include "mesh_fixtures.h"
#include "refinecheck.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// For meshes on the heap; those declared as locals call Free alone.
void release(CObject3D* o)
{
    o->Free();
    delete o;
}

}  // namespace

// Positions are compared exactly, without tolerance: a zero amount must not change even the last
// bit.
TEST(Displace, ZeroIsPlainSubdivision)
{
    CObject3D s;
    s.Sphere(1, 6);
    CObject3D* a = s.TesselateInf2(0.0f);
    CObject3D* b = s.Tesselate2();
    ASSERT_EQ(a->nVertices, b->nVertices);
    ASSERT_EQ(a->nFaces, b->nFaces);
    for (int i = 0; i < a->nVertices; i++) {
        EXPECT_EQ(a->Vertices[i].Stok.x, b->Vertices[i].Stok.x);
        EXPECT_EQ(a->Vertices[i].Stok.z, b->Vertices[i].Stok.z);
    }
    for (int i = 0; i < a->nFaces; i++) EXPECT_EQ(a->Faces[i].tag, 0);
    release(a);
    release(b);
    s.Free();
}

TEST(Displace, SeamCopiesMoveAlikeSoTheCubeStaysClosed)
{
    CObject3D c;
    c.Cube2(2, 2, 2);
    c.CalculateNormals2(-1);  // corners smoothed across their three copies
    CObject3D* r = c.TesselateInf2(-0.5f);
    EXPECT_EQ(refinecheck::invalid(*r), "");
    EXPECT_TRUE(refinecheck::closed(*r));
    // Outward normals and x < 0: midpoints move outwards, beyond the flat faces.
    float ext = 0;
    for (int i = 24; i < r->nVertices; i++) ext = std::fmax(ext, std::fabs(r->Vertices[i].Stok.x));
    EXPECT_GT(ext, 1.0f);
    // Source tags: 1 on vertices that are their own representative, 0 on later copies.
    EXPECT_EQ(c.Vertices[0].tag, 1);
    int zeros = 0;
    for (int i = 0; i < 24; i++) zeros += c.Vertices[i].tag == 0;
    // Eight corners with three copies each: 24 - 8 = 16 later copies.
    EXPECT_EQ(zeros, 16);
    release(r);
    c.Free();
}

TEST(Displace, SelectedKeepsBordersStraight)
{
    CObject3D g;
    g.FlatGrid(2, 2, 2);
    for (int i = 0; i < g.nVertices; i++) g.Vertices[i].Norm.Init(0, 1, 0);
    g.Faces[0].tag = 1;
    CObject3D* r = g.TesselateInfSelected2(1.0f);
    // The selected face becomes four and its seven neighbours stay whole. A pushed midpoint on
    // their common border would therefore open a gap.
    EXPECT_EQ(r->nFaces, 4 + 7);
    EXPECT_EQ(r->nVertices, 9 + 3);
    for (int i = 9; i < 12; i++) EXPECT_EQ(r->Vertices[i].Stok.y, 0.0f);  // one selected face: no push
    release(r);

    g.Faces[1].tag = 1;  // two adjacent faces: only their shared diagonal moves
    r = g.TesselateInfSelected2(1.0f);
    int moved = 0;
    for (int i = 9; i < r->nVertices; i++) moved += r->Vertices[i].Stok.y != 0.0f;
    // Counting one also shows that both faces use the same midpoint vertex on the diagonal.
    EXPECT_EQ(moved, 1);
    // No two grid points coincide, so each is its own representative.
    for (int i = 0; i < g.nVertices; i++) EXPECT_EQ(g.Vertices[i].tag, 1);
    release(r);

    for (int i = 0; i < g.nFaces; i++) g.Faces[i].tag = 0;
    r = g.TesselateInfSelected2(1.0f);
    EXPECT_EQ(r->nFaces, g.nFaces);
    EXPECT_EQ(r->nVertices, g.nVertices);
    release(r);
    g.Free();
}

TEST(Displace, KeysUseTheBaseEdgeLength)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
    for (int i = 0; i < 3; i++) o->Vertices[i].Norm.Init(0, 0, 1);
    o->nKeys = 1;
    // Six floats per vertex: position, then normal.
    o->Keys[0] = new float[3 * 6];
    for (int i = 0; i < 3; i++) {
        float* r = o->Keys[0] + i * 6;
        r[0] = o->Vertices[i].Stok.x * 2;  // the key is twice as large
        r[1] = o->Vertices[i].Stok.y * 2;
        r[2] = 0;
        r[3] = 0;
        r[4] = 0;
        r[5] = 1;
    }
    CObject3D* r = o->TesselateInf2(1.0f);
    ASSERT_EQ(r->nKeys, 1);
    // Edge 0-1: base length 2, so the key midpoint (2, 0, 0) moves by 2 against its normal.
    EXPECT_EQ(r->Keys[0][3 * 6 + 0], 2.0f);
    // The key's own edge is 4 long and would give -4.
    EXPECT_EQ(r->Keys[0][3 * 6 + 2], -2.0f);
    EXPECT_EQ(r->Vertices[3].Stok.z, -2.0f);
    release(r);
    release(o);
}

TEST(Displace, SphereDerivationAndDisplacement)
{
    CObject3D s;
    s.Sphere(1, 8);
    CObject3D* r = s.SphereDerivate2();
    for (int i = 0; i < s.nVertices; i++) EXPECT_NEAR(r->Vertices[i].Stok.Norme(), 2.0f, 2e-3);  // smoothed normals are nearly radial
    // The middle of a chord lies inside the unit sphere.
    for (int i = s.nVertices; i < r->nVertices; i++) EXPECT_LT(r->Vertices[i].Stok.Norme(), 1.0f);
    release(r);
    s.Free();

    CObject3D* o = fixtures::make({{0, 0, 0}}, {});
    o->Vertices[0].Norm.Init(0, 2, 0);
    o->Displace(1.0f);
    // The normal has length 2 but the move is 1: only its direction counts, and it is stored back
    // unscaled.
    EXPECT_EQ(o->Vertices[0].Stok.y, 1.0f);
    EXPECT_EQ(o->Vertices[0].Norm.y, 2.0f);
    release(o);
}
