// The thumbnail panels: one bank object drawn in the middle of a panel two cells wide, plain
// white when its textures are not in the scene; clicks counting only after 100 frames; "Clean"
// deleting the files of the banks that held an object; Escape closing the panel with its
// thumbnails released; the replicates' panel without a message when empty.
#include "editor/thumbnails.h"

#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "effects/builtins.h"
#include "editor/messages.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/overlay.h"
#include "modelling/replicate.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

struct Thumbnails : Overlay {
    char kept[1024];
    CObject3D* keptReplicates[4];
    void SetUp() override {
        Overlay::SetUp();
        ASSERT_TRUE(Render.setupRenderTexture(0, 128, 128));
        // Effects an earlier test left in the scene's slots (a run's restore puts back its backup)
        // belong to a context gone with that test: built again in this one.
        Scene.shaders_null();
        Scene.shaders_init();
        std::memcpy(kept, ExecutablePath, sizeof kept);
        char cwd[1024];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", cwd);
        CObject3D** r[4] = {&ReplicateAdded, &ReplicateAdded2, &ReplicateAdded3, &ReplicateAdded4};
        for (int k = 0; k < 4; k++) {
            keptReplicates[k] = *r[k];
            *r[k] = nullptr;
        }
        wait_draw_rep_bank = 0;
        TabKeys[27] = 0;
    }
    void TearDown() override {
        ReleaseThumbnails();
        for (CObject3D*& b : Bank_Object) {
            memoryscene::FreeObject(b);
            b = nullptr;
        }
        CObject3D** r[4] = {&ReplicateAdded, &ReplicateAdded2, &ReplicateAdded3, &ReplicateAdded4};
        for (int k = 0; k < 4; k++) *r[k] = keptReplicates[k];
        std::memcpy(ExecutablePath, kept, sizeof kept);
        VIEW_BANK_OBJECTS = 0;
        TabKeys[27] = 0;
        Overlay::TearDown();
    }
    // A box whose faces name texture slot 77, which the scene does not hold.
    static CObject3D* bankBox() {
        CObject3D* o = memoryscene::Box(vmake(0, 0, 0));
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Diffuse.Init(1, 1, 1, 1);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 77;
        return o;
    }
    bool panel() {
        bool closed = false;
        frame([&] { closed = ViewBankObjects(); });
        return closed;
    }
};

TEST_F(Thumbnails, OneBankInTheMiddleTwoCellsWide) {
    Bank_Object[3] = bankBox();
    EXPECT_FALSE(panel());
    EXPECT_EQ(wait_draw_rep_bank, 99);
    ASSERT_NE(vbsshow[3], nullptr);
    // n = 1: the panel (W - 2c) / 2 to (W + 2c) / 2, the thumbnail t wide in its middle.
    const float W = (float)Overlay::W, H = (float)Overlay::H, c = 0.14666667f * W, t = 0.13333334f * W,
                h = 0.07333334f * W;
    const float x0 = (W - 2 * c) / 2, tx = (W - c) / 2;
    // The thumbnail shows the box lit, not the panel's black body; beside it the black body.
    const std::array<int, 3> thumb = at((int)(tx + t / 2), (int)(H / 2 - h + t / 2));
    EXPECT_GT(thumb[0], 100);
    EXPECT_TRUE(thumb[0] == thumb[1] && thumb[1] == thumb[2]);  // plain white, lit
    const std::array<int, 3> body = at((int)(tx + t + 6), (int)(H / 2 - h + t / 2));
    EXPECT_LT(body[0], 60);
    EXPECT_LT(at((int)(x0 - 3), (int)(H / 2))[0], 5);  // outside the panel
    EXPECT_GT(at((int)(x0 + 2 * c - 3), (int)(H / 2 - h - 0.008f * W))[0], 150);  // the title bar
}

TEST_F(Thumbnails, ClicksWaitAHundredFramesAndCleanDeletesTheFilesOfHeldBanks) {
    Bank_Object[1] = bankBox();
    for (int k : {1, 2}) std::ofstream("bank" + std::to_string(k) + ".tmp") << "x";
    const float W = (float)Overlay::W, H = (float)Overlay::H;
    const float x0 = (W - 2 * 0.14666667f * W) / 2, h = 0.07333334f * W, b = 0.016666668f * W;
    xMouse = (int)(x0 + 5);
    yMouse = (int)(H / 2 - h - b / 2);  // on "Clean"
    Bouton[0] = 1;
    for (int frameNumber = 0; frameNumber < 99; frameNumber++) {
        EXPECT_FALSE(panel());
        EXPECT_EQ(Bouton[0], 1) << frameNumber;  // not consumed while waiting
    }
    EXPECT_TRUE(panel());
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(Bank_Object[1], nullptr);
    EXPECT_FALSE(std::ifstream("bank1.tmp").good());  // the bank that held an object
    EXPECT_TRUE(std::ifstream("bank2.tmp").good());   // an empty bank's file stays
    EXPECT_EQ(vbsshow[1], nullptr);
}

TEST_F(Thumbnails, EscapeAndNothingToShow) {
    Bank_Object[0] = bankBox();
    EXPECT_FALSE(panel());
    ASSERT_NE(vbsshow[0], nullptr);
    TabKeys[27] = 1;
    VIEW_BANK_OBJECTS = 1;
    EXPECT_TRUE(panel());
    EXPECT_EQ(VIEW_BANK_OBJECTS, 0);
    EXPECT_EQ(vbsshow[0], nullptr);  // released, so the other panel shows no stale picture
    EXPECT_NE(Bank_Object[0], nullptr);
    TabKeys[27] = 0;
    // Empty banks: the message; empty replicates: none.
    memoryscene::FreeObject(Bank_Object[0]);
    Bank_Object[0] = nullptr;
    void (*const keptInfo)(const char*) = POK_INFO;
    POK_INFO = POK_INFO_Editor;
    str_Attention[0] = 0;
    EXPECT_TRUE(panel());
    EXPECT_STREQ(str_Attention, "No Bank Objects in memory.");
    str_Attention[0] = 0;
    bool closed = false;
    frame([&] { closed = ViewReplicatesAdded(); });
    EXPECT_TRUE(closed);
    EXPECT_STREQ(str_Attention, "");
    POK_INFO = keptInfo;
}

}  // namespace
