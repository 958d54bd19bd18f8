// Covering a surface with replicate copies: runs that never share a cell and cover the sampled
// corners, finer grids for larger factors, the run test's tie rule, and the refusals.
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "procedural/voxelate.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

namespace {

struct SceneWith {
    explicit SceneWith(CObject3D* o)
    {
        Scene.Clean();
        Scene.WorldObjects[0] = o;
        Scene.NbWorldObjects = 1;
        Scene.CurrentWorldObject = 0;
        TOGGLE_ADDED = 0;
        TOGGLE_SELECTION = 0;
    }
    ~SceneWith() { Scene.Clean(); }
};

CObject3D* cube(float a, float b, float c)
{
    CObject3D* o = new CObject3D;
    o->Cube(a, b, c);
    return o;
}

void release(CObject3D* o)
{
    o->Free();
    delete o;
}

using Cell = std::tuple<int, int, int>;

GTEST_TEST(Voxelate, SizeRunsShareNoCellAndCoverTheSurface)
{
    CObject3D* ball = new CObject3D;
    ball->OpenSphereTri(2, 8);
    SceneWith scene(ball);
    CObject3D* r = cube(0.5f, 0.5f, 0.5f);
    std::srand(11);
    int previous = 0;
    float previousCell = 1e9f;
    for (int factor = 1; factor <= 3; factor++) {
        const int first = Scene.NbAddedObjects;
        TOGGLE_ADDED = 0;
        Scene.CurrentWorldObject = 0;
        CreatePopulateVoxelScale(r, nullptr, nullptr, nullptr, factor);
        EXPECT_EQ(TOGGLE_SELECTION, 1);
        EXPECT_EQ(TOGGLE_ADDED, 1);
        const int copies = Scene.NbAddedObjects - first;
        ASSERT_GT(copies, previous) << "factor " << factor;
        previous = copies;
        // The grid: the extent over the replicate's 0.5 (truncated) cells an axis, times the factor.
        CVector mn, mx;
        ball->Calculate();
        BoxCalc(ball, mn, mx);
        const CVector d = vsub(mx, mn);
        const int n[3] = {(int)(d.x / 0.5f) * factor, (int)(d.y / 0.5f) * factor, (int)(d.z / 0.5f) * factor};
        const float c[3] = {d.x / n[0], d.y / n[1], d.z / n[2]};
        EXPECT_LT(c[0], previousCell);
        previousCell = c[0];
        std::set<Cell> covered;
        for (int i = first; i < Scene.NbAddedObjects; i++) {
            const CObject3D* o = Scene.AddedObjects[i];
            ASSERT_STREQ(o->Name, "VOXELATE");
            ASSERT_EQ(WorldObjectSelected[i], 1);
            // The run from the copy's size (1.4 x L cells along the run) and position.
            CVector lo, hi;
            Box(const_cast<CObject3D*>(o), lo, hi);
            const float ext[3] = {(hi.x - lo.x) / 1.4f / c[0], (hi.y - lo.y) / 1.4f / c[1], (hi.z - lo.z) / 1.4f / c[2]};
            int axis = 0, L = 1;
            for (int a = 0; a < 3; a++)
                if ((int)std::lround(ext[a]) > 1) axis = a, L = (int)std::lround(ext[a]);
            const float p[3] = {o->Coo.x - mn.x, o->Coo.y - mn.y, o->Coo.z - mn.z};
            int start[3];
            for (int a = 0; a < 3; a++) start[a] = (int)std::lround(p[a] / c[a] - (a == axis ? L : 1) / 2.0f);
            for (int k = 0; k < L; k++) {
                int at[3] = {start[0], start[1], start[2]};
                at[axis] += k;
                ASSERT_TRUE(covered.insert(Cell{at[0], at[1], at[2]}).second) << "a cell in two runs, factor " << factor;
            }
        }
        // Every corner of every face (all sampled) lies in a run.
        for (int v = 0; v < ball->nVertices; v++) {
            const CVector& q = ball->Vertices[v].Calc;
            const Cell k{std::min(std::max((int)((q.x - mn.x) * (n[0] - 1) / d.x), 0), n[0] - 1),
                         std::min(std::max((int)((q.y - mn.y) * (n[1] - 1) / d.y), 0), n[1] - 1),
                         std::min(std::max((int)((q.z - mn.z) * (n[2] - 1) / d.z), 0), n[2] - 1)};
            EXPECT_TRUE(covered.count(k)) << "vertex " << v << " factor " << factor;
        }
    }
    release(r);
}

GTEST_TEST(Voxelate, RunTestTieRule)
{
    // A 3 x 3 x 3 grid, all occupied: X and Y full (and Z), d > 50 takes X, otherwise Y; never Z.
    struct Case {
        int d, axis;
    } cases[] = {{51, 1}, {99, 1}, {50, 2}, {0, 2}};
    for (const Case& c : cases) {
        unsigned char g[27];
        std::memset(g, 1, sizeof g);
        EXPECT_EQ(CPV_Voxel(g, 3, 3, 3, 0, 0, 0, 2, c.d), c.axis) << c.d;
        EXPECT_EQ(g[0], 0);
    }
    // A run leaving the grid is never full.
    unsigned char g[27];
    std::memset(g, 1, sizeof g);
    EXPECT_EQ(CPV_Voxel(g, 3, 3, 3, 2, 2, 2, 2, 0), 0);
    EXPECT_EQ(CPV_Voxel(g, 3, 3, 3, 2, 2, 2, 1, 0), 2);
}

GTEST_TEST(Voxelate, ScaledVariantEndsWhenNoEntryFits)
{
    // Slots 0, 1 and 3 twice the smallest (slot 2) on every axis: no entry of length 1 fits a
    // lone cell; each such cell is left after sixteen entries.
    CObject3D* box = cube(4, 4, 4);
    SceneWith scene(box);
    CObject3D* big = cube(1, 1, 1);
    CObject3D* small = cube(0.5f, 0.5f, 0.5f);
    std::srand(2);
    CreatePopulateVoxel(big, big, small, nullptr, 1);
    EXPECT_GT(Scene.NbAddedObjects, 0);
    release(big);
    release(small);
}

// A thin slab (the proportions of libcgal-demo's patch-23, a scanned patch) covered by itself:
// one cell, one copy. Its faces asked for about 10^11 samples each (the area over the square of
// a third of the thinnest cell side, as steps along each edge): the command ran for hours.
GTEST_TEST(Voxelate, AThinSlabIsCoveredWithoutSamplingPastItsCells)
{
    CObject3D* slab = cube(100, 0.14f, 33);
    SceneWith scene(slab);
    CObject3D* r = cube(100, 0.14f, 33);
    std::srand(5);
    CreatePopulateVoxel(r, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(Scene.NbAddedObjects, 1);
    release(r);
}

GTEST_TEST(Voxelate, RefusalsLeaveTheSceneUnchanged)
{
    CObject3D* plane = cube(4, 4, 4);
    for (int i = 0; i < plane->nVertices; i++) plane->Vertices[i].Stok.y = 0.0f;  // flattened
    SceneWith scene(plane);
    CObject3D* r = cube(0.5f, 0.5f, 0.5f);
    WorldObjectSelected[3] = 1;
    CreatePopulateVoxelScale(r, nullptr, nullptr, nullptr, 1);  // no extent along y
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    EXPECT_EQ(WorldObjectSelected[3], 1);
    EXPECT_EQ(TOGGLE_SELECTION, 0);
    // A grid beyond the cap.
    CObject3D* big = cube(1000, 1000, 1000);
    Scene.WorldObjects[0] = big;
    CObject3D* tiny = cube(0.5f, 0.5f, 0.5f);
    CreatePopulateVoxelScale(tiny, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    EXPECT_EQ(WorldObjectSelected[3], 1);
    // A full array of added objects: nothing past the end.
    CObject3D* box = cube(2, 2, 2);
    Scene.WorldObjects[0] = box;
    Scene.NbAddedObjects = SCENE_OBJECTS;
    CreatePopulateVoxelScale(r, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(Scene.NbAddedObjects, SCENE_OBJECTS);
    Scene.NbAddedObjects = 0;
    WorldObjectSelected[3] = 0;
    Scene.WorldObjects[0] = plane;
    for (CObject3D* o : {r, big, tiny, box}) release(o);
}

}  // namespace
