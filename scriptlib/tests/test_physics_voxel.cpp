// The scene's voxel object from scripts: the grids of a function and of a string's bytes (their
// indices, faces, heights and face spheres), keeping, the partial and whole updates, the copy into
// the water voxel, the fixed objects, the wireframe, and the refusals; the environment map
// built-ins' refusals without an editor.
#include <gtest/gtest.h>

#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "scene/tests/scenedevice.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "scriptlib/physics_env.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_images.h"
#include "scriptlib/tests/scriptruns.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Heights 0.5 x + 2 z from h, and a string of nine bytes set by the script.
const char* const GLOBALS =
    "int r;\nint r2;\nchar hm[9];\nvector lo = {0, 0, 0};\nvector hi = {4, 10, 6};\n"
    "float h(float x, float z)\n{\nreturn 0.5 * x + 2 * z;\n}\n"
    "float flat(float x, float z)\n{\nreturn 100;\n}\n";

struct VoxelObject : SceneOnDevice, ScriptLoopRuns {
    ZOR* kept = nullptr;
    void SetUp() override {
        SceneOnDevice::SetUp();
        if (HasFatalFailure()) return;
        kept = ActualScene;
        ActualScene = z.get();
        InitTranslate();
        PhysicGEN()->nVertices = PhysicGEN()->nFaces = 0;
        SaveVoxelObject = 1;
        VoxelObjUpdatePartial = 0;
    }
    void TearDown() override {
        ReleaseVoxelObject(z.get());
        DeleteSceneMesh(z->WaterVoxelMesh);
        ActualScene = kept;
        PhysicGEN()->nVertices = PhysicGEN()->nFaces = 0;
        SaveVoxelObject = 1;
        VoxelObjUpdatePartial = 0;
        ClearScriptRuntimeError();
        SceneOnDevice::TearDown();
    }
    std::string go(const std::string& body) { return run(GLOBALS, body); }
    int r(const char* name = "r") { return global(name).intValue; }
    CObject3D* voxel() { return z->VoxelMesh; }
    CVector at(int i) { return voxel()->Vertices[i].Stok; }
};

}  // namespace

// The function grid of 2 x 3 cells: 12 vertices, 12 faces, vertex (1, 2) at index 6 with its
// height from h; cell (1, 2) gives faces 10 and 11; each face's sphere holds its corners.
TEST_F(VoxelObject, FunctionGridIndicesFacesAndSpheres) {
    ASSERT_EQ(go("r = setupVoxelObjectFromFunction(\"h\", 2, 3, lo, hi);\n"), "");
    EXPECT_EQ(r(), 0);
    ASSERT_NE(voxel(), nullptr);
    ASSERT_EQ(voxel()->nVertices, 12);
    ASSERT_EQ(voxel()->nFaces, 12);
    const CVector v = at(6);
    EXPECT_FLOAT_EQ(v.x, 2.0f);
    EXPECT_FLOAT_EQ(v.z, 4.0f);
    EXPECT_FLOAT_EQ(v.y, 0.5f * 2.0f + 2.0f * 4.0f);
    const CFace& f10 = voxel()->Faces[10];
    const CFace& f11 = voxel()->Faces[11];
    EXPECT_EQ((std::vector<int>{f10.v0, f10.v1, f10.v2}), (std::vector<int>{6, 7, 11}));
    EXPECT_EQ((std::vector<int>{f11.v0, f11.v1, f11.v2}), (std::vector<int>{6, 11, 10}));
    for (int f = 0; f < voxel()->nFaces; f++) {
        const CFace& F = voxel()->Faces[f];
        float far = 0;
        for (int k : {F.v0, F.v1, F.v2}) {
            const CVector p = at(k);
            far = std::fmax(far, std::sqrt((p.x - F.Center.x) * (p.x - F.Center.x) + (p.y - F.Center.y) * (p.y - F.Center.y) +
                                           (p.z - F.Center.z) * (p.z - F.Center.z)));
        }
        EXPECT_NEAR(F.coef, far, 1e-5f) << f;
        EXPECT_NEAR(F.Center.x, (at(F.v0).x + at(F.v1).x + at(F.v2).x) / 3, 1e-5f) << f;
    }
    // The faces look to -y, up in the scenes' frame (gravity along +y), as a floor does.
    for (int f = 0; f < voxel()->nFaces; f++) EXPECT_LT(voxel()->Faces[f].Norm.y, 0.0f) << f;
}

// The array grid of 3 x 3 bytes: 9 vertices, 8 faces; byte 0 is the lower corner's height and 255
// the upper's; a string shorter than the grid, a missing name and grids without a cell refuse.
TEST_F(VoxelObject, ArrayGridHeightsAndRefusals) {
    ASSERT_EQ(go("hm[0] = 0;\nhm[4] = 255;\nhm[8] = 51;\nlo.y = -2;\nr = setupVoxelObjectFromCharPtr(\"hm\", 3, 3, lo, hi);\n"), "");
    EXPECT_EQ(r(), 0);
    ASSERT_NE(voxel(), nullptr);
    EXPECT_EQ(voxel()->nVertices, 9);
    EXPECT_EQ(voxel()->nFaces, 8);
    EXPECT_FLOAT_EQ(at(0).y, -2.0f);
    EXPECT_NEAR(at(4).y, 10.0f, 1e-5f);
    EXPECT_NEAR(at(8).y, -2.0f + 51 * 12.0f / 255.0f, 1e-5f);
    EXPECT_FLOAT_EQ(at(4).x, 2.0f);
    EXPECT_FLOAT_EQ(at(4).z, 3.0f);
    CObject3D* kept = voxel();
    const struct {
        const char* call;
    } refused[] = {
        {"setupVoxelObjectFromCharPtr(\"hm\", 4, 3, lo, hi)"},   // 12 bytes of a 9-byte string
        {"setupVoxelObjectFromCharPtr(\"none\", 3, 3, lo, hi)"},
        {"setupVoxelObjectFromCharPtr(\"hm\", 1, 3, lo, hi)"},   // no cell along x
        {"setupVoxelObjectFromFunction(\"none\", 2, 2, lo, hi)"},
        {"setupVoxelObjectFromFunction(\"h\", 2, 0, lo, hi)"},   // no cell along z
        {"setupVoxelObjectFromFunction(\"h\", -5, 2, lo, hi)"},
        {"setupVoxelObjectFromFunction(\"h\", 5000, 5000, lo, hi)"},
        {"addVoxelObjectFromFunction(\"sin\", 2, 2, lo, hi)"},  // a built-in is no height function
        {"updateVoxelObjectFromFunction(\"h\", 3, 3, lo, hi)"},  // not the kept grid's size
    };
    for (const auto& c : refused) {
        ASSERT_EQ(go(std::string("r = ") + c.call + ";\n"), "") << c.call;
        EXPECT_EQ(r(), -1) << c.call;
        EXPECT_EQ(voxel(), kept) << c.call;
    }
    EXPECT_EQ(PhysicGEN()->nFaces, 0);
}

// A partial update inside (0, 0)..(2, 3) keeps every vertex outside it at its height, the bounds
// included in the update; switched off (any value but 1) the update is whole; the copy of the new
// shape reaches the water voxel's copy.
TEST_F(VoxelObject, PartialAndWholeUpdatesAndTheCollisionCopy) {
    ASSERT_EQ(go("r = setupVoxelObjectFromFunction(\"flat\", 2, 3, lo, hi);\n"), "");
    // The water voxel's copy as addWaterVoxelToEnvPhysic makes it (a run's stop frees it).
    CObject3D* copy = voxel()->Duplicate2();
    ASSERT_EQ(go("r2 = updateVoxelObjectPartial(1, 0, 0, 2, 4);\nr = updateVoxelObjectFromFunction(\"h\", 2, 3, lo, hi);\n"), "");
    EXPECT_EQ(r(), 0);
    EXPECT_EQ(r("r2"), 0);
    for (int i = 0; i < voxel()->nVertices; i++) {
        const CVector p = at(i);
        const bool inside = p.x >= 0 && p.x <= 2 && p.z >= 0 && p.z <= 4;
        EXPECT_FLOAT_EQ(p.y, inside ? 0.5f * p.x + 2 * p.z : 100.0f) << i;
    }
    z->WaterVoxelMesh = copy;
    EXPECT_FLOAT_EQ(copy->Vertices[0].Stok.y, 100.0f);
    EXPECT_EQ(script_physic_voxel_object(nullptr), 0);
    for (int i = 0; i < voxel()->nVertices; i++) EXPECT_FLOAT_EQ(copy->Vertices[i].Stok.y, at(i).y) << i;
    for (int f = 0; f < voxel()->nFaces; f++) {
        EXPECT_FLOAT_EQ(copy->Faces[f].coef, voxel()->Faces[f].coef) << f;
        EXPECT_FLOAT_EQ(copy->Faces[f].Norm.x, voxel()->Faces[f].Norm.x) << f;
    }
    ASSERT_EQ(go("updateVoxelObjectPartial(2, 9, 9, 9, 9);\nr = updateVoxelObjectFromFunction(\"flat\", 2, 3, lo, hi);\n"), "");
    EXPECT_EQ(VoxelObjUpdatePartial, 0);
    EXPECT_FLOAT_EQ(VoxelObjUpdatePartialx2, 2.0f);  // the rectangle stays
    for (int i = 0; i < voxel()->nVertices; i++) EXPECT_FLOAT_EQ(at(i).y, 100.0f) << i;
}

// keepVoxelObject(0): the add built-in feeds the fixed objects and keeps no grid; addVoxel adds
// the kept one again.
TEST_F(VoxelObject, KeepingAndTheFixedObjects) {
    ASSERT_EQ(go("r = setupVoxelObjectFromFunction(\"h\", 2, 2, lo, hi);\n"), "");
    CObject3D* kept = voxel();
    ASSERT_EQ(go("keepVoxelObject(0);\nr = addVoxelObjectFromFunction(\"h\", 2, 3, lo, hi);\n"), "");
    EXPECT_EQ(r(), 0);
    EXPECT_EQ(SaveVoxelObject, 0);
    EXPECT_EQ(voxel(), kept);
    EXPECT_EQ(PhysicGEN()->nFaces, 12);
    ASSERT_EQ(go("r = addVoxel();\n"), "");
    EXPECT_EQ(PhysicGEN()->nFaces, 12 + 8);
    ASSERT_EQ(go("keepVoxelObject(5);\nr = addVoxelObjectFromCharPtr(\"hm\", 3, 3, lo, hi);\n"), "");
    EXPECT_EQ(PhysicGEN()->nFaces, 12 + 8 + 8);
    ASSERT_NE(voxel(), kept);
    EXPECT_EQ(voxel()->nFaces, 8);
}

// The wireframe: three white lines a face with a corner in front of the camera and none reaching
// y = 1000; nothing behind the camera.
TEST_F(VoxelObject, WireframeInFrontOfTheCamera) {
    Render.DrawingEnabled = 1;
    CMatrix view;
    view.Id();
    Render.View = view;
    ASSERT_EQ(go("r = setupVoxelObjectFromFunction(\"h\", 2, 2, lo, hi);\n"), "");
    const int before = Render.WorldLineCount;
    ASSERT_EQ(go("r = drawStuffsObjects();\n"), "");
    EXPECT_EQ(Render.WorldLineCount - before, 8 * 3 * 2);
    // Every vertex behind the camera (z <= 0 in its frame): nothing.
    view.m[2][2] = -1;
    Render.View = view;
    const int behind = Render.WorldLineCount;
    ASSERT_EQ(go("r = drawStuffsObjects();\n"), "");
    EXPECT_EQ(Render.WorldLineCount, behind);
    // Faces reaching y = 1000 are left out.
    view.m[2][2] = 1;
    Render.View = view;
    ASSERT_EQ(go("hi.y = 2000;\nr = setupVoxelObjectFromCharPtr(\"hm\", 3, 3, lo, hi);\nhm[4] = 255;\n"
                 "r = updateVoxelObjectFromCharPtr(\"hm\", 3, 3, lo, hi);\n"), "");
    const int high = Render.WorldLineCount;
    ASSERT_EQ(go("r = drawStuffsObjects();\n"), "");
    // Six of the eight faces use the middle vertex: the other two are drawn.
    EXPECT_EQ(Render.WorldLineCount - high, 2 * 3 * 2);
    Render.WorldLineCount = 0;
}

// Without the editor the file built-ins say so; an empty or out-of-range image slot is nothing.
TEST_F(VoxelObject, EnvironmentBuiltinsRefusals) {
    EXPECT_EQ(go("r = loadEnvironment(\"sky.png\");\n"), "No editor environment.");
    EXPECT_EQ(r(), -1);
    EXPECT_EQ(go("r = restoreEnvironment(\"\");\n"), "No editor environment.");
    for (const char* call : {"setEnvironmentImage(-1)", "setEnvironmentImage(64)", "setEnvironmentImage(3)"}) {
        ASSERT_EQ(go(std::string("r = ") + call + ";\n"), "") << call;
        EXPECT_EQ(r(), 0) << call;
    }
}
