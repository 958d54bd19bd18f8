// Dense matrices: storage, arithmetic, inverse, linear systems and the joint Jacobian blocks.
#include "core/matrixmxn.h"

#include <cstdio>
#include <cstring>

// Shapes with a negative count are taken as empty, so that the element count always matches the
// array (a -1 x -3 shape would otherwise claim 3 elements with no array behind them).
void CMatrix_MxN::Init(int n, int m)
{
    if (n < 0) n = 0;
    if (m < 0) m = 0;
    // Widened before multiplying, so a large shape cannot overflow int.
    long long want = (long long)n * m;
    // The array is kept when the element count is unchanged, so going from 2x6 to 3x4 allocates
    // nothing. This relies on rows * columns always matching the array; otherwise pointers into
    // the old data become invalid.
    if (want != (long long)rows * columns) {
        delete[] data;
        data = want > 0 ? new float[want] : nullptr;
    }
    rows = n;
    columns = m;
    // Runs even when the array is reused, so the old contents never survive Init. The Jacobian
    // builders count on this and write only their non-zero entries.
    Zero();
}

// The counts go back to 0 with the array, so the next Init sees a changed size and allocates
// again.
void CMatrix_MxN::Free()
{
    delete[] data;
    data = nullptr;
    rows = 0;
    columns = 0;
}

void CMatrix_MxN::Zero()
{
    if (data) std::memset(data, 0, sizeof(float) * rows * columns);
}

// Also works on a rectangular matrix: ones where row equals column, zeros elsewhere.
void CMatrix_MxN::Id()
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < columns; j++) (*this)(i, j) = i == j ? 1.0f : 0.0f;
}

void CMatrix_MxN::Mul(float k)
{
    for (int i = 0; i < rows * columns; i++) data[i] *= k;
}

// Results are built in a temporary when this is also an operand, since resizing zeroes this
// before the operands are read.
void CMatrix_MxN::Mul(const CMatrix_MxN *A, const CMatrix_MxN *B)
{
    // Shapes that do not match leave this unchanged. A 2x3 by a 3x6 gives a 2x6.
    if (A->columns != B->rows) return;
    if (A == this || B == this) {
        CMatrix_MxN r;
        // Recurses once only, since r is neither operand.
        r.Mul(A, B);
        Duplicate(&r);
        return;
    }
    Init(A->rows, B->columns);
    for (int i = 0; i < A->rows; i++)
        for (int j = 0; j < B->columns; j++) {
            float s = 0.0f;
            for (int k = 0; k < A->columns; k++) s += (*A)(i, k) * (*B)(k, j);
            (*this)(i, j) = s;
        }
}

void CMatrix_MxN::Add(const CMatrix_MxN *A, const CMatrix_MxN *B)
{
    // A shape mismatch returns before Init, so this keeps its old contents.
    if (A->rows != B->rows || A->columns != B->columns) return;
    if (A == this || B == this) {
        CMatrix_MxN r;
        r.Add(A, B);
        Duplicate(&r);
        return;
    }
    Init(A->rows, A->columns);
    for (int i = 0; i < rows * columns; i++) data[i] = A->data[i] + B->data[i];
}

void CMatrix_MxN::Sub(const CMatrix_MxN *A, const CMatrix_MxN *B)
{
    if (A->rows != B->rows || A->columns != B->columns) return;
    if (A == this || B == this) {
        CMatrix_MxN r;
        r.Sub(A, B);
        Duplicate(&r);
        return;
    }
    Init(A->rows, A->columns);
    for (int i = 0; i < rows * columns; i++) data[i] = A->data[i] - B->data[i];
}

void CMatrix_MxN::Neg(const CMatrix_MxN *A)
{
    // In place, no resize is needed, and Init would zero the operand before it was read.
    if (A == this) {
        for (int i = 0; i < rows * columns; i++) data[i] = -data[i];
        return;
    }
    Init(A->rows, A->columns);
    for (int i = 0; i < rows * columns; i++) data[i] = -A->data[i];
}

// There is no check on k: dividing by 0 gives infinities, or NaN for zero entries.
void CMatrix_MxN::Div(const CMatrix_MxN *A, float k)
{
    if (A == this) {
        for (int i = 0; i < rows * columns; i++) data[i] /= k;
        return;
    }
    Init(A->rows, A->columns);
    for (int i = 0; i < rows * columns; i++) data[i] = A->data[i] / k;
}

void CMatrix_MxN::Duplicate(const CMatrix_MxN *A)
{
    // Without this test Init would zero the matrix before it was copied onto itself.
    if (A == this) return;
    Init(A->rows, A->columns);
    if (data) std::memcpy(data, A->data, sizeof(float) * rows * columns);
}

// The result is allocated with new and belongs to the caller, who must delete it. The same holds
// for TransposeSign, the const Inverse and ResolveAXB.
CMatrix_MxN *CMatrix_MxN::Transpose() const
{
    CMatrix_MxN *t = new CMatrix_MxN;
    t->Init(columns, rows);
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < columns; j++) (*t)(j, i) = (*this)(i, j);
    return t;
}

CMatrix_MxN *CMatrix_MxN::TransposeSign() const
{
    CMatrix_MxN *t = new CMatrix_MxN;
    t->Init(columns, rows);
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < columns; j++) (*t)(j, i) = -(*this)(i, j);
    return t;
}

// Exchanges two whole rows; i and j are not range checked.
void CMatrix_MxN::Swap(int i, int j)
{
    if (i == j || !data) return;
    for (int c = 0; c < columns; c++) {
        float t = (*this)(i, c);
        (*this)(i, c) = (*this)(j, c);
        (*this)(j, c) = t;
    }
}

void CMatrix_MxN::Patch(int i, int j, const CMatrix_MxN *B)
{
    Patch(i, j, B, 0, 0, B->rows, B->columns);
}

// A block that does not lie inside both matrices is refused rather than written out of bounds.
void CMatrix_MxN::Patch(int i, int j, const CMatrix_MxN *B, int r0, int c0, int nr, int nc)
{
    // An empty block returns quietly before the bounds test, whatever its position.
    if (nc <= 0 || nr <= 0 || !data) return;
    // The far edge is tested on both sides: a 3x6 block at row 3 of a 6x6 matrix fits because 3 +
    // 3 = 6, while at row 4 it is refused.
    if (i < 0 || j < 0 || r0 < 0 || c0 < 0 || i + nr > rows || j + nc > columns ||
        r0 + nr > B->rows || c0 + nc > B->columns) {
        std::fprintf(stderr, "CMatrix_MxN::Patch: %dx%d block at (%d, %d) of a %dx%d matrix "
                     "does not fit at (%d, %d) of a %dx%d matrix\n", nr, nc, r0, c0, B->rows,
                     B->columns, i, j, rows, columns);
        return;
    }
    // Copied row by row because the two matrices may differ in width, so rows lie at different
    // strides.
    for (int r = 0; r < nr; r++)
        std::memcpy(&(*this)(i + r, j), &(*B)(r0 + r, c0), sizeof(float) * nc);
}

void CMatrix_MxN::Line(const CMatrix_MxN *A, int i)
{
    if (A == this) {
        CMatrix_MxN r;
        r.Line(A, i);
        Duplicate(&r);
        return;
    }
    Init(1, A->columns);
    for (int j = 0; j < columns; j++) data[j] = (*A)(i, j);
}

void CMatrix_MxN::Column(const CMatrix_MxN *A, int j)
{
    if (A == this) {
        CMatrix_MxN r;
        r.Column(A, j);
        Duplicate(&r);
        return;
    }
    Init(A->rows, 1);
    for (int i = 0; i < rows; i++) data[i] = (*A)(i, j);
}

// An index outside 0 to n - 1 gives a row of zeros, not an error.
void CMatrix_MxN::LEn(int n, int i, float v)
{
    Init(1, n);
    if (i >= 0 && i < n) data[i] = v;
}

void CMatrix_MxN::CEn(int n, int i, float v)
{
    Init(n, 1);
    if (i >= 0 && i < n) data[i] = v;
}

void CMatrix_MxN::Load4x4(const CMatrix &M)
{
    Init(4, 4);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) (*this)(i, j) = M.m[i][j];
}

// Expansion along row 0; the minors are built in temporaries.
float CMatrix_MxN::Determinant() const
{
    // An empty or non-square matrix reports 0, the same value as a singular one.
    if (rows != columns || rows == 0) return 0.0f;
    int n = rows;
    if (n == 1) return data[0];
    if (n == 2) return data[0] * data[3] - data[1] * data[2];
    float det = 0.0f;
    CMatrix_MxN minor;
    // Each size n calls for n minors of size n - 1, so the cost grows as n factorial: suited to
    // small matrices only.
    for (int j = 0; j < n; j++) {
        minor.Init(n - 1, n - 1);
        for (int r = 1; r < n; r++)
            for (int c = 0, k = 0; c < n; c++)
                if (c != j) minor(r - 1, k++) = (*this)(r, c);
        float term = (*this)(0, j) * minor.Determinant();
        det += (j & 1) ? -term : term;
    }
    return det;
}

// Gaussian elimination with partial pivoting on [A | I], then back substitution. A singular
// matrix gives infinities or NaN, not a failure.
CMatrix_MxN *CMatrix_MxN::Inverse() const
{
    if (rows != columns) return nullptr;
    int n = rows, w2 = 2 * n;
    CMatrix_MxN W;
    // Init has zeroed W, so only the ones of the identity half need writing.
    W.Init(n, w2);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) W(i, j) = (*this)(i, j);
        W(i, n + i) = 1.0f;
    }
    for (int h = 0; h < n; h++) {
        int p = h;
        for (int k = h + 1; k < n; k++)
            if (f_abs(W(k, h)) > f_abs(W(p, h))) p = k;
        // The swap moves the identity half too, which keeps both sides of the system in step.
        W.Swap(h, p);
        if (h == n - 1) break;
        for (int k = h + 1; k < n; k++) {
            // Starts at h + 1 because W(k, h) is still needed as the factor for each entry of the
            // row; it is cleared only afterwards.
            for (int c = h + 1; c < w2; c++) W(k, c) -= W(h, c) * W(k, h) / W(h, h);
            W(k, h) = 0.0f;
        }
    }
    CMatrix_MxN *X = new CMatrix_MxN;
    X->Init(n, n);
    // Solves from the last row up, one column l of the identity at a time, using the rows of X
    // already found below g.
    for (int g = n - 1; g >= 0; g--)
        for (int l = 0; l < n; l++) {
            float s = W(g, n + l);
            for (int u = g + 1; u < n; u++) s -= W(g, u) * (*X)(u, l);
            (*X)(g, l) = s / W(g, g);
        }
    return X;
}

// A non-square argument leaves this empty.
void CMatrix_MxN::Inverse(const CMatrix_MxN *A)
{
    CMatrix_MxN t;
    // Working on a copy lets A be this.
    t.Duplicate(A);
    CMatrix_MxN *r = t.Inverse();
    if (!r) {
        Free();
        return;
    }
    Duplicate(r);
    delete r;
}

// Elimination without row exchanges that skips zero entries (the joint systems are sparse); a
// zero pivot is replaced by SMALLF in the back substitution.
CMatrix_MxN *CMatrix_MxN::ResolveAXB(const CMatrix_MxN *b) const
{
    return ResolveAXB(b, nullptr);
}

CMatrix_MxN *CMatrix_MxN::ResolveAXB(const CMatrix_MxN *b, bool *zeroPivot) const
{
    // Cleared before the shape test, so the flag is false even when nullptr is returned.
    if (zeroPivot) *zeroPivot = false;
    int n = rows;
    if (columns != n || b->rows != n || b->columns != 1) return nullptr;
    CMatrix_MxN W;
    // Column n holds b, so the elimination carries the right-hand side along with the matrix.
    W.Init(n, n + 1);
    for (int i = 0; i < n; i++) {
        std::memcpy(&W(i, 0), &(*this)(i, 0), sizeof(float) * n);
        W(i, n) = b->data[i];
    }
    int *touched = new int[n > 0 ? n : 1];
    float *factor = new float[n > 0 ? n : 1];
    // For rows (2, 1 | 4) and (4, 5 | 14) the factor is 2, the second row becomes 3 | 6, and back
    // substitution gives x = (1, 2).
    for (int k = 0; k < n; k++) {
        float h = W(k, k);
        if (h == 0.0f) continue;
        float inv = 1.0f / h;
        int cnt = 0;
        for (int j = k + 1; j < n; j++)
            if (W(j, k) != 0.0f) {
                touched[cnt] = j;
                factor[cnt++] = W(j, k) * inv;
            }
        // Each row by its own pointer and factor, read once (a store into the matrix could be a
        // store into the factors, for all the compiler knows, so they were read again per entry).
        const float* pivot = &W(k, 0);
        for (int t = 0; t < cnt; t++) {
            float* row = &W(touched[t], 0);
            const float f = factor[t];
            // Entries in column k below the pivot are not cleared; neither the later steps nor the
            // back substitution reads them again.
            for (int c = k + 1; c <= n; c++) row[c] -= pivot[c] * f;
        }
    }
    delete[] touched;
    delete[] factor;
    CMatrix_MxN *x = new CMatrix_MxN;
    x->Init(n, 1);
    for (int i = n - 1; i >= 0; i--) {
        float s = W(i, n);
        for (int c = i + 1; c < n; c++) s -= W(i, c) * x->data[c];
        float p = W(i, i);
        // Reported only when s is not 0, where no value of the unknown satisfies the row. With s =
        // 0 the unknown becomes 0 and the flag is left alone.
        if (p == 0.0f && s != 0.0f && zeroPivot) *zeroPivot = true;
        x->data[i] = s / (p == 0.0f ? SMALLF : p);
    }
    return x;
}

// Times (w, x, y) this gives k(x + b.w) and k(y - a.w): column 0 is the angular one.
void CMatrix_MxN::Jacobian2D(float a, float b, float k)
{
    Init(2, 3);
    (*this)(0, 0) = b * k;
    (*this)(0, 1) = k;
    (*this)(1, 0) = -a * k;
    (*this)(1, 2) = k;
}

// Column 0 stays zero, so rotation has no effect and the offsets are unused.
void CMatrix_MxN::Jacobian2DPivot(float, float, float k)
{
    Init(2, 3);
    (*this)(0, 1) = k;
    (*this)(1, 2) = k;
}

// s scales only the linear columns; with s = 1 the result is the same as Jacobian2D.
void CMatrix_MxN::Jacobian2DSpring(float a, float b, float k, float s)
{
    Init(2, 3);
    (*this)(0, 0) = b * k;
    (*this)(0, 1) = s * k;
    (*this)(1, 0) = -a * k;
    (*this)(1, 2) = s * k;
}

// Rows 0 to 2, k.[-[v]x | l.I]: the velocity of the anchor, v + w x r, times k.
static void anchor_rows(CMatrix_MxN &J, const CVector &v, float k, float linear)
{
    // The diagonal entries of the cross-product block are not written, so J must come fresh from
    // Init.
    J(0, 1) = v.z * k;
    J(0, 2) = -v.y * k;
    J(0, 3) = linear;
    J(1, 0) = -v.z * k;
    J(1, 2) = v.x * k;
    J(1, 4) = linear;
    J(2, 0) = v.y * k;
    J(2, 1) = -v.x * k;
    J(2, 5) = linear;
}

// Fills only the angular columns 0 to 2, without the factor k: the row measures the spin along v.
static void vector_row(CMatrix_MxN &J, int r, const CVector &v)
{
    J(r, 0) = v.x;
    J(r, 1) = v.y;
    J(r, 2) = v.z;
}

void CMatrix_MxN::Jacobian3(CVector v, float k)
{
    Init(3, 6);
    anchor_rows(*this, v, k, k);
}

// Rows 0 to 2 tie the anchor point as in Jacobian3; row 3 adds the spin along v.
void CMatrix_MxN::Jacobian(CVector v, float k)
{
    Init(4, 6);
    anchor_rows(*this, v, k, k);
    vector_row(*this, 3, v);
}

void CMatrix_MxN::JacobianSpring(CVector v, float k, float s)
{
    Init(4, 6);
    anchor_rows(*this, v, k, s * k);
    vector_row(*this, 3, v);
}

// Rows 3 and 4 act on the spin along two vectors that Base derives from the axis, so no row is
// given to the axis itself.
void CMatrix_MxN::JacobianPivotFixe(CVector v, CVector axis, float k)
{
    Init(5, 6);
    anchor_rows(*this, v, k, k);
    CVector t1, t2;
    t1.Base(axis, 0);
    t2.Base(axis, 1);
    vector_row(*this, 3, t1);
    vector_row(*this, 4, t2);
}

// The rows of JacobianPivotFixe plus a sixth for the spin along v, which makes the block square.
void CMatrix_MxN::JacobianPivot(CVector v, CVector axis, float k)
{
    Init(6, 6);
    anchor_rows(*this, v, k, k);
    CVector t1, t2;
    t1.Base(axis, 0);
    t2.Base(axis, 1);
    vector_row(*this, 3, t1);
    vector_row(*this, 4, t2);
    vector_row(*this, 5, v);
}

// One row: n in columns 0 to 2, then the cross product of n with q - p in columns 3 to 5, all
// times k. When p and q coincide the last three entries are 0.
void CMatrix_MxN::JacobianContact(CVector p, CVector n, CVector q, float k)
{
    Init(1, 6);
    CVector d, c;
    d.Init(q.x - p.x, q.y - p.y, q.z - p.z);
    c.cross(n, d);
    data[0] = n.x * k;
    data[1] = n.y * k;
    data[2] = n.z * k;
    data[3] = c.x * k;
    data[4] = c.y * k;
    data[5] = c.z * k;
}

// Appends at the end of the text (never formatting the buffer into itself); a matrix too large
// for the buffer is cut at its end.
char *CMatrix_MxN::strlog() const
{
    const size_t cap = sizeof str_tmp_log_representation;
    size_t len = 0;
    // Makes an empty matrix give an empty text instead of what an earlier call left in the shared
    // buffer.
    str_tmp_log_representation[0] = 0;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < columns && len < cap - 1; j++) {
            int w = std::snprintf(str_tmp_log_representation + len, cap - len,
                                  j == columns - 1 ? "%3.5f\n" : "%3.5f ", (*this)(i, j));
            if (w < 0) break;
            len += (size_t)w;
            // snprintf returns the length the text would have had, so len could pass the end;
            // clamping it also stops the inner loop for this row and the later ones.
            if (len > cap - 1) len = cap - 1;
        }
    return str_tmp_log_representation;
}
