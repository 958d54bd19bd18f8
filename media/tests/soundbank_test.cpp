/*
 * Drives the script's sound and music calls through OpenAL and checks both what they return and
 * the error message they leave. The Bank fixture installs a scene of its own before each test and
 * closes the sound afterwards, because sound slots, tab numbers and the message are shared global
 * state. Helpers build the files in memory; the tests store them in that scene, load them by name
 * and measure the resulting OpenAL buffers, which needs initSound first. The last test feeds
 * levels to the beat detector by hand and opens no device.
 */
#include "scene/scriptpaths.h"
#include "core/tests/wait.h"
#include "media/music.h"
#include "media/modplayer.h"
#include "media/ogg.h"
#include "media/soundbank.h"
#include "media/wav.h"
#include "modbuild.h"
#include "oggmake.h"

#include "core/framestate.h"
#include "scene/zor.h"
#include <AL/al.h>
#include <gtest/gtest.h>

// The script's records have a member named TEST: gtest's macro of that name goes (GTEST_TEST).
#undef TEST
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"

#include <functional>
#include <string>
#include <unistd.h>

namespace {

// A running function with one global string variable "text" of capacity bytes.
struct StringVariable {
    Fonction f;
    Variable var;
    explicit StringVariable(const std::string& text, int capacity) {
        var.type = VAR_STRING;
        var.name = (char*)"text";
        // The buffer starts as zeros and at most capacity - 1 bytes are copied in, so the text
        // keeps a closing null: "ab" with capacity 3 fills two bytes and leaves the third 0.
        // Capacity must be at least 1, since 0 - 1 would wrap to a huge size.
        var.text = (char*)calloc((size_t)capacity, 1);
        memcpy(var.text, text.data(), std::min((size_t)capacity - 1, text.size()));
        var.length = capacity;
        f.globals = &var;
        f.nbGlobals = 1;
        // Script calls find the variable through this global, so an instance must be alive around
        // a call that names it. Two must not overlap: the first to go sets the pointer to null for
        // both.
        function_in_execution = &f;
    }
    ~StringVariable() {
        free(var.text);
        f.globals = nullptr;
        function_in_execution = nullptr;
    }
};

std::string TakeError() {
    // The message is taken and cleared in one step, so a second call returns an empty string until
    // another error is raised. That is how the tests prove that a call raised none.
    const char* e = SCRIPT_RUNTIME_ERROR.exchange(nullptr);
    SCRIPT_RUNTIME_ERROR_FN = nullptr;
    return e ? e : "";
}

const char* const PARAMS = "Parameters not initialized.";

// A scene with its inside files, sound off, tab 0 running.
struct Bank : ::testing::Test {
    ZOR scene;
    void SetUp() override {
        ActualScene = &scene;
        NUM_SCN_ONGLETS = NUM_SCN_ONGLETS_ACTIVE = 0;
        snprintf(the_name_of_the_bisounours, sizeof(the_name_of_the_bisounours), "./");
        SCRIPT_RUN_FOLDER = ".";  // the working folder stands for the scene's
        TakeError();
    }
    void TearDown() override {
        // A failed ASSERT can leave a test with sound still open for several tabs, so all entries
        // are zeroed before killSound closes it.
        for (int& t : TAGSOUNDONGLETS) t = 0;
        killSound();
        scene.Clean();  // the owner empties a scene before it goes
        ActualScene = &Scene;
    }
    int Samples(int n) {
        ALint size = 0;
        // AL_SIZE is in bytes and the buffers measured here are 16-bit mono, so 2000 bytes are
        // 1000 samples. Sound[n] must not be null.
        alGetBufferi(Sound[n]->buffer, AL_SIZE, &size);
        return size / 2;
    }
};

// Builds a 44-byte header followed by 16-bit mono samples. The RIFF size, byte rate and block size
// stay 0, so the image suits only a reader that does not depend on them.
std::vector<uint8_t> WavImage(int samples) {
    std::vector<uint8_t> b(44);
    memcpy(b.data(), "RIFF", 4);
    memcpy(b.data() + 8, "WAVEfmt ", 8);
    b[16] = 16;
    b[20] = 1;  // PCM
    b[22] = 1;  // mono
    b[24] = 0x44;
    b[25] = 0xAC;
    b[34] = 16;
    memcpy(b.data() + 36, "data", 4);
    int bytes = samples * 2;
    b[40] = (uint8_t)bytes;
    b[41] = (uint8_t)(bytes >> 8);
    b[42] = (uint8_t)(bytes >> 16);
    for (int i = 0; i < samples; i++) {
        b.push_back((uint8_t)(i * 100));
        b.push_back((uint8_t)(i * 100 >> 8));
    }
    return b;
}

TEST_F(Bank, EmptyEntriesAndRange) {
    EXPECT_EQ(playSound(3, 1), 0);  // sound off: nothing
    EXPECT_EQ(TakeError(), "");
    ASSERT_EQ(initSound(), 1);
    struct Case {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"play", [] { return playSound(3, 1); }},
        {"stop", [] { return stopSound(3); }},
        {"free", [] { return freeSound(3); }},
        {"volume", [] { return setVolumeSound(3, 1); }},
        {"pan", [] { return setPanSound(3, 0.5f); }},
        {"playing", [] { return isPlayingSound(3); }},
        {"play 256", [] { return playSound(256, 0); }},
        {"play -1", [] { return playSound(-1, 0); }},
        {"load 300", [] { return loadSound(300, "x.wav"); }},
        {"create 256", [] {
             StringVariable v("ab", 3);
             return createSound(256, "text", 2);
         }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), -1) << c.what;
        // Reading the message also clears it, so a case that raised none cannot pass on the one
        // before.
        EXPECT_EQ(TakeError(), PARAMS) << c.what;
    }
}

TEST_F(Bank, MissingFilesAndInsideFiles) {
    EXPECT_EQ(loadSound(1, "none.wav"), -1);  // even with sound off
    EXPECT_EQ(TakeError(), "Error file ./none.wav not found.");
    EXPECT_EQ(loadOGG("none.ogg", 0), -1);
    EXPECT_EQ(TakeError(), "Error file ./none.ogg not found.");
    ASSERT_EQ(initSound(), 1);
    auto wav = WavImage(1000);
    scene.SavingInsideFile("folder/beep.wav", (const char*)wav.data(), (int)wav.size());
    // Found without its folder, although it was stored as folder/beep.wav.
    EXPECT_EQ(loadSound(1, "beep.wav"), 0);
    ASSERT_NE(Sound[1], nullptr);
    EXPECT_EQ(Samples(1), 1000);
    // The writer's header declares 16-bit stereo: 600 bytes are 150 frames, mixed to one sample
    // each.
    SaveSnd("disk.wav", wav.data() + 44, 600);
    EXPECT_EQ(loadSound(1, "disk.wav"), 0);  // the sound it replaces is freed
    EXPECT_EQ(Samples(1), 150);
    // Counts the slots in use: had the replaced sound kept its own, the sum would be 2.
    int used = 0;
    for (int i = 0; i < SOUND_SLOTS; i++) used += al_sound.used[i];
    EXPECT_EQ(used, 1);
    EXPECT_EQ(playSound(1, 1), 0);
    EXPECT_EQ(isPlayingSound(1), 1);
    EXPECT_EQ(stopSound(1), 0);
    EXPECT_EQ(isPlayingSound(1), 0);
    EXPECT_EQ(freeSound(1), 0);
    EXPECT_EQ(Sound[1], nullptr);
}

TEST_F(Bank, CreateSoundStaysInTheVariable) {
    ASSERT_EQ(initSound(), 1);
    {
        StringVariable v(std::string(88200, 'x'), 88201);
        EXPECT_EQ(createSound(4, "text", 88200), 0);
        EXPECT_EQ(Samples(4), 44100);  // one second at 44100 Hz
        ALint freq = 0;
        alGetBufferi(Sound[4]->buffer, AL_FREQUENCY, &freq);
        EXPECT_EQ(freq, 44100);
    }
    {
        StringVariable v("short", 100);
        EXPECT_EQ(createSound(4, "text", 88200), 0);  // cut to the variable's buffer
        // The limit is the capacity of 100 bytes, not the 5 characters of text: 100 / 2 = 50
        // samples.
        EXPECT_EQ(Samples(4), 50);
        EXPECT_EQ(createSound(4, "other", 10), -1);  // no such variable: no message
        v.var.type = VAR_INT;
        EXPECT_EQ(createSound(4, "text", 10), -1);  // not a string
        EXPECT_EQ(TakeError(), "");
    }
}

TEST_F(Bank, TabsShareTheSound) {
    NUM_SCN_ONGLETS_ACTIVE = 0;
    ASSERT_EQ(initSound(), 1);
    NUM_SCN_ONGLETS_ACTIVE = 1;
    ASSERT_EQ(initSound(), 1);
    StringVariable v("", 100);
    createSound(0, "text", 100);
    // Tab 1 is the active one here, so its kill only gives up its own share; the device stays open
    // until tab 0, the remaining holder, kills the sound as well.
    killSound();
    EXPECT_EQ(TAGSOUND, 1);
    EXPECT_NE(device, nullptr);
    NUM_SCN_ONGLETS_ACTIVE = 0;
    killSound();
    EXPECT_EQ(TAGSOUND, 0);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(Sound[0], nullptr);
}

TEST_F(Bank, BankEmptiesWhenOpenALCloses) {
    ASSERT_EQ(initSound(), 1);
    StringVariable v("", 100);
    createSound(7, "text", 100);
    DeInitSound();  // the editor's script stop closes OpenAL without the bank's built-ins
    EXPECT_EQ(Sound[7], nullptr);
    TAGSOUND = 0;
}

TEST_F(Bank, OggFromInsideTheScene) {
    ASSERT_EQ(initSound(), 1);
    auto ogg = MakeOgg(44100, 2, 44100);
    scene.SavingInsideFile("music.ogg", (const char*)ogg.data(), (int)ogg.size());
    EXPECT_EQ(loadOGG("music.ogg", 1), 0);
    EXPECT_EQ(PLAY_OGG, 1);
    EXPECT_EQ(OGG_Playing.load(), 1);
    EXPECT_EQ(volumeOGG(0.5f), 0);
    EXPECT_FLOAT_EQ(OGG_Volume.load(), 0.5f);
    EXPECT_EQ(stopOGG(), 0);
    EXPECT_EQ(OGG_Playing.load(), 0);
    EXPECT_EQ(PLAY_OGG, 0);
    // The volume is a global that outlasts the test, so it goes back to full.
    OGG_SetVolume(1.0f);
}

TEST_F(Bank, MusicRenderedIntoSounds) {
    ASSERT_EQ(initSound(), 1);
    // 25 rows at speed 5: the first pattern lasts 2.5 s.
    auto xm = MakeXM({0, 0}, 1, 25, 1, [](int, int r, int c) { return r == 0 && c == 0 ? TCell{49, 1, -1, 0, 0} : TCell{}; },
                     {Instr(LoopSample())}, 5, 125);
    scene.SavingInsideFile("song.xm", (const char*)xm.data(), (int)xm.size());
    EXPECT_EQ(createSampleMusic(2, "song.xm", 0, 10), 0);
    // The rendering ends with the first pattern although a range up to 10 was asked for: 2.5 s x
    // 44100 = 110250 samples.
    EXPECT_EQ(Samples(2), 110250);
    EXPECT_EQ(createSampleMusicInterval(3, "song.xm", 0, 10), 0);
    // The interval form fills the whole range from 0 to 10 s: 10 x 44100 = 441000.
    EXPECT_EQ(Samples(3), 441000);
    EXPECT_EQ(createSampleMusic(2, "none.xm", 0, 1), -1);
    EXPECT_EQ(TakeError(), "Error file ./none.xm not found.");
    killSound();
    EXPECT_EQ(createSampleMusic(2, "song.xm", 0, 1), -1);  // sound off: no message
    EXPECT_EQ(TakeError(), "");
}

TEST_F(Bank, MusicPlayerAndSongInspection) {
    ASSERT_EQ(initSound(), 1);
    EXPECT_EQ(initMusicPlayer(), -1);  // no song yet
    EXPECT_EQ(TakeError(), PARAMS);
    auto s3m = MakeS3M({0}, 1, [](int, int r, int c) { return r == 2 && c == 1 ? TCell{0x40, 1, 33, 4, 2} : TCell{}; },
                       {LoopSample()});
    TSample named = LoopSample();
    named.name = "a sample named at length";
    auto mod = MakeMod({0}, 1, Empty, {named});
    scene.SavingInsideFile("a.s3m", (const char*)s3m.data(), (int)s3m.size());
    scene.SavingInsideFile("b.mod", (const char*)mod.data(), (int)mod.size());
    EXPECT_EQ(loadMusic(0, "a.s3m"), 0);
    EXPECT_EQ(loadMusic(1, "b.mod"), 0);
    EXPECT_EQ(loadMusic(8, "b.mod"), -1);
    EXPECT_EQ(TakeError(), PARAMS);
    EXPECT_EQ(getMusicNumberSamples(), 31);  // S3M
    // In an S3M note byte the high half is the octave and the low half the semitone, so 0x40 is 4
    // x 12 + 0 = 48. Loading b.mod afterwards has not replaced a.s3m as the current song.
    EXPECT_EQ(getMusicNoteAt(1, 0, 2), 48 + SONG.load()->samples[1].noteOffset);
    EXPECT_EQ(getMusicVolumAt(1, 0, 2), 33);
    EXPECT_EQ(getMusicEffectAt(1, 0, 2), 4);
    EXPECT_EQ(getMusicEffectParamAt(1, 0, 2), 2);
    struct Cell {
        int voice, pattern, row;
    } outside[] = {{5, 0, 0}, {0, 1, 0}, {0, 0, 64}, {-1, 0, 0}, {0, -1, 0}};
    for (const Cell& c : outside) {
        EXPECT_EQ(getMusicNoteAt(c.voice, c.pattern, c.row), -1);
        EXPECT_EQ(TakeError(), PARAMS);
    }
    EXPECT_EQ(initMusicPlayer(), 0);
    EXPECT_EQ(TAG_MODPLAYER, 1);
    NUM_SCN_ONGLETS = 0;
    EXPECT_EQ(playMusic(1), 0);
    EXPECT_EQ(NUM_SCN_ONGLETS_MUSIC, 0);
    // The mixer thread switches to the MOD at its next tick.
    ASSERT_TRUE(WaitUntil([] { return SONG.load() == Liste_mods[1]; }));
    NUM_SCN_ONGLETS = 1;  // a tab that does not own the music changes nothing
    EXPECT_EQ(playMusic(0), 0);
    EXPECT_EQ(SETMOD.load(), -1);
    EXPECT_EQ(playMusic(5), -1);  // never loaded
    EXPECT_EQ(TakeError(), PARAMS);
    NUM_SCN_ONGLETS = 0;
    char name[8];
    EXPECT_EQ(getMusicSampleString(1, name, sizeof(name)), 0);
    EXPECT_STREQ(name, "a sampl");
    char full[64];
    EXPECT_EQ(getMusicSampleString(1, full, sizeof(full)), 0);
    EXPECT_STREQ(full, "a sample named at leng");  // 22 bytes
    EXPECT_EQ(getMusicSampleString(300, full, sizeof(full)), -1);
    TakeError();
    EXPECT_EQ(getMusicVoices(), 4);
    NUM_SCN_ONGLETS_ACTIVE = 0;
    EXPECT_EQ(killMusicPlayer(), 0);
    EXPECT_EQ(TAG_MODPLAYER, 0);
}

GTEST_TEST(GoldSynchro, BeatsOscillatorAndCounter) {
    GoldSynchro = GOLDSYNCHRO{};
    nstats = stats_sat = 0;
    ValueLeft = ValueRight = 0;
    // With a time step of 1 the oscillator moves by exactly incang per call, which gives -0.03
    // after one call and -0.12 after four.
    LEVELEDIT_TIME_DT = 1.0f;
    goldSynchro();
    EXPECT_EQ(GoldSynchro.value, 100);
    EXPECT_EQ(goldSynchroBeat(), 1);  // the previous levels start at 0
    EXPECT_EQ(goldSynchroBeatTime(), 1);
    EXPECT_FLOAT_EQ(goldSynchroOsc(), -0.03f);
    for (int i = 0; i < 3; i++) {
        goldSynchro();
        EXPECT_EQ(GoldSynchro.value, 100);
        EXPECT_EQ(goldSynchroBeat(), 0);
    }
    EXPECT_FLOAT_EQ(goldSynchroOsc(), -0.12f);
    // Alternate loud and quiet blocks: every step is a beat, the oscillator turns each time and
    // the beat counter runs 0 to 8 and wraps.
    int last = goldSynchroBeatTime();
    for (int i = 0; i < 12; i++) {
        ValueLeft = ValueRight = i % 2 ? 0 : 30000;
        // Both are read before the call, because a beat flips the sign of incang before it is
        // added: the move is then -inc, with the old value.
        float before = goldSynchroOsc();
        float inc = GoldSynchro.incang;
        goldSynchro();
        ASSERT_EQ(goldSynchroBeat(), 1) << i;
        EXPECT_FLOAT_EQ(goldSynchroOsc() - before, -inc);
        // The count starts at 1, reaches 8 at i = 6 and wraps to 0 at i = 7, so the twelve steps
        // cover the wrap.
        EXPECT_EQ(goldSynchroBeatTime(), last == 8 ? 0 : last + 1);
        last = goldSynchroBeatTime();
    }
    goldSynchroParams(1000, 2000);
    goldSynchro();
    EXPECT_EQ(goldSynchroBeat(), 0);
    GoldSynchro = GOLDSYNCHRO{};
}

}  // namespace
