/*
 * Checks Matrix arithmetic against small literals worked out by hand, written row by row through M
 * and compared by expectNear, with tolerance 0 where the result must be exact. Solves, inverses
 * and decompositions are mostly judged by multiplying the results back together and comparing with
 * the input. Broken preconditions must end the process, while singular systems only return false.
 */
#include "pointcloud/matrix.h"

#include "cloud_fixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The list runs row by row and must hold m * n values, since the constructor sees only a pointer.
// The vector dies on return, so the Matrix has to hold its own copy.
Matrix M(int m, int n, std::initializer_list<float> v) { return Matrix(m, n, std::vector<float>(v).data()); }

// A shape mismatch returns from this helper before the loop could index outside B; the calling
// test goes on. Tolerance 0 asks for equal values, and a NaN on either side fails.
void expectNear(const Matrix& A, const Matrix& B, float tol)
{
    ASSERT_EQ(A.rows, B.rows);
    ASSERT_EQ(A.cols, B.cols);
    for (int i = 0; i < A.rows; i++)
        for (int j = 0; j < A.cols; j++) EXPECT_NEAR(A(i, j), B(i, j), tol) << "(" << i << ", " << j << ")";
}

std::string printed(const Matrix& A)
{
    testing::internal::CaptureStdout();
    A.print();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(Matrix, ShapesStorageAndPrint)
{
    // A negative count is taken by its size: -2 gives 2 rows. The zero norm shows that new storage
    // starts cleared.
    Matrix a(-2, 3);
    EXPECT_EQ(a.rows, 2);
    EXPECT_EQ(a.cols, 3);
    EXPECT_EQ(a.l2norm(), 0.0f);
    Matrix e(0, 5);
    EXPECT_EQ(e.rowPtr, nullptr);
    EXPECT_EQ(printed(e), "[empty matrix]");
    // Each value takes 12 columns with seven decimals, then one space, also after the last.
    EXPECT_EQ(printed(M(1, 2, {1.5f, -2})), "   1.5000000   -2.0000000 \n");

    // Deep copies; assignment to another shape reallocates, to itself does nothing.
    Matrix b = M(2, 2, {1, 2, 3, 4});
    Matrix c(b);
    c(0, 0) = 9;
    EXPECT_EQ(b(0, 0), 1);
    Matrix& self = b;
    b = self;
    EXPECT_EQ(b(1, 1), 4);
    c = Matrix(3, 1);
    EXPECT_EQ(c.rows, 3);
    EXPECT_EQ(c(2, 0), 0);

    Matrix big = Matrix::reshape(M(1, 6, {1, 2, 3, 4, 5, 6}), 2, 3);
    EXPECT_EQ(big(1, 0), 4);
    // Bounds are first row, first column, last row, last column, both ends included, and -1 means
    // the last one: rows 0 to 1 and columns 1 to 2 give 2, 3, 5, 6.
    Matrix part = big.getMat(0, 1, -1, -1);
    expectNear(part, M(2, 2, {2, 3, 5, 6}), 0);
    float out[4];
    // Without end bounds the copy runs from (1, 1) to the last cell, so just two floats are
    // written.
    big.getData(out, 1, 1);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    big.setMat(M(1, 2, {7, 8}), 0, 1);
    big.setVal(-1, 1, 0, 1, 0);
    expectNear(big, M(2, 3, {1, 7, 8, -1, 5, 6}), 0);
    big.setDiag(0);
    expectNear(big, M(2, 3, {0, 7, 8, -1, 0, 6}), 0);
    big.eye();
    expectNear(big, M(2, 3, {1, 0, 0, 0, 1, 0}), 0);
    expectNear(Matrix::diag(M(1, 3, {1, 2, 3})), M(3, 3, {1, 0, 0, 0, 2, 0, 0, 0, 3}), 0);
    expectNear(Matrix::ones(1, 2), M(1, 2, {1, 1}), 0);
}

TEST(Matrix, OperatorsAndReductions)
{
    Matrix A = M(2, 2, {1, 2, 3, 4}), B = M(2, 2, {5, 6, 7, 8});
    expectNear(A + B, M(2, 2, {6, 8, 10, 12}), 0);
    expectNear(A - B, M(2, 2, {-4, -4, -4, -4}), 0);
    expectNear(A * B, M(2, 2, {19, 22, 43, 50}), 0);
    expectNear(A * 2.0f, M(2, 2, {2, 4, 6, 8}), 0);
    expectNear(A / 2.0f, M(2, 2, {0.5f, 1, 1.5f, 2}), 0);
    expectNear(-A, M(2, 2, {-1, -2, -3, -4}), 0);
    expectNear(~M(2, 3, {1, 2, 3, 4, 5, 6}), M(3, 2, {1, 4, 2, 5, 3, 6}), 0);

    // Element-wise quotients with broadcasting; a zero divisor leaves its results at 0.
    struct Case {
        Matrix B, expected;
    } cases[] = {
        {M(2, 2, {1, 0, 3, 2}), M(2, 2, {1, 0, 1, 2})},
        {M(2, 1, {0, 2}), M(2, 2, {0, 0, 1.5f, 2})},
        {M(1, 2, {2, 0}), M(2, 2, {0.5f, 0, 1.5f, 0})},
    };
    // A column divisor serves row by row: {0, 2} zeroes the first row and turns 3, 4 into 1.5, 2.
    // A row divisor serves column by column: {2, 0} gives 0.5 and 1.5, then zeros.
    for (const Case& c : cases) expectNear(A / c.B, c.expected, 0);

    expectNear(Matrix::cross(M(3, 1, {1, 0, 0}), M(3, 1, {0, 1, 0})), M(3, 1, {0, 0, 1}), 0);
    EXPECT_EQ(M(3, 1, {3, 4, 0}).l2norm(), 5.0f);
    EXPECT_EQ(Matrix(4, 4).l2norm(), 0.0f);
    EXPECT_EQ(M(1, 4, {1, 2, 3, 6}).mean(), 3.0f);
    EXPECT_TRUE(std::isnan(Matrix().mean()));

    // Rotation matrices turn the axes the right way (column vectors).
    const float q = 1.5707964f;
    // The quarter turns go x to y, y to z and z to x. A transposed matrix would give the opposite
    // sign.
    expectNear(Matrix::rotMatZ(q) * M(3, 1, {1, 0, 0}), M(3, 1, {0, 1, 0}), 1e-6f);
    expectNear(Matrix::rotMatX(q) * M(3, 1, {0, 1, 0}), M(3, 1, {0, 0, 1}), 1e-6f);
    expectNear(Matrix::rotMatY(q) * M(3, 1, {0, 0, 1}), M(3, 1, {1, 0, 0}), 1e-6f);
}

// A violated precondition writes what was violated and ends the process abnormally (never the
// silent success status).
TEST(MatrixDeathTest, PreconditionsStopWithAMessage)
{
    Matrix A(2, 3), B(3, 2), S(3, 3), C(3, 1), D(2, 1);
    // Each statement runs in a child process, so A and the others stay usable here. The pattern is
    // a regular expression matched against stderr, hence the escaped plus and star.
    EXPECT_DEATH(A + B, "operator\\+");
    EXPECT_DEATH(A - B, "operator-");
    EXPECT_DEATH(A * A, "operator\\*");
    EXPECT_DEATH(A / 0.0f, "operator/");
    // A tiny divisor is refused like zero, although 1e-21 is an ordinary nonzero float.
    EXPECT_DEATH(A / 1e-21f, "operator/");
    EXPECT_DEATH(A / C, "operator/");
    EXPECT_DEATH(Matrix::diag(Matrix(1, 1)), "diag");
    EXPECT_DEATH(Matrix::reshape(A, 4, 2), "reshape");
    EXPECT_DEATH(Matrix::cross(C, D), "cross");
    EXPECT_DEATH(A.getMat(0, 0, 2, 0), "getMat");
    EXPECT_DEATH(A.getMat(1, 0, 0, 0), "getMat");
    EXPECT_DEATH(A.setMat(S, 0, 0), "setMat");
    EXPECT_DEATH(A.setVal(1, 1, 0, 0, 0), "setVal");
    EXPECT_DEATH(Matrix().zero(), "zero");
    // The receiver is the right-hand side and the argument the system: first a system that is not
    // square, then 2 rows against a 3 x 3 system.
    EXPECT_DEATH(C.solve(A), "solve");
    EXPECT_DEATH(A.solve(S), "solve");
    EXPECT_DEATH(Matrix::inv(A), "inv");
    EXPECT_DEATH(A.det(), "det");
}

TEST(MatrixSolve, ExamplesAndFailures)
{
    Matrix X = Matrix::eye(2);
    // The solution replaces the right-hand side, so starting from the identity leaves the inverse.
    // The zero in the first pivot place forces a row exchange.
    EXPECT_TRUE(X.solve(M(2, 2, {0, 1, 1, 0})));
    expectNear(X, M(2, 2, {0, 1, 1, 0}), 0);
    Matrix Y = Matrix::eye(2);
    EXPECT_FALSE(Y.solve(M(2, 2, {1, 2, 2, 4})));
    // A pivot that is not a number fails too.
    Matrix Z = Matrix::eye(2);
    // Ordered comparisons with NaN are false, so a test for a pivot below a limit would let this
    // one through.
    EXPECT_FALSE(Z.solve(M(2, 2, {NAN, 0, 0, 1})));
    // The system matrix is left as it was.
    Matrix sys = M(2, 2, {4, 1, 2, 3}), rhs = M(2, 1, {1, 2});
    EXPECT_TRUE(rhs.solve(sys));
    expectNear(sys, M(2, 2, {4, 1, 2, 3}), 0);
    expectNear(sys * rhs, M(2, 1, {1, 2}), 1e-6f);

    Matrix I = M(3, 3, {2, 1, 0, 1, 3, 1, 0, 1, 4});
    expectNear(Matrix::inv(I) * I, Matrix::eye(3), 1e-6f);
    Matrix J = I;
    EXPECT_TRUE(J.inv());
    expectNear(J * I, Matrix::eye(3), 1e-6f);
    Matrix K = M(2, 2, {1, 2, 2, 4});
    EXPECT_FALSE(K.inv());
}

TEST(MatrixSolve, Determinants)
{
    EXPECT_NEAR(RotationAxisAngle(1, 2, 3, 0.7f).det(), 1.0f, 1e-6f);
    EXPECT_EQ(M(2, 2, {1, 2, 2, 4}).det(), 0.0f);
    // A zero pivot before the last column, and a row of zeros: 0, not "not a number".
    EXPECT_EQ(M(3, 3, {1, 2, 3, 2, 4, 6, 1, 1, 1}).det(), 0.0f);
    EXPECT_EQ(M(3, 3, {1, 2, 3, 0, 0, 0, 1, 1, 1}).det(), 0.0f);
    // Along the first row: 2 * (6 - 2) + 1 * (1 - 3) = 6.
    EXPECT_NEAR(M(3, 3, {2, 0, 1, 1, 3, 2, 1, 1, 2}).det(), 6.0f, 1e-5f);
    Matrix L = M(2, 2, {0, 0, 1, 1});
    int idx[2];
    float d;
    // The row of zeros makes the factorisation fail, and a failure must leave the matrix
    // unchanged.
    EXPECT_FALSE(L.lu(idx, d));
    expectNear(L, M(2, 2, {0, 0, 1, 1}), 0);
}

TEST(MatrixSolve, SingularValueDecomposition)
{
    Matrix U, W, V;
    Matrix D = M(3, 3, {1, 0, 0, 0, 3, 0, 0, 0, 2});
    D.svd(U, W, V);
    expectNear(W, M(3, 1, {3, 2, 1}), 1e-6f);
    // Singular vectors are fixed only up to sign, so the product is compared and not U or V
    // themselves.
    expectNear(U * Matrix::diag(W) * ~V, D, 1e-6f);

    // Tall: U 4 x 4 with a zero last column, W 3 x 1.
    Matrix T = M(4, 3, {1, 2, 0, 0, 1, 1, 1, 0, 1, 2, 1, 3});
    T.svd(U, W, V);
    ASSERT_EQ(U.rows, 4);
    ASSERT_EQ(U.cols, 4);
    ASSERT_EQ(W.rows, 3);
    for (int i = 0; i < 4; i++) EXPECT_EQ(U(i, 3), 0.0f);
    expectNear(U.getMat(0, 0, 3, 2) * Matrix::diag(W) * ~V, T, 1e-5f);

    // Rank 2: the last singular value is 0 and U's last column is orthogonal to the columns.
    Matrix R2 = M(3, 3, {1, 2, 3, 2, 4, 6.0f, 1, 0, 1});
    R2.svd(U, W, V);
    EXPECT_NEAR(W(2, 0), 0.0f, 1e-5f);
    // Row 1 is twice row 0, so some direction is orthogonal to all three columns; U's last column
    // must be it, not zeros.
    Matrix n = U.getMat(0, 2, 2, 2);
    expectNear(~n * R2, Matrix(1, 3), 1e-5f);
    // A result may be the decomposed matrix itself: the same U, W and V.
    Matrix intoU = R2, intoV = R2, Wu, Vu, Uv, Wv;
    intoU.svd(intoU, Wu, Vu);
    intoV.svd(Uv, Wv, intoV);
    // Tolerance 0 holds only if svd no longer needs its input once it writes a result over it.
    expectNear(intoU, U, 0);
    expectNear(Wu, W, 0);
    expectNear(Vu, V, 0);
    expectNear(Uv, U, 0);
    expectNear(intoV, V, 0);

    // Random shapes: U diag(W) V' rebuilds the input, W decreases, U and V are orthonormal.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-2, 2);
    for (int c = 0; c < 200; c++) {
        int m = 1 + (int)(rng() % 7), k = 1 + (int)(rng() % 7);
        Matrix A(m, k);
        for (int i = 0; i < m; i++)
            for (int j = 0; j < k; j++) A(i, j) = u(rng);
        A.svd(U, W, V);
        const int r = imin(m, k);
        ASSERT_EQ(W.rows, r);
        for (int i = 1; i < r; i++) EXPECT_GE(W(i - 1, 0), W(i, 0));
        // S takes the input's m x k shape, so U * S * ~V fits tall and wide cases alike; cells off
        // the diagonal stay 0.
        Matrix S(m, k);
        for (int i = 0; i < r; i++) S(i, i) = W(i, 0);
        expectNear(U * S * ~V, A, 2e-5f);
        expectNear(~V * V, Matrix::eye(k), 2e-5f);
    }
}
