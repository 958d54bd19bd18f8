// The skeleton generators of "Bones and Props" through `kestomar macro run` on a scene the test
// writes with libcgal-demo's man as its world object: a chain of temporary nodes over its box
// made a tree, the pieces' nodes, the default biped; every vertex of the saved object bound to a
// node of its tree with weights summing to 1. And the names of a skeleton another program wrote
// (assimp's FBX test model, "Armature" and "Bone.001" to "Bone.013": no side or limb word) turned
// to the biped vocabulary: lower-cased by the first press, unchanged by the second. And the
// built-in male body fitted onto a selected 2 x 8 x 1 box: one more world object, with its tree,
// of the box's height and depth.
#include "platform/tests/cli_test_util.h"

#include "animation/bones/tree.h"
#include "editor/bones.h"
#include "editor/tests/bonekeyscheck.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "mesh/tests/cgalmeshes.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string here(const std::string& name)
{
    static const std::string dir = [] {
        char d[4096];
        return std::string(getcwd(d, sizeof d) ? d : ".");
    }();
    return dir + "/" + name;
}

TEST(CliBoneGen, GeneratorsOnARealMeshThroughMacroRun)
{
    const std::string zor = here("bonegen.zor"), mac = here("bonegen.mac"), out = here("bonegen_out.zor");
    Scene.Clean();
    CObject3D* man = cgalmesh::Load("man");
    ASSERT_TRUE(man);
    const int vertices = man->nVertices;
    Scene.WorldObjects[0] = man;
    Scene.NbWorldObjects = 1;
    ASSERT_TRUE(Scene.Save(zor.c_str(), false, 0, false, 0));
    Scene.Clean();
    // The default biped makes the tree alone: the weights come from the attribution commands.
    struct Case {
        const char* presses;
        int nodes;
        bool bound;
    } cases[] = {
        {"@panel \"Bones and Props\" 33539\n@panel \"Bones Edit\" 4096\n", 8, true},
        {"@panel \"Bones and Props\" 44802\n@panel \"Bones Edit\" 4096\n", 2, true},
        {"@panel \"Bones and Props\" 6401\n", 17, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presses);
        {
            std::ofstream f(mac);
            f << c.presses << "@print\n";
        }
        std::string o, err;
        ASSERT_EQ(cli_test::run({"macro", "run", zor, mac, out}, &o, &err), 0) << o << err;
        EXPECT_EQ(o.find("bad directive"), std::string::npos) << o;
        bonekeyscheck::ClearBones();
        // The run's render device is gone with its context: the scene is read without one.
        Scene.RenderDevice = nullptr;
        ASSERT_TRUE(Scene.Load(out.c_str()));
        ASSERT_EQ(Scene.NbWorldObjects, 1);
        CTree* t = Scene.WorldTrees[0];
        ASSERT_TRUE(t);
        EXPECT_EQ(t->NbNodes(), c.nodes);
        CObject3D* o3 = Scene.WorldObjects[0];
        ASSERT_EQ(o3->nVertices, vertices);
        for (int v = 0; c.bound && v < o3->nVertices; v++) {
            const CVertex& x = o3->Vertices[v];
            ASSERT_LT(x.Index[0], c.nodes) << v;
            float sum = 0;
            for (int j = 0; j < 4; j++) sum += x.Weights[j];
            ASSERT_NEAR(sum, 1, 1e-5f) << v;
        }
        bonekeyscheck::ClearBones();
        Scene.Clean();
    }
    for (const std::string& p : {zor, mac, out}) std::remove(p.c_str());
}

TEST(CliBoneGen, MaleBodyFittedOntoABox)
{
    const std::string zor = here("bodyfit.zor"), mac = here("bodyfit.mac"), out = here("bodyfit_out.zor"),
                      rec = here("bodyfit.rec"), shot = here("bodyfit.png");
    Scene.Clean();
    CObject3D* box = new CObject3D;
    box->Cube(2, 8, 1);
    box->Coo = box->Rot = vmake(0, 0, 0);
    std::snprintf(box->Name, sizeof box->Name, "BOX");
    Scene.WorldObjects[0] = box;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    ASSERT_TRUE(Scene.Save(zor.c_str(), false, 0, false, 0));
    Scene.Clean();
    {
        std::ofstream f(mac);
        f << "@select world 0\n@panel \"Bones and Props\" 44289\n@camera 0 0 -14 0 0 0\n@print\n";
    }
    std::string o, err;
    ASSERT_EQ(cli_test::run({"macro", "run", zor, mac, out, "--shot", shot}, &o, &err), 0) << o << err;
    EXPECT_NE(o.find("world 2"), std::string::npos) << o;
    ASSERT_EQ(cli_test::run({"scene", "info", out}, &o, &err), 0) << err;
    EXPECT_NE(o.find("world 2\n"), std::string::npos) << o;
    EXPECT_NE(o.find("trees 1\n"), std::string::npos) << o;
    EXPECT_NE(o.find("bones 17\n"), std::string::npos) << o;
    ASSERT_EQ(cli_test::run({"scene", "extract", out, "MERGED", rec}, &o, &err), 0) << err;
    EXPECT_NE(o.find("world 1"), std::string::npos) << o;
    ASSERT_EQ(cli_test::run({"mesh", "info", rec}, &o, &err), 0) << err;
    float b[6] = {};
    const size_t at = o.find("bounds ");
    ASSERT_NE(at, std::string::npos) << o;
    ASSERT_EQ(std::sscanf(o.c_str() + at, "bounds %f %f %f %f %f %f", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]), 6) << o;
    EXPECT_NEAR(b[4] - b[1], 8, 1e-3f);  // the box's height
    EXPECT_NEAR(b[5] - b[2], 1, 1e-3f);  // and depth
    EXPECT_GT(b[3] - b[0], 2);           // the arms reach past the shoulders' 1.8
    for (const std::string& p : {zor, mac, out, rec, shot}) std::remove(p.c_str());
}

TEST(CliBoneGen, NamesOfAnImportedSkeleton)
{
    const std::string zor = here("bonenames.zor");
    std::string o, err;
    ASSERT_EQ(cli_test::run({"model", "convert", "/usr/share/assimp/models/FBX/animation_with_skeleton.fbx", zor}, &o, &err), 0) << err;
    bonekeyscheck::ClearBones();
    ASSERT_TRUE(Scene.Load(zor.c_str()));
    ASSERT_TRUE(Scene.WorldTrees[0]);
    CTree* t = Scene.WorldTrees[0];
    ConvertBoneNames(t);
    std::vector<std::string> first;
    for (int i = 0; i < t->NbNodes(); i++) first.push_back(t->Node(i) ? t->Node(i)->Name : "");
    for (const std::string& n : first)
        for (char ch : n) EXPECT_FALSE(ch >= 'A' && ch <= 'Z' && n.compare(0, 2, "L_") && n.compare(0, 2, "R_")) << n;
    ConvertBoneNames(t);
    for (int i = 0; i < t->NbNodes(); i++) {
        if (!t->Node(i)) continue;
        std::string want = first[(size_t)i];
        if (want == "L_shoulder") want = "l_shoulder";
        if (want == "R_shoulder") want = "r_shoulder";
        EXPECT_EQ(t->Node(i)->Name, want) << i;
    }
    bonekeyscheck::ClearBones();
    Scene.Clean();
    std::remove(zor.c_str());
}

}  // namespace
