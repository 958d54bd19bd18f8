/*
 * Checks how a sphere tree is grouped from leaf spheres, saved, loaded and walked by collision
 * tests, and how the physics log collects and writes its lines. The grouping tests go through
 * build, which fills the leaf records and lets Recurs append the parents behind them, so the root
 * is the last record. The loading tests write byte images into the working directory, mostly laid
 * out by ballsFile, and read them back. The log test works on global state, so it clears that
 * state before and after.
 */
#include "mesh/spheretree.h"
#include "physics/physiclog.h"
#include "physics/tests/physicstest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

using phys_test::V;

namespace {

struct Leaf {
    float x, y, z, r;
};

// A tree of the given leaves with room for every parent Recurs may append.
CSphereTree* build(const std::vector<Leaf>& leaves)
{
    CSphereTree* t = new CSphereTree;
    // L leaves grouped at least two at a time need at most L - 1 parents, so 2L - 1 records hold
    // the tree and this leaves two spare.
    t->nMax = 2 * (int)leaves.size() + 1;
    t->nodes = (CSphereTreeNode*)std::calloc((size_t)t->nMax, sizeof(CSphereTreeNode));
    for (const Leaf& l : leaves) {
        CSphereTreeNode& n = t->nodes[t->nNodes++];
        n.pos = V(l.x, l.y, l.z);
        n.radius = l.r;
        // -1 marks an empty child slot. The zeros from calloc would name node 0 as a child.
        n.child[0] = n.child[1] = n.child[2] = -1;
        n.level = 0;
    }
    t->nLevels = t->Recurs(0, 1);
    return t;
}

void release(CSphereTree* t)
{
    t->Free();
    delete t;
}

float dist(const CVector& a, const CVector& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(SphereTree, GroupingExamples)
{
    CSphereTree* two = build({{0, 0, 0, 1}, {4, 0, 0, 1}});
    ASSERT_EQ(two->nNodes, 3);
    EXPECT_EQ(two->nLevels, 2);
    const CSphereTreeNode& root = two->nodes[2];
    phys_test::expectNear(root.pos, V(2, 0, 0), 1e-6f);
    // The leaves span x from -1 to 5, so the enclosing sphere has centre 2 and radius 3.
    EXPECT_FLOAT_EQ(root.radius, 3.0f);
    EXPECT_EQ(root.child[0], 0);
    EXPECT_EQ(root.child[1], 1);
    EXPECT_EQ(root.child[2], -1);
    EXPECT_EQ(two->nodes[0].level, 1);
    EXPECT_EQ(two->nodes[1].level, 1);
    EXPECT_EQ(root.level, 2);
    release(two);

    CSphereTree* three = build({{0, 0, 0, 1}, {3, 0, 0, 2}, {0, 6, 0, 3}});
    ASSERT_EQ(three->nNodes, 4);
    // x = (0*1 + 3*2 + 0*3) / 6 = 1 and y = 6*3 / 6 = 3.
    phys_test::expectNear(three->nodes[3].pos, V(1.0f, 3.0f, 0.0f), 1e-5f);  // radius-weighted mean
    release(three);

    CSphereTree* one = build({{1, 2, 3, 1}});
    EXPECT_EQ(one->nNodes, 1);
    // A lone leaf is its own root: no parent is appended, and the level 0 that build wrote becomes
    // -1.
    EXPECT_EQ(one->nodes[0].level, -1);
    release(one);

    // A leaf of radius 0 is left out; the root names only the free leaves.
    CSphereTree* zero = build({{0, 0, 0, 0}, {0, 0, 0, 1}, {4, 0, 0, 1}});
    ASSERT_EQ(zero->nNodes, 4);
    EXPECT_EQ(zero->nodes[0].level, -1);
    // The left-out leaf keeps record 0, so the indices of the other leaves do not shift.
    EXPECT_EQ(zero->nodes[3].child[0], 1);
    EXPECT_EQ(zero->nodes[3].child[1], 2);
    release(zero);

    // Two distant pairs: two parents, then the root over them.
    CSphereTree* pairs = build({{0, 0, 0, 1}, {100, 0, 0, 1}, {1, 0, 0, 1}, {101, 0, 0, 1}});
    // Four leaves, two parents and a root make 7 records, the full 2L - 1. Near leaves are not
    // neighbours in the list, so pairing by index instead of distance would fail here.
    ASSERT_EQ(pairs->nNodes, 7);
    EXPECT_EQ(pairs->nodes[4].child[0], 0);
    EXPECT_EQ(pairs->nodes[4].child[1], 2);
    EXPECT_EQ(pairs->nodes[5].child[0], 1);
    EXPECT_EQ(pairs->nodes[5].child[1], 3);
    EXPECT_EQ(pairs->nodes[6].child[0], 4);
    EXPECT_EQ(pairs->nodes[6].child[1], 5);
    EXPECT_EQ(pairs->nLevels, 3);
    release(pairs);
}

// Every sphere of positive radius lies under the root exactly once, every parent encloses its
// children and has at least two of them, and the tree fits in 2L - 1 records.
TEST(SphereTree, RandomLeavesAreAllKeptAndEnclosed)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 200; round++) {
        std::uniform_int_distribution<int> count(1, 60);
        std::uniform_real_distribution<float> pos(-20.0f, 20.0f), rad(0.0f, 3.0f);
        const float spread = round % 3 == 0 ? 1000.0f : 1.0f;  // sparse sets leave orphans
        std::vector<Leaf> leaves(count(rng));
        int positive = 0;
        for (Leaf& l : leaves) {
            // In every fifth round a draw below 0.5 out of 3 gives radius 0, about one leaf in
            // six. The other leaves draw again and get at least 0.01.
            l = {pos(rng) * spread, pos(rng), pos(rng), round % 5 == 0 && rad(rng) < 0.5f ? 0.0f : rad(rng) + 0.01f};
            if (l.r > 0.0f) positive++;
        }
        CSphereTree* t = build(leaves);
        SCOPED_TRACE(round);
        ASSERT_LE(t->nNodes, std::max(1, 2 * (int)leaves.size() - 1));
        std::vector<int> seen(t->nNodes, 0);
        std::vector<int> stack = {t->nNodes - 1};
        while (!stack.empty()) {
            int i = stack.back();
            stack.pop_back();
            // A count, not a flag: a leaf reached through two parents ends at 2 and fails the
            // check after the walk.
            seen[i]++;
            const CSphereTreeNode& n = t->nodes[i];
            int children = 0;
            for (int k = 0; k < 3; k++) {
                int c = n.child[k];
                if (c == -1) continue;
                ASSERT_GE(c, 0);
                // A child must come before its parent in the table. This also ends the walk on a
                // wrongly linked tree, since indices only fall along a path.
                ASSERT_LT(c, i);
                children++;
                // The child's farthest point must lie inside the parent. The slack, part relative
                // and part absolute, absorbs float rounding, as centres reach 20,000 in the sparse
                // rounds.
                EXPECT_LE(dist(n.pos, t->nodes[c].pos) + t->nodes[c].radius, n.radius * 1.0001f + 1e-4f);
                stack.push_back(c);
            }
            if (i >= (int)leaves.size()) {
                EXPECT_GE(children, positive >= 2 ? 2 : 1);
            }
        }
        for (int i = 0; i < (int)leaves.size(); i++) EXPECT_EQ(seen[i], leaves[i].r > 0.0f ? 1 : 0) << i;
        release(t);
    }
}

TEST(SphereTree, FileRoundTripAndScale)
{
    CSphereTree* t = build({{0, 0, 0, 1}, {4, 0, 0, 1}, {0, 5, 0, 2}, {9, 9, 9, 1}, {9, 10, 9, 1}});
    ASSERT_EQ(t->Save("tree.balls"), 0);
    CSphereTree u;
    // A marker value: Load must leave nLevels alone, although the file stores a level count at
    // byte 12.
    u.nLevels = 77;
    ASSERT_EQ(u.Load("tree.balls", 1.0f), 1);
    ASSERT_EQ(u.nNodes, t->nNodes);
    EXPECT_EQ(u.nLevels, 77);
    for (int i = 0; i < t->nNodes; i++) {
        EXPECT_EQ(std::memcmp(&u.nodes[i].pos, &t->nodes[i].pos, 16), 0);
        EXPECT_EQ(std::memcmp(u.nodes[i].child, t->nodes[i].child, 6), 0);
        EXPECT_EQ(u.nodes[i].level, t->nodes[i].level);
    }
    // Loads over a tree that already holds nodes. Doubling a float is exact, so the comparisons
    // below need no tolerance.
    ASSERT_EQ(u.Load("tree.balls", 2.0f), 1);
    for (int i = 0; i < t->nNodes; i++) {
        phys_test::expectNear(u.nodes[i].pos, V(t->nodes[i].pos.x * 2, t->nodes[i].pos.y * 2, t->nodes[i].pos.z * 2), 0);
        EXPECT_EQ(u.nodes[i].radius, t->nodes[i].radius * 2);
        EXPECT_EQ(u.nodes[i].level, t->nodes[i].level);
    }
    // The stored bytes: signature, count, levels, then 56-byte nodes with zero reserved bytes.
    auto bytes = std::vector<unsigned char>();
    FILE* f = std::fopen("tree.balls", "rb");
    // c is an int so that a 0xFF byte is not mistaken for EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back((unsigned char)c);
    std::fclose(f);
    ASSERT_EQ(bytes.size(), 16u + 56u * t->nNodes);
    EXPECT_EQ(std::memcmp(bytes.data(), "BALLSv1", 8), 0);
    // Compares only the lowest byte of a little-endian count, which is enough because five leaves
    // give at most 9 nodes.
    EXPECT_EQ(bytes[8], t->nNodes);
    EXPECT_EQ(bytes[12], t->nLevels);
    // Centre and radius take 16 bytes, three 16-bit children 6 and the level 1, so the reserved
    // bytes start at 23.
    for (int k = 23; k < 56; k++) EXPECT_EQ(bytes[16 + k], 0);
    u.Free();
    release(t);
    EXPECT_NE(CSphereTree().Save("no-such-dir/tree.balls"), 0);
}

void writeFile(const char* path, const std::vector<unsigned char>& b)
{
    FILE* f = std::fopen(path, "wb");
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

// Builds a file image of unit spheres at the origin. The header's count is given apart from the
// real number of nodes so that the two can disagree. Only the last node gets a child: ballsFile(2,
// 2, 0) is a root, node 1, over leaf 0.
std::vector<unsigned char> ballsFile(int32_t declared, int nodes, int16_t child)
{
    std::vector<unsigned char> b(16 + 56 * (size_t)nodes, 0);
    std::memcpy(b.data(), "BALLSv1", 8);
    std::memcpy(b.data() + 8, &declared, 4);
    for (int i = 0; i < nodes; i++) {
        float r = 1.0f;
        std::memcpy(b.data() + 16 + 56 * i + 12, &r, 4);
        int16_t c[3] = {-1, -1, -1};
        if (i == nodes - 1) c[0] = child;
        std::memcpy(b.data() + 16 + 56 * i + 16, c, 6);
    }
    return b;
}

TEST(SphereTree, CorruptFilesLeaveTheTreeUnchanged)
{
    CSphereTree t;
    ASSERT_EQ((writeFile("good.balls", ballsFile(2, 2, 0)), t.Load("good.balls", 1.0f)), 1);
    ASSERT_EQ(t.nNodes, 2);
    // Kept to show that a refused Load does not even swap the node array for an equal copy.
    CSphereTreeNode* before = t.nodes;
    std::vector<unsigned char> badSig = ballsFile(2, 2, 0);
    badSig[0] = 'X';
    std::vector<unsigned char> nanRadius = ballsFile(2, 2, 0);
    // Four 0xFF bytes form a float NaN; offset 12 past the 16-byte header is the radius of node 0.
    std::memset(nanRadius.data() + 16 + 12, 0xFF, 4);
    // Takes the image by value, so each case changes its own copy.
    auto setFloat = [](std::vector<unsigned char> b, size_t at, float v) {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // Node 2 names node 0 as well as node 1 does: two parents.
    std::vector<unsigned char> shared = ballsFile(3, 3, 0);
    const int16_t twice[3] = {0, 1, -1};
    // Two bytes give node 1 the single child 0; the six below give node 2 the children 0 and 1.
    std::memcpy(shared.data() + 16 + 56 * 1 + 16, twice, 2);
    std::memcpy(shared.data() + 16 + 56 * 2 + 16, twice, 6);
    const std::vector<std::vector<unsigned char>> bad = {
        {},                        // empty
        {'B', 'A', 'L', 'L'},      // truncated header
        badSig,                    // another signature
        ballsFile(3, 2, 0),        // short read
        ballsFile(-1, 0, 0),       // negative count
        ballsFile(0x7FFFFFFF, 1, 0),  // absurd count
        ballsFile(2, 2, 1),        // a node naming itself
        ballsFile(2, 2, 5),        // a child past the end
        ballsFile(2, 2, -2),       // a negative child other than -1
        nanRadius,
        ballsFile(0, 0, 0),                        // no node
        setFloat(ballsFile(2, 2, 0), 16 + 12, -1.0f),  // a negative radius
        setFloat(ballsFile(2, 2, 0), 16 + 12, 0.0f),   // a zero radius
        setFloat(ballsFile(2, 2, 0), 16 + 4, 3e30f),   // a centre far out of any body
        shared,
    };
    for (size_t i = 0; i < bad.size(); i++) {
        writeFile("bad.balls", bad[i]);
        EXPECT_EQ(t.Load("bad.balls", 1.0f), 0) << i;
        EXPECT_EQ(t.nNodes, 2);
        EXPECT_EQ(t.nodes, before);
    }
    EXPECT_EQ(t.Load("missing.balls", 1.0f), 0);
    writeFile("good.balls", ballsFile(2, 2, 0));
    // The file is a good one here, so the scale alone must cause the refusal.
    for (float scale : {0.0f, -1.0f, NAN, 1e30f}) EXPECT_EQ(t.Load("good.balls", scale), 0) << scale;
    EXPECT_EQ(t.nNodes, 2);
    t.Free();
    // Freeing an already emptied tree must be harmless.
    t.Free();
    EXPECT_EQ(t.nodes, nullptr);
}

TEST(SphereTree, DeepChainIsWalkedWithoutRecursion)
{
    // The deepest tree a file can hold: 32,767 nested spheres, each the only child of the next.
    const int n = 32767;
    std::vector<unsigned char> b = ballsFile(n, n, -1);
    // Node 0 stays a leaf and node 32,766 becomes the root. That index still fits the signed
    // 16-bit child field.
    for (int i = 1; i < n; i++) {
        const int16_t c[3] = {(int16_t)(i - 1), -1, -1};
        std::memcpy(b.data() + 16 + 56 * (size_t)i + 16, c, 6);
        b[16 + 56 * (size_t)i + 22] = 10;  // coarse: every walk descends
    }
    writeFile("chain.balls", b);
    phys_test::TestWorld t;
    CPhysicObject* tree = new CPhysicObject;
    ASSERT_EQ(tree->IsASphereTree()->Load("chain.balls", 1.0f), 1);
    tree->Pob = new CPOB;
    tree->Pob->InitCube(2, 2, 2);
    tree->InitRadius(1.0f);
    t.add(tree, 1.0f, V(0, 0, 0));
    // The centres are 1.5 apart and the radii add up to 2, so this sphere overlaps all the nested
    // ones by 0.5.
    t.sphere(1, V(0, -1.5f, 0));
    t.cylinder(1, 2, V(0, 1, 0), V(1.5f, 0, 0));
    t.w->AddPlan(0, -1, 0, -0.5f, 0.3f, 0.3f);
    // No step runs in this test, so each body's World is set here, before the collision calls.
    for (CPhysicObject* o : {t.bodies[0].get(), t.bodies[1].get(), t.bodies[2].get()}) o->World = o->ActualMatrix();
    // Both argument orders are tried, since the tree may be either the first or the second body.
    for (int other : {1, 2}) {
        EXPECT_EQ(t.w->IsObj1CollidingObj2(0, other, 1, 0), 1) << other;
        EXPECT_EQ(t.w->IsObj1CollidingObj2(other, 0, 1, 0), 1) << other;
    }
    EXPECT_EQ(t.w->IsObjCollidingPlane(0, 0, 1, 0), 1);
    t.w->Contacts[0].Free();
}

TEST(PhysicsLog, LinesContextAndFile)
{
    PH_ClearLog();
    PH_SetContext("ctx");
    PH_Log("plain");
    PH_Log("f", 1.5f);
    PH_Log("i", 7);
    PH_Log("v", V(1, 2, 3));
    CQuaternion q;
    q.Init(1, 0, 0.5f, 0);
    PH_Log("q", q);
    std::string longText(1100, 'x');
    // It adds no line, which is why the count below is 5 after six calls.
    PH_Log(longText.c_str());  // longer than the line buffer: not logged
    ASSERT_EQ(Log_Physic.count, 5);
    ASSERT_EQ(PH_WriteLog("physics.log"), 0);
    FILE* f = std::fopen("physics.log", "r");
    char buf[512] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n),
              "[ctx]: plain\n[ctx]: f (1.500)\n[ctx]: i (7)\n[ctx]: v (1.000,2.000,3.000)\n"
              "[ctx]: q (1.000,0.000,0.500,0.000)\n");
    EXPECT_NE(PH_WriteLog("no-such-dir/physics.log"), 0);
    // A failed write must keep the collected lines.
    EXPECT_EQ(Log_Physic.count, 5);
    PH_ClearLog();
    PH_SetContext("");
}

}  // namespace
