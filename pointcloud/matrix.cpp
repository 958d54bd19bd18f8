/*
 * Implements a dense float matrix stored row by row, with its row pointers and elements in a
 * single calloc block. The constructors that take a size or copy another matrix get their block
 * from allocateMemory, so new elements start at zero, and several factories and operators write
 * only the entries that differ. A matrix with a zero dimension has a null rowPtr, which is why
 * some methods test the pointer first. Size errors caught by MATRIX_REQUIRE end the process
 * instead of being reported to the caller. The arithmetic operators leave their operands unchanged
 * and return new matrices.
 */
#include "pointcloud/matrix.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Nothing is thrown and abort runs no destructors, so a caller cannot recover. The explicit flush
// gets the message out first, since abort need not flush streams.
void MatrixPreconditionFailed(const char* operation, const char* violation)
{
    std::fprintf(stderr, "Matrix::%s: %s\n", operation, violation);
    std::fflush(stderr);
    std::abort();
}

// The do-while wrapper makes the macro one statement, so it can be used in an if with an else.
// #cond puts the text of the failed condition into the message.
#define MATRIX_REQUIRE(cond, op) \
    do { \
        if (!(cond)) MatrixPreconditionFailed(op, #cond); \
    } while (0)

int imin(int a, int b) { return a < b ? a : b; }

// Signs are dropped, so -2 and 3 make a 2 x 3 matrix. Whatever rowPtr held is overwritten without
// being freed: an object that already owns a block must call releaseMemory first.
void Matrix::allocateMemory(int m, int n)
{
    rows = std::abs(m);
    cols = std::abs(n);
    if (rows == 0 || cols == 0) {
        rowPtr = nullptr;
        return;
    }
    // The floats start right after the row pointers, which keep them aligned for a float.
    const size_t elements = (size_t)rows * (size_t)cols;
    // A 2 x 3 matrix is two pointers followed by six floats, with rowPtr[1] three floats after
    // rowPtr[0]. Because the rows touch, memcpy and memset can treat rowPtr[0] as the whole data,
    // and one free of rowPtr releases everything.
    rowPtr = (float**)std::calloc(1, sizeof(float*) * (size_t)rows + sizeof(float) * elements);
    float* block = (float*)(rowPtr + rows);
    for (int i = 0; i < rows; i++) rowPtr[i] = block + (size_t)i * (size_t)cols;
}

// Leaves rows and cols as they were, so code that keeps using the object must set them again, as
// both assignments do.
void Matrix::releaseMemory()
{
    std::free(rowPtr);
    rowPtr = nullptr;
}

Matrix::Matrix() : rowPtr(nullptr), rows(0), cols(0) {}

Matrix::Matrix(int m, int n) { allocateMemory(m, n); }

Matrix::Matrix(int m, int n, const float* data)
{
    allocateMemory(m, n);
    // Data is copied only when both given sizes are positive. A negative size still allocates its
    // absolute value but leaves the elements at zero, as a null data does.
    if (m > 0 && n > 0 && data) std::memcpy(rowPtr[0], data, sizeof(float) * (size_t)rows * (size_t)cols);
}

Matrix::Matrix(const Matrix& M)
{
    allocateMemory(M.rows, M.cols);
    if (rowPtr) std::memcpy(rowPtr[0], M.rowPtr[0], sizeof(float) * (size_t)rows * (size_t)cols);
}

Matrix::Matrix(Matrix&& M) noexcept : rowPtr(M.rowPtr), rows(M.rows), cols(M.cols)
{
    // The source becomes a 0 x 0 matrix, so its destructor frees a null pointer and the block
    // keeps one owner.
    M.rowPtr = nullptr;
    M.rows = M.cols = 0;
}

Matrix& Matrix::operator=(Matrix&& M) noexcept
{
    // Must come before the release: moving a matrix onto itself would otherwise free the block it
    // is about to take.
    if (this == &M) return *this;
    releaseMemory();
    rowPtr = M.rowPtr;
    rows = M.rows;
    cols = M.cols;
    M.rowPtr = nullptr;
    M.rows = M.cols = 0;
    return *this;
}

Matrix& Matrix::operator=(const Matrix& M)
{
    if (this == &M) return *this;
    // With equal sizes the existing block is reused, so row pointers taken earlier stay valid;
    // otherwise it is replaced.
    if (rows != M.rows || cols != M.cols) {
        releaseMemory();
        allocateMemory(M.rows, M.cols);
    }
    for (int i = 0; i < rows; i++) std::memcpy(rowPtr[i], M.rowPtr[i], sizeof(float) * (size_t)cols);
    return *this;
}

Matrix::~Matrix() { releaseMemory(); }

void Matrix::print() const
{
    if (!rowPtr) {
        std::printf("[empty matrix]");
        return;
    }
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < cols; j++) std::printf("%12.7f ", (double)rowPtr[i][j]);
        std::printf("\n");
    }
}

void Matrix::getData(float* out, int i1, int j1, int i2, int j2) const
{
    // -1 stands for the last row or column, and both ends are included. Elements go out row by row
    // without gaps: rows 1 to 2 and columns 0 to 2 fill out[0] to out[5].
    if (i2 == -1) i2 = rows - 1;
    if (j2 == -1) j2 = cols - 1;
    // Unchecked by contract, but never read outside the matrix.
    if (i1 < 0 || j1 < 0 || i2 >= rows || j2 >= cols) return;
    int k = 0;
    for (int i = i1; i <= i2; i++)
        for (int j = j1; j <= j2; j++) out[k++] = rowPtr[i][j];
}

Matrix Matrix::getMat(int i1, int j1, int i2, int j2) const
{
    if (i2 == -1) i2 = rows - 1;
    if (j2 == -1) j2 = cols - 1;
    // A bad range aborts here, whereas getData returns without writing. Requiring i2 >= i1 and j2
    // >= j1 also matters because the constructor would turn a negative size into a positive one.
    MATRIX_REQUIRE(i1 >= 0 && j1 >= 0 && i2 < rows && j2 < cols && i2 >= i1 && j2 >= j1, "getMat");
    Matrix M(i2 - i1 + 1, j2 - j1 + 1);
    for (int i = i1; i <= i2; i++)
        for (int j = j1; j <= j2; j++) M.rowPtr[i - i1][j - j1] = rowPtr[i][j];
    return M;
}

void Matrix::setMat(const Matrix& M, int i1, int j1)
{
    // M has to fit whole: a 2 x 2 block can start no further than (2, 2) in a 4 x 4 matrix.
    MATRIX_REQUIRE(i1 >= 0 && j1 >= 0 && i1 + M.rows <= rows && j1 + M.cols <= cols, "setMat");
    for (int i = 0; i < M.rows; i++)
        for (int j = 0; j < M.cols; j++) rowPtr[i1 + i][j1 + j] = M.rowPtr[i][j];
}

void Matrix::setVal(float s, int i1, int j1, int i2, int j2)
{
    if (i2 == -1) i2 = rows - 1;
    if (j2 == -1) j2 = cols - 1;
    MATRIX_REQUIRE(i2 >= i1 && j2 >= j1, "setVal");
    MATRIX_REQUIRE(i1 >= 0 && j1 >= 0 && i2 < rows && j2 < cols, "setVal");
    for (int i = i1; i <= i2; i++)
        for (int j = j1; j <= j2; j++) rowPtr[i][j] = s;
}

void Matrix::setDiag(float s, int i1, int i2)
{
    // -1 means the end of the main diagonal, set by the shorter side: index 2 in a 3 x 5 matrix.
    if (i2 == -1) i2 = imin(rows, cols) - 1;
    // Unchecked by contract; elements outside the matrix are not written.
    for (int i = i1 < 0 ? 0 : i1; i <= i2 && i < rows && i < cols; i++) rowPtr[i][i] = s;
}

void Matrix::zero()
{
    MATRIX_REQUIRE(rowPtr != nullptr, "zero");
    std::memset(rowPtr[0], 0, sizeof(float) * (size_t)rows * (size_t)cols);
}

void Matrix::eye()
{
    // An empty matrix is left alone, whereas zero() aborts on one.
    if (!rowPtr) return;
    std::memset(rowPtr[0], 0, sizeof(float) * (size_t)rows * (size_t)cols);
    for (int i = 0; i < imin(rows, cols); i++) rowPtr[i][i] = 1.0f;
}

Matrix Matrix::eye(int m)
{
    Matrix M(m, m);
    for (int i = 0; i < M.rows; i++) M.rowPtr[i][i] = 1.0f;
    return M;
}

Matrix Matrix::ones(int m, int n)
{
    Matrix M(m, n);
    for (int i = 0; i < M.rows; i++)
        for (int j = 0; j < M.cols; j++) M.rowPtr[i][j] = 1.0f;
    return M;
}

// Turns a row or column vector into a square matrix with its entries on the diagonal. At least two
// entries are needed: a 1 x 1 matrix fits neither branch and aborts.
Matrix Matrix::diag(const Matrix& M)
{
    if (M.rows == 1 && M.cols >= 2) {
        Matrix D(M.cols, M.cols);
        for (int i = 0; i < M.cols; i++) D.rowPtr[i][i] = M.rowPtr[0][i];
        return D;
    }
    MATRIX_REQUIRE(M.cols == 1 && M.rows >= 2, "diag");
    Matrix D(M.rows, M.rows);
    for (int i = 0; i < M.rows; i++) D.rowPtr[i][i] = M.rowPtr[i][0];
    return D;
}

Matrix Matrix::reshape(const Matrix& M, int m, int n)
{
    // abs matches the constructor, which drops signs, and the products are compared in 64 bits so
    // that they cannot wrap.
    MATRIX_REQUIRE((long long)M.rows * M.cols == (long long)std::abs(m) * std::abs(n), "reshape");
    Matrix R(m, n);
    // k counts elements in row order in both shapes. Going from 2 x 3 to 3 x 2, k = 4 reads M(1,
    // 1) and writes R(2, 0).
    for (int k = 0; k < R.rows * R.cols; k++)
        R.rowPtr[k / R.cols][k % R.cols] = M.rowPtr[k / M.cols][k % M.cols];
    return R;
}

// The angle is in radians. Applied to a column vector, a positive quarter turn takes the y axis to
// z; entries not written keep the constructor's zero.
Matrix Matrix::rotMatX(const float& angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    Matrix R(3, 3);
    R(0, 0) = 1;
    R(1, 1) = c;
    R(1, 2) = -s;
    R(2, 1) = s;
    R(2, 2) = c;
    return R;
}

// The minus sign sits below the diagonal here, unlike in the X and Z forms, so that a positive
// quarter turn takes z to x.
Matrix Matrix::rotMatY(const float& angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    Matrix R(3, 3);
    R(0, 0) = c;
    R(0, 2) = s;
    R(1, 1) = 1;
    R(2, 0) = -s;
    R(2, 2) = c;
    return R;
}

// A positive quarter turn takes x to y.
Matrix Matrix::rotMatZ(const float& angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    Matrix R(3, 3);
    R(0, 0) = c;
    R(0, 1) = -s;
    R(1, 0) = s;
    R(1, 1) = c;
    R(2, 2) = 1;
    return R;
}

// Takes 3 x 1 columns only; a row vector aborts. The order matters: (1, 0, 0) with (0, 1, 0) gives
// (0, 0, 1), and swapping them flips the sign.
Matrix Matrix::cross(const Matrix& a, const Matrix& b)
{
    MATRIX_REQUIRE(a.rows == 3 && a.cols == 1 && b.rows == 3 && b.cols == 1, "cross");
    Matrix c(3, 1);
    c(0, 0) = a(1, 0) * b(2, 0) - a(2, 0) * b(1, 0);
    c(1, 0) = a(2, 0) * b(0, 0) - a(0, 0) * b(2, 0);
    c(2, 0) = a(0, 0) * b(1, 0) - a(1, 0) * b(0, 0);
    return c;
}

Matrix operator+(const Matrix& A, const Matrix& B)
{
    MATRIX_REQUIRE(A.rows == B.rows && A.cols == B.cols, "operator+");
    Matrix C(A.rows, A.cols);
    for (int i = 0; i < A.rows; i++)
        for (int j = 0; j < A.cols; j++) C(i, j) = A(i, j) + B(i, j);
    return C;
}

Matrix operator-(const Matrix& A, const Matrix& B)
{
    MATRIX_REQUIRE(A.rows == B.rows && A.cols == B.cols, "operator-");
    Matrix C(A.rows, A.cols);
    for (int i = 0; i < A.rows; i++)
        for (int j = 0; j < A.cols; j++) C(i, j) = A(i, j) - B(i, j);
    return C;
}

// The inner sizes must agree: 2 x 3 times 3 x 4 gives 2 x 4. Results go into a separate C, so
// multiplying a matrix by itself still reads unchanged values.
Matrix operator*(const Matrix& A, const Matrix& B)
{
    MATRIX_REQUIRE(A.cols == B.rows, "operator*");
    Matrix C(A.rows, B.cols);
    for (int i = 0; i < A.rows; i++)
        for (int j = 0; j < B.cols; j++) {
            float s = 0.0f;
            for (int k = 0; k < A.cols; k++) s += A(i, k) * B(k, j);
            C(i, j) = s;
        }
    return C;
}

Matrix operator*(const Matrix& A, float s)
{
    Matrix C(A.rows, A.cols);
    for (int i = 0; i < A.rows; i++)
        for (int j = 0; j < A.cols; j++) C(i, j) = A(i, j) * s;
    return C;
}

// Elementwise division, not a product with an inverse. B may have A's size, be a column whose
// entry i divides row i, or be a row whose entry j divides column j. A zero divisor leaves the
// result at the constructor's 0: (6, 8) over (2, 0) gives (3, 0).
Matrix operator/(const Matrix& A, const Matrix& B)
{
    Matrix C(A.rows, A.cols);
    if (A.rows == B.rows && A.cols == B.cols) {
        for (int i = 0; i < A.rows; i++)
            for (int j = 0; j < A.cols; j++)
                if (B(i, j) != 0.0f) C(i, j) = A(i, j) / B(i, j);
    } else if (A.rows == B.rows && B.cols == 1) {
        for (int i = 0; i < A.rows; i++)
            if (B(i, 0) != 0.0f)
                for (int j = 0; j < A.cols; j++) C(i, j) = A(i, j) / B(i, 0);
    } else {
        MATRIX_REQUIRE(B.rows == 1 && B.cols == A.cols, "operator/");
        for (int i = 0; i < A.rows; i++)
            for (int j = 0; j < A.cols; j++)
                if (B(0, j) != 0.0f) C(i, j) = A(i, j) / B(0, j);
    }
    return C;
}

Matrix operator/(const Matrix& A, float s)
{
    // A scalar this close to zero aborts, unlike a zero inside a matrix divisor. NaN fails the
    // comparison and aborts too.
    MATRIX_REQUIRE(std::fabs((double)s) >= 1e-20, "operator/");
    Matrix C(A.rows, A.cols);
    for (int i = 0; i < A.rows; i++)
        for (int j = 0; j < A.cols; j++) C(i, j) = A(i, j) / s;
    return C;
}

Matrix operator-(const Matrix& A)
{
    Matrix C(A.rows, A.cols);
    for (int i = 0; i < A.rows; i++)
        for (int j = 0; j < A.cols; j++) C(i, j) = -A(i, j);
    return C;
}

// Transpose: element (i, j) moves to (j, i), so the result is created with the sizes swapped.
Matrix operator~(const Matrix& A)
{
    Matrix C(A.cols, A.rows);
    for (int i = 0; i < A.rows; i++)
        for (int j = 0; j < A.cols; j++) C(j, i) = A(i, j);
    return C;
}

// Square root of the sum of all squared elements, whatever the shape: a row holding 3 and 4 gives
// 5.
float Matrix::l2norm() const
{
    float s = 0.0f;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) s += rowPtr[i][j] * rowPtr[i][j];
    return std::sqrt(s);
}

float Matrix::mean() const
{
    float s = 0.0f;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) s += rowPtr[i][j];
    // For an empty matrix this is 0 divided by 0, which gives NaN and does not stop the program.
    return s / (float)(rows * cols);
}
