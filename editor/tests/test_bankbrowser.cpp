// The bank browser on a two-bank list: the previous and next buttons wrap round, adding with no
// object selected closes and changes nothing, an object's texture that the scene holds pixel for
// pixel is reused, the texture chosen in the strip is the one a one-texture object gets, the
// fifth replicate frees the oldest, a scene without a free slot skips the import, an import waits
// asleep for the texture's decoding job; the identity of textures and the curve of the adjusted
// copies.
#include "editor/bankbrowser.h"

#include "core/framestate.h"
#include "core/log.h"
#include "core/tests/wait.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "effects/builtins.h"
#include "editor/tests/overlay.h"
#include "gui/bankadded.h"
#include "gui/tests/bankfiles.h"
#include "modelling/replicate.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

namespace {

TEST(BankTextures, IdentityAndCurves) {
    const unsigned char a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8] = {1, 2, 3, 4, 5, 6, 7, 9};
    EXPECT_TRUE(GetTextureIdentical(a, a, 2, 1));
    EXPECT_FALSE(GetTextureIdentical(a, b, 2, 1));
    EXPECT_TRUE(GetTextureIdentical(a, b, 1, 1));  // only the first pixel compared
    EXPECT_TRUE(GetTextureIdentical(a, b, 0, 5));
    const struct {
        unsigned char v;
        int mode, factors, channel;
        unsigned char out;
    } cases[] = {
        {255, 0, 0, 0, 255}, {128, 0, 0, 0, 16},  {128, 1, 0, 1, 32},  {128, 2, 0, 2, 64},
        {100, 3, 0x321, 0, 100}, {100, 3, 0x321, 1, 200}, {100, 3, 0x321, 2, 44},  // 300 kept to 8 bits
        {77, 5, 0, 0, 77},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CurveByte(c.v, c.mode, c.factors, c.channel), c.out) << (int)c.v << " " << c.mode << " " << c.channel;
}

struct Browser : Overlay {
    char kept[1024];
    // The scene's slots from start-up, put aside whole (the imports take the free slots).
    std::vector<std::pair<int, InfoTexture>> keptSlots;
    void SetUp() override {
        Overlay::SetUp();
        InitFonts();
        AddTexturePanels();
        // The previews draw with the edited scene's built-in effect.
        if (!Scene.EffectSlots[effect_BUMPWO_D_AMB]) Scene.shaders_init();
        std::memcpy(kept, ExecutablePath, sizeof kept);
        char cwd[1024];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", cwd);
        ASSERT_EQ(std::system("mkdir -p Banks"), 0);
        bankFile("Banks/one.zor", {2, 4, 4});  // an object of slot 2, two of slot 4
        bankFile("Banks/two.zor", {6});
        std::ofstream("Banks/banklist.txt") << "one.zor\ntwo.zor\n";
        BankFolderList[0] = BankFolderList[1] = 0;
        ASSERT_TRUE(Render.setupRenderTexture(1, 128, 128));
        for (int s = 0; s < SCENE_TEXTURES; s++)
            if (Scene.Textures[s].used) {
                keptSlots.push_back({s, Scene.Textures[s]});
                Scene.Textures[s] = InfoTexture();
            }
        for (CObject3D** r : {&ReplicateAdded, &ReplicateAdded2, &ReplicateAdded3, &ReplicateAdded4}) *r = nullptr;
        TOGGLE_ADDED = 1;  // placing replicates is the panels' (no panel here)
    }
    void TearDown() override {
        freeBankFolder();
        for (int s = 0; s < SCENE_TEXTURES; s++) {
            InfoTexture& t = Scene.Textures[s];
            if (t.used) {
                std::free(t.pixels);
                std::free(t.png);
                std::free(t.jp2);
                t = InfoTexture();
            }
        }
        for (const auto& k : keptSlots) Scene.Textures[k.first] = k.second;
        for (CObject3D** r : {&ReplicateAdded, &ReplicateAdded2, &ReplicateAdded3, &ReplicateAdded4}) {
            if (*r) {
                (*r)->Free();
                delete *r;
            }
            *r = nullptr;
        }
        TOGGLE_ADDED = 0;
        std::memcpy(ExecutablePath, kept, sizeof kept);
        KillFonts();
        Overlay::TearDown();
    }
    static BANK* current() {
        CElement<BANK*>* e = BankFolder.first;
        for (int i = 0; i < BankFolderIndex && e; i++) e = e->next;
        return e ? e->data : nullptr;
    }
    // The window's geometry for a 480 x 360 view: cell 102, window 462 x 257 at (9, 51).
    static constexpr float X0 = 9, Y0 = 51, C = 102, WW = 462, BAR = 18;
    bool click(float x, float y) {
        xMouse = (int)x;
        yMouse = (int)y;
        Bouton[0] = 1;
        bool open = true;
        frame([&] { open = drawBankAdded(); });
        Bouton[0] = 0;
        return open;
    }
    bool nav(bool next) {
        const float y = Y0 + 4 + 1.65f * C + 0.1527778f * (float)H + BAR / 2;
        return click(next ? X0 + 24 + (WW - 48) / 2 + 50 : X0 + 24 + 50, y);
    }
    bool add() { return click(X0 + WW / 2, Y0 + 4 + 1.65f * C + (float)H / 9 + BAR / 2); }
};

TEST_F(Browser, PreviousAndNextWrapRound) {
    frame([] { drawBankAdded(); });
    ASSERT_EQ(BankFolderIndex, 0);
    EXPECT_TRUE(current()->loaded);
    // Three object cells with their previews over the checker (grey 220 and 175), two textures.
    const int cellY = (int)(Y0 + 8 + (float)H / 36 + C / 2);
    for (int k = 0; k < 3; k++) {
        const std::array<int, 3> p = at((int)(X0 + 8 + (float)k * (C + 8) + C / 2), cellY);
        EXPECT_FALSE(p[0] == p[1] && p[1] == p[2] && (p[0] == 220 || p[0] == 175)) << k;
    }
    const struct {
        bool next;
        int index;
    } steps[] = {{false, 1}, {true, 0}, {true, 1}, {true, 0}};
    for (const auto& s : steps) {
        EXPECT_TRUE(nav(s.next));
        EXPECT_EQ(BankFolderIndex, s.index) << s.next;
    }
    // The first bank stays loaded; it was left (and its jobs had ended).
    frame([] { drawBankAdded(); });
    EXPECT_TRUE(current()->loaded);
}

TEST_F(Browser, AddWithoutAnObjectClosesAndChangesNothing) {
    frame([] { drawBankAdded(); });
    EXPECT_FALSE(add());
    EXPECT_EQ(ReplicateAdded, nullptr);
    for (int s = 0; s < SCENE_TEXTURES; s++) EXPECT_FALSE(Scene.Textures[s].used) << s;
}

TEST_F(Browser, ImportReusesIdenticalTexturesAndTakesTheChosenOne) {
    frame([] { drawBankAdded(); });
    BANK& bank = *current();
    // Object 0 (slot 2 of the bank): a new slot of the scene, its pixels copied.
    ASSERT_TRUE(ImportBankObject(0));
    ASSERT_NE(ReplicateAdded, nullptr);
    const int first = ReplicateAdded->Faces[0].nT;
    ASSERT_GE(first, 0);
    EXPECT_EQ(ReplicateAdded->Faces[0].nT2, first + SCENE_TEXTURES);
    unsigned char rgb[3];
    BankSlotColour(2, rgb);
    EXPECT_EQ(std::memcmp(Scene.Textures[first].pixels, rgb, 3), 0);
    EXPECT_TRUE(Render.IsActiveTexture(first + 512));  // the adjusted copy
    // Again: the scene holds it pixel for pixel now, so that slot is reused.
    bank.selected_texture = -1;
    ASSERT_TRUE(ImportBankObject(0));
    EXPECT_EQ(ReplicateAdded->Faces[0].nT, first);
    int used = 0;
    for (int s = 0; s < SCENE_TEXTURES; s++) used += Scene.Textures[s].used;
    EXPECT_EQ(used, 1);
    // The texture chosen in the strip (slot 4, the bank's second) is the one a one-texture object
    // gets; the position and rotation start at zero.
    bank.selected_texture = 1;
    ASSERT_TRUE(ImportBankObject(0));
    BankSlotColour(4, rgb);
    EXPECT_EQ(std::memcmp(Scene.Textures[ReplicateAdded->Faces[0].nT].pixels, rgb, 3), 0);
    EXPECT_EQ(ReplicateAdded->Coo.x, 0.0f);
    // The replicates shift; the fifth frees the oldest.
    CObject3D* oldest = ReplicateAdded3;
    ASSERT_TRUE(ImportBankObject(1));
    ASSERT_TRUE(ImportBankObject(2));
    EXPECT_NE(ReplicateAdded4, oldest);
    EXPECT_NE(ReplicateAdded4, nullptr);
    EXPECT_EQ(ReplicateAdded->Faces[0].tag, 0);
}

// An object whose texture's decoding job still runs: the import waits for the job asleep (the
// frame's thread gives the processor to the decoding), then takes the decoded pixels.
TEST_F(Browser, ImportWaitsAsleepForARunningDecode) {
    frame([] { drawBankAdded(); });
    BANK& bank = *current();
    BankJob& job = bank.jobs[2];  // object 0's texture
    if (job.worker.joinable()) job.worker.join();
    const pid_t importer = ThreadId();
    std::atomic<bool> importing{false}, asleep{false};
    // A decode that ends once the import has been seen waiting for it.
    job.state.store(666, std::memory_order_release);
    bank.running.fetch_add(1, std::memory_order_relaxed);
    job.worker = std::thread([&] {
        if (WaitUntil([&] { return importing.load(); })) asleep.store(WaitsAsleep(importer));
        job.state.store(1, std::memory_order_release);
    });
    importing.store(true);
    ASSERT_TRUE(ImportBankObject(0));
    EXPECT_FALSE(job.worker.joinable());
    EXPECT_TRUE(asleep.load());
    unsigned char rgb[3];
    BankSlotColour(2, rgb);
    EXPECT_EQ(std::memcmp(Scene.Textures[ReplicateAdded->Faces[0].nT].pixels, rgb, 3), 0);
}

TEST_F(Browser, NoFreeSlotSkipsTheImport) {
    frame([] { drawBankAdded(); });
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        Scene.Textures[s].used = 1;
        Scene.Textures[s].width = Scene.Textures[s].height = 1;
    }
    str_Attention[0] = 0;
    EXPECT_FALSE(ImportBankObject(0));
    EXPECT_EQ(ReplicateAdded, nullptr);
    EXPECT_NE(std::strstr(str_Attention, "No free texture slot"), nullptr);
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s] = InfoTexture();
}

}  // namespace
