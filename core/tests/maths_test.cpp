/*
 * Pins down the numeric behaviour of vectors, quaternions, planes and scalar helpers, with exact
 * comparison where a value must not move and a tolerance where rounding or approximation is
 * accepted. Operands come from V and Q, and results go through expectVec or expectSameRotation.
 * Several operations change their object as well as returning it, so operands are rebuilt between
 * calls. The world up vector is a global: a test that changes it must put it back, because tests
 * in the same process share it. Quaternion tests cross-check against CMatrix through Transform and
 * From.
 */
#include "core/maths.h"
#include "core/tests/corecheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <type_traits>

namespace {

using corecheck::PI;
using corecheck::V;
using corecheck::apply;
using corecheck::expectVec;

// The scalar part comes first, in the same order as the fields are stored.
CQuaternion Q(float w, float x, float y, float z)
{
    CQuaternion q;
    q.Init(w, x, y, z);
    return q;
}

// q and -q are the same rotation.
void expectSameRotation(const CQuaternion &a, const CQuaternion &b, float eps = 1e-4f)
{
    // A negative dot means the two lie on opposite sides, so b is flipped before comparing. For
    // (1,0,0,0) and (-1,0,0,0) the dot is -1, and after the flip the fields match.
    float s = a.Dot(b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.w, s * b.w, eps);
    EXPECT_NEAR(a.x, s * b.x, eps);
    EXPECT_NEAR(a.y, s * b.y, eps);
    EXPECT_NEAR(a.z, s * b.z, eps);
}

}  // namespace

TEST(Layout, FieldsOrderAndWidths)
{
    // Trivial types have no constructor work, so a local declared without Init holds indeterminate
    // values. It also means that they can be copied as raw bytes.
    static_assert(std::is_trivial<CVector>::value && std::is_standard_layout<CVector>::value);
    static_assert(std::is_trivial<CQuaternion>::value && std::is_trivial<CPlane2>::value);
    static_assert(sizeof(CVector) == 12 && sizeof(CVector2) == 8 && sizeof(CVector4) == 16);
    // CPlane2 takes 32 bytes because its four coefficients are doubles, which puts d at offset 24
    // instead of 12.
    static_assert(sizeof(CPlane) == 16 && sizeof(CPlane2) == 32 && sizeof(CQuaternion) == 16);
    static_assert(offsetof(CVector, z) == 8 && offsetof(CVector4, w) == 12);
    static_assert(offsetof(CPlane, d) == 12 && offsetof(CPlane2, d) == 24);
    // Scalar part first.
    static_assert(offsetof(CQuaternion, w) == 0 && offsetof(CQuaternion, x) == 4);
    static_assert(offsetof(CQuaternion, z) == 12);
}

TEST(Globals, StartValues)
{
    expectVec(up, 0.0f, -1.0f, 0.0f, 0.0f);
    EXPECT_EQ(SMALLF, 1e-5f);
    EXPECT_EQ(SMALLF2, 0.001f);
    EXPECT_EQ(SMALLF3, 0.01f);
    Init_WorldUp(0.0f, 0.0f, 1.0f);
    expectVec(up, 0.0f, 0.0f, 1.0f, 0.0f);
    // Restores the starting direction for tests that run later in the process.
    Init_WorldUp(0.0f, -1.0f, 0.0f);
}

TEST(Vector, NormsAndNormalise)
{
    CVector z = V(0, 0, 0);
    // A zero vector has no direction. It must stay exactly zero instead of turning into NaN
    // through a division by its length.
    z.Normalise();
    expectVec(z, 0, 0, 0, 0);
    CVector v = V(3, 0, 4);
    EXPECT_FLOAT_EQ(v.Norme(), 5.0f);
    EXPECT_FLOAT_EQ(v.Norme2(), 25.0f);
    EXPECT_FLOAT_EQ(v.NormeCarree(), 25.0f);
    // Returns the length from before the scaling: (3,0,4) gives 5 and becomes (0.6, 0, 0.8).
    EXPECT_FLOAT_EQ(v.Normalise2(), 5.0f);
    expectVec(v, 0.6f, 0.0f, 0.8f);
    v.neg();
    expectVec(v, -0.6f, 0.0f, -0.8f, 0.0f);
}

TEST(Vector, BasePerpendiculars)
{
    // Index 0 asks for the first perpendicular t and index 1 for the second, and the expected
    // values satisfy s = d x t with d made unit. For d = (1,0,0), t is (0,-1,0) and s is (0,0,-1).
    // The first four cases run along the y axis, where leaning toward (0,-1,0) gives no
    // perpendicular and a fixed choice is needed.
    struct Case { CVector d; int index; CVector want; } cases[] = {
        {V(0, 2, 0), 0, V(-1, 0, 0)}, {V(0, 2, 0), 1, V(0, 0, 1)},
        {V(0, -1, 0), 0, V(1, 0, 0)}, {V(0, -1, 0), 1, V(0, 0, 1)},
        {V(1, 0, 0), 0, V(0, -1, 0)}, {V(1, 0, 0), 1, V(0, 0, -1)},
    };
    for (const Case &c : cases) {
        CVector r;
        r.Base(c.d, c.index);
        expectVec(r, c.want.x, c.want.y, c.want.z);
    }
    // An arbitrary direction gives an orthonormal triple, and the global up is not read.
    Init_WorldUp(1, 0, 0);
    CVector d = V(0.3f, -0.5f, 0.8f), t, s;
    t.Base(d, 0);
    s.Base(d, 1);
    Init_WorldUp(0, -1, 0);
    // Normalised after the two Base calls, so Base is given a direction that is not unit length.
    d.Normalise();
    EXPECT_NEAR(t.dot(d), 0.0f, 1e-6f);
    EXPECT_NEAR(s.dot(d), 0.0f, 1e-6f);
    EXPECT_NEAR(s.dot(t), 0.0f, 1e-6f);
    EXPECT_NEAR(t.Norme(), 1.0f, 1e-6f);
    EXPECT_LT(t.y, 0.0f);  // leans toward (0, -1, 0)
}

TEST(Vector, SmallOperations)
{
    EXPECT_EQ(V(1, -1, 0.5f).Max(), 1.0f);
    EXPECT_EQ(V(0, 0, 1).Min(), 0.0f);
    // Max compares magnitudes, so -3 wins over 2 and comes back as 3.
    EXPECT_EQ(V(-3, 2, 1).Max(), 3.0f);
    CVector p = V(1, 2, 3);
    // Shifts the components left by the given count: 1 turns (1,2,3) into (2,3,1). p is reset
    // before the next call so that the shifts do not add up.
    expectVec(p.permut(1), 2, 3, 1, 0);
    p = V(1, 2, 3);
    expectVec(p.permut(2), 3, 1, 2, 0);
    p = V(1, 2, 3);
    expectVec(p.permut(0), 1, 2, 3, 0);
    // Both halves cut toward zero and keep the sign: -1.25 has the fraction -0.25, and -1.75 has
    // the integer part -1. A floor would give 0.75 and -2.
    expectVec(V(-1.25f, 2.5f, 0).frac(), -0.25f, 0.5f, 0, 0);
    expectVec(V(-1.75f, 1.75f, 0).integer(), -1, 1, 0, 0);
    CVector c = V(-2, 0.5f, 7);
    expectVec(c.clamp(-1, 1), -1, 0.5f, 1, 0);
    CVector x;
    x.cross(V(1, 0, 0), V(0, 1, 0));
    expectVec(x, 0, 0, 1, 0);
    // this may be an argument of cross
    CVector a = V(0, 1, 0);
    a.cross(a, V(0, 0, 1));
    expectVec(a, 1, 0, 0, 0);
    EXPECT_FLOAT_EQ(V(1, 2, 3).dot(V(4, 5, 6)), 32.0f);
}

TEST(Vector, Angles)
{
    CVector a = V(1, 0, 0), zero = V(0, 0, 0), b = V(0, 1, 0), n = V(0, 0, 1);
    // The angle to a zero vector is undefined, and the rule here is a right angle, as if the
    // cosine were 0.
    EXPECT_NEAR(a.angle(zero), PI / 2, 1e-6f);
    EXPECT_NEAR(a.angle(b), PI / 2, 1e-6f);
    EXPECT_NEAR(a.angle(V(-2, 0, 0)), PI, 1e-6f);
    // (a x n).b = (0, -1, 0).(0, 1, 0) < 0: positive
    EXPECT_NEAR(a.angle2(b, n), PI / 2, 1e-6f);
    // The mirror case: (a x n).b = (0,-1,0).(0,-1,0) = 1 > 0, so the angle is negative.
    EXPECT_NEAR(a.angle2(V(0, -1, 0), n), -PI / 2, 1e-6f);
}

TEST(Vector, Rotations)
{
    const float h = PI / 2;
    CVector v = V(0, 1, 0);
    // The vector itself is turned and the result is returned too, so v and r must agree. The
    // senses differ between axes: rot_x takes y to -z and rot_y takes x to z, both left-handed,
    // while rot_z takes x to y, which is right-handed. Making them uniform would break these
    // expectations.
    CVector r = v.rot_x(h);
    expectVec(v, 0, 0, -1);
    expectVec(r, 0, 0, -1);
    v = V(1, 0, 0);
    expectVec(v.rot_y(h), 0, 0, 1);
    v = V(1, 0, 0);
    expectVec(v.rot_z(h), 0, 1, 0);
    CVector2 w;
    w.Init(1, 0);
    // Takes (1,0) to (0,-1), the opposite sense to rot_z.
    w.Rotate(h);
    EXPECT_NEAR(w.x, 0, 1e-6f);
    EXPECT_NEAR(w.y, -1, 1e-6f);
    w.Init(1, 0);
    w.RotateDeg(90);
    EXPECT_NEAR(w.y, -1, 1e-6f);
    w.Init(3, 4);
    EXPECT_FLOAT_EQ(w.Norme(), 5.0f);
    w.Normalise();
    EXPECT_FLOAT_EQ(w.x, 0.6f);
    // Wraps x by 0.5 and y by 1: the x of 0.6 left by Normalise becomes 0.1.
    w.Mod1(0.5f, 1.0f);
    EXPECT_FLOAT_EQ(w.x, 0.1f);
}

TEST(Vector, NanAndFormatters)
{
    float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(V(1, 2, 3).isNan());
    EXPECT_TRUE(V(1, nan, 3).isNan());
    EXPECT_TRUE(V(1, 2, -nan).nanish());
    EXPECT_TRUE(floatnanish(nan));
    EXPECT_TRUE(Nanouk(-nan));
    // Infinity is not a NaN, so a test for "not finite" would be wrong here.
    EXPECT_FALSE(floatnanish(std::numeric_limits<float>::infinity()));
    EXPECT_STREQ(V(1, 2, 3).strlogf(), "1.00000 2.00000 3.00000");
    EXPECT_STREQ(V(1, 2, 3).strlog(), "xyz: 1.00000 2.00000 3.00000");
    CQuaternion q;
    q.Id();
    EXPECT_STREQ(q.strlog(), "s:1.00000 n:0.00000 0.00000 0.00000");
    EXPECT_STREQ(Q(0.5f, 1, 2, 3).strlogf(), "0.50000 1.00000 2.00000 3.00000");
    // The text lives in one shared buffer, so a returned pointer is good only until something
    // formats into that buffer again. Copy the text if it must be kept.
    EXPECT_EQ(q.strlog(), str_tmp_log_representation);
}

TEST(Vector4AndPlanes, InitNormaliseDistance)
{
    CVector4 h;
    // Building from a CVector sets w to 1, which makes it a point in homogeneous coordinates.
    h.Init(V(1, 2, 3));
    EXPECT_EQ(h.w, 1.0f);
    CPlane p;
    p.Init(0, 2, 0, -4);
    // The division covers d as well, or the plane would move. (0,2,0,-4) becomes (0,1,0,-2), the
    // plane y = 2, so the point at y = 3 lies at 1 and the one at y = -1 lies at -3. Distances are
    // signed.
    p.Normalise();
    EXPECT_FLOAT_EQ(p.b, 1.0f);
    EXPECT_FLOAT_EQ(p.d, -2.0f);
    EXPECT_FLOAT_EQ(p.Distance(V(5, 3, 7)), 1.0f);
    EXPECT_FLOAT_EQ(p.Distance_xyz(5, -1, 7), -3.0f);
    CPlane z;
    z.Init(0, 0, 0, 3);
    // A zero normal cannot be scaled, so the plane is left alone and d stays 3.
    z.Normalise();
    EXPECT_EQ(z.d, 3.0f);
    CPlane2 p2;
    p2.Init(0, 0, 3, 6);
    p2.Normalise();
    EXPECT_DOUBLE_EQ(p2.d, 2.0);
    EXPECT_DOUBLE_EQ(p2.Distance(V(0, 0, 1)), 3.0);
    EXPECT_DOUBLE_EQ(p2.Distance_xyz(0, 0, -2), 0.0);
}

TEST(Scalar, AbsSatNan)
{
    EXPECT_EQ(f_sat(1.5f), 1.0f);
    EXPECT_EQ(f_sat(-0.1f), 0.0f);
    EXPECT_EQ(f_sat(0.25f), 0.25f);
    EXPECT_EQ(d_sat(2.0), 1.0);
    EXPECT_EQ(i_abs(-7), 7);
    EXPECT_EQ(i_abs(7), 7);
    EXPECT_EQ(f_abs(-2.5f), 2.5f);
    EXPECT_EQ(d_abs(-2.5), 2.5);
    float nan = std::numeric_limits<float>::quiet_NaN();
    // The magnitude comes from a and the sign from b. A b of 0 counts as positive and a NaN b as
    // negative, which is what a test of the form b >= 0 gives. std::copysign looks at the sign bit
    // instead, so it is no drop-in replacement.
    struct Case { float a, b, want; } cases[] = {
        {2, 1, 2}, {2, -1, -2}, {-2, 1, 2}, {-2, -1, -2}, {2, nan, -2}, {-2, 0, 2}, {2, 0, 2},
    };
    for (const Case &c : cases) EXPECT_EQ(_M_copysignf(c.a, c.b), c.want) << c.a << " " << c.b;
}

TEST(Scalar, RandomQuotedValues)
{
    // The result depends on the seed alone, so the same seed must keep producing the same number.
    EXPECT_FLOAT_EQ(random_double_01(0.0f), 0.23453234f);
    EXPECT_FLOAT_EQ(random_double_01(0.5f), 0.8126481f);
    EXPECT_FLOAT_EQ(random_double_01(1.0f), 0.3907239f);
    // Negative scaled seeds keep the sign of the truncating remainder.
    EXPECT_LT(random_double_01(-1.0f), 0.0f);
    CVector v = V(0, 0.5f, 1);
    // Replaces each component by the value drawn from it, so the three results match the scalar
    // calls above.
    CVector r = v.random();
    expectVec(v, 0.23453234f, 0.8126481f, 0.3907239f, 1e-7f);
    expectVec(r, v.x, v.y, v.z, 0);
}

TEST(Scalar, RandomOutOfIntegerRangeIsDefined)
{
    // Beyond the 32-bit range the conversion gives INT32_MIN, as the x86 truncation gives.
    float want = -83648.0f * 1.00001e-5f;
    // INT32_MIN is -2147483648, and its truncating remainder by 100000 is -83648. Seeds outside
    // the range, infinity and NaN included, therefore share one result of about -0.836.
    float seeds[] = {10.0f, -10.0f, 1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::quiet_NaN()};
    for (float s : seeds) EXPECT_EQ(random_double_01(s), want) << s;
    // The largest seed still in range is converted normally.
    EXPECT_GT(random_double_01(9.5f), -1.0f);
    EXPECT_NE(random_double_01(9.5f), want);
}

TEST(Scalar, FastApproximations)
{
    EXPECT_EQ(_M_sinf(0.0f), 0.0f);
    EXPECT_NEAR(_M_sinf(PI / 2), 1.0f, 0.06f);
    EXPECT_NEAR(_M_cosf(0.0f), 1.0f, 0.06f);
    EXPECT_NEAR(_M_atan2f(1.0f, -1.0f), 2.356f, 1e-3f);
    EXPECT_NEAR(_M_invsqrtf(4.0f), 0.5f, 1e-5f);
    // Both arguments zero would lead to 0/0, and the answer must be 0.
    EXPECT_EQ(_M_atan2f(0.0f, 0.0f), 0.0f);
    // The range covers about six periods, so the reduction to one period is exercised on both
    // sides of zero. It also reaches arctangent arguments well beyond 1.
    for (float x = -20.0f; x <= 20.0f; x += 0.37f) {
        EXPECT_NEAR(_M_sinf(x), std::sin(x), 0.06f) << x;
        EXPECT_NEAR(_M_cosf(x), std::cos(x), 0.06f) << x;
        // the polynomial is good to about 2e-4 rad
        EXPECT_NEAR(_M_atanf(x), std::atan(x), 2e-4f) << x;
        for (float y = -3.0f; y <= 3.0f; y += 0.7f)
            EXPECT_NEAR(_M_atan2f(y, x), std::atan2(y, x), 2e-4f) << y << " " << x;
    }
    // Zero tolerance: the tangent must be the very quotient of the two approximations, and so it
    // carries their error too.
    EXPECT_NEAR(_M_tanf(0.5f), _M_sinf(0.5f) / _M_cosf(0.5f), 0.0f);
    for (float x = 0.0f; x <= 1.0f; x += 0.05f) {
        EXPECT_NEAR(_M_acosf(x), std::acos(x), 1e-4f) << x;
        EXPECT_NEAR(_M_asinf(x), std::asin(x), 1e-4f) << x;
    }
    // Steps by a factor over eight decades and checks a ratio to 1, because the error to bound is
    // relative. An absolute bound would mean little across such sizes.
    for (float x = 0.01f; x < 1e6f; x *= 3.3f) {
        EXPECT_NEAR(_M_invsqrtf(x) * std::sqrt(x), 1.0f, 1e-5f) << x;
        EXPECT_NEAR(_M_sqrtf(x) / std::sqrt(x), 1.0f, 1e-5f) << x;
    }
    // Huge arguments must not overflow the parity test.
    EXPECT_FALSE(std::isnan(_M_sinf(1e20f)));
}

TEST(Quaternion, BasicsAndAxisAngle)
{
    CQuaternion q = Q(1, 2, 3, 4);
    EXPECT_FLOAT_EQ(q.Norme(), std::sqrt(30.0f));
    CQuaternion c = q.Conjugate();
    EXPECT_EQ(c.w, 1.0f);
    EXPECT_EQ(c.x, -2.0f);
    CQuaternion i = q.Inverse();
    EXPECT_FLOAT_EQ(i.z, -4.0f / std::sqrt(30.0f));
    q.Normalise();
    EXPECT_NEAR(q.Norme(), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Q(1, 2, 3, 4).Dot(Q(1, 1, 1, 1)), 10.0f);

    // The axis has length 2 and must be normalised inside, or q.z would come out as 2 sin(1.5).
    q.AxisAngle(V(0, 0, 2), 3.0f);
    EXPECT_NEAR(q.w, std::cos(1.5f), 1e-6f);
    EXPECT_NEAR(q.z, std::sin(1.5f), 1e-6f);
    CVector axis;
    float angle;
    q.GetAxisAngle(&axis, &angle);
    expectVec(axis, 0, 0, 1);
    EXPECT_NEAR(angle, 3.0f, 1e-5f);
    // Same inputs with sine and cosine exchanged: w gets sin(1.5) and the axis part cos(1.5).
    q.AxisAngleSC(V(0, 0, 2), 3.0f);
    EXPECT_NEAR(q.w, std::sin(1.5f), 1e-6f);
    EXPECT_NEAR(q.z, std::cos(1.5f), 1e-6f);

    q.Id();
    q.GetAxisAngle(&axis, &angle);
    // A null rotation has no axis of its own, so (1,0,0) is returned with the angle 0.
    expectVec(axis, 1, 0, 0, 0);
    EXPECT_EQ(angle, 0.0f);
    // A unit quaternion rounded just above 1 still gives the null rotation, not NaN.
    Q(1.0000001f, 0, 0, 0).GetAxisAngle(&axis, &angle);
    EXPECT_EQ(angle, 0.0f);
}

TEST(Quaternion, RotatesLikeRightHandedAxisAngle)
{
    // A quarter turn about +z takes x to y; read in the wrong component order it would not.
    CQuaternion q;
    q.AxisAngle(V(0, 0, 1), PI / 2);
    expectVec(apply(V(1, 0, 0), q.Transform()), 0, 1, 0);
    q.AxisAngle(V(1, 0, 0), PI / 2);
    expectVec(apply(V(0, 1, 0), q.Transform()), 0, 0, 1);
    CMatrix t = q.Transform();
    EXPECT_EQ(t.m[3][3], 1.0f);
    EXPECT_EQ(t.m[0][3], 0.0f);
    EXPECT_EQ(t.m[3][0], 0.0f);
}

TEST(Quaternion, EulerAgreesWithMatrix)
{
    CQuaternion q;
    q.SetEuler(0, 0, 0);
    expectSameRotation(q, Q(1, 0, 0, 0), 0.0f);
    float angles[][3] = {{30, -50, 70}, {10, 0, 0}, {0, 80, 0}, {-120, 33, 175}, {5, 5, 5}};
    for (auto &a : angles) {
        q.SetEuler(a[0], a[1], a[2]);
        CMatrix want;
        want.Id();
        want.RotationDegre(a[0], a[1], a[2]);
        // SetEuler takes degrees and must give the same matrix as RotationDegre, last row and
        // column included.
        CMatrix got = q.Transform();
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) EXPECT_NEAR(got.m[i][j], want.m[i][j], 1e-5f);
    }
    q.SetEuler(30, -50, 70);
    CMatrix t = q.Transform();
    // The first row is (cos ay cos az, -cos ay sin az, sin ay). With ay = -50 and az = 70 degrees
    // that is 0.6428 * 0.3420 = 0.2198, then -0.6428 * 0.9397 = -0.6040, then -0.7660.
    EXPECT_NEAR(t.m[0][0], 0.2198f, 1e-4f);
    EXPECT_NEAR(t.m[0][1], -0.6040f, 1e-4f);
    EXPECT_NEAR(t.m[0][2], -0.7660f, 1e-4f);

    float ax, ay, az;
    q.SetEuler(40, 0, 0);
    q.GetEulersDeg(ax, ay, az);
    // The read-back uses the opposite sense to SetEuler: a turn of 40 about x is reported as -40.
    EXPECT_NEAR(ax, -40.0f, 1e-4f);
    EXPECT_NEAR(ay, 0.0f, 1e-4f);
    EXPECT_NEAR(az, 0.0f, 1e-4f);
    q.GetEulers(ax, ay, az);
    EXPECT_NEAR(ax, -40.0f * PI / 180, 1e-5f);
    q.AxisAngle(V(0, 1, 0), PI);
    q.GetEulers(ax, ay, az);
    // A half turn about y is reported with ay = 0, not PI, because the sine 2(wy - xz) is about 0
    // here.
    EXPECT_NEAR(ay, 0.0f, 1e-5f);
    q.Init(0.7072f, 0, 0.7072f, 0);  // 2(wy - xz) just above 1
    q.GetEulers(ax, ay, az);
    // 2 * 0.7072 * 0.7072 is 1.00026, outside the domain of arcsine. The value has to be held at
    // PI/2 instead of becoming NaN.
    EXPECT_EQ(ay, 1.5707964f);
}

TEST(Quaternion, FromMatrixRoundTrip)
{
    CMatrix id;
    id.Id();
    CQuaternion q;
    q.From(id);
    expectSameRotation(q, Q(1, 0, 0, 0), 0.0f);
    // Half turns reach each of the low-trace branches.
    CQuaternion cases[] = {
        Q(0, 0.70710678f, 0.70710678f, 0), Q(0, 1, 0, 0),   Q(0, 0, 1, 0),
        Q(0, 0, 0, 1),                     Q(0.5f, 0.5f, -0.5f, 0.5f),
        Q(0.1f, -0.7f, 0.2f, 0.3f),        Q(0.01f, 0.2f, 0.3f, -0.9f),
    };
    // Taken by reference so that the normalised values stay in the array, since cases[5] is used
    // again below.
    for (CQuaternion &c : cases) {
        c.Normalise();
        q.From(c.Transform());
        expectSameRotation(q, c);
    }
    // The translation row does not matter.
    CMatrix m = cases[5].Transform();
    m.Translation(4, 5, 6);
    q.From(m);
    expectSameRotation(q, cases[5]);
}

TEST(Quaternion, Slerp)
{
    CQuaternion a, b, r;
    a.AxisAngle(V(0, 0, 1), 0.2f);
    b.AxisAngle(V(0, 0, 1), 1.4f);
    r.Slerp(&a, &b, 0.0f);
    expectSameRotation(r, a, 1e-6f);
    r.Slerp(&a, &b, 1.0f);
    expectSameRotation(r, b, 1e-6f);
    CQuaternion want;
    // A quarter of the way from 0.2 to 1.4 rad is 0.2 + 0.25 * 1.2 = 0.5.
    want.AxisAngle(V(0, 0, 1), 0.5f);
    r.Slerp(&a, &b, 0.25f);
    EXPECT_NEAR(r.Dot(want), 1.0f, 1e-6f);

    // Negative dot: the shorter arc, toward -b.
    CQuaternion nb = Q(-b.w, -b.x, -b.y, -b.z);
    r.Slerp(&a, &nb, 1.0f);
    // Fields are compared directly here, because expectSameRotation would hide whether the sign of
    // the endpoint was flipped.
    EXPECT_NEAR(r.w, b.w, 1e-6f);
    EXPECT_NEAR(r.z, b.z, 1e-6f);
    r.Slerp(&a, &nb, 0.25f);
    EXPECT_NEAR(r.Dot(want), 1.0f, 1e-6f);

    // Unnormalised endpoint: t = 0 gives a normalised.
    CQuaternion big = Q(2, 0, 0, 0);
    r.Slerp(&big, &b, 0.0f);
    EXPECT_NEAR(r.w, 1.0f, 1e-6f);

    // Opposite quaternions go through a perpendicular one and stay unit.
    CQuaternion o = Q(1, 0, 0, 0), p = Q(-1, 0, 0, 0);
    r.Slerp(&o, &p, 0.5f);
    EXPECT_NEAR(r.Norme(), 1.0f, 1e-6f);
    // sqrt(0.5) is cos(45 degrees), so the result stands at 45 degrees from o in quaternion space.
    EXPECT_NEAR(r.Dot(o), std::sqrt(0.5f), 1e-5f);
}
