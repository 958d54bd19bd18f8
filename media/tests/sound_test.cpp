#include "core/tests/filesize.h"
#include "core/tests/wait.h"
#include "media/modplayer.h"
#include "media/sound.h"
#include "media/wav.h"
#include "modbuild.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

TEST(SoundStream, MemoryReadsKnowTheirLength) {
    unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SNDMyFILE* f = SNDMyfopenMem(data, 8, "rb");
    unsigned char out[16];
    EXPECT_EQ(SNDMyfread(out, 2, 3, f), 6);
    EXPECT_EQ(SNDMyftell(f), 6);
    EXPECT_EQ(SNDMyfread(out, 2, 3, f), 2);  // only what is left
    EXPECT_EQ(out[1], 8);
    SNDMyfset(f, 100);
    EXPECT_EQ(SNDMyftell(f), 8);
    EXPECT_EQ(SNDMyfsize(f), 8);
    SNDMyfclose(f);
    SNDMyFILE* none = SNDMyfopen("no such file", "rb");
    EXPECT_EQ(none->file, nullptr);
    EXPECT_EQ(SNDMyfread(out, 1, 1, none), 0);
    SNDMyfclose(none);
}

struct Device {
    Device() { EXPECT_EQ(InitSound(), 1); }
    ~Device() { DeInitSound(); }
};

TEST(SoundSlots, PlayPanAndReuse) {
    Device dev;
    ALCdevice* d = device;
    EXPECT_EQ(InitSound(), 1);  // a second call keeps the device
    EXPECT_EQ(device, d);
    std::vector<int16_t> tone(44100);
    for (size_t i = 0; i < tone.size(); i++) tone[i] = (int16_t)((i / 50) % 2 ? 8000 : -8000);
    SOUNDBUFFER* s[4];
    for (int i = 0; i < 4; i++) {
        s[i] = NewSound(0);
        ASSERT_NE(s[i], nullptr);
        EXPECT_EQ(s[i]->slot, i);
    }
    s[0]->Fill(tone.data(), (int)tone.size() * 2, 44100);
    s[0]->Play(0);
    EXPECT_EQ(s[0]->IsPlaying(), 1);
    s[0]->Play(1);  // still playing: neither restarted nor looping
    ALint looping = 1;
    alGetSourcei(s[0]->source, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_FALSE);
    s[0]->Stop();
    EXPECT_EQ(s[0]->IsPlaying(), 0);
    struct Case {
        float pan, x;
    } cases[] = {{0.5f, 0.0f}, {0.0f, -1.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        s[1]->SetPan(c.pan);
        float x, y, z;
        alGetSource3f(s[1]->source, AL_POSITION, &x, &y, &z);
        EXPECT_FLOAT_EQ(x, c.x);
    }
    s[3]->Free();
    SOUNDBUFFER* again = NewSound(0);
    EXPECT_EQ(again->slot, 3);
    FreeSound(nullptr);
}

TEST(SoundSlots, AllSlotsUsed) {
    Device dev;
    for (int i = 0; i < SOUND_SLOTS; i++) ASSERT_NE(NewSound(0), nullptr);
    EXPECT_EQ(NewSound(0), nullptr);
}

TEST(SoundSlots, NoDeviceGivesZero) {
    // Run alone (each test has its own process): a back end that does not exist opens nothing.
    setenv("ALSOFT_DRIVERS", "none-such", 1);
    EXPECT_EQ(InitSound(), 0);
    DeInitSound();
}

std::vector<unsigned char> Wav(int rate, int bits, std::vector<int> samples, int dataLength = -1) {
    std::vector<unsigned char> b(44);
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++) b[at + i] = (unsigned char)(v >> (8 * i));
    };
    memcpy(b.data(), "RIFF", 4);
    memcpy(b.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);  // the format chunk's length
    memcpy(b.data() + 36, "data", 4);
    b[20] = 1;  // PCM
    b[22] = 1;  // one channel
    put32(24, (uint32_t)rate);
    b[34] = (unsigned char)bits;
    for (int s : samples) {
        if (bits == 8) b.push_back((unsigned char)s);
        else {
            b.push_back((unsigned char)s);
            b.push_back((unsigned char)(s >> 8));
        }
    }
    put32(40, (uint32_t)(dataLength >= 0 ? dataLength : (int)b.size() - 44));
    return b;
}

TEST(Wav, HeadersAndConversions) {
    int n = 0, rate = 0;
    // 8-bit samples are unsigned about 128 over the whole 16-bit range (silence, 128, read as +128
    // lay above every silence threshold and made no piece).
    auto w8 = Wav(22050, 8, {0, 127, 128, 255});
    int16_t* s = DecodeWavMem(w8.data(), (int)w8.size(), &n, &rate);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(s[0], -32768);
    EXPECT_EQ(s[1], -256);
    EXPECT_EQ(s[2], 0);
    EXPECT_EQ(s[3], 32512);
    free(s);
    auto w16 = Wav(8000, 16, {1000, -1000}, 1000);  // data length past the image: cut
    s = DecodeWavMem(w16.data(), (int)w16.size(), &n, &rate);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(s[1], -1000);
    free(s);
    EXPECT_EQ(WavRefusal(w16.data(), (int)w16.size()), nullptr);
    // Each refusal names its own reason (a float header is not read as PCM samples).
    auto with = [](std::vector<unsigned char> b, int at, int value) {
        b[at] = (unsigned char)value;
        b[at + 1] = (unsigned char)(value >> 8);
        return b;
    };
    auto w8b = Wav(8000, 8, {1, 2, 3, 4});
    struct Bad {
        std::vector<unsigned char> image;
        const char* reason;
    } bad[] = {{std::vector<unsigned char>(w16.begin(), w16.begin() + 40), "its header is cut short (40 of 44 bytes)"},
               {std::vector<unsigned char>(w16.begin(), w16.begin() + 30), "its header is cut short (30 of 44 bytes)"},
               {with(w8b, 20, 3), "its format tag 0x0003 is not PCM (1)"},
               {with(w16, 20, 0xFFFE), "its format tag 0xFFFE is not PCM (1)"},
               {with(w16, 22, 0), "it has 0 channels"},
               {with(w16, 0, 'X'), "it does not open with RIFF, WAVE and the format chunk"},
               {Wav(8000, 24, {1, 2, 3}), "its samples have 24 bits (8 or 16 are read)"},
               {Wav(0, 16, {1}), "its rate is 0 Hz"},
               {Wav(-5, 16, {1}), "its rate is -5 Hz"}};
    for (const Bad& b : bad) {
        const char* why = WavRefusal(b.image.data(), (int)b.image.size());
        EXPECT_STREQ(why, b.reason);
        EXPECT_EQ(DecodeWavMem(b.image.data(), (int)b.image.size(), &n, &rate), nullptr) << b.reason;
    }
}

// Layouts other writers make: a LIST chunk (odd length, padded) before the data, a fact chunk,
// the extensible header with a PCM sub-format, and stereo frames, mixed to one sample each (a
// LIST chunk read as 13 samples at fixed offsets; stereo read as twice as many mono samples).
TEST(Wav, ChunksAndChannels) {
    auto le16 = [](std::vector<unsigned char>& b, int v) {
        b.push_back((unsigned char)v);
        b.push_back((unsigned char)(v >> 8));
    };
    auto le32 = [](std::vector<unsigned char>& b, uint32_t v) {
        for (int i = 0; i < 4; i++) b.push_back((unsigned char)(v >> (8 * i)));
    };
    auto chunk = [&](std::vector<unsigned char>& b, const char* id, const std::vector<unsigned char>& body) {
        b.insert(b.end(), id, id + 4);
        le32(b, (uint32_t)body.size());
        b.insert(b.end(), body.begin(), body.end());
        if (body.size() & 1) b.push_back(0);
    };
    auto fmt = [&](int tag, int channels, int rate, int bits, bool extensible) {
        std::vector<unsigned char> f;
        le16(f, tag);
        le16(f, channels);
        le32(f, (uint32_t)rate);
        le32(f, (uint32_t)(rate * channels * bits / 8));
        le16(f, channels * bits / 8);
        le16(f, bits);
        if (extensible) {
            le16(f, 22);
            le16(f, bits);
            le32(f, 3);
            le16(f, 1);  // the sub-format GUID of PCM begins 01 00
            for (int i = 0; i < 14; i++) f.push_back((unsigned char)"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71"[i]);
        }
        return f;
    };
    std::vector<unsigned char> stereo;  // three frames: (100, 300), (-50, -150), (7, 8)
    for (int v : {100, 300, -50, -150, 7, 8}) le16(stereo, v);
    struct Case {
        const char* name;
        std::vector<unsigned char> image;
        std::vector<int> samples;
    } cases[3];
    {
        std::vector<unsigned char> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        chunk(b, "fmt ", fmt(1, 2, 11025, 16, false));
        chunk(b, "LIST", std::vector<unsigned char>(25, 'x'));
        chunk(b, "data", stereo);
        cases[0] = {"LIST before the data, stereo", b, {200, -100, 7}};
    }
    {
        std::vector<unsigned char> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        chunk(b, "fmt ", fmt(0xFFFE, 2, 11025, 16, true));
        chunk(b, "fact", {3, 0, 0, 0});
        chunk(b, "data", stereo);
        cases[1] = {"extensible PCM, fact", b, {200, -100, 7}};
    }
    {
        std::vector<unsigned char> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        chunk(b, "fmt ", fmt(1, 2, 8000, 8, false));
        chunk(b, "data", {128, 128, 0, 255, 130, 131});
        cases[2] = {"8-bit stereo", b, {0, -128, 640}};
    }
    for (const Case& c : cases) {
        int n = 0, rate = 0;
        int16_t* s = DecodeWavMem(c.image.data(), (int)c.image.size(), &n, &rate);
        ASSERT_NE(s, nullptr) << c.name << ": " << WavRefusal(c.image.data(), (int)c.image.size());
        ASSERT_EQ(n, (int)c.samples.size()) << c.name;
        for (int i = 0; i < n; i++) EXPECT_EQ(s[i], c.samples[(size_t)i]) << c.name << " " << i;
        free(s);
    }
    // A format chunk without data, and one of another sample format.
    std::vector<unsigned char> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    chunk(b, "fmt ", fmt(1, 1, 8000, 16, false));
    chunk(b, "LIST", {1, 2});
    EXPECT_STREQ(WavRefusal(b.data(), (int)b.size()), "it has no data chunk");
    std::vector<unsigned char> f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    std::vector<unsigned char> floats = fmt(0xFFFE, 1, 8000, 16, true);
    floats[24] = 3;  // IEEE float sub-format
    chunk(f, "fmt ", floats);
    chunk(f, "data", {0, 0});
    EXPECT_STREQ(WavRefusal(f.data(), (int)f.size()), "its format tag 0x0003 is not PCM (1)");
}

TEST(Wav, RescaleAndSave) {
    std::vector<int16_t> in(100);
    for (int i = 0; i < 100; i++) in[i] = (int16_t)(i * 100);
    int16_t* out = snd_rescale(in.data(), 100, 22050);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(snd_size_after_rescale, 200);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], (int16_t)(1 * 98 * 100 / 100));  // a = 2 x 98 / 200
    free(out);
    int16_t one = 5;
    out = snd_rescale(&one, 1, 44100);  // a single sample reads nothing before it
    EXPECT_EQ(out[0], 5);
    free(out);

    std::vector<unsigned char> data(1000, 7);
    ASSERT_EQ(SaveSnd("out.wav", data.data(), 1000), 1);
    int len = 0;
    unsigned char* f = ReadWholeFile("out.wav", &len);
    ASSERT_EQ(len, 1044);
    EXPECT_EQ(f[4] | f[5] << 8, 1036);
    EXPECT_EQ(f[40] | f[41] << 8, 1000);
    EXPECT_EQ(memcmp(f + 8, "WAVEfmt ", 8), 0);
    free(f);
    // A full disk leaves the old file whole (it was cut where the disk filled).
    std::vector<unsigned char> more(20000, 9);
    {
        FileSizeLimit full(4096);
        testing::internal::CaptureStderr();
        EXPECT_EQ(SaveSnd("out.wav", more.data(), (int)more.size()), 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("any old file is kept"), std::string::npos);
    }
    f = ReadWholeFile("out.wav", &len);
    EXPECT_EQ(len, 1044);
    free(f);
}

TEST(Wav, LoadsIntoSlots) {
    Device dev;
    auto w = Wav(22050, 16, std::vector<int>(2000, 300));
    SOUNDBUFFER* s = LoadSndMem(w.data(), (int)w.size());
    ASSERT_NE(s, nullptr);
    ALint freq = 0;
    alGetBufferi(s->buffer, AL_FREQUENCY, &freq);
    EXPECT_EQ(freq, 22050);
    SOUNDBUFFER* r = LoadSndMem(w.data(), (int)w.size(), 22050);
    ASSERT_NE(r, nullptr);
    alGetBufferi(r->buffer, AL_FREQUENCY, &freq);
    EXPECT_EQ(freq, 44100);
    EXPECT_EQ(snd_size_after_rescale, 4000);
    unsigned char junk[10] = {};
    EXPECT_EQ(LoadSndMem(junk, sizeof(junk)), nullptr);
    EXPECT_EQ(LoadSnd("no such file.wav"), nullptr);
}

// The module mixer thread on the null device.
TEST(ModMixer, PlaySuspendResumeSwitchFadeStop) {
    Device dev;
    InitMods();
    auto a = MakeMod({0}, 1, [](int, int r, int c) { return r == 0 && c == 0 ? TCell{428, 1, -1, 0, 0} : TCell{}; },
                     {LoopSample(64, 100)});
    AddMusicMem(a.data(), (int)a.size());
    AddMusicMem(a.data(), (int)a.size());
    EXPECT_EQ(InitModPlayer(), 1);
    GET_EQUALIZER = 1;
    EXPECT_TRUE(WaitUntil([] { return ValueLeft.load() + ValueRight.load() > 0; }));
    SuspendModPlayer();
    ResumeModPlayer();
    SetMod(1);
    EXPECT_TRUE(WaitUntil([] { return Liste_mods_n.load() == 1; }));
    SetVolumeIncrement(0.5f);
    SetPlayerVolume(1);
    EXPECT_TRUE(WaitUntil([] { return MASTERVOLUME.load() == 0.0f; }));
    SetPlayerVolume(4);
    // The master volume is the process's: leave it full for the tests that mix after this one.
    EXPECT_TRUE(WaitUntil([] { return MASTERVOLUME.load() == 1.0f; }));
    // Stopping joins the mixer thread at its next turn, not at the song's end: the song loops, so
    // a stop that waited on it would never return (no bound on the clock: the join takes what the
    // machine gives it).
    FreeModPlayer();
    EXPECT_EQ(TERMINATED.load(), 1);
    EXPECT_EQ(Liste_mods_nm.load(), 0);
    EXPECT_EQ(SONG.load(), nullptr);
    FreeModPlayer();  // no thread: returns at once
    EXPECT_EQ(InitModPlayer(), 0);  // no song
    GET_EQUALIZER = 0;
}

TEST(ModMixer, RecordsWhatItPlays) {
    InitMods();
    auto a = MakeMod({0}, 1, [](int, int r, int c) { return r == 0 && c == 0 ? TCell{428, 1, -1, 0, 0} : TCell{}; },
                     {LoopSample(64, 100)});
    AddMusicMem(a.data(), (int)a.size());
    AllocPlayerVoices(&ModPlayer);
    StartPlayerOn(&ModPlayer, SONG, 0);
    ASSERT_EQ(SaveToWav("rec.wav"), 1);
    for (int i = 0; i < 10; i++) MixNext(4410);
    CloseSaveToWav();
    FreeModPlayer();
    int len = 0;
    unsigned char* f = ReadWholeFile("rec.wav", &len);
    ASSERT_EQ(len, 44 + 10 * 4410 * 4);
    EXPECT_EQ((int)(f[40] | f[41] << 8 | f[42] << 16), 10 * 4410 * 4);
    EXPECT_EQ((int)(f[4] | f[5] << 8 | f[6] << 16), 36 + 10 * 4410 * 4);
    int peak = 0;
    for (int i = 44; i + 1 < len; i += 2) peak = std::max(peak, std::abs((int)(int16_t)(f[i] | f[i + 1] << 8)));
    EXPECT_GT(peak, 1000);
    free(f);
}

// The wave back end writes what the mixer thread plays into a file.
TEST(ModMixer, WaveBackEndIsNotSilent) {
    FILE* conf = fopen("alsoft.conf", "w");
    fprintf(conf, "[general]\ndrivers = wave\n[wave]\nfile = played.wav\n");
    fclose(conf);
    setenv("ALSOFT_CONF", "alsoft.conf", 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    ASSERT_EQ(InitSound(), 1);
    InitMods();
    auto a = MakeMod({0}, 1, [](int, int r, int c) { return r == 0 && c == 0 ? TCell{428, 1, -1, 0, 0} : TCell{}; },
                     {LoopSample(64, 100)});
    AddMusicMem(a.data(), (int)a.size());
    InitModPlayer();
    // The back end writes as it plays, silence while the mixer thread is starved of time (a loaded
    // machine): wait until the file holds a good share of a second of sound, bytes not zero
    // (32-bit floats or 16-bit samples).
    const int wanted = 44100;
    auto nonzero = [] {
        int len = 0;
        unsigned char* f = ReadWholeFile("played.wav", &len);
        int n = 0;
        for (int i = 44; f && i < len; i++) n += f[i] != 0;
        free(f);
        return n;
    };
    EXPECT_TRUE(WaitUntil([&] { return nonzero() >= wanted; }));
    FreeModPlayer();
    DeInitSound();
    EXPECT_GE(nonzero(), wanted);
}

}  // namespace
