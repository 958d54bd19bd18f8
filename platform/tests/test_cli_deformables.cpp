// Deformables on a rig another program wrote: assimp's FBX test model of a bar over two chains of
// bones (18 nodes, some 7,300 units long), brought in with `kestomar model convert`, made
// deformable by its scene script and dropped onto a floor slab. The script runs in process the
// way a play runs it (OPEN, then each frame LOOP and the mapping of the deformable trees), so that
// the bodies and the mapped palette can be looked at before the run's stop.
#include "platform/tests/cli_test_util.h"

#include "animation/bones/tree.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "physics/physic.h"
#include "scene/zor.h"
// The script reader has a member named TEST, gtest's macro.
#pragma push_macro("TEST")
#undef TEST
#include "script/fonction.h"
#include "script/program.h"
#pragma pop_macro("TEST")
#include "script/runtime_error.h"
#include "script/variable.h"
#include "editor/posing.h"
#include "scriptlib/deformables.h"
#include "scriptlib/physics_env.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_run.h"
#include "scriptlib/script_threads.h"
#include "scriptlib/tests/bonetrees.h"
#include "scriptlib/tests/physicscubes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using cli_test::run;

bool finite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool finite(const CMatrix& m) {
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            if (!std::isfinite(m.m[r][c])) return false;
    return true;
}

// The floor's top (y grows downwards) and the script: environment 0 on the floor slab (world
// object 1, added here), gravity raised for the model's scale (the bar is in hundredths: 981 is
// its 9.81), the bar made deformable, stepped each frame.
constexpr float FLOOR = 900.0f;
const char* const SCRIPT =
    "int d;\n"
    "void OPEN()\n{\n"
    "\tresetFixedObjects();\n"
    "\taddFixedObject(1);\n"
    "\tcreateEnvPhysic(0);\n"
    "\tsetEnvGravity(0, 981);\n"
    "\td = setWOtoDeformable(0, 0);\n"
    "}\n"
    "void LOOP()\n{\n"
    "\tcalculateEnvPhysic(0, 1.0);\n"
    "}\n"
    "void CLOSE()\n{\n}\n";

TEST(CliDeformables, ImportedRigFallsOntoTheFloor) {
    std::string out, err;
    ASSERT_EQ(run({"model", "convert", "/usr/share/assimp/models/FBX/animation_with_skeleton.fbx", "rig.zor"}, &out, &err),
              0)
        << err;
    ASSERT_TRUE(Scene.Load("rig.zor"));
    ASSERT_EQ(Scene.NbWorldObjects, 1);  // the bar
    CTree* tree = Scene.WorldTrees[0];
    ASSERT_NE(tree, nullptr);
    Scene.BuildBuffersNow = false;  // no render device here
    CObject3D* slab = new CObject3D;
    slab->Cube(20000, 200, 8000);
    for (int i = 0; i < slab->nVertices; i++) slab->Vertices[i].Stok.y += FLOOR + 100;
    slab->Coo.Init(0, 0, 0);
    slab->Rot.Init(0, 0, 0);
    Scene.WorldObjects[Scene.NbWorldObjects++] = slab;
    InitTranslate();
    ActualScene = &Scene;
    Program p;
    const std::vector<std::string> m = CompileSceneScript(&p, SCRIPT);
    ASSERT_TRUE(m.empty()) << m[0];
    p.ReInit();
    INITTHREADSZOR();
    ScriptPhysicsStart(Scene);
    p.openFunction->intExecute(nullptr, nullptr);
    ASSERT_EQ(SCRIPT_RUNTIME_ERROR.load(), nullptr) << SCRIPT_RUNTIME_ERROR.load();
    ASSERT_EQ(Scene.DeformableCount, 1);
    const int first = Scene.DeformableAdded[0].first, end = Scene.DeformableAdded[0].end;
    EXPECT_EQ(end - first, 18);
    // Each frame: no body and no palette entry holds a NaN or an infinity.
    int entries = 0;
    tree->GetNbEntries(tree->Root, &entries);
    ASSERT_EQ(entries, 18);
    int bad = -1;
    for (int frame = 0; frame < 150 && bad < 0; frame++) {
        p.loopFunction->floatExecute(nullptr, nullptr);
        MappingWOTree(0);
        for (int a = first; a < end; a++)
            if (!finite(Scene.AddedPhysicBodies[a]->Position) || !finite(Scene.AddedPhysicBodies[a]->Orientation)) bad = frame;
        for (int i = 0; i < entries; i++)
            if (!finite(tree->Palette[i])) bad = frame;
    }
    EXPECT_EQ(bad, -1) << "a NaN at frame " << bad;
    EXPECT_EQ(SCRIPT_RUNTIME_ERROR.load(), nullptr) << SCRIPT_RUNTIME_ERROR.load();
    // The spheres lie on the floor: none below it, the lowest touching it.
    float lowest = -1e9f;
    for (int a = first; a < end; a++) {
        const CPhysicObject* b = Scene.AddedPhysicBodies[a];
        EXPECT_LE(b->Position.y + b->Radius, FLOOR + 0.05f * b->Radius) << "sphere " << a - first;
        lowest = std::fmax(lowest, b->Position.y + b->Radius);
    }
    EXPECT_NEAR(lowest, FLOOR, 0.05f * Scene.AddedPhysicBodies[first]->Radius);
    // The mapped palette takes each node's pivot onto its sphere.
    for (int i = 0; i < entries; i++) {
        const CNode* n = tree->Node(i);
        ASSERT_NE(n, nullptr);
        const CVector at = vmulPoint(n->Pivot, tree->Palette[i]);
        const CVector b = Scene.AddedPhysicBodies[first + n->BodyOffset]->Position;
        EXPECT_LT(vsub(at, b).Norme(), 0.01f * Scene.AddedPhysicBodies[first]->Radius) << "node " << i;
    }
    // The editing view's posing of the skin follows the bodies: the bar lies on the floor too.
    ASSERT_TRUE(TreeFollowsBodies(0));
    AltDOFrame(0);
    CObject3D* bar = Scene.WorldObjects[0];
    float low = -1e9f;
    for (int i = 0; i < bar->nVertices; i++) low = std::fmax(low, bar->Vertices[i].Calc.y);
    // Its lowest point, near the spheres' centres at the start, now lies within a radius over the floor.
    EXPECT_GT(low, FLOOR - Scene.AddedPhysicBodies[first]->Radius);
    EXPECT_LT(low, FLOOR);
    ClearScriptRuntimeError();
    p.closeFunction->floatExecute(nullptr, nullptr);
    KILLTHREADSZOR();
    ScriptPhysicsStop(Scene);
    function_in_execution = nullptr;
    p.Release();
    EXPECT_EQ(Scene.DeformableCount, 0);
    Scene.Clean();
}

}  // namespace

namespace {

void writePlayScript(const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
}

}  // namespace

// Trees no editor tool makes, in a scene file written here through the scene writer, played by
// `kestomar script play`: world object 1 carries a chain of ids 0, 1 and 5 (its clone 0, made in
// OPEN, becomes a deformable of six bones: one per id up to the highest; a second call gives -1;
// the tree built-ins find node 5 and not node 3), world object 2 a node with two parents. The
// file keeps a node under one parent, the first that lists it: the played tree is a plain one
// (four spheres in one chain, where the tree in memory gives one chain a link). The run's error
// names the clone outside the table.
TEST(CliDeformables, GappedIdsAndASharedNodeThroughScriptPlay) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = cwd;
    Scene.Clean();
    Scene.BuildBuffersNow = false;  // no render device here
    Scene.WorldObjects[0] = PhysicsCube(8, true);  // a room, faces inward
    Scene.WorldObjects[1] = PhysicsCube(0.5f, false);
    Scene.WorldObjects[2] = PhysicsCube(0.5f, false);
    Scene.WorldObjects[2]->Coo = vmake(4, 0, 0);
    Scene.NbWorldObjects = 3;
    Scene.WorldTrees[1] = BoneTree({vmake(0, -4, 0), vmake(0, -3, 0), vmake(0, -2, 0)}, {-1, 0, 1}, {0, 1, 5});
    CTree* shared = BoneTree({vmake(4, -4, 0), vmake(3, -3, 0), vmake(5, -3, 0), vmake(4, -2, 0)}, {-1, 0, 0, 1},
                             {0, 1, 2, 3});
    shared->Node(2)->Add(shared->Node(3));  // node 3: a child of nodes 1 and 2
    Scene.WorldTrees[2] = shared;
    ASSERT_TRUE(Scene.Save((here + "/trees.zor").c_str(), false, 0, false, 0));
    Scene.Clean();
    writePlayScript(here + "/trees.kss",
              "int n;\n"
              "vector p;\n"
              "char text[128];\n"
              "void OPEN()\n{\n"
              "\tresetFixedObjects();\n"
              "\taddFixedObject(0);\n"
              "\tcreateEnvPhysic(0);\n"
              "\tsetNBClones(1);\n"
              "\tsetCloneWO(0, 1);\n"
              "\tsetClonePosition(0, 3.0, 0.0, 0.0);\n"
              "\tsprintf(text, \"clone %d count %d bones %d again %d pivot %d\", setCloneDeformable(0, 1, 0),\n"
              "\t\tnumberDeformable(), getNbAddedDeformable(0), setCloneDeformable(0, 1, 0), getCloneDeformablePivot(0, 3));\n"
              "\tdebug(text);\n"
              "\tsprintf(text, \"node 5 %d node 3 %d tree bones %d\", getWOTreeNodeEulersV(1, 5, p),\n"
              "\t\tgetWOTreeNodeEulersV(1, 3, p), getNbTreeBones(1));\n"
              "\tdebug(text);\n"
              "\tsprintf(text, \"shared %d spheres %d chains %d bones %d\", setWOtoDeformable(0, 2), getNbAddedDeformable(1),\n"
              "\t\tgetEndJointDeformable(1) - getStartJointDeformable(1), getNbTreeBones(2));\n"
              "\tdebug(text);\n"
              "\tn = 0;\n"
              "}\n"
              "void LOOP()\n{\n"
              "\tcalculateEnvPhysic(0, 1.0);\n"
              "\tsetCloneDeformableMatrix(0);\n"
              "\tn = n + 1;\n"
              "\tif (n == 5)\n\t{\n"
              "\t\tsprintf(text, \"frame %d\", n);\n"
              "\t\tdebug(text);\n"
              "\t\tsetCloneDeformable(-1, 1, 0);\n"
              "\t}\n"
              "}\n"
              "void CLOSE()\n{\n}\n");
    std::string out, err;
    const int status = run({"script", "play", here + "/trees.zor", "--script", here + "/trees.kss", "--frames", "5"}, &out, &err);
    EXPECT_EQ(out,
              "compiled yes\n"
              "variables 3 structures 0 functions 3\n"
              "0: clone 0 count 1 bones 6 again -1 pivot 3\n"
              "1: node 5 0 node 3 -1 tree bones 6\n"
              "2: shared 1 spheres 4 chains 1 bones 4\n"
              "3: frame 5\n"
              "LOOP[7]: Overbounds (setCloneDeformable in LOOP) -1 of [0..16384]\n"
              "frames 5\n"
              "runtime error: line 22: Overbounds (setCloneDeformable in LOOP) -1 of [0..16384] In calling function "
              "\"LOOP(...)\".\n"
              "restored yes\n");
    EXPECT_EQ(status, 1) << err;
    Scene.Clean();
}
