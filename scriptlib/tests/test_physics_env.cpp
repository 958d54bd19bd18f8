// The scripts' physics run in process on the edited scene: a room (a world cube of half size 8,
// faces inward) and added cubes. Threaded steps of eight environments with reads between the
// waits (clean under ThreadSanitizer, the same figures as inline steps), re-added collision copies
// (clean under AddressSanitizer), the step's time interval and sub-steps, clone and impostor bodies,
// and the full added-object table; the refusals of the 2D physics built-ins; the fracture
// built-ins' refusals, pieces and the removal of the script's added objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "physics/physic.h"
#include "scene/zor.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/physics_env.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_run.h"
#include "scriptlib/tests/physicscubes.h"
#include "scriptlib/tests/scriptruns.h"
#include "physics/physic2d.h"
#include "fx/quickballs.h"
#include "scriptlib/physics_2d.h"

namespace {

// The edited scene with the room as world object 0 and `cubes` added cubes of half size 1.
struct PhysicsScene : ::testing::Test {
    void SetUp() override {
        InitTranslate();
        ActualScene = &Scene;
        Scene.WorldObjects[0] = PhysicsCube(8, true);
        Scene.NbWorldObjects = 1;
    }
    void addCubes(int n) {
        for (int i = 0; i < n; i++) Scene.AddedObjects[i] = PhysicsCube(1, false);
        Scene.NbAddedObjects = n;
    }
    void TearDown() override {
        for (int i = 0; i < Scene.NbAddedObjects; i++) DeleteSceneMesh(Scene.AddedObjects[i]);
        DeleteSceneMesh(Scene.WorldObjects[0]);
        for (int i = 0; i < PHYSIC_ENVIRONMENTS; i++) DeleteSceneMesh(Scene.PhysicEnvObjectsVoid[i]);
        Scene.NbAddedObjects = Scene.NbWorldObjects = 0;
        Scene.CleanImpostorsClones();
        Scene.resetClones();
        ClearScriptRuntimeError();
    }
    // Runs the script for `frames` frames; the float array `out` of the program afterwards.
    std::vector<float> run(const std::string& source, int frames, int outs) {
        Program p;
        std::vector<std::string> m = CompileSceneScript(&p, source);
        EXPECT_TRUE(m.empty()) << (m.empty() ? "" : m[0]);
        EXPECT_TRUE(RunSceneScript(&p, frames)) << (SCRIPT_RUNTIME_ERROR.load() ? SCRIPT_RUNTIME_ERROR.load() : "");
        std::vector<float> out;
        const int g = p.FindGlobal("out");
        for (int k = 0; g >= 0 && k < outs; k++) out.push_back(p.globals[g].floatData[k]);
        p.Release();
        return out;
    }
};

// Eight environments, a cube in each, stepped on workers; every cube read between the waits.
std::string eightEnvironments(bool threaded) {
    std::string s =
        "float out[16];\nvector p;\nint i;\n"
        "void OPEN()\n{\nresetFixedObjects();\naddFixedObject(0);\n"
        "for (i = 0; i < 8; i++)\n{\ncreateEnvPhysic(i);\naddProp(i, i);\np.x = 0;\np.y = -3 + i * 0.25;\np.z = 0;\n"
        "setPropPosition(i, p);\npropDynamic(i);\n}\n}\n"
        "void LOOP()\n{\nfor (i = 0; i < 8; i++)\n{\n";
    s += threaded ? "calculateThreadedEnvPhysic(i, 1.0);\n" : "calculateEnvPhysic(i, 1.0);\n";
    s += "}\nfor (i = 0; i < 8; i++)\n{\n";
    if (threaded) s += "waitThreadedEnvPhysic(i);\n";
    s += "getPropPosition(i, p);\nout[i] = p.y;\nout[8 + i] = testStaticProp(i);\n}\n}\n"
         "void CLOSE()\n{\n}\n";
    return s;
}

TEST_F(PhysicsScene, ThreadedStepsGiveTheInlineFigures) {
    addCubes(8);
    const std::vector<float> threaded = run(eightEnvironments(true), 250, 16);
    const std::vector<float> inlined = run(eightEnvironments(false), 250, 16);
    ASSERT_EQ(threaded.size(), 16u);
    for (int i = 0; i < 8; i++) {
        EXPECT_NEAR(threaded[i], 7.0f, 0.01f) << i;  // the room's floor at y = 8, cubes of half size 1
        EXPECT_EQ(threaded[i], inlined[i]) << i;
        EXPECT_EQ(threaded[8 + i], 1.0f) << i;
    }
    // The stop left no world, body or copy behind.
    for (int i = 0; i < PHYSIC_ENVIRONMENTS; i++) ASSERT_EQ(Scene.EnvPhysic[i], nullptr);
    for (int i = 0; i < 8; i++) EXPECT_EQ(Scene.AddedPhysicBodies[i], nullptr);
}

TEST_F(PhysicsScene, ReAddedCopiesStayAliveForTheirWorld) {
    addCubes(2);
    // Added object 1 is a mesh of environment 0 and then of 1, twice each: the replaced copies
    // are still meshes of their worlds, which step after every re-add.
    const std::vector<float> out = run(
        "float out[2];\nvector p;\n"
        "void OPEN()\n{\ncreateEnvPhysicVoid(0);\ncreateEnvPhysicVoid(1);\naddProp(0, 0);\npropDynamic(0);\n"
        "addAddedToEnvPhysic(0, 1);\naddAddedToEnvPhysic(1, 1);\naddAddedToEnvPhysic(0, 1);\n"
        "out[0] = getAddedIndexCollisionMesh(1);\n}\n"
        "void LOOP()\n{\ncalculateEnvPhysic(0, 1.0);\ncalculateEnvPhysic(1, 1.0);\naddAddedToEnvPhysic(1, 1);\n"
        "getPropPosition(0, p);\nout[1] = p.y;\n}\nvoid CLOSE()\n{\n}\n",
        5, 2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], 1.0f);  // the second mesh of environment 0's world
    EXPECT_TRUE(std::isfinite(out[1]));
}

TEST_F(PhysicsScene, StepTimeAndSubSteps) {
    addCubes(1);
    // The plain step's interval is DT x 0.035; the sub-steps keep what is left of the frame time.
    const std::vector<float> out = run(
        "float out[4];\n"
        "void OPEN()\n{\ncreateEnvPhysicVoid(0);\nsetFullProcessingPhysic(1);\ncalculateEnvPhysic(0, 2.5);\n}\n"
        "void LOOP()\n{\ncalculateEnvPhysic(0, 3.0);\nsetFullProcessingPhysic(0);\ncalculateEnvPhysic(0, 2.0);\n}\n"
        "void CLOSE()\n{\n}\n",
        1, 0);
    (void)out;
    // What the run left is gone with it; a direct world shows the interval.
    Variable a[2];
    a[0].intValue = 9;
    EXPECT_EQ(script_create_env_physic_void(a), 0);
    a[1].floatValue = 2.0f;
    EXPECT_EQ(script_calculate_env_physic(a), 0);
    EXPECT_NEAR(Scene.EnvPhysic[9]->TimeInterval, 0.07f, 1e-6f);
    PHYSIC_FULL_PROCESSING = 1;
    a[1].floatValue = 2.5f;
    script_calculate_env_physic(a);
    EXPECT_FLOAT_EQ(Scene.EnvSubstepTime[9], 0.5f);
    a[1].floatValue = 3.0f;  // 3.5: three sub-steps, 0.5 kept
    script_calculate_env_physic(a);
    EXPECT_FLOAT_EQ(Scene.EnvSubstepTime[9], 0.5f);
    a[1].floatValue = 0.5f;  // 1.0: none
    script_calculate_env_physic(a);
    EXPECT_FLOAT_EQ(Scene.EnvSubstepTime[9], 1.0f);
    EXPECT_NEAR(Scene.EnvPhysic[9]->TimeInterval, 0.035f, 1e-6f);
    PHYSIC_FULL_PROCESSING = 0;
    ScriptPhysicsStop(Scene);
}

TEST_F(PhysicsScene, CollisionFunctionRunsOnTheScriptThread) {
    // After every inline step, and for a worker's step at its wait; none once unset.
    const std::vector<float> out = run(
        "float out[1];\nint hits;\nfloat hit()\n{\nhits = hits + 1;\nout[0] = hits;\nreturn 0;\n}\n"
        "void OPEN()\n{\nhits = 0;\ncreateEnvPhysicVoid(2);\nsetCollisionFunctionEnvPhysic(2, \"hit\");\n}\n"
        "void LOOP()\n{\ncalculateEnvPhysic(2, 1.0);\ncalculateThreadedEnvPhysic(2, 1.0);\nwaitThreadedEnvPhysic(2);\n"
        "waitThreadedEnvPhysic(2);\n}\nvoid CLOSE()\n{\nunsetCollisionFunctionEnvPhysic(2);\ncalculateEnvPhysic(2, 1.0);\n}\n",
        3, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], 6.0f);
}

TEST_F(PhysicsScene, CloneAndImpostorBodies) {
    addCubes(1);
    Scene.resetClone(0);
    Scene.resetClone(1);
    Scene.Clones[0].WO = 0;
    Scene.Clones[0].Type = 2;
    Scene.Clones[0].Position.Init(0, -3, 0);
    Scene.Clones[1].WO = 0;
    Scene.Clones[1].Type = 0;  // a world object's clone: no body
    const std::vector<float> out = run(
        "float out[6];\nvector p;\nvector r;\n"
        "void OPEN()\n{\nresetFixedObjects();\naddFixedObject(0);\ncreateEnvPhysic(0);\n"
        "out[0] = addPropClone(0, 0, 0);\nout[1] = addPropClone(0, 0, 1);\nout[2] = addPropClone(0, 1, 0);\n"
        "cloneDynamic(0);\np.x = 5;\np.y = -3;\np.z = 0;\naddPropImpostor(0, 4, 0, p, r, 0);\nimpostorDynamic(4);\n"
        "addPropImpostor(0, 4, 0, p, r, 0);\nimpostorDynamic(4);\n}\n"
        "void LOOP()\n{\ncalculateEnvPhysic(0, 1.0);\nout[3] = propCloneGet(0, p, r);\nout[4] = p.y;\n"
        "out[5] = impostorGet(4, p, r);\n}\nvoid CLOSE()\n{\nimpostorsClean();\n}\n",
        300, 6);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);   // remade: one body of that clone in the world
    EXPECT_EQ(out[2], -1.0f);  // not a clone of an added object
    EXPECT_EQ(out[3], 1.0f);   // at rest
    EXPECT_NEAR(out[4], 8.0f - std::sqrt(3.0f), 0.02f);  // a sphere body of the cube's radius
    EXPECT_EQ(out[5], 1.0f);
    EXPECT_EQ(SCRIPT_RUNTIME_ERROR.load(), nullptr);
    for (int i = 0; i < SCENE_OBJECTS; i++) ASSERT_EQ(Scene.ImpostorProps[i], nullptr);
}

TEST_F(PhysicsScene, CopiesOnAFullTableChangeNothing) {
    addCubes(1);
    Variable a[3];
    a[0].intValue = 0;
    a[1].intValue = 256;
    float mini[3], maxi[3];
    EXPECT_EQ(script_duplicate_added_to_scene(a), 1);
    EXPECT_EQ(Scene.AddedCollisionShape[1], 0);  // the low byte of 256
    a[1].floatData = mini;
    a[2].floatData = maxi;
    mini[0] = 3;
    EXPECT_EQ(script_add_impostor_added(a), 2);
    EXPECT_STREQ(Scene.AddedObjects[2]->Name, "TAG");
    EXPECT_EQ(Scene.AddedObjects[2]->ImpostorIndex, 0);
    EXPECT_EQ(Scene.AddedObjects[2]->Faces[0].nT, 1023);
    a[0].intValue = 2;
    EXPECT_EQ(script_get_added_bounds(a), 0);
    EXPECT_FLOAT_EQ(mini[0], -0.25f);
    EXPECT_FLOAT_EQ(maxi[1], 0.25f);
    const int kept = Scene.NbAddedObjects;
    Scene.NbAddedObjects = SCENE_OBJECTS;
    Scene.AddedObjects[SCENE_OBJECTS - 1] = Scene.AddedObjects[0];
    a[0].intValue = 0;
    EXPECT_EQ(script_duplicate_added_to_scene(a), -1);
    EXPECT_EQ(script_add_impostor_added(a), -1);
    Scene.AddedObjects[SCENE_OBJECTS - 1] = nullptr;
    Scene.NbAddedObjects = kept;
}

// The distance from p to triangle (a, b, c).
float triangleDistance(const CVector& p, const CVector& a, const CVector& b, const CVector& c) {
    auto sub = [](const CVector& u, const CVector& v) { CVector w; w.Init(u.x - v.x, u.y - v.y, u.z - v.z); return w; };
    auto dot = [](const CVector& u, const CVector& v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
    auto along = [&](const CVector& o, const CVector& d, float t) { CVector w; w.Init(o.x + d.x * t, o.y + d.y * t, o.z + d.z * t); return w; };
    const CVector ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    CVector n;
    n.Init(ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x);
    const float nn = dot(n, n);
    if (nn > 0) {
        const float t = dot(ap, n) / nn;
        const CVector q = sub(p, CVector{n.x * t, n.y * t, n.z * t});
        // Barycentric test of the projection.
        const CVector v0 = ab, v1 = ac, v2 = sub(q, a);
        const float d00 = dot(v0, v0), d01 = dot(v0, v1), d11 = dot(v1, v1), d20 = dot(v2, v0), d21 = dot(v2, v1);
        const float den = d00 * d11 - d01 * d01;
        if (den != 0) {
            const float v = (d11 * d20 - d01 * d21) / den, w = (d00 * d21 - d01 * d20) / den;
            if (v >= 0 && w >= 0 && v + w <= 1) return std::sqrt(dot(sub(p, q), sub(p, q)));
        }
    }
    float best = 1e30f;
    const CVector* e[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    for (auto& s : e) {
        const CVector d = sub(*s[1], *s[0]);
        const float dd = dot(d, d);
        const float t = dd > 0 ? std::fmin(1.0f, std::fmax(0.0f, dot(sub(p, *s[0]), d) / dd)) : 0.0f;
        const CVector q = sub(p, along(*s[0], d, t));
        best = std::fmin(best, std::sqrt(dot(q, q)));
    }
    return best;
}

TEST_F(PhysicsScene, ASphereComesToRestOnARealMesh) {
    CObject3D* fandisk = cgalmesh::Load("fandisk");
    if (!fandisk) GTEST_SKIP() << "no libcgal-demo archive";
    DeleteSceneMesh(Scene.WorldObjects[0]);
    Scene.WorldObjects[0] = fandisk;
    fandisk->Status = 0;
    // About 18 x 10 x 20 units, turned half a turn about x so that its flat base looks up (-y).
    for (int i = 0; i < fandisk->nVertices; i++) {
        CVector& v = fandisk->Vertices[i].Stok;
        v.Init(v.x * 20, -v.y * 20, -v.z * 20);
    }
    fandisk->SetFaces();
    fandisk->CalculateNormals(-1);
    CVector mn, mx;
    mn.Init(1e30f, 1e30f, 1e30f);
    mx.Init(-1e30f, -1e30f, -1e30f);
    for (int i = 0; i < fandisk->nVertices; i++) {
        const CVector& v = fandisk->Vertices[i].Stok;
        mn.Init(std::fmin(mn.x, v.x), std::fmin(mn.y, v.y), std::fmin(mn.z, v.z));
        mx.Init(std::fmax(mx.x, v.x), std::fmax(mx.y, v.y), std::fmax(mx.z, v.z));
    }
    // Dropped above the middle of the largest face that looks straight up (toward -y): a flat
    // top where a resting body stays.
    float best = 0, cx = 0, cz = 0;
    for (int f = 0; f < fandisk->nFaces; f++) {
        const CFace& F = fandisk->Faces[f];
        const CVector &a = fandisk->Vertices[F.v0].Stok, &b = fandisk->Vertices[F.v1].Stok, &c = fandisk->Vertices[F.v2].Stok;
        const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const float area = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (area > best && std::fabs(ny) > 0.9999f * area && F.Norm.y < 0) {
            best = area;
            cx = (a.x + b.x + c.x) / 3;
            cz = (a.z + b.z + c.z) / 3;
        }
    }
    ASSERT_GT(best, 0.0f);
    Scene.AddedObjects[0] = PhysicsCube(0.25f, false);
    Scene.NbAddedObjects = 1;
    Scene.AddedCollisionShape[0] = 4;  // a sphere body
    const float top = mn.y - 0.5f;
    char source[2048];
    std::snprintf(source, sizeof source,
                  "float out[5];\nvector p;\n"
                  "void OPEN()\n{\ncreateEnvPhysicVoid(0);\naddObjToEnvPhysic(0, 0);\naddProp(0, 0);\n"
                  "p.x = %.6f;\np.y = %.6f;\np.z = %.6f;\nsetPropPosition(0, p);\npropDynamic(0);\n}\n"
                  "void LOOP()\n{\ncalculateEnvPhysic(0, 1.0);\ngetPropPosition(0, p);\nout[0] = p.x;\nout[1] = p.y;\n"
                  "out[2] = p.z;\nout[3] = testStaticProp(0);\n}\nvoid CLOSE()\n{\n}\n",
                  cx, top - 3.0f, cz);
    const std::vector<float> out = run(source, 600, 4);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[3], 1.0f);
    CVector c;
    c.Init(out[0], out[1], out[2]);
    const float radius = 0.25f * std::sqrt(3.0f);  // the cube's farthest corner
    float nearest = 1e30f;
    for (int f = 0; f < fandisk->nFaces; f++) {
        const CFace& F = fandisk->Faces[f];
        nearest = std::fmin(nearest, triangleDistance(c, fandisk->Vertices[F.v0].Stok, fandisk->Vertices[F.v1].Stok,
                                                      fandisk->Vertices[F.v2].Stok));
    }
    // The body's lowest point touches a face: its centre lies one radius off the surface.
    EXPECT_NEAR(nearest, radius, 0.01f) << c.x << " " << c.y << " " << c.z;
}

// The refusals of the scripts' 2D physics built-ins, each the run-time error of one LOOP (the
// plays of platform/tests/script_physics2d.sh cover what they compute).
const char* const GLOBALS_2D = "int i;\n";
const std::string BODY_2D = "init2DPhysics();\naddDynamic();\n";
const std::string FIVE_PINS = BODY_2D + "i = 0;\nwhile (i < 5)\n{\naddJointFixe(0, i, 0);\ni = i + 1;\n}\n";

GTEST_TEST(Physics2DScripts, RefusalsNameTheBuiltInAndTheRange) {
    const struct {
        std::string body, error;
    } cases[] = {
        {"init2DPhysics();\nsetDynamicInstance(0);\ngetPropX();\n", "Parameters not initialized."},
        {BODY_2D + "setDynamicInstance(0);\ndelDynamic(0);\nsetMass(1);\n", "Parameters not initialized."},
        {"choose2DPhysics(16);\n", "Overbounds (choose2DPhysics in LOOP) 16 of [0..15]"},
        {"choose2DPhysics(-1);\n", "Overbounds (choose2DPhysics in LOOP) -1 of [0..15]"},
        {"setDynamicInstance(16384);\n", "Overbounds (setDynamicInstance in LOOP) 16384 of [0..16383]"},
        {"setStaticInstance(-1);\n", "Overbounds (setStaticInstance in LOOP) -1 of [0..16383]"},
        {"init2DPhysics();\ndelStatic(0);\n", "Parameters not initialized."},
        {"delDynamic(-2);\n", "Overbounds (delDynamic in LOOP) -2 of [0..16383]"},
        {BODY_2D + "addJointFixe(1, 0, 0);\n", "Parameters not initialized."},
        {BODY_2D + "addJoint(0, 0, 0, 0);\n", "Parameters not initialized."},
        {BODY_2D + "addSpring(0, 20000, 0, 0, 1);\n", "Overbounds (addSpring in LOOP) 20000 of [0..16383]"},
        {"setClassJoints(64);\n", "Overbounds (setClassJoints in LOOP) 64 of [0..63]"},
        {"setClassJoints(0);\n" + FIVE_PINS + "getJointX(5);\n", "Overbounds (getJointX in LOOP) 5 of [0..5]"},
        {BODY_2D + "setClassJoints(0);\ngetJointType(-1);\n", "Overbounds (getJointType in LOOP) -1 of [0..0]"},
        {BODY_2D + "setClassJoints(0);\nsetJointDynamicInstanceObj1(0);\n",
         "Overbounds (setJointDynamicInstanceObj1 in LOOP) 0 of [0..0]"},
        {"setClassJoints(1);\n" + BODY_2D + "i = 0;\nwhile (i < 33)\n{\naddJointFixe(0, i, 0);\ni = i + 1;\n}\n",
         "Overbounds (addJointFixe in LOOP) 32 of [0..31]"},
    };
    for (const auto& c : cases) {
        ScriptLoopRuns runs;
        EXPECT_EQ(runs.run(GLOBALS_2D, c.body), c.error) << c.body;
    }
    // A refused joint adds nothing: the full set keeps its 32.
    CPhysic2D* w = Physic2DWorld(0);
    EXPECT_EQ(w->nbJoints[1], 32);
    ScriptLoopRuns runs;
    EXPECT_EQ(runs.run(GLOBALS_2D, "choose2DPhysics(0);\nsetClassJoints(0);\ninit2DPhysics();\n"), "");
    EXPECT_EQ(w->nbJoints[1], 0);
}

// Deleting or emptying takes the current body with it; the world numbers outside 0..15 leave the
// current world as it was.
GTEST_TEST(Physics2DScripts, TheCurrentBodyGoesWithItsBody) {
    ScriptLoopRuns runs;
    EXPECT_EQ(runs.run(GLOBALS_2D, "choose2DPhysics(6);\ninit2DPhysics();\nsetDynamicInstance(addDynamic());\n"), "");
    EXPECT_NE(ph, nullptr);
    EXPECT_EQ(CurrentPhysic2D(), Physic2DWorld(6));
    EXPECT_EQ(runs.run(GLOBALS_2D, "free2DPhysics();\n"), "");
    EXPECT_EQ(ph, nullptr);
    EXPECT_EQ(runs.run(GLOBALS_2D, "setStaticInstance(addStatic());\naddDynamic();\ndelDynamic(0);\n"), "");
    EXPECT_NE(ph, nullptr) << "another body's deletion keeps the current one";
    EXPECT_EQ(runs.run(GLOBALS_2D, "delStatic(0);\n"), "");
    EXPECT_EQ(ph, nullptr);
    EXPECT_NE(runs.run(GLOBALS_2D, "choose2DPhysics(99);\n"), "");
    EXPECT_EQ(CurrentPhysic2D(), Physic2DWorld(6));
    EXPECT_EQ(runs.run(GLOBALS_2D, "choose2DPhysics(0);\n"), "");
}

// A texture's opaque square traced into an outline of segments whose ends pair up (a closed
// contour); a transparent rectangle and a slot without pixels add none.
GTEST_TEST(Physics2DScripts, AddSpriteTracesTheOpaqueRegion) {
    InfoTexture& t = Scene.Textures[7];
    const InfoTexture kept = t;
    std::vector<unsigned char> px(32 * 32 * 4, 0);
    for (int y = 8; y < 24; y++)
        for (int x = 8; x < 24; x++) px[(size_t)(y * 32 + x) * 4 + 3] = 255;
    t.used = 1;
    t.width = t.height = 32;
    t.pixels = px.data();
    t.fullSize = 1;
    ZOR* before = ActualTextureScene;
    ActualTextureScene = &Scene;
    ScriptLoopRuns runs;
    EXPECT_EQ(runs.run(GLOBALS_2D,
                       "choose2DPhysics(7);\ninit2DPhysics();\nsetDynamicInstance(addDynamic());\n"
                       "addSprite(7, 0.0, 0.0, 0.2, 0.2, 4, 1.0);\ni = getNBSegments();\n"),
              "");
    EXPECT_EQ(runs.global("i").intValue, 0) << "the corner is transparent";
    EXPECT_EQ(runs.run(GLOBALS_2D, "addSprite(7, 0.0, 0.0, 1.0, 1.0, 4, 1.0);\ni = getNBSegments();\n"), "");
    const int n = runs.global("i").intValue;
    EXPECT_GT(n, 3);
    // Every end point of the contour is the start of another segment.
    std::vector<std::pair<float, float>> starts, ends;
    for (CElement<CSeg2D>* e = ph->segments.first; e; e = e->next) {
        starts.push_back({e->data.bx2, e->data.by2});
        ends.push_back({e->data.bx1, e->data.by1});
    }
    std::sort(starts.begin(), starts.end());
    std::sort(ends.begin(), ends.end());
    EXPECT_EQ(starts, ends);
    EXPECT_EQ(runs.run(GLOBALS_2D, "addSprite(8, 0.0, 0.0, 1.0, 1.0, 4, 1.0);\ni = getNBSegments();\n"), "");
    EXPECT_EQ(runs.global("i").intValue, n) << "a slot without pixels adds nothing";
    EXPECT_EQ(runs.run(GLOBALS_2D, "init2DPhysics();\nchoose2DPhysics(0);\n"), "");
    ActualTextureScene = before;
    t.pixels = nullptr;
    t = kept;
}

}  // namespace

namespace {

// The enclosed volume of an object's local positions.
double meshVolume(const CObject3D* o) {
    double v = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector &a = o->Vertices[f.v0].Stok, &b = o->Vertices[f.v1].Stok, &c = o->Vertices[f.v2].Stok;
        v += (double)a.x * ((double)b.y * c.z - (double)b.z * c.y) - (double)a.y * ((double)b.x * c.z - (double)b.z * c.x) +
             (double)a.z * ((double)b.x * c.y - (double)b.y * c.x);
    }
    return std::fabs(v) / 6.0;
}

}  // namespace

TEST_F(PhysicsScene, FractureRefusalsPiecesAndRestore) {
    addCubes(1);
    Scene.BaseAddedCount = 1;
    Variable a[4];
    auto call = [&](int (*fn)(Variable*), int x, int y) {
        a[0].intValue = x;
        a[1].intValue = y;
        return fn(a);
    };
    // No world in environment 3, a table without room for the pieces: -1, nothing changed.
    EXPECT_EQ(call(script_destroy_simple_added, 3, 0), -1);
    EXPECT_EQ(call(script_destroy_added, 3, 0), -1);
    EXPECT_EQ(Scene.NbAddedObjects, 1);
    EXPECT_EQ(Scene.AddedVisible[0], 1);
    EXPECT_EQ(SCRIPT_RUNTIME_ERROR.load(), nullptr);
    EXPECT_EQ(call(script_create_env_physic_void, 0, 0), 0);
    addaddedtoenv(&Scene, 0, 0);
    ASSERT_NE(Scene.AddedPhysicBodies[0], nullptr);
    Scene.AddedPhysicBodies[0]->Velocity.Init(1, 2, 0);
    Scene.AddedObjects[0]->MatrixObj.Id();
    Scene.AddedObjects[0]->MatrixObj.Translation(0, -3, 0);
    const int room = SCENE_OBJECTS - 2;  // two slots left: room for two pieces, not three
    Scene.NbAddedObjects = room;
    EXPECT_EQ(call(script_destroy_added, 0, 0), -1);
    Scene.NbAddedObjects = SCENE_OBJECTS - 1;
    a[1].intValue = 0;
    EXPECT_EQ(call(script_destroy_simple_added, 0, 0), -1);
    EXPECT_EQ(script_split_added(a), -1);
    Scene.NbAddedObjects = 1;
    EXPECT_EQ(Scene.AddedVisible[0], 1);
    // An added object past the count: the message, result 0.
    EXPECT_EQ(call(script_destroy_simple_added, 0, 5), 0);
    ASSERT_NE(SCRIPT_RUNTIME_ERROR.load(), nullptr);
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.load(), "Number of -Additionnals- is overpassed.");
    ClearScriptRuntimeError();

    // Sphere bodies for the pieces (prop 4); they move as the cube moved, the cube is hidden and
    // out of the world, the pieces' volumes make the cube's.
    a[0].intValue = 4;
    EXPECT_EQ(script_destroy_type(a), 0);
    CPhysic* w = EnvWorld(&Scene, 0);
    EXPECT_EQ(call(script_destroy_simple_added, 0, 0), 0);
    ASSERT_EQ(Scene.NbAddedObjects, 3);
    EXPECT_EQ(Scene.AddedVisible[0], 0);
    EXPECT_FALSE(w->isTemporary(Scene.AddedPhysicBodies[0]));
    double v = 0;
    for (int k : {1, 2}) {
        CPhysicObject* b = Scene.AddedPhysicBodies[k];
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Scene.AddedCollisionShape[k], 4);
        EXPECT_EQ(b->Type, PHYSIC_SPHERE);
        EXPECT_TRUE(w->isTemporary(b));
        EXPECT_FLOAT_EQ(b->Velocity.x, 1.0f);
        EXPECT_FLOAT_EQ(b->Velocity.y, 2.0f);
        EXPECT_FALSE(b->Sleeping);
        v += meshVolume(Scene.AddedObjects[k]);
    }
    EXPECT_NEAR(v, 8.0, 1e-3);
    // Pushed apart along one line, each by the other's mass.
    const CVector f1 = Scene.AddedPhysicBodies[1]->Force, f2 = Scene.AddedPhysicBodies[2]->Force;
    EXPECT_LT(f1.x * f2.x + f1.y * f2.y + f1.z * f2.z, 0.0f);
    a[0].intValue = 6;
    script_destroy_type(a);

    // An impostor instance breaks its source's mesh, the source moved to the instance's place.
    CObject3D* instance = PhysicsCube(0.25f, false);
    instance->ImpostorIndex = 1;
    instance->MatrixObj.Id();
    instance->MatrixObj.Translation(5, -2, 1);
    Scene.AddedObjects[3] = instance;
    Scene.NbAddedObjects = 4;
    EXPECT_EQ(call(script_destroy_added, 0, 3), 0);
    ASSERT_EQ(Scene.NbAddedObjects, 7);
    EXPECT_FLOAT_EQ(Scene.AddedObjects[1]->Coo.x, 5.0f);
    EXPECT_FLOAT_EQ(Scene.AddedObjects[1]->Coo.y, -2.0f);
    // The three pieces: the first gets no push.
    const CVector f = Scene.AddedPhysicBodies[4]->Force;
    EXPECT_EQ(f.x * f.x + f.y * f.y + f.z * f.z, 0.0f);
    const CVector g = Scene.AddedPhysicBodies[5]->Force;
    EXPECT_GT(g.x * g.x + g.y * g.y + g.z * g.z, 0.0f);

    // Back to the base: the script's objects and bodies gone (their mesh copies freed with them).
    TOGGLE_ADDED = 1;
    EXPECT_EQ(script_restore_objects_added(a), 0);
    EXPECT_EQ(Scene.NbAddedObjects, 1);
    for (int k = 1; k < 7; k++) {
        EXPECT_EQ(Scene.AddedObjects[k], nullptr);
        EXPECT_EQ(Scene.AddedPhysicBodies[k], nullptr);
    }
    EXPECT_EQ(w->nObjects, 0);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    EXPECT_EQ(Scene.AddedVisible[0], 0);  // the broken object stays hidden
    // Nothing added since: nothing changes but the current object; none left: no current object.
    EXPECT_EQ(script_restore_objects_added(a), 0);
    EXPECT_EQ(Scene.NbAddedObjects, 1);
    ReleaseEnvBody(&Scene, Scene.AddedPhysicBodies[0]);
    DeleteSceneMesh(Scene.AddedObjects[0]);
    Scene.NbAddedObjects = 0;
    Scene.BaseAddedCount = 0;
    EXPECT_EQ(script_restore_objects_added(a), 0);
    EXPECT_EQ(Scene.CurrentWorldObject, -1);
    EXPECT_EQ(TOGGLE_ADDED, 0);
    Scene.AddedVisible[0] = 1;
    TearDownEnvPhysic(&Scene, 0, true);
}

TEST_F(PhysicsScene, FluidParticlesOfAWorld) {
    Variable a[6];
    float v0[3] = {0, 0, 0}, v1[3] = {0, 0, 0};
    auto ints = [&](std::initializer_list<int> xs) {
        int k = 0;
        for (int x : xs) a[k++].intValue = x;
    };
    // No world: the message under the built-in's name, -1 (-1.0 for the time).
    ints({4, 0});
    EXPECT_EQ(script_init_particles(a), -1);
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.load(), "Parameters not initialized.");
    ClearScriptRuntimeError();
    EXPECT_EQ(script_get_particles_time(a), -1.0f);
    ASSERT_NE(SCRIPT_RUNTIME_ERROR.load(), nullptr);
    ClearScriptRuntimeError();
    ints({0});
    ASSERT_EQ(script_create_env_physic_void(a), 0);
    CPhysic* w = EnvWorld(&Scene, 0);
    // An empty pool: nothing to address, 0 everywhere.
    ints({0, 3});
    EXPECT_EQ(script_get_particles_active(a), 0);
    EXPECT_EQ(script_get_particles_time(a), 0.0f);
    // A second init keeps the first pool.
    ints({0, 2});
    EXPECT_EQ(script_init_particles(a), 0);
    ints({0, 50});
    EXPECT_EQ(script_init_particles(a), 0);
    EXPECT_EQ(w->nParticles, 2);
    // Two adds fill it; a third without replace adds nothing (still 0); with replace while every
    // time is 0 nothing is replaced; once particle 1 is older, it is the one replaced.
    auto addAt = [&](float x, int replace) {
        v0[0] = x;
        a[0].intValue = 0;
        a[1].floatData = v0;
        a[2].floatData = v1;
        a[3].floatValue = 1.0f;
        a[4].intValue = replace;
        return script_add_particle(a);
    };
    EXPECT_EQ(addAt(1, 0), 0);
    EXPECT_EQ(addAt(2, 0), 0);
    EXPECT_EQ(addAt(3, 0), 0);
    EXPECT_EQ(addAt(3, 1), 0);
    EXPECT_FLOAT_EQ(w->Particles[0].Pos.x, 1);
    EXPECT_FLOAT_EQ(w->Particles[1].Pos.x, 2);
    ints({0, 1});
    a[2].floatValue = 5.0f;
    EXPECT_EQ(script_set_particles_time(a), 0);
    EXPECT_EQ(addAt(3, 1), 0);
    EXPECT_FLOAT_EQ(w->Particles[1].Pos.x, 3);
    EXPECT_EQ(w->Particles[1].Age, 0.0f);
    // The radial push: R 2, force 1, a particle 1 away along x gets (0.5, 0, 0); one 3 away keeps
    // its push.
    float p[3] = {0, 0, 0};
    a[0].intValue = 0;
    a[1].floatData = p;
    a[2].floatValue = 2.0f;
    a[3].floatValue = 1.0f;
    w->Particles[1].Push.Init(7, 7, 7);
    EXPECT_EQ(script_push_particles(a), 0);
    EXPECT_FLOAT_EQ(w->Particles[0].Push.x, 0.5f);
    EXPECT_FLOAT_EQ(w->Particles[0].Push.y, 0.0f);
    EXPECT_FLOAT_EQ(w->Particles[1].Push.x, 7.0f);
    // The saturation: a negative one stores 1000000.
    a[1].floatValue = 2.0f;
    a[2].floatValue = -1.0f;
    EXPECT_EQ(script_set_interaction_mul_particles(a), 0);
    EXPECT_EQ(w->InteractionMul, 2.0f);
    EXPECT_EQ(w->InteractionSat, 1000000.0f);
    // Quick balls with step 0 as step 1: one per active particle.
    const int before = nQuickBalls;
    a[1].floatValue = 0.5f;
    a[2].intValue = 0;
    EXPECT_EQ(script_quickball_env_physic_step_add(a), 0);
    EXPECT_EQ(nQuickBalls, before + 2);
    EXPECT_EQ(QuickBalls[before + 1][3], 0.5f);
    nQuickBalls = before;
    // A particle number outside the pool is passed over.
    ints({0, 9});
    a[2].floatData = v1;
    v1[0] = 42;
    EXPECT_EQ(script_get_particles_xyz(a), 0);
    EXPECT_EQ(v1[0], 42.0f);
    // Reset: every particle inactive at the origin, the pool kept; free releases it.
    ints({0});
    EXPECT_EQ(script_reset_particles(a), 0);
    EXPECT_EQ(w->nParticles, 2);
    EXPECT_FALSE(w->Particles[0].Alive);
    EXPECT_FLOAT_EQ(w->Particles[0].Pos.x, 0.0f);
    EXPECT_EQ(script_free_particles(a), 0);
    EXPECT_EQ(w->nParticles, 0);
    EXPECT_EQ(SCRIPT_RUNTIME_ERROR.load(), nullptr);
    TearDownEnvPhysic(&Scene, 0, true);
}
