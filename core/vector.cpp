// Vectors, planes and quaternions.
#include "core/maths.h"

#include <cmath>
#include <cstdio>

CVector up = {0.0f, -1.0f, 0.0f};
float SMALLF = 1e-5f;
float SMALLF2 = 0.001f;
float SMALLF3 = 0.01f;
// Shared by strlog and strlogf: a returned text lasts only until the next call of either, on
// whichever vector.
char str_tmp_log_representation[1024];

void Init_WorldUp(float x, float y, float z)
{
    up.Init(x, y, z);
}

// ---------------------------------------------------------------------------------------------
// CVector

float CVector::Norme() const
{
    return std::sqrt(x * x + y * y + z * z);
}

// A zero vector stays zero instead of becoming NaN.
CVector &CVector::Normalise()
{
    float l = Norme();
    if (l > 0.0f) {
        x /= l;
        y /= l;
        z /= l;
    }
    return *this;
}

// Normalises in place like Normalise, but returns the length the vector had before, 0 for a zero
// vector.
float CVector::Normalise2()
{
    float l = Norme();
    if (l > 0.0f) {
        x /= l;
        y /= l;
        z /= l;
    }
    return l;
}

void CVector::neg()
{
    x = -x;
    y = -y;
    z = -z;
}

CVector &CVector::permut(int kind)
{
    // Copied first because Init overwrites the components being read. Kind 1 turns (1, 2, 3) into
    // (2, 3, 1), kind 2 into (3, 1, 2); other kinds change nothing.
    float X = x, Y = y, Z = z;
    if (kind == 1) Init(Y, Z, X);
    else if (kind == 2) Init(Z, X, Y);
    return *this;
}

// The reference is the fixed (0, -1, 0), not the global up: joint frames must not move when a
// caller borrows up for a while.
void CVector::Base(CVector d, int index)
{
    d.Normalise();
    CVector t;
    if (f_abs(d.y) <= 1.0f - SMALLF) {
        // This is (0, -1, 0) with its part along d removed, so it is perpendicular to d: d = (1,
        // 0, 0) gives (0, -1, 0). Its length shrinks to nothing as d nears the vertical, hence the
        // fixed x axes in the other branches.
        t.Init(d.x * d.y, d.y * d.y - 1.0f, d.y * d.z);
        t.Normalise();
    } else if (d.y < 0.0f) {
        t.Init(1.0f, 0.0f, 0.0f);
    } else {
        t.Init(-1.0f, 0.0f, 0.0f);
    }
    if (index == 0) {
        *this = t;
        return;
    }
    // Any index other than 0 gives the second axis, perpendicular to both d and t.
    CVector s;
    s.cross(d, t);
    s.Normalise();
    *this = s;
}

// Compares magnitudes and returns one, so (-5, 2, 3) gives 5.
float CVector::Max() const
{
    float a = f_abs(x), b = f_abs(y), c = f_abs(z);
    float r = a > b ? a : b;
    return r > c ? r : c;
}

float CVector::Min() const
{
    float a = f_abs(x), b = f_abs(y), c = f_abs(z);
    float r = a < b ? a : b;
    return r < c ? r : c;
}

float CVector::angle(const CVector &b) const
{
    float l = Norme() * b.Norme();
    // With a zero vector the dot product is 0 as well, so the angle comes out as a quarter turn.
    if (l == 0.0f) l = 1e-5f;
    float c = dot(b) / l;
    // Rounding can push the cosine of parallel vectors just past 1, where acos returns NaN.
    if (c < -1.0f) c = -1.0f;
    if (c > 1.0f) c = 1.0f;
    return std::acos(c);
}

float CVector::angle2(const CVector &b, const CVector &n) const
{
    float l = Norme() * b.Norme();
    if (l == 0.0f) l = 1.0f;
    float theta = std::acos(dot(b) / l);
    CVector s;
    s.cross(*this, n);
    // The sign tells the side: negative when b leans towards the cross product of this vector and
    // n, positive otherwise, including when it is exactly in between.
    return s.dot(b) > 0.0f ? -theta : theta;
}

// Turns the vector itself and returns a copy. A quarter turn takes +y to -z; in rot_y it takes +x
// to +z, and in rot_z +x to +y.
CVector CVector::rot_x(float a)
{
    float s = std::sin(a), c = std::cos(a);
    float Y = z * s + y * c;
    float Z = z * c - y * s;
    y = Y;
    z = Z;
    return *this;
}

CVector CVector::rot_y(float a)
{
    float s = std::sin(a), c = std::cos(a);
    float X = x * c - z * s;
    float Z = z * c + x * s;
    x = X;
    z = Z;
    return *this;
}

CVector CVector::rot_z(float a)
{
    float s = std::sin(a), c = std::cos(a);
    float Y = x * s + y * c;
    float X = x * c - y * s;
    x = X;
    y = Y;
    return *this;
}

CVector &CVector::clamp(float lo, float hi)
{
    float *v[3] = {&x, &y, &z};
    for (float *c : v) {
        if (*c < lo) *c = lo;
        if (*c > hi) *c = hi;
    }
    return *this;
}

// Rounds towards zero, so -1.7 gives -1 here and about -0.7 in frac.
CVector CVector::integer() const
{
    CVector r;
    r.Init(std::trunc(x), std::trunc(y), std::trunc(z));
    return r;
}

CVector CVector::frac() const
{
    CVector r;
    r.Init(x - std::trunc(x), y - std::trunc(y), z - std::trunc(z));
    return r;
}

// Each component is its own seed: the same vector always gives the same result, and equal
// components stay equal.
CVector CVector::random()
{
    x = random_double_01(x);
    y = random_double_01(y);
    z = random_double_01(z);
    return *this;
}

bool CVector::isNan() const
{
    return floatnanish(x) || floatnanish(y) || floatnanish(z);
}

bool CVector::nanish() const
{
    return isNan();
}

char *CVector::strlog() const
{
    std::snprintf(str_tmp_log_representation, sizeof str_tmp_log_representation,
                  "xyz: %3.5f %3.5f %3.5f", x, y, z);
    return str_tmp_log_representation;
}

char *CVector::strlogf() const
{
    std::snprintf(str_tmp_log_representation, sizeof str_tmp_log_representation,
                  "%3.5f %3.5f %3.5f", x, y, z);
    return str_tmp_log_representation;
}

// ---------------------------------------------------------------------------------------------
// CVector2, CPlane, CPlane2

float CVector2::Norme() const
{
    return std::sqrt(x * x + y * y);
}

CVector2 &CVector2::Normalise()
{
    float l = Norme();
    if (l > 0.0f) {
        x /= l;
        y /= l;
    }
    return *this;
}

// Turns the opposite way to CVector::rot_z: a quarter turn takes (1, 0) to (0, -1).
void CVector2::Rotate(float a)
{
    float s = std::sin(a), c = std::cos(a);
    float X = y * s + x * c;
    float Y = y * c - x * s;
    x = X;
    y = Y;
}

void CVector2::RotateDeg(float a)
{
    Rotate(a * 0.017453292f);
}

CPlane &CPlane::Normalise()
{
    float l = std::sqrt(a * a + b * b + c * c);
    if (l > 0.0f) {
        a /= l;
        b /= l;
        c /= l;
        // d is scaled along with the normal, so the plane keeps the same points.
        d /= l;
    }
    return *this;
}

// A zero normal leaves the plane as it is rather than filling it with NaN.
CPlane2 &CPlane2::Normalise()
{
    double l = std::sqrt(a * a + b * b + c * c);
    if (l != 0.0) {
        a /= l;
        b /= l;
        c /= l;
        d /= l;
    }
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Scalar helpers

// The scaled seed is truncated to a 32-bit integer. Out of range (and NaN) it becomes INT32_MIN,
// the value the x86 truncating conversion produces, so every machine gives the same results
// without relying on an undefined conversion.
float random_double_01(float seed)
{
    float n = seed * 223715620.0f + 23453.424f;
    int32_t i;
    if (n >= -2147483648.0f && n < 2147483648.0f) i = static_cast<int32_t>(n);
    else i = INT32_MIN;
    // The remainder keeps the sign of i, so results run from about -1 to 1. Seed 0 gives 23453 and
    // then about 0.2345; INT32_MIN leaves -83648, about -0.8365.
    int32_t r = i % 100000;
    return static_cast<float>(r) * 1.00001e-5f;
}

// A parabola through each half period of the sine.
float _M_sinf(float x)
{
    float u = x * 0.31830987f;
    // k counts the whole half periods and a is the rest, with the sign of x. For x = 4, k is 1 and
    // a about 0.858; the parabola gives 0.794, negated because k is odd.
    float k = std::trunc(u);
    float a = (u - k) * 3.1415927f;
    float p = (1.2732395f - 0.4052847f * f_abs(a)) * a;
    // Parity from the float itself: a cast to int would overflow for large arguments.
    bool odd = std::fmod(k, 2.0f) != 0.0f;
    return odd ? -p : p;
}

float _M_acosf(float x)
{
    float s = 1.0f / _M_invsqrtf(1.0f - x);
    return s * (1.5707964f - 0.21330099f * x + 0.07798048f * x * x - 0.02164095f * x * x * x);
}

// Approximates the arctangent for e from 0 to 1; both callers reduce their argument to that range
// first.
static float atan_poly(float e)
{
    float e2 = e * e;
    return e + e2 * e * (-0.32762277f + e2 * (0.15931422f - 0.046496473f * e2));
}

float _M_atanf(float x)
{
    float a = f_abs(x);
    // The smaller of a and 1 over the larger, so e is a or 1/a. For x = 2 it is 0.5, and the angle
    // is then a quarter turn less the arctangent of 0.5.
    float e = (a < 1.0f ? a : 1.0f) / (a > 1.0f ? a : 1.0f);
    float p = atan_poly(e);
    if (a > 1.0f) p = 1.5707964f - p;
    return x < 0.0f ? -p : p;
}

// (0, 0) gives 0 instead of the NaN of 0/0.
float _M_atan2f(float y, float x)
{
    float a = f_abs(x), b = f_abs(y);
    float mx = a > b ? a : b;
    float e = mx > 0.0f ? (a < b ? a : b) / mx : 0.0f;
    float p = atan_poly(e);
    // These three steps must keep their order: undo the swapped ratio, mirror for negative x, then
    // negate for negative y. For y = -1, x = -1 the angle goes from 0.785 to 2.356 to -2.356.
    if (a < b) p = 1.5707964f - p;
    if (x < 0.0f) p = 3.1415927f - p;
    if (y < 0.0f) p = -p;
    return p;
}
