// Face components, cleaning, tolerant face box tests and the affine fits of two clouds.
#include "pointcloud/affinefits.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/objectfits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

void destroy(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

// A strip of n unit squares along x (2 n faces), optionally a second equal strip 5 units away.
CObject3D* strip(int n, bool twice = false)
{
    const int copies = twice ? 2 : 1, nv = 2 * (n + 1), nf = 2 * n;
    CObject3D* o = new CObject3D();
    o->Init(copies * nv, copies * nf);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)o->nFaces);
    for (int c = 0; c < copies; c++) {
        for (int i = 0; i <= n; i++) {
            o->Vertices[c * nv + 2 * i].Stok.Init((float)i, 5.0f * c, 0);
            o->Vertices[c * nv + 2 * i + 1].Stok.Init((float)i, 5.0f * c, 1);
        }
        for (int i = 0; i < n; i++) {
            const int p = c * nv + 2 * i;
            o->Faces[c * nf + 2 * i].Init(p, p + 1, p + 2);
            o->Faces[c * nf + 2 * i + 1].Init(p + 1, p + 3, p + 2);
        }
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    return o;
}

TEST(AffineFits, FaceBoxCollisionsAtTwoScales)
{
    CObject3D* o = strip(4);
    struct Case {
        int a, b;
        float scale, margin;
        bool collide;
    } cases[] = {
        {0, 1, 1.0f, 0.0f, true},    // sharing an edge
        {0, 2, 1.0f, 0.0f, true},    // sharing a vertex
        {0, 2, 0.1f, 0.0f, false},   // shrunk to a tenth about their centres
        {0, 2, 0.1f, 0.5f, true},    // the margin bridges the gap
        {0, 6, 1.0f, 0.0f, false},   // two squares apart
    };
    for (const Case& c : cases) {
        K_CFCK = c.margin;
        EXPECT_EQ(CalcFacesCollisionK(&o->Faces[c.a], &o->Faces[c.b], c.scale), c.collide) << c.a << " " << c.b << " " << c.scale;
    }
    K_CFCK = 0.0f;
    CVector a0 = vmake(0, 0, 0), a1 = vmake(1, 1, 1), b0 = vmake(1, 1, 1), b1 = vmake(2, 2, 2), c0 = vmake(1.01f, 0, 0);
    EXPECT_TRUE(_BoxBoxK(a0, a1, b0, b1));
    EXPECT_FALSE(_BoxBoxK(a0, a1, c0, b1));
    destroy(o);
}

TEST(AffineFits, ComponentsAndCleaning)
{
    CObject3D* two = strip(3, true);
    EXPECT_EQ(TagWithNeartoNear(two), 1);  // equal components: the one with the lowest face
    EXPECT_EQ(two->Faces[7].tag3, 2);
    EXPECT_EQ(two->Vertices[0].tag, 1);
    EXPECT_EQ(two->Vertices[8].tag, 0);
    // A strip's end faces hang by two open edges; an isolated triangle gives a full copy.
    CObject3D* cleaned = Cleaner(two);
    EXPECT_LT(cleaned->nFaces, two->nFaces);
    destroy(cleaned);
    CObject3D* tri = strip(1);
    tri->nFaces = 1;
    CObject3D* copy = Cleaner(tri);
    EXPECT_EQ(copy->nFaces, 1);
    tri->nFaces = 2;
    destroy(copy);
    destroy(tri);
    destroy(two);
}

TEST(AffineFits, ShiftsComeBackAndNoPairGivesTheIdentity)
{
    CObject3D* fixed = strip(6);
    CObject3D* moving = strip(6);
    moving->Coo.Init(0.1f, 0.05f, -0.08f);
    const CMatrix T = AffineTransformPointCloudBasic(moving, fixed, 0);
    EXPECT_NEAR(T.m[3][0], -0.1f, 1e-5f);
    EXPECT_NEAR(T.m[3][2], 0.08f, 1e-5f);
    MakeAffineTransformFit(moving, fixed);
    EXPECT_LT(moving->Coo.Norme(), 1e-4f);
    // Every partner 1000 units or more away: nothing pairs, the identity.
    moving->Coo.Init(2000, 0, 0);
    const CMatrix I = AffineTransformPointCloudBasic(moving, fixed, 0);
    EXPECT_EQ(I.m[3][0], 0.0f);
    EXPECT_EQ(I.m[0][0], 1.0f);
    // The refined fit of two identical objects at one place: zero displacements, the identity.
    moving->Coo.Init(0, 0, 0);
    const CMatrix R = AffineTransformPointCloud(moving, fixed, 0);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_NEAR(R.m[i][j], i == j ? 1.0f : 0.0f, 1e-6f) << i << " " << j;
    destroy(moving);
    destroy(fixed);
}

TEST(AffineFits, UpVariantFlagsTheFacesOverlappingNothing)
{
    CObject3D* fixed = strip(4);
    CObject3D* moving = strip(12);  // reaches 8 squares past the fixed strip
    moving->Coo.Init(0.02f, 0, 0);
    const CMatrix R = AffineTransformPointCloud(moving, fixed, 1);
    EXPECT_FALSE(R.isNan());
    EXPECT_EQ(moving->Faces[23].tag2, 1);  // far end
    EXPECT_EQ(K_CFCK, 0.0f);
    MakeAffineTransformFitRotateUp(fixed, moving);
    for (int i = 0; i < fixed->nVertices; i++) EXPECT_FALSE(fixed->Vertices[i].Stok.isNan());
    destroy(moving);
    destroy(fixed);
}

}  // namespace
