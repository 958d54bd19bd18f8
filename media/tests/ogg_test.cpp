#include "cmake/test_paths.h"
#include "core/tests/wait.h"
#include "media/ogg.h"
#include "media/sound.h"
#include "media/wav.h"
#include "oggmake.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

namespace {

TEST(Ogg, WholeSoundsDecodeToMono) {
    struct Case {
        int channels, rate, frames;
    } cases[] = {{1, 44100, 1000}, {2, 44100, 1000}, {1, 22050, 3000}};
    for (const Case& c : cases) {
        auto img = MakeOgg(c.frames, c.channels, c.rate);
        int8_t* s = Load_OGGMem(img.data(), (int)img.size());
        ASSERT_NE(s, nullptr) << c.channels;
        EXPECT_EQ(Size_OGG, c.frames);
        EXPECT_EQ(NChannels_OGG, 1);
        int peak = 0;
        for (int i = 0; i < Size_OGG; i++) peak = std::max(peak, std::abs((int)s[i]));
        EXPECT_NEAR(peak, 64, 12);  // a 0.5 sine in 8 bits; stereo halves add back up
        free(s);
    }
    auto three = MakeOgg(500, 3, 44100);
    EXPECT_EQ(Load_OGGMem(three.data(), (int)three.size()), nullptr);  // over two channels
    unsigned char wav[64] = "RIFF....WAVEfmt ";
    EXPECT_EQ(Load_OGGMem(wav, sizeof(wav)), nullptr);
    EXPECT_EQ(Load_OGGMem(nullptr, 0), nullptr);
}

TEST(Ogg, MemoryCallbacksSeekAndRead) {
    unsigned char data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    OGGFILEDATA d = {data, 10, 0};
    own_seek_func(&d, 0, SEEK_END);
    EXPECT_EQ(own_tell_func(&d), 10);
    own_seek_func(&d, -20, SEEK_CUR);
    EXPECT_EQ(own_tell_func(&d), 0);
    own_seek_func(&d, (int64_t)1 << 32, SEEK_SET);  // 64-bit offsets are not cut to 32 bits
    EXPECT_EQ(own_tell_func(&d), 10);
    own_seek_func(&d, 7, SEEK_SET);
    unsigned char out[8];
    EXPECT_EQ(own_read_func(out, 2, 4, &d), 3u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(own_tell_func(&d), 10);
}

// Streams mixed block by block without the thread: 44100 Hz stereo out of any input.
TEST(Ogg, StreamBlocksAreStereoAt44100) {
    struct Case {
        int channels, rate;
    } cases[] = {{2, 44100}, {1, 44100}, {1, 22050}, {2, 32000}};
    for (const Case& c : cases) {
        auto img = MakeOgg(c.rate / 2, c.channels, c.rate, 441.0, 0.5);  // 0.5 s
        ASSERT_EQ(OGG_OpenMem(img.data(), (int)img.size(), 0), 1);
        long frames = 0, crossings = 0;
        int prev = 0, peakL = 0, peakR = 0;
        for (int b = 0; b < 8; b++) {
            int16_t* out = OGG_MixNext(OGG_BLOCK_FRAMES);
            for (int i = 0; i < OGG_BLOCK_FRAMES; i++) {
                int l = out[2 * i], r = out[2 * i + 1];
                peakL = std::max(peakL, std::abs(l));
                peakR = std::max(peakR, std::abs(r));
                if (l != 0 || r != 0) frames = b * OGG_BLOCK_FRAMES + i + 1;
                if ((prev < 0) != (l < 0)) crossings++;
                prev = l;
            }
        }
        EXPECT_NEAR(frames, 22050, 300) << c.channels << " " << c.rate;  // 0.5 s at 44100 Hz
        EXPECT_NEAR(crossings, 441, 10);                                  // 441 Hz over 0.5 s
        EXPECT_NEAR(peakL, 16384, 1500);
        EXPECT_NEAR(peakR, 16384, 1500);
        EXPECT_EQ(OGG_Status.load(), 0);  // ended: silence follows
        OGG_Stop();
    }
}

TEST(Ogg, LoopingRestartsWithoutAGap) {
    auto img = MakeOgg(4410, 2, 44100, 441.0, 0.5);
    ASSERT_EQ(OGG_OpenMem(img.data(), (int)img.size(), 1), 1);
    for (int b = 0; b < 6; b++) {
        int16_t* out = OGG_MixNext(OGG_BLOCK_FRAMES);
        int peak = 0;
        for (int i = 0; i < 2 * OGG_BLOCK_FRAMES; i++) peak = std::max(peak, std::abs((int)out[i]));
        EXPECT_GT(peak, 10000) << b;
    }
    EXPECT_EQ(OGG_Status.load(), 1);
    OGG_Stop();
}

TEST(Ogg, VolumeTruncatesAndSaturates) {
    auto img = MakeOgg(4410, 2, 44100);
    ASSERT_EQ(OGG_OpenMem(img.data(), (int)img.size(), 0), 1);
    struct Case {
        float volume;
        int16_t in, out;
    } cases[] = {{0.5f, 3, 1}, {0.5f, -3, -1}, {3.0f, 20000, 32767}, {3.0f, -20000, -32768}};
    for (const Case& c : cases) {
        OGG_SetVolume(c.volume);
        OGG_Buffer[0] = c.in;
        OGG_ApplyVolume(1);
        EXPECT_EQ(OGG_Buffer[0], c.out);
    }
    OGG_SetVolume(1.0f);
    OGG_Stop();
}

TEST(Ogg, PlayAndStopOnTheMixerThread) {
    ASSERT_EQ(InitSound(), 1);
    EXPECT_STREQ(OGG_Play("no such file.ogg", 0), "File doesn't exist");
    auto img = MakeOgg(44100, 2, 44100);
    EXPECT_EQ(OGG_PlayMem(img.data(), (int)img.size(), 1), nullptr);
    EXPECT_EQ(OGG_Playing.load(), 1);
    EXPECT_STREQ(OGG_PlayMem(img.data(), (int)img.size(), 1), "Close OGG player before");
    EXPECT_STREQ(OGG_Play("no such file.ogg", 0), "Close OGG player before");
    GET_EQUALIZER = 1;
    EXPECT_TRUE(WaitUntil([] { return ValueLeft.load() > 0; }));
    // The stream loops, so a stop that waited on it would never return (no bound on the clock:
    // the join takes what the machine gives it).
    OGG_Stop();
    EXPECT_EQ(OGG_Playing.load(), 0);
    OGG_Stop();  // no stream: only the flags
    unsigned char junk[100] = {};
    EXPECT_EQ(OGG_PlayMem(junk, sizeof(junk), 0), nullptr);  // not Ogg: nothing plays
    EXPECT_EQ(OGG_Playing.load(), 0);
    GET_EQUALIZER = 0;
    DeInitSound();
}

}  // namespace

namespace {

// Random damage to Ogg and WAV images: the decoders refuse or decode within their buffers (the
// sanitizers watch the reads).
TEST(Ogg, FuzzedImages) {
    std::vector<std::vector<uint8_t>> seeds = {MakeOgg(3000, 2, 44100), MakeOgg(2000, 1, 22050)};
    std::mt19937 rng(111);
    const int rounds = KESTOMAR_SANITIZED ? 40 : 200;
    for (const auto& seed : seeds)
        for (int k = 0; k < rounds; k++) {
            std::vector<uint8_t> v = seed;
            for (int e = 0; e < 1 + (int)(rng() % 6); e++) v[rng() % v.size()] = (uint8_t)rng();
            if (rng() % 3 == 0) v.resize(rng() % v.size());
            int8_t* s = Load_OGGMem(v.data(), (int)v.size());
            free(s);
            int channels = 0;
            long long frames = 0;
            OGG_Info(v.data(), (int)v.size(), &channels, &frames);
            if (OGG_OpenMem(v.data(), (int)v.size(), k % 2)) {
                for (int b = 0; b < 4; b++) OGG_MixNext(OGG_BLOCK_FRAMES);
                OGG_Stop();
            }
            int count = 0, rate = 0;
            int16_t* w = DecodeWavMem(v.data(), (int)v.size(), &count, &rate);
            free(w);
        }
}

}  // namespace

namespace {

// A file cut short (a download or a copy that stopped) plays the samples it holds.
TEST(Ogg, TruncatedImagesPlayWhatTheyHold) {
    const int frames = 10 * 44100;
    auto whole = MakeOgg(frames, 2, 44100);
    for (double part : {0.3, 0.6, 0.9}) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + (size_t)(whole.size() * part));
        int8_t* s = Load_OGGMem(cut.data(), (int)cut.size());
        EXPECT_NE(s, nullptr) << part << " of " << whole.size();
        if (!s) continue;
        EXPECT_GT(Size_OGG, frames * (part - 0.2)) << part;
        EXPECT_LT(Size_OGG, frames) << part;
        int peak = 0;
        for (int i = 0; i < Size_OGG; i++) peak = std::max(peak, std::abs((int)s[i]));
        EXPECT_NEAR(peak, 64, 12) << part;
        free(s);
    }
    // A damaged page in the middle (its checksum fails) is a hole: the sound plays on after it.
    std::vector<uint8_t> damaged = whole;
    for (size_t i = whole.size() / 2; i < whole.size() / 2 + 16; i++) damaged[i] ^= 0x5A;
    int8_t* s = Load_OGGMem(damaged.data(), (int)damaged.size());
    ASSERT_NE(s, nullptr);
    EXPECT_GT(Size_OGG, frames * 0.7);
    free(s);
}

}  // namespace
