// The junction of border loops: the triangle tests, the stitching cases on tubes and forks, the
// entries of the scene and of whole objects, and two opened real meshes joined face to face.
#include "junctioncheck.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "modelling/borders.h"
#include "modelling/junction.h"
#include "core/framestate.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Faces, and the continuity of the inputs with the junction: welded by position the open edges are
// those expected, no junction triangle crosses another triangle, none is degenerate.
void expectJoined(const std::vector<CObject3D*>& in, CObject3D* j, int open, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_NE(j, nullptr);
    EXPECT_GT(j->nFaces, 0);
    jfix::Report r = jfix::check(in, j);
    EXPECT_EQ(r.open, open);
    EXPECT_EQ(r.overfull, 0);
    EXPECT_EQ(r.misoriented, 0);
    EXPECT_EQ(r.crossings, 0);
    EXPECT_EQ(r.degenerate, 0);
    EXPECT_EQ(r.nan, 0);
}

void selectAll(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 1;
}

// Two objects with two branch tubes (capped at their far end) each, side by side, as one object.
CObject3D* branches(int n0, int n1, float x0, float x1, float r = 0.4f, float y = 0.5f)
{
    CObject3D* b = jfix::tube(n0, r, x0, x1, 3, x0 > x1, x0 < x1, y, 0);
    CObject3D* c = jfix::tube(n1, r, x0, x1, 3, x0 > x1, x0 < x1, -y, 0);
    b->Add(c);
    jfix::release(c);
    b->Calculate();
    selectAll(b);
    return b;
}

}  // namespace

TEST(Junction, TriangleTests)
{
    Junction& J = JUNK;
    const CVector A = vmake(0, 0, 0), B = vmake(1, 0, 0), C = vmake(0, 1, 0);
    EXPECT_TRUE(J.Tri2Tri(A, B, C, B, A));
    EXPECT_FALSE(J.Tri2TriOR(A, B, C, B, A));
    EXPECT_TRUE(J.Tri2TriOR(A, B, C, A, B));
    // A segment through the inside, one ending on the plane, one through a corner.
    struct Seg { CVector p, q; bool pierces; };
    for (Seg s : {Seg{vmake(0.2f, 0.2f, 1), vmake(0.2f, 0.2f, -1), true}, Seg{vmake(0.2f, 0.2f, 1), vmake(0.2f, 0.2f, 0), false},
                  Seg{vmake(0, 0, 1), vmake(0, 0, -1), false}, Seg{vmake(2, 2, 1), vmake(2, 2, -1), false}}) {
        EXPECT_EQ(J.Intersect3(A, B, C, s.p, s.q), s.pierces);
        EXPECT_EQ(J.TriArr(A, B, C, s.p, s.q), s.pierces);
    }
    // The margins are distances from the edges: a scaled-down triangle pierced as far inside (in
    // proportion) is pierced alike.
    const float k = 0.01f;
    EXPECT_TRUE(J.TriArr(vscale(A, k), vscale(B, k), vscale(C, k), vmake(0.2f * k, 0.2f * k, k), vmake(0.2f * k, 0.2f * k, -k)));
    EXPECT_TRUE(J.TriTri(A, B, C, C, A, B));
    EXPECT_FALSE(J.TriTri(A, B, C, B, A, vmake(1, -1, 0)));
    EXPECT_TRUE(J.TriTri(A, B, C, vmake(0.2f, 0.2f, 1), vmake(0.2f, 0.2f, -1), vmake(-1, -1, 0)));
    // A candidate with two coinciding corners is refused with nothing near.
    J.First = J.Second = nullptr;
    Junction::Triangle list[2] = {{A, B, C}, {A, A, C}};
    EXPECT_FALSE(J.triexist(list, 0));
    EXPECT_TRUE(J.triexist(list, 1));
    // The border edge records, found whichever way the edge is given.
    J.nEdges = 1;
    J.Edges[0] = JunctionEdge{A, B, vmake(0, 0, 1), 0, -1, 0};
    EXPECT_EQ(J.getArr(B, A), 0);
    EXPECT_EQ(J.getArr(A, B), 0);
    EXPECT_EQ(J.getArr(A, C), -1);
    // The apex: not a point facing away, nor one in line with the edge (within about 14 degrees).
    J.nPoints[1][0] = 3;
    J.Points[1][0][0] = vmake(2, 0.1f, 0), J.Normals[1][0][0] = vmake(0, 0, 1);    // in line with A->B
    J.Points[1][0][1] = vmake(0.5f, 0.6f, 0), J.Normals[1][0][1] = vmake(0, 0, -1);  // facing away
    J.Points[1][0][2] = vmake(0.5f, 2, 0), J.Normals[1][0][2] = vmake(0, 0, 1);
    EXPECT_EQ(J.ARRgetCloserNADX(1, 0, A, vmake(0, 0, 1), B, list, 0), 2);
    J.nPoints[1][0] = 2;
    EXPECT_EQ(J.ARRgetCloserNADX(1, 0, A, vmake(0, 0, 1), B, list, 0), -1);
    J.nEdges = 0;
    J.nPoints[1][0] = 0;
}

TEST(Junction, FacingTubes)
{
    // Rims of 16 and 16, 24 and 8 (and 8 and 24), both orders: the band closes the gap; the result's
    // fields.
    struct Case { int na, nb; };
    for (Case c : {Case{16, 16}, Case{24, 8}, Case{8, 24}}) {
        CObject3D* a = jfix::tube(c.na, 1.0f, -3.0f, -0.5f, 3, true, false);
        CObject3D* b = jfix::tube(c.nb, 1.0f, 0.5f, 3.0f, 3, false, true);
        a->Faces[0].nT = 7;
        for (int order = 0; order < 2; order++) {
            CObject3D* j = order == 0 ? JUNK.Do(a, b) : JUNK.Do(b, a);
            expectJoined({a, b}, j, 0, "facing tubes");
            EXPECT_EQ(j->nFaces, c.na + c.nb);
            EXPECT_STREQ(j->Name, "JUNCTION");
            EXPECT_EQ(j->Status, 2);
            EXPECT_EQ(j->Status2, 2);
            EXPECT_EQ(j->Coo.x, 0);
            EXPECT_EQ(j->Rot.y, 0);
            for (int f = 0; f < j->nFaces; f++) EXPECT_EQ(j->Faces[f].nT, order == 0 ? 7 : 3);
            jfix::release(j);
        }
        jfix::release(a);
        jfix::release(b);
    }
}

TEST(Junction, Refusals)
{
    // The second object behind the first: D points away from the box centres and the box extent.
    CObject3D* a = jfix::tube(8, 1.0f, -0.2f, 0.0f, 2, true, false);
    CObject3D* b = jfix::tube(8, 0.5f, -1.0f, 5.0f, 2, false, true);
    EXPECT_EQ(JUNK.Do(a, b), nullptr);
    jfix::release(b);
    // Rims more than 1000 apart: no apex, no nearest point: an empty junction, not a null one.
    b = jfix::tube(8, 1.0f, 5000.0f, 5003.0f, 2, false, true);
    CObject3D* j = JUNK.Do(a, b);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->nFaces, 0);
    EXPECT_STREQ(j->Name, "JUNCTION");
    jfix::release(j);
    jfix::release(b);
    // A dangling border edge: part of the rim selected, the chain does not close.
    b = jfix::tube(8, 1.0f, 0.5f, 3.0f, 3, false, true);
    for (int i = 0; i < b->nVertices; i++) b->Vertices[i].tag2 = i < 4;
    EXPECT_EQ(JUNK.Do(a, b), nullptr);
    EXPECT_EQ(JUNK.Do(nullptr, b), nullptr);
    jfix::release(b);
    // An object without faces has no border.
    CObject3D* empty = new CObject3D;
    EXPECT_EQ(JUNK.Do(a, empty), nullptr);
    jfix::release(empty);
    jfix::release(a);
}

TEST(Junction, Capacities)
{
    // A rim of 5,000 points passes the loop's 4,096: no junction, nothing written past the tables.
    CObject3D* a = jfix::tube(5000, 100.0f, -3.0f, -0.5f, 2, true, false);
    CObject3D* b = jfix::tube(5000, 100.0f, 0.5f, 3.0f, 2, false, true);
    EXPECT_EQ(JUNK.Do(a, b), nullptr);
    jfix::release(a);
    jfix::release(b);
    // Two rims of 3,000 points: 6,000 border edges in all.
    a = jfix::tube(3000, 100.0f, -3.0f, -0.5f, 2, true, false);
    b = jfix::tube(3000, 100.0f, 0.5f, 3.0f, 2, false, true);
    EXPECT_EQ(JUNK.Do(a, b), nullptr);
    jfix::release(a);
    jfix::release(b);
}

TEST(Junction, LoopsAndSplits)
{
    // Three holes: only two loops are taken.
    CObject3D* three = branches(8, 8, 0.5f, 3.0f);
    CObject3D* third = jfix::tube(8, 0.4f, 0.5f, 3.0f, 3, false, true, 0, 1.5f);
    three->Add(third);
    jfix::release(third);
    three->Calculate();
    selectAll(three);
    three->SetF012Near();
    JUNK.nEdges = 0;
    EXPECT_EQ(JUNK.ARRupload(three, 0, -1.0f), 2);
    EXPECT_EQ(JUNK.nPoints[0][0], 9);
    EXPECT_EQ(JUNK.nPoints[0][1], 9);
    jfix::release(three);
    // A tube open at both ends between two holes of the other object: each end is paired with the
    // hole nearer to it, both bridges in one object.
    CObject3D* a = jfix::tube(12, 1.0f, -1.0f, 1.0f, 3);
    CObject3D* left = jfix::tube(12, 1.0f, -1.5f, -4.0f, 3, false, true);
    CObject3D* right = jfix::tube(12, 1.0f, 1.5f, 4.0f, 3, false, true);
    left->Add(right);
    jfix::release(right);
    left->Calculate();
    selectAll(left);
    CObject3D* j = JUNK.Do(a, left);
    expectJoined({a, left}, j, 0, "two loops each");
    EXPECT_EQ(j->nFaces, 48);
    jfix::release(j);
    jfix::release(left);
    // Concentric holes (a flat ring's two rims): refused.
    CObject3D* ring = jfix::tube(12, 1.0f, 0.0f, 0.0f, 2, false, false, 0, 0, 0.5f);
    CObject3D* two = branches(8, 8, 0.5f, 3.0f);
    selectAll(a);
    EXPECT_EQ(JUNK.Do(ring, two), nullptr);
    jfix::release(ring);
    jfix::release(two);
    jfix::release(a);
}

TEST(Junction, Branches)
{
    // A pipe against two branch loops side by side, with 12 + 12, 4 + 4 and 3 + 8 points: the bridge
    // at the crotch and the walks close everything; the reverse order is refused.
    struct Case { int n0, n1, around; };
    for (Case c : {Case{12, 12, 16}, Case{4, 4, 8}, Case{3, 8, 12}}) {
        CObject3D* a = jfix::tube(c.around, 1.0f, -3.0f, -0.5f, 3, true, false);
        CObject3D* b = branches(c.n0, c.n1, 0.5f, 3.0f);
        CObject3D* j = JUNK.Do(a, b);
        ASSERT_NE(j, nullptr);
        jfix::Report r = jfix::check({a, b}, j);
        EXPECT_EQ(r.crossings, 0);
        EXPECT_EQ(r.degenerate, 0);
        if (c.n0 == 12) {
            EXPECT_EQ(r.open, 0);
        }
        jfix::release(j);
        EXPECT_EQ(JUNK.Do(b, a), nullptr);
        jfix::release(a);
        jfix::release(b);
    }
    // A closed bar of the second object across the crotch, which the bridge would pass through:
    // no junction, even though the walks could have made triangles.
    CObject3D* a = jfix::tube(16, 1.0f, -3.0f, -0.5f, 3, true, false);
    CObject3D* b = branches(12, 12, 0.5f, 3.0f);
    CObject3D* bar = jfix::tube(4, 0.08f, 0.2f, 0.8f, 2, true, true);
    b->Add(bar);
    jfix::release(bar);
    b->Calculate();
    selectAll(b);
    EXPECT_EQ(JUNK.Do(a, b), nullptr);
    jfix::release(a);
    jfix::release(b);
}

TEST(Junction, SceneEntry)
{
    // The current object (the fork) first: (2, 1) fails, the swapped order joins them.
    CObject3D* a = jfix::tube(16, 1.0f, -3.0f, -0.5f, 3, true, false);
    CObject3D* b = branches(12, 12, 0.5f, 3.0f);
    Scene.WorldObjects[0] = b;
    Scene.WorldObjects[1] = a;
    Scene.NbWorldObjects = 2;
    Scene.CurrentWorldObject = 0;
    Scene.SecondSelectedObject = 1;
    TOGGLE_ADDED = 0;
    CObject3D* j = JunctionEdgesClose();
    expectJoined({a, b}, j, 0, "scene entry");
    // The scene objects' groups carry their selection (the weld keeps selections apart).
    EXPECT_EQ(a->Vertices[0].group, 1);
    jfix::release(j);
    // Nothing selected: no junction.
    for (CObject3D* o : {a, b})
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 0;
    EXPECT_EQ(JunctionEdgesClose(), nullptr);
    Scene.SecondSelectedObject = 5;
    EXPECT_EQ(JunctionEdgesClose(), nullptr);
    Scene.WorldObjects[0] = Scene.WorldObjects[1] = nullptr;
    Scene.NbWorldObjects = 0;
    jfix::release(a);
    jfix::release(b);
}

TEST(Junction, WholeObjects)
{
    // Two tubes open at both ends, end to end: the nearest ends are bridged, the far ends stay open.
    CObject3D* a = jfix::tube(12, 1.0f, -4.0f, -0.5f, 3);
    CObject3D* b = jfix::tube(12, 1.0f, 0.5f, 4.0f, 3);
    CObject3D* j = JunctionEdgesClose2(a, b);
    expectJoined({a, b}, j, 24, "two tubes");
    for (CObject3D* o : {a, b})
        for (int i = 0; i < o->nVertices; i++)
            if (o->Vertices[i].tag2) {
                EXPECT_LT(std::fabs(o->Vertices[i].Calc.x), 1.0f);
            }
    jfix::release(j);
    jfix::release(a);
    jfix::release(b);
    // A fork: the pipe reaches farthest along the axis, so it is the lone object whichever argument it is.
    for (int lone = 0; lone < 3; lone++) {
        CObject3D* pipe = jfix::tube(16, 1.0f, -5.0f, -0.5f, 3, true, false);
        CObject3D* b0 = jfix::tube(12, 0.4f, 0.5f, 3.0f, 3, false, true, 0.5f, 0);
        CObject3D* b1 = jfix::tube(12, 0.4f, 0.5f, 3.0f, 3, false, true, -0.5f, 0);
        CObject3D* in[3] = {b0, b1, pipe};
        std::swap(in[lone], in[2]);
        CObject3D* f = JunctionEdgesClose3(in[0], in[1], in[2]);
        expectJoined({pipe, b0, b1}, f, 0, "fork");
        jfix::release(f);
        for (CObject3D* o : {pipe, b0, b1}) jfix::release(o);
    }
    // No open edge: no junction.
    CObject3D* closed = jfix::tube(8, 1.0f, -3.0f, -0.5f, 3, true, true);
    CObject3D* open = jfix::tube(8, 1.0f, 0.5f, 3.0f, 3, false, true);
    EXPECT_EQ(JunctionEdgesClose2(closed, open), nullptr);
    EXPECT_EQ(JunctionEdgesClose3(open, closed, open), nullptr);
    EXPECT_EQ(distminiU(closed, vmake(1, 0, 0)), -3.0f);
    EXPECT_EQ(distmaxiU(closed, vmake(1, 0, 0)), -0.5f);
    CObject3D* none = new CObject3D;
    EXPECT_EQ(distminiU(none, vmake(1, 0, 0)), 1000000.0f);
    EXPECT_EQ(distmaxiU(none, vmake(1, 0, 0)), -1000000.0f);
    for (CObject3D* o : {closed, open, none}) jfix::release(o);
}

TEST(Junction, RealMeshesFaceToFace)
{
    // The pipe and the elephant opened by a plane, each set face to face with its mirror copy: the
    // gap is closed (the rims of 32 to 66 points), nothing crosses.
    struct Case { const char* name; int axis; float d, gap; };
    for (Case c : {Case{"pipe", 0, 0.2f, 0.1f}, Case{"elephant", 0, -0.1f, 0.05f}, Case{"elephant", 1, -0.2f, 0.05f},
                   Case{"elephant", 1, 0.1f, 0.02f}}) {
        CObject3D* a = jfix::opened(c.name, vmake(c.axis == 0, c.axis == 1, c.axis == 2), c.d);
        CObject3D* b = jfix::mirrored(a, c.axis, c.d + c.gap);
        selectAll(b);
        CObject3D* j = JUNK.Do(a, b);
        expectJoined({a, b}, j, 0, c.name);
        jfix::release(j);
        jfix::release(a);
        jfix::release(b);
    }
}

TEST(Junction, UnlikeRimsClosed)
{
    // Rims of unlike shape: a libcgal-demo mesh opened by a plane against another opened the other
    // way and moved so that its rim faces the first across a gap (or against its own mirror cut
    // where the cut crosses the mesh twice). Welded by position, no edge with both ends on the
    // junction is left open, nothing crosses, nothing is NaN or degenerate; where every rim was
    // joined, the whole encloses a volume below its box's. No edge has more than two faces, also
    // where two loops each are joined as two halves side by side (the last case), which touch.
    struct Case {
        const char* a;
        const char* b;  // null: b is a's mirror across the plane moved by gap
        int axis;
        float d, d2, gap;
        // b moved so that its rim stands gap beyond a's (their faces' extents along the axis), not
        // its cut beyond a's: the pipe's faces are long along its axis, so its rim stops 0.2 short
        // of the cut, and placed by the cut it would stand inside the elephant's rim.
        bool byRims;
    };
    for (Case c : {Case{"pipe", "elephant", 0, 0.2f, -0.1f, 0.05f, false},
                   Case{"elephant", "elephant", 0, -0.1f, 0.1f, 0.05f, false},
                   Case{"pipe", "pipe", 1, 0.3f, -0.2f, 0.05f, false}, Case{"elephant", nullptr, 0, 0.1f, 0, 0.05f, false},
                   Case{"elephant", nullptr, 2, 0.0f, 0, 0.05f, false}, Case{"elephant", "pipe", 1, 0.1f, -0.3f, 0.05f, true}}) {
        const CVector n = vmake(c.axis == 0, c.axis == 1, c.axis == 2);
        CObject3D* a = jfix::opened(c.a, n, c.d);
        CObject3D* b;
        CObject3D* j;
        if (c.b) {
            b = jfix::opened(c.b, vscale(n, -1), -c.d2);
            float reach = c.d, from = c.d2;
            if (c.byRims) {
                reach = -1e30f, from = 1e30f;
                for (int f = 0; f < a->nFaces; f++)
                    for (int v : {a->Faces[f].v0, a->Faces[f].v1, a->Faces[f].v2})
                        reach = std::fmax(reach, vdot(a->Vertices[v].Stok, n));
                for (int f = 0; f < b->nFaces; f++)
                    for (int v : {b->Faces[f].v0, b->Faces[f].v1, b->Faces[f].v2})
                        from = std::fmin(from, vdot(b->Vertices[v].Stok, n));
            }
            const CVector shift = vscale(n, reach + c.gap - from);
            for (int i = 0; i < b->nVertices; i++) b->Vertices[i].Stok = vadd(b->Vertices[i].Stok, shift);
            b->Calculate();
            j = JunctionEdgesClose2(a, b);
        } else {
            b = jfix::mirrored(a, c.axis, c.d + c.gap);
            selectAll(b);
            j = JUNK.Do(a, b);
        }
        const std::string what = std::string(c.a) + " / " + (c.b ? c.b : "mirror") + " across axis " +
                                 std::to_string(c.axis);
        SCOPED_TRACE(what);
        ASSERT_NE(j, nullptr);
        const jfix::Report r = jfix::check({a, b}, j);
        j->Calculate();
        auto onJunction = [&](const CVector& p) {
            for (int i = 0; i < j->nVertices; i++)
                if (vdist2(j->Vertices[i].Calc, p) < 1e-10f) return true;
            return false;
        };
        int seam = 0;
        for (const auto& e : r.openEdges) seam += onJunction(e.first) && onJunction(e.second);
        EXPECT_EQ(seam, 0);
        EXPECT_EQ(r.overfull, 0);
        EXPECT_EQ(r.crossings, 0);
        EXPECT_EQ(r.degenerate, 0);
        EXPECT_EQ(r.nan, 0);
        if (r.open == 0) {
            double volume = 0;
            CVector lo = a->Vertices[0].Calc, hi = lo;
            for (CObject3D* o : {a, b, j})
                for (int f = 0; f < o->nFaces; f++) {
                    const CFace& F = o->Faces[f];
                    const CVector &p = o->Vertices[F.v0].Calc, &q = o->Vertices[F.v1].Calc, &t = o->Vertices[F.v2].Calc;
                    volume += vdot(p, vcross(t, q)) / 6.0;  // faces wound outwards: normal (v2 - v0) x (v1 - v0)
                    for (const CVector* v : {&p, &q, &t}) {
                        lo.Init(std::fmin(lo.x, v->x), std::fmin(lo.y, v->y), std::fmin(lo.z, v->z));
                        hi.Init(std::fmax(hi.x, v->x), std::fmax(hi.y, v->y), std::fmax(hi.z, v->z));
                    }
                }
            EXPECT_GT(volume, 0) << volume;
            EXPECT_LT(volume, (double)(hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z)) << volume;
        }
        for (CObject3D* o : {a, b, j}) jfix::release(o);
    }
}

TEST(Junction, TwoThreadsOneAtATime)
{
    // Two threads join their own pairs at once; each gets what it gets alone.
    auto pair = [](float y, CObject3D** a, CObject3D** b) {
        *a = jfix::tube(16, 1.0f, -3.0f, -0.5f, 3, true, false, y);
        *b = jfix::tube(12, 1.0f, 0.5f, 3.0f, 3, false, true, y);
    };
    CObject3D *a0, *b0, *a1, *b1;
    pair(0, &a0, &b0);
    pair(10, &a1, &b1);
    CObject3D* alone = JunctionEdgesClose2(a0, b0);
    ASSERT_NE(alone, nullptr);
    CObject3D* r[2] = {nullptr, nullptr};
    std::thread t0([&] { r[0] = JunctionEdgesClose2(a0, b0); });
    std::thread t1([&] { r[1] = JunctionEdgesClose2(a1, b1); });
    t0.join();
    t1.join();
    ASSERT_NE(r[0], nullptr);
    ASSERT_NE(r[1], nullptr);
    ASSERT_EQ(r[0]->nFaces, alone->nFaces);
    for (int i = 0; i < alone->nVertices; i++) EXPECT_EQ(vdist2(r[0]->Vertices[i].Stok, alone->Vertices[i].Stok), 0.0f);
    EXPECT_EQ(r[1]->nFaces, alone->nFaces);
    for (CObject3D* o : {a0, b0, a1, b1, alone, r[0], r[1]}) jfix::release(o);
}

TEST(Junction, SlabCutsOneLoopEach)
{
    // A mesh cut by a slab: the body keeps several rims (the camel four leg stumps, the dino four),
    // each piece below it one. Joined with one piece, the rim facing it alone is bridged: two loops
    // fewer, the loops left are those of the body that were not joined, nothing crosses. (Two of
    // the body's rims were extracted, the others stayed selected, and one rim was joined to two
    // holes, a web across the body; or two of the body's own rims to each other.)
    struct Case {
        const char* name;
        int axis;
        float lo, hi;
    };
    for (Case c : {Case{"camel", 1, -0.46f, -0.44f}, Case{"elephant", 2, 0.2f, 0.23f}, Case{"dino", 2, -0.1f, 0.0f}}) {
        std::vector<CObject3D*> parts = jfix::slabParts(c.name, c.axis, c.lo, c.hi);
        ASSERT_GE(parts.size(), 3u);
        CObject3D* none = new CObject3D;
        std::vector<std::pair<int, CVector>> rims;
        const jfix::Report r0 = jfix::check({parts[0]}, none);
        jfix::openLoops(r0, &rims);
        for (size_t p = 1; p < parts.size(); p++) {
            SCOPED_TRACE(std::string(c.name) + " piece " + std::to_string(p));
            CObject3D* j = JunctionEdgesClose2(parts[0], parts[p]);
            ASSERT_NE(j, nullptr);
            const jfix::Report r = jfix::check({parts[0], parts[p]}, j);
            std::vector<std::pair<int, CVector>> left;
            jfix::openLoops(r, &left);
            ASSERT_EQ(left.size() + 1, rims.size());
            for (const auto& l : left) {
                bool body = false;
                for (const auto& b : rims) body = body || (l.first == b.first && vdist2(l.second, b.second) < 1e-10f);
                EXPECT_TRUE(body) << l.first << " edges at " << l.second.x << " " << l.second.y << " " << l.second.z;
            }
            EXPECT_EQ(r.overfull, r0.overfull);
            EXPECT_EQ(r.crossings, 0);
            EXPECT_EQ(r.degenerate, 0);
            jfix::release(j);
        }
        jfix::release(none);
        for (CObject3D* o : parts) jfix::release(o);
    }
}

TEST(Junction, SameAtAnyScale)
{
    // The two halves of bunny00 cut by a slab (rims of 276 and 280 points, edges about 0.008
    // long): closed at any size, by the same triangles at sizes a power of two apart, and the
    // halves given back as they were. (The coincidence distance and the margins were absolute:
    // refused at this size, closed at ten times it.)
    std::vector<CObject3D*> parts = jfix::slabParts("bunny00", 1, 0.05f, 0.07f);
    ASSERT_EQ(parts.size(), 2u);
    std::vector<CVector> first;
    for (float s : {1.0f, 8.0f, 10.0f, 0.001f}) {
        SCOPED_TRACE(s);
        CObject3D* a = parts[0]->Duplicate2();
        CObject3D* b = parts[1]->Duplicate2();
        auto scale = [](CObject3D* o, float f) {
            for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vscale(o->Vertices[i].Stok, f);
            o->Calculate();
        };
        scale(a, s);
        scale(b, s);
        std::vector<CVector> before;
        for (int i = 0; i < a->nVertices; i++) before.push_back(a->Vertices[i].Stok);
        CObject3D* j = JunctionEdgesClose2(a, b);
        ASSERT_NE(j, nullptr);
        for (int i = 0; i < a->nVertices; i++) ASSERT_EQ(std::memcmp(&before[(size_t)i], &a->Vertices[i].Stok, sizeof(CVector)), 0);
        if (first.empty())
            for (int i = 0; i < j->nVertices; i++) first.push_back(j->Vertices[i].Stok);
        if (s == 8.0f) {
            ASSERT_EQ((size_t)j->nVertices, first.size());
            for (int i = 0; i < j->nVertices; i++) {
                const CVector eight = vscale(first[(size_t)i], 8.0f);
                ASSERT_EQ(std::memcmp(&j->Vertices[i].Stok, &eight, sizeof(CVector)), 0) << i;
            }
        }
        // Checked at the size of the mesh (the checker's grid is absolute), on the faces about the
        // junction: no edge of the rims left open, nothing crossing.
        for (CObject3D* o : {a, b, j}) scale(o, 1.0f / s);
        CObject3D* na = jfix::near(a, j);
        CObject3D* nb = jfix::near(b, j);
        const jfix::Report r = jfix::check({na, nb}, j);
        EXPECT_EQ(jfix::stillOpen(r, {a, b}), 0);
        EXPECT_EQ(r.overfull, 0);
        EXPECT_EQ(r.crossings, 0);
        EXPECT_EQ(r.degenerate, 0);
        for (CObject3D* o : {j, a, b, na, nb}) jfix::release(o);
    }
    for (CObject3D* o : parts) jfix::release(o);
}
