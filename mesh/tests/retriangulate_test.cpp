#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"

namespace {

// Flat meshes in z = 0, wound clockwise seen from +z (face normals along +z).
CObject3D* squareWithCentre()
{
    return fixtures::make({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}, {1, 1, 0}},
                          {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
}

CObject3D* rectangleWithMidpoint()
{
    return fixtures::make({{0, 0, 0}, {0, 1, 0}, {2, 1, 0}, {4, 1, 0}, {4, 0, 0}}, {{0, 1, 2}, {0, 2, 4}, {2, 3, 4}});
}

CObject3D* prepared(CObject3D* o)
{
    o->CalculateNormals(-1);
    return o;
}

enum Which { Plain, Simple, Tag, Preserve };

CObject3D* run(CObject3D* o, Which w)
{
    switch (w) {
    case Plain: return o->OptimizeMeshBoolean();
    case Simple: return o->OptimizeMeshBoolean_simple();
    case Tag:
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
        return o->OptimizeMeshBooleanTag(1, false);
    case Preserve:
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
        return o->OptimizeMeshBooleanPreserveTag2();
    }
    return nullptr;
}

}  // namespace

TEST(Retriangulate, FlatSquareAroundCentreBecomesTwoTriangles)
{
    for (Which w : {Plain, Simple, Tag, Preserve}) {
        CObject3D* o = prepared(squareWithCentre());
        CObject3D* r = run(o, w);
        ASSERT_NE(r, nullptr) << w;
        shapecheck::checkValid(r);
        EXPECT_EQ(r->nFaces, 2) << w;
        EXPECT_EQ(r->nVertices, 4) << w;
        EXPECT_NEAR(shapecheck::area(r), 4.0f, 1e-5) << w;
        for (int j = 0; j < r->nFaces; j++) EXPECT_GT(shapecheck::normalOf(r, r->Faces[j]).z, 0.0f) << w;
        fixtures::destroy(r);
        fixtures::destroy(o);
    }
}

TEST(Retriangulate, MidpointOfASideKeptByPlainRemovedByTag)
{
    struct Case {
        Which w;
        int faces;
    } cases[] = {{Simple, 3}, {Tag, 2}};
    for (const Case& c : cases) {
        CObject3D* o = prepared(rectangleWithMidpoint());
        CObject3D* r = run(o, c.w);
        ASSERT_NE(r, nullptr);
        shapecheck::checkValid(r, false);
        EXPECT_EQ(r->nFaces, c.faces) << c.w;
        EXPECT_NEAR(shapecheck::area(r), 4.0f, 1e-5);
        fixtures::destroy(r);
        fixtures::destroy(o);
    }
}

TEST(Retriangulate, CubeKeepsTwelveTrianglesWithRegionVertices)
{
    for (Which w : {Plain, Simple, Tag, Preserve}) {
        CObject3D* o = prepared(fixtures::cube());
        CObject3D* r = run(o, w);
        ASSERT_NE(r, nullptr) << w;
        shapecheck::checkValid(r);
        shapecheck::checkClosed(r);
        EXPECT_EQ(r->nFaces, 12) << w;
        EXPECT_EQ(r->nVertices, 24) << w;
        fixtures::destroy(r);
        fixtures::destroy(o);
    }
}

TEST(Retriangulate, IsolatedTriangleUnchanged)
{
    CObject3D* o = prepared(fixtures::make({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}}));
    o->Vertices[1].SetDiffuse(0.5f, 0.25f, 1, 1);
    o->Vertices[2].Map.Init(0.75f, 0.5f);
    o->Faces[0].nT = 6;
    CObject3D* r = o->OptimizeMeshBoolean_simple();
    ASSERT_EQ(r->nFaces, 1);
    ASSERT_EQ(r->nVertices, 3);
    EXPECT_EQ(r->Vertices[1].Diffuse.g, 0.25f);
    EXPECT_EQ(r->Vertices[2].Map.x, 0.75f);
    EXPECT_EQ(r->Faces[0].nT, 6);
    EXPECT_EQ(r->Vertices[r->Faces[0].v1].Stok.y, 1.0f);
    fixtures::destroy(r);
    fixtures::destroy(o);
}

TEST(Retriangulate, TagVariantCountsAndColours)
{
    CObject3D* o = prepared(squareWithCentre());
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].SetDiffuse(1, 1, 1, 1);
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
    CObject3D* none = o->OptimizeMeshBooleanTag(0, false);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->nVertices, 0);
    EXPECT_EQ(none->nFaces, 0);
    CObject3D* off = o->OptimizeMeshBooleanTag(1, true);
    ASSERT_NE(off, nullptr);
    for (int i = 0; i < off->nVertices; i++) EXPECT_EQ(off->Vertices[i].Diffuse.r, 0.0f);
    fixtures::destroy(none);
    fixtures::destroy(off);
    fixtures::destroy(o);
}

TEST(Retriangulate, SeedFaceAttributesAndCarriedValues)
{
    CObject3D* o = prepared(squareWithCentre());
    o->Faces[0].nT = 3;
    o->Faces[2].nT = 9;
    o->Group = 17;
    o->Env = 1;
    CObject3D* r = o->OptimizeMeshBoolean();
    for (int j = 0; j < r->nFaces; j++) EXPECT_EQ(r->Faces[j].nT, 3);
    EXPECT_EQ(r->Group, 17);
    EXPECT_EQ(r->Env, 1);
    fixtures::destroy(r);
    fixtures::destroy(o);
}

TEST(Retriangulate, FailedTriangulationIsNotPassedOffAsSuccess)
{
    // A convex pentagon fanned from its third corner, its face normals given against the
    // winding: the outline runs the wrong way round the normal and its triangulation fails.
    CObject3D* o = fixtures::make({{0, 0, 0}, {-1, 2, 0}, {1, 3, 0}, {3, 2, 0}, {2, 0, 0}},
                                  {{2, 3, 4}, {2, 4, 0}, {2, 0, 1}});
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].Norm.Init(0, 0, -1);
    std::set<std::tuple<float, float, float, float, float, float>> before;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        before.insert({o->Vertices[f.v0].Stok.x, o->Vertices[f.v0].Stok.y, o->Vertices[f.v1].Stok.x,
                       o->Vertices[f.v1].Stok.y, o->Vertices[f.v2].Stok.x, o->Vertices[f.v2].Stok.y});
    }
    CObject3D* r = o->OptimizeMeshBoolean_simple();
    ASSERT_NE(r, nullptr);
    shapecheck::checkValid(r);
    ASSERT_EQ(r->nFaces, 3);
    for (int j = 0; j < r->nFaces; j++) {
        const CFace& f = r->Faces[j];
        EXPECT_EQ(before.count({r->Vertices[f.v0].Stok.x, r->Vertices[f.v0].Stok.y, r->Vertices[f.v1].Stok.x,
                                r->Vertices[f.v1].Stok.y, r->Vertices[f.v2].Stok.x, r->Vertices[f.v2].Stok.y}),
                  1u)
            << "face " << j << " is not one of the region's own faces";
    }
    fixtures::destroy(r);
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
    EXPECT_EQ(o->OptimizeMeshBooleanTag(1, false), nullptr);
    fixtures::destroy(o);
}

TEST(Retriangulate, HolesMeetingAtOneVertex)
{
    // A 4 x 4 grid of unit cells without cells (1, 1) and (2, 2), which touch at (2, 2): the
    // region's boundary passes that vertex twice and the tag variants choose by the branch rule.
    CObject3D* o = new CObject3D();
    o->Init(25, 28);
    std::memset(o->Vertices, 0, sizeof(CVertex) * 25);
    std::memset(o->Faces, 0, sizeof(CFace) * 28);
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 5; j++) o->Vertices[i * 5 + j].Stok.Init((float)i, (float)j, 0);
    int f = 0;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            if ((i == 1 && j == 1) || (i == 2 && j == 2)) continue;
            int a = i * 5 + j, b = i * 5 + j + 1, c = (i + 1) * 5 + j + 1, d = (i + 1) * 5 + j;
            o->Faces[f++].Init(a, b, c);
            o->Faces[f++].Init(a, c, d);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    for (Which w : {Simple, Tag, Preserve}) {
        CObject3D* r = run(o, w);
        ASSERT_NE(r, nullptr) << w;
        shapecheck::checkValid(r, false);
        EXPECT_NEAR(shapecheck::area(r), 14.0f, 1e-4) << w;
        for (int j = 0; j < r->nFaces; j++) EXPECT_GE(shapecheck::normalOf(r, r->Faces[j]).z, 0.0f) << w;
        fixtures::destroy(r);
    }
    fixtures::destroy(o);
}
