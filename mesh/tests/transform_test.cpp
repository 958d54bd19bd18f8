/*
 * Exercises placing, flipping, joining and extending meshes, on a unit quad and a right triangle
 * small enough to work out by hand. Each test builds its own objects, calls one family of
 * operations and reads back indices, corner pointers, positions and normals. The calls within a
 * test build on each other, so later counts and indices depend on the earlier ones. Several tests
 * also pass input that must be refused and check that the mesh stays as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "mesh/tests/mesh_fixtures.h"

namespace {

void expectVec(const CVector& v, float x, float y, float z, float eps = 1e-5f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// Both faces share the diagonal 0-2, so vertices 1 and 3 each belong to one face only.
CObject3D* quad()  // 4 vertices, 2 faces
{
    return fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
}

// dx shifts the triangle along x, so that appended vertices can be told from those already there.
CObject3D* triangle(float dx = 0)
{
    return fixtures::make({{dx, 0, 0}, {dx + 1, 0, 0}, {dx, 1, 0}}, {{0, 1, 2}});
}

// The placement goes to Calc and NormCalc while Stok keeps the local position. A translation moves
// points but not normals. The face normal follows (C-A)x(B-A): (0,1,0)x(1,0,0) = (0,0,-1).
TEST(Transform, CalculateTranslatesWorldSlotsOnly)
{
    CObject3D* o = triangle();
    o->CalculateNormals(-1);
    o->Coo.Init(1, 2, 3);
    o->Calculate();
    for (int i = 0; i < 3; i++) {
        const CVertex& v = o->Vertices[i];
        expectVec(v.Calc, v.Stok.x + 1, v.Stok.y + 2, v.Stok.z + 3);
        expectVec(v.NormCalc, v.Norm.x, v.Norm.y, v.Norm.z);
    }
    expectVec(o->Vertices[1].Stok, 1, 0, 0);
    expectVec(o->Faces[0].NormCalc, 0, 0, -1);
    fixtures::destroy(o);
}

// A large object's placement runs on the shared loops: every vertex and face gets what the
// single-threaded passes give it, bit for bit.
TEST(Transform, CalculateOfALargeObjectIsThePassesOverEveryItem)
{
    CObject3D* o = new CObject3D;
    o->Sphere(3, 300);  // 89,700 vertices, 179,400 faces: several parts each
    o->Coo.Init(1.5f, -2, 0.25f);
    o->Rot.Init(10, 20, 30);
    o->Calculate();
    CObject3D* r = o->Duplicate2();
    // The matrix comes from o, so both objects are computed from the same placement, and the two
    // passes overwrite the world slots of the copy over the full range.
    CMatrix M = PlacementMatrix(o);
    r->CalculateVertices(M, M, 0, r->nVertices);
    r->CalculateFaces(M, 0, r->nFaces);
    for (int i = 0; i < o->nVertices; i++) {
        // Comparing bytes makes a difference in the last bit fail, which a tolerance would hide.
        // ASSERT stops at the first differing item instead of reporting thousands.
        ASSERT_EQ(std::memcmp(&o->Vertices[i].Calc, &r->Vertices[i].Calc, sizeof(CVector)), 0) << i;
        ASSERT_EQ(std::memcmp(&o->Vertices[i].NormCalc, &r->Vertices[i].NormCalc, sizeof(CVector)), 0) << i;
    }
    for (int f = 0; f < o->nFaces; f++)
        ASSERT_EQ(std::memcmp(&o->Faces[f].NormCalc, &r->Faces[f].NormCalc, sizeof(CVector)), 0) << f;
    fixtures::destroy(o);
    fixtures::destroy(r);
}

TEST(Transform, SetBakesPlacementAndRefusesNaN)
{
    CObject3D* o = triangle();
    o->CalculateNormals(-1);
    o->Modified = 0;
    o->Coo.Init(std::nanf(""), 0, 0);
    o->Set();
    // Modified is raised even though the NaN placement leaves the positions alone, so the flag
    // does not prove that a vertex moved.
    EXPECT_EQ(o->Modified, 1);
    expectVec(o->Vertices[1].Stok, 1, 0, 0);

    o->Coo.Init(0, 0, 5);
    o->Rot.Init(0, 0, 0);
    o->Set();
    expectVec(o->Vertices[1].Stok, 1, 0, 5);
    expectVec(o->Coo, 0, 0, 5);  // the caller resets the placement
    fixtures::destroy(o);
}

TEST(Transform, InverseOrientation)
{
    CObject3D* o = quad();
    o->CalculateNormals(-1);
    // Copied by value, because the calls below change the normals in place.
    CVector fn = o->Faces[0].Norm, vn = o->Vertices[0].Norm;
    // With a face number only the winding of that face turns: v1 and v2 swap, and the corner
    // pointers must follow, but the stored normal stays. Without a number every winding turns and
    // the normals of faces and vertices are negated too. Either form undoes itself when called
    // twice.
    o->InverseOrientation(0);
    EXPECT_EQ(o->Faces[0].v1, 2);
    EXPECT_EQ(o->Faces[0].v2, 1);
    EXPECT_EQ(o->Faces[0].p1, &o->Vertices[2]);
    expectVec(o->Faces[0].Norm, fn.x, fn.y, fn.z);
    o->InverseOrientation(0);
    o->InverseOrientation();
    expectVec(o->Faces[0].Norm, -fn.x, -fn.y, -fn.z);
    expectVec(o->Vertices[0].Norm, -vn.x, -vn.y, -vn.z);
    o->InverseOrientation();
    EXPECT_EQ(o->Faces[0].v1, 1);
    EXPECT_EQ(o->Faces[0].v2, 2);
    expectVec(o->Faces[0].Norm, fn.x, fn.y, fn.z);
    fixtures::destroy(o);
}

TEST(Transform, CarreiWritesTheQuadAndRefusesMissingFaces)
{
    CObject3D* o = quad();
    // The first argument is the first of two consecutive faces. Corners 0, 1, 2, 3 become (3, 2,
    // 1) and (3, 1, 0).
    o->Carrei(0, 0, 1, 2, 3);
    EXPECT_EQ(o->Faces[0].v0, 3);
    EXPECT_EQ(o->Faces[0].v1, 2);
    EXPECT_EQ(o->Faces[0].v2, 1);
    EXPECT_EQ(o->Faces[1].v0, 3);
    EXPECT_EQ(o->Faces[1].v1, 1);
    EXPECT_EQ(o->Faces[1].v2, 0);
    EXPECT_EQ(o->Faces[1].mp2.y, 1.0f);
    o->Carrei(1, 0, 1, 2, 3);  // face 2 does not exist
    // A partial write would have put (3, 2, 1) into face 1, making v2 equal 1; the 0 shows that
    // neither face was touched.
    EXPECT_EQ(o->Faces[1].v2, 0);
    fixtures::destroy(o);
}

TEST(Transform, AddAndAddFirst)
{
    struct Case {
        bool first;
        int appendedAt;
    } cases[] = {{false, 2}, {true, 0}};
    for (const Case& c : cases) {
        CObject3D* o = quad();
        CObject3D* t = triangle(5);
        if (c.first) o->AddFirst(t);
        else o->Add(t);
        ASSERT_EQ(o->nVertices, 7);
        ASSERT_EQ(o->nFaces, 3);
        // Only the place of the new face differs between the two calls. The vertices go to the end
        // in both, so the triangle's indices 0 to 2 are raised by the 4 vertices of the quad.
        EXPECT_EQ(o->Faces[c.appendedAt].v0, 4);
        EXPECT_EQ(o->Faces[c.appendedAt].v2, 6);
        // The corner pointers must point into the vertex array of the joined object, not into that
        // of t.
        EXPECT_EQ(o->Faces[c.appendedAt].p2, &o->Vertices[6]);
        expectVec(o->Vertices[4].Stok, 5, 0, 0);
        EXPECT_EQ(o->Modified, 1);
        o->Add(nullptr);
        EXPECT_EQ(o->nFaces, 3);
        fixtures::destroy(t);
        fixtures::destroy(o);
    }
}

TEST(Transform, AppendingFollowsMorphKeys)
{
    CObject3D* o = triangle();
    CObject3D* k = triangle(0.5f);
    o->AddAsKey(k);
    // The first call leaves two keys, with the shape of k in Keys[1]; the next call adds just one.
    ASSERT_EQ(o->nKeys, 2);
    o->AddAsKey(k);
    EXPECT_EQ(o->nKeys, 3);
    CObject3D* t = triangle(5);
    o->Add(t);
    ASSERT_EQ(o->nVertices, 6);
    // the appended vertices enter every key at their own position
    EXPECT_EQ(o->Keys[1][6 * 4 + 0], 6.0f);
    // A key holds 6 floats per vertex, starting with x, y, z. Vertex 1 of k stands at 0.5 + 1 =
    // 1.5, and appending t must not disturb it.
    EXPECT_EQ(o->Keys[1][6 * 1 + 0], 1.5f);
    CVector A = {0, 0, 9}, B = {1, 0, 9}, C = {0, 1, 9};
    o->AddTriV(A, B, C);
    EXPECT_EQ(o->nVertices, 9);
    // Vertex 8 is C, and offset 2 is its z.
    EXPECT_EQ(o->Keys[2][6 * 8 + 2], 9.0f);
    // a key object with too few vertices is refused
    CObject3D* small = fixtures::make({{0, 0, 0}}, {});
    o->AddAsKey(small);
    EXPECT_EQ(o->nKeys, 3);
    fixtures::destroy(small);
    fixtures::destroy(t);
    fixtures::destroy(k);
    fixtures::destroy(o);
}

TEST(Transform, AddTriAndAddTriV)
{
    CObject3D* o = quad();
    o->AddTri(1, 2, 3);
    ASSERT_EQ(o->nFaces, 3);
    EXPECT_EQ(o->Faces[2].v1, 2);
    o->AddTri(1, 2, 99);  // no such vertex
    EXPECT_EQ(o->nFaces, 3);
    CVector A = {0, 0, 1}, B = {1, 0, 1}, C = {0, 1, 1};
    // Unlike AddTri, this brings three vertices of its own, 4 to 6, and shares none with the quad.
    o->AddTriV(A, B, C);
    EXPECT_EQ(o->nVertices, 7);
    EXPECT_EQ(o->Faces[3].v0, 4);
    expectVec(o->Vertices[6].Stok, 0, 1, 1);
    expectVec(o->Vertices[6].Norm, 0, 0, -1);
    fixtures::destroy(o);
}

TEST(Transform, CenterAndOcclusionSphere)
{
    CObject3D* o = quad();
    expectVec(o->Center(), 0.5f, 0.5f, 0);
    o->OptimizedOcc();
    // From the centre (0.5, 0.5) to a corner: sqrt(0.25 + 0.25).
    EXPECT_NEAR(o->Rare->OccRadius, std::sqrt(0.5f), 1e-6f);
    fixtures::destroy(o);
    CObject3D e;
    CVector c = e.Center();
    // An empty object has no centre and the result is NaN, yet its occlusion radius must still
    // come out as 0.
    EXPECT_TRUE(std::isnan(c.x));
    e.OptimizedOcc();
    EXPECT_EQ(e.Rare->OccRadius, 0.0f);
}

TEST(Transform, AddSelectedAndAddOnSelected)
{
    CObject3D* o = quad();
    CObject3D* src = quad();
    src->Faces[1].tag = 3;
    o->AddSelected(src, 3);
    // Face 1 of src uses vertices 0, 2 and 3, so three are copied and the unused vertex 1 is left
    // behind: 4 + 3 = 7.
    EXPECT_EQ(o->nVertices, 7);
    EXPECT_EQ(o->nFaces, 3);
    o->AddSelected(src, 8);  // nothing tagged 8
    EXPECT_EQ(o->nFaces, 3);
    fixtures::destroy(o);

    // Keep face 0 (tag 1) and append a triangle whose corner stands on unselected vertex 3,
    // which carries skinning data.
    CObject3D* s = quad();
    s->Faces[0].tag = 1;
    s->Faces[1].tag = 0;
    for (int c = 0; c < 4; c++) {
        s->Vertices[3].Index[c] = (unsigned short)(10 + c);
        s->Vertices[3].Weights[c] = 0.25f;
    }
    CObject3D* t = fixtures::make({{0, 1, 0}, {0, 2, 0}, {-1, 1, 0}}, {{0, 1, 2}});
    s->AddOnSelected(t, 1);
    ASSERT_EQ(s->nVertices, 6);  // vertices 0, 1, 2 of face 0, then the triangle
    ASSERT_EQ(s->nFaces, 2);
    // New vertex 3 is the triangle's first corner at (0, 1, 0), where the dropped vertex 3 stood.
    // It inherits that vertex's skinning: 10 + 2 = 12.
    EXPECT_EQ(s->Vertices[3].Index[2], 12);
    EXPECT_EQ(s->Vertices[3].Weights[1], 0.25f);
    EXPECT_EQ(s->Vertices[4].Index[0], 0);  // no unselected vertex there
    EXPECT_EQ(s->Faces[1].v0, 3);
    fixtures::destroy(t);
    fixtures::destroy(s);
    fixtures::destroy(src);
}

TEST(Transform, AddOnSelectedWithZeroRadiusUsesScale16)
{
    CObject3D* s = fixtures::make({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}});
    s->Faces[0].tag = 1;
    CObject3D* t = triangle();
    s->AddOnSelected(t, 1);
    EXPECT_EQ(s->nVertices, 6);
    int32_t key;
    // The slot holds the bits of an integer key, so they are copied out rather than converted.
    std::memcpy(&key, &s->Vertices[0].coef, sizeof key);
    // Each axis takes 9 bits, and coordinate 0 is stored as 256, so the key is 256 in each of the
    // three fields.
    EXPECT_EQ(key, 256 + 256 * 512 + 256 * 262144);
    fixtures::destroy(t);
    fixtures::destroy(s);
}

}  // namespace
