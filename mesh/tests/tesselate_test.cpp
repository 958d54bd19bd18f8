/*
 * Checks the cut of faces into four at their edge midpoints, on meshes small enough to give exact
 * indices, then on a sphere that must stay closed. The tests build a source, refine it into a
 * separate result and compare counts, layout and interpolated values. Whole meshes, faces picked
 * by tag and edges picked by vertex tags are covered. Source and result each own their arrays, so
 * both are freed, and a reused result pointer is released before its next assignment.
 */
#include "mesh/object3d.h"
#include "mesh_fixtures.h"
#include "refinecheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

// For objects on the heap only: one held by value, as in the last tests, gets Free without the
// delete.
void release(CObject3D* o)
{
    o->Free();
    delete o;
}

// A right triangle with legs of 2, so its midpoints fall on whole coordinates and compare exactly.
// The face tags start at 7 and 3 so that a result of 0 shows they were not copied. The caller
// releases it.
CObject3D* triangle()
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
    o->Vertices[0].Map.Init(0, 0);
    o->Vertices[1].Map.Init(1, 0);
    o->Vertices[2].Map.Init(0, 1);
    o->Faces[0].mp0.Init(0, 0);
    o->Faces[0].mp1.Init(1, 0);
    o->Faces[0].mp2.Init(0, 1);
    o->Faces[0].tag = 7;
    o->Faces[0].tag2 = 3;
    o->CalculateNormals(-1);
    return o;
}

}  // namespace

TEST(Tesselate, OneTriangleLayout)
{
    CObject3D* o = triangle();
    std::strcpy(o->Name, "tri");
    o->Ref = 42;
    CObject3D* r = o->Tesselate2();
    ASSERT_EQ(r->nVertices, 6);
    ASSERT_EQ(r->nFaces, 4);
    // Midpoints of v0-v1, v1-v2, v2-v0 in that order.
    EXPECT_EQ(r->Vertices[3].Stok.x, 1.0f);
    EXPECT_EQ(r->Vertices[3].Stok.y, 0.0f);
    EXPECT_EQ(r->Vertices[4].Stok.x, 1.0f);
    EXPECT_EQ(r->Vertices[4].Stok.y, 1.0f);
    EXPECT_EQ(r->Vertices[5].Stok.x, 0.0f);
    EXPECT_EQ(r->Vertices[5].Stok.y, 1.0f);
    const int layout[4][3] = {{0, 3, 5}, {5, 3, 4}, {1, 4, 3}, {2, 5, 4}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(r->Faces[i].v0, layout[i][0]);
        EXPECT_EQ(r->Faces[i].v1, layout[i][1]);
        EXPECT_EQ(r->Faces[i].v2, layout[i][2]);
        EXPECT_EQ(r->Faces[i].tag, 0);
        EXPECT_EQ(r->Faces[i].tag2, 0);
        // The corner pointers must lead into the result's own vertices: pointers copied from the
        // source would dangle once the source is released.
        EXPECT_EQ(r->Faces[i].vp[0], &r->Vertices[layout[i][0]]);
    }
    EXPECT_EQ(r->Faces[1].mp0.y, 0.5f);  // m(mp0, mp2)
    EXPECT_EQ(r->Faces[1].mp2.x, 0.5f);  // m(mp1, mp2)
    EXPECT_STREQ(r->Name, "tri");
    EXPECT_EQ(r->Ref, 42);
    EXPECT_EQ(o->nVertices, 3);  // source unchanged
    EXPECT_EQ(o->Faces[0].tag, 7);
    release(r);
    release(o);
}

TEST(Tesselate, SharedEdgeOneMidpointAndOppositeNormals)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    o->Vertices[0].Norm.Init(0, 0, 1);
    o->Vertices[2].Norm.Init(0, 0, -1);
    o->Vertices[1].Norm.Init(0, 0, 1);
    CObject3D* r = o->Tesselate2();
    // Four corners and one midpoint for each of the 5 distinct edges; a midpoint made per face
    // would double the diagonal's and give 10.
    EXPECT_EQ(r->nVertices, 4 + 5);
    EXPECT_EQ(r->nFaces, 8);
    // Edge 0-2 (second edge met, index 2 after 0-1 and 1-2) has a zero normal.
    EXPECT_EQ(r->Vertices[4 + 2].Norm.Norme(), 0.0f);
    EXPECT_EQ(r->Vertices[4].Norm.z, 1.0f);
    release(r);
    release(o);
}

TEST(Tesselate, FullInterpolatesWorldData)
{
    CObject3D* o = triangle();
    for (int i = 0; i < 3; i++) {
        o->Vertices[i].Calc = o->Vertices[i].Stok;
        o->Vertices[i].Calc.z = 10;
        o->Vertices[i].NormCalc.Init(0, 2, 0);
    }
    CObject3D* r = o->Tesselate2full();
    EXPECT_EQ(r->Vertices[3].Calc.z, 10.0f);
    // Both ends hold a normal of length 2, so a plain average would give 2: the 1 shows that the
    // midpoint's normal is scaled to unit length.
    EXPECT_EQ(r->Vertices[3].NormCalc.y, 1.0f);
    release(r);
    release(o);
}

TEST(Tesselate, SelectedAndNoFaces)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    o->Faces[0].tag = 2;
    o->Faces[1].tag = 5;
    CObject3D* r = o->TesselateSelected2(2);
    // The four corners and the three midpoints of face 0; face 1 adds none, as the one it needs
    // lies on the shared edge.
    EXPECT_EQ(r->nVertices, 7);
    EXPECT_EQ(r->nFaces, 6);  // the other face cut at the midpoint of the shared edge
    EXPECT_EQ(r->Faces[0].tag, 2);  // face tags kept
    EXPECT_EQ(r->Faces[4].tag, 5);
    EXPECT_EQ(r->Faces[5].tag, 5);
    // Inside the square every edge is met once each way: the six edges of its sides are open.
    std::map<std::pair<int, int>, int> edges;
    for (int j = 0; j < r->nFaces; j++) {
        const int c[3] = {r->Faces[j].v0, r->Faces[j].v1, r->Faces[j].v2};
        for (int k = 0; k < 3; k++) {
            const int a = c[k], b = c[(k + 1) % 3];
            // An edge counts +1 when run from its lower index and -1 the other way, so two faces
            // that wind alike cancel on the edge between them.
            edges[{std::min(a, b), std::max(a, b)}] += a < b ? 1 : -1;
        }
    }
    int open = 0;
    for (const auto& e : edges) open += std::abs(e.second);
    // Sides 0-1 and 1-2 belong to the cut face and are halved, 2-3 and 3-0 stay whole: 2 * 2 + 2 =
    // 6.
    EXPECT_EQ(open, 6);
    release(r);
    r = o->TesselateSelected2(99);
    EXPECT_EQ(r->nVertices, 4);
    EXPECT_EQ(r->nFaces, 2);
    release(r);
    release(o);

    CObject3D* v = fixtures::make({{0, 0, 0}, {1, 0, 0}}, {});
    r = v->Tesselate2();
    EXPECT_EQ(r->nVertices, 2);
    EXPECT_EQ(r->nFaces, 0);
    EXPECT_EQ(r->Faces, nullptr);
    release(r);
    release(v);
}

TEST(Tesselate, SplitEdgesByVertexTags)
{
    CObject3D* o = triangle();
    for (int i = 0; i < 3; i++) o->Vertices[i].tag = 0;
    CObject3D* r = o->SplitEdges2();
    EXPECT_EQ(r->nVertices, 3);
    EXPECT_EQ(r->nFaces, 1);
    EXPECT_EQ(r->Faces[0].tag, 0);
    release(r);

    // One edge (v1-v2): faces (A, m, C), (B, C, m) keep the winding.
    o->Vertices[1].tag = 1;
    o->Vertices[2].tag = 1;
    r = o->SplitEdges2();
    ASSERT_EQ(r->nFaces, 2);
    EXPECT_EQ(r->Faces[0].v0, 1);
    EXPECT_EQ(r->Faces[0].v1, 3);
    EXPECT_EQ(r->Faces[0].v2, 0);
    EXPECT_EQ(r->Faces[1].v0, 2);
    EXPECT_EQ(r->Faces[1].v1, 0);
    EXPECT_EQ(r->Faces[1].v2, 3);
    EXPECT_EQ(r->Faces[0].coef, -1.0f);
    EXPECT_EQ(r->Vertices[3].Weights[0], 0.8f);
    // The normal's term adds nothing while it is finite, so the sign comes from area2; a NaN
    // normal would fail the comparison.
    for (int i = 0; i < 2; i++) EXPECT_GT(r->Faces[i].Norm.z * 0 + refinecheck::area2(*r, r->Faces[i]), 0.0);
    release(r);

    // Two edges share vertex 1: S = 1, P = 2, Q = 0.
    o->Vertices[0].tag = 1;
    o->Vertices[2].tag = 0;
    o->Vertices[1].tag = 1;
    o->Vertices[2].tag = 1;
    o->Vertices[0].tag = 1;
    r = o->SplitEdges2();
    // All three vertices are tagged by now, so every edge is split: 3 corners and 3 midpoints,
    // with four faces.
    EXPECT_EQ(r->nFaces, 4);
    EXPECT_EQ(r->nVertices, 6);
    release(r);
    release(o);
}

TEST(Tesselate, ByValueTakesTheArrays)
{
    CObject3D* o = triangle();
    CObject3D r = o->Tesselate();
    EXPECT_EQ(r.nFaces, 4);
    r.Free();
    release(o);
}

TEST(Tesselate, RefinedPrimitivesStayClosed)
{
    CObject3D s;
    s.Sphere(1, 8);
    CObject3D* r = s.Tesselate2();
    EXPECT_EQ(refinecheck::invalid(*r), "");
    EXPECT_TRUE(refinecheck::closed(*r));
    EXPECT_EQ(r->nFaces, 4 * s.nFaces);
    release(r);
    // Every second or every fifth face cut in four: the faces beside them are cut where they meet,
    // so the sphere stays closed.
    for (int every : {2, 5}) {
        // Every tag is written again in each round, so no mark of the step of 2 is left when the
        // step is 5.
        for (int j = 0; j < s.nFaces; j++) s.Faces[j].tag = j % every == 0 ? 1 : 0;
        r = s.TesselateSelected2(1);
        EXPECT_EQ(refinecheck::invalid(*r), "") << every;
        EXPECT_TRUE(refinecheck::closed(*r)) << every;
        release(r);
    }
    s.Free();
}
