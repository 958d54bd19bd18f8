// The scripts' bone-tree built-ins on the edited scene's world objects, without drawing: the key
// slots (copies, sums, the quaternion and Euler forms, one node's keys, the tree's shape) and
// their refusals; the draw set's tree poses; the physical step and its settings; props bound to
// another object's tree; the morph of the draw set's added object; the diffuse texel lookup and
// the planar projections.
#include "animation/bones/keyslots.h"
#include "cmake/test_paths.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"
#include "scriptlib/script_bonephysics.h"
#include "scriptlib/scriptargs.h"
#include "scriptlib/script_drawbuffers.h"
#include "scriptlib/script_drawset.h"
#include "scriptlib/tests/bonetrees.h"
#include "scriptlib/tests/physicscubes.h"
#include "scriptlib/tests/scriptruns.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// A chain of n nodes down the y axis (node i at y = -i), node i the parent of i + 1.
CTree* Chain(int n) {
    std::vector<CVector> p;
    std::vector<int> parent;
    for (int i = 0; i < n; i++) {
        p.push_back(vmake(0, -(float)i, 0));
        parent.push_back(i - 1);
    }
    return BoneTree(p, parent);
}

// Every slot of every node set to a value of its node, slot and part: quaternion (1, 0, 0, 0),
// Euler (node, slot, 1), translation (slot, node, 2), scale (3, 3, 3).
void Fill(CTree* t) {
    for (int i = 0; i < t->NbNodes(); i++) {
        CNode* n = t->Node(i);
        for (int k = 0; k < NODE_KEYS; k++) {
            n->KeyQuaternion[k].Id();
            n->KeyEuler[k].Init((float)i, (float)k, 1);
            n->KeyTranslation[k].Init((float)k, (float)i, 2);
            n->KeyScale[k].Init(3, 3, 3);
        }
    }
}

struct BoneTreeScripts : ::testing::Test {
    std::vector<CTree*> trees;
    void SetUp() override {
        InitTranslate();
        ActualScene = &Scene;
        Scene.NbWorldObjects = Scene.NbAddedObjects = 0;
        ResetDrawSetRegisters();
        CalculatePhysicBonesTreeRoot = true;
        AttenuationBonesTrees = 1.0f;
        for (int& t : tagSpheresPhyBonesTree) t = 0;
        SpheresPhyBonesTreeBasePosition.Id();
    }
    void TearDown() override {
        for (int i = 0; i < Scene.NbWorldObjects; i++) {
            Scene.WorldTrees[i] = nullptr;
            DeleteSceneMesh(Scene.WorldObjects[i]);
        }
        for (int i = 0; i < Scene.NbAddedObjects; i++) DeleteSceneMesh(Scene.AddedObjects[i]);
        for (CTree* t : trees) DeleteSceneTree(t);
        Scene.NbWorldObjects = Scene.NbAddedObjects = 0;
        ResetDrawSetRegisters();
        ClearScriptRuntimeError();
    }
    // A world object (a cube unless given) with tree t (none for null).
    int world(CTree* t, CObject3D* o = nullptr) {
        const int i = Scene.NbWorldObjects++;
        Scene.WorldObjects[i] = o ? o : PhysicsCube(1, false);
        Scene.WorldTrees[i] = t;
        if (t) trees.push_back(t);
        return i;
    }
    ScriptLoopRuns runs;
    std::string run(const std::string& globals, const std::string& body) { return runs.run(globals, body); }
    int result() { return runs.global("r").intValue; }
};

}  // namespace

TEST_F(BoneTreeScripts, KeySlotCopiesSumsAndRotationForms) {
    CTree* ten = Chain(10);
    CTree* four = Chain(4);
    Fill(ten);
    Fill(four);
    const int a = world(ten), b = world(four), plain = world(nullptr);
    char body[1024];
    // nb -1 from slot 1000: the 24 slots left before the end.
    std::snprintf(body, sizeof body, "r = copyKeysBonesTree(%d, 0, %d, 1000, -1);\n", b, a);
    ASSERT_EQ(run("int r;\n", body), "");
    for (int i = 0; i < 4; i++) {
        CNode* n = four->Node(i);
        EXPECT_EQ(n->KeyEuler[0].y, 1000.0f) << i;
        EXPECT_EQ(n->KeyEuler[23].y, 1023.0f) << i;
        EXPECT_EQ(n->KeyEuler[24].y, 24.0f) << i;  // untouched
        EXPECT_EQ(n->KeyEuler[5].x, (float)i) << i;  // node matched by id
    }
    // Only the ids both trees have; a range past slot 1023 or a slot past the table is cut.
    Fill(four);
    std::snprintf(body, sizeof body, "r = copyKeysBonesTree(%d, 1020, %d, 3, 10);\nr = copyKeysBonesTree(%d, 5000, %d, 0, 1);\n",
                  a, b, a, b);
    ASSERT_EQ(run("int r;\n", body), "");
    EXPECT_EQ(ten->Node(3)->KeyTranslation[1022].x, 5.0f);
    EXPECT_EQ(ten->Node(3)->KeyTranslation[1020].x, 3.0f);
    EXPECT_EQ(ten->Node(4)->KeyTranslation[1020].x, 1020.0f);  // no node 4 in the source
    EXPECT_EQ(ten->Node(2)->KeyTranslation[1023].x, 0.0f);     // slot 5000 cut to 1023, from slot 0
    // Sums keep the scale; the quaternion and Euler forms move the whole rotation.
    CNode* n = ten->Node(1);
    n->KeyEuler[7].Init(30, 0, 0);
    n->KeyQuaternion[7].Id();
    n->KeyScale[8].Init(5, 6, 7);
    n->KeyQuaternion[8].Id();
    n->KeyEuler[8].Init(0, 0, 0);
    n->KeyTranslation[8].Init(0, 0, 0);
    n->KeyScale[9].Init(2, 2, 2);
    std::snprintf(body, sizeof body,
                  "r = addKeyBonesTree(%d, 8, 9);\nr = quatsKeyBonesTree(%d, 7);\nr = eulersKeyBonesTree(%d, 7);\n"
                  "r = resetNodeKeyBonesTree(%d, 8, 1);\nr = resetKeyBonesTree(%d, 9);\n",
                  a, a, a, a, a);
    ASSERT_EQ(run("int r;\n", body), "");
    EXPECT_EQ(n->KeyScale[8].x, 5.0f);
    EXPECT_EQ(n->KeyEuler[8].x, 0.0f);
    // The whole turn now in the Euler angles (as the quaternion's own Euler reading gives it back),
    // the quaternion the identity.
    EXPECT_NEAR(std::fabs(n->KeyEuler[7].x), 30.0f, 1e-3f);
    EXPECT_NEAR(n->KeyEuler[7].y, 0.0f, 1e-3f);
    EXPECT_NEAR(n->KeyQuaternion[7].w, 1.0f, 1e-6f);
    EXPECT_EQ(n->KeyScale[9].x, 1.0f);
    // One node's slots, the tree's shape.
    std::snprintf(body, sizeof body,
                  "vector v;\nv.x = 4;\nv.y = 5;\nv.z = 6;\nr = setEulersKeyBonesTree(%d, 3, 2, v);\n"
                  "r = getPivotsKeyBonesTree(%d, 3, 2, w);\nd0 = getDepthNodeBonesTree(%d, 0);\nd1 = getDepthNodeBonesTree(%d, 1);\n"
                  "d9 = getDepthNodeBonesTree(%d, 40);\nn = getNbNodesBonesTree(%d);\nc = getChildsNodeBonesTree(%d, 1, \"kids\");\n"
                  "leaf = getChildsNodeBonesTree(%d, 9, \"kids\");\n",
                  a, a, a, a, a, a, a, a);
    ASSERT_EQ(run("int r;\nvector w;\nint d0;\nint d1;\nint d9;\nint n;\nint c;\nint leaf;\nint kids[1];\n", body), "");
    EXPECT_EQ(ten->Node(2)->KeyEuler[3].z, 6.0f);
    EXPECT_EQ(runs.global("w").floatData[0], 3.0f);
    EXPECT_EQ(runs.global("d0").intValue, 0);
    EXPECT_EQ(runs.global("d1").intValue, 1);
    EXPECT_EQ(runs.global("d9").intValue, -1);
    EXPECT_EQ(runs.global("n").intValue, 10);
    EXPECT_EQ(runs.global("c").intValue, 1);
    EXPECT_EQ(runs.global("kids").intData[0], 2);
    EXPECT_EQ(runs.global("leaf").intValue, 0);
    // The lookup: an index out of range gives 0, an object without a tree -1.
    EXPECT_EQ(run("int r;\n", "r = resetKeyBonesTree(7, 0);\n"), "Number of -World Objects- is overpassed.");
    EXPECT_EQ(result(), 0);
    std::snprintf(body, sizeof body, "r = getNbNodesBonesTree(%d);\n", plain);
    EXPECT_EQ(run("int r;\n", body), "Error not a bones tree.");
    EXPECT_EQ(result(), -1);
    // The editor's whole-tree copy.
    Fill(four);
    CopyKeysLen(ten, 0, four, 0, 1024);
    EXPECT_EQ(ten->Node(3)->KeyEuler[1023].y, 1023.0f);
    EXPECT_EQ(ten->Node(3)->KeyTranslation[17].y, 3.0f);
}

TEST_F(BoneTreeScripts, DrawSetTreePosesAndPalettes) {
    CTree* t = Chain(3);
    const int w = world(t);
    for (int i = 0; i < 3; i++) {
        CNode* n = t->Node(i);
        for (int k = 0; k < NODE_KEYS; k++) {
            n->KeyQuaternion[k].Id();
            n->KeyEuler[k].Init(k == 0 ? 10.0f : 50.0f, 0, 0);
            n->KeyTranslation[k].Init(0, 0, 0);
            n->KeyScale[k].Init(1, 1, 1);
        }
    }
    char body[1024];
    // Keys outside the slots pose key 0; without a shader the call errs, the tree posed.
    std::snprintf(body, sizeof body, "r = drawTreeSetWO(%d);\nr = drawTreeInterpolateKeys(5, 1024, 0.5);\n", w);
    EXPECT_EQ(run("int r;\n", body), "Shader not initialized for Tree Palette.");
    EXPECT_EQ(result(), -1);
    EXPECT_NEAR(t->Node(1)->Euler.x, 10.0f, 1e-4f);
    // A node edit on a missing id changes and reports nothing; a real node stays changed after the
    // shader error; the getters read it.
    std::snprintf(body, sizeof body,
                  "r = drawTreeSetWO(%d);\nvector v;\nv.x = 0;\nv.y = 45;\nv.z = 0;\nr = drawTreeSetEulers(77, v);\n"
                  "r2 = drawTreeAddEulers(2, v);\n",
                  w);
    EXPECT_EQ(run("int r;\nint r2;\n", body), "Shader not initialized.");
    EXPECT_EQ(runs.global("r").intValue, 0);
    EXPECT_NEAR(t->Node(2)->Euler.y, 45.0f, 1e-4f);
    std::snprintf(body, sizeof body, "r = drawTreeSetWO(%d);\nr = drawTreeGetEulers(2, v);\nr = drawTreeGetPositionPivotBone(0, p);\n", w);
    ASSERT_EQ(run("int r;\nvector v;\nvector p;\n", body), "");
    EXPECT_NEAR(runs.global("v").floatData[1], 45.0f, 1e-4f);
    // The root's chain has one entry: its pivot through DA_mat (the identity).
    EXPECT_NEAR(runs.global("p").floatData[1], 0.0f, 1e-4f);
    // Not a tree selection: nothing, no message.
    ASSERT_EQ(run("int r;\nvector v;\n", "r = drawAddedSet3DText();\nr = drawTreeInterpolateKeys(0, 0, 0);\nr = drawTreeGetRotationPivotBone(0, v);\n"
                              "r = drawTreeOwnerMatrix(\"x\");\n"),
              "");
    EXPECT_EQ(result(), 0);
}

TEST_F(BoneTreeScripts, PhysicalStepsAndTheirRefusals) {
    // One node: ω = move / momentum, v = gravity / velocity, written into the state key.
    CTree* one = Chain(1);
    const int a = world(one);
    ResetKey(one, 1);
    ResetKey(one, 2);
    char body[1024];
    std::snprintf(body, sizeof body,
                  "vector m;\nm.x = 0.2;\nm.y = 0;\nm.z = 0;\nvector g;\ng.x = 0;\ng.y = 1;\ng.z = 0;\n"
                  "r = calcPhysicFullBonesTree(%d, 1, 2, m, 0.1, 0, 2.0, 4.0, g);\n",
                  a);
    ASSERT_EQ(run("int r;\n", body), "");
    EXPECT_EQ(result(), 0);
    CNode* root = one->Root;
    EXPECT_NEAR(root->KeyEuler[2].x, 0.1f, 1e-5f);
    EXPECT_NEAR(root->KeyTranslation[2].y, 0.25f, 1e-5f);
    EXPECT_GT(std::fabs(root->KeyQuaternion[1].x), 0.0f);  // the pose key turned about x
    // Root mode: a NaN y becomes ymax.
    root->KeyTranslation[1].Init(0, NAN, 0);
    std::snprintf(body, sizeof body,
                  "vector m;\nvector g;\ng.y = 1;\nr = calcPhysicRootFullBonesTree(%d, 1, 2, m, m, 0.1, 0, 1.0, 1.0, g, -3.0);\n", a);
    ASSERT_EQ(run("int r;\n", body), "");
    EXPECT_EQ(root->KeyTranslation[1].y, -3.0f);
    // An inconsistent system (no mass for a pushed rotation): the step is dropped, keys kept.
    const CQuaternion before = root->KeyQuaternion[1];
    std::snprintf(body, sizeof body,
                  "vector m;\nm.x = 1;\nvector g;\nr = calcPhysicFullBonesTree(%d, 1, 2, m, 0.1, 0, 0.0, 1.0, g);\n", a);
    ASSERT_EQ(run("int r;\n", body), "");
    EXPECT_EQ(result(), -1);
    EXPECT_EQ(root->KeyQuaternion[1].x, before.x);
    // Key slots outside the table, more than 256 ids, sphere numbers outside 0 to 3: refused.
    std::snprintf(body, sizeof body, "vector m;\nr = calcPhysicBonesTree(%d, 1024, 2, m, 0.1);\n", a);
    ASSERT_EQ(run("int r;\n", body), "");
    EXPECT_EQ(result(), -1);
    const int big = world(Chain(300));
    std::snprintf(body, sizeof body, "vector m;\nr = calcPhysicBonesTree(%d, 1, 2, m, 0.1);\n", big);
    ASSERT_EQ(run("int r;\n", body), "");
    EXPECT_EQ(result(), -1);
    ASSERT_EQ(run("int r;\nint r2;\n", "r = setPhysicBonesTreeColliders(4, 0, 0, 0, 1);\nr2 = unsetPhysicBonesTreeColliders(-1);\n"), "");
    EXPECT_EQ(runs.global("r").intValue, -1);
    EXPECT_EQ(runs.global("r2").intValue, -1);
}

// 100,000 steps of a 10-node chain swinging through two colliders leave every key finite. The
// sanitizer builds, which look for faults of memory and not of the figures, take 20,000: the swing
// repeats every 628 steps and the step arguments every 21, so they run every path many times.
TEST_F(BoneTreeScripts, LongSwingThroughCollidersStaysFinite) {
    const int steps = KESTOMAR_SANITIZED ? 20000 : 100000;
    CTree* t = Chain(10);
    const int w = world(t);
    ResetKey(t, 1);
    ResetKey(t, 2);
    tagSpheresPhyBonesTree[0] = tagSpheresPhyBonesTree[1] = 1;
    const float spheres[2][4] = {{0.5f, -6.0f, 0.2f, 2.0f}, {-0.4f, -8.5f, -0.3f, 1.5f}};
    for (int k = 0; k < 2; k++)
        for (int j = 0; j < 4; j++) SpheresPhyBonesTree[k][j] = spheres[k][j];
    AttenuationBonesTrees = 0.98f;
    int refused = 0;
    for (int s = 0; s < steps; s++) {
        const float phase = s * 0.01f;
        refused += CalculatePhysicBonesTree(Scene, w, 1, 2, vmake(0.3f * std::sin(phase), 0, 0.2f * std::cos(phase)), 0.05f,
                                            s % 3, 1.0f, 1.0f, vmake(0, 0.1f, 0), s % 7 == 0, -2.0f) != 0;
    }
    EXPECT_EQ(refused, 0);
    for (int i = 0; i < 10; i++) {
        const CNode* n = t->Node(i);
        for (int k : {1, 2}) {
            const CQuaternion& q = n->KeyQuaternion[k];
            EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) << i;
            for (const CVector* v : {&n->KeyEuler[k], &n->KeyTranslation[k]})
                EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z)) << i;
        }
    }
}

TEST_F(BoneTreeScripts, PropsTakeTheSkinnedTree) {
    CTree* skeleton = Chain(5);
    const int skinned = world(skeleton);
    const int prop = world(Chain(1));
    const int two = world(Chain(2));
    CTree* own = Scene.WorldTrees[prop];
    char body[1024];
    // A node at or beyond the skinned tree's count is refused, nothing changed.
    std::snprintf(body, sizeof body, "r = createPropNodeBonesTree(%d, %d, 5);\n", prop, skinned);
    ASSERT_EQ(run("int r;\n", body), "");
    EXPECT_EQ(result(), -1);
    EXPECT_EQ(Scene.WorldTrees[prop], own);
    std::snprintf(body, sizeof body, "r = createPropNodeBonesTree(%d, %d, 3);\n", prop, skinned);
    ASSERT_EQ(run("int r;\n", body), "");
    EXPECT_EQ(result(), 0);
    EXPECT_EQ(Scene.WorldTrees[prop], skeleton);
    const CObject3D* p = Scene.WorldObjects[prop];
    for (int i = 0; i < p->nVertices; i++) {
        const CVertex& v = p->Vertices[i];
        EXPECT_EQ(v.Index[0], 3);
        EXPECT_EQ(v.Index[1], 3);
        EXPECT_EQ(v.Index[2], 0);
        EXPECT_EQ(v.Index[3], 0);
        EXPECT_EQ(v.Weights[0], 1.0f);
        EXPECT_EQ(v.Weights[1], 0.0f);
    }
    // A tree of more than one node is no prop: nothing changes.
    std::snprintf(body, sizeof body, "r = createPropFullBonesTree(%d, %d);\n", two, skinned);
    ASSERT_EQ(run("int r;\n", body), "");
    EXPECT_NE(Scene.WorldTrees[two], skeleton);
    std::snprintf(body, sizeof body, "r = createPropBonesTree(%d, 60);\n", prop);
    EXPECT_EQ(run("int r;\n", body), "Number of -World Objects- is overpassed.");
    Scene.WorldTrees[prop] = own;
}

// A placed binding holds the prop at the origin while the run lasts; a save meanwhile writes it
// where it stood when the run started, and the run's stop clears the mark.
TEST_F(BoneTreeScripts, PlacedPropIsSavedWhereItStood) {
    const int skinned = world(Chain(5));
    const int prop = world(Chain(1));
    CObject3D* p = Scene.WorldObjects[prop];
    p->Coo.Init(4, -2, 7);
    p->Rot.Init(0, 90, 0);
    Scene.StartTreePropsDuplicates();
    char body[1024];
    std::snprintf(body, sizeof body,
                  "c.x = 1.0;\nc.y = 2.0;\nc.z = 3.0;\nq.x = 0.0;\nq.y = 0.0;\nq.z = 0.0;\n"
                  "r = createPropPlacedNodeBonesTree(%d, %d, c, q, 2);\n",
                  prop, skinned);
    ASSERT_EQ(run("int r;\nvector c;\nvector q;\n", body), "");
    EXPECT_EQ(result(), 0);
    EXPECT_EQ(p->TreePropPlaced, 1);
    EXPECT_EQ(p->Coo.x, 0.0f);
    const std::string path = ::testing::TempDir() + "placed_prop_" + std::to_string(getpid()) + ".zor";
    ASSERT_TRUE(Scene.Save(path.c_str(), false, 0, false, 0));
    // The same record with the placement held now.
    const std::string held = ::testing::TempDir() + "held_prop_" + std::to_string(getpid()) + ".zor";
    p->TreePropPlaced = 0;
    ASSERT_TRUE(Scene.Save(held.c_str(), false, 0, false, 0));
    p->TreePropPlaced = 1;
    ZOR* read = new ZOR;
    ASSERT_TRUE(read->Load(path.c_str()));
    ASSERT_GT(read->NbWorldObjects, prop);
    EXPECT_EQ(read->WorldObjects[prop]->Coo.x, 4.0f);
    EXPECT_EQ(read->WorldObjects[prop]->Coo.z, 7.0f);
    EXPECT_EQ(read->WorldObjects[prop]->Rot.y, 90.0f);
    read->Clean();
    delete read;
    read = new ZOR;
    ASSERT_TRUE(read->Load(held.c_str()));
    EXPECT_EQ(read->WorldObjects[prop]->Coo.x, 0.0f);
    read->Clean();
    delete read;
    Scene.ResetTreePropsDuplicates();
    EXPECT_EQ(p->TreePropPlaced, 0);
    EXPECT_EQ(p->Coo.x, 4.0f);
    std::remove(path.c_str());
    std::remove(held.c_str());
}

TEST_F(BoneTreeScripts, MorphOfTheDrawSetsAddedObject) {
    CObject3D* o = PhysicsCube(1, false);
    o->nKeys = 2;
    for (int k = 0; k < 2; k++) {
        o->Keys[k] = new float[(size_t)o->nVertices * 6];
        for (int v = 0; v < o->nVertices; v++) {
            float* e = o->Keys[k] + (size_t)v * 6;
            e[0] = (float)v, e[1] = k * 10.0f, e[2] = 0;
            e[3] = 0, e[4] = k ? 2.0f : 0.0f, e[5] = k ? 0.0f : 3.0f;
        }
    }
    Scene.AddedObjects[0] = o;
    Scene.NbAddedObjects = 1;
    for (float t : {0.0f, 1.0f}) {
        char body[1024];
        std::snprintf(body, sizeof body, "r = drawAddedSetWO(0);\nr = drawAddedInterpolateKeys(0, 1, %g);\nr = drawAddedInterpolateKeys(0, 9, 0.5);\n", t);
        ASSERT_EQ(run("int r;\n", body), "");
        for (int v = 0; v < o->nVertices; v++) {
            EXPECT_EQ(o->Vertices[v].Stok.y, t * 10.0f) << v;
            EXPECT_NEAR(std::sqrt(vdot(o->Vertices[v].Norm, o->Vertices[v].Norm)), 1.0f, 1e-5f);
        }
    }
    for (int k = 0; k < 2; k++) delete[] o->Keys[k], o->Keys[k] = nullptr;
    o->nKeys = 0;
}

GTEST_TEST(DrawBuffers, TexelLookupWrapsAndProjectionsMeetOnTheNearPlane) {
    ZOR& z = Scene;
    InfoTexture& t = z.Textures[5];
    unsigned char px[16] = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255};
    const InfoTexture kept = t;
    t.used = 1;
    t.pixels = px;
    t.width = 4;
    t.height = 1;
    EXPECT_NEAR(GetColorTexture(z, 5, -0.25f, 0).r * 255, 40.0f, 1e-3f);
    EXPECT_NEAR(GetColorTexture(z, 5, 1.0f, 0).r * 255, 10.0f, 1e-3f);
    EXPECT_EQ(GetColorTexture(z, 6, 0.5f, 0.5f).a, 0.0f);
    EXPECT_EQ(GetColorTexture(z, 900, 0.5f, 0.5f).a, 0.0f);
    EXPECT_NEAR(GetColorTexture(z, 5, NAN, 0).r * 255, 10.0f, 1e-3f);
    t = kept;

    InitTranslate();
    ActualScene = &Scene;
    C3DAPIBASE& R = ScriptRenderDevice();
    const CMatrix view = R.View;
    const float nearKept = R.Near;
    R.View.Id();
    R.View.RotationDegre(10, 20, 0);
    R.View.Translation(1, 2, 3);
    R.Near = 0.5f;
    const CMatrix I = R.View.Inverse4x4();
    CVector D = I.row(2);
    D.Normalise();
    const CVector P = I.row(3);
    const CVector Q = vadd(P, vscale(D, 0.6f));
    const float d = -vdot(Q, D);
    for (float side : {5.0f, -5.0f}) {
        const CVector base = vadd(Q, vscale(D, side));
        const float s = side > 0 ? 1.0f : -1.0f;
        char body[1024];
        std::snprintf(body, sizeof body,
                      "vector b;\nb.x = %.9g;\nb.y = %.9g;\nb.z = %.9g;\nr = shadowMatrixProjection(b, m1);\n"
                      "r = planeMatrixProjection(b, %.9g, %.9g, %.9g, %.9g, m2);\n",
                      base.x, base.y, base.z, s * D.x, s * D.y, s * D.z, s * d);
        ScriptLoopRuns runs;
        ASSERT_EQ(runs.run("int r;\nmatrix m1;\nmatrix m2;\n", body), "");
        for (int i = 0; i < 16; i++)
            EXPECT_NEAR(runs.global("m1").floatData[i], runs.global("m2").floatData[i], 1e-3f) << side << " " << i;
    }
    R.View = view;
    R.Near = nearKept;
}
