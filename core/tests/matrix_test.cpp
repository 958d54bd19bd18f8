/*
 * Checks CMatrix as a row-major 4x4 matrix applied to row vectors, so a product A * B applies A
 * first and the translation sits in row 3. Matrices are written out with Rows or Rows3, or started
 * from Identity because the transformation methods multiply onto the present content. Results are
 * then compared by expectMat or by moving a point with apply. Inverses, decompositions and
 * eigenvectors are checked mostly by multiplying back, which does not depend on the algorithm
 * used.
 */
#include "core/maths.h"
#include "core/tests/corecheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using corecheck::PI;
using corecheck::V;
using corecheck::apply;
using corecheck::expectVec;

// The identity with its leading rows overwritten by v, `width` values a row.
CMatrix Rows(std::initializer_list<float> v, int width = 4)
{
    CMatrix m;
    m.Id();
    int k = 0;
    for (float f : v) {
        // Fills row by row: with width 3 the sixth value (k = 5) goes to row 1, column 2. The list
        // must hold at most 4 * width values, since nothing stops k from running past the last
        // row.
        m.m[k / width][k % width] = f;
        k++;
    }
    return m;
}

// Nine values fill the rotation part, while row 3 and column 3 stay those of the identity.
CMatrix Rows3(std::initializer_list<float> v) { return Rows(v, 3); }

void expectMat(const CMatrix &a, const CMatrix &b, float eps = 1e-5f)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << i << "," << j;
}

// CMatrix has no initial content of its own to rely on, so a matrix that will be multiplied in
// place starts here.
CMatrix Identity()
{
    CMatrix m;
    m.Id();
    return m;
}

}  // namespace

TEST(Matrix, StorageIsRowMajorSixteenFloats)
{
    static_assert(sizeof(CMatrix) == 64);
    CMatrix m = Identity();
    m.Translation(7, 8, 9);
    float raw[16];
    std::memcpy(raw, &m, sizeof raw);
    EXPECT_EQ(raw[12], 7.0f);  // m30
    EXPECT_EQ(raw[14], 9.0f);  // m32
    expectVec(m.getTranslation(), 7, 8, 9, 0);
    expectVec(m.Translation(), 7, 8, 9, 0);
}

TEST(Matrix, RotationsActOnRowVectors)
{
    CMatrix m = Identity();
    // Positive angles turn the left-handed way about the three axes: x to -y, y to -z and x to z.
    // The quaternion and the axis-angle methods turn the other way, so their angles cannot be
    // swapped with these.
    m.Rotation(0, 0, PI / 2);
    expectVec(apply(V(1, 0, 0), m), 0, -1, 0);
    m = Identity();
    m.Rotation(PI / 2, 0, 0);
    expectVec(apply(V(0, 1, 0), m), 0, 0, -1);
    m = Identity();
    m.RotationDegre(0, 90, 0);
    expectVec(apply(V(1, 0, 0), m), 0, 0, 1);
    // The CVector forms are the same operations.
    CMatrix a = Identity(), b = Identity();
    a.RotationDegre(V(10, 20, 30));
    // Compared with zero tolerance, so the degree form must scale by this same constant to give
    // identical bits.
    b.Rotation(V(10 * 0.017453292f, 20 * 0.017453292f, 30 * 0.017453292f));
    expectMat(a, b, 0.0f);
}

TEST(Matrix, TransformationsMultiplyOnTheRight)
{
    // Translation first, then the rotation turns the translation too.
    CMatrix m = Identity();
    m.Translation(1, 0, 0);
    m.Rotation(0, 0, PI / 2);
    expectVec(m.getTranslation(), 0, -1, 0);
    // Rotation then translation: rotate the point, then move it.
    m = Identity();
    m.Rotation(0, 0, PI / 2);
    m.Translation(V(5, 0, 0));
    expectVec(apply(V(1, 0, 0), m), 5, -1, 0);
    // A.B applies A first.
    CMatrix A = Identity(), B = Identity();
    A.Scaling(2, 1, 1);
    B.Translation(0, 3, 0);
    expectVec(apply(V(1, 1, 1), A * B), 2, 4, 1, 0);
    CMatrix c = A;
    // Mul changes c in place with the argument on the right, the same as c = A * B.
    c.Mul(B);
    expectMat(c, A * B, 0.0f);
    c = Identity();
    c.Scaling(V(2, 3, 4));
    expectVec(c.getScaling(), 2, 3, 4, 0);
}

TEST(Matrix, EulerMatrixIsXYZProduct)
{
    float ax = 0.3f, ay = -0.4f, az = 1.2f;
    // With these signs X * Y * Z has sin(ay) alone at [0][2], the entry from which ay can be read
    // back.
    CMatrix X = Rows3({1, 0, 0, 0, std::cos(ax), -std::sin(ax), 0, std::sin(ax), std::cos(ax)});
    CMatrix Y = Rows3({std::cos(ay), 0, std::sin(ay), 0, 1, 0, -std::sin(ay), 0, std::cos(ay)});
    CMatrix Z = Rows3({std::cos(az), -std::sin(az), 0, std::sin(az), std::cos(az), 0, 0, 0, 1});
    CMatrix e = Identity();
    e.Rotation(ax, ay, az);
    expectMat(e, X * Y * Z, 1e-6f);
    // BaseRotationDegre keeps row 3 and column 3.
    CMatrix b = Identity();
    b.Translation(1, 2, 3);
    // A marker in column 3, to show that this method replaces the 3x3 block instead of multiplying
    // the whole matrix.
    b.m[0][3] = 9;
    b.BaseRotationDegre(ax * 57.295776f, ay * 57.295776f, az * 57.295776f);
    EXPECT_EQ(b.m[3][1], 2.0f);
    EXPECT_EQ(b.m[0][3], 9.0f);
    EXPECT_NEAR(b.m[1][2], e.m[1][2], 1e-6f);
}

TEST(Matrix, EulersReadBack)
{
    // ay stays within a quarter turn either way, because an arcsine can return no more. ax and az
    // range over the full circle, as in -2 and 3.
    float cases[][3] = {{0.3f, -0.4f, 1.2f}, {-2.0f, 1.2f, 3.0f}, {0, 0, 0}, {1.0f, -1.5f, -0.5f}};
    for (auto &c : cases) {
        CMatrix e = Identity();
        e.Rotation(c[0], c[1], c[2]);
        float ax, ay, az;
        e.Eulers(&ax, &ay, &az);
        EXPECT_NEAR(ax, c[0], 1e-4f);
        EXPECT_NEAR(ay, c[1], 1e-4f);
        EXPECT_NEAR(az, c[2], 1e-4f);
    }
    CMatrix e = Identity();
    e.Rotation(0, PI / 2, 0);
    float ax, ay, az;
    e.Eulers(&ax, &ay, &az);
    // At the pole cos(ay) is 0 and ax and az turn about the same line, so their separate values
    // are not defined and only ay is checked.
    EXPECT_EQ(ay, 1.5707964f);
    // Beyond the pole threshold the angles still rebuild the same matrix.
    e = Identity();
    e.Rotation(0.4f, -1.56f, 0.2f);
    e.Eulers(&ax, &ay, &az);
    // -1.56 is close enough to the pole to be reported as exactly -PI/2. That shifts ay by about
    // 0.011 rad, hence the wider tolerance of 0.03 on the rebuilt matrix.
    EXPECT_EQ(ay, -1.5707964f);
    CMatrix back = Identity();
    back.Rotation(ax, ay, az);
    expectMat(back, e, 0.03f);
    e = Identity();
    e.RotationDegre(20, 30, 40);
    e.EulersDegrees(&ax, &ay, &az);
    EXPECT_NEAR(ax, 20, 1e-3f);
    EXPECT_NEAR(ay, 30, 1e-3f);
    EXPECT_NEAR(az, 40, 1e-3f);
}

TEST(Matrix, QuaternionAndAxisAngleAgree)
{
    CQuaternion q;
    q.SetEuler(30, -50, 70);
    CMatrix a = Identity(), b = Identity();
    a.Mq(q);
    b.RotationDegre(30, -50, 70);
    expectMat(a, b);
    CMatrix c = Identity();
    c.OrientationQuaternion(q);
    expectMat(c, a, 0.0f);

    CVector axis = V(1, 2, -2);
    // (1,2,-2) has length 3 and is made unit first, so the two methods receive the same plain
    // axis.
    axis.Normalise();
    q.AxisAngle(axis, 0.7f);
    CMatrix r = Identity(), s = Identity();
    r.RotationAngleVecteur(axis, 0.7f);
    s.Mq(q);
    expectMat(r, s);
    CMatrix d = Identity();
    d.RotationAngleVecteurDegre(axis, 0.7f * 57.295776f);
    expectMat(d, r);
    CMatrix z = Identity();
    z.RotationAngleVecteur(V(0, 0, 1), PI / 2);
    // A positive angle takes x to y here, the reverse of Rotation about z.
    expectVec(apply(V(1, 0, 0), z), 0, 1, 0);
}

TEST(Matrix, Inverse3x3IsTransposed)
{
    CMatrix d = Identity();
    d.Diag(2, 4, 8, 1);
    expectMat(d.Inverse3x3(), Rows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1}));
    CMatrix rot = Identity();
    rot.Rotation(0.3f, -0.4f, 1.2f);
    // The inverse of a rotation is its transpose, so the transposed inverse is the rotation
    // itself.
    expectMat(rot.Inverse3x3(), rot);
    // On a general matrix the result r satisfies M.r^T = I, and M.r does not.
    CMatrix m = Rows3({1, 2, 0, 0, 1, 3, 4, 0, 1});
    m.Translation(5, 6, 7);
    CMatrix r;
    r.Inverse3x3(m);
    EXPECT_EQ(r.m[3][0], 0.0f);
    CMatrix mm = m;
    // The result holds the 3x3 part alone, so the translation is cleared before multiplying back.
    // Left in, it would show up in row 3 of the product.
    mm.m[3][0] = mm.m[3][1] = mm.m[3][2] = 0;
    expectMat(mm * r.Transpose(), Identity());
    EXPECT_GT(std::fabs((mm * r).m[0][1]), 0.1f);
    // Callers that want the inverse pass the transpose.
    CMatrix inv;
    inv.Inverse3x3(mm.Transpose());
    expectMat(mm * inv, Identity());
    // 1 * (1*1 - 3*0) - 2 * (0*1 - 3*4) = 1 + 24 = 25.
    EXPECT_NEAR(m.Determinant3x3(), 25.0f, 1e-5f);
    EXPECT_EQ(m.Trace3x3(), 3.0f);
    // Singular: no infinities.
    CMatrix sing = Rows3({1, 2, 3, 2, 4, 6, 0, 0, 1});
    EXPECT_FALSE(sing.Inverse3x3().isNan());
}

TEST(Matrix, Inverse4x4)
{
    CMatrix swap = Rows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    CMatrix keep = swap;
    CMatrix r;
    // The zero at [0][0] would stop an elimination that does not exchange rows. The matrix is its
    // own inverse, and the comparison with keep shows that the argument is not modified.
    r.Inverse4x4(swap);
    expectMat(r, swap, 0.0f);
    expectMat(swap, keep, 0.0f);
    CMatrix m = Identity();
    m.RotationDegre(10, 70, -30);
    m.Scaling(2, 0.5f, 3);
    m.Translation(4, -5, 6);
    expectMat(m * m.Inverse4x4(), Identity());
    expectMat(m.Inverse4x4() * m, Identity());
    // A general (projective) matrix.
    CMatrix g = Rows({2, 1, 0, 1, 0, 3, 1, 0, 1, 0, 4, 2, 0, 1, 1, 5});
    expectMat(g * g.Inverse4x4(), Identity());
    // Inverse in place of the argument.
    CMatrix h = g;
    h.Inverse4x4(h);
    expectMat(g * h, Identity());
    CMatrix zero;
    zero.Diag(0, 0, 0, 0);
    EXPECT_FALSE(zero.Inverse4x4().isNan());
}

TEST(Matrix, ViewAndFrames)
{
    CMatrix v;
    v.View(V(0, 0, 0), V(0, 0, 1), 0);
    expectMat(v, Identity(), 1e-7f);
    // The eye moves to the origin; depth is along the viewing direction.
    v.View(V(1, 2, 3), V(0, 0, 2), 0);
    // The point is 7 units ahead of the eye. The direction has length 2 and must be normalised, or
    // the depth would come out scaled.
    expectVec(apply(V(1, 2, 10), v), 0, 0, 7, 1e-6f);
    // Looking straight up takes the fallback.
    v.View(V(0, 0, 0), V(0, -1, 0), 0);
    EXPECT_FALSE(v.isNan());
    // The direction is parallel to the world up vector, so a cross product with it gives no
    // sideways axis. Depth must still come out as 4.
    expectVec(apply(V(0, -4, 0), v), 0, 0, 4, 1e-6f);

    CMatrix f = Identity();
    f.Orientation_z(V(0, 0, 0), V(0, 0, 1));
    expectMat(f, Rows3({0, -1, 0, 1, 0, 0, 0, 0, 1}));
    f = Identity();
    f.Orientation_y(V(0, 0, 0), V(0, -1, 0));
    expectMat(f, Rows3({1, 0, 0, 0, -1, 0, 0, 0, -1}));
    // The chosen axis carries the direction, and the origin is row 3.
    CVector d = V(1, 1, 0);
    d.Normalise();
    f = Identity();
    f.Orientation_x(V(7, 8, 9), V(3, 3, 0));
    // (3,3,0) is stored at unit length. The determinant of 1 below rules out a mirrored frame.
    expectVec(f.row(0), d.x, d.y, d.z);
    expectVec(f.getTranslation(), 7, 8, 9, 0);
    EXPECT_NEAR(f.Determinant3x3(), 1.0f, 1e-5f);
}

TEST(Matrix, MirrorAndShadow)
{
    CMatrix r;
    r.Reflection(0, 1, 0, -2);  // the plane y = 2
    // Mirroring in y = 2 gives 2*2 - 5 = -1, and a point on the plane stays where it is.
    expectVec(apply(V(1, 5, 3), r), 1, -1, 3);
    expectVec(apply(V(1, 2, 3), r), 1, 2, 3);

    CVector4 light;
    light.Init(0, 10, 0, 1);
    CPlane ground;
    ground.Init(0, 1, 0, 0);
    CMatrix s;
    s.ShadowProjection(light, ground);
    // Homogeneous projection of (2, 5, 0): on the ground, on the line from the light.
    float p[4] = {2, 5, 0, 1}, o[4] = {0, 0, 0, 0};
    // Multiplied by hand because the fourth coordinate is needed for the divide. The ray from
    // (0,10,0) through (2,5,0) has dropped half its height at x = 2, so it meets y = 0 at x = 4.
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) o[j] += p[i] * s.m[i][j];
    EXPECT_NEAR(o[1] / o[3], 0.0f, 1e-6f);
    EXPECT_NEAR(o[0] / o[3], 4.0f, 1e-6f);
}

TEST(Matrix, SmallSettersAndQueries)
{
    CMatrix f;
    f.CFrame(Identity());
    expectMat(f, Rows({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}), 0.0f);
    // 3, not sqrt(3), so this is not the usual root of the sum of squares.
    EXPECT_EQ(Identity().Norme3x3(), 3.0f);
    CMatrix b;
    b.Base(V(1, 2, 3), V(4, 5, 6), V(7, 8, 9));
    expectVec(b.row(1), 4, 5, 6, 0);
    expectVec(b.column(0), 1, 4, 7, 0);
    CVector4 c = b.column4(2);
    EXPECT_EQ(c.z, 9.0f);
    EXPECT_EQ(c.w, 0.0f);
    EXPECT_EQ(b.row4(3).w, 1.0f);
    CMatrix x = b;
    x.m[3][0] = 5;
    x.XYZ(V(1, 0, 0), V(0, 1, 0), V(0, 0, 1));
    // Transform returns the matrix without its translation, while x itself keeps the 5 in row 3.
    expectMat(x.Transform(), Identity(), 0.0f);
    EXPECT_EQ(x.m[3][0], 5.0f);
    CMatrix t;
    t.Transpose(b);
    expectVec(t.row(0), 1, 4, 7, 0);
    expectMat(b.Transpose(), t, 0.0f);

    // Column lengths: the scale of a rotation followed by a scaling.
    CMatrix s = Identity();
    s.RotationDegre(10, 20, 30);
    s.Scaling(2, 3, 4);
    // Scaling on the right multiplies the columns, so the factors are read from column lengths.
    // Row lengths would mix the three factors.
    expectVec(s.getScaling(), 2, 3, 4);
    CMatrix u = s.unScale();
    expectVec(u.getScaling(), 1, 1, 1);

    CMatrix m3 = b;
    CMatrix k = Identity();
    k.Scaling(2, 2, 2);
    k.Translation(1, 1, 1);
    m3.m[3][0] = 4;
    m3.mul3x3(k);
    // The 3x3 block is doubled, but row 3 is neither scaled nor moved by k's translation.
    expectVec(m3.row(0), 2, 4, 6, 0);
    EXPECT_EQ(m3.m[3][0], 4.0f);

    CMatrix sy = b;
    // Entry [i][j] is multiplied by v[i] * v[j]: the 2 at [0][1] becomes -2, and the diagonal gets
    // the squares.
    sy.Symetric(V(1, -1, 2));
    CMatrix D;
    D.Diag(1, -1, 2, 1);
    expectMat(sy, D * b * D, 0.0f);
    CMatrix e;
    e.Egal(b);
    expectMat(e, b, 0.0f);
    EXPECT_FALSE(b.isNan());
    // Placed in column 3 to show that the check covers more than the 3x3 part.
    b.m[2][3] = std::nanf("");
    EXPECT_TRUE(b.isNan());
    EXPECT_STREQ(Identity().strlog(),
                 "1.00000 0.00000 0.00000 0.00000\n0.00000 1.00000 0.00000 0.00000\n"
                 "0.00000 0.00000 1.00000 0.00000\n0.00000 0.00000 0.00000 1.00000\n");
}

TEST(Matrix, JacobiEigenvectors)
{
    CMatrix d;
    d.Diag(3, 1, 2, 1);
    CMatrix j;
    j.Jacobi(d);
    // The eigenvectors keep their positions: 3, 1, 2 are not sorted, or the rows would be
    // exchanged.
    expectMat(j, Identity(), 0.0f);
    CMatrix a = Rows3({1, 0.5f, 0, 0.5f, 1, 0, 0, 0, 1});
    j.Jacobi(a);
    // Row 0 belongs to the eigenvalue 1 - 0.5 = 0.5 and row 1 to 1 + 0.5 = 1.5.
    expectMat(j, Rows3({0.70710678f, -0.70710678f, 0, 0.70710678f, 0.70710678f, 0, 0, 0, 1}));
    // A general symmetric matrix: each row is a unit eigenvector.
    CMatrix s = Rows3({4, 1, 2, 1, 3, 0.5f, 2, 0.5f, 5});
    j.Jacobi(s);
    for (int r = 0; r < 3; r++) {
        CVector v = j.row(r);
        EXPECT_NEAR(v.Norme(), 1.0f, 1e-5f);
        // s is symmetric, so dotting with its rows gives s.v. As v is unit, av.v is the
        // eigenvalue, and s.v must equal lambda * v. This holds whichever sign or order the rows
        // come in.
        CVector av = V(v.dot(s.row(0)), v.dot(s.row(1)), v.dot(s.row(2)));
        float lambda = av.dot(v);
        expectVec(av, lambda * v.x, lambda * v.y, lambda * v.z, 1e-4f);
    }
}
