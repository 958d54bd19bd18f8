#include "collision/bsplight.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mesh/tests/mesh_fixtures.h"
#include "mesh/vecops.h"

namespace {

CVector V(float x, float y, float z) { return vmake(x, y, z); }

// One shadow plane through P with normal N (front = shadow side), fragment big enough to matter.
void addTree(CBSPLight& bsp, CVector N, CVector P)
{
    CList<CTriangles> l;
    CTriangles* q = l.InsertLast();
    q->N = N;
    q->P = P;
    CTriangle t;
    t.p0 = V(-50, -50, 0);
    t.p1 = V(50, -50, 0);
    t.p2 = V(0, 50, 0);
    q->Triangles.Add(t);
    bsp.Add(&l, V(0, 0, 10));
}

// A 2 x 2 square in z = 0 made of two triangles facing +z (normal (v2 - v0) x (v1 - v0)).
CObject3D* square(float x0)
{
    CObject3D* o = fixtures::make({{x0, -1, 0}, {x0 + 2, -1, 0}, {x0 + 2, 1, 0}, {x0, 1, 0}}, {{0, 2, 1}, {0, 3, 2}});
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->CalculateNormals(-1);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    return o;
}

double areaWithTag(CObject3D* o, int bit, bool with)
{
    double a = 0;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        if (((f.tag & bit) != 0) != with) continue;
        CVector n = vcross(vsub(o->Vertices[f.v2].Stok, o->Vertices[f.v0].Stok), vsub(o->Vertices[f.v1].Stok, o->Vertices[f.v0].Stok));
        a += 0.5 * n.Norme();
    }
    return a;
}

TEST(ShadowCut, PlaneListKeepsDistinctPlanes)
{
    CBSPLight bsp;
    CBSPLightNode root, l, leaf0, leaf1, leaf2;
    root.kind = l.kind = -1;
    root.a = 1;
    root.d = -1;
    l.a = -1;  // same plane facing the other way
    l.d = 1;
    root.left = &l;
    root.right = &leaf0;
    l.left = &leaf1;
    l.right = &leaf2;
    bsp.PlaneList(&root);
    EXPECT_EQ(bsp.Planes.count, 1);
    l.a = 0.999f;  // normals whose dot product is 0.999 are distinct planes
    l.b = std::sqrt(1 - 0.999f * 0.999f);
    l.d = -1;
    bsp.Planes.Free();
    bsp.PlaneList(&root);
    EXPECT_EQ(bsp.Planes.count, 2);
}

TEST(ShadowCut, NeighboursShareTheirCutVertex)
{
    CBSPLight bsp;
    CObject3D* o = square(-1);
    for (int i = 0; i < o->nVertices; i++) {
        CVertex* v = bsp.WorkVertices.InsertLast();
        *v = o->Vertices[i];
        v->Calc = v->Stok;
    }
    std::vector<CVertex*> w;
    for (int i = 0; i < bsp.WorkVertices.count; i++) w.push_back(&bsp.WorkVertices[i]);
    CList<CShortFace> faces;
    for (int i = 0; i < o->nFaces; i++) {
        CShortFace s{};
        s.v0 = o->Faces[i].v0;
        s.v1 = o->Faces[i].v1;
        s.v2 = o->Faces[i].v2;
        s.vp[0] = w[s.v0];
        s.vp[1] = w[s.v1];
        s.vp[2] = w[s.v2];
        faces.Add(s);
    }
    CPlane p;
    p.Init(0, 1, 0, -0.3f);  // y = 0.3 crosses both triangles and their shared diagonal
    bsp.Planes.Add(p);
    bsp.CutFacesFast(0, &faces, faces.count, -1.0f);
    EXPECT_EQ(bsp.Pieces.count, 6);
    // Four object vertices, two on the outer sides and one on the shared diagonal.
    EXPECT_EQ(bsp.WorkVertices.count, 4 + 3);
    fixtures::destroy(o);
}

TEST(ShadowCut, BspApplyCutsAlongTheShadowBoundary)
{
    CBSPLight bsp;
    addTree(bsp, V(1, 0, 0), V(0, 0, 0));  // shadow where x >= 0
    CObject3D* o = square(-1);
    CObject3D* r = bsp.BspApply(o, 1, V(0, 0, 10));
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(areaWithTag(r, 1, true), 2.0, 1e-4);   // lit half, x < 0
    EXPECT_NEAR(areaWithTag(r, 1, false), 2.0, 1e-4);  // shadowed half
    for (int i = 0; i < r->nFaces; i++) {
        const CFace& f = r->Faces[i];
        float cx = (r->Vertices[f.v0].Stok.x + r->Vertices[f.v1].Stok.x + r->Vertices[f.v2].Stok.x) / 3;
        EXPECT_EQ((f.tag & 1) != 0, cx < 0) << i;
    }
    EXPECT_FLOAT_EQ(o->Rare->BoxMinMax[0], -1.0f);
    EXPECT_FLOAT_EQ(o->Rare->BoxMinMax[1], 1.0f);
    fixtures::destroy(r);

    // Turned away from the light: shadowed whole, not cut.
    CObject3D* away = bsp.BspApply(o, 1, V(0, 0, -10));
    EXPECT_EQ(away->nFaces, 2);
    for (int i = 0; i < away->nFaces; i++) EXPECT_EQ(away->Faces[i].tag & 1, 0);
    fixtures::destroy(away);

    // Wholly in the lit cell: the box test skips the tree; tags set as for the bit.
    CObject3D* far = square(-5);
    CObject3D* lit = bsp.BspApply(far, 2, V(0, 0, 10));
    EXPECT_EQ(lit->nFaces, 2);
    for (int i = 0; i < lit->nFaces; i++) EXPECT_EQ(lit->Faces[i].tag, 2);
    fixtures::destroy(lit);
    fixtures::destroy(far);
    fixtures::destroy(o);
}

// A tag that already has the light's bit carries past the tags the light's bits can form (2 + 2
// = 4): the faces are kept, cut and tagged, never dropped.
TEST(ShadowCut, BspApplyKeepsFacesWhoseTagCarries)
{
    CBSPLight bsp;
    addTree(bsp, V(1, 0, 0), V(0, 0, 0));
    CObject3D* o = square(-1);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 2;
    TRIANGULARISATION_ERROR = false;
    CObject3D* r = bsp.BspApply(o, 2, V(0, 0, 10));
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(TRIANGULARISATION_ERROR);
    EXPECT_NEAR(areaWithTag(r, 4, true), 4.0, 1e-4);  // every face kept, carried tag 4
    EXPECT_NEAR(areaWithTag(r, 2, false), 4.0, 1e-4);  // the bit itself was carried away
    fixtures::destroy(r);
    // A negative tag cannot be re-triangulated: the mesh is kept and the error reported.
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = -8;
    r = bsp.BspApply(o, 2, V(0, 0, 10));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nFaces, 2);
    EXPECT_TRUE(TRIANGULARISATION_ERROR);
    TRIANGULARISATION_ERROR = false;
    fixtures::destroy(r);
    fixtures::destroy(o);
}

TEST(ShadowCut, OlderApplierMarksLitFaces)
{
    CBSPLight bsp;
    addTree(bsp, V(1, 0, 0), V(3, 0, 0));  // shadow where x >= 3: nothing of the square
    CObject3D* o = square(-1);
    CObject3D* r = bsp.Apply(o, 4, V(0, 0, 10));
    ASSERT_EQ(r->nFaces, 2);
    for (int i = 0; i < r->nFaces; i++) EXPECT_EQ(r->Faces[i].tag, 4);
    fixtures::destroy(r);
    CBSPLight half;
    addTree(half, V(1, 0, 0), V(0, 0, 0));
    r = half.Apply(o, 4, V(0, 0, 10));
    EXPECT_NEAR(areaWithTag(r, 4, true), 2.0, 1e-4);
    EXPECT_NEAR(areaWithTag(r, 4, false), 2.0, 1e-4);
    fixtures::destroy(r);
    fixtures::destroy(o);
}

}  // namespace
