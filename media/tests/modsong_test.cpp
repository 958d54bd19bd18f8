/*
 * Checks how MOD, S3M and XM images are turned into song records, and how the global song list
 * accepts or refuses them. Most images come from the builders in modbuild.h, so a test knows the
 * bytes it put in and compares them with the cells, samples and header fields read back. Damaged
 * and random images go through the same readers, and songs that survive the fuzzing are also
 * played for some ticks. Tests that use the list call InitMods first, since the list is shared by
 * the whole program.
 */
#include "cmake/test_paths.h"
#include "media/modplayer.h"
#include "media/modsong.h"
#include "modbuild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

// Frees the song when the test leaves early, and also after a refused read, so FreeModSong has to
// cope with a song that was read in part.
struct SongHolder {
    Mod* song = new Mod;
    ~SongHolder() { FreeModSong(song); }
};

TEST(ModSong, MODCellsAndSamples) {
    TSample s = LoopSample(8, 50);
    s.finetune = -3;
    s.name = "first sample";
    auto img = MakeMod({0, 1}, 2, [](int p, int r, int c) {
        TCell t;
        if (p == 0 && r == 0 && c == 0) t = TCell{428, 1, -1, 0, 0};
        if (p == 1 && r == 3 && c == 2) t = TCell{-1, 0, -1, 0xD, 0x25};
        return t;
    }, {s});
    SongHolder h;
    ASSERT_EQ(ReadModSongMem(img.data(), (int)img.size(), h.song), 1);
    Mod* m = h.song;
    EXPECT_STREQ(m->name, "test song");
    EXPECT_EQ(m->channels, 4);
    EXPECT_EQ(m->songLength, 2);
    EXPECT_EQ(m->numPatterns, 2);
    EXPECT_STREQ(m->samples[1].name, "first sample");
    EXPECT_EQ(m->samples[1].finetune, -3);
    EXPECT_EQ(m->samples[1].length, 8);
    // Eight-bit samples are widened to 16 bits: 50 x 256 = 12800.
    EXPECT_EQ(m->samples[1].data[0], 50 * 256);
    ModCell& a = m->patterns[0].channel[0][0];
    EXPECT_EQ(a.note, 49);  // period 428 on finetune row 8
    EXPECT_EQ(a.instrument, 1);
    EXPECT_EQ(m->patterns[0].channel[1][0].note, -1);  // period 0
    EXPECT_EQ(m->patterns[1].channel[2][3].param, 25);  // pattern break stored as decimal
}

TEST(ModSong, PeriodTables) {
    CalculesPeriodes();
    // Row 8 is finetune 0. Entries hold twice the MOD period, which is why the check halves them,
    // and the S3M table doubles them once more. The XM table halves every 96 entries, from 15356
    // at 0 to 7678 at 96.
    EXPECT_NEAR(Periods[8][49] / 2, 428, 2);
    EXPECT_EQ(PeriodsS3M[8][49], 2 * Periods[8][49]);
    for (int i = 0; i < 128; i++) EXPECT_NEAR(PeriodTabXM[i], 15356 * std::pow(2.0, -i / 96.0), 1.0) << i;
}

TEST(ModSong, S3MHeaderPanAndNotes) {
    TSample s = LoopSample();
    auto img = MakeS3M({0, 255}, 1, [](int, int r, int c) {
        TCell t;
        // The high digit is the octave and the low one the note: 0x45 is 4 x 12 + 5 = 53, to which
        // the reader adds the sample's noteOffset.
        if (r == 0 && c == 0) t = TCell{0x45, 1, 40, 0, 0};
        if (r == 1 && c == 1) t = TCell{254, 0, -1, 0, 0};
        if (r == 2 && c == 2) t = TCell{0x40, 0, -1, 0, 0};  // no instrument: the channel's last one
        // An instrument without a note. It is what gives the bare note in row 2 of this channel
        // its noteOffset.
        if (r == 1 && c == 2) t = TCell{-1, 1, -1, 0, 0};
        return t;
    }, {s}, 5, 140, {0, 7, 15, 255});
    SongHolder h;
    ASSERT_EQ(ReadS3MSongMem(img.data(), (int)img.size(), h.song), 1);
    Mod* m = h.song;
    EXPECT_EQ(m->isS3M, 1);
    EXPECT_EQ(m->speed, 5);
    EXPECT_EQ(m->tempo, 140);
    EXPECT_FLOAT_EQ(m->channelPan[0], 0.5f);
    EXPECT_NEAR(m->channelPan[1], 0.0f, 1e-6);
    EXPECT_NEAR(m->channelPan[2], 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(m->channelPan[3], 0.5f);  // 255 leaves the entry as it was
    int off = m->samples[1].noteOffset;
    EXPECT_EQ(off, 13);  // c2spd 8363 puts C-4 on the finetune-0 period of note 49
    EXPECT_EQ(m->patterns[0].channel[0][0].note, 53 + off);
    EXPECT_EQ(m->patterns[0].channel[0][0].volume, 40);
    EXPECT_EQ(m->patterns[0].channel[1][1].note, 194);  // 254: the player cuts
    EXPECT_EQ(m->patterns[0].channel[2][2].note, 48 + off);
    // Four channels have a pan entry, but the pattern uses the first three, and those are counted.
    EXPECT_EQ(m->channels, 3);
    // S3M samples are stored unsigned: 100 is written as 228, and the reader takes off 127 and
    // scales by 192, giving 101 x 192 = 19392.
    EXPECT_EQ(m->samples[1].data[0], (100 + 128 - 127) * 192);
}

TEST(ModSong, XMPackingAndDeltaSamples) {
    TInstrument ins;
    ins.sample.data = {1, 2, -1};
    ins.name = "lead";
    auto img = MakeXM({0, 1}, 2, 16, 2, [](int p, int r, int c) {
        TCell t;
        if (p == 0 && r == 1 && c == 1) t = TCell{49, 1, 0x30, 0xD, 0x12};
        if (p == 0 && r == 2 && c == 0) t = TCell{97, 0, -1, 0, 0};
        return t;
    }, {ins});
    SongHolder h;
    ASSERT_EQ(ReadXMSongMem(img.data(), (int)img.size(), h.song), 1);
    Mod* m = h.song;
    EXPECT_EQ(m->isXM, 1);
    EXPECT_EQ(m->channels, 2);
    EXPECT_EQ(m->numInstruments, 1);
    EXPECT_STREQ(m->instruments[1].name, "lead");
    EXPECT_EQ(m->patterns[0].rows, 16);
    ModCell& c = m->patterns[0].channel[1][1];
    EXPECT_EQ(c.note, 49);
    EXPECT_EQ(c.instrument, 1);
    EXPECT_EQ(c.volume, 0x30);
    EXPECT_EQ(c.param, 12);
    EXPECT_EQ(m->patterns[0].channel[0][2].note, 97);
    // Stored deltas 1, 1, -3 decode to 1, 2, -1.
    ModSample& s = m->instruments[1].samples[0];
    ASSERT_EQ(s.length, 3);
    EXPECT_EQ(s.data[0], 256);
    EXPECT_EQ(s.data[1], 512);
    EXPECT_EQ(s.data[2], -256);

    // A pattern whose packed size is 0 has every cell empty.
    std::vector<uint8_t> empty = img;
    // The first pattern header follows 60 bytes of identification and a 276-byte song header. Its
    // packed size is the two bytes at 7 and 8, the end of a 9-byte header.
    size_t pat0 = 60 + 276;
    empty[pat0 + 7] = 0;
    empty[pat0 + 8] = 0;
    // The builder spends five bytes on a cell. These 160 bytes have to go as well, because with
    // packed size 0 the next pattern header is expected straight after this one.
    size_t data = 16 * 2 * 5;
    empty.erase(empty.begin() + (long)pat0 + 9, empty.begin() + (long)(pat0 + 9 + data));
    SongHolder e;
    ASSERT_EQ(ReadXMSongMem(empty.data(), (int)empty.size(), e.song), 1);
    for (int r = 0; r < 16; r++) EXPECT_EQ(e.song->patterns[0].channel[1][r].note, -1);
}

TEST(ModSong, AddMusicDetectsTheFormat) {
    InitMods();
    auto xm = MakeXM({0}, 1, 8, 1, Empty, {Instr(TSample{})});
    auto s3m = MakeS3M({0}, 1, Empty, {LoopSample()});
    auto mod = MakeMod({0}, 1, Empty, {LoopSample()});
    EXPECT_EQ(AddMusicMem(xm.data(), (int)xm.size()), 0);
    EXPECT_EQ(AddMusicMem(s3m.data(), (int)s3m.size()), 1);
    EXPECT_EQ(AddMusicMem(mod.data(), (int)mod.size()), 2);
    EXPECT_EQ(Liste_mods[0]->isXM, 1);
    EXPECT_EQ(Liste_mods[1]->isS3M, 1);
    EXPECT_EQ(Liste_mods[2]->isXM + Liste_mods[2]->isS3M, 0);
    EXPECT_EQ(SONG.load(), Liste_mods[0]);
    for (int i = 0; i < 3; i++) FreeModSong(Liste_mods[i]);
    EXPECT_EQ(SONG.load(), nullptr);  // the current song went with its record
    // Resets the list after its songs are freed, so that later tests do not meet them.
    InitMods();
}

// Each damaged image is refused and the list stays as it was.
TEST(ModSong, BadModulesAreRefused) {
    auto mod = MakeMod({0}, 1, Empty, {LoopSample(64)});
    auto s3m = MakeS3M({0}, 1, Empty, {LoopSample(64)});
    auto xm = MakeXM({0}, 1, 8, 1, Empty, {Instr(LoopSample(64))});
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
    };
    std::vector<Case> cases;
    auto cut = [](std::vector<uint8_t> v, size_t n) {
        v.resize(n);
        return v;
    };
    cases.push_back({"MOD without its last sample bytes", cut(mod, mod.size() - 1)});
    // A MOD header is 1084 bytes and a four-channel pattern 1024, so the image ends inside the
    // first pattern.
    cases.push_back({"MOD cut in its patterns", cut(mod, 1084 + 100)});
    cases.push_back({"S3M cut in its sample", cut(s3m, s3m.size() - 1)});
    cases.push_back({"S3M cut in its header", cut(s3m, 50)});
    cases.push_back({"XM cut in its sample", cut(xm, xm.size() - 1)});
    cases.push_back({"XM cut in its header", cut(xm, 70)});
    {
        auto v = mod;
        v[950] = 0;  // song length 0
        cases.push_back({"MOD of no orders", v});
    }
    {
        auto v = s3m;
        v[34] = 0xFF;  // 65535 samples
        v[35] = 0xFF;
        cases.push_back({"S3M sample count past the limit", v});
    }
    {
        auto v = s3m;
        // The 0x60-byte header and one order byte come before the sample pointers. These count in
        // units of 16 bytes, so 0xFFFF points about 1 MB into a far smaller image.
        size_t para = 0x60 + 1;
        v[para] = 0xFF;
        v[para + 1] = 0xFF;  // sample header past the end
        cases.push_back({"S3M parapointer past the end", v});
    }
    {
        auto v = xm;
        v[68] = 40;  // 40 channels
        cases.push_back({"XM with more than 32 channels", v});
    }
    {
        auto v = xm;
        size_t pat = 60 + 276;
        v[pat + 7] = 0xFF;  // packed size past the end
        v[pat + 8] = 0xFF;
        cases.push_back({"XM packed size past the end", v});
    }
    InitMods();
    for (const Case& c : cases) {
        EXPECT_EQ(AddMusicMem(c.image.data(), (int)c.image.size()), -1) << c.what;
        EXPECT_EQ(Liste_mods_nm.load(), 0) << c.what;
        // The reader behind TempMusicMem has to refuse the same images, with null instead of -1.
        EXPECT_EQ(TempMusicMem(c.image.data(), (int)c.image.size()), nullptr) << c.what;
    }
    EXPECT_EQ(AddMusicMem(nullptr, 0), -1);
    EXPECT_EQ(AddMusic("no such file.mod"), -1);
    EXPECT_EQ(MODFileType("no such file.mod"), 0);
}

TEST(ModSong, LoopsPastTheSampleAreCut) {
    TSample s = LoopSample(64);
    s.loopStart = 40;
    // The loop would end at 40 + 60 = 100 in a sound of 64 samples. Its start is kept and its
    // length becomes 64 - 40 = 24.
    s.loopLength = 60;
    auto img = MakeMod({0}, 1, Empty, {s});
    SongHolder h;
    ASSERT_EQ(ReadModSongMem(img.data(), (int)img.size(), h.song), 1);
    EXPECT_EQ(h.song->samples[1].loopStart, 40);
    EXPECT_EQ(h.song->samples[1].loopLength, 24);
}

TEST(ModSong, ListHoldsThirtyTwoSongs) {
    InitMods();
    auto mod = MakeMod({0}, 1, Empty, {LoopSample()});
    for (int i = 0; i < MOD_MAX_SONGS; i++) ASSERT_EQ(AddMusicMem(mod.data(), (int)mod.size()), i);
    // With every place taken, one more valid song is refused and gets no index.
    EXPECT_EQ(AddMusicMem(mod.data(), (int)mod.size()), -1);
    for (int i = 0; i < MOD_MAX_SONGS; i++) FreeModSong(Liste_mods[i]);
    InitMods();
}

// Random damage to real and made modules: every reader either refuses or gives a song whose
// counts and cells stay within their arrays (the sanitizers watch the reads).
TEST(ModSong, FuzzedImages) {
    std::vector<std::vector<uint8_t>> seeds = {
        MakeMod({0, 1}, 2, Empty, {LoopSample()}), MakeS3M({0}, 1, Empty, {LoopSample()}),
        MakeXM({0}, 1, 8, 2, Empty, {Instr(LoopSample())})};
    for (const char* path : {"/usr/share/games/njam/data/ritam.s3m", "/usr/share/games/njam/data/dali.xm",
                             "/usr/share/games/circuslinux/data/music/hiscreen.mod"}) {
        int len = 0;
        unsigned char* d = ReadWholeFile(path, &len);
        ASSERT_NE(d, nullptr) << path;
        seeds.emplace_back(d, d + len);
        free(d);
    }
    MODPLAYER st{};
    AllocPlayerVoices(&st);
    // The fixed seed repeats the same damage in each run, so a failure can be reproduced.
    std::mt19937 rng(36);
    const int rounds = KESTOMAR_SANITIZED ? 60 : 300;
    for (const auto& seed : seeds)
        for (int k = 0; k < rounds; k++) {
            std::vector<uint8_t> v = seed;
            int edits = 1 + (int)(rng() % 8);
            for (int e = 0; e < edits; e++) {
                size_t at = rng() % v.size();
                // About a quarter of the edits write 0xFF, which drives counts and sizes to their
                // largest values; plain random bytes would do that rarely.
                if (rng() % 4 == 0) v[at] = 0xFF;
                else v[at] = (uint8_t)rng();
            }
            // The new length can be 0, so the readers also meet an empty image.
            if (rng() % 3 == 0) v.resize(rng() % v.size());
            SongHolder h;
            if (!ReadMusicMem(v.data(), (int)v.size(), h.song)) continue;
            Mod* m = h.song;
            // Checked before playing, since the loops over channels, orders and rows rely on these
            // limits.
            ASSERT_LE(m->channels, 32);
            ASSERT_LE(m->songLength, 256);
            for (int p = 0; p < m->numPatterns; p++) ASSERT_LE(m->patterns[p].rows, 256);
            // The result is not compared; the walk itself is the test. Five seconds of frames cap
            // it when the damage has made the song endless.
            ModSongFrames(m, 44100 * 5);
            StartPlayerOn(&st, m, 0);
            for (int t = 0; t < 40; t++) {
                st.base = 0;
                PlayingTickAny(&st, m);
            }
        }
    FreePlayerVoices(&st);
}

}  // namespace
