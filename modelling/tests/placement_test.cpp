// Procedural placement of copies: grids, scatters, fractal clusters and rows along the outline.
#include "modelfixtures.h"

#include "core/framestate.h"
#include "core/random.h"
#include "modelling/genparams.h"
#include "modelling/placement.h"
#include "modelling/shaping.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <set>
#include <tuple>

using namespace mfix;

namespace {

// An empty world with a 2 x 2 x 2 cube (texture 5) as current object, or none.
struct PlacementScene : ::testing::Test {
    void SetUp() override
    {
        clearWorld();
        TOGGLE_ADDED = 0;
        BANK_OBJ_NUMBER = -1;
        LOCAL_CREATE_OBJECT = vmake(0, 0, 0);
        PGEdit = PGDefault;
        TabKeys[329] = 0;
        initrandom();
        InitShaping();
    }
    void TearDown() override
    {
        clearWorld();
        for (CObject3D*& b : Bank_Object) {
            release(b);
            b = nullptr;
        }
        BANK_OBJ_NUMBER = -1;
        TabKeys[329] = 0;
        POPULATED_scale = 66, POPULATED_numbers = 8, POPULATED_density = 10, POPULATED_seed = 0;
        FRACTAL_DEPTH = 3, FRACTAL_NUMBERS = 10, FRACTAL_PERCENT = 66, FRACTAL_SEED = 0;
        InitShaping();
    }
    static void clearWorld()
    {
        for (int i = 0; i < Scene.NbWorldObjects; i++) {
            release(Scene.WorldObjects[i]);
            Scene.WorldObjects[i] = nullptr;
        }
        Scene.NbWorldObjects = 0;
        Scene.CurrentWorldObject = -1;
        Scene.SecondSelectedObject = -1;
    }
    static CObject3D* texturedCube()
    {
        CObject3D* o = cube(2);
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].nT = 5;
        std::strcpy(o->Name, "SOURCE");
        return o;
    }
    static void currentCube()
    {
        CObject3D* o = texturedCube();
        o->Coo.Init(100, 0, 0);  // far from the creation position: the copies are not anchored on it
        Scene.WorldObjects[0] = o;
        Scene.NbWorldObjects = 1;
        Scene.CurrentWorldObject = 0;
    }
    static void expectCopies(int n, const char* name)
    {
        ASSERT_EQ(Scene.NbWorldObjects, n);
        for (int i = 0; i < n; i++) {
            CObject3D* o = Scene.WorldObjects[i];
            ASSERT_TRUE(o);
            EXPECT_STREQ(o->Name, name);
            valid(o);
        }
        if (n) {
            EXPECT_EQ(Scene.CurrentWorldObject, n - 1);
            EXPECT_EQ(Scene.ViewDistance, 10.0f);
        }
    }
};

}  // namespace

TEST_F(PlacementScene, GridReplacesTheCurrentObject)
{
    struct Case {
        int nx, ny, nz, pc, copies;
    };
    const int most = 2147483647;
    for (const Case& c : std::vector<Case>{{1, 0, 2, 0, 15}, {0, 0, 0, 0, 1}, {1, 1, 1, -100, 27}, {-1, 2, 2, 0, 0},
                                          {most, most, most, 0, 0}, {8193, 0, 0, 0, 0}}) {
        clearWorld();
        currentCube();
        GRID(c.nx, c.ny, c.nz, c.pc);
        if (c.copies == 0) {
            // No copy to place: refused, the current object kept (it was deleted for nothing).
            ASSERT_EQ(Scene.NbWorldObjects, 1);
            EXPECT_STREQ(Scene.WorldObjects[0]->Name, "SOURCE");
            continue;
        }
        expectCopies(c.copies, "GRID");  // the source went in every case
        const float step = 2.0f * ((float)c.pc + 100) * 0.01f;
        int q = 0;
        for (int i = -c.nx; i <= c.nx; i++)
            for (int j = -c.ny; j <= c.ny; j++)
                for (int k = -c.nz; k <= c.nz && c.copies; k++, q++) {
                    const CVector p = Scene.WorldObjects[q]->Coo;
                    EXPECT_LT(vdist2(p, vmake((float)i * step, (float)j * step, (float)k * step)), 1e-8f) << q;
                    EXPECT_EQ(Scene.WorldObjects[q]->Faces[0].nT, 5);
                }
    }
}

TEST_F(PlacementScene, BankSourceStaysAndCopiesLoseTheirKind)
{
    currentCube();
    for (int kind : {1, 666}) {
        Bank_Object[2] = texturedCube();
        Bank_Object[2]->Status = kind;
        BANK_OBJ_NUMBER = 2;
        TabKeys[329] = 1;  // left Shift: texture references cleared
        const int before = Scene.NbWorldObjects;
        GRID(0, 0, 1, 0);
        ASSERT_EQ(Scene.NbWorldObjects, before + 3);
        EXPECT_STREQ(Scene.WorldObjects[0]->Name, "SOURCE");  // the current object stays
        for (int i = before; i < before + 3; i++) {
            EXPECT_EQ(Scene.WorldObjects[i]->Status, kind == 666 ? 666 : 0);
            EXPECT_EQ(Scene.WorldObjects[i]->Faces[0].nT, 0);
            // Placed next to the object current before the action (anchor mode 0: its position).
        }
        EXPECT_NEAR(Scene.WorldObjects[before]->Coo.x, 100.0f, 1e-4f);
        release(Bank_Object[2]);
        Bank_Object[2] = nullptr;
    }
}

TEST_F(PlacementScene, NoSourceOrNoRoomChangesNothing)
{
    // No current object, an empty bank, a bank number past the table.
    for (int bank : {-1, 1, 7}) {
        BANK_OBJ_NUMBER = bank;
        GRID(1, 1, 1, 0);
        POPULATED();
        FRACTALIZED(0);
        SHAPED(0, 0);
        EXPECT_EQ(Scene.NbWorldObjects, 0);
    }
    // A current object but the bank chosen is empty: nothing deleted.
    currentCube();
    BANK_OBJ_NUMBER = 3;
    GRID(0, 0, 0, 0);
    FRACTALIZED(1);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_STREQ(Scene.WorldObjects[0]->Name, "SOURCE");

    // Copies that would pass the 8,192 world objects: refused before anything changes.
    Bank_Object[0] = texturedCube();
    BANK_OBJ_NUMBER = 0;
    Scene.NbWorldObjects = SCENE_OBJECTS - 2;  // slots past 0 stay null; nothing reads them
    const int pos = pos_RAND;
    GRID(1, 0, 0, 0);                          // 3 copies
    FRACTALIZED(0);                            // 111
    POPULATED();                               // 51
    SHAPED(0, -100);                           // a step of 0: endless copies
    EXPECT_EQ(Scene.NbWorldObjects, SCENE_OBJECTS - 2);
    EXPECT_EQ(pos_RAND, pos);
    GRID(0, 0, 0, 0);  // one copy fits
    EXPECT_EQ(Scene.NbWorldObjects, SCENE_OBJECTS - 1);
    release(Scene.WorldObjects[SCENE_OBJECTS - 2]);
    Scene.WorldObjects[SCENE_OBJECTS - 2] = nullptr;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    // Settings past the tables: refused, the current object kept.
    BANK_OBJ_NUMBER = -1;
    POPULATED_numbers = 11;
    POPULATED();
    FRACTAL_NUMBERS = 129;
    FRACTALIZED(0);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_STREQ(Scene.WorldObjects[0]->Name, "SOURCE");
}

TEST_F(PlacementScene, PopulatedScatter)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "single-threaded (67 million draws); run by the release and ASan builds";
#endif
    currentCube();
    const float R = Scene.WorldObjects[0]->CalculateRadius();
    POPULATED();
    expectCopies(51, "POPULATED");  // 512 x 10 / 100
    // 512 passes of 512 x 511 / 2 draws, then four per copy.
    EXPECT_EQ(pos_RAND, (66977792 + 51 * 4) % 65536);
    const float s = 0.01f * R * 166;
    std::set<std::tuple<int, int, int>> points;
    for (int q = 0; q < 51; q++) {
        CObject3D* o = Scene.WorldObjects[q];
        int idx[3];
        const float c[3] = {o->Coo.x, o->Coo.y, o->Coo.z};
        for (int a = 0; a < 3; a++) {
            const float t = c[a] / s + 4;
            idx[a] = (int)std::lround(t);
            EXPECT_NEAR(t, (float)idx[a], 1e-3f);
            EXPECT_GE(idx[a], 0);
            EXPECT_LT(idx[a], 8);
        }
        points.insert({idx[0], idx[1], idx[2]});
        const float scale = o->CalculateRadius() / R;
        EXPECT_GE(scale, 1.0f - 1e-5f);
        EXPECT_LE(scale, 1.495f + 1e-5f);
        for (float r : {o->Rot.x, o->Rot.y, o->Rot.z}) {
            EXPECT_EQ(r, std::floor(r));
            EXPECT_LT(r, 360.0f);
        }
    }
    EXPECT_EQ(points.size(), 51u);

    // Too few points for one copy: refused, the source kept.
    clearWorld();
    currentCube();
    POPULATED_numbers = 3;
    POPULATED_density = 3;
    POPULATED();
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_STREQ(Scene.WorldObjects[0]->Name, "SOURCE");
    // A density over 100 % places one copy per lattice point, no more.
    clearWorld();
    currentCube();
    POPULATED_numbers = 2;
    POPULATED_density = 500;
    POPULATED();
    EXPECT_EQ(Scene.NbWorldObjects, 8);
}

TEST_F(PlacementScene, OneScatterPerSeed)
{
    POPULATED_numbers = 4;
    POPULATED_density = 50;
    auto scatter = [&](int seed, int start) {
        clearWorld();
        currentCube();
        POPULATED_seed = seed;
        pos_RAND = start;
        POPULATED();
        std::vector<float> v;
        for (int i = 0; i < Scene.NbWorldObjects; i++) {
            const CObject3D* o = Scene.WorldObjects[i];
            for (float x : {o->Coo.x, o->Coo.y, o->Coo.z, o->Rot.x, o->Rot.y, o->Rot.z, o->Vertices[0].Stok.x}) v.push_back(x);
        }
        return v;
    };
    const std::vector<float> a = scatter(0, 0);
    EXPECT_EQ(a.size(), 32u * 7);
    EXPECT_EQ(scatter(0, 0), a);
    EXPECT_NE(scatter(1, 0), a);
    EXPECT_EQ(scatter(1, 0), scatter(0, 1));  // the seed only shifts the sequence
    EXPECT_EQ(scatter(3, 10), scatter(0, 13));
    // The random table turns every 65536 draws: a seed past it is its remainder, for the fractal
    // cluster too.
    EXPECT_EQ(scatter(2147483647, 0), scatter(65535, 0));
    auto cluster = [&](int seed) {
        clearWorld();
        currentCube();
        FRACTAL_SEED = seed;
        pos_RAND = 0;
        FRACTALIZED(0);
        std::vector<float> v;
        for (int i = 0; i < Scene.NbWorldObjects; i++) v.push_back(Scene.WorldObjects[i]->Coo.x);
        return v;
    };
    const std::vector<float> far = cluster(2147483647);
    EXPECT_GT(far.size(), 1u);
    EXPECT_EQ(far, cluster(65535));
    FRACTAL_SEED = 0;
}

TEST_F(PlacementScene, FractalCluster)
{
    currentCube();
    const float R = Scene.WorldObjects[0]->CalculateRadius();
    LOCAL_CREATE_OBJECT = vmake(1, 2, 3);
    FRACTALIZED(0);
    expectCopies(111, "FRACTAL");
    // 3 turns per node, 2 angles per child slot of every node.
    EXPECT_EQ(pos_RAND, 111 * 3 + 111 * 10 * 2);
    std::map<int, int> sizes;
    for (int i = 0; i < 111; i++) sizes[(int)std::lround(1000 * Scene.WorldObjects[i]->CalculateRadius() / R)]++;
    EXPECT_EQ(sizes, (std::map<int, int>{{1000, 1}, {660, 10}, {436, 100}}));
    // Depth first: copy 1 is the first child of the root, copy 2 its first child.
    const CVector root = Scene.WorldObjects[0]->Coo;
    EXPECT_LT(vdist2(root, vmake(1, 2, 3)), 1e-10f);
    EXPECT_NEAR(std::sqrt(vdist2(Scene.WorldObjects[1]->Coo, root)), 1.66f * R, 1e-3f);
    EXPECT_NEAR(std::sqrt(vdist2(Scene.WorldObjects[2]->Coo, Scene.WorldObjects[1]->Coo)), 1.66f * 0.66f * R, 1e-3f);

    // The wide variant places children twice as far; depth 1 gives the source's own size at P.
    clearWorld();
    currentCube();
    FRACTALIZED(1);
    ASSERT_EQ(Scene.NbWorldObjects, 111);
    EXPECT_NEAR(std::sqrt(vdist2(Scene.WorldObjects[1]->Coo, Scene.WorldObjects[0]->Coo)), 2.32f * R, 1e-3f);
    clearWorld();
    currentCube();
    FRACTAL_DEPTH = 1;
    FRACTALIZED(0);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_NEAR(Scene.WorldObjects[0]->CalculateRadius(), R, 1e-4f);
    clearWorld();
    currentCube();
    FRACTAL_DEPTH = 0;  // no node: refused, the source kept
    FRACTALIZED(0);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_STREQ(Scene.WorldObjects[0]->Name, "SOURCE");
}

TEST_F(PlacementScene, ShapedRowAlongTheOutline)
{
    float d = 0, start = 0;
    EXPECT_EQ(posShape(&d, &start), 0);
    const float seg = SizeShaping();
    d = 2.5f * seg;
    EXPECT_EQ(posShape(&d, &start), 2);
    EXPECT_NEAR(start, 2 * seg, 1e-4f);
    d = 40 * seg;
    EXPECT_EQ(posShape(&d, &start), -1);

    for (int mode : {0, 1, 2, 3}) {
        clearWorld();
        currentCube();
        const float R = Scene.WorldObjects[0]->CalculateRadius();
        SHAPED(mode, 0);
        const int n = (int)(36 * seg / R);
        expectCopies(n, "SHAPED");
        EXPECT_LT(vdist2(Scene.WorldObjects[0]->Coo, vmake(8, 0, 0)), 1e-8f);
        for (int i = 0; i < n; i++) {
            const CVector p = Scene.WorldObjects[i]->Coo;
            const float r = std::sqrt(p.x * p.x + p.z * p.z);
            EXPECT_GT(r, 8 * std::cos(0.0873f) - 1e-3f);
            EXPECT_LT(r, 8 + 1e-3f);
            EXPECT_NEAR(Scene.WorldObjects[i]->CalculateRadius(), R, 1e-3f) << "turned, not scaled";
        }
    }
    // An outline shorter than one step, or of one point: refused, the source kept.
    clearWorld();
    currentCube();
    SHAPING.Free();
    SHAPING.Add(vmake(0, 0, 0));
    SHAPING.Add(vmake(0.5f, 0, 0));
    SHAPED(0, 0);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_STREQ(Scene.WorldObjects[0]->Name, "SOURCE");
}
