// Quaternions, vectors and matrices of the scripts' structure values (scriptlib/script_objects.h).
#include "scriptlib/script_objects.h"

#include "core/maths.h"
#include "render/3d_api_base.h"
#include "script/runtime_error.h"
#include "script/variable.h"

#include <cmath>

namespace {

// Values of structIndex that tell the script structures apart; block compares against them.
constexpr int VECTOR = 0, MATRIX = 1, QUATERNION = 3;

// Returns the script value's own floats, so writing through the pointer changes the script's
// variable. Null means a wrong type, a wrong structure or no data, and the callers use it as their
// only type test.
float* block(Variable& v, int structure) {
    return v.type == VAR_BLOCK && v.structIndex == structure && v.floatData ? v.floatData : nullptr;
}
bool scalar(const Variable& v) { return v.type == VAR_FLOAT || v.type == VAR_INT; }
// Whole numbers are converted, so a script may pass 2 where 2.0 is meant. A value of another type
// counts as 0; callers that must refuse it test scalar first.
float scalarOf(const Variable& v) {
    return v.type == VAR_FLOAT ? v.floatValue : v.type == VAR_INT ? (float)v.intValue : 0.0f;
}

// A structure mismatch: the error when none is pending and -1, else 0.
int mismatch(const char* name, const char* message) {
    // The first pending error is kept, so one early mistake is not hidden by those that follow
    // from it.
    if (SCRIPT_RUNTIME_ERROR.load() != nullptr) return 0;
    ScriptRuntimeError(name, message);
    return -1;
}
// The -1 cannot be mistaken for a norm, which is never negative, but it is also a possible dot
// product: there only the runtime error tells them apart.
float mismatchF(const char* name, const char* message) { return (float)mismatch(name, message); }

// Script quaternions hold w first, then x, y, z; writeQ must keep the same order. The result is a
// copy, which lets a built-in write its destination even when that is also one of its operands.
CQuaternion readQ(const float* f) {
    CQuaternion q;
    q.Init(f[0], f[1], f[2], f[3]);
    return q;
}
void writeQ(float* f, const CQuaternion& q) {
    f[0] = q.w;
    f[1] = q.x;
    f[2] = q.y;
    f[3] = q.z;
}
// A vector as a quaternion with w = 0, the form in which it can enter a quaternion product.
CQuaternion pureQ(const float* v) {
    CQuaternion q;
    q.Init(0, v[0], v[1], v[2]);
    return q;
}
CQuaternion scaled(const CQuaternion& p, float s) {
    CQuaternion q;
    q.Init(p.w * s, p.x * s, p.y * s, p.z * s);
    return q;
}

// Script matrices are stored column by column: script element 4i + j is engine row j, column i.
void toEngine(const float* s, CMatrix& M) {
    // Script element 7 is i = 1, j = 3, so it lands in engine row 3, column 1. toScript must stay
    // the exact reverse, or a matrix read and written back would come out transposed.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) M.m[j][i] = s[4 * i + j];
}
void toScript(const CMatrix& M, float* s) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) s[4 * i + j] = M.m[j][i];
}

const char* const ONLY_QUATERNIONS = "only must be quaternions.";

}  // namespace

int script_quat_id(Variable* a) {
    float* q = block(a[0], QUATERNION);
    if (!q) return mismatch("quaternionId", "1st must be quaternion.");
    CQuaternion id;
    id.Id();
    writeQ(q, id);
    return 0;
}

namespace {
template <class Op>
int binary(Variable* a, const char* name, Op op) {
    // Shared by the componentwise operations: checks the three quaternions, reads both operands by
    // value, then writes. So quaternionAdd(q, q, r) works in place.
    float* q = block(a[0], QUATERNION);
    float* x = block(a[1], QUATERNION);
    float* y = block(a[2], QUATERNION);
    if (!q || !x || !y) return mismatch(name, ONLY_QUATERNIONS);
    writeQ(q, op(readQ(x), readQ(y)));
    return 0;
}
}  // namespace

int script_quat_add(Variable* a) {
    return binary(a, "quaternionAdd", [](const CQuaternion& p, const CQuaternion& r) {
        CQuaternion q;
        q.Init(p.w + r.w, p.x + r.x, p.y + r.y, p.z + r.z);
        return q;
    });
}
int script_quat_sub(Variable* a) {
    return binary(a, "quaternionSub", [](const CQuaternion& p, const CQuaternion& r) {
        CQuaternion q;
        q.Init(p.w - r.w, p.x - r.x, p.y - r.y, p.z - r.z);
        return q;
    });
}

int script_quat_mul_vect_float(Variable* a) {
    // Each operand is looked up both as a quaternion and as a vector; at most one of the two is
    // non-null, because a value has a single structIndex. The chain below then picks the one
    // matching combination.
    float* q = block(a[0], QUATERNION);
    float* qa = block(a[1], QUATERNION);
    float* qb = block(a[2], QUATERNION);
    float* va = block(a[1], VECTOR);
    float* vb = block(a[2], VECTOR);
    if (!q) return mismatch("quaternionMul", ONLY_QUATERNIONS);
    CQuaternion r;
    // Operand order is kept, since a quaternion product does not commute. Two vectors or two
    // numbers match no branch and end in the error. The destination is a quaternion even with a
    // vector operand, because the product generally has a w part.
    if (qa && qb) r = QuaternionProduct(readQ(qa), readQ(qb));
    else if (va && qb) r = QuaternionProduct(pureQ(va), readQ(qb));
    else if (qa && vb) r = QuaternionProduct(readQ(qa), pureQ(vb));
    else if (qa && scalar(a[2])) r = scaled(readQ(qa), scalarOf(a[2]));
    else if (scalar(a[1]) && qb) r = scaled(readQ(qb), scalarOf(a[1]));
    else return mismatch("quaternionMul", ONLY_QUATERNIONS);
    writeQ(q, r);
    return 0;
}

int script_quat_div(Variable* a) {
    float* q = block(a[0], QUATERNION);
    float* x = block(a[1], QUATERNION);
    if (!q || !x || !scalar(a[2])) return mismatch("quaternionDiv", "1st and 2nd must be quaternions, 3rd float.");
    // Division is a multiplication by the reciprocal: a divisor of 4 scales all four parts by
    // 0.25. Only an exact 0 is refused, and that -1 comes without a runtime error, unlike a type
    // mismatch.
    const float f = scalarOf(a[2]);
    // A divisor of 0 leaves the destination as it was.
    if (f == 0.0f) return -1;
    writeQ(q, scaled(readQ(x), 1.0f / f));
    return 0;
}
int script_quat_conjugate(Variable* a) {
    float* q = block(a[0], QUATERNION);
    float* x = block(a[1], QUATERNION);
    if (!q || !x) return mismatch("quaternionConjugate", ONLY_QUATERNIONS);
    // For a quaternion of length 1 this equals the inverse; for other lengths quaternionInverse is
    // needed.
    writeQ(q, readQ(x).Conjugate());
    return 0;
}
int script_quat_inverse(Variable* a) {
    float* q = block(a[0], QUATERNION);
    float* x = block(a[1], QUATERNION);
    if (!q || !x) return mismatch("quaternionInverse", ONLY_QUATERNIONS);
    const CQuaternion s = readQ(x);
    // The zero quaternion has no inverse: it stays zero.
    writeQ(q, s.Norme() == 0.0f ? s : s.Inverse());
    return 0;
}
int script_quat_normalise(Variable* a) {
    float* q = block(a[0], QUATERNION);
    if (!q) return mismatch("quaternionNormalize", "only must be quaternion.");
    CQuaternion s = readQ(q);
    if (s.Norme() == 0.0f) return 0;  // zero stays zero
    s.Normalise();
    writeQ(q, s);
    return 0;
}
float script_quat_norme(Variable* a) {
    float* q = block(a[0], QUATERNION);
    if (!q) return mismatchF("quaternionNorm", "only must be quaternion.");
    // Root of the four squares: (1, 2, 2, 4) gives 5.
    return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
}
float script_quat_dot(Variable* a) {
    float* x = block(a[0], QUATERNION);
    float* y = block(a[1], QUATERNION);
    if (!x || !y) return mismatchF("quaternionDot", ONLY_QUATERNIONS);
    // For two unit quaternions this is the cosine of half the angle between their rotations; 1 and
    // -1 both mean the same rotation, as q and -q turn alike.
    return readQ(x).Dot(readQ(y));
}
int script_quat_axis_angle(Variable* a) {
    float* q = block(a[0], QUATERNION);
    float* v = block(a[1], VECTOR);
    if (!q || !v) return mismatch("quaternionFromAxisAngle", "1st must be quaternion, 2nd vector, 3rd float.");
    CQuaternion r;
    r.Id();
    CVector axis;
    axis.Init(v[0], v[1], v[2]);
    // Axis and angle are handed on as given: nothing here brings the axis to length 1 or converts
    // the angle.
    r.AxisAngle(axis, scalarOf(a[2]));
    writeQ(q, r);
    return 0;
}

namespace {
int fromEulers(Variable* a, const char* name, float toDegrees) {
    float* q = block(a[0], QUATERNION);
    float* v = block(a[1], VECTOR);
    if (!q || !v) return mismatch(name, "1st must be quaternion, 2nd vector.");
    CQuaternion r;
    r.Id();
    // SetEuler is fed degrees. The radian form passes 57.295776 (180 / pi), so 1.5708 becomes
    // about 90, and the degree form passes 1.
    r.SetEuler(v[0] * toDegrees, v[1] * toDegrees, v[2] * toDegrees);
    writeQ(q, r);
    return 0;
}
int eulers(Variable* a, const char* name, bool degrees) {
    float* v = block(a[0], VECTOR);
    float* q = block(a[1], QUATERNION);
    if (!v || !q) return mismatch(name, "1st must be vector, 2nd quaternion.");
    // The angles are taken from a rotation matrix built from the quaternion, then written straight
    // into the script vector. Starting from the identity gives any element Mq does not write a
    // defined value.
    CMatrix M;
    M.Id();
    M.Mq(readQ(q));
    if (degrees) M.EulersDegrees(&v[0], &v[1], &v[2]);
    else M.Eulers(&v[0], &v[1], &v[2]);
    return 0;
}
}  // namespace

int script_quat_from_eulers(Variable* a) { return fromEulers(a, "quaternionFromEulers", 57.295776f); }
int script_quat_from_eulers_deg(Variable* a) { return fromEulers(a, "quaternionFromEulersDegrees", 1.0f); }
int script_eulers_quat(Variable* a) { return eulers(a, "eulersFromQuaternion", false); }
int script_eulers_quat_deg(Variable* a) { return eulers(a, "eulersFromQuaternionDegrees", true); }

int script_matrix_quat(Variable* a) {
    float* m = block(a[0], MATRIX);
    float* q = block(a[1], QUATERNION);
    if (!m || !q) return mismatch("matrixFromQuaternion", "1st must be matrix, 2nd quaternion.");
    CMatrix M;
    M.Id();
    M.Mq(readQ(q));
    toScript(M, m);
    return 0;
}
int script_quat_matrix(Variable* a) {
    float* q = block(a[0], QUATERNION);
    float* m = block(a[1], MATRIX);
    if (!q || !m) return mismatch("quaternionFromMatrix", "1st must be quaternion, 2nd matrix.");
    CMatrix M;
    toEngine(m, M);
    // Clears engine row 3, which is script elements 3, 7, 11 and 15, so that From sees zeros there
    // whatever the script stored. Only the copy changes, not the script's matrix.
    for (int j = 0; j < 4; j++) M.m[3][j] = 0.0f;
    CQuaternion r;
    r.From(M);
    writeQ(q, r);
    return 0;
}
int script_quat_slerp(Variable* a) {
    float* q = block(a[0], QUATERNION);
    float* x = block(a[1], QUATERNION);
    float* y = block(a[2], QUATERNION);
    if (!q || !x || !y) return mismatch("quaternionSlerp", "1st, 2nd, 3rd must be quaternions.");
    // Slerp takes pointers, so it gets local copies; the destination may then be either of the two
    // sources.
    const CQuaternion A = readQ(x), B = readQ(y);
    CQuaternion r;
    r.Id();
    r.Slerp(&A, &B, a[3].floatValue);
    writeQ(q, r);
    return 0;
}

// ---------------------------------------------------------------- vectors and matrices

namespace {
float length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
// v divided by its length; the zero vector stays zero. The length it had.
float normalise(float* v) {
    const float l = length(v);
    // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8), with 5 returned. Without the test a zero
    // vector would be divided by zero and filled with NaN.
    if (l > 0.0f) {
        const float inv = 1.0f / l;
        v[0] *= inv;
        v[1] *= inv;
        v[2] *= inv;
    }
    return l;
}
int base(Variable* a, int index) {
    // The source comes first and the destination second, the reverse of the quaternion built-ins.
    // The source is copied before the result is written, so both may be the same vector. A
    // mismatch answers -1 without a runtime error.
    float* v = block(a[0], VECTOR);
    float* r = block(a[1], VECTOR);
    if (!v || !r) return -1;
    CVector d, b;
    d.Init(v[0], v[1], v[2]);
    b.Base(d, index);
    r[0] = b.x;
    r[1] = b.y;
    r[2] = b.z;
    return 0;
}
int readRender(Variable* a, const CMatrix& M) {
    float* m = block(a[0], MATRIX);
    if (!m) return -1;
    // Copies the matrix as it is at the call; later changes of the render matrices do not reach
    // the script's copy.
    toScript(M, m);
    return 0;
}
}  // namespace

float script_dot(Variable* a) {
    float* x = block(a[0], VECTOR);
    float* y = block(a[1], VECTOR);
    // A wrong argument gives 0, the same answer as two perpendicular vectors.
    return x && y ? x[0] * y[0] + x[1] * y[1] + x[2] * y[2] : 0.0f;
}
float script_norme(Variable* a) {
    float* v = block(a[0], VECTOR);
    return v ? length(v) : 0.0f;
}
int script_normalise(Variable* a) {
    float* v = block(a[0], VECTOR);
    if (!v) return -1;
    normalise(v);
    return 0;
}
float script_normalise_ret(Variable* a) {
    float* v = block(a[0], VECTOR);
    return v ? normalise(v) : 0.0f;
}
int script_base1(Variable* a) { return base(a, 0); }
int script_base2(Variable* a) { return base(a, 1); }

int script_invmatrix(Variable* a) {
    float* m = block(a[0], MATRIX);
    if (!m) return -1;
    CMatrix M, I;
    toEngine(m, M);
    I.Inverse4x4(M);
    // A singular matrix leaves the identity: m is then left as it was.
    CMatrix check = M * I;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (!(std::fabs(check.m[i][j] - (i == j ? 1.0f : 0.0f)) < 1e-3f)) return -1;
    toScript(I, m);
    return 0;
}
int script_inv3x3matrix(Variable* a) {
    float* m = block(a[0], MATRIX);
    if (!m) return -1;
    CMatrix M;
    toEngine(m, M);
    if (M.Determinant3x3() == 0.0f) return -1;
    // The engine's routine gives the transposed inverse of what it is handed.
    CMatrix R;
    // Transposing the input cancels the routine's own transposition: the transposed inverse of M
    // transposed is the inverse of M.
    R.Inverse3x3(M.Transpose());
    toScript(R, m);
    return 0;
}
int script_transposematrix(Variable* a) {
    float* m = block(a[0], MATRIX);
    if (!m) return -1;
    // Starting at j = i + 1 swaps each pair once, such as elements 1 and 4; starting at 0 would
    // swap every pair twice and change nothing. No engine copy is needed, since transposing is the
    // same in either layout.
    for (int i = 0; i < 4; i++)
        for (int j = i + 1; j < 4; j++) {
            const float t = m[4 * i + j];
            m[4 * i + j] = m[4 * j + i];
            m[4 * j + i] = t;
        }
    return 0;
}
int script_getviewmatrix(Variable* a) { return readRender(a, Render.View); }
int script_getprojmatrix(Variable* a) { return readRender(a, Render.Projection); }
int script_getviewportmatrix(Variable* a) { return readRender(a, Render.Viewport); }
