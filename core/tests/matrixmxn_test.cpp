/*
 * Exercises the matrix of variable size: how its array is allocated and reused, arithmetic and
 * block copies, elimination-style solving, and the small constraint Jacobians. Fill sets shape and
 * values and ExpectRows checks both. Operations that write into this may take this as an operand,
 * and those checked here with mismatched sizes leave it unchanged. Methods that return a
 * CMatrix_MxN pointer hand over a new object, which the caller deletes, or null when the shapes do
 * not fit.
 */
#include "core/matrixmxn.h"
#include "core/tests/corecheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using corecheck::Fill;
using corecheck::ExpectRows;
using corecheck::V;

}  // namespace

TEST(MatrixMxN, ResizingRule)
{
    CMatrix_MxN m;
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(m.rows, 0);
    m.Init(3, 2);
    float *first = m.data;
    // A leftover value, so that the next Init has to prove it clears a reused array.
    m.data[5] = 7;
    m.Init(2, 3);  // same count: same array, new shape, zeroed
    EXPECT_EQ(m.data, first);
    ExpectRows(m, 2, 3, {0, 0, 0, 0, 0, 0}, 0);
    m.Init(2, 2);
    ExpectRows(m, 2, 2, {0, 0, 0, 0}, 0);
    m.Init(0, 4);
    EXPECT_EQ(m.data, nullptr);
    // The requested shape is kept although there is no array, so a null data pointer does not
    // imply zero columns.
    EXPECT_EQ(m.columns, 4);
    // A negative count is an empty matrix, never a count without an array.
    m.Init(-1, -3);
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(m.rows * m.columns, 0);
    m.Init(1, 3);
    ASSERT_NE(m.data, nullptr);
    m.data[2] = 1;
    m.Free();
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(m.rows, 0);
    EXPECT_EQ(m.columns, 0);
    m.Zero();  // empty: nothing to do
}

TEST(MatrixMxN, Arithmetic)
{
    CMatrix_MxN A, B, C;
    Fill(A, 2, 3, {1, 2, 3, 4, 5, 6});
    Fill(B, 3, 2, {1, 0, 0, 1, 1, 1});
    // The first entry is 1*1 + 2*0 + 3*1 = 4. The result takes its shape from A's rows and B's
    // columns.
    C.Mul(&A, &B);
    ExpectRows(C, 2, 2, {4, 5, 10, 11}, 0);
    // Inner sizes differ: nothing happens.
    CMatrix_MxN D;
    Fill(D, 2, 2, {1, 2, 3, 4});
    C.Mul(&A, &D);
    ExpectRows(C, 2, 2, {4, 5, 10, 11}, 0);
    // this as an operand
    C.Mul(&C, &D);
    ExpectRows(C, 2, 2, {19, 28, 43, 64}, 0);
    C.Add(&C, &D);
    ExpectRows(C, 2, 2, {20, 30, 46, 68}, 0);
    C.Sub(&C, &D);
    ExpectRows(C, 2, 2, {19, 28, 43, 64}, 0);
    C.Add(&A, &D);  // shapes differ: nothing
    ExpectRows(C, 2, 2, {19, 28, 43, 64}, 0);
    C.Neg(&D);
    ExpectRows(C, 2, 2, {-1, -2, -3, -4}, 0);
    C.Div(&D, 2);
    ExpectRows(C, 2, 2, {0.5f, 1, 1.5f, 2}, 0);
    C.Mul(4.0f);
    ExpectRows(C, 2, 2, {2, 4, 6, 8}, 0);
    C.Duplicate(&A);
    ExpectRows(C, 2, 3, {1, 2, 3, 4, 5, 6}, 0);
    // The copy has an array of its own, so changing one matrix leaves the other alone.
    EXPECT_NE(C.data, A.data);
    // On a 2x3 matrix the ones follow the main diagonal and the extra column stays zero.
    C.Id();
    ExpectRows(C, 2, 3, {1, 0, 0, 0, 1, 0}, 0);

    CMatrix_MxN *T = A.Transpose();
    ExpectRows(*T, 3, 2, {1, 4, 2, 5, 3, 6}, 0);
    delete T;
    T = A.TransposeSign();
    ExpectRows(*T, 3, 2, {-1, -4, -2, -5, -3, -6}, 0);
    delete T;
    A.Swap(0, 1);
    ExpectRows(A, 2, 3, {4, 5, 6, 1, 2, 3}, 0);
    A.Swap(1, 1);
    ExpectRows(A, 2, 3, {4, 5, 6, 1, 2, 3}, 0);
}

TEST(MatrixMxN, BlocksRowsAndColumns)
{
    CMatrix_MxN M, B;
    M.Init(3, 3);
    Fill(B, 2, 2, {1, 2, 3, 4});
    M.Patch(1, 1, &B);
    ExpectRows(M, 3, 3, {0, 0, 0, 0, 1, 2, 0, 3, 4}, 0);
    // After the target corner and the source come the source corner, then height and width. One
    // row of two values is taken from row 1 of B, so 3 4 lands at the top left.
    M.Patch(0, 0, &B, 1, 0, 1, 2);
    ExpectRows(M, 3, 3, {3, 4, 0, 0, 1, 2, 0, 3, 4}, 0);
    M.Patch(0, 0, &B, 0, 0, 2, 0);  // no column: nothing
    // A block outside the matrix is refused, not written past the array.
    M.Patch(2, 2, &B);
    ExpectRows(M, 3, 3, {3, 4, 0, 0, 1, 2, 0, 3, 4}, 0);

    CMatrix_MxN r;
    r.Line(&M, 1);
    ExpectRows(r, 1, 3, {0, 1, 2}, 0);
    r.Column(&M, 0);
    ExpectRows(r, 3, 1, {3, 0, 0}, 0);
    // r is both source and target, so the column has to be copied before r is resized.
    r.Column(&r, 0);
    ExpectRows(r, 3, 1, {3, 0, 0}, 0);
    // A row of 4 with the value at index 2. CEn builds the column counterpart.
    r.LEn(4, 2, 5.0f);
    ExpectRows(r, 1, 4, {0, 0, 5, 0}, 0);
    r.CEn(3, 0, -1.0f);
    ExpectRows(r, 3, 1, {-1, 0, 0}, 0);

    CMatrix m;
    m.Id();
    m.Translation(1, 2, 3);
    r.Load4x4(m);
    // Same layout as CMatrix, with the translation in row 3.
    EXPECT_EQ(r(3, 1), 2.0f);
    EXPECT_EQ(r(1, 1), 1.0f);
    r.Load4x4(&m);
    EXPECT_EQ(r.rows, 4);
}

TEST(MatrixMxN, Determinant)
{
    CMatrix_MxN m;
    Fill(m, 3, 3, {2, 0, 0, 0, 3, 0, 0, 0, 4});
    EXPECT_FLOAT_EQ(m.Determinant(), 24.0f);
    Fill(m, 1, 1, {5});
    EXPECT_FLOAT_EQ(m.Determinant(), 5.0f);
    Fill(m, 2, 3, {1, 2, 3, 4, 5, 6});
    // A matrix that is not square has no determinant, and 0 stands for that.
    EXPECT_EQ(m.Determinant(), 0.0f);
    Fill(m, 4, 4, {1, 2, 0, 1, 0, 1, 3, 0, 2, 0, 1, 1, 1, 1, 0, 2});
    CMatrix c;
    // Both are row-major, so i = 6 goes to row 1, column 2.
    for (int i = 0; i < 16; i++) c.m[i / 4][i % 4] = m.data[i];
    CMatrix_MxN *inv = m.Inverse();
    CMatrix_MxN prod;
    prod.Mul(&m, inv);
    delete inv;
    ExpectRows(prod, 4, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // Cross-check against the 4x4 inverse: det(M) det(M^-1) = 1.
    CMatrix_MxN ci;
    ci.Load4x4(c.Inverse4x4());
    EXPECT_NEAR(m.Determinant() * ci.Determinant(), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m.Determinant(), 16.0f);
}

TEST(MatrixMxN, Inverse)
{
    CMatrix_MxN s;
    Fill(s, 2, 2, {0, 1, 1, 0});
    // The zero at the top left forces a row exchange. The exchange must happen on a copy, since s
    // is checked unchanged afterwards.
    CMatrix_MxN *i = s.Inverse();
    ExpectRows(*i, 2, 2, {0, 1, 1, 0}, 0);
    ExpectRows(s, 2, 2, {0, 1, 1, 0}, 0);
    delete i;
    CMatrix_MxN r;
    Fill(r, 2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(r.Inverse(), nullptr);
    CMatrix_MxN a, inv;
    Fill(a, 3, 3, {4, 7, 2, 3, 6, 1, 2, 5, 3});
    inv.Inverse(&a);
    CMatrix_MxN p;
    p.Mul(&a, &inv);
    ExpectRows(p, 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    ExpectRows(a, 3, 3, {4, 7, 2, 3, 6, 1, 2, 5, 3}, 0);
    a.Inverse(&a);  // in place
    ExpectRows(a, 3, 3, {inv.data[0], inv.data[1], inv.data[2], inv.data[3], inv.data[4],
                         inv.data[5], inv.data[6], inv.data[7], inv.data[8]}, 0);
    inv.Inverse(&r);
    // The form that writes into this has no pointer to return as null, so a non-square argument
    // leaves it empty instead.
    EXPECT_EQ(inv.data, nullptr);
}

TEST(MatrixMxN, ResolveAXB)
{
    CMatrix_MxN I, b;
    I.Init(3, 3);
    I.Id();
    Fill(b, 3, 1, {1, 2, 3});
    CMatrix_MxN *x = I.ResolveAXB(&b);
    ExpectRows(*x, 3, 1, {1, 2, 3}, 0);
    delete x;
    // A zero diagonal with nothing to eliminate divides by SMALLF.
    I(1, 1) = 0;
    x = I.ResolveAXB(&b);
    // Row 1 is all zero, so the 2 is divided by 1e-5 and gives 200000: large but finite, with no
    // error reported.
    EXPECT_FLOAT_EQ(x->data[1], 2.0f / SMALLF);
    delete x;
    // A general system (no pivoting needed).
    CMatrix_MxN A;
    Fill(A, 3, 3, {4, 1, 0, 1, 3, 1, 0, 1, 2});
    Fill(b, 3, 1, {6, 10, 8});
    x = A.ResolveAXB(&b);
    CMatrix_MxN Ax;
    Ax.Mul(&A, x);
    // The solution is (1,2,3): 4 + 2 = 6, 1 + 6 + 3 = 10 and 2 + 6 = 8. b must survive the
    // elimination unchanged.
    ExpectRows(Ax, 3, 1, {6, 10, 8});
    ExpectRows(b, 3, 1, {6, 10, 8}, 0);
    delete x;
    CMatrix_MxN wrong;
    wrong.Init(2, 1);
    // The right side needs as many rows as the matrix, and the matrix must be square, which the
    // next case breaks.
    EXPECT_EQ(A.ResolveAXB(&wrong), nullptr);
    wrong.Init(2, 3);
    EXPECT_EQ(wrong.ResolveAXB(&b), nullptr);
}

TEST(MatrixMxN, JacobianBlocks)
{
    CMatrix_MxN J;
    // For the arm (1,2) and the factor 3 the rows are (3*2, 3, 0) and (-3*1, 0, 3), with the angle
    // column first. The pivot form zeroes that column.
    J.Jacobian2D(1, 2, 3);
    ExpectRows(J, 2, 3, {6, 3, 0, -3, 0, 3}, 0);
    J.Jacobian2DPivot(1, 2, 3);
    ExpectRows(J, 2, 3, {0, 3, 0, 0, 0, 3}, 0);
    // The extra factor scales the linear columns alone: 3 * 0.5 = 1.5, while 6 and -3 stay.
    J.Jacobian2DSpring(1, 2, 3, 0.5f);
    ExpectRows(J, 2, 3, {6, 1.5f, 0, -3, 0, 1.5f}, 0);
    // The linear part comes first here and the angular part second, the reverse of the six-column
    // blocks below.
    J.JacobianContact(V(0, 0, 0), V(0, 1, 0), V(1, 0, 0), 2);
    // c = n x (q - p) = (0, 1, 0) x (1, 0, 0) = (0, 0, -1)
    ExpectRows(J, 1, 6, {0, 2, 0, 0, 0, -2}, 0);

    // Three anchor rows, angular columns before linear ones, then a fourth row with the arm
    // itself, which the factor -1 does not touch. Jacobian3 leaves that row out.
    J.Jacobian(V(1, 2, 3), -1);
    ExpectRows(J, 4, 6, {0, -3, 2, -1, 0, 0, 3, 0, -1, 0, -1, 0, -2, 1, 0, 0, 0, -1,
                         1, 2, 3, 0, 0, 0}, 0);
    J.Jacobian3(V(1, 2, 3), -1);
    ExpectRows(J, 3, 6, {0, -3, 2, -1, 0, 0, 3, 0, -1, 0, -1, 0, -2, 1, 0, 0, 0, -1}, 0);
    J.JacobianSpring(V(1, 2, 3), -1, 0.5f);
    ExpectRows(J, 4, 6, {0, -3, 2, -0.5f, 0, 0, 3, 0, -1, 0, -0.5f, 0, -2, 1, 0, 0, 0, -0.5f,
                         1, 2, 3, 0, 0, 0}, 0);
    // Rows 3 and 4 hold two directions perpendicular to the axis (0,1,0), and the last row is the
    // arm. JacobianPivotFixe stops before that last row.
    J.JacobianPivot(V(1, 2, 3), V(0, 1, 0), 1);
    ExpectRows(J, 6, 6, {0, 3, -2, 1, 0, 0, -3, 0, 1, 0, 1, 0, 2, -1, 0, 0, 0, 1,
                         -1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 0, 0, 0}, 0);
    J.JacobianPivotFixe(V(1, 2, 3), V(0, 1, 0), 1);
    ExpectRows(J, 5, 6, {0, 3, -2, 1, 0, 0, -3, 0, 1, 0, 1, 0, 2, -1, 0, 0, 0, 1,
                         -1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, 0);

    // The anchor rows times (w, v) give k (v + w x r).
    CVector r = V(0.5f, -1, 2), w = V(0.3f, 0.2f, -0.1f), v = V(1, 2, 3);
    J.Jacobian(r, 2);
    CVector wr;
    wr.cross(w, r);
    float in[6] = {w.x, w.y, w.z, v.x, v.y, v.z};
    // w x r is (0.3, -0.65, -0.4), so the expected values are 2 * (1.3, 1.35, 2.6) = (2.6, 2.7,
    // 5.2).
    float want[3] = {2 * (v.x + wr.x), 2 * (v.y + wr.y), 2 * (v.z + wr.z)};
    for (int row = 0; row < 3; row++) {
        float s = 0;
        for (int c = 0; c < 6; c++) s += J(row, c) * in[c];
        EXPECT_NEAR(s, want[row], 1e-5f);
    }
}

TEST(MatrixMxN, Strlog)
{
    CMatrix_MxN m;
    m.Init(2, 2);
    m.Id();
    EXPECT_STREQ(m.strlog(), "1.00000 0.00000\n0.00000 1.00000\n");
    // Too large for the buffer: cut, still terminated.
    m.Init(40, 40);
    // 1600 numbers at eight characters each need about 12800 characters. The text must fill the
    // shared buffer up to the last byte, which is kept for the terminator.
    EXPECT_EQ(std::string(m.strlog()).size(), sizeof str_tmp_log_representation - 1);
}
