// Decomposition by silences: cuts of made recordings and of spoken words, compositions, and the
// bounds of records, pairs and pieces.
#include "media/decompose.h"

#include <gtest/gtest.h>

#undef TEST
#include "script/runtime_error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A mono 16-bit WAV image of the samples at the rate.
std::vector<unsigned char> wav(const std::vector<int16_t>& s, int rate = 44100) {
    // The header takes 44 bytes and each sample two. The samples must not be empty, since the
    // address of byte 44 is taken below.
    std::vector<unsigned char> d(44 + 2 * s.size());
    auto at32 = [&](int o, uint32_t v) { for (int k = 0; k < 4; k++) d[o + k] = (unsigned char)(v >> (8 * k)); };
    auto at16 = [&](int o, int v) { d[o] = (unsigned char)v; d[o + 1] = (unsigned char)(v >> 8); };
    std::memcpy(&d[0], "RIFF", 4);
    // The RIFF length leaves out its own first 8 bytes, hence 36 and not 44.
    at32(4, (uint32_t)(36 + 2 * s.size()));
    std::memcpy(&d[8], "WAVEfmt ", 8);
    // The format chunk has 16 bytes: PCM, one channel, the rate, the bytes per second, 2 bytes a
    // sample and 16 bits.
    at32(16, 16);
    at16(20, 1);
    at16(22, 1);
    at32(24, (uint32_t)rate);
    at32(28, (uint32_t)rate * 2);
    at16(32, 2);
    at16(34, 16);
    std::memcpy(&d[36], "data", 4);
    at32(40, (uint32_t)(2 * s.size()));
    // The samples are copied as they lie in memory, which matches the file's low-byte-first order
    // on a little-endian machine.
    std::memcpy(&d[44], s.data(), 2 * s.size());
    return d;
}

// Runs of (count, amplitude).
std::vector<int16_t> runs(std::initializer_list<std::pair<int, int>> parts) {
    std::vector<int16_t> s;
    // The casts give the two arguments different types, so that the overload taking a count and a
    // value is chosen and not the one taking two iterators.
    for (auto& p : parts) s.insert(s.end(), (size_t)p.first, (int16_t)p.second);
    return s;
}

struct Pieces {
    int count;
    // Holds at most the first 8 pieces, so it can be shorter than count.
    std::vector<std::pair<int, int>> ranges;  // first and last sample
};

// The samples as record 5's recording (the loader's resampling left out), cut at its silences.
Pieces cut(const std::vector<int16_t>& s) {
    // The record's earlier recording is released before its pointer is replaced. The new samples
    // are a copy, because the record outlives the caller's vector.
    freeWavMemory(5);
    Compos[5].samples = (int16_t*)std::malloc(2 * s.size());
    std::memcpy(Compos[5].samples, s.data(), 2 * s.size());
    Compos[5].count = (int)s.size();
    TagSilences(5);
    Pieces p{getNumPlages(5), {}};
    // Piece k lies in pairs 2k + 2 and 2k + 3, so entries 0 and 1 belong to no piece here. The
    // second value is one past the end, hence the - 1.
    for (int k = 0; k < p.count && k < 8; k++) p.ranges.push_back({Compos[5].pairs[2 * k + 2], Compos[5].pairs[2 * k + 3] - 1});
    return p;
}

class Decompose : public ::testing::Test {
protected:
    void SetUp() override {
        // A sample up to 16 in size counts as quiet, and a quiet stretch of about 1024 samples as
        // a silence. The cases lie close on both sides: amplitudes 16 and 17, gaps of 1000 and
        // 1100.
        setSilencePlages(16.0f, 1024.0f);
        ClearScriptRuntimeError();
    }
    void TearDown() override { freeWavMemory(5); }
};

}  // namespace

TEST_F(Decompose, CutsAtSilences) {
    struct Case {
        const char* name;
        std::vector<int16_t> samples;
        // A piece with a silence after it ends two samples before its last loud one: 500 loud
        // samples from 2000 on end at 2499, and the piece at 2497. A piece that runs to the end of
        // the recording keeps them all, up to 6299 of 6300 samples.
        Pieces expected;
    } cases[] = {
        {"two bursts", runs({{2000, 0}, {500, 1000}, {3000, 0}, {800, 1000}}), {2, {{2000, 2497}, {5500, 6299}}}},
        {"never silent", runs({{5000, 1000}}), {0, {}}},
        {"short gaps are no silence", runs({{1100, 0}, {300, 500}, {1000, 0}, {300, -500}}), {1, {{1100, 2699}}}},
        // After the last silence the next piece starts at the last sample when nothing is loud.
        {"a trailing silence leaves the last sample", runs({{1100, 16}, {200, 17}, {2000, -16}}),
         {2, {{1100, 1297}, {3299, 3299}}}},
        {"two loud samples are no triple", runs({{1100, 0}, {2, 900}, {1, 0}, {2, 900}, {2000, 0}}), {1, {{3104, 3104}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pieces p = cut(c.samples);
        EXPECT_EQ(p.count, c.expected.count);
        EXPECT_EQ(p.ranges, c.expected.ranges);
    }
}

TEST_F(Decompose, ASpokenPieceAWord) {
    if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng is not installed";
    // The -g option lengthens the pause between words, so that each pause is long enough to count
    // as a silence.
    ASSERT_EQ(std::system("espeak-ng -g 30 -w words.wav 'one two three' 2>/dev/null"), 0);
    FILE* f = std::fopen("words.wav", "rb");
    ASSERT_NE(f, nullptr);
    std::vector<unsigned char> d;
    int ch;
    while ((ch = std::getc(f)) != EOF) d.push_back((unsigned char)ch);
    std::fclose(f);
    ASSERT_GT(d.size(), 44u);
    const int rate = d[24] | d[25] << 8 | d[26] << 16;
    // espeak-ng's own header may carry a data length of its streaming form: take the bytes there.
    std::vector<int16_t> s((size_t)rate / 10, 0);  // 0.1 s of silence first
    for (size_t i = 44; i + 1 < d.size(); i += 2) s.push_back((int16_t)(d[i] | d[i + 1] << 8));
    while (!s.empty() && std::abs((int)s.back()) <= 16) s.pop_back();  // trailing silence cut
    // Pieces start after a silence, so the first word needs the quiet put in front of it. Quiet
    // left at the end would add a fourth piece of one sample, as in the trailing silence case
    // above.
    const std::vector<unsigned char> image = wav(s, rate);
    ASSERT_EQ(LoadWavMemoryImage(5, image.data(), (int)image.size(), 1), (int)s.size());
    EXPECT_EQ(Compos[5].rate, rate);
    EXPECT_EQ(getNumPlages(5), 3);
}

TEST_F(Decompose, ComposesPiecesGapsAndScales) {
    const std::vector<int16_t> s = runs({{2000, 0}, {500, 7}, {3000, 0}, {800, -7}});
    // The samples are 7 in size and would all be quiet at the fixture's 16, so the limit is
    // lowered to 5 before the cut.
    setSilencePlages(5.0f, 1024.0f);
    cut(s);
    ASSERT_EQ(getNumPlages(5), 2);
    const int len0 = Compos[5].pairs[3] - Compos[5].pairs[2], len1 = Compos[5].pairs[5] - Compos[5].pairs[4];
    int16_t* out = nullptr;
    int n = 0;
    // Piece 0, a gap of 4410 zero samples for 666, then piece 1. The -1 ends the list, so the last
    // 0 adds nothing.
    const int32_t list[] = {0, 666, 1, -1, 0};
    ASSERT_TRUE(ComposeSamples(5, 0, list, 5, 1.0f, false, &out, &n));
    ASSERT_EQ(n, len0 + 4410 + len1);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[len0 - 1], 7);
    for (int i = len0; i < len0 + 4410; i++) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(out[len0 + 4410], -7);
    // The composed samples belong to the caller, so they are freed before out is used again.
    std::free(out);
    // Halved toward zero; a gap after every piece; clamped to 16 bits.
    const int32_t twice[] = {0, 555, 1, -1};
    ASSERT_TRUE(ComposeSamples(5, 10, twice, 4, 0.5f, true, &out, &n));
    // The gap of 10 follows the two pieces but not the 10000 zeros that 555 stands for.
    EXPECT_EQ(n, len0 + 10 + 10000 + len1 + 10);
    // 7 * 0.5 = 3.5 gives 3, and -3.5 gives -3 below, so both signs are cut toward zero.
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[len0 + 10 + 10000], -3);
    std::free(out);
    ASSERT_TRUE(ComposeSamples(5, 0, list, 4, 10000.0f, true, &out, &n));
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[len0 + 4410], -32768);
    std::free(out);
}

TEST_F(Decompose, RefusesWhatTheRecordsDoNotHold) {
    // Two pieces are defined, 0 and 1, so 2 is the first undefined number in the cases below.
    cut(runs({{2000, 0}, {500, 1000}, {3000, 0}, {800, 1000}}));
    int16_t* out = nullptr;
    int n = 0;
    struct Case {
        const char* name;
        int record, gap;
        std::vector<int32_t> list;
    } cases[] = {
        {"record 128", 128, 0, {0, -1}},
        {"record -1", -1, 0, {0, -1}},
        {"undefined piece", 5, 0, {2, -1}},
        {"piece past the pairs", 5, 0, {600, -1}},
        {"empty list", 5, 0, {-1, 0}},
        {"negative gap", 5, -100, {0, -1}},
    };
    for (const Case& c : cases) EXPECT_FALSE(ComposeSamples(c.record, c.gap, c.list.data(), (int)c.list.size(), 1, false, &out, &n)) << c.name;
    // A piece set beyond the recording's samples.
    EXPECT_EQ(setSilencePlagesInterval(5, 1, 100, 999999), 0);
    const int32_t one[] = {0, -1};
    EXPECT_FALSE(ComposeSamples(5, 0, one, 2, 1, false, &out, &n));
    // Intervals are numbered from 1 and the pieces of a list from 0, so interval 1 is what the
    // list plays as piece 0. The end is exclusive: 100 to 200 gives 100 samples.
    EXPECT_EQ(setSilencePlagesInterval(5, 1, 100, 200), 0);
    EXPECT_EQ(getNumPlages(5), 1);
    ASSERT_TRUE(ComposeSamples(5, 0, one, 2, 1, false, &out, &n));
    EXPECT_EQ(n, 100);
    std::free(out);
    // The last interval is 511, the same bound that limits the pieces of a long recording.
    EXPECT_EQ(setSilencePlagesInterval(5, 512, 0, 1), -1);
    EXPECT_EQ(setSilencePlagesInterval(5, -1, 0, 1), -1);
    EXPECT_EQ(getNumPlages(128), -1);
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.load(), "There is 0..128 possible sound decomposition.");
    EXPECT_EQ(freeWavMemory(5), 0);
    EXPECT_EQ(getNumPlages(5), -1);
}

TEST_F(Decompose, RecordingsLongerThanASoundAreRefused) {
    // 601 s at 4,410 Hz: past the ten minutes a sound may last once at 44,100 Hz.
    const std::vector<int16_t> s((size_t)601 * 4410, 100);
    const std::vector<unsigned char> image = wav(s, 4410);
    // The file itself has just 2,650,410 samples. It is the count after resampling, ten times as
    // many, that passes the limit of 26,460,000.
    EXPECT_EQ(LoadWavMemoryImage(5, image.data(), (int)image.size(), 1), -1);
    EXPECT_EQ(Compos[5].count, 0);
    // After a refused load the record has 0 pieces, whereas a freed record answers -1.
    EXPECT_EQ(getNumPlages(5), 0);
}

TEST_F(Decompose, MoreSilencesThanPairs) {
    // 600 bursts, each after a silence: the pairs keep 511 pieces.
    std::vector<int16_t> s;
    for (int k = 0; k < 600; k++) {
        s.insert(s.end(), 1100, 0);
        s.insert(s.end(), 10, 1000);
    }
    s.insert(s.end(), 1100, 0);
    const Pieces p = cut(s);
    EXPECT_EQ(p.count, 511);
    EXPECT_EQ(p.ranges[0], std::make_pair(1100, 1107));
    // Entry 1022 is the start of the 511th piece. That burst begins after 510 rounds of 1110
    // samples and a silence of 1100, at 567,200.
    EXPECT_EQ(Compos[5].pairs[2 * 511], 511 * 1110 - 10);
}
