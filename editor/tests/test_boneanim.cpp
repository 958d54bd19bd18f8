// The whole-animation commands of "Bones Edit" (range transforms, torsions, the skeleton's
// mirror, pose differences, the pose baked into the mesh, conversions), the virtual ground, the
// hair-like chains, the morph compilation and the procedural poses and sinusoids of "Bones and
// Props": the cases of each and properties over random chains.
#include "editor/tests/bonekeyscheck.h"

#include "editor/panels.h"

#include <cstdlib>

namespace {

using namespace bonekeyscheck;

CNode* Nd(int id) { return BonesTree()->Node(id); }

// A skin of one vertex per node at its pivot, so the world object's radius follows the tree.
CObject3D* skin() { return Scene.WorldObjects[Scene.CurrentWorldObject]; }

TEST_F(BoneKeys, RangeTransforms)
{
    CTree* t = MakeTree({-1, 0, 1}, {}, {vmake(0, 0, 0), vmake(0, -2, 0), vmake(0, -4, 0)});
    WorldWithTree(t);
    const float r = skin()->CalculateRadius();
    // Translation pair on a node other than the root: nothing moves.
    SELECTED_PIVOT = 1;
    Slots before = Snapshot(t);
    command_wotree(29441);
    EXPECT_TRUE(UnchangedOutside(before, t, 1, 0));
    // With the root, left Shift, Start 10, End 20 and K = 5: keys 10 to 20 move, the pose does not.
    SELECTED_PIVOT = 0;
    TabKeys[329] = 1;
    START_KEY_MINIPLAY = 10, END_KEY_MINIPLAY = 20, KEYFRAMER_KEYNUM = 5;
    command_wotree(29442);
    for (int k = 10; k <= 20; k++) EXPECT_NEAR(Nd(0)->KeyTranslation[k].y, 0.0025f * r, 1e-6f) << k;
    EXPECT_EQ(Nd(0)->Translation.y, 0);
    EXPECT_TRUE(UnchangedOutside(before, t, 10, 20, 0));
    EXPECT_EQ(ACT_SPACE, 1);
    // Start above End: no key and not the pose.
    START_KEY_MINIPLAY = 30, END_KEY_MINIPLAY = 20, KEYFRAMER_KEYNUM = 25;
    before = Snapshot(t);
    command_wotree(29697);
    EXPECT_TRUE(UnchangedOutside(before, t, 1, 0));
    EXPECT_EQ(Nd(0)->Translation.x, 0);
    TabKeys[329] = 0;
    // Without Shift: the following keys and the pose; Space gives 0.05 r.
    KEYFRAMER_KEYNUM = 1000;
    TabKeys[32] = 1;
    command_wotree(29699);
    EXPECT_NEAR(Nd(0)->KeyTranslation[1023].z, -0.05f * r, 1e-6f);
    EXPECT_EQ(Nd(0)->KeyTranslation[999].z, 0);
    EXPECT_NEAR(Nd(0)->Translation.z, -0.05f * r, 1e-6f);
    // Rotation "X+" with left Option and Space held turns by 8 degrees.
    TabKeys[335] = 1;
    SELECTED_PIVOT = 2;
    command_wotree(45057);
    EXPECT_EQ(Nd(2)->Euler.x, 8);
    EXPECT_EQ(Nd(2)->KeyEuler[1000].x, 8);
    TabKeys[335] = TabKeys[32] = 0;
    // Scaling "X-" without modifiers: the x of each translation by 1 / 1.5.
    for (int k = 0; k < NODE_KEYS; k++) Nd(2)->KeyTranslation[k] = vmake(3, 3, 3);
    Nd(2)->Translation = vmake(3, 3, 3);
    command_wotree(31489);
    EXPECT_NEAR(Nd(2)->KeyTranslation[1023].x, 2, 1e-6f);
    EXPECT_EQ(Nd(2)->KeyTranslation[1023].y, 3);
    EXPECT_EQ(Nd(2)->KeyTranslation[999].x, 3);
    EXPECT_NEAR(Nd(2)->Translation.x, 2, 1e-6f);
    // Torsion in the current pose: the node turns +10, its parent -10; keys untouched.
    before = Snapshot(t);
    SELECTED_PIVOT = 2;
    command_wotree(40706);
    CVector axis;
    float angle;
    Nd(2)->Quaternion.GetAxisAngle(&axis, &angle);
    EXPECT_NEAR(angle, 10 * 3.14159265f / 180, 1e-4f);
    Nd(1)->Quaternion.GetAxisAngle(&axis, &angle);
    EXPECT_NEAR(angle, 10 * 3.14159265f / 180, 1e-4f);
    EXPECT_EQ(Nd(0)->Quaternion.w, 1);
    EXPECT_TRUE(UnchangedOutside(before, t, 1, 0));
    // Torsion over the following keys: keys from K of the node and its neighbours.
    KEYFRAMER_KEYNUM = 1020;
    command_wotree(41473);
    EXPECT_NE(Nd(1)->KeyQuaternion[1020].w, 1);
    EXPECT_NE(Nd(2)->KeyQuaternion[1023].w, 1);
    EXPECT_TRUE(UnchangedOutside(before, t, 1, 0, 0, true));
    EXPECT_TRUE(UnchangedOutside(before, t, 1020, 1023, 1, true));
    EXPECT_TRUE(UnchangedOutside(before, t, 1020, 1023, 2, true));
}

TEST_F(BoneKeys, LoneNodeTorsion)
{
    WorldWithTree(MakeTree({-1}));
    SELECTED_PIVOT = 0;
    command_wotree(40707);
    CVector axis;
    float angle;
    Nd(0)->Quaternion.GetAxisAngle(&axis, &angle);
    EXPECT_NEAR(angle, 10 * 3.14159265f / 180, 1e-4f);
}

TEST_F(BoneKeys, SkeletonMirror)
{
    std::mt19937 rng(3);
    // By names: L_hand with one child is not exchanged.
    CTree* t = MakeTree({-1, 0, 0, 1, 2, 3},
                        {"basin", "L_shoulder", "R_shoulder", "L_hand", "R_hand", "finger"});
    RandomKeys(t, rng);
    WorldWithTree(t);
    const Slots before = Snapshot(t);
    TabKeys[329] = 1;
    command_wotree(123137);
    TabKeys[329] = 0;
    EXPECT_TRUE(Same(Nd(1)->KeyTranslation[40], before.t[At(2, 40)]));
    EXPECT_TRUE(Same(Nd(2)->KeyTranslation[40], before.t[At(1, 40)]));
    EXPECT_TRUE(Same(Nd(3)->KeyTranslation[40], before.t[At(3, 40)]));
    for (int k = 0; k < NODE_KEYS; k++) ASSERT_TRUE(Same(Nd(0)->KeyEuler[k], vmake(0, 0, 0)));  // folded first
    // By position, whatever the axis: the pair across x = 0 exchanged with (1, -1, 1).
    ClearBones();
    CTree* p = MakeTree({-1, 0, 0}, {}, {vmake(0, 0, 0), vmake(1, -1, 0), vmake(-1, -1, 0)});
    RandomKeys(p, rng);
    WorldWithTree(p);
    const Slots pb = Snapshot(p);
    command_wotree(123138);
    EXPECT_TRUE(Same(Nd(1)->KeyTranslation[7], pb.t[At(2, 7)]));
    EXPECT_TRUE(Same(Nd(2)->KeyTranslation[7], pb.t[At(1, 7)]));
    // Twice gives the keys back.
    command_wotree(123138);
    Slots folded = pb;
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < NODE_KEYS; k++) folded.q[At(i, k)] = BonesRotation(pb.q[At(i, k)], pb.e[At(i, k)]), folded.e[At(i, k)] = vmake(0, 0, 0);
    const Slots now = Snapshot(p);
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < NODE_KEYS; k += 97)
            EXPECT_NEAR(std::fabs(folded.q[At(i, k)].Dot(now.q[At(i, k)])), 1, 1e-5f);
    // Without a tree: the message.
    DeleteSceneTree(Scene.WorldTrees[0]);
    command_wotree(123139);
    EXPECT_EQ(messages().back(), "You must select a *Tree* to render the transformation pose.");
}

TEST_F(BoneKeys, PoseDifferencesAndConversions)
{
    std::mt19937 rng(5);
    CTree* t = MakeTree({-1, 0, 1});
    RandomKeys(t, rng);
    WorldWithTree(t);
    SELECTED_PIVOT = 1;
    KEYFRAMER_KEYNUM = 900;
    command_wotree(7169);  // the pose equals key K
    Slots before = Snapshot(t);
    command_wotree(40193);
    for (int k = 900; k < NODE_KEYS; k++) {
        EXPECT_NEAR(std::fabs(BonesRotation(before.q[At(1, k)], before.e[At(1, k)]).Dot(Nd(1)->KeyQuaternion[k])), 1, 1e-4f) << k;
        EXPECT_TRUE(Same(Nd(1)->KeyEuler[k], vmake(0, 0, 0)));
    }
    EXPECT_TRUE(UnchangedOutside(before, t, 900, 1023, 1));
    // "Differences Start-End" with Start equal to End writes nothing.
    START_KEY_MINIPLAY = END_KEY_MINIPLAY = 100;
    before = Snapshot(t);
    command_wotree(40194);
    EXPECT_TRUE(UnchangedOutside(before, t, 1, 0));
    // Conversions keep every key's rotation.
    command_wotree(37633);
    EXPECT_EQ(messages().back(), "Bones are reseted to Eulers only animation.");
    EXPECT_EQ(Nd(2)->KeyQuaternion[3].w, 1);
    command_wotree(37634);
    EXPECT_EQ(messages().back(), "Bones are reseted to Quaternions only animation.");
    EXPECT_NEAR(std::fabs(BonesRotation(before.q[At(2, 3)], before.e[At(2, 3)]).Dot(Nd(2)->KeyQuaternion[3])), 1, 1e-4f);
}

TEST_F(BoneKeys, FixThePose)
{
    CTree* t = MakeTree({-1, 0}, {}, {vmake(0, 0, 0), vmake(0, -1, 0)});
    WorldWithTree(t);
    CObject3D* o = skin();
    o->Vertices[1].Index[1] = 0;
    o->Vertices[1].Weights[0] = 0.25f, o->Vertices[1].Weights[1] = 0.75f;
    Nd(1)->Euler = vmake(0, 0, 90);
    CMatrix I;
    I.Id();
    t->CalcMatrix(I, t->Root);
    const CVector expected = vadd(vscale(vmulPoint(o->Vertices[1].Stok, t->Palette[1]), 0.25f),
                                  vscale(vmulPoint(o->Vertices[1].Stok, t->Palette[0]), 0.75f));
    command_wotree(20737);
    EXPECT_LT(vsub(o->Vertices[1].Stok, expected).Norme(), 1e-5f);
    EXPECT_EQ(o->Modified, 1);
    DeleteSceneTree(Scene.WorldTrees[0]);
    command_wotree(20737);
    EXPECT_EQ(messages().back(), "You must select a *Tree* to render the animation pose.");
}

// The virtual ground: faces of a floor object picked, then the chain bent down onto it.
TEST_F(BoneKeys, VirtualGround)
{
    std::mt19937 rng(126);
    // Outside face mode nothing changes, not even the previous ground.
    WorldWithTree(Chain(2));
    CObject3D* before = virtualground;
    command_wotree(29185);
    EXPECT_EQ(virtualground, before);
    // A floor of two faces at y = 3 on a second world object.
    for (int round = 0; round < 8; round++) {
        SCOPED_TRACE(round);
        ClearBones();
        // A chain 1 .. n - 1 under a root that also holds a leaf (node n), so that every node of
        // the chain above the tip turns.
        const int n = 4 + (int)(rng() % 6);
        std::vector<CVector> pivots;
        std::vector<int> parents;
        for (int i = 0; i < n; i++) {
            parents.push_back(i - 1);
            pivots.push_back(vmake((float)i * 0.5f, -(float)i * 0.1f, 0.1f * (float)(rng() % 3)));
        }
        parents.push_back(0);
        pivots.push_back(vmake(-0.5f, 0, 0));
        WorldWithTree(MakeTree(parents, {}, pivots));
        CObject3D* floor = new CObject3D;
        floor->Init(4, 2);
        std::memset(static_cast<void*>(floor->Vertices), 0, sizeof(CVertex) * 4);
        std::memset(static_cast<void*>(floor->Faces), 0, sizeof(CFace) * 2);
        const float g = 0.2f + 0.1f * (float)(rng() % 5);
        floor->Vertices[0].Stok = vmake(-20, g, -20), floor->Vertices[1].Stok = vmake(20, g, -20);
        floor->Vertices[2].Stok = vmake(20, g, 20), floor->Vertices[3].Stok = vmake(-20, g, 20);
        floor->Faces[0].Init(0, 1, 2), floor->Faces[1].Init(0, 2, 3);
        floor->Faces[0].tag2 = floor->Faces[1].tag2 = 1;
        floor->SetFaces();
        floor->Coo = floor->Rot = vmake(0, 0, 0);
        Scene.WorldObjects[1] = floor;
        Scene.NbWorldObjects = 2;
        Scene.CurrentWorldObject = 1;
        Scene.FaceSelectionMode = 1;
        command_wotree(29185);
        ASSERT_TRUE(virtualground);
        EXPECT_NEAR(y_virtual_ground, g, 1e-6f);
        Scene.CurrentWorldObject = 0;
        Scene.FaceSelectionMode = 0;
        // The root: nothing; the tip: within one step of the ground.
        SELECTED_PIVOT = 0;
        const Slots keys = Snapshot(BonesTree());
        command_wotree(29186);
        const float s = skin()->CalculateRadius() * 0.01f / 2.0f;
        SELECTED_PIVOT = n - 1;
        command_wotree(29186);
        EXPECT_NEAR(y_virtual_ground, g, 1e-5f);
        const float d = y_virtual_ground - node_virtual_ground.y;
        EXPECT_GE(d, -s);
        EXPECT_LT(d, s) << "ground " << g << " step " << s;
        EXPECT_TRUE(UnchangedOutside(keys, BonesTree(), 1, 0));
        // Pressed again below or at the ground: nothing moves.
        const CQuaternion q = Nd(1)->Quaternion;
        Nd(n - 1)->Translation = vmake(0, 5, 0);
        command_wotree(29186);
        EXPECT_TRUE(Same(Nd(1)->Quaternion, q));
        // "Fit": the lowest bound vertex on the ground.
        Nd(n - 1)->Translation = vmake(0, 0, 0);
        command_wotree(29187);
        BonesTree()->MatrixPalette();
        const CVector p = vmulPoint(skin()->Vertices[n - 1].Stok, BonesTree()->Palette[n - 1]);
        EXPECT_NEAR(p.y, g, 1e-4f);
        Scene.WorldObjects[1] = nullptr;
        Scene.NbWorldObjects = 1;
        DeleteSceneMesh(floor);
    }
    // "Fit" without a ground object uses the height left by the last one.
    DeleteSceneMesh(virtualground);
    y_virtual_ground = 7;
    SELECTED_PIVOT = 1;
    command_wotree(29187);
    BonesTree()->MatrixPalette();
    EXPECT_NEAR(vmulPoint(skin()->Vertices[1].Stok, BonesTree()->Palette[1]).y, 7, 1e-4f);
}

TEST_F(BoneKeys, HairLikeChains)
{
    // A root, a base (1) and a chain of 129 nodes below it: the swing stops after 128.
    std::vector<int> parents{-1, 0};
    for (int i = 2; i < 131; i++) parents.push_back(i - 1);
    std::vector<CVector> pivots;
    for (int i = 0; i < 131; i++) pivots.push_back(vmake(0, 0.1f * (float)i, 0));
    CTree* t = MakeTree(parents, {}, pivots);
    WorldWithTree(t);
    // The root selected: nothing; Start equal to End: the message.
    SELECTED_PIVOT = 0;
    START_KEY_MINIPLAY = 0, END_KEY_MINIPLAY = 10;
    Slots before = Snapshot(t);
    command_wotree(30720);
    EXPECT_TRUE(UnchangedOutside(before, t, 1, 0));
    SELECTED_PIVOT = 1;
    END_KEY_MINIPLAY = 0;
    command_wotree(30720);
    EXPECT_EQ(messages().back(), "There is nothing to do with your selection.");
    // A still base over the range: every chain node keeps the identity.
    START_KEY_MINIPLAY = 5, END_KEY_MINIPLAY = 9;
    command_wotree(30720);
    for (int i = 1; i < 131; i++)
        for (int k = 5; k < 9; k++) ASSERT_NEAR(Nd(i)->KeyQuaternion[k].w, 1, 1e-6f) << i << " " << k;
    // The root moving along x: the chain bends, its 129th node (id 129) and beyond keep their keys.
    for (int k = 0; k < NODE_KEYS; k++) Nd(0)->KeyTranslation[k] = vmake(0.3f * (float)(k % 4), 0, 0);
    before = Snapshot(t);
    command_wotree(30720);
    bool bent = false;
    for (int k = 5; k < 9; k++) bent = bent || std::fabs(Nd(1)->KeyQuaternion[k].w - 1) > 1e-4f;
    EXPECT_TRUE(bent);
    const Slots after = Snapshot(t);
    for (int i = 0; i < 131; i++)
        EXPECT_TRUE(UnchangedOutside(before, after, i >= 1 && i <= 128 ? 5 : 1, i >= 1 && i <= 128 ? 8 : 0, i, true)) << i;
    for (int i = 1; i <= 128; i++)
        for (int k = 5; k < 9; k++) {
            ASSERT_TRUE(Same(Nd(i)->KeyTranslation[k], before.t[At(i, k)]));
            ASSERT_NEAR(Nd(i)->KeyQuaternion[k].Norme(), 1, 1e-4f);
        }
    // A chain of one node (the tip) turns only that node.
    SELECTED_PIVOT = 130;
    before = Snapshot(t);
    command_wotree(30720);
    EXPECT_TRUE(UnchangedOutside(before, t, 5, 8, 130));
}

TEST_F(BoneKeys, MorphCompilation)
{
    // Node 1 turns 90 degrees about z at key k (k >= 1); vertex 0 on node 0, vertex 1 shared 0.25
    // / 0.75 between nodes 1 and 0, whatever its third and fourth weights.
    auto scene = [](float y) {
        ClearBones();
        CTree* t = MakeTree({-1, 0}, {}, {vmake(0, 0, 0), vmake(1, 0, 0)});
        for (int k = 1; k < NODE_KEYS; k++) t->Node(1)->KeyEuler[k] = vmake(0, 0, 90);
        const int n = WorldWithTree(t);
        CObject3D* o = Scene.WorldObjects[n];
        o->Vertices[0].Stok = vmake(0, y, 0);
        o->Vertices[1].Stok = vmake(2, y, 0);
        o->Vertices[1].Index[1] = 0;
        o->Vertices[1].Weights[0] = 0.25f, o->Vertices[1].Weights[1] = 0.75f;
        o->Vertices[1].Weights[2] = 0.5f, o->Vertices[1].Weights[3] = 0.5f, o->Vertices[1].Index[2] = 1;
        o->Coo = vmake(5, 1, 2);
        return o->CalculateRadius();
    };
    // Two world objects: the message, both kept.
    scene(0);
    Scene.WorldObjects[1] = new CObject3D;
    Scene.NbWorldObjects = 2;
    command_wotree(8706);
    EXPECT_EQ(messages().back(), "Generating poses must be single.");
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    // K = 11: Morph0 .. Morph11, no trees, placed k r along x.
    const float r = scene(0);
    KEYFRAMER_KEYNUM = 11;
    CTree* t = BonesTree();
    std::vector<std::vector<CVector>> expected;
    for (int k = 0; k <= 11; k++) {
        t->ReadKey(k);
        t->MatrixPalette();
        const CVector p = vmake(2, 0, 0);
        expected.push_back({vmulPoint(vmake(0, 0, 0), t->Palette[0]),
                            vadd(vscale(vmulPoint(p, t->Palette[1]), 0.25f), vscale(vmulPoint(p, t->Palette[0]), 0.75f))});
    }
    command_wotree(8706);
    ASSERT_EQ(Scene.NbWorldObjects, 12);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    for (int k = 0; k <= 11; k++) {
        CObject3D* m = Scene.WorldObjects[k];
        char name[16];
        std::snprintf(name, sizeof name, "Morph%d", k);
        EXPECT_STREQ(m->Name, name);
        EXPECT_FALSE(Scene.WorldTrees[k]);
        EXPECT_NEAR(m->Coo.x, 5 + (float)k * r, 1e-4f);
        EXPECT_EQ(m->Coo.y, 1);
        for (int v = 0; v < 2; v++) EXPECT_LT(vsub(m->Vertices[v].Stok, expected[(size_t)k][(size_t)v]).Norme(), 1e-4f) << k;
    }
    // "Compile Morphing Ground": a largest y of 3.5 shifted by -3.5; below -100000 by +100000.
    for (float y : {3.5f, -200000.0f}) {
        scene(y);
        KEYFRAMER_KEYNUM = 0;
        command_wotree(8705);
        ASSERT_EQ(Scene.NbWorldObjects, 1);
        EXPECT_NEAR(Scene.WorldObjects[0]->Vertices[0].Stok.y, y == 3.5f ? 0 : -100000, 1e-2f);
    }
}

TEST_F(BoneKeys, ProceduralPoses)
{
    CTree* t = Chain(4);
    WorldWithTree(t);
    // The cycles hand over to the walk dialog with their kind.
    struct Cycle {
        unsigned code;
        int kind;
    } cycles[] = {{19969, 0}, {19970, 3}, {19971, 4}, {20225, 1}, {20226, 2}};
    for (const Cycle& c : cycles) {
        command_act = -1;
        EXPECT_TRUE(PressPanelItem("Bones and Props", c.code));
        EXPECT_EQ(quadriped, c.kind);
        EXPECT_EQ(command_act, 49);
    }
    // Random poses: from node 0 every node, from the highest id that node only.
    for (int from : {0, 3}) {
        for (int i = 0; i < 4; i++) Nd(i)->Euler = vmake(1000, 1000, 1000);
        SELECTED_PIVOT = from;
        command_wotree_misc(35331);
        for (int i = 0; i < 4; i++) {
            const CVector e = Nd(i)->Euler;
            if (i < from) {
                EXPECT_EQ(e.x, 1000);
            } else {
                EXPECT_TRUE(e.x >= -50 && e.x <= 49 && e.z >= -50 && e.z <= 49) << i;
            }
        }
    }
    // Sinusoids: (code, Frms, key, x10) against the keys written and their values.
    SELECTED_PIVOT = 0;
    BonesPropsValues[BONES_PROPS_FRMS] = 0;
    Slots before = Snapshot(t);
    command_wotree_misc(26114);
    EXPECT_TRUE(UnchangedOutside(before, t, 1, 0));
    EXPECT_TRUE(messages().empty());
    BonesPropsValues[BONES_PROPS_FRMS] = 24;
    KEYFRAMER_KEYNUM = 10;
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < NODE_KEYS; k++) Nd(i)->KeyEuler[k] = vmake(7, 7, 7);
    before = Snapshot(t);
    command_wotree_misc(26114);
    for (int k = 10; k <= 33; k++)
        for (int j = 0; j < 4; j++) {
            const float v = 90 * std::sin(2 * 3.14159274f * (float)(k - 10) / 24) * (float)(j + 1) / 4;
            EXPECT_NEAR(Nd(j)->KeyEuler[k].y, v, 1e-3f);
            EXPECT_EQ(Nd(j)->KeyEuler[k].x, 7);
        }
    EXPECT_EQ(Nd(0)->KeyEuler[10].y, 0);
    EXPECT_TRUE(UnchangedOutside(before, t, 10, 33));
    // Delay: the base writes 0 at every frame; Second: the first frame 0 for every node.
    command_wotree_misc(26883);
    for (int k = 10; k < 10 + 4 * 24; k++) EXPECT_EQ(Nd(0)->KeyEuler[k].z, 0);
    command_wotree_misc(27137);
    for (int j = 0; j < 4; j++) EXPECT_EQ(Nd(j)->KeyEuler[10].x, 0);
    // Wing on a chain of one node: the whole share (h taken as 1), no division by zero.
    SELECTED_PIVOT = 3;
    command_wotree_misc(26369);
    EXPECT_NEAR(Nd(3)->KeyEuler[16].x, 90, 1e-3f);  // sin(pi / 2) x (1 - 0) / 1
    // Sin Translate with "x10" at -100: within [-10, 10], the selected node only.
    BonesPropsValues[BONES_PROPS_X10] = -100;
    before = Snapshot(t);
    command_wotree_misc(27649);
    for (int k = 10; k < 34; k++) EXPECT_LE(std::fabs(Nd(3)->KeyTranslation[k].x), 10.0f + 1e-4f);
    EXPECT_NEAR(Nd(3)->KeyTranslation[16].x, -10, 1e-4f);
    EXPECT_TRUE(UnchangedOutside(before, t, 10, 33, 3));
    // A missing node: the message.
    SELECTED_PIVOT = 9;
    command_wotree_misc(26113);
    EXPECT_EQ(messages().back(), "You must select a base pivot.");
    // Near the last key nothing is written past 1023.
    SELECTED_PIVOT = 0;
    KEYFRAMER_KEYNUM = 1020;
    before = Snapshot(t);
    command_wotree_misc(26881);
    EXPECT_TRUE(UnchangedOutside(before, t, 1020, 1023));
}

}  // namespace
