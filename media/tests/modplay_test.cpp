/*
 * Plays small modules built in memory and checks the rows, orders, periods, volumes and samples
 * that result. Some tests step a private player through SongRun and look into its voice buffers;
 * others use Live, which prepares the shared player and song list, then call MixNext as the mixer
 * thread would. Song length, mixing and rendering to a buffer are called directly. The expected
 * numbers rest on 44100 Hz, where these songs have ticks of 882 frames and, unless set otherwise,
 * six ticks to a row.
 */
#include "media/modplayer.h"
#include "modbuild.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A song on a player of its own, ticked one tick at a time with every tick rendered at frame 0.
struct SongRun {
    Mod* song = new Mod;
    MODPLAYER st{};
    // gtest's ASSERT macros return from the function and cannot stand in a constructor, so a
    // refused image is reported and the set-up goes on.
    explicit SongRun(const std::vector<uint8_t>& img) {
        EXPECT_EQ(ReadMusicMem(img.data(), (int)img.size(), song), 1);
        AllocPlayerVoices(&st);
        StartPlayerOn(&st, song, 0);
    }
    ~SongRun() {
        FreePlayerVoices(&st);
        FreeModSong(song);
    }
    void Tick() {
        // Rendering starts at frame base; going back to 0 puts the new tick where Peak looks, over
        // the previous one.
        st.base = 0;
        PlayingTickAny(&st, song);
    }
    // Largest absolute sample of channel c in the last tick.
    int Peak(int c) {
        int m = 0;
        for (int i = 0; i < 2 * st.LEN_TICK; i++) m = std::max(m, std::abs((int)st.ptrVoices[c][i]));
        return m;
    }
};

TCell At(int row, int ch, int want_row, int want_ch, TCell t) { return row == want_row && ch == want_ch ? t : TCell{}; }

TEST(ModPlay, RowTimingAndSpeedZero) {
    SongRun r(MakeMod({0}, 1, [](int, int row, int c) { return At(row, c, 1, 0, TCell{-1, 0, -1, 0xF, 0}); },
                  {LoopSample()}));
    for (int t = 0; t < 6; t++) {
        EXPECT_EQ(r.st.raw.load(), 0);
        EXPECT_EQ(r.st.LEN_TICK, 882);
        r.Tick();
    }
    EXPECT_EQ(r.st.raw.load(), 1);  // a row lasts 6 x 882 frames
    r.Tick();                       // F00: speed 0, every tick ends a row
    EXPECT_EQ(r.st.raw.load(), 2);
    r.Tick();
    EXPECT_EQ(r.st.raw.load(), 3);
}

TEST(ModPlay, PortamentoStopsAtTheSmallestPeriod) {
    SongRun r(MakeMod({0}, 1, [](int, int row, int c) {
        TCell t;
        if (c == 0) t = TCell{row == 0 ? 428 : -1, row == 0 ? 1 : 0, -1, 1, 0xFF};
        return t;
    }, {LoopSample()}));
    for (int t = 0; t < 6 * 10; t++) r.Tick();
    EXPECT_EQ(r.st.Voices[0].period, Periods[15][95]);
}

TEST(ModPlay, OrderJumpWithBreak) {
    std::vector<int> orders = {0, 1, 1, 1, 1, 1, 1};
    SongRun r(MakeMod(orders, 2, [](int p, int row, int c) {
        TCell t;
        // The jump and the break share row 0 and both have to act. D reads 0x10 as two decimal
        // digits, row 10. The test then finds 5 in pattern, so that field is the place in the
        // order list and not the pattern number there, which is 1.
        if (p == 0 && row == 0 && c == 1) t = TCell{-1, 0, -1, 0xB, 5};
        if (p == 0 && row == 0 && c == 2) t = TCell{-1, 0, -1, 0xD, 0x10};
        return t;
    }, {LoopSample()}));
    for (int t = 0; t < 6; t++) r.Tick();
    EXPECT_EQ(r.st.pattern.load(), 5);
    EXPECT_EQ(r.st.raw.load(), 10);
}

TEST(ModPlay, JumpsPastTheSongOrToNoPatternEndIt) {
    SongRun jump(MakeMod({0, 0}, 1, [](int, int row, int c) { return At(row, c, 0, 0, TCell{-1, 0, -1, 0xB, 40}); },
                     {LoopSample()}));
    for (int t = 0; t < 7; t++) jump.Tick();
    EXPECT_EQ(jump.st.new_song.load(), 1);
    EXPECT_EQ(jump.st.pattern.load(), 0);

    // Order 1 names pattern 7, but the song has one pattern. Pattern 0 lasts 4 x 6 ticks, so tick
    // 25 is the first to need the absent one.
    auto xm = MakeXM({0, 7}, 1, 4, 1, Empty, {Instr(LoopSample())});
    SongRun none(xm);
    for (int t = 0; t < 6 * 4 + 1; t++) none.Tick();
    EXPECT_EQ(none.st.new_song.load(), 1);
    EXPECT_EQ(none.st.pattern.load(), 0);
}

TEST(ModPlay, XMKeyOffAndPlainEnvelope) {
    TInstrument ins = Instr(LoopSample());
    // Both points hold level 64, so the later silence comes from passing the last point and not
    // from a slope.
    ins.volumeEnvelope = {{0, 64}, {20, 64}};
    ins.volumeType = 1;
    SongRun r(MakeXM({0}, 1, 8, 2, [](int, int row, int c) {
        if (c == 0 && row == 0) return TCell{49, 1, -1, 0, 0};
        if (c == 1 && row == 0) return TCell{49, 1, -1, 0, 0};
        if (c == 1 && row == 1) return TCell{97, 0, -1, 0, 0};
        return TCell{};
    }, {ins}));
    for (int t = 0; t < 6; t++) {
        r.Tick();
        EXPECT_GT(r.Peak(1), 0);
    }
    r.Tick();  // key off silences channel 1 at tick 0
    EXPECT_EQ(r.Peak(1), 0);
    EXPECT_EQ(r.st.Voices[1].period, 0);
    for (int t = 7; t < 20; t++) {
        // Peak describes the tick already played: at t = 7 that is tick 6, and the new tick
        // follows the check.
        EXPECT_GT(r.Peak(0), 0) << t;
        r.Tick();
    }
    for (int t = 20; t < 30; t++) {
        r.Tick();
        EXPECT_EQ(r.Peak(0), 0) << t;  // the envelope ends at tick 20
    }
}

TEST(ModPlay, S3MVolumeSlide) {
    SongRun r(MakeS3M({0}, 1, [](int, int row, int c) {
        if (c == 0 && row == 0) return TCell{0x40, 1, 40, 0, 0};
        // Slides down by 2 on all six ticks of the row, the first included: 40 - 6 x 2 = 28.
        if (c == 0 && row == 1) return TCell{-1, 0, -1, 4, 0x02};
        return TCell{};
    }, {LoopSample()}));
    for (int t = 0; t < 6; t++) r.Tick();
    EXPECT_EQ(r.st.Voices[0].volume, 40);
    for (int t = 0; t < 6; t++) r.Tick();
    EXPECT_EQ(r.st.Voices[0].volume, 28);
}

TEST(ModPlay, NotesOutsideTheTablesAndOffsetsPastTheEnd) {
    TInstrument ins = Instr(LoopSample());
    ins.sample.relativeNote = 60;
    SongRun xm(MakeXM({0}, 1, 4, 1, [](int, int row, int c) { return At(row, c, 0, 0, TCell{96, 1, -1, 0, 0}); },
                  {ins}));
    xm.Tick();
    EXPECT_EQ(xm.st.Voices[0].period, 0);  // 96 + 60 is past the table: dropped
    EXPECT_EQ(xm.Peak(0), 0);

    TSample once = LoopSample(256);
    // Without a loop the sound has an end to run past. Effect 9 counts in steps of 256, so its 2
    // becomes 512 and the voice is dropped.
    once.loopLength = 0;
    SongRun mod(MakeMod({0}, 1, [](int, int row, int c) { return At(row, c, 0, 0, TCell{428, 1, -1, 9, 2}); }, {once}));
    mod.Tick();
    EXPECT_EQ(mod.st.Voices[0].period, 0);  // offset 512 of a 256-sample sound
    EXPECT_EQ(mod.Peak(0), 0);
}

TEST(ModPlay, SongLengthStopsAtARepeatedRow) {
    // Order 0 then order 1, which jumps back to order 1: one pass is two patterns.
    SongRun loop(MakeMod({0, 1}, 2, [](int p, int row, int c) {
        return p == 1 ? At(row, c, 63, 0, TCell{-1, 0, -1, 0xB, 1}) : TCell{};
    }, {LoopSample()}));
    // The second argument caps the count. 1 << 40 is far above the 677376 frames expected, so the
    // repeated row itself has to end the pass.
    EXPECT_EQ(ModSongFrames(loop.song, 1LL << 40), 2LL * 64 * 6 * 882);
    // A pattern loop back from row 3 to row 0 is not a repeat: the loop jumps at tick 0 of row 3,
    // whose other ticks play on row 0, and rows 1 to 3 play again.
    SongRun again(MakeMod({0}, 1, [](int, int row, int c) {
        if (c == 0 && row == 0) return TCell{-1, 0, -1, 0xE, 0x60};
        if (c == 0 && row == 3) return TCell{-1, 0, -1, 0xE, 0x61};
        return TCell{};
    }, {LoopSample()}));
    EXPECT_EQ(ModSongFrames(again.song, 1LL << 40), (64LL + 3) * 6 * 882);
}

TEST(ModPlay, MixHalvesAndClips) {
    Mod song{};
    // The channel sum is halved, then held to 32767 either way: two channels at 30000 give 60000 /
    // 2 = 30000, three give 45000 and clip. The lower limit is -32767, not -32768.
    struct Case {
        int channels, value, mixed;
    } cases[] = {{1, 32767, 16383}, {2, 30000, 30000}, {3, 30000, 32767}, {3, -30000, -32767}};
    for (const Case& c : cases) {
        MODPLAYER st{};
        AllocPlayerVoices(&st);
        for (int k = 0; k < c.channels; k++)
            for (int i = 0; i < 20; i++) st.ptrVoices[k][i] = (int16_t)c.value;
        st.NVoices = c.channels;
        // Ten frames count as rendered already, so the mixer takes the values written above
        // instead of ticking the empty song. Using them up brings base to 0.
        st.base = 10;
        int16_t out[20];
        MixNextGenerate(&st, &song, 10, out);
        EXPECT_EQ(out[0], c.mixed) << c.channels << " x " << c.value;
        EXPECT_EQ(st.base, 0);
        FreePlayerVoices(&st);
    }
}

// The mixer thread's player, driven tick by tick by MixNext without the thread.
struct Live {
    // Songs go in before the start because adding the first one to an empty list sets SONG. The
    // volume and request variables are global, so they are put back to full volume and nothing
    // pending (-1) for the next test.
    explicit Live(const std::vector<std::vector<uint8_t>>& songs) {
        InitMods();
        for (auto& s : songs) AddMusicMem(s.data(), (int)s.size());
        AllocPlayerVoices(&ModPlayer);
        StartPlayerOn(&ModPlayer, SONG, 0);
        MASTERVOLUME = 1.0f;
        MASTERVOLUMEMAX = 1.0f;
        VOLUMEOP = -1;
        SETMOD = -1;
    }
    ~Live() { FreeModPlayer(); }
};

TEST(ModPlay, VolumeFadesAndCap) {
    Live live({MakeMod({0}, 1, Empty, {LoopSample()})});
    SetVolumeIncrement(0.25f);
    SetPlayerVolume(1);
    // Operation 1 takes one increment off per MixNext call. It is still pending after the call
    // that reaches 0; the call after that clears it.
    for (float want : {0.75f, 0.5f, 0.25f, 0.0f}) {
        MixNext(882);
        EXPECT_FLOAT_EQ(MASTERVOLUME.load(), want);
        EXPECT_EQ(VOLUMEOP.load(), 1);
    }
    MixNext(882);
    EXPECT_FLOAT_EQ(MASTERVOLUME.load(), 0.0f);
    EXPECT_EQ(VOLUMEOP.load(), -1);

    SetPlayerVolume(4);
    MixNext(882);
    EXPECT_FLOAT_EQ(MASTERVOLUME.load(), 1.0f);
    SetPlayerVolumeAt(0.5f);
    MixNext(882);
    EXPECT_FLOAT_EQ(MASTERVOLUME.load(), 0.5f);
    SetPlayerVolume(2);
    MixNext(882);
    EXPECT_FLOAT_EQ(MASTERVOLUME.load(), 0.5f);
}

TEST(ModPlay, TheListMovesOnAndWraps) {
    auto one = MakeMod({0}, 1, Empty, {LoopSample()});
    Live live({one, one});
    SetPlayerParam(0);
    // SetMod leaves a request in SETMOD, and the switch happens in the next MixNext.
    SetMod(1);
    MixNext(882);
    EXPECT_EQ(Liste_mods_n.load(), 1);
    EXPECT_EQ(SONG.load(), Liste_mods[1]);
    for (int t = 0; t < 64 * 6; t++) MixNext(882);
    EXPECT_EQ(Liste_mods_n.load(), 0);  // after the last song, the first
    SetPlayerParam(1);
    for (int t = 0; t < 64 * 6; t++) MixNext(882);
    EXPECT_EQ(Liste_mods_n.load(), 0);  // the same song again
    SetMod(9);                           // no such song: ignored
    MixNext(882);
    EXPECT_EQ(Liste_mods_n.load(), 0);
    EXPECT_EQ(SETMOD.load(), -1);
}

TEST(ModPlay, RenderStopsAtThePatternEnd) {
    // 25 rows at speed 5: 125 ticks of 882 frames, 2.5 s.
    auto xm = MakeXM({0, 0}, 1, 25, 1, [](int, int row, int c) { return At(row, c, 0, 0, TCell{49, 1, -1, 0, 0}); },
                     {Instr(LoopSample())}, 5, 125);
    std::vector<int16_t> out(10 * 44100 * 2);
    // The last argument chooses the end: 0 stops after the pattern at the given order, 1 fills the
    // ten seconds although the two orders together last 5 s.
    EXPECT_EQ(GenerateSoundFromBuffer(xm.data(), (int)xm.size(), 0, out.data(), 10, 0), 110250);
    EXPECT_EQ(GenerateSoundFromBuffer(xm.data(), (int)xm.size(), 0, out.data(), 10, 1), 441000);
    int peak = 0;
    for (int16_t s : out) peak = std::max(peak, std::abs((int)s));
    EXPECT_GT(peak, 1000);
    EXPECT_EQ(GenerateSoundFromBuffer(xm.data(), (int)xm.size(), 2, out.data(), 1, 1), 0);  // no order 2
    EXPECT_EQ(GenerateSoundFromBuffer(xm.data(), 100, 0, out.data(), 1, 1), 0);             // cut image
}

}  // namespace
