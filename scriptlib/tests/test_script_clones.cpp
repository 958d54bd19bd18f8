// Clones and objects of scripts: the clones' generation functions, the clone banks, the methods
// of added objects, and the morph of an added object between two of its keys.
#include <gtest/gtest.h>

#include "animation/keyframes.h"
#include "mesh/object3d.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_clones.h"
#include "scriptlib/script_lighthooks.h"
#include "scriptlib/script_run.h"
#include "scriptlib/tests/scriptruns.h"
#include "scene/secondary.h"
#include "scene/tests/bonechain.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A mesh of three vertices, the farthest `r` from its origin.
CObject3D* Triangle(float r) {
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    o->Vertices[0].Stok.Init(0, 0, 0);
    o->Vertices[1].Stok.Init(r, 0, 0);
    o->Vertices[2].Stok.Init(0, r / 2, 0);
    return o;
}

// A scene of two world objects (the second with a bone chain of three nodes, pivots at y 0, 1
// and 2) and two added objects, made the running scene for the test's lifetime.
struct CloneScene {
    std::unique_ptr<ZOR> owned{new ZOR};
    ZOR& z = *owned;
    ZOR* kept = ActualScene;
    CloneScene() {
        ActualScene = &z;
        for (int i = 0; i < 2; i++) {
            z.WorldObjects[i] = Triangle(2.0f + i);
            z.AddedObjects[i] = Triangle(4.0f + i);
        }
        z.WorldObjects[1]->Radius = 7.0f;
        z.NbWorldObjects = z.NbAddedObjects = 2;
        CTree* t = BoneChain(3);
        for (int id = 0; id < 3; id++) {
            CNode* n = nullptr;
            t->GetNodeById(t->Root, &n, id);
            n->Pivot.Init(0, (float)id, 0);
        }
        z.WorldTrees[1] = t;
    }
    ~CloneScene() {
        ActualScene = kept;
        z.Clean();
    }
};

}  // namespace

// Both names set the clone's generation function to the script's function of that name; clones
// outside those in use and unknown functions are refused.
GTEST_TEST(ScriptClones, GenerationFunctionsByName) {
    std::unique_ptr<ZOR> owned(new ZOR);
    ZOR* kept = ActualScene;
    ActualScene = owned.get();
    ZOR& z = *owned;
    z.resetClone(0);
    z.resetClone(1);
    z.NbClones = 2;
    const std::string globals = "void gen()\n{\n}\nvoid other()\n{\n}\n";
    {
        std::unique_ptr<Program> p(new Program);
        EXPECT_EQ(RunLoopError(*p, globals, "setCloneGenerate(1, \"gen\");\nsetCloneGenerateFBX(0, \"other\");\n"), "");
        ASSERT_NE(z.Clones[1].GenerateFunction, nullptr);
        ASSERT_NE(z.Clones[0].GenerateFunction, nullptr);
        EXPECT_STREQ(z.Clones[1].GenerateFunction->name, "gen");
        EXPECT_STREQ(z.Clones[0].GenerateFunction->name, "other");
        z.resetClones();
        EXPECT_EQ(z.Clones[1].GenerateFunction, nullptr);
        z.NbClones = 2;
    }
    const struct {
        const char* body;
        const char* error;
    } refused[] = {
        {"setCloneGenerate(2, \"gen\");\n", "Overbounds (clone in setCloneGenerate) 2 of [0..1]"},
        {"setCloneGenerate(-1, \"gen\");\n", "Overbounds (clone in setCloneGenerate) -1 of [0..1]"},
        {"setCloneGenerateFBX(16384, \"gen\");\n", "Overbounds (clone in setCloneGenerate) 16384 of [0..1]"},
        {"setCloneGenerate(0, \"none\");\n", "Function not referenced."},
    };
    for (const auto& c : refused) {
        std::unique_ptr<Program> p(new Program);
        EXPECT_EQ(RunLoopError(*p, globals, c.body), c.error) << c.body;
        EXPECT_EQ(z.Clones[0].GenerateFunction, nullptr) << c.body;
    }
    ActualScene = kept;
    z.Clean();
}

// Cleaning frees every bank with the pivot matrices its records hold (the sanitizer build sees a
// leak) and leaves each empty.
GTEST_TEST(ScriptClones, CleaningEmptiesEveryBank) {
    for (int b : {0, 17, CLONE_BANKS - 1}) {
        bnksclns[b].Count = 3;
        bnksclns[b].Clones = new InfoClone[3]();
        bnksclns[b].Clones[1].Pivots = new CMatrix[4];
    }
    CleanBanksClones();
    for (const CloneBank& b : bnksclns) {
        EXPECT_EQ(b.Count, 0);
        EXPECT_EQ(b.Clones, nullptr);
    }
    CleanBanksClones();  // twice: nothing left to free
}

// Registered methods: an added object's runs after each LOOP with the object's number, in object
// order; a world object's and a clone's are kept; the start empties the added objects' table, and a
// method the program lacks stops the run.
GTEST_TEST(ScriptClones, MethodsOfObjects) {
    CloneScene s;
    ZOR& z = s.z;
    z.resetClone(0);
    z.Clones[0].WO = 0;
    z.NbClones = 1;
    const std::string globals = "void m(int n)\n{\ndebug(\"m\");\nif (n == 1) debug(\"one\");\n}\nvoid w()\n{\n}\n"
                                "void bad(float x)\n{\n}\n";
    const std::string source = ScriptWithLoop(globals, "registerAddedMethod(1, \"m\");\nregisterAddedMethod(0, \"m\");\n"
                                                       "registerWorldMethod(1, \"w\");\nregisterCloneMethod(0, \"w\");\n");
    EXPECT_EQ(RunDebugTexts(source, 2), "m\nm\none\nm\nm\none\n");
    EXPECT_GT(z.AddedMethods[0], 0);
    EXPECT_EQ(z.AddedMethods[0], z.AddedMethods[1]);
    EXPECT_GT(z.WorldMethods[1], 0);
    ScriptLoopRuns run;
    ASSERT_EQ(run.run(globals, "registerCloneMethod(0, \"w\");\n"), "");
    ASSERT_NE(z.Clones[0].MethodFunction, nullptr);
    EXPECT_STREQ(z.Clones[0].MethodFunction->name, "w");
    const struct {
        const char* body;
        const char* error;
    } refused[] = {
        {"registerAddedMethod(2, \"m\");\n", "Number of -Additionnals- is overpassed."},
        {"registerWorldMethod(-1, \"w\");\n", "Number of -World Objects- is overpassed."},
        {"registerCloneMethod(1, \"w\");\n", "Overbounds (clone in registerCloneMethod) 1 of [0..0]"},
        {"registerAddedMethod(0, \"none\");\n", "Function not referenced."},
        {"registerAddedMethod(0, \"bad\");\n", "Invalid parameter."},
        {"registerAddedMethod(0);\n", "Invalid parameter."},
    };
    for (const auto& c : refused) EXPECT_EQ(run.run(globals, c.body), c.error) << c.body;
    ResetAddedMethods(&z);
    for (int i = 0; i < SCENE_OBJECTS; i++) ASSERT_EQ(z.AddedMethods[i], 0) << i;
    // A method past the program's functions: the frame stops with its message.
    z.AddedMethods[1] = 999;
    ProcessAddedMethods(&z);
    EXPECT_EQ(TakeScriptError(), "Function not referenced.");
    EXPECT_EQ(z.AddedMethods[1], 0);
}

// The morph blends the two keys' positions and normals, hands the keys and the weight to a
// buffer that blends keys, writes the editor's buffer and marks the object; keys it does not
// have change nothing.
GTEST_TEST(ScriptClones, MorphOfAnAddedObjectBetweenTwoKeys) {
    ScriptCloneHooks();
    std::unique_ptr<ZOR> owned(new ZOR);
    ZOR& z = *owned;
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    o->MatrixObj.Id();
    o->nKeys = 2;
    for (int k = 0; k < 2; k++) {
        o->Keys[k] = new float[3 * 6];
        for (int v = 0; v < 3; v++) {
            float* r = o->Keys[k] + v * 6;
            // Key 0: the vertex at (v, 0, 0) facing up; key 1: at (v, 4, 2v) facing +x, twice as long.
            r[0] = (float)v;
            r[1] = k == 0 ? 0.0f : 4.0f;
            r[2] = k == 0 ? 0.0f : 2.0f * v;
            r[3] = k == 0 ? 0.0f : 2.0f;
            r[4] = k == 0 ? 1.0f : 0.0f;
            r[5] = 0.0f;
        }
    }
    z.AddedObjects[0] = o;
    z.NbAddedObjects = 1;
    CVertexBuffer* blend = new CVertexBuffer;
    blend->Type = VB_POSITIONS | VB_NORMALS | VB_MORPH;
    blend->Init(3, 3, 2);
    CVertexBuffer* edit = new CVertexBuffer;
    edit->Type = VB_POSITIONS | VB_COLORS;
    edit->Init(3, 3);
    z.AddedVB[0] = blend;
    z.AddedEditVB[0] = edit;
    const struct {
        int a, b;
        float t;
        float y, nx, ny;  // vertex 1's height and its normal
    } cases[] = {
        {0, 1, 0.0f, 0.0f, 0.0f, 1.0f},
        {0, 1, 1.0f, 4.0f, 1.0f, 0.0f},
        {0, 1, 0.5f, 2.0f, 0.8944272f, 0.4472136f},  // (1, 0.5) of unit length
        {1, 0, 0.25f, 3.0f, 0.9863939f, 0.1643990f},  // (1.5, 0.25)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        o->Rare->Morphed = 0;
        DoMorphAdded(&z, 0, c.a, c.b, c.t);
        EXPECT_EQ(o->Rare->Morphed, 1);
        const CVertex& v = o->Vertices[1];
        EXPECT_FLOAT_EQ(v.Stok.x, 1.0f);
        EXPECT_FLOAT_EQ(v.Stok.y, c.y);
        EXPECT_NEAR(v.Norm.x, c.nx, 1e-5f);
        EXPECT_NEAR(v.Norm.y, c.ny, 1e-5f);
        EXPECT_EQ(blend->Morph1, c.a);
        EXPECT_EQ(blend->Morph2, c.b);
        EXPECT_EQ(blend->Interpolant, c.t);
        EXPECT_FLOAT_EQ(edit->Positions[1 * 3 + 1], c.y);
        // The shade of the world normal: x + 0.3 y + 0.5 z, held to 0.3 .. 1.
        const float shade = std::fmin(1.0f, std::fmax(0.3f, c.nx + 0.3f * c.ny));
        EXPECT_NEAR(edit->Colors[1 * 4 + 0], shade, 1e-5f);
        EXPECT_EQ(edit->Colors[1 * 4 + 3], 1.0f);
    }
    // Keys the object does not have, another object, a null scene: nothing moves.
    const CVector before = o->Vertices[1].Stok;
    o->Rare->Morphed = 0;
    for (const auto& call : std::vector<std::vector<int>>{{0, 0, 2}, {0, -1, 0}, {1, 0, 1}, {-1, 0, 1}}) {
        DoMorphAdded(&z, call[0], call[1], call[2], 0.5f);
        EXPECT_EQ(o->Vertices[1].Stok.y, before.y);
    }
    DoMorphAdded(nullptr, 0, 0, 1, 0.5f);
    EXPECT_EQ(o->Rare->Morphed, 0);
    z.Clean();
}

// The setCloneWO kinds take a clone in (its record reset, the count raised), the setters fill the
// fields the clone passes read, and the hooks and shaders name the script's functions.
GTEST_TEST(ScriptClones, SettersFillTheRecords) {
    CloneScene s;
    ZOR& z = s.z;
    const std::string globals = "void hook()\n{\n}\n";
    ScriptLoopRuns run;
    EXPECT_EQ(run.run(globals,
                      "setCloneWO(0, 1);\n"
                      "setCloneWOAsMorph(1, 0);\n"
                      "setCloneWOAddedAsMorph(3, 1);\n"
                      "setCloneWOAsAdditionnal(2, 0);\n"
                      "setClonePosition(2, 1, 2.5, -3);\n"
                      "setCloneRotation(2, 0, 90, 0);\n"
                      "setCloneScale(2, 2, 2, 2);\n"
                      "setCloneAnim(0, 1, 2, 0.25);\n"
                      "setCloneAnimTwo(1, 1, 2, 0.5, 3, 4, 0.75, 0.125);\n"
                      "setCloneForceDraw(2, 888);\n"
                      "setCloneDrawEnviro(2, 0);\n"
                      "setCloneParam(2, 42);\n"
                      "setCloneShadow(2, 0);\n"
                      "setCloneOnlyShadow(3, 1);\n"
                      "setCloneHeight(3, 9.5);\n"
                      "setCloneVSParam(2, 1, 2, 3, 4);\n"
                      "setClonePSParam(2, 5, 6, 7, 8.5);\n"
                      "setCloneShader(2, 3, \"hook\");\n"
                      "setCloneShaderShadowed(3, -666);\n"
                      "setClonePreShader(2, \"hook\");\n"
                      "setClonePreShaderShadows(3, \"hook\");\n"
                      "setCloneOptimizedOclusion(2, 2.0);\n"
                      "activateCloneLighting(1);\n"),
              "");
    EXPECT_EQ(z.NbClones, 4);
    const InfoClone* c = z.Clones;
    const int wo[] = {1, 0, 0, 1}, type[] = {0, 1, 2, 3};
    const float height[] = {7.0f, 2.0f, 4.0f, 9.5f};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(c[i].WO, wo[i]) << i;
        EXPECT_EQ(c[i].Type, type[i]) << i;
        EXPECT_EQ(c[i].TagDirty, 1) << i;
        EXPECT_FLOAT_EQ(c[i].Height, height[i]) << i;
    }
    EXPECT_FLOAT_EQ(c[2].Position.y, 2.5f);
    EXPECT_FLOAT_EQ(c[2].Position.z, -3.0f);
    EXPECT_FLOAT_EQ(c[2].Rotation.y, 90.0f);
    EXPECT_FLOAT_EQ(c[2].Scale.x, 2.0f);
    EXPECT_EQ(c[0].Key2, 2);
    EXPECT_FLOAT_EQ(c[0].T, 0.25f);
    EXPECT_EQ(c[0].TwoAnims, 0);
    EXPECT_EQ(c[1].TwoAnims, 1);
    EXPECT_EQ(c[1].SndKey2, 4);
    EXPECT_FLOAT_EQ(c[1].T1, 0.5f);
    EXPECT_FLOAT_EQ(c[1].T2, 0.75f);
    EXPECT_FLOAT_EQ(c[1].T, 0.125f);
    EXPECT_EQ(c[2].DrawStatus, 888);
    EXPECT_EQ(c[2].DrawEnviro, 0);
    EXPECT_EQ(c[2].Param, 42);
    EXPECT_EQ(c[2].Shadow, 0);
    EXPECT_EQ(c[3].OnlyShadow, 1);
    EXPECT_FLOAT_EQ(c[2].VSParams.w, 4.0f);
    EXPECT_FLOAT_EQ(c[2].PSParams.w, 8.5f);
    EXPECT_EQ(c[2].ShaderNumber, 3);
    ASSERT_NE(c[2].ShaderFunction, nullptr);
    EXPECT_STREQ(c[2].ShaderFunction->name, "hook");
    EXPECT_EQ(c[3].ShadowedShaderNumber, -666);
    EXPECT_EQ(c[3].ShadowedShaderFunction, nullptr);
    EXPECT_NE(c[2].PreShader, nullptr);
    EXPECT_NE(c[3].PreShaderShadows, nullptr);
    // Added object 0's sphere round its centroid (4/3, 2/3, 0): its radius doubled, its centre
    // scaled by 2 as the clone.
    EXPECT_EQ(c[2].OptimizedOcclusion, 1);
    EXPECT_NEAR(c[2].OcclusionRadius, 2.0f * std::sqrt(68.0f / 9.0f), 1e-5f);
    EXPECT_NEAR(c[2].OcclusionOffset.x, 8.0f / 3.0f, 1e-5f);
    EXPECT_EQ(z.AddedOcclusion[0].Computed, 1);
    EXPECT_EQ(z.CloneLighting, 1);
    // The record is reset when its object is chosen again; the count is only raised.
    EXPECT_EQ(run.run("", "setCloneWOAsAdditionnal(2, 1);\nsetNBClones(3);\n"), "");
    EXPECT_EQ(c[2].DrawStatus, 0);
    EXPECT_EQ(c[2].PreShader, nullptr);
    EXPECT_FLOAT_EQ(c[2].Scale.x, 1.0f);
    EXPECT_EQ(z.NbClones, 3);
    EXPECT_EQ(run.run("", "setNBClones(20000);\n"), "");
    EXPECT_EQ(z.NbClones, SCENE_CLONES);
    EXPECT_EQ(z.ClonesPrepared, SCENE_CLONES);
    EXPECT_EQ(z.Clones[SCENE_CLONES - 1].WO, -1);
    EXPECT_EQ(run.run("", "setNBClones(-4);\n"), "");
    EXPECT_EQ(z.NbClones, 0);
}

// Indices past the table or the count, objects the scene lacks, a wrong count or kind of
// arguments and unknown functions: each refused with its message, the records unchanged.
GTEST_TEST(ScriptClones, SettersRefuseBadArguments) {
    CloneScene s;
    ZOR& z = s.z;
    ScriptLoopRuns run;
    ASSERT_EQ(run.run("", "setCloneWO(0, 0);\nsetCloneWO(1, 1);\n"), "");
    const struct {
        const char* body;
        const char* error;
    } refused[] = {
        {"setCloneWO(16384, 0);\n", "Overbounds (clone in setCloneWO) 16384 of [0..16383]"},
        {"setCloneWOAsMorph(-1, 0);\n", "Overbounds (clone in setCloneWOAsMorph) -1 of [0..16383]"},
        {"setCloneWO(2, 2);\n", "Number of -World Objects- is overpassed."},
        {"setCloneWOAsAdditionnal(2, -1);\n", "Number of -Additionnals- is overpassed."},
        {"setClonePosition(2, 0, 0, 0);\n", "Overbounds (clone in setClonePosition) 2 of [0..1]"},
        {"setCloneAnim(5, 0, 1, 0.5);\n", "Overbounds (clone in setCloneAnim) 5 of [0..1]"},
        {"setClonePosition(0, 1, 2);\n", "Invalid parameter."},
        {"setClonePosition(0, 1, 2, 3, 4);\n", "Invalid parameter."},
        {"setClonePosition(0, \"a\", 2, 3);\n", "Invalid parameter."},
        {"setCloneWO(0);\n", "Invalid parameter."},
        {"setClonePreShader(0, \"none\");\n", "Function not referenced."},
        {"setCloneShader(0, 64);\n", "Invalid parameter."},
        {"float r;\nr = getCloneRadius(2);\n", "Overbounds (clone in getCloneRadius) 2 of [0..1]"},
        {"setClonePivotEulers(0, 0, 1, 2, 3);\n", "Error not a bones tree."},
        {"setClonePivotEulers(1, 3, 1, 2, 3);\n", "Invalid parameter."},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(run.run("", c.body), c.error) << c.body;
        EXPECT_EQ(z.NbClones, 2) << c.body;
        EXPECT_EQ(z.Clones[0].WO, 0) << c.body;
        EXPECT_EQ(z.Clones[0].Position.x, 0.0f) << c.body;
        EXPECT_EQ(z.Clones[0].PreShader, nullptr) << c.body;
        EXPECT_EQ(z.Clones[1].Pivots, nullptr) << c.body;
    }
}

// A boned clone posed node by node: the first call makes its palette of the rest pose, each node
// turns and scales about its rest pivot, then moves; the parts read back as set or added.
GTEST_TEST(ScriptClones, PivotsPoseTheNodes) {
    CloneScene s;
    ZOR& z = s.z;
    ScriptLoopRuns run;
    EXPECT_EQ(run.run("vector e;\nvector t;\n",
                      "setCloneWO(0, 1);\n"
                      "setClonePivotEulers(0, 1, 0, 0, 90);\n"
                      "setClonePivotTranslate(0, 1, 1, 0, 0);\n"
                      "addClonePivotTranslate(0, 1, 0.5, 0, 0);\n"
                      "addClonePivotEulers(0, 1, 0, 0, -30);\n"
                      "setClonePivotScale(0, 2, 2, 2, 2);\n"
                      "getClonePivotEulers(0, 1, e);\n"
                      "getClonePivotTranslate(0, 1, t);\n"),
              "");
    const InfoClone& c = z.Clones[0];
    EXPECT_EQ(c.PivotMode, 2);
    ASSERT_NE(c.Pivots, nullptr);
    const float* e = run.global("e").floatData;
    const float* t = run.global("t").floatData;
    EXPECT_NEAR(e[0], 0.0f, 1e-4f);
    EXPECT_NEAR(e[2], 60.0f, 1e-3f);
    EXPECT_NEAR(t[0], 1.5f, 1e-5f);
    EXPECT_NEAR(t[1], 0.0f, 1e-5f);
    // Node 1's pivot (0, 1, 0) stays where the turn leaves it, then moves by the translation.
    CVector p;
    p.Init(0, 1, 0);
    const CMatrix& m1 = c.Pivots[1];
    const float px = p.x * m1.m[0][0] + p.y * m1.m[1][0] + p.z * m1.m[2][0] + m1.m[3][0];
    const float py = p.x * m1.m[0][1] + p.y * m1.m[1][1] + p.z * m1.m[2][1] + m1.m[3][1];
    EXPECT_NEAR(px, 1.5f, 1e-5f);
    EXPECT_NEAR(py, 1.0f, 1e-5f);
    // Node 2 doubled about (0, 2, 0): the origin goes to (0, -2, 0); node 0 is still the identity.
    EXPECT_NEAR(c.Pivots[2].m[3][1], -2.0f, 1e-5f);
    EXPECT_NEAR(c.Pivots[2].m[0][0], 2.0f, 1e-5f);
    EXPECT_EQ(c.Pivots[0].m[3][1], 0.0f);
    EXPECT_EQ(c.Pivots[0].m[0][0], 1.0f);
    // Choosing the object again frees the palette and poses the clone from its keys.
    EXPECT_EQ(run.run("", "setCloneWO(0, 1);\n"), "");
    EXPECT_EQ(c.Pivots, nullptr);
    EXPECT_EQ(c.PivotMode, 0);
}

// resetClones frees the running scene's records; resetAllScenesClones the edited scene's and
// every secondary scene's too (called here as the frame calls it: a run's stop frees the
// secondary scenes it finds).
GTEST_TEST(ScriptClones, ResetsOfOneAndAllScenes) {
    CloneScene s;
    ZOR& z = s.z;
    ScriptLoopRuns run;
    EXPECT_EQ(run.run("", "setCloneWO(0, 0);\nresetClones();\n"), "");
    EXPECT_EQ(z.NbClones, 0);
    EXPECT_EQ(z.Clones[0].WO, -1);
    std::unique_ptr<SecondaryScene> other(new SecondaryScene);
    std::unique_ptr<ZOR> second(new ZOR);
    other->Scene = second.get();
    SCENES[7] = other.get();
    for (ZOR* x : {&z, second.get()}) {
        x->resetClone(0);
        x->Clones[0].WO = 0;
        x->NbClones = 1;
    }
    EXPECT_EQ(script_reset_clones(nullptr), 0);
    EXPECT_EQ(z.NbClones, 0);
    EXPECT_EQ(second->NbClones, 1);
    z.Clones[0].WO = 0;
    z.NbClones = 1;
    EXPECT_EQ(script_reset_all_scenes_clones(nullptr), 0);
    for (ZOR* x : {&z, second.get()}) {
        EXPECT_EQ(x->NbClones, 0);
        EXPECT_EQ(x->Clones[0].WO, -1);
    }
    SCENES[7] = nullptr;
    second->Clean();
}

// The light hooks name the script's functions in the running scene ("" clears one); the two
// resets clear theirs; the getters give what the pass published, and the isWhileDrawing forms
// answer by the pass in hand.
GTEST_TEST(ScriptLightHooks, HooksGettersAndPasses) {
    CloneScene s;
    ZOR& z = s.z;
    ScriptLoopRuns run;
    const std::string globals = "void a()\n{\n}\nvoid b()\n{\n}\n";
    const struct {
        const char* name;
        Fonction* ZOR::*hook;
        bool afterReset;  // kept by resetPreShader
    } hooks[] = {
        {"setPreShaderExterior", &ZOR::PreShaderExterior, false},
        {"setPreShaderLighting", &ZOR::PreShaderLighting, false},
        {"setPreShaderDynamic", &ZOR::PreShaderDynamic, true},
        {"setPreShaderAfterClones", &ZOR::PreShaderAfterClones, false},
        {"setPreShaderAfterTime", &ZOR::PreShaderAfterTime, false},
        {"setAfterShaderLighting", &ZOR::AfterShaderLighting, false},
        {"setAfterShaderExterior", &ZOR::AfterShaderExterior, false},
        {"setAfterShaderDynamic", &ZOR::AfterShaderDynamic, true},
    };
    std::string all;
    for (const auto& h : hooks) all += std::string(h.name) + "(\"a\");\n";
    ASSERT_EQ(run.run(globals, all), "");
    for (const auto& h : hooks) {
        ASSERT_NE(z.*h.hook, nullptr) << h.name;
        EXPECT_STREQ((z.*h.hook)->name, "a") << h.name;
    }
    // resetAfterShader clears the lit passes' two after-hooks, resetPreShader their six.
    ASSERT_EQ(run.run(globals, all + "resetAfterShader();\n"), "");
    EXPECT_EQ(z.AfterShaderLighting, nullptr);
    EXPECT_EQ(z.AfterShaderExterior, nullptr);
    EXPECT_NE(z.AfterShaderDynamic, nullptr);
    EXPECT_NE(z.PreShaderLighting, nullptr);
    ASSERT_EQ(run.run(globals, all + "resetPreShader();\n"), "");
    for (const auto& h : hooks) EXPECT_EQ(z.*h.hook != nullptr, h.afterReset) << h.name;
    ASSERT_EQ(run.run(globals, all + "setPreShaderLighting(\"\");\n"), "");
    EXPECT_EQ(z.PreShaderLighting, nullptr);
    ResetLightHooks(&z);
    for (const auto& h : hooks) EXPECT_EQ(z.*h.hook, nullptr) << h.name;
    EXPECT_EQ(run.run(globals, "setPreShaderLighting(\"c\");\n"), "Function not referenced.");
    EXPECT_EQ(run.run(globals, "setPreShaderLighting(3);\n"), "Invalid parameter.");
    EXPECT_EQ(run.run(globals, "resetPreShader(1);\n"), "Invalid parameter.");
    EXPECT_EQ(z.PreShaderLighting, nullptr);

    z.PreShaderLightIndex = -666;
    z.PreShaderShadowing = 1;
    z.PreShaderLightType = 0;
    z.PreShaderDetails = 0;
    ASSERT_EQ(run.run("int i;\nint s;\nint t;\nint d;\n",
                      "i = getPreShaderLightIndex();\ns = getPreShaderShadowing();\n"
                      "t = getPreShaderLightType();\nd = getPreShaderDetails();\n"),
              "");
    EXPECT_EQ(run.global("i").intValue, -666);
    EXPECT_EQ(run.global("s").intValue, 1);
    EXPECT_EQ(run.global("t").intValue, 0);

    const int kept = globalActualLight;
    const int values[] = {-1, 3, -2, -3, 1, -666};
    for (int value : values) {
        globalActualLight = value;
        ASSERT_EQ(run.run("int a;\nint b;\nint c;\nint d;\n",
                          "a = isWhileDrawingDynamicLight();\nb = isWhileDrawingDynamicLightSecondary();\n"
                          "c = isWhileDrawingSpot();\nd = isWhileDrawingSpotMap();\n"),
                  "");
        EXPECT_EQ(run.global("a").intValue, value == -1) << value;
        EXPECT_EQ(run.global("b").intValue, value == 3) << value;
        EXPECT_EQ(run.global("c").intValue, value == -2) << value;
        EXPECT_EQ(run.global("d").intValue, value == -3) << value;
    }
    globalActualLight = kept;
}

// The five gaits write their cycle into the tree's keys through the generator, with its answers
// for bad node ids, a negative stride and keys past the slots; objects without a tree refused.
GTEST_TEST(ScriptClones, GaitsWriteTheTreesKeys) {
    CloneScene s;
    ZOR& z = s.z;
    CTree* t = z.WorldTrees[1];
    CNode* pelvis = nullptr;
    t->GetNodeById(t->Root, &pelvis, 0);
    ScriptLoopRuns run;
    const char* names[] = {"setupWalkBiped", "setupWalkQuadriped", "setupRunBiped", "setupRunQuadriped", "setupJumpBiped"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        for (CVector& e : pelvis->KeyEuler) e.Init(0, 0, 0);
        const std::string call = std::string("r = ") + name + "(1, %d, 1, 1, 2, 2, %d, %s, 10.0, 5.0);\n";
        char body[512];
        std::snprintf(body, sizeof body, call.c_str(), 4, 1, "1.5");
        ASSERT_EQ(run.run("int r;\n", body), "");
        EXPECT_EQ(run.global("r").intValue, 1);
        std::snprintf(body, sizeof body, call.c_str(), 4, 2, "-1.0");
        ASSERT_EQ(run.run("int r;\n", body), "");
        EXPECT_EQ(run.global("r").intValue, 0);
        std::snprintf(body, sizeof body, call.c_str(), 1022, 2, "1.0");
        ASSERT_EQ(run.run("int r;\n", body), "");
        EXPECT_EQ(run.global("r").intValue, 0);
    }
    // The jump, last, swings the root (node 0, also the pelvis: its child, node 1, is each knee's
    // parent) in keys 4 and 5 alone (nbposes 1 raised to 2; its swing at the second pose, r 0.5,
    // is 0).
    for (int k = 0; k < NODE_KEYS; k++) {
        const bool swung = pelvis->KeyEuler[k].x != 0 || pelvis->KeyEuler[k].z != 0;
        EXPECT_EQ(swung, k == 4) << k;
    }
    ASSERT_EQ(run.run("int r;\n", "r = setupWalkBiped(1, 4, 1, 1, 7, 2, 2, 1.0, 10.0, 5.0);\n"), "");
    EXPECT_EQ(run.global("r").intValue, -1);
    EXPECT_EQ(run.run("int r;\n", "r = setupRunBiped(0, 0, 1, 1, 2, 2, 2, 1.0, 10.0, 5.0);\n"), "Error not a bones tree.");
    EXPECT_EQ(run.run("int r;\n", "r = setupJumpBiped(2, 0, 1, 1, 2, 2, 2, 1.0, 10.0, 5.0);\n"),
              "Number of -World Objects- is overpassed.");
}
