#include "collision/pobgenerator.h"
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void freeTree(CPOB* p)
{
    if (!p) return;
    freeTree(p->child0);
    freeTree(p->child1);
    freeTree(p->child2);
    delete p;
}

}  // namespace

TEST(POBGenerator, JacobiDiagonalAndUnrotated)
{
    CMatrix A;
    A.Id();
    A.m[0][0] = 3;
    A.m[1][1] = 2;
    CMatrix V = Jacobi(A);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_EQ(V.m[i][j], i == j ? 1.0f : 0.0f);

    // Only A01 = A10 with equal A00 and A11: no angle can be taken, the identity comes back.
    A.Id();
    A.m[0][1] = A.m[1][0] = 0.5f;
    V = Jacobi(A);
    EXPECT_EQ(V.m[0][0], 1.0f);
    EXPECT_EQ(V.m[0][1], 0.0f);

    // A rotated diagonal matrix gives back its axes.
    A.Id();
    A.m[0][0] = 4;
    A.m[1][1] = 1;
    A.m[0][1] = A.m[1][0] = 1.5f;
    V = Jacobi(A);
    CVector r0 = V.row(0);
    float lambda = 0;  // r0 is an eigenvector: A r0 parallel to r0
    float x = A.m[0][0] * r0.x + A.m[0][1] * r0.y, y = A.m[1][0] * r0.x + A.m[1][1] * r0.y;
    lambda = r0.x != 0 ? x / r0.x : y / r0.y;
    EXPECT_NEAR(x, lambda * r0.x, 1e-4);
    EXPECT_NEAR(y, lambda * r0.y, 1e-4);
}

TEST(POBGenerator, LeafBoxOfAFlatSquareAndOfACube)
{
    CObject3D sq;
    sq.FlatGrid(2, 4, 1);  // in the y = 0 plane, 2 by 4
    for (int i = 0; i < sq.nFaces; i++) sq.Faces[i].tag = 0;
    CPOBGenerator g;
    CPOB* b = g.POBFrom2(&sq, 0, 0);
    EXPECT_EQ(b->type, 2);
    EXPECT_EQ(b->number, 1);
    EXPECT_EQ(g.count, 1);
    // One axis along the normal with no thickness.
    int flat = 0;
    const CVector* A[3] = {&b->axis1, &b->axis2, &b->axis3};
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(A[k]->Norme(), 1.0f, 1e-5);
        if (std::fabs(A[k]->y) > 0.999f) {
            flat++;
            EXPECT_NEAR(b->upper[k], 0.0f, 1e-5);
        }
    }
    EXPECT_EQ(flat, 1);
    for (int i = 0; i < sq.nVertices; i++) EXPECT_EQ(sq.Vertices[i].tag, 1);
    delete b;
    sq.Free();
}

TEST(POBGenerator, TreeKeepsTheFaceTags)
{
    CObject3D c;
    c.Cube2(4, 1, 1);
    for (int i = 0; i < c.nFaces; i++) c.Faces[i].tag = i < 6 ? 1 : 0;
    CPOBGenerator g;
    CPOB* t = g.POBFrom2(&c, 1, 2);
    EXPECT_EQ(t->type, 1);
    ASSERT_NE(t->child1, nullptr);
    ASSERT_NE(t->child2, nullptr);
    for (int i = 0; i < c.nFaces; i++) EXPECT_EQ(c.Faces[i].tag, i < 6 ? 1 : 0);
    freeTree(t);

    for (int i = 0; i < c.nFaces; i++) c.Faces[i].tag = 0;
    t = g.POBFrom2(&c, 0, 3);
    EXPECT_GE(t->number, 2);
    for (int i = 0; i < c.nFaces; i++) EXPECT_EQ(c.Faces[i].tag, 0);
    freeTree(t);

    // No face of the tag: an open box, finite.
    t = g.POBFrom2(&c, 9, 0);
    EXPECT_TRUE(std::isfinite(t->centre.x));
    delete t;
    c.Free();
}
