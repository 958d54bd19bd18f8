// Rotation quaternions (scalar part first).
#include "core/maths.h"

#include <cmath>
#include <cstdio>

float CQuaternion::Norme() const
{
    return std::sqrt(w * w + x * x + y * y + z * z);
}

// A zero quaternion stays zero instead of turning into NaN.
CQuaternion &CQuaternion::Normalise()
{
    float n = Norme();
    if (n > 0.0f) {
        float k = 1.0f / n;
        w *= k;
        x *= k;
        y *= k;
        z *= k;
    }
    return *this;
}

CQuaternion CQuaternion::Conjugate() const
{
    CQuaternion q;
    q.Init(w, -x, -y, -z);
    return q;
}

CQuaternion CQuaternion::Inverse() const
{
    float n = Norme();
    CQuaternion q;
    q.Init(w / n, -x / n, -y / n, -z / n);
    return q;
}

void CQuaternion::AxisAngle(CVector axis, float angle)
{
    axis.Normalise();
    float s = std::sin(angle / 2.0f), c = std::cos(angle / 2.0f);
    Init(c, axis.x * s, axis.y * s, axis.z * s);
}

void CQuaternion::AxisAngleSC(CVector axis, float angle)
{
    axis.Normalise();
    float s = std::sin(angle / 2.0f), c = std::cos(angle / 2.0f);
    Init(s, axis.x * c, axis.y * c, axis.z * c);
}

void CQuaternion::GetAxisAngle(CVector *axis, float *angle) const
{
    // A unit quaternion rounded to w = 1.0000001 must not give acos a value out of its domain.
    float cw = w > 1.0f ? 1.0f : (w < -1.0f ? -1.0f : w);
    float a = 2.0f * std::acos(cw);
    float s = std::sin(a / 2.0f);
    if (f_abs(s) <= SMALLF) {
        axis->Init(1.0f, 0.0f, 0.0f);
        *angle = 0.0f;
        return;
    }
    axis->Init(x / s, y / s, z / s);
    axis->Normalise();
    *angle = a;
}

// Degrees. The half angles are negated so that the matrix of the result equals the Euler matrix
// that CMatrix::RotationDegre builds for the same angles.
void CQuaternion::SetEuler(float ax, float ay, float az)
{
    float hx = -ax * 0.008726646f, hy = -ay * 0.008726646f, hz = -az * 0.008726646f;
    float cx = std::cos(hx), sx = std::sin(hx);
    float cy = std::cos(hy), sy = std::sin(hy);
    float cz = std::cos(hz), sz = std::sin(hz);
    w = cx * cy * cz + sx * sy * sz;
    x = sx * cy * cz - cx * sy * sz;
    y = cx * sy * cz + sx * cy * sz;
    z = cx * cy * sz - sx * sy * cz;
}

// Not the inverse of SetEuler (the signs differ); kept as the stored animations expect.
void CQuaternion::GetEulers(float &ax, float &ay, float &az) const
{
    ax = std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y));
    float s = 2.0f * (w * y - x * z);
    if (f_abs(s) < 1.0f) ay = std::asin(s);
    else ay = s >= 0.0f ? 1.5707964f : -1.5707964f;
    az = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z));
}

void CQuaternion::GetEulersDeg(float &ax, float &ay, float &az) const
{
    GetEulers(ax, ay, az);
    ax *= 57.295776f;
    ay *= 57.295776f;
    az *= 57.295776f;
}

// Row-vector form: a point p is rotated as p.R (the transpose of the column-vector matrix).
CMatrix CQuaternion::Transform() const
{
    CMatrix r;
    r.Id();
    r.m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    r.m[0][1] = 2.0f * x * y + 2.0f * w * z;
    r.m[0][2] = 2.0f * x * z - 2.0f * w * y;
    r.m[1][0] = 2.0f * x * y - 2.0f * w * z;
    r.m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    r.m[1][2] = 2.0f * y * z + 2.0f * w * x;
    r.m[2][0] = 2.0f * x * z + 2.0f * w * y;
    r.m[2][1] = 2.0f * y * z - 2.0f * w * x;
    r.m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    return r;
}

// A matrix whose rotation part is degenerate (S = 0 or a zero result) gives the identity.
void CQuaternion::From(const CMatrix &mat)
{
    const float(*m)[4] = mat.m;
    float T = m[0][0] + m[1][1] + m[2][2] + 1.0f;
    if (T > 1e-7f) {
        float r = std::sqrt(T);
        float k = 0.5f / r;
        w = 0.5f * r;
        x = (m[1][2] - m[2][1]) * k;
        y = (m[2][0] - m[0][2]) * k;
        z = (m[0][1] - m[1][0]) * k;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        float S = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]);
        if (!(S > 0.0f)) { Id(); return; }
        float k = 0.5f / S;
        x = S / 2.0f;
        w = (m[1][2] - m[2][1]) * k;
        y = (m[0][1] + m[1][0]) * k;
        z = (m[0][2] + m[2][0]) * k;
    } else if (m[1][1] > m[2][2]) {
        float S = std::sqrt(1.0f - m[0][0] + m[1][1] - m[2][2]);
        if (!(S > 0.0f)) { Id(); return; }
        float k = 0.5f / S;
        y = S / 2.0f;
        w = (m[2][0] - m[0][2]) * k;
        x = (m[0][1] + m[1][0]) * k;
        z = (m[1][2] + m[2][1]) * k;
    } else {
        float S = std::sqrt(1.0f - m[0][0] - m[1][1] + m[2][2]);
        if (!(S > 0.0f)) { Id(); return; }
        float k = 0.5f / S;
        z = S / 2.0f;
        w = (m[0][1] - m[1][0]) * k;
        x = (m[0][2] + m[2][0]) * k;
        y = (m[1][2] + m[2][1]) * k;
    }
    float n = std::sqrt(w * w + x * x + y * y + z * z);
    if (!(n > 0.0f)) { Id(); return; }
    float k = 1.0f / n;
    w *= k;
    x *= k;
    y *= k;
    z *= k;
}

void CQuaternion::Slerp(const CQuaternion *a, const CQuaternion *b, float t)
{
    float c = a->Dot(*b);
    float k0, k1;
    CQuaternion p = *b;
    if ((double)c >= 0.0 || 1.0 + (double)c > 0.0) {
        // Interpolate toward -b when the quaternions are more than a half turn apart, which is
        // the shorter arc between the same two rotations.
        float ac = c;
        if (c < 0.0f) {
            ac = -c;
            p.Init(-b->w, -b->x, -b->y, -b->z);
        }
        if (1.0 - (double)ac > 0.0) {
            float theta = std::acos(ac);
            float st = std::sin(theta);
            k0 = std::sin((1.0f - t) * theta) / st;
            k1 = std::sin(t * theta) / st;
        } else {
            k0 = 1.0f - t;
            k1 = t;
        }
    } else {
        // Opposite quaternions: pass through a perpendicular one.
        p.Init(b->z, -b->y, b->x, -b->w);
        k0 = std::sin((1.0f - t) * 1.5707964f);
        k1 = -std::sin(t * 1.5707964f);
    }
    CQuaternion r;
    r.Init(k0 * a->w + k1 * p.w, k0 * a->x + k1 * p.x, k0 * a->y + k1 * p.y, k0 * a->z + k1 * p.z);
    *this = r;
    Normalise();
}

char *CQuaternion::strlog() const
{
    std::snprintf(str_tmp_log_representation, sizeof str_tmp_log_representation,
                  "s:%3.5f n:%3.5f %3.5f %3.5f", w, x, y, z);
    return str_tmp_log_representation;
}

char *CQuaternion::strlogf() const
{
    std::snprintf(str_tmp_log_representation, sizeof str_tmp_log_representation,
                  "%3.5f %3.5f %3.5f %3.5f", w, x, y, z);
    return str_tmp_log_representation;
}
