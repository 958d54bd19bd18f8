// The 4x4 matrix: row-major storage, row vectors on the left, transformations applied on the
// right of this.
#include "core/maths.h"

#include <cmath>
#include <cstdio>

// Builds, composes and takes apart 4x4 transforms for row vectors, working in radians and
// converting degrees on the way in or out. Composing methods fill a local matrix and hand it to
// Mul, so the new step acts after those already in this, while the builders and inverses overwrite
// this instead. A new CMatrix holds no set values, so each local is filled before it is read. The
// const forms of Transpose and the inverses only wrap the forms with an argument around a local
// result.
static const float DEG2RAD = 0.017453292f;
static const float RAD2DEG = 57.295776f;

void CMatrix::Id()
{
    Diag(1.0f, 1.0f, 1.0f, 1.0f);
}

void CMatrix::Diag(float a, float b, float c, float d)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) m[i][j] = 0.0f;
    m[0][0] = a;
    m[1][1] = b;
    m[2][2] = c;
    m[3][3] = d;
}

// The three vectors become rows 0 to 2, so a point (x, y, z) maps to x.a + y.b + z.c. Id clears
// row 3, so a translation must be set after this call, as apply_frame does.
void CMatrix::Base(const CVector &a, const CVector &b, const CVector &c)
{
    Id();
    const CVector *r[3] = {&a, &b, &c};
    for (int i = 0; i < 3; i++) {
        m[i][0] = r[i]->x;
        m[i][1] = r[i]->y;
        m[i][2] = r[i]->z;
    }
}

// The vectors become columns, so each output coordinate is the dot product of the point with one
// of them. Row 3 and column 3 are not written: a fresh matrix needs Id first, as in View.
void CMatrix::XYZ(CVector a, CVector b, CVector c)
{
    const CVector *col[3] = {&a, &b, &c};
    for (int j = 0; j < 3; j++) {
        m[0][j] = col[j]->x;
        m[1][j] = col[j]->y;
        m[2][j] = col[j]->z;
    }
}

void CMatrix::CFrame(const CMatrix &M)
{
    *this = M;
    // All four rows are flipped, the translation too: row 3 (1, 2, 3) becomes (1, -2, -3).
    for (int i = 0; i < 4; i++) {
        m[i][1] = -m[i][1];
        m[i][2] = -m[i][2];
    }
}

CMatrix operator*(const CMatrix &A, const CMatrix &B)
{
    // The separate result keeps A and B intact while they are read, so Mul can assign the product
    // over its own operand.
    CMatrix r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            r.m[i][j] = A.m[i][0] * B.m[0][j] + A.m[i][1] * B.m[1][j] + A.m[i][2] * B.m[2][j] +
                        A.m[i][3] * B.m[3][j];
    return r;
}

void CMatrix::Mul(const CMatrix &M)
{
    *this = *this * M;
}

// Row 3 and column 3 stay as they are, so the translation is not turned or scaled as it is in Mul.
// The local r keeps the old values readable until all nine sums are done, also when M is this.
void CMatrix::mul3x3(const CMatrix &M)
{
    float r[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            r[i][j] = m[i][0] * M.m[0][j] + m[i][1] * M.m[1][j] + m[i][2] * M.m[2][j];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) m[i][j] = r[i][j];
}

// Equals a product with a translation matrix only while column 3 is (0, 0, 0, 1).
void CMatrix::Translation(float x, float y, float z)
{
    m[3][0] += x;
    m[3][1] += y;
    m[3][2] += z;
}

// The product on the right scales whole columns, translation included: with factor 2 on each axis,
// row 3 (1, 2, 3) becomes (2, 4, 6).
void CMatrix::Scaling(float x, float y, float z)
{
    CMatrix s;
    s.Diag(x, y, z, 1.0f);
    Mul(s);
}

// E(ax, ay, az) = X(ax).Y(ay).Z(az) of the column-vector elementary rotations.
static void euler3x3(CMatrix &r, float ax, float ay, float az)
{
    float cx = std::cos(ax), sx = std::sin(ax);
    float cy = std::cos(ay), sy = std::sin(ay);
    float cz = std::cos(az), sz = std::sin(az);
    r.m[0][0] = cy * cz;
    r.m[0][1] = -cy * sz;
    r.m[0][2] = sy;
    r.m[1][0] = cx * sz + sx * sy * cz;
    r.m[1][1] = cx * cz - sx * sy * sz;
    r.m[1][2] = -sx * cy;
    r.m[2][0] = sx * sz - cx * sy * cz;
    r.m[2][1] = sx * cz + cx * sy * sz;
    r.m[2][2] = cx * cy;
}

// Row vectors turn the opposite way to the column vectors these rotations are written for: az of
// 90 degrees takes (1, 0, 0) to (0, -1, 0), while RotationAngleVecteur about z gives (0, 1, 0).
void CMatrix::Rotation(float ax, float ay, float az)
{
    CMatrix e;
    e.Id();
    euler3x3(e, ax, ay, az);
    Mul(e);
}

void CMatrix::RotationDegre(float ax, float ay, float az)
{
    Rotation(ax * DEG2RAD, ay * DEG2RAD, az * DEG2RAD);
}

// Replaces the 3x3 part instead of multiplying it, so earlier rotation and scale are lost while
// row 3 and column 3 stay.
void CMatrix::BaseRotationDegre(float ax, float ay, float az)
{
    euler3x3(*this, ax * DEG2RAD, ay * DEG2RAD, az * DEG2RAD);
}

// The axis is used as given: callers pass a unit axis.
void CMatrix::RotationAngleVecteur(CVector u, float angle)
{
    // Rodrigues' formula laid out for row vectors. With the unit axis (1, 0, 0) the first diagonal
    // entry is t + c = 1, so the axis itself does not move; another length would add scale.
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    CMatrix a;
    a.Id();
    a.m[0][0] = t * u.x * u.x + c;
    a.m[0][1] = t * u.x * u.y + s * u.z;
    a.m[0][2] = t * u.x * u.z - s * u.y;
    a.m[1][0] = t * u.x * u.y - s * u.z;
    a.m[1][1] = t * u.y * u.y + c;
    a.m[1][2] = t * u.y * u.z + s * u.x;
    a.m[2][0] = t * u.x * u.z + s * u.y;
    a.m[2][1] = t * u.y * u.z - s * u.x;
    a.m[2][2] = t * u.z * u.z + c;
    Mul(a);
}

void CMatrix::RotationAngleVecteurDegre(CVector axis, float angle)
{
    RotationAngleVecteur(axis, angle * DEG2RAD);
}

void CMatrix::Mq(const CQuaternion &q)
{
    Mul(q.Transform());
}

void CMatrix::OrientationQuaternion(const CQuaternion &q)
{
    Mul(q.Transform());
}

// Builds the orthonormal triple (d, w, v) of a direction against the global up; the axis order
// of the frame rows is chosen by the caller.
static void direction_frame(CVector dir, CVector &d, CVector &w, CVector &v)
{
    d = dir;
    d.Normalise();
    CVector u = up;
    float k = d.dot(u);
    // Near up, too little of u is left once d is taken out to give a steady direction, so the
    // components of up are cycled: (0, 1, 0) gives (0, 0, 1). k must follow the new u, because the
    // projection below uses both.
    if (f_abs(k) > 0.9999f) {
        u.Init(up.z, up.x, up.y);
        k = d.dot(u);
    }
    // Gram-Schmidt step: removing k.d leaves the part of u perpendicular to d, which holds only
    // because d is already normalised.
    w.Init(u.x - k * d.x, u.y - k * d.y, u.z - k * d.z);
    w.Normalise();
    v.cross(d, w);
    v.Normalise();
}

static void apply_frame(CMatrix &self, const CVector &o, const CVector &r0, const CVector &r1,
                        const CVector &r2)
{
    CMatrix f;
    f.Base(r0, r1, r2);
    // The origin goes in after Base, which resets row 3. Points then pass through the old contents
    // of this first and the frame second.
    f.m[3][0] = o.x;
    f.m[3][1] = o.y;
    f.m[3][2] = o.z;
    self.Mul(f);
}

// Local x maps to the direction. The three Orientation methods place the triple in cyclic order,
// (d, w, v), (v, d, w) and (w, v, d), so the handedness is the same whichever axis is aimed.
void CMatrix::Orientation_x(CVector origin, CVector direction)
{
    CVector d, w, v;
    direction_frame(direction, d, w, v);
    apply_frame(*this, origin, d, w, v);
}

void CMatrix::Orientation_y(CVector origin, CVector direction)
{
    CVector d, w, v;
    direction_frame(direction, d, w, v);
    apply_frame(*this, origin, v, d, w);
}

void CMatrix::Orientation_z(CVector origin, CVector direction)
{
    CVector d, w, v;
    direction_frame(direction, d, w, v);
    apply_frame(*this, origin, w, v, d);
}

// Discards the old contents of this: the eye moves to the origin, then each point is projected on
// u, s and d, so output z is the depth along the direction.
void CMatrix::View(CVector eye, CVector direction, float roll)
{
    CMatrix t;
    t.Id();
    t.m[3][0] = -eye.x;
    t.m[3][1] = -eye.y;
    t.m[3][2] = -eye.z;

    CVector d = direction;
    d.Normalise();
    float k = d.dot(up);
    CVector u;
    if (f_abs(k) <= 1.0f - SMALLF) {
        u.Init(up.x - k * d.x, up.y - k * d.y, up.z - k * d.z);
        u.Normalise();
    } else if (k > 0.0f) {
        // Looking along up leaves nothing to project, so a fixed axis stands in, with opposite
        // signs for the two senses.
        u.Init(0.0f, 0.0f, -1.0f);
    } else {
        u.Init(0.0f, 0.0f, 1.0f);
    }
    CVector s;
    s.cross(d, u);
    s.Normalise();

    CMatrix v;
    v.Id();
    v.XYZ(u, s, d);
    *this = t * v;

    // The extra quarter turn exchanges the first two axes: at roll 0, c is about 0 and sn is 1, so
    // output x is the s coordinate and output y is minus the u coordinate.
    float a = (roll + 90.0f) * DEG2RAD;
    float c = std::cos(a), sn = std::sin(a);
    CMatrix z;
    z.Id();
    z.m[0][0] = c;
    z.m[0][1] = -sn;
    z.m[1][0] = sn;
    z.m[1][1] = c;
    Mul(z);
}

// Maps p to p - 2(n.p + d)n, which needs a unit normal (a, b, c). For the plane (0, 1, 0, -2), y =
// 5 becomes -5 + 4 = -1, its mirror image about y = 2.
void CMatrix::Reflection(float a, float b, float c, float d)
{
    Id();
    m[0][0] = 1.0f - 2.0f * a * a;
    m[0][1] = -2.0f * a * b;
    m[0][2] = -2.0f * a * c;
    m[1][0] = -2.0f * a * b;
    m[1][1] = 1.0f - 2.0f * b * b;
    m[1][2] = -2.0f * b * c;
    m[2][0] = -2.0f * a * c;
    m[2][1] = -2.0f * b * c;
    m[2][2] = 1.0f - 2.0f * c * c;
    m[3][0] = -2.0f * a * d;
    m[3][1] = -2.0f * b * d;
    m[3][2] = -2.0f * c * d;
}

// Row i belongs to the plane coefficient, column j to the light component; w = 0 in the light
// makes it directional.
void CMatrix::ShadowProjection(const CVector4 &light, const CPlane &plane)
{
    const float P[4] = {plane.a, plane.b, plane.c, plane.d};
    const float L[4] = {light.x, light.y, light.z, light.w};
    // A point p becomes k.p - (p.P)L and must then be divided by w. With the light (0, 10, 0, 1)
    // and the plane y = 0, k is 10 and (1, 5, 0, 1) becomes (10, 0, 0, 5), that is (2, 0, 0).
    float k = P[0] * L[0] + P[1] * L[1] + P[2] * L[2] + P[3] * L[3];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) m[i][j] = (i == j ? k : 0.0f) - P[i] * L[j];
}

// Forms D.M.D in place, each entry depending only on itself. With v = (-1, 1, 1), m[0][1] and
// m[3][0] change sign, while m[0][0] is flipped twice and stays.
void CMatrix::Symetric(CVector v)
{
    const float D[4] = {v.x, v.y, v.z, 1.0f};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) m[i][j] = D[i] * m[i][j] * D[j];
}

void CMatrix::Transpose(const CMatrix &M)
{
    CMatrix r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) r.m[i][j] = M.m[j][i];
    *this = r;
}

// Cofactors over the determinant: the TRANSPOSE of the inverse (M3.r^T = I). A singular 3x3
// part leaves the identity rather than infinities.
void CMatrix::Inverse3x3(const CMatrix &M)
{
    const float(*a)[4] = M.m;
    float det = M.Determinant3x3();
    float r[3][3] = {
        {a[1][1] * a[2][2] - a[1][2] * a[2][1], a[1][2] * a[2][0] - a[1][0] * a[2][2],
         a[1][0] * a[2][1] - a[1][1] * a[2][0]},
        {a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][0] * a[2][2] - a[0][2] * a[2][0],
         a[0][1] * a[2][0] - a[0][0] * a[2][1]},
        {a[0][1] * a[1][2] - a[0][2] * a[1][1], a[0][2] * a[1][0] - a[0][0] * a[1][2],
         a[0][0] * a[1][1] - a[0][1] * a[1][0]},
    };
    // The determinant and cofactors are already taken, so M may be this. Id also resets row 3 and
    // column 3: M's translation is not carried over.
    Id();
    if (det == 0.0f) return;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) m[i][j] = r[i][j] / det;
}

// Gauss-Jordan with partial pivoting; the upper row wins ties. A singular matrix leaves the
// identity.
void CMatrix::Inverse4x4(const CMatrix &M)
{
    // The copy comes before Id so that M may be this. Each row operation is then done on both w
    // and this, turning w into the identity and this into the inverse.
    CMatrix w = M;
    Id();
    for (int i = 0; i < 4; i++) {
        int r = i;
        for (int k = i + 1; k < 4; k++)
            if (f_abs(w.m[k][i]) > f_abs(w.m[r][i])) r = k;
        if (r != i) {
            for (int j = 0; j < 4; j++) {
                float t = w.m[r][j];
                w.m[r][j] = w.m[i][j];
                w.m[i][j] = t;
                t = m[r][j];
                m[r][j] = m[i][j];
                m[i][j] = t;
            }
        }
        float p = w.m[i][i];
        if (p == 0.0f) {
            Id();
            return;
        }
        for (int j = 0; j < 4; j++) {
            w.m[i][j] /= p;
            m[i][j] /= p;
        }
        // Rows above the pivot are cleared as well as those below, so no back substitution is
        // needed.
        for (int k = 0; k < 4; k++) {
            if (k == i) continue;
            // Read before the loop, because the pass at j = i overwrites this entry.
            float f = w.m[k][i];
            for (int j = 0; j < 4; j++) {
                w.m[k][j] -= w.m[i][j] * f;
                m[k][j] -= m[i][j] * f;
            }
        }
    }
}

// Cyclic-free Jacobi: always rotates away the largest off-diagonal element.
void CMatrix::Jacobi(const CMatrix &A)
{
    // Meant for a symmetric A. W tends to a diagonal matrix while V gathers the rotations, so the
    // rows of the result are the eigenvectors; the eigenvalues left on W's diagonal are not
    // returned.
    CMatrix W = A, V;
    V.Id();
    static const int order[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
    for (int iter = 0; iter < 250; iter++) {
        int q = 0, p = 0;
        float best = 0.0f;
        for (const auto &e : order) {
            float v = f_abs(W.m[e[0]][e[1]]);
            if (v > best) {
                best = v;
                q = e[0];
                p = e[1];
            }
        }
        if (best == 0.0f) break;
        float diff = W.m[p][p] - W.m[q][q];
        float theta;
        // This angle zeroes W[q][p]. When the two diagonal entries are equal the quotient has no
        // value and 45 degrees does it: for the block 2, 1, 1, 2 the diagonal becomes 1 and 3.
        if (f_abs(diff) > 1e-10f) theta = 0.5f * std::atan(2.0f * W.m[q][p] / diff);
        else theta = W.m[q][p] < 0.0f ? -0.78539819f : 0.78539819f;
        float c = std::cos(theta), s = std::sin(theta);
        CMatrix R, Rt;
        R.Id();
        R.m[p][p] = c;
        R.m[q][q] = c;
        R.m[p][q] = -s;
        R.m[q][p] = s;
        Rt.Transpose(R);
        V = Rt * V;
        W = Rt * W * R;
        float off = 0.0f;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 4; j++)
                if (i != j) off += W.m[i][j] * W.m[i][j];
        // A sum of squares under 1e-10 means that each entry counted is below 1e-5 in size.
        if (off < 1e-10f) break;
    }
    *this = V;
}

CMatrix CMatrix::Transpose() const
{
    CMatrix r;
    r.Transpose(*this);
    return r;
}

// Drops the translation only; scale and column 3 are kept.
CMatrix CMatrix::Transform() const
{
    CMatrix r = *this;
    r.m[3][0] = 0.0f;
    r.m[3][1] = 0.0f;
    r.m[3][2] = 0.0f;
    return r;
}

CVector CMatrix::Translation() const
{
    return row(3);
}

CVector CMatrix::getTranslation() const
{
    return row(3);
}

CVector CMatrix::row(int i) const
{
    CVector v;
    v.Init(m[i][0], m[i][1], m[i][2]);
    return v;
}

CVector CMatrix::column(int i) const
{
    CVector v;
    v.Init(m[0][i], m[1][i], m[2][i]);
    return v;
}

CVector4 CMatrix::row4(int i) const
{
    CVector4 v;
    v.Init(m[i][0], m[i][1], m[i][2], m[i][3]);
    return v;
}

CVector4 CMatrix::column4(int i) const
{
    CVector4 v;
    v.Init(m[0][i], m[1][i], m[2][i], m[3][i]);
    return v;
}

// Reads column norms, which matches Scaling because that multiplies columns. A non-uniform scale
// followed by a rotation is mixed across the columns and cannot be read back here.
CVector CMatrix::getScaling() const
{
    CVector v;
    v.Init(column(0).Norme(), column(1).Norme(), column(2).Norme());
    return v;
}

// Needs three non-zero columns, since each is divided by its own norm. The translation is left as
// it is.
CMatrix CMatrix::unScale() const
{
    CVector s = getScaling();
    const float k[3] = {s.x, s.y, s.z};
    CMatrix r = *this;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) r.m[i][j] /= k[j];
    return r;
}

CMatrix CMatrix::Inverse3x3() const
{
    CMatrix r;
    r.Inverse3x3(*this);
    return r;
}

CMatrix CMatrix::Inverse4x4() const
{
    CMatrix r;
    r.Inverse4x4(*this);
    return r;
}

float CMatrix::Trace3x3() const
{
    return m[0][0] + m[1][1] + m[2][2];
}

float CMatrix::Determinant3x3() const
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// A sum of squares with no root taken, over three rows and four columns: the identity gives 3.
float CMatrix::Norme3x3() const
{
    float s = 0.0f;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++) s += m[i][j] * m[i][j];
    return s;
}

// Inverts E for |ay| below asin(0.9995); near the poles the angles are read from the matrix
// turned by a fixed quarter turn.
void CMatrix::Eulers(float *ax, float *ay, float *az) const
{
    // This entry is sin(ay), as euler3x3 writes it. Below the limit cos(ay) is positive and
    // cancels inside both atan2 calls; 0.9995 is about 88.2 degrees.
    float s = m[0][2];
    if (s >= -0.9995f && s <= 0.9995f) {
        *ax = std::atan2(-m[1][2], m[2][2]);
        *ay = std::asin(s);
        *az = std::atan2(-m[0][1], m[0][0]);
        return;
    }
    *ay = s > 0.9995f ? 1.5707964f : -1.5707964f;
    const float c = -4.371139e-8f;
    CMatrix Q;
    Q.Id();
    Q.m[0][0] = c;
    Q.m[0][2] = 1.0f;
    Q.m[2][0] = -1.0f;
    Q.m[2][2] = c;
    // At a pole ax and az turn about the same line, so only their sum or difference is defined.
    // The quarter turn brings column 0 of this into column 2 of L, where usable values remain for
    // atan2.
    CMatrix L = *this * Q;
    *ax = std::atan2(-L.m[1][2], L.m[2][2]);
    *az = std::atan2(-L.m[0][1], L.m[0][0]);
}

void CMatrix::EulersDegrees(float *ax, float *ay, float *az) const
{
    Eulers(ax, ay, az);
    *ax *= RAD2DEG;
    *ay *= RAD2DEG;
    *az *= RAD2DEG;
}

bool CMatrix::isNan() const
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (floatnanish(m[i][j])) return true;
    return false;
}

// The text sits in one shared buffer, also used by CMatrix_MxN::strlog: use or copy it before the
// next call.
char *CMatrix::strlog() const
{
    std::snprintf(str_tmp_log_representation, sizeof str_tmp_log_representation,
                  "%3.5f %3.5f %3.5f %3.5f\n%3.5f %3.5f %3.5f %3.5f\n"
                  "%3.5f %3.5f %3.5f %3.5f\n%3.5f %3.5f %3.5f %3.5f\n",
                  m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3],
                  m[2][0], m[2][1], m[2][2], m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]);
    return str_tmp_log_representation;
}
