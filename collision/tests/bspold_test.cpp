/*
 * Checks that mesh faces turn into a tree of planes that sorts points and faces into inside and
 * outside. Small meshes go through Build, which depends on face normals and tags and leaves its
 * result in root; the point and face queries then walk down from there. Node kind 1 is a plane, 2
 * an outside leaf and 3 an inside leaf. ListePlans gathers the tree's distinct planes in Plans,
 * and Free clears both root and that list. One tree is assembled by hand, so plane listing is
 * tried apart from Build.
 */
#include "collision/bspold.h"

#include "solidcheck.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>

namespace {

// One face with the given corners (local = world), normals computed.
CObject3D* oneFace(CVector a, CVector b, CVector c)
{
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    // The zeroing has to come before the corners and indices are written, or it would erase them.
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 3);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace));
    o->Vertices[0].Stok = a;
    o->Vertices[1].Stok = b;
    o->Vertices[2].Stok = c;
    o->Faces[0].Init(0, 1, 2);
    o->Faces[0].tag = 0;
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Calculate();
    return o;
}

CVector V(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

CBSPNode* split(float a, float b, float c, float d, CBSPNode* front, CBSPNode* back)
{
    CBSPNode* n = new CBSPNode;
    n->kind = 1;
    n->a = a;
    n->b = b;
    n->c = c;
    n->d = d;
    n->front = front;
    n->back = back;
    return n;
}

CBSPNode* leaf(int kind)
{
    CBSPNode* n = new CBSPNode;
    n->kind = kind;
    return n;
}

}  // namespace

TEST(BspOld, SingleFaceIsAHalfSpaceWithMargin)
{
    CObject3D* o = oneFace(V(0, 0, 0), V(1, 0, 0), V(0, 0, 1));  // normal +y
    CBSPVolumicOld t;
    t.Build(o, 1.0f, 1.0f);
    ASSERT_NE(t.root, nullptr);
    EXPECT_EQ(t.root->kind, 1);
    EXPECT_EQ(t.root->front->kind, 2);
    EXPECT_EQ(t.root->back->kind, 3);
    EXPECT_FLOAT_EQ(t.root->b, 1.0f);
    // The margin lies between these two depths: 1e-6 below the plane still counts as front, 1e-3
    // below it counts as inside.
    CVector p = V(0.2f, -1e-6f, 0.2f);
    EXPECT_FALSE(t.Inside(p));  // within the margin: front
    EXPECT_TRUE(t.Outside(p));
    p = V(0.2f, -1e-3f, 0.2f);
    EXPECT_TRUE(t.Inside(p));
    EXPECT_FALSE(t.Outside(p));
    t.Free();
    EXPECT_EQ(t.root, nullptr);
    dropMesh(o);
}

TEST(BspOld, NegativeScaleTurnsThePlaneOver)
{
    CObject3D* o = oneFace(V(0, 1, 0), V(1, 1, 0), V(0, 1, 1));
    CBSPVolumicOld a, b;
    a.Build(o, 1.0f, 1.0f);
    // Build can write to the face tags, so they are reset before the same mesh is built again.
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    b.Build(o, -1.0f, 1.0f);
    ASSERT_TRUE(a.root && b.root);
    EXPECT_FLOAT_EQ(a.root->a, -b.root->a);
    EXPECT_FLOAT_EQ(a.root->b, -b.root->b);
    EXPECT_FLOAT_EQ(a.root->c, -b.root->c);
    EXPECT_FLOAT_EQ(a.root->d, -b.root->d);
    dropMesh(o);
}

TEST(BspOld, WeakNormalsAndDegenerateTrianglesGiveNoPlane)
{
    struct Case {
        CVector a, b, c;
        float normalSquared;  // 0: keep the computed normal
    } cases[] = {
        {V(0, 0, 0), V(1, 0, 0), V(0, 0, 1), 0.2f},
        {V(0, 0, 0), V(0.0005f, 0, 0), V(0, 0, 1), 0.0f},
        {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), 0.0f},
    };
    for (const Case& c : cases) {
        CObject3D* o = oneFace(c.a, c.b, c.c);
        // Set after oneFace, which computes a unit normal and would overwrite it; a squared length
        // of 0.2 is a length of about 0.45.
        if (c.normalSquared > 0) o->Faces[0].Norm = V(0, std::sqrt(c.normalSquared), 0);
        CBSPVolumicOld t;
        t.Build(o, 1.0f, 1.0f);
        EXPECT_EQ(t.root, nullptr);
        if (c.normalSquared > 0) {
            EXPECT_EQ(o->Faces[0].tag, -1);
        }
        CVector p = V(0, -1, 0);
        // With no root both queries answer false, so a false Inside does not imply a true Outside.
        EXPECT_FALSE(t.Inside(p));
        EXPECT_FALSE(t.Outside(p));
        dropMesh(o);
    }
}

TEST(BspOld, WeakNormalIsNoSeedWhenGrouping)
{
    CObject3D* o = new CObject3D;
    o->Init(6, 2);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 6);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2);
    CVector P[6] = {V(0, 0, 0), V(1, 0, 0), V(0, 0, 1), V(5, 3, 5), V(6, 3, 5), V(5, 3, 6)};
    for (int i = 0; i < 6; i++) o->Vertices[i].Stok = P[i];
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(3, 4, 5);
    o->Faces[0].tag = o->Faces[1].tag = 0;
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Faces[0].Norm = V(0, std::sqrt(0.2f), 0);
    CBSPVolumicOld t;
    t.GroupCoplanar = 1;
    t.Build(o, 1.0f, 1.0f);
    // The weak face keeps tag 0 here, while the ungrouped build marks such a face -1; the plane in
    // the tree comes from face 1, at y = 3.
    EXPECT_EQ(o->Faces[0].tag, 0);
    EXPECT_EQ(o->Faces[1].tag, 1);
    ASSERT_NE(t.root, nullptr);
    EXPECT_EQ(t.root->front->kind, 2);
    dropMesh(o);
}

TEST(BspOld, ListePlansKeepsOneOfOpposedDuplicates)
{
    CBSPVolumicOld t;
    // All three nodes lie on y = 2: two are equal and the third has every coefficient negated, so
    // one plane is stored.
    t.root = split(0, 1, 0, -2, leaf(2), split(0, 1, 0, -2, leaf(2), split(0, -1, 0, 2, leaf(2), leaf(3))));
    t.ListePlans(t.root);
    EXPECT_EQ(t.Plans.count, 1);
    t.ListePlans(t.root);  // already stored
    EXPECT_EQ(t.Plans.count, 1);
    t.Free();
    EXPECT_EQ(t.Plans.count, 0);
}

TEST(BspOld, CubeAndFaceWalks)
{
    CObject3D* box = makeBox(2, 2, 2, 0, 0, 0);
    CBSPVolumicOld t;
    t.Build(box, 1.0f, 1.0f);
    CVector c = V(0, 0, 0), far = V(1.5f, 0, 0);
    EXPECT_TRUE(t.Inside(c));
    EXPECT_TRUE(t.Outside(far));
    t.ListePlans(t.root);
    // Twelve triangles, two to a side, leave six distinct planes.
    EXPECT_EQ(t.Plans.count, 6);

    // A face's centroid walks from the root; a walk from a null start answers false.
    CObject3D* probe = oneFace(V(-0.5f, 0, 0), V(0.5f, 0, 0), V(0, 0.5f, 0));
    EXPECT_TRUE(t.FaceInside(t.root, &probe->Faces[0], 1.0f));
    EXPECT_FALSE(t.FaceInside(nullptr, &probe->Faces[0], 1.0f));
    CShortFaceMap m;
    CCutVertex cv[3];
    for (int k = 0; k < 3; k++) {
        cv[k].Calc = probe->Vertices[k].Calc;
        m.vp[k] = &cv[k];
    }
    EXPECT_TRUE(t.ShortFaceInside(t.root, &m));
    // The map points at cv, so moving Calc moves the face: its corners now span x = 2.5 to 3.5,
    // past the box side at x = 1.
    for (CCutVertex& v : cv) v.Calc.x += 3.0f;
    EXPECT_FALSE(t.ShortFaceInside(t.root, &m));
    dropMesh(probe);
    dropMesh(box);
}

// A convex mesh of thousands of faces gives a tree as deep as its face count: building,
// walking, listing and freeing it must not exhaust the stack.
TEST(BspOld, DeepTree)
{
    CObject3D* s = makeSphere(1.0f, 40, 0, 0, 0);
    CBSPVolumicOld t;
    t.Build(s, 1.0f, 1.0f);
    ASSERT_NE(t.root, nullptr);
    int depth = 0;
    // In a convex mesh the other faces lie behind each face's plane, so the chain of planes runs
    // through the back children.
    for (CBSPNode* n = t.root; n && n->kind == 1; n = n->back) depth++;
    EXPECT_GT(depth, 1000);
    CVector c = V(0, 0, 0), out = V(0, 0, 1.5f);
    // The centre is behind every plane and so walks the whole chain, while the outer point leaves
    // at the first plane it is in front of.
    EXPECT_TRUE(t.Inside(c));
    EXPECT_TRUE(t.Outside(out));
    t.ListePlans(t.root);
    EXPECT_GT(t.Plans.count, 1000);
    t.Free();
    dropMesh(s);
}
