/*
 * Checks the edge tables against counts and orders worked out by hand or by a slower search. The
 * directed tables keep an edge in List while it is open and move it to ListD once its reverse
 * arrives; the undirected ones match an edge by its two ends in either order. The tests follow a
 * table through Init, a run of additions, lookups and Free, and rely on record numbers, so the
 * order of additions matters. The random tests use a fixed seed and compare the table with a plain
 * scan of the same edges.
 */
#include "mesh/edges.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "mesh/tests/mesh_fixtures.h"

namespace {

// Adds the three sides of each face in winding order. Two neighbours wound alike run along their
// shared side in opposite directions, so the second one closes what the first opened. Three
// records a face is the most that can be open at once, so this size suffices. The caller frees the
// table.
void fill_directed(EdgeListD& t, CObject3D* o) {
    t.Init(3 * o->nFaces);
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        t.AddEdge(f.v0, f.v1);
        t.AddEdge(f.v1, f.v2);
        t.AddEdge(f.v2, f.v0);
    }
}

}  // namespace

TEST(EdgeTables, EmptyTablesFindNothing) {
    EdgeListD d;
    d.Init(4);
    EXPECT_EQ(d.QuelEdge(1, 2), -1);
    EXPECT_EQ(d.QuelEdge2(1, 2), -1);
    EXPECT_EQ(d.QuelEdgeD(1, 2), -1);
    EXPECT_EQ(d.Next(1), -1);
    EXPECT_EQ(d.Next2(1), -1);
    // Here the answer is a number of records, so nothing found is 0 where the lookups above give
    // -1.
    EXPECT_EQ(d.nbEdge(1, 2), 0);
    EXPECT_EQ(d.Elimine(0), 0);
    EXPECT_EQ(d.nListD, 0);
    d.Free();
    EdgeList u;
    u.Init(4);
    EXPECT_EQ(u.WitchEdge(1, 2), -1);
    EXPECT_EQ(u.Next(1), -1);
}

TEST(EdgeTables, DirectedClosingAndDuplicates) {
    EdgeListD d;
    d.Init(8);
    d.AddEdge(3, 7);
    d.AddEdge(7, 3);
    // The reverse edge takes the open record away instead of adding a second one, and the closed
    // record keeps the ends in the order first given, 3 then 7.
    EXPECT_EQ(d.nList, 0);
    ASSERT_EQ(d.nListD, 1);
    EXPECT_EQ(d.ListD[0].a, 3);
    EXPECT_EQ(d.ListD[0].b, 7);
    d.Free();

    d.Init(8);
    d.AddEdge(3, 7);
    d.AddEdge(3, 7);
    // Two edges in the same direction don't close each other, so both stay open.
    EXPECT_EQ(d.nList, 2);
    d.Free();

    // AddEdgeD ignores an edge already closed; AddEdge opens it again.
    d.Init(8);
    d.AddEdgeD(3, 7);
    d.AddEdgeD(7, 3);
    d.AddEdgeD(3, 7);
    EXPECT_EQ(d.nList, 0);
    EXPECT_EQ(d.nListD, 1);
    d.AddEdge(3, 7);
    EXPECT_EQ(d.nList, 1);
    d.Free();
}

TEST(EdgeTables, SwapRemovalFillsTheHoleWithTheLast) {
    EdgeListD d;
    d.Init(8);
    d.AddEdge(1, 2);
    d.AddEdge(3, 4);
    d.AddEdge(5, 6);
    // Closes 1-2 in slot 0; the last record, 5-6, moves into that slot and the list reads 5-6,
    // 3-4. A record number held across a removal may therefore name another edge.
    d.AddEdge22(2, 1);
    ASSERT_EQ(d.nList, 2);
    EXPECT_EQ(d.List[0].a, 5);
    EXPECT_EQ(d.List[1].a, 3);
    // Closes a record by its number: 5-6 goes to ListD as the second closed edge and 3-4 drops
    // into slot 0.
    d.Elimine(0);
    ASSERT_EQ(d.nList, 1);
    EXPECT_EQ(d.List[0].a, 3);
    EXPECT_EQ(d.nListD, 2);
    d.Free();
}

TEST(EdgeTables, TopologyOfFixtures) {
    struct Case {
        const char* name;
        CObject3D* (*make)();
        // Every added side either opens a record or closes one, so open + 2 * closed = 3 * faces.
        // The cube has 36 = 0 + 2 * 18; turning one face over makes its three sides run the same
        // way as the neighbours', which gives 6 + 2 * 15.
        int open, closed;
    } cases[] = {
        {"tetrahedron", fixtures::tetrahedron, 0, 6},
        {"cube", [] { return fixtures::cube(false); }, 0, 18},
        {"cube with a flipped face", [] { return fixtures::cube(true); }, 6, 15},
        {"seam", fixtures::seam, 6, 0},
        {"single triangle", [] { return fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}); }, 3, 0},
        {"tetrahedron with a face turned over",
         [] {
             CObject3D* o = fixtures::tetrahedron();
             o->Faces[2].Init(1, 2, 3);
             return o;
         },
         6, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObject3D* o = c.make();
        EdgeListD d;
        fill_directed(d, o);
        EXPECT_EQ(d.nList, c.open);
        EXPECT_EQ(d.nListD, c.closed);
        // Starting at -1, a value no count can have, shows whether the call writes both results.
        int open = -1, closed = -1;
        o->CountEdgesD(&open, &closed);
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(closed, c.closed);
        d.Free();
        fixtures::destroy(o);
    }
}

TEST(EdgeTables, OpenEdgesOfATriangleFollowItsDirection) {
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EdgeListD d;
    fill_directed(d, o);
    ASSERT_EQ(d.nList, 3);
    EXPECT_EQ(d.QuelEdge0(0, 1), 0);
    EXPECT_EQ(d.QuelEdge0(1, 2), 1);
    EXPECT_EQ(d.QuelEdge0(2, 0), 2);
    // The lookup respects direction: the triangle has 0->1 but not 1->0.
    EXPECT_EQ(d.QuelEdge0(1, 0), -1);
    // Walking the boundary loop from vertex 0.
    int v = d.Next2(0);
    EXPECT_EQ(v, 1);
    v = d.Next2(v);
    EXPECT_EQ(v, 2);
    v = d.Next2(v);
    EXPECT_EQ(v, 0);
    // The walk uses up each edge it follows, so back at vertex 0 the edge 0->1 is no longer there
    // and the loop ends by itself.
    EXPECT_EQ(d.Next2(v), -1);
    d.Free();
    fixtures::destroy(o);
}

TEST(EdgeTables, Next2ThroughClasses) {
    EdgeListD d;
    d.Init(4);
    d.AddEdge(0, 1);
    d.AddEdge(5, 2);
    // Indexed by vertex number, so it needs an entry up to the largest one used in an edge, here
    // 5.
    int cls[6] = {0, 1, 2, 3, 4, 1};  // vertex 5 stands at vertex 1's place
    EXPECT_EQ(d.Next2(1, cls), 0);  // 0->1 matches by its end
    EXPECT_EQ(d.Next2(1, cls), 2);  // 5->2 matches by its start, through the class
    EXPECT_EQ(d.Next2(1, cls), -1);
    d.Free();
}

TEST(EdgeTables, UndirectedQuickKey) {
    EdgeList u;
    u.Init(8);
    u.AddEdge(4, 9);
    u.AddEdge(9, 4);
    EXPECT_EQ(u.nList, 1);
    // An edge already present, in either order, is reported as -1 and not added.
    EXPECT_EQ(u.iAddEdge(9, 4), -1);
    u.AddEdge(1, 4);
    u.AddEdge(2, 3);  // same key 5, other ends
    EXPECT_EQ(u.nList, 3);
    // 1-4 and 2-3 both sum to 5, so a match on the key alone would stop at record 1; the ends must
    // be compared too.
    EXPECT_EQ(u.WitchEdge(3, 2), 2);
    // The strict lookup wants the ends in stored order, and the record is 2-3.
    EXPECT_EQ(u.WitchEdgeStrict(3, 2), -1);
    EXPECT_EQ(u.WitchEdge2(1, 4, 9), -1);
    u.AddEdge_(4, 9);
    EXPECT_EQ(u.List[0].mark, 1);
    // Record 0 starts at 4 but is marked by now, and record 1 only ends at 4. From 1 the answer is
    // the record number 1, not the other end 4.
    EXPECT_EQ(u.Next(4), -1);
    EXPECT_EQ(u.Next(1), 1);
}

TEST(EdgeTables, DelDoubleEdgesRemovesTheFirstPairOnly) {
    EdgeList u;
    u.Init(8);
    u.AddEdge2(1, 2);
    u.AddEdge2(5, 6);
    u.AddEdge2(2, 1);
    u.AddEdge2(5, 6);
    // Both records of the pair 1-2 and 2-1 go, not just the later copy. The equal pair 5-6 stays,
    // so a caller with several doubles can't expect one call to clear them.
    u.DelDoubleEdges();
    ASSERT_EQ(u.nList, 2);
    EXPECT_EQ(u.List[0].a, 5);
    EXPECT_EQ(u.List[1].a, 5);
}

TEST(EdgeTables, UserDataWrittenBeforeAnAppendStays) {
    EdgeList u;
    u.Init(4);
    // Writes into the next free slot before the record exists. This holds only while nList is
    // below the size given to Init, and only because the append sets the ends without clearing
    // data.
    u.List[u.nList].data[1] = 42;
    u.List[u.nList].data[2] = -1;
    u.AddEdge2(3, 4);
    EXPECT_EQ(u.List[0].data[1], 42);
    EXPECT_EQ(u.List[0].data[2], -1);
}

TEST(EdgeTables, PackedKeyKeepsSmallMeshesAndSeparatesLargeOnes) {
    EdgeList2 p;
    p.Init(8);
    p.AddEdge(3, 7);
    p.AddEdge(7, 3);
    EXPECT_EQ(p.nList, 1);
    // Same packed key 70000, two different edges: both are kept and each is found as itself.
    p.AddEdge(0, 70000);
    // 1 * 65536 + 4464 = 70000, the same key as 0 * 65536 + 70000.
    p.AddEdge(1, 4464);
    EXPECT_EQ(p.nList, 3);
    EXPECT_EQ(p.WitchEdge(70000, 0), 1);
    EXPECT_EQ(p.WitchEdge(4464, 1), 2);
    EXPECT_EQ(p.WitchEdge(2, 70000), -1);
    p.Free();
}

// The hashed table answers as a search of every record from the first: random pairs of small
// and large indices, added in both directions and looked up again.
TEST(EdgeTables, PackedTableAnswersAsTheLinearSearch) {
    unsigned s = 3;
    // The low bits of this kind of generator repeat after short periods, so they are shifted out
    // before the remainder is taken.
    auto rnd = [&](int n) {
        s = s * 1103515245u + 12345u;
        return (int)((s >> 8) % (unsigned)n);
    };
    for (int round = 0; round < 4; round++) {
        // Even rounds stay below 65536, where packed keys can't coincide; odd rounds go beyond it,
        // where different pairs can share a key.
        const int range = round % 2 ? 200000 : 300;
        EdgeList2 p;
        // Far fewer than the records to come, so lookups must stay right across repeated growth.
        p.Init(16);
        std::vector<std::pair<int, int>> ref;
        auto linear = [&](int a, int b) {
            for (size_t i = 0; i < ref.size(); i++)
                if ((ref[i].first == a && ref[i].second == b) || (ref[i].first == b && ref[i].second == a)) return (int)i;
            return -1;
        };
        for (int k = 0; k < 3000; k++) {
            int a = rnd(range), b = rnd(range);
            // Asked before the pair is added, so misses are compared as well as hits.
            ASSERT_EQ(p.WitchEdge(a, b), linear(a, b));
            if (linear(a, b) < 0) ref.push_back({a, b});
            p.AddEdge(a, b);
            ASSERT_EQ(p.nList, (int)ref.size());
        }
        for (size_t i = 0; i < ref.size(); i++) {
            // The ends stay in the order first given, even when the pair came again reversed.
            EXPECT_EQ((int)p.List[i].a, ref[i].first);
            EXPECT_EQ((int)p.List[i].b, ref[i].second);
            EXPECT_EQ(p.WitchEdge(ref[i].second, ref[i].first), (int)i);
        }
        p.Free();
    }
}

TEST(EdgeTables, AFullTableGrowsInsteadOfOverflowing) {
    EdgeListD d;
    d.Init(2);
    for (int i = 0; i < 100; i++) d.AddEdge(i, i + 1);
    // Runs the chain backwards, closing all 100 edges, so ListD has to grow past its first size of
    // 2 as well.
    for (int i = 0; i < 100; i++) d.AddEdge(i + 1, i);
    EXPECT_EQ(d.nList, 0);
    EXPECT_EQ(d.nListD, 100);
    EXPECT_GE(d.nMax, 100);
    d.Free();
    _EdgeListD n;
    n.Init(1);
    for (int i = 0; i < 50; i++) n.AddEdgeNT(i, i + 1, i);
    EXPECT_EQ(n.nList, 50);
    EXPECT_EQ(n.List[49].nt, 49);
    n.AddEdgeNT(50, 49, 7);
    EXPECT_EQ(n.ListD[0].nt, 49);  // a closed record keeps the number it was opened with
    n.Free();
    EdgeList u;
    // Growth must also start from a size of zero, which doubling alone would never leave.
    u.Init(0);
    for (int i = 0; i < 40; i++) u.AddEdge2(i, i);
    EXPECT_EQ(u.nList, 40);
    EdgeList2 p;
    p.Init(1);
    for (int i = 0; i < 40; i++) p.AddEdge(i, i + 1);
    EXPECT_EQ(p.nList, 40);
    p.Free();
}

TEST(EdgeTables, Memcopy) {
    unsigned char src[8] = {1, 2, 3, 4, 5, 6, 7, 8}, dst[8] = {};
    // Bytes move in whole groups of four: a length of 7 copies bytes 0 to 3 and leaves byte 4
    // alone, and a length of 3 copies nothing.
    memcopy(dst, src, 7);
    EXPECT_EQ(dst[3], 4);
    EXPECT_EQ(dst[4], 0);
    unsigned char d2[4] = {};
    memcopy(d2, src, 3);
    EXPECT_EQ(d2[0], 0);
}

TEST(EdgeTables, LinearCountsMatchTheTableOnFaceSoups) {
    unsigned s = 7;
    auto rnd = [&s](int n) {
        s = s * 1103515245u + 12345u;
        return (int)((s >> 16) % (unsigned)n);
    };
    for (int trial = 0; trial < 50; trial++) {
        // At most 10 vertices for up to 30 faces, so edges repeat in both directions, and a face
        // may name one vertex twice, giving an edge from a vertex to itself.
        int nv = 3 + rnd(8), nf = 1 + rnd(30);
        CObject3D o;
        o.Init(nv, nf);
        // C++ leaves the order of the three calls open, so the soups may differ between compilers;
        // the comparison holds for whatever faces come out.
        for (int i = 0; i < nf; i++) o.Faces[i].Init(rnd(nv), rnd(nv), rnd(nv));
        EdgeListD d;
        fill_directed(d, &o);
        int open = -1, closed = -1;
        o.CountEdgesD(&open, &closed);
        EXPECT_EQ(open, d.nList);
        EXPECT_EQ(closed, d.nListD);
        d.Free();
        o.Free();
    }
}
