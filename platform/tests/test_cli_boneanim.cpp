// The key, file and morph commands of "Bones Edit" on the skeletons of models that other programs
// wrote (assimp's FBX and glTF test models, brought in through `kestomar model convert`): no key
// outside a command's range changes, the reversal and the mirror twice and an insertion then a
// deletion give the keys back, the XML and DATAANIM files and the backup give back the nodes and
// keys, and every morph copy is the skinning of the source at its key; then the same presses
// through `kestomar macro run` with the browsers answered.
#include "platform/tests/cli_test_util.h"

#include "core/framestate.h"
#include "editor/bones.h"
#include "editor/editmodes.h"
#include "editor/macroanswers.h"
#include "editor/tests/bonekeyscheck.h"
#include "editor/viewframe.h"
#include "io/skeletonxml.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <string>

namespace {

namespace bk = bonekeyscheck;

const char* const BONE_MODELS[] = {"/usr/share/assimp/models/FBX/animation_with_skeleton.fbx",
                              "/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf"};

// A file of the test's folder (taken once: a macro run moves into the program's folder).
std::string boneAnimPath(const std::string& name)
{
    static const std::string dir = [] {
        char d[4096];
        return std::string(getcwd(d, sizeof d) ? d : ".");
    }();
    return dir + "/" + name;
}

// The model converted and loaded, its first world object (with its tree) current.
bool loadBoneModel(const char* model, const std::string& zor)
{
    std::string out, err;
    if (cli_test::run({"model", "convert", model, zor}, &out, &err) != 0) return false;
    bk::ClearBones();
    if (!Scene.Load(zor.c_str()) || Scene.NbWorldObjects < 1 || !Scene.WorldTrees[0]) return false;
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    return true;
}

// The slots a command may write: [first, last] of every node (first > last: none).
struct KeyRange {
    int first, last;
};

TEST(CliBoneAnim, RealSkeletonsKeepTheirKeysOutsideEachRange)
{
    const unsigned codes[] = {15106, 40449, 15617, 15618, 29953, 29955, 10752, 13056, 21761, 21763, 43776, 46592};
    for (const char* model : BONE_MODELS) {
        SCOPED_TRACE(model);
        ASSERT_TRUE(loadBoneModel(model, boneAnimPath("realkeys.zor")));
        CTree* t = BonesTree();
        std::mt19937 rng(156);
        bk::RandomKeys(t, rng);
        for (int round = 0; round < 24; round++) {
            const unsigned code = codes[rng() % (sizeof codes / sizeof codes[0])];
            const int s = (int)(rng() % 1024), e = std::min(1023, s + (int)(rng() % 40)), K = (int)(rng() % 1024);
            START_KEY_MINIPLAY = s, END_KEY_MINIPLAY = e, KEYFRAMER_KEYNUM = K;
            const int n = e - s;
            KeyRange r{1, 0};
            switch (code) {
            case 15106: r = {s, e - 1}; break;
            case 40449: r = n > 0 ? KeyRange{K, K + n} : KeyRange{1, 0}; break;
            case 15617: r = {s, s + std::min(n, 1024 - e) - 1}; break;
            case 15618: r = {K, K + n - 1}; break;
            case 29953: r = n > 0 ? KeyRange{K, K + 2 * n} : KeyRange{1, 0}; break;
            case 29955: r = n > 0 ? KeyRange{K, K + 4 * n} : KeyRange{1, 0}; break;
            case 10752: r = {K == 0 ? 1 : K, 1023}; break;
            case 13056: r = {K, 1022}; break;
            case 21761: r = {K, K + n - 1}; break;
            case 21763: r = {K, K + 3 * n - 1}; break;
            case 43776: r = {K, K + n}; break;
            case 46592: r = {s, e}; break;
            }
            SCOPED_TRACE(testing::Message() << "code " << code << " start " << s << " end " << e << " key " << K);
            const bk::Slots before = bk::Snapshot(t);
            command_wotree(code);
            ASSERT_TRUE(bk::UnchangedOutside(before, t, r.first, std::min(r.last, 1023)));
            // The involutions give the keys back.
            if (code == 15106 || code == 40449) {
                KEYFRAMER_KEYNUM = s;
                const bk::Slots start = bk::Snapshot(t);
                command_wotree(code);
                command_wotree(code);
                EXPECT_TRUE(bk::Near(start, bk::Snapshot(t), 1e-5f));
            }
            if (code == 10752 && K >= 1 && K <= 1022) {
                command_wotree(13056);
                EXPECT_TRUE(bk::Near(before, bk::Snapshot(t), 1e-5f, false, 1022));
            }
        }
        bk::ClearBones();
    }
}

TEST(CliBoneAnim, RealSkeletonsThroughFilesBackupAndMorphs)
{
    for (const char* model : BONE_MODELS) {
        SCOPED_TRACE(model);
        ASSERT_TRUE(loadBoneModel(model, boneAnimPath("realfiles.zor")));
        CTree* t = BonesTree();
        std::mt19937 rng(7);
        bk::RandomKeys(t, rng);
        const bk::Slots keys = bk::Snapshot(t);
        const int N = t->NbNodes();
        std::vector<int> parents;
        for (int i = 0; i < N; i++) parents.push_back(t->Node(i) && t->Node(i)->Father ? t->Node(i)->Father->Id : -1);
        auto sameKeys = [&](CTree* tree, float tol) {
            for (int i = 0; i < N; i++)
                for (int k = 0; k < NODE_KEYS; k += 7) {
                    CNode* n = tree->Node(i);
                    if (!n) continue;
                    const CQuaternion p = BonesRotation(keys.q[bk::At(i, k)], keys.e[bk::At(i, k)]);
                    const CQuaternion q = BonesRotation(n->KeyQuaternion[k], n->KeyEuler[k]);
                    if (std::fabs(std::fabs(p.Dot(q)) - 1) > tol || vsub(keys.t[bk::At(i, k)], n->KeyTranslation[k]).Norme() > tol)
                        return ::testing::AssertionFailure() << "node " << i << " key " << k;
                }
            return ::testing::AssertionSuccess();
        };
        // DATAANIM written, the keys scrambled, read back into the model's tree (by its names).
        ClearMacroAnswers();
        START_XML_SKELETION_ANIM = 0, END_XML_SKELETION_ANIM = NODE_KEYS, LoadTreeOnlyAnim = 0;
        QueueMacroAnswer(boneAnimPath("real.dataanim"));
        BonesFileAction(50);
        bk::RandomKeys(t, rng);
        KEYFRAMER_KEYNUM = 0;
        QueueMacroAnswer(boneAnimPath("real.dataanim"));
        BonesFileAction(51);
        EXPECT_TRUE(sameKeys(t, 2e-4f));
        // XML written and read back as a new tree.
        QueueMacroAnswer(boneAnimPath("real.xml"));
        BonesFileAction(8);
        QueueMacroAnswer(boneAnimPath("real.xml"));
        BonesFileAction(9);
        CTree* x = BonesTree();
        ASSERT_NE(x, t);
        ASSERT_EQ(x->NbNodes(), N);
        for (int i = 0; i < N; i++)
            if (x->Node(i)) {
                EXPECT_EQ(x->Node(i)->Father ? x->Node(i)->Father->Id : -1, parents[(size_t)i]) << i;
            }
        EXPECT_TRUE(sameKeys(x, 1e-4f));
        // Backup, edits, Restore.
        const bk::Slots backed = bk::Snapshot(x);
        command_wotree(12801);
        bk::RandomKeys(x, rng);
        command_wotree(12802);
        BonesFileAction(command_act);
        command_act = -1;
        EXPECT_TRUE(bk::Near(backed, bk::Snapshot(x), 0));
        // The morphs of keys 0 to 5: each the two-bone skinning of the source at its key.
        CObject3D* o = Scene.WorldObjects[0];
        while (Scene.NbWorldObjects > 1) DeleteSceneMesh(Scene.WorldObjects[--Scene.NbWorldObjects]);
        std::vector<std::vector<CVector>> expected;
        for (int k = 0; k <= 5; k++) {
            x->ReadKey(k);
            x->MatrixPalette();
            std::vector<CVector> p;
            for (int v = 0; v < o->nVertices; v++) {
                const CVertex& s = o->Vertices[v];
                const int a = s.Index[0] < N ? s.Index[0] : 0, b = s.Index[1] < N ? s.Index[1] : 0;
                p.push_back(vadd(vscale(vmulPoint(s.Stok, x->Palette[a]), s.Weights[0]),
                                 vscale(vmulPoint(s.Stok, x->Palette[b]), 1.0f - s.Weights[0])));
            }
            expected.push_back(p);
        }
        KEYFRAMER_KEYNUM = 5;
        command_wotree(8706);
        ASSERT_EQ(Scene.NbWorldObjects, 6);
        for (int k = 0; k <= 5; k++) {
            CObject3D* m = Scene.WorldObjects[k];
            ASSERT_EQ(m->nVertices, (int)expected[(size_t)k].size());
            float worst = 0;
            for (int v = 0; v < m->nVertices; v++) worst = std::max(worst, vsub(m->Vertices[v].Stok, expected[(size_t)k][(size_t)v]).Norme());
            EXPECT_LT(worst, 1e-4f) << "Morph" << k;
        }
        bk::ClearBones();
        DeleteSceneTree(BackupAnim);
    }
    for (const char* f : {"real.xml", "real.dataanim", "realfiles.zor"}) std::remove(boneAnimPath(f).c_str());
}

void writeBoneMacro(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// The FBX skin through `macro run`: "Save .XML" answered with a path, "Load Anim XML 8" of it,
// shots of two keys, then "Compile Morphing" of keys 0 to 3 into the saved scene.
TEST(CliBoneAnim, MacroRunSavesLoadsAndCompiles)
{
    const std::string zor = boneAnimPath("macroskin.zor"), xml = boneAnimPath("macroskin.xml"), out = boneAnimPath("macroskin_out.zor");
    std::string o, err;
    ASSERT_EQ(cli_test::run({"model", "convert", BONE_MODELS[0], zor}, &o, &err), 0) << err;
    std::string info;
    ASSERT_EQ(cli_test::run({"scene", "info", zor}, &info, &err), 0) << err;
    EXPECT_NE(info.find("trees 1\n"), std::string::npos) << info;
    // The model's tree as the scene holds it (read before any run opens a render device).
    ASSERT_TRUE(Scene.Load(zor.c_str()));
    ASSERT_TRUE(Scene.WorldTrees[0]);
    std::vector<int> parents;
    std::vector<CVector> pivots;
    // The camera in front of the skin, at two and a half times its size.
    CVector low = vmake(1e30f, 1e30f, 1e30f), high = vmake(-1e30f, -1e30f, -1e30f);
    for (int v = 0; v < Scene.WorldObjects[0]->nVertices; v++) {
        const CVector p = vadd(Scene.WorldObjects[0]->Vertices[v].Stok, Scene.WorldObjects[0]->Coo);
        low = vmake(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = vmake(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    const CVector centre = vscale(vadd(low, high), 0.5f);
    const float size = vsub(high, low).Norme();
    char camera[256];
    std::snprintf(camera, sizeof camera, "@camera %g %g %g %g %g %g\n", centre.x + 0.8f * size, centre.y - 0.6f * size,
                  centre.z - 2.0f * size, centre.x, centre.y, centre.z);
    for (int i = 0; i < Scene.WorldTrees[0]->NbNodes(); i++) {
        CNode* n = Scene.WorldTrees[0]->Node(i);
        parents.push_back(n && n->Father ? n->Father->Id : -1);
        pivots.push_back(n ? n->Pivot : vmake(0, 0, 0));
    }
    Scene.Clean();
    writeBoneMacro(boneAnimPath("save.mac"), "@answer " + xml + "\n@panel \"Bones Edit\" 13569\n@set KEYFRAMER_KEYNUM 0\n@answer " + xml +
                                    "\n@panel \"Bones Edit\" 41985\n@set KEYFRAMER_KEYNUM 3\n@panel \"Bones Edit\" 8706\n@print\n");
    ASSERT_EQ(cli_test::run({"macro", "run", zor, boneAnimPath("save.mac"), out}, &o, &err), 0) << o << err;
    EXPECT_EQ(o.find("bad directive"), std::string::npos) << o;
    EXPECT_NE(o.find("world 4\n"), std::string::npos) << o;
    ASSERT_EQ(cli_test::run({"scene", "info", out}, &info, &err), 0) << err;
    EXPECT_NE(info.find("world 4\n"), std::string::npos) << info;
    EXPECT_NE(info.find("trees 0\n"), std::string::npos) << info;
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(cli_test::run({"scene", "extract", out, "Morph" + std::to_string(k), boneAnimPath("morph.rec")}, &info, &err), 0) << err;
    std::remove(boneAnimPath("morph.rec").c_str());
    // The written file reads back to the nodes of the model's tree.
    CTree* file = LOADSKELETON_XML(xml.c_str());
    ASSERT_TRUE(file);
    ASSERT_EQ(file->NbNodes(), (int)parents.size());
    for (int i = 0; i < file->NbNodes(); i++) {
        CNode* a = file->Node(i);
        ASSERT_TRUE(a) << i;
        EXPECT_EQ(a->Father ? a->Father->Id : -1, parents[(size_t)i]) << i;
        EXPECT_LT(vsub(a->Pivot, pivots[(size_t)i]).Norme(), 1e-3f * std::max(1.0f, pivots[(size_t)i].Norme())) << i;
    }
    DeleteSceneTree(file);
    // Two keys of the animation posed and shot.
    for (int k : {0, 20}) {
        writeBoneMacro(boneAnimPath("pose.mac"), "@set KEYFRAMER_KEYNUM " + std::to_string(k) + "\n@panel \"Bones Edit\" 7169\n" + camera);
        const std::string shot = boneAnimPath("macroskin_key" + std::to_string(k) + ".png");
        ASSERT_EQ(cli_test::run({"macro", "run", zor, boneAnimPath("pose.mac"), "--shot", shot}, &o, &err), 0) << o << err;
        EXPECT_NE(o.find("shot " + shot), std::string::npos) << o;
    }
    for (const char* f : {"save.mac", "pose.mac", "macroskin.xml", "macroskin.zor", "macroskin_out.zor"}) std::remove(boneAnimPath(f).c_str());
}

}  // namespace
