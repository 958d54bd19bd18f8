// Occupancy voxels: the grid of a mesh's vertices and the blocking walks.
#include "pointcloud/occupancy.h"

#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "remesh_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A grid over the box (0, 0, 0) to (63, 63, 63): cell i holds coordinate i exactly. Starts empty.
class Occupancy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ObjectPtr corners = CloudObject({0, 0, 0, 63, 63, 63}, {});
        InitPrecalcVoxel(corners.release());
        std::memset(occvoxel, 0, 64 * 64 * 64);
    }
    void TearDown() override { FreePrecalcVoxel(); }
    static void Set(int x, int y, int z) { occvoxel[x + 64 * (y + 64 * z)] = 1; }
};

}  // namespace

TEST_F(Occupancy, TheSurfaceAroundTheEndNeverBlocks)
{
    // The walk from (30, 10, 10) to b at (40, 10, 10) samples x = 30 + 10 n / 64 while n < 50.56:
    // up to 37.8, so that cells beside b are never sampled on a long walk.
    CVector a{30, 10, 10}, b{40, 10, 10};
    Set(40, 10, 10);
    Set(38, 10, 10);  // within 2 of b's cell
    EXPECT_EQ(IntersectPrecalcVoxel(a, b), -1);
    Set(37, 10, 10);  // 3 away: the first step in that cell blocks
    const int n = IntersectPrecalcVoxel(a, b);
    ASSERT_GE(n, 0);
    EXPECT_EQ((int)(30 + 10.0f * n / 64), 37);
    // A later start answers its own first step in the cell.
    EXPECT_EQ(IntersectPrecalcVoxel(a, b, n + 1), n + 1);
}

TEST_F(Occupancy, FromOutsideOnlyFullCrossesBlock)
{
    CVector a{10, 10, 10}, b{200, 10, 10};  // b outside the grid; steps of 190 / 64 cells
    const int x = (int)(10 + 190.0f * 4 / 64);
    Set(x, 10, 10);
    EXPECT_EQ(IntersectPrecalcVoxel(a, b), -1);
    for (int d : {-1, 1}) {
        Set(x + d, 10, 10);
        Set(x, 10 + d, 10);
        Set(x, 10, 10 + d);
    }
    const int n = IntersectPrecalcVoxel(a, b);
    ASSERT_GE(n, 0);
    EXPECT_EQ((int)(10 + 190.0f * n / 64), x);
}

TEST_F(Occupancy, StartStepsAgainstTheWalkLimit)
{
    // Only step 50 (of the 0.79 x 64 = 50.56 limit) lands in the occupied cell.
    CVector a{0, 0, 0}, b{63, 0, 0};
    const int c = (int)(63.0f * 50 / 64);
    Set(c, 0, 0);
    EXPECT_EQ(IntersectPrecalcVoxel(a, b, 50), 50);
    EXPECT_EQ(IntersectPrecalcVoxel(a, b, 51), -1);
}

TEST(OccupancyGrid, BuildsFreesAndKeepsInsideTheGrid)
{
    // Without a grid nothing blocks.
    CVector a{0, 0, 0}, b{1, 1, 1};
    EXPECT_EQ(IntersectPrecalcVoxel(a, b), -1);
    EXPECT_EQ(IntersectPrecalcVoxel(a, b, 3), -1);
    // One vertex: its cell (index 0 on axes of no extent) and its neighbours inside the grid.
    InitPrecalcVoxel(CloudObject({5, 5, 5}, {}).release());
    ASSERT_NE(occvoxel, nullptr);
    int set = 0;
    for (int k = 0; k < 64 * 64 * 64; k++) set += occvoxel[k];
    EXPECT_EQ(set, 4);  // (0, 0, 0) and (1, 0, 0), (0, 1, 0), (0, 0, 1)
    EXPECT_EQ(occvoxel[0], 1);
    int cell[3];
    CVector far{5, 5, 5};
    CellPrecalcVoxel(far, cell);
    EXPECT_EQ(cell[0], 0);
    EXPECT_EQ(cell[2], 0);
    FreePrecalcVoxel();
    EXPECT_EQ(occvoxel, nullptr);
    EXPECT_EQ(occobj, nullptr);
    // The mesh given is copied (tessellated: four times the samples) and left as it was.
    ObjectPtr cube(new CObject3D());
    cube->Cube(2, 2, 2);
    const int nv = cube->nVertices;
    CObject3D* copy = PrecalcIntersectionMeshx2(cube.get());
    EXPECT_EQ(copy, occobj);
    EXPECT_GT(copy->nVertices, nv);
    EXPECT_EQ(cube->nVertices, nv);
    // A point between two opposite faces is reached through the solid cube's shell.
    CVector in{-5, 0, 0}, centre{0.9f, 0, 0};
    EXPECT_GE(IntersectPrecalcVoxel(in, centre), 0);
    FreePrecalcVoxel();
}

// The grid of a mesh read where it stands is the grid of its deep copy, byte for byte, with a
// placement that rotates and moves it (and for a cloud, the grid of its tessellated copy); the mesh
// keeps its world positions as they were, and no copy is kept. A cancel of the worker stops the fill.
TEST(OccupancyGrid, TheMeshWhereItStandsGivesItsCopysGrid)
{
    std::vector<float> points;
    const int n = 70000;  // past one poll's stretch of vertices
    for (int i = 0; i < n; i++) {
        const float y = 1.0f - 2.0f * ((float)i + 0.5f) / (float)n, r = std::sqrt(1.0f - y * y), t = 2.39996323f * (float)i;
        points.insert(points.end(), {3 * r * std::cos(t), 2 * y, r * std::sin(t)});
    }
    ObjectPtr cloud = CloudObject(points, {});
    cloud->Rot.Init(30, 45, 10);
    cloud->Coo.Init(3, -2, 5);
    for (int i = 0; i < n; i++) cloud->Vertices[i].Calc.Init(7, 7, 7);
    InitPrecalcVoxel(cloud->Duplicate2());
    const std::vector<unsigned char> copied(occvoxel, occvoxel + 64 * 64 * 64);
    const CVector lo = occmini, hi = occmaxi;
    EXPECT_EQ(PrecalcIntersectionMesh(cloud.get()), nullptr);  // replaces the first grid
    ASSERT_NE(occvoxel, nullptr);
    EXPECT_EQ(occobj, nullptr);
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), occvoxel));
    EXPECT_EQ(std::memcmp(&lo, &occmini, sizeof lo), 0);
    EXPECT_EQ(std::memcmp(&hi, &occmaxi, sizeof hi), 0);
    int set = 0;
    for (unsigned char c : copied) set += c;
    EXPECT_GT(set, 1000);
    for (int i = 0; i < n; i++) ASSERT_EQ(cloud->Vertices[i].Calc.x, 7.0f);
    // The tessellated form of a cloud (no faces, so no midpoints) gives the same grid, uncopied.
    CObject3D* tessellated = cloud->Tesselate2();
    tessellated->Coo = cloud->Coo;
    tessellated->Rot = cloud->Rot;
    InitPrecalcVoxel(tessellated);
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), occvoxel));
    EXPECT_EQ(PrecalcIntersectionMeshx2(cloud.get()), nullptr);
    EXPECT_EQ(occobj, nullptr);
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), occvoxel));
    EXPECT_EQ(std::memcmp(&hi, &occmaxi, sizeof hi), 0);
    FreePrecalcVoxel();
    COMMAND_CANCEL.store(true);
    PrecalcIntersectionMesh(cloud.get());
    COMMAND_CANCEL.store(false);
    int partial = 0;
    for (int k = 0; occvoxel && k < 64 * 64 * 64; k++) partial += occvoxel[k];
    EXPECT_LT(partial, set);
    FreePrecalcVoxel();
}

// A flat cloud (no extent along z): walks passing above it are never blocked by it, whatever
// cells of the sheet lie under them; only a walk in the sheet's plane meets its cells.
TEST(OccupancyGrid, FlatCloudsBlockOnlyInTheirPlane)
{
    std::vector<float> sheet;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) sheet.insert(sheet.end(), {(float)x, (float)y, 2.0f});
    InitPrecalcVoxel(CloudObject(sheet, {}).release());
    ASSERT_NE(occvoxel, nullptr);
    struct Case {
        CVector a, b;
        bool blocked;
    } cases[] = {
        {{0, 0, 40}, {40, 40, 2}, false},   // from above down to a point of the sheet
        {{0, 0, 5}, {63, 63, 5}, false},    // above it all the way, ending off the grid
        {{0, 0, -3}, {50, 20, 2}, false},   // from below
        {{0, 30, 2}, {60, 30, 2}, true},    // along the sheet: its cells block
    };
    for (const Case& c : cases) {
        CVector a = c.a, b = c.b;
        EXPECT_EQ(IntersectPrecalcVoxel(a, b) >= 0, c.blocked) << c.a.x << " " << c.a.z << " to " << c.b.x << " " << c.b.z;
    }
    int cell[3];
    CellPrecalcVoxel(CVector{10, 10, 2}, cell);
    EXPECT_EQ(cell[2], 0);
    CellPrecalcVoxel(CVector{10, 10, 2.5f}, cell);
    EXPECT_EQ(cell[2], -1);
    FreePrecalcVoxel();
}
