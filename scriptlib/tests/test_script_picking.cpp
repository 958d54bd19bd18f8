// The scripts' pointer picking along the camera's ray, the inclusion and box tests, the
// navigation-mesh names and the added objects that no visible carried light reaches.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"
#include "script/variable.h"
#include "scriptlib/script_picking.h"
#include "scriptlib/tests/scriptruns.h"

#include <cstring>
#include <string>

namespace {

// World cube 0 (side 2) at (0, 0, 10) and added cubes 0 at (0, 0, 5), 1 (4 x 2 x 2) at (10, 0, 0),
// 2 at (0, 40, 0); the camera at the origin.
struct PickScene : testing::Test {
    CObject3D world[1], added[3];
    ScriptLoopRuns runs;
    void SetUp() override {
        ZOR& z = Scene;
        ActualScene = &z;
        world[0].Cube(2, 2, 2);
        world[0].Coo = vmake(0, 0, 10);
        added[0].Cube(2, 2, 2);
        added[0].Coo = vmake(0, 0, 5);
        added[1].Cube(4, 2, 2);
        added[1].Coo = vmake(10, 0, 0);
        added[2].Cube(2, 2, 2);
        added[2].Coo = vmake(0, 40, 0);
        for (CObject3D& o : added) {
            o.MatrixObj.Id();
            o.MatrixObj.Translation(o.Coo);
            o.Radius = o.CalculateRadius();
        }
        z.WorldObjects[0] = &world[0];
        z.NbWorldObjects = 1;
        for (int i = 0; i < 3; i++) z.AddedObjects[i] = &added[i];
        z.NbAddedObjects = 3;
        Camera = vmake(0, 0, 0);
    }
    void TearDown() override {
        ZOR& z = Scene;
        z.WorldObjects[0] = nullptr;
        for (int i = 0; i < 3; i++) z.AddedObjects[i] = nullptr;
        z.NbWorldObjects = z.NbAddedObjects = 0;
        world[0].Free();
        for (CObject3D& o : added) o.Free();
    }
    int value(const char* name) { return runs.global(name).intValue; }
    std::string pick(const char* direction) {
        return runs.run("int hit;\nint world;\nint added;\nint num;\nint face;\nvector u;\nvector p;\n",
                        std::string(direction) +
                            "hit = setPointerVector(u);\nworld = isPointerWorld();\nadded = isPointerAdded();\n"
                            "num = getPointerNum();\nface = getPointerNumFace();\ngetPointerVector(p);\n");
    }
    CVector point() {
        const float* f = runs.global("p").floatData;
        return vmake(f[0], f[1], f[2]);
    }
};

// The nearest hit wins, world objects first; a miss keeps the object and point, clears the rest;
// a world object of another status shows its back faces; the ray's length and the 50,000 limit.
TEST_F(PickScene, ThePointerRay) {
    ASSERT_EQ(pick("u.z = 1.0;\n"), "");
    EXPECT_EQ(value("hit"), 1);
    EXPECT_EQ(value("added"), 1) << "the added cube in front of the world cube";
    EXPECT_EQ(value("world"), 0);
    EXPECT_EQ(value("num"), 0);
    EXPECT_GE(value("face"), 0);
    EXPECT_NEAR(point().z, 4.0f, 1e-4f);

    ASSERT_EQ(pick("u.x = 1.0;\nu.y = 1.0;\n"), "");
    EXPECT_EQ(value("hit"), 0);
    EXPECT_EQ(value("world") + value("added"), 0);
    EXPECT_EQ(value("face"), -1);
    EXPECT_EQ(value("num"), 0) << "a miss keeps the object";
    EXPECT_NEAR(point().z, 4.0f, 1e-4f) << "and the point";

    Scene.NbAddedObjects = 0;
    ASSERT_EQ(pick("u.z = 1.0;\n"), "");
    EXPECT_EQ(value("world"), 1);
    EXPECT_NEAR(point().z, 9.0f, 1e-4f);
    world[0].Status = 2;
    ASSERT_EQ(pick("u.z = 1.0;\n"), "");
    EXPECT_EQ(value("world"), 1);
    EXPECT_NEAR(point().z, 11.0f, 1e-4f) << "another status: the back face";
    world[0].Status = 0;

    const struct {
        float distance, length;
        int hit;
    } reach[] = {{900, 1, 1}, {1100, 1, 0}, {40000, 100, 1}, {60000, 100, 0}};
    for (const auto& r : reach) {
        world[0].Coo = vmake(0, 0, r.distance);
        ASSERT_EQ(pick(("u.z = " + std::to_string(r.length) + ";\n").c_str()), "");
        EXPECT_EQ(value("hit"), r.hit) << "a cube " << r.distance << " away, u " << r.length;
    }
    // A zero direction is no ray.
    ASSERT_EQ(pick(""), "");
    EXPECT_EQ(value("hit"), 0);
}

// Inclusion in the partition box grown by 1 (never an object in itself), the placed and turned
// boxes of insideBoxAdded, the vertex share of isInABox and the names of navigation meshes.
TEST_F(PickScene, InsideTestsAndNames) {
    const float box[6] = {-1, 1, -1, 1, 4, 6};  // added cube 0's box
    std::memcpy(added[0].Rare->BoxMinMax, box, sizeof box);
    std::memcpy(world[0].Rare->BoxMinMax, box, sizeof box);
    added[2].Coo = vmake(1.5f, 0, 5);
    world[0].Coo = vmake(0, 2.5f, 5);
    ASSERT_EQ(runs.run("int a;\nint b;\nint c;\nint d;\nint e;\nint f;\n",
                       "a = isAddedInsideAdded(2, 0);\nb = isAddedInsideAdded(0, 0);\nc = isWorldInsideAdded(0, 0);\n"
                       "d = isAddedInsideWorld(2, 0);\ne = isWorldInsideWorld(0, 0);\nf = isAddedInsideAdded(2, 7);\n"),
              "");
    EXPECT_EQ(value("a"), 1) << "inside the box grown by 1";
    EXPECT_EQ(value("b"), 0) << "an object in itself";
    EXPECT_EQ(value("c"), 0) << "beyond the grown box";
    EXPECT_EQ(value("d"), 1);
    EXPECT_EQ(value("e"), 0);
    EXPECT_EQ(value("f"), 0) << "no object 7";

    // Added cube 1 is 4 long on x: turned a quarter about y it is 4 long on z.
    const struct {
        const char* point;
        const char* rot;
        int inside;
    } boxes[] = {
        {"p.x = 21.5;\n", "", 1},          {"p.x = 21.5;\n", "r.y = 90.0;\n", 0}, {"p.x = 20.0;\np.z = 1.5;\n", "r.y = 90.0;\n", 1},
        {"p.x = 22.0;\np.y = 1.0;\n", "", 1}, {"p.x = 22.01;\n", "", 0},
    };
    for (const auto& b : boxes) {
        ASSERT_EQ(runs.run("int in;\nvector p;\nvector q;\nvector r;\n",
                           std::string(b.point) + b.rot + "q.x = 20.0;\nin = insideBoxAdded(1, p, q, r);\n"),
                  "");
        EXPECT_EQ(value("in"), b.inside) << b.point << b.rot;
    }

    const struct {
        float share;
        int inside;
    } shares[] = {{0.0f, 1}, {0.1f, 1}, {0.125f, 0}, {1.0f, 0}};
    for (const auto& s : shares) {
        // Only the corner (1, 1, 1) of the cube lies in the box.
        ASSERT_EQ(runs.run("int in;\nvector r;\nvector t;\nvector lo;\nvector hi;\n",
                           "lo.x = 0.5;\nlo.y = 0.5;\nlo.z = 0.5;\nhi.x = 2.0;\nhi.y = 2.0;\nhi.z = 2.0;\n"
                           "in = isInABox(0, r, t, lo, hi, " + std::to_string(s.share) + ");\n"),
                  "");
        EXPECT_EQ(value("in"), s.inside) << s.share;
    }

    std::strcpy(added[0].Name, "NAVADD17");
    std::strcpy(added[1].Name, "NAV");
    std::strcpy(added[2].Name, "navadd2");
    ASSERT_EQ(runs.run("int a;\nint b;\nint c;\nint d;\n", "a = isNavMesh(0);\nb = isNavMesh(1);\nc = isNavMesh(2);\nd = isNavMesh(-1);\n"), "");
    EXPECT_EQ(value("a") * 1000 + value("b") * 100 + value("c") * 10 + value("d"), 1000);

    const struct {
        const char* call;
        const char* error;
        int result;
    } refused[] = {
        {"n = insideBoxAdded(3, v, v, v);\n", "Number of -Additionnals- is overpassed.", 0},
        {"n = isInABox(-1, v, v, v, v, 0.5);\n", "Number of -Additionnals- is overpassed.", 0},
        {"n = insideSecondaryBoxAdded(5, 0, v, v, v);\n", "Parameters not initialized.", -1},
        {"n = insideSecondaryBoxAdded(-2, 0, v, v, v);\n", "Parameters not initialized.", -1},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(runs.run("int n;\nvector v;\n", r.call), r.error) << r.call;
        EXPECT_EQ(value("n"), r.result) << r.call;
    }
}

// Every added object hidden, then those a carried light reaches shown: the light's sphere in
// view and nearer the camera than the shadow distance (the light is 5 away).
TEST_F(PickScene, UnlightedAddedObjectsHidden) {
    ZOR& z = Scene;
    const float keptFar = z.ZFarShadows;
    added[0].ObjectLights[0].Attenuation = 1.0f;
    added[0].ObjectLights[0].Range = 10.0f;
    added[0].ObjectLights[0].Position = vmake(0, 0, 0);
    for (int i = 0; i < 3; i++) z.AddedVisible[i] = 1;
    ASSERT_EQ(runs.run("", "zfarShadows(6.0);\ndisableUnlightedAddedVisible();\n"), "");
    EXPECT_EQ(z.AddedVisible[0], 1) << "the light's own object";
    EXPECT_EQ(z.AddedVisible[1], 1) << "11.2 away, within its radius and the range";
    EXPECT_EQ(z.AddedVisible[2], 0) << "beyond the range";
    ASSERT_EQ(runs.run("", "zfarShadows(4.0);\ndisableUnlightedAddedVisible();\n"), "");
    EXPECT_EQ(z.AddedVisible[0] + z.AddedVisible[1] + z.AddedVisible[2], 0) << "the light beyond the shadow distance";
    z.ZFarShadows = keptFar;
    for (int i = 0; i < 3; i++) z.AddedVisible[i] = 1;
}

}  // namespace
