#include "pointcloud/voxelnormals.h"

#include "pointcloud/tests/remesh_fixtures.h"
#include "mesh/tests/cgalmeshes.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <memory>
#include <random>
#include <vector>

namespace {

using Cloud = ObjectPtr;

Cloud makeCloud(const std::vector<CVector>& p, const std::vector<CVector>& n)
{
    Cloud c(new CObject3D());
    c->Init((int)p.size(), 0);
    for (size_t i = 0; i < p.size(); i++) {
        c->Vertices[i].Stok = p[i];
        c->Vertices[i].Norm = n[i];
        c->Vertices[i].tag2 = 0;
    }
    return c;
}

CVector vec(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

// Points on a sphere of radius r about c, outward normals, every other one negated.
Cloud halfFlippedSphere(int n, float r, CVector c)
{
    std::mt19937 rng(7);
    std::normal_distribution<float> g;
    std::vector<CVector> p, m;
    for (int i = 0; i < n; i++) {
        CVector d = vec(g(rng), g(rng), g(rng));
        d.Normalise();
        p.push_back(vec(c.x + r * d.x, c.y + r * d.y, c.z + r * d.z));
        const float s = i % 2 ? -1.0f : 1.0f;
        m.push_back(vec(s * d.x, s * d.y, s * d.z));
    }
    return makeCloud(p, m);
}

float outwardShare(const CObject3D* o, CVector c)
{
    int out = 0;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        const CVector d = vec(v.Stok.x - c.x, v.Stok.y - c.y, v.Stok.z - c.z);
        if (d.x * v.Norm.x + d.y * v.Norm.y + d.z * v.Norm.z > 0) out++;
    }
    return (float)out / (float)o->nVertices;
}

}  // namespace

// One row of ten cells along x; runs from cell 2 in both directions.
TEST(VoxelNormals, DistanceVoxelRuns)
{
    struct Case {
        const char* cells;  // '#' occupied
        int start, step, run;
    } cases[] = {
        {"..........", 2, 1, 0},    // empty start cell
        {"..###.....", 2, 1, 3},    // the third step reaches an empty cell
        {"..###.....", 2, -1, 1},   // the cell behind is empty
        {"###.......", 2, -1, 2},   // leaves the grid after two occupied cells
        {"#.........", 0, -1, 0},   // the first step leaves the grid
        {"..########", 2, 1, 7},    // seven occupied, the eighth step outside
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> g(10);
        for (int i = 0; i < 10; i++) g[i] = c.cells[i] == '#';
        EXPECT_EQ(DistanceVoxel(g.data(), 10, 1, 1, c.start, 0, 0, c.step, 0, 0), c.run) << c.cells << " " << c.step;
    }
    // More than seven occupied cells with room beyond: -1.
    std::vector<unsigned char> g(20, 1);
    EXPECT_EQ(DistanceVoxel(g.data(), 1, 20, 1, 0, 2, 0, 0, 1, 0), -1);
    EXPECT_EQ(DistanceVoxel(g.data(), 1, 1, 20, 0, 0, 12, 0, 0, 1), 7);
}

// All points in one cell: every normal against the majority is negated.
TEST(VoxelNormals, OneCellFollowsItsMajority)
{
    std::vector<CVector> p, n;
    for (int i = 0; i < 5; i++) {
        p.push_back(vec(10.0f + 0.0001f * i, 10.0f, 10.0f));
        n.push_back(i < 3 ? vec(0, 1, 0) : vec(0, -1, 0));
    }
    Cloud c = makeCloud(p, n);
    EXPECT_EQ(CalculateNormalsVerticesAround(c.get()), 2);
    for (int i = 0; i < 5; i++) EXPECT_EQ(c->Vertices[i].Norm.y, 1.0f) << i;
    // The selection marks the disagreeing ones without touching normals.
    c->Vertices[4].Norm.Init(0, -1, 0);
    c->Vertices[0].tag2 = 1;
    SelectNormalsVerticesAround(c.get());
    EXPECT_EQ(c->Vertices[4].Norm.y, -1.0f);
    EXPECT_EQ(c->Vertices[4].tag2, 1);
    EXPECT_EQ(c->Vertices[0].tag2, 1);  // never cleared
    EXPECT_EQ(c->Vertices[1].tag2, 0);
}

// A sum of exactly zero keeps the normals and selects nothing.
TEST(VoxelNormals, ZeroSumKeepsNormals)
{
    Cloud c = makeCloud({vec(5, 5, 5), vec(5, 5, 5.0001f)}, {vec(0, 0, 1), vec(0, 0, -1)});
    EXPECT_EQ(CalculateNormalsVerticesAround(c.get()), 0);
    SelectNormalsVerticesAround(c.get());
    EXPECT_EQ(c->Vertices[0].Norm.z, 1.0f);
    EXPECT_EQ(c->Vertices[1].Norm.z, -1.0f);
    EXPECT_EQ(c->Vertices[0].tag2 + c->Vertices[1].tag2, 0);
}

// A cloud at the origin, and non-finite coordinates: nothing changes for them.
TEST(VoxelNormals, DegenerateAndNonFiniteClouds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    Cloud origin = makeCloud({vec(0, 0, 0), vec(0, 0, 0)}, {vec(0, 1, 0), vec(0, -1, 0)});
    EXPECT_EQ(CalculateNormalsVerticesAround(origin.get()), 0);
    EXPECT_EQ(CalculateNormalsVertices(origin.get()), 0);
    EXPECT_EQ(CalculateNormalsVerticesGen(origin.get(), 1), 0);
    EXPECT_EQ(origin->Vertices[1].Norm.y, -1.0f);

    Cloud mixed = makeCloud({vec(3, 3, 3), vec(3, 3, 3.0001f), vec(3, 3, 3.0002f), vec(nan, 3, 3), vec(3, inf, 3)},
                            {vec(0, 1, 0), vec(0, 1, 0), vec(0, -1, 0), vec(0, -1, 0), vec(0, -1, 0)});
    EXPECT_EQ(CalculateNormalsVerticesAround(mixed.get()), 1);
    EXPECT_EQ(mixed->Vertices[3].Norm.y, -1.0f);
    EXPECT_EQ(mixed->Vertices[4].Norm.y, -1.0f);
    CleanNaNVertices(mixed.get());
    const int tags[] = {1, 1, 1, 0, 1};
    for (int i = 0; i < 5; i++) EXPECT_EQ(mixed->Vertices[i].tag, tags[i]) << i;
}

// Clusters of points on one spot, a third of their normals negated: after the orientation the
// normals of each cluster agree.
TEST(VoxelNormals, ClustersAgreeAfterTheVote)
{
    const CVector centre = vec(0.3f, -0.2f, 0.1f);
    Cloud centres = halfFlippedSphere(400, 1.0f, centre);
    std::vector<CVector> p, n;
    for (int i = 0; i < centres->nVertices; i++)
        for (int k = 0; k < 6; k++) {
            const CVector& q = centres->Vertices[i].Stok;
            p.push_back(vec(q.x + 1e-6f * k, q.y, q.z));
            const CVector& m = centres->Vertices[i].Norm;
            const float s = k % 3 == 2 ? -1.0f : 1.0f;  // unequal halves: no sum cancels
            n.push_back(vec(s * m.x, s * m.y, s * m.z));
        }
    Cloud c = makeCloud(p, n);
    EXPECT_GE(CalculateNormalsVerticesAround(c.get()), 400 * 2);
    for (int i = 0; i < 400; i++)
        for (int k = 1; k < 6; k++) {
            const CVector &a = c->Vertices[6 * i].Norm, &b = c->Vertices[6 * i + k].Norm;
            ASSERT_GT(a.x * b.x + a.y * b.y + a.z * b.z, 0.0f) << i << " " << k;
        }
    // Once oriented, the stricter selection finds nothing against its cell.
    SelectNormalsVerticesAround(c.get());
    for (int i = 0; i < c->nVertices; i++) ASSERT_EQ(c->Vertices[i].tag2, 0) << i;
    std::printf("[ figures ] sphere clusters, voxel vote: outward %.2f %%\n", 100.0f * outwardShare(c.get(), centre));
}

// The remesh orientation: its count is the number of normals negated, positions stay, and the
// selection marks without changing normals. Two far outliers widen the box so that the sphere
// spans only a few of the coarsest remesh's voxels: the surface, and with it the selection's
// samples spread per face, stays small.
TEST(VoxelNormals, RemeshOrientationCountsAndSelection)
{
    const CVector centre = vec(0.0f, 0.0f, 0.0f);
    Cloud sphere = halfFlippedSphere(1500, 1.0f, centre);
    std::vector<CVector> p, n;
    for (int i = 0; i < sphere->nVertices; i++) {
        p.push_back(sphere->Vertices[i].Stok);
        n.push_back(sphere->Vertices[i].Norm);
    }
    p.push_back(vec(6, 6, 6));
    n.push_back(vec(1, 0, 0));
    p.push_back(vec(-6, -6, -6));
    n.push_back(vec(-1, 0, 0));
    Cloud c = makeCloud(p, n);
    std::vector<CVector> before;
    for (int i = 0; i < c->nVertices; i++) before.push_back(c->Vertices[i].Norm);
    const int flipped = CalculateNormalsVerticesGen(c.get(), 0);
    int changed = 0;
    for (int i = 0; i < c->nVertices; i++) {
        const CVector& m = c->Vertices[i].Norm;
        if (m.x != before[i].x) {
            changed++;
            EXPECT_EQ(m.x, -before[i].x);
            EXPECT_EQ(m.y, -before[i].y);
        }
    }
    EXPECT_EQ(flipped, changed);
    EXPECT_GT(flipped, 0);
    std::printf("[ figures ] half-flipped sphere, one remesh pass: outward %.2f %%\n",
                100.0f * outwardShare(c.get(), centre));

    for (int i = 0; i < c->nVertices; i++) before[i] = c->Vertices[i].Norm;
    c->Vertices[1].tag2 = 1;
    SelectNormalsVerticesMeshing(c.get(), 0);
    EXPECT_EQ(c->Vertices[1].tag2, 1);
    for (int i = 0; i < c->nVertices; i++) ASSERT_EQ(c->Vertices[i].Norm.x, before[i].x) << i;

    // Too few points to remesh: no faces, nothing negated.
    Cloud three = makeCloud({vec(1, 0, 0), vec(0, 1, 0), vec(0, 0, 1)}, {vec(1, 0, 0), vec(0, 1, 0), vec(0, 0, 1)});
    EXPECT_EQ(CalculateNormalsVerticesGen(three.get(), 1), 0);
}

// The plane through the tagged vertices only; too few or collinear ones fix none.
TEST(VoxelNormals, NormalCloudFitsTheTaggedVertices)
{
    std::vector<CVector> p, n;
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 5; j++) {
            p.push_back(vec((float)i, (float)j, 0.5f * (float)i - 0.25f * (float)j + 3.0f));
            n.push_back(vec(0, 0, 1));
        }
    p.push_back(vec(2, 2, 100));  // untagged, far off the plane
    n.push_back(vec(0, 0, 1));
    Cloud c = makeCloud(p, n);
    for (int i = 0; i < c->nVertices; i++) c->Vertices[i].tag = i < 25;
    const CVector m = NormalCloud(c.get());
    const float l = std::sqrt(0.25f + 0.0625f + 1.0f);
    EXPECT_NEAR(m.x, 0.5f / l, 1e-5f);
    EXPECT_NEAR(m.y, -0.25f / l, 1e-5f);
    EXPECT_NEAR(m.z, -1.0f / l, 1e-5f);
    for (int i = 0; i < c->nVertices; i++) c->Vertices[i].tag = i < 5;  // one row: collinear
    const CVector z = NormalCloud(c.get());
    EXPECT_EQ(z.x * z.x + z.y * z.y + z.z * z.z, 0.0f);
}

// The 130-cell propagation over a box from 0 to 129 (cells one unit wide): a seed cell at x = 10
// (its first vertex's normal pointing away from the centre), opposed neighbours at x = 11 and 12
// negated in two passes, one two cells beyond them and one at right angles left alone.
TEST(VoxelNormals, OrientationVoxelPropagates)
{
    Cloud c = makeCloud({vec(10.9f, 10.5f, 10.5f), vec(10.2f, 10.5f, 10.5f), vec(11.5f, 10.5f, 10.5f),
                         vec(12.5f, 10.5f, 10.5f), vec(14.5f, 10.5f, 10.5f), vec(13.5f, 10.5f, 10.5f), vec(0, 0, 0),
                         vec(129, 129, 129)},
                        {vec(1, 0, 0), vec(0.8f, 0.6f, 0), vec(-1, 0, 0), vec(-1, 0, 0), vec(-1, 0, 0), vec(0, 1, 0),
                         vec(0, 0, 1), vec(0, 0, 1)});
    EXPECT_EQ(CalculateNormalsOrientationVoxel(c.get()), 2);
    const float x[] = {1, 0.8f, 1, 1, -1, 0, 0, 0};
    for (int i = 0; i < 8; i++) EXPECT_EQ(c->Vertices[i].Norm.x, x[i]) << i;
}

TEST(VoxelNormals, SlabsCutWhereTheGapsPay)
{
    struct Case {
        std::vector<float> t;
        float least;
        std::vector<size_t> ends;
    };
    const Case cases[] = {
        {{}, 0.1f, {}},
        {{0, 0.01f, 0.02f, 5, 5.01f}, 0.1f, {3, 5}},
        {{0, 0.1f, 0.2f, 0.3f}, 0.1f, {4}},     // thinner than the least slab: one
        {{0, 1, 2, 3}, 0.1f, {1, 2, 3, 4}},    // halves first (1 + 1 < 9), then each half
        {{0, 1, 2, 3}, 1.5f, {2, 4}},          // 1.5 + 1.5 < 4 + 1.5, but not below 1.5 + 1.5
    };
    for (const Case& c : cases) EXPECT_EQ(recursCalculatePlanes(c.t, c.least), c.ends) << c.t.size() << " " << c.least;
}

TEST(VoxelNormals, SegmentationTurnsTheSheetBehind)
{
    // Two small parallel sheets a unit apart, every normal along +y: the lower one lies behind the
    // upper one seen from above, so its normals turn.
    std::vector<CVector> p, n;
    for (int sheet = 0; sheet < 2; sheet++)
        for (int i = 0; i < 16; i++) {
            p.push_back(vec(0.1f * (i % 4), (float)sheet, 0.1f * (i / 4)));
            n.push_back(vec(0, 1, 0));
        }
    p.push_back(vec(std::numeric_limits<float>::quiet_NaN(), 0, 0));  // takes no part
    n.push_back(vec(0, 1, 0));
    Cloud c = makeCloud(p, n);
    EXPECT_EQ(CalculateOrientationSegmentation(c.get()), 16);
    for (int i = 0; i < 33; i++) EXPECT_EQ(c->Vertices[i].Norm.y, i < 16 ? -1.0f : 1.0f) << i;

    Cloud origin = makeCloud({vec(0, 0, 0), vec(0, 0, 0)}, {vec(0, 1, 0), vec(0, -1, 0)});
    EXPECT_EQ(CalculateOrientationSegmentation(origin.get()), 0);
    EXPECT_EQ(origin->Vertices[0].Norm.y, 1.0f);
}

namespace {

struct NormalFigures {
    double angle;  // mean angle to the truth's lines, degrees
    double right;  // share of normals on the truth's side
};

NormalFigures Compare(const CObject3D* o, const std::vector<float>& truth)
{
    double angle = 0;
    int right = 0;
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& m = o->Vertices[i].Norm;
        const double d = m.x * truth[3 * (size_t)i] + m.y * truth[3 * (size_t)i + 1] + m.z * truth[3 * (size_t)i + 2];
        right += d > 0;
        angle += std::acos(std::fmin(1.0, std::fabs(d))) * 57.29577951308232;
    }
    return {angle / o->nVertices, (double)right / o->nVertices};
}

}  // namespace

// The estimate from the 5 nearest points against the true normals: kitten.xyz's own and those of
// points spread over closed libcgal-demo meshes. The mean angle stays within twice that of CGAL's
// estimate over as many neighbours (pca_estimate_normals, measured by bench_pointcloud's
// BM_CloudNormalsCgal on clouds like these: kitten 1.28, elephant 6.32, dino 7.07 degrees), and
// every way of orienting puts at least 95 % of the normals on the right side: the estimate
// itself, orient on it, on the true normals and on the truth with every other normal turned, and
// the remesh passes (mesh1, mesh2). The estimate negated the x and z components of the normals
// of points beyond the planes x = 0 and z = 0 (30.9 degrees off on kitten); the vote over voxels
// got 35 to 44 % right and left 82 to 96 % of correct normals right; the remesh passes ended
// near half.
class TrueNormals : public ::testing::TestWithParam<const char*> {};

TEST_P(TrueNormals, EstimateAndOrientations)
{
    SKIP_HEAVY_UNDER_TSAN();
    // CGAL's mean angles on clouds like these (0: not measured).
    const std::map<std::string, double> cgal = {{"kitten.xyz", 1.28}, {"elephant", 6.32}, {"dino", 7.07}};
    const std::string name = GetParam();
    if (cgalmesh::SANITIZED && name != "kitten.xyz" && name != "dino") GTEST_SKIP() << "the release build covers it";
    std::vector<float> p, truth;
    if (name.find('.') != std::string::npos) ASSERT_TRUE(LoadCgalCloud(name, p, truth));
    else ASSERT_TRUE(SampleCgalMesh(name, 20000, 5, p, truth));
    ASSERT_EQ(truth.size(), p.size());

    ObjectPtr o = CloudObject(p, {});
    CalculateNormalsVertices(o.get());
    const NormalFigures estimate = Compare(o.get(), truth);
    if (cgal.count(name)) {
        EXPECT_LE(estimate.angle, 2 * cgal.at(name));
    }
    EXPECT_GE(estimate.right, 0.95);
    std::printf("[ figures ] %s: estimate %.2f degrees off, %.2f %% right\n", name.c_str(), estimate.angle, 100 * estimate.right);

    // Orienting again never loses what was right.
    CalculateNormalsVerticesAround(o.get());
    EXPECT_GE(Compare(o.get(), truth).right, estimate.right - 0.001);
    ObjectPtr given = CloudObject(p, truth);
    CalculateNormalsVerticesAround(given.get());
    EXPECT_GE(Compare(given.get(), truth).right, 0.995);
    std::vector<float> alternate = truth;
    for (size_t i = 3; i < alternate.size(); i += 6)
        for (int k = 0; k < 3; k++) alternate[i + k] = -alternate[i + k];
    ObjectPtr halves = CloudObject(p, alternate);
    CalculateNormalsVerticesAround(halves.get());
    EXPECT_GE(Compare(halves.get(), truth).right, 0.95);

    for (int level : {1, 2}) {
        if (cgalmesh::SANITIZED && level == 2) continue;
        ObjectPtr m = CloudObject(p, {});
        CalculateNormalsVertices(m.get());
        for (int k = 0; k < 4; k++) CalculateNormalsVerticesGen(m.get(), level);
        EXPECT_GE(Compare(m.get(), truth).right, 0.95) << "mesh" << level;
    }
}

INSTANTIATE_TEST_SUITE_P(RealClouds, TrueNormals, ::testing::Values("kitten.xyz", "elephant", "dino", "bunny00"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             std::string n = i.param;
                             return n.substr(0, n.find('.'));
                         });
