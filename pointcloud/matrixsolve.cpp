// Matrix solvers: Gauss-Jordan elimination with full pivoting, the inverse on it, the Crout LU
// decomposition with the determinant on it, and the singular value decomposition (Householder
// bidiagonalisation, then implicit-shift QR), all in single precision.
#include "pointcloud/matrix.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

// The condition's own text becomes the reported violation, so conditions are written to be
// readable in the message. The do/while makes the macro one statement, usable under an unbraced
// if.
#define MATRIX_REQUIRE(cond, op) \
    do { \
        if (!(cond)) MatrixPreconditionFailed(op, #cond); \
    } while (0)

// Row operations on the copy of M0 are repeated on this, the right-hand sides. As the pivot found
// in column icol is moved to row icol, that row of this ends up holding unknown icol and the
// result needs no reordering.
bool Matrix::solve(const Matrix& M0, float eps)
{
    MATRIX_REQUIRE(M0.rows == M0.cols && M0.rows >= 1, "solve");
    MATRIX_REQUIRE(rows == M0.rows && cols >= 1, "solve");
    // The elimination runs on a copy: callers keep their system matrix.
    Matrix M(M0);
    const int n = M.rows, m = cols;
    std::vector<int> pivots(n, 0), pivotRow(n), pivotCol(n);
    for (int step = 0; step < n; step++) {
        float big = 0.0f;
        int irow = -1, icol = -1;
        for (int j = 0; j < n; j++) {
            if (pivots[j] == 1) continue;
            // The >= lets a zero be chosen when only zeros remain, so that singular case reaches
            // the eps test with a valid pivot position. A value that is not a number fails the
            // comparison and is passed over.
            for (int k = 0; k < n; k++)
                if (pivots[k] == 0 && std::fabs(M(j, k)) >= big) {
                    big = std::fabs(M(j, k));
                    irow = j;
                    icol = k;
                }
        }
        if (irow < 0) return false;  // every candidate is not a number
        // One mark retires both row and column icol, since the swap below puts the pivot row at
        // that index.
        ++pivots[icol];
        if (irow != icol) {
            std::swap_ranges(M.rowPtr[irow], M.rowPtr[irow] + n, M.rowPtr[icol]);
            std::swap_ranges(rowPtr[irow], rowPtr[irow] + m, rowPtr[icol]);
        }
        pivotRow[step] = irow;
        pivotCol[step] = icol;
        float pivot = M(icol, icol);
        // Tested before the division. With the default eps, {1, 2; 2, 4} takes 4 as first pivot,
        // the other diagonal element becomes 1 - 0.5 * 2 = 0, and the second step stops here.
        if (!(eps <= std::fabs(pivot))) return false;
        float pivinv = 1.0f / pivot;
        // Writing 1 before scaling leaves 1 / pivot in this place: the finished columns of M
        // gather the inverse instead of unit columns. The pivot search no longer looks at them.
        M(icol, icol) = 1.0f;
        for (int l = 0; l < n; l++) M(icol, l) *= pivinv;
        for (int l = 0; l < m; l++) (*this)(icol, l) *= pivinv;
        for (int ll = 0; ll < n; ll++) {
            if (ll == icol) continue;
            // The factor must be saved before its element is cleared, as the row update below uses
            // it for every column and for the right-hand sides.
            float dum = M(ll, icol);
            M(ll, icol) = 0.0f;
            if (dum == 0.0f) continue;
            for (int l = 0; l < n; l++)
                if (M(icol, l) != 0.0f) M(ll, l) -= M(icol, l) * dum;
            for (int l = 0; l < m; l++)
                if ((*this)(icol, l) != 0.0f) (*this)(ll, l) -= (*this)(icol, l) * dum;
        }
    }
    return true;
}

Matrix Matrix::inv(const Matrix& M)
{
    MATRIX_REQUIRE(M.rows == M.cols, "inv");
    Matrix X = eye(M.rows);
    // An empty matrix is its own inverse and must not reach solve, which requires at least one
    // row. The outcome is dropped here; the member inv() reports it.
    if (M.rows > 0) X.solve(M, 1e-20f);
    return X;
}

bool Matrix::inv()
{
    MATRIX_REQUIRE(rows == cols, "inv");
    if (rows == 0) return true;
    Matrix X = eye(rows);
    // solve eliminates on its own copy, so this keeps its values until the assignment, which takes
    // place on failure too.
    bool ok = X.solve(*this, 1e-20f);
    *this = X;
    return ok;
}

// Afterwards the diagonal and the part above it hold the upper factor, and the part below holds
// the multipliers of the lower factor, whose diagonal of ones is implied. The factors belong to
// the matrix with its rows exchanged as idx records.
bool Matrix::lu(int* idx, float& d, float)
{
    MATRIX_REQUIRE(rows == cols, "lu");
    const int n = rows;
    std::vector<float> scale(n);
    for (int i = 0; i < n; i++) {
        float big = 0.0f;
        for (int j = 0; j < n; j++) {
            float a = std::fabs((*this)(i, j));
            if (a > big) big = a;
        }
        if (big == 0.0f) return false;
        // Pivots are compared relative to their row's largest element. For {1000, 2000; 3, 4} the
        // first column scores 0.5 and 0.75, so the row starting with 3 is chosen although 1000 is
        // larger.
        scale[i] = 1.0f / big;
    }
    d = 1.0f;
    for (int j = 0; j < n; j++) {
        // Rows must go downwards: each element above the diagonal needs the finished ones above it
        // in the same column, and multipliers from earlier columns.
        for (int i = 0; i < j; i++) {
            float sum = (*this)(i, j);
            for (int k = 0; k < i; k++) sum -= (*this)(i, k) * (*this)(k, j);
            (*this)(i, j) = sum;
        }
        float big = 0.0f;
        int imax = j;
        for (int i = j; i < n; i++) {
            float sum = (*this)(i, j);
            for (int k = 0; k < j; k++) sum -= (*this)(i, k) * (*this)(k, j);
            (*this)(i, j) = sum;
            float v = scale[i] * std::fabs(sum);
            // On a tie the lowest row in the matrix wins, even when all candidates are 0.
            if (v >= big) {
                big = v;
                imax = i;
            }
        }
        if (imax != j) {
            // Whole rows are exchanged, so the multipliers already stored to the left travel with
            // their row. The scale is copied one way only, because scale[j] is not read again.
            std::swap_ranges(rowPtr[imax], rowPtr[imax] + n, rowPtr[j]);
            d = -d;
            scale[imax] = scale[j];
        }
        // This is the exchange made at step j, not a finished permutation: a user of idx has to
        // apply the exchanges in order of j.
        idx[j] = imax;
        // A zero pivot (a singular matrix) is left in place: dividing by it would fill the rest
        // of the decomposition with infinities, and the determinant with "not a number".
        if (j != n - 1 && (*this)(j, j) != 0.0f) {
            float inv = 1.0f / (*this)(j, j);
            for (int i = j + 1; i < n; i++) (*this)(i, j) *= inv;
        }
    }
    return true;
}

// The product of the pivots times the parity of the row exchanges. For {1, 2; 3, 4} one exchange
// gives d = -1, the pivots are 3 and 2/3, and the result is -2. An empty matrix gives 1.
float Matrix::det() const
{
    MATRIX_REQUIRE(rows == cols, "det");
    Matrix A(*this);
    std::vector<int> idx(rows > 0 ? rows : 1);
    float d = 1.0f;
    if (!A.lu(idx.data(), d)) return 0.0f;  // a row of zeros
    for (int i = 0; i < rows; i++) {
        if (A(i, i) == 0.0f) return 0.0f;
        d *= A(i, i);
    }
    return d;
}

namespace {

// sqrt(a^2 + b^2) without overflow: the larger magnitude factored out; 1 + ratio^2 and its root
// in double precision.
float pythag(float a, float b)
{
    float absa = std::fabs(a), absb = std::fabs(b);
    if (absa > absb) {
        float r = absb / absa;
        return absa * (float)std::sqrt(1.0 + (double)(r * r));
    }
    // absb is the larger magnitude here, so when it is 0 both are, and the ratio would be 0 / 0.
    // For 3 and 4 the ratio is 0.75 and the result 4 * 1.25 = 5.
    if (absb == 0.0f) return 0.0f;
    float r = absa / absb;
    return absb * (float)std::sqrt(1.0 + (double)(r * r));
}

// The magnitude of a with the sign of b, a zero b counting as positive. The result therefore does
// not vanish when only b is 0, which the reflections and the shift below rely on.
float sign(float a, float b) { return b >= 0.0f ? std::fabs(a) : -std::fabs(a); }

// The decomposition of the m x n row-major array a, which becomes U's first n columns: its
// values into w, V (n x n, row-major) into v; rv1, su and sv are scratch of n, m and n floats.
// MS and NS > 0 fix m and n when compiled, so that the fits' 3 x 3 matrices run unrolled and
// without the heap; the operations and their order are the same for every shape.
template <int MS, int NS>
void decompose(float* a, int mRun, int nRun, float* w, float* v, float* rv1, float* su, float* sv)
{
    const int m = MS > 0 ? MS : mRun, n = NS > 0 ? NS : nRun;
    auto U = [a, n](int i, int j) -> float& { return a[(size_t)i * n + j]; };
    auto V = [v, n](int i, int j) -> float& { return v[(size_t)i * n + j]; };
    float g = 0.0f, scale = 0.0f, anorm = 0.0f, s, f, h, c, x, y, z;
    int l = 0, nm = 0;

    // Householder reduction to bidiagonal form.
    for (int i = 0; i < n; i++) {
        l = i + 1;
        // The superdiagonal element left by the previous pass's row reflection, stored before g
        // and scale are reset; rv1[0] is 0.
        rv1[i] = scale * g;
        g = s = scale = 0.0f;
        if (i < m) {
            // Scaling by the sum of magnitudes keeps the squares in range and is undone below. A
            // column (3, 4) has scale 7 and g = -5/7, so w becomes -5.
            for (int k = i; k < m; k++) scale += std::fabs(U(k, i));
            if (scale != 0.0f) {
                for (int k = i; k < m; k++) {
                    U(k, i) /= scale;
                    s += U(k, i) * U(k, i);
                }
                f = U(i, i);
                // g takes the sign opposite to f, so f - g adds magnitudes and loses no digits. h
                // is then minus half the squared length of the reflection vector, and is negative.
                g = -sign(std::sqrt(s), f);
                h = f * g - s;
                U(i, i) = f - g;
                for (int j = l; j < n; j++) {
                    s = 0.0f;
                    for (int k = i; k < m; k++) s += U(k, i) * U(k, j);
                    f = s / h;
                    for (int k = i; k < m; k++) U(k, j) += f * U(k, i);
                }
                // The reflection vector stays in the column, at its original scale, for the
                // left-hand accumulation further down.
                for (int k = i; k < m; k++) U(k, i) *= scale;
            }
        }
        w[i] = scale * g;
        g = s = scale = 0.0f;
        if (i < m && i != n - 1) {
            for (int k = l; k < n; k++) scale += std::fabs(U(i, k));
            if (scale != 0.0f) {
                for (int k = l; k < n; k++) {
                    U(i, k) /= scale;
                    s += U(i, k) * U(i, k);
                }
                f = U(i, l);
                g = -sign(std::sqrt(s), f);
                h = f * g - s;
                U(i, l) = f - g;
                // rv1 from l on is free at this point and serves as scratch; later passes
                // overwrite it with the real superdiagonal.
                for (int k = l; k < n; k++) rv1[k] = U(i, k) / h;
                for (int j = l; j < m; j++) {
                    s = 0.0f;
                    for (int k = l; k < n; k++) s += U(j, k) * U(i, k);
                    for (int k = l; k < n; k++) U(j, k) += s * rv1[k];
                }
                for (int k = l; k < n; k++) U(i, k) *= scale;
            }
        }
        // anorm is the yardstick for the convergence tests: a value that no longer changes it when
        // added in float counts as zero.
        float a = std::fabs(w[i]) + std::fabs(rv1[i]);
        if (a > anorm) anorm = a;
    }

    // Right-hand transformations into V.
    for (int i = n - 1; i >= 0; i--) {
        if (i < n - 1) {
            if (g != 0.0f) {
                // Two divisions in turn avoid the product U(i, l) * g, which could underflow.
                for (int j = l; j < n; j++) V(j, i) = (U(i, j) / U(i, l)) / g;
                for (int j = l; j < n; j++) {
                    s = 0.0f;
                    for (int k = l; k < n; k++) s += U(i, k) * V(k, j);
                    for (int k = l; k < n; k++) V(k, j) += s * V(k, i);
                }
            }
            for (int j = l; j < n; j++) V(i, j) = V(j, i) = 0.0f;
        }
        V(i, i) = 1.0f;
        g = rv1[i];
        l = i;
    }

    // Left-hand transformations into the working copy.
    for (int i = imin(m, n) - 1; i >= 0; i--) {
        l = i + 1;
        g = w[i];
        for (int j = l; j < n; j++) U(i, j) = 0.0f;
        if (g != 0.0f) {
            g = 1.0f / g;
            for (int j = l; j < n; j++) {
                s = 0.0f;
                for (int k = l; k < m; k++) s += U(k, i) * U(k, j);
                f = (s / U(i, i)) * g;
                for (int k = i; k < m; k++) U(k, j) += f * U(k, i);
            }
            for (int j = i; j < m; j++) U(j, i) *= g;
        } else {
            for (int j = i; j < m; j++) U(j, i) = 0.0f;
        }
        // Adds the one of the identity matrix. When w[i] is 0 the column was just cleared and
        // becomes a unit vector.
        ++U(i, i);
    }

    // Diagonalisation of the bidiagonal form.
    for (int k = n - 1; k >= 0; k--) {
        for (int its = 1; its <= 30; its++) {
            bool flag = true;
            // Looks upwards for a place where the bidiagonal form splits. The stop at l == 0 comes
            // before w[nm] is read, so index -1 is not reached.
            for (l = k; l >= 0; l--) {
                nm = l - 1;
                if ((float)(std::fabs(rv1[l]) + anorm) == anorm || l == 0) {
                    flag = false;
                    break;
                }
                if ((float)(std::fabs(w[nm]) + anorm) == anorm) break;
            }
            // w[nm] is negligible but rv1[l] is not: rotations of column nm with columns l to k of
            // U drive rv1[l] out, so the block can be treated on its own.
            if (flag) {
                c = 0.0f;
                s = 1.0f;
                for (int i = l; i <= k; i++) {
                    f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if ((float)(std::fabs(f) + anorm) == anorm) break;
                    g = w[i];
                    h = pythag(f, g);
                    w[i] = h;
                    h = 1.0f / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 0; j < m; j++) {
                        y = U(j, nm);
                        z = U(j, i);
                        U(j, nm) = y * c + z * s;
                        U(j, i) = z * c - y * s;
                    }
                }
            }
            z = w[k];
            // The value stands alone and has converged. A negative one is made positive by
            // negating its column of V, which leaves the product unchanged.
            if (l == k) {
                if (z < 0.0f) {
                    w[k] = -z;
                    for (int j = 0; j < n; j++) V(j, k) = -V(j, k);
                }
                break;
            }
            if (its == 30) break;  // no convergence: the value is left as it is
            x = w[l];
            nm = k - 1;
            y = w[nm];
            g = rv1[nm];
            h = rv1[k];
            // The shift is taken from the trailing 2 x 2 part to speed up convergence. In the next
            // lines f and sign(g, f) have the same sign, so their sum is at least 1 in magnitude
            // and can be divided by.
            f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0f * h * y);
            g = pythag(f, 1.0f);
            f = ((x - z) * (x + z) + h * ((y / (f + sign(g, f))) - h)) / x;
            c = s = 1.0f;
            // One QR sweep: each pass rotates columns j and i of V, then the same columns of U,
            // pushing the unwanted element down until it leaves the block.
            for (int j = l; j <= nm; j++) {
                int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = pythag(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 0; jj < n; jj++) {
                    x = V(jj, j);
                    z = V(jj, i);
                    V(jj, j) = x * c + z * s;
                    V(jj, i) = z * c - x * s;
                }
                z = pythag(f, h);
                w[j] = z;
                // With f and h both 0 any rotation will do, so c and s of the V rotation stay in
                // use and the division is skipped.
                if (z != 0.0f) {
                    z = 1.0f / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 0; jj < m; jj++) {
                    y = U(jj, j);
                    z = U(jj, i);
                    U(jj, j) = y * c + z * s;
                    U(jj, i) = z * c - y * s;
                }
            }
            rv1[l] = 0.0f;
            // The next iteration tests this remaining off-diagonal element again; the value k is
            // done once it is negligible.
            rv1[k] = f;
            w[k] = x;
        }
    }

    // Decreasing order by a Shell sort (gaps 1, 4, 13, ...), columns moving with their values.
    if (n > 0) {
        int inc = 1;
        do {
            inc *= 3;
            inc++;
        } while (inc <= n);
        do {
            inc /= 3;
            for (int i = inc; i < n; i++) {
                float sw = w[i];
                for (int k = 0; k < m; k++) su[k] = U(k, i);
                for (int k = 0; k < n; k++) sv[k] = V(k, i);
                int j = i;
                while (w[j - inc] < sw) {
                    w[j] = w[j - inc];
                    for (int k = 0; k < m; k++) U(k, j) = U(k, j - inc);
                    for (int k = 0; k < n; k++) V(k, j) = V(k, j - inc);
                    j -= inc;
                    // Keeps w[j - inc] from being read before the start of the array.
                    if (j < inc) break;
                }
                w[j] = sw;
                for (int k = 0; k < m; k++) U(k, j) = su[k];
                for (int k = 0; k < n; k++) V(k, j) = sv[k];
            }
        } while (inc > 1);
    }

    // Signs: a column pair with mostly negative entries is turned over.
    for (int k = 0; k < n; k++) {
        int negative = 0;
        for (int i = 0; i < m; i++)
            if (U(i, k) < 0.0f) negative++;
        for (int j = 0; j < n; j++)
            if (V(j, k) < 0.0f) negative++;
        // Negating both columns leaves the product unchanged. For 3 x 3 the limit is 3, so a pair
        // turns over from four negative entries out of six.
        if (negative > (m + n) / 2) {
            for (int i = 0; i < m; i++) U(i, k) = -U(i, k);
            for (int j = 0; j < n; j++) V(j, k) = -V(j, k);
        }
    }
}

}  // namespace

void Matrix::svd(Matrix& U2, Matrix& W2, Matrix& V) const
{
    const int m = rows, n = cols, r = imin(m, n);
    // One block for the working copy, V, w, rv1 and the sort's two columns; on the stack for
    // 3 x 3. The copy is taken before the results are assigned: one of them may be this matrix.
    float small[9 + 9 + 3 + 3 + 3 + 3];
    std::vector<float> large;
    float* a = small;
    if (m != 3 || n != 3) {
        // The heap block follows the same layout as the stack one: a (m x n), v (n x n), then w,
        // rv1 and sv of n floats each and su of m. The pointers below must match this order.
        large.assign((size_t)m * n + (size_t)n * n + 3 * (size_t)n + (size_t)m, 0.0f);
        a = large.data();
    } else {
        std::fill(std::begin(small), std::end(small), 0.0f);
    }
    float* v = a + (size_t)m * n;
    float* w = v + (size_t)n * n;
    float* rv1 = w + n;
    float* sv = rv1 + n;
    float* su = sv + n;
    // The rows lie in one block, so one copy from the first row takes them all. An empty matrix
    // has no rowPtr to read.
    if (m > 0 && n > 0) std::copy(rowPtr[0], rowPtr[0] + (size_t)m * n, a);
    if (m == 3 && n == 3) decompose<3, 3>(a, m, n, w, v, rv1, su, sv);
    else decompose<0, 0>(a, m, n, w, v, rv1, su, sv);
    // From here this matrix may already have been overwritten as a result, so only the locals m, n
    // and r and the working block are used.
    U2 = Matrix(m, m);
    V = Matrix(n, n);
    W2 = Matrix(r, 1);
    if (n > 0) std::copy(v, v + (size_t)n * n, V.rowPtr[0]);
    // w and the working copy have n columns even when m < n; they are sorted, so taking the first
    // r keeps the largest values. The stride in a is n, not m.
    for (int i = 0; i < r; i++) {
        W2(i, 0) = w[i];
        for (int k = 0; k < m; k++) U2(k, i) = a[(size_t)k * n + i];
    }
}
