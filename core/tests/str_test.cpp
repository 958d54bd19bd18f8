/*
 * Runs the string helpers of core/str.h on small tables of inputs and compares the results with
 * literal values, so the tables also record answers that look odd but are expected. The tests go
 * from yes/no checks and searches to cursor parsers, extraction, number reading, formatting and
 * the macro word split. The cursor parsers share one pattern: the caller owns a position that
 * starts at 0, and each call returns a field or null. Several helpers answer through state kept
 * per thread (string pools, a line counter), so tests that depend on a counter set it first.
 */
#include "core/str.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/maths.h"

namespace {

// One input and the int the helper must return for it; shared by the predicate tables below, which
// is why null, having no row, is tested apart.
struct TestCase {
    const char* s;
    int expected;
};

TEST(StrTest, Tests) {
    // A trailing f is accepted after digits but not alone, an exponent is refused, and the empty
    // string counts as a number while null does not.
    const TestCase numbs[] = {{"1.5f", 1}, {"-2", 1}, {"", 1},   {"f", 0},
                              {"1e5", 0},  {"1f2", 0}, {"0.5", 1}, {"a", 0}};
    for (const TestCase& c : numbs) EXPECT_EQ(numb(c.s), c.expected) << c.s;
    EXPECT_EQ(numb(nullptr), 0);

    // A minus does not make an expression compound, in front or between operands ("1-c" gives 1),
    // but a plus, a product or a call does. Null gives 1 here, the opposite of numb.
    const TestCase simples[] = {{"a.x", 1}, {"-b", 1},   {"1-c", 1},  {"0.5", 1},
                                {"a+b", 0}, {"-a*b", 0}, {"f(x)", 0}, {"-1.5", 1}};
    for (const TestCase& c : simples) EXPECT_EQ(str_simple(c.s), c.expected) << c.s;
    EXPECT_EQ(str_simple(nullptr), 1);

    // Digits alone pass: a sign or a point is refused, yet the empty string is accepted.
    const TestCase ints[] = {{"123", 1}, {"", 1}, {"1.2", 0}, {"-1", 0}};
    for (const TestCase& c : ints) EXPECT_EQ(str_int(c.s), c.expected) << c.s;

    // Brackets have to balance in number, not in order, so ")(" passes. The empty string is
    // refused although nothing in it is unbalanced.
    const TestCase valids[] = {{"", 0}, {"f(a[1])", 1}, {")(", 1}, {"f(a", 0}, {"a]", 0}, {"x", 1}};
    for (const TestCase& c : valids) EXPECT_EQ(str_valid(c.s), c.expected) << c.s;

    // Asks whether the first parenthesis encloses the whole text. In "(a)+(b)" it closes before
    // the end, which gives 0; in "(a+(b" it never closes, which still gives 1.
    const TestCase parens[] = {{"(a+b)", 1}, {"(a)+(b)", 0}, {"(a+(b", 1}, {"a", 0}, {"((a))", 1}};
    for (const TestCase& c : parens) EXPECT_EQ(str_parentheses(c.s), c.expected) << c.s;

    // The decimal point counts as a digit character, the minus sign does not.
    EXPECT_EQ(chiffre('.'), 1);
    EXPECT_EQ(chiffre('7'), 1);
    EXPECT_EQ(chiffre('-'), 0);
}

TEST(StrTest, InPlaceEdits) {
    // The inputs are arrays, not pointers to literals, because these helpers write into the string
    // they are given. str_clean drops spaces too; str_clean2 drops tabs and line ends but keeps
    // the spaces.
    char a[] = " a b\tc\nd\re ";
    str_clean(a);
    EXPECT_STREQ(a, "abcde");
    char b[] = " a b\tc\nd\re ";
    str_clean2(b);
    EXPECT_STREQ(b, " a bcde ");
    char c[] = "abc-XyZ_9";
    str_upcase(c);
    EXPECT_STREQ(c, "ABC-XYZ_9");
}

TEST(StrTest, Searches) {
    EXPECT_EQ(str_char("abc", 'c'), 2);
    EXPECT_EQ(str_char("abc", 'd'), -1);
    EXPECT_EQ(str_char_count("a,b,,c", ','), 3);
    // The comma at 3 lies inside the parentheses and is passed over, so the answer is 6. A closing
    // parenthesis that ends the group counts as outside it and can itself be found, as the ")" at
    // 2 shows.
    EXPECT_EQ(str_char_prt("f(a,b),c", ','), 6);
    EXPECT_EQ(str_char_prt("(a,b)", ','), -1);
    EXPECT_EQ(str_char_prt("(a)", ')'), 2);

    struct Case {
        const char* s;
        char c;
        int expected;
    };
    // The start of the text decides where the search begins, so a character that is present may
    // still give -1: in "i.pos" the dot is at 1, before the starting point 2. A change to one rule
    // can move the answers of the others.
    const Case cases[] = {
        {"i.x", '.', 1},           // swizzle after the dot: search from 0
        {"i.pos", '.', -1},        // search from 2
        {"inNormal.x", '.', 8},    // long name with swizzle: search from 0
        {"inNormal*2", '*', 8},    // long name: search from 8
        {"inN.x*2", '*', 5},       // short 'n' name: search from 2
        {"-i.x", '-', 0},          // shifted rules, swizzle: from 0
        {"-i.pos", '.', -1},       // shifted rules: from 3
        {"-inNormal*2", '*', 9},   // shifted long form
        {"pixel.x", '.', 5},       // swizzle: from 0
        {"pixelcol*a", '*', 8},    // from 6
        {"pixel", 'p', 0},         // not found from 6: general rule
        {"float(a)*b", '*', 8},    // backward search before any ')'
        {"float(a*b)", '*', 7},    // ')' met first: general rule
        {"-a[1-2]-b", '-', 0},     // leading minus
        {"-a[1-2]*b", '*', 7},     // bracket search from 1
        {"a[b*c]*d", '*', 6},      // general rule skips the brackets
        {"*ab", '*', 0},           // first character
        {"[a]", '[', -1},          // a bracket at the start is not the answer
        {"", 'a', -1},
    };
    for (const Case& c : cases) EXPECT_EQ(str_last_char(c.s, c.c), c.expected) << c.s;
}

TEST(StrTest, Matching) {
    struct Case {
        int (*f)(const char*, const char*);
        const char* s;
        const char* p;
        int expected;
    };
    // The helpers differ at the edges. str_match refuses an empty pattern in an empty text where
    // str_cmp_match accepts it, and str_match0 wants the name followed by its parenthesis, so
    // "sinh(x)" and a bare "sin" both fail. ii_str_cmp_match returns a position, and its 0 means
    // either a match at the start or no match.
    const Case cases[] = {
        {str_fixed_match, "texture", "tex", 1}, {str_fixed_match, "te", "tex", 0},
        {str_match00, "abc", "", 1},            {str_strcmp_match, "LIGHT0", "LIGHT", 1},
        {str_mm, "xyz", "xz", 0},               {str_match0, "sin(x)", "sin", 1},
        {str_match0, "sinh(x)", "sin", 0},      {str_match0, "sin", "sin", 0},
        {str_match, "abcd", "cd", 1},           {str_match, "abcd", "", 1},
        {str_match, "", "", 0},                 {str_match, "abcd", "e", 0},
        {str_cmp_match, "", "", 1},             {str_cmp_match, "abc", "bc", 1},
        {ii_str_cmp_match, "abcd", "cd", 2},    {ii_str_cmp_match, "abcd", "ab", 0},
        {ii_str_cmp_match, "abcd", "x", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.f(c.s, c.p), c.expected) << c.s << " / " << c.p;
}

// Runs a cursor parser to the end and joins its fields with '|' (null shown as '#').
template <class F>
std::string fields(const char* s, F parse, int* endpos = nullptr) {
    std::string out;
    int pos = 0;
    // The bound stops a parser that returns fields without advancing: the joined text then lacks
    // its "#" and the comparison fails instead of the test hanging.
    for (int guard = 0; guard < 20; guard++) {
        char* f = parse(s, &pos);
        if (!f) {
            // The mark keeps a null result apart from an empty field, which adds a bare "|".
            out += "#";
            break;
        }
        // The field is copied before the next call, so the result does not depend on how long the
        // parser's buffer keeps its text.
        out += f;
        out += "|";
    }
    // Taken after the call that returned null, so it includes any move made by that last call.
    if (endpos) *endpos = pos;
    return out;
}

TEST(StrTest, CursorParsers) {
    auto comma = [](const char* s, int* p) { return str_parse_char(s, p, ','); };
    auto comma2 = [](const char* s, int* p) { return str_parse_char2(s, p, ','); };
    auto prt = [](const char* s, int* p) { return str_parse_char_prt(s, p, ','); };
    auto prths = [](const char* s, int* p) { return str_parse_char_prths(s, p, ','); };
    auto virg = [](const char* s, int* p) { return str_parse_virg(s, p); };
    auto virg2 = [](const char* s, int* p) { return str_parse_virg2(s, p); };
    auto keep = [](const char* s, int* p) { return str_parse_virgkeep(s, p); };
    auto rln2 = [](const char* s, int* p) { return str_parse_rln2(s, p); };
    auto word = [](const char* s, int* p) { return str_parse(s, p); };

    int end = 0;
    EXPECT_EQ(fields("a,,b", comma), "a||b|#");
    EXPECT_EQ(fields("a,,b", comma2), "a||b|#");
    EXPECT_EQ(fields("f(a,b),c", prt), "f(a,b)|c|#");
    // Here a separator inside parentheses closes the field and stays in it; the next call gives
    // null although commas remain.
    EXPECT_EQ(fields("(a,b),(c,d)", prths), "(a,|#");
    EXPECT_EQ(fields("f(a,b)", prths), "f(a,|#");
    // Text without a closing ";" is not returned, yet the cursor still goes to the end: "x=1;y=2"
    // has 7 characters.
    EXPECT_EQ(fields("x=1;y=2", virg, &end), "x=1|#");
    EXPECT_EQ(end, 7);
    EXPECT_EQ(fields("x=1;y=2;", virg2), "x=1|y=2|#");
    // The ";" is kept in the field, a line end is dropped, and the unclosed "d" is lost with the
    // cursor at the end, 9.
    EXPECT_EQ(fields("a=1;b\nc;d", keep, &end), "a=1;|b|c;|#");
    EXPECT_EQ(end, 9);
    EXPECT_EQ(fields("one\ntwo", rln2), "one|two|#");
    EXPECT_EQ(fields("  mov r0,\tc1\n x", word), "mov|r0,|c1|x|#");

    // The counter outlives a call, so it is set to 0 first; two lines read from a text with one
    // line end must leave 2.
    VPLINEINSCRIPT = 0;
    EXPECT_EQ(fields("first\nsecond", [](const char* s, int* p) { return str_parse_rl(s, p); }),
              "first|second|#");
    EXPECT_EQ(VPLINEINSCRIPT, 2);
}

TEST(StrTest, FieldOf257CharactersIsRefused) {
    std::string longf(257, 'a');
    std::string okf(256, 'a');
    using P = char* (*)(const char*, int*);
    struct Case {
        P parse;
        const char* end;  // what closes the field
    };
    // Each parser is paired with a character that closes its field, so the same two lengths, 256
    // and 257, test the limit of them all.
    const Case cases[] = {
        {[](const char* s, int* p) { return str_parse(s, p); }, " "},
        {[](const char* s, int* p) { return str_parse_char(s, p, ';'); }, ";"},
        {[](const char* s, int* p) { return str_parse_char2(s, p, ';'); }, ";"},
        {[](const char* s, int* p) { return str_parse_char_prt(s, p, ';'); }, ";"},
        {[](const char* s, int* p) { return str_parse_virg(s, p); }, ";"},
        {[](const char* s, int* p) { return str_parse_virg2(s, p); }, ";"},
        {[](const char* s, int* p) { return str_parse_virgkeep(s, p); }, "\n"},
        {[](const char* s, int* p) { return str_parse_rl(s, p); }, "\n"},
        {[](const char* s, int* p) { return str_parse_rln2(s, p); }, "\n"},
    };
    for (const Case& c : cases) {
        int pos = 0;
        std::string in = okf + c.end + "x";
        char* f = c.parse(in.c_str(), &pos);
        ASSERT_NE(f, nullptr) << c.end;
        EXPECT_EQ(f, okf);
        // The accepted field moved the cursor, so it goes back to the start before the longer one
        // is tried.
        pos = 0;
        in = longf + c.end + "x";
        EXPECT_EQ(c.parse(in.c_str(), &pos), nullptr);
    }
    // The statement parsers move past the refused field; the others stay.
    int pos = 0;
    std::string in = longf + ";x;";
    EXPECT_EQ(str_parse_virg(in.c_str(), &pos), nullptr);
    // The 257 letters fill positions 0 to 256, so the cursor stands on the ";" and not after it.
    EXPECT_EQ(pos, 257);
    pos = 0;
    EXPECT_EQ(str_parse_char(in.c_str(), &pos, ';'), nullptr);
    EXPECT_EQ(pos, 0);
    // A field of 256 characters and its ';' make 257 for str_parse_char_prths and virgkeep.
    std::string p256 = "(" + std::string(255, 'a') + ",";
    pos = 0;
    EXPECT_EQ(str_parse_char_prths(p256.c_str(), &pos, ','), nullptr);
    pos = 0;
    EXPECT_EQ(str_parse_virgkeep((okf + ";").c_str(), &pos), nullptr);
}

TEST(StrTest, Extraction) {
    // The outermost pair is taken. With no pair, or one left open, this helper gives an empty
    // string, whereas str_return_crochets gives null, so callers must test them differently.
    EXPECT_STREQ(str_return_parentheses("f(g(x))"), "g(x)");
    EXPECT_STREQ(str_return_parentheses("abc"), "");
    EXPECT_STREQ(str_return_parentheses("f(x"), "");
    EXPECT_EQ(str_return_crochets("abc"), nullptr);
    EXPECT_EQ(str_return_crochets("a[1"), nullptr);
    EXPECT_STREQ(str_return_crochets("c[a[1]+2]"), "a[1]+2");
    EXPECT_STREQ(str_apostrophes("say 'hi' now"), "hi");
    // A missing closing quote is tolerated: the text runs to the end.
    EXPECT_STREQ(str_apostrophes("say 'hi"), "hi");
    EXPECT_EQ(str_apostrophes("say hi"), nullptr);
    char dst[16];
    // The numbers are a start and a length: three characters from position 2.
    EXPECT_STREQ(str_cut("abcdef", 2, 3, dst), "cde");
    EXPECT_STREQ(str_cut("abcdef", 2, 0, dst), "");

    // Extracts longer than the buffer are cut to 4,095 characters.
    std::string big = "(" + std::string(5000, 'x') + ")";
    EXPECT_EQ(strlen(str_return_parentheses(big.c_str())), 4095u);
}

TEST(StrTest, Numbers) {
    float r = 0, g = 0, b = 0;
    // The result is how many numbers were read; the words before them are skipped.
    EXPECT_EQ(str_get_color("color = 0.5 1 -2", &r, &g, &b), 3);
    EXPECT_FLOAT_EQ(r, 0.5f);
    EXPECT_FLOAT_EQ(g, 1.0f);
    EXPECT_FLOAT_EQ(b, -2.0f);
    EXPECT_EQ(str_get_color("none", &r, &g, &b), 0);

    CVector4& v = str_get_vector("1.5,-2,3");
    // The reference is to the shared temp_vector, not to a fresh object, so a caller that needs
    // the value for long has to copy it.
    EXPECT_EQ(&v, &temp_vector);
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.y, -2.0f);
    EXPECT_FLOAT_EQ(v.z, 3.0f);
    EXPECT_FLOAT_EQ(v.w, 0.0f);

    CMatrix& m = str_get_matrix("1,2,3,4,5");
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
    // Numbers fill the matrix row by row, four to a row, so the fifth lands at the start of the
    // second row; those not given are 0.
    EXPECT_FLOAT_EQ(m.m[1][0], 5.0f);
    EXPECT_FLOAT_EQ(m.m[3][3], 0.0f);
}

TEST(StrTest, TranslateFormat) {
    struct Case {
        const char* operand;
        const char* out;
        int offset;
    };
    // A plain index is split off as the offset, 12 for "c[12]". An index by register, or one whose
    // bracket never closes, gives the "A0.x+" form with offset 0. The bracket in the output is
    // left open.
    const Case cases[] = {
        {"c[12]", "c[", 12}, {"c[r0.x]", "c[A0.x+", 0}, {"v", "v[", 0}, {"c[3", "c[A0.x+", 0}};
    for (const Case& c : cases) {
        char out[64];
        // Starts at a value no row expects, so a call that leaves the offset unwritten is noticed.
        int offset = -1;
        str_translate_format(c.operand, out, &offset);
        EXPECT_STREQ(out, c.out) << c.operand;
        EXPECT_EQ(offset, c.offset) << c.operand;
    }
}

TEST(StrTest, Formatters) {
    char dst[2048] = "abc";
    // The destination is also an argument, so its old text must be read in full before it is
    // overwritten.
    EXPECT_EQ(_sprintf(dst, "%s-%d", dst, 7), 5);
    EXPECT_STREQ(dst, "abc-7");
    // 1.25 is exact in binary and lies halfway, so it rounds to the even digit, 1.2; the length is
    // 5 + 1 + 3 = 9.
    EXPECT_EQ(_sprintf2(dst, "%s+%3.1f", dst, 1.25), 9);
    EXPECT_STREQ(dst, "abc-7+1.2");

    // Longer results are cut to the buffer, never written past it.
    std::string big(1500, 'z');
    // The length returned is that of the cut text, not the 1,500 characters the full result would
    // need.
    EXPECT_EQ(_sprintf(dst, "%s", big.c_str()), 1023);
    EXPECT_EQ(strlen(dst), 1023u);
    std::vector<char> huge(70000);
    std::string bigger(66000, 'y');
    EXPECT_EQ(_sprintf2(huge.data(), "%s", bigger.c_str()), 65535);
}

TEST(StrTest, PoolsWrapAfterTheLastSlot) {
    nstrings = 0;
    char* first = newString();
    EXPECT_EQ(first, strings[0]);
    EXPECT_EQ(nstrings, 1);
    // The counter is the index of the next slot: 1023 hands out the last one, and the following
    // call starts again at 0 and leaves 1. A string from the pool is therefore reused after a full
    // turn.
    nstrings = 1023;
    EXPECT_EQ(newString(), strings[1023]);
    EXPECT_EQ(newString(), strings[0]);
    EXPECT_EQ(nstrings, 1);

    // A counter already past the end is brought back by the call itself, before the slot is
    // chosen.
    nstrings2 = 1024;
    EXPECT_EQ(newString2(), strings2[0]);
    EXPECT_EQ(nstrings2, 1);
}

TEST(StrTest, BuffersArePerThread) {
    int pos = 0;
    char* mine = str_parse_char("main,x", &pos, ',');
    nstrings = 5;
    VPLINEINSCRIPT = 3;
    char* theirs = nullptr;
    int their_count = -1;
    std::string their_text;
    std::thread t([&] {
        int p = 0;
        theirs = str_parse_char("worker,y", &p, ',');
        // Copied while the thread still runs, since its buffers need not outlive it; after the
        // join the pointer is compared but not read through.
        their_text = theirs;
        their_count = nstrings;
        VPLINEINSCRIPT = 100;
    });
    t.join();
    EXPECT_NE(mine, theirs);
    EXPECT_STREQ(mine, "main");
    EXPECT_EQ(their_text, "worker");
    // The new thread starts with its own counter at 0, not with the 5 set above.
    EXPECT_EQ(their_count, 0);
    EXPECT_EQ(nstrings, 5);
    EXPECT_EQ(VPLINEINSCRIPT, 3);
}

}  // namespace

// The macro language's split: the words, their count, and the refusals of a line or word too long.
TEST(StrTest, NumberLists) {
    struct Case {
        const char* text;
        int max;
        std::vector<int> values;  // the elements after the call, from a list of 7s
    };
    const Case cases[] = {
        {"", 8, {}},
        {"12 -3  7", 8, {12, -3, 7}},
        {"12 ", 8, {12, 7}},  // the trailing blank closes one more, empty, entry
        {"  5", 8, {5}},
        {"\t4\r\n9", 8, {4, 9}},
        {"1 x 3", 8, {1, 7, 3}},  // not a number: left as it was, still counted
        {"8abc 2", 8, {8, 2}},
        {"99999999999 +6", 8, {7, 6}},  // outside int: left as it was
        {"1 2 3 4 5", 3, {1, 2, 3}},    // the destination's size ends the list
        {"00000000000000000000000000000000000000042 1", 8, {0, 1}},  // only 31 characters read
    };
    for (const Case& c : cases) {
        // Nine elements for at most eight numbers: the 7 at index max shows that nothing was
        // written past the limit, and a 7 inside the list marks an entry counted but not stored.
        std::vector<int> out(9, 7);
        const int n = str_parse_number_list(c.text, out.data(), c.max);
        ASSERT_EQ(n, (int)c.values.size()) << c.text;
        for (int i = 0; i < n; i++) EXPECT_EQ(out[i], c.values[i]) << c.text << " element " << i;
        EXPECT_EQ(out[c.max], 7) << c.text;
    }
}

TEST(StrTest, MacroWordSplit) {
    // The caller owns the word buffers and the splitter gets pointers to them, so the blocks must
    // stay in place while the pointers are used.
    std::vector<std::vector<char>> blocks(MACRO_WORDS, std::vector<char>(MACRO_WORD_SIZE));
    std::vector<char*> words;
    for (auto& b : blocks) words.push_back(b.data());
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    const std::string w127(127, 'W');
    // One space ends a word, and spaces are not merged. A last space closes its word without
    // opening another, so "A " gives one word and "A  " two.
    const Case cases[] = {
        {"ALTER SCALEY DIV", {"ALTER", "SCALEY", "DIV"}},
        {"A (1 2) B", {"A", "(1 2)", "B"}},
        {"A ((1 2) 3) B", {"A", "((1 2) 3)", "B"}},
        {"A  B", {"A", "", "B"}},  // two spaces: an empty word shifts the arguments
        {" A", {"", "A"}},
        {"A ", {"A"}},
        {"A  ", {"A", ""}},
        {"", {""}},
        {"OPTIMIZE", {"OPTIMIZE"}},
        {"K " + w127, {"K", w127}},
    };
    for (const Case& c : cases) {
        const int n = str_parse_space2(c.line.c_str(), words.data());
        ASSERT_EQ(n, (int)c.words.size()) << c.line;
        for (int i = 0; i < n; i++) EXPECT_EQ(words[i], c.words[i]) << c.line << " word " << i;
    }
    // A word of 127 characters is accepted above; one more makes the whole line fail with -1
    // rather than being cut.
    EXPECT_EQ(str_parse_space2(("K " + std::string(128, 'W')).c_str(), words.data()), -1);
    EXPECT_EQ(str_parse_space2(std::string(4095, 'A').c_str(), words.data()), -1);  // one word of 4,095
    std::string longest(4095, ' ');
    // Letters at the even positions 0 to 4094 make 2,048 words of one character, in a line of the
    // greatest length accepted.
    for (size_t i = 0; i < longest.size(); i += 2) longest[i] = 'A';
    EXPECT_EQ(str_parse_space2(longest.c_str(), words.data()), 2048);
    EXPECT_EQ(str_parse_space2((longest + "A").c_str(), words.data()), -1);  // 4,096 characters
    // The most words a line holds: spaces alone, each closing an empty word.
    EXPECT_EQ(str_parse_space2(std::string(4095, ' ').c_str(), words.data()), 4095);
}
