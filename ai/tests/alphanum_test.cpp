#include "ai/alphanum.h"
#include "ai/samplefonts.h"
#include "ai/tests/drawing.h"
#include "cmake/test_paths.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern const char* const kestomar_source_dir;

namespace {

const bool SANITIZED = KESTOMAR_SANITIZED;

int symbolIndex(char c) { return (int)(std::strchr(ALPHANUM_ALPHABET, c) - ALPHANUM_ALPHABET); }

bool sameSegments(const RecgSample& a, const RecgSample& b)
{
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; i++)
        for (int k = 0; k < 4; k++)
            if (a.segments[i][k] != b.segments[i][k]) return false;
    return true;
}

// The probe count of the tests that need the symbol database but not its default answers.
struct FewProbes : ::testing::Test {
    void SetUp() override { ASSERT_EQ(patternSetting(150), 0); }
    void TearDown() override { patternSetting(2000); }
};

TEST(AlphaNum, Segmentation)
{
    struct Case {
        const char* name;
        std::vector<std::array<float, 4>> segments;
        std::vector<SymbolSpan> symbols;
        int lastStart;
        int nb = -1;  // all
    };
    const Case cases[] = {
        {"one stroke", {{0, 0, 5, 5}, {5, 5, 10, 0}, {10, 0, 12, 8}}, {{0, 3}}, 0},
        // Breaks start at index 2: the second segment always joins the first.
        {"second segment elsewhere", {{0, 0, 5, 5}, {40, 0, 45, 5}}, {{0, 2}}, 0},
        {"two letters apart", {{0, 0, 5, 5}, {5, 5, 10, 0}, {30, 0, 35, 5}, {35, 5, 40, 0}}, {{0, 2}, {2, 4}}, 2},
        // Strokes above each other with overlapping x: an i and its dot, the bars of "=".
        {"i and its dot", {{0, 10, 0, 30}, {0, 30, 1, 31}, {0, 0, 0.5f, 0.5f}}, {{0, 3}}, 0},
        {"equals", {{0, 0, 20, 0}, {20, 0, 20, 0.01f}, {0, 10, 20, 10}}, {{0, 3}}, 0},
        // Within 10 units the padding of 5 either side makes them overlap.
        {"close strokes", {{0, 0, 0, 9}, {0, 9, 1, 9}, {10, 0, 10, 9}}, {{0, 3}}, 0},
        {"three symbols", {{0, 0, 0, 9}, {0, 9, 1, 9}, {30, 0, 30, 9}, {60, 0, 60, 9}}, {{0, 2}, {2, 3}, {3, 4}}, 3},
        {"nothing drawn", {{0, 0, 1, 1}}, {{0, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        Drawing d;
        for (const auto& s : c.segments) d.add(s[0], s[1], s[2], s[3]);
        const int nb = c.nb < 0 ? d.n() : c.nb;
        const std::vector<SymbolSpan> got = AlphaNumSymbols(d.view(), nb);
        ASSERT_EQ(got.size(), c.symbols.size()) << c.name;
        for (size_t k = 0; k < got.size(); k++) {
            EXPECT_EQ(got[k].start, c.symbols[k].start) << c.name << " symbol " << k;
            EXPECT_EQ(got[k].end, c.symbols[k].end) << c.name << " symbol " << k;
            int s = -7, e = -7;
            ASSERT_EQ(symbol_alphanum(d.view(), nb, (int)k, &s, &e), 0) << c.name;
            EXPECT_EQ(s, c.symbols[k].start) << c.name;
            EXPECT_EQ(e, c.symbols[k].end) << c.name;
        }
        EXPECT_EQ(delete_last_symbol_alphanum(d.view(), nb), c.lastStart) << c.name;
        int s, e;
        EXPECT_EQ(symbol_alphanum(d.view(), nb, (int)got.size(), &s, &e), -1) << c.name;
        EXPECT_EQ(symbol_alphanum(d.view(), nb, -1, &s, &e), -1) << c.name;
    }

    CVector lo, hi;
    bornes(nullptr, nullptr, 0, &lo, &hi);
    EXPECT_EQ(lo.x, 9995);
    EXPECT_EQ(lo.y, 10000);
    EXPECT_EQ(hi.x, -9995);
    EXPECT_EQ(hi.y, -10000);
}

TEST(AlphaNum, LetterPairs)
{
    struct Case {
        const char* text;
        char candidate;
        bool allowed;
    };
    const Case cases[] = {
        {"ST", 'R', false},  // two consonants, and S before them is no vowel, M or N
        {"AS", 'T', true},   // a vowel before the listed pair ST
        {"AS", 'K', false},  // SK is not listed
        {"MM", 'M', false},  // after M a listed pair may not be a doubled letter
        {"MN", 'D', true},
        {"NS", 'S', true},   // S is allowed where no rule applies
        {"B", 'L', true},    // one letter: the pair rule
        {"B", 'C', false},
        {"B", 'A', true},    // consonant then vowel
        {"A", 'E', true},    // two vowels
        {"a", 'b', true},    // letters compare upper-cased
        {"st", 'r', false},
        {"7", 'X', true},    // after a digit anything
        {"XZ", '4', true},   // digits always
        {"", '@', true},     // the first symbol's candidate
        {"A", ',', false},   // signs are neither vowels nor consonants
    };
    for (const Case& c : cases) EXPECT_EQ(proba_nominal(c.text, c.candidate), c.allowed) << c.text << " + " << c.candidate;
    ASSERT_EQ(patternAlphaNumProba(0), 0);
    for (const Case& c : cases) EXPECT_TRUE(proba_nominal(c.text, c.candidate)) << c.text << " + " << c.candidate;
    ASSERT_EQ(patternAlphaNumProba(5), 0);
    EXPECT_EQ(proba_nominal_active, 1);
}

TEST_F(FewProbes, FormatsAndWords)
{
    // Variant 3 of "W", "a", "5" and "+" written side by side, 11 units apart (over 10: symbols
    // of their own).
    const char word[] = "Wa5+";
    Drawing d;
    for (int i = 0; i < 4; i++) d.add(AlphaNumSampleAt(3 * ALPHANUM_SYMBOLS + symbolIndex(word[i])), 12.0f * (float)i);
    ASSERT_EQ(AlphaNumSymbols(d.view(), d.n()).size(), 4u);
    patternAlphaNumProba(0);
    char text[8];
    EXPECT_EQ(compare_alphanum(d.view(), d.n(), text, sizeof text, "full"), '+');
    EXPECT_STREQ(text, "Wa5+");
    struct Case {
        const char* format;
        bool lower, digit, sign;
    };
    const Case cases[] = {
        {"AZ", false, false, false},     {"AZ09", false, true, false},  {"AZaz", true, false, false},
        {"AZaz09", true, true, false},   {"full", true, true, true},    {"az", false, false, false},
    };
    for (const Case& c : cases) {
        compare_alphanum(d.view(), d.n(), text, sizeof text, c.format);
        ASSERT_EQ(std::strlen(text), 4u) << c.format;
        // Nothing outside the format; "A" where no sample is allowed.
        const bool none = !std::strcmp(c.format, "az");
        EXPECT_EQ(text[0], none ? 'A' : 'W') << c.format;
        if (c.lower) EXPECT_EQ(text[1], 'a') << c.format;
        else EXPECT_TRUE((text[1] >= 'A' && text[1] <= 'Z')) << c.format << ": " << text;
        if (c.digit) EXPECT_EQ(text[2], '5') << c.format;
        else EXPECT_TRUE((text[2] >= 'A' && text[2] <= 'Z') || (c.lower && text[2] >= 'a' && text[2] <= 'z'))
            << c.format << ": " << text;
        if (c.sign) EXPECT_EQ(text[3], '+');
        else EXPECT_FALSE(text[3] == '+') << c.format;
    }
    // The filter on: after "Wa" the digit still passes, the sign after a digit too.
    patternAlphaNumProba(1);
    EXPECT_EQ(compare_alphanum(d.view(), d.n(), text, sizeof text, "full"), '+');
    EXPECT_STREQ(text, "Wa5+");

    // A scribble that no sample's codes accept writes "A".
    Drawing scribble;
    for (int i = 0; i < 40; i++) scribble.add((float)(i % 3), (float)(i % 5) * 0.2f, (float)((i + 1) % 3), (float)((i + 2) % 5) * 0.2f);
    EXPECT_EQ(compare_alphanum(scribble.view(), scribble.n(), text, sizeof text, "full"), 'A');
    EXPECT_STREQ(text, "A");
}

TEST_F(FewProbes, RefusedArguments)
{
    Drawing one;
    one.add(AlphaNumSampleAt(0));
    Drawing many;  // 513 dashes 12 units apart: 512 symbols (the first two always join)
    for (int i = 0; i < 513; i++) many.add(12.0f * (float)i, 0, 12.0f * (float)i + 1, 1);
    Drawing large;  // one symbol of 257 segments
    for (int i = 0; i < 257; i++) large.add((float)(i % 2), (float)i * 0.01f, (float)((i + 1) % 2), (float)(i + 1) * 0.01f);
    char text[600];
    struct Case {
        const char* name;
        RecgDrawing d;
        int nb, room;
    };
    const Case cases[] = {
        {"past the arrays", one.view(), one.n() + 1, 8},
        {"unregistered arrays", RecgDrawing{}, 1, 8},
        {"negative count", one.view(), -1, 8},
        {"no room for the terminator", many.view(), 20, 19},
        {"512 symbols", many.view(), 513, (int)sizeof text},
        {"257 segments in a symbol", large.view(), 257, 8},
    };
    for (const Case& c : cases) {
        std::strcpy(text, "kept");
        EXPECT_EQ(compare_alphanum(c.d, c.nb, text, c.room, "full"), -1) << c.name;
        EXPECT_STREQ(text, "kept") << c.name;
    }
    EXPECT_GT(compare_alphanum(many.view(), 512, text, (int)sizeof text, "full"), 0);
    EXPECT_EQ(std::strlen(text), 511u);
    const int last = compare_alphanum(large.view(), 256, text, 8, "full");
    EXPECT_EQ(last, (int)(unsigned char)text[0]);
    EXPECT_EQ(delete_last_symbol_alphanum(RecgDrawing{}, 1), -1);
}

TEST(AlphaNum, NewProbeCountsAndDigitsRebuildTheDatabase)
{
    alphanumrecg = 1;
    ASSERT_EQ(patternSetting(2000), 0);
    EXPECT_EQ(alphanumrecg, 0);
    alphanumrecg = 1;
    ASSERT_EQ(patternSetNumbers(), 72);
    EXPECT_EQ(alphanumrecg, 0);
    const int affects[72] = {1, 1, 1, 1, 1, 6, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6,
                             6, 7, 5, 7, 7, 7, 8, 8, 8, 9, 9, 9, 9, 0, 0, 2, 1, 7, 5, 9, 5, 5, 1, 6,
                             6, 6, 7, 6, 9, 9, 6, 2, 2, 9, 9, 6, 2, 6, 7, 9, 4, 9, 2, 6, 7, 7, 7, 7};
    for (int k = 0; k < 72; k++) {
        EXPECT_EQ(recgaffect[k], affects[k]) << k;
        EXPECT_EQ(DigitSampleAt(k).affect, affects[k]) << k;
        int total = 0;
        for (int b = 0; b < 8; b++) total += recgshapes[k][b];
        EXPECT_GT(total, 0) << k;
    }
    EXPECT_EQ(DigitSampleAt(72).count, 0);
    EXPECT_EQ(AlphaNumSampleAt(ALPHANUM_SAMPLES).count, 0);
}

// Every stored sample drawn again at its stored coordinates is recognised as itself, but where
// an earlier sample (variants first, then symbols, in the database's order) passes the shape
// tests and scores below 1: the best score is kept truncated, so that sample wins. Some of these
// are the same glyph (same segments); the others are shapes the crossing histogram barely tells
// apart (lower- and upper-case forms alike up to their proportions, a bar and a stroke, mirror
// images). Listed at the default probe count; under the sanitizers, with fewer probes, only the
// rule is checked.
TEST(RecognitionSamples, EachSampleIsRecognisedAsItself)
{
    struct Exception {
        int variant;
        const char* symbols;
        const char* as;
    };
    // Font by variant: futural, rowmans, timesr, timesi, scripts, cursive, futuram, rowmand,
    // timesrb, timesib, scriptc, rowmant, gothicita. "l" as "I" in variants 0, 1, 6, 7 is the
    // same glyph; the others score below 1.
    const Exception listed[] = {
        {0, "lrvwxz7-", "ITVWXZTI"}, {1, "lrvwxz7-", "ITVWXZTI"}, {2, "vxz-", "VXZI"}, {3, "-", "I"},
        {4, "-", "I"},               {5, "7-", "TI"},             {6, "dlv-", "bIVI"}, {7, "dlv-", "bIVI"},
        {8, "-", "I"},               {9, "-", "I"},               {10, "-", "I"},     {11, "-", "I"},
        {12, "-", "I"},
    };
    auto expectedAs = [&](int idx) {
        const char own = ALPHANUM_ALPHABET[idx % ALPHANUM_SYMBOLS];
        for (const Exception& e : listed)
            if (e.variant == idx / ALPHANUM_SYMBOLS)
                if (const char* p = std::strchr(e.symbols, own)) return e.as[p - e.symbols];
        return own;
    };
    ASSERT_EQ(patternSetting(SANITIZED ? 150 : 2000), 0);
    patternAlphaNumProba(1);
    int sameGlyphs = 0;
    for (int idx = 0; idx < ALPHANUM_SAMPLES; idx++) {
        const RecgSample& a = AlphaNumSampleAt(idx);
        Drawing d;
        d.add(a);
        char text[4];
        ASSERT_GT(compare_alphanum(d.view(), d.n(), text, sizeof text, "full"), 0);
        ASSERT_EQ(std::strlen(text), 1u) << idx;
        const char own = ALPHANUM_ALPHABET[idx % ALPHANUM_SYMBOLS];
        if (!SANITIZED) {
            EXPECT_EQ(text[0], expectedAs(idx)) << "variant " << idx / ALPHANUM_SYMBOLS << " '" << own << "'";
        }
        if (text[0] == own) continue;
        // The winner: an earlier sample of that symbol, the same glyph or scoring below 1.
        bool earlier = false;
        for (int j = 0; j < idx && !earlier; j++) {
            if (ALPHANUM_ALPHABET[j % ALPHANUM_SYMBOLS] != text[0]) continue;
            const bool same = sameSegments(a, AlphaNumSampleAt(j));
            sameGlyphs += same;
            earlier = same || evalueAN(recgshapes[idx], j) < 1.0f;
        }
        EXPECT_TRUE(earlier) << "variant " << idx / ALPHANUM_SYMBOLS << " '" << own << "' as '" << text[0] << "'";
    }
    if (!SANITIZED) {
        EXPECT_EQ(sameGlyphs, 4);
    }

    // The digit keys, each compared with all 72 as a script does (the smallest whole distance,
    // the lowest key among equals): recognised as their digit. Keys of the same font and digit
    // are the same glyph (1 and 40, 8 and 60, 22, 48 and 61...); the 9s of keys 36 and 43 fall
    // to key 23's 6 (a half turn of it in that font), the 2s of keys 55 and 56 to key 10's 3.
    ASSERT_EQ(patternSetNumbers(), 72);
    for (int k = 0; k < 72; k++) {
        const RecgSample& a = DigitSampleAt(k);
        Drawing d;
        d.add(a);
        int16_t h[8];
        ASSERT_TRUE(processrecg(h, d.s.data(), d.e.data(), d.n(), NBRECG, 0));
        int best = 1 << 30, key = -1;
        for (int j = 0; j < 72; j++) {
            const int score = (int)evalueAN(h, j);
            if (score < best) best = score, key = j;
        }
        EXPECT_EQ(best, 0) << k;
        int expected = k;
        if (!SANITIZED && (k == 36 || k == 43)) expected = 23;
        if (!SANITIZED && (k == 55 || k == 56)) expected = 10;
        if (!SANITIZED) {
            EXPECT_EQ(recgaffect[key], recgaffect[expected]) << "key " << k << " as key " << key;
        } else if (recgaffect[key] != a.affect) {
            EXPECT_LT(evalueAN(h, key), 1.0f) << k;
        }
    }
    patternSetting(2000);
}

// The compiled-in samples are the stroke fonts' glyphs saved as sample headers: drawn again from
// the fonts, byte for byte the same files.
TEST(RecognitionSamples, HeadersAreTheFontsGlyphs)
{
    const std::string fonts = "/usr/share/hershey-fonts";
    std::string why;
    ASSERT_TRUE(WriteDigitSamples(fonts, "digits", &why)) << why << " (scripts/install-deps installs the fonts)";
    // Under the sanitizers, where writing a thousand files is slow, the digit samples only.
    if (!SANITIZED) {
        ASSERT_TRUE(WriteAlphaNumSamples(fonts, "alphanum", &why)) << why;
    }
    auto slurp = [](const std::string& path) {
        std::string s;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return std::string("(missing)");
        char b[4096];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
        std::fclose(f);
        return s;
    };
    const std::string stored = std::string(kestomar_source_dir) + "/ai/samples/";
    for (const char* set : {"digits", "alphanum"}) {
        if (SANITIZED && !std::strcmp(set, "alphanum")) continue;
        const int count = !std::strcmp(set, "digits") ? 72 : ALPHANUM_SAMPLES;
        std::vector<std::string> names = {"fileheader.h", "fileheaderproc.h"};
        for (int k = 0; k < count; k++) names.push_back("numbs/file_" + std::to_string(k) + ".h");
        int differ = 0;
        for (const std::string& name : names) {
            const std::string path = std::string(set) + "/" + name;
            differ += slurp(path) != slurp(stored + path);
            if (differ == 1 && slurp(path) != slurp(stored + path)) ADD_FAILURE() << path << " differs";
        }
        EXPECT_EQ(differ, 0) << set;
    }
}

TEST(StrokeFonts, DamagedFilesAreRefused)
{
    auto write = [](const char* name, const std::string& text) {
        FILE* f = std::fopen(name, "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    std::string good;
    for (int i = 0; i < 96; i++) good += "12345  3JZRFR[\n";  // a vertical bar
    // A glyph whose pairs go on over two lines.
    std::string wrapped = good;
    wrapped.replace(0, 15, "12345  3JZRF\nR[\n");
    struct Case {
        const char* name;
        std::string text;
        bool read;
    };
    const Case cases[] = {
        {"96 bars", good, true},
        {"a glyph over two lines", wrapped, true},
        {"95 glyphs", good.substr(0, 95 * 15), false},
        {"pairs past the end", good.substr(0, 95 * 15) + "12345 50JZRF", false},
        {"no pair count", "12345\n" + good, false},
        {"a coordinate below the range", std::string("12345  3JZ\x10\x10R[\n") + good.substr(15), false},
    };
    for (const Case& c : cases) {
        write("font.jhf", c.text);
        std::vector<StrokeGlyph> glyphs;
        std::string why;
        EXPECT_EQ(ReadStrokeFont("font.jhf", glyphs, &why), c.read) << c.name << ": " << why;
        if (c.read) {
            ASSERT_EQ(glyphs.size(), 96u);
            ASSERT_EQ(glyphs[0].starts.size(), 1u);
            EXPECT_EQ(glyphs[0].starts[0].y, -12.0f);  // 'F' - 'R', y downward
            EXPECT_EQ(glyphs[0].ends[0].y, 9.0f);
        } else {
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
    std::vector<StrokeGlyph> glyphs;
    std::string why;
    EXPECT_FALSE(ReadStrokeFont("missing.jhf", glyphs, &why));
    EXPECT_NE(why.find("cannot open"), std::string::npos);
}

}  // namespace
