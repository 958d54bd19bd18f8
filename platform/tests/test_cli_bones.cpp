// Skeleton editing on skinned models that other programs wrote (assimp's FBX test models) brought
// in through `kestomar model convert`: the tree made temporary nodes, the reductions, the
// subdivision, the attribution and smoothing in seeded orders, and the tree made again keep one
// tree with every vertex bound.
#include "platform/tests/cli_test_util.h"

#include "core/framestate.h"
#include "editor/bones.h"
#include "editor/editmodes.h"
#include "editor/tests/bonecheck.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using cli_test::run;

TEST(CliBones, SkinnedFbxModelsKeepOneTree) {
    const unsigned ops[] = {14592, 14081, 14082, 14337, 14338, 2560, 34049, 17664, 32512, 12032, 37121, 36865};
    for (const char* name : {"huesitos", "animation_with_skeleton"}) {
        SCOPED_TRACE(name);
        const std::string zor = std::string(name) + ".zor";
        std::string out, err;
        ASSERT_EQ(run({"model", "convert", std::string("/usr/share/assimp/models/FBX/") + name + ".fbx", zor}, &out, &err), 0) << err;
        std::mt19937 rng(11);
        for (int round = 0; round < 4; round++) {
            ASSERT_TRUE(Scene.Load(zor.c_str()));
            ASSERT_GE(Scene.NbWorldObjects, 1);
            ASSERT_TRUE(Scene.WorldTrees[0]);
            Scene.CurrentWorldObject = 0;
            TOGGLE_ADDED = TOGGLE_SELECTION = 0;
            SELECTED_PIVOT = -1;
            const int bones = Scene.WorldTrees[0]->NbNodes();
            command_wotree(3840);
            ASSERT_FALSE(Scene.WorldTrees[0]);
            ASSERT_EQ(TempNodeCount(0), bones);
            EXPECT_TRUE(bonecheck::OneTree(0));
            for (int step = 0; step < 8; step++) {
                SELECTED_TEMP_NODE = TempNodeCount(0) ? (int)(rng() % (unsigned)TempNodeCount(0)) : -1;
                const unsigned code = ops[rng() % (sizeof ops / sizeof ops[0])];
                SCOPED_TRACE(testing::Message() << "round " << round << " code " << code);
                command_wotree(code);
                EXPECT_TRUE(bonecheck::OneTree(0));
                if (TempNodeCount(0)) {
                    EXPECT_TRUE(bonecheck::Bound(0, TempNodeCount(0), false));
                }
            }
            const int nodes = TempNodeCount(0);
            command_wotree(4096);
            ASSERT_TRUE(Scene.WorldTrees[0]);
            EXPECT_EQ(Scene.WorldTrees[0]->NbNodes(), nodes);
            EXPECT_TRUE(bonecheck::Bound(0, nodes, false));
            Scene.Clean();
        }
    }
}

// The translation buttons on the models' own trees: presses on random nodes move each along its
// axis until its chain is stretched, bones keep their lengths, the rest of the tree stays.
TEST(CliBones, SkinnedFbxTreesFollowTheTranslationButtons) {
    const unsigned codes[] = {257, 258, 259, 513, 514, 515};
    for (const char* name : {"huesitos", "animation_with_skeleton"}) {
        SCOPED_TRACE(name);
        const std::string zor = std::string(name) + "_ik.zor";
        std::string out, err;
        ASSERT_EQ(run({"model", "convert", std::string("/usr/share/assimp/models/FBX/") + name + ".fbx", zor}, &out, &err), 0) << err;
        ASSERT_TRUE(Scene.Load(zor.c_str()));
        ASSERT_TRUE(Scene.WorldTrees[0]);
        Scene.CurrentWorldObject = 0;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::mt19937 rng(5);
        const int N = Scene.WorldTrees[0]->NbNodes();
        for (int pick = 0; pick < 6; pick++) {
            const int id = 1 + (int)(rng() % (unsigned)(N - 1));
            const unsigned code = codes[rng() % 6];
            if (!Scene.WorldTrees[0]->Node(id)) continue;
            SCOPED_TRACE(testing::Message() << "node " << id << " code " << code);
            EXPECT_TRUE(bonecheck::PressesStretchTheChain(id, code, 3000));
        }
        SELECTED_PIVOT = -1;
        Scene.Clean();
    }
}

}  // namespace
