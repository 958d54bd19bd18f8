// Dense run-time sized float matrices, the physics joint Jacobian blocks and the solvers on them.
//
// Storage is row-major: element (i, j) is data[i * columns + j]. A matrix with no element has a
// null array. Matrices are handled by pointer and copied with Duplicate; a matrix returned by
// pointer is a new heap object that the caller deletes.
//
// Resizing rule of every operation that gives this a shape: the array is kept when the element
// count does not change, otherwise it is replaced; the shape becomes the requested one and every
// element is set to 0 before the operation writes its values.
#pragma once

#include "core/maths.h"

class CMatrix_MxN {
public:
    float *data = nullptr;
    int32_t rows = 0;
    int32_t columns = 0;

    CMatrix_MxN() = default;
    ~CMatrix_MxN() { Free(); }
    // The array is owned: copies are made with Duplicate, never implicitly.
    CMatrix_MxN(const CMatrix_MxN &) = delete;
    CMatrix_MxN &operator=(const CMatrix_MxN &) = delete;

    // No bounds checks: the caller keeps (i, j) inside the matrix.
    float &operator()(int i, int j) { return data[i * columns + j]; }
    const float &operator()(int i, int j) const { return data[i * columns + j]; }

    void Init(int n, int m);
    void Free();
    void Zero();
    void Id();
    void Mul(float k);
    void Mul(const CMatrix_MxN *A, const CMatrix_MxN *B);
    void Add(const CMatrix_MxN *A, const CMatrix_MxN *B);
    void Sub(const CMatrix_MxN *A, const CMatrix_MxN *B);
    void Neg(const CMatrix_MxN *A);
    void Div(const CMatrix_MxN *A, float k);
    void Duplicate(const CMatrix_MxN *A);
    CMatrix_MxN *Transpose() const;
    CMatrix_MxN *TransposeSign() const;
    void Swap(int i, int j);
    void Patch(int i, int j, const CMatrix_MxN *B);
    void Patch(int i, int j, const CMatrix_MxN *B, int r0, int c0, int nr, int nc);
    void Line(const CMatrix_MxN *A, int i);
    void Column(const CMatrix_MxN *A, int j);
    void LEn(int n, int i, float v);
    void CEn(int n, int i, float v);
    void Load4x4(const CMatrix *M) { Load4x4(*M); }
    void Load4x4(const CMatrix &M);
    float Determinant() const;
    CMatrix_MxN *Inverse() const;
    void Inverse(const CMatrix_MxN *A);
    CMatrix_MxN *ResolveAXB(const CMatrix_MxN *b) const;
    // The same, telling in *zeroPivot whether the back substitution met a zero pivot under a
    // right-hand side that is not zero (an inconsistent system: its solution divides by SMALLF).
    // An empty row (zero pivot, zero right-hand side) is harmless and not reported.
    CMatrix_MxN *ResolveAXB(const CMatrix_MxN *b, bool *zeroPivot) const;

    // Constraint blocks. v is the anchor relative to the body's centre, k the body's factor (+1
    // for the first body of a joint, -1 for the second); in the 6-column blocks columns 0 to 2
    // multiply the angular velocity and columns 3 to 5 the linear velocity.
    void Jacobian2D(float a, float b, float k);
    void Jacobian2DPivot(float a, float b, float k);
    void Jacobian2DSpring(float a, float b, float k, float s);
    void Jacobian3(CVector v, float k);
    void Jacobian(CVector v, float k);
    void JacobianSpring(CVector v, float k, float s);
    void JacobianPivotFixe(CVector v, CVector axis, float k);
    void JacobianPivot(CVector v, CVector axis, float k);
    void JacobianContact(CVector p, CVector n, CVector q, float k);

    // Mixed linear complementarity solver and its rank-one inverse updates (core/lcp.h). They
    // do not use the object they are called on.
    static void ResolveLCP(const CMatrix_MxN *A, const CMatrix_MxN *B, const CMatrix_MxN *C,
                    const CMatrix_MxN *D, const CMatrix_MxN *b, const CMatrix_MxN *c,
                    CMatrix_MxN *x, CMatrix_MxN *z, CMatrix_MxN *w, bool flag);
    static void InvExchangeColumn(int j, const CMatrix_MxN *M, const CMatrix_MxN *Minv,
                           const CMatrix_MxN *u, CMatrix_MxN *M2, CMatrix_MxN *Minv2);
    static void InvExchangeLine(int i, const CMatrix_MxN *M, const CMatrix_MxN *Minv,
                         const CMatrix_MxN *r, CMatrix_MxN *M2, CMatrix_MxN *Minv2);

    char *strlog() const;
};
