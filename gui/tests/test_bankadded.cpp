// Object banks: the list's names (blanks removed, cut at the first '.'), a two-bank list whose
// scene files are written by the scene writer, a bank that decodes only the textures of its
// first two objects before it opens and the rest in the background, no job for a bank without
// textures, its jobs joined before it is freed, and the preview turning between frames.
#include "gui/bankadded.h"
#include "gui/tests/bankfiles.h"

#include "animation/bones/animclass.h"
#include "core/framestate.h"
#include "core/log.h"
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/banks.h"
#include "scene/textureslots.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Banks : GLTest {
    char kept[1024];
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        ASSERT_TRUE(Render.setupRenderTexture(1, 128, 128));
        std::memcpy(kept, ExecutablePath, sizeof kept);
        char cwd[1024];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", cwd);
        ASSERT_EQ(std::system("mkdir -p Banks"), 0);
        Scene.RenderDevice = &Render;
    }
    void TearDown() override {
        freeBankFolder();
        std::memcpy(ExecutablePath, kept, sizeof kept);
        GLTest::TearDown();
    }
    static BANK* bank(int k) {
        CElement<BANK*>* e = BankFolder.first;
        for (int i = 0; i < k && e; i++) e = e->next;
        return e ? e->data : nullptr;
    }
    // Steps the bank until no job runs (each decode of a 32 x 32 image is quick).
    static void settle(BANK& b) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            b.step();
            bool busy = b.next_unpack < BANK_TEXTURE_SLOTS;
            for (BankJob& j : b.jobs) busy = busy || j.state.load() > 0;
            if (!busy) return;
            std::this_thread::yield();
        }
    }
};

TEST_F(Banks, ListNames) {
    std::ofstream("Banks/banklist.txt") << "rocks.zor\n  big trees .zor\t\r\n\r\nplain\n" << std::string(1500, 'x')
                                         << ".zor\n";
    ASSERT_TRUE(loadBankFolder());
    ASSERT_EQ(BankFolder.count, 4);
    EXPECT_EQ(BankFolderIndex, 0);
    const char* names[3] = {"rocks", "bigtrees", "plain"};
    for (int k = 0; k < 3; k++) EXPECT_STREQ(bank(k)->name, names[k]);
    EXPECT_EQ(std::string(bank(1)->path), std::string(ExecutablePath) + "/Banks/bigtrees.zor");
    EXPECT_EQ(std::strlen(bank(3)->name), 1023u);  // a long line kept to its first 1,023 bytes
    freeBankFolder();
    std::remove("Banks/banklist.txt");
    EXPECT_FALSE(loadBankFolder());
    EXPECT_EQ(BankFolderIndex, -1);
}

TEST_F(Banks, TwoBanksDecodingFirstObjectsThenTheRest) {
    bankFile("Banks/a.zor", {2, 5, 7, 7});
    bankFile("Banks/b.zor", {-1, -1});
    std::ofstream("Banks/banklist.txt") << "a.zor\nb.zor\n";
    ASSERT_TRUE(loadBankFolder());
    BANK& a = *bank(0);
    ASSERT_TRUE(a.load());
    EXPECT_EQ(a.loaded, 1);
    EXPECT_EQ(a.texture_count, 3);
    // The first two objects' textures are decoded before the bank opens, the third's is not.
    EXPECT_EQ(a.scene->Unpacked[2], 1);
    EXPECT_EQ(a.scene->Unpacked[5], 1);
    EXPECT_EQ(a.scene->Unpacked[7], 0);
    EXPECT_EQ(a.requested[0] + a.requested[1] + a.requested[2], 2);
    a.install();
    EXPECT_EQ(Render.GetWidthTexture(7), 16);  // a white placeholder
    BANK::uninstall();
    settle(a);
    EXPECT_EQ(a.scene->Unpacked[7], 1);
    EXPECT_EQ(a.running.load(), 0);
    a.install();
    EXPECT_EQ(Render.GetWidthTexture(7), 32);  // the placeholder replaced by the decoded texture
    BANK::uninstall();
    // A bank without textures opens without any job.
    BANK& b = *bank(1);
    ASSERT_TRUE(b.load());
    EXPECT_EQ(b.texture_count, 0);
    for (BankJob& j : b.jobs) EXPECT_EQ(j.state.load(), -1);
    EXPECT_EQ(b.running.load(), 0);
    // A missing file leaves the bank unloaded.
    std::snprintf(b.path, sizeof b.path, "%s", "Banks/none.zor");
    b.free();
    EXPECT_FALSE(b.load());
    EXPECT_EQ(b.loaded, 0);
    EXPECT_EQ(b.scene, nullptr);
}

TEST_F(Banks, LeftWithJobsRunningFreedOnlyOnceJoined) {
    std::vector<int> textures;
    for (int s = 0; s < 40; s++) textures.push_back(s);
    bankFile("Banks/many.zor", textures);
    std::ofstream("Banks/banklist.txt") << "many.zor\n";
    ASSERT_TRUE(loadBankFolder());
    BANK& a = *bank(0);
    ASSERT_TRUE(a.load());
    // Every object's textures asked for at once (as previews do), then the bank is left.
    for (int i = 0; i < 40; i++) a.start(i);
    a.leaving = 1;
    a.step();
    // Left with jobs counted as running: marked to be loaded again.
    if (a.running.load() > 0) {
        EXPECT_EQ(a.loaded, 0);
    }
    // Freeing joins every job first: no job is left running into the freed scene.
    a.free();
    for (BankJob& j : a.jobs) {
        EXPECT_FALSE(j.worker.joinable());
        EXPECT_EQ(j.state.load(), -1);
    }
    EXPECT_EQ(a.scene, nullptr);
    ASSERT_TRUE(a.load());
    settle(a);
    for (int s = 0; s < 40; s++) EXPECT_EQ(a.scene->Unpacked[s], 1) << s;
}

TEST_F(Banks, PreviewTurnsBetweenFrames) {
    bankFile("Banks/a.zor", {3});
    std::ofstream("Banks/banklist.txt") << "a.zor\n";
    ASSERT_TRUE(loadBankFolder());
    BANK& a = *bank(0);
    ASSERT_TRUE(a.load());
    // The preview draws with the built-in effect of the edited scene when the bank's has none.
    if (!Scene.EffectSlots[effect_BUMPWO_D_AMB]) Scene.shaders_init();
    std::vector<unsigned char> checker(128 * 128 * 4, 200);
    Render.CreateTexture(1089, 128, 128, checker.data(), 128, 128, 0);
    auto preview = [&](float angle) {
        a.angle = angle;
        EXPECT_TRUE(Render.BEGIN());
        a.draw(0);
        Render.END();
        unsigned char* p = nullptr;
        int w = 0, h = 0;
        Render.GetDataSecondary(50039, &p, &w, &h);
        std::vector<unsigned char> v(p, p + (size_t)w * h * 4);
        std::free(p);
        return v;
    };
    const std::vector<unsigned char> first = preview(0), again = preview(0), turned = preview(40);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, again);
    EXPECT_NE(first, turned);
    // The object covers the middle of the picture: not the background.
    const unsigned char* mid = &first[4 * (64 * 128 + 64)];
    EXPECT_FALSE(mid[0] == 200 && mid[1] == 200 && mid[2] == 200);
    Render.FreeTexture(1089);
}

}  // namespace
