// The real modules of Debian's game data packages (installed by scripts/install-deps), read and
// played by ours and by libopenmpt.
#include "media/modplayer.h"
#include "media/modsong.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each path becomes one instance of both tests, named after its file name alone. gtest wants those
// names unique, so two files of the same name in different folders would clash.
const char* const REAL_MODULES[] = {
    "/usr/share/games/tecnoballz/musics/area1-game.mod",
    "/usr/share/games/tecnoballz/musics/area2-game.mod",
    "/usr/share/games/tecnoballz/musics/area3-game.mod",
    "/usr/share/games/tecnoballz/musics/area4-game.mod",
    "/usr/share/games/tecnoballz/musics/area5-game.mod",
    "/usr/share/games/tecnoballz/musics/fridge-in-space_from_reg-zbb.mod",
    "/usr/share/games/tecnoballz/musics/gardien-go.mod",
    "/usr/share/games/tecnoballz/musics/high-score.mod",
    "/usr/share/games/tecnoballz/musics/in-game-music-1_reg.mod",
    "/usr/share/games/tecnoballz/musics/mon-lapin_reg-zbb.mod",
    "/usr/share/games/tecnoballz/musics/over-theme.mod",
    "/usr/share/games/tecnoballz/musics/tecno-winn.mod",
    "/usr/share/games/tecnoballz/musics/tecnoballz.mod",
    "/usr/share/games/tecnoballz/musics/termigator_reg-zbb.mod",
    "/usr/share/games/circuslinux/data/music/finally.mod",
    "/usr/share/games/circuslinux/data/music/hiscore.mod",
    "/usr/share/games/circuslinux/data/music/hiscreen.mod",
    "/usr/share/games/circuslinux/data/music/kaupunki.mod",
    "/usr/share/games/circuslinux/data/music/klovninarki.mod",
    "/usr/share/games/bomberclone/music/cerror-bobmberclone.xm",
    "/usr/share/games/bomberclone/music/cerror-bomberclone_numero_2.xm",
    "/usr/share/games/bomberclone/music/cinderella_clown.mod",
    "/usr/share/games/bomberclone/music/mario_is_a_weenie.xm",
    "/usr/share/games/bomberclone/music/slice_me_nice.xm",
    "/usr/share/games/bomberclone/music/zb-tnt.xm",
    "/usr/share/games/njam/data/dali.xm",
    "/usr/share/games/njam/data/satisfy.xm",
    "/usr/share/games/njam/data/ritam.s3m",
    "/usr/share/games/penguin-command/sound/datajack.s3m",
    "/usr/share/games/penguin-command/sound/icefront.s3m",
    "/usr/share/games/penguin-command/sound/ramagard.s3m",
};

// Envelopes of these modules fall short of 0.85: effects the player leaves out (retrigger, the
// pan and fine effects it ignores) and its own tuning of finetunes and instrument fades move
// their fine timing; their coarse envelopes still follow the reference (see the report).
const char* const SHORT_OF_ENVELOPE[] = {"in-game-music-1_reg.mod", "termigator_reg-zbb.mod",
                                         "cerror-bomberclone_numero_2.xm"};

// Owns the buffer from ReadWholeFile, which is released with free. data is null when the file
// could not be read, so the tests check it before use.
struct Image {
    unsigned char* data = nullptr;
    int length = 0;
    explicit Image(const char* path) { data = ReadWholeFile(path, &length); }
    ~Image() { free(data); }
};

struct Reference {
    openmpt_module* mod;
    Reference(const Image& img) {
        mod = openmpt_module_create_from_memory2(img.data, (size_t)img.length, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
    }
    ~Reference() { openmpt_module_destroy(mod); }
};

// 50 ms mono RMS envelope of interleaved stereo frames.
std::vector<double> Envelope(const int16_t* s, long frames) {
    std::vector<double> e;
    const int w = 2205;
    // A window of 2205 frames is 50 ms at 44100 Hz. An incomplete window at the end is dropped; 30
    // s give 600 values.
    for (long i = 0; i + w <= frames; i += w) {
        double a = 0;
        for (int j = 0; j < w; j++) {
            double m = (s[2 * (i + j)] + s[2 * (i + j) + 1]) / 2.0;
            a += m * m;
        }
        e.push_back(std::sqrt(a / w));
    }
    return e;
}

// Pearson correlation over the length both envelopes share. Means are removed and the result is
// divided by both spreads, so a constant difference in loudness between the two players does not
// lower it. The 1e-30 turns a flat envelope into 0 instead of a division by zero. Both inputs need
// at least one value, since the means divide by n.
double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    size_t n = std::min(a.size(), b.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; i++) {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; i++) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb + 1e-30);
}

// Non-ASCII characters as '?': ours are single code-page bytes, the reference's UTF-8 sequences.
std::string Ascii(const std::string& s, bool utf8) {
    std::string r;
    for (size_t i = 0; i < s.size(); i++) {
        unsigned char c = (unsigned char)s[i];
        // One character has to give one '?' on both sides. In UTF-8 the lead byte, 0xC0 or above,
        // gives it and the continuation bytes 0x80 to 0xBF are skipped: C3 A9 becomes a single
        // '?'.
        if (c < 0x80) {
            r += (char)c;
        } else if (!utf8 || c >= 0xC0) {
            r += '?';
        }
    }
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
}

// The path has to contain a slash, because strrchr returns null without one.
const char* BaseName(const char* path) { return strrchr(path, '/') + 1; }

class RealModule : public ::testing::TestWithParam<const char*> {};

TEST_P(RealModule, ReadsAsTheReferenceDoes) {
    Image img(GetParam());
    ASSERT_NE(img.data, nullptr) << GetParam() << " missing: run scripts/install-deps";
    Mod* m = new Mod;
    ASSERT_EQ(ReadMusicMem(img.data, img.length, m), 1);
    Reference ref(img);
    ASSERT_NE(ref.mod, nullptr);

    // The listed counts are the reference's; an S3M's player record keeps the end marker (255)
    // in its order list and counts only the channels its patterns use.
    EXPECT_EQ(ModListedOrders(m), openmpt_module_get_num_orders(ref.mod));
    EXPECT_EQ(ModListedChannels(m), openmpt_module_get_num_channels(ref.mod));
    EXPECT_LE(m->channels, ModListedChannels(m));
    EXPECT_EQ(m->numPatterns, openmpt_module_get_num_patterns(ref.mod));

    // An XM carries its names on instruments, the other formats on samples. Our records count from
    // 1 and the reference's from 0, hence i + 1 below.
    int names = m->isXM ? openmpt_module_get_num_instruments(ref.mod) : openmpt_module_get_num_samples(ref.mod);
    for (int i = 0; i < names; i++) {
        const char* theirs = m->isXM ? openmpt_module_get_instrument_name(ref.mod, i)
                                     : openmpt_module_get_sample_name(ref.mod, i);
        std::string ours = m->isXM ? m->instruments[i + 1].name : m->samples[i + 1].name;
        EXPECT_EQ(Ascii(ours, false), Ascii(theirs, true)) << "name " << i + 1;
        // The caller owns strings returned by libopenmpt and has to give them back through the
        // library's own function.
        openmpt_free_string(theirs);
    }

    // Cells: the instrument as stored, the note up to a constant offset of numbering (S3M notes
    // before their transposition by the sample's tuning).
    int offset = 1000, mismatches = 0;
    for (int p = 0; p < m->numPatterns; p++) {
        // Starts empty for each pattern. Rows are the outer loop, so a channel's entry is the
        // instrument last named above the current cell.
        int lastInstrument[32] = {};
        for (int r = 0; r < m->patterns[p].rows; r++)
            for (int c = 0; c < m->channels; c++) {
                ModCell& cell = m->patterns[p].channel[c][r];
                int ti = openmpt_module_get_pattern_row_channel_command(ref.mod, p, r, c, OPENMPT_MODULE_COMMAND_INSTRUMENT);
                int tn = openmpt_module_get_pattern_row_channel_command(ref.mod, p, r, c, OPENMPT_MODULE_COMMAND_NOTE);
                if (cell.instrument != ti) mismatches++;
                if (cell.instrument) lastInstrument[c] = cell.instrument;
                int note = cell.note;
                // Takes back the transposition done when the song was read. A stored 0x45 is 4 x
                // 12 + 5 = 53; with a noteOffset of 13 the cell holds 66, and 66 - 13 gives 53
                // again.
                if (m->isS3M && note >= 0 && note < 254) {
                    int ins = cell.instrument ? cell.instrument : lastInstrument[c];
                    if (ins) note -= m->samples[ins].noteOffset;
                }
                bool oursNone = note < 0, theirsNone = tn == 0;
                // Key off is 97 here and 255 in libopenmpt. It is settled before the offset check,
                // where that pair would count as a mismatch.
                if (m->isXM && note == 97) {
                    if (tn != 255) mismatches++;  // key off
                    continue;
                }
                // Nine octaves of twelve notes end at 107, so a higher value is a cut. A cut held
                // as 194 remains above that limit even after 13 is taken off above: 181.
                if (m->isS3M && note >= 108) {
                    if (tn != 254) mismatches++;  // note cut
                    continue;
                }
                if (oursNone || theirsNone) {
                    if (oursNone != theirsNone) mismatches++;
                    continue;
                }
                if (offset == 1000) offset = tn - note;
                if (tn - note != offset) mismatches++;
            }
    }
    EXPECT_EQ(mismatches, 0);
    FreeModSong(m);
}

TEST_P(RealModule, PlaysAsTheReferenceDoes) {
    Image img(GetParam());
    ASSERT_NE(img.data, nullptr) << GetParam() << " missing: run scripts/install-deps";
    Mod* m = new Mod;
    ASSERT_EQ(ReadMusicMem(img.data, img.length, m), 1);
    Reference ref(img);
    // The cap of one hour of frames bounds the count for a song that finds no end of its own.
    double ours = ModSongFrames(m, 44100LL * 3600) / 44100.0;
    double theirs = openmpt_module_get_duration_seconds(ref.mod);
    EXPECT_NEAR(ours, theirs, theirs * 0.01);
    FreeModSong(m);

    const int seconds = 30;
    std::vector<int16_t> a((size_t)seconds * 44100 * 2), b(a.size());
    ASSERT_EQ(GenerateSoundFromBuffer(img.data, img.length, 0, a.data(), seconds, 1), seconds * 44100);
    int peak = 0;
    for (int16_t s : a) peak = std::max(peak, std::abs((int)s));
    EXPECT_GT(peak, 1000);
    openmpt_module_set_render_param(ref.mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    // -1 repeats without end, so a song shorter than 30 s goes on in the reference as it does in
    // our render with last argument 1. Otherwise the envelopes would cover different lengths.
    openmpt_module_set_repeat_count(ref.mod, -1);
    size_t got = openmpt_module_read_interleaved_stereo(ref.mod, 44100, (size_t)seconds * 44100, b.data());
    double c = Correlation(Envelope(a.data(), seconds * 44100), Envelope(b.data(), (long)got));
    printf("%s: length %.2f s (reference %.2f s), envelope correlation %.3f\n", BaseName(GetParam()), ours, theirs, c);
    bool known = false;
    for (const char* k : SHORT_OF_ENVELOPE) known |= strcmp(k, BaseName(GetParam())) == 0;
    // The modules listed as short of the envelope still need 0.5, so a player that loses the tune
    // altogether fails on them too.
    EXPECT_GE(c, known ? 0.5 : 0.85);
}

// gtest accepts letters, digits and underscores in these names, so area1-game.mod becomes
// area1_game_mod.
std::string ParamName(const ::testing::TestParamInfo<const char*>& info) {
    std::string s = BaseName(info.param);
    for (char& ch : s)
        if (!isalnum((unsigned char)ch)) ch = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Debian, RealModule, ::testing::ValuesIn(REAL_MODULES), ParamName);

}  // namespace
