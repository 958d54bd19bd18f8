// Scripts calling the text built-ins (string arrays, scanning, brackets, tokens, formatting,
// dictionaries), each case a script whose debug lines are compared whole; short destinations,
// slots, positions and counts past the storage are cut or refused (the address sanitizer run
// checks that nothing is touched outside).
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Creates the file or replaces its content, so one name serves every case of a test. A failed
// ASSERT leaves only this function, not the test that called it.
void write(const std::string& path, const std::string& text)
{
    // Binary mode keeps the line ends as they are given.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// The sizes are part of the tests: small cuts texts to 3 characters and a terminator, arr holds 8
// slots of 8, and several refused calls go just past the end of t1, fa or big. arr has to stay the
// first global, since VariableMemoryAndBlocks expects its number to be 32768.
const char* const GLOBALS =
    "char arr[64];\nchar s[64];\nchar d[96];\nchar tok[200];\nchar small[4];\nchar t1[16];\nchar t2[16];\n"
    "int n;\nint x;\nint y;\nfloat f;\nint ia[4];\nfloat fa[3];\nint ib[4];\nchar big[1024];\nfloat pos[12];\nvector vv;\n";

// One script body and what it must print. The body is the whole of LOOP, so it can use the globals
// above and declare locals of its own.
struct Case {
    const char* name;
    const char* loop;      // the body of LOOP
    const char* expected;  // the debug lines it prints
};

// Runs each case's body as a script's LOOP (bytecode, then native code) and compares its output.
void runCases(const char* file, const Case* cases, size_t count)
{
    // the debug counter goes on across runs: the texts after the numbers are compared
    for (size_t i = 0; i < count; i++) {
        const Case& c = cases[i];
        // Each case is a run of its own, with a script file that replaces the previous one.
        write(file, std::string(GLOBALS) + "void OPEN()\n{\n}\nvoid LOOP()\n{\n" + c.loop + "}\nvoid CLOSE()\n{\n}\n");
        // The same expected text must come from both ways of running, which ties the native code
        // to the bytecode.
        for (const char* mode : {"", "--native"}) {
            std::vector<std::string> args = {"script", "run", file};
            // The plain mode is an empty string, which must not reach the command line as an
            // argument.
            if (*mode) args.push_back(mode);
            std::string out, err;
            // EXPECT lets the remaining modes and cases run after a failure; the name and mode in
            // the message tell which one it was.
            EXPECT_EQ(cli_test::run(args, &out, &err), 0) << c.name << " " << mode << "\n" << out << err;
            std::string texts;
            for (size_t at = 0; at < out.size();) {
                size_t e = out.find('\n', at);
                // A last line without a line feed ends with the output; at then becomes size + 1
                // and the loop stops.
                if (e == std::string::npos) e = out.size();
                const std::string line = out.substr(at, e - at);
                // Cuts everything up to the first colon and blank, so "12: ab c" becomes "ab c". A
                // debug text with line feeds in it continues on lines without a number, and those
                // are kept whole.
                const size_t colon = line.find(": ");
                texts += (colon == std::string::npos ? line : line.substr(colon + 2)) + "\n";
                at = e + 1;
            }
            // Comparing the whole text also catches a line too many or a missing one.
            EXPECT_EQ(texts, c.expected) << c.name << " " << mode;
        }
    }
}

// Runs a LOOP body that must stop the run with message.
void expectStop(const char* file, const char* loop, const char* message)
{
    write(file, std::string(GLOBALS) + "void OPEN()\n{\n}\nvoid LOOP()\n{\n" + loop + "}\nvoid CLOSE()\n{\n}\n");
    std::string out, err;
    // A stopped run exits with 1, and the reason is looked for in the error stream alone. The body
    // runs once, without --native, unlike in runCases.
    EXPECT_EQ(cli_test::run({"script", "run", file}, &out, &err), 1) << loop;
    EXPECT_NE(err.find(message), std::string::npos) << loop << "\n" << out << err;
}

// Many of these calls take a variable's name in quotes, others the variable itself. An unknown
// name gets different answers: -666 from strGetNum, -1 from inFloatArray. evalIntString also
// changes its argument, so s reads 1+2 afterwards, without the blanks. In the next code line case
// y is not printed: the call with a count of 100000 only has to come back without disturbing the
// run.
TEST(CliScriptTexts, StringArraysAndScanning)
{
    // In the lines case a leading empty line takes a slot, while the CR LF and blank lines after
    // ab count as one break: line feed, ab, CR LF LF LF, cd gives 3 slots. With a comma as
    // separator "a,,b" has 3 fields and "a," only 1, as nothing follows the last comma. Storage
    // sets the limits: 20 lines into 64 bytes at 8 a slot stop at 8, and word becomes wor in the 4
    // bytes of small. downChar(200) answers -56, which is 200 - 256, a signed character.
    const Case cases[] = {
        {"slot search", "n = strGetNum(\"arr\", \"s\", 8, 0);\nx = strGetNum(\"arr\", \"nothing\", 8, 3);\n"
                        "sprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "-1 -666\n"},
        {"slots", "setString(arr, \"a\", 4, 0);\nsetString(arr, \"b\", 4, 1);\nsetString(arr, \"c\", 4, 2);\n"
                  "strLastString(\"arr\", \"s\", 4, 1, 3);\ndebug(s);\nn = getNum(arr, \"c\", 4, 3);\n"
                  "x = cmpString(arr, \"b\", 4, 1);\ny = strCmpString(\"arr\", \"b\", 4, 2);\n"
                  "get3Strings(arr, t1, t2, s, 4, 0);\nsprintf(d, \"%d %d %d %s%s%s\", n, x, y, t1, t2, s);\ndebug(d);\n",
         "b c \n2 0 -1 abc\n"},
        {"lines", "strcpy(s, \"\");\nstradd(s, 10);\nsprintfs(s, \"ab\");\nstradd(s, 13);\nstradd(s, 10);\n"
                  "stradd(s, 10);\nstradd(s, 10);\nsprintfs(s, \"cd\");\nn = strSetFormattedString(\"arr\", \"s\", 8);\n"
                  "getString(arr, t1, 8, 0);\ngetString(arr, t2, 8, 1);\ngetString(arr, small, 8, 2);\n"
                  "sprintf(d, \"%d [%s] [%s] [%s]\", n, t1, t2, small);\ndebug(d);\n",
         "3 [] [ab] [cd]\n"},
        {"fields", "strcpy(s, \"a,,b\");\nn = strSetFormattedStringChar(\"arr\", \"s\", 8, ',');\n"
                   "strcpy(s, \"a,\");\nx = strSetFormattedStringChar(\"arr\", \"s\", 8, ',');\n"
                   "sprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "3 1\n"},
        // more lines than slots: the 64-byte array takes 8 slots of 8 bytes, no more
        {"lines past the slots", "strcpy(s, \"\");\nfor (n = 0; n < 20; n++)\n{\nsprintfs(s, \"x\");\nstradd(s, 10);\n}\n"
                                 "n = strSetFormattedString(\"arr\", \"s\", 8);\nsprintf(d, \"%d\", n);\ndebug(d);\n",
         "8\n"},
        {"scan with a literal percent", "strscan(\"12 % 34\", \"%d %% %d\", \"x\", \"y\");\nsprintf(d, \"%d %d\", x, y);\ndebug(d);\n",
         "12 34\n"},
        {"scan into every kind", "strscan(\"7 2.5 word\", \"%d %f %s\", \"x\", \"f\", \"small\");\n"
                                 "sprintf(d, \"%d %.2f %s\", x, f, small);\ndebug(d);\n",
         "7 2.50 wor\n"},
        {"characters", "n = downChar(200);\nx = downChar(65);\ny = upChar(97);\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n"
                       "n = strChar(\"hello\", 'l');\nx = charString(\"hello\", 'z');\nsprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "-56 97 65\n2 -1\n"},
        {"copy from an offset", "strcpy(t1, \"keep\");\nstrCopyOffset(t1, \"abc\", 3);\ndebug(t1);\n"
                                "strCopyOffset(t1, \"abcdef\", 2);\ndebug(t1);\n",
         "keep\ncdef\n"},
        {"word boundaries", "strcpy(s, \"abc def\");\nn = leftspacechar(\"s\", 5);\nx = rightspacechar(\"s\", 0);\n"
                            "y = leftspacechar(\"s\", 1000);\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n",
         "4 3 4\n"},
        {"numbers back", "strcpy(s, \"  42 rest\");\nn = retrieveint(\"s\");\nf = strretrievefloat(\"0.25\");\n"
                         "sprintf(d, \"%d %.2f\", n, f);\ndebug(d);\n",
         "42 0.25\n"},
        {"clean and evaluate", "strcpy(s, \" 1 + 2 \");\nn = evalIntString(s);\nsprintf(d, \"%d [%s]\", n, s);\ndebug(d);\n"
                               "strcpy(s, \"a b\tc\");\nstrCleanString(\"s\");\ndebug(s);\n",
         "3 [1+2]\nabc\n"},
        {"array searches", "ia[0] = 5;\nia[1] = 7;\nfa[2] = 1.5;\nn = inIntArray(7, \"ia\", 4);\nx = inIntArray(7, \"ia\", 1);\n"
                           "y = inIntArray(7, \"ia\", 100000);\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n"
                           "n = inFloatApproxArray(1.5004, \"fa\", 3);\nx = inFloatArray(1.5, \"nothing\", 3);\n"
                           "sprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "1 -1 1\n2 -1\n"},
        {"next code line", "setString(arr, \"a\", 8, 0);\nsetString(arr, \"\", 8, 1);\nsetString(arr, \"c\", 8, 2);\n"
                           "setString(arr, \"\", 8, 3);\nn = nextcodeline(arr, 0, 8, 4);\nx = nextcodeline(arr, 2, 8, 4);\n"
                           "y = nextcodeline(arr, 2, 8, 100000);\nsprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "2 -1\n"},
        // a built-in called inside the arguments of an inline text operation sees the whole array
        {"built-ins inside sprintf", "setString(arr, \"one\", 16, 0);\nsetString(arr, \"two\", 16, 1);\n"
                                     "setString(arr, \"three\", 16, 2);\n"
                                     "sprintf(d, \"%d %d\", getNum(arr, \"three\", 16, 3), getNum(arr, \"two\", 16, 3) + 10);\ndebug(d);\n",
         "2 11\n"},
        // hostile slots: huge and negative slot numbers and sizes write nothing
        {"slots outside", "strcpy(small, \"ab\");\nsetString(small, \"zzzz\", 2, 1000000);\nsetString(small, \"zz\", -4, 0);\n"
                          "setString(small, \"zz\", 100000, -1);\ngetString(small, t1, 8, 3);\n"
                          "n = getNum(small, \"ab\", 2000000000, 2000000000);\nsprintf(d, \"%s %d\", small, n);\ndebug(d);\n",
         "ab 0\n"},
    };
    // The count comes from the array itself, so an added case is run without further change.
    runCases("texts.kss", cases, sizeof cases / sizeof cases[0]);
}

// The answers are not all found-or-not flags: strparentheses gives 1 for a text without
// parentheses too, and only the emptied s shows the miss, while strbrackets answers 0 there. Both
// clear the destination when they find nothing, so what it held before is lost.
TEST(CliScriptTexts, BracketsQuotesAndTokens)
{
    // strbracketsoffset answers the position after the closing bracket, which can serve as the
    // next start: in x[ab]y[cd] a start of 0 gives ab and 5, and 5 gives cd and 10. The tokens
    // text is 3 tokens when quotes and parentheses hold together, and 5 when split at each of its
    // four spaces. Comma tokens drop an empty one but keep blanks, so "a, b,,c" gives 3, the
    // second being " b". In small, slots of 2 bytes leave one character per token and room for two
    // tokens.
    const Case cases[] = {
        {"parentheses", "n = strparentheses(\"a(b(c)d)e\", s);\ndebug(s);\nx = strparentheses(\"none\", s);\n"
                        "sprintf(d, \"%d [%s] %d\", n, s, x);\ndebug(d);\n",
         "b(c)d\n1 [] 1\n"},
        {"condition", "strparenthesesbool(\"if (a==b)&&(c) then\", s);\ndebug(s);\nstrparenthesesbool(\"x ( y\", s);\ndebug(s);\n",
         "(a==b)&&(c)\n(\n"},
        {"brackets", "strcpy(s, \"keep\");\nn = strbrackets(\"none\", s);\nx = strbrackets(\"x[1][2]\", t1);\n"
                     "sprintf(d, \"%d [%s] %d %s\", n, s, x, t1);\ndebug(d);\n"
                     "n = strbracketsoffset(\"x[ab]y[cd]\", 0, s);\nx = strbracketsoffset(\"x[ab]y[cd]\", 5, t1);\n"
                     "y = strbracketsoffset(\"x[ab]y[cd]\", 5000, t2);\nsprintf(d, \"%d %s %d %s %d\", n, s, x, t1, y);\ndebug(d);\n",
         "0 [] 1 1\n5 ab 10 cd 0\n"},
        {"quotes and intervals", "strcpy(t1, \"one \");\nstradd(t1, 34);\nsprintfs(t1, \"only\");\nn = strguillemets(t1, s);\nsprintf(d, \"%d [%s]\", n, s);\ndebug(d);\n"
                                 "strmatchingntervals(\"x<a>hello</a>\", s, \"<a>\", \"</a>\");\ndebug(s);\n"
                                 "n = strmatchingntervals(\"x<a>hello\", s, \"<a>\", \"</a>\");\nsprintf(d, \"%d [%s]\", n, s);\ndebug(d);\n",
         "1 []\nhello\n1 []\n"},
        {"tokens", "strcpy(s, \"say \\\"hello world\\\" f(1, 2)\");\nn = strdissociate(s, tok, 20);\n"
                   "getString(tok, t2, 20, 2);\nx = dissociatenostring(\"s\", \"tok\", 20);\ny = dissociatenoprth(\"s\", \"tok\", 20);\n"
                   "sprintf(d, \"%d %s %d %d\", n, t2, x, y);\ndebug(d);\n",
         "3 f(1, 2) 5 4\n"},
        {"comma tokens", "n = strdissociatecomma(\"a, b,,c\", 0, tok, 20);\ngetString(tok, t1, 20, 1);\n"
                         "sprintf(d, \"%d [%s]\", n, t1);\ndebug(d);\nn = strdissociate(\"   \", tok, 20);\n"
                         "x = strdissociatecomma(\"a,b\", 99999, tok, 20);\nsprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "3 [ b]\n0 0\n"},
        // tokens longer than their slot are cut; more tokens than the destination holds stop
        {"tokens past the destination", "n = strdissociate(\"abcdefgh ij kl mn\", small, 2);\nsprintf(d, \"%d %s\", n, small);\n"
                                        "debug(d);\nn = strdissociate(\"abcdefgh\", small, 100000);\nsprintf(d, \"%d %s\", n, small);\ndebug(d);\n",
         "2 a\n1 abc\n"},
        {"a name that finds nothing", "n = parentheses(\"nothing\", \"s\");\n", ""},
    };
    // The last case is kept out of this call by the - 1, because it must end with exit code 1 and
    // runCases expects 0. It is run below as cases[7], so it has to stay last, and that index must
    // follow when a case is added.
    runCases("tokens.kss", cases, sizeof cases / sizeof cases[0] - 1);
    // The missing name raises its message and stops the run.
    write("tokens.kss", std::string(GLOBALS) + "void OPEN()\n{\n}\nvoid LOOP()\n{\n" + cases[7].loop + "}\nvoid CLOSE()\n{\n}\n");
    std::string out, err;
    EXPECT_EQ(cli_test::run({"script", "run", "tokens.kss"}, &out, &err), 1);
    EXPECT_NE(err.find("Error in scan format variables."), std::string::npos) << out << err;
}

// The calls that add a number answer the position behind it: -12 at 0 gives 3, and (5) at 2 gives
// 5. A start outside the destination, 400 or -1, is handed back as it came and the text stays the
// same. Dictionary numbers 9, 64 and -1 all answer -1 instead of stopping the run.
TEST(CliScriptTexts, FormattingComparisonsAndDictionaries)
{
    // small holds 123 when 12345 is added at position 2: one character fits, so it becomes 121 and
    // the answer is 3. strcompareofs answers 1 for a match but strcompare 0, and any negative
    // result of the latter is turned into -1 before printing. strarraycompare picks the longest
    // word the text starts with, slot 2 among let, lett and letter. getMotDico wants the whole
    // word, so ke finds nothing, while getTruncMotDicoOfs finds key at the start of keys. A word
    // listed twice answers with its last slot: a in slots 0 and 2 gives 2.
    const Case cases[] = {
        {"numbers", "strcpy(s, \"\");\nn = addStrInt(s, 0, -12);\nsprintf(d, \"%d %s\", n, s);\ndebug(d);\n"
                    "strcpy(s, \"ab\");\nn = addStrEngInt(s, 2, 5);\nsprintf(d, \"%d %s\", n, s);\ndebug(d);\n"
                    "setStrFloat(s, 1.5);\ndebug(s);\nsetStrEngFloat(s, 1.5);\ndebug(s);\nstrcpy(s, \"v=\");\nsprintff(s, 1.5);\n"
                    "sprintfd(s, 7);\ndebug(s);\nsetStrInt(s, 42);\nsetStrEngInt(t1, -3);\nsprintf(d, \"%s %s\", s, t1);\ndebug(d);\n",
         "3 -12\n5 ab(5)\n1.50000\n(1.50000)\nv=1.5007\n42 (-3)\n"},
        {"percent copied as it stands", "strset(s, \"%d\");\ndebug(s);\n", "%d\n"},
        {"short destinations", "strset(small, \"abcdefghij\");\ndebug(small);\nsprintfs(small, \"zzz\");\ndebug(small);\n"
                               "setStrFloat(small, 123.25);\ndebug(small);\nn = addStrInt(small, 2, 12345);\n"
                               "x = addStrInt(small, 400, 1);\ny = addStrInt(small, -1, 1);\nsprintf(d, \"%s %d %d %d\", small, n, x, y);\ndebug(d);\n",
         "abc\nabc\n123\n121 3 400 -1\n"},
        {"comparisons", "n = strcompareofs(\"abcdef\", 2, \"cd\");\nx = strcompareofs(\"abcdef\", 2, \"cdx\");\n"
                        "y = strcompareofs(\"abc\", 50, \"c\");\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n"
                        "n = strcompare(\"abc\", \"abc\");\nx = strcompare(\"abc\", \"abd\");\nif (x < 0)\n{\nx = -1;\n}\n"
                        "sprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "1 0 0\n0 -1\n"},
        {"longest word", "setString(arr, \"let\", 8, 0);\nsetString(arr, \"lett\", 8, 1);\nsetString(arr, \"letter\", 8, 2);\n"
                         "n = strarraycompare(\"letter\", 0, arr, 3, 8);\nsetString(arr, \"a\", 8, 0);\nsetString(arr, \"b\", 8, 1);\n"
                         "x = strarraycompare(\"letter\", 0, arr, 2, 8);\ny = strarraycompare(\"letter\", 0, arr, 1000000, 8);\n"
                         "sprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n",
         "2 -1 2\n"},
        {"dictionaries", "initDico(3);\nsetMotDico(3, \"key\", 7);\nn = getMotDico(3, \"key\");\nx = getMotDico(3, \"ke\");\n"
                         "sprintf(d, \"%d %d\", n, x);\ndebug(d);\nn = getTruncMotDicoOfs(3, \"keys\", 0);\n"
                         "x = getTruncMotDicoOfs(3, \"kex\", 0);\ny = getMotDicoOfs(3, \"a key\", 2);\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n"
                         "n = getMotDico(9, \"key\");\nx = getMotDico(64, \"key\");\ny = getMotDico(-1, \"key\");\n"
                         "setMotDico(-5, \"key\", 1);\ninitDico(100);\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n",
         "7 -1\n7 -1 7\n-1 -1 -1\n"},
        {"word lists", "setString(arr, \"a\", 8, 0);\nsetString(arr, \"b\", 8, 1);\nsetString(arr, \"a\", 8, 2);\n"
                       "initArrayDico(5, arr, 3, 8);\nn = getMotDico(5, \"a\");\nx = getStringDico(5, arr, 8, 1);\n"
                       "y = getStringDico(5, arr, 8, 99);\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n",
         "2 1 -1\n"},
    };
    runCases("format.kss", cases, sizeof cases / sizeof cases[0]);
}

// Variables and functions are reached by number: the first local of LOOP has 0, the first global
// 32768, and a function's number is its index plus 65536. -1 means that the name was not found.
// Values are converted to the type of the destination: 2.7 becomes 2 in an integer or a character,
// and -1.5 becomes -1, which is byte 255 and is found as such by strChar.
TEST(CliScriptTexts, VariableMemoryAndBlocks)
{
    // copyMemi goes forward one element at a time, so an overlapping copy repeats: 1 2 3 4 copied
    // from 0 to 1, three elements, gives 1 1 1 1. A count of 0 writes nothing. Byte results are
    // held in range: 200 + 100 gives 255. memorySub takes the first operand from the second, so 30
    // and 100 give 70, and 100 and 30 give 0; 128 times 128 is scaled back to 64. memoryCopyOffset
    // mixes units: offset 2 counts integers and 8 counts bytes, so ia[2] and ia[3] are filled.
    const Case cases[] = {
        {"numbers of variables", "int lv[4];\nn = getPtr(\"lv\");\nx = getPtr(\"arr\");\ny = getPtr(\"nothing\");\n"
                                 "sprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\nsetMemoryi(32768, 0, 65, 2);\ndebug(arr);\n"
                                 "n = getFunctionPtr(\"nothing\");\nx = getFunctionPtr(\"debug\");\ny = getFunctionIndex(\"debug\");\n"
                                 "if (x - y == 65536)\n{\nx = 1;\n}\nsprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "0 32768 -1\nAA\n-1 1\n"},
        {"fills and copies by index", "int v[4];\nint w[4];\nv[0] = 1;\nv[1] = 2;\nv[2] = 3;\nv[3] = 4;\nn = getVariableIndex(\"v\");\n"
                                      "copyMemi(n, 1, n, 0, 3);\nsprintf(d, \"%d %d %d %d\", v[0], v[1], v[2], v[3]);\ndebug(d);\n"
                                      "x = setMemi(n, 0, 9, 0);\nsetMemi(n, 2, 7, 2);\nsprintf(d, \"%d %d %d %d %d\", x, v[0], v[1], v[2], v[3]);\ndebug(d);\n"
                                      "setgMemi(getVariableGlobaleIndex(\"ib\"), 1, 5, 3);\nsprintf(d, \"%d %d %d\", ib[0], ib[1], ib[3]);\ndebug(d);\n",
         "1 1 1 1\n0 1 1 7 7\n0 5 5\n"},
        {"conversions", "setMemoryf(getPtr(\"ia\"), 1, 2.7, 2);\nsetMemoryf(getPtr(\"t1\"), 0, 2.7, 1);\nx = t1[0];\n"
                        "sprintf(d, \"%d %d %d %d\", ia[0], ia[1], ia[2], x);\ndebug(d);\nstrcpy(t2, \"AB\");\n"
                        "copyMemory(getPtr(\"ia\"), 0, getPtr(\"t2\"), 0, 2);\nfa[0] = -1.5;\ncopyMemory(getPtr(\"t1\"), 0, getPtr(\"fa\"), 0, 1);\n"
                        "x = strChar(t1, 255);\nsprintf(d, \"%d %d %d\", ia[0], ia[1], x);\ndebug(d);\n",
         "0 2 2 2\n65 66 0\n"},
        {"byte arithmetic", "memorySet(\"t1\", 200, 2);\nmemorySet(\"t2\", 100, 2);\nmemoryAdd(\"t1\", \"t2\", 1);\nx = t1[0];\n"
                            "memorySet(\"t1\", 30, 1);\nmemorySub(\"t1\", \"t2\", 1);\ny = t1[0];\nmemorySet(\"t1\", 100, 1);\n"
                            "memorySet(\"t2\", 30, 1);\nmemorySub(\"t1\", \"t2\", 1);\nn = t1[0];\nsprintf(d, \"%d %d %d\", x, y, n);\ndebug(d);\n"
                            "memorySet(\"t1\", 128, 1);\nmemorySet(\"t2\", 128, 1);\nmemoryMul(\"t1\", \"t2\", 1);\nx = t1[0];\n"
                            "n = memoryAdd(\"nothing\", \"t2\", 1);\nsprintf(d, \"%d %d\", x, n);\ndebug(d);\n",
         "255 70 0\n64 -1\n"},
        {"block copies", "ib[0] = 11;\nib[1] = 12;\nmemoryCopyOffset(\"ia\", 2, \"ib\", 0, 8);\nsprintf(d, \"%d %d %d\", ia[1], ia[2], ia[3]);\n"
                         "debug(d);\nmemoryCopy(\"ia\", \"ib\", 4);\nmemoryZero(\"ib\", 16);\nsprintf(d, \"%d %d\", ia[0], ib[1]);\ndebug(d);\n"
                         "strcpy(t1, \"abcdef\");\nstrcpy(t2, \"XY\");\nmemmove(t1, 1, t2, 0, 2);\ndebug(t1);\n",
         "0 11 12\n11 0\naXYdef\n"},
    };
    runCases("memory.kss", cases, sizeof cases / sizeof cases[0]);
    // Numbers, ranges and counts past the storage stop the run with their message, writing nothing.
    const struct {
        // Several bodies go past a limit by a single unit: 17 bytes into the 16 of ia, 5 into the
        // 4 of small, 7 from position 10 in the 16 of t1, 4 elements from the 3 of fa. Others give
        // a number that belongs to no variable or, like k, to one that is not an array.
        const char* loop;
        // Looked for anywhere in the error output, so it need not be the whole line.
        const char* message;
    } refused[] = {
        {"n = setMemi(128, 0, 1, 1);\n", "Error access unknown variable."},
        {"n = setMemi(-1, 0, 1, 1);\n", "Error access unknown variable."},
        {"int v[4];\nn = setMemi(getPtr(\"v\"), 2, 1, 1000000);\n", "Indices are overpassing array boundary."},
        {"int v[4];\nn = copyMemi(getPtr(\"v\"), 0, getPtr(\"v\"), 3, 2);\n", "Indices are overpassing array boundary."},
        {"int k;\nn = setMemi(getPtr(\"k\"), 0, 1, 1);\n", "Error definition variable."},
        {"n = setMemoryi(99999, 0, 1, 1);\n", "Error access unknown variable."},
        {"n = setMemoryi(32768 + 500, 0, 1, 1);\n", "Error access unknown variable."},
        {"n = copyMemory(getPtr(\"ia\"), 0, getPtr(\"fa\"), 0, 4);\n", "Indices are overpassing array boundary."},
        {"n = setMemoryi(getPtr(\"t1\"), 10, 65, 7);\n", "Indices are overpassing array boundary."},
        {"n = memoryCopy(\"ia\", \"big\", 17);\n", "Indices are overpassing array boundary."},
        {"n = memoryCopyOffset(\"big\", 1020, \"ia\", 0, 8);\n", "Indices are overpassing array boundary."},
        {"n = memorySet(\"small\", 1, 5);\n", "Indices are overpassing array boundary."},
        {"n = memmove(t1, 10, t2, 0, 7);\n", "Indices are overpassing array boundary."},
        {"n = memoryAdd(\"t1\", \"small\", 8);\n", "Indices are overpassing array boundary."},
    };
    // One run per call, because the first refusal ends the script.
    for (const auto& r : refused) expectStop("memory.kss", r.loop, r.message);
}

// getFields answers 1 and copies the text between the quotes; a value without quotes, as in speed
// 5, answers 0. A number field that is missing reads as 0 and does not stop the run.
TEST(CliScriptTexts, AttributeFields)
{
    // A rewrite leaves the text ending with a line feed, hence the empty line after each debug
    // text in the expected output. A name that is not there, or an empty text, gets no new field.
    // t1 has 16 bytes, too few for the longer value, so it stays "k 1". In big, 300 letters, a
    // line feed and "speed 5" make 300 + 1 + 7 = 308 characters; the field behind the long line is
    // not found, so getFieldi answers 0 and the old text is still at 301.
    const Case cases[] = {
        {"reading", "strcpy(s, \"speed 5\");\nstradd(s, 10);\nsprintfs(s, \"label \");\nstradd(s, 34);\nsprintfs(s, \"car\");\nstradd(s, 34);\n"
                    "n = getFieldi(s, \"speed\");\nx = getFields(s, \"label\", t1);\ny = getFields(s, \"speed\", t2);\n"
                    "sprintf(d, \"%d %d %s %d\", n, x, t1, y);\ndebug(d);\nstrcpy(s, \"maxspeed -5\");\nstradd(s, 10);\n"
                    "sprintfs(s, \"ratio 0.25\");\nn = getFieldi(s, \"speed\");\nf = getFieldf(s, \"ratio\");\n"
                    "x = getFieldi(s, \"nothing\");\nsprintf(d, \"%d %.2f %d\", n, f, x);\ndebug(d);\n",
         "5 1 car 0\n5 0.25 0\n"},
        {"rewriting", "strcpy(s, \"speed 5\");\nstradd(s, 10);\nsprintfs(s, \"color 1\");\nsetFieldi(s, \"speed\", 9);\ndebug(s);\n"
                      "setFieldf(s, \"color\", 2);\ndebug(s);\nsetFields(s, \"none\", \"x\");\ndebug(s);\nstrcpy(t1, \"\");\n"
                      "setFieldi(t1, \"speed\", 3);\nn = strlen(t1);\nsprintf(d, \"%d\", n);\ndebug(d);\n",
         "speed 9\ncolor 1\n\nspeed 9\ncolor 2.000\n\nspeed 9\ncolor 2.000\n\n0\n"},
        // a rewrite past the string's storage leaves it as it was; a line past 256 characters and
        // what follows it stay
        {"rewrites that do not fit", "strcpy(t1, \"k 1\");\nsetFields(t1, \"k\", \"a much longer value\");\ndebug(t1);\n"
                                     "strcpy(big, \"\");\nfor (n = 0; n < 300; n++)\n{\nstradd(big, 'x');\n}\nstradd(big, 10);\n"
                                     "sprintfs(big, \"speed 5\");\nsetFieldi(big, \"speed\", 9);\nn = strlen(big);\nx = getFieldi(big, \"speed\");\n"
                                     "y = strcompareofs(big, 301, \"speed 5\");\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n",
         "k 1\n308 0 1\n"},
    };
    runCases("fields.kss", cases, sizeof cases / sizeof cases[0]);
    // A number below 0 stops the run; it is not answered with the 0 of a missing field.
    expectStop("fields.kss", "n = getAddedFieldi(-1, \"speed\");\n", "Number of -Additionnals- is overpassed.");
}

// Each body starts with initConsole, whose columns and rows the expected numbers are based on.
// Cells are read back as character codes with charfeed(column, row), which gives 0 for an empty
// cell or one outside. rightspace answers the column after the word, so a row of 100 letters
// without a blank gives 100, one past the last column. linefeed trims the blanks around hello, and
// on an empty row it answers 0 and leaves its destination alone.
TEST(CliScriptTexts, Console)
{
    // 100 letters fill a row of 100 columns and leave the cursor at (0, 1). The same on the last
    // row, 74, scrolls the console up by one, so the b's (98) are read in row 73 and the cursor is
    // back at (0, 74). A line feed inside print takes a cell of its own, so ab, 10, cd ends at
    // column 5. After console(1), 2619 scrolls and one more reach the end: another 100 leave Z on
    // the top row, and one step down shows Y again.
    const Case cases[] = {
        {"wrapping and scrolling", "initConsole(100, 75);\nfor (n = 0; n < 100; n++)\n{\nprintchar('a');\n}\nx = locationx();\ny = locationy();\n"
                                   "print(\"\");\nsprintf(d, \"%d %d %d %d\", x, y, locationx(), locationy());\ndebug(d);\n"
                                   "locate(0, 74);\nfor (n = 0; n < 100; n++)\n{\nprintchar('b');\n}\nx = charfeed(0, 73);\ny = charfeed(0, 0);\n"
                                   "sprintf(d, \"%d %d %d %d\", x, y, locationx(), locationy());\ndebug(d);\n",
         "0 1 0 1\n98 0 0 74\n"},
        {"a printed line feed", "initConsole(100, 75);\nstrcpy(s, \"ab\");\nstradd(s, 10);\nsprintfs(s, \"cd\");\nprint(s);\nx = locationx();\n"
                                "y = charfeed(2, 0);\nlocate(0, 0);\ngettextspace(\"t1\");\nsprintf(d, \"%d %d %s\", x, y, t1);\ndebug(d);\n",
         "5 10 ab\n"},
        {"scroll-back", "initConsole(100, 75);\nconsole(1);\nfullscrollup();\nfullscrollup();\nfullscrollup();\nlocate(0, 0);\nprint(\"Q\");\n"
                        "x = charfeed(0, 3);\nlocate(0, 0);\nstrcpy(t1, \"keep\");\ngettext(\"t1\", 1);\nn = linefeed(0, \"t2\");\n"
                        "sprintf(d, \"%d [%s] %d %s\", x, t1, n, t2);\ndebug(d);\n",
         "81 [] 1 Q\n"},
        {"scroll-back stops at the last row", "initConsole(100, 75);\nconsole(1);\nfor (n = 0; n < 2619; n++)\n{\nscroll();\n}\n"
                                              "locate(0, 0);\nprint(\"Y\");\nscroll();\nlocate(0, 0);\nprint(\"Z\");\n"
                                              "for (n = 0; n < 100; n++)\n{\nscroll();\n}\nlinefeed(0, \"t1\");\nscrolldown();\nlinefeed(0, \"t2\");\n"
                                              "sprintf(d, \"%s %s\", t1, t2);\ndebug(d);\n",
         "Z Y\n"},
        {"scroll modes", "initConsole(100, 75);\nfullscrolldown();\nlocate(0, 0);\nprint(\"P\");\nconsole(0);\nx = charfeed(0, 0);\n"
                         "initConsole(10, 5);\nborder(-1, -1, -1, -1);\nlocate(0, 1);\nprint(\"a\");\nscrolldown();\ny = charfeed(0, 2);\n"
                         "scroll();\nscroll();\nn = charfeed(0, 0);\nsprintf(d, \"%d %d %d\", x, y, n);\ndebug(d);\n"
                         "locate(0, 0);\nprint(\"xy\");\nscrollright();\nx = charfeed(1, 0);\nscrollleft();\nscrollleft();\ny = charfeed(0, 0);\n"
                         "sprintf(d, \"%d %d\", x, y);\ndebug(d);\n",
         "80 97 97\n120 121\n"},
        {"words", "initConsole(100, 75);\nprint(\"abc def\");\nlocate(5, 0);\nn = leftspace();\nlocate(2, 0);\nx = leftspace();\n"
                  "locate(0, 1);\nprint(\"     z\");\nlocate(3, 1);\ny = leftspace();\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n"
                  "locate(0, 2);\nprint(\"  abc def\");\nlocate(0, 2);\nn = rightspace();\nlocate(6, 2);\nx = rightspace();\n"
                  "locate(0, 3);\nfor (y = 0; y < 100; y++)\n{\nprintchar('w');\n}\nlocate(3, 3);\ny = rightspace();\n"
                  "sprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n",
         "4 0 1\n5 9 100\n"},
        {"lines", "initConsole(100, 75);\nprint(\"   hello   \");\nn = linefeed(0, \"t1\");\nstrcpy(t2, \"keep\");\nx = linefeed(5, \"t2\");\n"
                  "y = linefeed(-1, \"nothing\");\nsprintf(d, \"%d %s %d %s %d %d\", n, t1, x, t2, y, charfeed(100, 0));\ndebug(d);\n",
         "1 hello 0 keep 0 0\n"},
        {"colours", "initConsole(100, 75);\ncolor(255, 0, 0);\nbgcolor(0, 0, 255);\nbgalpha(128);\nprint(\"c\");\ncolor(0, 0, 0);\n"
                    "locate(0, 0);\ngetcolor();\nprint(\"d\");\nlocate(0, 1);\nprint(\"e\");\nn = charfeed(0, 0);\nsprintf(d, \"%d\", n);\ndebug(d);\n",
         "100\n"},
        // sizes of 0 or less, cursors and windows past the console, reads past the last cell
        {"outside the console", "initConsole(0, -5);\nprint(\"abcdef\");\nx = charfeed(0, 0);\ninitConsole(100000, 100000);\n"
                                "locate(600, 600);\nprint(\"x\");\ngetcolor();\nlocate(-5, -5);\nprint(\"y\");\nlocate(511, 511);\n"
                                "gettext(\"big\", 1000000);\nborder(0, 0, 5000, 5000);\nscroll();\nscrolldown();\nscrollleft();\nscrollright();\n"
                                "console(1);\nfor (n = 0; n < 3000; n++)\n{\nprint(\"0123456789\");\nfullscrollup();\n}\n"
                                "n = linefeed(511, \"t1\");\ny = leftspace();\nsprintf(d, \"%d %d\", x, n);\ndebug(d);\n",
         "0 0\n"},
    };
    runCases("console.kss", cases, sizeof cases / sizeof cases[0]);
    // The unknown name is what stops this run. It stands apart from the table because runCases
    // accepts exit code 0 alone.
    expectStop("console.kss", "n = gettext(\"nothing\", 3);\n", "Error in scan format variables.");
}

// Go by the printed results here, not by the names: getDirectoryFromPath gives the part after the
// last separator, c.txt, and getFileFromPath the part before it, a/b. Without a separator the
// whole text counts as the last part, and a path ending in a slash has an empty one. A short
// destination cuts the result, so small keeps qrs.
TEST(CliScriptTexts, PathsFoldersAndPositions)
{
    // hasardPositions("pos", 2, 1, 0, 0) leaves two points of three floats, at -0.5 and 0.5 on the
    // first axis. Which of them comes first is left open: the script takes the negative one from
    // pos[0] or pos[3], so y is -0.5 * 10 = -5 either way, and the two add up to 0. An unknown
    // name answers -1, while a negative dimension answers 0.
    const Case cases[] = {
        {"path split", "getDirectoryFromPath(\"a\\b\\c.txt\", s);\ngetFileFromPath(\"a\\b\\c.txt\", t1);\n"
                       "sprintf(d, \"%s %s\", s, t1);\ndebug(d);\ngetDirectoryFromPath(\"name\", s);\ngetFileFromPath(\"name\", t1);\n"
                       "getDirectoryFromPath(\"dir/\", t2);\nsprintf(d, \"%s [%s] [%s]\", s, t1, t2);\ndebug(d);\n"
                       "getFileFromPath(\"/top\", t1);\ngetDirectoryFromPath(\"/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/qrstuvwxyz\", small);\n"
                       "sprintf(d, \"[%s] %s\", t1, small);\ndebug(d);\n",
         "c.txt a/b\nname [] []\n[] qrs\n"},
        {"positions", "f = 0.0;\nn = hasardPositions(\"pos\", 2, 1, 0, 0);\nf = pos[0] + pos[3];\nx = pos[1] + pos[2] + pos[4] + pos[5];\n"
                      "if (pos[0] < 0.0)\n{\ny = pos[0] * 10.0;\n}\nif (pos[0] > 0.0)\n{\ny = pos[3] * 10.0;\n}\n"
                      "sprintf(d, \"%d %.1f %d %d\", n, f, x, y);\ndebug(d);\nn = hasardPositions(\"nothing\", 1, 1, 1, 1);\n"
                      "x = hasardPositions(\"pos\", 2, -1, 0, 0);\nsprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "0 0.0 0 -5\n-1 0\n"},
        {"display", "n = isRetina();\nfreeObsoleteDataTexture(3);\nsprintf(d, \"%d\", n);\ndebug(d);\n", "0\n"},
    };
    runCases("paths.kss", cases, sizeof cases / sizeof cases[0]);
    const struct {
        // pos has 12 floats, so 5 points of 3 would need 15 and are refused; 100 by 100 by 100
        // would be a grid of a million places.
        const char* loop;
        const char* message;
    } refused[] = {
        {"n = hasardPositions(\"pos\", 2, 100, 100, 100);\n", "Grid of positions too large."},
        {"n = hasardPositions(\"pos\", 5, 1, 1, 1);\n", "Indices are overpassing array boundary."},
        {"f = distanceToAdded(-1, vv);\n", "Number of -Additionnals- is overpassed."},
        {"f = distanceAddedToAdded(0, 70000);\n", "Number of -Additionnals- is overpassed."},
    };
    for (const auto& r : refused) expectStop("paths.kss", r.loop, r.message);
}

TEST(CliScriptTexts, CurrentFolderStaysInsideTheScriptsFolders)
{
    // From the script's folder: folders made and entered, ".." twice from a/b/c, the script's
    // folder itself, and no step above it.
    char tmpl[] = "/tmp/cliscript-chdir-XXXXXX";
    // mkdtemp replaces the X's in place, hence the writable array, and creates a new folder, so
    // nothing from an earlier run is in the way. All paths below build on it, so the test ends
    // here when it fails.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string base = tmpl;
    std::string out, err;
    const std::string file = base + "/folders.kss";
    // The walk goes down to a/b/c, stays there with ".", climbs twice to a and once more to the
    // base. isAFile answers 1 for the script and 0 for the folder a. The last chdir("..") would
    // leave the script's folder; it stands at the end because it stops the run.
    write(file, std::string(GLOBALS) + "char dir[4096];\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\n"
                    "chdir(\"" + base + "\");\nmkdir(\"a\");\nchdir(\"a\");\nmkdir(\"b\");\nchdir(\"b\");\nmkdir(\"c\");\n"
                    "chdir(\"c\");\nchdir(\".\");\nchdir(\"..\");\nchdir(\"..\");\ngetdir(dir);\ndebug(dir);\nn = isAFile(\"" + base + "/folders.kss\");\n"
                    "x = isAFile(\"" + base + "/a\");\nsprintf(d, \"%d %d\", n, x);\ndebug(d);\nchdir(\"..\");\ngetdir(dir);\ndebug(dir);\n"
                    "chdir(\"..\");\n}\nvoid CLOSE()\n{\n}\n");
    // Exit code 1 is the wanted result, caused by the last chdir; the debug lines have been
    // printed by then.
    EXPECT_EQ(cli_test::run({"script", "run", file}, &out, &err), 1);
    // the debug counter goes on across runs: the texts after the numbers
    std::string texts;
    for (size_t at = 0; at < out.size();) {
        const size_t e = out.find('\n', at);
        // When no line feed is left, e is npos and substr takes the rest. Each line is taken to
        // start with a number, a colon and a blank.
        const std::string line = out.substr(at, e - at);
        texts += line.substr(line.find(": ") + 2) + "\n";
        at = e == std::string::npos ? out.size() : e + 1;
    }
    // The folder a, the two isAFile answers and the base folder, with nothing after the refused
    // step.
    EXPECT_EQ(texts, base + "/a\n1 0\n" + base + "\n") << err;
    // The message names the folder above the base: cutting the base path at its last slash leaves
    // /tmp.
    EXPECT_NE(err.find("Access denied: " + base.substr(0, base.rfind('/')) + "."), std::string::npos) << err;
    struct stat st;
    // The nested folder on disk shows that each mkdir worked relative to the folder entered just
    // before it.
    EXPECT_EQ(stat((base + "/a/b/c").c_str(), &st), 0);
    // Deepest first, as rmdir removes only empty folders; the script file has to go before the
    // base for the same reason.
    for (const char* made : {"/a/b/c", "/a/b", "/a"}) rmdir((base + made).c_str());
    unlink(file.c_str());
    rmdir(base.c_str());
}

}  // namespace
