// The ICP solver base (model copy, tree, iteration loop) and the two general rigid fitters,
// point-to-point and point-to-plane.
#include "pointcloud/icp.h"
#include "pointcloud/icpsteps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using kdtree::KDTreeResultVector;

// ---------------------------------------------------------------- base

Icp::Icp(const float* model, int count, int dim)
{
    pointDimension = dim;
    if ((dim == 2 || dim == 3) && count >= 5 && model) {
        // Three floats per point whatever dim is, zeroed first: in 2-D the third coordinate stays
        // 0, and modelPoint and the step helpers can use a fixed stride of 3.
        float* copy = (float*)std::calloc((size_t)count * 3, sizeof(float));
        for (int i = 0; i < count; i++)
            for (int k = 0; k < dim; k++) copy[3 * (size_t)i + k] = model[(size_t)i * dim + k];
        modelPoints = {copy, count, dim};
        modelTree = new kdtree::KDTree(modelPoints, true, -1);
    }
}

// The tree goes before the points it was built over. An inlierIndices array that a caller set for
// fitIterate is freed here too, so it has to come from malloc or be taken back out first.
Icp::~Icp()
{
    std::free(inlierIndices);
    delete modelTree;
    std::free(modelPoints.data);
}

bool Icp::nearest(const float* q, int& index, float& dist2) const { return IcpNearest(*this, q, index, dist2); }

// q must not overlap x: each q[j] is written while all of x is still needed for the following
// rows.
void Icp::transform(const float* x, const Matrix& R, const Matrix& t, float* q) const
{
    const int d = pointDimension;
    for (int j = 0; j < d; j++) {
        float s = 0.0f;
        for (int k = 0; k < d; k++) s += R(j, k) * x[k];
        q[j] = s + t(j, 0);
    }
}

static void checkPose(const Matrix& R, const Matrix& t, int dim)
{
    if (R.rows != dim || R.cols != dim || t.rows != dim || t.cols != 1)
        MatrixPreconditionFailed("Icp::fit", "R is dim x dim and t is dim x 1");
}

float Icp::fit(const float* T, int N, Matrix& R, Matrix& t, float indist)
{
    failure = nullptr;
    lastPairs = 0;
    if (N < 5 || !modelTree || !T) return 0.0f;
    checkPose(R, t, pointDimension);
    // A coordinate that is not a number spreads through every sum of a step.
    for (size_t i = 0; i < (size_t)N * (size_t)pointDimension; i++)
        if (!std::isfinite(T[i])) {
            failure = "a template coordinate is not a finite number";
            return 0.0f;
        }
    inlierIndices = (int32_t*)std::malloc(sizeof(int32_t) * (size_t)N);
    if (!inlierIndices) {
        failure = "out of memory";
        return 0.0f;
    }
    inlierCount = 0;
    const bool trimming = indist <= 0.0f && (trimFactor > 0.0f || trimToOverlap);
    if (indist > 0.0f) {
        getInliers(T, N, R, t, indist);
    } else {
        for (int i = 0; i < N; i++) inlierIndices[i] = i;
        inlierCount = N;
        inlierFraction = 1.0f;
    }
    // Starts above stopDelta so that the first step runs. A step without a solution returns 0,
    // which ends the loop just as convergence does.
    float change = 1000.0f;
    for (int step = 0; step < iterationCap && change > stopDelta; step++) {
        if (indist > 0.0f) {
            // From indist 1.0 the steps select at 0.9, 0.81, 0.729 and so on; the 29th would come
            // to about 0.047 and is held at 0.05. A starting value below 0.05 is raised to it in
            // the first step.
            indist = (float)((double)indist * 0.9);
            if (indist < 0.05f) indist = 0.05f;
            getInliers(T, N, R, t, indist);
            inlierFraction = (float)inlierCount / (float)N;
        } else if (trimming) {
            trimInliers(T, N, R, t);
            inlierFraction = (float)inlierCount / (float)N;
        }
        lastPairs = inlierCount;
        change = fitStep(T, N, R, t);
    }
    // The residual is taken over the points selected before the last increment, but with the pose
    // after it, so the index array must live until this call.
    float residual = getResidual(T, N, R, t);
    std::free(inlierIndices);
    inlierIndices = nullptr;
    inlierCount = 0;
    return residual;
}

void Icp::trimInliers(const float* T, int N, const Matrix& R, const Matrix& t)
{
    std::vector<float> d2((size_t)N);
    float q[3];
    for (int i = 0; i < N; i++) {
        transform(T + (size_t)i * pointDimension, R, t, q);
        int mi;
        if (!nearest(q, mi, d2[i])) d2[i] = INFINITY;
    }
    std::vector<float> sorted = d2;
    double bound;
    if (trimFactor > 0.0f) {
        // Only the element at N / 2 has to be in place, so no full sort is needed; with N = 6 it
        // is the fourth smallest. For trimFactor 3 and a median distance of 0.2 the bound is 9 *
        // 0.04 = 0.36, which drops points farther than 0.6.
        std::nth_element(sorted.begin(), sorted.begin() + N / 2, sorted.end());
        // Squared distances: the bound on the distance squared.
        bound = (double)trimFactor * trimFactor * sorted[(size_t)N / 2];
    } else {
        // The share of the nearest pairs whose rms over the share to the power 1.5 is smallest; among equal
        // ones the largest share (the exact pairs of clouds in place all count).
        std::sort(sorted.begin(), sorted.end());
        double sum = 0, best = INFINITY;
        size_t keep = (size_t)N;
        const size_t least = std::max<size_t>(5, (size_t)N / 10);
        for (size_t k = 1; k <= (size_t)N; k++) {
            sum += sorted[k - 1];
            if (k < least) continue;
            // e is the rms of the k smallest over x^1.5. With N = 10, eight squared distances of
            // 0.01 and two of 1, k = 8 gives 0.1 / 0.716 = 0.14, k = 9 gives 0.41 and k = 10 gives
            // 0.46, so 8 are kept and the bound is 0.01.
            const double x = (double)k / N, e = std::sqrt(sum / (double)k) / (x * std::sqrt(x));
            if (e <= best) {
                best = e;
                keep = k;
            }
        }
        bound = sorted[keep - 1];
    }
    inlierCount = 0;
    for (int i = 0; i < N; i++)
        if ((double)d2[i] <= bound) inlierIndices[inlierCount++] = i;
}

// Runs the same loop as fit but without trimming, the finite check or a residual, and leaves
// failure and lastPairs alone. The caller keeps inlierIndices, which is neither allocated nor
// freed here.
void Icp::fitIterate(const float* T, int N, Matrix& R, Matrix& t, float indist)
{
    if (!modelTree || !inlierIndices || !T) return;
    checkPose(R, t, pointDimension);
    if (indist <= 0.0f) {
        for (int i = 0; i < N; i++) inlierIndices[i] = i;
        inlierCount = N;
        inlierFraction = 1.0f;
    }
    float change = 1000.0f;
    for (int step = 0; step < iterationCap && change > stopDelta; step++) {
        if (indist > 0.0f) {
            indist = (float)((double)indist * 0.9);
            if (indist < 0.05f) indist = 0.05f;
            getInliers(T, N, R, t, indist);
            inlierFraction = N > 0 ? (float)inlierCount / (float)N : 1.0f;
        }
        change = fitStep(T, N, R, t);
    }
}

// ---------------------------------------------------------------- shared step pieces

bool IcpFinite(const Matrix& M)
{
    for (int i = 0; i < M.rows; i++)
        for (int j = 0; j < M.cols; j++)
            if (!std::isfinite(M(i, j))) return false;
    return true;
}

// Takes the right-hand side b in x and returns the solution in it. With D the diagonal matrix of
// scales it solves (D AtA D) y = D b and then sets x = D y. On false x may be left half scaled, so
// callers drop it.
bool IcpSolveNormal(const Matrix& AtA, Matrix& x)
{
    // Each unknown scaled by the root of its diagonal: the scaled system has a unit diagonal
    // whatever the units of rotation and translation, so one relative tolerance tells a singular
    // system (coincident template points, a flat model) from an ill-scaled one.
    const int n = AtA.rows;
    std::vector<float> scale((size_t)n);
    for (int i = 0; i < n; i++) {
        const float d = AtA(i, i);
        // Written as !(d > 0) so that a NaN is refused as well as zero; an empty inlier list,
        // whose matrix is all zeros, ends here.
        if (!(d > 0.0f) || !std::isfinite(d)) return false;
        scale[i] = 1.0f / std::sqrt(d);
    }
    Matrix S(n, n);
    for (int i = 0; i < n; i++) {
        // Diagonals of 4 and 0.01 give scales 0.5 and 10: both become 1, and an element of 0.1
        // between them becomes 0.5.
        for (int j = 0; j < n; j++) S(i, j) = AtA(i, j) * scale[i] * scale[j];
        x(i, 0) *= scale[i];
    }
    if (!x.solve(S, 1e-5f)) return false;
    for (int i = 0; i < n; i++) x(i, 0) *= scale[i];
    return IcpFinite(x);
}

float IcpApplyIncrement(const Matrix& Rd, const Matrix& td, Matrix& R, Matrix& t)
{
    if (!IcpFinite(Rd) || !IcpFinite(td)) return 0.0f;  // nothing sensible to apply
    R = Rd * R;
    t = Rd * t + td;
    float a = (Rd - Matrix::eye(Rd.rows)).l2norm(), b = td.l2norm();
    // The larger part counts, so the loop goes on while either rotation or translation still
    // moves. The translation is in model units, so stopDelta has to suit the scale of the cloud.
    return a > b ? a : b;
}

// One linearised least-squares step. Each pair gives one row for the small rotation r and the
// shift s: (q x n) . r + n . s = (m - q) . n. stride is the floats from one template record to the
// next, of which the first dim are read here.
float IcpPlaneStep(Icp& icp, const float* normals, const float* T, int stride, int dim, Matrix& R,
                   Matrix& t)
{
    if (!normals) return 0.0f;
    const int n = icp.inlierCount, u = dim == 3 ? 6 : 3;
    Matrix AtA(u, u), Atb(u, 1);
    float q[3], row[6];
    for (int k = 0; k < n; k++) {
        const float* x = T + (size_t)icp.inlierIndices[k] * stride;
        for (int j = 0; j < dim; j++) {
            float s = 0.0f;
            for (int c = 0; c < dim; c++) s += R(j, c) * x[c];
            q[j] = s + t(j, 0);
        }
        int mi;
        float d2;
        if (!IcpNearest(icp, q, mi, d2)) return 0.0f;
        const float* m = icp.modelPoints.data + 3 * (size_t)mi;
        const float* nm = normals + (size_t)mi * dim;
        float b = 0.0f;
        if (dim == 3) {
            // For q = (1, 0, 0), n = (0, 1, 0) and m = (1, 0.1, 0) the row is (0, 0, 1, 0, 1, 0)
            // with b = 0.1: a turn of 0.1 about z or a shift of 0.1 along y would satisfy it, and
            // it takes other pairs to tell them apart.
            row[0] = q[1] * nm[2] - q[2] * nm[1];
            row[1] = q[2] * nm[0] - q[0] * nm[2];
            row[2] = q[0] * nm[1] - q[1] * nm[0];
            row[3] = nm[0];
            row[4] = nm[1];
            row[5] = nm[2];
            b = (m[0] - q[0]) * nm[0] + (m[1] - q[1]) * nm[1] + (m[2] - q[2]) * nm[2];
        } else {
            row[0] = q[0] * nm[1] - q[1] * nm[0];
            row[1] = nm[0];
            row[2] = nm[1];
            b = (m[0] - q[0]) * nm[0] + (m[1] - q[1]) * nm[1];
        }
        for (int a = 0; a < u; a++) {
            Atb(a, 0) += row[a] * b;
            for (int c = 0; c < u; c++) AtA(a, c) += row[a] * row[c];
        }
    }
    Matrix x = Atb;
    if (!IcpSolveNormal(AtA, x)) return 0.0f;
    Matrix Rd(dim, dim), td(dim, 1);
    if (dim == 3) {
        const float a = x(0, 0), bb = x(1, 0), c = x(2, 0);
        const float rows[9] = {1, -c, bb, c, 1, -a, -bb, a, 1};
        Rd = Matrix(3, 3, rows);
        for (int j = 0; j < 3; j++) td(j, 0) = x(3 + j, 0);
    } else {
        const float a = x(0, 0);
        const float rows[4] = {1, -a, a, 1};
        Rd = Matrix(2, 2, rows);
        td(0, 0) = x(1, 0);
        td(1, 0) = x(2, 0);
    }
    Matrix U, W, V;
    Rd.svd(U, W, V);
    Rd = U * ~V;
    return IcpApplyIncrement(Rd, td, R, t);
}

// Judges a point by its distance to the tangent plane at its nearest model point, so one that lies
// far along that plane still counts. indist is compared with the plain distance here, not the
// squared one.
void IcpPlaneInliers(Icp& icp, const float* normals, const float* T, int N, int stride, int dim,
                     const Matrix& R, const Matrix& t, float indist)
{
    icp.inlierCount = 0;
    if (!normals || !icp.inlierIndices) return;
    float q[3];
    for (int i = 0; i < N; i++) {
        const float* x = T + (size_t)i * stride;
        for (int j = 0; j < dim; j++) {
            float s = 0.0f;
            for (int c = 0; c < dim; c++) s += R(j, c) * x[c];
            q[j] = s + t(j, 0);
        }
        int mi;
        float d2;
        if (!IcpNearest(icp, q, mi, d2)) return;
        const float* m = icp.modelPoints.data + 3 * (size_t)mi;
        const float* nm = normals + (size_t)mi * dim;
        float d = 0.0f;
        for (int j = 0; j < dim; j++) d += (q[j] - m[j]) * nm[j];
        if (std::fabs(d) < indist) icp.inlierIndices[icp.inlierCount++] = i;
    }
}

float IcpPlaneResidual(Icp& icp, const float* normals, const float* T, int stride, int dim,
                       const Matrix& R, const Matrix& t)
{
    if (icp.inlierCount == 0 || !normals) return 0.0f;
    float sum = 0.0f, q[3];
    for (int k = 0; k < icp.inlierCount; k++) {
        const float* x = T + (size_t)icp.inlierIndices[k] * stride;
        for (int j = 0; j < dim; j++) {
            float s = 0.0f;
            for (int c = 0; c < dim; c++) s += R(j, c) * x[c];
            q[j] = s + t(j, 0);
        }
        int mi;
        float d2;
        if (!IcpNearest(icp, q, mi, d2)) return 0.0f;
        const float* m = icp.modelPoints.data + 3 * (size_t)mi;
        const float* nm = normals + (size_t)mi * dim;
        float d = 0.0f;
        for (int j = 0; j < dim; j++) d += (m[j] - q[j]) * nm[j];
        sum += std::fabs(d);
    }
    return sum / (float)icp.inlierCount;
}

// The array is returned, not stored in a fitter: the caller assigns it to normals, which the
// fitter's destructor frees, or frees it itself.
float* IcpComputeNormals(const Icp& icp, int k, int dim)
{
    if (!icp.modelTree) return nullptr;
    const int count = icp.modelPoints.count;
    float* normals = (float*)std::calloc((size_t)count * dim, sizeof(float));
    if (k < 1) return normals;
    KDTreeResultVector res(k);
    for (int i = 0; i < count; i++) {
        icp.modelTree->n_nearest_around_point(i, 0, k, res);
        IcpComputeNormal(icp, res, normals + (size_t)i * dim, dim);
    }
    return normals;
}

void IcpComputeNormal(const Icp& icp, const KDTreeResultVector& neighbours, float* out, int dim)
{
    const int L = neighbours.len;
    if (L < 1) return;
    float mu[3] = {0, 0, 0};
    for (int j = 0; j < L; j++) {
        const float* p = icp.modelPoints.data + 3 * (size_t)neighbours.items[j].idx;
        for (int c = 0; c < dim; c++) mu[c] += p[c];
    }
    for (int c = 0; c < dim; c++) mu[c] /= (float)L;
    Matrix C(dim, dim);
    for (int j = 0; j < L; j++) {
        const float* p = icp.modelPoints.data + 3 * (size_t)neighbours.items[j].idx;
        for (int a = 0; a < dim; a++)
            for (int b = 0; b < dim; b++) C(a, b) += (p[a] - mu[a]) * (p[b] - mu[b]);
    }
    Matrix U, W, V;
    C.svd(U, W, V);
    // The last column of U is the direction of least spread, which needs svd to order the singular
    // values from large to small. Neighbours in the plane z = 0 give (0, 0, 1) or (0, 0, -1);
    // IcpPlaneStep accepts either, since row and b change sign together.
    for (int c = 0; c < dim; c++) out[c] = U(c, dim - 1);
}

bool IcpNearest(const Icp& icp, const float* q, int& index, float& dist2)
{
    // One answer: a result vector over a stack entry rather than one allocation per query.
    kdtree::KDTreeResult item;
    KDTreeResultVector res(&item, 1);
    icp.modelTree->n_nearest(q, 1, res);
    if (res.len == 0) return false;
    index = item.idx;
    dist2 = item.dist2;
    return true;
}

// ---------------------------------------------------------------- point-to-point

float IcpPointToPoint::fitStep(const float* T, int, Matrix& R, Matrix& t)
{
    const int n = inlierCount, d = pointDimension;
    if (n == 0) return 0.0f;
    std::vector<float> Pm((size_t)n * d), Pt((size_t)n * d);
    float sumM[3] = {0, 0, 0}, sumT[3] = {0, 0, 0}, q[3];
    for (int k = 0; k < n; k++) {
        transform(T + (size_t)inlierIndices[k] * d, R, t, q);
        int mi;
        float d2;
        if (!nearest(q, mi, d2)) return 0.0f;
        const float* m = modelPoint(mi);
        for (int c = 0; c < d; c++) {
            Pm[(size_t)k * d + c] = m[c];
            Pt[(size_t)k * d + c] = q[c];
            sumM[c] += m[c];
            sumT[c] += q[c];
        }
    }
    float muM[3], muT[3];
    for (int c = 0; c < d; c++) {
        muM[c] = sumM[c] / (float)n;
        muT[c] = sumT[c] / (float)n;
    }
    // H = (Pt - 1 muT)' (Pm - 1 muM), each element summed over the points in list order.
    Matrix H(d, d);
    for (int k = 0; k < n; k++)
        for (int a = 0; a < d; a++) {
            const float ta = Pt[(size_t)k * d + a] - muT[a];
            for (int b = 0; b < d; b++) H(a, b) += ta * (Pm[(size_t)k * d + b] - muM[b]);
        }
    Matrix U, W, V;
    H.svd(U, W, V);
    // With H built template by model, V U' is the orthogonal matrix that best turns the centred
    // template points onto their partners; U V' would turn them back.
    Matrix Rd = V * ~U;
    float det = Rd.det();
    // The negated test also catches a NaN determinant, which then passes through B into Rd and
    // makes IcpApplyIncrement refuse the step.
    if (!(det >= 0.0f)) {
        // A reflection: turn the axis of least spread over so that R stays a rotation.
        Matrix B = Matrix::eye(d);
        B(d - 1, d - 1) = det < 0.0f ? -1.0f : det;
        Rd = V * B * ~U;
    }
    Matrix mm(d, 1, muM), mt(d, 1, muT);
    Matrix td = mm - Rd * mt;
    return IcpApplyIncrement(Rd, td, R, t);
}

void IcpPointToPoint::getInliers(const float* T, int N, const Matrix& R, const Matrix& t, float indist)
{
    inlierCount = 0;
    if (!inlierIndices) return;
    float q[3];
    for (int i = 0; i < N; i++) {
        transform(T + (size_t)i * pointDimension, R, t, q);
        int mi;
        float d2;
        if (!nearest(q, mi, d2)) return;
        // indist is compared with the squared distance here: 0.25 admits points nearer than 0.5.
        if (indist > d2) inlierIndices[inlierCount++] = i;
    }
}

// This fitter measures no residual, so a 0 from fit says nothing about the quality of the result;
// failure and lastPairs tell more.
float IcpPointToPoint::getResidual(const float*, int, const Matrix&, const Matrix&) { return 0.0f; }

// ---------------------------------------------------------------- point-to-plane

IcpPointToPlane::~IcpPointToPlane() { std::free(normals); }

// normals has to be set before fit: while it is null the first step returns 0 and the pose stays
// as given.
float IcpPointToPlane::fitStep(const float* T, int, Matrix& R, Matrix& t)
{
    return IcpPlaneStep(*this, normals, T, pointDimension, pointDimension, R, t);
}

void IcpPointToPlane::getInliers(const float* T, int N, const Matrix& R, const Matrix& t, float indist)
{
    IcpPlaneInliers(*this, normals, T, N, pointDimension, pointDimension, R, t, indist);
}

float IcpPointToPlane::getResidual(const float* T, int, const Matrix& R, const Matrix& t)
{
    return IcpPlaneResidual(*this, normals, T, pointDimension, pointDimension, R, t);
}

float* IcpPointToPlane::computeNormals(int k, float) { return IcpComputeNormals(*this, k, pointDimension); }

void IcpPointToPlane::computeNormal(const KDTreeResultVector& neighbours, float* out, float) const
{
    IcpComputeNormal(*this, neighbours, out, pointDimension);
}

void IcpPointToPlane::GetPointsClose(int i, int* idxOut, float* distOut, int k) const
{
    if (k < 1) return;
    KDTreeResultVector res(k);
    if (modelTree) modelTree->n_nearest_around_point(i, 0, k, res);
    // All k entries are written, so both arrays need room for k even when the model has fewer
    // points.
    for (int j = 0; j < k; j++) {
        idxOut[j] = j < res.len ? res.items[j].idx : -1;
        distOut[j] = j < res.len ? res.items[j].dist2 : 0.0f;
    }
}
