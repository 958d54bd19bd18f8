// Skinning transforms, node reductions, procedural poses and the new-skeleton commands.
#include <gtest/gtest.h>

#include "animation/poses.h"
#include "animation/skinning.h"
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace {

CVector V(float x, float y, float z) { return vmake(x, y, z); }

// World object 0 of the edited scene with a node list given by parents (-1 root first) and
// pivots, and vertices bound to random nodes.
struct NodeList : ::testing::Test {
    ZOR& z = Scene;
    void TearDown() override { z.Clean(); }
    CObject3D* Make(const std::vector<int>& parents, const std::vector<CVector>& pivots, int vertices,
                    unsigned seed = 1) {
        z.NbWorldObjects = 1;
        CObject3D* o = new CObject3D;
        o->Init(vertices, 0);
        z.WorldObjects[0] = o;
        std::vector<CNode*> nodes;
        for (size_t i = 0; i < parents.size(); i++) {
            CNode* father = parents[i] < 0 ? nullptr : nodes[parents[i]];
            CNode* n = new CNode(father, (int)i);
            n->Pivot = pivots[i];
            if (father) father->Add(n);
            nodes.push_back(n);
        }
        // The list in walk order (the parents above precede their children).
        REC_NB_NODES = 0;
        nodingSkinNode(nodes[0]);
        for (int i = 0; i < REC_NB_NODES; i++) {
            z.Nodes[0][i] = REC_NODES[i];
            REC_NODES[i]->Id = i;
        }
        z.NbNodes[0] = (int16_t)REC_NB_NODES;
        std::mt19937 rng(seed);
        for (int v = 0; v < vertices; v++) {
            CVertex& x = o->Vertices[v];
            x.Stok = V((float)(rng() % 100) / 10, (float)(rng() % 100) / 10, 0);
            for (int k = 0; k < 4; k++) x.Index[k] = (unsigned short)(rng() % parents.size());
        }
        return o;
    }
    // Ids equal list positions and every vertex reference names a listed node.
    void Check() {
        int n = z.NbNodes[0];
        ASSERT_GT(n, 0);
        for (int i = 0; i < n; i++) {
            ASSERT_NE(z.Nodes[0][i], nullptr);
            ASSERT_EQ(z.Nodes[0][i]->Id, i);
            for (int k = 0; k < z.Nodes[0][i]->NbSons; k++) {
                bool listed = false;
                for (int j = 0; j < n; j++) listed = listed || z.Nodes[0][j] == z.Nodes[0][i]->Sons[k];
                ASSERT_TRUE(listed);
            }
        }
        for (int i = n; i < 1024; i++) ASSERT_EQ(z.Nodes[0][i], nullptr);
        CObject3D* o = z.WorldObjects[0];
        for (int v = 0; v < o->nVertices; v++)
            for (int k = 0; k < 4; k++) ASSERT_LT(o->Vertices[v].Index[k], n);
    }
};

// A random tree of n nodes with random pivots (with coincident: one in five at its parent's).
void RandomTree(int n, std::mt19937& rng, std::vector<int>& parents, std::vector<CVector>& pivots,
                bool coincident = true) {
    std::uniform_real_distribution<float> u(-10, 10);
    parents.assign(1, -1);
    pivots.assign(1, V(0, 0, 0));
    for (int i = 1; i < n; i++) {
        parents.push_back((int)(rng() % i));
        pivots.push_back(coincident && rng() % 5 == 0 ? pivots[parents.back()] : V(u(rng), u(rng), u(rng)));
    }
}

}  // namespace

TEST_F(NodeList, ReductionsKeepTheListValid) {
    std::mt19937 rng(2);
    for (int trial = 0; trial < 12; trial++) {
        std::vector<int> parents;
        std::vector<CVector> pivots;
        RandomTree(20 + (int)(rng() % 200), rng, parents, pivots);
        Make(parents, pivots, 300, (unsigned)trial);
        switch (trial % 6) {
            case 0: ReduceTreeStrictClose(0); break;
            case 1: ReduceTreeEnding(0, true, 10); break;
            case 2: ReduceTreeSons(0); break;
            case 3: ReduceTreeStrict(0, 12); break;
            case 4: DeleteFirstNode(0); break;
            case 5: ReduceTreeEndingFromSelectedLast(0, false, 0, 3); break;
        }
        Check();
        if (trial % 6 == 2) {
            for (int i = 0; i < z.NbNodes[0]; i++) EXPECT_LE(z.Nodes[0][i]->NbSons, 16);
        }
        z.Clean();
    }
}

TEST_F(NodeList, ChainEndsAndSons) {
    // A chain of five nodes below the root loses only its last node with count 0.
    Make({-1, 0, 1, 2, 3, 4}, {V(0, 0, 0), V(0, 1, 0), V(0, 2, 0), V(0, 3, 0), V(0, 4, 0), V(0, 5, 0)}, 10);
    ReduceTreeEnding(0, false, 0);
    EXPECT_EQ(z.NbNodes[0], 5);
    Check();
    ReduceTreeEnding(0, false, 100);  // enough room: only renumbered
    EXPECT_EQ(z.NbNodes[0], 5);
    z.Clean();

    std::vector<int> parents(41, 0);
    parents[0] = -1;
    std::vector<CVector> pivots(41, V(1, 1, 1));
    Make(parents, pivots, 50);
    ReduceTreeSons(0);
    EXPECT_LE(z.Nodes[0][0]->NbSons, 16);
    EXPECT_EQ(z.NbNodes[0], 43);  // two group nodes
    Check();
}

TEST_F(NodeList, ClosePivotsMerge) {
    CObject3D* o = Make({-1, 0, 1, 1}, {V(0, 10, 0), V(0, 5, 0), V(1, 0, 0), V(1, 0, 0)}, 4);
    for (int v = 0; v < 4; v++) {
        o->Vertices[v].Stok = V(0, (float)v * 10, 0);  // the root lies within the mesh
        for (int k = 0; k < 4; k++) o->Vertices[v].Index[k] = 3;
    }
    ReduceTreeStrictClose(0);
    Check();
    EXPECT_EQ(z.NbNodes[0], 3);  // the two children at one place became one
    EXPECT_EQ(o->Vertices[0].Index[0], 2);
    // A node with no bound vertex has no size.
    EXPECT_EQ(SizeIndex(o, 7), -20000000.0f);
}

TEST_F(NodeList, MergeRefusesOver128Children) {
    std::vector<int> parents = {-1, 0, 0, 0};
    std::vector<CVector> pivots = {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(5, 5, 5)};
    for (int i = 0; i < 127; i++) {
        parents.push_back(1);
        pivots.push_back(V(3, (float)i, 0));
    }
    for (int i = 0; i < 10; i++) {
        parents.push_back(2);
        pivots.push_back(V(4, (float)i, 0));
    }
    Make(parents, pivots, 20);
    CNode* a = z.Nodes[0][0];
    CNode* b = nullptr;
    for (int i = 0; i < z.NbNodes[0]; i++)
        if (z.Nodes[0][i]->NbSons == 127) b = z.Nodes[0][i];
    ASSERT_NE(b, nullptr);
    int before = z.NbNodes[0];
    MergeNode(0, a, b);  // the root would hold 1 + 127 + ... children: refused
    CNode* c = nullptr;
    for (int i = 0; i < z.NbNodes[0]; i++)
        if (z.Nodes[0][i]->NbSons == 127) c = z.Nodes[0][i];
    EXPECT_EQ(z.NbNodes[0], before);
    EXPECT_NE(c, nullptr);
    Check();
}

TEST_F(NodeList, StrictReductionOfABigSkeleton) {
    std::mt19937 rng(9);
    std::vector<int> parents;
    std::vector<CVector> pivots;
    RandomTree(200, rng, parents, pivots, false);
    CObject3D* o = Make(parents, pivots, 500);
    // Bind every vertex to a node near it.
    for (int v = 0; v < o->nVertices; v++)
        for (int k = 0; k < 4; k++) o->Vertices[v].Index[k] = (unsigned short)(v % 200);
    ReduceTreeStrict(0, 52);
    Check();
    EXPECT_LE(z.NbNodes[0], 51);
    // With -1 at most one node goes after the stubs.
    int n = z.NbNodes[0];
    ReduceTreeStrict(0, -1);
    EXPECT_GE(z.NbNodes[0], n - 1 - n / 2);
    Check();
}

TEST_F(NodeList, DeletePivot) {
    Make({-1, 0, 1, 2}, {V(0, 0, 0), V(0, 1, 0), V(0, 2, 0), V(0, 3, 0)}, 8);
    CNode* parent = z.Nodes[0][0];
    CNode* child = z.Nodes[0][2];
    DeletePivotAndReplace(0, 1);
    // The caller relinks the single child.
    parent->Sons[parent->IndexNode(parent)] = child;
    child->Father = parent;
    EXPECT_EQ(z.NbNodes[0], 3);
    Check();
}

TEST(Skinning, BakeAndScale) {
    ZOR& z = Scene;
    CObject3D* o = new CObject3D;
    o->Cube(2, 2, 2);
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Root = new CNode(nullptr, 0);
    CNode* c = new CNode(t->Root, 1);
    t->Root->Add(c);
    c->SetPivot(1, 0, 0);
    t->Palette = new CMatrix[2];
    c->KeyEuler[4].Init(0, 0, 30);
    c->KeyTranslation[4].Init(1, 0, 0);
    // Baking zero angles changes nothing but folds every key's Euler angles.
    CVector before = o->Vertices[0].Stok;
    ApplyTransformTree(o, t);
    EXPECT_EQ(o->Vertices[0].Stok.x, before.x);
    EXPECT_EQ(c->KeyEuler[4].z, 0.0f);
    CQuaternion q;
    q.Id();
    CMatrix R;
    R.Id();
    R.RotationDegre(0, 0, 30);
    q.From(R);
    EXPECT_NEAR(c->KeyQuaternion[4].z, q.z, 1e-5f);
    // A rotated object: its rotation ends 0 and the mesh turns instead.
    o->Rot.Init(0, 0, 90);
    KEYFRAMER_KEYNUM = 4;
    ApplyTransformTree(o, t);
    EXPECT_EQ(o->Rot.z, 0.0f);
    EXPECT_NEAR(f_abs(c->Pivot.y), 1.0f, 1e-5f);  // (1, 0, 0) turned a quarter about z
    EXPECT_NEAR(c->Pivot.x, 0.0f, 1e-5f);
    EXPECT_NEAR(c->Translation.y, c->Pivot.y, 1e-5f);  // the current pose is key 4's
    // Scaling by (-1, 1, 1): mirror case 1, faces reversed.
    int v0 = o->Faces[0].v1;
    ApplyScalingTreeMulM(o, t, V(-1, 1, 1));
    EXPECT_EQ(o->Faces[0].v2, v0);
    EXPECT_NEAR(f_abs(c->Pivot.y), 1.0f, 1e-5f);
    CVector p = c->Pivot;
    TabKeys[329] = 1;
    ApplyScalingTreeMulM(o, t, V(2, 2, 2));  // the key held: the mesh only
    EXPECT_EQ(c->Pivot.y, p.y);
    TabKeys[329] = 0;

    // Shared: vertices of a group bound inside a subtree.
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].group = 3;
        o->Vertices[v].Index[0] = 1;
        o->Vertices[v].Index[1] = v == 0 ? 0 : 1;
        o->Vertices[v].tag = 0;
    }
    EXPECT_TRUE(Shared(o, c, 3));
    EXPECT_EQ(o->Vertices[0].tag, 0);
    EXPECT_EQ(o->Vertices[1].tag, 1);
    EXPECT_FALSE(Shared(o, c, 7));
    EXPECT_EQ(ApplyTranslationTree(o, t, V(0, 0, 1)), 2);
    EXPECT_EQ(c->Pivot.z, 1.0f);

    o->Free();
    delete o;
    t->Free();
    delete[] t->Palette;
    delete t;
    (void)z;
}

TEST(Poses, GroundTopAndKeys) {
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    o->Vertices[0].Stok = V(0, -2, 0);
    o->Vertices[1].Stok = V(1, 3, 0);
    o->Vertices[2].Stok = V(0, 1, 1);
    o->Faces[0].Init(0, 1, 2);
    ApplyToGround(o);
    EXPECT_EQ(o->Vertices[0].Stok.y, -5.0f);
    EXPECT_EQ(o->Vertices[1].Stok.y, 0.0f);
    EXPECT_EQ(o->Coo.y, 3.0f);
    ApplyToTop(o);
    EXPECT_EQ(o->Vertices[0].Stok.y, 0.0f);
    EXPECT_EQ(Unkeying(o), 0);

    CMatrix m[2];
    m[0].Id();
    m[1].Id();
    m[1].RotationDegre(0, 0, 20);
    CalculatePosesWind(o, m, 2);
    EXPECT_EQ(o->nKeys, 2);
    EXPECT_EQ(o->Keys[0][0], o->Vertices[0].Stok.x);
    o->Rare->MorphState[1] = 5;
    CalculatePosesWind2(o, m, 2);  // keys present: none made, state words cleared
    EXPECT_EQ(o->nKeys, 2);
    EXPECT_EQ(o->Rare->MorphState[1], 0);
    EXPECT_EQ(Unkeying(o), 2);
    EXPECT_EQ(o->nKeys, 0);
    // Vertex selection on, nothing selected: keys equal the rest positions.
    Scene.VertexSelection = 1;
    for (int v = 0; v < 3; v++) o->Vertices[v].tag2 = 0;
    CalculatePosesWind(o, m, 2);
    EXPECT_EQ(o->Keys[1][6 + 1], o->Vertices[1].Stok.y);
    Scene.VertexSelection = 0;
    Unkeying(o);
    CalculatePosesHazard(o, m, 2);
    EXPECT_EQ(o->nKeys, 2);
    o->Free();
    delete o;

    // Keys reversed in time.
    ZOR& z = Scene;
    z.NbWorldObjects = 1;
    z.WorldObjects[0] = new CObject3D;
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Root = new CNode(nullptr, 0);
    z.WorldTrees[0] = t;
    for (int k = 0; k < 5; k++) t->Root->KeyEuler[k].x = (float)k;
    InvertAnimBones(0, 2, 2);
    EXPECT_EQ(t->Root->KeyEuler[2].x, 2.0f);
    InvertAnimBones(0, 0, 4);
    EXPECT_EQ(t->Root->KeyEuler[0].x, 3.0f);
    EXPECT_EQ(t->Root->KeyEuler[3].x, 0.0f);
    EXPECT_EQ(t->Root->KeyEuler[4].x, 4.0f);
    InvertAnimBones(0, 3, 2000);  // outside the slots: nothing
    z.Clean();
}

TEST(Poses, NewSkeletons) {
    ZOR& z = Scene;
    z.NbWorldObjects = 2;
    for (int i = 0; i < 2; i++) {
        z.WorldObjects[i] = new CObject3D;
        z.WorldObjects[i]->CubeWorld(-5, -10, -1, 5, 20, 1);
    }
    z.CurrentWorldObject = -1;
    NewBiped();
    EXPECT_EQ(z.WorldTrees[0], nullptr);
    z.CurrentWorldObject = 0;
    NewBiped();
    CTree* t = z.WorldTrees[0];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->NbNodes(), 17);
    EXPECT_NEAR(t->Node(15)->Pivot.y, -4.75f, 1e-4f);  // head
    CVector foot = t->Node(14)->Pivot;                  // L_foot
    EXPECT_NEAR(foot.x, 1.85870f, 1e-4f);
    EXPECT_NEAR(foot.y, 19.0f, 1e-4f);
    EXPECT_NEAR(foot.z, -0.03958f, 1e-4f);
    NewBiped();  // a tree already: unchanged
    EXPECT_EQ(z.WorldTrees[0], t);
    z.CurrentWorldObject = 1;
    NewQuadriped();
    EXPECT_STREQ(z.WorldTrees[1]->Node(3)->Name, "node3");
    z.Clean();
}
