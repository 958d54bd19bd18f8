// The constrained fitters (translation alone, along or off a direction), the point-to-plane
// fitter with normals of its own, and the colour fitter. Their steps work in 3-D only: with a
// dimension of 2 every step returns 0 at once.
#include "pointcloud/icp.h"
#include "pointcloud/icpsteps.h"

#include "core/parallel.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using kdtree::KDTreeResultVector;

// ---------------------------------------------------------------- translation

namespace {

// The unit direction of (x, y, z); false for a zero or not finite vector.
bool unitDirection(float x, float y, float z, float* d)
{
    // (0, 3, 4) has length 5 and gives (0, 0.6, 0.8). On false d keeps its old contents.
    float l = std::sqrt(x * x + y * y + z * z);
    if (!(l > 0.0f) || !std::isfinite(l)) return false;
    d[0] = x / l;
    d[1] = y / l;
    d[2] = z / l;
    return true;
}

}  // namespace

// Shares constraintMode and constraintDir with setupAvoidDir, so the later call wins; a refused
// vector also clears a constraint set before.
void IcpPointTranslate::setupGlobalDir(float x, float y, float z)
{
    constraintMode = unitDirection(x, y, z, constraintDir) ? 1 : 0;
}

void IcpPointTranslate::setupAvoidDir(float x, float y, float z)
{
    constraintMode = unitDirection(x, y, z, constraintDir) ? 2 : 0;
}

// Entry k of both arrays belongs to inlierIndices[k]. Each block writes only its own entries, so
// the blocks need no lock, and the test for a failed query waits until all have finished.
bool IcpPointTranslate::nearestOfInliers(const float* T, const Matrix& R, const Matrix& t, bool rotated)
{
    const size_t n = (size_t)inlierCount;
    nearestIndex.resize(n);
    nearestDist2.resize(n);
    ParallelFor(n, 2048, [&](size_t begin, size_t end) {
        float q[3];
        // The translation read once per block rather than through the matrix's rows per point.
        float shift[3] = {0, 0, 0};
        if (!rotated)
            for (int c = 0; c < 3; c++) shift[c] = t(c, 0);
        for (size_t k = begin; k < end; k++) {
            const float* x = T + (size_t)inlierIndices[k] * (size_t)pointDimension;
            if (rotated) transform(x, R, t, q);
            else
                for (int c = 0; c < 3; c++) q[c] = x[c] + shift[c];
            int mi;
            float d2;
            if (nearest(q, mi, d2)) {
                nearestIndex[k] = mi;
                nearestDist2[k] = d2;
            } else {
                nearestIndex[k] = -1;
            }
        }
    });
    for (size_t k = 0; k < n; k++)
        if (nearestIndex[k] < 0) return false;
    return true;
}

float IcpPointTranslate::fitStep(const float* T, int, Matrix& R, Matrix& t)
{
    if (pointDimension != 3) return 0.0f;
    const int n = inlierCount;
    if (n == 0) return 0.0f;
    // the rotation is not applied here
    if (!nearestOfInliers(T, R, t, false)) return 0.0f;
    float sumM[3] = {0, 0, 0}, sumQ[3] = {0, 0, 0}, q[3];
    const float shift[3] = {t(0, 0), t(1, 0), t(2, 0)};
    for (int k = 0; k < n; k++) {
        const float* x = T + (size_t)inlierIndices[k] * 3;
        for (int c = 0; c < 3; c++) q[c] = x[c] + shift[c];
        const float* m = modelPoint(nearestIndex[(size_t)k]);
        for (int c = 0; c < 3; c++) {
            sumM[c] += m[c];
            sumQ[c] += q[c];
        }
    }
    const float inv = 1.0f / (float)n;
    float td[3];
    // The mean offset from the moved points to their partners is the shift that minimises the
    // squared distances of these pairs.
    for (int c = 0; c < 3; c++) td[c] = (sumM[c] - sumQ[c]) * inv;
    // Tested before t is touched, so a refused step leaves the translation as it was.
    if (!std::isfinite(td[0]) || !std::isfinite(td[1]) || !std::isfinite(td[2])) return 0.0f;
    for (int c = 0; c < 3; c++) t(c, 0) += td[c];
    const float* d = constraintDir;
    // Both constraints act on the whole translation, not on this step's shift, so that t itself is
    // held to them after the step. Here the part along the direction is taken out: t = (1, 2, 3)
    // with d = (0, 0, 1) becomes (1, 2, 0).
    if (constraintMode == 2) {
        float along = t(0, 0) * d[0] + t(1, 0) * d[1] + t(2, 0) * d[2];
        for (int c = 0; c < 3; c++) t(c, 0) -= along * d[c];
    } else if (constraintMode == 1) {
        float L = std::sqrt(t(0, 0) * t(0, 0) + t(1, 0) * t(1, 0) + t(2, 0) * t(2, 0));
        // Too short a translation has no usable direction, and a length of 0 would be divided by.
        if (L > 1e-5f) {
            float u[3] = {t(0, 0) / L, t(1, 0) / L, t(2, 0) / L};
            float e[3] = {d[0], d[1], d[2]};
            if (u[0] * e[0] + u[1] * e[1] + u[2] * e[2] < 0.0f)
                for (float& v : e) v = -v;  // a line, not an oriented direction
            // Bisection towards the line; each halves the angle, so a few dozen always suffice.
            for (int i = 0; i < 64 && u[0] * e[0] + u[1] * e[1] + u[2] * e[2] < 0.88f; i++) {
                // For t = (2, 0, 0) and d = (0, 0, 1) the angle goes from 90 to 45 degrees (cosine
                // 0.71) and then to 22.5 (0.92), where the loop stops; the length 2 is put back,
                // giving about (0.77, 0, 1.85).
                float h[3] = {(u[0] + e[0]) * 0.5f, (u[1] + e[1]) * 0.5f, (u[2] + e[2]) * 0.5f};
                float l = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
                if (!(l > 0.0f)) break;
                for (int c = 0; c < 3; c++) u[c] = h[c] / l;
            }
            for (int c = 0; c < 3; c++) t(c, 0) = u[c] * L;
        }
    }
    // The change returned is that of the shift before the constraint, not the net movement of t.
    return std::sqrt(td[0] * td[0] + td[1] * td[1] + td[2] * td[2]);
}

void IcpPointTranslate::getInliers(const float* T, int N, const Matrix& R, const Matrix& t, float indist)
{
    inlierCount = 0;
    if (!inlierIndices) return;
    float q[3];
    for (int i = 0; i < N; i++) {
        transform(T + (size_t)i * pointDimension, R, t, q);
        int mi;
        float d2;
        if (!nearest(q, mi, d2)) return;
        // As in IcpPointToPoint, indist bounds the squared distance.
        if (indist > d2) inlierIndices[inlierCount++] = i;
    }
}

float IcpPointTranslate::getResidual(const float* T, int, const Matrix& R, const Matrix& t)
{
    if (inlierCount == 0) return 0.0f;
    // Refills the arrays of the last step, because t has moved since and R takes part here.
    if (!nearestOfInliers(T, R, t, true)) return 0.0f;
    float sum = 0.0f;
    for (int k = 0; k < inlierCount; k++) sum += nearestDist2[(size_t)k];
    return sum / (float)inlierCount;
}

// ---------------------------------------------------------------- point-to-plane, own normals

IcpPointTranslatePlane::~IcpPointTranslatePlane() { std::free(normals); }

float IcpPointTranslatePlane::fitStep(const float* T, int, Matrix& R, Matrix& t)
{
    if (pointDimension != 3) return 0.0f;
    return IcpPlaneStep(*this, normals, T, 3, 3, R, t);
}

void IcpPointTranslatePlane::getInliers(const float* T, int N, const Matrix& R, const Matrix& t,
                                        float indist)
{
    // Cleared before the dimension test: a 2-D fitter then has an empty list rather than the one
    // from an earlier selection.
    inlierCount = 0;
    if (pointDimension != 3) return;
    IcpPlaneInliers(*this, normals, T, N, 3, 3, R, t, indist);
}

float IcpPointTranslatePlane::getResidual(const float* T, int, const Matrix& R, const Matrix& t)
{
    if (pointDimension != 3) return 0.0f;
    return IcpPlaneResidual(*this, normals, T, 3, 3, R, t);
}

float* IcpPointTranslatePlane::computeNormals(int k, float) { return IcpComputeNormals(*this, k, 3); }

void IcpPointTranslatePlane::computeNormal(const KDTreeResultVector& neighbours, float* out, float) const
{
    IcpComputeNormal(*this, neighbours, out, 3);
}

// ---------------------------------------------------------------- colour

IcpPointTransformationRGB::~IcpPointTransformationRGB()
{
    std::free(normals);
    std::free(modelColours);
    std::free(gradients);
}

// As with the other fitters the result is not stored: assign it to normals, which fitStep needs
// beside modelColours.
float* IcpPointTransformationRGB::computeNormals(int k, float) { return IcpComputeNormals(*this, k, 3); }

void IcpPointTransformationRGB::computeNormal(const KDTreeResultVector& neighbours, float* out, float) const
{
    IcpComputeNormal(*this, neighbours, out, 3);
}

namespace {

// y must not overlap x, which is read again for each row.
void rotate(const Matrix& R, const float* x, float* y)
{
    for (int j = 0; j < 3; j++) y[j] = R(j, 0) * x[0] + R(j, 1) * x[1] + R(j, 2) * x[2];
}

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

// Fits, for each template point at its current place, a luminance slope within its tangent plane
// to up to 24 nearest model points by least squares, and keeps only the direction of it.
void IcpPointTransformationRGB::precalc(float* grad, const float* T, int N, const Matrix& R, const Matrix& t)
{
    if (!modelColours || !modelTree) return;
    KDTreeResultVector res(24);
    float q[3], ns[3];
    for (int g = 0; g < N; g++) {
        float* G = grad + (size_t)g * 3;
        // Cleared first, so that each continue below leaves a zero gradient.
        G[0] = G[1] = G[2] = 0.0f;
        const float* rec = T + (size_t)g * 9;
        rotate(R, rec, q);
        for (int c = 0; c < 3; c++) q[c] += t(c, 0);
        rotate(R, rec + 3, ns);
        modelTree->n_nearest(q, 24, res);
        const int L = res.len;
        if (L < 1) continue;
        // Rows 0..L-2: tangent offsets to the neighbours after the first stored answer, against
        // their luminance differences; row L-1 keeps the gradient in the tangent plane.
        Matrix AtA(3, 3), Atb(3, 1);
        const float lumT = IcpLuminance(rec + 6);
        for (int j = 1; j <= L; j++) {
            float row[3], b;
            if (j < L) {
                const int mi = res.items[j].idx;
                const float* m = modelPoint(mi);
                float d[3] = {m[0] - q[0], m[1] - q[1], m[2] - q[2]};
                float along = dot3(ns, d);
                // With ns = (0, 0, 1) an offset of (0.1, 0, 0.05) becomes (0.1, 0, 0).
                for (int c = 0; c < 3; c++) row[c] = d[c] - along * ns[c];
                b = IcpLuminance(modelColours + (size_t)mi * 3) - lumT;
            } else {
                // Asks for ns . gradient = 0, weighted by the number of neighbour rows: 24 answers
                // give 23 * ns. A single answer gives weight 0 and an all-zero system, and the
                // gradient stays 0.
                for (int c = 0; c < 3; c++) row[c] = (float)(L - 1) * ns[c];
                b = 0.0f;
            }
            for (int a = 0; a < 3; a++) {
                Atb(a, 0) += row[a] * b;
                for (int c = 0; c < 3; c++) AtA(a, c) += row[a] * row[c];
            }
        }
        Matrix x = Atb;
        if (!x.solve(AtA, 1e-20f)) continue;
        float len = std::sqrt(x(0, 0) * x(0, 0) + x(1, 0) * x(1, 0) + x(2, 0) * x(2, 0));
        // A uniform neighbourhood gives a zero gradient: it stays 0 rather than 0 / 0.
        if (!(len > 0.0f) || !std::isfinite(len)) continue;
        for (int c = 0; c < 3; c++) G[c] = x(c, 0) / len;
    }
}

float IcpPointTransformationRGB::fitStep(const float* T, int N, Matrix& R, Matrix& t)
{
    if (pointDimension != 3 || !normals || !modelColours) return 0.0f;
    // The buffer is kept between steps and replaced only when N outgrows it. It is indexed by
    // template point, not by position in the inlier list, hence the room for all N.
    if (!gradients || gradientCount < N) {
        std::free(gradients);
        gradients = (float*)std::malloc(sizeof(float) * 3 * (size_t)N);
        gradientCount = N;
    }
    // Redone at each step, since the neighbours and the rotated normals depend on the pose.
    precalc(gradients, T, N, R, t);
    const int n = inlierCount;
    Matrix AtA(6, 6), Atb(6, 1);
    float q[3], ns[3], row[6];
    for (int k = 0; k < n; k++) {
        const int i = inlierIndices[k];
        // A record holds the position at 0, the normal at 3 and the colour at 6.
        const float* rec = T + (size_t)i * 9;
        rotate(R, rec, q);
        for (int c = 0; c < 3; c++) q[c] += t(c, 0);
        rotate(R, rec + 3, ns);
        int mi;
        float d2;
        if (!nearest(q, mi, d2)) return 0.0f;
        const float* m = modelPoint(mi);
        const float* nm = normals + (size_t)mi * 3;
        const float* cm = modelColours + (size_t)mi * 3;
        const float* G = gradients + (size_t)i * 3;
        float mq[3] = {m[0] - q[0], m[1] - q[1], m[2] - q[2]};
        const float V = dot3(mq, nm);
        // Each pair adds two rows to one system: pass 0 the plane distance as in IcpPlaneStep,
        // pass 1 the luminance. Both go into the same sums without a separate weight.
        for (int pass = 0; pass < 2; pass++) {
            float b;
            const float* S;
            float Srow[3];
            if (pass == 0) {
                S = nm;
                b = V;
            } else {
                // S = ns H with H = I - s's, s = 0.36 ns.
                const float s[3] = {0.36f * ns[0], 0.36f * ns[1], 0.36f * ns[2]};
                for (int j = 0; j < 3; j++) {
                    float v = 0.0f;
                    for (int c = 0; c < 3; c++) v += ns[c] * ((c == j ? 1.0f : 0.0f) - s[c] * s[j]);
                    Srow[j] = v;
                }
                S = Srow;
                // What is left of the offset to the partner after V times ns is taken off; dot3(G,
                // off) is the luminance change the gradient predicts along it. Luminances of 0.5
                // (template) and 0.4 (model) with a prediction of 0.02 give b = 0.12.
                float off[3] = {mq[0] - V * ns[0], mq[1] - V * ns[1], mq[2] - V * ns[2]};
                b = IcpLuminance(rec + 6) - IcpLuminance(cm) + dot3(G, off);
            }
            row[0] = q[1] * S[2] - q[2] * S[1];
            row[1] = q[2] * S[0] - q[0] * S[2];
            row[2] = q[0] * S[1] - q[1] * S[0];
            row[3] = S[0];
            row[4] = S[1];
            row[5] = S[2];
            for (int a = 0; a < 6; a++) {
                Atb(a, 0) += row[a] * b;
                for (int c = 0; c < 6; c++) AtA(a, c) += row[a] * row[c];
            }
        }
    }
    Matrix x = Atb;
    if (!IcpSolveNormal(AtA, x)) return 0.0f;
    Matrix td(3, 1);
    for (int c = 0; c < 3; c++) td(c, 0) = x(3 + c, 0);
    // The rotation is still solved for and then dropped, so all six unknowns must be determined
    // even here. IcpApplyIncrement is bypassed, hence the separate finite test.
    if (translationOnly) {
        if (!IcpFinite(td)) return 0.0f;
        for (int c = 0; c < 3; c++) t(c, 0) += td(c, 0);
        return td.l2norm();
    }
    const float a = x(0, 0), bb = x(1, 0), c = x(2, 0);
    const float rows[9] = {1, -c, bb, c, 1, -a, -bb, a, 1};
    Matrix Rd(3, 3, rows);
    Matrix U, W, V;
    Rd.svd(U, W, V);
    Rd = U * ~V;
    return IcpApplyIncrement(Rd, td, R, t);
}

void IcpPointTransformationRGB::getInliers(const float* T, int N, const Matrix& R, const Matrix& t,
                                           float indist)
{
    inlierCount = 0;
    if (pointDimension != 3) return;
    // Selection is by plane distance alone and colour plays no part; the stride of 9 skips each
    // record's normal and colour.
    IcpPlaneInliers(*this, normals, T, N, 9, 3, R, t, indist);
}

float IcpPointTransformationRGB::getResidual(const float* T, int, const Matrix& R, const Matrix& t)
{
    if (pointDimension != 3) return 0.0f;
    // Leaves the colour term out, so a fit that improved only in colour does not show here.
    return IcpPlaneResidual(*this, normals, T, 9, 3, R, t);
}
