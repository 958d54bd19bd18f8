// Key poses, inverse kinematics, the templates and the gait cycles.
#include <gtest/gtest.h>

#include "animation/bones/gaits.h"
#include "animation/bones/inversecinematic.h"
#include "animation/bones/keys.h"
#include "mesh/vecops.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

struct TreeOwner {
    CTree* t = new CTree;
    TreeOwner() { t->MakeEmpty(); }
    ~TreeOwner() {
        t->Free();
        delete[] t->Palette;
        delete[] t->Reference;
        delete t;
    }
    // A chain root -> 1 -> ... -> n - 1 along +x, one unit apart; extra children of the root.
    void Chain(int n, int extraRootChildren = 0) {
        std::vector<CNode*> nodes;
        for (int i = 0; i < n; i++) {
            CNode* father = i ? nodes.back() : nullptr;
            CNode* node = new CNode(father, i);
            node->SetPivot((float)i, 0, 0);
            if (father) father->Add(node);
            nodes.push_back(node);
        }
        t->Root = nodes[0];
        for (int k = 0; k < extraRootChildren; k++) {
            CNode* x = new CNode(t->Root, n + k);
            x->SetPivot(0, 1, 0);
            t->Root->Add(x);
        }
        t->Palette = new CMatrix[n + extraRootChildren];
        t->Reference = new CMatrix[n + extraRootChildren];
    }
};

void Near(const CVector& a, const CVector& b, float eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(Keys, Interpolation) {
    TreeOwner o;
    o.Chain(3);
    CNode* n = o.t->Node(1);
    n->KeyEuler[1].Init(0, 0, 350);
    n->KeyEuler[3].Init(1, 2, 3);
    n->KeyTranslation[3].Init(4, 5, 6);
    o.t->InterpolateKeys(3, 3, 0.5f);
    EXPECT_EQ(n->Euler.z, 3.0f);
    EXPECT_EQ(n->Translation.y, 5.0f);
    EXPECT_EQ(o.t->LastA, 3);
    EXPECT_EQ(o.t->LastB, 3);
    EXPECT_EQ(o.t->LastT, 0.5f);
    EXPECT_EQ(o.t->LastTwoAnim, 0);
    o.t->InterpolateKeys(0, 1, 0.25f);
    EXPECT_FLOAT_EQ(n->Euler.z, 87.5f);  // no wrapping
    EXPECT_EQ(o.t->InterpolateKeys(0, 1024, 0.5f), 0);  // a key outside the slots: nothing
    EXPECT_FLOAT_EQ(n->Euler.z, 87.5f);

    // The blend: w = 0 is the first pair, w = 1 the second.
    n->KeyEuler[5].Init(0, 40, 0);
    n->KeyQuaternion[5].SetEuler(0, 0, 30);
    o.t->InterpolateKeysTwoAnim(0, 1, 0.25f, 3, 5, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(n->Euler.z, 87.5f);
    EXPECT_EQ(o.t->LastTwoAnim, 1);
    o.t->InterpolateKeysTwoAnim(0, 1, 0.25f, 3, 5, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(n->Euler.y, 21.0f);
    EXPECT_EQ(o.t->LastWeight, 1.0f);
}

TEST(Keys, Alteration) {
    EXPECT_FLOAT_EQ(mod1(2.5f), 0.5f);
    EXPECT_EQ(mod1(2.0f), 0.0f);
    EXPECT_FLOAT_EQ(mod1(-0.25f), 0.75f);
    EXPECT_EQ(mod1(0.0f), 1.0f);
    TreeOwner o;
    o.Chain(2);
    CNode* n = o.t->Node(1);
    n->AlterationAmplitude.Init(10, 0, 0);
    o.t->InterpolateKeys(2, 2, 0.5f);
    EXPECT_NEAR(n->Alteration.x, 10.0f, 1e-4f);
    o.t->InterpolateKeys(2, 2, 0.0f);
    EXPECT_NEAR(n->Alteration.x, 0.0f, 1e-4f);
    n->AlterationPeriod = 0;  // guarded: as a period of 1
    o.t->InterpolateKeys(2, 3, 0.5f);
    EXPECT_NEAR(n->Alteration.x, 10.0f, 1e-4f);
    o.t->ResetAlteration();
    EXPECT_EQ(n->AlterationPeriod, 1);
    EXPECT_EQ(n->AlterationAmplitude.x, 0.0f);
}

TEST(Keys, SlotsFoldsAndCentres) {
    TreeOwner o;
    o.Chain(2);
    CNode* n = o.t->Node(1);
    n->SetScale(2, 2, 2);
    n->SetEuler(10, 20, 30);
    o.t->StoreKey(8);
    EXPECT_EQ(n->KeyEuler[8].y, 20.0f);
    o.t->CleanKey(8);
    EXPECT_EQ(n->KeyEuler[8].y, 0.0f);
    EXPECT_EQ(n->KeyScale[8].x, 1.0f);
    EXPECT_EQ(n->Scale.x, 2.0f);  // the current scale stays
    n->SetEuler(5, 6, 7);
    o.t->BackupKey();
    n->SetEuler(0, 0, 0);
    o.t->RestoreKey();
    EXPECT_EQ(n->Euler.z, 7.0f);

    // Fix2Quats then Fix2Eulers keeps every rotation.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> a(-80, 80);
    CMatrix before[4];
    for (int k = 0; k < 4; k++) {
        n->KeyEuler[k].Init(a(rng), a(rng), a(rng));
        n->KeyQuaternion[k].SetEuler(a(rng), a(rng), a(rng));
        before[k].Id();
        before[k].RotationDegre(n->KeyEuler[k].x, n->KeyEuler[k].y, n->KeyEuler[k].z);
        before[k].Mq(n->KeyQuaternion[k]);
    }
    o.t->Fix2Quats();
    EXPECT_EQ(n->KeyEuler[2].x, 0.0f);
    o.t->Fix2Eulers();
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(n->KeyQuaternion[k].w, 1.0f);
        CMatrix after;
        after.Id();
        after.RotationDegre(n->KeyEuler[k].x, n->KeyEuler[k].y, n->KeyEuler[k].z);
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) EXPECT_NEAR(after.m[r][c], before[k].m[r][c], 2e-4f);
    }

    o.t->Node(0)->KeyTranslation[5].Init(3, 0, 0);
    n->KeyTranslation[5].Init(0, 3, 0);
    o.t->Centers();
    EXPECT_EQ(o.t->KeyCentres[5].x, 3.0f);
    EXPECT_EQ(o.t->KeyCentres[6].x, 0.0f);

    // The current pose as the rest pose: its key becomes the identity rotation.
    n->SetEuler(0, 0, 90);
    n->Quaternion.Id();
    o.t->StoreKey(0);
    o.t->MatrixPalette();
    CVector p = vmulPoint(o.t->Node(1)->Pivot, o.t->Palette[1]);
    o.t->FixThePose();
    Near(n->Pivot, p, 1e-5f);
    Near(n->KeyEuler[0], vmake(0, 0, 0), 1e-3f);
    EXPECT_EQ(n->Euler.z, 0.0f);
}

TEST(Keys, ChainsAndSolver) {
    EXPECT_EQ(sign(0), -1);
    EXPECT_EQ(sign(0.0f), -1);
    EXPECT_EQ(sign(3), 1);
    EXPECT_EQ(sign(-0.5f), -1);

    TreeOwner short1;
    short1.Chain(2);
    CQuaternion q = short1.t->Node(1)->Quaternion;
    EXPECT_EQ(DoInverseCinematic(short1.t, 1, 0, 1, 0), 2);  // a child of the root: nothing
    EXPECT_EQ(short1.t->Node(1)->Quaternion.x, q.x);
    EXPECT_EQ(DoInverseCinematic(short1.t, 0, 0, 1, 0), 1);

    // End, middle joint, root with two children: only the middle turns.
    TreeOwner three;
    three.Chain(3, 1);
    EXPECT_EQ(DoInverseCinematic(three.t, 2, 0, 0.1f, 0), 3);
    EXPECT_NE(three.t->Node(1)->Quaternion.w, 1.0f);
    EXPECT_EQ(three.t->Node(0)->Quaternion.w, 1.0f);
    EXPECT_EQ(three.t->Node(2)->Quaternion.w, 1.0f);
    // A root with exactly one child (the middle joint): nothing turns.
    TreeOwner single;
    single.Chain(3);
    DoInverseCinematic(single.t, 2, 0, 0.1f, 0);
    EXPECT_EQ(single.t->Node(1)->Quaternion.w, 1.0f);
    // No displacement: every joint skipped.
    TreeOwner still;
    still.Chain(5, 1);
    DoInverseCinematic(still.t, 4, 0, 0, 0);
    for (int i = 0; i < 5; i++) EXPECT_EQ(still.t->Node(i)->Quaternion.w, 1.0f);

    // Reachable targets: met within 0.001 or after the ten passes; the scaled and the unscaled
    // forms aim at +8 d and -d.
    struct Case {
        bool scaled;
        CVector d;
    } cases[] = {{true, vmake(-0.25f, 0.1f, 0)}, {false, vmake(1, -0.5f, 0)}, {true, vmake(-0.1f, -0.2f, 0.05f)}};
    for (const Case& c : cases) {
        TreeOwner o;
        o.Chain(6, 1);
        CollectChain(o.t, 5);
        CalcMatricesAndLengthsIC();
        CVector start = _positions[0];
        CVector goal = c.scaled ? vadd(start, vscale(c.d, 8)) : vsub(start, c.d);
        if (c.scaled) DoInverseCinematic(o.t, 5, c.d.x, c.d.y, c.d.z);
        else DoInverseCinematicNoScale(o.t, 5, c.d.x, c.d.y, c.d.z);
        CalcMatricesAndLengthsIC();
        EXPECT_LT(vsub(_positions[0], goal).Norme(), 0.05f);
        // The bone lengths stay.
        for (int k = 0; k + 1 < _nlist - 1; k++) EXPECT_NEAR(_lengths[k], 1.0f, 1e-4f);
    }
    // A chain bent out of its plane by turned joints: the joints below them turn in their own
    // parent's frame, so each call moves the end towards its target: never back along the
    // displacement, the bones keeping their lengths.
    for (const CVector d : {vmake(0, 0.05f, 0), vmake(0, 0, -0.05f), vmake(0.05f, 0, 0), vmake(-0.05f, 0.05f, 0)}) {
        TreeOwner o;
        o.Chain(6, 1);
        o.t->Node(2)->Quaternion.AxisAngle(vmake(0, 1, 0), 1.2f);
        o.t->Node(3)->Quaternion.AxisAngle(vmake(1, 0, 0), 0.9f);
        CollectChain(o.t, 5);
        CalcMatricesAndLengthsIC();
        float last = _positions[0].dot(d);
        for (int call = 0; call < 40; call++) {
            DoInverseCinematic(o.t, 5, d.x, d.y, d.z);
            CalcMatricesAndLengthsIC();
            EXPECT_GE(_positions[0].dot(d), last - 1e-5f) << d.x << " " << d.y << " " << d.z << " call " << call;
            last = _positions[0].dot(d);
            for (int k = 0; k + 1 < _nlist - 1; k++) ASSERT_NEAR(_lengths[k], 1.0f, 1e-4f);
        }
    }
    // Chains over 127 nodes are refused.
    TreeOwner longChain;
    longChain.Chain(140, 1);
    EXPECT_EQ(DoInverseCinematic(longChain.t, 139, 0, 1, 0), 0);
    EXPECT_TRUE(CollectChain(longChain.t, 120));
    EXPECT_EQ(_nlist, 121);
    CalcMatricesAndLengths();
    EXPECT_NEAR(_positions[0].x, 120.0f, 1e-4f);
}

TEST(Templates, BipedAndQuadruped) {
    TreeOwner b;
    b.t->Biped();
    EXPECT_EQ(b.t->NbNodes(), 17);
    CNode* out = nullptr;
    b.t->GetNodeByName(b.t->Root, &out, "L_hand");
    EXPECT_EQ(out->Id, 4);
    out = nullptr;
    b.t->GetNodeByName(b.t->Root, &out, "abdomen");
    EXPECT_EQ(out->Id, 16);
    EXPECT_STREQ(b.t->Node(1)->Father->Name, "torso");
    std::vector<std::string> chain;
    for (CNode* n = b.t->Node(7); n; n = n->Father) chain.push_back(n->Name);
    EXPECT_EQ(chain, (std::vector<std::string>{"R_hand", "R_elbow", "R_shoulder", "neck", "torso", "abdomen", "basin"}));
    float m[6] = {1e7f, 1e7f, 1e7f, -1e7f, -1e7f, -1e7f};
    b.t->GetMin_x(b.t->Root, &m[0]);
    b.t->GetMin_y(b.t->Root, &m[1]);
    b.t->GetMin_z(b.t->Root, &m[2]);
    b.t->GetMax_x(b.t->Root, &m[3]);
    b.t->GetMax_y(b.t->Root, &m[4]);
    b.t->GetMax_z(b.t->Root, &m[5]);
    const float expect[6] = {-11.5f, -4, -1.5f, 11.5f, 30, 3};
    for (int i = 0; i < 6; i++) EXPECT_EQ(m[i], expect[i]);

    TreeOwner q;
    q.t->Quadriped();
    EXPECT_STREQ(q.t->Node(16)->Name, "node16");
    float y0 = 1e7f, y1 = -1e7f, z0 = 1e7f, z1 = -1e7f;
    q.t->GetMin_y(q.t->Root, &y0);
    q.t->GetMax_y(q.t->Root, &y1);
    q.t->GetMin_z(q.t->Root, &z0);
    q.t->GetMax_z(q.t->Root, &z1);
    EXPECT_EQ(y0, 4.5f);
    EXPECT_EQ(y1, 30.0f);
    EXPECT_EQ(z0, -8.0f);
    EXPECT_EQ(z1, 7.5f);
}

TEST(Gaits, WalkRunAndJump) {
    TreeOwner b;
    b.t->Biped();
    const int elbowL = 3, elbowR = 6, kneeL = 13, kneeR = 10;
    EXPECT_EQ(DoFrameWalkRunJump(b.t, 0, 0, 4, -1, 5, 5, elbowL, elbowR, kneeL, kneeR), 0);
    EXPECT_EQ(DoFrameWalkRunJump(b.t, 0, 0, 4, 5, 5, 5, elbowL, elbowR, kneeL, 40), -1);
    EXPECT_EQ(DoFrameWalkRunJump(b.t, 0, 1020, 4, 5, 5, 5, elbowL, elbowR, kneeL, kneeR), 0);  // past slot 1023
    for (int poses : {2147483647, 1073741824, 513})  // 2 n past the slots, and past int
        EXPECT_EQ(DoFrameWalkRunJump(b.t, 0, 0, poses, 5, 5, 5, elbowL, elbowR, kneeL, kneeR), 0) << poses;
    EXPECT_EQ(DoFrameWalkRunJump(b.t, 5, 0, 4, 5, 5, 5, elbowL, elbowR, kneeL, kneeR), 1);
    for (int i = 0; i < 17; i++) EXPECT_EQ(b.t->Node(i)->KeyEuler[0].x, 0.0f);

    // Shoulders apart along x: swings in Euler x; steplen 0: only tilts and sway.
    EXPECT_EQ(DoFrameWalkRunJump(b.t, 0, 10, 2, 0, 6, 4, elbowL, elbowR, kneeL, kneeR), 1);
    EXPECT_EQ(b.t->Node(kneeL)->KeyEuler[11].x, 0.0f);
    EXPECT_EQ(b.t->Node(0)->KeyTranslation[10].y, 0.0f);  // no bob
    float tilt = 0;
    for (int k = 10; k < 14; k++) tilt += f_abs(b.t->Node(0)->KeyEuler[k].z);  // pelvis is the basin
    EXPECT_GT(tilt, 0.0f);
    EXPECT_EQ(b.t->Node(0)->KeyEuler[14].z, 0.0f);  // only keys 10 to 13

    TreeOwner w;
    w.t->Biped();
    DoFrameWalkRunJump(w.t, 0, 0, 2, 10, 0, 0, elbowL, elbowR, kneeL, kneeR);
    float swing = 0;
    for (int k = 0; k < 4; k++) swing += f_abs(w.t->Node(12)->KeyEuler[k].x);  // left hip
    EXPECT_GT(swing, 0.0f);
    EXPECT_EQ(w.t->Node(12)->KeyEuler[0].z, 0.0f);  // gap 0: no sway

    // A biped turned a quarter: the shoulders differ along z, the swings go into Euler z.
    TreeOwner t;
    t.t->Biped();
    for (int i = 0; i < 17; i++) {
        CVector& p = t.t->Node(i)->Pivot;
        p.Init(p.z, p.y, p.x);
    }
    DoFrameWalkRunJump(t.t, 0, 0, 2, 10, 0, 0, elbowL, elbowR, kneeL, kneeR);
    float x = 0, z = 0;
    for (int k = 0; k < 4; k++) {
        x += f_abs(t.t->Node(12)->KeyEuler[k].x);
        z += f_abs(t.t->Node(12)->KeyEuler[k].z);
    }
    EXPECT_EQ(x, 0.0f);
    EXPECT_GT(z, 0.0f);

    // The jump: the right knee holds -0.5 W at r = 0 and 0 at r = 0.2.
    TreeOwner j;
    j.t->Biped();
    const float steplen = 6;
    DoFrameWalkRunJump(j.t, 4, 0, 5, steplen, 0, 0, elbowL, elbowR, kneeL, kneeR);
    float H = 30 - (-4);
    float S = 1;  // left shoulder minus right shoulder along x is positive
    float W = steplen / H * -260 * S;
    EXPECT_NEAR(j.t->Node(kneeR)->KeyEuler[0].x, -0.5f * W, 1e-4f);
    EXPECT_NEAR(j.t->Node(kneeR)->KeyEuler[1].x, 0.0f, 1e-4f);
    EXPECT_NEAR(j.t->Node(elbowL)->KeyEuler[3].x, 0.2f * W, 1e-4f);
}

TEST(Gaits, CycleTree) {
    TreeOwner o;
    o.Chain(2);
    CNode* n = o.t->Node(1);
    for (int k = 0; k < 4; k++) {
        n->KeyEuler[k].Init((float)k, 0, 0);
        n->KeyScale[k].Init((float)k, 1, 1);
    }
    cycletree(o.t, 0, 4);
    EXPECT_EQ(n->KeyEuler[0].x, 1.0f);
    EXPECT_EQ(n->KeyEuler[3].x, 0.0f);
    EXPECT_EQ(n->KeyScale[0].x, 0.0f);  // scales stay
    cycletree(o.t, 2, 1);
    EXPECT_EQ(n->KeyEuler[2].x, 3.0f);
    n->Euler.Init(9, 9, 9);
    o.t->Palette = o.t->Palette;
    float y = hauteur_y(o.t, 1, 0);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(n->Euler.x, 9.0f);  // the pose comes back
}
