// The bone-tree byte layout: sizes, round trips, older versions and malformed data.
#include <gtest/gtest.h>

#include "animation/bones/treefile.h"
#include "cmake/test_paths.h"
#include "scene/stream/myfile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Owns a heap tree for the length of a test. MakeEmpty runs first, so a test that fills in
// nothing, or whose load is refused, can still be destroyed.
struct TreeOwner {
    CTree* t = new CTree;
    TreeOwner() { t->MakeEmpty(); }
    ~TreeOwner() {
        // Free deletes the nodes reachable from Root but not the two matrix arrays, which are
        // released one by one before the tree itself.
        t->Free();
        delete[] t->Palette;
        delete[] t->Reference;
        delete t;
    }
};

// A random tree of n nodes, root id 0, every node hung under an earlier one.
void RandomTree(CTree* t, int n, std::mt19937& rng, bool zeroTS) {
    std::uniform_real_distribution<float> u(-5, 5);
    std::vector<CNode*> nodes;
    for (int i = 0; i < n; i++) {
        CNode* parent = i ? nodes[rng() % i] : nullptr;
        // A child list has a fixed capacity, so a full parent is swapped for the root before the
        // node is built with its Father.
        if (parent && parent->NbSons >= NODE_SONS) parent = nodes[0];
        CNode* node = new CNode(parent, i);
        if (parent && !parent->Add(node)) node->Father = nullptr;
        nodes.push_back(node);
        node->SetPivot(u(rng), u(rng), u(rng));
        node->SetEuler(u(rng), u(rng), u(rng));
        // With zeroTS the constructor's translation 0 and scale 1 stay. Read leaves those same
        // values, so only such trees can come back from Store and Read byte for byte.
        if (!zeroTS) {
            node->SetTranslate(u(rng), u(rng), u(rng));
            node->SetScale(u(rng), u(rng), u(rng));
        }
        node->Quaternion.Init(u(rng), u(rng), u(rng), u(rng));
        // Each key array is filled sparsely and at its own stride: k = 7 writes Euler key 7,
        // translation key 21 and quaternion key 35. Keys read back into the wrong slot or array
        // then show up as a byte difference. The untouched keys keep the constructor's values.
        for (int k = 0; k < NODE_KEYS; k += 7) {
            node->KeyEuler[k].Init(u(rng), u(rng), u(rng));
            node->KeyTranslation[(k * 3) % NODE_KEYS].Init(u(rng), 0, 1);
            node->KeyScale[k].Init(2, u(rng), 1);
            node->KeyQuaternion[(k * 5) % NODE_KEYS].Init(0, u(rng), 0, 1);
        }
        // About one node in three gets a long name, cut by snprintf to fit the field; the rest
        // keep the constructor's "node" plus id.
        if (rng() % 3 == 0) snprintf(node->Name, NODE_NAME, "bone_%u_with_a_long_name", (unsigned)rng());
    }
    t->Root = nodes[0];
    t->Skinned = (int)(rng() % 2);
    t->Position.Init(u(rng), u(rng), u(rng));
    t->Shift.Init(u(rng), 0, 0);
    // Both arrays are indexed by node id. The ids here run from 0 to n - 1, so n entries are
    // enough.
    t->Palette = new CMatrix[n];
    t->Reference = new CMatrix[n];
    for (int i = 0; i < n; i++) {
        t->Palette[i].Id();
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) t->Reference[i].m[r][c] = u(rng);
    }
}

std::vector<char> Stored(CTree* t) {
    std::vector<char> v((size_t)TreeStoredSize(t->NbNodes()));
    // Store returns the number of bytes it wrote, and the vector is set to that length, so
    // comparing its size with TreeStoredSize checks the two against each other.
    v.resize((size_t)t->Store(v.data()));
    return v;
}

std::vector<char> Saved(CTree* t) {
    FILE* f = tmpfile();
    t->Save(f);
    // The position after Save is the length of the file, since the temporary file starts empty.
    std::vector<char> v((size_t)ftell(f));
    rewind(f);
    EXPECT_EQ(fread(v.data(), 1, v.size(), f), v.size());
    fclose(f);
    return v;
}

// Returns what Load returns: the tree's Skinned value on success and 0 on refusal. An unskinned
// tree also gives 0, so callers that must tell the two apart look at Root.
int LoadFrom(std::vector<char>& bytes, CTree* t, int version) {
    MyFILE* f = Myfopen(bytes.data(), (int)bytes.size());
    int r = t->Load(f, version);
    Myfclose(f);
    return r;
}

// An older layout written from the tables: n nodes in a chain, keys k holding (k, id, 0).
std::vector<char> OldLayout(int version, int n) {
    // What varies between versions: whether translations and scales (and their keys) are present,
    // the keys per node, and the bytes in the name table. 1001 has neither translations nor names
    // and 128 keys; the last case, 1006, differs from 1005 only in its larger name table.
    struct V {
        bool ts;
        int keys, names;
    } v = version == 1001 ? V{false, 128, 0}
        : version == 1002 ? V{true, 128, 0}
        : version == 1003 ? V{true, 256, 0}
        : version == 1004 ? V{true, 256, 4096}
        : version == 1005 ? V{true, 1024, 4096}
                          : V{true, 1024, 6144};
    std::vector<char> b;
    auto put = [&b](const void* p, size_t len) { b.insert(b.end(), (const char*)p, (const char*)p + len); };
    auto f3 = [&](float x, float y, float z) {
        float a[3] = {x, y, z};
        put(a, 12);
    };
    // The second field is Skinned. Setting it to 1 makes a successful Load return 1, distinct from
    // the 0 of a refusal.
    int32_t head[2] = {n, 1};
    put(head, 8);
    f3(1, 2, 3);
    f3(0, 0, 0);
    for (int i = 0; i < n; i++) f3((float)i, 0, 0);  // pivots
    for (int i = 0; i < n; i++) f3(0, 0, (float)i);  // Euler
    if (v.ts) {
        for (int i = 0; i < n; i++) f3(0, 1, 0);  // translations
        for (int i = 0; i < n; i++) f3(2, 2, 2);  // scales
    }
    for (int i = 0; i < n; i++) {
        // Quaternions are stored with w first, so this is the identity.
        float q[4] = {1, 0, 0, 0};
        put(q, 16);
    }
    for (int i = 0; i < n; i++) {
        // Old link records hold 18 ints: child count, parent id and 16 child slots. Filling with
        // 0xFF sets every slot to -1, the empty mark. In a chain of three, node 1 becomes 1, 0, 2,
        // -1 and so on, and node 0 gets parent -1, which marks the root.
        int32_t r[18];
        memset(r, 0xFF, sizeof r);
        r[0] = i + 1 < n ? 1 : 0;
        r[1] = i - 1;
        r[2] = i + 1 < n ? i + 1 : -1;
        put(r, 72);
    }
    // Keys are grouped by kind, not by node: all Euler keys of all nodes, then translations,
    // scales and quaternions.
    for (int i = 0; i < n; i++)
        for (int k = 0; k < v.keys; k++) f3((float)k, (float)i, 0);
    if (v.ts) {
        for (int i = 0; i < n * v.keys; i++) f3(0, 0, 5);
        for (int i = 0; i < n * v.keys; i++) f3(3, 3, 3);
    }
    for (int i = 0; i < n * v.keys; i++) {
        float q[4] = {0, 1, 0, 0};
        put(q, 16);
    }
    // The table has a fixed size whatever n is, with the names packed back to back. "old0" takes 5
    // bytes with its NUL, so "old1" starts at offset 5.
    std::vector<char> names((size_t)v.names, 0);
    if (v.names) {
        int pos = 0;
        for (int i = 0; i < n; i++) pos += snprintf(&names[pos], 32, "old%d", i) + 1;
    }
    put(names.data(), names.size());
    for (int i = 0; i < n; i++) {
        CMatrix m;
        m.Id();
        // The id goes into the translation row so that a test can tell which matrix landed at
        // which index.
        m.m[3][0] = (float)i;
        put(&m, 64);
    }
    return b;
}

}  // namespace

TEST(TreeFile, SizesAndLinkRecords) {
    TreeOwner one;
    one.t->Root = new CNode(nullptr, 0);
    one.t->Reference = new CMatrix[1];
    one.t->Reference[0].Id();
    std::vector<char> s = Stored(one.t);
    // 32 bytes of header, 53832 for the node, 49152 of names and 64 for the reference matrix. The
    // node's share is 64 of pose, 520 of links and 1024 keys at 52 bytes each.
    EXPECT_EQ(s.size(), 103080u);
    EXPECT_EQ(Saved(one.t), s);

    TreeOwner three;
    three.t->Root = new CNode(nullptr, 0);
    for (int i = 1; i < 3; i++) {
        CNode* c = new CNode(three.t->Root, i);
        three.t->Root->Add(c);
    }
    // No Reference array was allocated for this tree, yet the stored size must still be the full
    // one.
    s = Stored(three.t);
    EXPECT_EQ((int64_t)s.size(), TreeStoredSize(3));
    // Link records follow the header and 64 bytes of pose per node. Each has 130 ints: child
    // count, parent id, then 128 child slots with -1 for empty.
    const int32_t* root = (const int32_t*)(s.data() + 32 + 64 * 3);
    EXPECT_EQ(root[0], 2);
    EXPECT_EQ(root[1], -1);
    EXPECT_EQ(root[2], 1);
    EXPECT_EQ(root[3], 2);
    for (int c = 4; c < 130; c++) ASSERT_EQ(root[c], -1);
    const char* names = s.data() + 32 + 53832 * 3;
    EXPECT_STREQ(names, "node0");
    EXPECT_STREQ(names + 6, "node1");
}

TEST(TreeFile, RoundTrips) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 12; trial++) {
        // Ten small trees of up to 20 nodes, then two of up to 300, which keeps the test short
        // while still reaching larger sizes.
        int n = 1 + (int)(rng() % (trial < 10 ? 20 : 300));
        TreeOwner a;
        RandomTree(a.t, n, rng, false);
        std::vector<char> first = Saved(a.t);
        TreeOwner b;
        ASSERT_EQ(LoadFrom(first, b.t, 1007), a.t->Skinned);
        ASSERT_EQ(b.t->NbNodes(), n);
        EXPECT_EQ(Saved(b.t), first);

        // Store -> Read -> Store for trees at translation 0 and scale 1.
        TreeOwner c;
        RandomTree(c.t, n, rng, true);
        std::vector<char> stored = Stored(c.t);
        TreeOwner d;
        // Read returns whether the tree is skinned, so false alone does not mean that the buffer
        // was refused.
        EXPECT_EQ(d.t->Read(stored.data(), (int)stored.size()), c.t->Skinned == 1);
        EXPECT_EQ(Stored(d.t), stored);
    }
    // Read leaves translation 0 and scale 1 whatever the buffer holds.
    TreeOwner e;
    RandomTree(e.t, 4, rng, false);
    std::vector<char> stored = Stored(e.t);
    TreeOwner f;
    f.t->Read(stored.data(), (int)stored.size());
    EXPECT_EQ(f.t->Node(2)->Translation.x, 0.0f);
    EXPECT_EQ(f.t->Node(2)->Scale.y, 1.0f);
    EXPECT_EQ(f.t->Node(2)->Pivot.x, e.t->Node(2)->Pivot.x);
    EXPECT_STREQ(f.t->Node(3)->Name, e.t->Node(3)->Name);
}

TEST(TreeFile, OlderVersions) {
    for (int version = 1001; version <= 1006; version++) {
        std::vector<char> bytes = OldLayout(version, 3);
        TreeOwner t;
        ASSERT_EQ(LoadFrom(bytes, t.t, version), 1) << version;
        ASSERT_EQ(t.t->NbNodes(), 3);
        CNode* n = t.t->Node(2);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(t.t->Root, t.t->Node(0));
        EXPECT_EQ(n->Father, t.t->Node(1));
        int keys = version <= 1002 ? 128 : (version <= 1004 ? 256 : 1024);
        // The last key the layout holds. For version 1003 that is key 255 of node 2, stored as
        // (255, 2, 0); a wrong key count or node stride would give other numbers.
        EXPECT_EQ(n->KeyEuler[keys - 1].x, (float)(keys - 1)) << version;
        EXPECT_EQ(n->KeyEuler[keys - 1].y, 2.0f);
        if (keys < NODE_KEYS) {
            EXPECT_EQ(n->KeyEuler[keys].x, 0.0f);  // beyond the layout: the constructor's values
            EXPECT_EQ(n->KeyScale[keys].x, 1.0f);
            EXPECT_EQ(n->KeyQuaternion[keys].w, 1.0f);
        }
        // The file holds 0, 1, 0, 0 for each quaternion key; with w first, the 1 belongs to x.
        EXPECT_EQ(n->KeyQuaternion[0].x, 1.0f);
        if (version == 1001) {
            EXPECT_EQ(n->Translation.y, 0.0f);
            EXPECT_EQ(n->Scale.x, 1.0f);
            EXPECT_EQ(n->KeyTranslation[5].z, 0.0f);
            EXPECT_EQ(n->KeyScale[5].x, 1.0f);
        } else {
            EXPECT_EQ(n->Translation.y, 1.0f);
            EXPECT_EQ(n->KeyScale[5].x, 3.0f);
        }
        // Layouts before 1004 have no name table, so the constructor's name remains.
        EXPECT_STREQ(n->Name, version >= 1004 ? "old2" : "node2");
        EXPECT_EQ(t.t->Reference[2].m[3][0], 2.0f);
        EXPECT_EQ(t.t->Position.z, 3.0f);
    }
}

TEST(TreeFile, RootsAndRenumbering) {
    // Two records with parent -1: Load takes the later one, Read node 0.
    TreeOwner a;
    a.t->Root = new CNode(nullptr, 0);
    CNode* other = new CNode(nullptr, 1);
    a.t->Root->Add(other);
    std::vector<char> s = Stored(a.t);
    int32_t* rec0 = (int32_t*)(s.data() + 32 + 64 * 2);
    // One link record is 520 bytes, or 130 ints, so this steps from node 0's record to node 1's.
    int32_t* rec1 = rec0 + 520 / 4;
    rec1[1] = -1;
    rec0[0] = 0;  // node 0 lists no child: a record listing a node whose parent is -1 is no tree
    rec0[2] = -1;
    TreeOwner b, c;
    LoadFrom(s, b.t, 1007);
    EXPECT_EQ(b.t->Root->Id, 1);
    c.t->Read(s.data(), (int)s.size());
    EXPECT_EQ(c.t->Root->Id, 0);
    b.t->Root = b.t->Node(0) ? b.t->Root : b.t->Root;

    TreeOwner g;
    g.t->Root = new CNode(nullptr, 0);
    CNode* two = new CNode(g.t->Root, 2);
    CNode* five = new CNode(two, 5);
    g.t->Root->Add(two);
    two->Add(five);
    // Indexed by old id, so it needs NbNodes() entries, which is the highest id plus one: 6 here,
    // although the tree has three nodes.
    int map[6] = {-1, -1, -1, -1, -1, -1};
    // Sanitize closes the gaps in the ids, 0, 2, 5 becoming 0, 1, 2, and reports whether it
    // changed anything. The second call below finds dense ids and returns false.
    EXPECT_TRUE(g.t->Sanitize(map));
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[2], 1);
    EXPECT_EQ(map[5], 2);
    EXPECT_EQ(g.t->NbNodes(), 3);
    EXPECT_EQ(g.t->Node(2), five);
    int map2[3];
    EXPECT_FALSE(g.t->Sanitize(map2));

    TreeOwner big;
    big.t->Root = new CNode(nullptr, 0);
    CNode* last = big.t->Root;
    // 1536 nodes is the most ValidZor accepts. They form a chain because one node can hold only
    // 128 children.
    for (int i = 1; i < 1536; i++) {
        CNode* n = new CNode(last, i);
        last->Add(n);
        last = n;
    }
    EXPECT_TRUE(big.t->ValidZor());
    CNode* over = new CNode(last, 1536);
    last->Add(over);
    EXPECT_FALSE(big.t->ValidZor());
}

TEST(TreeFile, MalformedTreesAreRefused) {
    TreeOwner a;
    a.t->Root = new CNode(nullptr, 0);
    for (int i = 1; i < 3; i++) a.t->Root->Add(new CNode(a.t->Root, i));
    std::vector<char> good = Stored(a.t);
    // Takes the bytes by value, so both readers start from the caller's corrupted buffer. Root
    // must be null as well, because this tree is unskinned and a false or 0 result would also come
    // from a successful read.
    auto refused = [](std::vector<char> bytes) {
        TreeOwner t;
        bool read = t.t->Read(bytes.data(), (int)bytes.size());
        EXPECT_FALSE(read);
        EXPECT_EQ(t.t->Root, nullptr);
        TreeOwner u;
        EXPECT_EQ(LoadFrom(bytes, u.t, 1007), 0);
        EXPECT_EQ(u.t->Root, nullptr);
    };
    auto at = [](std::vector<char>& b, size_t off) { return (int32_t*)(b.data() + off); };
    // Byte 224, the first link record for three nodes; nodes 1 and 2 follow at 744 and 1264. In
    // each, [0] is the child count, [1] the parent and [2] onward the children.
    const size_t links = 32 + 64 * 3;
    std::vector<char> b;
    b = good;
    *at(b, 0) = 0;  // no node
    refused(b);
    b = good;
    *at(b, 0) = 1537;
    refused(b);
    b = good;
    at(b, links + 520)[1] = 3;  // parent id past N
    refused(b);
    b = good;
    // -1 would be a valid empty slot; -2 is neither empty nor an id.
    at(b, links)[2] = -2;  // child id
    refused(b);
    b = good;
    at(b, links)[0] = 129;  // child count beyond the record
    refused(b);
    b = good;
    // Only the root had parent -1, so after this no record has it.
    at(b, links)[1] = 2;  // no root
    refused(b);
    // Parent ids that contradict the child lists: what no walk can take for a tree.
    const size_t r1 = links + 520, r2 = links + 2 * 520;
    b = good;
    at(b, r1)[1] = 2;  // node 1 names 2 as parent while the root lists it
    at(b, r2)[1] = 1;  // and 2 names 1: a two-node cycle under the root
    at(b, r1)[0] = 1;
    at(b, r1)[2] = 2;
    refused(b);
    b = good;
    at(b, r1)[1] = 1;  // its own parent
    refused(b);
    b = good;
    at(b, r1)[0] = 1;  // node 1 lists itself
    at(b, r1)[2] = 1;
    refused(b);
    b = good;
    at(b, r2)[0] = 1;  // node 2 lists the root
    at(b, r2)[2] = 0;
    refused(b);
    b = good;
    at(b, r1)[0] = 1;  // node 1 lists node 2, which the root lists too
    at(b, r1)[2] = 2;
    refused(b);
    // A node hung under 1 that 1 lists is a tree again.
    b = good;
    // Turns the star into the chain 0, 1, 2. The root's count, its freed slot, node 1's list and
    // node 2's parent must all change together, or the records contradict each other as in the
    // cases above.
    at(b, links)[0] = 1;
    at(b, links)[3] = -1;
    at(b, r1)[0] = 1;
    at(b, r1)[2] = 2;
    at(b, r2)[1] = 1;
    TreeOwner ok;
    ASSERT_TRUE(ok.t->Read(b.data(), (int)b.size()) || ok.t->Root);
    ASSERT_NE(ok.t->Node(2), nullptr);
    EXPECT_EQ(ok.t->Node(2)->Father, ok.t->Node(1));
    TreeOwner v;
    EXPECT_EQ(LoadFrom(good, v.t, 999), 0);
    EXPECT_EQ(v.t->Root, nullptr);

    // A name without its NUL is cut at 31 characters.
    b = good;
    memset(b.data() + 32 + 53832 * 3, 'x', 49152);
    TreeOwner n;
    ASSERT_TRUE(n.t->Read(b.data(), (int)b.size()) || n.t->Root);
    EXPECT_EQ(strlen(n.t->Root->Name), 31u);
}

// A tree in memory whose Father pointers disagree with the child lists is stored by its child
// lists (what the walks follow), so that the readers take it back.
TEST(TreeFile, StoredLinksFollowTheChildLists) {
    TreeOwner a;
    a.t->Root = new CNode(nullptr, 0);
    CNode* one = new CNode(a.t->Root, 1);
    CNode* two = new CNode(one, 2);
    a.t->Root->Add(one);
    one->Add(two);
    // Only the pointer changes; node 2 is still in node 1's list. Storing the pointer as it stands
    // would write a parent that disagrees with the lists, which the readers refuse.
    two->Father = a.t->Root;  // stale
    std::vector<char> s = Stored(a.t);
    TreeOwner b;
    ASSERT_TRUE(b.t->Read(s.data(), (int)s.size()) || b.t->Root);
    ASSERT_NE(b.t->Node(2), nullptr);
    EXPECT_EQ(b.t->Node(2)->Father, b.t->Node(1));
    TreeOwner c;
    LoadFrom(s, c.t, 1007);
    ASSERT_NE(c.t->Root, nullptr);
    EXPECT_EQ(c.t->NbNodes(), 3);
}

TEST(TreeFile, EveryTruncation) {
    // The current layout through Read, every length; an old layout through Load, every length.
    TreeOwner a;
    a.t->Root = new CNode(nullptr, 0);
    a.t->Root->Add(new CNode(a.t->Root, 1));
    std::vector<char> good = Stored(a.t);
    // Every length up to 4096 covers the header, poses and link records, which end at byte 1200
    // for two nodes. Beyond that, steps of 61 keep the run short. The full length is never tried,
    // so each call must fail.
    for (size_t len = 0; len < good.size(); len += (len < 4096 ? 1 : 61)) {
        CTree t;
        t.MakeEmpty();
        ASSERT_FALSE(t.Read(good.data(), (int)len));
        ASSERT_EQ(t.Root, nullptr);
    }
    // Version 1001 is the smallest layout, 7552 bytes for two nodes, which makes trying every
    // length affordable.
    std::vector<char> old = OldLayout(1001, 2);
    for (size_t len = 0; len < old.size(); len++) {
        // The copy ends exactly at the cut, so a read past it leaves the allocation, where an
        // address checker can see it.
        std::vector<char> cut(old.begin(), old.begin() + len);
        CTree t;
        t.MakeEmpty();
        MyFILE* f = Myfopen(cut.data(), (int)cut.size());
        ASSERT_EQ(t.Load(f, 1001), 0);
        Myfclose(f);
        ASSERT_EQ(t.Root, nullptr) << len;
    }
}

TEST(TreeFile, Fuzz) {
    std::mt19937 rng(5);
    TreeOwner a;
    RandomTree(a.t, 3, rng, false);
    std::vector<char> good = Stored(a.t);
    std::vector<char> oldGood = OldLayout(1003, 3);
    const int rounds = KESTOMAR_ADDRESS_CHECKED ? 150 : 600;
    for (int round = 0; round < rounds; round++) {
        // Even rounds send the current layout through Read, odd rounds version 1003 through Load.
        bool old = round % 2 == 1;
        std::vector<char> b = old ? oldGood : good;
        // Flip bytes, mostly in the header and link records where they matter.
        int flips = 1 + (int)(rng() % 8);
        for (int k = 0; k < flips; k++) {
            // Half the flips fall in the first 1784 bytes, where the current layout keeps its
            // header, poses and link records for three nodes.
            size_t limit = rng() % 2 ? 32 + 64 * 3 + 520 * 3 : b.size();
            b[rng() % std::min(limit, b.size())] = (char)rng();
        }
        if (rng() % 4 == 0) b.resize(rng() % b.size());
        CTree t;
        t.MakeEmpty();
        if (old) {
            MyFILE* f = Myfopen(b.data(), (int)b.size());
            t.Load(f, 1003);
            Myfclose(f);
        } else {
            t.Read(b.data(), (int)b.size());
        }
        if (t.Root) {
            // The buffer has data for three nodes only, so a header claiming more must have been
            // refused as too short.
            ASSERT_LE(t.NbNodes(), 3);
            std::vector<char> again((size_t)TreeStoredSize(t.NbNodes()));
            // Whatever a reader accepts must also be storable within the size computed for it.
            t.Store(again.data());
        }
        t.Free();
        delete[] t.Palette;
        delete[] t.Reference;
    }
}

TEST(TreeFile, MemReadWrite) {
    char buffer[16];
    int pos = 0;
    int32_t v[2] = {7, -3};
    memwrite(v, 4, 2, buffer, &pos);
    EXPECT_EQ(pos, 8);
    int32_t w[2];
    // The position is moved by both calls, here by 4 * 2 = 8 bytes, so it has to go back to the
    // start before reading.
    pos = 0;
    memread(w, 4, 2, buffer, &pos);
    EXPECT_EQ(w[1], -3);
    EXPECT_EQ(pos, 8);
}
