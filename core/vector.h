// Small geometric value types: vectors, planes, quaternions, the world up vector, the shared
// tolerances and the fast scalar approximations used in inner loops.
//
// The types are plain records (no constructor, no virtual, no hidden member): they are stored by
// the thousand inside vertices, faces and key frames and copied as raw memory, so field order and
// widths are part of the stored data of other records.
#pragma once

#include <cstdint>
#include <cstring>

class CMatrix;

// World up direction; the system's up is negative Y. Written only by Init_WorldUp.
class CVector;
extern CVector up;

// Shared tolerances. The scene precision switch rewrites them, so read the globals every time.
extern float SMALLF;   // 1e-5 (1e-6 in high precision)
extern float SMALLF2;  // 0.001 (1e-5 in high precision)
extern float SMALLF3;  // 0.01 (0.001 in high precision)

// The one text buffer every strlog/strlogf formatter writes into and returns; valid until the
// next formatter call from any thread.
extern char str_tmp_log_representation[1024];

class CVector {
public:
    float x, y, z;

    void Init(float X, float Y, float Z) { x = X; y = Y; z = Z; }
    float Norme() const;
    float Norme2() const { return x * x + y * y + z * z; }
    float NormeCarree() const { return x * x + y * y + z * z; }
    CVector &Normalise();
    float Normalise2();
    void neg();
    CVector &permut(int kind);
    void Base(CVector d, int index);
    float Max() const;
    float Min() const;
    void cross(CVector a, CVector b)
    {
        x = a.y * b.z - a.z * b.y;
        y = a.z * b.x - a.x * b.z;
        z = a.x * b.y - a.y * b.x;
    }
    float dot(CVector b) const { return x * b.x + y * b.y + z * b.z; }
    float angle(const CVector &b) const;
    float angle2(const CVector &b, const CVector &n) const;
    CVector rot_x(float a);
    CVector rot_y(float a);
    CVector rot_z(float a);
    CVector &clamp(float lo, float hi);
    CVector integer() const;
    CVector frac() const;
    CVector random();
    bool isNan() const;
    bool nanish() const;
    char *strlog() const;
    char *strlogf() const;
};

class CVector2 {
public:
    float x, y;

    void Init(float X, float Y) { x = X; y = Y; }
    void Mod1(float a, float b) { x -= a; y -= b; }
    float Norme() const;
    CVector2 &Normalise();
    void Rotate(float a);
    void RotateDeg(float a);
};

// A texture coordinate pair stored apart from CVector2 by some callers; the same two floats.
class UCVector2 {
public:
    float x, y;

    void Init(float X, float Y) { x = X; y = Y; }
};

class CVector4 {
public:
    float x, y, z, w;

    void Init(float X, float Y, float Z, float W) { x = X; y = Y; z = Z; w = W; }
    void Init(CVector v) { x = v.x; y = v.y; z = v.z; w = 1.0f; }
};

// A colour of four floats r, g, b, a; Init with three values sets a to 1. Meshes and the
// serialised records share it.
class CRGBA {
public:
    float r, g, b, a;

    CRGBA& Init(float R, float G, float B) { r = R; g = G; b = B; a = 1.0f; return *this; }
    CRGBA& Init(float R, float G, float B, float A) { r = R; g = G; b = B; a = A; return *this; }
    float& operator[](int i) { return (&r)[i]; }
    float operator[](int i) const { return (&r)[i]; }
};

// The plane a*x + b*y + c*z + d = 0; (a, b, c) is the normal, not necessarily unit.
class CPlane {
public:
    float a, b, c, d;

    void Init(float A, float B, float C, float D) { a = A; b = B; c = C; d = D; }
    CPlane &Normalise();
    float Distance(CVector p) const { return a * p.x + b * p.y + c * p.z + d; }
    float Distance_xyz(float X, float Y, float Z) const { return a * X + b * Y + c * Z + d; }
};

// The same plane in double precision.
class CPlane2 {
public:
    double a, b, c, d;

    void Init(double A, double B, double C, double D) { a = A; b = B; c = C; d = D; }
    CPlane2 &Normalise();
    double Distance(CVector p) const { return a * p.x + b * p.y + c * p.z + d; }
    double Distance_xyz(double X, double Y, double Z) const { return a * X + b * Y + c * Z + d; }
};

// Rotation quaternion, scalar part FIRST: the identity is (w, x, y, z) = (1, 0, 0, 0).
class CQuaternion {
public:
    float w, x, y, z;

    void Init(float W, float X, float Y, float Z) { w = W; x = X; y = Y; z = Z; }
    void Id() { w = 1.0f; x = 0.0f; y = 0.0f; z = 0.0f; }
    float Norme() const;
    CQuaternion &Normalise();
    float Dot(CQuaternion q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
    CQuaternion Conjugate() const;
    CQuaternion Inverse() const;
    void AxisAngle(CVector axis, float angle);
    void AxisAngleSC(CVector axis, float angle);
    void GetAxisAngle(CVector *axis, float *angle) const;
    void SetEuler(float ax, float ay, float az);  // degrees
    void GetEulers(float &ax, float &ay, float &az) const;  // radians
    void GetEulersDeg(float &ax, float &ay, float &az) const;
    CMatrix Transform() const;  // R(q), row-vector form: p' = p.R
    void From(const CMatrix &m);
    void Slerp(const CQuaternion *a, const CQuaternion *b, float t);
    char *strlog() const;
    char *strlogf() const;
};

// The Hamilton product a b (b's turn first when they rotate a point).
inline CQuaternion QuaternionProduct(const CQuaternion &a, const CQuaternion &b)
{
    CQuaternion q;
    q.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    q.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    q.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    q.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    return q;
}

void Init_WorldUp(float x, float y, float z);

inline float f_abs(float a) { return a < 0.0f ? -a : a; }
inline double d_abs(double a) { return a < 0.0 ? -a : a; }
inline int i_abs(int a) { return a > 0 ? a : -a; }
inline float f_sat(float a) { return a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a); }
inline double d_sat(double a) { return a < 0.0 ? 0.0 : (a > 1.0 ? 1.0 : a); }

// NaN test on the bits, so it survives compilers that assume no NaN.
inline bool floatnanish(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return (u & 0x7FFFFFFFu) > 0x7F800000u;
}
inline bool Nanouk(float f) { return floatnanish(f); }

// Deterministic hash of a seed into roughly [0, 1).
float random_double_01(float seed);

// Fast approximations for inner loops. Their formulas define their results: they are not
// interchangeable with the library functions.
inline float _M_invsqrtf(float x)
{
    int32_t i;
    std::memcpy(&i, &x, sizeof i);
    i = 0x5F3759DF - (i >> 1);
    float y;
    std::memcpy(&y, &i, sizeof y);
    y = y * (1.5f - 0.5f * x * y * y);
    y = y * (1.5f - 0.5f * x * y * y);
    return y;
}
inline float _M_sqrtf(float x) { return 1.0f / _M_invsqrtf(x); }
float _M_sinf(float x);
inline float _M_cosf(float x) { return _M_sinf(x + 1.5707964f); }
inline float _M_tanf(float x) { return _M_sinf(x) / _M_cosf(x); }
float _M_acosf(float x);
inline float _M_asinf(float x) { return 1.5707964f - _M_acosf(x); }
float _M_atanf(float x);
float _M_atan2f(float y, float x);
inline float _M_copysignf(float a, float b)
{
    if ((a < 0.0f && b >= 0.0f) || (a >= 0.0f && !(b >= 0.0f))) return -a;
    return a;
}
