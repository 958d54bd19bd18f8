// Positioned sounds on OpenAL's null device: gains and pans by distance and direction, the
// nearest entry winning, stopped sounds dropped, the list bounded; the one-shot preview.
#include "scene/scriptpaths.h"
#include "media/sound3d.h"
#include "media/soundbank.h"
#include "media/wav.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "softrender/raytrace.h"
#include <AL/al.h>
#include <gtest/gtest.h>

#undef TEST
#include "script/runtime_error.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

CVector V(float x, float y, float z) {
    CVector p;
    p.Init(x, y, z);
    return p;
}

// Sound on, a second of looping noise in bank entry 3, the camera at the origin looking down z.
struct Sounds : ::testing::Test {
    std::vector<int16_t> noise = std::vector<int16_t>(44100);
    void SetUp() override {
        for (size_t i = 0; i < noise.size(); i++) noise[i] = (int16_t)((i * 7919) % 2001 - 1000);
        ASSERT_EQ(initSound(), 1);
        SOUNDBUFFER* s = NewSound(0);
        ASSERT_NE(s, nullptr);
        s->Fill(noise.data(), (int)noise.size() * 2, 44100);
        SetBankSound(3, s);
        s->Play(1);
        Camera = V(0, 0, 0);
        MVIEW.Id();
        Reset3DSounds();
        SCRIPT_RUNTIME_ERROR.exchange(nullptr);
    }
    void TearDown() override {
        Reset3DSounds();
        for (int& t : TAGSOUNDONGLETS) t = 0;
        killSound();
    }
    float gain() {
        float g = -1;
        alGetSourcef(Sound[3]->source, AL_GAIN, &g);
        return g;
    }
    float pan() {
        float x, y, z;
        alGetSource3f(Sound[3]->source, AL_POSITION, &x, &y, &z);
        return (x + 1.0f) / 2.0f;
    }
};

}  // namespace

TEST_F(Sounds, GainAndPanByDistance) {
    struct Case {
        float distance, volume, gain;
    } cases[] = {{10, 1, 1.0f}, {10, 3, 1.0f}, {32, 1, 0.5f}, {32, 0.5f, 0.25f}, {48, 1, 0.05f}, {60, 1, 0.05f}};
    for (const Case& c : cases) {
        ASSERT_EQ(set3DSound(3, V(0, 0, c.distance), c.volume), 0);
        Process3DSounds();
        EXPECT_NEAR(gain(), c.gain, 1e-6) << c.distance << " " << c.volume;
        EXPECT_NEAR(pan(), 0.5f, 1e-6);  // straight ahead
        Reset3DSounds();
    }
    // At 70 units nothing changes.
    Sound[3]->SetVolume(0.77f);
    Sound[3]->SetPan(0.1f);
    set3DSound(3, V(0, 0, 70), 1);
    Process3DSounds();
    EXPECT_NEAR(gain(), 0.77f, 1e-6);
    EXPECT_NEAR(pan(), 0.1f, 1e-6);
}

TEST_F(Sounds, TheNearestEntryWinsAndPansFollowTheView) {
    set3DSound(3, V(0, 0, 40), 0.5f);
    set3DSound(3, V(20, 0, 0), 0.5f);
    Process3DSounds();
    EXPECT_NEAR(gain(), 0.875f * 0.5f, 1e-6);
    EXPECT_NEAR(pan(), 0.75f, 1e-6);  // view x = +1
    EXPECT_EQ(Sounds3D.size(), 2u);
    // A camera elsewhere, turned: straight ahead is still the middle.
    Reset3DSounds();
    Camera = V(100, 5, -30);
    MVIEW.Id();
    MVIEW.View(Camera, V(1, 0, 0), 0.0f);
    set3DSound(3, V(120, 5, -30), 1);
    Process3DSounds();
    EXPECT_NEAR(pan(), 0.5f, 1e-5);
    EXPECT_NEAR(gain(), 0.875f, 1e-5);
}

TEST_F(Sounds, StoppedSoundsLeaveAndTheListIsBounded) {
    for (int i = 0; i < SOUNDS3D_MAX + 10; i++) set3DSound(3, V(0, 0, (float)(i % 50)), 1);
    EXPECT_EQ((int)Sounds3D.size(), SOUNDS3D_MAX);
    EXPECT_FLOAT_EQ(Sounds3D.front().pos.z, 10.0f);  // the ten oldest went
    stopSound(3);
    Process3DSounds();
    EXPECT_TRUE(Sounds3D.empty());
    // An empty entry, and sound off.
    EXPECT_EQ(set3DSound(4, V(0, 0, 1), 1), -1);
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.exchange(nullptr), "Parameters not initialized.");
    for (int& t : TAGSOUNDONGLETS) t = 0;
    killSound();
    EXPECT_EQ(set3DSound(3, V(0, 0, 1), 1), 0);
    EXPECT_TRUE(Sounds3D.empty());
}

GTEST_TEST(SoundOnTheFly, PlaysToTheEndOrSaysItIsMissing) {
    ASSERT_EQ(TAGSOUND, 0);
    std::string said;
    auto before = POK_INFO;
    static std::string* sink;
    sink = &said;
    POK_INFO = [](const char* text) { *sink = text; };
    snprintf(the_name_of_the_bisounours, sizeof(the_name_of_the_bisounours), "./");
    SCRIPT_RUN_FOLDER = ".";  // the working folder stands for the scene's
    PlaySoundOnTheFly("nowhere.wav", nullptr);
    EXPECT_EQ(said, "Sound file does not exist.");
    EXPECT_EQ(TAGSOUND, 0);
    // A twentieth of a second of sound plays to its end; a stop request ends a long one at once.
    std::vector<int16_t> s(2205, 300);
    FILE* f = std::fopen("short.wav", "wb");
    WriteWavHeader(f, (int)s.size() * 2);
    std::fwrite(s.data(), 2, s.size(), f);
    std::fclose(f);
    said.clear();
    PlaySoundOnTheFly("short.wav", nullptr);
    EXPECT_EQ(said, "");
    int polls = 0;
    PlaySoundOnTheFly("short.wav", [&] { return ++polls >= 1; });
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(TAGSOUND, 0);
    POK_INFO = before;
}
