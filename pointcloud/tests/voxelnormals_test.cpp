#include "pointcloud/voxelnormals.h"

#include "pointcloud/tests/remesh_fixtures.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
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

// After the vote every cell's normals lie on one side of its sum: clusters far below a cell's
// size, a third of their normals negated, come out agreeing within each cluster.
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
// spans only a few of the coarsest remesh's voxels: the surface, and with it the 48 x 48 samples
// spread per face, stays small (the whole-sphere remesh cost seconds, minutes under sanitizers).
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
