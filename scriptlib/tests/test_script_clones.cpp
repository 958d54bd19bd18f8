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
#include "scriptlib/script_run.h"
#include "scriptlib/tests/scriptruns.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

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

// The start empties the methods of added objects; a frame finds none to run. A method left in
// the table (nothing registers one yet) stops the run loudly rather than being skipped.
GTEST_TEST(ScriptClones, AddedMethodsResetAndRun) {
    std::unique_ptr<ZOR> owned(new ZOR);
    ZOR& z = *owned;
    z.NbAddedObjects = 3;
    z.AddedMethods[2] = 5;
    z.AddedMethods[SCENE_OBJECTS - 1] = 7;
    ResetAddedMethods(&z);
    for (int i : {0, 2, SCENE_OBJECTS - 1}) EXPECT_EQ(z.AddedMethods[i], 0) << i;
    ProcessAddedMethods(&z);
    EXPECT_EQ(TakeScriptError(), "");
    z.AddedMethods[1] = 4;
    ProcessAddedMethods(&z);
    EXPECT_EQ(TakeScriptError(), "Not implemented: registerAddedMethod.");
    z.AddedMethods[1] = 0;
    z.NbAddedObjects = 0;
    z.Clean();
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
