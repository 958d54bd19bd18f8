/*
 * Runs a table of strings through Utf8Fit and CopyUtf8, expecting both to keep the same number of
 * bytes. A local UTF-8 checker, written apart from the code under test, then confirms that input
 * which was whole stays whole after the cut.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string times(const std::string& s, int n)
{
    std::string r;
    for (int k = 0; k < n; k++) r += s;
    return r;
}

// Whether s is whole UTF-8 (no lead byte without its continuations, none of those alone).
bool wholeUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = (unsigned char)s[i];
        // Zero marks bytes that start no character: continuations, C0, C1 and anything above F4.
        const size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; k++)
            if (((unsigned char)s[i + k] & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

TEST(Utf8, CutsBetweenCharacters)
{
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
    struct Case {
        const char* what;
        std::string text;
        size_t max, kept;
    };
    // In the first three-byte row 63 two-byte characters fill 126 bytes, so a cut at 127 would
    // keep only the lead of the next one and falls back to 126.
    const Case cases[] = {
        {"short", "abc", 127, 3},
        {"exactly full", times("a", 127), 127, 127},
        {"plain text cut", times("a", 130), 127, 127},
        {"after a three-byte lead", times(e, 63) + euro + "a", 127, 126},
        {"inside a three-byte character", "a" + times(e, 62) + euro + "bb", 127, 125},
        {"after a two-byte lead", times(euro, 42) + e + "aa", 127, 126},
        {"at a boundary", times(e, 63) + "a" + euro, 127, 127},
        {"inside a four-byte character", "a" + clef + "b", 3, 1},
        {"a cut at nothing", e, 1, 0},
        // Latin-1 bytes are no UTF-8: they are cut where the field ends, as before.
        {"latin-1", std::string(130, '\xB0'), 127, 127},
        {"a lone continuation byte", times("a", 126) + "\x82\x82" + "a", 127, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8Fit(c.text.c_str(), c.max), c.kept);
        char field[128];
        // One byte more than max, for the NUL, so CopyUtf8 cuts where Utf8Fit did.
        CopyUtf8(field, c.max + 1 <= sizeof field ? c.max + 1 : sizeof field, c.text.c_str());
        EXPECT_EQ(std::string(field), c.text.substr(0, c.kept));
        // The Latin-1 and lone continuation rows are not whole to begin with.
        if (wholeUtf8(c.text)) {
            EXPECT_TRUE(wholeUtf8(field));
        }
    }
}

}  // namespace
