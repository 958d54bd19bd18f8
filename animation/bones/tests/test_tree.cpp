#include <gtest/gtest.h>

#include "animation/bones/tree.h"
#include "mesh/vecops.h"

#include <cmath>
#include <random>

namespace {

// A tree owning its nodes; ids as given, each node hung under parents[i] (-1 root).
struct TestTree {
    CTree t;
    std::vector<CNode*> nodes;
    TestTree(const std::vector<int>& ids, const std::vector<int>& parents) {
        t.MakeEmpty();
        for (size_t i = 0; i < ids.size(); i++) {
            CNode* father = parents[i] < 0 ? nullptr : nodes[parents[i]];
            CNode* n = new CNode(father, ids[i]);
            if (father) father->Add(n);
            else t.Root = n;
            nodes.push_back(n);
        }
        int N = 0;
        for (int id : ids) N = std::max(N, id + 1);
        t.Palette = new CMatrix[N];
        t.Reference = new CMatrix[N];
    }
    ~TestTree() {
        for (CNode* n : nodes) delete n;
        delete[] t.Palette;
        delete[] t.Reference;
    }
};

CVector V(float x, float y, float z) { return vmake(x, y, z); }

void ExpectNear(const CVector& a, const CVector& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(CNode, ConstructionAndChildren) {
    CNode a(nullptr, 7);
    EXPECT_STREQ(a.Name, "node7");
    EXPECT_EQ(a.BodyOffset, -1);
    EXPECT_EQ(a.AlterationPeriod, 1);
    EXPECT_EQ(a.KeyScale[1023].x, 1.0f);
    EXPECT_EQ(a.KeyQuaternion[5].w, 1.0f);
    CNode b;
    EXPECT_STREQ(b.Name, "");
    EXPECT_EQ(b.Id, 0);

    CNode kids[130];
    for (int i = 0; i < 128; i++) EXPECT_EQ(a.Add(&kids[i]), 1);
    EXPECT_EQ(a.Add(&kids[3]), 0);    // already there
    EXPECT_EQ(a.Add(&kids[128]), 0);  // 129th child
    EXPECT_EQ(a.NbSons, 128);

    CNode p;
    p.Add(&kids[0]);
    p.Add(&kids[1]);
    p.Add(&kids[2]);
    EXPECT_EQ(p.Add(&kids[1]), 0);
    p.Del(&kids[1]);
    EXPECT_EQ(p.NbSons, 2);
    EXPECT_EQ(p.Sons[1], &kids[2]);
    EXPECT_EQ(p.IndexNode(&kids[1]), -1);
    p.Del(&kids[1]);  // absent: nothing
    EXPECT_EQ(p.NbSons, 2);
}

TEST(CTree, CountAndLookups) {
    TestTree tt({0, 1, 5}, {-1, 0, 0});
    EXPECT_EQ(tt.t.NbNodes(), 6);
    CNode* out = tt.nodes[0];
    tt.t.GetNodeById(tt.t.Root, &out, 2);
    EXPECT_EQ(out, tt.nodes[0]);  // no match: unchanged
    EXPECT_EQ(tt.t.Node(5), tt.nodes[2]);

    strcpy(tt.nodes[1]->Name, "arm");
    strcpy(tt.nodes[2]->Name, "arm");
    out = nullptr;
    tt.t.GetNodeByName(tt.t.Root, &out, "arm");
    EXPECT_EQ(out, tt.nodes[2]);  // the last visited
}

TEST(CTree, NodeIdsOutsideTheFlagsAreSkipped) {
    // An id of 4096 or more has no visited flag: no walk reaches it or what hangs below it.
    TestTree tt({0, 1}, {-1, 0});
    CNode* far = new CNode(tt.nodes[1], 5000);
    tt.nodes[1]->Add(far);
    CNode* below = new CNode(far, 2);
    far->Add(below);
    EXPECT_EQ(tt.t.NbNodes(), 2);
    EXPECT_EQ(tt.t.Node(5000), nullptr);
    tt.t.MatrixPalette();  // writes palette entries 0 and 1 only (ASan watches)
    tt.nodes[1]->Del(far);
    delete far;
    delete below;
    CNode neg(nullptr, -3);
    tt.nodes[0]->Add(&neg);
    EXPECT_EQ(tt.t.NbNodes(), 2);
    tt.nodes[0]->Del(&neg);
}

TEST(CTree, NodeVisitedOnceUnderTwoParents) {
    TestTree tt({0, 1, 2}, {-1, 0, 0});
    tt.nodes[1]->Add(tt.nodes[2]);
    tt.t.Translate(1, 0, 0);
    EXPECT_EQ(tt.nodes[2]->Pivot.x, 1.0f);
}

TEST(CTree, PaletteMatrices) {
    TestTree tt({0}, {-1});
    CNode* n = tt.nodes[0];
    tt.t.MatrixPalette();
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_EQ(tt.t.Palette[0].m[i][j], i == j ? 1.0f : 0.0f);
    n->SetTranslate(1, 2, 3);
    tt.t.MatrixPalette();
    ExpectNear(tt.t.Palette[0].getTranslation(), V(1, 2, 3), 0);

    // Rotation about the pivot: the pivot maps to itself plus the translation.
    n->SetTranslate(0, 0, 0);
    n->SetPivot(3, -2, 5);
    n->SetEuler(0, 0, 90);
    tt.t.MatrixPalette();
    ExpectNear(vmulPoint(n->Pivot, tt.t.Palette[0]), n->Pivot);
    CVector p = vmulPoint(V(4, -2, 5), tt.t.Palette[0]);
    EXPECT_NEAR(vdist2(p, n->Pivot), 1.0f, 1e-5f);  // a point one unit away stays one unit away

    // The alteration counts only while the tree's switch is on.
    CMatrix before = tt.t.Palette[0];
    n->Alteration.Init(30, 0, 0);
    tt.t.MatrixPalette();
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_EQ(tt.t.Palette[0].m[i][j], before.m[i][j]);
    tt.t.AlterationOn = 1;
    tt.t.MatrixPalette();
    float diff = 0;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) diff = std::max(diff, f_abs(tt.t.Palette[0].m[i][j] - before.m[i][j]));
    EXPECT_GT(diff, 0.1f);
}

TEST(CTree, PaletteIsRotationAboutPivotThenParent) {
    // v' = ((v - P) R(e) Q(q) + P + T) x parent, over random poses of a two-node chain.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-3, 3), a(-180, 180);
    for (int trial = 0; trial < 200; trial++) {
        TestTree tt({0, 1}, {-1, 0});
        for (CNode* n : tt.nodes) {
            n->SetPivot(u(rng), u(rng), u(rng));
            n->SetEuler(a(rng), a(rng), a(rng));
            n->SetTranslate(u(rng), u(rng), u(rng));
            CQuaternion q;
            q.SetEuler(a(rng), a(rng), a(rng));
            n->SetQuaternion(q);
        }
        tt.t.MatrixPalette();
        CVector v = V(u(rng), u(rng), u(rng));
        CVector expect = v;
        for (int k = 1; k >= 0; k--) {  // the child's own motion first, then its parent's
            CNode* n = tt.nodes[k];
            CMatrix R;
            R.Id();
            R.BaseRotationDegre(n->Euler.x, n->Euler.y, n->Euler.z);
            R.Mq(n->Quaternion);
            expect = vadd(vadd(vmulPoint(vsub(expect, n->Pivot), R), n->Pivot), n->Translation);
        }
        ExpectNear(vmulPoint(v, tt.t.Palette[1]), expect, 2e-3f);
    }
}

TEST(CTree, ScaleRowsAndTranslationRow) {
    TestTree tt({0}, {-1});
    CNode* n = tt.nodes[0];
    n->SetPivot(1, 2, 3);
    n->SetScale(2, 1, 1);
    tt.t.MatrixPalette();
    // Identity rotation: row 0 doubled, t = -P with x doubled, then + P.
    EXPECT_EQ(tt.t.Palette[0].m[0][0], 2.0f);
    ExpectNear(tt.t.Palette[0].getTranslation(), V(-1, 0, 0), 0);
}

TEST(CTree, PivotWalks) {
    TestTree tt({0, 1, 2}, {-1, 0, 1});
    tt.nodes[0]->SetPivot(0, -1, 0);
    tt.nodes[1]->SetPivot(2, 1, -4);
    tt.nodes[2]->SetPivot(-3, 5, 1);
    float m = 0;
    tt.t.GetScale_x(tt.t.Root, &m);
    EXPECT_EQ(m, 3.0f);
    m = 0;
    tt.t.GetMin_z(tt.t.Root, &m);
    EXPECT_EQ(m, -4.0f);
    m = 0;
    tt.t.GetMax_y(tt.t.Root, &m);
    EXPECT_EQ(m, 5.0f);
    tt.t.ScaleY(2, 2, 2, 10, 10, 10);  // y <= 0 by 2, else by 10
    ExpectNear(tt.nodes[0]->Pivot, V(0, -2, 0), 0);
    ExpectNear(tt.nodes[1]->Pivot, V(20, 10, -40), 0);

    // Fix bakes the pose into the pivots and clears it.
    TestTree f({0}, {-1});
    f.nodes[0]->SetPivot(1, 0, 0);
    f.nodes[0]->SetTranslate(0, 3, 0);
    f.nodes[0]->SetEuler(10, 20, 30);
    f.t.MatrixPalette();
    f.t.Fix(f.t.Root);
    ExpectNear(f.nodes[0]->Pivot, V(1, 3, 0));
    EXPECT_EQ(f.nodes[0]->Euler.z, 0.0f);
}

TEST(CTree, LengthenBoneAndFree) {
    TestTree tt({0, 1, 2}, {-1, 0, 1});
    tt.nodes[0]->SetPivot(0, 0, 0);
    tt.nodes[1]->SetPivot(0, 2, 0);
    tt.nodes[2]->SetPivot(0, 4, 0);
    CNode* found = nullptr;
    tt.t.GetNodeById(tt.t.Root, &found, 0);  // leaves the subtree below unmarked
    tt.t.AddLengthBonesAfterNode(found, 1.5f);
    ExpectNear(tt.nodes[1]->Pivot, V(0, 3.5f, 0), 0);
    ExpectNear(tt.nodes[2]->Pivot, V(0, 5.5f, 0), 0);

    TestTree two({0, 1, 2}, {-1, 0, 0});
    two.nodes[1]->SetPivot(1, 0, 0);
    two.t.ResetFlags();
    two.t.AddLengthBonesAfterNode(two.nodes[0], 3);  // two children: nothing
    ExpectNear(two.nodes[1]->Pivot, V(1, 0, 0), 0);

    // Free deletes every node (ASan checks for leaks and double deletes).
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Root = new CNode(nullptr, 0);
    for (int i = 1; i < 40; i++) {
        CNode* n = new CNode(t->Root, i);
        t->Root->Add(n);
    }
    t->Free();
    EXPECT_EQ(t->Root, nullptr);
    delete t;
}
