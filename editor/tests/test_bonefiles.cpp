// The skeleton and animation files of "Bones Edit": the commands' key ranges and action codes,
// the frame's saves and loads through the browsers (a queued answer as the chosen path), the
// resampling loads, the work file, the backup and its restore, refused files; round trips over
// random trees with random keys.
#include "editor/tests/bonekeyscheck.h"

#include "animation/bones/treefile.h"
#include "core/log.h"
#include "editor/dialogbridges.h"
#include "editor/macroanswers.h"
#include "editor/prog.h"

#include <fstream>
#include <unistd.h>

extern const char* const kestomar_test_data_dir;

namespace {

using namespace bonekeyscheck;

class BoneFiles : public BoneKeys {
protected:
    void SetUp() override
    {
        BoneKeys::SetUp();
        std::snprintf(saved_path, sizeof saved_path, "%s", ExecutablePath);
        char tmpl[] = "/tmp/bonefilesXXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", dir.c_str());
        DialogInfos = [](const char* text) { Keep(text); };
        ClearMacroAnswers();
        START_XML_SKELETION_ANIM = 0, END_XML_SKELETION_ANIM = NODE_KEYS, LoadTreeOnlyAnim = 0;
    }
    void TearDown() override
    {
        std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", saved_path);
        for (const std::string& f : files) std::remove(f.c_str());
        std::remove((dir + "/temp_tree.xml").c_str());
        rmdir(dir.c_str());
        DeleteSceneTree(BackupAnim);
        DialogInfos = savedInfos;
        ClearMacroAnswers();
        START_XML_SKELETION_ANIM = 0, END_XML_SKELETION_ANIM = NODE_KEYS, LoadTreeOnlyAnim = 0;
        BoneKeys::TearDown();
    }
    std::string file(const std::string& name)
    {
        files.push_back(dir + "/" + name);
        return files.back();
    }
    // The posted action code run by the frame with `answer` as the browser's choice.
    void frame(const std::string& answer)
    {
        const int act = command_act;
        ASSERT_GE(act, 0);
        if (!answer.empty()) QueueMacroAnswer(answer);
        command_act = -1;
        BonesFileAction(act);
    }
    std::string dir;
    std::vector<std::string> files;
    char saved_path[1024];
    void (*savedInfos)(const char*) = DialogInfos;
};

// The rotation and translation a key slot stands for.
CQuaternion rotationAt(CNode* n, int k) { return BonesRotation(n->KeyQuaternion[k], n->KeyEuler[k]); }

// Key ks of node i in the snapshot and key kn of n stand for the same motion (rotation and
// translation within tol).
::testing::AssertionResult SlotMatches(const Slots& s, int i, int ks, CNode* n, int kn, float tol)
{
    const CQuaternion p = BonesRotation(s.q[At(i, ks)], s.e[At(i, ks)]), q = rotationAt(n, kn);
    if (std::fabs(std::fabs(p.Dot(q)) - 1) > tol) return ::testing::AssertionFailure() << "rotation " << ks << "/" << kn;
    if (vsub(s.t[At(i, ks)], n->KeyTranslation[kn]).Norme() > tol)
        return ::testing::AssertionFailure() << "translation " << ks << "/" << kn;
    return ::testing::AssertionSuccess();
}

// Every key of every node of t matches the snapshot.
::testing::AssertionResult AllKeysMatch(const Slots& s, CTree* t, float tol)
{
    if (t->NbNodes() != s.N) return ::testing::AssertionFailure() << t->NbNodes() << " nodes of " << s.N;
    for (int i = 0; i < s.N; i++)
        for (int k = 0; k < NODE_KEYS; k++)
            if (::testing::AssertionResult r = SlotMatches(s, i, k, t->Node(i), k, tol); !r) return r << " node " << i;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameMotion(CNode* a, int ka, CNode* b, int kb, float tol)
{
    const CQuaternion p = rotationAt(a, ka), q = rotationAt(b, kb);
    if (std::fabs(std::fabs(p.Dot(q)) - 1) > tol) return ::testing::AssertionFailure() << "rotation " << ka << "/" << kb;
    const CVector d = vsub(a->KeyTranslation[ka], b->KeyTranslation[kb]);
    if (d.Norme() > tol) return ::testing::AssertionFailure() << "translation " << ka << "/" << kb;
    return ::testing::AssertionSuccess();
}

TEST_F(BoneFiles, CommandsSetTheRangeAndPost)
{
    WorldWithTree(Chain(3));
    START_KEY_MINIPLAY = 10, END_KEY_MINIPLAY = 20;
    struct Post {
        unsigned code;
        int act, start, end, onlyAnim;  // onlyAnim -1: not set by the command
    } posts[] = {
        {13569, 8, 0, 1024, -1},   {13570, 9, 0, 1024, 0},    {13571, 9, 0, 1024, 1},   {41985, 9, -8, 1024, 1},
        {41986, 9, -16, 1024, 1},  {41987, 9, -24, 1024, 1},  {30977, 50, 0, 1024, -1}, {30978, 51, 0, 1024, 0},
        {30979, 51, 0, 1024, 1},   {39425, 51, -8, 1024, 1},  {39426, 51, -16, 1024, 1}, {39427, 51, -24, 1024, 1},
        {41729, 50, 10, 20, -1},   {41730, 8, 10, 20, -1},    {15619, 8, 10, 20, -1},   {15105, 48, -99, -99, -1},
    };
    for (const Post& p : posts) {
        SCOPED_TRACE(p.code);
        command_act = -1;
        START_XML_SKELETION_ANIM = END_XML_SKELETION_ANIM = -99;
        LoadTreeOnlyAnim = 7;
        command_wotree(p.code);
        EXPECT_EQ(command_act, p.act);
        EXPECT_EQ(START_XML_SKELETION_ANIM, p.start);
        EXPECT_EQ(END_XML_SKELETION_ANIM, p.end);
        EXPECT_EQ(LoadTreeOnlyAnim, p.onlyAnim < 0 ? 7 : p.onlyAnim);
    }
    // "Save Miniplay to XML" with an empty range: the message, nothing posted.
    START_KEY_MINIPLAY = END_KEY_MINIPLAY = 10;
    command_act = -1;
    command_wotree(15619);
    EXPECT_EQ(command_act, -1);
    EXPECT_EQ(messages().back(), "There is nothing to do with your selection.");
    // "Restore" posts 6 only once a backup exists.
    command_wotree(12802);
    EXPECT_EQ(command_act, -1);
    command_wotree(12801);
    command_wotree(12802);
    EXPECT_EQ(command_act, 6);
}

TEST_F(BoneFiles, SavesAndLoadsThroughTheFrame)
{
    std::mt19937 rng(44);
    CTree* t = MakeTree({-1, 0, 1, 1}, {"basin", "torso", "L_hip", "R_hip"},
                        {vmake(0, 0, 0), vmake(0, -1, 0), vmake(0.5f, 0.2f, 0), vmake(-0.5f, 0.2f, 0)});
    RandomKeys(t, rng);
    WorldWithTree(t);
    // "Save Miniplay to XML" 10/20: the file holds keys 10 to 19, ".xml" added.
    START_KEY_MINIPLAY = 10, END_KEY_MINIPLAY = 20;
    command_wotree(15619);
    const std::string xml = file("range.xml");
    frame("+" + dir + "/range");
    std::ifstream in(xml);
    ASSERT_TRUE(in.good());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<keyframe key=\"10\">"), std::string::npos);
    EXPECT_NE(text.find("<keyframe key=\"19\">"), std::string::npos);
    EXPECT_EQ(text.find("<keyframe key=\"20\">"), std::string::npos);
    EXPECT_EQ(text.find("<keyframe key=\"9\">"), std::string::npos);
    // "Load Anim .XML" of it at K = 500: keys 500 to 509 are the old 10 to 19.
    const Slots before = Snapshot(t);
    KEYFRAMER_KEYNUM = 500;
    command_wotree(13571);
    frame(xml);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 10; j++) {
            CNode* n = t->Node(i);
            CQuaternion was = BonesRotation(before.q[At(i, 10 + j)], before.e[At(i, 10 + j)]);
            EXPECT_NEAR(std::fabs(was.Dot(rotationAt(n, 500 + j))), 1, 1e-5f);
        }
    EXPECT_TRUE(UnchangedOutside(before, t, 500, 509));
    EXPECT_EQ(t->Skinned, 1);
    // "Load Anim XML 8" of the same file: the ten keys resampled into 8 from K, first and last kept.
    KEYFRAMER_KEYNUM = 600;
    command_wotree(41985);
    frame(xml);
    EXPECT_TRUE(SameMotion(t->Node(2), 600, t->Node(2), 500, 1e-5f));
    EXPECT_TRUE(SameMotion(t->Node(2), 607, t->Node(2), 509, 1e-5f));
    EXPECT_FALSE(SameMotion(t->Node(2), 608, t->Node(2), 509, 1e-5f));
    // Then "Load .XML": the tree replaced by the file's, the selection cleared.
    command_wotree(13570);
    EXPECT_EQ(LoadTreeOnlyAnim, 0);
    EXPECT_EQ(START_XML_SKELETION_ANIM, 0);
    SELECTED_PIVOT = 2;
    frame(xml);
    CTree* loaded = Scene.WorldTrees[0];
    ASSERT_NE(loaded, t);
    EXPECT_EQ(loaded->NbNodes(), 4);
    EXPECT_EQ(SELECTED_PIVOT, -1);
    EXPECT_EQ(loaded->Skinned, 1);
    EXPECT_STREQ(loaded->Node(2)->Name, "node2");  // the reader numbers its bones
    EXPECT_NEAR(loaded->Node(2)->Pivot.x, 0.5f, 1e-5f);
    // A cancelled browser and a refused file leave the tree as it was, the second with the message.
    const Slots kept = Snapshot(loaded);
    command_wotree(13571);
    frame("cancel");
    const std::string bad = file("bad.dataanim");
    std::ofstream(bad) << "not an animation";
    command_wotree(30978);
    messages().clear();
    frame(bad);
    EXPECT_EQ(messages(), std::vector<std::string>({"This file does not contains valid information to build a bone tree."}));
    EXPECT_TRUE(UnchangedOutside(kept, loaded, 1, 0));
    command_wotree(13570);
    frame(bad.substr(0, bad.size() - 8) + "xml");  // a missing file
    EXPECT_EQ(Scene.WorldTrees[0], loaded);
}

// DATAANIM: "Save Anim .dataanim" then "Load Fit 16" writes 16 keys from K and leaves the start at
// 0; a file of one key resampled gives that key in every slot.
TEST_F(BoneFiles, DataAnimResampling)
{
    std::mt19937 rng(45);
    CTree* t = Chain(3);
    RandomKeys(t, rng);
    WorldWithTree(t);
    const std::string path = file("walk.dataanim");
    command_wotree(30977);
    frame(dir + "/walk");
    const Slots before = Snapshot(t);
    KEYFRAMER_KEYNUM = 100;
    command_wotree(39426);
    frame(path);
    EXPECT_EQ(START_XML_SKELETION_ANIM, 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(SlotMatches(before, i, 0, t->Node(i), 100, 2e-5f));
        EXPECT_TRUE(SlotMatches(before, i, 1023, t->Node(i), 115, 2e-5f));
    }
    EXPECT_TRUE(UnchangedOutside(before, t, 100, 115));
    // One key: "Save Miniplay .dataanim" of key 7 alone, loaded with -24.
    START_KEY_MINIPLAY = 7, END_KEY_MINIPLAY = 8;
    const std::string one = file("one.dataanim");
    command_wotree(41729);
    frame(one);
    KEYFRAMER_KEYNUM = 300;
    command_wotree(39427);
    frame(one);
    for (int k = 300; k < 324; k++) EXPECT_TRUE(SameMotion(t->Node(2), k, t->Node(2), 7, 2e-5f)) << k;
    EXPECT_FALSE(SameMotion(t->Node(2), 324, t->Node(2), 7, 2e-5f));
}

// "Save Tree" then "Load Tree" through the work file; "Backup" twice keeps the second copy;
// "Backup", edits, "Restore" give the keys back; a restore onto another tree is refused.
TEST_F(BoneFiles, WorkFileAndBackup)
{
    std::mt19937 rng(46);
    CTree* t = MakeTree(RandomParents(rng, 12));
    RandomKeys(t, rng);
    WorldWithTree(t);
    std::vector<int> parents{-1};
    for (int i = 1; i < 12; i++) parents.push_back(t->Node(i)->Father->Id);
    const Slots written = Snapshot(t);
    command_wotree(20993);
    command_wotree(20994);
    CTree* back = Scene.WorldTrees[0];
    ASSERT_NE(back, t);
    EXPECT_EQ(back->Skinned, 1);
    ASSERT_EQ(back->NbNodes(), 12);
    for (int i = 1; i < 12; i++) EXPECT_EQ(back->Node(i)->Father->Id, parents[(size_t)i]);
    EXPECT_TRUE(AllKeysMatch(written, back, 1e-5f));
    t = back;
    command_wotree(12801);
    RandomKeys(t, rng);
    const Slots saved = Snapshot(t);
    command_wotree(12801);
    EXPECT_TRUE(Near(saved, Snapshot(BackupAnim), 0));  // the second copy, deep
    RandomKeys(t, rng);
    EXPECT_TRUE(Near(saved, Snapshot(BackupAnim), 0));
    RandomKeys(t, rng);
    command_wotree(12802);
    frame("");
    EXPECT_TRUE(Near(saved, Snapshot(t), 0));
    // Another tree: the message and nothing changed.
    DeleteSceneTree(Scene.WorldTrees[0]);
    Scene.WorldTrees[0] = Chain(3);
    const Slots other = Snapshot(Scene.WorldTrees[0]);
    command_act = 6;
    frame("");
    EXPECT_EQ(messages().back(), "There is nothing to do with your selection.");
    EXPECT_TRUE(UnchangedOutside(other, Scene.WorldTrees[0], 1, 0));
}

// Files written by hand (editor/tests/data/skeletons): a three-bone arm whose elbow turns a quarter
// about z at its second key, and a DATAANIM file of the same bones' two keys.
TEST_F(BoneFiles, HandWrittenFiles)
{
    WorldWithTree(Chain(2));
    const std::string data = std::string(kestomar_test_data_dir) + "/skeletons/";
    command_wotree(13570);
    frame(data + "arm.xml");
    CTree* t = Scene.WorldTrees[0];
    ASSERT_EQ(t->NbNodes(), 3);
    EXPECT_EQ(t->Node(2)->Father->Id, 1);
    EXPECT_NEAR(t->Node(2)->Pivot.x, 1.5f, 1e-6f);  // offsets from the parent made absolute
    EXPECT_NEAR(t->Node(1)->KeyQuaternion[1].z, 0.70710678f, 1e-6f);
    EXPECT_NEAR(t->Node(1)->KeyTranslation[1].y, 0.25f, 1e-6f);
    EXPECT_EQ(t->Node(1)->KeyQuaternion[2].w, 1);  // past the file's keys: the rest key
    // Its animation from key 10 on, into the bone of the track's name (the loaded bones are numbered).
    std::snprintf(t->Node(1)->Name, NODE_NAME, "elbow");
    KEYFRAMER_KEYNUM = 10;
    command_wotree(13571);
    frame(data + "arm.xml");
    EXPECT_NEAR(t->Node(1)->KeyQuaternion[11].z, 0.70710678f, 1e-6f);
    EXPECT_EQ(t->Node(1)->KeyQuaternion[9].w, 1);
    std::snprintf(t->Node(1)->Name, NODE_NAME, "node1");
    // The DATAANIM file from key 100 (no feet or head: the translations as they stand), then fitted
    // into 24 keys from 200: the first is the file's first, the last its last.
    KEYFRAMER_KEYNUM = 100;
    command_wotree(30978);
    frame(data + "arm.dataanim");
    EXPECT_NEAR(t->Node(2)->KeyQuaternion[101].x, 0.70710678f, 1e-6f);
    EXPECT_NEAR(t->Node(0)->KeyTranslation[101].x, 0.5f, 1e-6f);
    EXPECT_NEAR(t->Node(1)->KeyTranslation[101].y, 0.25f, 1e-6f);
    KEYFRAMER_KEYNUM = 200;
    command_wotree(39427);
    frame(data + "arm.dataanim");
    EXPECT_NEAR(t->Node(2)->KeyQuaternion[200].w, 1, 1e-6f);
    EXPECT_NEAR(t->Node(2)->KeyQuaternion[223].x, 0.70710678f, 1e-5f);
    EXPECT_EQ(t->Node(2)->KeyQuaternion[224].w, 1);
    EXPECT_EQ(START_XML_SKELETION_ANIM, 0);
}

// XML and DATAANIM saves then loads over random trees give back the nodes and keys.
TEST_F(BoneFiles, RoundTripsOverRandomTrees)
{
    std::mt19937 rng(47);
    for (int round = 0; round < 4; round++) {
        SCOPED_TRACE(round);
        ClearBones();
        CTree* t = MakeTree(RandomParents(rng, 2 + (int)(rng() % 20)));
        RandomKeys(t, rng);
        WorldWithTree(t);
        const Slots keys = Snapshot(t);
        const std::string xml = file("r" + std::to_string(round) + ".xml");
        const std::string da = file("r" + std::to_string(round) + ".dataanim");
        command_wotree(13569);
        frame(xml);
        command_wotree(30977);
        frame(da);
        std::vector<int> parents{-1};
        std::vector<CVector> pivots{t->Node(0)->Pivot};
        for (int i = 1; i < keys.N; i++) parents.push_back(t->Node(i)->Father->Id), pivots.push_back(t->Node(i)->Pivot);
        command_wotree(13570);
        frame(xml);
        CTree* x = Scene.WorldTrees[0];
        ASSERT_EQ(x->NbNodes(), keys.N);
        for (int i = 1; i < keys.N; i++) {
            ASSERT_TRUE(x->Node(i)->Father);
            EXPECT_EQ(x->Node(i)->Father->Id, parents[(size_t)i]);
            EXPECT_LT(vsub(x->Node(i)->Pivot, pivots[(size_t)i]).Norme(), 1e-4f);
        }
        EXPECT_TRUE(AllKeysMatch(keys, x, 1e-5f));
        // The DATAANIM file into the loaded tree, its keys scrambled first.
        RandomKeys(x, rng);
        KEYFRAMER_KEYNUM = 0;
        command_wotree(30978);
        frame(da);
        EXPECT_TRUE(AllKeysMatch(keys, x, 2e-5f));
    }
}

}  // namespace
