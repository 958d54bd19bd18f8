#include "collision/bsportho.h"

#include "mesh/vecops.h"
#include "solidcheck.h"

#include <gtest/gtest.h>

#include <cstring>

#include <array>
#include <cmath>
#include <vector>

namespace {

CVector V(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

// Faces over the given points (index triples), normals and world positions computed.
CObject3D* mesh(const std::vector<CVector>& pts, const std::vector<std::array<int, 3>>& faces)
{
    CObject3D* o = new CObject3D;
    o->Init((int)pts.size(), (int)faces.size());
    // Records start as zero bytes: the grouping compares texture, lightmap and tag fields.
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * pts.size());
    if (!faces.empty()) std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * faces.size());
    for (size_t i = 0; i < pts.size(); i++) o->Vertices[i].Stok = pts[i];
    for (size_t i = 0; i < faces.size(); i++) {
        o->Faces[i].Init(faces[i][0], faces[i][1], faces[i][2]);
        o->Faces[i].tag = 0;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Calculate();
    return o;
}

int splitNodes(const CBSPNode* n)
{
    if (!n || n->kind != 1) return 0;
    return 1 + splitNodes(n->front) + splitNodes(n->back);
}

}  // namespace

TEST(Extrude, FaceCone)
{
    CObject3D* o = mesh({V(0, 0, 0), V(1, 0, 0), V(0, 0, 1)}, {{0, 1, 2}});  // normal +y
    ASSERT_GT(o->Faces[0].NormCalc.y, 0.9f);
    CBSPVolumicOld t;
    CVector P = V(0.25f, 5, 0.25f);
    t.BuildVolumeFace(o, 0, 1.0f, 1.0f, P);
    ASSERT_EQ(splitNodes(t.root), 3);
    CVector g = V(1.0f / 3, 0, 1.0f / 3);
    CVector between = vscale(vadd(P, g), 0.5f);
    CVector behind = vadd(g, vscale(vsub(g, P), 0.5f));
    CVector beyond = vadd(P, vsub(P, g));
    CVector aside = V(3, 0, 3);
    EXPECT_TRUE(t.Inside(between));
    EXPECT_TRUE(t.Inside(behind));
    EXPECT_FALSE(t.Inside(beyond));
    EXPECT_FALSE(t.Inside(aside));
    t.Free();

    // The prism along the face's normal: above and below the face inside, beside it outside.
    t.BuildVolumeFaceNormal(o, 0, 1.0f, 1.0f);
    CVector up = V(0.2f, 7, 0.2f), down = V(0.2f, -7, 0.2f), side = V(0.8f, 1, 0.8f);
    EXPECT_TRUE(t.Inside(up));
    EXPECT_TRUE(t.Inside(down));
    EXPECT_FALSE(t.Inside(side));
    t.Free();

    // A quad whose corners turn about N as the face's corners do about its normal.
    CVector N = V(0, 1, 0), q0 = V(0, 0, 0), q1 = V(2, 0, 0), q2 = V(2, 0, 2), q3 = V(0, 0, 2);
    t.BuildVolumeQuadNormal(N, q0, q1, q2, q3, 1.0f, 1.0f);
    EXPECT_EQ(splitNodes(t.root), 4);
    CVector in = V(1.5f, 3, 1.5f), out = V(2.5f, 3, 1);
    EXPECT_TRUE(t.Inside(in));
    EXPECT_FALSE(t.Inside(out));
    dropMesh(o);
}

TEST(Extrude, TaggedRegionCone)
{
    // One tagged triangle: three side groups; two sharing an edge: four (the shared edge closes).
    CObject3D* o = mesh({V(0, 0, 0), V(1, 0, 0), V(1, 0, 1), V(0, 0, 1)}, {{0, 1, 2}, {0, 2, 3}});
    CVector P = V(0.5f, 4, 0.5f);
    for (int tagged = 1; tagged <= 2; tagged++) {
        o->Faces[0].tag = 5;
        o->Faces[1].tag = tagged == 2 ? 5 : 0;
        CBSPVolumicOld t;
        t.BuildVolume(o, 0, 1.0f, 1.0f, P, 5);
        t.ListePlans(t.root);
        EXPECT_EQ(t.Plans.count, tagged == 1 ? 3 : 4);
    }
    dropMesh(o);
}

TEST(Extrude, ArrayBuildAndObjectVolume)
{
    CTriangle2 one;
    one.p0 = V(0, 0, 0);
    one.p1 = V(1, 0, 0);
    one.p2 = V(0, 1, 0);
    one.N = V(0, 0, 1);
    one.label = 0;
    CBSPVolumicOld t;
    CBSPNode* n = t.BuildNode2(&one, 1, 1.0f, 0, -1);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->kind, 1);
    EXPECT_EQ(n->front->kind, 2);
    EXPECT_EQ(n->back->kind, 3);
    t.FreeNode(n);

    // Two separate faces in one plane make one group and one node.
    CObject3D* o = mesh({V(0, 0, 0), V(1, 0, 0), V(0, 0, 1), V(5, 0, 5), V(6, 0, 5), V(5, 0, 6)}, {{0, 1, 2}, {3, 4, 5}});
    t.BuildObjectVolume(o, 1.0f, 1.0f);
    EXPECT_EQ(splitNodes(t.root), 1);
    EXPECT_EQ(o->Faces[0].tag, 1);
    EXPECT_EQ(o->Faces[1].tag, 1);
    t.Free();
    dropMesh(o);
}

TEST(Extrude, GroupCone)
{
    // The group of a square's two faces, traced by the face tree's figure build.
    CObject3D* o = mesh({V(0, 0, 0), V(1, 0, 0), V(1, 0, 1), V(0, 0, 1)}, {{0, 2, 1}, {0, 3, 2}});
    o->SetF012();  // the grouping spreads through edge neighbours
    CBSPOrtho ortho;
    ortho.BuildWithFigures(2, o);
    ASSERT_EQ(ortho.Groups->count, 1);
    CFaceGROUP* g = &ortho.Groups->first->data;
    ASSERT_EQ(g->figures->count, 1);
    CVector P = V(0.5f, 4, 0.5f);
    CBSPVolumicOld t;
    t.BuildGroupVolume(o, g, 1.0f, 1.0f, P);
    ASSERT_NE(t.root, nullptr);
    CVector mid = V(0.5f, 2, 0.5f), far = V(3, 2, 0.5f);
    EXPECT_NE(t.Inside(mid), t.Inside(far));
    t.Free();
    EXPECT_NE(g->figures, nullptr);  // the outlines stay with the group

    // Outlines beyond the table give no tree, and no write past it.
    CFaceGROUP big;
    big.figures = new CList<CFigure>();
    CFigure* f = big.figures->InsertLast();
    std::vector<CVector> ring;
    for (int k = 0; k < 600; k++) ring.push_back(V(std::cos(k * 0.0104f), 0, std::sin(k * 0.0104f)));
    CObject3D* r = mesh(ring, {});
    for (int k = 0; k < 600; k++) f->List.Add(k);
    t.BuildGroupVolume(r, &big, 1.0f, 1.0f, P);
    EXPECT_EQ(t.root, nullptr);
    dropMesh(r);
    dropMesh(o);
}
