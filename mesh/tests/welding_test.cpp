/*
 * Builds small meshes by hand, runs the welding and vertex-rebuilding members of CObject3D on
 * them, and compares vertex counts, face counts, indices and pointers with numbers worked out from
 * the input. Two helpers supply split squares whose duplicated corners agree exactly, so a weld's
 * tolerance, tag rule or mapping rule decides the outcome. Results and sources are released
 * separately through destroy. Several tests reuse one source for successive calls, and some of
 * those calls write into the source, so the order of steps within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cmake/test_paths.h"
#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"

namespace {

void destroy(CObject3D* o) { fixtures::destroy(o); }

// A square as two triangles with six vertices (0, 1, 2) and (3, 4, 5); the shared corners
// (0 = 3 and 2 = 4) carry equal positions and mapping.
CObject3D* splitQuad(int tagA, int tagB)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                  {{0, 1, 2}, {3, 4, 5}});
    for (int i = 0; i < 6; i++) o->Vertices[i].Map.Init(o->Vertices[i].Stok.x, o->Vertices[i].Stok.y);
    o->Faces[0].tag = tagA;
    o->Faces[1].tag = tagB;
    return o;
}

// n x n squares, each as two triangles with their own six vertices, mapped by position.
CObject3D* soupGrid(int n)
{
    CObject3D* o = new CObject3D;
    o->Init(6 * n * n, 2 * n * n);
    // Fields not set below must start at zero, so that tags and second mappings are equal
    // throughout and cannot keep duplicates apart.
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 6 * n * n);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2 * n * n);
    int v = 0, f = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            // A corner reached as i + 1.0f from one square and as (float)i from the next has
            // exactly the same value, so duplicates match bit for bit.
            float q[4][2] = {{(float)i, (float)j}, {i + 1.0f, (float)j}, {i + 1.0f, j + 1.0f}, {(float)i, j + 1.0f}};
            int c[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < 6; k++) {
                o->Vertices[v + k].Stok.Init(q[c[k]][0], q[c[k]][1], 0);
                o->Vertices[v + k].Map.Init(q[c[k]][0] / n, q[c[k]][1] / n);
            }
            o->Faces[f++].Init(v, v + 1, v + 2);
            o->Faces[f++].Init(v + 3, v + 4, v + 5);
            v += 6;
        }
    o->SetFaces();
    return o;
}

TEST(Welding, ConvertLinearWeldsWithinAGroupOnly)
{
    // With equal tags the corners 3 and 4 join 0 and 2, giving 6 - 2 = 4 vertices; with tags 1 and
    // 2 nothing joins across the faces and all 6 remain.
    struct Case {
        int tagA, tagB, vertices;
    } cases[] = {{0, 0, 4}, {1, 2, 6}};
    for (const Case& c : cases) {
        CObject3D* o = splitQuad(c.tagA, c.tagB);
        CObject3D* r = o->ConvertLinear(1);
        EXPECT_EQ(r->nVertices, c.vertices);
        EXPECT_EQ(r->nFaces, 2);
        EXPECT_EQ(r->Status2, 2);
        EXPECT_EQ(r->RefObject, -1);
        // The face pointers must lead into the result's own vertex array, because the source is
        // destroyed separately.
        for (int i = 0; i < r->nFaces; i++) EXPECT_EQ(r->Faces[i].p0, &r->Vertices[r->Faces[i].v0]);
        destroy(r);
        destroy(o);
    }
}

TEST(Welding, CloseCornersOfOneTriangle)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {0.001f, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    CObject3D* r = o->ConvertLinear(1);
    EXPECT_EQ(r->nVertices, 2);
    EXPECT_EQ(r->nFaces, 0);  // two equal corners: the face is dropped
    // the source tells which vertex went where
    EXPECT_EQ(o->Vertices[1].tag, 0);
    // The target index is stored as integer bits in coef, so it is copied out bytewise; converting
    // the value would give another number.
    int32_t into;
    std::memcpy(&into, &o->Vertices[1].coef, sizeof into);
    EXPECT_EQ(into, 0);
    destroy(r);

    // Unlike ConvertLinear, this weld keeps a face whose corners have merged, so callers can
    // receive faces with repeated indices.
    CObject3D* full = o->ConvertLinearFull(0.01f, 0.01f);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->nVertices, 2);
    ASSERT_EQ(full->nFaces, 1);
    EXPECT_EQ(full->Faces[0].v0, full->Faces[0].v1);
    destroy(full);
    destroy(o);
}

TEST(Welding, ConvertLinearFullCandidatesAndMapping)
{
    // Faces 0 and 1 meet at the positions of vertices 1 = 3 and 2 = 4; face 2 (tagged 1) has a
    // corner on vertex 0's position.
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0},
                                   {0, 0, 0}, {0, -1, 0}, {-1, 0, 0}},
                                  {{0, 1, 2}, {3, 5, 4}, {6, 7, 8}});
    o->Faces[2].tag = 1;
    // Once a face is tagged, only its vertices may merge: 3 and 4 stay although they coincide with
    // 1 and 2, leaving 9 - 1 = 8.
    CObject3D* r = o->ConvertLinearFull(SMALLF, 100);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nVertices, 8);  // only vertex 6 merges (into vertex 0)
    EXPECT_EQ(r->nFaces, 3);
    destroy(r);

    // With no face tagged, every vertex may merge again, so 3, 4 and 6 all find an earlier twin: 9
    // - 3 = 6.
    for (int i = 0; i < 3; i++) o->Faces[i].tag = 0;
    o->Vertices[3].Map.Init(500, 0);
    CObject3D* ignore = o->ConvertLinearFull(SMALLF, -1);  // mapping up to 1000 apart ignored
    EXPECT_EQ(ignore->nVertices, 6);
    destroy(ignore);
    // The mapping now counts, so vertex 3, moved to 500, stays while 4 and 6 still merge: 9 - 2 =
    // 7.
    CObject3D* strict = o->ConvertLinearFull(SMALLF, SMALLF2);
    EXPECT_EQ(strict->nVertices, 7);
    destroy(strict);

    CObject3D* empty = fixtures::make({{0, 0, 0}}, {});
    // A mesh without faces yields null, not an empty object, so callers must check the result.
    EXPECT_EQ(empty->ConvertLinearFull(1, 1), nullptr);
    destroy(empty);
    destroy(o);
}

// Over 256 vertices the sweep runs in the spatially sorted order with its window.
TEST(Welding, SweepWeldOfALargeSoup)
{
    const int n = 20;
    CObject3D* o = soupGrid(n);
    CObject3D* r = o->ConvertLinear(1);
    EXPECT_EQ(r->nVertices, (n + 1) * (n + 1));
    EXPECT_EQ(r->nFaces, 2 * n * n);
    r->SetF012();
    int open = 0;
    // A negative neighbour index marks an edge with no adjacent face. After a complete weld only
    // the outline is open, 4 * 20 = 80 edges; a missed duplicate would add more.
    for (int i = 0; i < r->nFaces; i++) open += (r->Faces[i].f01 < 0) + (r->Faces[i].f12 < 0) + (r->Faces[i].f20 < 0);
    EXPECT_EQ(open, 4 * n);
    destroy(r);
    destroy(o);
}

TEST(Welding, GridWeldCells)
{
    // Sharing a cell decides, not distance: 0.0001 and 0.0009 join, while the closer pair 0.0009
    // and 0.0011 is split by the boundary at 0.001. The last pair shows that the cell around zero
    // reaches to both sides.
    struct Case {
        float a, b;
        bool welded;
    } cases[] = {{0.0001f, 0.0009f, true}, {0.0009f, 0.0011f, false}, {-0.0005f, 0.0005f, true}};
    for (const Case& c : cases) {
        CObject3D* o = fixtures::make({{c.a, 0, 0}, {c.b, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}});
        CObject3D* r = o->Regroupe2();
        EXPECT_EQ(r->nVertices, c.welded ? 3 : 4) << c.a << " " << c.b;
        destroy(r);
        destroy(o);
    }
}

TEST(Welding, GridWeldDropsOnlyFullyCollapsedFaces)
{
    // Vertices 0, 1, 3 and 4 fall into one cell. Face 1 loses all its extent and goes; faces 0 and
    // 2 keep two distinct corners and stay.
    CObject3D* o = fixtures::make({{0, 0, 0}, {0.0001f, 0, 0}, {0, 1, 0}, {0.0002f, 0, 0}, {0.0003f, 0, 0}},
                                  {{0, 1, 2}, {0, 3, 4}, {2, 1, 0}});
    CObject3D* r = o->Regroupe2();
    EXPECT_EQ(r->nVertices, 2);
    ASSERT_EQ(r->nFaces, 2);
    EXPECT_EQ(r->Faces[0].tag2, 0);
    EXPECT_EQ(r->Faces[1].tag2, 2);  // the source index of the kept face
    destroy(r);
    destroy(o);
}

TEST(Welding, DedoubleTrianglesReArrAndSearch)
{
    CObject3D* t = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    CObject3D* d = t->Dedouble2();
    ASSERT_EQ(d->nVertices, 6);
    ASSERT_EQ(d->nFaces, 2);
    EXPECT_EQ(d->Faces[1].v1, 5);
    EXPECT_NEAR(d->Faces[0].Norm.z, -d->Faces[1].Norm.z, 1e-6f);
    EXPECT_NEAR(d->Faces[0].Norm.z, -1.0f, 1e-6f);
    destroy(d);
    destroy(t);

    CObject3D* q = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    q->Faces[0].tag = 4;
    CObject3D* tri = q->Triangles();
    EXPECT_EQ(tri->nVertices, 6);
    // Triangles also clears the tags of its source.
    EXPECT_EQ(q->Faces[0].tag, 0);
    destroy(tri);
    destroy(q);

    CObject3D* m = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {9, 9, 9}},
                                  {{3, 4, 5}, {0, 1, 2}, {5, 4, 6}});
    m->Faces[0].nT = 7;
    m->Faces[1].nT = 3;
    m->Faces[2].nT = 7;
    CObject3D* a = m->ReArr();
    ASSERT_EQ(a->nVertices, 7);
    // texture 7 (class 0) first: vertices 3, 4, 5, 6 in source order, then 0, 1, 2
    EXPECT_EQ(a->Vertices[0].Stok.x, 5.0f);
    EXPECT_EQ(a->Vertices[3].Stok.x, 9.0f);
    EXPECT_EQ(a->Vertices[4].Stok.x, 0.0f);
    // Only the vertices are regrouped: face 1 keeps its place, and its corner 0 is renumbered to
    // 4, after the four vertices of texture 7.
    EXPECT_EQ(a->Faces[1].v0, 4);
    destroy(a);

    EXPECT_EQ(m->search_value_in_tab(nullptr, 0, 3), -1);
    int tab[] = {4, 8, 8};
    // With duplicates, the first matching index is returned.
    EXPECT_EQ(m->search_value_in_tab(tab, 3, 8), 1);
    destroy(m);
}

TEST(Welding, MinimalDropsUnusedVertices)
{
    CObject3D* o = fixtures::make({{9, 9, 9}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
    // Minimal works in place and returns its own object, so there is a single object to destroy.
    EXPECT_EQ(o->Minimal(), o);
    EXPECT_EQ(o->nVertices, 3);
    EXPECT_EQ(o->Faces[0].v0, 0);
    EXPECT_EQ(o->Faces[0].p2, &o->Vertices[2]);
    destroy(o);
}

// A tolerance spanning the whole mesh: every vertex matches the one before it, so all weld into
// the first. The lists of near vertices would hold every pair of positions (a hundred million
// here); the weld looks its candidates up instead.
TEST(Welding, ToleranceSpanningTheMeshWeldsEverythingInBoundedMemory)
{
    const int n = KESTOMAR_SANITIZED ? 60 : 100;
    CObject3D* o = soupGrid(n);
    // The grid's diagonal is about 141, well below 1000, and the negative mapping tolerance keeps
    // differing mappings from blocking the merge.
    CObject3D* r = o->ConvertLinearFull(1000.0f, -1.0f);
    EXPECT_EQ(r->nVertices, 1);
    destroy(r);
    destroy(o);
}

TEST(Welding, ExtremeCoordinatesAndTolerances)
{
    // Squaring 1e30 overflows a float to infinity, and comparisons with NaN are false, so no exact
    // count is expected, only that a weld never adds vertices.
    CObject3D* o = fixtures::make({{1e30f, 0, 0}, {-1e30f, 0, 0}, {0, std::nanf(""), 0}, {1e30f, 0, 0}},
                                  {{0, 1, 2}, {3, 1, 2}});
    for (float x : {1.0f, 0.0f, -1.0f, 1e30f}) {
        CObject3D* r = o->ConvertLinear(x);
        EXPECT_LE(r->nVertices, 4);
        destroy(r);
        CObject3D* g = o->Regroupe2(x);
        EXPECT_LE(g->nVertices, 4);
        destroy(g);
    }
    destroy(o);
}

}  // namespace
