#include "mesh/object3d.h"
#include "mesh_fixtures.h"
#include "refinecheck.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void release(CObject3D* o)
{
    o->Free();
    delete o;
}

}  // namespace

// Marks and counts for one face, with the lengths of v0-v1, v1-v2, v2-v0.
TEST(TesselateLength, MarksAndCounts)
{
    struct Case {
        float x;
        int mark, nv, nf;
    };
    // Right triangle with legs 3 (v0-v1) and 4 (v2-v0): edges 3, 5, 4.
    const Case cases[] = {
        {5.0f, 0, 3, 1},  // nothing greater than x
        {6.0f, 0, 3, 1},
        {3.0f, 2, 6, 4},  // every edge at least x
        {4.5f, 1, 6, 3},  // 5 > x; 3 and 4 shorter: all three registered, the later (v2-v0) unused
        {3.5f, 1, 5, 3},  // 5 and 4 split; 3 stays whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        CObject3D* o = fixtures::make({{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {{0, 1, 2}});
        o->Faces[0].tag2 = 9;
        CObject3D* r = o->TesselateLength2(c.x);
        EXPECT_EQ(o->Faces[0].tag2, c.mark);
        EXPECT_EQ(r->nVertices, c.nv);
        EXPECT_EQ(r->nFaces, c.nf);
        EXPECT_EQ(refinecheck::invalid(*r), "");
        for (int i = 0; i < r->nFaces; i++) {
            EXPECT_EQ(r->Faces[i].tag2, 0);
            EXPECT_GT(refinecheck::area2(*r, r->Faces[i]), 1e-6);
        }
        release(r);
        release(o);
    }
}

TEST(TesselateLength, EdgesExactlyXAndMarkOneLayout)
{
    // Edges 1.5x, x and 0.9x in the order v0-v1, v1-v2, v2-v0 is hard to place exactly; take a
    // face whose short edge is v0-v1: it stays whole, M on v1-v2 and N on v2-v0.
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 3, 0}}, {{0, 1, 2}});
    CObject3D* r = o->TesselateLength2(2.0f);
    ASSERT_EQ(r->nFaces, 3);
    // Registered v1-v2 (vertex 3) then v2-v0 (vertex 4): (Q, M, P), (P, M, N), (N, M, R).
    EXPECT_EQ(r->Faces[0].v0, 1);
    EXPECT_EQ(r->Faces[0].v1, 3);
    EXPECT_EQ(r->Faces[0].v2, 0);
    EXPECT_EQ(r->Faces[1].v0, 0);
    EXPECT_EQ(r->Faces[1].v2, 4);
    EXPECT_EQ(r->Faces[2].v2, 2);
    release(r);
    release(o);

    CObject3D* e = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0.5f, 0.8660254f, 0}}, {{0, 1, 2}});
    r = e->TesselateLength2(5.0f);
    EXPECT_EQ(r->nFaces, 1);
    release(r);
    release(e);
}

TEST(TesselateLength, SharedEdgeAndKeys)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{0, 1, 2}, {0, 2, 3}});
    o->nKeys = 1;
    o->Keys[0] = new float[4 * 6];
    for (int i = 0; i < 24; i++) o->Keys[0][i] = (float)i;
    CObject3D* r = o->TesselateLength2(1.0f);
    EXPECT_EQ(r->nVertices, 4 + 5);  // the diagonal gets one midpoint
    EXPECT_EQ(r->nFaces, 8);
    ASSERT_EQ(r->nKeys, 1);
    // Key record of a new vertex is the record of its lower end (edge 0-1: vertex 0).
    for (int c = 0; c < 6; c++) EXPECT_EQ(r->Keys[0][4 * 6 + c], o->Keys[0][c]);
    release(r);
    release(o);
}

TEST(TesselateLength, Variants)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{0, 1, 2}, {0, 2, 3}});
    o->Faces[0].tag = 3;
    CObject3D* r = o->TesselateLengthSelected2(3, 1.0f);
    EXPECT_EQ(r->nFaces, 5);
    release(r);
    r = o->TesselateLengthSelected2(8, 1.0f);
    EXPECT_EQ(r->nFaces, 2);
    EXPECT_EQ(o->Faces[0].tag2, 0);
    release(r);
    r = o->TesselateLengthNb2(1.0f, 2);
    EXPECT_EQ(r->nFaces, 8);
    release(r);
    r = o->TesselateLengthNb2(1.0f, 1);
    EXPECT_EQ(r->nFaces, 2);
    EXPECT_EQ(r->nVertices, 4);
    release(r);
    r = o->TesselateLength42(4.5f);  // only the diagonal (length 5.66) is long
    EXPECT_EQ(r->nFaces, 8);
    EXPECT_EQ(o->Faces[0].tag, 1);
    EXPECT_EQ(r->Faces[0].tag, 0);
    release(r);
    o->Vertices[0].Map2.Init(0, 0);
    o->Vertices[1].Map2.Init(1, 0);
    r = o->TesselateLength2Map2(1.0f);
    EXPECT_EQ(r->Vertices[4].Map2.x, 0.5f);
    release(r);
    release(o);
}

// A corner that is not a number gives edge lengths that are neither long nor short: the face
// stays whole instead of being split along an edge that no test chose.
TEST(TesselateLength, CornerNotANumberLeavesTheFaceWhole)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {5, 0, 0}, {0, 0, 0}}, {{0, 1, 2}});
    o->Vertices[2].Stok.x = std::nanf("");
    for (int v = 0; v < 3; v++) {
        CObject3D* s = fixtures::make({{0, 0, 0}, {5, 0, 0}, {0, 5, 0}}, {{0, 1, 2}});
        s->Vertices[v].Stok.y = std::nanf("");
        CObject3D* r = s->TesselateLength2(1.0f);
        EXPECT_EQ(r->nFaces, 1) << "corner " << v;
        EXPECT_EQ(r->nVertices, 3) << "corner " << v;
        release(r);
        fixtures::destroy(s);
    }
    fixtures::destroy(o);
}
