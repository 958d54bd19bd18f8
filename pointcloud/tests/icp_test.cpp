/*
 * Checks the ICP fitters on clouds whose right answer is known beforehand: a moved copy of a model
 * is fitted back and the pose compared with the inverse motion. A fit takes the template as flat
 * floats and updates the caller's R and t in place, starting from the values they hold. A spy
 * subclass replaces selection, step and residual, so the loop's own rules can be tested without
 * geometry. Tests that call fitStep, getInliers or fitIterate directly must first lend the fitter
 * an index list, and they take it back before the fitter is destroyed.
 */
#include "pointcloud/icp.h"
#include "pointcloud/icpfit.h"

#include "cloud_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// A fitter that records what the loop asks of it.
class SpyIcp : public Icp {
public:
    std::vector<float> distances;
    // The value of inlierCount as each step finds it, which shows how many points selection handed
    // over.
    std::vector<int> counts;
    // The default lies above the default stopDelta of 0.0001, so a spy runs until iterationCap
    // unless a test lowers this.
    float stepResult = 1.0f;
    int steps = 0;
    using Icp::Icp;
    // Leaves R and t alone, so the pose never moves and only stepResult decides whether the loop
    // goes on.
    float fitStep(const float*, int, Matrix&, Matrix&) override
    {
        steps++;
        counts.push_back(inlierCount);
        return stepResult;
    }
    // Ignores geometry and keeps the even indices: N = 10 gives 0, 2, 4, 6, 8, an inlier fraction
    // of 0.5. The list must already have room for them.
    void getInliers(const float*, int N, const Matrix&, const Matrix&, float indist) override
    {
        distances.push_back(indist);
        inlierCount = 0;
        for (int i = 0; i < N; i += 2) inlierIndices[inlierCount++] = i;
    }
    // A fixed 7 lets a test tell a fit that ran to its end from a refused one, which returns 0.
    float getResidual(const float*, int, const Matrix&, const Matrix&) override { return 7.0f; }
};

// A rigid motion applied as R p + t to each model point.
struct Motion {
    Matrix R;
    float t[3];
};

// Keeps the motion away from zero: the angle is 0.3 to 1 times maxDegrees, so 10 gives 3 to 10
// degrees, and the shift is scaled with the cloud's size.
Motion randomMotion(std::mt19937& rng, float size, float maxDegrees, float maxShift)
{
    std::uniform_real_distribution<float> u(-1, 1), a(0.3f, 1.0f);
    // Dividing by 57.2957795 turns degrees into radians, so 10 degrees become about 0.1745.
    Motion m{RotationAxisAngle(u(rng), u(rng), u(rng) + 0.01f, a(rng) * maxDegrees / 57.2957795f), {}};
    float d[3] = {u(rng), u(rng), u(rng)};
    float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The factor a(rng) is drawn anew for each coordinate, so the shift does not point exactly
    // along d. As d / l has length 1, the shift's length still lies between 0.3 and 1 times
    // maxShift * size.
    for (int j = 0; j < 3; j++) m.t[j] = d[j] / l * maxShift * size * a(rng);
    return m;
}

// Takes the points by value, so the caller's cloud stays exact while the copy gets independent
// noise on every coordinate.
std::vector<float> addNoise(std::vector<float> p, float sigma, std::mt19937& rng)
{
    std::normal_distribution<float> g(0, sigma);
    for (float& v : p) v += g(rng);
    return p;
}

// Fits template (the model moved by m, with noise) onto the model; the fitter must find the
// inverse motion: R ~ m.R', t ~ -m.R' m.t.
template <class Fitter>
void expectRecovers(const std::vector<float>& model, const Motion& m, std::mt19937& rng, const char* what)
{
    const float size = CloudSize(model);
    std::vector<float> tmpl = addNoise(MovePoints(model, m.R, m.t), 0.001f * size, rng);
    Fitter icp(model.data(), (int)model.size() / 3, 3);
    // The point-to-plane fitter measures along model normals, so they have to be in place before
    // fit is called.
    if constexpr (std::is_same_v<Fitter, IcpPointToPlane>) icp.normals = icp.computeNormals(10, 5.0f);
    Matrix R = Matrix::eye(3), t(3, 1);
    // A negative distance switches inlier selection off, so every template point takes part in
    // every step.
    icp.fit(tmpl.data(), (int)tmpl.size() / 3, R, t, -1.0f);
    // For a rotation the transpose is the inverse. From q = R p + t follows p = R' q - R' t, which
    // gives the two expected values.
    Matrix Rinv = ~m.R;
    Matrix tv(3, 1, m.t);
    Matrix tinv = -(Rinv * tv);
    EXPECT_LT(RotationDistanceDegrees(R, Rinv), 0.5f) << what;
    // The limits scale with the cloud: noise of 0.1 percent of its size against an allowed shift
    // error of 0.5 percent.
    EXPECT_LT((t - tinv).l2norm(), 0.005f * size) << what;
    EXPECT_NEAR(R.det(), 1.0f, 1e-4f) << what;
}

}  // namespace

// Five points are the least that either side of a fit may have. With four, the constructor builds
// no tree and copies no points, and fit returns 0 without writing to the pose.
TEST(Icp, ConstructionAndRefusals)
{
    std::vector<float> p = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    IcpPointToPoint four(p.data(), 4, 3);
    EXPECT_EQ(four.modelTree, nullptr);
    EXPECT_EQ(four.modelPoints.data, nullptr);
    EXPECT_EQ(four.modelPoints.dim, 2);
    Matrix R = Matrix::eye(3), t(3, 1);
    // A marker value: had a refused fit written to t, the 5 would be gone.
    t(0, 0) = 5;
    EXPECT_EQ(four.fit(p.data(), 5, R, t, -1), 0.0f);
    EXPECT_EQ(t(0, 0), 5.0f);
    EXPECT_EQ(four.inlierIndices, nullptr);
    IcpPointToPoint five(p.data(), 5, 3);
    EXPECT_NE(five.modelTree, nullptr);
    EXPECT_EQ(five.iterationCap, 200);
    EXPECT_EQ(five.stopDelta, 0.0001f);
    // Fewer than 5 template points: refused, nothing touched.
    EXPECT_EQ(five.fit(p.data(), 4, R, t, -1), 0.0f);
    EXPECT_EQ(t(0, 0), 5.0f);
    // Five points of 4 floats would be 20 floats while p holds 15, so the dimension must be
    // refused before any point is read.
    IcpPointToPoint badDim(p.data(), 5, 4);
    EXPECT_EQ(badDim.modelTree, nullptr);

    // Planar input keeps a zero third float and searches two coordinates.
    std::vector<float> q2 = {0, 0, 1, 0, 0, 1, 1, 1, 2, 2};
    IcpPointToPoint flat(q2.data(), 5, 2);
    ASSERT_NE(flat.modelTree, nullptr);
    EXPECT_EQ(flat.modelTree->dim, 2);
    // Points are stored three floats apart even when only two are searched, so the fifth point (2,
    // 2) starts at index 12.
    for (int i = 0; i < 5; i++) EXPECT_EQ(flat.modelPoints.data[3 * i + 2], 0.0f);
    EXPECT_EQ(flat.modelPoints.data[3 * 4], 2.0f);
}

// Pins the loop's contract through the spy: how the distance shrinks, when the loop stops, and
// what the fitter holds after a fit.
TEST(Icp, IterationLoop)
{
    std::vector<float> p(30);
    for (int i = 0; i < 30; i++) p[i] = (float)(i * 7 % 11);
    Matrix R = Matrix::eye(3), t(3, 1);
    {
        // Distance 1 and 30 steps: 0.9, 0.81, ... and 0.05 from the step where 0.9^k < 0.05.
        SpyIcp spy(p.data(), 10, 3);
        spy.iterationCap = 30;
        EXPECT_EQ(spy.fit(p.data(), 10, R, t, 1.0f), 7.0f);
        // There is one selection more than there are steps, and the first uses the caller's
        // distance unchanged.
        ASSERT_EQ(spy.distances.size(), 31u);
        EXPECT_EQ(spy.distances[0], 1.0f);
        float d = 1.0f;
        for (int k = 1; k <= 30; k++) {
            // The comparison below is exact, so the product is formed in double and rounded to
            // float at each step; plain float arithmetic could differ in the last bit. The floor
            // takes over at k = 29, where 0.9^28 is about 0.052 and 0.9^29 about 0.047.
            d = (float)((double)d * 0.9);
            if (d < 0.05f) d = 0.05f;
            EXPECT_EQ(spy.distances[k], d) << k;
        }
        EXPECT_EQ(spy.distances[30], 0.05f);
        EXPECT_EQ(spy.inlierFraction, 0.5f);
        // The index list lasts only as long as the fit: afterwards the pointer is null and the
        // count 0, while inlierFraction keeps its result.
        EXPECT_EQ(spy.inlierIndices, nullptr);
        EXPECT_EQ(spy.inlierCount, 0);
    }
    {
        // A first step at the stop threshold ends the loop; all points take part.
        SpyIcp spy(p.data(), 10, 3);
        // Exactly the default stopDelta, so this also shows that equality is enough to stop.
        spy.stepResult = 0.0001f;
        spy.fit(p.data(), 10, R, t, -1.0f);
        EXPECT_EQ(spy.steps, 1);
        EXPECT_EQ(spy.counts[0], 10);
        EXPECT_EQ(spy.inlierFraction, 1.0f);
        EXPECT_TRUE(spy.distances.empty());
        // No step at all with a cap of 0.
        SpyIcp none(p.data(), 10, 3);
        none.iterationCap = 0;
        // The residual is still computed when no step has run.
        EXPECT_EQ(none.fit(p.data(), 10, R, t, -1.0f), 7.0f);
        EXPECT_EQ(none.steps, 0);
    }
    {
        // fitIterate needs the caller's list.
        SpyIcp spy(p.data(), 10, 3);
        // Unlike fit, fitIterate makes no list of its own; with a null one it takes no step.
        spy.fitIterate(p.data(), 10, R, t, -1.0f);
        EXPECT_EQ(spy.steps, 0);
        std::vector<int32_t> list(10);
        spy.inlierIndices = list.data();
        spy.iterationCap = 3;
        spy.fitIterate(p.data(), 10, R, t, -1.0f);
        EXPECT_EQ(spy.steps, 3);
        EXPECT_EQ(spy.inlierCount, 10);
        // The vector is destroyed before the spy, being declared later, so the fitter must let go
        // of its storage first.
        spy.inlierIndices = nullptr;
    }
}

// Turns of 3 to 10 degrees and shifts up to 5 percent of the cloud's size are small enough to
// start from the identity pose.
TEST(Icp, RigidFittersRecoverKnownMotions)
{
    SKIP_HEAVY_UNDER_TSAN();
    std::mt19937 rng(11);
    const int cases = 12 / FIXTURE_SCALE;
    for (int c = 0; c < cases; c++) {
        std::vector<float> model = AsymmetricCloud(3000, rng);
        Motion m = randomMotion(rng, CloudSize(model), 10.0f, 0.05f);
        expectRecovers<IcpPointToPoint>(model, m, rng, "point-to-point");
        // Both fitters get the same model and motion, but the generator has moved on, so the noise
        // differs.
        expectRecovers<IcpPointToPlane>(model, m, rng, "point-to-plane");
    }
}

// The same recovery check on scanned shapes. The normals read from the files are not passed on;
// the point-to-plane fitter computes its own.
TEST(Icp, RigidFittersRecoverMotionsOfRealClouds)
{
    SKIP_HEAVY_UNDER_TSAN();
    std::mt19937 rng(5);
    for (const char* name : {"kitten.xyz", "fin90_with_PCA_normals.xyz"}) {
        std::vector<float> model, normals;
        ASSERT_TRUE(LoadCgalCloud(name, model, normals)) << name;
        for (int c = 0; c < 3; c++) {
            Motion m = randomMotion(rng, CloudSize(model), 10.0f, 0.05f);
            expectRecovers<IcpPointToPoint>(model, m, rng, name);
            expectRecovers<IcpPointToPlane>(model, m, rng, name);
        }
    }
}

// Negating x makes a copy that no rotation can undo; the best orthogonal match may be a reflection
// with determinant -1. The fit need not be close here, but its R must stay a proper rotation.
TEST(Icp, MirroredTemplateKeepsARotation)
{
    SKIP_HEAVY_UNDER_TSAN();
    std::mt19937 rng(3);
    std::vector<float> model = AsymmetricCloud(2000, rng);
    std::vector<float> mirrored = model;
    for (size_t i = 0; i < mirrored.size(); i += 3) mirrored[i] = -mirrored[i];
    IcpPointToPoint icp(model.data(), 2000, 3);
    Matrix R = Matrix::eye(3), t(3, 1);
    icp.fit(mirrored.data(), 2000, R, t, -1.0f);
    EXPECT_NEAR(R.det(), 1.0f, 1e-4f);
    for (int i = 0; i < 3; i++) {
        float n = 0;
        // Rows of length 1 together with a determinant of 1 also force the rows to be at right
        // angles, so these checks cover the whole of R.
        for (int j = 0; j < 3; j++) n += R(i, j) * R(i, j);
        EXPECT_NEAR(n, 1.0f, 1e-4f);
    }
}

TEST(Icp, PointToPlaneDetails)
{
    // Normals of a flat patch are the plane's; a template on the tangent planes does not move,
    // and a flat model leaves the in-plane directions singular.
    std::vector<float> plane;
    // A 20 by 20 grid in z = 0 with a spacing of 0.1, where the rows are shifted in y by 0, 0.013
    // or 0.026 so that the pattern is less regular.
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++) plane.insert(plane.end(), {(float)i * 0.1f, (float)j * 0.1f + 0.013f * (float)(i % 3), 0});
    IcpPointToPlane icp(plane.data(), 400, 3);
    icp.normals = icp.computeNormals(10, 5.0f);
    for (int i = 0; i < 400; i++) {
        // The sign of a computed normal is free, hence the absolute value.
        EXPECT_NEAR(std::fabs(icp.normals[3 * i + 2]), 1.0f, 1e-5f);
        EXPECT_NEAR(icp.normals[3 * i], 0.0f, 1e-5f);
    }
    std::vector<int32_t> list(400);
    // Lists every point by hand, because fitStep is called here without the loop that would fill
    // the list.
    for (int i = 0; i < 400; i++) list[i] = i;
    icp.inlierIndices = list.data();
    icp.inlierCount = 400;
    Matrix R = Matrix::eye(3), t(3, 1);
    // With all normals along z, shifts in x and y and a turn about z change no plane distance. The
    // system for six unknowns then has rank 3, and the step must return 0 and leave t as it was.
    EXPECT_EQ(icp.fitStep(plane.data(), 400, R, t), 0.0f);  // singular in-plane directions
    EXPECT_EQ(t.l2norm(), 0.0f);
    EXPECT_EQ(icp.getResidual(plane.data(), 400, R, t), 0.0f);
    // Inliers by plane distance: points lifted by 0.5 and 1.5 around distance 1.
    std::vector<float> lifted = plane;
    for (int i = 0; i < 400; i++) lifted[3 * i + 2] = i % 2 ? 0.5f : 1.5f;
    // Overwrites both the list and the count set above. Only the odd points, at 0.5 from the
    // plane, are within 1.
    icp.getInliers(lifted.data(), 400, R, t, 1.0f);
    EXPECT_EQ(icp.inlierCount, 200);
    for (int k = 0; k < icp.inlierCount; k++) EXPECT_EQ(icp.inlierIndices[k] % 2, 1);
    icp.inlierIndices = nullptr;

    // Point-to-point inliers compare the squared distance with the threshold as given.
    IcpPointToPoint pp(plane.data(), 400, 3);
    pp.inlierIndices = list.data();
    // The lift is at right angles to the patch, so each point's nearest model point is the one it
    // came from and the distance is the lift itself.
    for (int i = 0; i < 400; i++) lifted[3 * i + 2] = i % 2 ? 0.9f : 1.1f;  // squared 0.81, 1.21
    pp.getInliers(lifted.data(), 400, R, t, 1.0f);
    EXPECT_EQ(pp.inlierCount, 200);
    pp.inlierIndices = nullptr;

    // Neighbourhoods around a model point, nearest first after sorting.
    int idx[32];
    float d2[32];
    icp.GetPointsClose(0, idx, d2, 4);
    for (int j = 0; j < 4; j++) EXPECT_GE(idx[j], 0);
}

// A template whose points coincide gives a singular system: the point-to-plane fit leaves the
// pose as it is (it used to move it by some 1e11); a coordinate that is not a number fails the
// fit with a reason, the pose untouched.
TEST(Icp, SingularAndNonFiniteTemplates)
{
    std::vector<float> model, normals;
    ASSERT_TRUE(LoadCgalCloud("kitten.xyz", model, normals));
    const int nm = (int)model.size() / 3;
    IcpPointToPlane plane(model.data(), nm, 3);
    plane.normals = plane.computeNormals(10, 5.0f);
    for (const float* p : {&model[0], &model[3 * 1000]}) {
        std::vector<float> same;
        // Six copies pass the five-point minimum, so the fit reaches the solver instead of being
        // refused early. The small offset gives it a distance it could try to close.
        for (int i = 0; i < 6; i++) same.insert(same.end(), {p[0] + 0.01f, p[1], p[2] - 0.02f});
        Matrix R = Matrix::eye(3), t(3, 1);
        plane.fit(same.data(), 6, R, t, -1.0f);
        // A singular system is not reported as a failure; only the pose shows that nothing was
        // done.
        EXPECT_EQ(plane.failure, nullptr);
        EXPECT_LT((R - Matrix::eye(3)).l2norm(), 1e-6f);
        EXPECT_LT(t.l2norm(), 1e-6f);
    }
    std::vector<float> bad(model.begin(), model.begin() + 30);
    // Index 7 is the y of the third point, so the check has to look beyond the first point and the
    // first coordinate.
    bad[7] = std::nanf("");
    IcpPointToPoint point(model.data(), nm, 3);
    for (Icp* icp : {(Icp*)&plane, (Icp*)&point}) {
        Matrix R = Matrix::eye(3), t(3, 1);
        // A start value other than zero shows that the failed fit neither moves nor resets the
        // pose.
        t(0, 0) = 2.0f;
        EXPECT_EQ(icp->fit(bad.data(), 10, R, t, -1.0f), 0.0f);
        ASSERT_NE(icp->failure, nullptr);
        EXPECT_STREQ(icp->failure, "a template coordinate is not a finite number");
        EXPECT_EQ(t(0, 0), 2.0f);
        EXPECT_EQ(R(0, 0), 1.0f);
    }
}

// Covers the translation-only fitter: free, kept off one direction, held near a preferred line,
// and in two dimensions.
TEST(Icp, ConstrainedTranslations)
{
    SKIP_HEAVY_UNDER_TSAN();
    std::mt19937 rng(17);
    std::vector<float> model = AsymmetricCloud(2000, rng);

    // Checks the constraint after every step.
    struct Checked : IcpPointTranslate {
        using IcpPointTranslate::IcpPointTranslate;
        std::vector<std::vector<float>> after;
        float fitStep(const float* T, int N, Matrix& R, Matrix& t) override
        {
            float c = IcpPointTranslate::fitStep(T, N, R, t);
            // Recorded after the base step, so a constraint broken in mid-fit is caught even if
            // the last pose obeys it.
            after.push_back({t(0, 0), t(1, 0), t(2, 0)});
            return c;
        }
    };
    const float shift[3] = {0.05f, -0.04f, 0.03f};
    Matrix I = Matrix::eye(3);
    std::vector<float> moved = MovePoints(model, I, shift);
    {
        Checked icp(model.data(), 2000, 3);
        Matrix R = Matrix::eye(3), t(3, 1);
        icp.fit(moved.data(), 2000, R, t, -1.0f);
        for (int j = 0; j < 3; j++) EXPECT_NEAR(t(j, 0), -shift[j], 2e-3f);
        // Exact equality is meant: this fitter must not touch R, not even by rounding.
        EXPECT_EQ((R - I).l2norm(), 0.0f);
    }
    {
        Checked icp(model.data(), 2000, 3);
        // The true shift has -0.04 along y, so the fit is pulled that way at every step, and t
        // must still have exactly 0 there.
        icp.setupAvoidDir(0, 1, 0);
        Matrix R = Matrix::eye(3), t(3, 1);
        icp.fit(moved.data(), 2000, R, t, -1.0f);
        // Without a recorded step the loop below would pass without checking anything.
        ASSERT_FALSE(icp.after.empty());
        for (auto& v : icp.after) EXPECT_EQ(v[1], 0.0f);
    }
    for (float sign : {1.0f, -1.0f}) {
        // Best translation along y, preferred line x: kept length, within the cone of 0.88.
        const float up[3] = {0, 0.1f * sign, 0};
        std::vector<float> lifted = MovePoints(model, I, up);
        Checked icp(model.data(), 2000, 3);
        icp.setupGlobalDir(1, 0, 0);
        Matrix R = Matrix::eye(3), t(3, 1);
        icp.fit(lifted.data(), 2000, R, t, -1.0f);
        for (auto& v : icp.after) {
            float L = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            // A translation of almost no length has no usable direction, and the division would
            // only magnify rounding. The bound of 0.88 is the cosine of about 28 degrees from the
            // x axis.
            if (L > 1e-5f) {
                EXPECT_GE(std::fabs(v[0]) / L, 0.88f - 1e-5f);
            }
        }
    }
    {
        // A best translation along -x is inside the two-sided cone and stays as it is.
        const float back[3] = {0.08f, 0, 0};
        std::vector<float> m2 = MovePoints(model, I, back);
        IcpPointTranslate icp(model.data(), 2000, 3);
        icp.setupGlobalDir(1, 0, 0);
        Matrix R = Matrix::eye(3), t(3, 1);
        icp.fit(m2.data(), 2000, R, t, -1.0f);
        // The preferred direction is +x and the answer lies along -x, so the constraint works on a
        // line rather than on one side of it.
        EXPECT_NEAR(t(0, 0), -0.08f, 2e-3f);
    }
    {
        // A zero direction sets no constraint.
        IcpPointTranslate icp(model.data(), 2000, 3);
        icp.setupGlobalDir(0, 0, 0);
        EXPECT_EQ(icp.constraintMode, 0);
        icp.setupAvoidDir(0, 0, 0);
        EXPECT_EQ(icp.constraintMode, 0);
        icp.setupAvoidDir(0, 2, 0);
        EXPECT_EQ(icp.constraintMode, 2);
        // The direction is stored at unit length: (0, 2, 0) becomes (0, 1, 0).
        EXPECT_EQ(icp.constraintDir[1], 1.0f);
    }
    {
        // In 2-D every step returns 0, while selection works on 2 floats a point.
        std::vector<float> p2;
        for (int i = 0; i < 50; i++) p2.insert(p2.end(), {(float)i, (float)(i * i % 7)});
        IcpPointTranslate icp(p2.data(), 50, 2);
        Matrix R = Matrix::eye(2), t(2, 1);
        std::vector<int32_t> list(50);
        icp.inlierIndices = list.data();
        icp.getInliers(p2.data(), 50, R, t, 0.5f);
        // Template and model are the same points, so every distance is 0 and all 50 are kept.
        // Reading them three floats apart would pair up wrong coordinates.
        EXPECT_EQ(icp.inlierCount, 50);
        EXPECT_EQ(icp.fitStep(p2.data(), 50, R, t), 0.0f);
        icp.inlierIndices = nullptr;
        IcpPointTransformationRGB rgb(p2.data(), 50, 2);
        EXPECT_EQ(rgb.fitStep(p2.data(), 5, R, t), 0.0f);
    }
}

TEST(Icp, ColourFit)
{
    SKIP_HEAVY_UNDER_TSAN();
    // A coloured asymmetric cloud and a moved copy carrying the same colours and normals.
    std::mt19937 rng(29);
    std::vector<float> model = AsymmetricCloud(3000, rng), colours;
    for (size_t i = 0; i < model.size(); i += 3) {
        // Keeps l between 0.1 and 0.9, so all three channels stay inside 0 to 1, while the colour
        // varies with x and z and gives the fit a gradient to follow.
        float l = 0.5f + 0.4f * std::sin(5.0f * model[i]) * std::cos(4.0f * model[i + 2]);
        colours.insert(colours.end(), {l, l * 0.8f, 1.0f - l});
    }
    IcpPointTransformationRGB probe(model.data(), 3000, 3);
    // The caller owns this array and releases it with std::free at the end of the test.
    float* normals = probe.computeNormals(10, 5.0f);
    ASSERT_NE(normals, nullptr);
    // Builds template records of 9 floats: position, normal, colour.
    auto makeTemplate = [&](const Matrix& R, const float* t) {
        std::vector<float> moved = MovePoints(model, R, t), rec;
        for (int i = 0; i < 3000; i++) {
            const float* n = normals + 3 * i;
            float rn[3];
            // Normals are turned with the cloud but not shifted, as they are directions.
            for (int j = 0; j < 3; j++) rn[j] = R(j, 0) * n[0] + R(j, 1) * n[1] + R(j, 2) * n[2];
            rec.insert(rec.end(), {moved[3 * i], moved[3 * i + 1], moved[3 * i + 2], rn[0], rn[1], rn[2],
                                   colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]});
        }
        return rec;
    };
    // Returns a fitter the caller must delete, with normals, colours and mode set, since the fit
    // relies on them from its first step.
    auto fitter = [&](bool translationOnly) {
        auto* icp = new IcpPointTransformationRGB(model.data(), 3000, 3);
        icp->normals = icp->computeNormals(-1, 5.0f);
        // The values just computed are replaced by the probe's, so model and template carry the
        // same normals; the call above supplies the array.
        std::copy(normals, normals + 9000, icp->normals);
        // Allocated with malloc and left to the fitter; the test does not free it.
        icp->modelColours = (float*)std::malloc(colours.size() * sizeof(float));
        std::copy(colours.begin(), colours.end(), icp->modelColours);
        icp->translationOnly = translationOnly;
        icp->iterationCap = 40;
        return icp;
    };
    {
        // Translation only: R is never changed, the shift comes back.
        const float shift[3] = {0.03f, -0.02f, 0.02f};
        std::vector<float> tmpl = makeTemplate(Matrix::eye(3), shift);
        IcpPointTransformationRGB* icp = fitter(true);
        Matrix R = Matrix::eye(3), t(3, 1);
        icp->fit(tmpl.data(), 3000, R, t, -1.0f);
        EXPECT_EQ((R - Matrix::eye(3)).l2norm(), 0.0f);
        for (int j = 0; j < 3; j++) EXPECT_NEAR(t(j, 0), -shift[j], 0.01f);
        delete icp;
    }
    {
        // A small rigid motion comes back as well.
        const float shift[3] = {0.02f, 0.01f, -0.02f};
        Matrix Rm = RotationAxisAngle(0.3f, 1, 0.2f, 3.0f / 57.3f);
        std::vector<float> tmpl = makeTemplate(Rm, shift);
        IcpPointTransformationRGB* icp = fitter(false);
        Matrix R = Matrix::eye(3), t(3, 1);
        icp->fit(tmpl.data(), 3000, R, t, -1.0f);
        // The fit carries the template back onto the model, so the expected rotation is the
        // transpose of the one applied, 3 degrees here.
        EXPECT_LT(RotationDistanceDegrees(R, ~Rm), 1.0f);
        delete icp;
    }
    {
        // A uniform neighbourhood of the template's own luminance gives a zero gradient, not
        // "not a number".
        IcpPointTransformationRGB* icp = fitter(false);
        std::fill(icp->modelColours, icp->modelColours + 9000, 0.5f);
        const float none[3] = {0, 0, 0};
        std::vector<float> tmpl = makeTemplate(Matrix::eye(3), none);
        for (size_t i = 0; i < tmpl.size(); i += 9) tmpl[i + 6] = tmpl[i + 7] = tmpl[i + 8] = 0.5f;
        // Filled with 9 beforehand, so a 0 shows that precalc wrote the entry. A result that is
        // not a number fails as well, since it equals nothing.
        std::vector<float> grad(9000, 9.0f);
        Matrix R0 = Matrix::eye(3), t0(3, 1);
        icp->precalc(grad.data(), tmpl.data(), 3000, R0, t0);
        for (float g : grad) EXPECT_EQ(g, 0.0f);
        delete icp;
    }
    std::free(normals);
}

// Here the answer runs from model to template, the opposite way to the pose that fit yields. The
// template is an exact copy without noise, hence the tight limit.
TEST(Icp, FitArrayGivesTheExactInverse)
{
    std::mt19937 rng(23);
    std::vector<float> model = AsymmetricCloud(1500, rng);
    Motion m = randomMotion(rng, CloudSize(model), 10.0f, 0.05f);
    // Model points moved onto the template by M: p x Rout x Tout must carry model onto template.
    std::vector<float> tmpl = MovePoints(model, m.R, m.t);
    CMatrix Rout, Tout;
    ICP_FIT_ARRAY(model.data(), 1500, tmpl.data(), 1500, Rout, Tout);
    // Points are row vectors, so the left factor acts first: the rotation, then the translation,
    // which sits in row 3 of the product.
    CMatrix Mx = Rout * Tout;
    float worst = 0;
    for (int i = 0; i < 1500; i++) {
        const float* p = &model[3 * (size_t)i];
        for (int j = 0; j < 3; j++) {
            float v = p[0] * Mx.m[0][j] + p[1] * Mx.m[1][j] + p[2] * Mx.m[2][j] + Mx.m[3][j];
            worst = std::max(worst, std::fabs(v - tmpl[3 * (size_t)i + j]));
        }
    }
    EXPECT_LT(worst, 1e-3f);
    // Refused fits give identities.
    ICP_FIT_ARRAY(model.data(), 4, tmpl.data(), 1500, Rout, Tout);
    // Tout still holds the shift of the fit above, so equality with the identity shows that a
    // refusal overwrites it.
    CMatrix Id;
    Id.Id();
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_EQ(Tout.m[i][j], Id.m[i][j]);
}
