// The key commands of "Bones Edit" (key poses, the timeline's interpolation, insertion,
// deletion and repeats, the miniplay range), the node walks of both bone panels with the weight
// selections, and the ground alignment: the cases of each command and properties over random
// trees with random keys.
#include "editor/tests/bonekeyscheck.h"

#include <cstdlib>
#include <functional>

namespace {

using namespace bonekeyscheck;

CNode* N(int id) { return BonesTree()->Node(id); }

// Keys of node i at slot k as one comparable value (translation x).
float tx(int i, int k) { return N(i)->KeyTranslation[k].x; }

// Slot k of every node given a recognisable translation (k, i, 0) and Euler angles (k, 0, 0).
void numberKeys(CTree* t)
{
    for (int i = 0; i < t->NbNodes(); i++)
        for (int k = 0; k < NODE_KEYS; k++) {
            t->Node(i)->KeyTranslation[k] = vmake((float)k, (float)i, 0);
            t->Node(i)->KeyEuler[k] = vmake((float)k, 0, 0);
            t->Node(i)->KeyScale[k] = vmake(1000.0f + (float)k, 1, 1);
        }
}

TEST_F(BoneKeys, KeyPoses)
{
    std::mt19937 rng(7);
    CTree* t = MakeTree({-1, 0, 1, 1}, {"basin", "L_elbow", "R_knee", "hand"});
    RandomKeys(t, rng);
    WorldWithTree(t);
    // "All" then "Get" at any key gives the same pose back.
    const CVector e = N(2)->Euler;
    const CQuaternion q = N(2)->Quaternion;
    command_wotree(7171);
    for (int k : {0, 511, 1023}) {
        N(2)->Euler = vmake(0, 0, 0);
        KEYFRAMER_KEYNUM = k;
        command_wotree(7169);
        EXPECT_TRUE(Same(N(2)->Euler, e) && Same(N(2)->Quaternion, q)) << k;
    }
    // "Reset Key" clears the pose only: "Get" brings it back.
    command_wotree(7425);
    EXPECT_EQ(N(2)->Euler.x, 0);
    EXPECT_EQ(N(2)->Quaternion.w, 1);
    command_wotree(7169);
    EXPECT_TRUE(Same(N(2)->Euler, e));
    // "Add Translate" at K = 1023 changes nothing.
    SELECTED_PIVOT = 1;
    KEYFRAMER_KEYNUM = 1023;
    Slots before = Snapshot(t);
    command_wotree(28674);
    EXPECT_TRUE(UnchangedOutside(before, t, 1, 0));
    // "Adapt Node" with the pose equal to key K: rotations kept, Euler angles folded in.
    RandomKeys(t, rng);
    KEYFRAMER_KEYNUM = 1000;
    command_wotree(7169);
    before = Snapshot(t);
    command_wotree(7682);
    for (int k = 1000; k < NODE_KEYS; k++) {
        const CQuaternion was = BonesRotation(before.q[At(1, k)], before.e[At(1, k)]);
        const CQuaternion now = N(1)->KeyQuaternion[k];
        EXPECT_NEAR(std::fabs(was.Dot(now)), 1, 1e-5f) << k;
        EXPECT_EQ(N(1)->KeyEuler[k].x, 0);
    }
    EXPECT_TRUE(UnchangedOutside(before, t, 1000, 1023, 1));
    // "Reset Eulers" with "Frms" 24 at K = 1010 clears keys 1010 to 1023 only.
    KEYFRAMER_KEYNUM = 1010;
    before = Snapshot(t);
    command_wotree(28161);
    for (int k = 1010; k < NODE_KEYS; k++) EXPECT_TRUE(Same(N(1)->KeyEuler[k], vmake(0, 0, 0)));
    EXPECT_FALSE(Same(N(1)->KeyEuler[999], vmake(0, 0, 0)));
    EXPECT_TRUE(UnchangedOutside(before, t, 1010, 1023, 1));
    // Without the selected node in the tree the message.
    SELECTED_PIVOT = 9;
    command_wotree(28162);
    EXPECT_EQ(messages().back(), "You must select a base pivot.");
    // "Node Torsion Correction": "L_elbow" (22, 45, -45), "R_knee" (22, -45, 45), "basin" nothing.
    struct Torsion {
        int id;
        CVector add;
    } torsions[] = {{1, vmake(22, 45, -45)}, {2, vmake(22, -45, 45)}, {0, vmake(0, 0, 0)}};
    for (const Torsion& c : torsions) {
        SELECTED_PIVOT = c.id;
        N(c.id)->Euler = vmake(1, 2, 3);
        command_wotree(45568);
        EXPECT_TRUE(Same(N(c.id)->Euler, vadd(vmake(1, 2, 3), c.add))) << c.id;
    }
    // "Random": three values a node, x y z, nodes in id order.
    std::srand(99);
    std::vector<float> drawn;
    for (int i = 0; i < 12; i++) drawn.push_back((float)(std::rand() % 360));
    std::srand(99);
    command_wotree(46848);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(N(i)->Euler.x, drawn[(size_t)i * 3]);
        EXPECT_EQ(N(i)->Euler.z, drawn[(size_t)i * 3 + 2]);
        EXPECT_EQ(N(i)->Quaternion.w, 1);
    }
    // "Reset All": every key the rest key.
    command_wotree(7427);
    EXPECT_TRUE(Same(N(3)->KeyScale[77], vmake(1, 1, 1)));
    EXPECT_TRUE(Same(N(3)->KeyTranslation[1023], vmake(0, 0, 0)));
}

// The following-key commands of the selected node, each against the keys it may write.
TEST_F(BoneKeys, FollowingKeys)
{
    std::mt19937 rng(11);
    CTree* t = MakeTree({-1, 0, 1});
    WorldWithTree(t);
    struct Case {
        unsigned code;
        int key;
        bool lctrl;
        // The expectation on node 1 at following key k (before: its slots before the press; p its pose).
        std::function<bool(int k, const Slots& before, const CNode& p)> check;
        int first, last;  // the keys of node 1 that may change (first > last: none)
    };
    auto vec = [](const CVector& a, const CVector& b) { return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f; };
    const Case cases[] = {
        {7681, 500, false, [&](int k, const Slots&, const CNode& p) { return Same(N(1)->KeyQuaternion[k], p.Quaternion) && Same(N(1)->KeyTranslation[k], p.Translation); }, 500, 1023},
        {12544, 500, false, [&](int k, const Slots& b, const CNode& p) { return Same(N(1)->KeyEuler[k], p.Euler) && Same(N(1)->KeyTranslation[k], b.t[At(1, k)]); }, 500, 1023},
        {39682, 3, false, [&](int k, const Slots&, const CNode& p) { return Same(N(1)->KeyTranslation[k], vmake(0, p.Translation.y, 0)); }, 3, 1023},
        {39939, 3, false, [&](int k, const Slots& b, const CNode& p) { return N(1)->KeyTranslation[k].z == p.Translation.z && N(1)->KeyTranslation[k].x == b.t[At(1, k)].x; }, 3, 1023},
        {28673, 900, false, [&](int k, const Slots& b, const CNode& p) { return vec(N(1)->KeyTranslation[k], vsub(b.t[At(1, k)], p.Translation)) && Same(N(1)->Translation, vmake(0, 0, 0)); }, 900, 1023},
        {28674, 900, false, [&](int k, const Slots& b, const CNode& p) { return k == 900 || vec(N(1)->KeyTranslation[k], vadd(b.t[At(1, k)], p.Translation)); }, 901, 1023},
        {28675, 900, true, [&](int k, const Slots&, const CNode&) { return k == 900 || Same(N(1)->KeyTranslation[k], vmake(0, 0, 0)); }, 901, 1023},
        {28675, 900, false, [&](int, const Slots&, const CNode&) { return Same(N(1)->Translation, vmake(0, 0, 0)); }, 1, 0},
        {43520, 1020, false, [&](int k, const Slots&, const CNode&) { return Same(N(1)->KeyScale[k], vmake(1, 1, 1)) && N(1)->KeyQuaternion[k].w == 1; }, 1020, 1023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " at " << c.key);
        RandomKeys(t, rng);
        SELECTED_PIVOT = 1;
        KEYFRAMER_KEYNUM = c.key;
        TabKeys[332] = c.lctrl;
        const CNode pose = *N(1);
        const Slots before = Snapshot(t);
        command_wotree(c.code);
        for (int k = std::max(c.key, 0); k < NODE_KEYS; k++)
            if (k >= c.first && k <= c.last) {
                EXPECT_TRUE(c.check(k, before, pose)) << k;
            }
        EXPECT_TRUE(UnchangedOutside(before, t, c.first, c.last, 1));
    }
    TabKeys[332] = 0;
    // "Adapt Ground": the current translation off every following key, then key K read.
    RandomKeys(t, rng);
    KEYFRAMER_KEYNUM = 1000;
    const CVector d = N(1)->Translation;
    const Slots before = Snapshot(t);
    command_wotree(7683);
    EXPECT_TRUE(vec(N(1)->Translation, vsub(before.t[At(1, 1000)], d)));
    EXPECT_TRUE(UnchangedOutside(before, t, 1000, 1023, 1));
}

// "Copy Recurs Node" on a chain of 20 keeps 16; "Paste Recurs" onto a chain of 3 changes 3;
// "Paste All" writes the following keys only.
TEST_F(BoneKeys, CopyAndPasteChains)
{
    std::vector<int> parents{-1};
    for (int i = 1; i < 20; i++) parents.push_back(i - 1);
    for (int i = 0; i < 3; i++) parents.push_back(i ? 19 + i : 0);
    CTree* t = MakeTree(parents);
    WorldWithTree(t);
    for (int i = 0; i < 23; i++) N(i)->Euler = vmake((float)i, 0, 0);
    SELECTED_PIVOT = 0;
    command_wotree(7937);
    EXPECT_EQ(nListSave, 16);
    EXPECT_EQ(ListSaveEulers[15].x, 15);
    SELECTED_PIVOT = 20;
    command_wotree(7938);
    for (int i = 0; i < 3; i++) EXPECT_EQ(N(20 + i)->Euler.x, (float)i);
    KEYFRAMER_KEYNUM = 1022;
    const Slots before = Snapshot(t);
    command_wotree(7939);
    EXPECT_EQ(N(22)->KeyEuler[1023].x, 2);
    for (int i = 0; i < 23; i++) EXPECT_TRUE(UnchangedOutside(before, t, i >= 20 ? 1022 : 1, i >= 20 ? 1023 : 0, i, true));
}

TEST_F(BoneKeys, Timeline)
{
    CTree* t = MakeTree({-1, 0, 1});
    WorldWithTree(t);
    // Interpolation at K = 5 between equal keys 4 and 6 gives that pose; key 5 untouched.
    numberKeys(t);
    N(1)->KeyTranslation[6] = N(1)->KeyTranslation[4];
    N(1)->KeyEuler[6] = N(1)->KeyEuler[4];
    KEYFRAMER_KEYNUM = 5;
    Slots before = Snapshot(t);
    command_wotree(10496);
    EXPECT_TRUE(Same(N(1)->Translation, N(1)->KeyTranslation[4]));
    EXPECT_EQ(N(2)->Translation.x, 5);  // halfway between 4 and 6
    EXPECT_TRUE(UnchangedOutside(before, t, 1, 0));
    // Insertion at 0: the track one slot later, key 0 doubled, scales in place.
    numberKeys(t);
    KEYFRAMER_KEYNUM = 0;
    command_wotree(10752);
    EXPECT_EQ(tx(1, 0), 0);
    EXPECT_EQ(tx(1, 1), 0);
    EXPECT_EQ(tx(1, 1023), 1022);
    EXPECT_EQ(N(1)->KeyScale[1023].x, 2023);
    // Insertion at 10: slots 10 and 11 the old 10, the pose between old 9 and 10.
    numberKeys(t);
    KEYFRAMER_KEYNUM = 10;
    command_wotree(10752);
    EXPECT_EQ(tx(2, 10), 10);
    EXPECT_EQ(tx(2, 11), 10);
    EXPECT_EQ(tx(2, 12), 11);
    EXPECT_FLOAT_EQ(N(2)->Translation.x, 9.5f);
    // Deletion at 1023 nothing; at 0 every key one down, 1022 and 1023 equal (scales too).
    numberKeys(t);
    KEYFRAMER_KEYNUM = 1023;
    before = Snapshot(t);
    command_wotree(13056);
    EXPECT_TRUE(UnchangedOutside(before, t, 1, 0));
    KEYFRAMER_KEYNUM = 0;
    command_wotree(13056);
    EXPECT_EQ(tx(0, 0), 1);
    EXPECT_EQ(tx(0, 1022), 1023);
    EXPECT_EQ(tx(0, 1023), 1023);
    EXPECT_EQ(N(0)->KeyScale[0].x, 1001);
    // Repeats: (code, start, end, K, selected) against the slots each should hold.
    struct Repeat {
        unsigned code;
        int s, e, K;
        std::vector<std::pair<int, int>> holds;  // (slot, old slot)
        int first, last;                         // slots that may change
    } repeats[] = {
        {21507, 0, 10, 20, {{20, 0}, {29, 9}, {30, 0}, {49, 9}}, 20, 49},
        {21761, 10, 20, 15, {{15, 10}, {19, 14}, {20, 10}, {24, 14}}, 15, 24},
        {21506, 0, 20, 1000, {{1000, 0}, {1019, 19}, {1020, 0}, {1023, 3}}, 1000, 1023},
    };
    for (const Repeat& r : repeats) {
        SCOPED_TRACE(r.code);
        numberKeys(t);
        START_KEY_MINIPLAY = r.s, END_KEY_MINIPLAY = r.e, KEYFRAMER_KEYNUM = r.K;
        SELECTED_PIVOT = 1;
        before = Snapshot(t);
        command_wotree(r.code);
        for (auto [at, was] : r.holds) EXPECT_EQ(tx(1, at), (float)was) << at;
        const bool full = r.code >= 21761;
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(UnchangedOutside(before, t, (full || i == 1) ? r.first : 1, (full || i == 1) ? r.last : 0, i, true));
        EXPECT_EQ(N(1)->Translation.x, (float)r.holds[0].second);  // key K read
    }
    // End equal to Start: the range message; without a tree the tree message.
    START_KEY_MINIPLAY = END_KEY_MINIPLAY = 7;
    command_wotree(21761);
    EXPECT_EQ(messages().back(), "You must select a valid range from Start/End.");
    DeleteSceneTree(Scene.WorldTrees[0]);
    command_wotree(21505);
    EXPECT_EQ(messages().back(), "Must be in edition Bones Tree.");
}

TEST_F(BoneKeys, MiniplayRange)
{
    CTree* t = MakeTree({-1, 0});
    WorldWithTree(t);
    struct Range {
        unsigned code;
        int s, e, K;
        std::vector<std::pair<int, float>> holds;  // (slot, translation x it holds)
        int first, last;
    } cases[] = {
        {15617, 100, 110, 0, {{100, 110}, {109, 119}, {110, 110}}, 100, 109},
        {15617, 100, 1020, 0, {{100, 1020}, {103, 1023}, {104, 104}}, 100, 103},
        {15618, 10, 20, 15, {{15, 10}, {24, 19}, {14, 14}, {25, 25}}, 15, 24},
        {29953, 0, 2, 10, {{10, 0}, {11, 0.5f}, {12, 1}, {13, 1.5f}, {14, 2}, {15, 15}}, 10, 14},
        {29954, 5, 6, 20, {{20, 5}, {21, 5 + 1 / 3.0f}, {22, 5 + 2 / 3.0f}, {23, 6}}, 20, 23},
        {29955, 1020, 1023, 1018, {{1018, 1020}, {1022, 1021}, {1023, 1021.25f}}, 1018, 1023},
        {40449, 3, 5, 600, {{600, -3}, {602, -5}, {603, 603}}, 600, 602},
        {15106, 0, 4, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}, {4, 4}}, 0, 3},
    };
    for (const Range& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.s << "/" << c.e);
        numberKeys(t);
        START_KEY_MINIPLAY = c.s, END_KEY_MINIPLAY = c.e, KEYFRAMER_KEYNUM = c.K;
        const Slots before = Snapshot(t);
        command_wotree(c.code);
        for (auto [at, x] : c.holds) EXPECT_NEAR(tx(1, at), x, 1e-4f) << at;
        EXPECT_TRUE(UnchangedOutside(before, t, c.first, c.last));
        // The scales never move with these commands.
        for (int k = 0; k < NODE_KEYS; k++) ASSERT_EQ(N(1)->KeyScale[k].x, 1000.0f + (float)k);
    }
    // "Anim Symetry /x": the root's y angle negated, quaternions and other nodes' angles kept.
    numberKeys(t);
    N(0)->KeyEuler[3] = N(1)->KeyEuler[3] = vmake(1, 2, 3);
    START_KEY_MINIPLAY = 3, END_KEY_MINIPLAY = 3, KEYFRAMER_KEYNUM = 3;
    command_wotree(40449);  // a range of one key (End not above Start) is refused
    EXPECT_EQ(messages().back(), "There is nothing to do with your selection.");
    END_KEY_MINIPLAY = 4;
    command_wotree(40449);
    EXPECT_TRUE(Same(N(0)->KeyEuler[3], vmake(1, -2, 3)));
    EXPECT_TRUE(Same(N(1)->KeyEuler[3], vmake(1, 2, 3)));
    // Empty ranges show the message and change nothing.
    for (unsigned code : {15617u, 15618u, 29953u, 40450u, 15106u, 38145u}) {
        START_KEY_MINIPLAY = 10, END_KEY_MINIPLAY = 10;
        messages().clear();
        const Slots before = Snapshot(t);
        command_wotree(code);
        EXPECT_EQ(messages().size(), 1u) << code;
        EXPECT_TRUE(UnchangedOutside(before, t, 1, 0)) << code;
    }
    // "Copy Keys from Miniplay" with scales; "Divide Miniplay by 2" 0..10.
    numberKeys(t);
    START_KEY_MINIPLAY = 10, END_KEY_MINIPLAY = 20, KEYFRAMER_KEYNUM = 15;
    command_wotree(43776);
    EXPECT_EQ(tx(1, 20), 10);  // the copy runs over its own source
    EXPECT_EQ(tx(1, 25), 10);
    EXPECT_EQ(N(1)->KeyScale[16].x, 1011);
    numberKeys(t);
    START_KEY_MINIPLAY = 0, END_KEY_MINIPLAY = 10;
    Slots before = Snapshot(t);
    command_wotree(46592);
    for (int j = 0; j <= 5; j++) EXPECT_EQ(tx(1, j), 2.0f * (float)j);
    for (int k = 6; k <= 10; k++) EXPECT_TRUE(Same(N(1)->KeyScale[k], vmake(1, 1, 1)) && tx(1, k) == 0);
    EXPECT_TRUE(UnchangedOutside(before, t, 0, 10));
    START_KEY_MINIPLAY = 5, END_KEY_MINIPLAY = 4;
    before = Snapshot(t);
    command_wotree(46592);
    EXPECT_TRUE(UnchangedOutside(before, t, 1, 0));
    // "Less Amplitude /2" twice leaves a quarter of each angle.
    numberKeys(t);
    for (int k = 0; k < NODE_KEYS; k++) N(1)->KeyEuler[k] = vmake(0, 0, 0);
    N(1)->KeyQuaternion[40].AxisAngle(vmake(0, 1, 0), 1.2f);
    START_KEY_MINIPLAY = 40, END_KEY_MINIPLAY = 41;
    command_wotree(38145);
    command_wotree(38145);
    CVector axis;
    float angle;
    N(1)->KeyQuaternion[40].GetAxisAngle(&axis, &angle);
    EXPECT_NEAR(angle, 0.3f, 1e-4f);
}

// Over random trees with random keys: reversal twice, the mirror twice and an insertion then a
// deletion give the keys back; no key outside each command's range changes.
TEST_F(BoneKeys, RoundTripsOverRandomTrees)
{
    std::mt19937 rng(156);
    for (int round = 0; round < 6; round++) {
        SCOPED_TRACE(round);
        ClearBones();
        CTree* t = MakeTree(RandomParents(rng, 2 + (int)(rng() % 30)));
        RandomKeys(t, rng);
        WorldWithTree(t);
        int s = (int)(rng() % 1000), e = s + 1 + (int)(rng() % 23);
        START_KEY_MINIPLAY = s, END_KEY_MINIPLAY = e, KEYFRAMER_KEYNUM = s;
        const Slots start = Snapshot(t);
        command_wotree(15106);
        EXPECT_TRUE(UnchangedOutside(start, t, s, e - 1));
        command_wotree(15106);
        EXPECT_TRUE(Near(start, Snapshot(t), 1e-5f));
        command_wotree(40449);
        EXPECT_TRUE(UnchangedOutside(start, t, s, e));
        command_wotree(40449);
        EXPECT_TRUE(Near(start, Snapshot(t), 1e-5f));
        KEYFRAMER_KEYNUM = 1 + (int)(rng() % 1020);
        command_wotree(10752);
        command_wotree(13056);
        EXPECT_TRUE(Near(start, Snapshot(t), 1e-5f, false, NODE_KEYS - 2));
        // A stretch from a random key writes no slot past 1023 and none before K.
        const Slots before = Snapshot(t);
        KEYFRAMER_KEYNUM = 1000 + (int)(rng() % 24);
        command_wotree(29955);
        EXPECT_TRUE(UnchangedOutside(before, t, KEYFRAMER_KEYNUM, 1023));
    }
}

TEST_F(BoneKeys, NodeWalks)
{
    // Root 0 with children 1 (leaf), 2 (two children 4, 5) and 3 (two children 6, 7); 8 under 4.
    CTree* t = MakeTree({-1, 0, 0, 0, 2, 2, 3, 3, 4});
    const int n = WorldWithTree(t);
    struct Walk {
        const char* panel;
        unsigned code;
        int from, to;
        const char* message;
    } walks[] = {
        {"Bones Edit", 23809, -1, 0, nullptr},       {"Bones Edit", 23809, 8, 0, nullptr},
        {"Bones Edit", 23810, 0, 8, nullptr},        {"Bones Edit", 23810, -1, 8, nullptr},
        {"Bones Edit", 23810, 5, 4, nullptr},        {"Bones Edit", 33025, 0, 2, nullptr},
        {"Bones Edit", 33025, 4, 8, nullptr},        {"Bones Edit", 33025, 1, 1, "No single next."},
        {"Bones Edit", 33026, 0, 0, "Root node."},   {"Bones Edit", 33026, 7, 3, nullptr},
        {"Bones Edit", 33026, -1, -1, "No selected node."},
        {"Bones and Props", 23809, -1, 0, nullptr},  {"Bones and Props", 23810, 0, 8, nullptr},
        {"Bones and Props", 33025, 0, 2, nullptr},   {"Bones and Props", 33026, 0, 0, "Root node."},
        {"Bones and Props", 33026, -1, -1, nullptr},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(testing::Message() << w.panel << " " << w.code << " from " << w.from);
        SELECTED_PIVOT = w.from;
        messages().clear();
        EXPECT_TRUE(PressPanelItem(w.panel, w.code));
        EXPECT_EQ(SELECTED_PIVOT, w.to);
        EXPECT_EQ(messages().size(), w.message ? 1u : 0u);
        if (w.message && !messages().empty()) {
            EXPECT_EQ(messages()[0], w.message);
        }
    }
    // With temporary nodes beside the tree (0 -> 1, 0 -> 2, 2 -> 3): both halves move, and a press
    // with nothing selected reports twice.
    for (int k = 0; k < 4; k++) ASSERT_TRUE(NewTempNode(n, vmake((float)k, 0, 0)));
    Scene.Nodes[n][0]->Add(Scene.Nodes[n][1]);
    Scene.Nodes[n][0]->Add(Scene.Nodes[n][2]);
    Scene.Nodes[n][2]->Add(Scene.Nodes[n][3]);
    SELECTED_PIVOT = SELECTED_TEMP_NODE = -1;
    messages().clear();
    command_wotree(33026);
    EXPECT_EQ(messages(), std::vector<std::string>({"No selected node.", "No selected node."}));
    command_wotree(23809);
    EXPECT_EQ(SELECTED_TEMP_NODE, 0);
    EXPECT_EQ(SELECTED_PIVOT, 0);
    command_wotree(23810);
    EXPECT_EQ(SELECTED_TEMP_NODE, 3);
    EXPECT_EQ(SELECTED_PIVOT, 8);
    command_wotree(33026);
    EXPECT_EQ(SELECTED_TEMP_NODE, 2);
    EXPECT_EQ(SELECTED_PIVOT, 4);
    SELECTED_TEMP_NODE = 0;
    messages().clear();
    command_wotree_misc(33026);  // the temporary root reports, the tree walks up
    EXPECT_EQ(messages(), std::vector<std::string>({"Root node."}));
}

TEST_F(BoneKeys, WeightSelections)
{
    CTree* t = MakeTree({-1, 0, 0});
    const int n = WorldWithTree(t);
    CObject3D* o = Scene.WorldObjects[n];
    // Two faces: (0, 1, 2) where only the third vertex is bound to node 2, and (0, 1, 1).
    DeleteSceneMesh(Scene.WorldObjects[n]);
    o = Scene.WorldObjects[n] = new CObject3D;
    o->Init(3, 2);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 3);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2);
    for (int v = 0; v < 3; v++) o->Vertices[v].Index[0] = (unsigned short)v, o->Vertices[v].Index[1] = 2;
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(0, 1, 1);
    o->Faces[1].tag2 = 1;
    SELECTED_PIVOT = 2;
    command_wotree(24065);
    EXPECT_EQ(o->Faces[0].tag2, 1);
    EXPECT_EQ(o->Faces[1].tag2, 0);  // its vertices carry node 2 as their second index only
    SELECTED_PIVOT = -1;
    command_wotree(24065);
    EXPECT_EQ(o->Faces[0].tag2, 0);
    o->Faces[1].tag2 = 1;
    TabKeys[329] = 1;  // left Shift keeps the selection
    command_wotree(24065);
    EXPECT_EQ(o->Faces[1].tag2, 1);
    TabKeys[329] = 0;
    SELECTED_PIVOT = 1;
    o->Vertices[0].tag2 = 1;
    command_wotree(24066);
    EXPECT_EQ(o->Vertices[0].tag2, 0);
    EXPECT_EQ(o->Vertices[1].tag2, 1);
}

TEST_F(BoneKeys, GroundAlignment)
{
    CTree* t = MakeTree({-1, 0, 1}, {}, {vmake(0, -2, 0), vmake(0, -1, 0), vmake(0.5f, 0, 1)});
    const int n = WorldWithTree(t);
    CObject3D* o = Scene.WorldObjects[n];
    SELECTED_PIVOT = 1;
    // "Fix and Adapt Ground": the smaller horizontal component kept (z on a tie).
    struct Fix {
        CVector in, out;
    } fixes[] = {{vmake(3, 1, -5), vmake(3, 1, 0)}, {vmake(-5, 1, 3), vmake(0, 1, 3)}, {vmake(2, 1, 2), vmake(2, 1, 0)}};
    KEYFRAMER_KEYNUM = 100;
    N(1)->Translation = vmake(1, 1, 1);
    for (int i = 0; i < 3; i++) N(1)->KeyTranslation[100 + i] = vadd(fixes[i].in, vmake(1, 1, 1));
    Slots before = Snapshot(t);
    command_wotree(32257);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(Same(N(1)->KeyTranslation[100 + i], fixes[i].out)) << i;
    EXPECT_TRUE(UnchangedOutside(before, t, 100, 1023, 1));
    // "Apply Ground" on rest keys: the posed pivots reach the ground, translation y 0.
    for (int k = 0; k < NODE_KEYS; k++) t->CleanKey(k);
    command_wotree(32258);
    EXPECT_EQ(N(1)->KeyTranslation[500].y, 0);
    // "Miniplay" 5/4 nothing; "Apply to lower" at K = 0 nothing.
    START_KEY_MINIPLAY = 5, END_KEY_MINIPLAY = 4;
    const CVector v2 = o->Vertices[2].Stok;
    command_wotree(47106);
    KEYFRAMER_KEYNUM = 0;
    command_wotree(47105);
    EXPECT_TRUE(Same(o->Vertices[2].Stok, v2));
    // "Miniplay" over keys 0..3 with node 1 moved down by 2 at key 2: the lowest posed vertex at 0.
    N(1)->KeyTranslation[2] = vmake(0, 2, 0);
    START_KEY_MINIPLAY = 0, END_KEY_MINIPLAY = 3;
    command_wotree(47106);
    EXPECT_NEAR(o->Vertices[2].Stok.y, -2, 1e-5f);
    EXPECT_NEAR(N(2)->Pivot.y, -2, 1e-5f);
    float low = -1e9f;
    for (int k = 0; k <= 3; k++) {
        t->ReadKey(k);
        t->MatrixPalette();
        for (int v = 0; v < 3; v++) low = std::max(low, vmulPoint(o->Vertices[v].Stok, t->Palette[v]).y);
    }
    EXPECT_NEAR(low, 0, 1e-5f);
    // "Recenter" with the root: every pivot and vertex by minus the root's pivot.
    SELECTED_PIVOT = 0;
    const CVector root = N(0)->Pivot, p2 = N(2)->Pivot;
    command_wotree(32259);
    EXPECT_TRUE(Same(N(0)->Pivot, vmake(0, 0, 0)));
    EXPECT_NEAR(N(2)->Pivot.y, p2.y - root.y, 1e-6f);
    EXPECT_NEAR(o->Vertices[2].Stok.y, p2.y - root.y, 1e-6f);
}

}  // namespace
