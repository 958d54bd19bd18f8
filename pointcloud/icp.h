// Iterative-closest-point fitters. A fitter is built on the model points (the cloud that stays,
// copied into `modelPoints` with a k-d tree over them) and fits template points onto them:
// R (dim x dim) and t (dim x 1), both `Matrix`, carry a template point x to q = R x + t. Each
// step computes an increment (R', t') from the points in `inlierIndices` and applies it after
// the current transform (R <- R' R, t <- R' t + t'); it returns the change
// max(|R' - I|, |t'|), 0 when it has no solution, and `fit` stops once the change is not above
// `stopDelta`.
//
// Point arrays are packed floats, `pointDimension` per point (9 per template point for the
// colour fitter). A fitter lives for one fit and is used by one thread; fitters on different
// data run in different threads at once.
#pragma once

#include "pointcloud/kdtree.h"
#include "pointcloud/matrix.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Icp {
public:
    int32_t* inlierIndices = nullptr;  // template points of the current step; only during fit
    int32_t inlierCount = 0;
    int32_t iterationCap = 200;        // callers may lower it before fit
    kdtree::KDTree* modelTree = nullptr;  // owned; null when construction refused the input
    kdtree::KDTreeArray modelPoints = {nullptr, 0, 2};  // 3 floats per point, the third 0 in 2-D
    int32_t pointDimension = 3;
    float stopDelta = 0.0001f;
    float inlierFraction = 1.0f;  // inlierCount / template count after each selection of fit
    // Outlier rejection of fit without indist: above 0, each step leaves out the template points
    // whose nearest model point is farther than trimFactor times the median of those distances.
    // Only for fitters whose template points are pointDimension floats (not the colour fitter).
    float trimFactor = 0.0f;
    // Outlier rejection for clouds that share only a part of their surfaces (without indist and
    // trimFactor): true makes each step keep the share x (0.1 to 1) of the template points
    // nearest the model that makes the rms of the pairs kept, over x^1.5, smallest (the trimmed ICP's
    // estimate of the overlap). Every pair of the parts the other cloud lacks pulled the fit off.
    bool trimToOverlap = false;
    int32_t lastPairs = 0;            // template points the last step of fit used
    const char* failure = nullptr;    // why the last fit refused its input; null when it ran

    // Copies the model points and builds the tree when dim is 2 or 3 and count >= 5; otherwise
    // the fitter has no tree and every fit returns 0.
    Icp(const float* model, int count, int dim);
    virtual ~Icp();
    Icp(const Icp&) = delete;
    Icp& operator=(const Icp&) = delete;

    virtual float fitStep(const float* T, int N, Matrix& R, Matrix& t) = 0;
    // Rebuilds inlierIndices (inlierCount from 0) with the points within indist of the model.
    virtual void getInliers(const float* T, int N, const Matrix& R, const Matrix& t, float indist) = 0;
    virtual float getResidual(const float* T, int N, const Matrix& R, const Matrix& t) = 0;

    // The whole fit of N template points; returns the residual, or 0 (R and t untouched) when
    // N < 5, there is no tree or a template coordinate is not a finite number (`failure` says
    // which). indist > 0: inliers within a distance that shrinks by 10 % a step down to 0.05;
    // otherwise every point takes part in every step, or the points trimFactor keeps. A step
    // whose system is singular (coincident template points, a flat model) leaves R and t as
    // they are.
    float fit(const float* T, int N, Matrix& R, Matrix& t, float indist);
    // The iteration loop alone, on an inlierIndices array the caller provides (room for N).
    // Does nothing without a tree or without that array.
    void fitIterate(const float* T, int N, Matrix& R, Matrix& t, float indist);

protected:
    // The inliers of one step by trimFactor (see above).
    void trimInliers(const float* T, int N, const Matrix& R, const Matrix& t);
    // The nearest model point of the dim floats at q: its index and squared distance; false when
    // the tree has no point.
    bool nearest(const float* q, int& index, float& dist2) const;
    const float* modelPoint(int i) const { return modelPoints.data + 3 * (size_t)i; }
    // q = R x + t for one template point x (pointDimension floats).
    void transform(const float* x, const Matrix& R, const Matrix& t, float* q) const;
};

// Closed-form rigid step (SVD of the cross-covariance), with a guard against reflections.
class IcpPointToPoint : public Icp {
public:
    using Icp::Icp;
    float fitStep(const float* T, int N, Matrix& R, Matrix& t) override;
    void getInliers(const float* T, int N, const Matrix& R, const Matrix& t, float indist) override;
    float getResidual(const float* T, int N, const Matrix& R, const Matrix& t) override;  // 0
};

// Linearised step minimising the distances to the model's tangent planes.
class IcpPointToPlane : public Icp {
public:
    float* normals = nullptr;  // pointDimension floats per model point (malloc, owned)

    using Icp::Icp;
    ~IcpPointToPlane() override;
    float fitStep(const float* T, int N, Matrix& R, Matrix& t) override;
    void getInliers(const float* T, int N, const Matrix& R, const Matrix& t, float indist) override;
    float getResidual(const float* T, int N, const Matrix& R, const Matrix& t) override;

    // A new array (malloc) of one unit normal per model point from its k nearest model points
    // (the point among them); null without a tree. f is not used.
    float* computeNormals(int k, float f);
    void computeNormal(const kdtree::KDTreeResultVector& neighbours, float* out, float f) const;
    // The k nearest model points around model point i: indices and squared distances. Entries
    // past the points found get index -1.
    void GetPointsClose(int i, int* idxOut, float* distOut, int k) const;
};

// A translation alone (R stays as given), optionally kept off a direction (mode 2) or within
// the cone of cosine 0.88 around a line (mode 1). Steps work in 3-D only.
class IcpPointTranslate : public Icp {
public:
    int32_t constraintMode = 0;  // 0 none, 1 preferred direction, 2 avoided direction
    float constraintDir[3] = {0.0f, 0.0f, 0.0f};

    using Icp::Icp;
    // A zero (or not finite) direction sets no constraint.
    void setupGlobalDir(float x, float y, float z);
    void setupAvoidDir(float x, float y, float z);
    float fitStep(const float* T, int N, Matrix& R, Matrix& t) override;
    void getInliers(const float* T, int N, const Matrix& R, const Matrix& t, float indist) override;
    // Mean squared nearest-model-point distance of the inliers.
    float getResidual(const float* T, int N, const Matrix& R, const Matrix& t) override;

private:
    // The nearest model point (index, squared distance; index -1 when none) of each inlier,
    // moved by t (by R too when `rotated`), found over the processors: the sums are then made in
    // the inliers' order, so the fit is the same on any number of them.
    std::vector<int32_t> nearestIndex;
    std::vector<float> nearestDist2;
    bool nearestOfInliers(const float* T, const Matrix& R, const Matrix& t, bool rotated);
};

// The 3-D point-to-plane fitter under another name, with normals of its own.
class IcpPointTranslatePlane : public Icp {
public:
    float* normals = nullptr;  // 3 floats per model point (malloc, owned)

    using Icp::Icp;
    ~IcpPointTranslatePlane() override;
    float fitStep(const float* T, int N, Matrix& R, Matrix& t) override;
    void getInliers(const float* T, int N, const Matrix& R, const Matrix& t, float indist) override;
    float getResidual(const float* T, int N, const Matrix& R, const Matrix& t) override;
    float* computeNormals(int k, float f);
    void computeNormal(const kdtree::KDTreeResultVector& neighbours, float* out, float f) const;
};

// Point-to-plane with a colour term: template points are 9 floats (position, normal, colour);
// a per-point colour gradient from the model's colours pulls matching colours together.
class IcpPointTransformationRGB : public Icp {
public:
    float* modelColours = nullptr;  // 3 channels per model point (malloc, owned)
    float* normals = nullptr;       // 3 floats per model point (malloc, owned)
    bool translationOnly = false;
    float* gradients = nullptr;     // 3 floats per template point, kept across the steps of a fit
    int32_t gradientCount = 0;      // template points gradients has room for

    using Icp::Icp;
    ~IcpPointTransformationRGB() override;
    // Unit colour gradient of every template point (0 where the neighbourhood's luminance is
    // uniform or the system has no solution).
    void precalc(float* grad, const float* T, int N, const Matrix& R, const Matrix& t);
    float fitStep(const float* T, int N, Matrix& R, Matrix& t) override;
    void getInliers(const float* T, int N, const Matrix& R, const Matrix& t, float indist) override;
    // Mean point-to-plane distance of the inliers.
    float getResidual(const float* T, int N, const Matrix& R, const Matrix& t) override;
    // A new array of 3 floats per model point (zeros, left for the caller to fill, when k < 0);
    // null without a tree.
    float* computeNormals(int k, float f);
    void computeNormal(const kdtree::KDTreeResultVector& neighbours, float* out, float f) const;
};

// Luminance of the colour fits.
inline float IcpLuminance(const float* c) { return 0.3f * c[0] + 0.6f * c[1] + 0.1f * c[2]; }
