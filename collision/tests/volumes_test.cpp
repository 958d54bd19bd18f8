#include "collision/bspvolumic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "mesh/tests/mesh_fixtures.h"
#include "mesh/vecops.h"

namespace {

CVector V(float x, float y, float z) { return vmake(x, y, z); }

// One triangle in z = 0 whose normal (v2 - v0) x (v1 - v0) is +z, world positions computed.
CObject3D* flatTriangle()
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 2, 1}});
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->CalculateNormals(-1);
    o->Calculate();
    return o;
}

TEST(Volumes, PrismOverAFace)
{
    CObject3D* o = flatTriangle();
    CBSPVolumic t;
    t.BuildVolumeFaceNormal(o, 0, 0, 0);
    CVector above = V(0.5f, 0.5f, 3), below = V(0.5f, 0.5f, -3), beside = V(-1, 0.5f, 0);
    EXPECT_TRUE(t.Inside(above));
    EXPECT_TRUE(t.Inside(below));
    EXPECT_FALSE(t.Inside(beside));
    t.Free();
    CVector n = V(0, 0, 1), p0 = V(0, 0, 0), p1 = V(0, 1, 0), p2 = V(1, 1, 0), p3 = V(1, 0, 0);
    t.BuildVolumeQuadNormal(n, p0, p1, p2, p3, 0, 0);
    CVector in = V(0.5f, 0.5f, 7), out = V(1.5f, 0.5f, 0);
    EXPECT_NE(t.Inside(in), t.Inside(out));
    t.Free();
    fixtures::destroy(o);
}

TEST(Volumes, PyramidFromAPoint)
{
    CObject3D* o = flatTriangle();
    CBSPVolumic t;
    CVector centre = V(2.0f / 3, 2.0f / 3, 0);
    t.BuildVolumeFace(o, 0, 0, 0, V(0.5f, 0.5f, 2));  // apex on the side the normal points to
    CVector mid = vscale(vadd(centre, V(0.5f, 0.5f, 2)), 0.5f), beside = V(5, 5, 1);
    EXPECT_TRUE(t.Inside(centre));
    EXPECT_TRUE(t.Inside(mid));
    EXPECT_FALSE(t.Inside(beside));
    t.Free();
    t.BuildVolumeFace(o, 0, 0, 0, V(0.5f, 0.5f, -2));
    EXPECT_FALSE(t.Inside(centre));
    t.Free();
    fixtures::destroy(o);
}

TEST(Volumes, RegionAndObjectVolumes)
{
    // Two faces sharing an edge: the shared edge closes, four boundary planes remain.
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 2, 1}, {0, 3, 2}});
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    o->Faces[0].tag = o->Faces[1].tag = 5;
    CBSPVolumic t;
    t.BuildVolume(o, 0, 1.0f, 1.0f, V(0.5f, 0.5f, 1), 5);
    t.ListePlans(t.root);
    EXPECT_EQ(t.Plans.count, 4);
    t.Free();
    fixtures::destroy(o);

    CObject3D* cube = fixtures::cube();
    cube->CalculateNormals(-1);
    t.BuildObjectVolume(cube, 1.0f, 1.0f);
    int maxTag = 0;
    for (int i = 0; i < cube->nFaces; i++) maxTag = std::max(maxTag, cube->Faces[i].tag);
    EXPECT_EQ(maxTag, 6);  // six groups, one per side
    t.ListePlans(t.root);
    EXPECT_EQ(t.Plans.count, 6);
    t.Free();
    fixtures::destroy(cube);
}

TEST(Volumes, ArraySplitterAndBounds)
{
    // A cut parameter of 0.005 splits: only both parameters below 0.01 keep a triangle whole.
    CTriangle2 arr[3];
    arr[0].p0 = V(0, 0, -0.005f);
    arr[0].p1 = V(1, 0, 0.995f);
    arr[0].p2 = V(0, 1, -1);
    arr[0].N = V(0, 0, 1);
    arr[0].label = 0;
    int count = 1, back = 0, front = 0;
    DecoupeTRIANGLE_array(1.0f, &arr[0], 0, 0, 1, 0, arr, &count, 0, &back, &front);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(front + back, 3);
    EXPECT_TRUE(maskequiv(-1, 4, 0));
    EXPECT_FALSE(maskequiv(-1, 4, -1));
    EXPECT_TRUE(maskequiv(1, 2, 5));
    EXPECT_FALSE(maskequiv(0, 2, 5));
}

// A closed square outline of n points around the origin in z = 0, apex above.
struct Outline {
    CObject3D* obj;
    CList<CFigure> figures;
    CFigureGroup group;
};

void makeOutline(Outline& o, int n)
{
    o.obj = new CObject3D;
    o.obj->Init(n, 0);
    for (int i = 0; i < n; i++) {
        float a = 6.2831853f * (float)i / (float)n;
        o.obj->Vertices[i].Calc = V(std::cos(a), std::sin(a), 0);
    }
    CFigure* f = o.figures.InsertLast();
    for (int i = 0; i < n; i++) f->List.Add(i);
    o.group.Figures = &o.figures;
}

TEST(Volumes, GroupVolumeIsBoundedAndPerCall)
{
    Outline small;
    makeOutline(small, 12);
    CBSPVolumic t;
    EXPECT_TRUE(t.BuildGroupVolume(small.obj, &small.group, 1.0f, 1.0f, V(0, 0, 1)));
    EXPECT_NE(t.root, nullptr);
    t.Free();
    // More edges than the triangle table holds: refused, no tree, nothing written out of bounds.
    Outline big;
    makeOutline(big, 600);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(t.BuildGroupVolume(big.obj, &big.group, 1.0f, 1.0f, V(0, 0, 1)));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(t.root, nullptr);
    // Calls on several threads at once each use their own table.
    std::vector<std::thread> th;
    int ok[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; i++)
        th.emplace_back([&, i]() {
            for (int k = 0; k < 50; k++) {
                CBSPVolumic w;
                if (w.BuildGroupVolume(small.obj, &small.group, 1.0f, 1.0f, V(0, 0, 1)) && w.root) ok[i]++;
                w.Free();
            }
        });
    for (std::thread& x : th) x.join();
    for (int v : ok) EXPECT_EQ(v, 50);
    for (Outline* o : {&small, &big}) {
        o->obj->Free();
        delete o->obj;
    }
}

// Outlines that fill the table exactly, or to one entry short, need no split and build.
TEST(Volumes, GroupVolumeFillsTheWholeTable)
{
    for (int n : {511, 512}) {
        Outline o;
        makeOutline(o, n);
        CBSPVolumic t;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(t.BuildGroupVolume(o.obj, &o.group, 1.0f, 1.0f, V(0, 0, 1))) << n;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << n;
        EXPECT_NE(t.root, nullptr) << n;
        t.Free();
        o.obj->Free();
        delete o.obj;
    }
}

// The array builder splits into the caller's table of 512 entries: triangles crossing the first
// one's plane are split, and the cells behind their planes are inside.
TEST(Volumes, ArrayBuilderSplitsIntoTheTable)
{
    std::vector<CTriangle2> table(512);
    auto put = [&](int i, CVector a, CVector b, CVector c, CVector n) {
        table[i].p0 = a;
        table[i].p1 = b;
        table[i].p2 = c;
        table[i].N = n;
        table[i].label = 0;
    };
    put(0, V(-2, -2, 0), V(2, -2, 0), V(0, 2, 0), V(0, 0, 1));   // plane z = 0
    put(1, V(0, -2, -2), V(0, 2, -2), V(0, 0, 2), V(1, 0, 0));   // plane x = 0, crossing it
    put(2, V(-1, 5, -1), V(1, 5, -1), V(0, 5, 1), V(0, 1, 0));   // plane y = 5, crossing it too
    CBSPVolumic t;
    CBSPNode* n = t.BuildNode2(table.data(), 3, 1.0f, 0, -1);
    ASSERT_NE(n, nullptr);
    t.root = n;
    CVector in = V(-1, 0, -1), out1 = V(-1, 6, -1), out2 = V(1, 6, 1);
    EXPECT_TRUE(t.Inside(in));
    EXPECT_FALSE(t.Inside(out1));  // beyond y = 5 on both sides of z = 0
    EXPECT_FALSE(t.Inside(out2));
    t.Free();
}

// A crossing computed from the corners' plane values stays on its edge, even when a corner lies
// between the plane and the (negative) threshold.
TEST(Volumes, ArraySplitKeepsCrossingsOnTheEdges)
{
    CTriangle2 arr[3];
    arr[0].p0 = V(0, 0, -2e-5f);  // the lone back corner
    arr[0].p1 = V(1, 0, -0.5e-5f);
    arr[0].p2 = V(0, 1, 1);
    arr[0].N = V(1, 0, 0);
    arr[0].label = 0;
    int count = 1, back = 0, front = 0;
    DecoupeTRIANGLE_array(-1.0f, &arr[0], 0, 0, 1, 0, arr, &count, 0, &back, &front);
    ASSERT_EQ(count, 3);
    for (const CTriangle2& t : arr)
        for (const CVector& p : {t.p0, t.p1, t.p2}) {
            EXPECT_GE(p.x, 0.0f);
            EXPECT_LE(p.x, 1.0f);
            EXPECT_GE(p.y, 0.0f);
            EXPECT_LE(p.y, 1.0f);
            EXPECT_LE(p.x + p.y, 1.0f + 1e-6f);
        }
}

}  // namespace
