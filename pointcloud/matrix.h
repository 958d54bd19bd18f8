// The dense float matrix of the fitting code: any shape, heap storage, value semantics.
//
// Storage: one heap block holding `rowPtr`, one pointer per row, followed by the zero-filled
// rows x cols floats, row-major, they point into. A matrix with 0 rows or 0 columns has no
// storage (`rowPtr` null), as a matrix moved from has. Constructors and operations that create a
// matrix take the absolute value of the requested dimensions.
//
// A violated shape precondition (the checks listed per operation below) is a programming error:
// the operation writes what was violated on stderr and aborts; it never returns a result
// computed from operands of the wrong shape. Memory exhaustion is not checked.
//
// All arithmetic is in single precision unless a comment names double precision. Distinct
// matrices may be used from different threads at the same time.
#pragma once

#include <cstdint>

class Matrix {
public:
    float** rowPtr;
    int32_t rows;
    int32_t cols;

    Matrix();
    Matrix(int m, int n);
    // Copies m x n floats from data, row by row (nothing when a dimension is not positive).
    Matrix(int m, int n, const float* data);
    Matrix(const Matrix& M);
    // The fits make and return small matrices by the million (a normal per point): a result is
    // handed over, not copied into storage of its own.
    Matrix(Matrix&& M) noexcept;
    Matrix& operator=(const Matrix& M);
    Matrix& operator=(Matrix&& M) noexcept;
    ~Matrix();

    float& operator()(int i, int j) { return rowPtr[i][j]; }
    float operator()(int i, int j) const { return rowPtr[i][j]; }

    // Each row as its elements in "%12.7f ", then a newline; "[empty matrix]" when empty.
    void print() const;

    // Blocks: rows i1..i2 and columns j1..j2 inclusive; an end index of -1 means the last one.
    void getData(float* out, int i1 = 0, int j1 = 0, int i2 = -1, int j2 = -1) const;
    // Checked: 0 <= i1 <= i2 < rows and 0 <= j1 <= j2 < cols.
    Matrix getMat(int i1, int j1, int i2 = -1, int j2 = -1) const;
    // M with its (0, 0) at (i1, j1). Checked: M fits inside.
    void setMat(const Matrix& M, int i1 = 0, int j1 = 0);
    // Checked: i2 >= i1 and j2 >= j1 (after -1 is replaced).
    void setVal(float s, int i1 = 0, int j1 = 0, int i2 = -1, int j2 = -1);
    // Diagonal elements i1..i2 (i2 = -1: min(rows, cols) - 1).
    void setDiag(float s, int i1 = 0, int i2 = -1);
    void zero();  // checked: not empty
    void eye();

    static Matrix eye(int m);
    static Matrix ones(int m, int n);
    // Checked: M is 1 x n with n >= 2 or m x 1 with m >= 2.
    static Matrix diag(const Matrix& M);
    // Checked: M has m x n elements.
    static Matrix reshape(const Matrix& M, int m, int n);
    static Matrix rotMatX(const float& angle);  // radians
    static Matrix rotMatY(const float& angle);
    static Matrix rotMatZ(const float& angle);
    static Matrix cross(const Matrix& a, const Matrix& b);  // checked: both 3 x 1

    // Solvers and decompositions (matrixsolve.cpp).
    // Solves M X = this by Gauss-Jordan elimination with full pivoting; this becomes X. False
    // when a pivot is below eps in magnitude (or not a number), this then partly eliminated.
    // M is not changed. Checked: M square with at least one row; this has M.rows rows and at
    // least one column.
    bool solve(const Matrix& M, float eps = 1e-20f);
    // The inverse (after a failed elimination: the partly eliminated identity). Checked: square.
    static Matrix inv(const Matrix& M);
    bool inv();  // this becomes its inverse; false when the elimination failed
    // Crout decomposition with implicit partial pivoting, in place; idx gets the pivot row of
    // each column, d the parity. False, with the matrix unchanged, for a row of zeros. A zero
    // pivot is left as it is (no division by it). eps is not used. Checked: square.
    bool lu(int* idx, float& d, float eps = -1.0f);
    // From lu on a copy; 0 for a singular matrix (a zero row or a zero pivot). Checked: square.
    float det() const;
    // this = U diag(W) V-transposed: U m x m (its columns past min(m, n) zero), W the min(m, n)
    // singular values in decreasing order as a column, V n x n.
    void svd(Matrix& U, Matrix& W, Matrix& V) const;

    float l2norm() const;  // Frobenius norm, accumulated in float
    float mean() const;    // sum / (rows x cols); 0 / 0 for an empty matrix

private:
    void allocateMemory(int m, int n);
    void releaseMemory();
};

Matrix operator+(const Matrix& A, const Matrix& B);  // checked: same shape
Matrix operator-(const Matrix& A, const Matrix& B);  // checked: same shape
Matrix operator*(const Matrix& A, const Matrix& B);  // checked: A.cols == B.rows
Matrix operator*(const Matrix& A, float s);
// Element-wise quotient: B of A's shape, of A.rows x 1 (per row) or of 1 x A.cols (per column),
// tested in that order; an element whose divisor is exactly 0 stays 0. Checked: one case holds.
Matrix operator/(const Matrix& A, const Matrix& B);
Matrix operator/(const Matrix& A, float s);  // checked: |s| >= 1e-20 (in double)
Matrix operator-(const Matrix& A);
Matrix operator~(const Matrix& A);  // transpose

int imin(int a, int b);

// Ends the process on a violated precondition of a Matrix operation: names the operation and
// the violation on stderr, then aborts.
[[noreturn]] void MatrixPreconditionFailed(const char* operation, const char* violation);
