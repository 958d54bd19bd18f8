// The 4x4 transform of the whole system.
//
// Storage is sixteen floats, row-major: m[i][j] is row i, column j, the (4i + j)-th float.
// Points are ROW vectors multiplied on the left, p' = p.M; the translation is row 3.
// A product A.B applies A first, then B; every method that applies a transformation multiplies
// this on the RIGHT (this = this.T).
#pragma once

#include "core/vector.h"

class CMatrix {
public:
    float m[4][4];

    // Setters and products (they change this).
    void Id();
    void Egal(const CMatrix &M) { *this = M; }
    void Diag(float a, float b, float c, float d);
    void Base(const CVector &a, const CVector &b, const CVector &c);
    void XYZ(CVector a, CVector b, CVector c);
    void CFrame(const CMatrix &M);
    void Mul(const CMatrix &M);
    void mul3x3(const CMatrix &M);
    void Translation(float x, float y, float z);
    void Translation(CVector v) { Translation(v.x, v.y, v.z); }
    void Scaling(float x, float y, float z);
    void Scaling(CVector v) { Scaling(v.x, v.y, v.z); }
    void Rotation(float ax, float ay, float az);  // radians
    void Rotation(CVector a) { Rotation(a.x, a.y, a.z); }
    void RotationDegre(float ax, float ay, float az);
    void RotationDegre(CVector a) { RotationDegre(a.x, a.y, a.z); }
    void BaseRotationDegre(float ax, float ay, float az);
    void RotationAngleVecteur(CVector axis, float angle);
    void RotationAngleVecteurDegre(CVector axis, float angle);
    void Mq(const CQuaternion &q);
    void OrientationQuaternion(const CQuaternion &q);
    void Orientation_x(CVector origin, CVector direction);
    void Orientation_y(CVector origin, CVector direction);
    void Orientation_z(CVector origin, CVector direction);
    void View(CVector eye, CVector direction, float roll);  // roll in degrees
    void Reflection(float a, float b, float c, float d);
    void ShadowProjection(const CVector4 &light, const CPlane &plane);
    void Symetric(CVector v);
    void Transpose(const CMatrix &M);
    // The TRANSPOSED inverse of M's 3x3 part (cofactors over the determinant); callers that
    // need the inverse itself pass the transposed matrix.
    void Inverse3x3(const CMatrix &M);
    void Inverse4x4(const CMatrix &M);
    void Jacobi(const CMatrix &A);

    // Queries (this unchanged).
    CMatrix Transpose() const;
    CMatrix Transform() const;
    CVector Translation() const;
    CVector getTranslation() const;
    CVector row(int i) const;
    CVector column(int i) const;
    CVector4 row4(int i) const;
    CVector4 column4(int i) const;
    CVector getScaling() const;
    CMatrix unScale() const;
    CMatrix Inverse3x3() const;
    CMatrix Inverse4x4() const;
    float Trace3x3() const;
    float Determinant3x3() const;
    float Norme3x3() const;
    void Eulers(float *ax, float *ay, float *az) const;  // radians
    void EulersDegrees(float *ax, float *ay, float *az) const;
    bool isNan() const;
    char *strlog() const;
};

CMatrix operator*(const CMatrix &A, const CMatrix &B);
